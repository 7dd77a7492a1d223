// The shared routines of the camera-head families (family_template.h).
#include "heads/family_template.h"

#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

// Time of one state at prescaler 1, in the unit in which a Micro slot stores its raw count: 80
// states make 80 * 0.0125 = 1.0.
constexpr double kStateUs = 0.0125;

// The formats take the text itself as their "%s" (and a line number as
// their "%d", when they have one): the text becomes the formatted result.
void Reformat(char* text, int32_t size, const char* format, int32_t n = 0) {
  // The text is both the source and the target, and snprintf must not read from the buffer it
  // writes, so the text is copied first. Text beyond 511 characters is cut. The number is passed
  // even when the format has no "%d", which printf formatting ignores.
  if (size <= 0) return;
  char copy[512];
  std::snprintf(copy, sizeof copy, "%s", text);
  std::snprintf(text, static_cast<size_t>(size), format, copy, n);
}

// The offset is in bytes and may be odd, so the count is copied out rather than read through a
// cast pointer.
uint16_t Count_at(const void* record, int32_t offset) {
  uint16_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 2);
  return v;
}

}  // namespace

// ---- CSC updates ------------------------------------------------------------------------

uint32_t* Csc_mask(O* o) { return static_cast<uint32_t*>(private_block(o)->csc_record); }

// The result is that of the last update written. An earlier failure shows in the bit it leaves set
// and, for a named row, in the log.
int32_t Run_csc_updates(O* o, Csc_updates updates) { return Run_mask_updates(o, Csc_mask(o), updates, false); }

// Runs the rows whose bit is set, in row order. A success clears the bit and a failure leaves it,
// so the next run tries that row again. Say bits 1 and 2 are set, the row for 1 fails and the row
// for 2 succeeds: the mask ends as 1, and the result is 0 with every and 1 without.
int32_t Run_mask_updates(O* o, uint32_t* mask, Csc_updates updates, bool every) {
  if (mask == nullptr) return 0;
  // Stays 1 when no bit of the rows is pending.
  int32_t result = 1;
  bool all = true;
  for (int32_t i = 0; i < updates.count; ++i) {
    const Csc_update& u = updates.rows[i];
    if ((*mask & u.bit) == 0) continue;
    result = u.write(o);
    if (result != 0) {
      *mask &= ~u.bit;
    } else {
      all = false;
      // A row without a name fails without a log entry; one without a value function logs -1.
      if (u.name != nullptr)
        Log_failed_init_step(o, u.bit, u.logged_value != nullptr ? u.logged_value(o) : -1, u.name);
    }
  }
  return every ? (all ? 1 : 0) : result;
}

// ---- Option set-ups ------------------------------------------------------------------------

Option_hooks* Family_option_hooks(O* o) {
  // The hooks are stored inside the CSC record itself, at a word index given by the family row.
  // Word 0 of that record is the update mask, so an index of 0 stands for no hooks.
  const Head_family_row* row = Head_family_of(o);
  auto* record = static_cast<unsigned char*>(private_block(o)->csc_record);
  if (row == nullptr || row->option_hooks_word <= 0 || record == nullptr) return nullptr;
  // The index counts 4-byte words: index 10 is byte 40 of the record.
  return reinterpret_cast<Option_hooks*>(record + 4 * row->option_hooks_word);
}

namespace {
// Builds the logged name from the hook's role and the family word, for example
// "IsAvail_NONE_Common()".
void Log_none(O* o, const char* role, int32_t code, int32_t second) {
  const Head_family_row* row = Head_family_of(o);
  char name[64];
  std::snprintf(name, sizeof name, "%s_NONE_%s()", role, row != nullptr ? row->family_word : "");
  Log_failed_init_step(o, static_cast<uint32_t>(code), second, name);
}
// The NONE hooks give the same result as a missing hook, but leave a log entry that shows which
// code was asked for.
int32_t Is_avail_NONE(O* o, int32_t code, Parameter_info*) {
  Log_none(o, "IsAvail", code, -1);
  return kParamNotInTable;
}
int32_t Get_enum_NONE(O* o, int32_t code, int32_t index, int32_t*) {
  Log_none(o, "GetEnumParm", code, index);
  return kParamNotInTable;
}
int32_t Set_long_NONE(O* o, int32_t code, int32_t value) {
  Log_none(o, "SetLParm", code, value);
  return kParamNotInTable;
}
}  // namespace

void Install_option_hooks(O* o, const Option_hooks& hooks, int32_t option_mask) {
  Option_hooks* h = Family_option_hooks(o);
  // Without a place for the hooks the option mask stays as it was, so hooks and mask change
  // together.
  if (h == nullptr) return;
  *h = hooks;
  private_block(o)->option_mask = option_mask;
}

void Install_option_NONE(O* o) {
  const Head_family_row* row = Head_family_of(o);
  // The fallback mask of 1 is not stored: without a row there is no place for hooks either, and
  // the install returns early.
  Install_option_hooks(o, {Is_avail_NONE, Get_enum_NONE, Set_long_NONE}, row != nullptr ? row->none_option_mask : 1);
}

// A family without hooks and a hook set with a null entry both answer kParamNotInTable, so callers
// need no test before asking.
int32_t Option_is_avail(O* o, int32_t code, Parameter_info* info) {
  const Option_hooks* h = Family_option_hooks(o);
  return h != nullptr && h->is_avail != nullptr ? h->is_avail(o, code, info) : kParamNotInTable;
}
int32_t Option_get_enum(O* o, int32_t code, int32_t index, int32_t* value) {
  const Option_hooks* h = Family_option_hooks(o);
  return h != nullptr && h->get_enum != nullptr ? h->get_enum(o, code, index, value) : kParamNotInTable;
}
int32_t Option_set_long(O* o, int32_t code, int32_t value) {
  const Option_hooks* h = Family_option_hooks(o);
  return h != nullptr && h->set_lparm != nullptr ? h->set_lparm(o, code, value) : kParamNotInTable;
}

// ---- ADC rates -----------------------------------------------------------------------------

uint32_t Rate_mask_from_register(uint32_t word, Rate_register_map map) {
  // Moves each register bit to the bit that stands for its rate code. If a row pairs register bit
  // 3 with a code whose rate bit is 5, the word 0x08 gives the mask 0x20. Register bits without a
  // row are dropped.
  uint32_t mask = 0;
  for (int32_t i = 0; i < map.count; ++i)
    if (word & (1u << map.bits[i].register_bit)) mask |= 1u << Get_adc_rate_bit(map.bits[i].rate_code);
  return mask;
}

int32_t Fastest_adc_rate(uint32_t mask) {
  int32_t codes[32];
  const int32_t n = List_adc_rates(mask, codes);
  // Relies on List_adc_rates putting the fastest code last. An empty mask gives 0.
  return n > 0 ? codes[n - 1] : 0;
}

// ---- Programming steps -----------------------------------------------------------------------

int32_t Step_adc_speed_pbc(O* o) {
  // The divider gets the flag only when the mode is set and private byte 245 is exactly 1.
  const bool pbc = private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1;
  return Write_adc_rate_divider(o->controller_speed, 0, pbc ? 1 : 0, Head_port(o));
}
int32_t Step_temperature_setpoint(O* o) {
  return call_slot<int32_t>(o, kSet_temperature, private_block(o)->temp_setpoint);
}
int32_t Log_rate_code(O* o) { return o->controller_speed; }
int32_t Log_cleans_count(O* o) { return o->cleanscans; }
int32_t Log_frame_count(O* o) { return o->frame_count166; }
// The Log_ functions fit the logged_value field of an update row. This one gives the same -1 that
// Run_mask_updates logs for a row without a function.
int32_t Log_no_value(O*) { return -1; }

// ---- Sensor modes and converters -------------------------------------------------------------

int32_t Set_sensor_mode_by_geometry(O* o, int32_t mode, void (*mark_csc)(O*), bool mode3_adds_storage) {
  // Availability is tested before the comparison with the current mode, so asking again for a mode
  // that is no longer available fails. Both early returns leave geometry and update masks
  // untouched.
  if (!Is_option_available(o, mode)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (mode == o->sensorMode) return 1;
  // These two lines undo what belongs to the mode being left, so they must run before sensorMode
  // is overwritten.
  if (o->sensorMode == 2 && o->readout_scheme == 4) o->readout_scheme = 0;
  if (o->sensorMode == 3) o->acqmode_next = 1;
  const auto pw = [o](int w) { return get_private_word(o, w); };
  switch (mode) {
    case 1:
    case 2:
      o->sensor_rows = pw(313);
      o->row_predummy = pw(314);
      o->row_postdummy = pw(315);
      // Modes 1 and 2 share their geometry and differ only in param59.
      o->param59 = mode == 2 ? pw(316) : 0;
      break;
    case 3:
      // With word 313 at 1000 and word 316 at 20, a word 332 of 2 gives 20 + 2000 = 2020 rows.
      // Otherwise the result is 1020 if the family adds the storage rows and 1000 if not.
      o->sensor_rows = pw(332) == 2 ? pw(316) + 2 * pw(313) : pw(313) + (mode3_adds_storage ? pw(316) : 0);
      o->row_predummy = pw(314);
      o->row_postdummy = pw(315);
      o->param59 = 0;
      break;
    case 9:
      o->sensor_rows = pw(337);
      o->row_predummy = 0;
      o->row_postdummy = 0;
      o->param59 = pw(336);
      break;
    // Another available mode keeps the geometry of the mode before it, but is still stored and
    // marked below.
    default: break;
  }
  o->sensorMode = mode;
  o->Readout_update_mask |= kRoTimingMode | kRoRoi;
  // Timing mode 1 is kept only together with sensor mode 3; any other sensor mode moves it to 3
  // and marks that change as well.
  if (mode != 3 && o->timing_mode == 1) {
    o->timing_mode = 3;
    o->Readout_update_mask |= kRoTimingModeB;
  }
  o->Hw_update_mask |= kHwAdcOffset | kHwPreCleanPattern | kHwCleanPattern | kHwContCleanPattern;
  // The family adds its own marks once the new mode and geometry are stored, so its hook can read
  // them.
  if (mark_csc != nullptr) mark_csc(o);
  call_slot<int32_t>(o, kClear_access_pattern);
  return 1;
}

// A refused code sets the status and leaves the converter in use unchanged.
int32_t Set_ad_converter_8_or_9(O* o, int32_t code) {
  if (code != 8 && code != 9) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = code;
  return 1;
}

// ---- Camera defaults -------------------------------------------------------------------------

int32_t Load_camera_defaults_by_rule(O* o, const Camera_defaults_rule& rule) {
  Camera_defaults d{};
  // Declared out here because failure may point into it until the message is shown at the end.
  char message[128];
  const char* failure = nullptr;
  int16_t* words = nullptr;
  // The header is the first 10 bytes, five 16-bit words, and the last of them counts the words
  // that follow.
  if (call_slot<int32_t>(o, kRead_nvram, rule.table, int32_t{0}, static_cast<void*>(d.header), int32_t{10}) == 0) {
    failure = rule.header_read_failure;
  } else if (d.header[4] < rule.min_words) {
    // Fewer words than the family reads would leave some unread but used.
    std::snprintf(message, sizeof message, "DEFAULTS_LOAD_FAILED: Verification of the Header (Header[4]=0x%04X)",
                  static_cast<uint16_t>(d.header[4]));
    failure = message;
  } else {
    // A count of 60 means 120 bytes, read from byte 10 on.
    words = static_cast<int16_t*>(Alloc_memory(static_cast<size_t>(d.header[4]) * 2));
    if (words == nullptr) failure = "DEFAULTS_LOAD_FAILED: Mem Alloc";
    else if (call_slot<int32_t>(o, kRead_nvram, rule.table, int32_t{10}, static_cast<void*>(words),
                                static_cast<int32_t>(d.header[4]) * 2) == 0)
      failure = "DEFAULTS_LOAD_FAILED: Reading NVRAM for Defaults";
  }
  if (failure == nullptr) {
    d.words = words;
    d.count = d.header[4];
    // The rule returns null for success or the text to show. The words are freed before this
    // function returns, so the rule must copy what it wants to keep.
    failure = rule.apply(o, d);
  }
  if (failure != nullptr) Show_diag_message(o, 3, failure);
  if (words != nullptr) Free_memory(words);
  return failure == nullptr ? 1 : 0;
}

// ---- DAC offsets entries -------------------------------------------------------------------

const uint16_t* Dac_group_entries(const O* o, int32_t group, int32_t first, int32_t count) {
  // Groups are numbered from 1, while the arrays in the private block start at 0.
  if (group < 1 || group > 5 || first < 0 || count < 0) return nullptr;
  const Camera_private_block* p = private_block(o);
  const auto* entries = static_cast<const uint16_t*>(p->dac_groups[group - 1]);
  if (entries == nullptr) return nullptr;
  const int32_t total = static_cast<int32_t>(p->dac_entry_counts[group - 1]) * p->dac_entry_sizes[group - 1];
  // The range is counted in words over all entries of the group. With 8 entries of 3 words, first
  // 20 and count 4 fit in the 24, and count 5 gives null. A count of 0 at first 24 passes and
  // yields the end pointer, which must not be read.
  if (first + count > total) return nullptr;
  return entries + first;
}

// ---- Intrapixel program ------------------------------------------------------------------------

int32_t Download_intrapixel_blocks(O* o, const uint16_t* buffer, int32_t buffer_bytes, int32_t blocks, int32_t stride,
                                   FILE* listing, int32_t base) {
  const int32_t words = buffer_bytes / 2;
  // Every block is checked before the first write.
  int32_t at = 0;
  // Each block is a length word and then that many words. Walking them all beforehand means a
  // malformed buffer is refused with nothing written. In a buffer of 10 words, lengths 3 and 5
  // move at from 0 to 4 to 10 and fit; a second length of 6 would need 11.
  for (int32_t i = 0; i < blocks; ++i) {
    if (at >= words) return 0;
    const int32_t n = buffer[at];
    // A block longer than the stride would run into the start address of the next one.
    if (n > stride || at + 1 + n > words) return 0;
    at += 1 + n;
  }
  at = 0;
  int32_t ok = 1;
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t n = buffer[at];
    // Blocks start at fixed distances whatever their length: with base 0 and stride 64 the third
    // one starts at 128.
    const int32_t address = base + i * stride;
    // The data is sent only if the address was accepted. A failure does not stop the loop: later
    // blocks are still written and listed, and the result becomes 0.
    if (Write_intrapixel_address(address, Head_port(o)) == 0 || Write_intrapixel_data(buffer + at + 1, n, Head_port(o)) == 0)
      ok = 0;
    Write_intrapixel_block_dump(listing, i, address, buffer + at + 1, n);
    at += 1 + n;
  }
  return ok;
}

FILE* Open_intrapixel_listing(O* o, const char* name) {
  FILE* f = Open_diag_log_file(o, name);
  Write_intrapixel_log_header(o, f);
  return f;
}

void Write_intrapixel_block_dump(FILE* f, int32_t block, int32_t address, const uint16_t* words, int32_t n) {
  Write_intrapixel_code_dump(f, block, address, words, n);
}

// ---- Time table ------------------------------------------------------------------------------

void Build_time_table(O* o, const void* state_counts, Time_slots slots) {
  // The low two bits pick one of prescalers[1] to [4]; prescalers[0] is the horizontal one.
  const int32_t k = get_byte(o, kBVClockCurrent) & 3;
  Build_time_table(o, state_counts, slots, private_block(o)->prescalers[1 + k]);
}

void Build_time_table(O* o, const void* state_counts, Time_slots slots, int32_t pv) {
  Camera_private_block* p = private_block(o);
  const int32_t ph = p->prescalers[0];
  // The times are kept as doubles in the storage of the private block, with room for 49 slots as
  // the loops assume.
  double* t = reinterpret_cast<double*>(p->intrapixel_times);
  // The first pass fills all slots that depend on a count, a constant or an earlier slot. Slots of
  // kind Later are left for the second pass.
  for (int32_t i = 0; i < slots.count && i < 49; ++i) {
    const Time_slot& s = slots.slots[i];
    switch (s.kind) {
      case Slot_time::Milli: t[i] = Count_at(state_counts, s.source) * 0.001; break;
      // A count of 40 with a prescaler of 2 gives 40 * 2 * 0.0125 = 1.0.
      case Slot_time::Vertical: t[i] = Count_at(state_counts, s.source) * static_cast<double>(pv) * kStateUs; break;
      case Slot_time::Horizontal:
        t[i] = static_cast<double>(static_cast<int32_t>(Count_at(state_counts, s.source)) * ph) * kStateUs;
        break;
      case Slot_time::Micro: t[i] = Count_at(state_counts, s.source); break;
      // Copies an earlier slot, which this pass has already filled; a source at or after the slot
      // itself gives 0.
      case Slot_time::Same: t[i] = s.source >= 0 && s.source < i ? t[s.source] : 0.0; break;
      case Slot_time::Fixed: t[i] = s.source; break;
      // Intrapixel_slot_time returns the same -1 for an index out of range.
      case Slot_time::None: t[i] = -1.0; break;
      case Slot_time::Later: break;
    }
  }
  for (int32_t i = 0; i < slots.count && i < 49; ++i) {
    const Time_slot& s = slots.slots[i];
    // The source must lie behind the slot. It should not itself be a Later slot, because the pass
    // runs upwards and would copy that one before it is filled.
    if (s.kind == Slot_time::Later) t[i] = s.source > i && s.source < slots.count && s.source < 49 ? t[s.source] : 0.0;
  }
}

double Intrapixel_slot_time(const O* o, int32_t k) {
  const double* t = reinterpret_cast<const double*>(private_block(o)->intrapixel_times);
  return k >= 0 && k < 49 ? t[k] : -1.0;
}

// ---- Mnemonics -------------------------------------------------------------------------------

void Print_scan_word_by_table(const Scan_mnemonics& table, uint16_t word, char* text, int32_t size,
                              Scan_word_marks* marks, int32_t* line) {
  Scan_word_marks m;
  const uint16_t selector = word & kSwSelectorMask;
  const uint16_t flags = word & kSwFlagMask;
  // A word with no selector and exactly one of the two jump flags prints as a dummy, and the flag
  // loop below still adds its name. With both jump flags set it goes through the selector table
  // instead.
  if (word == 0 || (selector == 0 && (flags == kSwJmpMark || flags == kSwJmpExec))) {
    Reformat(text, size, table.dummy);
  } else {
    for (int32_t i = 0; i < table.selector_count; ++i) {
      const Scan_mnemonic& s = table.selectors[i];
      // The first matching row wins. A selector without a row leaves the caller's text as it is.
      if (s.selector != selector) continue;
      if (s.numbered) {
        // Numbered lines advance the caller's counter before printing; without a counter the
        // number is 1.
        const int32_t n = line != nullptr ? *line + 1 : 1;
        if (line != nullptr) *line = n;
        Reformat(text, size, s.format, n);
      } else {
        Reformat(text, size, s.format);
      }
      m.blank_before = m.blank_before || s.blank_before;
      m.blank_after = m.blank_after || s.blank_after;
      break;
    }
  }
  bool loop_flag_seen = false;
  for (int32_t i = 0; i < table.flag_count; ++i) {
    const Scan_flag_mnemonic& f = table.flags[i];
    if ((flags & f.flag) == 0) continue;
    const bool loop = f.flag == kSwJmpMark || f.flag == kSwJmpExec;
    // A word carrying both jump flags shows just the one whose row comes first, and the skipped
    // row adds no blank or repeat marks either.
    if (loop && loop_flag_seen) continue;
    loop_flag_seen = loop_flag_seen || loop;
    if (f.numbered) {
      const int32_t n = line != nullptr ? *line + 1 : 1;
      if (line != nullptr) *line = n;
      // Each flag wraps the text built so far: with the counter at 4, "%s EOL (%d)" turns "X" into
      // "X EOL (5)".
      Reformat(text, size, f.format, n);
    } else {
      Reformat(text, size, f.format);
    }
    // Overrides the row's own blank settings and asks for a blank line on both sides.
    if (f.alone) {
      m.blank_before = m.blank_after = true;
    } else {
      m.blank_before = m.blank_before || f.blank_before;
      m.blank_after = m.blank_after || f.blank_after;
    }
    m.repeat_next = m.repeat_next || f.repeat_next;
  }
  if (marks != nullptr) *marks = m;
}

// The array order is fixed: blank before, blank after, repeat next.
void Set_scan_word_flags(const Scan_word_marks& m, int32_t flags[3]) {
  if (flags == nullptr) return;
  flags[0] = m.blank_before ? 1 : 0;
  flags[1] = m.blank_after ? 1 : 0;
  flags[2] = m.repeat_next ? 1 : 0;
}

void Print_scan_word_by_table_flags(const Scan_mnemonics& table, uint16_t word, char* text, int32_t size,
                                    int32_t flags[3], int32_t* line) {
  Scan_word_marks m;
  Print_scan_word_by_table(table, word, text, size, &m, line);
  Set_scan_word_flags(m, flags);
}

// Names are appended in row order, so the order here is the order in the listing. JMP_MARK comes
// before JMP_EXEC and is the one kept when a word has both.
const Scan_flag_mnemonic kScanVerticalFlags[6] = {
    {0x0800, "%s JMP_MARK", false, false, false, false, false},
    {0x0400, "%s JMP_EXEC", false, false, true, false, false},
    {0x1000, "%s SCAN_EXP", false, true, false, false, false},
    {0x2000, "%s SYNC_EXP", false, true, false, false, false},
    {0x4000, "%s V_B_CLR ", false, true, false, false, false},
    {0x8000, "%s EOF     ", true, false, false, false, false},
};
// Bits 0x1000 and 0x2000 have no row here, so a horizontal listing shows nothing for them.
const Scan_flag_mnemonic kScanHorizontalFlags[4] = {
    {0x0800, "%s JMP_MARK   ", false, false, false, false, false},
    {0x0400, "%s JMP_EXEC   ", false, false, true, false, false},
    {0x4000, "%s H_B_CLR    ", false, false, false, false, false},
    {0x8000, "%s EOL (%d)", false, false, false, true, true},
};

// ---- Scan pages ------------------------------------------------------------------------------

Superroi_node* Build_region_bands(O* o, int32_t* count) {
  // Copies the region flag and the sensor lengths into the readout block before the bands are
  // built. The x length is taken from sensor_rows and the y length from sensor_columns.
  Scan_readout_block* rb = Readout_block(o);
  rb->regions_flag = o->regions_by_x != nullptr ? 1 : 0;
  rb->sensor_x_length = o->sensor_rows;
  rb->sensor_y_length = o->sensor_columns;
  Superroi_node* first = nullptr;
  int32_t n = 0;
  const bool built = Build_superroi(o, &first, &n) != 0;
  // A failed build reports 0 bands and null, though the readout block keeps the values set above.
  if (count != nullptr) *count = built ? n : 0;
  return built ? first : nullptr;
}
