// The KX133 acquisition mode and its readout code (slot 111), the head-alive
// test over register 64, and the small slots and family routines that live
// beside the head information (35, 36, 62, 150, 273-275 and the selection,
// sensor-class and preset-time helpers).
#include <cstring>

#include "core/errors.h"
#include "core/generic.h"
#include "core/registers.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"

namespace {

using O = Controller_object;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kMsgIllegalAcqmode = 101;
constexpr int32_t kParamPreset279 = 279;
// The same bit as kKX133ReadoutCodeChanged in kx133_params.h; the two values have to stay equal,
// since both mark Readout_update_mask.
constexpr uint32_t kReadoutCodeChanged = 0x2;

}  // namespace

// ---- Acquisition mode ---------------------------------------------------------------------

int32_t Readout_code_of_mode_KX133(int32_t mode) {
  // Several modes share a code (1 and 20 give 0; 3, 21, 22 and 26 give 1), so a mode cannot be
  // recovered from its code. The -1 for an unknown mode is what Set_acqmode_KX133 tests before it
  // changes anything.
  switch (mode) {
    case 1:
    case 20: return 0;
    case 3:
    case 21:
    case 22:
    case 26: return 1;
    case 4: return 17;
    case 5: return 25;
    case 6: return 4;
    case 7: return 20;
    case 8: return 28;
    case 23: return 9700;
    case 24: return 9701;
    case 25: return 9702;
    case 29: return 9703;
    case 30: return 9704;
    default: return -1;
  }
}

// Splits a readout code into an output kind and two flags. Codes 17 to 29 are 17 plus 4 for flag1
// and plus 8 for flag2: 29 = 17 + 4 + 8 gives kind 3 with both flags set. The outputs are written
// for an unknown code too, as kind 1 with clear flags, and only the result 0 tells the difference.
// Each output pointer may be null.
int32_t Decode_readout_code_KX133(int32_t code, int32_t* kind, int32_t* flag1, int32_t* flag2) {
  int32_t k = 1, f1 = 0, f2 = 0, known = 1;
  switch (code) {
    case 0:
    case 128: break;
    case 17: k = 3; break;
    case 21: k = 3, f1 = 1; break;
    case 25: k = 3, f2 = 1; break;
    case 29: k = 3, f1 = 1, f2 = 1; break;
    case 9700: k = 23; break;
    case 9701: k = 24; break;
    case 9702: k = 25; break;
    case 9703: k = 29, f2 = 1; break;
    case 9704: k = 30, f2 = 1; break;
    default: known = 0; break;
  }
  if (kind != nullptr) *kind = k;
  if (flag1 != nullptr) *flag1 = f1;
  if (flag2 != nullptr) *flag2 = f2;
  return known;
}

// Checks the mode first, so a refused mode leaves the acquisition mode, the readout code and
// parameter 279 as they were and only reports the error. An accepted mode is stored together with
// its code and the decoded output settings.
int32_t Set_acqmode_KX133(O* o, int32_t mode) {
  const int32_t code = Readout_code_of_mode_KX133(mode);
  if (code < 0) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgIllegalAcqmode);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  KX133_headinfo_fields& h = KX133_private(o)->head;
  // Parameter 279 is cleared for each accepted mode and set again below only where the mode calls
  // for it, so a 1 from the previous mode does not linger. Both writes go through the slot, so the
  // installed set routine handles them.
  call_slot<int32_t>(o, kSetLongParam, kParamPreset279, int32_t{0});
  bool preset = false;
  // Modes 21 and 22 both need revision source 1 and readout port 1, and mode 21 needs a late
  // revision as well. When the condition fails the mode is still accepted, with parameter 279 left
  // at 0.
  if (mode == 21) preset = h.revision_source == 1 && h.readout_port == 1 && h.late_revision != 0;
  if (mode == 22) preset = h.revision_source == 1 && h.readout_port == 1;
  if (mode == 26) preset = true;
  if (preset) call_slot<int32_t>(o, kSetLongParam, kParamPreset279, int32_t{1});
  o->acqmode = mode;
  // The update is marked only when the code differs. Going from mode 1 to mode 20 keeps code 0 and
  // sets no pending bit.
  if (code != h.readout_code) {
    h.readout_code = code;
    o->Readout_update_mask |= kReadoutCodeChanged;
  }
  // In sensor mode 3 the output kind and flags keep their earlier values. Otherwise they are
  // overwritten even for a code the decoder does not know: mode 6 has code 4, which stores kind 1
  // and clear flags.
  if (o->sensorMode != 3) Decode_readout_code_KX133(code, &h.output_kind, &h.readout_flag1, &h.readout_flag2);
  return 1;
}

// Folds the layout kind into class 0, 1 or 3; 2 is not a possible result. A layout kind not listed
// here falls into class 3.
int32_t Get_head_kind_class_KX133(O* o) {
  switch (KX133_private(o)->head.layout_kind) {
    case 0: return 0;
    case 1:
    case 2:
    case 3:
    case 6: return 1;
    default: return 3;
  }
}

// ---- Head alive ------------------------------------------------------------------------------

namespace {

// Writes register 64 as read, with bit 7 set to `bit7`.
void Write_64_with_bit7(O* o, uint32_t read, bool bit7) {
  // The word is rebuilt from separate arguments instead of being written back as read, because the
  // writers take flags and compose the bits themselves.
  KX133_private_block* p = KX133_private(o);
  Physical_port* port = Port(o);
  // Bit 0 reads back inverted: the flag that wrote it is the bit as read.
  const int32_t flag_a = (read & 0x01u) != 0 ? 1 : 0;
  const int32_t flag_b = (read & 0x02u) != 0 ? 1 : 0;
  // The 5 MHz controller has its own register 64 layout, with a four-bit field in bits 8 to 11 and
  // a flag in bit 15, and all of these are carried over from the word read. For the other types
  // only bits 0, 1, 2 and 6 come from the read; the split byte and the two options come from the
  // private block.
  if (o->controller_type == kTypeKX133_5MHz) {
    Write_register_64_KX133(flag_a, flag_b, bit7 ? 1 : 0, (read >> 2) & 1, (read >> 3) & 1, (read >> 4) & 1,
                            (read >> 5) & 1, static_cast<int32_t>((read >> 8) & 0xF), (read >> 15) & 1, nullptr,
                            port);
  } else {
    Write_control_word_KX133(p->mailbox, flag_a, flag_b, (read & 0x40u) != 0 ? 1 : 0, bit7 ? 1 : 0,
                             (read & 0x04u) != 0 ? 1 : 0, p->split_byte, p->control_option1, p->control_option2,
                             nullptr, port);
  }
}

}  // namespace

// Tests whether the head answers by flipping bit 7 of register 64 and reading it back. Only that
// bit is compared: if the first read gives 0x45, the second must have 0x80 set. The demo interface
// counts as alive without a test, and a missing port as not alive.
int32_t Check_head_alive_KX133(O* o) {
  if (o->interface_type == kDemoInterfaceType) return 1;
  Physical_port* port = Port(o);
  if (port == nullptr) return 0;
  const uint32_t first = Read_register_64(nullptr, port);
  const bool bit7 = (first & 0x80u) != 0;
  Write_64_with_bit7(o, first, !bit7);
  const uint32_t toggled = Read_register_64(nullptr, port);
  const bool alive = ((toggled & 0x80u) != 0) == !bit7;
  // Puts bit 7 back to its first state whatever the outcome, with the other bits taken from the
  // second read.
  Write_64_with_bit7(o, toggled, bit7);
  Read_register_64(nullptr, port);
  return alive ? 1 : 0;
}

int32_t Write_head_toggle_bit_KX133(O* o, int32_t bit) {
  Physical_port* port = Port(o);
  if (port == nullptr) return 0;
  const uint32_t read = Read_register_64(nullptr, port);
  Write_64_with_bit7(o, read, bit != 0);
  // Keeps the word read back after the write, so control_status shows what the register returned
  // and not what was requested.
  KX133_private(o)->control_status = static_cast<int32_t>(Read_register_64(nullptr, port));
  return 1;
}

// ---- Slots beside the head information ----------------------------------------------------------

int32_t Sensor_class_KX133(int32_t sensor) {
  switch (sensor) {
    case 95:
    case 96:
    case 122:
    case 126: return 4;
    case 117: return 3;
    case 59: return 2;
    default: return 1;
  }
}

// For a class 3 sensor the requested count is ignored and all sensor rows are stored. For the
// others the count must lie between 1 and the sensor rows; anything else returns 0 and keeps the
// stored value.
int32_t Set_clean_strips_KX133(O* o, int32_t rows) {
  if (Sensor_class_KX133(o->sensor_type) == 3) {
    o->param98 = o->sensor_rows;
    return 1;
  }
  if (rows < 1 || rows > o->sensor_rows) return 0;
  o->param98 = rows;
  return 1;
}

int32_t Get_clean_strips_KX133(O* o) {
  // Refreshed on each read, so a class 3 sensor follows a later change of sensor_rows.
  if (Sensor_class_KX133(o->sensor_type) == 3) o->param98 = o->sensor_rows;
  return o->param98;
}

double Get_param329_double_KX133(O* o) {
  double value = 0.0;
  if (call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &value) == 0) return -1.0;
  return value;
}

int32_t Get_run_mode_word_KX133(O* o) { return o->slot272_word; }

// The full low byte of register 2 is cached and the mask is applied only to the result. Without a
// port the last cached byte is used.
int32_t Read_head_option_byte_KX133(O* o) {
  KX133_headinfo_fields& h = KX133_private(o)->head;
  if (Physical_port* port = Port(o)) h.head_status = static_cast<int32_t>(Read_register_2(port) & 0xFFu);
  return h.head_status & h.status_mask;
}

int32_t Clear_head_option_byte_KX133(O* o) {
  // Clears only the cached byte; with a port, the next read fills it again from register 2.
  KX133_private(o)->head.head_status = 0;
  return 1;
}

int32_t Read_status_option_KX133(O* o) {
  // The demo interface has no head: the byte keeps its value.
  Physical_port* port = Port(o);
  if (port == nullptr || o->interface_type == kDemoInterfaceType) return 1;
  // Bit 2 of register 66 set gives 1, clear gives 2.
  o->slot150_word = (Read_register_66(port) & 0x4u) != 0 ? 1 : 2;
  return 1;
}

// Moves to another converter kind when the current one has no speed word set. Returns 1 only if
// the kind changed here.
int32_t Adc_kind_fallback_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  // Must run before converter_kind is read, so that a change made by the check becomes the
  // starting point and is not reported as a fallback.
  call_slot<int32_t>(o, kCheck_controller);
  const int32_t before = p->converter_kind;
  int32_t kind = before;
  const bool fast_set = o->speed_word_a != 0;
  const bool slow_set = o->speed_word_b != 0;
  const bool own_set = before == kConverterKindFast ? fast_set : before == kConverterKindSlow ? slow_set : false;
  // The current kind stays if its own speed word is nonzero. Otherwise the fast kind is tried
  // before the slow one, and with both words zero the kind is kept.
  if (!own_set) {
    if (fast_set)
      kind = kConverterKindFast;
    else if (slow_set)
      kind = kConverterKindSlow;
  }
  p->converter_kind = kind;
  return kind != before ? 1 : 0;
}

namespace {

// Maps parameter codes 76 to 80 to cells of preset_times. For another code row and column are
// untouched, and the set and get routines return false without touching the table.
bool Preset_cell(int32_t code, int* row, int* column) {
  switch (code) {
    case 76: *row = 0, *column = 0; return true;
    case 77: *row = 0, *column = 1; return true;
    case 78: *row = 1, *column = 0; return true;
    case 79: *row = 1, *column = 1; return true;
    case 80: *row = 1, *column = 2; return true;
    default: return false;
  }
}

}  // namespace

bool Set_preset_time_KX133(O* o, int32_t code, double value) {
  int row = 0, column = 0;
  if (!Preset_cell(code, &row, &column)) return false;
  KX133_private(o)->head.preset_times[row][column] = value;
  return true;
}

bool Get_preset_time_KX133(O* o, int32_t code, double* value) {
  int row = 0, column = 0;
  if (!Preset_cell(code, &row, &column) || value == nullptr) return false;
  *value = KX133_private(o)->head.preset_times[row][column];
  return true;
}

int32_t Write_aux_nibbles_KX133(O* o, int32_t a, int32_t b) {
  // Each nibble is written three times so that bit 7 goes low, high, low while the data bits hold
  // still; bit 5 marks the first nibble. With a = 5 and b = 3 the bytes are 0x25, 0xA5, 0x25,
  // 0x03, 0x83, 0x03. The order matters.
  const int32_t writes[] = {(a & 15) | 0x20, (a & 15) | 0xA0, (a & 15) | 0x20, b & 15, (b & 15) | 0x80, b & 15};
  for (int32_t w : writes) call_slot<int32_t>(o, kWrite_aux_port, w);
  return 1;
}

int32_t Selection_count_KX133(O* o) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  if (h.all_selections != 0) return 6;
  int32_t n = 0;
  for (int b = 0; b < 8; ++b) n += (h.selection_mask >> b) & 1;
  return n;
}

// Finds the i-th set bit, counting from 0 at the lowest, and translates it to a selection number.
// With mask 0x0A, item 0 is bit 2 and gives 2, and item 1 is bit 8 and gives 3. Past the last set
// bit it returns false and leaves the output unchanged.
bool Selection_item_KX133(O* o, int32_t i, int32_t* selection) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  const int32_t mask = h.all_selections != 0 ? 0x3F : h.selection_mask;
  int32_t seen = 0;
  for (int b = 0; b < 6; ++b) {
    const int32_t bit = 1 << b;
    if ((mask & bit) == 0) continue;
    if (seen++ == i) {
      switch (bit) {
        case 2: *selection = 2; break;
        case 4: *selection = 4; break;
        case 8: *selection = 3; break;
        case 16: *selection = 8; break;
        default: *selection = 1; break;
      }
      return true;
    }
  }
  return false;
}

bool Timing_option_active_KX133(O* o) {
  const int32_t id = o->sensor_type;
  return o->controller_version >= 3 && KX133_private(o)->head.timing_option == 1 && (id == 71 || id == 68 || id == 32);
}
