// The Yarvane sensor set-ups with their option hooks, the NONE hooks, the
// family parameters, the EM defaults and the intrapixel routine times.
#include <cmath>
#include <cstring>

#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "heads/family_rates.h"
#include "yarvane/yarvane.h"

namespace {

using O = Controller_object;
using namespace param_table;

// Turns the sensor number into a set-up and answers the family's parameters from it.
// Setup_sensor_Yarvane finds the row of kSetups, stores its index in spare_39, installs the option
// hooks and runs the row's apply function; the hooks later find the same row through Installed.
// Setters change the camera's records and mark pending update bits instead of writing the sensor
// settings themselves. Build_intrapixel_times_Yarvane fills the time table in the private block,
// which must be done before the readout builders or parameters 329 and 545 use it.
constexpr int32_t kNotHandled = 4;

// ---- Sensor set-ups ------------------------------------------------------------------------------

enum class Options : uint8_t { Modes48, Modes13, Modes1And3, Em, None };

// One row per sensor family. The hooks are shared by all rows, so what differs between sensors has
// to be expressed in these fields or in apply.
struct Setup {
  const char* name;
  // Unused places are 0 and are skipped in the search, so a sensor number of 0 can never match.
  int32_t sensors[3];
  // Copied to the extension record, where 0 lets the readout builder try to fold symmetric regions
  // and read each line as two halves; 1 rules that out.
  uint8_t setup_flag;
  int32_t option_mask;
  int32_t option_mask_with_147;  // 0: the same mask
  // Highest ADC rate in kHz that LowSpeed_option still reports as low speed.
  int32_t low_speed_khz;
  Options options;
  void (*apply)(O*);
};

// Keeps the private block and the controller object in step; both copies must change together.
void Copy_readout_setup(O* o, int32_t a, int32_t b, int32_t c, int32_t d) {
  Camera_private_block* p = private_block(o);
  p->readout_setup[0] = o->param60 = a;
  p->readout_setup[1] = o->param61 = b;
  p->readout_setup[2] = o->cleanscans = c;
  p->readout_setup[3] = o->param98 = d;
}
// Writes consecutive private words: first 332 with six values fills words 332 to 337.
void Set_words(O* o, int first, std::initializer_list<int32_t> values) {
  int w = first;
  for (int32_t v : values) set_private_word(o, w++, v);
}

void Apply_S32(O* o) {
  set_private_word(o, 311, 1);
  Copy_readout_setup(o, 1, 2, 128, 8);
}
void Apply_S141(O* o) {
  set_private_word(o, 311, 0);
  // Only sensor 170 gets its own readout values; 141 and 142 keep those already in place.
  if (o->sensor_type == 170) Copy_readout_setup(o, 255, 1, 1, 255);
}
void Apply_em_common(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  c->diag_option13 = 1;
  // Port 4 and word 12 = 6 belong together: Switch_port writes the same pair when it returns to
  // port 4.
  c->port = 4;
  set_private_word(o, 12, 6);
  set_private_word(o, 311, 0);
  Copy_readout_setup(o, 1, 2, 128, 8);
  Set_em_defaults_Yarvane(o);
}
void Apply_S135(O* o) {
  Set_words(o, 332, {2, 10, 6, 512, 10, 528});
  set_private_byte(o, 293, 1);
  set_private_byte(o, 294, 0);
  set_private_word(o, 76, 16);
  Apply_em_common(o);
}
void Apply_S136(O* o) {
  Set_words(o, 332, {2, 7, 6, 1024, 2, 1037});
  set_private_byte(o, 293, 1);
  set_private_byte(o, 294, 0);
  // Byte 288 makes the readout builder take the column group of the first band's first span for
  // the bias-correction row; without it the group is 1.
  for (int b : {288, 290, 291}) set_private_byte(o, b, 1);
  Apply_em_common(o);
}
void Apply_S102(O* o) {
  for (int b : {288, 290, 291}) set_private_byte(o, b, 1);
  set_private_word(o, 311, 0);
}
void Apply_S111(O* o) {
  for (int b : {290, 291}) set_private_byte(o, b, 1);
  set_private_word(o, 311, 0);
}

// spare_39 holds an index into this array, and the search takes the first row that lists the
// sensor, so a sensor number should appear in one row only.
constexpr Setup kSetups[] = {
    {"S32", {32, 0, 0}, 0, 20, 0, 2000, Options::Modes48, Apply_S32},
    {"S143", {143, 0, 0}, 1, 20, 0, 2000, Options::Modes48, Apply_S32},
    {"S141", {141, 170, 142}, 1, 1, 9, 500, Options::Modes13, Apply_S141},
    {"S135", {135, 159, 0}, 1, 11, 0, 500, Options::Em, Apply_S135},
    {"S136", {136, 176, 0}, 1, 11, 0, 500, Options::Em, Apply_S136},
    {"S102", {102, 0, 0}, 0, 9, 0, 500, Options::Modes1And3, Apply_S102},
    {"S111", {111, 177, 0}, 0, 1, 9, 500, Options::Modes13, Apply_S111},
};
constexpr int32_t kNoneSetup = -1;

const Setup* Installed(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  // The NONE set-up stores -1 and so ends here as a null pointer, which the hooks turn into
  // kNotHandled.
  if (c == nullptr || c->spare_39 < 0 || c->spare_39 >= static_cast<int32_t>(std::size(kSetups))) return nullptr;
  return &kSetups[c->spare_39];
}

bool Has_147(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  return x != nullptr && x->second_mode_option != 0;
}

// ---- Option hooks of the set-ups ------------------------------------------------------------------

int32_t Mode_items(O* o, const Setup& s, int32_t* items) {
  // Callers pass an array of eight items. The fixed lists are written in full even when the count
  // returned is smaller, so only the first n entries count.
  switch (s.options) {
    case Options::Modes48: items[0] = 4, items[1] = 8; return 2;
    case Options::Modes13: items[0] = 1, items[1] = 3; return Has_147(o) ? 2 : 1;
    case Options::Modes1And3: items[0] = 1, items[1] = 3; return 2;
    case Options::Em: {
      const int32_t n = Count_options(o);
      // The count is cut to eight, the size of the callers' array, both while filling and in the
      // result.
      for (int32_t i = 0; i < n && i < 8; ++i) items[i] = Get_option_code(o, i);
      return n < 8 ? n : 8;
    }
    case Options::None: break;
  }
  return 0;
}

// The arguments come as default, step, current, while the structure is filled as default, current,
// step; the swap is deliberate in the initializer and must be kept when fields are added.
Parameter_info Info_of(int32_t count, int32_t type, double lo, double hi, double def, double step, double current,
                       int32_t access) {
  return Parameter_info{count, type, lo, hi, def, current, step, access};
}

int32_t IsAvail_option(O* o, int32_t code, Parameter_info* info) {
  const Setup* s = Installed(o);
  if (s == nullptr || info == nullptr) return kNotHandled;
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (code == 85) {
    int32_t items[8];
    const int32_t n = Mode_items(o, *s, items);
    const double def = s->options == Options::Modes48 ? 4 : s->options == Options::Em ? 2 : 1;
    // For Modes13 the upper limit follows the list: 1 with mode 1 alone, 2 when second_mode_option
    // adds mode 3. The other set-ups report 2.
    const double hi = s->options == Options::Modes13 ? n : 2;
    *info = Info_of(n, kValueTypeEnum, 0, hi, def, 1, o->sensorMode, 2);
    return 1;
  }
  // The remaining codes belong to the two-port EM set-ups; for the rest the answer is kNotHandled,
  // not a refusal.
  if (s->options != Options::Em) return kNotHandled;
  if (code == 228 || code == 247) {
    *info = Info_of(2, kValueTypeEnum, 0, 2, 5, 1, c->port, 2);
    return 1;
  }
  return kNotHandled;
}

int32_t GetEnumParm_option(O* o, int32_t code, int32_t index, int32_t* value) {
  const Setup* s = Installed(o);
  if (s == nullptr || value == nullptr) return kNotHandled;
  if (code == 85) {
    int32_t items[8];
    const int32_t n = Mode_items(o, *s, items);
    // An index outside the list is a refusal, 0, which differs from kNotHandled for a code this
    // hook does not know.
    if (index < 0 || index >= n) return 0;
    *value = items[index];
    return 1;
  }
  if (s->options == Options::Em && (code == 228 || code == 247)) {
    if (index < 0 || index > 1) return 0;
    *value = index == 0 ? 5 : 4;
    return 1;
  }
  return kNotHandled;
}

// The EM set-ups' readout port: the rate of the old port is kept, the new
// port's list and rate come in.
int32_t Switch_port(O* o, int32_t port) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (port != 4 && port != 5) return 0;
  // Choosing the port already in use succeeds without marking any update.
  if (port == c->port) return 1;
  (c->port == 5 ? c->rate_em : c->rate_normal) = o->controller_speed;
  // The old port picks where controller_speed is saved, so c->port may change only after that.
  // Going from 4 to 5, the current speed is kept in rate_normal, then rate_em becomes the speed;
  // going back reverses it.
  c->port = port;
  set_private_word(o, 12, port == 5 ? 7 : 6);
  o->speed_mask = static_cast<int32_t>(port == 5 ? c->rates_em : c->rates_normal);
  o->controller_speed = port == 5 ? c->rate_em : c->rate_normal;
  set_private_byte(o, 308, port == 5 ? 1 : 0);
  // The new rate, region and DAC settings are only marked here; the registers follow when the
  // pending updates are run.
  o->Hw_update_mask |= 0x5004;
  o->Readout_update_mask |= kRoRoi;
  c->mask |= kYvCscCamCtrl | kYvCscDac;
  return 1;
}

int32_t SetLParm_option(O* o, int32_t code, int32_t value) {
  const Setup* s = Installed(o);
  if (s == nullptr || s->options != Options::Em) return kNotHandled;
  Yarvane_csc_record* c = Yarvane_csc(o);
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (code == 95) {
    const int32_t r = call_slot<int32_t>(o, kSet_controller_speed, value);
    // The gain update is added only once the rate was accepted, and only for version 3 constants
    // on port 5. Set_em_defaults_Yarvane starts with version 1, so with the defaults a rate change
    // leaves the EM gain alone.
    if (r != 0 && x != nullptr && x->em_constants_version == 3 && c->port == 5) c->mask |= kYvCscEmGain;
    return r;
  }
  if (code == 228 || code == 247) return Switch_port(o, value);
  // In sensor mode 2 both trigger switch codes are refused; in other modes they are passed on as
  // not handled.
  if ((code == 121 || code == 540) && o->sensorMode == 2) return 0;
  return kNotHandled;
}

int32_t GetLParm_option(O* o, int32_t code, int32_t* value) {
  const Setup* s = Installed(o);
  if (s == nullptr || s->options != Options::Em || value == nullptr) return kNotHandled;
  if (code == 228 || code == 247) {
    *value = Yarvane_csc(o)->port;
    return 1;
  }
  return kNotHandled;
}

int32_t LowSpeed_option(O* o) {
  const Setup* s = Installed(o);
  // The limit comes from the set-up: a 1000 kHz rate is low speed for S32, whose limit is 2000,
  // but not for S135 with 500. Without a set-up 500 applies.
  return Get_adc_rate_khz(o->controller_speed) <= (s != nullptr ? s->low_speed_khz : 500) ? 1 : 0;
}

// ---- The NONE set-up -----------------------------------------------------------------------------

int32_t IsAvail_NONE_Yarvane(O* o, int32_t code, Parameter_info* info) {
  // Logged before the record is tested, so the request leaves a trace even when the answer is
  // kNotHandled.
  Log_failed_init_step(o, static_cast<uint32_t>(code), -1, "IsAvail_NONE_Yarvane()");
  if (Yarvane_csc(o) == nullptr) return kNotHandled;
  // Answered without a description: nothing unfilled is left for the caller.
  if (info != nullptr) *info = Parameter_info{};
  return 1;
}
int32_t GetEnumParm_NONE_Yarvane(O* o, int32_t code, int32_t index, int32_t*) {
  Log_failed_init_step(o, static_cast<uint32_t>(code), index, "GetEnumParm_NONE_Yarvane()");
  return Yarvane_csc(o) == nullptr ? kNotHandled : 1;
}
int32_t SetLParm_NONE_Yarvane(O* o, int32_t code, int32_t value) {
  Log_failed_init_step(o, static_cast<uint32_t>(code), value, "SetLParm_NONE_Yarvane()");
  return Yarvane_csc(o) == nullptr ? kNotHandled : 1;
}
int32_t GetLParm_NONE_Yarvane(O* o, int32_t code, int32_t*) {
  Log_failed_init_step(o, static_cast<uint32_t>(code), -1, "GetLParm_NONE_Yarvane()");
  return Yarvane_csc(o) == nullptr ? kNotHandled : 1;
}
int32_t LowSpeed_NONE_Yarvane(O* o) {
  Log_failed_init_step(o, 0, o->controller_speed, "LowSpeed_NONE_Yarvane()");
  return Get_adc_rate_khz(o->controller_speed) <= 500 ? 1 : 0;
}

bool None_installed(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  // The installed hook itself serves as the mark of the NONE set-up, so every other set-up must
  // install a different is_avail.
  return c != nullptr && c->is_avail == &IsAvail_NONE_Yarvane;
}

// ---- Family parameters ---------------------------------------------------------------------------

constexpr int32_t kLogicOutItems[] = {12, 10, 1, 11, 13, 7};
constexpr int32_t kGainItems[] = {1, 3};
constexpr int32_t kPortItems[] = {0};

int32_t Set_logic_out(O* o, int32_t v) {
  bool allowed = false;
  for (int32_t i : kLogicOutItems) allowed = allowed || i == v;
  if (!allowed) return 0;
  // The output is updated only on a real change; repeating the current value just succeeds.
  if (private_block(o)->bnc_selection != v) {
    private_block(o)->bnc_selection = v;
    Update_bnc_logic_out(o);
  }
  return 1;
}
int32_t Set_param89(O* o, int32_t v) {
  if (v != 0 && v != 1) return 2;
  o->param89 = v;
  return 1;
}
int32_t Set_ttl(O* o, int32_t v) {
  // Without TTL control the request is refused with 0, whatever the value; with it, a value
  // outside 0 to 15 returns 2.
  if (get_private_byte(o, kPByteTtlControl) == 0) return 0;
  if (v < 0 || v > 15) return 2;
  if (get_word(o, kWTtlOutput) != v) {
    set_word(o, kWTtlOutput, v);
    call_slot<int32_t>(o, kWrite_aux_port, v);
  }
  return 1;
}
int32_t Get_ttl(O* o) { return call_slot<int32_t>(o, kRead_aux_port); }

// Uses the CSC record unchecked; both callers have tested it first.
void Mark_gain(O* o) {
  Yarvane_csc(o)->mask |= kYvCscCamCtrl | kYvCscDac;
  o->Hw_update_mask |= kHwAdcOffset;
}
int32_t Set_gain_code(O* o, int32_t v) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  // Code 2 exists only with three gains; with two gains the codes are 1 and 3.
  if (c == nullptr || !(v == 1 || v == 3 || (v == 2 && c->analog_gains == 3))) return 0;
  if (v != c->gain_code) {
    c->gain_code = v;
    // With two gains the codes 1 and 3 map to the indexes 1 and 2; with three, code and index are
    // equal. Set_gain_index does the reverse, so both fields must change together.
    c->gain_index = c->analog_gains == 2 ? (v == 1 ? 1 : 2) : v;
    Mark_gain(o);
  }
  return 1;
}
int32_t Set_gain_index(O* o, int32_t v) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr || v < 1 || v > 2) return 0;
  if (v != c->gain_index) {
    c->gain_index = v;
    // Inverse of the mapping in Set_gain_code: index 2 is code 3 with two gains and code 2 with
    // three.
    c->gain_code = c->analog_gains == 2 ? (v == 1 ? 1 : 3) : v;
    Mark_gain(o);
  }
  return 1;
}
int32_t Get_gain_code(O* o) { return Yarvane_csc(o) != nullptr ? Yarvane_csc(o)->gain_code : 0; }
int32_t Get_gain_index(O* o) { return Yarvane_csc(o) != nullptr ? Yarvane_csc(o)->gain_index : 0; }
int32_t Get_gains(O* o) { return Yarvane_csc(o) != nullptr ? Yarvane_csc(o)->analog_gains : 0; }
int32_t Get_port(O* o) { return Yarvane_csc(o) != nullptr ? Yarvane_csc(o)->port : 0; }
int32_t Get_amplifier(O* o) { return Yarvane_csc(o) != nullptr ? Yarvane_csc(o)->amplifier : 0; }
int32_t Get_three(O*) { return 3; }
// Accepts only the single entry of kPortItems; ports 4 and 5 are switched through SetLParm_option.
int32_t Set_port(O*, int32_t v) { return v == 0 ? 1 : 0; }
bool Describe_gains(O* o, int32_t, Parameter_info* info) {
  info->default_value = info->current = Get_gains(o);
  return true;
}

// Shutter compensation: count (194, 519) and unit (343) give the phosphor decay.
void Update_decay(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  const int32_t count = get_private_word(o, 21), unit = get_private_word(o, 22);
  // Unit 1 counts tenths of a microsecond, 2 hundreds and 3 thousands: a count of 25 gives 2.5,
  // 2500 or 25000 microseconds. Any other unit yields 0 and leaves the stored decay as it was.
  const double factor = unit == 1 ? 0.1 : unit == 2 ? 100.0 : unit == 3 ? 1000.0 : 0.0;
  if (x != nullptr && factor != 0.0) x->phosphor_decay_us = count * factor;
  o->Hw_update_mask |= kHwShutterComp;
}
int32_t Set_comp_unit(O* o, int32_t v) {
  if (v < 1 || v > 3) return 0;
  // Stored before Update_decay, which reads the count and the unit back from the private words.
  set_private_word(o, 22, v);
  Update_decay(o);
  return 1;
}
int32_t Set_comp_count(O* o, int32_t v) {
  Parameter_info info{};
  // The range of 194 is used for 519 as well, since both codes share this setter and the same
  // private word.
  if (Get_parameter_info_Common(o, 194, &info) != 1) return 0;
  const double step = info.increment > 0 ? info.increment : 1.0;
  // The value must lie on the step grid counted from the minimum: with minimum 0 and step 5, 15
  // passes and 17 is refused. A step of 0 or less was replaced by 1, as fmod needs a nonzero
  // divisor.
  if (v < info.minimum || v > info.maximum || std::fmod(v - info.minimum, step) != 0.0) return 0;
  set_private_word(o, 21, v);
  Update_decay(o);
  return 1;
}

int32_t Set_rate(O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_speed, v); }
int32_t Set_converter(O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_ad_converter, v); }
constexpr int32_t kConverterItems[] = {8};

bool Extra_option(O* o, int32_t, Parameter_info*) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  return x != nullptr && x->extra_option != 0;
}
bool Trigger_source_3(O* o, int32_t, Parameter_info*) { return o->acqmode_next == 3; }

// The routine time of parameters 329 and 545: the slot named by the private
// 16-bit half 184.
double Routine_time(O* o) {
  // The readout builder writes this half from its shift pattern: 1, 2 or 3, the slots IXV_IMG,
  // IXV_STR and IXV_IS. Until a page has been built the value is whatever the private block held.
  int16_t slot;
  std::memcpy(&slot, private_bytes(o) + 2 * 184, 2);
  return Intrapixel_slot_time(o, slot);
}
bool Describe_329(O* o, int32_t, Parameter_info* info) {
  info->current = Routine_time(o);
  return true;
}
// Microseconds to whole nanoseconds, with any fraction cut off: 8.5 becomes 8500.
int32_t Time_ns(O* o) { return static_cast<int32_t>(Routine_time(o) * 1000.0); }
bool Describe_545(O* o, int32_t, Parameter_info* info) {
  // Lower limit, upper limit, default and current value are all the same time, so the range always
  // matches the reading.
  info->minimum = info->maximum = info->default_value = info->current = Time_ns(o);
  return true;
}
bool Describe_547(O* o, int32_t, Parameter_info* info) {
  info->default_value = get_byte(o, kBVClockDefault);
  info->current = get_byte(o, kBVClockCurrent);
  return true;
}

// Designated initializers must follow the order in which Param_row declares its fields. Rows with
// a code and a setter alone, such as 194 and 519, supply no description here.
const Param_row kParams[] = {
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_adc_rate_list, .item_fn = Adc_rate_list_item, .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_rate},
    {.code = 66, .place = Priv(298), .count = 6, .type = kValueTypeEnum, .maximum = 6, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kLogicOutItems), .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_logic_out},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1,
     .default_value = 1, .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_param89},
    {.code = 91, .place = Obj(kWTtlOutput), .count = 1, .type = 7, .maximum = 15, .increment = 1, .access = 2,
     .get_fn = Get_ttl, .set = Set_kind::Fn, .set_fn = Set_ttl},
    {.code = 220, .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = 1, .access = 2,
     .items = Of(kGainItems), .get_fn = Get_gain_code, .set = Set_kind::Fn, .set_fn = Set_gain_code},
    {.code = 512, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 2, .default_value = 1,
     .increment = 1, .access = 2, .get_fn = Get_gain_index, .set = Set_kind::Fn, .set_fn = Set_gain_index},
    {.code = 228, .count = 1, .type = kValueTypeEnum, .maximum = 1, .increment = 1, .access = 2,
     .items = Of(kPortItems), .get_fn = Get_port, .set = Set_kind::Fn, .set_fn = Set_port},
    {.code = 247, .count = 1, .type = kValueTypeEnum, .maximum = 1, .increment = 1, .access = 2,
     .items = Of(kPortItems), .get_fn = Get_port, .set = Set_kind::Fn, .set_fn = Set_port},
    {.code = 96, .place = Obj(kWAdConverter), .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kConverterItems), .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_converter},
    {.code = 107, .place = Obj(kWTimingMode), .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 3,
     .increment = 1, .access = 2, .describe = Extra_option, .get_long = true},
    {.code = 119, .place = Obj(kWTriggerSwitch2), .count = 1, .type = kValueTypeBool, .default_value = 1,
     .access = 2, .describe = Trigger_source_3, .get_long = true},
    {.code = 121, .place = Obj(kWTriggerSwitch1), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true},
    {.code = 540, .place = Obj(kWTriggerSwitch1), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000.0, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = Routine_time},
    {.code = 545, .count = 1, .type = kValueTypeCount, .access = 1, .describe = Describe_545, .get_fn = Time_ns},
    {.code = 547, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1, .increment = 1, .access = 1,
     .describe = Describe_547, .get_fn = [](O* o) { return static_cast<int32_t>(get_byte(o, kBVClockCurrent)); }},
    {.code = 219, .get_fn = Get_amplifier},
    {.code = 269, .count = 1, .type = kValueTypeLong, .access = 1, .describe = Describe_gains, .get_fn = Get_gains},
    {.code = 281, .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 3, .increment = 1, .access = 1,
     .get_fn = Get_three},
    {.code = 343, .place = Priv(22), .count = 3, .type = kValueTypeEnum, .default_value = 1, .access = 2,
     .get_long = true, .set = Set_kind::Fn, .set_fn = Set_comp_unit},
    {.code = 194, .set = Set_kind::Fn, .set_fn = Set_comp_count},
    {.code = 519, .set = Set_kind::Fn, .set_fn = Set_comp_count},
    {.code = 520, .set = Set_kind::Accept},
};

// ---- Intrapixel times ------------------------------------------------------------------------------

enum class T : uint8_t { Count, Horizontal, Same, Fixed, ClearSr };
struct Slot {
  const char* name;
  T kind;
  // Which meaning applies depends on kind; for Fixed it may have a fraction, for the other kinds
  // it is cut to a whole number.
  double source;  // byte offset, earlier slot or microseconds
};
// The position is the slot number, used as a plain number by the Same entries, by
// Get_intrapixel_time_Yarvane and by the readout builders (16 is IXH_NRML, 41 is IXV_SLW_DMY).
// Inserting or moving a row means changing all of them. A Same entry must name a slot above
// itself.
constexpr Slot kSlots[kYarvaneTimeSlots] = {
    {"IXV_DMY       ", T::Count, 12},      {"IXV_IMG       ", T::Count, 14},      {"IXV_STR       ", T::Count, 16},
    {"IXV_IS        ", T::Count, 18},      {"IXV_EN_HZ     ", T::Count, 28},      {"IXV_END_EXPO  ", T::Count, 30},
    {"IXV_LP_MARK   ", T::Same, 0},        {"IXV_LP_EX_F   ", T::Same, 0},        {"IXV_LP_EX_I   ", T::Same, 0},
    {"IXV_LP_EX_L   ", T::Same, 0},        {"IXV_SCANEXP   ", T::Same, 0},        {"IXV_SYNCEXP   ", T::Same, 0},
    {"IXV_BSY_CLR   ", T::Same, 0},        {"IXV_EOFRM     ", T::Same, 0},        {"IXH_DMY       ", T::Horizontal, 0},
    {"IXH_SKIP      ", T::Horizontal, 2},  {"IXH_NRML      ", T::Horizontal, 4},  {"IXH_BEGGP     ", T::Horizontal, 6},
    {"IXH_GROUP     ", T::Horizontal, 8},  {"IXH_ENDGP     ", T::Horizontal, 10}, {"IXH_DBC       ", T::Same, 16},
    {"IXH_ENDDBC    ", T::Same, 16},       {"IXH_LP_MARK   ", T::Same, 14},       {"IXH_LP_EX_F   ", T::Same, 14},
    {"IXH_LP_EX_I   ", T::Same, 14},       {"IXH_LP_EX_L   ", T::Same, 14},       {"IXH_BSY_CLR   ", T::Same, 14},
    {"IXH_EOLN      ", T::Same, 14},       {"IXH_BGP_PBC   ", T::Same, 17},       {"IXH_GRP_PBC   ", T::Same, 18},
    {"IXH_EGP_PBC   ", T::Same, 19},       {"IXH_EGP_ENDPBC", T::Same, 19},       {"IXH_SEND_FI   ", T::Same, 14},
    {"IXH_PAD_DD    ", T::Same, 14},       {"IXH_ENDGP_SKIP", T::Same, 19},       {"IXV_SETUP     ", T::Count, 20},
    {"IXV_DIF_IS1   ", T::Count, 22},      {"IXV_DIF_IS2   ", T::Count, 24},      {"IXV_DIF_IS3   ", T::Count, 26},
    {"IXH_PBC_YV3   ", T::Same, 16},       {"IXV_C_SHUT    ", T::Fixed, 8.5},     {"IXV_SLW_DMY   ", T::Fixed, 1.0},
    {"IXV_EODFF     ", T::Fixed, 1.0},     {"IXV_IDLE      ", T::Fixed, 1.2},     {"IXV_CLR_SR    ", T::ClearSr, 32},
    {"IXV_1_DG      ", T::Same, 1},        {"IXV_2_DG      ", T::Same, 2},        {"IXV_3_DG      ", T::Same, 3},
    {"IXV_PRE_VS    ", T::Fixed, 21.0},
};

// Copied bytewise because the record is untyped and the offset need not be aligned; the value is
// read in the machine's own byte order.
uint16_t Count_at(const void* record, int32_t offset) {
  uint16_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 2);
  return v;
}

}  // namespace

// ---- Set-ups ------------------------------------------------------------------------------------

void Install_option_NONE_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return;
  Install_option_hooks(o, {IsAvail_NONE_Yarvane, GetEnumParm_NONE_Yarvane, SetLParm_NONE_Yarvane}, 20);
  c->get_lparm = GetLParm_NONE_Yarvane;
  c->low_speed = LowSpeed_NONE_Yarvane;
  // With -1 stored, Installed finds no row, so a leftover index from an earlier sensor cannot be
  // used.
  c->spare_39 = kNoneSetup;
  c->analog_gains = 2;
  private_block(o)->analog_gains = 2;
}

void Setup_sensor_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (c == nullptr) return;
  // Before the sensor is known the record carries set-up S32.
  const int32_t sensor = o->sensor_type != 0 ? o->sensor_type : 32;
  // Keeps the value for no match until a row lists the sensor; the outer loop then stops, so the
  // first matching row wins.
  int32_t found = kNoneSetup;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kSetups)) && found == kNoneSetup; ++i)
    for (int32_t s : kSetups[i].sensors)
      if (s != 0 && s == sensor) found = i;
  if (found == kNoneSetup) {
    Install_option_NONE_Yarvane(o);
  } else {
    const Setup& s = kSetups[found];
    c->spare_39 = found;
    // Only rows with a nonzero second mask can switch: S141 and S111 go from 1 to 9 when
    // second_mode_option is set, the other rows keep option_mask.
    const bool second = s.option_mask_with_147 != 0 && x != nullptr && x->second_mode_option != 0;
    Install_option_hooks(o, {IsAvail_option, GetEnumParm_option, SetLParm_option},
                         second ? s.option_mask_with_147 : s.option_mask);
    c->get_lparm = GetLParm_option;
    c->low_speed = LowSpeed_option;
    if (x != nullptr) x->setup_flag = s.setup_flag;
    // Runs after the index and hooks are in place. For the EM rows it resets the port to 4 and the
    // EM gain to its defaults, so repeating the set-up discards those settings.
    s.apply(o);
  }
  // Holds for every set-up, NONE included; with 2 here the gain setters use the mapping of codes 1
  // and 3.
  c->analog_gains = 2;
  private_block(o)->analog_gains = 2;
  Set_default_dac_words_Yarvane(o);
}

void Set_em_defaults_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  Yarvane_ext_record* x = Yarvane_ext(o);
  // The defaults are spread over both records, so nothing is written unless both exist.
  if (c == nullptr || x == nullptr) return;
  c->em_gain = 1;
  x->max_em_gain = 1000.0;
  x->raw_em_dac = 0;
  x->em_magnitude[0] = kEmDefaultMagnitude;
  x->em_offset[0] = kEmDefaultOffset;
  x->em_constants_version = 1;
  c->max_single_gain = 10000.0;
  c->split_ratio = 0.65;
  c->single_gain = 1;
  c->single_gain_mode = 0;
}

// ---- Hooks of the CSC record -------------------------------------------------------------------------

int32_t GetLParm_Yarvane(O* o, int32_t code, int32_t* value) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  // A missing record or hook reads as not handled instead of as an error.
  return c != nullptr && c->get_lparm != nullptr ? c->get_lparm(o, code, value) : kNotHandled;
}
int32_t SetDParm_Yarvane(O*, int32_t, double) { return kNotHandled; }

int32_t Add_csc_updates_Yarvane(O* o, uint32_t bits) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  // Bits are added to those still pending, so earlier marks are not lost.
  c->mask |= bits;
  return 1;
}

int32_t Mark_csc_updates_by_param_Yarvane(O* o, int32_t code) {
  uint32_t bits = 0;
  // The sensor mode (85) and the rate (95) mark camera control as well as the DAC and FOS rows;
  // 94, 220 and 512 mark only the latter two.
  if (code == 85 || code == 95) bits |= kYvCscCamCtrl;
  if (code == 85 || code == 94 || code == 95 || code == 220 || code == 512) bits |= kYvCscDac | kYvCscFos;
  // A code without any dependent update is a success, even when there is no CSC record.
  return bits != 0 ? Add_csc_updates_Yarvane(o, bits) : 1;
}

int32_t Set_long_parameter_Yarvane(O* o, int32_t code, int32_t value) {
  // Without a set-up the NONE hook answers every request; its empty
  // description is not taken for an access code.
  if (None_installed(o)) return SetLParm_NONE_Yarvane(o, code, value);
  return Set_long_parameter_Family(o, code, value);
}

Table Yarvane_parameter_table() { return Table_of(kParams); }

// ---- Intrapixel times ---------------------------------------------------------------------------------

void Build_intrapixel_times_Yarvane(O* o, const void* state_counts) {
  // Without a count record the times already in the private block stay as they are. Otherwise the
  // record must reach at least byte 34, as the last count is read at offset 32.
  if (state_counts == nullptr) return;
  Camera_private_block* p = private_block(o);
  double* t = reinterpret_cast<double*>(p->intrapixel_times);
  // Horizontal counts are multiplied by this prescaler: a count of 5 with prescaler 2 is 10
  // states, or 0.125 microseconds.
  const int32_t ph = p->prescalers[0];
  int16_t major;
  std::memcpy(&major, private_bytes(o) + 2 * 46, 2);
  // Microseconds per state; a count of 80 is 1.0. The readout builder divides the stored times by
  // the same value to get whole states back, so the two constants must stay equal.
  constexpr double kState = 0.0125;
  const char* names[kYarvaneTimeSlots];
  // Ascending order matters, because a Same slot copies a time computed earlier in this loop.
  for (int32_t i = 0; i < kYarvaneTimeSlots; ++i) {
    const Slot& s = kSlots[i];
    const auto at = static_cast<int32_t>(s.source);
    switch (s.kind) {
      case T::Count: t[i] = Count_at(state_counts, at) * kState; break;
      case T::Horizontal: t[i] = static_cast<double>(Count_at(state_counts, at) * ph) * kState; break;
      // A reference to itself or to a later slot would read an old value, so it gives 0 instead.
      case T::Same: t[i] = at >= 0 && at < i ? t[at] : 0.0; break;
      case T::Fixed: t[i] = s.source; break;
      // The record supplies this count only from a value of 3 in half 46 upwards; below that a
      // fixed 3.0 microseconds is used.
      case T::ClearSr: t[i] = major >= 3 ? Count_at(state_counts, at) * kState : 3.0; break;
    }
    names[i] = s.name;
  }
  // Written last, when every slot and name has been filled.
  Write_value_list_file(o, "@@Yarvane_PxExTm.txt", names, 40, t, kYarvaneTimeSlots, "IntraPix Exec Time (usec)");
}

// A negative result means that the selector has no time here, so callers must test for it before
// adding. Selectors overlap between the directions: 0x12 is slot 46 vertically and slot 39
// horizontally.
double Get_intrapixel_time_Yarvane(O* o, bool horizontal, uint16_t selector) {
  static constexpr struct {
    uint16_t selector;
    int32_t slot;
  } kVertical[] = {{4, 35},  {5, 36},  {6, 37},  {7, 38},    {8, 40},    {9, 41},   {10, 42},
                   {11, 43}, {12, 44}, {13, 48}, {0x11, 45}, {0x12, 46}, {0x13, 47}};
  // Reads the stored table as it is, so the result is only as current as the last
  // Build_intrapixel_times_Yarvane; vertical selector 9 leads to slot 41 and its fixed 1.0
  // microsecond.
  const double* t = reinterpret_cast<const double*>(private_block(o)->intrapixel_times);
  if (horizontal) return selector == 0x12 ? t[39] : -1.0;
  for (const auto& v : kVertical)
    if (v.selector == selector) return t[v.slot];
  return -1.0;
}
