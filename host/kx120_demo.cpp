// The host's roads on a simulated KX121 diode-array controller and a
// simulated KX130 controller: one PCI card with the simulated controller
// on its link stands in for the hardware. The host builds each controller
// through the factory, binds it to the PCI interface, checks it, sets the
// sensor, exposure and a readout region, takes frames (one per exposure
// period on the virtual clock) and prints each frame's statistics.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controllers/kx120.h"
#include "controllers/kx130.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "frame_stats.h"
#include "platform/os.h"
#include "sim/kx120_controller.h"
#include "sim/kx130_controller.h"
#include "sim/pci_card.h"

namespace {

// Runs two controllers one after the other through the same helpers. Set_up binds and configures
// an object, Region selects the readout window, and Take_frames starts, reads and stops. Kx121_run
// and Kx130_run each own their simulated card and controller as locals, so the object has to be
// destroyed before they return. Both depend on the virtual clock that Run_kx120_demo switches on
// first.
constexpr int kDemoFrames = 3;

// True only when every step answers 1. The order is interface, port, check, sensor, then the time
// unit ahead of the exposure value; the first failure skips the rest.
bool Set_up(Controller_object* o, int32_t sensor, double exposure_ms) {
  return call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}) == 1 &&
         call_slot<int32_t>(o, kAttach_port, int32_t{1}) == 1 && call_slot<int32_t>(o, kCheck_controller) == 1 &&
         call_slot<int32_t>(o, kSet_sensor_type, sensor) == 1 &&
         call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}) == 1 &&
         call_slot<int32_t>(o, kSet_exposuretime, exposure_ms) == 1;
}

// Takes inclusive corners, first column and row, then last column and row, and afterwards switches
// on the access pattern in both directions.
void Region(Controller_object* o, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
  int32_t rect[4] = {c1, r1, c2, r2};
  call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
}

// Start, take the frames of `pixels` pixels one period apart, stop.
template <typename Period>
int Take_frames(Controller_object* o, size_t pixels, Period period) {
  if (call_slot<int32_t>(o, kStart_acquisition) == 0) {
    printf("  the acquisition did not start\n");
    return 0;
  }
  // The caller chooses the size, so it must match what kRead_frame writes for the current
  // settings.
  std::vector<uint16_t> frame(pixels);
  int taken = 0;
  for (int i = 0; i < kDemoFrames; ++i) {
    // The clock moves before the read, so a full period has passed since the start or the previous
    // frame. The period is asked for again on each pass.
    os::advance_clock(period());
    // A null answer ends the loop; the short count then makes the caller's comparison with
    // kDemoFrames fail.
    if (call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: no frame\n", i + 1);
      break;
    }
    const Frame_stats s = Statistics(frame);
    size_t zeros = 0;
    // Pixels at exactly 0 are counted separately, because the minimum alone would not tell how
    // many there are.
    for (uint16_t v : frame) zeros += v == 0 ? 1 : 0;
    printf("  frame %d at %u ms: %zu pixels (%zu at 0), min %u, max %u, mean %.2f\n", i + 1, os::tick_count(),
           s.pixels, zeros, s.minimum, s.maximum, s.mean);
    ++taken;
  }
  call_slot<int32_t>(o, kStop_acquisition);
  return taken;
}

bool Kx121_run() {
  constexpr int32_t kArray = 1004;  // 1025 pixels, one row
  printf("KX121 on the simulated PCI card:\n");
  sim::SimPciSystem sys(1);
  sys.set_buffer_pages(256);
  sim::Kx120Controller ctl(&sys, 0, sim::Kx120Controller::Variant::KX121, kArray);
  // The controller is on the link before the object exists, so that kCheck_controller in Set_up
  // has something to talk to.
  sys.card(0).attach(&ctl);
  Controller_object* o = Create_controller_export(8);
  if (o == nullptr) {
    printf("  no KX121 object\n");
    return false;
  }
  bool ok = Set_up(o, kArray, 40.0) && call_slot<int32_t>(o, kSet_acqmode, int32_t{6}) == 1;
  if (ok) {
    printf("  \"%s\", array %d: %d pixels, %d row(s); code %d\n", o->name, kArray, o->sensor_rows,
           o->sensor_columns, o->acqmode);
    // The array's pixels are counted along the rows, so the range goes into the row corners while
    // both column corners stay 1: 800 - 201 + 1 = 600 pixels out of 1025.
    Region(o, 1, 201, 1, 800);
    // An answer of 1 is not enough here: the simulated controller must also have recorded no mask
    // error.
    ok = call_slot<int32_t>(o, kInitialize) == 1 && ctl.mask_error.empty();
    if (ok) {
      printf(" Pixels 201 to 800: %d of %d pixels sent per frame, rebuilt to full length:\n", o->image_height,
             o->sensor_rows);
      // The buffer holds the full sensor length, not the smaller image_height that is sent,
      // because the frame is read back at full length.
      ok = Take_frames(o, static_cast<size_t>(o->sensor_rows), [&ctl] { return ctl.period_ms(); }) == kDemoFrames;
    } else {
      printf("  the controller could not be programmed (%s)\n", ctl.mask_error.c_str());
    }
  } else {
    printf("  the controller did not answer the set-up (status %d)\n", o->status);
  }
  call_slot<int32_t>(o, kDestroy);
  return ok;
}

bool Kx130_run() {
  constexpr int32_t kChip = 1;
  printf("KX130 on the simulated PCI card:\n");
  sim::SimPciSystem sys(1);
  sys.set_buffer_pages(1024);
  sim::Kx130Controller ctl(&sys, 0);
  sys.card(0).attach(&ctl);
  Controller_object* o = Create_controller_export(kControllerTypeKX130);
  if (o == nullptr) {
    printf("  no KX130 object\n");
    return false;
  }
  bool ok = Set_up(o, kChip, 25.0);
  if (ok) {
    printf("  \"%s\", version byte 0x%02X; sensor %d: %d columns, %d rows\n", o->name, Kx130_private(o)->version,
           kChip, o->sensor_columns, o->sensor_rows);
    call_slot<int32_t>(o, kSet_groupsize_x, int32_t{4});
    call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2});
    // Columns 257 to 768 and rows 33 to 224 give 512 x 192 pixels; binned 4 x 2 that makes 96
    // lines of 128, or 12288 pixels per frame.
    Region(o, 257, 33, 768, 224);
    ok = call_slot<int32_t>(o, kInitialize) == 1;
    if (ok) {
      printf(" Region of 512 x 192 pixels binned 4 x 2: %d lines of %d pixels\n", o->image_height2, o->image_width2);
      const size_t pixels = static_cast<size_t>(o->image_height2) * static_cast<size_t>(o->image_width2);
      ok = Take_frames(o, pixels, [&ctl] { return ctl.period_ms(); }) == kDemoFrames;
    } else {
      printf("  the patterns could not be loaded (status %d)\n", o->status);
    }
  } else {
    printf("  the controller did not answer the set-up (status %d)\n", o->status);
  }
  // Reached on success and on failure alike, while the card and controller that the object uses
  // are still alive.
  call_slot<int32_t>(o, kDestroy);
  return ok;
}

}  // namespace

int Run_kx120_demo() {
  const bool was_virtual = os::virtual_clock();
  os::use_virtual_clock(true, 0);
  // The single & evaluates both sides, so the KX130 still runs when the KX121 has failed; && would
  // skip it.
  const bool ok = Kx121_run() & Kx130_run();
  os::use_virtual_clock(was_virtual, 0);
  return ok ? 0 : 1;
}
