// The generic acquisition setters: counts, clean scans, skips, timing mode,
// exposure time and its unit, and the acquisition mode. A setter checks its
// argument, stores it and marks what Program_controller must apply; a bad
// argument is reported with the setter's own message number, the status
// word becomes 8 and the result 0, and the stored value stays as it was.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "datacollect/kelda.h"

namespace {

using O = Controller_object;

int32_t Reject(O* o, int32_t category, int32_t message) {
  Report_routine_error(o, category, message);
  o->status = kObjStatusInvalidValue;
  return 0;
}

// Stores n in *field when lo <= n <= hi, else reports the message.
int32_t Store_checked(O* o, int32_t* field, int32_t n, int32_t lo, int32_t hi, int32_t message) {
  if (n < lo || n > hi) return Reject(o, kCategoryOutOfRange, message);
  *field = n;
  return 1;
}

constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
constexpr int32_t kMaxSkips = 32767;
constexpr uint32_t kDcFrameCount = 15;

bool Describe(O* o, int32_t code, Parameter_info* info) {
  return call_slot<int32_t>(o, kIsAvail, code, info) != 0;
}

// Acquisition mode codes 1..13 and the stored mode of each.
constexpr int32_t kStoredMode[14] = {-1, 0, 3, 1, 17, 25, 4, 20, 28, 32, 49, 57, 52, 60};
constexpr int32_t kAcqmodeKept19 = 19;

}  // namespace

double Ms_per_unit(int32_t unit) {
  switch (unit) {
    case 1: return 0.001;
    case 2: return 1.0;
    case 3: return 1000.0;
    case 4: return 60000.0;
    case 5: return 3600000.0;
    case 7: return 1e-6;
    case 8: return 1e-9;
    default: return 0.0;
  }
}

int32_t Set_async_sequentials_Generic(O* o, int32_t n) {
  return Store_checked(o, &o->async_sequentials, n, 0, kAny, kMsgSetAsyncSequentials);
}
int32_t Get_async_sequentials_Generic(O* o) { return o->async_sequentials; }

int32_t Set_sequentials_Generic(O* o, int32_t n) {
  if (Store_checked(o, &o->sequentials, n, 1, kAny, kMsgSetSequentials) == 0) return 0;
  if (auto* d = static_cast<Datacollect_object*>(o->datacollect))
    Kelda_SetLongParam(d, kDcFrameCount, static_cast<uint32_t>(n));
  return 1;
}
int32_t Get_sequentials_Generic(O* o) {
  if (o->sequentials <= 0) o->sequentials = 1;
  return o->sequentials;
}

int32_t Set_csequentials_Generic(O* o, int32_t n) {
  return Store_checked(o, &o->csequentials, n, 0, o->sequentials, kMsgSetCsequentials);
}
int32_t Get_csequentials_Generic(O* o) { return o->csequentials; }

int32_t Set_accumuls_Generic(O* o, int32_t n) { return Store_checked(o, &o->accumuls, n, 0, kAny, kMsgSetAccumuls); }
int32_t Get_accumuls_Generic(O* o) { return o->accumuls; }

int32_t Set_caccumuls_Generic(O* o, int32_t n) {
  return Store_checked(o, &o->caccumuls, n, 0, o->accumuls, kMsgSetCaccumuls);
}
int32_t Get_caccumuls_Generic(O* o) { return o->caccumuls; }

// Slot 35: a column number 1 .. sensor_columns; refused quietly.
int32_t Set_parameter_98_Generic(O* o, int32_t n) {
  if (n < 1 || n > o->sensor_columns) return 0;
  o->param98 = n;
  return 1;
}
int32_t Get_parameter_98_Generic(O* o) { return o->param98; }

int32_t Set_cleanscans_Generic(O* o, int32_t n) {
  Parameter_info info;
  if (!Describe(o, kParamCleanscans, &info) || !(n >= info.minimum && n <= info.maximum))
    return Reject(o, kCategoryOutOfRange, kMsgSetCleanscans);
  if (o->cleanscans != n) {
    o->cleanscans = n;
    o->Readout_update_mask |= kUpdateCleanscans;
  }
  return 1;
}
int32_t Get_cleanscans_Generic(O* o) { return o->cleanscans; }
int32_t Get_cleanscans_limit_Generic(O*) { return 255; }

int32_t Set_ccleanscans_Generic(O* o, int32_t n) {
  return Store_checked(o, &o->ccleanscans, n, 0, o->cleanscans, kMsgSetCcleanscans);
}
int32_t Get_ccleanscans_Generic(O* o) { return o->ccleanscans; }

int32_t Set_skips_Generic(O* o, int32_t n) { return Store_checked(o, &o->skips, n, 0, kMaxSkips, kMsgSetSkips); }
int32_t Get_skips_Generic(O* o) { return o->skips; }

int32_t Set_cskips_Generic(O* o, int32_t n) { return Store_checked(o, &o->cskips, n, 0, o->skips, kMsgSetCskips); }
int32_t Get_cskips_Generic(O* o) { return o->cskips; }

int32_t Set_data_mode_flag_Generic(O* o, int32_t flag) {
  o->data_mode_flag = flag;
  return 1;
}
int32_t Get_data_mode_flag_Generic(O* o) { return o->data_mode_flag; }

int32_t Set_timing_mode_Generic(O* o, int32_t mode) {
  if (mode < 1 || mode > 4) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->timing_mode = mode;
  o->Readout_update_mask |= kUpdateTimingMode;
  return 1;
}
int32_t Get_timing_mode_Generic(O* o) { return o->timing_mode; }

int32_t Set_exposuretime_Generic(O* o, double value) {
  Parameter_info info;
  if (!Describe(o, kParamExposureTime, &info)) return 0;
  const double per_unit = Ms_per_unit(o->expoTUnit);
  const double ms = value * per_unit;
  // Parameter 127 is described in seconds; NaN fails every comparison.
  if (per_unit == 0.0 || !(ms >= info.minimum * 1000.0 && ms <= info.maximum * 1000.0))
    return Reject(o, kCategoryOutOfRange, kMsgSetExposuretime);
  if (value != o->exposuretime_setting) {
    o->exposuretime_setting = value;
    // Whole milliseconds, truncated; a millionth of a millisecond is added
    // first so that a product that binary fractions put just below a whole
    // number (5e6 ns, 83886.075 s) is not cut to the number below.
    const double whole = std::trunc(ms + (ms >= 0.0 ? 1e-6 : -1e-6));
    o->exposure_ms = whole >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                     : whole <= -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                              : static_cast<int32_t>(whole);
    o->Readout_update_mask |= kUpdateExposure;
  }
  return 1;
}

double Get_exposuretime_setting_Generic(O* o) { return o->exposuretime_setting; }

double Get_exposuretime_Generic(O* o) {
  const double ms = o->exposure_ms;
  switch (o->expoTUnit) {
    case 3: return ms / 1000.0;
    case 1: return ms * 1000.0;
    case 4: return ms / 60000.0;
    case 5: return ms / 3600000.0;
    default: return ms;
  }
}

double Get_exposure_maximum_Generic(O* o) {
  Parameter_info info;
  return Describe(o, kParamExposureTime, &info) ? info.maximum * 1000.0 : 83886075.0;
}

int32_t Set_expoTUnit_Generic(O* o, int32_t unit) {
  if (unit < 0 || unit > 5) return Reject(o, kCategoryIllegalSpec, kMsgSetExpoTUnit);
  if (unit == 0 || unit == o->expoTUnit) return 1;
  const int32_t old_unit = o->expoTUnit;
  const double setting = o->exposuretime_setting;
  o->expoTUnit = unit;
  // The same setting means another time in the new unit: the stored setting
  // is marked stale so that the exposure setter's equal-value shortcut cannot
  // skip recomputing the milliseconds and marking the update.
  o->exposuretime_setting = std::numeric_limits<double>::quiet_NaN();
  const int32_t result = call_slot<int32_t>(o, kSet_exposuretime, setting);
  if (result == 0) {
    o->expoTUnit = old_unit;
    o->exposuretime_setting = setting;
  }
  return result;
}
int32_t Get_expoTUnit_Generic(O* o) { return o->expoTUnit; }

double Get_exposure_zero_Generic(O*) { return 0.0; }

int32_t Set_acqmode_Generic(O* o, int32_t code) {
  if (!((code >= 1 && code <= 13) || code == kAcqmodeKept19)) return Reject(o, kCategoryIllegalSpec, kMsgSetAcqmode);
  o->acqmode_next = code;
  const int32_t mode = code == kAcqmodeKept19 ? 0 : kStoredMode[code];
  if (o->acqmode != mode) o->acqmode = mode;
  return 1;
}

int32_t Get_acqmode_Generic(O* o) {
  if (o->acqmode_next == kAcqmodeKept19) return kAcqmodeKept19;
  for (int32_t code = 1; code <= 13; ++code)
    if (kStoredMode[code] == o->acqmode) return code;
  return 0;
}

// ---- Setters that no slot holds ------------------------------------------------------------
namespace {

int32_t* Word(O* o, int word) { return reinterpret_cast<int32_t*>(object_bytes(o) + word * 4); }

// A name of fewer than kFileNameBytes characters into the given texts.
int32_t Store_file_name(O* o, const char* name, int first, int second, int32_t message) {
  if (name == nullptr || strnlen(name, kFileNameBytes) >= static_cast<size_t>(kFileNameBytes))
    return Reject(o, kCategoryIllegalFileName, message);
  const size_t n = std::strlen(name) + 1;
  std::memcpy(o->file_names[first], name, n);
  if (second >= 0) std::memcpy(o->file_names[second], name, n);
  return 1;
}

}  // namespace

int32_t Set_async_count_Generic(O* o, int32_t n) {
  return Store_checked(o, Word(o, kWAsyncCount), n, 0, o->async_sequentials, 77);
}
int32_t Set_group_count_Generic(O* o, int32_t n) { return Store_checked(o, Word(o, kWGroupCount), n, 0, kAny, 78); }
int32_t Set_cgroup_count_Generic(O* o, int32_t n) {
  return Store_checked(o, Word(o, kWCgroupCount), n, 0, *Word(o, kWGroupCount), 79);
}
int32_t Set_repeats_Generic(O* o, int32_t n) { return Store_checked(o, Word(o, kWRepeats), n, 0, kMaxSkips, 84); }
int32_t Set_crepeats_Generic(O* o, int32_t n) {
  return Store_checked(o, Word(o, kWCrepeats), n, 0, *Word(o, kWRepeats), 85);
}
int32_t Set_skip_increment_Generic(O* o, int32_t n) {
  if (n == 0) return Reject(o, kCategoryOutOfRange, 97);
  *Word(o, kWSkipIncrement) = n;
  return 1;
}

int32_t Set_dark_file_name_Generic(O* o, const char* name) {
  return Store_file_name(o, name, kTextDarkFile, -1, kMsgSetDarkFileName);
}
int32_t Set_flatfield_file_name_Generic(O* o, const char* name) {
  return Store_file_name(o, name, kTextFlatfieldFile, -1, kMsgSetFlatfieldFileName);
}
int32_t Set_setup_file_name_Generic(O* o, const char* name) {
  return Store_file_name(o, name, kTextSetupFile, kTextSetupFile2, kMsgSetSetupFileName);
}
int32_t Set_access_file_name_Generic(O* o, const char* name) {
  return Store_file_name(o, name, kTextAccessFile, kTextAccessFile2, kMsgSetAccessFileName);
}
int32_t Set_data_file_name_Generic(O* o, const char* name) {
  return Store_file_name(o, name, kTextDataFile, -1, kMsgSetDataFileName);
}
