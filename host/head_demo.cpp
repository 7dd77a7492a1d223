// The host's road on a camera head of the newer generation: a simulated
// camera head (sim/head) is plugged into the simulated GigE network, the
// host builds a type-27 head (the factory runs the GigE device search
// first), opens it on the GigE interface, sets exposure, frame count and
// set point, programs and starts it, and prints the head's identity, its
// temperature and each frame's statistics. The demo runs on the virtual
// clock, which it moves on itself while it waits for frames. A
// "quelldiag.ini" in the demo's own Windows folder switches the register
// log on; the first lines of "@@LogRegs.txt" are printed at the end.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/controller_object.h"
#include "core/exports.h"
#include "core/lifecycle.h"
#include "datacollect/kelda.h"
#include "head_frames.h"
#include "heads/heads.h"
#include "platform/os.h"
#include "sim/camera_head.h"

namespace {

constexpr int32_t kRows = 64, kColumns = 96, kFrames = 4;
constexpr double kExposureMs = 20.0;
constexpr double kSetPoint = -40.0;

void Print_frame(int n, const uint16_t* pixels, size_t count) {
  uint32_t lo = 0xFFFF, hi = 0;
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    lo = pixels[i] < lo ? pixels[i] : lo;
    hi = pixels[i] > hi ? pixels[i] : hi;
    sum += pixels[i];
  }
  printf("  frame %d: %zu pixels, min %u, max %u, mean %.2f\n", n, count, lo, hi,
         count ? sum / static_cast<double>(count) : 0.0);
}

void Run(Controller_object* o, sim::CameraHead& head) {
  if (call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, int32_t{1}) != 1 ||
      call_slot<int32_t>(o, kAttach_port, int32_t{0}) != 1) {
    printf("  the head could not be opened on the GigE interface\n");
    return;
  }
  const Camera_private_block* p = private_block(o);
  printf("  system id 0x%04X, FPGA id 0x%04X, FPGA revision 0x%04X\n", static_cast<unsigned>(p->system_id),
         static_cast<unsigned>(p->fpga_id), static_cast<unsigned>(p->fpga_revision));
  call_slot<int32_t>(o, kSet_sensor_rows, kRows);
  call_slot<int32_t>(o, kSet_sensor_columns, kColumns);
  call_slot<int32_t>(o, kSet_image_height, kRows);
  call_slot<int32_t>(o, kSet_image_width, kColumns);
  call_slot<int32_t>(o, 217, int32_t{2});
  std::vector<uint16_t> host(static_cast<size_t>(kRows) * kColumns * (kFrames + 1));
  Use_host_buffer(o, host);
  call_slot<int32_t>(o, kSet_exposuretime, kExposureMs);
  call_slot<int32_t>(o, kSet_frame_count, kFrames);
  call_slot<int32_t>(o, kSet_temperature, kSetPoint);
  if (call_slot<int32_t>(o, kInitialize) != 1) {
    printf("  the head could not be programmed\n");
    return;
  }
  printf("  exposure %.4f ms as the head runs it, %d frames of %d x %d pixels\n",
         call_slot<double>(o, kGet_exposuretime), kFrames, kColumns, kRows);
  printf("  temperature %.1f degrees, set point %.1f\n", call_slot<double>(o, kRead_temperature),
         call_slot<double>(o, kGet_temperature_setpoint));
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("  the acquisition did not start\n");
    return;
  }
  for (int n = 1; n <= kFrames; ++n) {
    std::vector<uint16_t> px;
    if (!Take_head_frame(o, &px)) {
      printf("  frame %d: none\n", n);
      continue;
    }
    Print_frame(n, px.data(), px.size());
  }
  call_slot<int32_t>(o, kStop_acquisition);
  os::advance_clock(5000);
  printf("  after 5 s of cooling: %.1f degrees (%s)\n", call_slot<double>(o, kRead_temperature),
         call_slot<int32_t>(o, kGet_temperature_locked) == 0 ? "locked" : "not locked");
  printf("  head frames sent %u\n", head.frames_sent());
}

// The options file that switches the register log on (single writes and reads).
void Write_diag_options(const std::string& windows) {
  mkdir(windows.c_str(), 0755);
  std::ofstream(windows + "/quelldiag.ini")
      << "[Diagnostic]\nVersion=1\n[LogRegisterAccess]\nCamSys=1\nRegWRITE=1\nRegREAD=1\n";
}

void Print_register_log(int lines) {
  printf("  first lines of @@LogRegs.txt:\n");
  std::ifstream log(os::host_path("@@LogRegs.txt"));
  std::string line;
  for (int n = 0; n < lines && std::getline(log, line); ++n) printf("    %s\n", line.c_str());
}

}  // namespace

int Run_head_demo() {
  printf("Camera head (type 27) on the simulated GigE head:\n");
  os::use_virtual_clock(true, 0);
  const gige::HeadIdentity id = Demo_head_identity("[00-50-C2-00-00-1B]", "[192.0.2.27]");
  std::shared_ptr<sim::CameraHead> head = sim::CameraHead::plug(sim::head_profiles::base(), id);
  const std::string windows = os::host_folder() + "/demo_windows";
  Write_diag_options(windows);
  os::set_windows_folder(windows);
  Controller_object* o = Create_controller_export(kFirstHeadType);
  if (o == nullptr) {
    printf("  no type-27 object could be built\n");
  } else {
    Run(o, *head);
    call_slot<int32_t>(o, kDestroy);  // closes the register log
    Print_register_log(12);
  }
  std::remove((windows + "/quelldiag.ini").c_str());
  os::set_windows_folder("");
  head.reset();
  sim::GigeHead::unplug_all();
  os::use_virtual_clock(false);
  return 0;
}
