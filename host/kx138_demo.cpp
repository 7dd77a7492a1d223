// The host's road on a simulated KX138 controller: one PCI card with the
// simulated KX138 on its link stands in for the hardware. The host builds
// the controller through the factory, binds it to the PCI interface,
// checks it, sets sensor, speed and exposure, takes frames full frame and
// with a binned region (one frame per exposure period on the virtual
// clock) and prints each frame's statistics.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controllers/kx138.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "frame_stats.h"
#include "platform/os.h"
#include "sim/kx138_controller.h"
#include "sim/pci_card.h"

namespace {

// Takes the same sensor twice, full frame and then a binned region, and succeeds only if both runs
// deliver their full frame count. Run_kx138_demo prepares the simulated controller, configures the
// object and calls Acquire for each run. Acquire programs the current settings and then moves the
// virtual clock one controller period per frame, so the simulation sets the pace.
constexpr int32_t kDemoChip = 1;
constexpr int kDemoFrames = 4;
constexpr double kDemoExposureMs = 25.0;

// Programs, starts, reads up to kDemoFrames frames and stops. A refused program or start returns
// false at once; a missing frame ends the loop, but the stop call still follows.
bool Acquire(Controller_object* o, sim::Kx138Controller& ctl, const char* title) {
  printf("%s\n", title);
  if (call_slot<int32_t>(o, kInitialize) != 1) {
    printf("  the controller could not be programmed (status %d)\n", o->status);
    return false;
  }
  // Reading the last recorded block relies on programming having succeeded, since back() needs a
  // list that is not empty.
  printf("  %d line groups of %d pixels; x pattern %u bytes, y pattern %u bytes\n", o->image_width,
         o->image_height, ctl.blocks.back().x_bytes, ctl.blocks.back().y_bytes);
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("  the acquisition did not start\n");
    return false;
  }
  // Allocated anew in each run, because binning and region change the image size that programming
  // leaves in the object.
  std::vector<uint16_t> frame(static_cast<size_t>(o->image_width) * static_cast<size_t>(o->image_height));
  int taken = 0;
  for (int i = 0; i < kDemoFrames; ++i) {
    // Without this step no virtual time would pass between reads; the period comes from the
    // controller, as it need not equal the exposure.
    os::advance_clock(ctl.period_ms());
    if (call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: no frame\n", i + 1);
      break;
    }
    const Frame_stats s = Statistics(frame);
    printf("  frame %d at %u ms: %zu pixels, min %u, max %u, mean %.2f\n", i + 1, os::tick_count(), s.pixels,
           s.minimum, s.maximum, s.mean);
    ++taken;
  }
  call_slot<int32_t>(o, kStop_acquisition);
  printf("  one frame every %u ms of controller time (exposure %.1f ms)\n", ctl.period_ms(), kDemoExposureMs);
  return taken == kDemoFrames;
}

}  // namespace

int Run_kx138_demo() {
  printf("KX138 on the simulated PCI card:\n");
  const bool was_virtual = os::virtual_clock();
  os::use_virtual_clock(true, 0);
  sim::SimPciSystem sys(1);
  sys.set_buffer_pages(1024);
  sim::Kx138Controller ctl(&sys, 0);
  // The options and version are set before the controller is attached and checked, so the values
  // printed from the object's private block can reflect them.
  ctl.options = 0x03;
  ctl.version = 46;
  sys.card(0).attach(&ctl);
  bool ok = false;
  Controller_object* o = Create_controller_export(kControllerTypeKX138);
  if (o == nullptr) {
    printf("  no KX138 object\n");
  } else {
    // Interface, port and check come first, then the settings; the first answer other than 1 ends
    // the chain and both acquisitions are skipped.
    ok = call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}) == 1 &&
         call_slot<int32_t>(o, kAttach_port, int32_t{1}) == 1 && call_slot<int32_t>(o, kCheck_controller) == 1 &&
         call_slot<int32_t>(o, kSet_sensor_type, kDemoChip) == 1 &&
         call_slot<int32_t>(o, kSet_controller_speed, int32_t{7}) == 1 &&
         call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}) == 1 &&
         call_slot<int32_t>(o, kSet_exposuretime, kDemoExposureMs) == 1;
    if (!ok) {
      printf("  the controller did not answer the set-up (status %d)\n", o->status);
    } else {
      printf("  \"%s\", version byte %d, options 0x%02X, speeds 0x%X, converter %d at speed %d\n", o->name,
             Kx138_private(o)->controller_version, Kx138_private(o)->options_byte,
             static_cast<unsigned>(o->speed_mask), o->ad_converter, o->controller_speed);
      printf("  sensor %d: %d columns, %d rows\n", kDemoChip, o->sensor_columns, o->sensor_rows);
      ok = Acquire(o, ctl, " Full frame:");
      call_slot<int32_t>(o, kSet_groupsize_x, int32_t{4});
      call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2});
      // The inclusive corners span 768 - 257 + 1 = 512 columns and 224 - 33 + 1 = 192 rows, which
      // binning 4 x 2 reduces to 128 x 96, or 12288 pixels.
      int32_t rect[4] = {257, 33, 768, 224};
      call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
      call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
      call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
      // Acquire comes first in the expression so that the region runs even after a failed full
      // frame.
      ok = Acquire(o, ctl, " Region of 512 x 192 pixels binned 4 x 2:") && ok;
    }
    // Destroyed here, while the controller and card it is bound to still exist.
    call_slot<int32_t>(o, kDestroy);
  }
  // Gives back the clock mode found on entry, so that a demo run afterwards is not left on virtual
  // time by this one.
  os::use_virtual_clock(was_virtual, 0);
  return ok ? 0 : 1;
}
