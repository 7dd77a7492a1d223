// The exports of Brisk32: version texts, data-file versions and the pattern
// request, which picks the reader by the file's header.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "data_file.h"
#include "intrapixel/brisk.h"
#include "platform/os.h"
#include "readers.h"

namespace brisk {
namespace {

// The library's version text (its string resource 49).
constexpr const char kVersionText[] = "2.6.24.0";
constexpr int kVersionSelector = 4;
constexpr size_t kVersionBuffer = 20;  // characters with the terminator

// Data files lie in the folder of this library's own module.
std::string data_file_path(const char* name) {
  static const int anchor = 0;
  return os::path_in_folder(os::module_folder(&anchor), name);
}

bool read_header(const char* name, int16_t header[3]) {
  DataFile file;
  return file.open(data_file_path(name)) && file.words(header, 3);
}

bool is_bytecode_header(const int16_t header[3]) {
  return header[0] >= 1 || header[2] == 1 || header[2] == 2 || header[2] == 5;
}

int define_pattern(const PatternRequest& rq, const char* file_name) {
  std::string path = data_file_path(file_name);
  DataFile file;
  if (!file.open(path)) {
    if (rq.summary != nullptr) *static_cast<int16_t*>(rq.summary) = BRISK_ERR_NO_FILE;
    return 0;
  }
  int16_t header[3];
  bool complete = file.words(header, 3);
  file.close();
  if (complete && is_bytecode_header(header)) return read_bytecode_file(path, rq);
  if (complete && header[2] >= 11 && header[2] <= 18) return read_platform_file(path, header[2], rq);
  // Neither layout: which kind of caller asked is unknown, so the code goes to
  // the one word that every caller's summary has.
  if (rq.summary != nullptr)
    *static_cast<int16_t*>(rq.summary) = complete ? BRISK_ERR_WRONG_TYPE : BRISK_ERR_VERSION_READ;
  return 0;
}

}  // namespace
}  // namespace brisk

VX_EXPORT int32_t Brisk_Get_DLLVersionString(int32_t selector, char* buffer) {
  if (selector != brisk::kVersionSelector || buffer == nullptr) return 0;
  size_t n = strlen(brisk::kVersionText);
  if (n > brisk::kVersionBuffer - 1) n = brisk::kVersionBuffer - 1;
  memcpy(buffer, brisk::kVersionText, n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

VX_EXPORT int32_t Brisk_Get_DLLVersion(int32_t selector, int32_t* number) {
  if (number == nullptr) return 0;
  *number = 0;
  char text[brisk::kVersionBuffer];
  int32_t result = Brisk_Get_DLLVersionString(selector, text);
  if (result == 0) return result;
  // Each part between "." and "," is appended as two decimal digits.
  int32_t value = 0;
  const char* part = text;
  while (true) {
    value = value * 100 + atoi(part);
    part += strcspn(part, ".,");
    if (*part == '\0') break;
    ++part;
  }
  *number = value;
  return result;
}

VX_EXPORT int32_t Brisk_Get_DataFileVersion(const char* file_name, int32_t* major, int32_t* minor) {
  if (major != nullptr) *major = 0;
  if (minor != nullptr) *minor = 0;
  if (file_name == nullptr || *file_name == '\0') return 0;
  try {
    int16_t header[3];
    if (!brisk::read_header(file_name, header)) return 0;
    if (header[0] < 0) {
      if (major != nullptr) *major = -int32_t{header[0]};
      if (minor != nullptr) *minor = header[1];
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

VX_EXPORT int32_t ZyCM_Define_Intrapixel_Pattern(void* code, double* times, int32_t sensor, int32_t adc_rate,
                                                 int32_t port_selector, void* summary, void* state_counts,
                                                 int32_t time_a, int32_t time_b, const char* file_name) {
  brisk::PatternRequest rq{code,
                           times,
                           static_cast<int16_t>(sensor),
                           static_cast<int16_t>(adc_rate),
                           static_cast<int16_t>(port_selector),
                           summary,
                           state_counts,
                           static_cast<uint8_t>(time_a),
                           static_cast<uint8_t>(time_b)};
  if (file_name == nullptr || *file_name == '\0') {
    if (summary != nullptr) *static_cast<int16_t*>(summary) = BRISK_ERR_NO_FILE;
    return 0;
  }
  try {
    return brisk::define_pattern(rq, file_name);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
