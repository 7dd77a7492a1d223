// Building and destroying camera-head objects: the construction sequence of
// every type 27 to 36, the base defaults, the slots the base installs, and
// destroy (also of a running camera and after a refused value).
#include "head_fixture.h"

namespace {

// One row holds what an object must show straight after Create, before a port is opened or
// anything is programmed. The two masks are the updates that construction leaves pending.
struct Type_case {
  int32_t type;
  uint32_t hw, readout;
  bool ext_record;
  uint32_t csc_mask = 3;  // the base CSC record's full mask
};
// Row 27 is the bare base: both masks 0 and no ext_record. Every other row starts with updates
// pending and has an ext_record.
const Type_case kTypes[] = {
    {27, 0, 0, false},         {28, 0x85F3D, 0x3F, true, 15}, {29, 0x5F35, 0x1F, true, 13}, {30, 0x45F3D, 0x3F, true, 11},
    {31, 0x85F3D, 0x3F, true, 0x1E}, {32, 0x45F3D, 0x3F, true, 31}, {33, 0xC5F3D, 0x3F, true, 7},
    {34, 0x45F3D, 0x3F, true, 0x16}, {35, 0x85F3D, 0x3F, true, 31}, {36, 0x85F3D, 0x3F, true, 0x1E},
};

class HeadObjectTest : public HeadTest {};

// Each type is built, inspected and destroyed before the next Create, so no two of these objects
// exist at once.
TEST_F(HeadObjectTest, EveryTypeIsBuiltWithItsWordMasksAndRecords) {
  for (const Type_case& c : kTypes) {
    // Adds the type to every failure message of this pass, since the expectations below do not
    // print it.
    SCOPED_TRACE(c.type);
    Create(c.type);
    EXPECT_EQ(o->controller_type, c.type);
    EXPECT_EQ(o->Hw_update_mask, c.hw);
    EXPECT_EQ(o->Readout_update_mask, c.readout);
    // An assertion, because the mask check that follows reads through this pointer.
    ASSERT_NE(P()->csc_record, nullptr);
    // The CSC mask: 0 on the bare base, full after a family's mark-all.
    EXPECT_EQ(*static_cast<uint32_t*>(P()->csc_record), c.type == 27 ? 0u : c.csc_mask);
    EXPECT_EQ(P()->ext_record != nullptr, c.ext_record);
    EXPECT_NE(P()->interface_record, nullptr);
    EXPECT_NE(Diag(), nullptr);
    EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    // The object is gone after destroy, so the pointer is dropped and nothing reaches through it
    // before the next Create.
    o = nullptr;
  }
}

// The manager must exist before the factory is called. The three objects are not destroyed one by
// one; the manager's own destroy must still answer 1 with all of them linked.
TEST_F(HeadObjectTest, TheFactoryBuildsHeadTypesAndLinksThem) {
  ASSERT_EQ(Create_controller_manager(), 1);
  for (int32_t type : {27, 32, 36}) {
    Controller_object* x = Create_controller_by_type(type);
    ASSERT_NE(x, nullptr) << type;
    EXPECT_EQ(x->controller_type, type);
    // Each new object becomes the current one: after the second pass this is the type 32 object,
    // no longer the 27.
    EXPECT_EQ(Get_current_controller(), x);
  }
  EXPECT_EQ(Destroy_controller_manager(), 1);
}

// One expected default, found by its raw position. A double holds every integer of the table
// exactly, so one value field serves all four sizes.
struct Word_case {
  const char* what;
  bool private_word;  // else an object word
  int byte;           // byte offset
  int size;           // 1, 2, 4 or 8 (double)
  double value;
};
// The W and D macros take a 4-byte word index and the B and H macros a plain byte offset. OW(7050,
// 1) therefore checks bytes 28200 to 28203, while OB(28164, 2) checks byte 28164 itself.
#define OW(w, v) {#w, false, (w) * 4, 4, v}
#define OB(b, v) {#b, false, b, 1, v}
#define OD(w, v) {#w, false, (w) * 4, 8, v}
#define PW(w, v) {#w, true, (w) * 4, 4, v}
#define PB(b, v) {#b, true, b, 1, v}
#define PH(b, v) {#b, true, b, 2, v}
#define PD(w, v) {#w, true, (w) * 4, 8, v}
// Equal numbers need not mean equal places: PH(310, 1) is the half word at byte 310, whereas
// PW(310, 3) is the word at byte 1240. Pick the macro by unit before adding a row.
const Word_case kDefaults[] = {
    OW(7050, 1), OW(6571, 2), OW(7015, 6), OD(7016, 8.0), OW(7133, 1), OW(6587, 1), OW(6573, 1), OW(6646, 1),
    OW(7043, 8), OW(7042, 4), OB(28164, 2), OW(7045, 11), OW(7044, 11), OW(7089, -1), OW(6979, 1),
    OW(7424, 2048), OW(6993, 756), OW(6994, 486), OB(28256, 255), OB(28257, 255), OD(7066, -1.0),
    OD(7068, -16.0), OB(28296, 255), OB(28297, 255), OD(7076, 50.0), OD(7078, 800.0), OW(7051, 0), OW(7048, 0),
    PW(338, 2), PW(339, 10), PW(24, 1), PB(245, 1), PH(1098, -2), PH(310, 1), PB(312, 1), PW(21, 8), PW(22, 3),
    PW(18, 1), PW(19, 0), PW(310, 3), PW(308, 1), PW(12, -1), PW(301, 1), PD(290, 0.03125), PD(292, 25.0),
    PD(280, 25.0), PD(282, -102.5), PD(294, -102.96875), PD(286, -70.0), PD(284, -70.0), PW(298, 12),
    PB(244, 2), PB(1473, 1), PB(1476, 0), PW(74, 0), PW(303, 0), PW(60, 0),
};

TEST_F(HeadObjectTest, SetDefaultsCommonGivesEachWordItsValue) {
  // A family that adds nothing builds on the base defaults alone.
  Use_plain_family(33, 0x3800, 95);
  // The bare base and a type with the plain family must both show the same table, which proves
  // that the family template changes none of these words.
  for (int32_t type : {27, 33}) {
    Create(type);
    for (const Word_case& c : kDefaults) {
      const unsigned char* base = c.private_word ? private_bytes(o) : object_bytes(o);
      double got = 0;
      // Bytes are read unsigned, so a stored 0xFF compares equal to 255 and not to -1.
      if (c.size == 1) got = base[c.byte];
      // Half words are read signed, as the row with -2 needs. The copy through memcpy avoids
      // reading raw bytes through a pointer of another type.
      if (c.size == 2) { int16_t v; std::memcpy(&v, base + c.byte, 2); got = v; }
      if (c.size == 4) { int32_t v; std::memcpy(&v, base + c.byte, 4); got = v; }
      if (c.size == 8) std::memcpy(&got, base + c.byte, 8);
      // Exact comparison works for the doubles too, because each value in the table is a binary
      // fraction, such as 0.03125 = 1/32.
      EXPECT_EQ(got, c.value) << type << (c.private_word ? " private " : " object ") << c.what;
    }
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

// The file is written before each Create, because the option is checked right after construction
// with no other call in between.
TEST_F(HeadObjectTest, TheTtlFlagFileSwitchesTheTtlOption) {
  Write_host_file("WQ08_TTLCtrl.txt", "; TTL control\n1\n");
  Create(27);
  EXPECT_EQ(get_private_byte(o, kPByteTtlControl), 1);
  Call<int32_t>(kDestroy);
  // In both files the option follows the second line: here the 1 on the first line does not switch
  // it on, and the 0 below it gives 0.
  Write_host_file("WQ08_TTLCtrl.txt", "1\n0\n");
  Create(32);
  EXPECT_EQ(get_private_byte(o, kPByteTtlControl), 0);
}

struct Slot_case {
  int slot;
  Controller_method routine;
};
// The routines differ in signature, so they are cast to the one slot type. The test only compares
// the pointers and never calls through them.
#define S(n, fn) {n, reinterpret_cast<Controller_method>(&fn)}
TEST_F(HeadObjectTest, TheBaseAndTheFamilyTemplateOverrideTheirSlots) {
  // Slots 49 and 208 hold the same routine, so a change to one of them must consider the other.
  const Slot_case base[] = {
      S(5, Destroy_Common), S(7, Set_long_parameter_Common), S(20, Get_parameter_info_Common),
      S(35, Set_parameter_98_Common), S(49, Set_timing_mode_online_Common), S(208, Set_timing_mode_online_Common),
      S(102, Get_exposuretime_Common), S(104, Set_Exposure_Online_Common), S(127, Check_controller_Common),
      S(141, Set_controller_speed_Common), S(145, Check_ad_converter_Common), S(152, Set_shutter_type_Common),
      S(196, Set_interface_type_Common), S(209, Check_data_Common), S(248, Set_frame_count_Common),
      S(310, Start_controller_Common), S(313, Stop_controller_Common), S(316, Write_port_register_Common),
      S(319, Download_scan_program_Common), S(340, Set_temperature_Common), S(348, Get_temperature_locked_Common),
      S(390, Program_controller_Common), S(393, Lock_frame_data_Common), S(406, Read_port_register_byte_Common),
  };
  Create(27);
  for (const Slot_case& c : base) EXPECT_EQ(o->slot[c.slot], c.routine) << c.slot;
  Call<int32_t>(kDestroy);
  // Slots 7, 20 and 196 were the base's in the list above and now belong to the family; 5, 310 and
  // 390 must remain the base's.
  const Slot_case family[] = {
      S(7, Set_long_parameter_Family), S(6, Set_double_parameter_Family), S(20, Get_parameter_info_Family),
      S(390, Program_controller_Common), S(196, Set_interface_type_Family), S(131, Set_sensor_type_Family),
      S(53, Set_ContSetup_sensorMode_Family), S(5, Destroy_Common), S(310, Start_controller_Common),
  };
  // The family row must be in place before Create, since the slots are filled while the object is
  // built.
  Use_plain_family(33, 0x3800, 95);
  Create(33);
  for (const Slot_case& c : family) EXPECT_EQ(o->slot[c.slot], c.routine) << c.slot;
}

TEST_F(HeadObjectTest, DestroyStopsARunningCameraAlsoAfterARefusedValue) {
  Open(27);
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_TRUE(head->streaming());
  // A refused value overwrites the status word with 8.
  EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{3}), 0);
  // The status word now equals the refusal alone, so destroy cannot learn from it that the camera
  // runs and must still stop it.
  ASSERT_EQ(o->status, kObjStatusInvalidValue);
  // Drops the writes of the start, so that the first line checked below is the first one destroy
  // makes.
  log().clear();
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
  const Lines w = Writes();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.front(), W(8, 0x22));  // stopped before the port went
  EXPECT_FALSE(head->streaming());
}

// The log is not cleared after Open, so the test also requires that opening leaves no write in it.
TEST_F(HeadObjectTest, DestroyOfAnIdleOpenedCameraWritesNothing) {
  Open(27);
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
  EXPECT_TRUE(Writes().empty());
}

}  // namespace
