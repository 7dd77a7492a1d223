#pragma once
// A KX133 object whose NVRAM pages, parameter store and parameter ranges are
// served by the test: slot 398 hands out page images by page id, slots 9
// and 13 (8 and 12) keep parameters in maps, slot 21 answers ranges. The
// head-information routines run on it as on a real head.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/generic.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "nvram/nvram_page.h"
#include "platform/os.h"

struct Fake_head {
  std::map<int32_t, std::vector<uint8_t>> pages;
  std::map<int32_t, int32_t> longs;
  std::map<int32_t, double> doubles;
  std::map<int32_t, Parameter_info> ranges;
  std::vector<int32_t> long_sets;       // parameter codes in the order they were set
  std::vector<int32_t> aux_writes;      // slot 202
  std::vector<std::pair<int32_t, int32_t>> reports;
};

inline Fake_head& Fake() {
  static Fake_head f;
  return f;
}

inline int32_t Fake_read_nvram(Controller_object*, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  auto it = Fake().pages.find(page);
  if (it == Fake().pages.end()) return 0;
  const std::vector<uint8_t>& image = it->second;
  for (int32_t i = 0; i < length; ++i) {
    const size_t at = static_cast<size_t>(address + i);
    bytes[i] = at < image.size() ? image[at] : 0xFF;
  }
  return 1;
}
inline int32_t Fake_set_long(Controller_object*, int32_t code, int32_t value) {
  Fake().longs[code] = value;
  Fake().long_sets.push_back(code);
  return 1;
}
inline int32_t Fake_get_long(Controller_object*, int32_t code, int32_t* value) {
  auto it = Fake().longs.find(code);
  *value = it != Fake().longs.end() ? it->second : 0;
  return 1;
}
inline int32_t Fake_set_double(Controller_object*, int32_t code, double value) {
  Fake().doubles[code] = value;
  return 1;
}
inline int32_t Fake_get_double(Controller_object*, int32_t code, double* value) {
  auto it = Fake().doubles.find(code);
  if (it == Fake().doubles.end()) return 0;
  *value = it->second;
  return 1;
}
inline int32_t Fake_range(Controller_object*, int32_t code, Parameter_info* info) {
  auto it = Fake().ranges.find(code);
  if (it == Fake().ranges.end()) return 0;
  *info = it->second;
  return 1;
}
inline int32_t Fake_aux_write(Controller_object*, int32_t value) {
  Fake().aux_writes.push_back(value);
  return 1;
}
inline int32_t Fake_report(int32_t severity, int32_t number) {
  Fake().reports.push_back({severity, number});
  return 0;
}

inline Parameter_info Range(double minimum, double maximum, int32_t count = 1) {
  Parameter_info info{};
  info.count = count;
  info.minimum = minimum;
  info.maximum = maximum;
  return info;
}

class KX133HeadInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    Fake() = Fake_head{};
    Vantix_Initialize_Error_CallBacks(&Fake_report, nullptr, nullptr);
  }
  void TearDown() override {
    for (Controller_object* x : objects_) Destroy_KX133(x);
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    os::use_virtual_clock(false);
  }
  // An object of the type on the demo interface with the fake slots.
  Controller_object* Object(int32_t type = kTypeKX133) {
    Controller_object* x = Construct_KX133_by_type(type);
    EXPECT_NE(x, nullptr);
    set_slot(x, kRead_nvram, &Fake_read_nvram);
    set_slot(x, kSetLongParam, &Fake_set_long);
    set_slot(x, kGetLongParam, &Fake_get_long);
    set_slot(x, kSetDoubleParam, &Fake_set_double);
    set_slot(x, kGetDoubleParam, &Fake_get_double);
    set_slot(x, kIsAvail, &Fake_range);
    set_slot(x, kWrite_aux_port, &Fake_aux_write);
    objects_.push_back(x);
    return x;
  }
  static void Page(int32_t id, const Nvram_page_writer& w) { Fake().pages[id] = w.bytes(); }
  static int32_t Long(int32_t code) {
    auto it = Fake().longs.find(code);
    return it != Fake().longs.end() ? it->second : -12345;
  }
  std::vector<Controller_object*> objects_;
};

// Attribute ids the head pages carry.
enum : int32_t {
  kIdSetpoint = 8248,
  kIdRatio = 8384,
  kIdNeltoA = 8390,
  kIdOutA = 16385,
  kIdSensorMode = 16392,
  kIdAdcOffset = 16439,
  kIdTimingOption = 16460,
  kIdNeltoUpper = 24775,
  kIdNeltoLower = 24776,
  kIdOptionBits = 32847,
  kIdSelectionMask = 32910,
  kIdSensorFallback = 49333,
  kIdShortExposure = 49285,
  kIdNeltoOption = 49349,
  kIdText2 = 57350,
  kIdSensorOld = 57360,
  kIdRevisionOld = 57361,
  kIdPreampRevision = 57408,
  kIdText1Old = 57460,
  kIdSensorNew = 61587,
  kIdText1New = 61610,
};
