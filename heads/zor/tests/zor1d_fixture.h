#pragma once
// A Zor1D head (type 33) on the simulated head's Zor1D profile, with the
// tables its flash may hold: the camera defaults (table 2 at 0x30000) and a
// four-group DAC offsets table (table 5 at 0x40000) whose entries name
// themselves (group << 12 | index).
#include "head_fixture.h"
#include "zor/zor1d.h"

namespace zor1d_test {

using Words = std::vector<uint16_t>;

inline std::vector<uint8_t> Bytes(const Words& w) {
  std::vector<uint8_t> b;
  for (uint16_t v : w) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return b;
}

// Rows and entry sizes of the four groups for N rates: 2N rows of group 1
// (two offsets), 4N of group 2, 2N of group 3 and the shutter DAC row.
struct Dac_shape {
  uint16_t rows[4] = {8, 16, 8, 1};
  uint16_t sizes[4] = {2, 20, 1, 8};
};
inline Words Dac_table(const Dac_shape& s = {}, uint16_t chip = 168) {
  Words w = {1, 3, 33, chip};
  for (int g = 0; g < 4; ++g) w.insert(w.end(), {s.rows[g], s.sizes[g]});
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < s.rows[g] * s.sizes[g]; ++i) w.push_back(static_cast<uint16_t>(((g + 1) << 12) | i));
  return w;
}
inline uint16_t Entry(int group, int index) { return static_cast<uint16_t>((group << 12) | index); }

// The camera-defaults table: h0..h4 (h4 = the word count), then the words.
inline Words Defaults_table(const Words& words, int16_t count = -1) {
  Words w = {0, 0, 33, 168, static_cast<uint16_t>(count < 0 ? static_cast<int16_t>(words.size()) : count)};
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

class Zor1DTest : public HeadTest {
 protected:
  explicit Zor1DTest(uint16_t chip = 168, uint16_t rates = 0x0AA0, uint32_t divisor = 1)
      : HeadTest(sim::head_profiles::zor1d(chip, rates, divisor)) {}

  void Load_tables(bool defaults = true, bool dac = true, const Dac_shape& shape = {}) {
    if (defaults) head->flash().load(0x30000, Bytes(Defaults_table({8})));
    if (dac) head->flash().load(0x40000, Bytes(Dac_table(shape)));
  }
  // Opens on the simulated head; the access log starts empty.
  Controller_object* Open_zor1d() {
    Create(kZor1DType);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    log().clear();
    return o;
  }
  Zor1D_csc_record* Csc() { return Zor1D_csc(o); }
  Zor1D_ext_record* Ext() { return Zor1D_ext(o); }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
  }
  std::vector<int32_t> Rates() {
    std::vector<int32_t> rates;
    int32_t v = 0;
    for (int32_t i = 0; i < 16 && Call<int32_t>(kGetEnumParam, int32_t{95}, i, &v) == 1; ++i) rates.push_back(v);
    return rates;
  }
  // Writes of one register, in order.
  Lines Writes_of(uint32_t reg) {
    Lines out;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    for (const std::string& w : Writes())
      if (w.rfind(prefix, 0) == 0) out.push_back(w);
    return out;
  }
  // Every access of one register (reads and writes), in order.
  Lines Accesses_of(uint32_t reg) {
    Lines out;
    char w[24], r[24];
    std::snprintf(w, sizeof w, "W 0x%x=", reg);
    std::snprintf(r, sizeof r, "R 0x%x=", reg);
    for (const std::string& l : log().lines())
      if (l.rfind(w, 0) == 0 || l.rfind(r, 0) == 0) out.push_back(l.substr(0, l.find('/')));
    return out;
  }
};

}  // namespace zor1d_test
