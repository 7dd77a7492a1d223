/*
 * Builds flash images in memory, opens a camera on a simulated head through the controller's own
 * calls and filters the register writes that follow. Tests that depend on table contents call
 * Load_tables before Open_karvok. Opening ends by clearing the log, so Writes_of then sees only
 * what the test itself caused. The other helpers work on the object that the opening created.
 */
#pragma once
// A Karvok head (type 30) on the simulated head's Karvok profile, with the
// camera defaults (table 2 at 0x30000) and a five-group DAC offsets table
// (table 5 at 0x40000) whose entries name themselves (group << 12 | index),
// sized for seven rates, three gains and two amplifiers.
#include "head_fixture.h"
#include "karvok/karvok.h"

namespace karvok_test {

using Words = std::vector<uint16_t>;

inline std::vector<uint8_t> Bytes(const Words& w) {
  std::vector<uint8_t> b;
  // Words are stored low byte first: 0x1234 becomes 0x34, 0x12.
  for (uint16_t v : w) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return b;
}
struct Dac_shape {
  uint16_t rows[5] = {42, 42, 12, 90, 1};
  uint16_t sizes[5] = {2, 3, 8, 8, 8};
};
inline Words Dac_table(const Dac_shape& s = {}) {
  Words w = {1, 3, 30, 171};
  for (int g = 0; g < 5; ++g) w.insert(w.end(), {s.rows[g], s.sizes[g]});
  // Groups follow one another without gaps. The largest has 90 * 8 = 720 words, so an index fits
  // the low 12 bits.
  for (int g = 0; g < 5; ++g)
    for (int i = 0; i < s.rows[g] * s.sizes[g]; ++i) w.push_back(static_cast<uint16_t>(((g + 1) << 12) | i));
  return w;
}
// Must mirror the numbering in Dac_table, with groups counted from one: Entry(2, 16) is 0x2010.
inline uint16_t Entry(int group, int index) { return static_cast<uint16_t>((group << 12) | index); }
inline Words Defaults_table(const Words& words) {
  Words w = {0, 0, 30, 171, static_cast<uint16_t>(words.size())};
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

class KarvokTest : public HeadTest {
 protected:
  explicit KarvokTest(uint16_t chip = 171, uint16_t revision = 257, uint16_t rates = 0x7F00)
      : HeadTest(sim::head_profiles::karvok(chip, revision, rates)) {}
  void Load_tables(const Words& defaults = {8}, const Dac_shape& shape = {}) {
    head->flash().load(0x30000, Bytes(Defaults_table(defaults)));
    head->flash().load(0x40000, Bytes(Dac_table(shape)));
  }
  Controller_object* Open_karvok() {
    Create(kKarvokType);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    log().clear();
    return o;
  }
  Karvok_csc_record* Csc() { return Karvok_csc(o); }
  Karvok_ext_record* Ext() { return Karvok_ext(o); }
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
  Lines Writes_of(uint32_t reg) {
    Lines out;
    char prefix[24];
    // The equals sign ends the register number, so a search for 0x64 does not also catch 0x640.
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    for (const std::string& w : Writes())
      if (w.rfind(prefix, 0) == 0) out.push_back(w);
    return out;
  }
};

}  // namespace karvok_test
