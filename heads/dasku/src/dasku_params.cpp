// The Dasku readout ports, speeds and parameters: the sensor set-ups with
// their option hooks (one set of hooks over a row per set-up), the rate lists
// of both ports, the speed setter and the type-35 speed class, sensor modes,
// the family parameter table and the port switch.
#include <cmath>
#include <cstring>

#include "core/lifecycle.h"
#include "dasku/dasku.h"
#include "heads/family_rates.h"
#include "diag/diag_heads.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;
using namespace param_table;

constexpr int32_t kEmKind = kDaskuEmPort, kNormalKind = kDaskuNormalPort;
constexpr int kPByteBinnedVshift = 288;
constexpr int kPByteVclockPerPort = 1220;
constexpr int kPByteSpeedClass = 310;  // private 16-bit half 155

Dasku_csc_record* Csc(O* o) { return Dasku_csc(o); }
bool Hs(const O* o) {
  const Dasku_product* d = Dasku_product_of(o);
  return d != nullptr && d->hs;
}

// ---- Sensor set-ups ------------------------------------------------------------------------
enum class Setup : uint8_t { Initial, S135, S136, S151, S178, Default };
struct Setup_row {
  Setup setup;
  // Set_ContSetup_sensorMode_Dasku builds the geometry of the modes from these; a first word of 2
  // selects its longer row sums.
  int32_t words[6];       // private words 332..337
  double setpoint;
  // Current_setup takes a mask of exactly 1 as the mark of Initial, so no other row may use that
  // value alone.
  int32_t option_mask;
  bool offers_354;        // parameter 354 (modes 1 and 9)
  bool offers_126;
  int32_t mode_default;   // parameter 85's default
};
// Row_of indexes this array with the enum's numeric value, so the rows must stay in the order of
// Setup.
constexpr Setup_row kSetups[] = {
    {Setup::Initial, {1, 0, 0, 0, 0, 0}, -70.0, 1, false, false, 0},
    {Setup::S135, {2, 8, 8, 512, 8, 528}, -70.0, 11, true, false, 2},
    {Setup::S136, {2, 7, 6, 1024, 2, 1037}, -55.0, 11, true, false, 2},
    {Setup::S151, {1, 4, 4, 200, 0, 0}, -60.0, 9, false, false, 1},
    {Setup::S178, {2, 7, 7, 1024, 7, 1043}, -55.0, 11, true, false, 2},
    {Setup::Default, {2, 10, 8, 410, 10, 528}, -70.0, 11, true, true, 2},
};

Setup Setup_of_sensor(int32_t chip) {
  switch (chip) {
    case 135:
    case 156: return Setup::S135;
    case 136:
    case 157: return Setup::S136;
    case 151:
    case 152:
    case 160:
    case 161: return Setup::S151;
    case 178: return Setup::S178;
    default: return Setup::Default;
  }
}
// The set-up now installed, read back from its hooks' row (the chip alone
// does not tell Initial apart).
const Setup_row& Row_of(Setup s) { return kSetups[static_cast<int>(s)]; }
Setup Current_setup(O* o) {
  const Dasku_csc_record* c = Csc(o);
  // A missing record also counts as Initial. The hooks return early for Initial, which is why they
  // can use Csc(o) afterwards without a test of their own.
  if (c == nullptr || private_block(o)->option_mask == 1) return Setup::Initial;
  return Setup_of_sensor(o->sensor_type);
}

constexpr int32_t kItems66[] = {12, 10, 8, 1, 11, 13, 7};
constexpr int32_t kItems178Modes[] = {2, 1, 3};

// Returns 1 for a parameter on offer, 0 for one the set-up knows but does not offer in the present
// mode, and kParamNotInTable for a code it does not claim. The description is built locally and
// copied at the end, so the other results leave info untouched, and a null info simply asks
// whether the code is available.
int32_t IsAvail_setup(O* o, int32_t code, Parameter_info* info) {
  const Setup s = Current_setup(o);
  if (s == Setup::Initial) return kParamNotInTable;
  const Setup_row& r = Row_of(s);
  Parameter_info i{};
  i.count = 1;
  i.increment = 1;
  i.access = kAccessReadWrite;
  if (code == 85) {
    // The count must agree with what GetEnumParm_setup can deliver: three fixed items for S178,
    // the option list for the others.
    i.count = s == Setup::S178 ? 3 : Count_options(o);
    i.value_type = kValueTypeEnum;
    i.maximum = i.count;
    i.default_value = r.mode_default;
    i.current = o->sensorMode;
  } else if (code == 354 && r.offers_354) {
    if (o->sensorMode != 1 && o->sensorMode != 9) return 0;
    i.value_type = kValueTypeBool;
    i.default_value = 1;
    i.increment = 0;
    i.current = private_block(o)->base_setting13;
  } else if (code == 126 && r.offers_126) {
    i.value_type = kValueTypeLong;
    i.maximum = o->sensor_rows;
    i.default_value = 1;
    i.current = get_word(o, kWParam126);
  } else if (code == 66 && s == Setup::S151) {
    i.count = 7;
    i.value_type = kValueTypeEnum;
    i.maximum = 7;
    i.default_value = 8;
    i.current = private_block(o)->bnc_selection;
  } else if (code == 107 && s == Setup::S151) {
    i.count = 3;
    i.value_type = kValueTypeEnum;
    i.maximum = 3;
    i.default_value = 1;
    i.current = o->timing_mode;
  } else if ((code == 228 || code == 247) && s == Setup::S178) {
    // The port has a single choice on this sensor, in step with the one-item list of
    // GetEnumParm_setup and the one value SetLParm_setup accepts.
    i.value_type = kValueTypeEnum;
    i.maximum = 1;
    i.default_value = kDaskuEmPort;
    i.current = Csc(o)->port;
    i.access = 1;
  } else {
    return kParamNotInTable;
  }
  if (info != nullptr) *info = i;
  return 1;
}

int32_t GetEnumParm_setup(O* o, int32_t code, int32_t index, int32_t* value) {
  const Setup s = Current_setup(o);
  if (s == Setup::Initial) return kParamNotInTable;
  const auto pick = [&](const int32_t* list, int32_t n) {
    // A null output or an index outside the list gives 0 and writes nothing.
    if (value == nullptr || index < 0 || index >= n) return int32_t{0};
    *value = list[index];
    return int32_t{1};
  };
  if (code == 85) {
    if (s == Setup::S178) return pick(kItems178Modes, 3);
    // A negative code means there is no option at this index.
    const int32_t v = Get_option_code(o, index);
    if (v < 0 || value == nullptr) return 0;
    *value = v;
    return 1;
  }
  if (code == 66 && s == Setup::S151) return pick(kItems66, 7);
  if (code == 107 && s == Setup::S151) {
    constexpr int32_t kModes[] = {1, 2, 3};
    return pick(kModes, 3);
  }
  if ((code == 228 || code == 247) && s == Setup::S178) {
    constexpr int32_t kEmOnly[] = {kDaskuEmPort};
    return pick(kEmOnly, 1);
  }
  return kParamNotInTable;
}

int32_t SetLParm_setup(O* o, int32_t code, int32_t value) {
  // Nothing is stored: the result only says whether the requested port is the one this sensor has.
  if ((code == 228 || code == 247) && Current_setup(o) == Setup::S178) return value == kDaskuEmPort ? 1 : 0;
  return kParamNotInTable;
}

// The record must exist, which Setup_sensor_Dasku checks first. The row's general values are
// written before the special cases, and those then overwrite some of them.
void Install_setup(O* o, Setup s) {
  Dasku_csc_record* c = Csc(o);
  Camera_private_block* p = private_block(o);
  const Setup_row& r = Row_of(s);
  for (int i = 0; i < 6; ++i) set_private_word(o, kPChipFlagCode + i, r.words[i]);
  p->temp_setpoint = p->temp_default_setpoint = r.setpoint;
  p->option_mask = r.option_mask;
  // Adds one more option to the row's mask, so 11 becomes 43 for this number.
  if (s == Setup::S135 && p->spr_number == 7210) p->option_mask |= 0x20;
  if (r.offers_354) p->base_setting13 = 1;
  c->is_avail = IsAvail_setup;
  c->get_enum = GetEnumParm_setup;
  c->set_lparm = SetLParm_setup;
  c->has_binned_vshift = Hs(o) ? Has_binned_vshift_DaskuHS : Has_binned_vshift_Dasku;
  if (s == Setup::S151) {
    // Replaces the 0 that the loop above stored for word 336, so it has to come after that loop.
    if (o->sensor_type == 152 || o->sensor_type == 161) set_private_word(o, 336, 400);
    // Even entries belong to the normal port and odd ones to the EM port, so the normal port
    // starts with clock index 3 and the EM port with 1.
    c->vclock[0] = c->vclock[2] = 3;
    c->vclock[1] = c->vclock[3] = 1;
    // A nonzero value here makes Switch_port_Dasku exchange the clock bytes along with the port.
    set_private_byte(o, kPByteVclockPerPort, 1);
    // The bytes in use must match the port now selected; the other port's values wait in c->vclock
    // until a switch.
    const uint8_t v = c->port == kDaskuEmPort ? 1 : 3;
    set_byte(o, kBVClockDefault, v);
    set_byte(o, kBVClockCurrent, v);
    // Sensor 161 gets both special cases: word 336 set to 400 above and the wide values here.
    // Sensor 160 gets only the wide ones.
    const bool wide = o->sensor_type == 160 || o->sensor_type == 161;
    set_private_byte(o, 300, wide ? 1 : 0);
    set_private_byte(o, 301, wide ? 1 : 0);
    o->param60 = wide ? 2 : 4;
    set_private_word(o, 338, o->param60);
    o->param61 = wide ? 5 : 1;
    set_private_word(o, 339, o->param61);
    // Replaces the hook chosen by family a few lines up, so S151 sensors use this test on HS
    // products too.
    c->has_binned_vshift = Has_binned_vshift_S151_Dasku;
  }
}

// ---- Speed lists ---------------------------------------------------------------------------

// One port's mask from its register word (demo: the product's word); false
// when the word offers nothing (the port keeps what it had).
bool Read_port_rates(O* o, int32_t kind, uint32_t* mask) {
  // The product is used without a null test; Build_speed_lists has already refused a missing one.
  const Dasku_product* d = Dasku_product_of(o);
  int32_t word;
  if (o->interface_type == kInterfaceDemo) word = static_cast<int32_t>(kind == kEmKind ? d->demo_em : d->demo_normal);
  else word = Read_adc_rates_register(o, kind);
  // The word is signed, so a value with the top bit set counts as offering nothing, just like 0.
  if (word <= 0) return false;
  *mask = Rate_mask_from_register(static_cast<uint32_t>(word), kind == kEmKind ? d->em_rates : d->normal_rates);
  // A nonzero register word can still map to no known rate; the caller then leaves the port's
  // stored mask alone.
  return *mask != 0;
}

void Choose_port_speed(O* o, int32_t kind, uint32_t mask, int32_t* current, int32_t* fallback) {
  // One entry for each bit of the 32-bit mask, so the list cannot outgrow the array.
  int32_t codes[32];
  const int32_t n = List_adc_rates(mask, codes);
  // Rebuilding a list also puts the port back on its default speed. If no index can be chosen,
  // both values become 0.
  const int32_t i = Choose_default_adc_index_Dasku(o, kind, n);
  *current = *fallback = i >= 0 && i < n ? codes[i] : 0;
}

// Copies the selected port's list and speed into the controller object, where Describe_95 and
// Set_controller_speed_Dasku look. It must run again whenever the port or its lists change, or
// those would work from the other port's rates.
void Select_port_rates(O* o) {
  const Dasku_csc_record* c = Csc(o);
  const bool em = c->port == kDaskuEmPort;
  o->speed_mask = static_cast<int32_t>(em ? c->rates_em : c->rates_normal);
  o->controller_speed = em ? c->rate_em : c->rate_normal;
}

int32_t Build_speed_lists(O* o) {
  Dasku_csc_record* c = Csc(o);
  // Read_port_rates and Choose_port_speed rely on these values, so the lists are not touched until
  // all of them are present.
  if (Head_port(o) == nullptr || c == nullptr || o->sensor_type <= 0 || Dasku_product_of(o) == nullptr) return 0;
  uint32_t mask = 0;
  bool result = Read_port_rates(o, kEmKind, &mask);
  if (result) {
    c->rates_em = mask;
    Choose_port_speed(o, kEmKind, mask, &c->rate_em, &c->default_rate_em);
  }
  // This sensor has no normal port, and Switch_port_Dasku refuses it, so its list is emptied
  // instead of read.
  if (o->sensor_type == 178) {
    c->rates_normal = 0;
    c->rate_normal = c->default_rate_normal = 0;
  } else {
    result = Read_port_rates(o, kNormalKind, &mask);
    if (result) {
      c->rates_normal = mask;
      Choose_port_speed(o, kNormalKind, mask, &c->rate_normal, &c->default_rate_normal);
    }
  }
  if (result) Select_port_rates(o);
  // Both steps read the controller speed just selected. A previous speed of 0 counts as 0 kHz, so
  // a start at 20000 kHz or more sets settle_pending.
  if (Hs(o)) {
    Set_speed_class_DaskuHS(o);
    Note_speed_change_DaskuHS(o, 0);
  }
  return result ? 1 : 0;
}

// Rounded down so that no whole-number gain can exceed the table's maximum: 300.7 allows gains up
// to 300. Without an extension record, or with a maximum below 1 or NaN, only gain 1 remains.
int32_t Em_gain_ceiling(O* o) {
  const Dasku_ext_record* x = Dasku_ext(o);
  return x != nullptr && x->max_gain >= 1.0 ? static_cast<int32_t>(std::floor(x->max_gain)) : 1;
}

// ---- Table rows ----------------------------------------------------------------------------
int32_t Set_89(O* o, int32_t v) {
  // A refused value returns 2 here, not 0 as in Set_gain.
  if (v != 0 && v != 1) return 2;
  o->param89 = v;
  return 1;
}
void Build_lists_on_demand(O* o) {
  Camera_private_block* p = private_block(o);
  // Nonzero means the lists are already in place; building again would put the ports back on their
  // default speeds.
  if (o->speed_mask != 0 || p->build_adc_speed_list == nullptr) return;
  o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset;
  Add_csc_updates_Dasku(o, kDaskuCamCtrl);
  p->build_adc_speed_list(o);
}
bool Describe_95(O* o, int32_t, Parameter_info* i) {
  // Must come before the mask is counted, since the first query may arrive with no list built. A
  // list that is still empty makes the parameter unavailable.
  Build_lists_on_demand(o);
  const Dasku_csc_record* c = Csc(o);
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr);
  if (n == 0 || c == nullptr) return false;
  i->count = n;
  i->default_value = c->port == kDaskuEmPort ? c->default_rate_em : c->default_rate_normal;
  i->current = o->controller_speed;
  return true;
}
bool Describe_107(O* o, int32_t, Parameter_info* i) {
  // Mode 3 offers timing modes 1 to 3 and defaults to 1; the other modes offer 2 and 3 and default
  // to 3. Item_107 has to follow the same split.
  i->count = o->sensorMode == 3 ? 3 : 2;
  i->default_value = o->sensorMode == 3 ? 1 : 3;
  i->current = o->timing_mode;
  return true;
}
bool Item_107(O* o, int32_t index, int32_t* value) {
  const int32_t first = o->sensorMode == 3 ? 1 : 2;
  // The last index is 2 when the list starts at 1, and 1 when it starts at 2, so the highest item
  // is 3 in both cases.
  if (index < 0 || index > 3 - first) return false;
  *value = first + index;
  return true;
}
constexpr int32_t kItems220[] = {1, 2, 3};
constexpr int32_t kItemsPort[] = {kDaskuEmPort, kDaskuNormalPort};
int32_t Gain(O* o) { return Csc(o) != nullptr ? Csc(o)->gain : 0; }
int32_t Port(O* o) { return Csc(o) != nullptr ? Csc(o)->port : 0; }
int32_t Set_gain(O* o, int32_t v) {
  Dasku_csc_record* c = Csc(o);
  if (c == nullptr || v < 1 || v > 3) return 0;
  // Only a real change marks registers for the next update, and nothing is written to the camera
  // here. Parameters 220 and 512 share this setter.
  if (c->gain != v) {
    c->gain = v;
    c->mask |= kDaskuCamCtrl | kDaskuDac | kDaskuVprscl | (Hs(o) ? kDaskuVdac : 0);
    o->Hw_update_mask |= kHwAdcOffset;
  }
  return 1;
}
bool Describe_current(O* o, int32_t code, Parameter_info* i) {
  if (Csc(o) == nullptr) return false;
  // Shared by four rows: 228 and 247 report the port, 220 and 512 the gain.
  i->current = code == 228 || code == 247 ? Port(o) : Gain(o);
  return true;
}
bool Describe_em_gain(O* o, int32_t, Parameter_info* i) {
  if (Csc(o) == nullptr) return false;
  // Worked out at each query because loading another gain table changes the maximum.
  i->maximum = Em_gain_ceiling(o);
  i->current = Csc(o)->em_gain;
  return true;
}
int32_t Set_em_gain(O* o, int32_t code, int32_t v) {
  Dasku_csc_record* c = Csc(o);
  if (c == nullptr || v < 1 || v > Em_gain_ceiling(o)) return 0;
  c->em_gain = v;
  // The two codes differ in when the camera sees the gain: 318 only marks the registers for a
  // later update, while 319 converts and writes at once.
  if (code == 318) {
    c->mask |= kDaskuCamCtrl | kDaskuEmgain;
    return 1;
  }
  return Update_emgain_Dasku(o);
}
double Vertical_time(O* o) { return Intrapixel_slot_time(o, private_block(o)->family_readout_value & 0xFFFF); }
// The same time as parameter 329, multiplied by 1000 and rounded to the nearest integer, so 2.2 is
// reported as 2200.
int32_t Nanoseconds_545(O* o) { return static_cast<int32_t>(Vertical_time(o) * 1000.0 + 0.5); }
bool Describe_329(O* o, int32_t, Parameter_info* i) {
  i->current = Vertical_time(o);
  return true;
}
bool Describe_545(O* o, int32_t, Parameter_info* i) {
  // Minimum and maximum both equal the current value, since the time is computed and cannot be
  // chosen.
  i->minimum = i->maximum = i->default_value = i->current = Nanoseconds_545(o);
  return true;
}
int32_t Table_value(O* o) { return Dasku_ext(o) != nullptr ? static_cast<int32_t>(Dasku_ext(o)->table_value) : 0; }
double Table_double(O* o) { return Dasku_ext(o) != nullptr ? Dasku_ext(o)->table_double : 0.0; }
bool Describe_348(O* o, int32_t, Parameter_info* i) {
  if (Dasku_ext(o) == nullptr) return false;
  // Table_value returns a signed number; casting back to unsigned keeps a stored value with its
  // top bit set from showing as negative.
  i->minimum = i->maximum = i->default_value = i->current = static_cast<uint32_t>(Table_value(o));
  return true;
}
bool Describe_349(O* o, int32_t, Parameter_info* i) {
  if (Dasku_ext(o) == nullptr) return false;
  i->minimum = i->maximum = i->default_value = i->current = Table_double(o);
  return true;
}
// Gates the description, the getter and the setter of 359 alike, so they agree on whether the
// parameter exists.
bool Offers_359(O* o) { return Dasku_ext(o) != nullptr && Dasku_ext(o)->reg616_offered != 0; }
bool Describe_359(O* o, int32_t, Parameter_info* i) {
  if (!Offers_359(o)) return false;
  i->current = Dasku_ext(o)->reg616_value;
  return true;
}
int32_t Get_359(O* o) { return Offers_359(o) ? Dasku_ext(o)->reg616_value : 0; }
int32_t Set_359(O* o, int32_t v) {
  if (!Offers_359(o)) return 0;
  Dasku_ext_record* x = Dasku_ext(o);
  // Any nonzero request counts as 1, so a request of 5 while the value is 1 ends at the next test
  // without a register write.
  const uint8_t b = v != 0 ? 1 : 0;
  if (b == x->reg616_value) return 1;
  x->reg616_value = b;
  return Write_reg616_Dasku(b, Head_port(o));
}
bool Describe_547(O* o, int32_t, Parameter_info* i) {
  i->default_value = get_byte(o, kBVClockDefault);
  i->current = get_byte(o, kBVClockCurrent);
  return true;
}
// Switch_port_Dasku also passes this function as the clock setter, so a clock change caused by a
// port switch marks the same registers as a direct one.
int32_t Set_547(O* o, int32_t v) {
  return Set_vertical_clock_index(o, v, kDaskuDac | kDaskuVprscl | (Hs(o) ? kDaskuVdac : 0));
}

// Codes 66, 126 and 354 have no row here and are described by the set-up hooks, while 85, 107, 228
// and 247 appear in both places. Keep the two in step when changing one of those. Some codes share
// a value: 220 with 512, 228 with 247, and 318 with 319.
const Param_row kRows[] = {
    {.code = 85, .place = Obj(kWSensorMode), .get_long = true, .set = Set_kind::Fn,
     .set_fn = [](O* o, int32_t v) { return call_slot<int32_t>(o, kSet_ContSetup_sensorMode, v); }},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1,
     .default_value = 1, .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_89},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_95, .item_fn = Adc_rate_list_item, .get_long = true, .set = Set_kind::Fn,
     .set_fn = [](O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_speed, v); }},
    {.code = 107, .count = 2, .type = kValueTypeEnum, .increment = 1, .access = 2, .describe = Describe_107,
     .item_fn = Item_107},
    {.code = 220, .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 3, .access = 2,
     .describe = Describe_current, .items = Of(kItems220), .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 512, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 3, .default_value = 3, .increment = 1,
     .access = 2, .describe = Describe_current, .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 228, .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = kDaskuEmPort, .increment = 1,
     .access = 2, .describe = Describe_current, .items = Of(kItemsPort), .get_fn = Port, .set = Set_kind::Fn,
     .set_fn = Switch_port_Dasku},
    {.code = 247, .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = kDaskuEmPort, .increment = 1,
     .access = 2, .describe = Describe_current, .items = Of(kItemsPort), .get_fn = Port, .set = Set_kind::Fn,
     .set_fn = Switch_port_Dasku},
    {.code = 269, .count = 1, .type = kValueTypeLong, .access = 1,
     .describe = [](O* o, int32_t, Parameter_info* i) {
       // The value is reported as its own default, and the setter below refuses all input.
       i->default_value = i->current = private_block(o)->analog_gains;
       return true;
     },
     .get_fn = [](O* o) { return static_cast<int32_t>(private_block(o)->analog_gains); }, .set = Set_kind::Fn,
     .set_fn = [](O*, int32_t) { return int32_t{0}; }},
    {.code = 318, .count = 1, .type = kValueTypeGeometry, .minimum = 1, .default_value = 1, .increment = 1, .access = 2,
     .describe = Describe_em_gain, .get_fn = [](O* o) { return Csc(o) != nullptr ? Csc(o)->em_gain : 0; },
     .set = Set_kind::Fn, .set_fn = [](O* o, int32_t v) { return Set_em_gain(o, 318, v); }},
    {.code = 319, .count = 1, .type = kValueTypeGeometry, .minimum = 1, .default_value = 1, .increment = 1, .access = 2,
     .describe = Describe_em_gain, .get_fn = [](O* o) { return Csc(o) != nullptr ? Csc(o)->em_gain : 0; },
     .set = Set_kind::Fn, .set_fn = [](O* o, int32_t v) { return Set_em_gain(o, 319, v); }},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = Vertical_time},
    {.code = 348, .count = 1, .type = 7, .access = 1, .describe = Describe_348, .get_fn = Table_value},
    {.code = 349, .count = 1, .type = kValueTypeDouble, .access = 1, .describe = Describe_349, .get_double = Table_double},
    {.code = 359, .count = 1, .type = kValueTypeBool, .access = 2, .describe = Describe_359, .get_fn = Get_359,
     .set = Set_kind::Fn, .set_fn = Set_359},
    {.code = 545, .count = 1, .type = kValueTypeCount, .access = 1, .describe = Describe_545, .get_fn = Nanoseconds_545},
    {.code = 547, .place = ObjB(kBVClockCurrent), .count = 1, .type = kValueTypeCount, .maximum = 3, .increment = 1,
     .access = 2, .describe = Describe_547, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_547},
};
constexpr Table kTable = Table_of(kRows);

}  // namespace

param_table::Table Dasku_parameter_table() { return kTable; }

// ---- Option hooks of the set-ups -------------------------------------------------------------

int32_t Install_options_Initial_Dasku(O* o) {
  // With the three hooks cleared, the forwarding functions below answer kParamNotInTable for all
  // codes until Install_setup puts the hooks back.
  Dasku_csc_record* c = Csc(o);
  if (c == nullptr) return 0;
  c->is_avail = nullptr;
  c->get_enum = nullptr;
  c->set_lparm = nullptr;
  // Exactly 1 is what Current_setup recognises as Initial.
  private_block(o)->option_mask = 1;
  return 1;
}

// This and the next two functions forward to the hooks of the installed set-up; a missing record
// or hook is answered as a code not in the table.
int32_t IsAvail_Dasku(O* o, int32_t code, Parameter_info* info) {
  const Dasku_csc_record* c = Csc(o);
  return c != nullptr && c->is_avail != nullptr ? c->is_avail(o, code, info) : kParamNotInTable;
}
int32_t GetEnumParm_Dasku(O* o, int32_t code, int32_t index, int32_t* value) {
  const Dasku_csc_record* c = Csc(o);
  return c != nullptr && c->get_enum != nullptr ? c->get_enum(o, code, index, value) : kParamNotInTable;
}
int32_t SetLParm_Dasku(O* o, int32_t code, int32_t value) {
  const Dasku_csc_record* c = Csc(o);
  const int32_t r = c != nullptr && c->set_lparm != nullptr ? c->set_lparm(o, code, value) : kParamNotInTable;
  return r;
}
// The set-ups have no hooks for these three accesses, so no code is claimed.
int32_t GetLParm_Dasku(O*, int32_t, int32_t*) { return kParamNotInTable; }
int32_t SetDParm_Dasku(O*, int32_t, double) { return kParamNotInTable; }
int32_t GetDParm_Dasku(O*, int32_t, double*) { return kParamNotInTable; }

// ---- Sensor ----------------------------------------------------------------------------------

int32_t Set_sensor_type_Dasku(O* o, int32_t chip) {
  // Checked before any change, so an unsupported chip leaves the current sensor fully in place.
  if (Chipdb_IsChipSupportedBy(o, o->controller_type, chip) == 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  int32_t result = 1;
  // An unchanged chip skips the common step, yet the set-up below still runs, so repeating the
  // call restores the set-up's defaults and rebuilds the speed lists.
  if (chip != o->sensor_type) {
    result = Set_sensor_type_Common(o, chip);
    if (result != 0) {
      if (o->sensorMode == 2 && chip == 144) set_private_word(o, 312, 512);
      o->Readout_update_mask |= kRoRoi;
      o->Hw_update_mask |= kHwCleanPatterns | kHwIntrapixel;
    }
  }
  // Runs even when the common step failed and then works with whatever sensor type the object
  // holds; the call still reports 0 in that case.
  const int32_t setup = Setup_sensor_Dasku(o);
  return result != 0 ? setup : 0;
}

int32_t Setup_sensor_Dasku(O* o) {
  if (Csc(o) == nullptr) return 0;
  Install_setup(o, Setup_of_sensor(o->sensor_type));
  Camera_private_block* p = private_block(o);
  // A missing builder counts as success. The DAC defaults are set afterwards whether or not the
  // lists could be built, and only the list result is returned.
  const int32_t listed = p->build_adc_speed_list != nullptr ? p->build_adc_speed_list(o) : 1;
  Set_default_dac_words_Dasku(o);
  return listed;
}

// Works out the mode's geometry as rows, leading dummy rows, trailing dummy rows and param59,
// stores it, and marks the updates that depend on it. Selecting the current mode again returns
// early and marks nothing.
int32_t Set_ContSetup_sensorMode_Dasku(O* o, int32_t mode) {
  if (!Is_option_available(o, mode)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (mode == o->sensorMode) return 1;
  // These two lines undo settings of the mode being left, so they must run while o->sensorMode
  // still holds the old mode.
  if (o->sensorMode == 2 && o->readout_scheme == 4) o->readout_scheme = 0;
  if (o->sensorMode == 3) o->acqmode_next = 1;
  const auto w = [o](int i) { return get_private_word(o, i); };
  const bool s144 = o->sensor_type == 144;
  const bool two = w(332) == 2;
  // Starts from the sensor's stored values, so a mode or sensor without a case of its own keeps
  // them unchanged.
  int32_t r[4] = {w(313), w(314), w(315), w(316)};
  switch (mode) {
    // With the Default row's words, sensor 144 gets 410 rows and 10 + 528 = 538 leading dummy
    // rows. For other sensors whose first word is 2, the rows of words 313 and 316 are added to
    // the leading dummy rows instead.
    case 1:
      if (s144) r[0] = w(335), r[1] = w(333) + w(337), r[2] = 108, r[3] = 0;
      else r[1] = two ? w(314) + w(313) + w(316) : w(314), r[3] = 0;
      break;
    // Sensor 144 gets 410 rows, 10 leading dummy rows and 10 for param59 from the Default row;
    // other sensors keep their stored values.
    case 2:
      if (s144) r[0] = w(335), r[1] = w(333), r[2] = 108, r[3] = w(336);
      break;
    // Everything is read as one area: 410 + 10 + 528 = 948 rows for sensor 144 with the Default
    // row. On the two-area path r[1] keeps word 314, which is why it is subtracted from r[0];
    // together they equal words 337, 313 and 316.
    case 3:
      if (s144) r[0] = w(335) + w(333) + w(337), r[1] = 0, r[2] = 108, r[3] = 0;
      else r[0] = two ? w(337) - w(314) + w(313) + w(316) : w(313), r[3] = 0;
      break;
    // Only the area of word 337 is read, without dummy rows. With the Default row that is 528
    // rows, or 264 when word 82 is 2, because param59 is then 10 and so above 0.
    case 9:
      r[0] = w(337), r[1] = 0, r[2] = 0, r[3] = s144 ? w(336) : w(316);
      if (w(82) == 2 && r[3] > 0) r[0] /= 2;
      break;
    default: break;
  }
  for (int i = 0; i < 4; ++i) set_private_word(o, kPSensorCopyB + i, r[i]);
  o->sensorMode = mode;
  // A custom geometry keeps its own rows; the mode's values then go only into the private copy
  // above.
  if (get_word(o, kWCustomGeometry) == 0) {
    o->sensor_rows = r[0];
    o->row_predummy = r[1];
    o->row_postdummy = r[2];
    o->param59 = r[3];
  }
  // Timing mode 1 is offered only in mode 3, so leaving that mode moves it to 3, the default
  // elsewhere.
  if (mode != 3 && o->timing_mode == 1) {
    o->timing_mode = 3;
    o->Readout_update_mask |= kRoTimingModeB;
  }
  o->Readout_update_mask |= kRoTimingMode | kRoRoi;
  o->Hw_update_mask |= kHwAdcOffset | kHwPreCleanPattern | kHwCleanPattern | kHwContCleanPattern;
  Add_csc_updates_Dasku(o, kDaskuCamCtrl | kDaskuDac | kDaskuVprscl);
  call_slot<int32_t>(o, kClear_access_pattern);
  return 1;
}

// ---- Speeds ----------------------------------------------------------------------------------

int32_t Build_adc_speed_list_Dasku(O* o) { return Build_speed_lists(o); }
int32_t Build_adc_speed_list_DaskuHS(O* o) { return Build_speed_lists(o); }

int32_t Choose_default_adc_index_Dasku(O* o, int32_t port_kind, int32_t length) {
  // For a list of three rates, sensors 151, 152, 160 and 161 start at index 0 on the normal port
  // and 1 on the EM port, sensor 178 at 1, and the rest at 2. An empty list gives -1, which
  // Choose_port_speed turns into speed 0.
  if (length < 1 || o->sensor_type <= 0) return -1;
  int32_t i;
  switch (o->sensor_type) {
    case 151:
    case 152:
    case 160:
    case 161: i = port_kind == kNormalKind ? 0 : length - 2; break;
    case 178: i = length - 2; break;
    default: i = length - 1; break;
  }
  // A one-entry list has no second-last entry.
  return i < 0 ? 0 : i;
}

int32_t Set_controller_speed_Dasku(O* o, int32_t code) {
  Dasku_csc_record* c = Csc(o);
  Camera_private_block* p = private_block(o);
  if (c == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // The requested code is checked against the mask, so an empty list has to be built first.
  // Building also selects a default speed, and the comparison further down is made against that
  // one.
  if (o->speed_mask == 0) {
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset;
    c->mask |= kDaskuCamCtrl | kDaskuDac | kDaskuVprscl;
    if (p->build_adc_speed_list == nullptr || p->build_adc_speed_list(o) == 0) {
      o->status = kObjStatusInvalidValue;
      return 0;
    }
  }
  if (Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code) < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (code != o->controller_speed) {
    // Kept because the next line overwrites it and the HS step needs both speeds to judge the
    // change.
    const int32_t previous = o->controller_speed;
    o->controller_speed = code;
    (c->port == kDaskuEmPort ? c->rate_em : c->rate_normal) = code;
    if (c->has_binned_vshift != nullptr) set_private_byte(o, kPByteBinnedVshift, c->has_binned_vshift(o) ? 1 : 0);
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
    o->Readout_update_mask |= kRoRoi;
    c->mask |= 0xF;
    if (Hs(o)) {
      Note_speed_change_DaskuHS(o, previous);
      Set_speed_class_DaskuHS(o);
    }
  }
  return 1;
}

int32_t Set_controller_ad_converter_Dasku(O* o, int32_t code) {
  // The accepted code is only stored; no hardware update is marked.
  if (code != 8 && code != 9) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = code;
  return 1;
}

void Set_speed_class_DaskuHS(O* o) {
  const int32_t r = Get_adc_rate_khz(o->controller_speed);
  // At exactly 20000 kHz the half word is 1 and the class 4; 30000 gives 2 and 6, and 10000 gives
  // 1 and 1.
  const int16_t half = r > 20000 ? 2 : 1;
  // Copied as bytes because the target is a byte offset into the private block; exactly two bytes
  // change.
  std::memcpy(private_bytes(o) + kPByteSpeedClass, &half, 2);
  if (Dasku_ext_record* x = Dasku_ext(o)) x->speed_class = r < 20000 ? 1 : r > 20000 ? 6 : 4;
}

void Note_speed_change_DaskuHS(O* o, int32_t previous) {
  const int32_t a = previous > 0 ? Get_adc_rate_khz(previous) : 0;
  const int32_t b = Get_adc_rate_khz(o->controller_speed);
  // True on reaching 20000 kHz from below, or on any rise from there: 10000 to 20000 and 20000 to
  // 30000 qualify, while 30000 to 20000 and 5000 to 10000 do not. The flag is only set here, not
  // cleared.
  if ((a < 20000 && b >= 20000) || (a >= 20000 && b > a))
    if (Dasku_ext_record* x = Dasku_ext(o)) x->settle_pending = 1;
}

bool Has_binned_vshift_Dasku(O* o) { return private_block(o)->fpga_revision >= 1024; }
bool Has_binned_vshift_DaskuHS(O*) { return true; }
bool Has_binned_vshift_S151_Dasku(O* o) { return private_block(o)->fpga_revision >= 1024; }

// ---- Port switch -------------------------------------------------------------------------------

int32_t Switch_port_Dasku(O* o, int32_t port) {
  Dasku_csc_record* c = Csc(o);
  if (c == nullptr || (port != kDaskuEmPort && port != kDaskuNormalPort)) return 0;
  // Build_speed_lists leaves the normal port of this sensor without rates, so a switch would end
  // with an empty speed list.
  if (port == kDaskuNormalPort && o->sensor_type == 178) return 0;
  if (port == c->port) return 1;
  c->port = port;
  Camera_private_block* p = private_block(o);
  p->gain_offset_index = port == kDaskuEmPort ? 7 : 6;
  // Reads c->port, so the new port must already be stored. From here on the controller speed is
  // the one last chosen for that port.
  Select_port_rates(o);
  // Bytes 232/234 the normal port's, 233/235 the EM port's.
  if (get_private_byte(o, kPByteVclockPerPort) != 0) Switch_port_vertical_clock(o, c->vclock, port == kDaskuEmPort, Set_547);
  if (Hs(o)) {
    p->family_option = port == kDaskuEmPort ? 1 : 0;
    o->Readout_update_mask |= kRoTimingMode;
    // Depends on the controller speed that Select_port_rates has just replaced, so it cannot move
    // above that call.
    Set_speed_class_DaskuHS(o);
  }
  o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
  o->Readout_update_mask |= kRoRoi;
  c->mask |= kDaskuCamCtrl | kDaskuDac;
  return 1;
}
