// The host's road on a simulated FV131 controller: one PCI card with the
// simulated FV131 on its link stands in for the hardware. The host builds
// the controller through the factory, binds it to the PCI interface,
// checks it, sets sensor, speed and exposure, reads the head's page 1,
// takes frames full frame and with a region (the simulated controller runs
// the scan program it was sent, one frame per exposure plus program time on
// the virtual clock) and prints each frame's statistics.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controllers/fv131.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "frame_stats.h"
#include "platform/os.h"
#include "sim/fv131_controller.h"
#include "sim/pci_card.h"

namespace {

constexpr int32_t kDemoChip = 50;
constexpr int kDemoFrames = 3;
constexpr double kDemoExposureMs = 20.0;

bool Acquire(Controller_object* o, sim::Fv131Controller& ctl, const char* title) {
  printf("%s\n", title);
  if (call_slot<int32_t>(o, kInitialize) != 1) {
    printf("  the controller could not be programmed (status %d)\n", o->status);
    return false;
  }
  const size_t pixels = static_cast<size_t>(o->image_width) * static_cast<size_t>(o->image_height);
  printf("  %d lines of %d pixels (%zu controller-register writes so far)\n", o->image_width,
         o->image_height, ctl.writes.size());
  if (call_slot<int32_t>(o, kStart_acquisition) != 1 || !ctl.running()) {
    printf("  the acquisition did not start\n");
    return false;
  }
  std::vector<uint16_t> frame(pixels);
  int taken = 0;
  for (int i = 0; i < kDemoFrames; ++i) {
    const uint32_t before = ctl.frames;
    for (int step = 0; step < 10000 && ctl.frames == before; ++step) os::advance_clock(1);
    if (ctl.frames == before || call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: no frame\n", i + 1);
      break;
    }
    const Frame_stats s = Statistics(frame);
    printf("  frame %d at %u ms: %zu pixels, min %u, max %u, mean %.2f%s\n", i + 1, os::tick_count(), s.pixels,
           s.minimum, s.maximum, s.mean, frame == ctl.last_frame.pixels ? " (the program's readout)" : "");
    ++taken;
  }
  call_slot<int32_t>(o, kStop_acquisition);
  printf("  one frame every %.3f ms of controller time (exposure %.1f ms)\n", ctl.cycle_ms(), kDemoExposureMs);
  return taken == kDemoFrames;
}

}  // namespace

int Run_fv131_demo() {
  printf("FV131 on the simulated PCI card:\n");
  const bool was_virtual = os::virtual_clock();
  os::use_virtual_clock(true, 0);
  bool ok = false;
  {
    sim::SimPciSystem sys(1);
    sys.set_buffer_pages(4096);
    sim::Fv131Controller ctl(sys, 0);
    sys.card(0).attach(&ctl);
    Controller_object* o = Create_controller_export(kControllerTypeFV131);
    if (o == nullptr) {
      printf("  no FV131 object\n");
    } else {
      ok = call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}) == 1 &&
           call_slot<int32_t>(o, kAttach_port, int32_t{1}) == 1 && call_slot<int32_t>(o, kCheck_controller) == 1 &&
           call_slot<int32_t>(o, kSet_sensor_type, kDemoChip) == 1 &&
           call_slot<int32_t>(o, kSet_controller_speed, int32_t{13}) == 1 &&
           call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}) == 1 &&
           call_slot<int32_t>(o, kSet_exposuretime, kDemoExposureMs) == 1;
      if (!ok) {
        printf("  the controller did not answer the set-up (status %d)\n", o->status);
      } else {
        int32_t error = -1;
        const int32_t page = call_slot<int32_t>(o, kRead_nvram_info, &error);
        printf("  \"%s\", version %d, speed %d; head page 1 %s (status %d)\n", o->name, o->controller_version,
               o->controller_speed, page == 1 ? "read" : "not read", error);
        printf("  sensor %d: %d columns, %d rows\n", kDemoChip, o->sensor_columns, o->sensor_rows);
        ok = Acquire(o, ctl, " Full frame:");
        int32_t rect[4] = {101, 21, 300, 120};
        call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
        call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
        call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
        ok = Acquire(o, ctl, " Region of 200 x 100 pixels:") && ok;
      }
      call_slot<int32_t>(o, kDestroy);
    }
  }
  os::use_virtual_clock(was_virtual, 0);
  return ok ? 0 : 1;
}
