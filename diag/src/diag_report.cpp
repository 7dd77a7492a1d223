/*
 * Keeps a set of on/off bits for log files in the private block of a controller, and writes the
 * common parts of text reports. The bits are set and read through one helper that finds their
 * words, so both sides agree on the layout. The report functions write to a file the caller has
 * opened and closes again, and do nothing when it is null.
 */
#include "diag/diag_report.h"

#include <cstring>

#include "platform/os.h"

namespace {
// Four words give 128 bits, so kLogItems must not exceed 128.
constexpr int kPLogItems = 216;  // private words 216..219

uint32_t* Item_words(Controller_object* o) {
  return o->private_block != nullptr ? static_cast<uint32_t*>(o->private_block) + kPLogItems : nullptr;
}
}  // namespace

// An unknown item or a missing block counts as off. Item 37 is bit 5 of the second word (37 / 32 =
// 1, 37 % 32 = 5).
bool Is_log_file_enabled(Controller_object* o, int32_t item, int32_t) {
  uint32_t* w = o != nullptr ? Item_words(o) : nullptr;
  if (w == nullptr || item < 0 || item >= kLogItems) return false;
  return (w[item / 32] >> (item % 32)) & 1u;
}

void Set_log_file_item(Controller_object* o, int32_t item, bool on) {
  uint32_t* w = o != nullptr ? Item_words(o) : nullptr;
  if (w == nullptr || item < 0 || item >= kLogItems) return;
  const uint32_t bit = 1u << (item % 32);
  w[item / 32] = on ? w[item / 32] | bit : w[item / 32] & ~bit;
}

void Write_rule_line(FILE* f, char c, int32_t width) {
  if (f == nullptr) return;
  for (int32_t i = 0; i < width; ++i) std::fputc(c, f);
  std::fputc('\n', f);
}

void Write_report_header(FILE* f, const char* name, int32_t width, int32_t flag) {
  if (f == nullptr) return;
  Write_rule_line(f, '=', width);
  std::fprintf(f, " %s\n", name != nullptr ? name : "");
  if (flag == 1) {
    const os::LocalTime t = os::local_time();
    std::fprintf(f, " %04d-%02d-%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
  }
  Write_rule_line(f, '=', width);
}

void Write_system_info_block(FILE* f, Controller_object* o, int32_t width) {
  if (f == nullptr || o == nullptr) return;
  std::fprintf(f, "Ctrl Type: %d\n", o->controller_type);
  std::fprintf(f, "Sensor   : %d\n", o->sensor_type);
  std::fprintf(f, "Sensor Sz: %d x %d\n", o->sensor_columns, o->sensor_rows);
  Write_rule_line(f, '-', width);
}

void Write_sensor_mode_block(Controller_object* o, FILE* f, int32_t width) {
  if (f == nullptr || o == nullptr) return;
  std::fprintf(f, "Snsr Mode: %d\n", o->sensorMode);
  std::fprintf(f, "Tmng Mode: %d\n", o->timing_mode);
  Write_rule_line(f, '-', width);
}

// Lengthens the text in place up to width characters, but no further than size - 1; longer text
// stays as it is. The text must already end within size. With "abc", width 8 and size 6, two
// blanks are added and the terminator lands at index 5.
void Pad_with_blanks(char* text, int32_t width, int32_t size) {
  if (text == nullptr || size <= 0) return;
  int32_t n = static_cast<int32_t>(std::strlen(text));
  while (n < width && n < size - 1) text[n++] = ' ';
  text[n] = '\0';
}
