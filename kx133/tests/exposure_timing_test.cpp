// The short-exposure readout and the fast-mode decision of the KX133
// programming, timed by the simulated controller: it runs the downloaded
// readout program with the head's operation times and takes the exposure
// timer, the short-exposure flag of register 58 and the fast-mode bit of
// register 64 to make its frame cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_program.h"
#include "kx133_fixture.h"
#include "scan_exec.h"

namespace {

class KX133ExposureTiming : public KX133SimTest {
 protected:
  void Ready(int32_t chip, int32_t sensor_mode) {
    Open_checked_object(chip);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}), 1);  // milliseconds
    ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, sensor_mode), 1);
  }
  // Programs with the exposure and runs the readout: the head takes its
  // operation times from the intrapixel program the host loaded.
  sim::Kx133Controller::Cycle Program_and_run(double exposure_ms, sim::Kx133ScanFrame* frame = nullptr) {
    EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, exposure_ms), 1);
    log().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    for (int i = 0; i < 32; ++i) ctl.op_times_us[i] = KX133_private(o)->program.op_times[i];
    sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl);
    EXPECT_TRUE(f.ok) << f.error;
    if (frame != nullptr) *frame = f;
    return ctl.frame_cycle(f.time_us);
  }
  double Kept_readout_ms() { return KX133_private(o)->total_readout_time; }
  uint32_t Last_write(uint32_t reg) {
    uint32_t value = 0xFFFFFFFF;
    const std::string prefix = W(reg, 0).substr(0, W(reg, 0).find('=') + 1);
    for (const std::string& l : Register_lines())
      if (l.rfind(prefix, 0) == 0) value = static_cast<uint32_t>(std::stoul(l.substr(prefix.size()), nullptr, 16));
    return value;
  }
  int32_t Get(int32_t code) {
    int32_t v = -1;
    return call_slot<int32_t>(o, kGetLongParam, code, &v) != 0 ? v : -1;
  }
};

// Chip 26 in frame transfer, readout code 20 (acquisition mode 7), a head
// that allows short exposures: an exposure shorter than the readout is
// programmed as the readout time minus it, the readout is widened by the
// 16 transfer dummy rows ahead of the image, and the controller exposes
// for the requested time inside its readout.
TEST_F(KX133ExposureTiming, ShortExposureRunsInsideTheWidenedReadout) {
  Ready(26, 2);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{7}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{282}, int32_t{1}), 1);
  sim::Kx133ScanFrame normal, widened;
  // An exposure longer than the readout: plain timing, one after the other.
  const sim::Kx133Controller::Cycle slow = Program_and_run(1000.0, &normal);
  EXPECT_FALSE(slow.short_exposure);
  EXPECT_DOUBLE_EQ(slow.exposure_ms, 1000.0);
  EXPECT_NEAR(slow.period_ms, 1000.0 + Kept_readout_ms(), 1e-3);
  EXPECT_NEAR(slow.readout_ms, Kept_readout_ms(), 1e-3) << "the controller runs the program as long as estimated";
  EXPECT_EQ(KX133_private(o)->head.short_exposure, 0);

  const double readout = Kept_readout_ms();
  const double exposure = readout / 4;
  const sim::Kx133Controller::Cycle fast = Program_and_run(exposure, &widened);
  EXPECT_EQ(KX133_private(o)->head.short_exposure, 1);
  EXPECT_TRUE(fast.short_exposure);
  EXPECT_NE(Last_write(58) & 0x0800u, 0u) << "short-exposure flag";
  EXPECT_NEAR(ctl.exposure_timer_ms(), readout - exposure, 0.5) << "the timer counts the readout minus the exposure";
  EXPECT_NEAR(fast.exposure_ms, exposure, 1.0) << "within the timer's millisecond";
  EXPECT_DOUBLE_EQ(fast.period_ms, fast.readout_ms);
  // The widened readout shifts the transfer dummies ahead of the same image,
  // and its time does not become the threshold.
  ASSERT_EQ(widened.line_lengths, normal.line_lengths);
  EXPECT_EQ((widened.pixels.front() >> 8) - (normal.pixels.front() >> 8), 16);
  EXPECT_GT(fast.readout_ms, readout);
  EXPECT_DOUBLE_EQ(Kept_readout_ms(), readout);
}

TEST_F(KX133ExposureTiming, WithoutTheHeadsAllowanceOrInFullFrameTheReadoutIsPlain) {
  Ready(26, 2);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{7}), 1);
  Program_and_run(1000.0);
  const double exposure = std::round(Kept_readout_ms() / 4);
  const sim::Kx133Controller::Cycle c = Program_and_run(exposure);
  EXPECT_FALSE(c.short_exposure);
  EXPECT_DOUBLE_EQ(c.exposure_ms, exposure);
  EXPECT_EQ(Last_write(58) & 0x0800u, 0u);
  // Full frame: allowed and short, the exposure counts inside the readout,
  // but the readout is not widened.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, int32_t{1}), 1);
  sim::Kx133ScanFrame plain, allowed;
  Program_and_run(exposure, &plain);
  ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{282}, int32_t{1}), 1);
  EXPECT_TRUE(Program_and_run(exposure, &allowed).short_exposure);
  EXPECT_EQ(allowed.pixels.front() >> 8, plain.pixels.front() >> 8) << "no rows ahead of the image";
  EXPECT_EQ(allowed.line_lengths, plain.line_lengths);
}

// Chip 32 on a 5 MHz controller (long exposure on controller version 3):
// the fast-mode word is the inverse of the long-exposure flag. An exposure
// longer than the readout is made before the readout; a shorter one runs
// while the frame before is read out.
TEST_F(KX133ExposureTiming, FastModeIsTheInverseOfLongExposure) {
  ASSERT_EQ(Bind_chip_database(), 1);
  o = Create_controller_KX133_5MHz();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, int32_t{0}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  // The 5 MHz head's converter (code 13).
  o->speed_word_a = 13;
  o->speed_mask |= Speed_code_bit_KX133(13);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, 32), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 13), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}), 1);
  const sim::Kx133Controller::Cycle first = Program_and_run(1000.0);
  EXPECT_FALSE(first.fast_mode);
  EXPECT_EQ(Last_write(64) & 0x40u, 0u);
  EXPECT_EQ(Get(48), 0);
  EXPECT_EQ(Get(196), 1);
  EXPECT_DOUBLE_EQ(first.exposure_ms, 1000.0);
  EXPECT_NEAR(first.period_ms, 1000.0 + first.readout_ms, 1e-9);

  const double readout = Kept_readout_ms();
  ASSERT_GT(readout, 10.0);
  const sim::Kx133Controller::Cycle overlapped = Program_and_run(5.0);
  EXPECT_TRUE(overlapped.fast_mode);
  EXPECT_NE(Last_write(64) & 0x40u, 0u);
  EXPECT_EQ(Get(48), 1);
  EXPECT_EQ(Get(196), 2);
  EXPECT_DOUBLE_EQ(overlapped.exposure_ms, 5.0);
  EXPECT_DOUBLE_EQ(overlapped.period_ms, overlapped.readout_ms);
}

TEST_F(KX133ExposureTiming, OtherSensorsKeepTheHostsFastModeWord) {
  Ready(26, 1);
  for (int32_t word : {1, 0}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{48}, word), 1);
    const sim::Kx133Controller::Cycle c = Program_and_run(1000.0);
    EXPECT_EQ(c.fast_mode, word == 1);
    EXPECT_EQ(Get(48), word);
  }
}

}  // namespace
