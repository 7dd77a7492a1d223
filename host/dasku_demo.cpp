// The host's road on a Dasku-HS camera head (type 35): the simulated head's
// Dasku table is plugged into the simulated GigE network with a DAC offsets
// table in its flash; the host builds the head through the factory, opens
// it, picks the EM port, an EM gain and a binned region, and takes a few
// frames at two ADC speeds, printing each frame's statistics (the frames are
// what the head's scan sequencer reads out of the pages it was sent). The
// speed change makes the next start wait for the head to settle, on the
// virtual clock.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/controller_object.h"
#include "core/discovery.h"
#include "core/exports.h"
#include "dasku/dasku.h"
#include "datacollect/kelda.h"
#include "frame_stats.h"
#include "head_frames.h"
#include "platform/os.h"
#include "sim/dasku_head.h"

namespace {

constexpr int32_t kFrames = 2;
constexpr double kExposureMs = 10.0;

void Take_frames(Controller_object* o, int32_t rate) {
  call_slot<int32_t>(o, kSet_controller_speed, rate);
  if (call_slot<int32_t>(o, kInitialize) != 1 || (o->status & kObjStatusProgrammed) == 0) {
    printf("  %s: the head could not be programmed\n", Get_adc_rate_name(rate));
    return;
  }
  const uint32_t before = os::tick_count();
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("  %s: the acquisition did not start\n", Get_adc_rate_name(rate));
    return;
  }
  printf("  %s: image %d x %d, started after %u ms\n", Get_adc_rate_name(rate), o->image_width2, o->image_height2,
         static_cast<unsigned>(os::tick_count() - before));
  for (int n = 1; n <= kFrames; ++n) {
    std::vector<uint16_t> px;
    if (!Take_head_frame(o, &px)) {
      printf("    frame %d: none\n", n);
      continue;
    }
    const Frame_stats st = Statistics(px);
    printf("    frame %d: %zu pixels, min 0x%04X, max 0x%04X, mean %.2f\n", n, st.pixels, st.minimum, st.maximum,
           st.mean);
  }
  call_slot<int32_t>(o, kStop_acquisition);
}

void Run(Controller_object* o) {
  if (!Open_head_on_gige(o)) return;
  const Camera_private_block* p = private_block(o);
  printf("  system id 0x%04X (sensor %d), FPGA revision 0x%04X\n", static_cast<unsigned>(p->system_id),
         o->sensor_type, static_cast<unsigned>(p->fpga_revision));
  call_slot<int32_t>(o, kSetLongParam, int32_t{228}, kDaskuEmPort);
  call_slot<int32_t>(o, kSetLongParam, int32_t{318}, int32_t{20});
  // One region: rows 11 to 90 binned by 2, columns 101 to 300 binned by 2.
  call_slot<int32_t>(o, kSet_groupsize_x, int32_t{2});
  call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2});
  int32_t rect[4] = {101, 11, 300, 90};
  call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  std::vector<uint16_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * (kFrames + 1));
  Use_host_buffer(o, host);
  call_slot<int32_t>(o, 217, int32_t{2});
  call_slot<int32_t>(o, kSet_exposuretime, kExposureMs);
  call_slot<int32_t>(o, kSet_frame_count, kFrames);
  for (int32_t rate : {21, 19}) Take_frames(o, rate);
}

}  // namespace

int Run_dasku_demo() {
  printf("Dasku-HS camera head (type 35) on the simulated GigE head:\n");
  os::use_virtual_clock(true, 0);
  const gige::HeadIdentity id = Demo_head_identity("[00-50-C2-00-00-35]", "[192.0.2.35]");
  sim::DaskuFixture f;
  f.type = kDaskuHsType;
  f.chip = 135;
  std::shared_ptr<sim::CameraHead> head = sim::CameraHead::plug(sim::head_profiles::dasku(f), id);
  namespace img = sim::dasku_images;
  head->flash().load(img::kDacTableAddress, img::Dac_offsets_image(kDaskuHsType, img::Dac_shape(kDaskuHsType, 5)));
  Controller_object* o = Create_controller_export(kDaskuHsType);
  if (o == nullptr) {
    printf("  no type-35 object could be built\n");
  } else {
    Run(o);
    call_slot<int32_t>(o, kDestroy);
  }
  head.reset();
  sim::GigeHead::unplug_all();
  os::use_virtual_clock(false);
  return 0;
}
