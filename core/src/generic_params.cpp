// The parameter dispatchers of the generic base. Each dispatcher asks the
// family's hook slot first (6, 7, 10, 11, 20, 22); a hook result of 0 means
// that the family does not handle the code, any other result is the answer.
// The generic codes are those of the shared data words: stored values the
// host reads back, the clean count, the sensor mode, the controller's
// identity words, the diagnostic argument cells, the message-box switch and
// the exposure time.
#include <climits>
#include <cstring>

#include "core/errors.h"
#include "generic_internal.h"

namespace {

using O = Controller_object;

enum class Access_kind {
  Stored,      // the word is stored and read back as given
  Stored16,    // stored as a signed 16-bit value widened to 32 bits
  ReadOnly,    // read back only
  BySlot,      // set through a method slot
  Switch,      // the library-wide message-box switch
};

struct Long_param {
  int32_t code;
  int word;  // object word, -1 for the switch
  Access_kind kind;
  int32_t value_type;
  double minimum, maximum, default_value;
  int32_t set_slot;  // for BySlot
};

constexpr double kMin32 = INT32_MIN;
constexpr double kMax32 = INT32_MAX;

#define STORED(code, word, def) {code, word, Access_kind::Stored, kValueTypeLong, kMin32, kMax32, def, -1}

const Long_param kLongParams[] = {
    {kParamCleanscans, kWCleanscans, Access_kind::BySlot, kValueTypeCount, 0, 65535, 1, kSet_cleanscans},
    {163, kWDataModeFlag, Access_kind::BySlot, kValueTypeBool, 0, 1, 0, kSet_data_mode_flag},
    {196, kWSensorMode, Access_kind::BySlot, kValueTypeEnum, 0, 4, 1, kSet_ContSetup_sensorMode},
    {kParamMessageBoxSwitch, -1, Access_kind::Switch, kValueTypeBool, 0, 1, 0, -1},
    {93, kWAdcResolution, Access_kind::ReadOnly, kValueTypeLong, 0, 5, 0, -1},
    {128, kWControllerType, Access_kind::ReadOnly, kValueTypeLong, 0, kMax32, 0, -1},
    {350, kWControllerType, Access_kind::ReadOnly, kValueTypeLong, 0, kMax32, 0, -1},
    {203, kWPort, Access_kind::ReadOnly, kValueTypeLong, kMin32, kMax32, 0, -1},
    {181, kWDiagCells + 0, Access_kind::Stored, kValueTypeCount, kMin32, kMax32, 0, -1},
    {182, kWDiagCells + 1, Access_kind::Stored, kValueTypeCount, kMin32, kMax32, 0, -1},
    {183, kWDiagCells + 2, Access_kind::Stored, kValueTypeCount, kMin32, kMax32, 0, -1},
    {184, kWDiagCells + 3, Access_kind::Stored, kValueTypeCount, kMin32, kMax32, 0, -1},
    {185, kWDiagCells + 4, Access_kind::Stored, kValueTypeCount, kMin32, kMax32, 0, -1},
    STORED(262, kWParam262, 4),
    STORED(18, kWParam18, 0),
    STORED(19, kWParam19, 0),
    STORED(24, kWParam24 + 0, 0),
    STORED(25, kWParam24 + 1, 0),
    STORED(26, kWParam24 + 2, 0),
    STORED(27, kWParam24 + 3, 0),
    STORED(28, kWParam24 + 4, 0),
    STORED(29, kWParam24 + 5, 0),
    STORED(30, kWParam24 + 6, 0),
    STORED(34, kWParam34, 0),
    STORED(39, kWParam39, 0),
    STORED(187, kWParam187 + 0, 0),
    STORED(188, kWParam187 + 1, 2),
    STORED(189, kWParam187 + 2, 0),
    STORED(205, kWParam205 + 0, 0),
    STORED(206, kWParam205 + 1, 0),
    STORED(207, kWParam205 + 2, 0),
    STORED(208, kWParam205 + 3, 0),
    STORED(209, kWParam205 + 4, 0),
    STORED(210, kWParam205 + 5, 0),
    STORED(211, kWParam205 + 6, 0),
    STORED(259, kWParam259, 0),
    STORED(274, kWParam274, 0),
    STORED(307, kWParam307, 0),
    STORED(308, kWParam308, 0),
    STORED(23, kWParam23, 0),
    STORED(71, kWParam71, 2),
    STORED(72, kWParam72, 1),
    STORED(173, kWParam173, 0),
    STORED(164, kWParam164, -1),
    STORED(174, kWParam174, 0),
    STORED(204, kWParam204, 1),
    STORED(201, kWParam201, 0),
    {221, kWParam221, Access_kind::Stored16, kValueTypeLong, -32768, 32767, 0, -1},
};
#undef STORED

// Items of the enumerated generic parameters.
const int32_t kSensorModeItems[] = {1, 2, 3, 4, 8};
const int32_t kSwitchItems[] = {0, 1};

// Exposure time (seconds) on the generic base: up to 83886.075 s, in steps of 1 ms.
constexpr double kExposureMaximumSeconds = 83886.075;

const Long_param* Find_long(int32_t code) {
  for (const Long_param& p : kLongParams)
    if (p.code == code) return &p;
  return nullptr;
}

bool Generic_get_long(O* o, int32_t code, int32_t* value) {
  const Long_param* p = Find_long(code);
  if (p == nullptr) return false;
  *value = p->kind == Access_kind::Switch ? Get_message_box_switch() : get_word(o, p->word);
  return true;
}

int32_t Generic_set_long(O* o, int32_t code, int32_t value) {
  const Long_param* p = Find_long(code);
  if (p == nullptr) return 0;
  switch (p->kind) {
    case Access_kind::Stored:
      set_word(o, p->word, value);
      return 1;
    case Access_kind::Stored16:
      set_word(o, p->word, static_cast<int16_t>(value));
      return 1;
    case Access_kind::ReadOnly:
      return 0;
    case Access_kind::Switch:
      Set_message_box_switch(value);
      return 1;
    case Access_kind::BySlot:
      if (slot_installed(o, p->set_slot)) return call_slot<int32_t>(o, p->set_slot, value);
      // No routine installed for the slot: keep the value as given.
      set_word(o, p->word, value);
      return 1;
  }
  return 0;
}

double Exposure_seconds(const O* o) { return o->exposure_ms / 1000.0; }

}  // namespace

int32_t Set_double_parameter_Generic(O*, int32_t, double) { return 0; }
int32_t Set_long_parameter_Generic(O*, int32_t, int32_t) { return 0; }
int32_t Get_double_parameter_Generic(O*, int32_t, double*) { return 0; }
int32_t Get_long_parameter_Generic(O*, int32_t, int32_t*) { return 0; }
int32_t Get_parameter_info_Generic(O*, int32_t, Parameter_info*) { return 0; }
int32_t Get_enum_item_Generic(O*, int32_t, int32_t, int32_t*) { return 0; }

int32_t SetLongParam_Generic(O* o, int32_t code, int32_t value) {
  if (slot_installed(o, kSet_long_parameter)) {
    int32_t r = call_slot<int32_t>(o, kSet_long_parameter, code, value);
    if (r != 0) return r;
  }
  return Generic_set_long(o, code, value);
}

int32_t GetLongParam_Generic(O* o, int32_t code, int32_t* value) {
  if (value == nullptr) return 0;
  if (slot_installed(o, kGet_long_parameter)) {
    int32_t r = call_slot<int32_t>(o, kGet_long_parameter, code, value);
    if (r != 0) return r;
  }
  return Generic_get_long(o, code, value) ? 1 : 0;
}

int32_t SetDoubleParam_Generic(O* o, int32_t code, double value) {
  if (slot_installed(o, kSet_double_parameter)) {
    int32_t r = call_slot<int32_t>(o, kSet_double_parameter, code, value);
    if (r != 0) return r;
  }
  if (code == kParamExposureTime) {
    // In seconds: the unit becomes seconds, then the time is set in it.
    if (!slot_installed(o, kSet_expoTUnit) || !slot_installed(o, kSet_exposuretime)) return 0;
    if (call_slot<int32_t>(o, kSet_expoTUnit, int32_t{3}) == 0) return 0;
    return call_slot<int32_t>(o, kSet_exposuretime, value);
  }
  return 0;
}

int32_t GetDoubleParam_Generic(O* o, int32_t code, double* value) {
  if (value == nullptr) return 0;
  if (slot_installed(o, kGet_double_parameter)) {
    int32_t r = call_slot<int32_t>(o, kGet_double_parameter, code, value);
    if (r != 0) return r;
  }
  if (code == kParamExposureTime) {
    *value = Exposure_seconds(o);
    return 1;
  }
  return 0;
}

int32_t IsAvail_Generic(O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  std::memset(info, 0, sizeof *info);
  if (slot_installed(o, kGet_parameter_info)) {
    int32_t r = call_slot<int32_t>(o, kGet_parameter_info, code, info);
    if (r != 0) return r;
  }
  if (code == kParamExposureTime) {
    *info = Parameter_info{1, kValueTypeDouble, 0.0, kExposureMaximumSeconds, 0.1, Exposure_seconds(o), 0.001,
                           kAccessReadWrite};
    return 1;
  }
  const Long_param* p = Find_long(code);
  if (p == nullptr) return 0;
  int32_t current = 0;
  Generic_get_long(o, code, &current);
  int32_t count = 1;
  if (code == 196) count = static_cast<int32_t>(sizeof kSensorModeItems / sizeof kSensorModeItems[0]);
  if (code == kParamMessageBoxSwitch) count = 2;
  *info = Parameter_info{count,
                         p->value_type,
                         p->minimum,
                         p->maximum,
                         p->default_value,
                         static_cast<double>(current),
                         1.0,
                         p->kind == Access_kind::ReadOnly ? kAccessReadOnly : kAccessReadWrite};
  return 1;
}

int32_t GetEnumParam_Generic(O* o, int32_t code, int32_t index, int32_t* value) {
  if (value == nullptr) return 0;
  if (slot_installed(o, kGet_enum_item)) {
    int32_t r = call_slot<int32_t>(o, kGet_enum_item, code, index, value);
    if (r != 0) return r;
  }
  const int32_t* items = nullptr;
  int32_t count = 0;
  if (code == 196) {
    items = kSensorModeItems;
    count = 5;
  } else if (code == kParamMessageBoxSwitch || code == 163) {
    items = kSwitchItems;
    count = 2;
  }
  if (items == nullptr || index < 0 || index >= count) return 0;
  *value = items[index];
  return 1;
}

int32_t Get_string_param_Generic(O* o, int32_t code, char* buffer) {
  if (buffer == nullptr) return 0;
  const char* text = nullptr;
  if (code == kParamHeadSerialText) text = o->serial_number_text;
  else if (code == kParamHeadIdText) text = o->head_id_text;
  if (text == nullptr) return 0;
  // At most 24 characters and the terminator, whatever the stored text holds.
  size_t n = strnlen(text, 24);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return 1;
}

int32_t Set_param_by_info_Generic(O* o, int32_t code, double value) {
  Parameter_info info;
  if (call_slot<int32_t>(o, kIsAvail, code, &info) == 0) return 0;
  switch (info.value_type) {
    case kValueTypeLong:
    case kValueTypeEnum:
    case kValueTypeBool:
      // A value outside the 32-bit range has no 32-bit form: refused.
      if (!(value >= kMin32 && value <= kMax32)) return 0;
      return call_slot<int32_t>(o, kSetLongParam, code, static_cast<int32_t>(value));
    case kValueTypeDouble:
      return call_slot<int32_t>(o, kSetDoubleParam, code, value);
    default:
      return 0;
  }
}

double Get_param_info_field_Generic(O* o, int32_t code, int32_t selector) {
  Parameter_info info;
  if (call_slot<int32_t>(o, kIsAvail, code, &info) == 0) return 0.0;
  switch (selector) {
    case 0: return info.count;
    case 1: return info.value_type;
    case 2: return info.minimum;
    case 3: return info.maximum;
    case 4: return info.default_value;
    case 5: return info.current;
    case 6: return info.increment;
    case 7: return info.access;
    default: return 0.0;
  }
}
