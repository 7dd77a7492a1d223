// The host's road on a Yarvane intensified head (type 29): the simulated
// head's Yarvane table (sensor 32) with its timing-generator board memory is
// plugged into the simulated GigE network, a DAC offsets table in its flash;
// the host builds the head through the factory, opens it, turns gating on
// in timing-generator mode and takes a few frames of the whole sensor, read
// in two halves, then a few DIF frame pairs of a full-width band, printing
// each frame's statistics (the frames are what the head's scan sequencer
// reads out of the pages it was sent, both halves of every line).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/controller_object.h"
#include "core/discovery.h"
#include "core/exports.h"
#include "datacollect/kelda.h"
#include "frame_stats.h"
#include "head_frames.h"
#include "platform/os.h"
#include "sim/yarvane_boards.h"
#include "yarvane/yarvane.h"

namespace {

constexpr int32_t kFrames = 4;
constexpr double kExposureMs = 20.0;
constexpr int32_t kAddAccessRect = 160;

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> b;
  for (uint16_t v : words) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return b;
}

// A DAC offsets table of version 1.6 for sensor 32: four groups, every entry 0x800.
std::vector<uint16_t> Dac_table() {
  std::vector<uint16_t> w = {1, 6, 29, 32, 40, 2, 40, 4, 40, 2, 100, 8};
  w.insert(w.end(), 40 * 2 + 40 * 4 + 40 * 2 + 100 * 8, 0x800);
  return w;
}

int32_t Set(Controller_object* o, int32_t code, int32_t value) {
  return call_slot<int32_t>(o, kSetLongParam, code, value);
}

void Take_frames(Controller_object* o, const char* what) {
  if (call_slot<int32_t>(o, kInitialize) != 1 || (o->status & kObjStatusProgrammed) == 0) {
    printf("  %s: the head could not be programmed\n", what);
    return;
  }
  const Yarvane_ext_record* x = Yarvane_ext(o);
  printf("  %s: image %d x %d, %s\n", what, o->image_width2, o->image_height2,
         x != nullptr && x->readout_halves == 2 ? "read in two halves" : "read through one output");
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    printf("    the acquisition did not start\n");
    return;
  }
  for (int n = 1; n <= kFrames; ++n) {
    std::vector<uint16_t> px;
    if (!Take_head_frame(o, &px)) {
      printf("    frame %d: none\n", n);
      continue;
    }
    const Frame_stats st = Statistics(px);
    // The head marks every pixel with its exposure (bits 14-15) and its pass (bit 13).
    printf("    frame %d: exposure %u, pass %u, %zu pixels, min 0x%04X, max 0x%04X, mean %.2f\n", n,
           static_cast<unsigned>(px[0] >> 14), static_cast<unsigned>((px[0] >> 13) & 1), st.pixels, st.minimum,
           st.maximum, st.mean);
  }
  call_slot<int32_t>(o, kStop_acquisition);
}

void Run(Controller_object* o) {
  if (!Open_head_on_gige(o)) return;
  const Camera_private_block* p = private_block(o);
  printf("  system id 0x%04X (sensor %d), FPGA revision 0x%04X\n", static_cast<unsigned>(p->system_id),
         o->sensor_type, static_cast<unsigned>(p->fpga_revision));
  std::vector<uint16_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * (kFrames + 1));
  Use_host_buffer(o, host);
  call_slot<int32_t>(o, 217, int32_t{2});
  call_slot<int32_t>(o, kSet_controller_speed, int32_t{12});  // 2 MHz
  call_slot<int32_t>(o, kSet_exposuretime, kExposureMs);
  call_slot<int32_t>(o, kSet_frame_count, kFrames);
  // Gating in timing-generator mode: the board option (diagnostic 301, item
  // 4), gate trigger source 2 and gating on.
  Set(o, 180, 301);
  Set(o, 181, 4);
  Set(o, 182, 1);
  Set(o, 180, 0);
  Set(o, 217, 2);
  Set(o, 233, 1);
  Take_frames(o, "whole sensor");
  // The DIF readout of rows 101 to 132 across the whole width.
  call_slot<int32_t>(o, kSet_ContSetup_sensorMode, int32_t{8});
  call_slot<int32_t>(o, kSet_groupsize_y, int32_t{1});
  call_slot<int32_t>(o, kSet_groupsize_x, int32_t{1});
  const int32_t rect[4] = {1, 101, o->sensor_columns, 132};
  call_slot<int32_t>(o, kAddAccessRect, rect);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  Take_frames(o, "DIF, rows 101-132");
}

}  // namespace

int Run_yarvane_demo() {
  printf("Yarvane intensified camera head (type 29) on the simulated GigE head:\n");
  os::use_virtual_clock(true, 0);
  const gige::HeadIdentity id = Demo_head_identity("[00-50-C2-00-00-29]", "[192.0.2.29]");
  sim::YarvaneOptions options;
  options.chip = 32;
  options.gpm_status = 0x08;  // gate board 5
  std::shared_ptr<sim::CameraHead> head = sim::CameraHead::plug(sim::head_profiles::yarvane(options), id);
  head->flash().load(0x40000, Bytes(Dac_table()));
  sim::YarvaneTable371 table;
  table.dif_delay_us = 100.0;
  table.dif_width_us = 10.0;
  auto tg = std::make_unique<sim::YarvaneTgMemory>(head);
  tg->load(0, sim::Yarvane_table371(table));
  Controller_object* o = Create_controller_export(kYarvaneType);
  if (o == nullptr) {
    printf("  no type-29 object could be built\n");
  } else {
    Run(o);
    call_slot<int32_t>(o, kDestroy);
  }
  tg.reset();
  head.reset();
  sim::GigeHead::unplug_all();
  os::use_virtual_clock(false);
  return 0;
}
