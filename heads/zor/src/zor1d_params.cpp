// The Zor1D camera's parameters: the option set-ups (NONE and Default) in CSC
// words 13 to 15 and the family's parameter table.
#include "diag/diag_heads.h"
#include "zor/zor1d.h"

namespace {

using O = Controller_object;
using namespace param_table;
using namespace family_params;

// A null result means the object has no such record: the NONE hooks then answer kParamNotInTable
// and both installers leave the object as it was.
Zor1D_csc_record* Csc(O* o) { return Zor1D_csc(o); }
// ---- NONE set-up: every request counts as handled, nothing is filled in; each
// hook logs its first call in the library's life, whatever the object.
int32_t g_none_logs = 0;
// Indexed by the which argument of None_answer: 0 for IsAvail, 1 for GetEnumParm, 2 for SetLParm.
// Another hook would need its own index and a longer array. As a flag is never cleared here,
// g_none_logs stops at 3.
bool g_none_logged[3] = {};
int32_t None_answer(O* o, int which, uint32_t code, int32_t value, const char* name) {
  if (!g_none_logged[which]) {
    g_none_logged[which] = true;
    ++g_none_logs;
    Log_failed_init_step(o, code, value, name);
  }
  // The answer depends on the record alone, not on the code or value, so a set request returns 1
  // although nothing is stored.
  return Csc(o) != nullptr ? 1 : kParamNotInTable;
}
int32_t IsAvail_NONE_Zor1D(O* o, int32_t code, Parameter_info*) {
  return None_answer(o, 0, static_cast<uint32_t>(code), -1, "IsAvail_NONE_Zor1D()");
}
int32_t GetEnumParm_NONE_Zor1D(O* o, int32_t code, int32_t index, int32_t*) {
  return None_answer(o, 1, static_cast<uint32_t>(code), index, "GetEnumParm_NONE_Zor1D()");
}
int32_t SetLParm_NONE_Zor1D(O* o, int32_t code, int32_t value) {
  return None_answer(o, 2, static_cast<uint32_t>(code), value, "SetLParm_NONE_Zor1D()");
}

// ---- Default set-up: sensor mode 85 and the gain as 220 or 512 ---------------------------------
int32_t Set_gain_pair(O* o, int32_t gain, int32_t choice) {
  // Used without a null test, because SetLParm_Default_Zor1D has already turned away an object
  // without a record. A new caller must make the same test first.
  Zor1D_csc_record* c = Csc(o);
  // Both halves are compared, so repeating the current setting marks nothing for update. When
  // either differs, both are written together and two masks are raised: the record's own and the
  // object's hardware mask.
  if (c->gain != gain || c->gain_choice != choice) {
    c->gain = gain;
    c->gain_choice = choice;
    c->mask |= kZor1DCamCtrl;
    o->Hw_update_mask |= kHwAdcOffset;
  }
  return 1;
}
int32_t IsAvail_Default_Zor1D(O* o, int32_t code, Parameter_info* info) {
  Zor1D_csc_record* c = Csc(o);
  // The code is tested before info, so an unknown code yields kParamNotInTable even with a null
  // info, while a known code with a null info yields 0.
  if (c == nullptr || (code != 85 && code != 220 && code != 512)) return kParamNotInTable;
  if (info == nullptr) return 0;
  switch (code) {
    case 85: {
      // The option count serves twice, as the number of choices and as the upper limit; the
      // current value is the object's sensorMode.
      const int32_t n = Count_options(o);
      *info = Parameter_info{n, kValueTypeEnum, 0, static_cast<double>(n), 1, static_cast<double>(o->sensorMode), 1,
                             kAccessReadWrite};
      return 1;
    }
    case 220:
      *info = Parameter_info{2, kValueTypeEnum, 0, 3, 3, static_cast<double>(c->gain), 0, kAccessReadWrite};
      return 1;
    // Reached for 512 alone, since the test above lets no other code through.
    default:
      *info = Parameter_info{1, kValueTypeLong, 1, 2, 2, static_cast<double>(c->gain_choice), 1, kAccessReadWrite};
      return 1;
  }
}
int32_t GetEnumParm_Default_Zor1D(O* o, int32_t code, int32_t index, int32_t* value) {
  if (code == 85) {
    const int32_t v = Get_option_code(o, index);
    // A negative option code is refused like a negative index, and value is left untouched.
    if (value == nullptr || index < 0 || v < 0) return 0;
    *value = v;
    return 1;
  }
  // 512 ends here too: it is described as a long, not an enumeration, so it has no choices to
  // list.
  if (code != 220) return kParamNotInTable;
  // Two choices exist, and their values are not consecutive: index 0 gives 1 and index 1 gives 3.
  if (value == nullptr || index < 0 || index > 1) return 0;
  *value = index == 0 ? 1 : 3;
  return 1;
}
int32_t SetLParm_Default_Zor1D(O* o, int32_t code, int32_t value) {
  if (Csc(o) == nullptr) return kParamNotInTable;
  // Codes 220 and 512 are two views of one setting, so setting either moves both. Writing 3 to 220
  // stores gain 3 and choice 2; writing 2 to 512 stores the same pair. Other values, such as 2 for
  // 220, return 0 and change nothing.
  if (code == 220) {
    if (value != 1 && value != 3) return 0;
    return Set_gain_pair(o, value, value == 1 ? 1 : 2);
  }
  if (code == 512) {
    if (value != 1 && value != 2) return 0;
    return Set_gain_pair(o, value == 1 ? 1 : 3, value);
  }
  return kParamNotInTable;  // 85: the base's slot 53
}

// ---- Table rows --------------------------------------------------------------------------
bool Not_available(O*, int32_t, Parameter_info*) { return false; }
// Fills in the count and default of the rate list, which depend on the object. The speed list is
// built here on first need, when speed_mask is still 0, and a successful build also marks the
// speed, offset and bias settings for update. So a mere query can change the object.
bool Describe_95(O* o, int32_t, Parameter_info* i) {
  if (o->speed_mask == 0 && Build_adc_speed_list_Zor1D(o) != 0) {
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset;
    Add_csc_updates_Zor1D(o, kZor1DCamCtrl | kZor1DBias);
  }
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  const Zor1D_csc_record* c = Csc(o);
  // With no rates or no record the parameter is reported as not available, and the row's values
  // stay as they were.
  if (n == 0 || c == nullptr) return false;
  i->count = n;
  // An index outside the list falls back to the first rate: with n = 3, an index of 5 or -1
  // selects codes[0].
  i->default_value = codes[c->default_rate_index >= 0 && c->default_rate_index < n ? c->default_rate_index : 0];
  return true;
}
constexpr int32_t kItems107[] = {1, 2, 3};
// The row gives the minimum of 1; the upper limit comes from the readout set-up and is also the
// default.
bool Describe_98(O* o, int32_t, Parameter_info* i) {
  i->maximum = i->default_value = private_block(o)->readout_setup[3];
  return true;
}
bool Describe_127(O* o, int32_t, Parameter_info* i) {
  // The exposure slot is called with the unit forced to 3, and the caller's unit is put back
  // afterwards. Without that last step, a query would change the unit for later exposure calls.
  const int32_t unit = o->expoTUnit;
  o->expoTUnit = 3;
  i->current = call_slot<double>(o, kGet_exposuretime);
  o->expoTUnit = unit;
  return true;
}
// Answers 0 without a record, a value Set_gain_pair is never given here, as its callers pass 1 or
// 3.
int32_t Gain(O* o) { return Csc(o) != nullptr ? Csc(o)->gain : 0; }
int32_t Gain_choice(O* o) { return Csc(o) != nullptr ? Csc(o)->gain_choice : 0; }

// Codes the family does not offer: described as not available.
#define VX_ZOR1D_UNAVAILABLE(c) {.code = c, .count = 1, .describe = Not_available}

// Fixed values stand in the rows, and a describe function supplies what depends on the object.
// Designated initializers must follow the declaration order of the fields, so keep that order in a
// new row. Code 269 can be read but is described as not available, and its setter refuses by
// returning 0.
const Param_row kRows[] = {
    VX_ZOR1D_UNAVAILABLE(60),
    VX_ZOR1D_UNAVAILABLE(61),
    VX_ZOR1D_UNAVAILABLE(329),
    VX_ZOR1D_UNAVAILABLE(330),
    VX_ZOR1D_UNAVAILABLE(351),
    VX_ZOR1D_UNAVAILABLE(545),
    VX_ZOR1D_UNAVAILABLE(547),
    {.code = 86, .place = Obj(kWShutterType), .count = 1, .type = kValueTypeEnum, .maximum = 1, .increment = 1,
     .access = 2, .describe = Describe_86, .item_fn = Item_86, .get_long = true},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1,
     .default_value = 1, .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_89},
    {.code = 91, .count = 1, .type = 7, .maximum = 255, .increment = 1, .access = 2, .describe = Describe_91,
     .get_fn = Get_91, .set = Set_kind::Fn, .set_fn = Set_91},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_95, .item_fn = Item_95, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_95},
    {.code = 96, .place = Obj(kWAdConverter), .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8,
     .increment = 1, .access = 2, .items = {kItems96, 2}, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_96},
    {.code = 98, .place = Obj(kWParam98), .count = 1, .type = kValueTypeLong, .minimum = 1, .increment = 1,
     .access = 1, .describe = Describe_98, .get_long = true},
    {.code = 107, .place = Obj(kWTimingMode), .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 1,
     .increment = 1, .access = 2, .items = Of(kItems107), .get_long = true},
    {.code = 127, .count = 1, .type = kValueTypeDouble, .minimum = 0.00002, .maximum = 33521.664,
     .default_value = 0.1, .increment = 0.0000005, .access = 2, .describe = Describe_127},
    // 220 and 512 are described and set by the Default set-up; without it
    // they are not available, but the record answers their values.
    {.code = 220, .count = 1, .describe = Not_available, .get_fn = Gain},
    {.code = 512, .count = 1, .describe = Not_available, .get_fn = Gain_choice},
    {.code = 269, .count = 1, .describe = Not_available,
     .get_fn = [](O* o) { return static_cast<int32_t>(private_block(o)->analog_gains); }, .set = Set_kind::Fn,
     .set_fn = [](O*, int32_t) { return int32_t{0}; }},
    {.code = 355, .count = 1, .type = 7, .maximum = 255, .default_value = 15, .increment = 1, .access = 2,
     .describe = Describe_355, .get_fn = Get_355, .set = Set_kind::Fn, .set_fn = Set_355},
};
#undef VX_ZOR1D_UNAVAILABLE
constexpr Table kTable = Table_of(kRows);

void Set_up_values(O* o, double setpoint) {
  // Both installers have checked the record before coming here. The setpoint is stored as current
  // and default alike, so installing a set-up replaces an earlier setpoint; the analog gain count
  // of 2 is what code 269 reads back.
  Camera_private_block* p = private_block(o);
  Set_default_dac_words_Zor1D(o);
  p->temp_setpoint = p->temp_default_setpoint = setpoint;
  p->analog_gains = 2;
}

}  // namespace

param_table::Table Zor1D_parameter_table() { return kTable; }
int32_t Zor1D_none_hook_logs() { return g_none_logs; }

void Install_option_NONE_Zor1D(O* o) {
  // Returns without a sign to the caller, unlike the Default installer, which reports the same
  // case as 0.
  if (Csc(o) == nullptr) return;
  Install_option_hooks(o, {IsAvail_NONE_Zor1D, GetEnumParm_NONE_Zor1D, SetLParm_NONE_Zor1D}, 1);
  Set_up_values(o, -120.0);
}

int32_t Install_options_Default_Zor1D(O* o) {
  if (Csc(o) == nullptr) return 0;
  // Hooks go in before the values are set up. The Default setpoint is -100.0, against -120.0 for
  // NONE.
  Install_option_hooks(o, {IsAvail_Default_Zor1D, GetEnumParm_Default_Zor1D, SetLParm_Default_Zor1D}, 1);
  Set_up_values(o, -100.0);
  return 1;
}

int32_t IsAvail_Zor1D(O* o, int32_t code, Parameter_info* info) { return Option_is_avail(o, code, info); }
int32_t GetEnumParm_Zor1D(O* o, int32_t code, int32_t index, int32_t* value) {
  return Option_get_enum(o, code, index, value);
}
int32_t SetLParm_Zor1D(O* o, int32_t code, int32_t value) { return Option_set_long(o, code, value); }
// This and the two functions below decline whatever the code. Values such as 220 and 512 are read
// through the get functions of the table rows instead.
int32_t GetLParm_Zor1D(O*, int32_t, int32_t*) { return kParamNotInTable; }
int32_t GetDParm_Zor1D(O*, int32_t, double*) { return kParamNotInTable; }
int32_t SetDParm_Zor1D(O*, int32_t, double) { return kParamNotInTable; }
