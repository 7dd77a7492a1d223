// The host's road on the FV131 (type 5), through the exports and the method
// slots only: the manager, the object from the factory on the PCI interface
// (11), attach, check, sensor, speed, exposure, Initialize (which programs),
// start, frames in the host's buffer, stop, destroy. The simulated FV131
// runs the scan program it was sent: every frame the host reads must be the
// frame that program makes, of the size the size words gave the data
// collection, and its pixels must come from the sensor places the readout
// asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "platform/os.h"
#include "controllers/fv131.h"
#include "sim/fv131_controller.h"
#include "sim/pci_card.h"
#include "pci_road.h"

namespace {

constexpr int32_t kChip = 50;

class Fv131Road : public PciRoadTest {
 protected:
  Fv131Road() : PciRoadTest(8192) {}
  sim::ControllerLink* Controller_link() override { return &ctl; }
  void Open(int32_t version = 5) {
    o = Create_controller_export(5);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, 5);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_version, version), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 0.02), 1);  // seconds
  }
  // Initialize (programs), start, take `count` frames as the clock runs,
  // stop. Each frame read is the simulator's last frame; returns them.
  std::vector<std::vector<uint16_t>> Acquire(int count) {
    std::vector<std::vector<uint16_t>> out;
    EXPECT_EQ(Call<int32_t>(kInitialize), 1) << o->status;
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0) << "programmed";
    const auto columns = static_cast<uint32_t>(Call<int32_t>(kGet_image_size_x));
    const auto rows = static_cast<uint32_t>(Call<int32_t>(kGet_image_size_y));
    const uint32_t pixels = columns * rows;
    EXPECT_EQ(static_cast<uint32_t>(o->image_width) * static_cast<uint32_t>(o->image_height), pixels);
    EXPECT_EQ(Call<int32_t>(kStart_acquisition), 1);
    EXPECT_TRUE(ctl.running()) << "the start's writes started the controller";
    for (int i = 0; i < count; ++i) {
      const uint32_t before = ctl.frames;
      for (int step = 0; step < 1000 && ctl.frames == before; ++step) os::advance_clock(1);
      EXPECT_EQ(ctl.frames, before + 1) << ctl.last_frame.error;
      EXPECT_EQ(ctl.last_frame.pixels.size(), pixels) << "the program's frame is the size words' frame";
      EXPECT_NE(Call<int32_t>(kCheck_data) & static_cast<int32_t>(kObjStatusNewFrame), 0);
      std::vector<uint16_t> frame(pixels, 0xDEAD);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      EXPECT_EQ(frame, ctl.last_frame.pixels) << "frame " << i;
      out.push_back(frame);
    }
    EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
    EXPECT_FALSE(ctl.running()) << "the stop's writes stopped the controller";
    const uint32_t sent = ctl.frames;
    os::advance_clock(500);
    EXPECT_EQ(ctl.frames, sent);
    return out;
  }

  sim::Fv131Controller ctl{sys, 0};
};

// The frame the regions ask for, in sensor order: each pixel carries the
// line and pixel shifts up to its row and column (pre-dummies included).
std::vector<uint16_t> Expected(const Controller_object* o, const std::vector<Road_region>& list) {
  std::vector<bool> row(static_cast<size_t>(o->sensor_rows) + 1, list.empty());
  std::vector<bool> column(static_cast<size_t>(o->sensor_columns) + 1, list.empty());
  for (const Road_region& r : list) {
    for (int32_t y = r.r1; y <= r.r2; ++y) row[static_cast<size_t>(y)] = true;
    for (int32_t x = r.c1; x <= r.c2; ++x) column[static_cast<size_t>(x)] = true;
  }
  std::vector<uint16_t> frame;
  for (int32_t y = 1; y <= o->sensor_rows; ++y)
    for (int32_t x = 1; x <= o->sensor_columns; ++x)
      if (row[static_cast<size_t>(y)] && column[static_cast<size_t>(x)])
        frame.push_back(sim::Scan_pixel_value(static_cast<uint32_t>(o->row_predummy + y),
                                              static_cast<uint32_t>(o->col_predummy + x)));
  return frame;
}

// Versions 4 and 5, the whole sensor and a region: the frames are the
// program's, and the program reads what the host asked for.
TEST_F(Fv131Road, FramesAreTheProgramsReadout) {
  const struct {
    int32_t version;
    std::vector<Road_region> regions;
  } cases[] = {{5, {}}, {4, {}}, {5, {{101, 21, 300, 120}}}, {4, {{3, 5, 130, 9}}}};
  for (const auto& c : cases) {
    std::fill(ctl.scan_memory.begin(), ctl.scan_memory.end(), uint8_t{0});
    Open(c.version);
    if (!c.regions.empty()) Set_regions(c.regions);
    const std::vector<std::vector<uint16_t>> frames = Acquire(2);
    const std::vector<uint16_t> expected = Expected(o, c.regions);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], expected) << "version " << c.version << ", " << c.regions.size() << " regions";
    EXPECT_EQ(frames[1], expected);
    EXPECT_EQ(ctl.program_start(), 0u);
    EXPECT_EQ(ctl.refused_scan_bytes, 0u);
    EXPECT_EQ(ctl.scan_memory[0x7E00] != 0, c.version >= 5) << "the leading program on version 5 only";
    EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    o = nullptr;
  }
}

// A writer and a simulator that disagree fail: a program byte changed in
// the simulator's memory changes the frame the host reads.
TEST_F(Fv131Road, AChangedProgramGivesAnotherFrame) {
  Open();
  EXPECT_EQ(Call<int32_t>(kInitialize), 1);
  const std::vector<uint16_t> expected = Expected(o, {});
  const sim::ScanFrame good = ctl.execute();
  ASSERT_TRUE(good.ok) << good.error;
  EXPECT_EQ(good.pixels, expected);
  // The program opens with a line shift (PxEOL); without it every line
  // carries another line count.
  ASSERT_EQ(ctl.scan_memory[0], 0x50);
  ctl.scan_memory[0] = 0x40;
  const sim::ScanFrame changed = ctl.execute();
  EXPECT_EQ(changed.pixels.size(), expected.size());
  EXPECT_NE(changed.pixels, expected);
}

// Scheme 2 on version 5: the clean programs on their pages of the scan
// memory, read in two halves (register 26). Each preset puts its page in
// register 4, and the frame its program makes is the frame its size words
// give the data collection.
TEST_F(Fv131Road, PresetsFromTheProgramSet) {
  Open();
  ctl.sensor = {static_cast<uint32_t>(o->row_predummy + o->sensor_rows + o->row_postdummy),
                static_cast<uint32_t>(o->col_predummy + o->sensor_columns + o->col_postdummy)};
  ASSERT_EQ(Call<int32_t>(kSet_readout_scheme, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_TRUE(ctl.two_half_readout());
  for (int32_t i = 0; i < 31; ++i) {
    ASSERT_EQ(Call<int32_t>(kSet_readout_preset, i), 1) << i;
    EXPECT_EQ(ctl.program_start(), static_cast<uint32_t>(Fv131_private(o)->register4_value) << 8) << i;
    const sim::ScanFrame f = ctl.execute();
    ASSERT_TRUE(f.ok) << i << ": " << f.error;
    EXPECT_EQ(f.pixels.size(), static_cast<size_t>(o->image_width) * static_cast<size_t>(o->image_height)) << i;
  }
  EXPECT_EQ(Call<int32_t>(kSet_readout_preset, int32_t{31}), 0);
  // Programming keeps the active preset: frames of preset 12 on the clock.
  ASSERT_EQ(Call<int32_t>(kSet_readout_preset, int32_t{12}), 1);
  const uint32_t start = ctl.program_start();
  const std::vector<std::vector<uint16_t>> frames = Acquire(2);
  EXPECT_EQ(ctl.program_start(), start);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], frames[1]);
  // The full-frame program (30) of the set reads the whole sensor.
  ASSERT_EQ(Call<int32_t>(kSet_readout_preset, int32_t{30}), 1);
  const sim::ScanFrame whole = ctl.execute();
  EXPECT_EQ(whole.pixels, Expected(o, {}));
}

// The road driven by parameters only: speed and converter, readout type
// and flags, cleans, shutter compensation, then a timing preset of the
// clean-program set; the frames are the programs' and the simulator's
// registers hold what the parameters asked for.
TEST_F(Fv131Road, DrivenByParameters) {
  Open();
  ctl.sensor = {static_cast<uint32_t>(o->row_predummy + o->sensor_rows + o->row_postdummy),
                static_cast<uint32_t>(o->col_predummy + o->sensor_columns + o->col_postdummy)};
  auto set = [&](int32_t code, int32_t value) { return Call<int32_t>(kSetLongParam, code, value); };
  ASSERT_EQ(set(95, 11), 1);
  ASSERT_EQ(set(96, 8), 1);
  EXPECT_EQ(o->controller_speed, 13);
  ASSERT_EQ(set(122, 3), 1);
  ASSERT_EQ(set(121, 1), 1);
  ASSERT_EQ(set(119, 1), 1);
  ASSERT_EQ(set(97, 3), 1);
  ASSERT_EQ(set(519, 10), 1);
  std::vector<std::vector<uint16_t>> frames = Acquire(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], Expected(o, {}));
  EXPECT_EQ(ctl.last[12], 3u) << "clean scans";
  EXPECT_EQ(ctl.last[10], 5u) << "10 ms in 2 ms steps";
  // Readout code 29 (type 3 with both flags) in the mode word: 0x1018.
  bool mode29 = false;
  for (const auto& [reg, value] : ctl.writes)
    if (reg == 14 && (value & 0x1018u) == 0x1018u) mode29 = true;
  EXPECT_TRUE(mode29);

  ASSERT_EQ(set(258, 2), 1);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  ASSERT_EQ(set(169, 2), 2) << "speed and index not yet set";
  ASSERT_EQ(set(170, 2), 2);
  ASSERT_EQ(set(171, 4), 1);
  EXPECT_EQ(o->readout_preset, 12);
  frames = Acquire(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(ctl.program_start(), static_cast<uint32_t>(Fv131_private(o)->register4_value) << 8);
  EXPECT_EQ(frames[0], frames[1]);
}

// The head EEPROM on the object's own port after attach: slot 395 reads
// page 1 ("ZZ") over the bit-driven bus; a page without its marker answers
// 0 with status 64; kind 1 writes and reads it through slots 397 and 398.
TEST_F(Fv131Road, Page1ThroughTheBus) {
  Open();
  int32_t error = -1;
  EXPECT_EQ(Call<int32_t>(kRead_nvram_info, &error), 1);
  EXPECT_EQ(error, 0);
  ASSERT_FALSE(ctl.transfers.empty());
  EXPECT_EQ(ctl.transfers.front().select, sim::Fv131Controller::kEepromSelect);
  EXPECT_EQ(ctl.transfers.front().written.front() & 0xF0, 0xA0);

  const uint8_t bytes[3] = {'Q', 'Q', 7};
  EXPECT_NE(Call<int32_t>(kWrite_nvram, int32_t{1}, int32_t{0}, const_cast<uint8_t*>(bytes), int32_t{3}), 0);
  uint8_t back[3] = {};
  EXPECT_NE(Call<int32_t>(kRead_nvram, int32_t{1}, int32_t{0}, back, int32_t{3}), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_EQ(Call<int32_t>(kRead_nvram_info, &error), 0);
  EXPECT_EQ(error, 64) << "no marker";
  // Version 4 has no head EEPROM route.
  ASSERT_EQ(Call<int32_t>(kSet_controller_version, int32_t{4}), 1);
  EXPECT_EQ(Call<int32_t>(kRead_nvram, int32_t{1}, int32_t{0}, back, int32_t{3}), 0);
}

// The start and stop of every version, free running and with a
// register-24 count (one exposure below version 3, where a count is 1): the
// simulated controller runs as the writes tell it, the frames it delivers
// are the program's, and it is idle after the stop.
TEST_F(Fv131Road, StartAndStopOnEveryVersion) {
  const struct {
    int32_t version, count;
    uint32_t frames;  // delivered before the controller stops by itself (0: free running)
  } cases[] = {{5, 0, 0}, {4, 0, 0}, {2, 0, 0}, {5, 2, 2}, {4, 3, 3}, {2, 5, 1}};
  for (const auto& c : cases) {
    Open(c.version);
    ASSERT_EQ(Call<int32_t>(248, c.count), 1);
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    const uint32_t first = ctl.frames, starts = ctl.starts;
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
    EXPECT_EQ(ctl.starts, starts + 1) << c.version << "/" << c.count;
    EXPECT_TRUE(ctl.running());
    os::advance_clock(2000);
    const uint32_t taken = ctl.frames - first;
    if (c.frames == 0) {
      EXPECT_TRUE(ctl.running()) << c.version;
      EXPECT_GT(taken, 2u);
    } else {
      EXPECT_FALSE(ctl.running()) << c.version << "/" << c.count;
      EXPECT_EQ(taken, c.frames) << c.version << "/" << c.count;
    }
    EXPECT_EQ(ctl.last_frame.pixels, Expected(o, {}));
    EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
    EXPECT_FALSE(ctl.running()) << c.version << "/" << c.count;
    EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    o = nullptr;
  }
}

// The loop-factor readout (scheme 4) driven by parameters only: sensor mode
// 2 on a chip that passes the high-speed-position test, parameter 254 on,
// a loop-factor choice (257) and a sub-array height (256). The frame is the
// chosen block of lines, each of the sub-array's pixels.
TEST_F(Fv131Road, LoopFactorReadoutByParameters) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{74}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{254}, int32_t{1}), 1);
  ASSERT_EQ(o->readout_scheme, 4);
  Parameter_info info{};
  ASSERT_NE(Call<int32_t>(kIsAvail, int32_t{255}, &info), 0);
  const int32_t choice = info.count - 1;
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{257}, choice), 1);
  int32_t width = 0;
  ASSERT_EQ(Call<int32_t>(kGetLongParam, int32_t{255}, &width), 1);
  int32_t item = 0;
  ASSERT_EQ(Call<int32_t>(kGetEnumParam, int32_t{255}, choice, &item), 1);
  EXPECT_EQ(width, item) << "the width is the chosen entry's factor";
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{256}, int32_t{24}), 1);
  const std::vector<std::vector<uint16_t>> frames = Acquire(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].size(), static_cast<size_t>(width) * 24u);
  EXPECT_EQ(ctl.last_frame.line_lengths.size(), static_cast<size_t>(width));
  EXPECT_EQ(ctl.last_frame.line_lengths.front(), 24u);
}

// The loop-factor readout of a region: the data collection's frame (the
// region inside the sub-array) is the frame the program makes.
TEST_F(Fv131Road, LoopFactorReadoutOfARegion) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{74}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{254}, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{257}, int32_t{0}), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{256}, int32_t{40}), 1);
  Set_regions({{3, 2, 20, 9}});
  const std::vector<std::vector<uint16_t>> frames = Acquire(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size(), 18u * 8u) << "columns 3-20 of rows 2-9";
}

}  // namespace
