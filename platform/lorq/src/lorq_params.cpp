// The parameters of libLorq32: one table maps each parameter id to where
// its value lives (a controller parameter, the exposure time, the speed
// list of the selected port, the library's own shutter cell), the width of
// its value and whether it may be written. Attributes come from one
// description per row; widths per attribute are one rule.
#include <cmath>
#include <cstring>

#include "core/generic.h"
#include "lorq_internal.h"

namespace lorq {

namespace {

enum class Width { S16, U16, U32 };
enum class Source {
  Controller,  // a long controller parameter (code), described by slot 21
  Exposure,    // the exposure time in whole milliseconds; set through parameter 127 (seconds)
  SpeedIndex,  // position in the list of parameter 95 (the selected port's rates)
  PixelRate,   // the current rate of parameter 95 in units of 100 kHz
  Shutter,     // the library's own cell
};

struct Row {
  uint32_t id;
  Source source;
  int32_t code;
  Width width;
  int16_t type;
  bool writable;
  // Programmed at once: nothing of the write is left pending for the next
  // start (which would write it again over what was written straight to the
  // head since).
  bool apply_now = false;
};

constexpr int32_t kParamSpeed = 95;
constexpr int32_t kParamExposure = 127;

constexpr Row kRows[] = {
    {kLorqParamEmGain, Source::Controller, 319, Width::U16, kLorqTypeUns16, true, true},
    {kLorqParamSpeedIndex, Source::SpeedIndex, kParamSpeed, Width::U16, kLorqTypeUns16, true},
    {kLorqParamTemperature, Source::Controller, 525, Width::S16, kLorqTypeInt16, false},
    {kLorqParamSetpoint, Source::Controller, 526, Width::S16, kLorqTypeInt16, true},
    {kLorqParamShutterMode, Source::Shutter, 0, Width::U16, kLorqTypeEnum, true},
    {kLorqParamSensorColumns, Source::Controller, 58, Width::U16, kLorqTypeUns16, false},
    {kLorqParamSensorRows, Source::Controller, 57, Width::U16, kLorqTypeUns16, false},
    {kLorqParamExposure, Source::Exposure, kParamExposure, Width::U32, kLorqTypeUns32, true},
    {kLorqParamPixelRate, Source::PixelRate, kParamSpeed, Width::U16, kLorqTypeUns16, false},
};

const Row* Find_row(uint32_t id) {
  for (const Row& r : kRows)
    if (r.id == id) return &r;
  return nullptr;
}

// ADC rate codes of the controllers and their rates in kHz.
struct Rate {
  int32_t code;
  int32_t khz;
};
constexpr Rate kRates[] = {
    {4, 50},      {6, 100},     {32, 125},    {8, 200},     {31, 250},    {10, 500},    {11, 1000},   {12, 2000},
    {18, 3000},   {28, 3330},   {26, 4000},   {13, 5000},   {27, 6670},   {25, 8000},   {19, 10000},  {29, 13300},
    {20, 16000},  {21, 20000},  {30, 26600},  {22, 30000},  {33, 36000},  {23, 40000},
};
int32_t Rate_khz(int32_t code) {
  for (const Rate& r : kRates)
    if (r.code == code) return r.khz;
  return 0;
}

// What a row offers now.
struct Description {
  bool available = false;
  int32_t count = 1;
  double minimum = 0, maximum = 0, default_value = 0, current = 0, increment = 1;
  int16_t access = kLorqAccessReadOnly;
};

// The rate codes of parameter 95, in its item order; false without items.
bool Speed_list(Controller_object* o, std::vector<int32_t>* codes, Parameter_info* info) {
  if (call_slot<int32_t>(o, kIsAvail, kParamSpeed, info) == 0 || info->count < 1) return false;
  for (int32_t i = 0; i < info->count; ++i) {
    int32_t code = 0;
    if (call_slot<int32_t>(o, kGet_enum_item, kParamSpeed, i, &code) == 0) return false;
    codes->push_back(code);
  }
  return true;
}

int32_t Index_of(const std::vector<int32_t>& codes, double code) {
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == static_cast<int32_t>(code)) return static_cast<int32_t>(i);
  return 0;
}

// Fills d; false (error in the cell) when the camera fails to answer.
bool Describe(Camera& c, const Row& r, Description* d) {
  Controller_object* o = c.object;
  Parameter_info info{};
  switch (r.source) {
    case Source::Controller: {
      d->available = call_slot<int32_t>(o, kIsAvail, r.code, &info) != 0;
      if (!d->available) return true;
      int32_t current = 0;
      if (call_slot<int32_t>(o, kGetLongParam, r.code, &current) != 1) {
        Set_error(kLorqErrCamera);
        return false;
      }
      *d = {true, info.count, info.minimum, info.maximum, info.default_value, static_cast<double>(current),
            info.increment, static_cast<int16_t>(info.access)};
      break;
    }
    case Source::Exposure:
      d->available = call_slot<int32_t>(o, kIsAvail, r.code, &info) != 0;
      if (!d->available) return true;
      *d = {true, 1, info.minimum * 1000, info.maximum * 1000, info.default_value * 1000,
            static_cast<double>(o->exposure_ms), 1, static_cast<int16_t>(info.access)};
      break;
    case Source::SpeedIndex:
    case Source::PixelRate: {
      std::vector<int32_t> codes;
      d->available = Speed_list(o, &codes, &info);
      if (!d->available) return true;
      if (r.source == Source::SpeedIndex) {
        *d = {true, static_cast<int32_t>(codes.size()), 0, static_cast<double>(codes.size() - 1),
              static_cast<double>(Index_of(codes, info.default_value)), static_cast<double>(Index_of(codes, info.current)),
              1, static_cast<int16_t>(info.access)};
      } else {
        auto unit = [](double code) { return Rate_khz(static_cast<int32_t>(code)) / 100; };
        *d = {true, static_cast<int32_t>(codes.size()), static_cast<double>(unit(codes.front())),
              static_cast<double>(unit(codes.back())), static_cast<double>(unit(info.default_value)),
              static_cast<double>(unit(info.current)), 1, kLorqAccessReadOnly};
      }
      break;
    }
    case Source::Shutter:
      *d = {true, 3, kLorqShutterDisabled, kLorqShutterOpen, kLorqShutterNormal, static_cast<double>(c.shutter_mode), 1,
            kLorqAccessReadWrite};
      break;
  }
  if (!r.writable) d->access = kLorqAccessReadOnly;
  return true;
}

// Writes v with the width; false when v does not fit it.
bool Put(Width w, double v, void* out) {
  if (!std::isfinite(v)) return false;
  const double t = std::round(v);  // seconds x 1000 may lie a hair below the whole number
  switch (w) {
    case Width::S16: {
      if (t < -32768.0 || t > 32767.0) return false;
      const auto x = static_cast<int16_t>(t);
      std::memcpy(out, &x, sizeof x);
      return true;
    }
    case Width::U16: {
      if (t < 0.0 || t > 65535.0) return false;
      const auto x = static_cast<uint16_t>(t);
      std::memcpy(out, &x, sizeof x);
      return true;
    }
    case Width::U32: {
      if (t < 0.0 || t > 4294967295.0) return false;
      const auto x = static_cast<uint32_t>(t);
      std::memcpy(out, &x, sizeof x);
      return true;
    }
  }
  return false;
}

int32_t Take(Width w, const void* in) {
  switch (w) {
    case Width::S16: {
      int16_t x;
      std::memcpy(&x, in, sizeof x);
      return x;
    }
    case Width::U16: {
      uint16_t x;
      std::memcpy(&x, in, sizeof x);
      return x;
    }
    case Width::U32: {
      uint32_t x;
      std::memcpy(&x, in, sizeof x);
      return static_cast<int32_t>(x > 0x7FFFFFFFu ? 0x7FFFFFFFu : x);
    }
  }
  return 0;
}

// The width of an attribute's answer.
Width Attribute_width(const Row& r, int16_t attribute) {
  switch (attribute) {
    case kLorqAttrCount: return Width::U32;
    case kLorqAttrType:
    case kLorqAttrAccess:
    case kLorqAttrAvailable: return Width::U16;
    default: return r.width;
  }
}

bool Valid_attribute(int16_t a) { return a >= kLorqAttrCurrent && a <= kLorqAttrAvailable; }

}  // namespace

bool Write_chosen(uint32_t id, int16_t attribute, int32_t v, void* value) {
  const Row* r = Find_row(id);
  if (r == nullptr) {
    Set_error(kLorqErrBadParam);
    return false;
  }
  if (!Valid_attribute(attribute)) {
    Set_error(kLorqErrBadAttribute);
    return false;
  }
  const Width w = Attribute_width(*r, attribute);
  // A chosen answer is written as the caller would see it: its low bits.
  const int32_t bytes = w == Width::U32 ? 4 : 2;
  std::memcpy(value, &v, static_cast<size_t>(bytes));
  return true;
}

int16_t Get_param(Camera& c, uint32_t id, int16_t attribute, void* value) {
  const Row* r = Find_row(id);
  if (r == nullptr) {
    Set_error(kLorqErrBadParam);
    return 0;
  }
  if (!Valid_attribute(attribute)) {
    Set_error(kLorqErrBadAttribute);
    return 0;
  }
  Description d;
  if (!Describe(c, *r, &d)) return 0;
  if (attribute == kLorqAttrAvailable) return Put(Width::U16, d.available ? 1 : 0, value) ? 1 : 0;
  if (!d.available) {
    Set_error(kLorqErrNotAvailable);
    return 0;
  }
  double v = 0;
  switch (attribute) {
    case kLorqAttrCurrent: v = d.current; break;
    case kLorqAttrCount: v = d.count; break;
    case kLorqAttrType: v = r->type; break;
    case kLorqAttrMinimum: v = d.minimum; break;
    case kLorqAttrMaximum: v = d.maximum; break;
    case kLorqAttrDefault: v = d.default_value; break;
    case kLorqAttrIncrement: v = d.increment; break;
    case kLorqAttrAccess: v = d.access; break;
    default: break;
  }
  if (!Put(Attribute_width(*r, attribute), v, value)) {
    Set_error(kLorqErrCamera);
    return 0;
  }
  return 1;
}

int16_t Set_param(Camera& c, uint32_t id, const void* value) {
  const Row* r = Find_row(id);
  if (r == nullptr) {
    Set_error(kLorqErrBadParam);
    return 0;
  }
  if (!r->writable) {
    Set_error(kLorqErrReadOnly);
    return 0;
  }
  Description d;
  if (!Describe(c, *r, &d)) return 0;
  if (!d.available) {
    Set_error(kLorqErrNotAvailable);
    return 0;
  }
  const int32_t v = Take(r->width, value);
  Controller_object* o = c.object;
  int32_t result = 0;
  switch (r->source) {
    case Source::Controller: result = call_slot<int32_t>(o, kSetLongParam, r->code, v); break;
    case Source::Exposure:
      // The controller's setter may answer 1 for a time it refused: the
      // time it holds tells.
      result = call_slot<int32_t>(o, kSetDoubleParam, r->code, v / 1000.0) == 1 && o->exposure_ms == v ? 1 : 0;
      break;
    case Source::SpeedIndex: {
      std::vector<int32_t> codes;
      Parameter_info info{};
      if (v >= 0 && Speed_list(o, &codes, &info) && static_cast<size_t>(v) < codes.size())
        result = call_slot<int32_t>(o, kSetLongParam, kParamSpeed, codes[static_cast<size_t>(v)]);
      break;
    }
    case Source::Shutter:
      if (v >= kLorqShutterDisabled && v <= kLorqShutterOpen) {
        c.shutter_mode = static_cast<int16_t>(v);
        result = 1;
      }
      break;
    case Source::PixelRate: break;
  }
  if (result != 1) {
    Set_error(kLorqErrRefused);
    return 0;
  }
  if (r->apply_now && call_slot<int32_t>(o, kProgram_controller) != 1) {
    Set_error(kLorqErrCamera);
    return 0;
  }
  return 1;
}

}  // namespace lorq
