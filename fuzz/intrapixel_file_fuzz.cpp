// An intrapixel data file, as Brisk32 reads it: the data-file version, then
// the pattern request of either layout. The input is a request (sensor, ADC
// rate, port: 16-bit each, little-endian; time A and B: a byte each) and the
// file's bytes. The library looks for its files in its own folder: the file
// is named through a link there to the scratch folder.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "intrapixel/brisk.h"
#include "platform/os.h"

namespace {

constexpr size_t kRequestBytes = 8;

struct Scratch {
  std::string link;  // in the library's folder
  std::string name;  // the file, as the library is asked for it
  std::string path;  // the file in the scratch folder
};

const Scratch& Scratch_file() {
  static const Scratch s = [] {
    static const int anchor = 0;
    Scratch r;
    const std::string link_name = "fuzz_intrapixel_" + std::to_string(getpid());
    r.link = os::module_folder(&anchor) + "/" + link_name;
    std::filesystem::remove(r.link);
    std::filesystem::create_directory_symlink(Fuzz_scratch_folder(), r.link);
    r.name = link_name + "/input.dat";
    r.path = Fuzz_scratch_folder() + "/input.dat";
    return r;
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] { std::filesystem::remove(s.link); });
    return true;
  }();
  (void)removed_at_exit;
  return s;
}

int16_t Word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Buffers of exactly the sizes the library's header promises to stay in,
// allocated once (a sanitizer sees a write past any of them).
struct Buffers {
  std::vector<uint8_t> code = std::vector<uint8_t>(BRISK_BYTECODE_SLOTS_MAX * BRISK_SLOT_BYTES);
  std::vector<double> times = std::vector<double>(BRISK_TIME_ENTRIES_MAX);
  std::vector<int16_t> summary = std::vector<int16_t>(BRISK_SUMMARY_WORDS);
  std::vector<uint16_t> state_counts = std::vector<uint16_t>(BRISK_STATE_COUNT_WORDS);
  void clear() {
    std::memset(code.data(), 0, code.size());
    std::fill(times.begin(), times.end(), 0.0);
    std::fill(summary.begin(), summary.end(), 0);
    std::fill(state_counts.begin(), state_counts.end(), 0);
  }
};
static_assert(BRISK_BYTECODE_SLOTS_MAX * BRISK_SLOT_BYTES >= 2 * BRISK_PLATFORM_CODE_WORDS);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRequestBytes || size > 64 * 1024) return 0;
  const Scratch& file = Scratch_file();
  Fuzz_write_file(file.path, data + kRequestBytes, size - kRequestBytes);
  const char* name = file.name.c_str();

  int32_t major = -1, minor = -1;
  const int32_t opened = Brisk_Get_DataFileVersion(name, &major, &minor);
  // The file opens; its version is read when the three header words stand in it.
  FUZZ_CHECK(opened == (size - kRequestBytes >= 6 ? 1 : 0));
  FUZZ_CHECK(major >= 0);

  static Buffers b;
  b.clear();
  const int32_t sensor = Word(data), rate = Word(data + 2), port = Word(data + 4);
  const int32_t built = ZyCM_Define_Intrapixel_Pattern(b.code.data(), b.times.data(), sensor, rate, port,
                                                       b.summary.data(), b.state_counts.data(), data[6], data[7], name);
  FUZZ_CHECK(built == 0 || built == 1);
  // The same request without code and time buffers: it does less (a file
  // whose routine times cannot be computed still gives its counts), so it
  // succeeds at least where the full request did.
  b.clear();
  const int32_t again = ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, sensor, rate, port, b.summary.data(),
                                                       b.state_counts.data(), data[6], data[7], name);
  FUZZ_CHECK(again == 1 || built == 0);
  return 0;
}
