// The plug-in's parameter answers: one table of (id, attributes, width,
// source). A row may name a controller parameter whose description is read
// through slot 21 before the answer is taken, so that a missing camera
// object or a parameter the controller does not offer fails every attribute
// of that row.
#include <cmath>
#include <cstring>
#include <limits>

#include "calvette_internal.h"
#include "core/generic.h"
#include "lorq/lorq.h"

namespace calvette {
namespace {

enum class Source {
  kLibrary,         // the library's parameter `arg`, same attribute, its own width
  kConstant,        // `arg`
  kControllerValue, // current value of the described parameter
  kResultDate,      // the calibration-result date, else the described value
  kResultSetpoint,  // the calibration-result setpoint, else the described value x 100
};

constexpr uint16_t Attr(int a) { return static_cast<uint16_t>(1u << a); }
constexpr uint16_t kAnyAttribute = 0x1FF;  // attributes 0 to 8

struct Param_answer {
  uint32_t id;
  uint16_t attributes;  // bit a: answers attribute a
  int8_t width;         // bytes written: 2 or 4 (0: the library's own width)
  int32_t described;    // controller parameter read through slot 21 first, 0 none
  Source source;
  int64_t arg;          // library parameter id or constant
};

// The first row that holds the attribute answers it.
constexpr Param_answer kAnswers[] = {
    {EMC_PARAM_CURRENT_TEMPERATURE, kAnyAttribute, 0, 0, Source::kLibrary, kLorqParamTemperature},
    {EMC_PARAM_CALIBRATION_SETPOINT, Attr(5), 2, kCtlTableTemperature, Source::kResultSetpoint, 0},
    {EMC_PARAM_CALIBRATION_SETPOINT, kAnyAttribute, 0, 0, Source::kLibrary, kLorqParamSetpoint},
    {EMC_PARAM_CALIBRATION_DATE, Attr(0) | Attr(3) | Attr(4) | Attr(5), 4, kCtlTableDate, Source::kResultDate, 0},
    {EMC_PARAM_CALIBRATION_DATE, Attr(1), 4, kCtlTableDate, Source::kConstant, 1},
    {EMC_PARAM_CALIBRATION_DATE, Attr(2), 2, kCtlTableDate, Source::kConstant, 2},
    {EMC_PARAM_CALIBRATION_DATE, Attr(6), 4, kCtlTableDate, Source::kConstant, 0},
    {EMC_PARAM_CALIBRATION_DATE, Attr(7) | Attr(8), 2, kCtlTableDate, Source::kConstant, 1},
    {EMC_PARAM_TEMPERATURE_LOCKED, Attr(0), 2, kCtlTemperatureLocked, Source::kControllerValue, 0},
    {EMC_PARAM_TEMPERATURE_LOCKED, Attr(1), 4, kCtlTemperatureLocked, Source::kConstant, 1},
    {EMC_PARAM_TEMPERATURE_LOCKED, Attr(2), 2, kCtlTemperatureLocked, Source::kConstant, 11},
    {EMC_PARAM_TEMPERATURE_LOCKED, Attr(3), 2, kCtlTemperatureLocked, Source::kConstant, 0},
    {EMC_PARAM_TEMPERATURE_LOCKED, Attr(4) | Attr(5) | Attr(6) | Attr(7) | Attr(8), 2, kCtlTemperatureLocked,
     Source::kConstant, 1},
};

const Param_answer* Find_answer(uint32_t id, int16_t attribute) {
  for (const Param_answer& row : kAnswers)
    if (row.id == id && (row.attributes & Attr(attribute)) != 0) return &row;
  return nullptr;
}

// A controller parameter's present value through slot 21.
bool Describe(int16_t camera, int32_t parameter, double* current) {
  Controller_object* object = Camera_object(camera);
  if (object == nullptr || !slot_installed(object, kIsAvail)) return false;
  Parameter_info info{};
  if (call_slot<int32_t>(object, kIsAvail, parameter, &info) == 0) return false;
  *current = info.current;
  return true;
}

// A value truncated towards zero into the answer's width; false when it is
// not a number or does not fit.
bool Store_truncated(double v, int width, void* out) {
  if (std::isnan(v)) return false;
  const double t = std::trunc(v);
  if (width == 2) {
    if (t < std::numeric_limits<int16_t>::min() || t > std::numeric_limits<int16_t>::max()) return false;
    const int16_t w = static_cast<int16_t>(t);
    std::memcpy(out, &w, 2);
  } else {
    if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) return false;
    const int32_t w = static_cast<int32_t>(t);
    std::memcpy(out, &w, 4);
  }
  return true;
}

}  // namespace

bool Is_known_param(uint32_t id) {
  for (const Param_answer& row : kAnswers)
    if (row.id == id) return true;
  return false;
}

int16_t Answer_param(int16_t camera, uint32_t id, int16_t attribute, void* value) {
  const Param_answer* row = Find_answer(id, attribute);
  if (row == nullptr) return C90_UNKNOWN_ERROR;
  double described = 0.0;
  if (row->described != 0 && !Describe(camera, row->described, &described)) return C90_UNKNOWN_ERROR;

  const Calibration_result* result = g_state.calibration_results.lookup(camera);
  switch (row->source) {
    case Source::kLibrary:
      return Lorq_GetParam(camera, static_cast<uint32_t>(row->arg), attribute, value) ? C90_SUCCESS
                                                                                       : C90_UNKNOWN_ERROR;
    case Source::kConstant:
      return Store_truncated(static_cast<double>(row->arg), row->width, value) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
    case Source::kControllerValue:
      break;
    case Source::kResultDate:
      if (result != nullptr) described = result->date;
      break;
    case Source::kResultSetpoint:
      described = result != nullptr ? result->setpoint : described * 100.0;
      break;
  }
  return Store_truncated(described, row->width, value) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

int16_t Write_param(int16_t camera, uint32_t id, const void* value) {
  // The access answer is 16-bit; room for a library that writes it wider.
  Wide_cell access{};
  if (int16_t code = Answer_param(camera, id, EMC_ATTR_ACCESS, access.bytes); code != C90_SUCCESS) return code;
  const int16_t a = access.low16();
  if (a != 2 && a != 4) return C90_PARAM_READONLY;
  if (id != EMC_PARAM_CALIBRATION_SETPOINT) return C90_UNKNOWN_ERROR;
  int16_t setpoint = 0;
  std::memcpy(&setpoint, value, 2);
  const Wide_cell cell = Wide_cell::of(setpoint);
  return Lorq_SetParam(camera, kLorqParamSetpoint, cell.bytes) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

}  // namespace calvette
