// The Gulta camera's parameters: the option set-ups (NONE and Default) in
// CSC words 36 to 38, the family's parameter table and diagnostic code 401.
#include <cmath>

#include "diag/diag_heads.h"
#include "gulta/gulta.h"
#include "heads/family_rates.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;
using namespace param_table;

// Offsets into the controller's private block, the first counted in bytes and the others in 32-bit
// words. Build_readout_scan_by_variant reads the same four positions through constants of its own,
// so a moved field has to be changed in both sources.
constexpr int kPByteKupfel = 336;
constexpr int kPWordKupfelRows = 85, kPWordKupfelAccumulations = 86, kPWordKupfelFrames = 87;

Gulta_csc_record* Csc(O* o) { return Gulta_csc(o); }
// Gates the auxiliary port parameters: with the byte at zero, codes 91 and 355 read as 0 without
// touching the port or the extension record.
bool Ttl(const O* o) { return get_private_byte(o, kPByteTtlControl) != 0; }
// Rows the families describe alike, over the row's extension words
// (shutter type 1, aux mask 9).
using family_params::Describe_85;
using family_params::Describe_86;
using family_params::Describe_91;
using family_params::Describe_355;
using family_params::Item_85;
using family_params::Item_86;
using family_params::kItems96;
using family_params::Set_89;
using family_params::Set_91;
using family_params::Set_355;
using family_params::Set_95;
using family_params::Set_96;

// ---- Default set-up: the amplifier and the readout port ---------------------------------------
bool Amplifier_code(int32_t code) { return code == 219 || code == 247 || code == 228; }
// kParamNotInTable hands the code on to the family table, which is why a missing CSC record gives
// that answer too. A null info gives 0, and 1 means that info has been filled.
int32_t IsAvail_Default_Gulta(O* o, int32_t code, Parameter_info* info) {
  if (!Amplifier_code(code) || Csc(o) == nullptr) return kParamNotInTable;
  if (info == nullptr) return 0;
  *info = Parameter_info{2, kValueTypeEnum, 0, 2, 1, 0, 1, kAccessReadWrite};
  // The three codes share one description, but 228 reports the port while 219 and 247 both report
  // the amplifier.
  info->current = code == 228 ? Csc(o)->port : Csc(o)->amplifier;
  return 1;
}
// Turns a zero-based list index into the parameter's value. Code 228 lists 1 and 2, while the
// amplifier codes list 1 and 3, so index 1 means port 2 but amplifier 3.
int32_t GetEnumParm_Default_Gulta(O*, int32_t code, int32_t index, int32_t* value) {
  if (!Amplifier_code(code)) return kParamNotInTable;
  if (value == nullptr || index < 0 || index > 1) return 0;
  *value = code == 228 ? index + 1 : (index == 0 ? 1 : 3);
  return 1;
}
// The code travels with the value because the same number can name a port or an amplifier;
// Switch_amplifier_Gulta does the range check and the switching for both.
int32_t SetLParm_Default_Gulta(O* o, int32_t code, int32_t value) {
  if (!Amplifier_code(code)) return kParamNotInTable;
  return Switch_amplifier_Gulta(o, code, value);
}

// ---- Table rows --------------------------------------------------------------------------
bool Describe_60(O* o, int32_t, Parameter_info* i) {
  // The upper limit moves with the dummy rows and param59: 1000 sensor rows with 4 and 6 dummy
  // rows and a param59 of 10 allow values up to 1020, while the default stays at 1000.
  i->maximum = o->sensor_rows + o->row_predummy + o->row_postdummy + o->param59;
  i->default_value = o->sensor_rows;
  return true;
}
bool Describe_61(O* o, int32_t, Parameter_info* i) {
  i->maximum = o->sensor_rows;
  return true;
}
constexpr int32_t kItems220[] = {1, 2, 3};
// Serves codes 220 and 512 alike. A value outside 1 to 3, or a missing CSC record, gives 0 and
// changes nothing.
int32_t Set_gain(O* o, int32_t v) {
  Gulta_csc_record* c = Csc(o);
  if (c == nullptr || v < 1 || v > 3) return 0;
  // Setting the gain that is already in force succeeds without marking any update, so repeated
  // calls cause no hardware writes.
  if (c->gain != v) {
    c->gain = v;
    c->mask |= kGultaCamCtrl | kGultaDac | kGultaVprscl;
    // The offsets follow the gain, because Get_gain_offset_index_Gulta derives its table rows from
    // it. The ADC offset update therefore has to be requested along with the CSC bits.
    o->Hw_update_mask |= kHwAdcOffset;
  }
  return 1;
}
// A reading of 0 means that there is no CSC record; the gains that Set_gain accepts start at 1.
int32_t Gain(O* o) { return Csc(o) != nullptr ? Csc(o)->gain : 0; }
int32_t Amplifier(O* o) { return Csc(o) != nullptr ? Csc(o)->amplifier : 0; }
int32_t Port(O* o) { return Csc(o) != nullptr ? Csc(o)->port : 0; }
bool Describe_gain(O* o, int32_t, Parameter_info* i) {
  if (Csc(o) == nullptr) return false;
  i->current = Csc(o)->gain;
  return true;
}
bool Describe_329(O* o, int32_t, Parameter_info* i) {
  i->current = Get_vertical_shift_time_Gulta(o);
  return true;
}
// Slot times are in microseconds. Adding 0.5 before the cast rounds to the nearest nanosecond:
// 3.2006 gives 3201.1 and so 3201.
int32_t Nanoseconds_545(O* o) { return static_cast<int32_t>(Get_vertical_shift_time_Gulta(o) * 1000.0 + 0.5); }
bool Describe_545(O* o, int32_t, Parameter_info* i) {
  // A read-only value that depends on the loaded program, so its range collapses to the one
  // current number.
  i->minimum = i->maximum = i->default_value = i->current = Nanoseconds_545(o);
  return true;
}
// Needs both the TTL control byte and the extension record; without either the mask reads as 0.
int32_t Get_355(O* o) { return Ttl(o) && Gulta_ext(o) != nullptr ? Gulta_ext(o)->aux_mask : 0; }
bool Describe_547(O* o, int32_t, Parameter_info* i) {
  i->default_value = get_byte(o, kBVClockDefault);
  i->current = get_byte(o, kBVClockCurrent);
  return true;
}
// The update bits are passed along because the clock index selects the group 3 rows of the
// gain/offset table, so the DAC values must be written again with it.
int32_t Set_547(O* o, int32_t v) { return Set_vertical_clock_index(o, v, kGultaDac | kGultaVprscl); }

// Rows 219, 247 and 228 carry only a getter: the Default set-up's hooks describe, list and set
// them, and those hooks have no get side. Codes 220 and 512 are two views of the same gain, one as
// an enumeration and one as a long.
const Param_row kRows[] = {
    {.code = 60, .place = Obj(kWParam60), .count = 1, .type = kValueTypeCount, .minimum = 1, .increment = 1, .access = 2,
     .describe = Describe_60, .get_long = true},
    {.code = 61, .place = Obj(kWParam61), .count = 1, .type = kValueTypeCount, .minimum = 1, .default_value = 1, .increment = 1, .access = 2,
     .describe = Describe_61, .get_long = true},
    {.code = 85, .place = Obj(kWSensorMode), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_85, .item_fn = Item_85, .get_long = true},
    {.code = 86, .place = Obj(kWShutterType), .count = 1, .type = kValueTypeEnum, .maximum = 1, .increment = 1,
     .access = 2, .describe = Describe_86, .item_fn = Item_86, .get_long = true},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1,
     .default_value = 1, .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_89},
    {.code = 91, .count = 1, .type = 7, .maximum = 255, .increment = 1, .access = 2, .describe = Describe_91,
     .get_fn = [](O* o) { return Ttl(o) ? call_slot<int32_t>(o, kRead_aux_port) : 0; }, .set = Set_kind::Fn,
     .set_fn = Set_91},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_adc_rate_list, .item_fn = Adc_rate_list_item, .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_95},
    {.code = 96, .place = Obj(kWAdConverter), .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kItems96), .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_96},
    {.code = 219, .get_fn = Amplifier},
    {.code = 247, .get_fn = Amplifier},
    {.code = 228, .get_fn = Port},
    {.code = 220, .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 3, .access = 2,
     .describe = Describe_gain, .items = Of(kItems220), .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 269, .count = 1, .type = kValueTypeLong, .access = 1,
     .describe = [](O* o, int32_t, Parameter_info* i) {
       // The number of analog gains is a property of the camera, so the default and the current
       // value are the same and the row's setter answers 0 for any value.
       i->default_value = i->current = private_block(o)->analog_gains;
       return true;
     },
     .get_fn = [](O* o) { return static_cast<int32_t>(private_block(o)->analog_gains); },
     .set = Set_kind::Fn, .set_fn = [](O*, int32_t) { return int32_t{0}; }},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = Get_vertical_shift_time_Gulta},
    {.code = 355, .count = 1, .type = 7, .maximum = 255, .default_value = 15, .increment = 1, .access = 2,
     .describe = Describe_355, .get_fn = Get_355, .set = Set_kind::Fn, .set_fn = Set_355},
    {.code = 512, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 3, .default_value = 3, .increment = 1,
     .access = 2, .describe = Describe_gain, .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 545, .count = 1, .type = kValueTypeCount, .access = 1, .describe = Describe_545, .get_fn = Nanoseconds_545},
    {.code = 547, .place = ObjB(kBVClockCurrent), .count = 1, .type = kValueTypeCount, .maximum = 3, .increment = 1,
     .access = 2, .describe = Describe_547, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_547},
};
constexpr Table kTable = Table_of(kRows);

// ---- Diagnostic code 401 ---------------------------------------------------------------------
constexpr int32_t kDiagGulta = 401;
// Maps codes 181 to 185 to cells 0 to 4. There is no range check here, so callers must have tested
// the code first.
int32_t& Cell(O* o, int32_t code) { return o->Diag_argument_cells[code - 181]; }
// Rows available to each of the 2 * frames - 1 strips: 1000 rows and 3 frames give 1000 / 5 = 200.
// A frame count of 0 or less makes the divisor negative and gives a limit of 0.
int32_t Kupfel_row_limit(O* o) {
  const int32_t frames = get_private_word(o, kPWordKupfelFrames);
  return 2 * frames - 1 > 0 ? o->sensor_rows / (2 * frames - 1) : 0;
}
// The handlers read the family's records: another type, or one without
// them, is left alone.
bool Gulta_diag_ready(O* o) {
  const Diag_block* d = Get_diag_block(o);
  return o->controller_type == kGultaType && d != nullptr && d->code == kDiagGulta && Gulta_ext(o) != nullptr;
}

}  // namespace

param_table::Table Gulta_parameter_table() { return kTable; }

// The answer follows the last readout page built, since Build_readout_scan_by_variant stores 2 in
// family_readout_value for sensor mode 2 and 3 for the other modes.
double Get_vertical_shift_time_Gulta(O* o) {
  // Half 184 selects slot 2 (IXV_STR) or 3 (IXV_IS).
  const int32_t slot = private_block(o)->family_readout_value == 2 ? 2 : 3;
  return Intrapixel_slot_time(o, slot);
}

void Install_option_NONE_Gulta(O* o) { Install_option_NONE(o); }

void Install_options_Default_Gulta(O* o) {
  Install_option_hooks(o, {IsAvail_Default_Gulta, GetEnumParm_Default_Gulta, SetLParm_Default_Gulta}, 9);
}

int32_t IsAvail_Gulta(O* o, int32_t code, Parameter_info* info) { return Option_is_avail(o, code, info); }
int32_t GetEnumParm_Gulta(O* o, int32_t code, int32_t index, int32_t* value) {
  return Option_get_enum(o, code, index, value);
}
int32_t SetLParm_Gulta(O* o, int32_t code, int32_t value) { return Option_set_long(o, code, value); }
// The set-ups have no get hooks: the family table answers.
int32_t GetLParm_Gulta(O*, int32_t, int32_t*) { return kParamNotInTable; }
int32_t GetDParm_Gulta(O*, int32_t, double*) { return kParamNotInTable; }
int32_t SetDParm_Gulta(O*, int32_t, double) { return kParamNotInTable; }

// Cell 181 selects an item, 182 holds its value, 184 a companion value or limit, and 185 receives
// 5 when a value is refused. The return value is 1 even for ignored or refused input, so a caller
// learns of a refusal only from cell 185.
int32_t Set_diag_option_Gulta(O* o, int32_t code, int32_t value) {
  if (!Gulta_diag_ready(o) || code < 181 || code > 185) return 1;
  Gulta_ext_record* x = Gulta_ext(o);
  if (code != 181 && code != 182) {
    Cell(o, code) = value;
    return 1;
  }
  // Selecting an item loads its present setting into cell 182. An item outside 1 to 6 is
  // remembered in cell 181 but leaves the other cells as they were.
  if (code == 181) {
    Cell(o, 181) = value;
    int32_t v;
    switch (value) {
      case 1: v = x->db_ctrl_amp1 == 4 ? 8 : 7; break;
      case 2: v = x->db_ctrl_amp3 == 8 ? 6 : 5; break;
      case 3: v = get_private_byte(o, kPByteKupfel); break;
      case 4: v = get_private_word(o, kPWordKupfelAccumulations); break;
      case 5:
      case 6:
        v = get_private_word(o, value == 5 ? kPWordKupfelRows : kPWordKupfelFrames);
        // Items 5 and 6 depend on each other through the sensor height, so cell 184 shows the row
        // limit for the current frame count instead of a copy of the value.
        Cell(o, 184) = Kupfel_row_limit(o);
        break;
      default: return 1;
    }
    Cell(o, 182) = v;
    if (value <= 4) Cell(o, 184) = v;
    return 1;
  }
  // The value is stored before it is checked, so a refused number stays in this cell; for items 3
  // to 6 the getter reads the private block instead and still returns the setting in force.
  Cell(o, 182) = value;
  switch (Cell(o, 181)) {
    // Inverse of the mapping used on selection: 7 stores 2 and 8 stores 4, which read back as 7
    // and 8. Any other value restores the default.
    case 1: x->db_ctrl_amp1 = value == 7 ? 2 : value == 8 ? 4 : x->db_ctrl_default_amp1; break;
    case 2: x->db_ctrl_amp3 = value == 5 ? 16 : value == 6 ? 8 : x->db_ctrl_default_amp3; break;
    case 3: set_private_byte(o, kPByteKupfel, value != 0 ? 1 : 0); break;
    case 4:
      if (value > 0) set_private_word(o, kPWordKupfelAccumulations, value);
      else Cell(o, 185) = 5;
      break;
    case 5:
      // Both ends are exclusive: with a limit of 200, rows from 1 to 199 are accepted. A limit of
      // 0 refuses every value.
      if (value > 0 && value < Kupfel_row_limit(o)) set_private_word(o, kPWordKupfelRows, value);
      else Cell(o, 185) = 5;
      break;
    case 6:
      if (value > 1 && value < o->sensor_rows / 2) {
        set_private_word(o, kPWordKupfelFrames, value);
        // Changing the frame count changes the row limit, so it is refreshed at once: 3 frames on
        // 1000 rows give 200. The stored row count is not adjusted here.
        Cell(o, 184) = o->sensor_rows / (2 * value - 1);
      } else {
        Cell(o, 185) = 5;
      }
      break;
    default: break;
  }
  return 1;
}

int32_t Get_diag_option_Gulta(O* o, int32_t code, int32_t* value) {
  if (!Gulta_diag_ready(o) || code < 181 || code > 185 || value == nullptr) return 1;
  if (code == 182) {
    // Items 3 to 6 are read live from the private block, so changes made elsewhere show up. Items
    // 1 and 2 fall through to the cell.
    switch (Cell(o, 181)) {
      case 3: *value = get_private_byte(o, kPByteKupfel); return 1;
      case 4: *value = get_private_word(o, kPWordKupfelAccumulations); return 1;
      case 5: *value = get_private_word(o, kPWordKupfelRows); return 1;
      case 6: *value = get_private_word(o, kPWordKupfelFrames); return 1;
      default: break;
    }
  }
  *value = Cell(o, code);
  return 1;
}
