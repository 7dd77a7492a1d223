#pragma once
// The calibration on libLorq32 and a simulated Dasku head under the
// calibration light: one head of a fixture (type, chip, EM-port rates,
// light), the plug-in initialised and the camera open, the temperature
// locked on the virtual clock, and the run's callback recorded.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration.h"
#include "calvette_lorq_fixture.h"
#include "core/controller_object.h"
#include "platform/os.h"
#include "sim/dasku_light.h"

namespace calfx {

namespace light = sim::dasku_light;

// EM-port rate words: type 28 5 and 10 MHz (0x3000), type 35 10 and 20 MHz
// (0x1400); the Dasku data files hold programs for these speeds.
inline constexpr int32_t kRates28 = 0x3000;
inline constexpr int32_t kRates35 = 0x1400;

struct Head_fixture {
  int32_t type = 28;
  uint16_t chip = light::kChip512;
  int32_t rates_em = kRates28;
  sim::DaskuLight light;
  uint32_t cooling_rate = 100;
};

// A curve from gain 1 at DAC 0 to `top` at DAC 4095: a short sweep that
// never reaches the stop gain.
inline sim::dasku_images::EmgainCurve Low_curve(double top) { return light::Exponential_curve(4095, top); }

// The spot on the diagonal (the frame's rows and columns swap nothing).
inline Head_fixture Standard_head(int32_t type, uint16_t chip, uint32_t spot_row, uint32_t spot_column,
                                  sim::dasku_images::EmgainCurve curve) {
  Head_fixture f;
  f.type = type;
  f.chip = chip;
  f.rates_em = type == 35 ? kRates35 : kRates28;
  f.light = light::Standard(chip, spot_row, spot_column, std::move(curve));
  return f;
}
inline Head_fixture Standard_head(int32_t type, uint16_t chip, uint32_t spot, sim::dasku_images::EmgainCurve curve) {
  return Standard_head(type, chip, spot, spot, std::move(curve));
}

}  // namespace calfx

class CalibrationTest : public CalvetteLorqTest {
 protected:
  // `count` heads of the fixture under "dasku0", "dasku1", ...; the
  // plug-in opens "dasku0".
  void Install_head(const calfx::Head_fixture& f, int count = 1) {
    sim::InstallDescription d;
    for (int i = 0; i < count; ++i) {
      sim::InstallDaskuHead h;
      h.type = f.type;
      h.chip = f.chip;
      h.serial = "DK-" + std::to_string(i);
      h.rates_em = f.rates_em;
      h.cooling_rate = f.cooling_rate;
      h.light = f.light;
      d.dasku.push_back(h);
      d.cameras.push_back({.name = "dasku" + std::to_string(i), .type = f.type, .driver = "zygige", .id = h.serial});
    }
    Install(d);
    ASSERT_EQ(Lorq_OpenLibrary(), 1);
    ASSERT_EQ(lq_emc_init_plugin(), 1);
    handle_ = Plugin_open("dasku0");
  }
  // Lets virtual time pass until the plug-in reads the temperature locked.
  bool Wait_for_lock(uint32_t limit_ms = 600000) {
    for (uint32_t t = 0; t < limit_ms; t += 100) {
      int16_t locked = 0;
      if (lq_emc_get_param(handle_, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, &locked) == 1 && locked == 1)
        return true;
      os::sleep_ms(100);
    }
    return false;
  }
  // Writes "emc_trace" in the current directory.
  void Control_file(const std::string& text) { std::ofstream("emc_trace") << text; }
  static std::string File(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
  }
  int16_t Calibrate() {
    percents_.clear();
    return lq_emc_calibrate(handle_, &Record, this);
  }
  static int16_t Record(int16_t handle, int16_t percent, void* user) {
    auto* t = static_cast<CalibrationTest*>(user);
    t->percents_.push_back(percent);
    t->callback_handle_ = handle;
    if (t->cancel_at_ >= 0 && static_cast<int32_t>(t->percents_.size()) > t->cancel_at_) return 0;
    return t->on_progress_ ? t->on_progress_(percent) : 1;
  }
  Controller_object* Object() {
    void* o = nullptr;
    Lorq_GetCameraObject(0, &o);
    return static_cast<Controller_object*>(o);
  }
  sim::CameraHead* Head0() { return Head(0); }
  // Every value written to a head register since the head was made.
  std::vector<uint32_t> Written(uint32_t reg) { return Writes(0, reg); }

  int16_t handle_ = -1;
  int16_t callback_handle_ = -1;
  std::vector<int16_t> percents_;
  int32_t cancel_at_ = -1;  // answer 0 at this report (counted from 0)
  std::function<int16_t(int16_t)> on_progress_;
};
