#pragma once
// A camera head of a family type with the intrapixel data base's view of
// its family: the ADC speed items of parameter 95 per readout port or
// amplifier (the pass parameter 219 or 228), the data file beside the host
// program, and the program Brisk32 builds for one speed.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "nvram_head_fixture.h"

namespace ipx_family {


// Rate codes, ended by 0 when fewer than six.
using Rates = std::array<int32_t, 6>;
inline int32_t Count(const Rates& r) {
  int32_t n = 0;
  while (n < 6 && r[static_cast<size_t>(n)] != 0) ++n;
  return n;
}
struct Pass {
  int32_t value;
  Rates rates;
};

// A family row for the tests: the ADC speed items of parameter 95 depend on
// the pass parameter (219 or 228; 0: none) and its current value.
struct Ipx_family {
  int32_t type;
  int32_t sensor;      // a sensor of the type's data file
  int32_t pass_param;  // 0, 219 or 228
  Pass passes[2];      // pass value -> parameter 95 items (value 0 second: one pass)
  int32_t first_value; // the pass value the head starts with
  int32_t pass_count() const { return passes[1].rates[0] != 0 ? 2 : 1; }
};

inline const Ipx_family* g_family = nullptr;
inline int32_t g_pass_value = 0;

inline const Rates& Items() {
  static const Rates none{};
  for (int i = 0; i < g_family->pass_count(); ++i)
    if (g_family->passes[i].value == g_pass_value) return g_family->passes[i].rates;
  return none;
}

inline int32_t Index_of(const Rates& r, int32_t code) {
  for (int32_t i = 0; i < Count(r); ++i)
    if (r[static_cast<size_t>(i)] == code) return i;
  return -1;
}

inline int32_t Family_info(Controller_object*, int32_t code, Parameter_info* info) {
  if (code == 95) {
    *info = Parameter_info{};
    info->count = Count(Items());
    info->value_type = kValueTypeEnum;
    info->access = kAccessReadWrite;
    return 1;
  }
  if (code != 0 && code == g_family->pass_param) {
    *info = Parameter_info{};
    info->count = g_family->pass_count();
    info->value_type = kValueTypeEnum;
    info->current = g_pass_value;
    info->access = kAccessReadWrite;
    return 1;
  }
  return 4;
}

inline int32_t Family_enum(Controller_object*, int32_t code, int32_t index, int32_t* value) {
  if (code != 95) return 4;
  if (index < 0 || index >= Count(Items())) return 0;
  *value = Items()[static_cast<size_t>(index)];
  return 1;
}

inline int32_t Family_set_long(Controller_object* o, int32_t code, int32_t value) {
  if (code == 95) {
    if (Index_of(Items(), value) < 0) return 0;
    o->controller_speed = value;
    return 1;
  }
  if (code != 0 && code == g_family->pass_param) {
    g_pass_value = value;
    return 1;
  }
  return 4;
}

inline int32_t Family_get_long(Controller_object* o, int32_t code, int32_t* value) {
  if (code == 95) {
    *value = o->controller_speed;
    return 1;
  }
  if (code != 0 && code == g_family->pass_param) {
    *value = g_pass_value;
    return 1;
  }
  return 4;
}

// The speeds of the first pass value come before those of the second.
inline int32_t Family_adc_index(Controller_object* o) {
  const int32_t i = Index_of(Items(), o->controller_speed);
  if (i < 0 || g_family->pass_count() < 2 || g_pass_value == g_family->passes[0].value) return i;
  return i + Count(g_family->passes[0].rates);
}

inline uint32_t Mask_of(const Rates& rates) {
  uint32_t m = 0;
  for (int32_t i = 0; i < Count(rates); ++i) m |= 1u << Get_adc_rate_bit(rates[static_cast<size_t>(i)]);
  return m;
}

inline std::vector<uint8_t> Bin_file(const std::string& name) {
  const std::string folder = os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
  std::ifstream f(folder + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (uint32_t{U16(b, at + 2)} << 16); }
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline const Ipx_family kGulta{32, 98, 219, {{1, {6, 10, 11, 13}}, {3, {12, 13, 19}}}, 1};
inline const Ipx_family kZorV{31, 155, 0, {{0, {11, 12, 13}}, {}}, 0};

class IntrapixelDb : public NvramHeadTest {
 protected:
  IntrapixelDb(const Ipx_family& f = kGulta)
      : NvramHeadTest(static_cast<uint16_t>(Head_family(f.type)->head_code),
                      static_cast<uint16_t>(Get_default_head_chip(f.type)), f.type),
        family_(f) {}

  void SetUp() override {
    NvramHeadTest::SetUp();
    row_ = Head_family(family_.type);
    saved_ = *row_;
    row_->own_info = Family_info;
    row_->own_enum = Family_enum;
    row_->own_set_long = Family_set_long;
    row_->own_get_long = Family_get_long;
    row_->get_adc_index = Family_adc_index;
    // The test family's hooks stand in place of the family's own table.
    row_->params = {};
    g_family = &family_;
    g_pass_value = family_.first_value;
    // The builder reads the data file's versions beside the host program.
    const std::string name = Get_intrapixel_dat_name(family_.type);
    const auto bytes = Bin_file(name);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override {
    NvramHeadTest::TearDown();
    *row_ = saved_;
    g_family = nullptr;
  }
  Controller_object* Open_family() {
    Open_with({});
    o->sensor_type = family_.sensor;
    // ... and of its option set-up.
    P()->is_avail = nullptr;
    P()->get_enum_parm = nullptr;
    P()->set_lparm = nullptr;
    P()->get_lparm = nullptr;
    return o;
  }
  // Selects a pass value and a speed as the family would.
  void Select(int32_t pass_value, int32_t rate) {
    if (family_.pass_param != 0) {
      ASSERT_EQ(Call<int32_t>(kSetLongParam, family_.pass_param, pass_value), 1);
    }
    ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{95}, rate), 1);
  }
  std::vector<uint8_t> Page2(uint32_t n) { return flash().bytes(0x20000, n); }

  Ipx_family family_;
  Head_family_row* row_ = nullptr;
  Head_family_row saved_{};
};

// The block of speed `rate` with pass value s, as Brisk32 builds it.
struct Program {
  std::vector<uint16_t> code, summary, states;
};
inline Program Brisk_program(const char* file, int32_t sensor, int32_t rate, int32_t s, int32_t r, int32_t ls, int32_t lt) {
  std::vector<uint16_t> code(BRISK_PLATFORM_CODE_WORDS), summary(BRISK_SUMMARY_WORDS), states(BRISK_STATE_COUNT_WORDS);
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(code.data(), nullptr, sensor, rate, s, summary.data(), states.data(), 0, 0,
                                           file),
            1);
  size_t words = 0;
  for (int32_t i = 0; i < r; ++i) words += code[words] + 1u;
  code.resize(words);
  summary.resize(static_cast<size_t>(ls));
  states.resize(static_cast<size_t>(lt));
  return {code, summary, states};
}

}  // namespace ipx_family

using namespace ipx_family;
