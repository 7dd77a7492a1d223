// Intrapixel program listings of the families' programming, their failure
// logs, and the read-back of the data base stored in NVRAM (text listing,
// described hex dump, raw copy).
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "diag/report_files.h"
#include "heads/camera_private.h"
#include "heads/heads.h"
#include "heads/intrapixel_db.h"

namespace {

using O = Controller_object;

// Failure logs use this width for their rules and header, while the read-back files use the wider
// one below.
constexpr int32_t kLogWidth = 70;
constexpr int32_t kReadbackWidth = 81;
// Write_intrapixel_readback gives this result for a null object as well as for a file that won't
// open.
constexpr int32_t kResultCannotOpen = 21;
constexpr double kStateMicroseconds = 0.0125;  // one state is 12.5 ns

// Reads a signed 16-bit word at a byte offset, not a word index. The memcpy keeps odd offsets and
// aliasing legal. The private block isn't checked here, so callers must have ruled out null.
int16_t Private_half(const O* o, int byte) {
  int16_t v = 0;
  std::memcpy(&v, static_cast<const unsigned char*>(o->private_block) + byte, 2);
  return v;
}

// Names cover types 28 to 36 by position, so type 31 reads entry 3, "Ulmeth". Other types give
// null, which the log header prints as "Unknown".
const char* System_name(int32_t type) {
  static const char* const kNames[] = {"Dasku",  "Yarvane3",   "Karvok",   "Ulmeth",    "Gulta",
                                       "KarvokIR", "OSKAVEL-LN", "Dasku-HS", "OSKAVEL-SI"};
  return type >= 28 && type <= 36 ? kNames[type - 28] : nullptr;
}

// Every label, the fallback included, is ten characters wide, which keeps the code counts after
// them in one column.
const char* Routine_kind_name(int32_t routine) {
  static const char* const kKinds[] = {"Dummy    :", "Skip     :", "Normal   :", "BgnGroup :",
                                       "Group    :", "EndGroup :", "IDLE     :", "Dummy    :",
                                       "Skip     :", "Normal   :", "BNormal  :", "ENormal  :"};
  return routine >= 0 && routine < 12 ? kKinds[routine] : "Routine? :";
}

// The version position is an index in 16-bit words into the settings area of the private block.
// The minor version is the word after it.
struct Failure_row {
  int32_t type;
  const char* file;
  int32_t version_position;
};
constexpr Failure_row kFailureRows[] = {
    {28, "@@Dasku_ProgIntrpx_Failed.txt", 9},   {29, "@@Yarvane_ProgIntrpx_Failed.txt", 5},
    {30, "@@Gv10P_ProgIntrpx_Failed.txt", 10},  {31, "@@ZOR_V_ProgIntrpx_Failed.txt", 0},
    {32, "@@Gulta_ProgIntrpx_Failed.txt", 10},  {33, "@@ZOR1D_ProgIntrpx_Failed.txt", 0},
    {34, "@@SkvLN_ProgIntrpx_Failed.txt", 0},   {35, "@@DaskuHS_ProgIntrpx_Failed.txt", 12},
    {36, "@@SKVSI_ProgIntrpx_Failed.txt", 0},
};

// A null result means that the type has no failure log. Write_intrapixel_failure_log then returns
// before opening anything.
const Failure_row* Failure_row_of(int32_t type) {
  for (const Failure_row& r : kFailureRows)
    if (r.type == type) return &r;
  return nullptr;
}

// Takes the width last, whereas Write_rule_line wants it right after the fill character. Keep the
// two argument orders apart when editing calls.
void Rule(FILE* f, char fill, int32_t before, int32_t after, int32_t width) {
  Write_rule_line(f, fill, width, 0, before, after);
}

// Prints the count in hex and decimal, then the time in microseconds: 80 states give 0x0050, 80
// and 1.0000.
void Write_state_line(FILE* f, const char* name, uint16_t count) {
  std::fprintf(f, "%s: 0x%04X: %5d  * 12.5     =   %9.4f \n", name, count, count, count * kStateMicroseconds);
}

// Assembles little-endian values byte by byte, so neither alignment nor the host's byte order
// matters. Bytes D4 2B give 0x2BD4.
uint16_t U16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
// The upper half is widened to unsigned 32 bits before the shift, so a set top bit can't run into
// the sign of an int.
uint32_t U32(const uint8_t* b) { return U16(b) | (uint32_t{U16(b + 2)} << 16); }

// The ADC rate and port of a group, from its special settings by type.
void Group_rate_and_port(O* o, int32_t group, int32_t major, const int16_t* settings, int32_t special,
                         int32_t* rate, int32_t* port) {
  // Both members are word indexes into the group's special settings, not the rate and port
  // themselves.
  struct Words {
    int rate, port;  // -1: none
  };
  Words w{-1, -1};
  bool by_enumeration = false;
  switch (o->controller_type) {
    case 28:
    case 30:
    case 32: w = {12, 13}; break;
    case 29:
      // Type 29 has the two words in its settings only from major version 2 on. Earlier versions
      // take the rate from the enumeration and leave the port at 0.
      if (major >= 2)
        w = {7, 8};
      else
        by_enumeration = true;
      break;
    case 34: by_enumeration = true; break;
    // This type has a rate word but no port word, so its port stays 0 and the group title names no
    // port.
    case 33: w = {2, -1}; break;
    case 35: w = {7, 6}; break;
    case 31:
    case 36: w = {2, 3}; break;
    default: break;
  }
  *rate = 0;
  *port = 0;
  if (by_enumeration) {
    // Item g of the ADC-speed enumeration, when it has that many items.
    Parameter_info info{};
    // The order of the tests matters: both slots must be installed before either is called, and
    // info.count is read only after the query returned 1. If a test fails, the rate keeps its 0.
    if (slot_installed(o, kGet_parameter_info) && slot_installed(o, kGetEnumParam) &&
        call_slot<int32_t>(o, kGet_parameter_info, int32_t{95}, &info) == 1 && group < info.count)
      call_slot<int32_t>(o, kGetEnumParam, int32_t{95}, group, rate);
    return;
  }
  // An index counts only when it lies below the number of special words in this layout. With 13
  // words, type 28 gets its rate from word 12, but word 13 is out of range and the port stays 0.
  if (w.rate >= 0 && w.rate < special) *rate = settings[w.rate];
  if (w.port >= 0 && w.port < special) *port = settings[w.port];
}

}  // namespace

// Gives null for a type without a failure row, so the result needs a check before it is used as a
// name.
const char* Intrapixel_failure_log_name(int32_t type) {
  const Failure_row* r = Failure_row_of(type);
  return r != nullptr ? r->file : nullptr;
}

// Codes index the table directly: 8 gives "GIP_DB_FILE_NEWER_THAN_DLL". Negative codes and those
// above 9 share "GIP_UNKNOWN", so the result is never null.
const char* Intrapixel_error_name(int32_t code) {
  static const char* const kNames[] = {"GIP_NO_ERROR",
                                       "GIP_MEM_ALLOC_FAILED",
                                       "GIP_DB_FILE_NOT_FOUND",
                                       "GIP_READ_VERSION_FAILED",
                                       "GIP_READ_IPX_DEF_TYPE_FAILED",
                                       "GIP_IPX_DEF_TYPE_MISMATCH",
                                       "GIP_CCD_DEF_NOT_FOUND_IN_DB",
                                       "GIP_IPX_DEF_NOT_FOUND_IN_DB",
                                       "GIP_DB_FILE_NEWER_THAN_DLL",
                                       "GIP_ADC_NOT_FOUND_IN_DB"};
  return code >= 0 && code <= 9 ? kNames[code] : "GIP_UNKNOWN";
}

// ---- Listings ---------------------------------------------------------------------------

FILE* Open_diag_log_file(O* o, const char* name) {
  const Diag_block* d = Get_diag_block(o);
  // With the intrapixel switch at 0 no file is opened. Callers get the same null as for a failed
  // open and simply skip their log. A file that is returned belongs to the caller, who ends it
  // with Close_diag_log_file.
  if (d == nullptr || d->intrapixel == 0 || name == nullptr) return nullptr;
  FILE* f = Open_app_file(name, "w");
  if (f != nullptr) Write_report_header(f, name, kLogWidth, 0);
  return f;
}

// Accepts the null that Open_diag_log_file may return. The closing rule has to be written before
// fclose, after which the handle is dead.
void Close_diag_log_file(FILE* f) {
  if (f == nullptr) return;
  Rule(f, '=', 0, 1, kLogWidth);
  std::fclose(f);
}

void Write_intrapixel_log_header(O* o, FILE* f) {
  // The private block must be present before private_block and Private_half are used below, as
  // Private_half reads through the pointer unchecked.
  if (f == nullptr || o == nullptr || o->private_block == nullptr) return;
  const Camera_private_block* p = private_block(o);
  const char* system = System_name(o->controller_type);
  std::fprintf(f, "   System: %s\n", system != nullptr ? system : "Unknown");
  Write_sensor_line(f, o->sensor_type);
  // Only source 2 is reported as NVRAM; any other value is printed as the DAT file.
  std::fprintf(f, "IntPx SRC: %s\n", p->intrapixel_source == 2 ? "NVRAM" : "DAT FILE");
  // The major version is the 16-bit word at this offset and the minor version follows two bytes
  // later.
  std::fprintf(f, "Major Ver: %d\n", Private_half(o, kPByteIntrapixelVersion));
  std::fprintf(f, "Minor Ver: %d\n", Private_half(o, kPByteIntrapixelVersion + 2));
  std::fprintf(f, " ADC Rate: %s\n", Get_adc_rate_name(o->controller_speed));
  Rule(f, '-', 0, 1, kLogWidth);
  if (get_private_byte(o, kPBytePbcEnabled) == 1) {
    static const char* const kModes[] = {"OFF", "PreDmy Line", "Frame", "Line Overscan"};
    // The range test guards the index into kModes. With the correction enabled but a mode outside
    // 0 to 3, no PxBiasCor line appears at all.
    if (p->pbc_mode >= 0 && p->pbc_mode <= 3) std::fprintf(f, "PxBiasCor: %s\n", kModes[p->pbc_mode]);
  } else {
    std::fputs("PxBiasCor: DISABLED\n", f);
  }
  Rule(f, '-', 0, 1, kLogWidth);
  std::fputs("\n", f);
}

// Writes one routine: its kind and word count, then the words in hex. An address of -1 means none,
// and ten blanks take the place of the address column so that the words still line up.
void Write_intrapixel_code_lines(FILE* f, int32_t routine, int32_t address, const uint16_t* code, int32_t count,
                                 int32_t per_line) {
  if (f == nullptr) return;
  // A null code pointer or a negative count becomes an empty routine: its heading is still
  // written, but no word is read.
  if (code == nullptr || count < 0) count = 0;
  std::fprintf(f, "%s (#Code = %3d)", Routine_kind_name(routine), count);
  if (address == -1)
    std::fputs("\n          ", f);
  else
    std::fprintf(f, "\n [0x%04X]:", static_cast<unsigned>(address));
  for (int32_t i = 0; i < count; ++i) {
    // The first word never breaks, because the address column has already begun its line. With 8
    // per line, words 8, 16 and so on start new lines. A per_line of 0 or less puts all words on
    // one line and also keeps the modulo from dividing by zero.
    if (i == 0 || per_line <= 0 || i % per_line != 0)
      std::fprintf(f, " 0x%04X", code[i]);
    else
      std::fprintf(f, "\n           0x%04X", code[i]);
  }
  std::fputs("\n\n", f);
}

// Fixes eight words a line; the read-back listing calls the same writer with ten.
void Write_intrapixel_code_dump(FILE* f, int32_t routine, int32_t address, const uint16_t* code, int32_t count) {
  Write_intrapixel_code_lines(f, routine, address, code, count, 8);
}

void Write_intrapixel_failure_log(O* o) {
  if (o == nullptr || o->private_block == nullptr) return;
  const Failure_row* row = Failure_row_of(o->controller_type);
  if (row == nullptr) return;
  // Word 30 of the settings area holds the error when it isn't zero; otherwise word 0 is taken.
  // The factor 2 turns word positions into the byte offsets that Private_half expects.
  const int16_t error_word = Private_half(o, kPByteIntrapixelSettings + 2 * 30);
  const int32_t error = error_word != 0 ? error_word : Private_half(o, kPByteIntrapixelSettings);
  FILE* f = Open_diag_log_file(o, row->file);
  if (f == nullptr) return;
  Write_intrapixel_log_header(o, f);
  Rule(f, '=', 0, 1, kLogWidth);
  std::fputs("     ***** GenIntraPix FAILED *****", f);
  Rule(f, '-', 1, 1, kLogWidth);
  // Converts the row's word position to bytes. For type 28, position 9 puts the major version 18
  // bytes into the settings and the minor version at 20.
  const int position = kPByteIntrapixelSettings + 2 * row->version_position;
  std::fprintf(f, "Major Ver: 0x%04X\n", static_cast<uint16_t>(Private_half(o, position)));
  std::fprintf(f, "Minor Ver: 0x%04X\n", static_cast<uint16_t>(Private_half(o, position + 2)));
  // The cast keeps a negative error to four hex digits, while the name lookup gets the signed
  // value: -1 prints as 0xFFFF (GIP_UNKNOWN).
  std::fprintf(f, "ErrorCode: 0x%04X (%s)\n", static_cast<uint16_t>(error), Intrapixel_error_name(error));
  Close_diag_log_file(f);
}

// ---- Read-back --------------------------------------------------------------------------

void Write_intrapixel_group_listing(O* o, int32_t group, int32_t major, int32_t sections, FILE* f, int32_t width,
                                    const uint16_t* code, const int16_t* settings, const uint16_t* states,
                                    int32_t horizontal, int32_t special, int32_t routines) {
  if (f == nullptr || o == nullptr) return;
  // The vertical section also asks for this ADC title, although its table isn't written here:
  // Write_text_listing adds it once, after all groups.
  if ((sections & (kIpxSectionSettings | kIpxSectionHorizontal | kIpxSectionVertical | kIpxSectionCode)) != 0) {
    int32_t rate = 0, port = 0;
    Group_rate_and_port(o, group, major, settings, special, &rate, &port);
    std::fputs("\n", f);
    Rule(f, '=', 0, 1, width);
    std::fprintf(f, " ADC Rate: %s", Get_adc_rate_name(rate));
    // Port 0 stands for no known port, so the title then ends after the rate.
    if (port != 0)
      std::fprintf(f, " (%s port)\n", Get_amplifier_name(port));
    else
      std::fputs("\n", f);
    Rule(f, '=', 0, 1, width);
  }
  if ((sections & kIpxSectionSettings) != 0) {
    std::fputs("SpclSttng:\n", f);
    Rule(f, '-', 0, 1, width);
    // The settings array must hold at least the given number of special words. Each is shown as
    // raw bits and as a signed number, so -1 appears as 0xFFFF and -1.
    for (int32_t i = 0; i < special; ++i)
      std::fprintf(f, "%s: 0x%04X: %5d\n", Get_intrapixel_header_field_name(o, i),
                   static_cast<uint16_t>(settings[i]), settings[i]);
    Rule(f, '-', 0, 1, width);
  }
  if ((sections & kIpxSectionHorizontal) != 0) {
    std::fputs("Num of Intrapixel States  * 12.5(ns) = ScanCodeExecTime(us)\n", f);
    Rule(f, '-', 0, 1, width);
    // Lists just the first part of the states array; the entries from this count on belong to the
    // vertical table.
    for (int32_t i = 0; i < horizontal; ++i) Write_state_line(f, Get_intrapixel_routine_name(o, i), states[i]);
    Rule(f, '-', 0, 1, width);
  }
  if ((sections & kIpxSectionCode) != 0) {
    std::fputs("IP Code  :\n", f);
    Rule(f, '-', 0, 1, width);
    // The routines' counts come from the camera: walk them inside the buffer.
    constexpr int32_t kWords = kIntrapixelCodeBufferBytes / 2;
    // Each routine is stored as a count word followed by that many code words. For 2, a, b, 1, c,
    // routine 0 starts at 0 with two words, and routine 1 starts at 3 with one.
    int32_t at = 0;
    for (int32_t r = 0; r < routines && at < kWords; ++r) {
      const int32_t n = code[at];
      // A count that runs past the buffer ends the walk instead of being skipped, since the place
      // of every later routine depends on it.
      if (at + 1 + n > kWords) break;
      Write_intrapixel_code_lines(f, r, -1, code + at + 1, n, 10);
      at += n + 1;
    }
    Rule(f, '-', 0, 1, width);
  }
}

namespace {

// Any form other than hex or raw is treated as the text listing, here and in
// Write_intrapixel_readback.
const char* Readback_file(int32_t form) {
  switch (form) {
    case kIpxFormHex: return "@@RB_HexIntrPxInNVRAM.txt";
    case kIpxFormRaw: return "@@RB_HexIntrPxInNVRAM.bin";
    default: return "@@RB_IntrPxInNVRAM.txt";
  }
}

int32_t Read_table4(O* o, int32_t offset, void* data, int32_t n) {
  // A missing read slot gives 0, the value both callers take as a failed read.
  if (!slot_installed(o, kRead_nvram)) return 0;
  return call_slot<int32_t>(o, kRead_nvram, int32_t{4}, offset, data, n);
}

// Expects the whole data base in db, header first, with its size already checked by the caller.
// The section bits choose which parts are written.
void Write_text_listing(O* o, FILE* f, const uint8_t* db, uint32_t size, int32_t sections) {
  const int32_t w = kReadbackWidth;
  // The stored size doesn't count the leading bytes before kIntrapixelDbSizeOffset, so they are
  // added to get the full length.
  const uint32_t total = kIntrapixelDbSizeOffset + size;
  // This count indexes the two fixed arrays below and must not exceed kIntrapixelDbMaxBlocks.
  const int32_t groups = U16(db + 12);
  int32_t offsets[kIntrapixelDbMaxBlocks] = {}, sizes[kIntrapixelDbMaxBlocks] = {};
  for (int32_t k = 0; k < kIntrapixelDbMaxBlocks; ++k) {
    // Eight 4-byte offsets fill bytes 14 to 45 and the eight sizes follow from byte 46. Group 2
    // thus has its offset at byte 22 and its size at byte 54.
    offsets[k] = static_cast<int32_t>(U32(db + 14 + 4 * k));
    sizes[k] = static_cast<int32_t>(U32(db + 46 + 4 * k));
  }
  const int32_t major = U16(db + 4);
  const bool header = (sections & kIpxSectionHeader) != 0;
  const bool variables = (sections & kIpxSectionVariables) != 0;
  if (header) {
    Rule(f, '=', 1, 1, w);
    std::fputs("Intrapixel Header entries                   (Header Size = 12 bytes)\n", f);
    Rule(f, '-', 0, 1, w);
    std::fprintf(f, "        1: 0x%04X : Intrapixel Valid Marker (MUST BE 0x2BD4)\n", U16(db));
    std::fprintf(f, "        2: 0x%04X : Intrapixel Indicator    (RESERVED)\n", U16(db + 2));
    std::fprintf(f, "        3: 0x%04X : Major Version\n", U16(db + 4));
    std::fprintf(f, "        4: 0x%04X : Minor Version\n", U16(db + 6));
    std::fprintf(f, "        5: 0x%04X : LW of Size of IntPxDB\n", U16(db + 8));
    std::fprintf(f, "        6: 0x%04X : MW of Size of IntPxDB   (= 0x%08X: %d)\n", U16(db + 10), total,
                 static_cast<int32_t>(total));
  }
  if (variables) {
    // After the header section a light rule continues the block; when the variables stand alone, a
    // heavy rule opens it.
    Rule(f, header ? '-' : '=', 0, 1, w);
    std::fputs("Internal Variable Settings\n", f);
    Rule(f, '-', 0, 1, w);
    // The first entry is written apart from the loop so that each later one can bring its own
    // comma.
    std::fprintf(f, "JumpTable: %4d", offsets[0]);
    for (int32_t g = 1; g < groups; ++g) std::fprintf(f, ", %4d", offsets[g]);
    std::fputs("\n", f);
    std::fprintf(f, "IntPxSize: %4d", sizes[0]);
    for (int32_t g = 1; g < groups; ++g) std::fprintf(f, ", %4d", sizes[g]);
  }
  if (header || variables) Rule(f, '=', 1, 2, w);

  const bool tables =
      (sections & (kIpxSectionSettings | kIpxSectionHorizontal | kIpxSectionVertical | kIpxSectionCode)) != 0;
  if (tables) {
    Rule(f, '=', 1, 1, w);
    std::fprintf(f, "Intrapixel Table (Number of ADC definitions: %d)\n", groups);
    Rule(f, '=', 0, 2, w);
  }
  int32_t all_states = 0, routines = 0, special = 0;
  Get_intrapixel_layout(o, major, &all_states, &routines, &special, nullptr, nullptr);
  // The states array starts with one entry per routine. These are the horizontal states, and the
  // rest, up to all_states, are the vertical ones.
  const int32_t horizontal = routines;
  std::vector<uint16_t> code(kIntrapixelCodeBufferBytes / 2);
  // The buffers are never smaller than 32 settings words and 48 state words, even if the constants
  // are lower.
  std::vector<uint16_t> settings(kIntrapixelMaxSummaryWords > 32 ? kIntrapixelMaxSummaryWords : 32);
  std::vector<uint16_t> states(kIntrapixelMaxStateWords > 48 ? kIntrapixelMaxStateWords : 48);
  bool any_group = false;
  for (int32_t g = 0; g < groups; ++g) {
    // The three buffers are reused for every group, so they are cleared first to keep words of the
    // previous group out of a shorter one.
    std::fill(code.begin(), code.end(), 0);
    std::fill(settings.begin(), settings.end(), 0);
    std::fill(states.begin(), states.end(), 0);
    // A group that can't be extracted is left out without a title, and the loop goes on with the
    // next.
    if (Extract_intrapixel_code(o, g, major, db + kIntrapixelDbSizeOffset, static_cast<int32_t>(size), offsets,
                                sizes, code.data(), kIntrapixelCodeBufferBytes, settings.data(),
                                states.data()) == 0)
      continue;
    any_group = true;
    Write_intrapixel_group_listing(o, g, major, sections, f, w, code.data(),
                                   reinterpret_cast<const int16_t*>(settings.data()), states.data(), horizontal,
                                   special, routines);
  }
  if ((sections & kIpxSectionVertical) != 0) {
    Rule(f, '=', 1, 1, w);
    std::fputs("Vertical Instructions (independent of ADC rate)\n", f);
    std::fputs("Num of Intrapixel States  * 12.5(ns) = ScanCodeExecTime(us)\n", f);
    Rule(f, '-', 0, 1, w);
    // If no group could be extracted, the heading and rules stand without rows. Otherwise, with 5
    // routines and 9 states, entries 5 to 8 are listed, and the buffer's size caps the index.
    if (any_group)
      for (int32_t i = horizontal; i < all_states && i < static_cast<int32_t>(states.size()); ++i)
        Write_state_line(f, Get_intrapixel_routine_name(o, i), states[static_cast<size_t>(i)]);
    Rule(f, '=', 0, 1, w);
  }
}

// The legend's positions are hexadecimal and match the offsets used in the code: 0E is byte 14,
// where the jump table starts, and 2E is byte 46, where the sizes start. Changes to the layout
// have to be made in both places.
void Write_hex_form(FILE* f, const uint8_t* db, uint32_t total) {
  std::fputs(" Byte Cnt:\n", f);
  std::fputs("    00-01: Valid ID (= 0x2BD4)\n", f);
  std::fputs("    02-03: Indicator: (not used for now)\n", f);
  std::fputs("    04-05: Intrapix Major version\n", f);
  std::fputs("    06-07:          Minor version\n", f);
  std::fputs("    08-0B: Size of Intrapixel code database block in bytes\n", f);
  std::fputs("    0C-0D: Number of Intrapixel Groups (ADC rates and Readout ports)\n", f);
  std::fputs("    0E-2D: Jump Table to the groups (Slow to Fast) (Max=8)\n", f);
  std::fputs("    2E-4D: Intrapixel code size of the groups (Max=8)\n", f);
  std::fputs("    4E-  : Intrapix Database \n", f);
  Rule(f, '=', 0, 1, kReadbackWidth);
  Write_hex_dump_lines(f, 2, 2, db, static_cast<int32_t>(total), kReadbackWidth);
}

}  // namespace

// Reads and checks the header, then reads the whole data base and writes it in the chosen form.
// Returns 0 on success and otherwise a code for the step that failed. The sections matter to the
// text form only.
int32_t Write_intrapixel_readback(O* o, int32_t form, int32_t sections) {
  if (o == nullptr) return kResultCannotOpen;
  const char* name = Readback_file(form);
  // Binary mode keeps the C library from translating line-end bytes in the raw copy.
  FILE* f = Open_app_file(name, form == kIpxFormRaw ? "wb" : "w");
  if (f == nullptr) return kResultCannotOpen;
  // The raw file must hold nothing but data base bytes, so the report header and all error lines
  // are kept out of it.
  const bool text = form != kIpxFormRaw;
  if (text) Write_report_header(f, name, kReadbackWidth, 0);
  // Closes the file and passes the result through, so its call must be the last thing done with f.
  // All failures after the open leave through it.
  const auto fail = [&](int32_t result, const char* line) {
    if (text && line != nullptr) std::fputs(line, f);
    std::fclose(f);
    return result;
  };

  uint8_t head[kIntrapixelDbHeaderBytes] = {};
  // Only the header is read at first, because the length of the full read comes from it.
  if (Read_table4(o, 0, head, kIntrapixelDbHeaderBytes) == 0)
    return fail(102, "\n\n***** ReadSysID for IntrPx DB Header FAILED.\n");
  // The marker is tested before any other field is used, as without it the size and group count
  // mean nothing.
  if (U16(head) != kIntrapixelDbMarker) {
    if (text) std::fprintf(f, "\n\n***** IntrPx DB in NVRAM has an invalid marker (0x%04X).\n", U16(head));
    return fail(kIpxDbBadMarker, nullptr);
  }
  // The size and the group count come from the camera: the data base must
  // fit its page and hold its group table, with at most eight groups.
  const uint32_t size = U32(head + 8);
  const int32_t groups = U16(head + 12);
  // The size is compared unsigned, so a value with its top bit set is too large rather than
  // negative. Passing the upper limit also means that the total computed below fits the page and
  // can't wrap.
  if (size < static_cast<uint32_t>(kIntrapixelDbTableBytes) ||
      size > static_cast<uint32_t>(kIntrapixelDbPageBytes - kIntrapixelDbSizeOffset) ||
      groups > kIntrapixelDbMaxBlocks) {
    if (text)
      std::fprintf(f, "\n\n***** IntrPx DB in NVRAM has an invalid header (size %u, %d groups).\n", size, groups);
    return fail(kIpxReadbackInvalidHeader, nullptr);
  }
  const uint32_t total = kIntrapixelDbSizeOffset + size;
  std::vector<uint8_t> db;
  // The exception is caught here so that the file still gets closed and the caller receives result
  // 1.
  try {
    db.resize(total);
  } catch (const std::bad_alloc&) {
    return fail(1, "\n\n***** Mem Alloc for IntrPx DB FAILED.\n");
  }
  if (Read_table4(o, 0, db.data(), static_cast<int32_t>(total)) == 0)
    return fail(102, "\n\n***** ReadSysID for IntrPx DB FAILED.\n");

  if (form == kIpxFormRaw) {
    std::fwrite(db.data(), 1, total, f);
  } else if (form == kIpxFormHex) {
    Write_hex_form(f, db.data(), total);
  } else {
    // Every group must lie inside the bytes read before any is listed.
    int32_t offsets[kIntrapixelDbMaxBlocks] = {}, sizes[kIntrapixelDbMaxBlocks] = {};
    // Uses the same positions as Write_text_listing; the check below is of use only while both
    // read the same tables.
    for (int32_t k = 0; k < kIntrapixelDbMaxBlocks; ++k) {
      offsets[k] = static_cast<int32_t>(U32(db.data() + 14 + 4 * k));
      sizes[k] = static_cast<int32_t>(U32(db.data() + 46 + 4 * k));
    }
    // With no groups there is nothing to measure and the listing goes ahead with its headings
    // alone.
    if (groups > 0 && Blocks_extent(o, U16(db.data() + 4), db.data() + kIntrapixelDbSizeOffset, offsets, sizes) >
                          static_cast<int32_t>(size)) {
      std::fprintf(f, "\n\n***** IntrPx DB in NVRAM has an invalid header (size %u, %d groups).\n", size, groups);
      return fail(kIpxReadbackInvalidHeader, nullptr);
    }
    // The speed is saved around the listing and put back, so the caller finds the controller's
    // setting as it was.
    const int32_t speed = o->controller_speed;
    Write_text_listing(o, f, db.data(), size, sections);
    o->controller_speed = speed;
  }
  std::fclose(f);
  return 0;
}
