#include "platform/scrivel.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/os.h"

namespace {
FILE* g_file = nullptr;
}

void SetLogConditions(int32_t condition, int16_t* answer) {
  if (answer == nullptr) return;
  const std::string key = "Condition" + std::to_string(condition);
  *answer = static_cast<int16_t>(os::ini_get_int("Log", key.c_str(), 0, "Scrivel.ini"));
}

int16_t OpenLogFile(const char* name) {
  CloseLogFile();
  if (name == nullptr || *name == '\0') return 0;
  g_file = os::open_host_file(name, "w");
  return g_file != nullptr ? 1 : 0;
}

void CloseLogFile() {
  if (g_file != nullptr) std::fclose(g_file);
  g_file = nullptr;
}

void RecToFile(const char* format, ...) {
  if (g_file == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_file, format, args);
  va_end(args);
}
