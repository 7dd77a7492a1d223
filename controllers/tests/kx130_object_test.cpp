// The KX130 object over sim/kx130 on the simulated PCI card: the factory
// row and defaults, exposure, the online exposure's registers, acquisition
// modes and readout codes, the timing byte, the version probe, the serial
// nibbles, the last pixel, start and stop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "controllers/kx130.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "kx12_fixture.h"
#include "sim/kx130_controller.h"

namespace {

// Each test calls the object through its numbered slots and compares three views of the result:
// the object's fields, the register log and the state of the simulated controller. Set-up opens
// the object on card 1 with ctl on its link and leaves the log empty; tests clear the log again
// before the calls they measure. The refused exposure and mode calls answer 0 with status 8 and
// leave the stored value alone.
class Kx130Test : public Kx12Test {
 protected:
  void SetUp() override {
    Kx12Test::SetUp();
    Open(&Create_controller_KX130, kControllerTypeKX130, &ctl);
  }
  // The base class holds sys, so it exists before ctl takes its address. TearDown runs before
  // either is destructed, so the destroy slot still finds card and link in place.
  sim::Kx130Controller ctl{&sys, 0};
};

TEST_F(Kx130Test, FactoryRowAndDefaults) {
  Controller_object* obj = Create_controller_by_type(2);
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->name, "kx130 controller");
  EXPECT_EQ(obj->controller_type, 2);
  EXPECT_EQ(obj->speed_mask, 233);
  EXPECT_EQ(obj->option_bits, 0x01D9);
  EXPECT_EQ(obj->adc_resolution, 4);
  EXPECT_EQ(obj->shutter_type, 4);
  EXPECT_EQ(obj->timing_mode, 1);
  EXPECT_EQ(get_word(obj, kWDmaBufferSize), 512);
  EXPECT_EQ(obj->dma_channel1, 6);
  EXPECT_EQ(obj->dma_channel2, 5);
  EXPECT_EQ(call_slot<int32_t>(obj, kDestroy), -1);
}

TEST_F(Kx130Test, ExposureInStepsOfFive) {
  struct Case {
    int32_t unit;
    double time;
    int32_t ms;
  };
  // Times become milliseconds and then whole steps of 5: in unit 2, 12 goes down to 10 and 14 up
  // to 15, but 3 becomes 0 although 5 is nearer. Unit 3 multiplies by 1000 and unit 4 by 60000, so
  // 0.5 gives 30000.
  for (const Case& c : {Case{2, 12, 10}, Case{2, 14, 15}, Case{2, 3, 0}, Case{1, 12, 10}, Case{3, 0.1, 100},
                        Case{4, 0.5, 30000}}) {
    o->expoTUnit = c.unit;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, c.time), 1) << c.unit << " " << c.time;
    EXPECT_EQ(o->exposure_ms, c.ms) << c.unit << " " << c.time;
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime_setting), c.time);
  }
  o->expoTUnit = 3;
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime), 30.0);
  o->expoTUnit = 2;
  // A three-byte count of 5 ms steps ends at 16777215 * 5 = 83886075 ms; this is one millisecond
  // more.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 83886076.0), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, -1.0), 0);
  EXPECT_EQ(o->exposure_ms, 30000) << "nothing stored";
}

TEST_F(Kx130Test, OnlineExposureWritesTheComplementAfterARead) {
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 100.0, int32_t{2}), 1);
  // 100 ms is 20 steps, 0x000014. The complement, 0xFFFFEB, goes out low byte first to registers
  // 0, 2 and 18.
  EXPECT_EQ(lines(), (Lines{R(6), W(0, 0xEB), W(2, 0xFF), W(18, 0xFF)}));
  EXPECT_DOUBLE_EQ(ctl.exposure_ms(), 100.0);
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, -5.0, int32_t{2}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_TRUE(lines().empty());
}

TEST_F(Kx130Test, AcquisitionModesAndReadoutCodes) {
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{10}), 1);
  // The code is a sum: 17 for base 3, 8 for parameter 119 and 32 for parameter 120. Mode 10 gives
  // 17 + 32 = 49; parameter 119 then makes it 57.
  EXPECT_EQ(o->acqmode, 49);
  int32_t v = -1;
  ASSERT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{122}, &v), 1);
  EXPECT_EQ(v, 3);
  ASSERT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{119}, &v), 1);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{120}, &v), 1);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{119}, int32_t{1}), 1);
  EXPECT_EQ(o->acqmode, 57);
  // Mode 6 has no code: reported with category 180 and message 101.
  messages().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{6}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(o->acqmode, 57);
  EXPECT_EQ(messages(), std::vector<int32_t>{101});
  struct Case {
    int32_t base, a, b, code;
  };
  // Base 1 adds nothing and parameter 119 has no effect with it, so {1, 1, 0} gives 0 and not 8.
  // The object keeps the three parts between cases, so each case sets them all before comparing.
  for (const Case& c : {Case{3, 0, 0, 17}, Case{3, 1, 0, 25}, Case{1, 0, 1, 32}, Case{1, 1, 0, 0}}) {
    call_slot<int32_t>(o, kSet_long_parameter, int32_t{122}, c.base);
    call_slot<int32_t>(o, kSet_long_parameter, int32_t{119}, c.a);
    call_slot<int32_t>(o, kSet_long_parameter, int32_t{120}, c.b);
    EXPECT_EQ(o->acqmode, c.code);
  }
  Kx130_mode m{};
  EXPECT_EQ(Decode_acqmode_KX130(5, &m), 0);
  EXPECT_EQ(m.base, 1);
}

TEST_F(Kx130Test, TimingByteByResolution) {
  struct Case {
    int32_t mode, resolution, byte;
  };
  // Resolutions 2, 3, 4 and 5 give 0x10, 0x50, 0x60 and 0x70, and timing mode 2 adds 2: resolution
  // 5 with mode 2 is 0x72, or 114.
  for (const Case& c : {Case{2, 4, 98}, Case{1, 4, 96}, Case{1, 3, 80}, Case{2, 5, 114}, Case{1, 2, 16}}) {
    o->adc_resolution = c.resolution;
    // Register 4 first selects the control byte with 0x18 and must then get the readout code back;
    // a fixed 17 makes that last write known.
    o->acqmode = 17;
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kSet_timing_mode_online, c.mode), 1);
    EXPECT_EQ(lines(), (Lines{W(4, 0x18), W(6, c.byte), W(4, 17)}));
    EXPECT_EQ(ctl.control, static_cast<uint32_t>(c.byte));
    EXPECT_EQ(o->timing_mode, c.mode);
  }
}

// Parameter 168 answers the probe: bit 7 set and below 160; 1 on the demo interface.
TEST_F(Kx130Test, VersionProbe) {
  struct Case {
    uint8_t version;
    int32_t present;
  };
  for (const Case& c : {Case{0x85, 1}, Case{0xA0, 0}, Case{0x05, 0}, Case{0x9F, 1}}) {
    ctl.version = c.version;
    Parameter_info info{};
    ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{168}, &info), 1);
    EXPECT_DOUBLE_EQ(info.current, c.present) << static_cast<int>(c.version);
    int32_t v = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{90}, &v), 1);
    EXPECT_EQ(v, c.version);
  }
  lines().clear();
  ctl.version = 0x85;
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_version), 0x85);
  // Register 10 serves both version and status, so the routine writes 12 to the control byte and 8
  // to register 4 before the read, and 0 to both afterwards.
  EXPECT_EQ(lines(), (Lines{W(4, 0x18), W(6, 12), W(4, 8), R(10), W(4, 0x18), W(6, 0), W(4, 0)}));
  ctl.status = 0x42;
  EXPECT_EQ(call_slot<int32_t>(o, 140), 0x42) << "register 10 with the status select";
  ctl.version = 0x05;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, kInterfaceDemo, uint32_t{0}), 1);
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{168}, &info), 1);
  EXPECT_DOUBLE_EQ(info.current, 1);
}

TEST_F(Kx130Test, SerialNibblesOnTheAuxiliaryPort) {
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{251}, int32_t{0x12345}), 1);
  using N = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(ctl.nibbles, (std::vector<N>{{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}));
  ctl.nibbles.clear();
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{248}, int32_t{0x1C}), 1);
  // A nibble takes two bytes, each written three times with bit 0x80 off, on and off again as a
  // strobe. The first byte is the address with 0x20 added, so 0x27 is address 7. The second is the
  // data, the low nibble of 0x1C.
  EXPECT_EQ(lines(), (Lines{W(16, 0x27), W(16, 0xA7), W(16, 0x27), W(16, 0xC), W(16, 0x8C), W(16, 0xC)}));
  EXPECT_EQ(ctl.nibbles, (std::vector<N>{{7, 0xC}}));
  call_slot<int32_t>(o, kSet_long_parameter, int32_t{249}, int32_t{1});
  call_slot<int32_t>(o, kSet_long_parameter, int32_t{252}, int32_t{2});
  EXPECT_EQ(ctl.nibbles, (std::vector<N>{{7, 0xC}, {9, 1}, {8, 2}}));
}

// The last pixel: the kept value without a locked frame; with one, the
// pixel at (frame pixels - read row groups) while parameter 83 is set, 0
// for an index outside the frame.
TEST_F(Kx130Test, LastPixelOfTheLockedFrame) {
  Kx130_private(o)->last_pixel_value = 77;
  EXPECT_EQ(call_slot<int32_t>(o, 184), 77);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{1}), 1);
  o->expoTUnit = 2;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 20.0), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{83}, int32_t{1}), 1);
  int32_t rect[4] = {11, 5, 20, 8};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  ASSERT_EQ(call_slot<int32_t>(o, kInitialize), 1);
  ASSERT_NE(call_slot<int32_t>(o, kStart_acquisition), 0);
  os::advance_clock(ctl.period_ms());
  void* frame = nullptr;
  int32_t bytes = 0;
  ASSERT_EQ(call_slot<int32_t>(o, kLock_frame_data, &frame, &bytes), 1);
  ASSERT_NE(frame, nullptr);
  const int32_t pixels = bytes / 2;
  EXPECT_EQ(pixels, o->image_height2 * o->image_width2);
  // The index counts back from the end of the frame: 40 pixels in 4 row groups would give 40 - 4 =
  // 36.
  const int32_t index = pixels - o->image_height2;
  EXPECT_EQ(call_slot<int32_t>(o, 184), static_cast<const uint16_t*>(frame)[index]);
  // Row groups beyond the frame's pixels: no read outside it.
  const int32_t groups = o->image_height2;
  // One row group more than there are pixels makes the index -1. The true value must go back
  // before the next step, so that the 0 there comes from parameter 83 alone.
  o->image_height2 = pixels + 1;
  EXPECT_EQ(call_slot<int32_t>(o, 184), 0);
  o->image_height2 = groups;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{83}, int32_t{0}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 184), 0);
  call_slot<int32_t>(o, kUnlock_frame_data);
  // The kept value is 0 by now, no longer the 77 stored at the start.
  EXPECT_EQ(call_slot<int32_t>(o, 184), 0) << "the kept value";
  call_slot<int32_t>(o, kStop_acquisition);
  EXPECT_FALSE(ctl.running());
}

}  // namespace
