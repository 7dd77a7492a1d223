// CalvetteUtil's road on a simulated Dasku head: libLorq32 opens the camera
// of "lorq.ini", libCalvette reads its calibration and temperature, the
// operator sets the set point, the dialog waits for the lock on the virtual
// clock, calibrates and shows the new date, and closing disconnects
// everything again. (The cancelled run is under helgrind in
// calvetteutil_road_thread_test.cpp; this whole run's frames take minutes
// there.)
#include "calvetteutil_road_fixture.h"

namespace calvette_util {
namespace {

TEST_F(CalvetteUtilRoad, StartSetPointLockAndClose) {
  Install_dasku({28});
  ui.start(dialog);
  ASSERT_TRUE(ui.boxes().empty()) << boxes();
  ASSERT_FALSE(ui.quit_posted());
  EXPECT_NE(dialog.camera(), -1);
  EXPECT_EQ(ui.timers(), (std::map<int, uint32_t>{{kTimerRefresh, kRefreshMs}}));
  EXPECT_LT(dialog.setpoint_minimum(), dialog.setpoint_maximum());
  // The head's flash has no calibration yet: its date reads as zero.
  EXPECT_EQ(dialog.item_text(kCtlDate), "00/00/0000");

  // A set point within the limits, typed a character at a time (the
  // steps out of range show their box); the head cools toward it.
  const int target = dialog.setpoint_minimum() / 100 + 5;
  ASSERT_TRUE(ui.set_edit(kCtlTarget, ""));
  const size_t boxes_before = ui.boxes().size();
  ASSERT_TRUE(ui.type(kCtlTarget, std::to_string(target)));
  for (size_t i = boxes_before; i < ui.boxes().size(); ++i)
    EXPECT_EQ(ui.boxes()[i].kind, dlg::Box_kind::Information) << ui.boxes()[i].text;
  int16_t written = 0;
  ASSERT_EQ(lq_emc_get_param(dialog.camera(), EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_CURRENT, &written), 1);
  EXPECT_EQ(written, target * 100);

  ui.run_for(1000);
  if (dialog.item_text(kCtlCurrent) != texts::kLocked) {
    EXPECT_TRUE(dialog.control(kCtlWaiting)->shown);
    EXPECT_FALSE(dialog.control(kCtlCalibrate)->enabled);
  }
  ASSERT_TRUE(tick_until(kCtlCurrent, texts::kLocked)) << dialog.item_text(kCtlCurrent);
  EXPECT_FALSE(dialog.control(kCtlWaiting)->shown);
  EXPECT_TRUE(dialog.control(kCtlCalibrate)->enabled);

  ASSERT_TRUE(ui.close());
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(Lorq_open_cameras(), 0);
}

TEST_F(CalvetteUtilRoad, StartLockCalibrateSeeTheNewDateAndClose) {
  Install_lit_head();
  ui.start(dialog);
  ASSERT_TRUE(ui.boxes().empty()) << boxes();
  EXPECT_EQ(dialog.item_text(kCtlDate), "00/00/0000");
  ASSERT_TRUE(ui.set_edit(kCtlTarget, "-65"));
  ASSERT_TRUE(ui.boxes().empty()) << boxes();
  ASSERT_TRUE(tick_until(kCtlCurrent, texts::kLocked));

  ASSERT_TRUE(ui.click(kCtlCalibrate));
  EXPECT_EQ(dialog.item_text(kCtlClose), texts::kCancel);
  EXPECT_FALSE(dialog.control(kCtlTarget)->enabled);
  ASSERT_TRUE(follow_until_close_reads(texts::kClose));

  EXPECT_EQ(boxes(), std::string(texts::kCalibrationDone) + "|");
  // The stored calibration's date: the virtual clock's day (it starts at the
  // start of 2026).
  const os::LocalTime now = os::local_time();
  EXPECT_EQ(dialog.item_text(kCtlDate), format_date(now.month * 1000000 + now.day * 10000 + now.year));
  EXPECT_EQ(dialog.item_text(kCtlTarget), "-65");
  // Positions arrive from 0 to 100, each one once.
  ASSERT_FALSE(bar.seen.empty());
  EXPECT_EQ(bar.seen.front(), 0);
  EXPECT_EQ(bar.seen.back(), 100);
  for (size_t i = 1; i < bar.seen.size(); ++i) EXPECT_NE(bar.seen[i], bar.seen[i - 1]) << i;
  EXPECT_FALSE(dialog.control(kCtlProgress)->shown);
  EXPECT_TRUE(dialog.control(kCtlCalibrate)->enabled);

  ASSERT_TRUE(ui.click(kCtlClose));
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(Lorq_open_cameras(), 0);
}

}  // namespace
}  // namespace calvette_util
