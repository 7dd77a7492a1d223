#pragma once
// Shared by the data-path road tests: a generic controller on a sensor of 24
// rows by 40 columns, set up through its slots on an interface, with the
// controller start and stop left to the test (no controller stands behind
// the simulated devices). Initialize must hand the data collection the
// image's rows as long parameter 19 and its columns as 20; Read_frame must
// fill the host's buffer with the rows one after the other, nothing past them.
#include <gtest/gtest.h>

#include <vector>

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"

namespace road {

constexpr int32_t kRows = 24, kColumns = 40;
constexpr uint32_t kPixels = kRows * kColumns;
constexpr uint32_t kFrameBytes = kPixels * 2;

inline uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline int32_t No_controller(Controller_object*) { return 1; }

// Pixels of the host's frame that differ from want(row, column).
template <typename F>
int Misplaced(const std::vector<uint16_t>& frame, F want) {
  int bad = 0;
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < kColumns; ++x)
      if (frame[y * kColumns + x] != want(y, x)) ++bad;
  return bad;
}

class DatapathFixture : public GenericObjectTest {
 protected:
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  uint32_t Dc_param(uint32_t id) {
    uint32_t v = 0;
    EXPECT_EQ(Kelda_GetLongParam(Dc(), id, &v), 1u) << id;
    return v;
  }
  // The controller on the interface with the sensor's geometry; the frame
  // words are those a family sets from its readout unless `frame_words` is
  // false (the demo's image size then comes from the regions).
  void Open(int32_t interface_type, uint32_t device, bool frame_words = true) {
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, interface_type, device), 1);
    ASSERT_NE(Port(), nullptr);
    ASSERT_NE(Dc(), nullptr);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kSet_sensor_rows, kRows);
    Call<int32_t>(kSet_sensor_columns, kColumns);
    Call<int32_t>(217, int32_t{2});
    if (frame_words) {
      Call<int32_t>(kSet_image_height, kRows);
      Call<int32_t>(kSet_image_width, kColumns);
    }
    set_slot(o, kStart_controller, &No_controller);
    set_slot(o, kStop_controller, &No_controller);
  }
  // The host's own frame buffer of `frames` frames, for the streaming kinds.
  void Use_host_buffer(uint32_t frames) {
    ring_.assign(static_cast<size_t>(frames) * kFrameBytes, 0);
    Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
    Kelda_SetLongParam(Dc(), kDcUserBuffer, Addr(ring_.data()));
    Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(ring_.size()));
  }
  void Initialize_and_start() {
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_EQ(Dc_param(kDcImageRows), uint32_t{kRows});
    EXPECT_EQ(Dc_param(kDcImageColumns), uint32_t{kColumns});
    EXPECT_EQ(Dc_param(kDcPixelsPerFrame), kFrameBytes) << "bytes per frame";
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  }
  std::vector<uint16_t> Read_frame() {
    std::vector<uint16_t> frame(kPixels + 8, 0xDEAD);
    EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
    for (size_t k = kPixels; k < frame.size(); ++k) EXPECT_EQ(frame[k], 0xDEAD) << "written past the frame";
    frame.resize(kPixels);
    return frame;
  }
  std::vector<uint8_t> ring_;
};

}  // namespace road
