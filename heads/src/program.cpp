// The programming frame every camera head fills with its step list, the base
// steps, the parameter dispatch of the family slots and the scan-page
// dispatcher over the family table.
#include <cstring>

#include "diag/diag_heads.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

constexpr int32_t kReadoutHorizontalLimit = 0xC0000;
constexpr int32_t kReadoutVerticalLimitPaged = 4096;
constexpr int32_t kReadoutVerticalLimit = 3072;
constexpr int32_t kCleanHorizontalLimit = 0x10000;
constexpr int32_t kCleanVerticalLimit = 256;
// A handler that answers 4 passes the request on; the parameter chains below take a different
// answer, 0 included, as final.
constexpr int32_t kNotHandled = 4;
constexpr int32_t kParamSetpoint = 139;
constexpr int32_t kParam272 = 272;

// The mask a step belongs to (null: an extension mask without the record).
uint32_t* Mask_of(O* o, Update_mask m) {
  // The block behind ext_record is used directly as the mask word, so a null record gives a null
  // mask and the frame skips the step.
  if (m == Update_mask::Extension) return static_cast<uint32_t*>(private_block(o)->ext_record);
  return m == Update_mask::Hardware ? &o->Hw_update_mask : &o->Readout_update_mask;
}

// The builder call takes no scan kind argument, so the kind has to be set on the object first. The
// four clean steps differ only in that kind.
int32_t Clean_step(O* o, uint8_t kind) {
  Set_scan_kind(o, kind);
  return Build_and_download_scan_program(o, kCleanHorizontalLimit, kCleanVerticalLimit);
}

// Both ends belong to the range: 180 and 185 are diagnostic codes, 186 is not.
bool Is_diag_code(int32_t code) { return code >= 180 && code <= 185; }

}  // namespace

// ---- Base steps ----------------------------------------------------------------------------

int32_t Step_adc_speed(O* o) { return Write_adc_rate_divider(o->controller_speed, 0, 0, Head_port(o)); }
int32_t Step_intrapixel(O* o) { return Program_intrapixel_by_type(o); }
int32_t Step_shutter_comp(O* o) {
  const Camera_private_block* p = private_block(o);
  return Write_shutter_comp_time(p->shutter_comp_520, p->shutter_comp_194, p->shutter_comp_unit, Head_port(o));
}
// Only a scan_paging of exactly 1 gives the larger limit of 4096; other values give 3072.
int32_t Readout_vertical_limit(const O* o) {
  return private_block(o)->scan_paging == 1 ? kReadoutVerticalLimitPaged : kReadoutVerticalLimit;
}
// The frame reads the masks again for each step, so clean steps listed after this one can see the
// bits set here in the same pass. A clean step listed earlier would have to wait for the next
// pass.
int32_t Step_roi(O* o) {
  Set_scan_kind(o, kScanReadout);
  const int32_t result = Build_and_download_scan_program(o, kReadoutHorizontalLimit, Readout_vertical_limit(o));
  // A new readout program needs new clean programs.
  if (result != 0) o->Hw_update_mask |= kHwCleanPatterns;
  return result;
}
int32_t Step_pre_clean(O* o) { return Clean_step(o, kScanPreClean); }
int32_t Step_clean(O* o) { return Clean_step(o, kScanClean); }
int32_t Step_cont_clean(O* o) { return Clean_step(o, kScanContClean); }
int32_t Step_expo_clean(O* o) { return Clean_step(o, kScanExpoClean); }
int32_t Step_exposure(O* o) { return Update_exposure(o); }
int32_t Step_cleans(O* o) { return Write_cleans_count(o->cleanscans, Head_port(o)); }
int32_t Step_timing_mode(O* o) { return Update_timing_mode_Common(o); }
int32_t Step_frame_count(O* o) { return Write_frame_count(o->frame_count166, Head_port(o)); }
int32_t Step_temperature(O* o) { return Set_temperature_Common(o, private_block(o)->temp_setpoint); }
int32_t Step_fan(O* o) { return Write_fan_control(private_block(o)->fan_mode, Head_port(o)); }
int32_t Step_bnc_logic_out(O* o) { return Update_bnc_logic_out(o); }
// The Log_value functions supply the number logged when a step fails. A step without such a
// function logs its whole update mask instead.
int32_t Log_value_rate(O* o) { return o->controller_speed; }
int32_t Log_value_cleans(O* o) { return o->cleanscans; }
int32_t Log_value_frames(O* o) { return o->frame_count166; }
int32_t Log_value_none(O*) { return -1; }

// ---- The frame -----------------------------------------------------------------------------

int32_t Program_controller_Common(O* o) {
  Camera_private_block* p = private_block(o);
  const Head_family_row* row = Head_family_of(o);
  const Program_steps steps = row != nullptr ? row->program : Base_program_steps();
  // The flag is read once, before programming starts, because it decides both what is marked now
  // and whether the run control register is written at the end.
  const int32_t configured = Read_configured_flag(Head_port(o));
  // A head that does not report itself configured holds none of the earlier settings for certain,
  // so everything is marked for programming. A failed flag read counts as 0 and leads here too.
  if (configured == 0) Mark_all_updates_by_type(o);
  // From here to the matching leave call there must be no early return, or the guard count would
  // stay raised. Failures are therefore gathered in all_ok.
  Guard_hardware_update(&p->guard_count, kGuardEnter, Head_port(o));
  bool all_ok = true;
  // The same runner serves the main list and the after_csc list. Since all_ok is captured by
  // reference, a failure in the first list, or in the CSC update, also counts for the second.
  const auto run = [&](const Program_steps& list) {
    for (int32_t i = 0; i < list.count; ++i) {
      const Program_step& s = list.steps[i];
      uint32_t* mask = Mask_of(o, s.mask);
      // One matching bit is enough to make a step due. With bits 0x6 and a mask of 0x2 the step
      // runs, and success clears both bits. A null enabled hook means the step is enabled.
      if (mask == nullptr || (*mask & s.bits) == 0 || (s.enabled != nullptr && !s.enabled(o))) continue;
      // This test comes after the skip test, so the list stops at the first due step that follows
      // a failure. Families without stop_after_failure go on and try the remaining steps.
      if (!all_ok && row != nullptr && row->stop_after_failure) break;
      // Steps answer non-zero for success. Bits are cleared only then, so a failed step stays due
      // for the next call.
      if (s.apply(o) != 0) {
        *mask &= ~s.bits;
      } else {
        all_ok = false;
        const int32_t value = s.logged_value != nullptr ? s.logged_value(o) : static_cast<int32_t>(*mask);
        // A step may log a different bit from the ones it clears; a logged_bit of 0 means its own
        // bits are logged.
        Log_failed_init_step(o, s.logged_bit != 0 ? s.logged_bit : s.bits, value, s.name);
      }
    }
  };
  run(steps);
  // This hook runs even when a step has failed, and it has no result that could change the
  // outcome.
  if (row != nullptr && row->after_steps != nullptr) row->after_steps(o);
  // The CSC update is called whatever the steps answered. The csc_result_ignored flag only keeps
  // its failure out of all_ok; it does not suppress the call.
  if (p->update_csc != nullptr && p->update_csc(o) == 0 && !(row != nullptr && row->csc_result_ignored))
    all_ok = false;
  if (row != nullptr) run(row->after_csc);
  // The guard is left before the result is examined, so failed passes release it too.
  Guard_hardware_update(&p->guard_count, kGuardLeave, Head_port(o));
  if (!all_ok) return 0;
  o->status |= static_cast<int32_t>(kObjStatusProgrammed);
  // Command 0 with the configured argument set writes 0x20, the bit Read_configured_flag tests. It
  // is written only after full success, so a failed first pass marks everything again next time.
  if (configured == 0) Write_run_control(0, 1, Head_port(o));
  return 1;
}

namespace {
// A hook may answer 1 without filling its output: the output is cleared
// before the question and given back as it was when nobody answered.
template <typename T, typename F>
int32_t Zero_filled(T* out, F ask) {
  if (out == nullptr) return ask();
  // If the caller's value is 7, an answer of 0 gives 7 back, while an answer of 1 from a hook that
  // wrote nothing leaves 0.
  const T kept = *out;
  *out = T{};
  const int32_t result = ask();
  if (result == 0) *out = kept;
  return result;
}
}  // namespace

// ---- Parameter dispatch of the family slots ----------------------------------------------------

int32_t Set_long_parameter_Family(O* o, int32_t code, int32_t value) {
  Camera_private_block* p = private_block(o);
  Parameter_info info{};
  const int32_t described = call_slot<int32_t>(o, kIsAvail, code, &info);
  // Code 272 may pass without a description. Once it is described it needs read-write access like
  // the other codes.
  if (!(described == 0 && code == kParam272) && info.access != kAccessReadWrite) return 0;
  // The order is installed hook, diagnostic cells or parameter table, the family's own setter,
  // then the common setter. The first answer other than kNotHandled wins, so a hook can override
  // everything behind it.
  int32_t result = p->set_lparm != nullptr ? p->set_lparm(o, code, value) : kNotHandled;
  if (result == kNotHandled) {
    const Head_family_row* row = Head_family_of(o);
    // A diagnostic code such as 183 bypasses the table, but if it comes back unhandled it still
    // reaches the family's own setter and the common one.
    if (Is_diag_code(code)) result = Set_diag_parameter(o, code, value);
    else if (row != nullptr) result = param_table::Set_long(row->params, o, code, value);
    if (result == kNotHandled && row != nullptr && row->own_set_long != nullptr)
      result = row->own_set_long(o, code, value);
    if (result == kNotHandled) result = Set_long_parameter_Common(o, code, value);
  }
  // Only an answer of exactly 1 marks CSC updates, so a refused value causes no new CSC work.
  if (result == 1 && p->mark_csc_updates_by_param != nullptr) p->mark_csc_updates_by_param(o, code);
  return result;
}

int32_t Set_double_parameter_Family(O* o, int32_t code, double value) {
  Camera_private_block* p = private_block(o);
  Parameter_info info{};
  // A code that is not described, or not writable, is refused.
  if (call_slot<int32_t>(o, kIsAvail, code, &info) == 0 || info.access != kAccessReadWrite) return 0;
  int32_t result = p->set_dparm != nullptr ? p->set_dparm(o, code, value) : kNotHandled;
  if (result == kNotHandled) {
    const Head_family_row* row = Head_family_of(o);
    // The setpoint goes through the object's temperature slot instead of the table, so an object
    // with its own slot function keeps control of it.
    if (code == kParamSetpoint) result = call_slot<int32_t>(o, kSet_temperature, value);
    else if (row != nullptr) result = param_table::Set_double(row->params, o, code, value);
    if (result == kNotHandled && row != nullptr && row->own_set_double != nullptr)
      result = row->own_set_double(o, code, value);
    if (result == kNotHandled) result = Set_double_parameter_Common(o, code, value);
  }
  if (result == 1 && p->mark_csc_updates_by_param != nullptr) p->mark_csc_updates_by_param(o, code);
  return result;
}

namespace {
int32_t Get_long_parameter_Chain(O* o, int32_t code, int32_t* value) {
  Camera_private_block* p = private_block(o);
  int32_t result = p->get_lparm != nullptr ? p->get_lparm(o, code, value) : kNotHandled;
  if (result != kNotHandled) return result;
  // Unlike in the setter, the diagnostic answer is final here, even when it is kNotHandled.
  if (Is_diag_code(code)) return Get_diag_parameter(o, code, value);
  const Head_family_row* row = Head_family_of(o);
  // Without a family row the result is still kNotHandled, so the request drops through to the
  // common getter.
  if (row != nullptr) result = param_table::Get_long(row->params, o, code, value);
  if (result == kNotHandled && row != nullptr && row->own_get_long != nullptr) result = row->own_get_long(o, code, value);
  return result != kNotHandled ? result : Get_long_parameter_Common(o, code, value);
}
}  // namespace

int32_t Get_long_parameter_Family(O* o, int32_t code, int32_t* value) {
  // The diagnostic cells answer as they stand (a code nobody keeps leaves the value).
  if (Is_diag_code(code)) return Get_long_parameter_Chain(o, code, value);
  return Zero_filled(value, [&] { return Get_long_parameter_Chain(o, code, value); });
}

namespace {
int32_t Get_double_parameter_Chain(O* o, int32_t code, double* value) {
  Camera_private_block* p = private_block(o);
  int32_t result = p->get_dparm != nullptr ? p->get_dparm(o, code, value) : kNotHandled;
  if (result != kNotHandled) return result;
  // With a null output pointer the setpoint code is not answered here but goes on to the table and
  // the later handlers.
  if (code == kParamSetpoint && value != nullptr) {
    *value = call_slot<double>(o, kGet_temperature_setpoint);
    return 1;
  }
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr) result = param_table::Get_double(row->params, o, code, value);
  if (result == kNotHandled && row != nullptr && row->own_get_double != nullptr)
    result = row->own_get_double(o, code, value);
  return result != kNotHandled ? result : Get_double_parameter_Common(o, code, value);
}
}  // namespace

int32_t Get_double_parameter_Family(O* o, int32_t code, double* value) {
  return Zero_filled(value, [&] { return Get_double_parameter_Chain(o, code, value); });
}

namespace {
// The clearing in this function does not lose the caller's data: Zero_filled has already saved a
// copy and restores it when the answer is 0.
int32_t Get_parameter_info_Chain(O* o, int32_t code, Parameter_info* info) {
  Camera_private_block* p = private_block(o);
  // An option hook may answer without filling anything: the caller gets zeros.
  if (info != nullptr) *info = Parameter_info{};
  int32_t result = p->is_avail != nullptr ? p->is_avail(o, code, info) : kNotHandled;
  if (result != kNotHandled) return result;
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr) result = param_table::Info(row->params, o, code, info);
  if (result == kNotHandled && row != nullptr && row->own_info != nullptr) result = row->own_info(o, code, info);
  return result != kNotHandled ? result : Get_parameter_info_Common(o, code, info);
}
}  // namespace

// On an answer of 0 the caller gets its old description back, so the return value must be checked
// before info is used.
int32_t Get_parameter_info_Family(O* o, int32_t code, Parameter_info* info) {
  return Zero_filled(info, [&] { return Get_parameter_info_Chain(o, code, info); });
}

namespace {
int32_t Get_enum_item_Chain(O* o, int32_t code, int32_t index, int32_t* value) {
  Camera_private_block* p = private_block(o);
  int32_t result = p->get_enum_parm != nullptr ? p->get_enum_parm(o, code, index, value) : kNotHandled;
  if (result != kNotHandled) return result;
  const Head_family_row* row = Head_family_of(o);
  // The table is asked only after the installed hook has declined, and its kNotHandled leads on to
  // the family's own function and then the common one.
  if (row != nullptr) result = param_table::Enum_item(row->params, o, code, index, value);
  if (result == kNotHandled && row != nullptr && row->own_enum != nullptr)
    result = row->own_enum(o, code, index, value);
  return result != kNotHandled ? result : Get_enum_item_Common(o, code, index, value);
}
}  // namespace

// An item is left as the caller gave it when a hook answers without one.
int32_t Get_enum_item_Family(O* o, int32_t code, int32_t index, int32_t* value) {
  return Get_enum_item_Chain(o, code, index, value);
}
