// The KX138 object: defaults, reset, version, the programming sequence,
// start and stop, interface type 3 without a port.
#include <algorithm>

#include "controllers/kx138.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

// These expectations pin the state a KX138 object has before any programming. The later tests
// change single fields and compare against these values, so a changed default shows up here first.
TEST_F(Kx138Test, FreshObjectHoldsTheFamilyDefaults) {
  Open(0, false);
  EXPECT_STREQ(call_slot<char*>(o, kGet_controller_name), "kx138 controller");
  EXPECT_EQ(o->controller_type, 3);
  EXPECT_EQ(o->Hw_update_mask, 0x6037B040u);
  EXPECT_EQ(o->Readout_update_mask, 0x17u);
  EXPECT_EQ(o->controller_speed, 6);
  // The mask is decimal: 1001 is 0x3E9, with bits 0, 3 and 5 to 9 set. Bit n stands for speed code
  // n + 1, so the codes are 1, 4, 6, 7, 8, 9 and 10, and the default speed 6 is one of them.
  EXPECT_EQ(o->speed_mask, 1001);
  EXPECT_EQ(call_slot<int32_t>(o, 220), 16) << "the constructor's slot-219 call";
  EXPECT_EQ(p()->reg4_image, 0xF0);
  // The images are compared in one go, in the order of this list. Both arrays must keep the same
  // order and length, because std::equal takes the length from the first array alone.
  const uint8_t images[11] = {p()->reg4_image,  p()->reg36_image, p()->reg64_image, p()->reg38_image,
                              p()->reg48_image, p()->reg52_image, p()->reg26_image, p()->reg28_image,
                              p()->reg54_image, p()->reg6_image,  p()->reg50_image};
  const uint8_t expected[11] = {0xF0, 0x80, 4, 0x30, 0x82, 0x15, 0, 0, 0x39, 0, 0x33};
  EXPECT_TRUE(std::equal(images, images + 11, expected));
  EXPECT_EQ(p()->controller_version, 0xFF);
  // Sixteen bits give a highest pixel value of 2^16 - 1 = 65535, which is 0xFFFF. The reset test
  // checks the neighbouring entry against Max_pixel_value_KX138 for other resolutions.
  EXPECT_EQ(p()->lut_end[0], 0xFFFF) << "resolution code 4: 16 bits";
  EXPECT_EQ(p()->aux_input_mask, 1);
  EXPECT_EQ(get_word(o, kWInterfaceControl), 3);
  EXPECT_EQ(o->param60, 2);
  EXPECT_EQ(o->param61, 2000);
  EXPECT_EQ(o->param98, 10);
  EXPECT_EQ(o->kinetics_window_size, 1);
  EXPECT_EQ(o->timing_mode, 1);
  EXPECT_EQ(o->adc_resolution, 4);
  EXPECT_EQ(get_word(o, kWConverterType), 1);
  EXPECT_EQ(o->reserved_fn[2], reinterpret_cast<Controller_method>(&Read_register6_hook_KX138));
}

TEST_F(Kx138Test, Reg4CountIsTheNegatedImage) {
  Open(0, false);
  // The register byte is 256 minus the count, cut to eight bits: 16 gives 0xF0 and 255 gives 0x01.
  // A count of 256 wraps to 0x00, and the getter must turn that zero back into 256, not 0.
  const struct {
    int32_t count;
    uint8_t image;
    int32_t read_back;
  } cases[] = {{16, 0xF0, 16}, {1, 0xFF, 1}, {255, 0x01, 255}, {256, 0x00, 256}};
  for (const auto& c : cases) {
    // Clearing the mask in each round makes the last expectation exact: the setter has to mark
    // register 4 and no other register. Bits left from the constructor or an earlier round would
    // hide that.
    o->Hw_update_mask = 0;
    EXPECT_EQ(call_slot<int32_t>(o, 219, c.count), 1);
    EXPECT_EQ(p()->reg4_image, c.image) << c.count;
    EXPECT_EQ(call_slot<int32_t>(o, 220), c.read_back) << c.count;
    EXPECT_EQ(o->Hw_update_mask, kKx138HwReg4);
  }
}

// A reset reads register 0, writes register 36 = 1 and sets the defaults
// again, keeping a converter type and resolution already set.
TEST_F(Kx138Test, ResetKeepsConverterTypeAndResolution) {
  Open();
  // Two of the pairs differ from the fresh values, type 1 and resolution 4, so a reset that put
  // the defaults back would be noticed. The last pair checks that the fresh values themselves
  // survive.
  const struct {
    int32_t type, resolution;
  } cases[] = {{2, 1}, {3, 3}, {1, 4}};
  for (const auto& c : cases) {
    set_word(o, kWConverterType, c.type);
    o->adc_resolution = c.resolution;
    // Speed, mask and the register 36 image get values unlike their defaults. Without this the
    // expectations after the reset would hold even if the reset left them alone.
    o->controller_speed = 10;
    o->speed_mask = 0x400;
    p()->reg36_image = 0x55;
    lines().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kReset_controller), 1);
    EXPECT_EQ(lines(), (Lines{R(0), W(36, 1)}));
    EXPECT_EQ(get_word(o, kWConverterType), c.type);
    EXPECT_EQ(o->adc_resolution, c.resolution);
    EXPECT_EQ(o->controller_speed, 6);
    EXPECT_EQ(o->speed_mask, 1001);
    EXPECT_EQ(p()->reg36_image, 0x80);
    // The highest pixel value has to follow the resolution that was kept, not the default one, or
    // the table end and the resolution would disagree after a reset.
    EXPECT_EQ(p()->lut_end[1], Max_pixel_value_KX138(c.resolution));
  }
}

// The version byte is read from register 34 while register 48 holds 0xFF;
// bytes outside 36..63 clear the programmed bit.
TEST_F(Kx138Test, VersionBytesAndTheProgrammedBit) {
  Open();
  // The bytes sit on both sides of each limit: 35 and 64 just outside, 36 and 63 just inside, and
  // 46 in the middle.
  const struct {
    uint8_t byte;
    bool in_range;
  } cases[] = {{35, false}, {36, true}, {46, true}, {63, true}, {64, false}};
  for (const auto& c : cases) {
    ctl.version = c.byte;
    o->status = kObjStatusProgrammed;
    // The high byte of the version word belongs to the host and must survive the read. With 46 as
    // the answer, 0x1200 becomes 0x122E.
    o->controller_version = 0x1200;
    lines().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_version), 0x1200 + c.byte);
    // Registers 48 and 36 are written from their images after the read, so the 0xFF held in
    // register 48 for the read does not stay in the controller.
    EXPECT_EQ(lines(), (Lines{W(46, 0), W(48, 0xFF), R(34), W(48, p()->reg48_image), W(36, p()->reg36_image), R(36),
                              R(46)}))
        << "programmed: no probe write";
    EXPECT_EQ((o->status & kObjStatusProgrammed) != 0, c.in_range) << int{c.byte};
    // The getter above has already cleared the bit for an out-of-range byte. Setting it again lets
    // the check function prove its own effect on the bit.
    o->status = kObjStatusProgrammed;
    EXPECT_EQ(Check_version_range_KX138(o), c.in_range ? 1 : 0);
    EXPECT_EQ(p()->controller_version, c.byte);
    EXPECT_EQ((o->status & kObjStatusProgrammed) != 0, c.in_range);
  }
  // Not programmed: the probe write of register 36 (bit 0x02) comes first.
  o->status = 0;
  lines().clear();
  call_slot<int32_t>(o, kGet_controller_version);
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines()[0], W(36, p()->reg36_image | 0x02));
  // Running: nothing is read.
  o->status = kObjStatusRunning;
  lines().clear();
  call_slot<int32_t>(o, kGet_controller_version);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_version, int32_t{0x3456}), 1);
  // The setter takes the high byte alone: 0x3456 contributes 0x34, and the low byte stays 64, the
  // version answered in the last round of the loop.
  EXPECT_EQ(o->controller_version, 0x3400 + 64);
}

// The sequence of one programming: interface-card control by data-collection
// mode, the ten images in order, the exposure counter, register 6 and 36,
// register 0 (clean scans), register 36 (timing mode), the pattern bracket.
TEST_F(Kx138Test, ProgrammingSequenceByDataCollectionMode) {
  const struct {
    int32_t mode, control, option;
  } cases[] = {{1, 7, 0x40}, {2, 7, 4}, {3, 3, 0}, {0, 3, 0}};
  for (const auto& c : cases) {
    Open_checked();
    o->datacollect_mode = c.mode;
    o->cleanscans = 5;
    Lines first;
    // The first round ends with both update masks clear for the images. The second round then
    // shows that programming does not depend on those marks: the same registers go out again in
    // the same order.
    for (int round = 0; round < 2; ++round) {
      lines().clear();
      // The count before the call lets the test demand exactly one more block for each
      // programming, whatever earlier rounds have downloaded.
      const size_t blocks = ctl.blocks.size();
      ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
      // The images are read after the call, so the expected list holds the values that programming
      // left in them. The list therefore proves order and register numbers, while the image values
      // are checked by other tests. The five clean scans appear as 0xFA, that is 255 - 5.
      const auto* q = p();
      const Lines expected = {W(256, 0), W(256, c.control), W(257, c.option), W(4, q->reg4_image),
                              W(36, q->reg36_image), W(64, q->reg64_image), W(38, q->reg38_image),
                              W(48, q->reg48_image), W(52, q->reg52_image), W(26, q->reg26_image),
                              W(28, q->reg28_image), W(54, q->reg54_image), W(50, q->reg50_image),
                              W(40, ctl.image(40)), W(42, ctl.image(42)), W(44, ctl.image(44)),
                              W(6, q->reg6_image), W(36, q->reg36_image), W(0, 0xFA), W(36, q->reg36_image),
                              W(46, 0), R(36), R(36), R(46)};
      EXPECT_EQ(lines(), expected) << "mode " << c.mode << " round " << round;
      EXPECT_EQ(get_word(o, kWInterfaceControl), c.control);
      ASSERT_EQ(ctl.blocks.size(), blocks + 1) << "one pattern download";
      // Each axis is sent at its full size of 16384 words of two bytes, however short the composed
      // pattern is. The rest is filled up, as the pattern tests check.
      EXPECT_EQ(ctl.blocks.back().x_bytes, 32768u);
      EXPECT_EQ(ctl.blocks.back().y_bytes, 32768u);
      EXPECT_NE(o->status & kObjStatusProgrammed, 0);
      EXPECT_EQ(o->Readout_update_mask, 0u);
      EXPECT_EQ(o->Hw_update_mask & kKx138HwAllImages, 0u);
      if (round == 0) first = lines();
      else EXPECT_EQ(lines(), first) << "every programming rewrites everything";
    }
    // Each case opens its own object, so this one is destroyed here, and the pointer is cleared
    // because it would dangle.
    Destroy_KX138(o);
    o = nullptr;
  }
}

TEST_F(Kx138Test, StartAndStopSequences) {
  Open_checked();
  ASSERT_EQ(call_slot<int32_t>(o, kInitialize), 1);
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStart_acquisition), 1);
  EXPECT_EQ(lines(), (Lines{W(256, 1), R(0), W(256, 3), W(2, 0)}));
  EXPECT_NE(o->status & kObjStatusRunning, 0);
  EXPECT_TRUE(ctl.running());
  lines().clear();
  ASSERT_NE(call_slot<int32_t>(o, kStop_acquisition), 0);
  EXPECT_EQ(lines(), (Lines{R(2), R(0)}));
  EXPECT_EQ(o->status & kObjStatusRunning, 0);
  EXPECT_FALSE(ctl.running());
  // The run slots: without the free-run flag the acquisition road, with it
  // only the register steps.
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStart_run), 1);
  EXPECT_EQ(lines(), (Lines{W(256, 1), R(0), W(256, 3), W(2, 0)}));
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStop_run), 1);
  EXPECT_EQ(lines(), (Lines{R(2), R(0)}));
  // The log is cleared after this call, since setting the flag writes register 26 at once and that
  // write would otherwise count as part of the start sequence.
  ASSERT_EQ(call_slot<int32_t>(o, 248, int32_t{1}), 1);  // the free-run flag: register-26 bit 0x40
  lines().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStart_run), 1);
  EXPECT_EQ(lines(), (Lines{W(256, 1), R(0), W(256, 3), W(2, 0)}));
  EXPECT_NE(o->status & kObjStatusRunning, 0);
  lines().clear();
  // With the flag set, the stop answers 1 without touching a register, whereas the stop above
  // reads registers 2 and 0.
  ASSERT_EQ(call_slot<int32_t>(o, kStop_run), 1);
  EXPECT_TRUE(lines().empty());
}

TEST_F(Kx138Test, AuxPortAndRegister6Hook) {
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, kWrite_aux_port, int32_t{0x5A}), 1);
  ctl.aux_input = 0x3C;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_aux_port), 0x3C);
  EXPECT_EQ(ctl.aux_writes, std::vector<uint32_t>{0x5A});
  lines().clear();
  using Hook = int32_t (*)(O*);
  // The hook is stored under the general method type, so it has to be cast back to its own
  // signature before the call.
  EXPECT_EQ(reinterpret_cast<Hook>(o->reserved_fn[2])(o), 1);
  EXPECT_EQ(lines(), Lines{R(6)});
}

// Interface type 3 gets no port: attach and programming look for the port
// first and fail; programming leaves status 32.
TEST_F(Kx138Test, InterfaceType3WithoutPort) {
  Open(0, false);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{3}, uint32_t{0}), 0);
  ASSERT_EQ(o->port, nullptr);
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{0x300}), 0);
  // Both bits are set beforehand so that the comparison with 32 proves the whole status word is
  // replaced. An error bit merely added to the old status would fail here.
  o->status = kObjStatusProgrammed | kObjStatusRunning;
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_TRUE(lines().empty()) << "nothing is written without a port";
}

// The check on options 0x01 with converter 8 selected selects converter 9
// (bit 0x80 of register 36 cleared); the probe bit is put back.
TEST_F(Kx138Test, CheckSelectsTheFittedConverter) {
  ctl.options = 0x01;
  Open();
  // The image and the selected converter are set together, because bit 0x80 of register 36 is what
  // selects converter 8. The check has to change both, or the next programming would send a
  // selection that differs from the field.
  p()->reg36_image = 0x80;
  o->ad_converter = 8;
  EXPECT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(o->ad_converter, 9);
  EXPECT_EQ(p()->reg36_image & 0x80, 0);
  EXPECT_EQ(p()->reg36_image & 0x02, 0) << "the probe bit is not kept";
  EXPECT_EQ(p()->controller_version, 36);
  EXPECT_EQ(p()->options_byte, 0x01);
  // The check settles its own two update bits but leaves the timing mode marked, so register 36
  // with the new converter bit is still due at the next programming.
  EXPECT_EQ(o->Hw_update_mask & (kKx138HwCheckA | kKx138HwCheckB), 0u);
  EXPECT_NE(o->Readout_update_mask & kKx138RoTimingMode, 0u);
  // A controller that answers version 0 is only probed.
  ctl.version = 0;
  // The value 0x55 is a marker. It must still be there after the second check, which shows that
  // the options are not read when the version is 0, although the call still answers 1.
  p()->options_byte = 0x55;
  EXPECT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(p()->options_byte, 0x55);
}

TEST_F(Kx138Test, AttachThroughPortParameter30) {
  Open(11, false);
  o->status = kObjStatusPortReinit;
  EXPECT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{1}), 1);
  EXPECT_EQ(o->status & kObjStatusPortReinit, 0);
  EXPECT_EQ(static_cast<uint32_t>(o->device_address), sys.card(0).bar()) << "the port's answer is kept";
}

TEST_F(Kx138Test, FactoryBuildsTheKX138) {
  // The manager has to exist before the factory is used and is destroyed last. The made object
  // goes through its own destroy slot in between, and the count of 0 shows that this also takes it
  // off the manager's books.
  ASSERT_EQ(Create_controller_manager(), 1);
  O* made = Create_controller_by_type(3);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->controller_type, 3);
  // Comparing the slot with the KX138 function proves that the factory filled in this family's
  // methods, which the type number alone would not show.
  EXPECT_EQ(made->slot[kProgram_controller], reinterpret_cast<Controller_method>(&Program_controller_KX138));
  EXPECT_STREQ(Controller_type_name(3), "KX138");
  EXPECT_EQ(call_slot<int32_t>(made, kDestroy), 1);
  EXPECT_EQ(Count_controllers(), 0);
  Destroy_controller_manager();
}

}  // namespace
