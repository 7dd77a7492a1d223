// File helpers of the diagnostics: files beside the host program, text
// lines without comments, the one-value flag files, binary data files and
// the packed time and date words.
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/report_files.h"
#include "platform/os.h"

FILE* Open_app_file(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr || name[0] == '\0') return nullptr;
  // The folder and the name are joined as whole strings: a long name is
  // opened as it stands or not at all, never cut.
  return os::open_host_file(std::string(name), mode);
}

char* Read_text_line(char (&buffer)[kTextLineBytes], FILE* file) {
  if (file == nullptr) return nullptr;
  for (;;) {
    // Read one whole line into the buffer, keeping at most 254 characters;
    // the rest of a longer line is skipped.
    int c = std::fgetc(file);
    if (c == EOF) return nullptr;
    size_t n = 0;
    while (c != EOF && c != '\n') {
      if (n < kTextLineBytes - 1) buffer[n++] = static_cast<char>(c == '\t' ? ' ' : c);
      c = std::fgetc(file);
    }
    buffer[n] = '\0';
    for (size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\r' || buffer[i] == ';' || (buffer[i] == '/' && buffer[i + 1] == '/')) {
        buffer[i] = '\0';
        n = i;
        break;
      }
    }
    size_t lead = 0;
    while (buffer[lead] == ' ') ++lead;
    if (buffer[lead] == '\0') continue;
    if (lead > 0) std::memmove(buffer, buffer + lead, n - lead + 1);
    return buffer;
  }
}

bool Read_flag_file(const char* name, uint8_t* flag) {
  FILE* f = Open_app_file(name, "r");
  if (f == nullptr) return false;
  char line[kTextLineBytes];
  int value = 0;
  while (Read_text_line(line, f) != nullptr) {
    for (char* s = line; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    int v = 0;
    if (std::sscanf(line, "%d", &v) == 1) value = v;
  }
  std::fclose(f);
  if (flag != nullptr) *flag = value != 0 ? 1 : 0;
  return true;
}

bool Open_dat_file(const char* name, FILE** handle) {
  if (handle == nullptr) return false;
  *handle = Open_app_file(name, "rb");
  return *handle != nullptr;
}

bool Seek_dat_file(FILE* handle, int32_t item_size, int32_t count, int32_t mode) {
  if (handle == nullptr) return false;
  const long offset = static_cast<long>(item_size) * count;
  if (mode == kSeekFromStart) return std::fseek(handle, offset, SEEK_SET) == 0;
  if (mode == kSeekFromCurrent) return std::fseek(handle, offset, SEEK_CUR) == 0;
  return false;
}

bool Read_dat_file(FILE* handle, void* buffer, int32_t item_size, int32_t count) {
  if (handle != nullptr && buffer != nullptr && item_size > 0 && count > 0)
    std::fread(buffer, static_cast<size_t>(item_size), static_cast<size_t>(count), handle);
  return true;
}

uint16_t Get_packed_time() {
  const os::LocalTime t = os::local_time();
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

void Unpack_time(uint16_t packed, int32_t* hours, int32_t* minutes, int32_t* seconds) {
  if (hours != nullptr) *hours = packed >> 11;
  if (minutes != nullptr) *minutes = (packed >> 5) & 0x3F;
  if (seconds != nullptr) *seconds = 2 * (packed & 0x1F);
}

uint16_t Get_packed_date() {
  const os::LocalTime t = os::local_time();
  return static_cast<uint16_t>(((t.year - 2000) << 9) | (t.month << 5) | t.day);
}

void Unpack_date(uint16_t packed, int32_t* year, int32_t* month, int32_t* day) {
  if (year != nullptr) *year = (packed >> 9) + 2000;
  if (month != nullptr) *month = (packed >> 5) & 0x0F;
  if (day != nullptr) *day = packed & 0x1F;
}

const char* Format_time_of_day() {
  static char text[16];
  const os::LocalTime t = os::local_time();
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}
