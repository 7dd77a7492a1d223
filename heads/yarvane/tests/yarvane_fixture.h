#pragma once
// A Yarvane head (type 29) on the simulated head's Yarvane profile with its
// timing-generator board memory, and the tables its flash and board memory
// may hold: the camera defaults (table 2 at 0x30000), a DAC offsets table
// (table 5 at 0x40000) whose entries name themselves (group << 12 | index)
// and the EM constants block of table 371.
#include <cmath>
#include <cstring>
#include <memory>

#include "head_fixture.h"
#include "heads/nvram_store.h"
#include "sim/yarvane_boards.h"
#include "yarvane/yarvane.h"

namespace yarvane_test {

using Words = std::vector<uint16_t>;

inline std::vector<uint8_t> Bytes(const Words& w) {
  std::vector<uint8_t> b;
  for (uint16_t v : w) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

// A DAC offsets table of the version given: (rows, entry size) per group,
// the entries group << 12 | index.
inline Words Dac_table(uint16_t major, uint16_t minor, std::vector<std::pair<uint16_t, uint16_t>> groups,
                       uint16_t sensor = 141) {
  Words w = {major, minor, 29, sensor};
  for (const auto& [rows, size] : groups) w.insert(w.end(), {rows, size});
  for (size_t g = 0; g < groups.size(); ++g)
    for (int i = 0; i < groups[g].first * groups[g].second; ++i)
      w.push_back(static_cast<uint16_t>(((g + 1) << 12) | i));
  return w;
}
inline uint16_t Dac_entry(int group, int index) { return static_cast<uint16_t>((group << 12) | index); }

// The camera-defaults table: major, minor, a third word, the sensor, the count, then the words.
inline Words Defaults_table(int16_t major, int16_t minor, const Words& words, int16_t count = -1,
                            int16_t sensor = 141) {
  Words w = {static_cast<uint16_t>(major), static_cast<uint16_t>(minor), 29, static_cast<uint16_t>(sensor),
             static_cast<uint16_t>(count < 0 ? static_cast<int16_t>(words.size()) : count)};
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

class YarvaneTest : public HeadTest {
 protected:
  explicit YarvaneTest(sim::YarvaneOptions options = {})
      : HeadTest(sim::head_profiles::yarvane(options)), options_(options) {}
  void SetUp() override {
    HeadTest::SetUp();
    tg_ = std::make_unique<sim::YarvaneTgMemory>(head);
  }
  void TearDown() override {
    HeadTest::TearDown();
    tg_.reset();
  }
  sim::NvramFlash& flash() { return head->flash(); }
  sim::YarvaneTgMemory& tg() { return *tg_; }

  Controller_object* Make() {
    o = Create_controller_Yarvane(kYarvaneType);
    EXPECT_NE(o, nullptr);
    return o;
  }
  // Opens on the simulated head; the access log starts empty.
  Controller_object* Open_yarvane() {
    Make();
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    log().clear();
    return o;
  }
  Yarvane_csc_record* Csc() { return Yarvane_csc(o); }
  Yarvane_ext_record* Ext() { return Yarvane_ext(o); }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
  }
  // Accesses of one register, in order ("W 0x23c=0x1/2", "R 0x23e=...").
  Lines Accesses_of(uint32_t reg) {
    Lines out;
    char w[24], r[24];
    std::snprintf(w, sizeof w, "W 0x%x=", reg);
    std::snprintf(r, sizeof r, "R 0x%x=", reg);
    for (const std::string& line : log().lines())
      if (line.rfind(w, 0) == 0 || line.rfind(r, 0) == 0) out.push_back(line);
    return out;
  }
  Lines Writes_of(uint32_t reg) {
    Lines out;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    for (const std::string& w : Writes())
      if (w.rfind(prefix, 0) == 0) out.push_back(w);
    return out;
  }
  size_t Reads_of(uint32_t reg) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "R 0x%x=", reg);
    size_t n = 0;
    for (const std::string& line : log().lines())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // Item bytes of table 371 in the board memory.
  void Put_word(uint32_t item, uint16_t v) { tg().load(item, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  void Put_double(uint32_t item, double v) {
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    tg().load(item, b);
  }
  uint16_t Word_at(uint32_t item) {
    const auto b = tg().bytes(item, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }

  sim::YarvaneOptions options_;
  std::unique_ptr<sim::YarvaneTgMemory> tg_;
};

}  // namespace yarvane_test
