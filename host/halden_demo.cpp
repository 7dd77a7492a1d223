// The host's road on a simulated Halden THESSEL-100: the simulated
// controller behind a simulated FTDI bridge stands in for the hardware. The
// host builds type 23 through the factory, opens it on interface 22 (the
// FTDI device), sets sensor, exposure, frame count and a binned region,
// initialises (which programs the controller over its command protocol),
// starts, and prints each frame's statistics as the frames arrive on the
// byte stream, on the virtual clock.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controllers/halden.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "frame_stats.h"
#include "platform/os.h"
#include "sim/halden_controller.h"

namespace {

// Runs one acquisition from set-up to destroy and turns the outcome into a return code.
// Run_halden_demo configures the object through its slots, gives the simulated controller the
// matching sensor geometry and hands both to Acquire, which programs, starts, reads and stops.
// Wait_frame moves the virtual clock between polls, so simulated time passes without a real wait.
constexpr int32_t kDemoChip = 108;
constexpr int32_t kDemoFrames = 4;
constexpr double kDemoExposureMs = 40.0;

// Polls at most 400 times in steps of 5 ms, so it gives up after 2000 ms of virtual time; one 40
// ms exposure spans 8 steps.
bool Wait_frame(Controller_object* o) {
  for (int step = 0; step < 400; ++step) {
    os::advance_clock(5);
    if (call_slot<int32_t>(o, kCheck_data) & static_cast<int32_t>(kObjStatusNewFrame)) return true;
  }
  return false;
}

bool Acquire(Controller_object* o, sim::HaldenController& ctl) {
  call_slot<int32_t>(o, kInitialize);
  // Success is judged by the programmed bit in the object's status, not by what kInitialize
  // returns.
  if ((o->status & static_cast<int32_t>(kObjStatusProgrammed)) == 0) {
    printf("  the controller could not be programmed (status %d)\n", o->status);
    return false;
  }
  printf("  programmed with %zu commands; frames of %d x %d pixels\n", ctl.log().size(), o->image_width,
         o->image_height);
  const uint32_t start = os::tick_count();
  if (call_slot<int32_t>(o, kStart_acquisition) == 0) {
    printf("  the acquisition did not start\n");
    return false;
  }
  // Sized only now, after programming, because the image size depends on the region and binning in
  // force.
  std::vector<uint16_t> frame(static_cast<size_t>(o->image_width) * static_cast<size_t>(o->image_height));
  int32_t taken = 0;
  // The count is tested before the wait, so no time is spent waiting after the fourth frame; a
  // timed-out wait ends the loop early.
  for (int32_t i = 0; i < kDemoFrames && Wait_frame(o); ++i) {
    call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data()));
    // The bit is cleared by hand once the frame is read, before the next wait tests for a new
    // frame.
    o->status &= ~static_cast<int32_t>(kObjStatusNewFrame);
    const Frame_stats s = Statistics(frame);
    printf("  frame %d: %zu pixels, min %u, max %u, mean %.2f\n", i + 1, s.pixels, s.minimum, s.maximum, s.mean);
    ++taken;
  }
  const uint32_t took = os::tick_count() - start;
  call_slot<int32_t>(o, kStop_acquisition);
  printf("  %d frames in %u ms of controller time (exposure %.1f ms, %d frames sent)\n", taken, took,
         kDemoExposureMs, ctl.frames_sent());
  return taken == kDemoFrames;
}

}  // namespace

int Run_halden_demo() {
  printf("Halden THESSEL-100 on the simulated FTDI bridge:\n");
  const bool was_virtual = os::virtual_clock();
  os::use_virtual_clock(true, 0);
  bool ok = false;
  {
    sim::HaldenController ctl(sim::HaldenController::Config{});
    Controller_object* o = Create_controller_export(kControllerTypeHalden);
    if (o == nullptr) {
      printf("  no Halden object\n");
    } else {
      // The chain stops at the first call that does not answer 1, so the later settings are never
      // sent to an object that failed an earlier step.
      ok = call_slot<int32_t>(o, kSet_interface_type, kHaldenInterface, uint32_t{0}) == 1 &&
           call_slot<int32_t>(o, kAttach_port, int32_t{1}) == 1 && call_slot<int32_t>(o, kCheck_controller) == 1 &&
           call_slot<int32_t>(o, kSet_sensor_type, kDemoChip) == 1 &&
           call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}) == 1 &&
           call_slot<int32_t>(o, kSet_exposuretime, kDemoExposureMs) == 1 &&
           call_slot<int32_t>(o, kSet_frame_count, kDemoFrames) == 1;
      if (!ok) {
        printf("  the controller did not take the set-up (status %d)\n", o->status);
      } else {
        // Must follow kSet_sensor_type, since the geometry handed to the simulation is read from
        // the object.
        ctl.set_sensor(o->sensor_rows, o->col_predummy);
        printf("  \"%s\", sensor %d: %d pixels, %d rows\n", o->name, kDemoChip, o->sensor_columns, o->sensor_rows);
        call_slot<int32_t>(o, kSet_groupsize_x, int32_t{4});
        call_slot<int32_t>(o, kSet_groupsize_y, o->sensor_rows);
        // Corners are inclusive: columns 129 to 640 make 512 pixels, or 128 after binning by 4.
        int32_t rect[4] = {129, 1, 640, o->sensor_rows};
        call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
        call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
        printf(" Region of 512 pixels binned 4, rows binned into one:\n");
        // Emptied here so that the command count Acquire prints starts from this point.
        ctl.clear_log();
        ok = Acquire(o, ctl);
      }
      call_slot<int32_t>(o, kDestroy);
    }
  }
  os::use_virtual_clock(was_virtual, 0);
  return ok ? 0 : 1;
}
