// make demo: the EM-gain calibration of a simulated Dasku-HS through the
// plug-in, on the camera access library stand-in. The head's calibration
// light has a known gain curve per EM-port speed; the run sweeps each speed,
// stores the table in the head's NVRAM (table 205) and verifies it through
// the reopened camera. The demo prints, per speed, the points kept and the
// gain ceiling from the stored table, then the verification's largest
// deviation from its trace. Everything runs on the virtual clock.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calvette/calvette.h"
#include "dasku/emgain_block.h"
#include "lorq/lorq.h"
#include "platform/os.h"
#include "sim/dasku_light.h"
#include "sim/installation.h"

namespace {

namespace blk = emgain_block;
namespace light = sim::dasku_light;

int16_t Progress(int16_t, int16_t percent, void* user) {
  auto* last = static_cast<int16_t*>(user);
  if (percent / 25 != *last / 25) std::printf("  progress %3d %%\n", percent);
  *last = percent;
  return 1;
}

// The largest |deviation| (percent) of the verify trace's lines.
double Largest_deviation(const std::string& file, int* lines) {
  std::ifstream in(file);
  double largest = 0;
  *lines = 0;
  for (std::string l; std::getline(in, l);) {
    int g = 0;
    double measured = 0, deviation = 0;
    if (std::sscanf(l.c_str(), "%d %lf %lf", &g, &measured, &deviation) != 3) continue;
    ++*lines;
    if (std::fabs(deviation) > largest) largest = std::fabs(deviation);
  }
  return largest;
}

}  // namespace

int main() {
  os::use_virtual_clock(true, 0);
  os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
  char folder[] = "/tmp/calvette_demoXXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  os::set_host_folder(folder);
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  int result = 1;
  {
    // A Dasku-HS (type 35, 512 x 512 sensor) with EM-port speeds 10 and 20
    // MHz: gain 1000 at DAC 2600 at 10 MHz, at DAC 3000 at 20 MHz.
    sim::InstallDescription d;
    sim::InstallDaskuHead h;
    h.type = 35;
    h.chip = light::kChip512;
    h.serial = "DKHS-DEMO";
    h.rates_em = 0x1400;
    sim::DaskuLight l = light::Standard(light::kChip512, 192, 192, light::Curve_to_1000());
    l.curves = {{sim::kRateWord10MHz, light::Curve_to_1000()}, {sim::kRateWord20MHz, light::Curve_to_1000_late()}};
    h.light = l;
    d.dasku.push_back(h);
    d.cameras.push_back({.name = "daskuhs", .type = 35, .driver = "zygige", .id = h.serial});
    sim::Installation install(d);
    std::ofstream("emc_trace") << " characterize = 0\n verify = 1\n";

    std::printf("EM-gain calibration of a simulated Dasku-HS through the plug-in\n");
    int16_t handle = -1;
    if (Lorq_OpenLibrary() && lq_emc_init_plugin() && lq_emc_cam_open("daskuhs", &handle)) {
      // The calibration temperature, -60 C, as the operator sets it.
      const int16_t setpoint = -6000;
      lq_emc_set_param(handle, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint);
      int16_t locked = 0;
      for (int i = 0; i < 6000 && locked != 1; ++i) {
        lq_emc_get_param(handle, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, &locked);
        if (locked != 1) os::sleep_ms(100);
      }
      std::printf("  temperature locked after %.1f s\n", os::tick_count() / 1000.0);
      int16_t last = -1;
      if (lq_emc_calibrate(handle, &Progress, &last)) {
        const std::vector<uint8_t> b = install.dasku_head(0)->flash().bytes(blk::kPageAddress, blk::kPageBytes);
        const uint16_t speeds = blk::Get_u16(&b[blk::kCurveCountOffset]);
        std::printf("  stored table 205: date %u, set point %.1f C, %u speeds\n", blk::Get_u32(&b[blk::kDateOffset]),
                    blk::Get_f64(&b[blk::kSetpointOffset]), speeds);
        size_t at = blk::kCurvesOffset;
        for (uint16_t i = 0; i < speeds; ++i) {
          const uint16_t count = blk::Get_u16(&b[at]);
          const size_t last_point = at + 2 + blk::kPointBytes * (count - 1);
          std::printf("  speed %u: %u points kept, DAC 0 to %u, last gain %.1f\n", i, count,
                      blk::Get_u16(&b[last_point]), blk::Get_f64(&b[last_point + blk::kPointGainOffset]));
          at += blk::Curve_bytes(count);
        }
        std::printf("  gain ceiling %.1f\n", blk::Get_f64(&b[blk::kCeilingOffset]));
        int lines = 0;
        const double deviation = Largest_deviation("emc_verify_daskuhs", &lines);
        std::printf("  verification: %d gains measured, largest deviation %.2f %%\n", lines, deviation);
        result = 0;
      } else {
        std::printf("  calibration failed: %d\n", lq_emc_error_code());
      }
      lq_emc_cam_close(handle);
    } else {
      std::printf("  the camera could not be opened: %d\n", lq_emc_error_code());
    }
    lq_emc_uninit_plugin();
    Lorq_CloseLibrary();
  }
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(folder);
  os::set_ui_sink({});
  os::use_virtual_clock(false);
  return result;
}
