// The host's road on a simulated KX133 controller: a simulated installation
// (one PCI card with a KX133 controller and head, and the camera entry of
// "lorq.ini" beside the host program) stands in for the hardware; the host
// opens the controller the usual way, through Marvale_CreateControllerNvram
// from the ini file, programs it, takes frames and prints each frame's
// statistics and the frame rate.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/controller_object.h"
#include "frame_stats.h"
#include "core/discovery.h"
#include "core/exports.h"
#include "kx133/kx133.h"
#include "platform/os.h"
#include "scan_exec.h"
#include "sim/installation.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"

namespace {

// Opens a controller from a simulated installation and takes two acquisitions with it, first the
// full frame, then a binned window. Run_kx133_demo does the opening and the settings; Acquire
// reprograms the controller, so changed settings take effect there. Frames do not arrive by
// themselves: Acquire has the simulation deliver one before it reads one. Times are measured on
// the real clock, and the controller's own rate is calculated separately.
constexpr int32_t kDemoChip = 50;
constexpr int kDemoFrames = 5;

// One acquisition of kDemoFrames frames with the current settings.
bool Acquire(Controller_object* o, sim::SimPciSystem& sys, sim::Kx133Controller& ctl, const char* title) {
  printf("%s\n", title);
  // Runs at the start of each acquisition, because the region and binning may have changed since
  // the last one.
  if (call_slot<int32_t>(o, kInitialize) != 1) {
    printf("  the controller could not be programmed\n");
    return false;
  }
  // Asked for after programming, since these sizes set the buffer length and differ between the
  // full frame and the window.
  const int32_t rows = call_slot<int32_t>(o, kGet_image_size_y);
  const int32_t columns = call_slot<int32_t>(o, kGet_image_size_x);
  printf("  image %d x %d pixels, %.3f ms readout program\n", columns, rows,
         KX133_private(o)->total_readout_time);
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("  the acquisition did not start\n");
    return false;
  }
  std::vector<uint16_t> frame(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  const auto begin = std::chrono::steady_clock::now();
  int taken = 0;
  for (int i = 0; i < kDemoFrames; ++i) {
    sim::Kx133ScanFrame made;
    // Puts one frame on card 0 before the read below; a negative result means the scan program
    // failed, and made.error holds the reason.
    if (sim::Deliver_kx133_frame(sys, 0, ctl, &made) < 0) {
      printf("  frame %d: the scan program failed: %s\n", i + 1, made.error.c_str());
      break;
    }
    // Null means that no frame was handed over, so the buffer is not evaluated and the loop ends.
    if (call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: no frame\n", i + 1);
      break;
    }
    const Frame_stats s = Statistics(frame);
    printf("  frame %d: %zu pixels (%zu bytes), min %u, max %u, mean %.2f\n", i + 1, s.pixels, s.pixels * 2,
           s.minimum, s.maximum, s.mean);
    ++taken;
  }
  // Taken before the stop call, so that stopping does not count towards the host's frame rate.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  call_slot<int32_t>(o, kStop_acquisition);
  // The setting is scaled from seconds to milliseconds to match total_readout_time: 0.05 becomes
  // 50 ms, and with a readout of, say, 50 ms the cycle is 100 ms, or 10 frames/s.
  const double exposure_ms = 1000.0 * call_slot<double>(o, kGet_exposuretime_setting);
  const double cycle_ms = exposure_ms + KX133_private(o)->total_readout_time;
  // The test keeps a cycle of zero out of the division.
  if (cycle_ms > 0.0) printf("  frame rate of the controller: %.2f frames/s\n", 1000.0 / cycle_ms);
  if (taken > 0 && seconds > 0.0) printf("  frame rate through the host: %.1f frames/s\n", taken / seconds);
  return taken == kDemoFrames;
}

}  // namespace

int Run_kx133_demo() {
  printf("KX133 on the simulated PCI card, opened from lorq.ini:\n");
  sim::InstallDescription description;
  description.pci = {sim::InstallPciCard{}};
  description.cameras = {{"KX133", 1, "zypci", ""}};
  sim::Installation install(description);
  install.pci()->set_buffer_pages(1024);
  // Both references point into the installation, which therefore has to outlive the controller
  // object.
  sim::SimPciSystem& sys = *install.pci();
  sim::Kx133Controller& ctl = *install.controller(0);

  // The listing is for information only; if the file cannot be opened it is skipped and the demo
  // goes on.
  if (FILE* ini = os::open_host_file("lorq.ini", "r")) {
    printf("  %s:\n", os::host_path("lorq.ini").c_str());
    char line[256];
    while (fgets(line, sizeof line, ini) != nullptr) printf("    %s", line);
    fclose(ini);
  }

  int32_t status = 0;
  // A null result leaves nothing to destroy, so the early return prints the status and ends there.
  Controller_object* o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  if (o == nullptr) {
    printf("  no controller opened (status 0x%X)\n", static_cast<unsigned>(status));
    return 1;
  }
  // Only the low byte of controller_type is printed as the type.
  printf("  opened controller type %d on interface %d (status 0x%X)\n", o->controller_type & 0xFF,
         o->interface_type, static_cast<unsigned>(status));
  // The settings are tried in order and the first refusal skips the rest, after which no
  // acquisition is attempted.
  bool ok = call_slot<int32_t>(o, kSet_sensor_type, kDemoChip) == 1 &&
            call_slot<int32_t>(o, kSet_controller_speed, int32_t{11}) == 1 &&
            call_slot<int32_t>(o, kSet_exposuretime, 0.05) == 1;
  if (!ok) {
    printf("  the controller did not answer the set-up\n");
  } else {
    printf("  sensor %d: %d rows of %d pixels, speed code %d\n", kDemoChip, o->sensor_rows, o->sensor_columns,
           o->controller_speed);
    ok = Acquire(o, sys, ctl, " Full frame:");
    // A window binned 2 x 2.
    call_slot<int32_t>(o, kSet_groupsize_x, int32_t{2});
    call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2});
    // Columns 257 to 768 and rows 65 to 192, both ends included, give 512 x 128 pixels; binned 2 x
    // 2 that leaves 256 x 64, or 16384 pixels in 32768 bytes.
    int32_t rect[4] = {257, 65, 768, 192};
    call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
    call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
    call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
    // Acquire stands to the left of &&, so the window is taken even when the full frame failed,
    // while the earlier failure still decides the result.
    ok = Acquire(o, sys, ctl, " Window of 512 x 128 pixels binned 2 x 2:") && ok;
  }
  call_slot<int32_t>(o, kDestroy);
  return ok ? 0 : 1;
}
