// The common parts of every diagnostic report: rules, headers, the system
// and sensor blocks, timing blocks, register and value listings and hex
// dumps.
#include <cstring>
#include <string>

#include "chipdb/wendel.h"
#include "core/controller_object.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"
#include "heads/heads.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// The standard time text of now ("Thu Jan  1 00:00:00 2026\n") and its
// milliseconds.
struct Time_text {
  char text[32];
  unsigned short ms;
};

Time_text Now_text() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const os::LocalTime t = os::local_time();
  Time_text n{};
  std::snprintf(n.text, sizeof n.text, "%s %s %2d %02d:%02d:%02d %d\n", kDays[t.weekday % 7],
                kMonths[(t.month + 11) % 12], t.day % 100, t.hour % 100, t.minute % 100, t.second % 100,
                t.year % 10000);
  n.ms = static_cast<unsigned short>(t.millisecond % 1000);
  return n;
}

// The year part of the time text, without its line feed.
std::string Year_of(const Time_text& n) {
  std::string year(n.text + 20);
  if (!year.empty() && year.back() == '\n') year.pop_back();
  return year;
}

void Newlines(FILE* f, int32_t n) {
  for (int32_t i = 0; i < n; ++i) std::fputc('\n', f);
}

// The system line names the camera-head types only.
const char* System_name(int32_t type) { return type >= 28 && type <= 36 ? Get_system_type_name(type) : nullptr; }

}  // namespace

void Write_rule_line(FILE* f, char fill, int32_t width, char comment, int32_t before, int32_t after) {
  if (f == nullptr) return;
  Newlines(f, before);
  int32_t n = width;
  if (comment != 0 && n > 0) {
    std::fputc(comment, f);
    --n;
  }
  for (int32_t i = 0; i < n; ++i) std::fputc(fill, f);
  Newlines(f, after);
}

void Write_rule_line_only(FILE* f, char fill, int32_t width, char comment, int32_t after) {
  Write_rule_line(f, fill, width, comment, 0, after);
}

int32_t Pad_with_blanks(char* text, int32_t length, int32_t size) {
  if (text == nullptr || size <= 0) return 0;
  int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(size)));
  if (n >= size) return 0;  // not a terminated text within its buffer
  int32_t added = 0;
  while (n < length && n < size - 1) {
    text[n++] = ' ';
    ++added;
  }
  text[n] = '\0';
  return added;
}

void Write_report_header(FILE* f, const char* name, int32_t width, char comment) {
  if (f == nullptr) return;
  const Time_text now = Now_text();
  Write_rule_line_only(f, '=', width, comment, 1);
  if (comment != 0)
    std::fprintf(f, "%cFileName: %s\n%c Created: %.19s %s", comment, name != nullptr ? name : "", comment,
                 now.text, now.text + 20);
  else
    std::fprintf(f, "File Name: %s\n  Created: %.19s %s", name != nullptr ? name : "", now.text, now.text + 20);
  Write_rule_line_only(f, '=', width, comment, 1);
}

void Write_diag_sequence_box(FILE* f, const char* usage, int32_t width, char comment) {
  if (f == nullptr) return;
  std::fputs("  Diagnostic Sequence:\n", f);
  Write_rule_line_only(f, '-', width, comment, 1);
  if (usage != nullptr) std::fputs(usage, f);
  Write_rule_line_only(f, '=', width, comment, 1);
}

void Write_adc_rate_line(FILE* f, int32_t rate_code, int32_t speed_index) {
  if (f == nullptr) return;
  std::fprintf(f, " ADC Rate: %s ", Get_adc_rate_name(rate_code));
  if (speed_index > 0) std::fprintf(f, "(#ADC Speed = %d)\n", speed_index);
  else std::fputs("\n", f);
}

void Write_sensor_line(FILE* f, int32_t chip) {
  if (f == nullptr) return;
  const char* name = "";
  const Chip_database* db = Get_chip_database();
  const Chip_name_record* r = nullptr;
  if (db != nullptr && db->get_cur_chip_name_info != nullptr && db->get_cur_chip_name_info(chip, &r) != 0 &&
      r != nullptr)
    name = r->display_name;
  std::fprintf(f, "   Sensor: %.48s [%d:0x%04X]\n", name, chip, static_cast<unsigned>(chip));
}

void Write_sensor_mode_block(O* o, FILE* f, int32_t hardware, int32_t settings, int32_t width) {
  if (f == nullptr || o == nullptr) return;
  Write_sensor_line(f, o->sensor_type);
  if (hardware != 0 || settings != 0) {
    Write_rule_line_only(f, '-', width, 0, 1);
    std::fputs("         : PreDmy  Active PostDmy  XferShifts\n", f);
  }
  if (hardware != 0) {
    const Chip_database* db = Get_chip_database();
    const Chip_info_record* c = nullptr;
    Write_rule_line_only(f, '-', width, 0, 1);
    if (db != nullptr && db->get_cur_chip_info != nullptr && db->get_cur_chip_info(o->sensor_type, &c) != 0 &&
        c != nullptr) {
      const bool frame_transfer = (c->readout & 0x02) != 0 && (c->readout & 0x80) == 0;
      const int rows = frame_transfer ? c->active_lines / 2 : c->active_lines;
      std::fprintf(f, "HW Pxs(H):  %5d   %5d   %5d\n", c->pre_pixels, c->active_pixels, c->post_pixels);
      std::fprintf(f, "HW Rws(V):  %5d   %5d   %5d   %5d\n", c->pre_lines, rows, c->post_lines, c->ft_dummies);
    }
  }
  if (settings != 0) {
    Write_rule_line_only(f, '-', width, 0, 1);
    if (o->custom_geometry != 0) std::fputs("      ***** WARNING: CUSTOM DIMENSION IS BEING USED *****\n", f);
    std::fprintf(f, "Pixels(H):  %5d   %5d   %5d\n", o->col_predummy, o->sensor_columns, o->col_postdummy);
    std::fprintf(f, "  Rows(V):  %5d   %5d   %5d   %5d\n", o->row_predummy, o->sensor_rows, o->row_postdummy,
                 o->param59);
    const int32_t sub = o->acqmode_next;
    auto kinetics = [&](const char* what) {
      if (sub == 20) std::fprintf(f, "SensrMode:  %s\n", what);
      else if (sub == 21) std::fprintf(f, "SensrMode:  %s (Single Trig)\n", what);
      else if (sub == 22) std::fprintf(f, "SensrMode:  %s (Multiple Trig)\n", what);
      std::fprintf(f, "KnWndwSiz:  %5d\n", o->kinetics_window_size);
    };
    switch (o->sensorMode) {
      case 1: std::fputs("SensrMode:  Full Frame\n", f); break;
      case 2: std::fputs("SensrMode:  Frame Transfer\n", f); break;
      case 3: kinetics("Kinetics"); break;
      case 4: std::fputs("SensrMode:  Interline\n", f); break;
      case 8:
        std::fputs(sub == 30 ? "SensrMode:  DIF (Dual Trig)\n"
                   : sub == 29 ? "SensrMode:  DIF (Single Trig)\n"
                               : "SensrMode:  DIF\n",
                   f);
        break;
      case 9: kinetics("Spectra-Kinetics"); break;
      default: std::fprintf(f, "SensrMode:  UNKNOWN (%d)\n", o->sensorMode); break;
    }
  }
  Write_rule_line_only(f, '=', width, 0, 1);
}

void Write_system_line(FILE* f, int32_t product_type) {
  if (f == nullptr) return;
  if (const char* name = System_name(product_type)) std::fprintf(f, "   System: %s\n", name);
  else std::fprintf(f, "   System: UNKNOWN (SysID=0x%04X)\n", static_cast<unsigned>(product_type));
}

void Write_system_info_block(O* o, FILE* f, int32_t width) {
  if (f == nullptr || o == nullptr) return;
  const Camera_private_block* p = private_block(o);
  Write_system_line(f, o->controller_type);
  std::fprintf(f, "       SN: %.*s\n", static_cast<int>(sizeof o->serial_number_text), o->serial_number_text);
  Write_rule_line_only(f, '-', width, 0, 1);
  std::fprintf(f, "  FPGA ID: 0x%04X\n", p != nullptr ? static_cast<unsigned>(p->fpga_id) : 0u);
  std::fprintf(f, "      Rev: 0x%04X\n", p != nullptr ? static_cast<unsigned>(p->fpga_revision) : 0u);
  const Head_family_row* row = Head_family_of(o);
  Head_board_identities ids{};
  if (o->controller_type == 29 && row != nullptr && row->get_board_identities != nullptr &&
      row->get_board_identities(o, &ids) != 0) {
    std::fprintf(f, "       TG:    ID: 0x%04X     Rev: 0x%04X\n", static_cast<unsigned>(ids.tg_id),
                 static_cast<unsigned>(ids.tg_revision));
    std::fprintf(f, "      GPM:    ID: 0x%04X     Rev: 0x%04X\n", static_cast<unsigned>(ids.gpm_id),
                 static_cast<unsigned>(ids.gpm_revision));
    if (ids.option_board_present != 0)
      std::fprintf(f, "  Optn Bd:    ID: 0x%04X     Rev: 0x%04X\n", static_cast<unsigned>(ids.option_id),
                   static_cast<unsigned>(ids.option_revision));
  }
  Write_rule_line_only(f, '=', width, 0, 1);
}

void Write_transfer_time_block(FILE* f, double ms, int32_t bytes, int32_t width, char comment, const char* title) {
  if (f == nullptr) return;
  Write_rule_line(f, '=', width, comment, 2, 1);
  std::fprintf(f, ";  << %s >>\n", title != nullptr ? title : "");
  Write_rule_line_only(f, '-', width, comment, 1);
  std::fprintf(f, ";  Num of Bytes: %5d\n", bytes);
  std::fprintf(f, ";    Total Time:  %8.3f msec\n", ms);
  // No bytes moved: no time per byte.
  std::fprintf(f, ";     Time/Byte:  %8.3f msec\n", bytes != 0 ? ms / bytes : 0.0);
  Write_rule_line_only(f, '-', width, comment, 3);
}

void Write_register_log_line(FILE* f, uint32_t address, uint32_t value, const char* comment) {
  if (f == nullptr) return;
  const Time_text now = Now_text();
  std::fprintf(f, "[%.19s.%03hu %s] Addr=0x%04X: Data=0x%04X  ", now.text, now.ms, Year_of(now).c_str(),
               static_cast<unsigned>(address), static_cast<unsigned>(value));
  if (comment != nullptr) std::fprintf(f, ": %s\n", comment);
  else std::fputs("\n", f);
}

void Write_register_log_file(O* o, const char* name, uint32_t address, uint32_t value, const char* comment) {
  const char* mode = "w";
  if (!Is_log_file_enabled(o, static_cast<int32_t>(address), &mode)) return;
  FILE* f = Open_app_file(name, mode);
  if (f == nullptr) return;
  Write_register_log_line(f, address, value, comment);
  std::fclose(f);
}

void Write_value_list_file(O* o, const char* name, const char* const* labels, int32_t item, const void* values,
                           int32_t count, const char* title) {
  const char* mode = "w";
  if (!Is_listing_file_enabled(o, item, &mode)) return;
  FILE* f = Open_app_file(name, mode);
  if (f == nullptr) return;
  constexpr int32_t kWidth = 63;
  Write_report_header(f, name, kWidth, 0);
  if (title != nullptr) {
    std::fprintf(f, " %s\n", title);
    Write_rule_line_only(f, '=', kWidth, 0, 2);
  } else {
    std::fputs("\n", f);
  }
  for (int32_t i = 0; values != nullptr && i < count; ++i) {
    const char* label = labels != nullptr && labels[i] != nullptr ? labels[i] : "";
    if (item == 40) {
      const double v = static_cast<const double*>(values)[i];
      std::fprintf(f, "  %2d: %s: ", i, label);
      if (v < 0) std::fputs("n/a\n", f);
      else std::fprintf(f, "%g\n", v);
    } else if (item == 1548) {
      std::fprintf(f, "  %2d: %s: 0x%04X\n", i, label, static_cast<const uint32_t*>(values)[i]);
    }
  }
  Write_rule_line(f, '=', kWidth, 0, 1, 1);
  std::fclose(f);
}

// ---- Hex dumps --------------------------------------------------------------------------

namespace {

constexpr const char* kHexDumpFile = "@@HexDump.txt";

int32_t Dump_width(int32_t layout) { return layout == 0 ? 60 : layout == 1 ? 70 : 81; }

FILE* Open_dump(const char* name, int32_t append, int32_t layout) {
  const char* file = name != nullptr ? name : kHexDumpFile;
  FILE* f = Open_app_file(file, append != 0 ? "a" : "w");
  if (f == nullptr) return nullptr;
  if (append != 0) Write_rule_line(f, '=', Dump_width(layout), 0, 1, 1);
  else Write_report_header(f, file, Dump_width(layout), 0);
  return f;
}

void Write_dump_line(FILE* f, int32_t layout, uint32_t offset, const char* hex, const char* chars) {
  if (layout == 0) std::fprintf(f, " %08X:%s\n", static_cast<unsigned>(offset), hex);
  else if (layout == 1) std::fprintf(f, "%s : %s\n", hex, chars);
  else std::fprintf(f, " %08X:%s : %s\n", static_cast<unsigned>(offset), hex, chars);
}

}  // namespace

void Write_hex_dump_lines(FILE* f, int32_t newlines, int32_t layout, const void* data, int32_t count,
                          int32_t width) {
  if (f == nullptr) return;
  if (newlines >= 0) Write_rule_line(f, '=', width, 0, newlines, 1);
  static const char* const kHeaders[] = {
      " Byte Cnt:  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F \n",
      "  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F : Char Rep.\n",
      " Byte Cnt:  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F : Char Rep.\n",
  };
  std::fputs(kHeaders[layout >= 0 && layout <= 2 ? layout : 2], f);
  Write_rule_line_only(f, '-', width, 0, 1);
  // A line holds at most 16 bytes: 3 characters each in the hex text, one
  // each in the character text, and the middle blank in both.
  char hex[16 * 3 + 2] = {};
  char chars[16 + 2] = {};
  size_t hn = 0, cn = 0;
  uint32_t offset = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int32_t n = bytes != nullptr && count > 0 ? count : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0 && i % 16 == 0) {
      Write_dump_line(f, layout, offset, hex, chars);
      offset += 16;
      hn = cn = 0;
      hex[0] = chars[0] = '\0';
    }
    hn += static_cast<size_t>(std::snprintf(hex + hn, sizeof hex - hn, " %02X", bytes[i]));
    chars[cn++] = bytes[i] >= 32 && bytes[i] <= 127 ? static_cast<char>(bytes[i]) : '.';
    chars[cn] = '\0';
    if (i % 16 == 7) {
      hex[hn++] = ' ';
      hex[hn] = '\0';
      chars[cn++] = ' ';
      chars[cn] = '\0';
    }
  }
  if (n > 0) {
    // Pad the last line to full width: three blanks per missing byte, four
    // at the eighth position.
    int32_t have = static_cast<int32_t>(cn);
    if (have > 8) --have;
    std::string pad_hex(hex);
    for (int32_t k = have; k < 16; ++k) pad_hex += k == 7 ? "    " : "   ";
    Write_dump_line(f, layout, offset, pad_hex.c_str(), chars);
  }
  Write_rule_line_only(f, '-', width, 0, 1);
  std::fprintf(f, "Ttl Bytes: %d (0x%08X)\n", n, static_cast<unsigned>(n));
  Write_rule_line_only(f, '=', width, 0, 1);
}

void Write_hex_dump(const char* name, int32_t append, int32_t layout, const void* data, int32_t count) {
  FILE* f = Open_dump(name, append, layout);
  if (f == nullptr) return;
  Write_hex_dump_lines(f, 2, layout, data, count, Dump_width(layout));
  std::fclose(f);
}

void Write_located_hex_dump(const char* name, int32_t append, int32_t layout, int32_t location, int32_t offset,
                            const void* data, int32_t count) {
  FILE* f = Open_dump(name, append, layout);
  if (f == nullptr) return;
  std::fprintf(f, " Location: %4d (0x%04X)\n", location, static_cast<unsigned>(location));
  std::fprintf(f, "   Offset: %4d (0x%04X)\n", offset, static_cast<unsigned>(offset));
  std::fprintf(f, " Buf Size: %4d (0x%04X)\n", count, static_cast<unsigned>(count));
  Write_rule_line_only(f, '=', Dump_width(layout), 0, 1);
  Write_hex_dump_lines(f, 2, layout, data, count, Dump_width(layout));
  std::fclose(f);
}
