// The host's road on a Gulta camera head (type 32): the simulated head's
// Gulta profile is plugged into the simulated GigE network with a DAC
// offsets table in its flash; the host builds the head through the factory,
// opens it, reads its two ports' rates, picks amplifier 3 at 10 MHz and a
// binned region, programs and starts it and prints each frame's statistics
// (the frames are what the head's scan sequencer reads out of the pages it
// was sent). The demo runs on the virtual clock.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/controller_object.h"
#include "core/discovery.h"
#include "core/exports.h"
#include "core/lifecycle.h"
#include "datacollect/kelda.h"
#include "frame_stats.h"
#include "gulta/gulta.h"
#include "head_frames.h"
#include "platform/os.h"
#include "sim/camera_head.h"

namespace {

constexpr int32_t kFrames = 3;
constexpr double kExposureMs = 10.0;

// A DAC offsets table of four groups wide enough for every rate and gain.
std::vector<uint8_t> Dac_table() {
  std::vector<uint16_t> w = {1, 3, 32, 98, 21, 2, 21, 6, 12, 10, 42, 15};
  w.insert(w.end(), 21 * 2 + 21 * 6 + 12 * 10 + 42 * 15, 0x800);
  std::vector<uint8_t> b;
  for (uint16_t v : w) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return b;
}

void Print_rates(Controller_object* o) {
  printf("  ADC rates:");
  int32_t code = 0;
  for (int32_t i = 0; call_slot<int32_t>(o, kGetEnumParam, int32_t{95}, i, &code) != 0; ++i)
    printf(" %s", Get_adc_rate_name(code));
  printf("\n");
}

void Run(Controller_object* o) {
  // The finder keeps the heads it found before: this head is the newest.
  int32_t cameras = 0;
  Gige_devices(&cameras);
  const int32_t opened = call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, cameras > 0 ? cameras : 1);
  if (opened != 1 || call_slot<int32_t>(o, kAttach_port, int32_t{0}) != 1) {
    printf("  the head could not be opened on the GigE interface (%d, system id 0x%04X)\n", opened,
           static_cast<unsigned>(private_block(o)->system_id));
    return;
  }
  const Camera_private_block* p = private_block(o);
  printf("  system id 0x%04X (sensor %d), FPGA id 0x%04X, revision 0x%04X\n", static_cast<unsigned>(p->system_id),
         o->sensor_type, static_cast<unsigned>(p->fpga_id), static_cast<unsigned>(p->fpga_revision));
  Print_rates(o);
  call_slot<int32_t>(o, kSetLongParam, int32_t{219}, int32_t{3});
  call_slot<int32_t>(o, kSet_controller_speed, int32_t{19});
  printf("  amplifier 3, port 2:");
  Print_rates(o);
  // One region: rows 11 to 90 binned by 2, columns 101 to 1100 binned by 4.
  call_slot<int32_t>(o, kSet_groupsize_x, int32_t{4});
  call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2});
  int32_t rect[4] = {101, 11, 1100, 90};
  call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  std::vector<uint16_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * (kFrames + 1));
  Use_host_buffer(o, host);
  call_slot<int32_t>(o, 217, int32_t{2});
  call_slot<int32_t>(o, kSet_exposuretime, kExposureMs);
  call_slot<int32_t>(o, kSet_frame_count, kFrames);
  if (call_slot<int32_t>(o, kInitialize) != 1) {
    printf("  the head could not be programmed\n");
    return;
  }
  printf("  programmed: image %d x %d, status 0x%04X\n", o->image_width2, o->image_height2,
         static_cast<unsigned>(o->status));
  if (call_slot<int32_t>(o, kStart_acquisition) == 1) {
    for (int n = 1; n <= kFrames; ++n) {
      std::vector<uint16_t> px;
      if (!Take_head_frame(o, &px)) {
        printf("  frame %d: none\n", n);
        continue;
      }
      const Frame_stats st = Statistics(px);
      printf("  frame %d: %zu pixels, min 0x%04X, max 0x%04X, mean %.2f\n", n, st.pixels, st.minimum, st.maximum,
             st.mean);
    }
    call_slot<int32_t>(o, kStop_acquisition);
  } else {
    printf("  the acquisition did not start\n");
  }
}

}  // namespace

int Run_gulta_demo() {
  printf("Gulta camera head (type 32) on the simulated GigE head:\n");
  os::use_virtual_clock(true, 0);
  const gige::HeadIdentity id = Demo_head_identity("[00-50-C2-00-00-20]", "[192.0.2.32]");
  std::shared_ptr<sim::CameraHead> head = sim::CameraHead::plug(sim::head_profiles::gulta(), id);
  head->flash().load(0x40000, Dac_table());
  Controller_object* o = Create_controller_export(kGultaType);
  if (o == nullptr) {
    printf("  no type-32 object could be built\n");
  } else {
    Run(o);
    call_slot<int32_t>(o, kDestroy);
  }
  head.reset();
  sim::GigeHead::unplug_all();
  os::use_virtual_clock(false);
  return 0;
}
