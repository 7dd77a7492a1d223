// Opening a camera head (slot 196): the GigE interface reads the identity
// and checks the head code, the demo interface makes it up without reading a
// register, any other interface is refused; checking the controller marks
// every update of a head that lost its configuration.
#include "head_fixture.h"

namespace {

sim::HeadProfile Gulta_like() {
  sim::HeadProfile p = Profile_with(0x3000, 98);
  p.family = "Gulta";
  p.fpga_id = 0x456;
  p.fpga_revision = 0x203;
  return p;
}

class HeadInterfaceTest : public HeadTest {
 protected:
  HeadInterfaceTest() : HeadTest(Gulta_like()) {}
};

TEST_F(HeadInterfaceTest, TheBaseReadsTheIdentityOnGige) {
  Create(27);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  EXPECT_NE(o->port, nullptr);
  EXPECT_NE(o->datacollect, nullptr);
  EXPECT_EQ(static_cast<int32_t*>(P()->interface_record)[20], 1);
  EXPECT_EQ(P()->system_id, 0x3000 | 98);
  EXPECT_EQ(P()->fpga_id, 0x456);
  EXPECT_EQ(P()->fpga_revision, 0x203);
  EXPECT_EQ(log().lines(sim::Access::Read), (Lines{"R 0x0=0x3062/2", "R 0x2=0x456/2", "R 0x4=0x203/2"}));
  int32_t v = 0;
  EXPECT_EQ(Call<int32_t>(kGet_long_parameter, int32_t{344}, &v), 1);
  EXPECT_EQ(v, 0x3062);
}

TEST_F(HeadInterfaceTest, TheDiscoverysDeviceRecordNamesItsBoard) {
  // The discovery hands slot 196 the finder's record of the board, a host
  // the board number: both open board 1.
  GigE_device_record record{};
  record.camera_index = 1;
  Create(27);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, static_cast<int32_t>(Address_of(&record))), 1);
  EXPECT_EQ(static_cast<int32_t*>(P()->interface_record)[20], 1);
  EXPECT_EQ(P()->system_id, 0x3000 | 98);
  EXPECT_EQ(Gige_board_of_detail(kInterfaceGige, 2), 2);
  EXPECT_EQ(Gige_board_of_detail(kInterfaceDemo, static_cast<int32_t>(Address_of(&record))),
            static_cast<int32_t>(Address_of(&record)))
      << "only a GigE detail is a record";
}

TEST_F(HeadInterfaceTest, AFamilyChecksItsHeadCodeAndSetsTheSensor) {
  Open(32);
  EXPECT_EQ(o->sensor_type, 98);
  EXPECT_EQ(o->sensor_rows, 100);
  EXPECT_EQ(o->sensor_columns, 1340);
  Call<int32_t>(kDestroy);
  o = nullptr;
  Create(30);  // a Karvok head code is 0x2800
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 0);
  EXPECT_EQ(o->sensor_type, 0);
}

TEST_F(HeadInterfaceTest, TheDemoInterfaceReadsNoRegister) {
  Create(27);
  log().clear();
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  EXPECT_EQ(P()->system_id, 0xF800);
  EXPECT_EQ(log().size(), 0u);
  Call<int32_t>(kDestroy);
  // A family makes up its identity from its head code and default chip.
  Create(32);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  EXPECT_EQ(P()->system_id, 0x3000 + Get_default_sensor_type(o));
  EXPECT_EQ(P()->fpga_id, 0x123);
  EXPECT_EQ(o->sensor_type, Get_default_sensor_type(o));
  EXPECT_EQ(log().size(), 0u);
}

TEST_F(HeadInterfaceTest, AnyOtherInterfaceIsRefusedWithoutAPort) {
  for (int32_t type : {27, 32}) {
    Create(type);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, int32_t{23}, int32_t{1}), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(o->port, nullptr);
    EXPECT_EQ(o->datacollect, nullptr);
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(HeadInterfaceTest, EveryHeadTypeHasASupportedDefaultChip) {
  for (int32_t type = 28; type <= 36; ++type) {
    Create(type);
    const int32_t chip = Get_default_sensor_type(o);
    EXPECT_NE(Chipdb_IsChipSupportedBy(o, type, chip), 0) << type;
    EXPECT_LE(chip, kHeadChipMask);
    // The demo identity names it, and the sensor setter takes it.
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1) << type;
    EXPECT_EQ(P()->system_id & kHeadChipMask, chip);
    EXPECT_EQ(o->sensor_type, chip) << type;
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
  Create(27);
  EXPECT_EQ(Get_default_sensor_type(o), 0);
}

TEST_F(HeadInterfaceTest, CheckControllerMarksEveryUpdateOfAnUnconfiguredHead) {
  Open(32);
  o->Hw_update_mask = o->Readout_update_mask = 0;
  Write_run_control(0, 1, Port());
  EXPECT_EQ(Call<int32_t>(kCheck_controller), 0x20);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  // A failed read of register 8 is not a configured head.
  head->faults().fail(8);
  EXPECT_EQ(Call<int32_t>(kCheck_controller), 0);
  EXPECT_EQ(o->Hw_update_mask, 0x45F3Du);
  EXPECT_EQ(o->Readout_update_mask, 0x3Fu);
  // The bare base has no check.
  Call<int32_t>(kDestroy);
  Open(27);
  EXPECT_EQ(Call<int32_t>(kCheck_controller), 0);
}

}  // namespace
