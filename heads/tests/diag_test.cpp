// The least of the diagnostics that the camera-head base uses: the block and
// its defaults, the diagnostic parameters, markers that leave the host's
// code and cells as they were, messages and the flag file;
// and the base CSC record's register groups.
#include "head_fixture.h"

namespace {

class HeadDiagTest : public HeadTest {};

TEST_F(HeadDiagTest, TheBlockStartsWithEveryOptionOffAndTheMessageBoxesOn) {
  Create(27);
  const Diag_block* d = Diag();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(P()->diag_block, d);
  EXPECT_EQ(d->code, 0);
  EXPECT_EQ(d->failed_init_log, 0);
  EXPECT_EQ(d->use_custom_adc_rates, 0);
  for (int t = 1; t <= kDiagMessageTypes; ++t) EXPECT_EQ(Is_diag_message_enabled(o, t), t == 2 ? 0 : 1) << t;
  Destroy_diag_block(o);
  EXPECT_EQ(P()->diag_block, nullptr);
  Destroy_diag_block(o);  // twice is harmless
}

TEST_F(HeadDiagTest, MarkersKeepTheHostsCodeAndCells) {
  Create(27);
  Set_diag_parameter(o, 180, 70);  // a code that keeps its arguments
  Set_diag_parameter(o, 181, 1);
  Set_diag_parameter(o, 184, 7);
  Post_diag_marker(o, 1, 5);
  int32_t v = 0;
  Get_diag_parameter(o, 180, &v);
  EXPECT_EQ(v, 70);
  EXPECT_EQ(o->Diag_argument_cells[0], 1);
  EXPECT_EQ(o->Diag_argument_cells[3], 7);
  // Selecting a code clears the cells, except for the marker code.
  Set_diag_parameter(o, 180, 70);
  EXPECT_EQ(o->Diag_argument_cells[0], 0);
  Set_diag_parameter(o, 181, 3);
  Set_diag_parameter(o, 180, kDiagMarkerCode);
  EXPECT_EQ(o->Diag_argument_cells[0], 3);
  v = 77;
  Get_diag_arguments(o, 186, &v);
  EXPECT_EQ(v, 77) << "no cell: the value stays";
  // With the register log and its intrapixel marker on, the marker is one line.
  Register_diag().register_log_control = kLogBlockRead | kLogIntrapixelMarker;
  Post_diag_marker(o, 21, 0);
  EXPECT_EQ(Log_body("@@LogRegs.txt"), "   [IntPx:  Wr]\n");
}

TEST_F(HeadDiagTest, MessagesAppearOnlyWhileTheirTypeIsSwitchedOn) {
  Create(27);
  Show_diag_message(o, 2, "off by default");
  Show_diag_message(o, 4, "camera defaults");
  Show_diag_message(o, 12, "no such type");
  Diag()->message_switch[10 - 1] = 1;
  Show_diag_message(o, 10, "GPM board disabled");
  ASSERT_EQ(Shown_diag_messages().size(), 2u);
  EXPECT_EQ(Shown_diag_messages()[0].caption, "DIAGNOSTIC ERROR");
  EXPECT_EQ(Shown_diag_messages()[0].text, "camera defaults");
  EXPECT_EQ(Shown_diag_messages()[1].caption, "DIAGNOSTIC INFORMATION");
}

TEST_F(HeadDiagTest, TheFlagFileTakesTheNumberOnItsLastLine) {
  uint8_t flag = 7;
  Read_flag_file("missing.txt", &flag);
  EXPECT_EQ(flag, 7) << "no file: the flag stays";
  Write_host_file("flag.txt", "0\n; comment\n2\n\n");
  Read_flag_file("flag.txt", &flag);
  EXPECT_EQ(flag, 1);
  Write_host_file("flag.txt", "1\n0\n");
  Read_flag_file("flag.txt", &flag);
  EXPECT_EQ(flag, 0);
  Write_host_file("flag.txt", "on\n");
  flag = 1;
  Read_flag_file("flag.txt", &flag);
  EXPECT_EQ(flag, 0) << "no number: 0";
}

TEST_F(HeadDiagTest, TheBaseCscRecordWritesItsModeAndChannelsUntilAWriteFails) {
  Open(27);
  auto* csc = static_cast<int32_t*>(P()->csc_record);
  csc[1] = 2;
  csc[0] = 3;
  head->faults().fail(1538, 1, 2);  // the third channel write fails
  EXPECT_EQ(Update_csc_Common(o), 0);
  // The refused write reaches no register; nothing follows it.
  EXPECT_EQ(Writes(), (Lines{W(1536, 1), W(1538, 0x1010), W(1538, 0x2014)}));
  EXPECT_EQ(csc[0], 2) << "the mode bit is cleared, the channel bit stays";
  log().clear();
  EXPECT_EQ(Update_csc_Common(o), 1);
  EXPECT_EQ(Writes().size(), 8u);
  EXPECT_EQ(csc[0], 0);
  EXPECT_EQ(Update_csc_Common(o), 1) << "nothing pending";
  EXPECT_EQ(Mark_csc_updates_by_param_Common(o, 97), 1);
  EXPECT_EQ(csc[0], 0);
  EXPECT_EQ(Mark_csc_updates_by_param_Common(o, 85), 1);
  EXPECT_EQ(csc[0], 3);
  Free_csc_record_Common(o);
  EXPECT_EQ(Update_csc_Common(o), 0);
  EXPECT_EQ(Mark_csc_updates_by_param_Common(o, 85), 0);
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 0) << "no CSC record";
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
}

}  // namespace
