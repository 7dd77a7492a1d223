// The acquisition lifecycle on the demo interface: the road from the
// interface set-up to the last frame through the method slots, the order of
// the slot calls, what Initialize tells the data collection, start and stop
// with their failure paths, and frame reading: the frame as it stands in
// every orientation, checked pixel by pixel on a non-square frame.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"
#include "port/dorvik.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;

// ---- Recording the slot calls --------------------------------------------------------
std::vector<std::string> g_calls;
// Holds the routines that the recorders forward to, by slot number. Record_calls has to fill an
// entry before its recorder is called.
Controller_method g_original[kMethodSlots];

// A slot routine gets no argument that tells its slot, so the number is a template parameter and
// each recorded slot has its own function.
template <int N>
int32_t Rec0(O* o) {
  g_calls.push_back(std::to_string(N));
  // The call is passed on, so the recorded run has the same effects and results as an unrecorded
  // one.
  return reinterpret_cast<int32_t (*)(O*)>(g_original[N])(o);
}
// The text holds code and value, so setting parameter 34 to 1 is recorded as "9:34=1".
int32_t Rec9(O* o, int32_t code, int32_t value) {
  g_calls.push_back("9:" + std::to_string(code) + "=" + std::to_string(value));
  return reinterpret_cast<int32_t (*)(O*, int32_t, int32_t)>(g_original[9])(o, code, value);
}
// The bits are recorded in decimal: the mask 0xFAC appears as "210:4012".
int32_t Rec210(O* o, int32_t bits) {
  g_calls.push_back("210:" + std::to_string(bits));
  return reinterpret_cast<int32_t (*)(O*, int32_t)>(g_original[210])(o, bits);
}
// Tests set this to 0 to make the controller refuse the start; SetUp puts it back to 1, as globals
// keep their value between tests.
int32_t g_start_controller_result = 1;
// Unlike the recorders, the two stubs for slots 310 and 311 do not forward. The generic start
// routine answers 0, which would fail the acquisition starts in these tests.
int32_t Stub310(O*) {
  g_calls.push_back("310");
  return g_start_controller_result;
}
int32_t Stub311(O*) {
  g_calls.push_back("311");
  return 1;
}

Datacollect_object* Dc(O* x) { return static_cast<Datacollect_object*>(x->datacollect); }

// The helpers build on one another: Open_demo binds the interface and sets the sensor size,
// Record_calls may then wrap the slots, and Start initialises before it starts the acquisition.
class LifecycleTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    g_calls.clear();
    g_start_controller_result = 1;
  }
  // The demo interface with a sensor of rows x columns pixels.
  void Open_demo(int32_t rows, int32_t columns, int32_t bytes_per_pixel = 2) {
    // A failed ASSERT in a helper leaves the helper and not the test, so later failures may only
    // be the echo of one reported here.
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, kDefaultDeviceAddress), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kSet_sensor_rows, rows);
    Call<int32_t>(kSet_sensor_columns, columns);
    Call<int32_t>(217, bytes_per_pixel);
    set_slot(o, kStart_controller, &Stub310);
    set_slot(o, kStop_controller, &Stub311);
  }
  // Records the calls of the slots the lifecycle is told to make.
  void Record_calls() {
    // The originals are saved before any slot is overwritten. Calling this twice on one object
    // would save the recorders as their own originals, and the next call would recurse without
    // end.
    for (int n : {3, 337, 390}) g_original[n] = o->slot[n];
    g_original[9] = o->slot[9];
    g_original[210] = o->slot[210];
    set_slot(o, 3, &Rec0<3>);
    set_slot(o, 337, &Rec0<337>);
    set_slot(o, 390, &Rec0<390>);
    set_slot(o, 9, &Rec9);
    set_slot(o, 210, &Rec210);
  }
  void Start() {
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  }
  std::vector<uint16_t> Read16(size_t pixels) {
    // The filler makes pixels that the read did not write stand out in the comparisons.
    std::vector<uint16_t> frame(pixels, 0xDEAD);
    // A successful read returns the caller's own buffer; a failed one returns null.
    EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
    return frame;
  }
  uint32_t Dc_param(uint32_t id) {
    uint32_t v = 0;
    EXPECT_EQ(Kelda_GetLongParam(Dc(o), id, &v), 1u);
    return v;
  }
};

TEST_F(LifecycleTest, RoadThroughTheSlotsOnTheDemoInterface) {
  Open_demo(6, 10);
  Record_calls();
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  // Slot 3 and the controller stop run before anything is set up, and parameter 34 is set to 1
  // both before and after slot 390.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"3", "311", "9:34=1", "390", "9:34=1"}));
  EXPECT_EQ(Dc_param(kDcPixelsPerFrame), 6u * 10u * 2u) << "bytes per frame";
  EXPECT_EQ(Dc_param(kDcBytesPerPixel), 2u);
  EXPECT_EQ(Dc_param(kDcFramesPerGroup), 1u) << "parameter 204's frames";
  EXPECT_EQ(Dc_param(19), 6u) << "slot 135";
  EXPECT_EQ(Dc_param(20), 10u) << "slot 136";

  g_calls.clear();
  // Sets every bit of the low word except the lowest four, so the start has many stale bits to
  // clear while the running bit is still 0.
  o->status = 0xFFF0;
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"210:4012", "337", "310"}));
  // Worked out: 0xFF0 without 0xFAC leaves 0x050, and without the frame bits 0x50 leaves 0. With
  // the running bit the low twelve bits are therefore 0x001.
  EXPECT_EQ(o->status & 0xFFF, 0x1 | (0xFF0 & ~0xFAC & ~0x50)) << "run bits cleared, running set";

  std::vector<uint8_t> frame(6 * 10 * 2, 0xEE);
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
  EXPECT_NE(frame, std::vector<uint8_t>(frame.size(), 0xEE)) << "a frame arrived";
  EXPECT_EQ(o->status & 0x50, 0);

  void* address = nullptr;
  int32_t size = 0;
  EXPECT_EQ(Call<int32_t>(kLock_frame_data, &address, &size), 1);
  EXPECT_NE(address, nullptr);
  // 6 rows of 10 pixels with 2 bytes each make 120 bytes; the lock gives the size in bytes, not
  // pixels.
  EXPECT_EQ(size, 120);
  EXPECT_EQ(Call<int32_t>(kUnlock_frame_data), 1);

  g_calls.clear();
  EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"3", "311"}));
  EXPECT_EQ(o->status & 0x1, 0);
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), nullptr) << "stopped: no frame";
  EXPECT_EQ(Call<int32_t>(kDestroy), 0) << "the generic destroy leaves the work to the family";
}

TEST_F(LifecycleTest, StartWhenTheDataPathFails) {
  Open_demo(4, 4);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  // Has to follow Open_demo, because setting the interface writes the generic routine into this
  // slot.
  set_slot(o, kEnable_data_path, +[](O*) -> int32_t { return 0; });
  g_calls.clear();
  // Both frame bits are set by hand, to show that they are cleared even when the start fails
  // afterwards.
  o->status = 0x50;
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_EQ(o->status, 0) << "frame bits cleared, not running";
  EXPECT_TRUE(g_calls.empty()) << "the controller is not started";
}

TEST_F(LifecycleTest, StartControllerDecidesUnlessTheNoStartFlagIsSet) {
  Open_demo(4, 4);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  // The data path still succeeds, so the failed start below is the controller's doing.
  g_start_controller_result = 0;
  g_calls.clear();
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_EQ(o->status & 1, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"310"}));

  g_calls.clear();
  // The stub would still answer 0. The start succeeds now because slot 310 is not called at all,
  // as the empty record shows.
  EXPECT_EQ(Call<int32_t>(kSet_no_controller_start, int32_t{1}), 1);
  EXPECT_EQ(Call<int32_t>(kGet_no_controller_start), 1);
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 1) << "the data path's result";
  EXPECT_EQ(o->status & 1, 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(LifecycleTest, GenericStartControllerFailsTheStart) {
  // Open_demo is not used here, because it would replace the generic start and stop routines that
  // this test is about.
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, uint32_t{0}), 1);
  EXPECT_EQ(Call<int32_t>(kStart_controller), 0);
  EXPECT_EQ(Call<int32_t>(kStart_run), 0);
  EXPECT_EQ(Call<int32_t>(kStop_run), 0);
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Call<int32_t>(kDisable_data_path), 0);
}

struct Padding_case {
  int32_t rows, columns, bpp;
  bool s237, s239, s241;
  uint32_t pixels;
};
// Put into slots 237, 239 and 241, whose answer decides whether extra pixels are added to the
// frame.
int32_t Answer_true(O*) { return 1; }

TEST_F(LifecycleTest, PixelCountWithExtrasAndPadding) {
  // Slot 237 adds 1 pixel, and 239 and 241 together add 14. The fourth row gives 16 + 1 + 14 = 31,
  // left odd at two bytes per pixel; the fifth gives 4 + 14 = 18, which is even already.
  const Padding_case cases[] = {
      {3, 5, 1, false, false, false, 16},  // odd with one byte per pixel: padded
      {3, 5, 2, false, false, false, 15},  // two bytes per pixel: not padded
      {4, 4, 1, true, false, false, 18},   // 16 + 1, padded to even
      {4, 4, 2, true, true, true, 31},
      {2, 2, 1, false, true, true, 18},
  };
  for (const Padding_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " bpp " << c.bpp);
    // A new object for each row keeps the slots answered in one row out of the next. The earlier
    // objects stay in the fixture's list and are freed in TearDown.
    o = New_object();
    Open_demo(c.rows, c.columns, c.bpp);
    if (c.s237) set_slot(o, 237, &Answer_true);
    if (c.s239) set_slot(o, 239, &Answer_true);
    if (c.s241) set_slot(o, 241, &Answer_true);
    Call<int32_t>(kInitialize);
    // The parameter counts bytes despite its name, hence the factor: 15 pixels of two bytes are
    // expected as 30.
    EXPECT_EQ(Dc_param(kDcPixelsPerFrame), c.pixels * static_cast<uint32_t>(c.bpp));
  }
}

TEST_F(LifecycleTest, SensorSizeWordsGiveThePixelsOnAnyInterface) {
  Open_demo(4, 4);
  // The image height and width win over the sensor's rows and columns: 7 x 3 x 2 gives 42 bytes,
  // where the 4 x 4 sensor would give 32.
  Call<int32_t>(kSet_image_height, int32_t{7});
  Call<int32_t>(kSet_image_width, int32_t{3});
  Call<int32_t>(kInitialize);
  EXPECT_EQ(Dc_param(kDcPixelsPerFrame), 7u * 3u * 2u);
}

TEST_F(LifecycleTest, InitializeGivesThePortTheInterruptLineAndTheFirstRegionOffsets) {
  Open_demo(16, 16);
  Call<int32_t>(121, int32_t{9});
  // A region from column 3, row 5 with the y access pattern in use.
  const int32_t rect[4] = {3, 5, 10, 12};
  ASSERT_EQ(Call<int32_t>(160, rect), 1);
  ASSERT_EQ(Call<int32_t>(174, int32_t{1}), 1);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 1);
  Start();
  uint32_t line = 0;
  Dorvik_GetLongParam(static_cast<Physical_port*>(o->port), kLpInterruptLine, &line);
  EXPECT_EQ(line, 9u);
  // The region's first column (parameter 36) shifts the demo's horizontal
  // ramp, its first row (35) the vertical one.
  const size_t pixels = static_cast<size_t>(Call<int32_t>(kGet_image_size_y)) *
                        static_cast<size_t>(Call<int32_t>(kGet_image_size_x));
  // The region counts from 1 and the offsets from 0, so row 5 becomes 4 and column 3 becomes 2.
  EXPECT_EQ(Dc_param(kDcRowOffset), 4u);
  EXPECT_EQ(Dc_param(kDcColumnOffset), 2u);
  std::vector<uint16_t> frame = Read16(pixels);
  EXPECT_EQ(frame[0], 2u) << "x start 3 minus 1, phase 0";
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 2);
  frame = Read16(pixels);
  EXPECT_EQ(frame[0], 5u) << "y start 5 minus 1, phase 1";
}

// ---- Stop with a data collection on the PCI card -------------------------------------------
TEST_F(LifecycleTest, StopDisablesTheDataCollectionAndClearsTheDmaControl) {
  // This fixture does not look after the system version as the interface tests do, so the test
  // saves and restores it itself.
  os::SystemVersion saved = os::system_version();
  os::set_system_version({os::kPlatformNt, 5, 1});
  {
    // The cards live in an inner block. The binding is released at the end of that block, since
    // the fixture's TearDown would come after the cards are gone.
    sim::SimPciSystem sys(1);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfacePci, uint32_t{1}), 1);
    auto* port = static_cast<Physical_port*>(o->port);
    // A value other than 0 is stored and read back first, so that the 0 after the stop is known to
    // be the stop's work.
    Dorvik_SetLongParam(port, kLpPciDmaControl, 3);
    uint32_t dma = 0;
    Dorvik_GetLongParam(port, kLpPciDmaControl, &dma);
    ASSERT_EQ(dma, 3u);
    set_slot(o, kStop_controller, &Stub311);
    // Returns 9 as a marker: had the stop used this routine, its result would be 9 instead of 1.
    set_slot(o, kDisable_data_path, +[](O*) -> int32_t { return 9; });
    o->status = 1;
    EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1) << "Kelda_Disable's result, not slot 338's";
    Dorvik_GetLongParam(port, kLpPciDmaControl, &dma);
    EXPECT_EQ(dma, 0u);
    EXPECT_EQ(o->status, 0);
    Release_interface_binding(o);
  }
  os::set_system_version(saved);
}

// ---- Frame reading -------------------------------------------------------------------------
int32_t g_row_mirror_toggle = 0;
// A result of 0 says that the code is not answered here; for 223 the hook stores the toggle and
// returns 1.
int32_t Hook_row_mirror_toggle(O*, int32_t code, int32_t* value) {
  if (code != 223) return 0;
  *value = g_row_mirror_toggle;
  return 1;
}

// The orientation code turns regions, not frames: whatever the code (and the
// row-mirror toggle of parameter 223), Read_frame copies the frame as it
// stands, the bytes Lock_frame_data hands out. The demo's diagonal ramp
// moves on by one per frame, so the frame read after a lock is the locked
// one plus 1 in every pixel, and pixel (x, y) holds x + y + phase.
TEST_F(LifecycleTest, EveryOrientationCodeReadsTheFrameAsItStands) {
  // Unequal sides make a transposed frame visible, which a square frame with this symmetric ramp
  // would hide.
  const int R = 21, C = 37;
  Open_demo(R, C);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 3);
  set_slot(o, kGet_long_parameter, &Hook_row_mirror_toggle);
  Start();
  // The phase expected of the next locked frame. Each round takes two frames, one by the lock and
  // one by the read, so it grows by 2 per round.
  uint16_t phase = 0;
  for (int32_t toggle : {0, 1}) {
    g_row_mirror_toggle = toggle;
    for (int code = 0; code <= 7; ++code) {
      SCOPED_TRACE(testing::Message() << "code " << code << " toggle " << toggle);
      o->orientation = code;
      void* address = nullptr;
      int32_t size = 0;
      ASSERT_EQ(Call<int32_t>(kLock_frame_data, &address, &size), 1);
      ASSERT_EQ(size, R * C * 2);
      std::vector<uint16_t> locked(R * C);
      // Copied while the lock is held, because the address is not used after the unlock.
      std::memcpy(locked.data(), address, static_cast<size_t>(size));
      ASSERT_EQ(Call<int32_t>(kUnlock_frame_data), 1);
      const std::vector<uint16_t> read = Read16(R * C);
      int bad = 0;
      for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x) {
          const size_t i = static_cast<size_t>(y * C + x);
          // Pixel (2, 1) stands at index 1 * 37 + 2 = 39 and holds 3 plus the phase in the locked
          // frame, and one more in the frame read next.
          if (locked[i] != x + y + phase || read[i] != locked[i] + 1) ++bad;
        }
      EXPECT_EQ(bad, 0);
      phase = static_cast<uint16_t>(phase + 2);
    }
  }
}

TEST_F(LifecycleTest, PaddingByteOfAOneBytePerPixelFrameIsCopiedToo) {
  const int R = 3, C = 5;
  Open_demo(R, C, 1);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 3);
  Start();
  // 3 x 5 pixels of one byte make 15, padded to 16. The buffers have a 17th byte that shows a copy
  // running too far.
  std::vector<uint8_t> plain(17, 0xEE), host(17, 0xEE);
  ASSERT_NE(Call<void*>(kRead_frame, static_cast<void*>(plain.data())), nullptr);
  o->orientation = 1;
  ASSERT_NE(Call<void*>(kRead_frame, static_cast<void*>(host.data())), nullptr);
  // Index 15 is the padding byte; it moves on by one per frame like the pixels, so it is copied
  // and not filled in.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(host[i], plain[i] + 1) << i;
  EXPECT_EQ(host[16], 0xEE) << "nothing past the frame's 16 bytes";
}

TEST_F(LifecycleTest, ALockWithoutAFrameFailsTheReadAndCopiesNothing) {
  Open_demo(4, 4);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);  // initialised but not enabled: no frame
  std::vector<uint16_t> buffer(16, 0xABCD);
  // Set by hand, so that the failed read has a frame bit it could wrongly clear.
  o->status = 0x10;
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(buffer.data())), nullptr);
  EXPECT_EQ(buffer, std::vector<uint16_t>(16, 0xABCD));
  EXPECT_EQ(o->status, 0x10) << "the frame bit stays for a frame still to come";
  EXPECT_EQ(o->frame_marked, 0);
}

TEST_F(LifecycleTest, ANullBufferTakesTheFrameWithoutCopying) {
  Open_demo(4, 4);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 5);  // flat: the phase in every byte
  Start();
  // Null is the result here although a frame was taken, so with a null buffer the return value
  // does not tell success from failure.
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(nullptr)), nullptr);
  std::vector<uint16_t> frame = Read16(16);
  EXPECT_EQ(frame[0], 0x0101u) << "the second frame";
}

TEST_F(LifecycleTest, SensorNinetySixRunsTheReadoutPatternStep) {
  const int R = 32, C = 32;  // 2048 bytes: room for the 1024 bytes of the step
  Open_demo(R, C);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 3);
  Start();
  const std::vector<uint16_t> plain = Read16(R * C);
  // Set after the plain frame was read, so that frame serves as the reference without the step.
  // The next frame is one phase on, hence the + 1 in each comparison.
  o->sensor_type = kPatternStepSensor;
  // Entry 0 names the source of pixel 0: the plain ramp holds 5 at index 5, so the result starts
  // with 6.
  o->pattern_map1[0] = 5;
  o->pattern_map1[1] = 9999;  // outside the 512 pixels: kept
  const std::vector<uint16_t> frame = Read16(R * C);
  EXPECT_EQ(frame[0], plain[5] + 1);
  EXPECT_EQ(frame[1], plain[1] + 1);
  EXPECT_EQ(frame[600], plain[600] + 1) << "past the step's 1024 bytes";
}

TEST_F(LifecycleTest, ReadoutPatternStepNeedsAThousandTwentyFourBytes) {
  std::vector<uint8_t> frame(1023), out(1024);
  // One byte short of the step's 1024 is refused, and exactly 1024 is enough.
  EXPECT_FALSE(Readout_pattern_step(o, frame.data(), 1023, out.data()));
  frame.resize(1024);
  EXPECT_TRUE(Readout_pattern_step(o, frame.data(), 1024, out.data()));
}

TEST_F(LifecycleTest, ReinitializeInterfaceRestartsTheDataCollection) {
  Open_demo(4, 4);
  Kelda_SetLongParam(Dc(o), kDcDemoPattern, 5);
  Start();
  (void)Read16(16);
  EXPECT_EQ(Call<int32_t>(kReinitialize_interface), 1) << "the demo port's initialise";
  std::vector<uint16_t> frame = Read16(16);
  // Without the restart this would be the second frame, with 0x0101 in each pixel.
  EXPECT_EQ(frame[0], 0u) << "phase restarts; the data collection runs again";
}

TEST_F(LifecycleTest, SmallSlotsOfTheLifecycle) {
  std::strcpy(o->name, "KX133");
  EXPECT_EQ(Call<char*>(kGet_controller_name), o->name);
  // 0x51 is the running bit plus the two frame bits 0x50, so clearing the frame status has to
  // leave 1.
  o->status = 0x51;
  EXPECT_EQ(Call<int32_t>(kClear_frame_status), 1);
  EXPECT_EQ(o->status, 1);
  EXPECT_EQ(Call<int32_t>(322, int32_t{17}), 1);
  EXPECT_EQ(Call<int32_t>(321), 17);
  // This test sets no interface, so there is no port to initialise.
  EXPECT_EQ(Call<int32_t>(kReinitialize_interface), 0) << "no port";
  EXPECT_EQ(Call<int32_t>(kEnable_data_path), 1);
}

}  // namespace
