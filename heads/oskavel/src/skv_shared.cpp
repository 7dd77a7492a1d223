// The layer the Oskavel-LN and Zor_V families share: the type rows, the CSC
// record through the family's word layout, the option set-ups, opening,
// sensor and rate handling, the shared parameters, the DAC, prescaler and
// gain/offset writers and the intrapixel program.
#include <algorithm>
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "heads/intrapixel_db.h"
#include "heads/nvram_store.h"
#include "intrapixel/brisk.h"
#include "oskavel/oskavel.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "zor/zor.h"

namespace {

using O = Controller_object;
using namespace param_table;

// A new list marks everything a new rate marks (0x5004) plus 0x0C00.
constexpr uint32_t kHwListMarks = 0x5C04;
constexpr uint32_t kHwSpeedMarks = 0x5004;
constexpr int kPByteSummary = 172;
constexpr int kPByteRecord = 888;
constexpr int kPByteSummaryScratch = 232;
constexpr int kPByteIntrapixelHalves = 92;
constexpr int32_t kRecordBytes = 14;  // r0..r6
// The one NVRAM table flag these families handle. A load request without it is answered 0.
constexpr int32_t kDacTableFlag = 2;

// The second index is the range flag. The last number of a row follows from the first: 25 - 4095 *
// 0.05 = -179.75 and 25 - 4095 * 0.03125 = -102.96875, with 25 being the reference set in
// Apply_temperature_range_Skv. The 0.055 row holds -200.2, rounded from -200.225. Change the two
// together.
const Skv_type kTypes[] = {
    {kSkvLNType, kSkvLNHeadCode, "SKVLN", &kSkvLNFamily,
     {{1, 0.05, -179.5, -179.75}, {1, 0.055, -200.0, -200.2}}},
    {kZorVUlmethType, kZorVUlmethHeadCode, "ZOR_V", &kZorVFamily,
     {{2, 0.03125, -102.5, -102.96875}, {1, 0.05, -179.5, -179.75}}},
    {kZorVSiType, kZorVSiHeadCode, "SKVSI", &kZorVFamily,
     {{2, 0.03125, -60.0, -102.96875}, {1, 0.05, -100.0, -179.75}}},
};

// Can dereference without a check because Skv_family_of falls back to the Oskavel-LN row for an
// unknown type.
const Skv_family& Family(const O* o) { return *Skv_family_of(o); }

// The three hooks stand in consecutive record words, starting at the family's csc_hook_word.
// Without a record the pointer is null, so callers test the record before they use it.
Head_info_hook* Hook_is_avail(O* o) {
  return reinterpret_cast<Head_info_hook*>(Skv_csc_word(o, Family(o).csc_hook_word));
}
Head_enum_hook* Hook_get_enum(O* o) {
  return reinterpret_cast<Head_enum_hook*>(Skv_csc_word(o, Family(o).csc_hook_word + 1));
}
Head_setl_hook* Hook_set_lparm(O* o) {
  return reinterpret_cast<Head_setl_hook*>(Skv_csc_word(o, Family(o).csc_hook_word + 2));
}

// ---- NONE and Default hooks ---------------------------------------------------------------
// The NONE hooks log their name once in the library's life (a counter per
// hook and family) and answer 1 while the CSC record exists; the dispatcher
// zero-fills what they leave unfilled.
int32_t None_answer(O* o, int32_t hook) {
  // The counters are shared by all objects of the process: a second camera of the same family does
  // not log the hook again.
  static int32_t seen[2][3] = {};
  const Skv_family& f = Family(o);
  const int32_t k = &f == &kSkvLNFamily ? 0 : 1;
  if (seen[k][hook]++ == 0) Log_failed_init_step(o, 0, -1, f.none_names[hook]);
  return private_block(o)->csc_record != nullptr ? 1 : kParamNotInTable;
}
int32_t IsAvail_NONE(O* o, int32_t, Parameter_info*) { return None_answer(o, 0); }
int32_t GetEnumParm_NONE(O* o, int32_t, int32_t, int32_t*) { return None_answer(o, 1); }
int32_t SetLParm_NONE(O* o, int32_t, int32_t) { return None_answer(o, 2); }
// The Default set-up (and Zor_V's S155, which answers as it does) has no
// parameters of its own.
int32_t IsAvail_Default(O*, int32_t, Parameter_info*) { return kParamNotInTable; }
int32_t GetEnumParm_Default(O*, int32_t, int32_t, int32_t*) { return kParamNotInTable; }
int32_t SetLParm_Default(O*, int32_t, int32_t) { return kParamNotInTable; }

void Install_setup(O* o, Head_info_hook a, Head_enum_hook e, Head_setl_hook s, int32_t word_335, double setpoint) {
  Camera_private_block* p = private_block(o);
  // Without a record the hook pointers below would be null, and storing through them would crash.
  if (p->csc_record == nullptr) return;
  Set_default_dacs_Skv(o);
  // The clearing must come before the next line, which fills element 2 again.
  for (int32_t& w : p->sensor_setup) w = 0;
  p->sensor_setup[2] = word_335;
  p->temp_setpoint = p->temp_default_setpoint = setpoint;
  p->analog_gains = 2;
  p->option_mask = 1;
  *Hook_is_avail(o) = a;
  *Hook_get_enum(o) = e;
  *Hook_set_lparm(o) = s;
}

// ---- Shared parameter rows --------------------------------------------------------------------
bool Describe_60(O* o, int32_t, Parameter_info* i) {
  // Parameter 60 can reach past the light-sensitive rows: 1024 rows with 4 and 6 dummy rows and
  // param59 = 0 give 1034.
  i->maximum = o->sensor_rows + o->row_predummy + o->row_postdummy + o->param59;
  return true;
}
bool Describe_61(O* o, int32_t, Parameter_info* i) {
  i->maximum = i->default_value = o->sensor_rows;
  return true;
}
bool Describe_85(O* o, int32_t, Parameter_info* i) {
  i->count = Count_options(o);
  i->maximum = i->count;
  return true;
}
bool Item_85(O* o, int32_t index, int32_t* value) {
  // A negative code means there is no option at this index; *value is then left as it was.
  const int32_t v = Get_option_code(o, index);
  if (v < 0) return false;
  *value = v;
  return true;
}
int32_t Set_89(O* o, int32_t v) {
  // Any value but 0 and 1 is answered with 2 and not stored.
  if (v != 0 && v != 1) return 2;
  o->param89 = v;
  return 1;
}
bool Describe_95(O* o, int32_t, Parameter_info* i) {
  Camera_private_block* p = private_block(o);
  // The rate list may not have been built yet when the parameter is first described, so it is
  // built here on demand. Without it the count below would be 0 and the parameter refused.
  if (o->speed_mask == 0 && p->build_adc_speed_list != nullptr) {
    p->build_adc_speed_list(o);
    o->Hw_update_mask |= 0x5000;
  }
  // Room for one code per bit of the 32-bit mask.
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  if (n == 0) return false;
  i->count = n;
  // The last code of the list is the fastest rate: Build_adc_speed_list_Skv stores n - 1 as the
  // position when it picks the fastest one.
  i->default_value = codes[n - 1];
  return true;
}
bool Item_95(O* o, int32_t index, int32_t* value) {
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  if (index < 0 || index >= n) return false;
  *value = codes[index];
  return true;
}
bool Describe_98(O* o, int32_t, Parameter_info* i) {
  // Element 3 is the row count with dummies that Setup_sensor_Skv stores. The same number is the
  // default of a clean.
  i->maximum = i->default_value = private_block(o)->readout_setup[3];
  return true;
}
// Parameter 329 and 545: the intrapixel routine of the low half of private
// word 92 (1 to 3 hold the same time).
double Routine_time(O* o) {
  // The low half is taken as a signed 16-bit slot number. Both scan builders' families start with
  // 1 here, and the readout builder writes 1 again.
  const int32_t k = static_cast<int16_t>(private_block(o)->family_readout_value & 0xFFFF);
  return Intrapixel_slot_time(o, k);
}
bool Describe_329(O* o, int32_t, Parameter_info* i) {
  i->current = Routine_time(o);
  return true;
}
// Slot times are in microseconds. Adding 0.5 before the cast rounds to the nearest nanosecond:
// 1.2346 gives 1234.6 + 0.5, cut to 1235.
int32_t Nanoseconds_545(O* o) { return static_cast<int32_t>(Routine_time(o) * 1000.0 + 0.5); }
bool Describe_545(O* o, int32_t, Parameter_info* i) {
  // The range comes from slot 3 and the current value from the routine in use. They agree while
  // that routine is 1 to 3, as these slots share one time.
  i->minimum = i->maximum = i->default_value = static_cast<int32_t>(Intrapixel_slot_time(o, 3) * 1000.0 + 0.5);
  i->current = Nanoseconds_545(o);
  return true;
}
bool Describe_547(O* o, int32_t, Parameter_info* i) {
  i->default_value = get_byte(o, kBVClockDefault);
  return true;
}
// Rows 330 and 351 use this and Refuse_set: the description is refused, and setting answers 0 for
// any value.
bool Refuse(O*, int32_t, Parameter_info*) { return false; }
int32_t Refuse_set(O*, int32_t) { return 0; }
constexpr int32_t kItems96[] = {8, 9};

// The family's own table is walked before this one, so a family row with the same code wins.
// Setting 95 goes through the object's slot instead of a direct call, so a family that replaces
// the slot is respected.
const Param_row kShared[] = {
    {.code = 60, .place = Obj(kWParam60), .count = 1, .type = kValueTypeCount, .minimum = 1, .default_value = 1,
     .increment = 1, .access = 1, .describe = Describe_60, .get_long = true},
    {.code = 61, .place = Obj(kWParam61), .count = 1, .type = kValueTypeCount, .minimum = 1, .increment = 1,
     .access = 1, .describe = Describe_61, .get_long = true},
    {.code = 85, .place = Obj(kWSensorMode), .count = 1, .type = kValueTypeEnum, .default_value = 1, .increment = 1,
     .access = 2, .describe = Describe_85, .item_fn = Item_85, .get_long = true},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .maximum = 1, .default_value = 1,
     .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_89},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_95, .item_fn = Item_95, .get_long = true, .set = Set_kind::Fn,
     .set_fn = [](O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_speed, v); }},
    {.code = 96, .place = Obj(kWAdConverter), .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kItems96), .get_long = true},
    {.code = 98, .place = Obj(kWParam98), .count = 1, .type = kValueTypeLong, .minimum = 1, .increment = 1,
     .access = 1, .describe = Describe_98, .get_long = true},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = Routine_time},
    {.code = 330, .count = 1, .describe = Refuse, .set = Set_kind::Fn, .set_fn = Refuse_set},
    {.code = 351, .count = 1, .describe = Refuse, .set = Set_kind::Fn, .set_fn = Refuse_set},
    {.code = 545, .count = 1, .type = kValueTypeCount, .access = 1, .describe = Describe_545, .get_fn = Nanoseconds_545},
    {.code = 547, .place = ObjB(kBVClockCurrent), .count = 1, .type = kValueTypeCount, .increment = 1, .access = 1,
     .describe = Describe_547, .get_long = true},
};
constexpr Table kSharedTable = Table_of(kShared);

// ---- Intrapixel --------------------------------------------------------------------------
void Set_half(O* o, int byte, int16_t v) { std::memcpy(private_bytes(o) + byte, &v, 2); }
// Copied with memcpy because the private bytes are not an int16_t array. The result is signed:
// 0xFFFF reads as -1.
int16_t Half(const O* o, int byte) {
  int16_t v;
  std::memcpy(&v, private_bytes(const_cast<O*>(o)) + byte, 2);
  return v;
}

}  // namespace

// ---- Rows ------------------------------------------------------------------------------------

const Skv_type* Skv_type_of(int32_t type) {
  for (const Skv_type& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

const Skv_family* Skv_family_of(const O* o) {
  const Skv_type* t = Skv_type_of(o->controller_type);
  // An unknown type is given the Oskavel-LN row, so callers get a usable family in any case. Use
  // Skv_type_of to find out whether the type is known.
  return t != nullptr ? t->family : &kSkvLNFamily;
}

uint32_t* Skv_csc_word(O* o, int32_t word) {
  auto* r = static_cast<uint32_t*>(private_block(o)->csc_record);
  // The bound is the family's own record size, since the two layouts differ. Callers take null as
  // "no record or no such word".
  if (r == nullptr || word < 0 || word >= Family(o).csc_words) return nullptr;
  return r + word;
}

int32_t Skv_rate_position(O* o) {
  const uint32_t* w = Skv_csc_word(o, Family(o).csc_rate_word);
  return w != nullptr ? static_cast<int32_t>(*w) : 0;
}

int32_t Skv_vertical_prescaler(O* o) {
  // At least 1, so that the upper bound of the clamp is not below its lower one, which std::clamp
  // does not allow.
  const int32_t n = std::max(Family(o).prescalers, 1);
  // Element 0 is not a rate's prescaler, hence the 1 +. With 2 filled prescalers, position 0 uses
  // element 1 and position 5 is held at element 2.
  return private_block(o)->prescalers[1 + std::clamp(Skv_rate_position(o), 0, n - 1)];
}

// ---- Records ---------------------------------------------------------------------------------

// Neither family has an exposure-clean page: its bit is cleared.
int32_t Step_no_page(O*) { return 1; }

// sensor_rows must be set before this call, because parameter 61 is taken from it.
void Set_defaults_Skv(O* o, int32_t rate, uint8_t byte_28164) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  // Both speed words and controller_speed start at the same rate; the rate list later replaces
  // controller_speed with the fastest rate found.
  set_word(o, kWSpeedWordB, rate);
  set_word(o, kWSpeedWordA, rate);
  o->controller_speed = rate;
  o->expoTUnit = 2;
  o->exposuretime_setting = 33.0;
  o->exposure_ms = 33;
  o->cleanscans = 1;
  o->param60 = 1;
  o->param61 = o->sensor_rows;
  o->timing_mode = 3;
  o->shutter_compensation = 0.0;
  // A first value: Apply_temperature_range_Skv writes this byte again from the row of the range
  // flag.
  set_byte(o, kBParam547Default, byte_28164);
  set_byte(o, kBVClockCurrent, 0);
  p->readout_constants[0] = 30;
  p->readout_constants[1] = 30;
  p->readout_constants[2] = 190;
  p->family_readout_value = 1;
  p->family_readout[0] = 1;
  p->family_readout[1] = 0;
  p->scan_paging = 1;
  // This is the byte the readout builder reads as "no line start": at 1, a first band with no rows
  // before it gets no extra line.
  set_private_byte(o, 238, 1);
  set_private_byte(o, 245, 0);
  p->pbc_mode = 0;
  set_private_word(o, 63, 0);
  for (int32_t& c : p->pbc_counts) c = 0;
  p->trigger_flag_b = 1;
  p->shutter_comp_520 = 0;
  p->shutter_comp_194 = 0;
  p->bnc_selection = 8;
  p->bnc_invert = 0;
}

// Allocates the zeroed record, fills in the object's hooks, then sets the update mask, the default
// DACs and the NONE hooks. Free_csc_record_Skv releases the record.
int32_t Create_csc_record_Skv(O* o) {
  Camera_private_block* p = private_block(o);
  const Skv_family& f = Family(o);
  void* r = Alloc_memory(static_cast<size_t>(f.csc_words) * 4);
  // Zeroing leaves the rate position at 0 and the three option hooks null until a set-up installs
  // them.
  if (r != nullptr) std::memset(r, 0, static_cast<size_t>(f.csc_words) * 4);
  p->csc_record = r;
  p->gain_offset_index = 0;
  // Row-shift blocks pass all their rows in one hardware loop of one shift
  // and a skip line: a clean program of the whole sensor fits its page.
  Scan_readout_block* rb = Readout_block(o);
  rb->repeat_group_size = 1;
  rb->repeat_group_count = 0x7FFF;
  set_byte(o, kBVClockDefault, 0);
  set_byte(o, kBVClockCurrent, 0);
  p->free_csc_record = &Free_csc_record_Skv;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Skv;
  p->add_csc_updates = &Add_csc_updates_Skv;
  p->build_adc_speed_list = &Build_adc_speed_list_Skv;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Skv;
  p->is_avail = &IsAvail_Skv;
  p->get_enum_parm = &GetEnumParm_Skv;
  p->set_dparm = &Answer_4_setd_Skv;
  p->set_lparm = &SetLParm_Skv;
  p->get_dparm = &Answer_4_getd_Skv;
  p->get_lparm = &Answer_4_getl_Skv;
  p->get_transfer_rows = &Get_transfer_rows_Skv;
  p->load_nvram_tables = &Load_nvram_tables_Skv;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Skv);
  set_slot(o, kSet_controller_ad_converter, &Set_ad_converter_8_or_9);
  // Checked after the hooks are in place, so even a failed creation leaves the object with its
  // methods; they test for a missing record themselves.
  if (r == nullptr) return 0;
  *static_cast<uint32_t*>(r) = f.csc_all;
  Set_default_dacs_Skv(o);
  Install_option_NONE_Skv(o);
  return 1;
}

void Set_default_dacs_Skv(O* o) {
  const Skv_family& f = Family(o);
  // Each 16-bit default takes up a full 32-bit record word. Without a record nothing is written.
  for (int32_t i = 0; i < 8; ++i)
    if (uint32_t* w = Skv_csc_word(o, f.csc_dac_word + i)) *w = f.default_dacs[i];
}

void Install_option_NONE_Skv(O* o) {
  Install_setup(o, IsAvail_NONE, GetEnumParm_NONE, SetLParm_NONE, 0, -20.0);
}

void Install_options_Default_Skv(O* o) {
  Install_setup(o, IsAvail_Default, GetEnumParm_Default, SetLParm_Default, 512, 0.0);
}

void Free_csc_record_Skv(O* o) {
  Camera_private_block* p = private_block(o);
  // The pointer is cleared after the release, so a second call finds nothing to free and the
  // routines that need the record answer as without one.
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  p->csc_record = nullptr;
}

int32_t Mark_all_csc_updates_Skv(O* o) {
  // The mask is assigned here and not ORed, so bits outside the family's full set are dropped.
  uint32_t* m = Csc_mask(o);
  if (m == nullptr) return 0;
  *m = Family(o).csc_all;
  return 1;
}

int32_t Add_csc_updates_Skv(O* o, uint32_t bits) {
  uint32_t* m = Csc_mask(o);
  if (m == nullptr) return 0;
  *m |= bits;
  return 1;
}

int32_t Mark_csc_updates_by_param_Skv(O* o, int32_t code) {
  // Only a new sensor mode (85) or rate (95) touches the CSC registers. Other codes answer 1
  // without marking anything.
  if (code == 85 || code == 95) return Add_csc_updates_Skv(o, Family(o).csc_list_marks);
  return 1;
}

// Dummy rows are not transferred, so they are left out of this count.
int32_t Get_transfer_rows_Skv(O* o) { return o->sensor_rows + o->param59; }

int32_t Load_nvram_tables_Skv(O* o, uint32_t flags) {
  // The answer tells whether the request was for this table, not whether the load worked: 1 is
  // given even when the table is missing.
  if ((flags & kDacTableFlag) == 0) return 0;
  // The later steps fail on their own when the table is missing.
  Load_nvram_tables_Common(o, kDacTableFlag);
  return 1;
}

// ---- Opening -------------------------------------------------------------------------------

void Apply_temperature_range_Skv(O* o, bool range_bit) {
  const Skv_type* t = Skv_type_of(o->controller_type);
  // A type without a row keeps the temperature values it has; the Oskavel-LN fallback of
  // Skv_family_of is not used here.
  if (t == nullptr) return;
  // For type 34 a clear range bit gives 0.05 per count and a lowest setpoint of -179.5, a set bit
  // 0.055 and -200.0.
  const Skv_temperature_row& r = t->temperature[range_bit ? 1 : 0];
  Camera_private_block* p = private_block(o);
  set_byte(o, kBParam547Default, r.byte_28164);
  p->temp_step = r.per_count;
  p->temp_reference = 25.0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = r.setpoint_min;
  p->temp_count_4095 = r.count_4095;
}

// ---- Sensor and rates ------------------------------------------------------------------------

int32_t Set_sensor_type_Skv(O* o, int32_t chip) { return Set_sensor_type_Family(o, chip); }

void Setup_sensor_Skv(O* o) {
  Camera_private_block* p = private_block(o);
  // The full row count with dummies, for instance 1024 + 4 + 6 = 1034. It is stored first because
  // the clean rows and parameter 61 below are copied from it.
  p->readout_setup[3] = o->sensor_rows + o->row_predummy + o->row_postdummy;
  o->param98 = p->readout_setup[3];
  o->param60 = 1;
  o->param61 = p->readout_setup[3];
  const Skv_family& f = Family(o);
  if (f.install_sensor_options != nullptr) f.install_sensor_options(o);
  else Install_options_Default_Skv(o);
  // Comes last and needs the record, which holds the rate position. The list also depends on the
  // sensor type, so it is rebuilt with each sensor set-up.
  if (p->csc_record != nullptr) Build_adc_speed_list_Skv(o);
}

int32_t Read_adc_rates_register_Skv(O* o, int32_t) {
  // The port kind is ignored: the register address comes from the family row.
  return Read_camera_register(Family(o).rate_register, 0xFFFF, Head_port(o));
}

// Finds the mask of allowed rates, selects the fastest and marks the steps that must run again.
// Answers 0 without a port, a record or any rate.
int32_t Build_adc_speed_list_Skv(O* o) {
  const Skv_family& f = Family(o);
  uint32_t* position = Skv_csc_word(o, f.csc_rate_word);
  if (Head_port(o) == nullptr || position == nullptr) return 0;
  uint32_t mask;
  // The demo interface's rates stand for every sensor.
  if (f.demo_rates != 0 && o->interface_type == kInterfaceDemo) {
    mask = f.demo_rates;
  } else if (f.readout.sensor_exception && o->sensor_type == kIntegrationSensor) {
    // Sensor 180 takes its rates from the data table by type and sensor, not from the camera's
    // register.
    mask = Get_dat_adc_speeds(o->controller_type, kIntegrationSensor, 0);
  } else {
    const int32_t word = Read_adc_rates_register(o, 0);
    // A negative word is a failed read. It must not be decoded as a register value, so it counts
    // as no rates.
    mask = word < 0 ? 0 : Rate_mask_from_register(static_cast<uint32_t>(word), f.rates);
  }
  const int32_t n = List_adc_rates(mask, nullptr);
  // Leaves before anything is stored, so an earlier list and rate survive a failed read.
  if (n == 0) return 0;
  o->speed_mask = static_cast<int32_t>(mask);
  o->controller_speed = Fastest_adc_rate(mask);
  *position = static_cast<uint32_t>(n - 1);
  o->Hw_update_mask |= kHwListMarks;
  Add_csc_updates_Skv(o, f.csc_list_marks);
  return 1;
}

int32_t Set_controller_speed_Skv(O* o, int32_t code) {
  const Skv_family& f = Family(o);
  uint32_t* position = Skv_csc_word(o, f.csc_rate_word);
  // The answer is this call's: a status word left from an earlier refusal
  // does not fail a valid change.
  bool refused = position == nullptr;
  // A rate can be set before a list exists; the list is then built first, which also selects the
  // fastest rate until the code asked for is applied below.
  if (!refused && o->speed_mask == 0) refused = Build_adc_speed_list_Skv(o) == 0;
  const int32_t at = refused ? -1 : Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code);
  // A code that is not in the list sets the status and leaves the rate as it is.
  if (at < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Setting the rate already in use marks nothing, so no register is written again for it.
  if (code != o->controller_speed) {
    o->controller_speed = code;
    *position = static_cast<uint32_t>(at);
    o->Hw_update_mask |= kHwSpeedMarks;
    // The readout program is marked too, so the ROI step builds it again for the new rate.
    o->Readout_update_mask |= kRoRoi;
    Add_csc_updates_Skv(o, f.csc_list_marks);
  }
  return 1;
}

// ---- Option hooks and shared parameters --------------------------------------------------------

int32_t IsAvail_Skv(O* o, int32_t code, Parameter_info* info) {
  // The hook lives inside the record, so the record is tested before the hook is read. A hook that
  // is null answers like an unknown parameter.
  Head_info_hook* h = private_block(o)->csc_record != nullptr ? Hook_is_avail(o) : nullptr;
  return h != nullptr && *h != nullptr ? (*h)(o, code, info) : kParamNotInTable;
}
int32_t GetEnumParm_Skv(O* o, int32_t code, int32_t index, int32_t* value) {
  Head_enum_hook* h = private_block(o)->csc_record != nullptr ? Hook_get_enum(o) : nullptr;
  return h != nullptr && *h != nullptr ? (*h)(o, code, index, value) : kParamNotInTable;
}
int32_t SetLParm_Skv(O* o, int32_t code, int32_t value) {
  Head_setl_hook* h = private_block(o)->csc_record != nullptr ? Hook_set_lparm(o) : nullptr;
  return h != nullptr && *h != nullptr ? (*h)(o, code, value) : kParamNotInTable;
}
int32_t Answer_4_getl_Skv(O*, int32_t, int32_t*) { return kParamNotInTable; }
int32_t Answer_4_getd_Skv(O*, int32_t, double*) { return kParamNotInTable; }
int32_t Answer_4_setd_Skv(O*, int32_t, double) { return kParamNotInTable; }

param_table::Table Skv_shared_parameter_table() { return kSharedTable; }
int32_t Own_set_long_Skv(O* o, int32_t code, int32_t value) { return Set_long(kSharedTable, o, code, value); }
int32_t Own_get_long_Skv(O* o, int32_t code, int32_t* value) { return Get_long(kSharedTable, o, code, value); }
int32_t Own_get_double_Skv(O* o, int32_t code, double* value) { return Get_double(kSharedTable, o, code, value); }
int32_t Own_info_Skv(O* o, int32_t code, Parameter_info* info) { return Info(kSharedTable, o, code, info); }
int32_t Own_enum_Skv(O* o, int32_t code, int32_t index, int32_t* value) {
  return Enum_item(kSharedTable, o, code, index, value);
}

// ---- CSC writers -----------------------------------------------------------------------------

int32_t Write_dac_words_Skv(O* o, const uint16_t* group3_entry) {
  const Skv_family& f = Family(o);
  // Testing the first DAC word is enough to know that the record exists before the loops below
  // dereference its words.
  if (Skv_csc_word(o, f.csc_dac_word) == nullptr) return 0;
  if (group3_entry != nullptr) {
    // The entry must hold eight words. They go into the record first, so the record shows what is
    // sent to the camera.
    for (int32_t i = 0; i < 8; ++i) *Skv_csc_word(o, f.csc_dac_word + i) = group3_entry[i];
  } else {
    Set_default_dacs_Skv(o);
  }
  int32_t result = 1;
  // All eight words go to the same register, one after the other, so their order is their address.
  // The first failed write stops the run.
  for (int32_t i = 0; i < 8 && result != 0; ++i)
    result = Write_camera_register(f.dac_register, *Skv_csc_word(o, f.csc_dac_word + i), Head_port(o));
  return result;
}

int32_t Update_vprscl_Skv(O* o) {
  // The value follows the rate position, so it has to be written again after a rate change and
  // after a new intrapixel program has filled the prescalers.
  return Write_camera_register(Family(o).vprscl_register, static_cast<uint32_t>(Skv_vertical_prescaler(o)),
                               Head_port(o));
}

int32_t Load_gain_offset_block_Skv(O* o, int32_t g1, int32_t g2, int32_t* failure) {
  const Camera_private_block* p = private_block(o);
  const Skv_family& f = Family(o);
  // Stores the code and returns 0, so "return fail(n)" does both in one step.
  auto fail = [failure](int32_t code) {
    if (failure != nullptr) *failure = code;
    return 0;
  };
  if (failure != nullptr) *failure = 0;
  if (p->dac_groups[0] == nullptr || p->dac_groups[1] == nullptr) return fail(1);
  if (g1 < 0 || g2 < 0) return fail(6);
  const int32_t n2 = p->dac_entry_sizes[1];
  // Both entries are looked up before the first write, so a bad position cannot leave the
  // converter half loaded.
  const uint16_t* a = Dac_group_entries(o, 1, g1, 2);
  const uint16_t* b = Dac_group_entries(o, 2, g2, n2);
  // Entries outside their groups: nothing is written.
  if (a == nullptr || b == nullptr) return fail(6);
  Physical_port* port = Head_port(o);
  // A failure here returns without the closing strobe, because the block has not been opened yet.
  // The offset is not written if the gain failed.
  if (Write_camera_register(kRegAdcGain, a[0], port) == 0 || Write_camera_register(kRegAdcOffset, a[1], port) == 0)
    return fail(5);
  // 129 then 128 opens the block; 129 then 0 closes it below.
  bool ok = Write_camera_register(f.strobe_register, 129, port) != 0 &&
            Write_camera_register(f.strobe_register, 128, port) != 0;
  // Every word goes to the one data register, so order matters and the run stops at the first
  // failure.
  for (int32_t i = 0; i < n2 && ok; ++i) ok = Write_camera_register(kRegGainOffsetData, b[i], port) != 0;
  // The block is closed whether or not it was complete.
  const bool closed =
      Write_camera_register(f.strobe_register, 129, port) != 0 && Write_camera_register(f.strobe_register, 0, port) != 0;
  // An incomplete block is reported before a failed close, so code 4 means that all data words
  // were written.
  if (!ok) return fail(5);
  if (!closed) return fail(4);
  return 1;
}

// ---- Intrapixel program -----------------------------------------------------------------------

int32_t Program_intrapixel_Skv(O* o) {
  // Gets the program from NVRAM or builds it from the data file, stores its summary and times,
  // then sends it block by block. On failure the status is set and 0 returned; the buffer is freed
  // on each way out.
  Camera_private_block* p = private_block(o);
  const Skv_family& f = Family(o);
  const int32_t bytes = f.intrapixel_words * 2;
  auto* code = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(bytes)));
  if (code == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memset(code, 0, static_cast<size_t>(bytes));
  // The first two summary halves are preset to -1 and 0 and copied into the local summary below as
  // input to the pattern routines.
  Set_half(o, kPByteSummary, -1);
  Set_half(o, kPByteSummary + 2, 0);
  Set_half(o, kPByteSummaryScratch, 0);
  uint16_t summary[BRISK_SUMMARY_WORDS] = {};
  uint16_t record[BRISK_STATE_COUNT_WORDS] = {};
  std::memcpy(summary, private_bytes(o) + kPByteSummary, 4);
  const bool from_nvram = p->intrapixel_source == kIntrapixelFromNvram;
  int32_t ok;
  if (from_nvram) {
    ok = Get_intrapixel_code_from_nvram(o, code, bytes, summary, record);
  } else {
    // Brisk32 writes at most its platform buffer: a smaller family buffer
    // takes the program through one of that size.
    uint16_t full[BRISK_PLATFORM_CODE_WORDS] = {};
    ok = ZyCM_Define_Intrapixel_Pattern(full, nullptr, o->sensor_type, o->controller_speed, 0, summary, record,
                                        get_byte(o, kBSlot59Byte), get_byte(o, kBSlot57Byte), f.data_file);
    // Copies the smaller of the two sizes. If the family's buffer is the larger one, its rest
    // stays zero from the memset above.
    std::memcpy(code, full, static_cast<size_t>(std::min<int32_t>(bytes, sizeof full)));
  }
  // Summary and record are stored before the result is tested, so they hold what the routine left
  // even when it failed.
  std::memcpy(private_bytes(o) + kPByteSummary, summary, sizeof summary);
  std::memcpy(private_bytes(o) + kPByteRecord, record, kRecordBytes);
  if (ok == 0) {
    Write_intrapixel_failure_log(o);
    o->status = kObjStatusFailure;
    Free_memory(code);
    return 0;
  }
  // The number of blocks, used both for the download and for the listing.
  const int32_t n = Get_intrapixel_mode(o);
  Set_half(o, kPByteIntrapixelHalves, Half(o, kPByteSummary));
  Set_half(o, kPByteIntrapixelHalves + 2, Half(o, kPByteSummary + 2));
  p->prescalers[0] = 1;
  // The prescalers are halves two bytes apart in the summary and fill elements 1 and up, four at
  // most. Skv_vertical_prescaler counts on this offset of one.
  for (int32_t i = 0; i < f.prescalers && i < 4; ++i) p->prescalers[1 + i] = Half(o, f.prescaler_byte + 2 * i);
  // Must follow the prescalers just filled: the time table is built with the one of the current
  // rate.
  Build_intrapixel_times_Skv(o, record);
  char name[64];
  Skv_listing_name(o, "_ProgrammedIntrpx.txt", name, sizeof name);
  FILE* listing = Open_diag_log_file(o, name);
  if (listing != nullptr) Write_intrapixel_log_header(o, listing);
  // Every block is checked against the buffer and the stride first.
  ok = Download_intrapixel_blocks(o, code, bytes, n, f.intrapixel_stride, nullptr);
  // The listing steps by the lengths found in the code itself, so it is written only after the
  // download has accepted them.
  if (ok != 0 && listing != nullptr) {
    // A block is a length word followed by that many code words. With lengths 5 and 8 the blocks
    // start at 0 and 6, and the next would start at 15. Block i is listed at address i times the
    // stride.
    for (int32_t i = 0, at = 0; i < n; at += 1 + code[at], ++i)
      Write_intrapixel_code_dump(listing, i, i * f.intrapixel_stride, code + at + 1, code[at]);
  }
  Close_diag_log_file(listing);
  Free_memory(code);
  if (ok == 0) o->status = kObjStatusFailure;
  return ok;
}

void Build_intrapixel_times_Skv(O* o, const void* record) {
  if (record == nullptr) return;
  const Skv_family& f = Family(o);
  const Time_slots slots = f.slots();
  // Fills the slot times that Intrapixel_slot_time reads, so the listing below and parameters 329
  // and 545 show the new program.
  Build_time_table(o, record, slots, Skv_vertical_prescaler(o));
  const char* names[64];
  double times[64];
  // The arrays hold 64 entries; the families have 37 and 38 slots, so nothing is cut.
  const int32_t n = std::min<int32_t>(slots.count, 64);
  for (int32_t i = 0; i < n; ++i) {
    names[i] = slots.slots[i].name;
    times[i] = Intrapixel_slot_time(o, i);
  }
  // Oskavel-LN keeps its mixed-case name for this one listing.
  char name[64];
  if (o->controller_type == kSkvLNType) std::snprintf(name, sizeof name, "@@SkvLN_PxExTm.txt");
  else Skv_listing_name(o, "_PxExTm.txt", name, sizeof name);
  Write_value_list_file(o, name, names, 40, times, n, "IntraPix Exec Time (usec)");
}

// ---- Listings --------------------------------------------------------------------------------

void Skv_listing_name(const O* o, const char* suffix, char* out, int32_t size) {
  const Skv_type* t = Skv_type_of(o->controller_type);
  // Type 31 with "_PxExTm.txt" gives "@@ZOR_V_PxExTm.txt". An unknown type gets the Oskavel-LN
  // word, and a name too long for the buffer is cut.
  std::snprintf(out, static_cast<size_t>(size), "@@%s%s", t != nullptr ? t->listing_word : "SKVLN", suffix);
}

FILE* Open_gain_offset_listing(O* o, int32_t width) {
  char name[64];
  Skv_listing_name(o, "_Current_GainOffsetValues.txt", name, sizeof name);
  // Opened with "w", so each listing replaces the one before. The caller owns the file and must
  // close it.
  FILE* f = Open_app_file(name, "w");
  if (f == nullptr) return nullptr;
  Write_report_header(f, name, width, 0);
  Write_sensor_mode_block(o, f, 1, 1, width);
  return f;
}

void Print_entry_words(FILE* f, O* o, int32_t group, int32_t entry, int32_t entry_size, int32_t from, int32_t n) {
  for (int32_t i = from; i < from + n; ++i) {
    // A start below 0 is possible: the last three words of a 2-word entry begin at -1. Such words
    // are skipped without ending the loop.
    if (i < 0 || i >= entry_size) continue;
    // Looked up one word at a time, so an entry that runs past its group still prints the words
    // inside it.
    const uint16_t* w = Dac_group_entries(o, group, entry + i, 1);
    if (w != nullptr) std::fprintf(f, " %04X", *w);
  }
}

