// Codes 2 to 7 of the newer camera heads: the settings the scan builders read
// (PBC, the scan-generation items, clean and early lines, scan paging and
// the pipeline pairs, special readout, manual scan programs). Code 8's list
// is in pipeline_list.cpp.
#include "diag/readout_options.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "dasku/dasku.h"
#include "yarvane/yarvane.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

// Parameters 181 to 185 map to indexes 0 to 4. There is no range check here; the two public
// functions reject other parameters before a handler runs.
int32_t& Cell(O* o, int32_t parameter) { return o->Diag_argument_cells[parameter - 181]; }

// Adds bits to the pending update masks and leaves those already set in place.
void Mark(O* o, uint32_t readout, uint32_t hardware) {
  o->Readout_update_mask |= readout;
  o->Hw_update_mask |= hardware;
}

// ---- Code 2: PBC ---------------------------------------------------------------------------

constexpr int32_t kPbcOff = -1;
constexpr int32_t kPbcLinePreDummy = 1;
constexpr int32_t kPbcFrame = 2;
constexpr int32_t kPbcLineOverscan = 3;

// A PBC count or skip count the scheme allows: any in schemes 2 and 3, in
// scheme 1 no more than the pre-dummy pixels.
bool Pbc_count_allowed(O* o, int32_t value) {
  // With pbc_mode 0 no case matches, so parameters 182 and 184 are then ignored. In scheme 1 with
  // 8 pre-dummy pixels, 8 is accepted and 9 is not.
  const int32_t scheme = private_block(o)->pbc_mode;
  return value >= 1 && (scheme == kPbcFrame || scheme == kPbcLineOverscan ||
                        (scheme == kPbcLinePreDummy && value <= o->col_predummy));
}

// Works directly on the private block and does not store the value in a cell. A value that fails
// its check changes nothing, and Get_pbc then still shows the setting in force.
void Set_pbc(O* o, int32_t parameter, int32_t value) {
  Camera_private_block* p = private_block(o);
  int32_t* counts = p->pbc_counts;  // PBC, END_PBC, skips
  switch (parameter) {
    case 181:
      if (value == kPbcOff) {
        // Turning PBC off clears only the usage flag; the scheme and its counts stay for the next
        // time it is turned on.
        Scan_settings(o)->pbc_usage = 0;
      } else if (value >= 0 && value <= kPbcLineOverscan) {
        Scan_settings(o)->pbc_usage = 1;
        // Selecting the present scheme again keeps counts the user has changed. Only a real change
        // loads the defaults below and marks the updates.
        if (value == p->pbc_mode) break;
        p->pbc_mode = value;
        Mark(o, kRoRoi, kHwPreCleanPattern | kHwCleanPattern | kHwAdcSpeed);
        if (value == kPbcLineOverscan) {
          counts[0] = 8, counts[1] = 0, counts[2] = 0;
        } else {
          counts[0] = value == kPbcLinePreDummy ? 6 : 14;
          counts[2] = 4;
        }
      }
      break;
    case 182:
    case 184:
      if (Pbc_count_allowed(o, value)) {
        counts[parameter == 182 ? 0 : 2] = value;
        Mark(o, kRoRoi, 0);
      }
      break;
    case 183:
      // The end count must stay below the PBC count: with 14, a value of 13 is stored and 14 is
      // ignored.
      if (value >= 1 && value < counts[0]) {
        counts[1] = value;
        Mark(o, kRoRoi, 0);
      }
      break;
    case 185:
      if (value == 0 || value == 1 || value == 3) set_private_byte(o, kPBytePbcOption, static_cast<uint8_t>(value));
      break;
    default: break;
  }
}

int32_t Get_pbc(O* o, int32_t parameter) {
  const Camera_private_block* p = private_block(o);
  switch (parameter) {
    case 181: return p->pbc_mode;
    case 182: return p->pbc_counts[0];
    case 183: return p->pbc_counts[1];
    case 184: return p->pbc_counts[2];
    default: return get_private_byte(o, kPBytePbcOption);
  }
}

// ---- Code 3: the scan-generation items -----------------------------------------------------

enum class Rule { kSwitch, kAny, kSwitchWhileSwitch1Off, kUpToPreDummy, kNewChunk, kAtLeastOne };
// The two byte places hold one byte and the two word places a 32-bit value; Is_word makes that
// split for reading and writing.
enum class Place { kPrivateByte, kScanWord, kExtByte, kExtWord };

// One row of the item table. Find_item picks it by number, Item_place turns place and offset into
// an address, and Set_item applies the rule before it stores.
struct Item {
  int32_t item;
  Place place;
  int offset;  // private byte, scan-settings word (from word 192) or extension-record byte
  std::vector<int32_t> types;  // empty: every type
  Rule rule;
};

// The offset is in 32-bit words because Item_place adds it to an int32_t pointer: a field at byte
// 8 gives 2.
#define VX_SCAN_WORD(field) static_cast<int>(offsetof(Scan_page_settings, field) / 4)

// Must stay above kItems, which copies it at start-up; objects within one source file are
// initialized in the order of their definition.
const std::vector<int32_t> kEmccd = {28, 35};
// Item numbers must be unique, since the first match wins. Each item in an extension record names
// its controller types, because the offset has a meaning only in the record of that family.
const Item kItems[] = {
    {1, Place::kPrivateByte, kPByteExtraVerticalWord, {}, Rule::kSwitch},
    {2, Place::kScanWord, VX_SCAN_WORD(row_bin_in_lines), {}, Rule::kSwitch},
    {3, Place::kExtWord, kExtWordEmccdValue1, kEmccd, Rule::kAny},
    {4, Place::kPrivateByte, kPByteNoPlhShift, kEmccd, Rule::kSwitch},
    {5, Place::kExtByte, kExtByteEmccdSwitch2, kEmccd, Rule::kSwitchWhileSwitch1Off},
    {6, Place::kExtByte, kExtByteEmccdSwitch1, kEmccd, Rule::kSwitch},
    {7, Place::kExtByte, kExtByteLineStart, {29}, Rule::kSwitch},
    {8, Place::kPrivateByte, kPByteNoPlhCompanion, {}, Rule::kSwitch},
    {9, Place::kScanWord, VX_SCAN_WORD(pbc_overscan_extra), {}, Rule::kUpToPreDummy},
    {10, Place::kPrivateByte, kPByteSensorOption1, {}, Rule::kSwitch},
    {11, Place::kPrivateByte, kPByteSensorOption2, {}, Rule::kSwitch},
    {12, Place::kPrivateByte, kPByteScanLoopsOff, {}, Rule::kSwitch},
    {13, Place::kExtByte, kExtByteType35Switch, {35}, Rule::kSwitch},
    {14, Place::kScanWord, VX_SCAN_WORD(loop_chunk), {}, Rule::kNewChunk},
    {15, Place::kScanWord, VX_SCAN_WORD(loop_no_dummy), {}, Rule::kSwitch},
    {16, Place::kExtWord, kExtWordType35Value, {35}, Rule::kAtLeastOne},
};
#undef VX_SCAN_WORD
constexpr int32_t kItemLoopedBand = 99;

const Item* Find_item(int32_t item) {
  for (const Item& i : kItems)
    if (i.item == item) return &i;
  return nullptr;
}

// The items reach the records by raw byte offset, so these checks stop the build if a record's
// layout moves away from the constants.
static_assert(kExtByteEmccdSwitch1 == offsetof(Dasku_ext_record, emccd_switch1) &&
                  kExtByteEmccdSwitch2 == offsetof(Dasku_ext_record, emccd_switch2) &&
                  kExtByteType35Switch == offsetof(Dasku_ext_record, spare_47) &&
                  kExtWordEmccdValue1 == offsetof(Dasku_ext_record, emccd_value1) &&
                  kExtWordType35Value == offsetof(Dasku_ext_record, spare_17),
              "the EMCCD settings are the Dasku extension record's");
static_assert(kExtByteLineStart == offsetof(Yarvane_ext_record, spare_41), "a spare byte of the Yarvane record");

// The family extension record when it holds `bytes` bytes at `offset`.
uint8_t* Ext_record(O* o, int offset, int bytes) {
  // Returns the start of the record, not the item, so callers add the offset themselves. A word at
  // offset 20 needs a record of at least 24 bytes.
  const Head_family_row* row = Head_family_of(o);
  void* r = private_block(o)->ext_record;
  return row != nullptr && r != nullptr && row->ext_record_bytes >= offset + bytes ? static_cast<uint8_t*>(r)
                                                                                     : nullptr;
}

// The item's setting on this object, or null (another type, no record).
void* Item_place(O* o, const Item& i) {
  // An item with a type list exists only on those controllers; elsewhere the null return makes
  // Set_item do nothing.
  if (!i.types.empty()) {
    bool ours = false;
    for (int32_t t : i.types) ours = ours || t == o->controller_type;
    if (!ours) return nullptr;
  }
  switch (i.place) {
    case Place::kPrivateByte: return private_bytes(o) + i.offset;
    case Place::kScanWord: return reinterpret_cast<int32_t*>(Scan_settings(o)) + i.offset;
    case Place::kExtByte:
    case Place::kExtWord: {
      uint8_t* r = Ext_record(o, i.offset, i.place == Place::kExtWord ? 4 : 1);
      return r != nullptr ? r + i.offset : nullptr;
    }
  }
  return nullptr;
}

bool Is_word(const Item& i) { return i.place == Place::kScanWord || i.place == Place::kExtWord; }

// Bytes are widened without sign. Words are copied with memcpy because the address may be a plain
// byte position in a record.
int32_t Read_item(const Item& i, const void* at) {
  if (!Is_word(i)) return *static_cast<const uint8_t*>(at);
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// A byte place keeps only the low 8 bits. The byte items in the table all have switch rules, so
// they receive 0 or 1.
void Write_item(const Item& i, void* at, int32_t v) {
  if (Is_word(i)) std::memcpy(at, &v, 4);
  else *static_cast<uint8_t*>(at) = static_cast<uint8_t>(v);
}

// A value outside its rule is dropped without a report, and the setting keeps its former value.
void Set_item(O* o, const Item& i, int32_t value) {
  void* at = Item_place(o, i);
  if (at == nullptr) return;
  switch (i.rule) {
    case Rule::kSwitch: Write_item(i, at, value != 0 ? 1 : 0); break;
    case Rule::kAny: Write_item(i, at, value); break;
    case Rule::kSwitchWhileSwitch1Off: {
      // Item 5 can be changed, in either direction, only while item 6 is 0, so item 6 has to be
      // cleared first.
      const uint8_t* r = Ext_record(o, kExtByteEmccdSwitch1, 1);
      if (r != nullptr && r[kExtByteEmccdSwitch1] == 0) Write_item(i, at, value != 0 ? 1 : 0);
      break;
    }
    case Rule::kUpToPreDummy:
      if (value >= 0 && value <= o->col_predummy) Write_item(i, at, value);
      break;
    case Rule::kNewChunk:
      if (value >= 1 && value != Read_item(i, at)) Write_item(i, at, value);
      break;
    case Rule::kAtLeastOne:
      if (value >= 1) Write_item(i, at, value);
      break;
  }
}

// Item 99: the looped-band shift mode, only with option 9.
void Set_looped_band_mode(O* o, int32_t value) {
  Scan_page_settings* s = Scan_settings(o);
  // The test against the present mode matters because the row count below is scaled relative to
  // itself: a repeated 2 would take 1024 rows to 512 and then to 256.
  if (Is_option_available(o, kOptionLoopedBand) == 0 || (value != 1 && value != 2) ||
      get_private_word(o, kPWordBandModeEnable) < 1 || value == s->band_shift_mode)
    return;
  s->band_shift_mode = value;
  constexpr int32_t kSensorModeLoopedBand = 9;
  // The row count changes only if the looped-band mode is the one now in use: mode 2 halves it and
  // mode 1 doubles it again. The new height is passed on unless a custom geometry is set.
  if (o->sensorMode == kSensorModeLoopedBand) {
    o->sensor_rows = value == 2 ? o->sensor_rows / 2 : o->sensor_rows * 2;
    if (o->custom_geometry == 0) call_slot<int32_t>(o, kSet_image_height, o->sensor_rows);
  }
  Mark(o, kRoTimingMode | kRoRoi, kHwAdcOffset | kHwContCleanPattern | kHwCleanPattern | kHwPreCleanPattern);
  Camera_private_block* p = private_block(o);
  constexpr int32_t kParameterSensorMode = 85;
  // The hook may be null, in which case this step is left out.
  if (p->mark_csc_updates_by_param != nullptr) p->mark_csc_updates_by_param(o, kParameterSensorMode);
  call_slot<int32_t>(o, kClear_access_pattern);
}

// A two-step access: writing 181 selects an item and loads its setting into cell 182, and writing
// 182 then changes that item. Writing 14 to 181 shows loop_chunk in 182. After a refused value
// cell 182 still holds what was written; writing 181 again brings back the real setting.
void Set_scan_item(O* o, int32_t parameter, int32_t value) {
  if (parameter != 181 && parameter != 182) {
    Cell(o, parameter) = value;
    return;
  }
  Cell(o, parameter) = value;
  // Read after the store above, so a write to 181 already works with the new item.
  const int32_t item = Cell(o, 181);
  if (item == kItemLoopedBand) {
    if (parameter == 181 && Is_option_available(o, kOptionLoopedBand) != 0) Cell(o, 182) = Scan_settings(o)->band_shift_mode;
    if (parameter == 182) Set_looped_band_mode(o, value);
    return;
  }
  const Item* i = Find_item(item);
  if (i == nullptr) return;
  if (parameter == 181) {
    // Without a place for the item on this controller, cell 182 keeps its earlier content.
    if (const void* at = Item_place(o, *i)) Cell(o, 182) = Read_item(*i, at);
  } else {
    Set_item(o, *i, value);
  }
}

// ---- Code 4: clean and early lines, _DG shift ------------------------------------------------

constexpr int32_t kDgShift = -3, kEarlyLines = -2, kCleanLines = -1;

// The same two-step access as for the scan items, with the negative selectors -1 to -3 in cell
// 181. Parameters 183 to 185 are merely stored.
void Set_clean_lines(O* o, int32_t parameter, int32_t value) {
  Scan_page_settings* s = Scan_settings(o);
  Cell(o, parameter) = value;
  const int32_t selector = Cell(o, 181);
  if (parameter == 181) {
    if (value == kDgShift) Cell(o, 182) = s->dg_flags[1];
    if (value == kEarlyLines) Cell(o, 182) = s->early_lines;
    if (value == kCleanLines) Cell(o, 182) = s->cont_clean_pixels;
    return;
  }
  if (parameter != 182) return;
  if (selector == kCleanLines) {
    // A negative value asks for the default, here the serial length. The cell keeps the negative
    // number until the selector is written again.
    s->cont_clean_pixels = value < 0 ? o->serial_length : value;
    Mark(o, 0, kHwContCleanPattern);
  } else if (selector == kEarlyLines) {
    s->early_lines = value < 0 ? kDefaultEarlyLines : value;
    Mark(o, kRoRoi, 0);
  } else if (selector == kDgShift) {
    s->dg_flags[1] = value != 0 ? 1 : 0;
    Mark(o, 0, kHwContCleanPattern);
  }
}

// ---- Code 5: scan paging, pipeline pairs -----------------------------------------------------

void Set_paging(O* o, int32_t parameter, int32_t value) {
  Cell(o, parameter) = value;
  if (parameter == 181 && (value == 0 || value == 1)) private_block(o)->scan_paging = value;
}

// Reading does not mirror Set_paging: 181 gives the number of pairs. Outside frame-transfer mode
// each parameter reads -1. The pairs are searched anew on every read, with cell 182 as the minimum
// image size.
int32_t Get_paging(O* o, int32_t parameter) {
  constexpr int32_t kFrameTransfer = 2;
  if (o->sensorMode != kFrameTransfer) return -1;
  const int32_t chip = o->sensor_type, mode = o->sensorMode;
  const int32_t masked = Get_chip_info_item(chip, mode, 7), pre = Get_chip_info_item(chip, mode, 4),
                ft = Get_chip_info_item(chip, mode, 9);
  int32_t count = 0;
  std::vector<Loop_factor_record> pairs;
  if (Find_loop_factors(masked, pre, ft, Cell(o, 182), nullptr, &count) != 0 && count > 0) {
    pairs.resize(static_cast<size_t>(count));
    Find_loop_factors(masked, pre, ft, Cell(o, 182), pairs.data(), &count);
    pairs.resize(static_cast<size_t>(count));
  } else {
    // A failed search may leave something in count, and parameter 181 returns it, so it is
    // cleared.
    count = 0;
  }
  // Done ahead of the switch so that a read of 183 returns the fresh value. Reading any parameter
  // therefore updates this cell when pairs exist.
  if (!pairs.empty()) Cell(o, 183) = pairs.back().block;
  switch (parameter) {
    case 181: return count;
    case 185: {
      // Cell 184 numbers the pairs from 1: with three pairs, 2 returns the block of the second. A
      // number outside 1 to 3 returns cell 185 as it stands.
      const int32_t n = Cell(o, 184);
      return n >= 1 && n <= count ? pairs[static_cast<size_t>(n - 1)].block : Cell(o, 185);
    }
    default: return Cell(o, parameter);
  }
}

// ---- Code 6: special readout ------------------------------------------------------------------

void Set_special_readout(O* o, int32_t parameter, int32_t value) {
  Cell(o, parameter) = value;
  if (parameter == 181) set_private_word(o, kPWordSpecialReadoutMode, value);
  if (parameter == 182) set_private_byte(o, kPByteSpecialReadout, value != 0 ? 1 : 0);
}

int32_t Get_special_readout(O* o, int32_t parameter) {
  if (parameter == 181) return get_private_word(o, kPWordSpecialReadoutMode);
  if (parameter == 182) return get_private_byte(o, kPByteSpecialReadout);
  return Cell(o, parameter);
}

// ---- Code 7: manual scan programs ---------------------------------------------------------------

constexpr int32_t kNoScanDownload = -2, kManualMode = -1;
constexpr int32_t kManualReadoutScheme = 4;

// Cell 181 decides what the other parameters mean: -2 gives 182 the download switch, -1 gives 182
// to 184 the three manual scan values. With other selectors the values only reach the cells.
void Set_manual_scan(O* o, int32_t parameter, int32_t value) {
  Camera_private_block* p = private_block(o);
  Cell(o, parameter) = value;
  const int32_t selector = Cell(o, 181);
  switch (parameter) {
    case 181:
      if (value == kNoScanDownload) Cell(o, 182) = get_private_byte(o, kPByteNoSccProg);
      break;
    case 182:
      if (selector == kNoScanDownload) {
        set_private_byte(o, kPByteNoSccProg, value != 0 ? 1 : 0);
      } else if (selector == kManualMode) {
        // A number outside 0 to 5 is taken as 0 instead of being ignored, and so also sets
        // readout_scheme back to 0; 1 to 5 set it to 4.
        p->manual_scan[0] = value >= 0 && value <= 5 ? value : 0;
        o->readout_scheme = p->manual_scan[0] != 0 ? kManualReadoutScheme : 0;
      }
      break;
    case 183:
    case 184:
      // Parameters 183 and 184 go to entries 1 and 2; entry 0 belongs to 182.
      if (selector == kManualMode) p->manual_scan[parameter - 182] = value;
      break;
    default: break;
  }
}

}  // namespace

// Sends the value to the handler of the current code. The return value is 1 in every case, so a
// caller learns of a refused value only by reading it back.
int32_t Set_diag_readout_options(O* o, int32_t parameter, int32_t value) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || parameter < 181 || parameter > 185) return 1;
  switch (d->code) {
    case 2: Set_pbc(o, parameter, value); break;
    case 3: Set_scan_item(o, parameter, value); break;
    case 4: Set_clean_lines(o, parameter, value); break;
    case 5: Set_paging(o, parameter, value); break;
    case 6: Set_special_readout(o, parameter, value); break;
    case 7: Set_manual_scan(o, parameter, value); break;
    case 8:
      // The value must be in the cell before the call, because the report reads its list choice
      // from cell 185. The result, 0 or 21, then replaces it.
      Cell(o, parameter) = value;
      if (parameter == 185) Cell(o, 185) = Write_pipeline_readout_list(o);
      break;
    default: break;
  }
  return 1;
}

// Codes 2, 5 and 6 have getters that look at the settings in force; the others return the cell,
// which their setters keep filled. When a check fails, *value is not written although the return
// is still 1.
int32_t Get_diag_readout_options(O* o, int32_t parameter, int32_t* value) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || value == nullptr || parameter < 181 || parameter > 185) return 1;
  switch (d->code) {
    case 2: *value = Get_pbc(o, parameter); break;
    case 5: *value = Get_paging(o, parameter); break;
    case 6: *value = Get_special_readout(o, parameter); break;
    default: *value = Cell(o, parameter); break;
  }
  return 1;
}
