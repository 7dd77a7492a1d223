// File helpers of the diagnostics: files beside the host program, text
// lines without comments and the marker files that switch a log on.
#include <cstdlib>
#include <cstring>

#include "diag/diag_kx133.h"
#include "platform/os.h"

FILE* Open_app_file(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  return os::open_host_file(name, mode);
}

char* Read_text_line(char* buffer, int size, FILE* file) {
  if (buffer == nullptr || size < 2 || file == nullptr) return nullptr;
  while (std::fgets(buffer, size, file) != nullptr) {
    size_t n = std::strlen(buffer);
    const bool whole = n > 0 && buffer[n - 1] == '\n';
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
    if (!whole) {
      // The rest of an overlong line is not a line of its own.
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {
      }
    }
    const char* s = buffer;
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '\0' || *s == ';') continue;
    return buffer;
  }
  return nullptr;
}

bool Read_flag_file(const char* name) {
  FILE* f = Open_app_file(name, "r");
  if (f == nullptr) return false;
  char text[32] = {};
  const size_t n = std::fread(text, 1, sizeof(text) - 1, f);
  std::fclose(f);
  text[n] = '\0';
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text || value != 0;
}
