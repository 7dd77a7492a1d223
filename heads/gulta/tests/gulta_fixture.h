#pragma once
// A Gulta head (type 32) on the simulated head's Gulta profile, with the
// tables its flash may hold: the camera defaults (table 2 at 0x30000) and a
// four-group DAC offsets table (table 5 at 0x40000) whose entries name
// themselves (group << 12 | index).
#include <fstream>
#include <iterator>

#include "gulta/gulta.h"
#include "intrapixel/brisk.h"
#include "nvram_head_fixture.h"

namespace gulta_test {

using Words = std::vector<uint16_t>;

inline std::vector<uint8_t> Bytes(const Words& w) {
  std::vector<uint8_t> b;
  for (uint16_t v : w) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

// Rows and entry sizes of the four groups; the entries are group << 12 | index.
struct Dac_shape {
  uint16_t rows[4] = {21, 21, 12, 42};
  uint16_t sizes[4] = {2, 6, 10, 15};
};
inline Words Dac_table(const Dac_shape& s = {}) {
  Words w = {1, 3, 32, 98};
  for (int g = 0; g < 4; ++g) w.insert(w.end(), {s.rows[g], s.sizes[g]});
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < s.rows[g] * s.sizes[g]; ++i) w.push_back(static_cast<uint16_t>(((g + 1) << 12) | i));
  return w;
}
inline uint16_t Dac_entry(int group, int index) { return static_cast<uint16_t>((group << 12) | index); }

// The camera-defaults table: h0..h4 (h4 = the word count), then the words.
inline Words Defaults_table(const Words& words, int16_t count = -1) {
  Words w = {0, 0, 32, 98, static_cast<uint16_t>(count < 0 ? words.size() : count)};
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

// "gultab.dat" as tools/briskgen built it beside Brisk32.
inline std::vector<uint8_t> Gultab() {
  const std::string folder = os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
  std::ifstream f(folder + "/gultab.dat", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class GultaTest : public NvramHeadTest {
 protected:
  explicit GultaTest(uint16_t chip = 98) : NvramHeadTest(0x3000, chip, 32) {}

  void Load_tables(bool defaults = true, bool dac = true, const Dac_shape& shape = {}) {
    if (defaults) flash().load(0x30000, Bytes(Defaults_table({1, 0})));
    if (dac) flash().load(0x40000, Bytes(Dac_table(shape)));
  }
  // Opens on the simulated head; the access log starts empty.
  Controller_object* Open_gulta() {
    Open_with({});
    log().clear();
    return o;
  }
  Gulta_csc_record* Csc() { return Gulta_csc(o); }
  Gulta_ext_record* Ext() { return Gulta_ext(o); }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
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
  void Put_gultab() {
    const auto bytes = Gultab();
    ASSERT_FALSE(bytes.empty());
    std::ofstream(folder_ + "/gultab.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace gulta_test
