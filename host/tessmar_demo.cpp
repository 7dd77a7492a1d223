// The host's road on a simulated Tessmar four-port head: the simulated
// head behind the simulated IEEE 1394 camera stands in for the hardware.
// The host builds type 25 through the factory, opens it on the 1394
// interface (23), sets sensor, speed, exposure and set point, gives its
// frame buffer, initialises (which programs the head and hands the readout
// program over), starts, and prints each frame's statistics as the camera
// delivers them, for the whole sensor and for a centred region, both
// binned, on the virtual clock.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "controllers/tessmar.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "datacollect/kelda.h"
#include "frame_stats.h"
#include "platform/os.h"
#include "platform/setupapi_devices.h"
#include "sim/ieee1394_camera.h"
#include "sim/tessmar_head.h"

namespace {

constexpr int32_t kDemoChip = 16;
constexpr int kDemoFrames = 3;
constexpr double kDemoExposureMs = 50.0;

// Runs one acquisition with whatever region, binning and exposure the caller has already set on o,
// and answers true only when all kDemoFrames frames were delivered and read. The image size is
// asked for first because both buffers are sized from it, so the geometry must not change during
// the call.
bool Acquire(Controller_object* o, sim::Ieee1394Camera& camera, sim::TessmarHead& head, const char* title) {
  printf("%s\n", title);
  const int32_t rows = call_slot<int32_t>(o, kGet_image_size_y), columns = call_slot<int32_t>(o, kGet_image_size_x);
  const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  // Room for two binned frames: 256 x 256 pixels give 131072 words, passed below as 262144 bytes.
  // The data collection object is given the bare address, so the vector has to stay alive and
  // unresized while the acquisition runs.
  std::vector<uint16_t> ring(2 * pixels);
  auto* dc = static_cast<Datacollect_object*>(o->datacollect);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ring.data())));
  Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(ring.size() * 2));
  const uint32_t start = os::tick_count();
  // A result of 1 alone is not enough; the programmed bit must also be set in the status before a
  // start is tried.
  if (call_slot<int32_t>(o, kInitialize) != 1 || (o->status & static_cast<int32_t>(kObjStatusProgrammed)) == 0) {
    printf("  the head could not be programmed (status %d: %s)\n", o->status, head.error().c_str());
    return false;
  }
  printf("  programmed and handed over in %u ms: %s program, frames of %d x %d pixels, readout %.3f s\n",
         os::tick_count() - start, head.four_port() ? "four-port" : "single-port", columns, rows, o->readout_time);
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("  the acquisition did not start\n");
    return false;
  }
  std::vector<uint16_t> frame(pixels);
  int taken = 0;
  for (int i = 0; i < kDemoFrames; ++i) {
    // Simulated time has to pass before a frame is asked for: 50 ms of exposure plus the head's
    // own readout time, added anew for each frame.
    os::advance_clock(static_cast<uint32_t>(kDemoExposureMs) + head.readout_ms());
    if (camera.deliver_frames(1) != 1) {
      printf("  frame %d: not delivered (%s)\n", i + 1, head.error().c_str());
      break;
    }
    call_slot<int32_t>(o, kCheck_data);
    if (call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: no frame\n", i + 1);
      break;
    }
    const Frame_stats s = Statistics(frame);
    printf("  frame %d at %u ms: %zu pixels, min %u, max %u, mean %.2f\n", i + 1, os::tick_count(), s.pixels,
           s.minimum, s.maximum, s.mean);
    ++taken;
  }
  // A break out of the loop also comes through here, so a started acquisition is stopped before
  // the ring goes out of scope.
  call_slot<int32_t>(o, kStop_acquisition);
  return taken == kDemoFrames;
}

}  // namespace

// Answers 0 when both acquisitions delivered every frame and 1 otherwise, including when no object
// was built or the set-up was refused.
int Run_tessmar_demo() {
  printf("Tessmar four-port head on the simulated IEEE 1394 camera:\n");
  const bool was_virtual = os::virtual_clock();
  os::use_virtual_clock(true, 0);
  bool ok = false;
  {
    // The head is declared before the camera, which holds a plain pointer to it, and the inner
    // block ends both before the clock mode is put back.
    sim::TessmarHead head(2048, 2048);
    head.set_handover_delay(400);
    head.set_locked(true);
    // In tenths of a degree: -299 is -29.9 degrees, just above the -30.0 set point requested
    // below.
    head.set_temperature_tenths(-299);
    auto camera = sim::Ieee1394Camera::attach("\\\\?\\1394#tessmar&demo#{9677da88-be40-4461-875b-c337e1b03e70}");
    camera->set_head(&head);
    Controller_object* o = Create_controller_export(kControllerTypeTessmar);
    if (o == nullptr) {
      printf("  no Tessmar object\n");
    } else {
      // The chain stops at the first refusal, so no later setting is sent after a failed step. The
      // interface is chosen before the port is attached; attaching passes on any nonzero answer,
      // the other steps only on exactly 1.
      ok = call_slot<int32_t>(o, kSet_interface_type, int32_t{23}, uint32_t{0}) == 1 &&
           call_slot<int32_t>(o, kAttach_port, int32_t{1}) != 0 && call_slot<int32_t>(o, kCheck_controller) == 1 &&
           call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)) == 1 &&
           call_slot<int32_t>(o, kSet_sensor_type, kDemoChip) == 1 &&
           call_slot<int32_t>(o, kSet_controller_speed, int32_t{10}) == 1 &&
           call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}) == 1 &&
           call_slot<int32_t>(o, kSet_exposuretime, kDemoExposureMs) == 1 &&
           call_slot<int32_t>(o, kSet_temperature, -30.0) == 1;
      if (!ok) {
        printf("  the head did not answer the set-up (status %d)\n", o->status);
      } else {
        printf("  \"%s\" version %d, sensor %d: %d x %d read as quarters of %d x %d, head at %.1f degrees\n",
               o->name, o->controller_version, kDemoChip, o->sensor_columns, o->sensor_rows,
               o->sensor_columns / o->h_divisor, o->sensor_rows / o->v_divisor,
               call_slot<double>(o, kRead_temperature));
        // Zeroed first, so the values printed below are defined even if the call fills in nothing.
        Parameter_info limits{};
        call_slot<int32_t>(o, kIsAvail, int32_t{139}, &limits);
        printf("  set point %.1f degrees within %.1f .. %.1f from the head's NVRAM (default %.1f)\n",
               call_slot<double>(o, kGet_temperature_setpoint), limits.minimum, limits.maximum, limits.default_value);
        call_slot<int32_t>(o, kSet_groupsize_x, int32_t{8});
        call_slot<int32_t>(o, kSet_groupsize_y, int32_t{8});
        // First column, first row, last column, last row, counted from 1 with both ends included:
        // 2048 / 8 gives 256 groups each way.
        int32_t whole[4] = {1, 1, 2048, 2048};
        call_slot<int32_t>(o, kSet_image_access_rect, whole, int32_t{0});
        call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
        call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
        ok = Acquire(o, *camera, head, " Whole sensor binned 8 x 8:");
        // Drops the whole-sensor rectangle before the second region is set.
        call_slot<int32_t>(o, kClear_access_pattern);
        call_slot<int32_t>(o, kSet_groupsize_x, int32_t{5});
        call_slot<int32_t>(o, kSet_groupsize_y, int32_t{4});
        // 1949 - 100 + 1 = 1850 columns in groups of 5 give 370, and 1848 - 201 + 1 = 1648 rows in
        // groups of 4 give 412, both without remainder. The margins are 99 columns on either side
        // and 200 rows above and below.
        int32_t centred[4] = {100, 201, 1949, 1848};
        call_slot<int32_t>(o, kSet_image_access_rect, centred, int32_t{0});
        call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
        call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
        // Acquire stands to the left of && so that the second region is taken even when the first
        // one failed.
        ok = Acquire(o, *camera, head, " Centred region of 1850 x 1648 pixels binned 5 x 4:") && ok;
      }
      // The object is destroyed while the camera and head still exist, also after a refused
      // set-up.
      call_slot<int32_t>(o, kDestroy);
    }
    camera->set_head(nullptr);
    camera->detach();
  }
  os::use_virtual_clock(was_virtual, 0);
  return ok ? 0 : 1;
}
