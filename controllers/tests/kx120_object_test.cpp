// The KX120 T1/T2 and KX121 objects over sim/kx120 on the simulated PCI
// card: exposure through the slots, the register sequences of programming,
// stop and the online exposure, acquisition modes, register 4, the mask
// stream of every array as the simulator decodes it, the parameters, and
// the mended limits (readout count, slot 185 without a frame, the
// expansion buffer, the odd frame's pad).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/kx120.h"
#include "core/lifecycle.h"
#include "datacollect/kelda.h"
#include "kx12_fixture.h"
#include "sim/kx120_controller.h"

namespace {

using Variant = sim::Kx120Controller::Variant;
using Create = Controller_object* (*)(int32_t);

// Type and create choose the controller object, variant the simulated hardware. They belong
// together, except where a test mixes them to provoke a refusal.
struct Kind {
  int32_t type;
  Create create;
  Variant variant;
};
const Kind kT1{6, &Create_controller_KX120_T1, Variant::T1};
const Kind kT2{7, &Create_controller_KX120_T2, Variant::T2};
const Kind kKX121{8, &Create_controller_KX121, Variant::KX121};

// The fixture owns the simulated controller, and the object under test works against a raw pointer
// to it. Tests that open several kinds destroy the object and reset o before the next Open_kind.
class Kx120Test : public Kx12Test {
 protected:
  Controller_object* Open_kind(const Kind& k, int32_t array) {
    // The assignment deletes the previous simulated controller, so pointers taken from ctl earlier
    // are invalid after this line.
    ctl = std::make_unique<sim::Kx120Controller>(&sys, 0, k.variant, array);
    Open(k.create, k.type, ctl.get());
    // The simulator and the object get the same array number, so that both work with the same
    // pixel and row counts.
    EXPECT_EQ(call_slot<int32_t>(o, kSet_sensor_type, array), 1);
    // Unit 2 is milliseconds, which is why the tests can pass plain values such as 100.0
    // afterwards.
    EXPECT_EQ(call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}), 1);
    // The log is emptied last, so a test sees just the register accesses it causes itself.
    lines().clear();
    return o;
  }
  int32_t Count() { return get_word(o, kWExposureCount); }
  std::unique_ptr<sim::Kx120Controller> ctl;
};

// ---- Construction ------------------------------------------------------------------------------
TEST_F(Kx120Test, FactoryRowsBuildEachTypeWithItsData) {
  struct Row {
    int32_t type;
    const char* name;
    int32_t speeds, capability;
  };
  for (const Row& r : {Row{6, "kx120 t1 controller", 50, 0x583F}, Row{7, "kx120 t2 controller", 50, 0x59FF},
                       Row{8, "kx121 controller", 172, 0xF9FF}}) {
    Controller_object* obj = Create_controller_by_type(r.type);
    ASSERT_NE(obj, nullptr) << r.type;
    EXPECT_EQ(obj->controller_type, r.type);
    EXPECT_STREQ(obj->name, r.name);
    EXPECT_EQ(call_slot<int32_t>(obj, kGet_controller_speeds), r.speeds);
    EXPECT_EQ(obj->option_bits, r.capability);
    EXPECT_EQ(obj->cleanscans, 1);
    EXPECT_EQ(obj->controller_speed, 6);
    EXPECT_EQ(obj->dma_channel1, 6);
    EXPECT_EQ(obj->dma_channel2, 5);
    EXPECT_EQ(get_word(obj, kWDmaBufferSize), 2048);
    EXPECT_DOUBLE_EQ(obj->exposuretime_setting, 5.0);
    if (r.type == 8) {
      EXPECT_EQ(call_slot<int32_t>(obj, kGet_exposure_step), 5) << "seconds: steps of 5";
    }
    // These objects come straight from the factory and not through Open_kind, so the loop has to
    // destroy them.
    EXPECT_EQ(call_slot<int32_t>(obj, kDestroy), 1);
  }
}

// ---- Exposure ----------------------------------------------------------------------------------
TEST_F(Kx120Test, ExposureCountsAndTheirRegisters) {
  struct Case {
    Kind kind;
    int32_t code_mode;  // acquisition mode
    double ms;
    int32_t count, effective;
    Lines online;
  };
  // T1 and T2 write the count minus one: 700 ms gives 68 readouts, so register 0 gets 67, and the
  // effective time is 696 ms. KX121 writes the inverted count in three bytes, high byte first,
  // with register 4 changing before each: 300 = 0x00012C goes out as 0xFF, 0xFE, 0xD3.
  const Case cases[] = {
      {kT1, 1, 100, 10, 102, {W(0, 9), W(2, 0)}},
      {kT2, 1, 1, 1, 10, {W(0, 0), W(2, 0)}},
      {kT2, 1, 700, 68, 696, {W(0, 67), W(2, 0)}},
      {kKX121, 1, 0, 1, 1, {W(4, 16), W(0, 0xFF), W(4, 8), W(0, 0xFF), W(4, 0), W(0, 0xFE), W(4, 0)}},
      {kKX121, 1, 300, 300, 300, {W(4, 16), W(0, 0xFF), W(4, 8), W(0, 0xFE), W(4, 0), W(0, 0xD3), W(4, 0)}},
  };
  for (const Case& c : cases) {
    Open_kind(c.kind, 1004);
    // The mode goes first because the count depends on it: with code 0, KX121 raises an exposure
    // of 0 to 1 ms.
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.code_mode), 1);
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, c.ms, int32_t{2}), 1) << c.ms;
    EXPECT_EQ(Count(), c.count) << c.kind.type << " " << c.ms;
    EXPECT_EQ(o->exposure_ms, c.effective) << c.kind.type << " " << c.ms;
    EXPECT_EQ(lines(), c.online) << c.kind.type << " " << c.ms;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(Kx120Test, ExposureRefusalsStoreNothing) {
  Open_kind(kT2, 1004);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 100.0), 1);
  // Speed 2: 33.792 ms a readout; 65537 readouts do not fit registers 0/2.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, int32_t{2}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 65537 * 33.792), 0);
  // The speed change did not recompute the stored count: 100 ms at speed 2 would be 3 readouts,
  // not 10.
  EXPECT_EQ(Count(), 10);
  EXPECT_EQ(o->exposure_ms, 102);
  EXPECT_DOUBLE_EQ(o->exposuretime_setting, 100.0);
  // 65536 readouts are the most that fit, because the registers take the count minus one, 65535.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 65536 * 33.792), 1);
  EXPECT_EQ(Count(), 65536);
  // Outside 0 .. 16777215 ms.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, -1.0), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 16777216.0), 0);
  EXPECT_EQ(Count(), 65536);
  // The online setter reports the refusal in the status word and writes nothing.
  lines().clear();
  // Unit 3 is seconds, so 17000 is 17000000 ms and lies above the limit of 16777215.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 17000.0, int32_t{3}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_TRUE(lines().empty());
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{127}, &info), 1);
  // This is the same limit in seconds, 16777215 / 1000.
  EXPECT_DOUBLE_EQ(info.maximum, 16777.215);
}

// ---- Register sequences ------------------------------------------------------------------------
// Programming on the PCI interface: the interface reset, register 14, the
// exposure, the clean scans, the mask stream of each type, the mode.
TEST_F(Kx120Test, ProgrammingWritesTheExactSequencePerType) {
  struct Case {
    Kind kind;
    Lines exposure;
  };
  // A readout of 129 pixels takes 1.28 ms, so 100 ms gives 78 readouts and 77 is written. KX121
  // sends the inverted count of milliseconds, 100 = 0x64, whose low byte becomes 0x9B. T1 has no
  // write to register 10.
  const Case cases[] = {
      {kT1, {W(0, 77), W(2, 0)}},
      {kT2, {W(0, 77), W(2, 0), W(10, 0xFE)}},
      {kKX121,
       {W(4, 0x18), W(0, 0), W(4, 0x10), W(0, 0xFF), W(4, 8), W(0, 0xFF), W(4, 0), W(0, 0x9B), W(10, 0xFE)}},
  };
  for (const Case& c : cases) {
    Open_kind(c.kind, 1001);  // 129 pixels
    ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 100.0), 1);
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    Lines want = {W(256, 0), W(256, 3), R(14)};
    want.insert(want.end(), c.exposure.begin(), c.exposure.end());
    want.push_back(R(4));
    want.push_back(W(14, 0));
    size_t stream = 0;
    // The leading 1 of KX121 is followed by another write to register 14 before the rest of the
    // stream, and it is not counted in stream.
    if (c.kind.variant == Variant::KX121) {
      want.insert(want.end(), {W(8, 1), W(14, 0)});
    }
    if (c.kind.variant != Variant::T1) {
      want.push_back(W(8, 0));
      ++stream;
    }
    // Pixels 2..129 give 128 writes, the last of them for the last pixel, which is always read.
    for (int p = 2; p <= 129; ++p, ++stream) want.push_back(W(8, 0));
    if (c.kind.variant == Variant::T1) want.push_back(W(8, 0x80));
    // KX121 has counted 129 bytes by now, so 3968 more zeros bring it to 4097.
    for (; c.kind.variant == Variant::KX121 && stream < 4097; ++stream) want.push_back(W(8, 0));
    // T2 and KX121 end the stream with a read of register 6, where T1 has its closing 0x80.
    if (c.kind.variant != Variant::T1) want.push_back(R(6));
    want.insert(want.end(), {R(14), W(4, 0)});
    EXPECT_EQ(lines(), want) << c.kind.type;
    EXPECT_EQ(ctl->mask_error, "");
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
    // The stop reloads exposure and mask the same way, then the mode.
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kStop_controller), 1);
    // The stop sequence has no interface reset: the two writes to 256 go, and one more read of
    // register 14 comes in front, so it begins with two such reads.
    want.erase(want.begin(), want.begin() + 2);
    want.insert(want.begin(), R(14));
    EXPECT_EQ(lines(), want) << c.kind.type;
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kStart_controller), 1);
    // Starting is a single register write, because programming or the stop has already loaded
    // exposure, mask and mode.
    EXPECT_EQ(lines(), Lines{W(12, 0)});
    EXPECT_TRUE(ctl->running());
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// Every array 1001..1014 on every type: the simulator decodes the stream
// the controller sent with the type's framing, and reads the pixels the
// controller's mask reads (the region 33..100 with its two leading pixels).
TEST_F(Kx120Test, EveryArrayStreamDecodesOnEveryType) {
  for (const Kind& k : {kT1, kT2, kKX121})
    for (int32_t array = 1001; array <= 1014; ++array) {
      Open_kind(k, array);
      // Elements 1 and 3 hold the first and last pixel of the region.
      int32_t rect[4] = {1, 33, 1, 100};
      ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
      // Without this switch the region would not be applied, and it has to be set before
      // programming, which builds and sends the mask.
      call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
      ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
      ASSERT_EQ(ctl->mask_error, "") << k.type << " " << array;
      const Kx120_private_block* p = Kx120_private(o);
      // The controller keeps one row of mask and sends it for both rows, so each decoded row is
      // compared with the same bytes. The comparison starts at pixel 2 because pixel 1 is not in
      // the stream.
      for (int32_t r = 0; r < ctl->rows(); ++r)
        for (int32_t px = 2; px <= ctl->pixels(); ++px)
          ASSERT_EQ(ctl->read[r][static_cast<size_t>(px)], p->mask[px] == 0) << k.type << " " << array << " " << px;
      EXPECT_EQ(p->mask[0], 1);
      EXPECT_EQ(p->mask[30], 1);
      EXPECT_EQ(p->mask[31], 0) << "two pixels in front of the region";
      EXPECT_EQ(p->mask[101], 1);
      EXPECT_EQ(o->image_width, ctl->rows());
      // The buffer must hold all rows at four bytes a pixel, the larger of the two pixel sizes.
      EXPECT_GE(p->expansion_bytes, static_cast<uint32_t>(ctl->pixels() * ctl->rows() * 4));
      call_slot<int32_t>(o, kDestroy);
      o = nullptr;
    }
}

// The simulator refuses a stream another type's framing made.
TEST_F(Kx120Test, SimulatorRefusesAnotherFraming) {
  // Open_kind would pair object and simulator correctly, so both are set up by hand: a T1 object
  // on T2 hardware, with the same array so that the framing alone differs.
  ctl = std::make_unique<sim::Kx120Controller>(&sys, 0, Variant::T2, 1004);
  Open(kT1.create, 6, ctl.get());
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{1004}), 1);
  // Programming still returns 1, since the controller does not learn of the refusal; it shows in
  // mask_error and in the empty frame.
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_NE(ctl->mask_error, "");
  EXPECT_TRUE(ctl->make_frame().empty());
}

// ---- Readout codes -----------------------------------------------------------------------------
TEST_F(Kx120Test, AcquisitionModesAndTheirCodes) {
  struct Case {
    Kind kind;
    int32_t mode, code;  // code -1: refused
  };
  const Case cases[] = {
      {kT2, 10, 57}, {kKX121, 10, 49}, {kT1, 10, -1}, {kT1, 9, -1},  {kT2, 9, 32},  {kKX121, 15, 17},
      {kT2, 15, -1}, {kKX121, 17, 34}, {kT1, 18, 5},  {kT1, 7, 4},   {kKX121, 0, -1}, {kT2, 19, -1},
  };
  for (const Case& c : cases) {
    Open_kind(c.kind, 1004);
    // No row expects the code 3, so finding it after a refusal proves that the old code was kept.
    o->acqmode = 3;
    const int32_t result = call_slot<int32_t>(o, kSet_acqmode, c.mode);
    if (c.code < 0) {
      EXPECT_EQ(result, 0) << c.kind.type << " mode " << c.mode;
      EXPECT_EQ(o->status, 8);
      EXPECT_EQ(o->acqmode, 3) << "nothing stored";
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(o->acqmode, c.code) << c.kind.type << " mode " << c.mode;
    }
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
  // Slot 112 maps the stored code back, per type.
  struct Back {
    Kind kind;
    int32_t code, mode;
  };
  // The codes are written into the object directly, because some of them cannot be set on that
  // type. The same 17 reads as mode 4 on T1 and T2 and as 15 on KX121, and 0 means that the type
  // does not know the code.
  for (const Back& b : {Back{kT1, 17, 4}, Back{kT2, 17, 4}, Back{kKX121, 17, 15}, Back{kT1, 57, 0},
                        Back{kT2, 57, 11}, Back{kKX121, 34, 17}, Back{kT2, 34, 0}, Back{kT1, 20, 7}}) {
    Open_kind(b.kind, 1004);
    o->acqmode = b.code;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_acqmode), b.mode) << b.kind.type << " code " << b.code;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// Parameters 122, 123 (A), 120 (B) give the code; register 4 adds 0x20 and
// 4, so a flag on a value that has its bit already carries into the next.
TEST_F(Kx120Test, ParametersSetTheCodeAndRegister4AddsTheFlags) {
  Open_kind(kKX121, 1004);
  struct Case {
    int32_t base, a, b, code, reg4;
  };
  // The stored code and register 4 are derived separately: base 17 stores code 0, yet register 4
  // gets 35. Base 9 with B gives 0x20 + 0x20 = 0x40.
  for (const Case& c : {Case{2, 0, 1, 34, 0x23}, Case{9, 0, 1, 32, 0x40}, Case{10, 0, 1, 32, 0x41},
                        Case{6, 1, 0, 4, 8}, Case{15, 1, 1, 4, 17}, Case{3, 1, 0, 5, 5}, Case{17, 0, 0, 0, 35}}) {
    ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{122}, c.base), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{123}, c.a), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{120}, c.b), 1);
    // The parameters keep their values between rows, so the code is checked after all three have
    // been set.
    EXPECT_EQ(o->acqmode, c.code) << c.base;
    lines().clear();
    // Despite its name this call also writes the value to register 4, as the next check shows.
    EXPECT_EQ(Get_mode_register_value_KX120(o), c.reg4) << c.base;
    EXPECT_EQ(lines(), Lines{W(4, c.reg4)});
    int32_t v = -1;
    ASSERT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{122}, &v), 1);
    EXPECT_EQ(v, c.base);
  }
  // Parameter 91 is the auxiliary port, 8 bits.
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{91}, int32_t{0x1A5}), 1);
  EXPECT_EQ(lines(), Lines{W(16, 0xA5)});
  EXPECT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{95}, int32_t{1}), 0) << "left to the generic code";
  int32_t item = -1;
  ASSERT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{122}, int32_t{3}, &item), 1);
  EXPECT_EQ(item, 15);
  // An index past the end still returns 1 and delivers 0, so the result alone does not mark the
  // end of the list.
  ASSERT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{99}, int32_t{4}, &item), 1);
  EXPECT_EQ(item, 0) << "past the end";
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{97}, &info), 1);
  EXPECT_DOUBLE_EQ(info.maximum, 254);
  EXPECT_DOUBLE_EQ(info.current, 1);
}

// ---- Frames ------------------------------------------------------------------------------------
TEST_F(Kx120Test, PostProcessingWithoutALockedFrameTouchesNothing) {
  Open_kind(kT2, 1004);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{6}), 1);
  // Programming comes first so that the missing locked frame is the one thing that can stop slot
  // 185.
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, 185), 0);
  EXPECT_TRUE(lines().empty()) << "not even the received count is read";
  EXPECT_EQ(call_slot<int32_t>(o, 214), -1);
}

// The card moves 32-bit words: the data collection hears of the pad when
// the frame of 16-bit pixels the controller sends is odd, not otherwise.
TEST_F(Kx120Test, OddFramesTellTheDataCollectionOfThePad) {
  struct Case {
    int32_t array, start, end, bytes;
    uint32_t pad;
  };
  // Array 1001 sends 129 pixels, an odd number, so 2 bytes of pad are reported. Region 20..61
  // reads 18..61 and the last pixel, 45 in all, and needs the pad too; 20..60 gives 44 and does
  // not. With 4 bytes a pixel fills a whole word. A start of 0 means no region.
  for (const Case& c : {Case{1001, 0, 0, 2, 2}, Case{1001, 20, 61, 2, 2}, Case{1001, 20, 60, 2, 0},
                        Case{1006, 0, 0, 2, 0}, Case{1001, 0, 0, 4, 0}}) {
    Open_kind(kT1, c.array);
    ASSERT_EQ(call_slot<int32_t>(o, 217, c.bytes), 1);
    if (c.start != 0) {
      int32_t rect[4] = {1, c.start, 1, c.end};
      call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0});
      call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
    }
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    // 99 is no expected value, so a pad of 0 has to come from the data collection and cannot be
    // left over.
    uint32_t pad = 99;
    Kelda_GetLongParam(static_cast<Datacollect_object*>(o->datacollect), kDcFrameInfoBytes, &pad);
    EXPECT_EQ(pad, c.pad) << c.array << " " << c.start << " " << c.bytes;
    EXPECT_EQ(get_word(o, kWOddFrameFlag), c.pad != 0 ? 1 : 0);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

}  // namespace
