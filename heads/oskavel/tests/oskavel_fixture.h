#pragma once
// An Oskavel-LN (type 34) or Zor_V (31, 36) head on the simulated head's
// profile of its family, whose flash holds the DAC offsets table sized by
// the family's entry positions (every word names itself: group << 12 |
// index). The data files are copied beside the host program when a test
// needs the rate lists they give.
#include <fstream>
#include <iterator>

#include "head_fixture.h"
#include "intrapixel/brisk.h"
#include "oskavel/oskavel.h"
#include "zor/zor.h"

namespace oskavel_test {

// The writes of values to one register, as the log shows them.
inline Lines Words_to(uint32_t reg, std::initializer_list<uint32_t> values) {
  Lines out;
  for (uint32_t v : values) out.push_back(W(reg, v));
  return out;
}

inline uint16_t Dac_entry(int group, int index) { return static_cast<uint16_t>((group << 12) | index); }

inline sim::HeadProfile Profile_of(int32_t type, uint16_t chip, uint16_t rates, bool range_bit) {
  if (type == kSkvLNType) return sim::head_profiles::oskavel_ln(chip, rates, range_bit);
  return sim::head_profiles::zor_v(type == kZorVUlmethType ? 0x2000 : 0x5000, chip,
                                   static_cast<uint16_t>(rates | (range_bit ? 4 : 0)));
}

struct Head_setup {
  int32_t type = kSkvLNType;
  uint16_t chip = 179;
  uint16_t rates = 0x70;
  bool range_bit = false;
  bool dac_table = true;
};

class OskavelTest : public HeadTest {
 protected:
  explicit OskavelTest(Head_setup s = {})
      : HeadTest(Profile_of(s.type, s.chip, s.rates, s.range_bit)), setup_(s) {
    if (!s.dac_table) profile_.nvram.clear();
  }

  // Opens on the simulated head; the access log starts empty.
  Controller_object* Open_head() {
    Create(setup_.type);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    log().clear();
    return o;
  }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
  }
  double Get_double(int32_t code) {
    double v = -12345.0;
    EXPECT_EQ(Call<int32_t>(kGetDoubleParam, code, &v), 1) << code;
    return v;
  }
  // Writes of the registers given, in order (all writes when none given).
  Lines Writes_of(std::initializer_list<uint32_t> regs) {
    Lines out;
    for (const std::string& w : Writes()) {
      for (uint32_t r : regs) {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "W 0x%x=", r);
        if (w.rfind(prefix, 0) == 0) out.push_back(w);
      }
    }
    return out;
  }
  // A data file as the build made it beside Brisk32, copied beside the host.
  void Put_data_file(const std::string& name) {
    const std::string folder = os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
    std::ifstream in(folder + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << name;
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  uint32_t Csc_word(int32_t w) { return static_cast<uint32_t*>(P()->csc_record)[w]; }

  Head_setup setup_;
};

}  // namespace oskavel_test
