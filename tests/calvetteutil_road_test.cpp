// CalvetteUtil's road on a simulated Dasku head: libLorq32 opens the camera
// of "lorq.ini", libCalvette reads its calibration and temperature, the
// operator sets the set point, the dialog waits for the lock on the virtual
// clock, and closing disconnects everything again.
#include <gtest/gtest.h>

#include <string>

#include "calibration_dialog.h"
#include "dialog/dialog.h"
#include "lorq_fixture.h"
#include "resources.h"
#include "texts.h"

namespace calvette_util {
namespace {

class CalvetteUtilRoad : public LorqTest {
 protected:
  void SetUp() override {
    LorqTest::SetUp();
    ui.set_app_name(texts::kAppName);
  }
  // Runs the timer a second at a time until the control reads `text`, for at
  // most `seconds` of virtual time.
  bool tick_until(int control, const std::string& text, int seconds) {
    for (int s = 0; s < seconds && dialog.item_text(control) != text; ++s) ui.run_for(1000);
    return dialog.item_text(control) == text;
  }
  std::string boxes() const {
    std::string out;
    for (const auto& b : ui.boxes()) out += b.text + "|";
    return out;
  }

  dlg::Ui ui;
  Calibration_dialog dialog{ui};
};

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
  const std::string first_setpoint = dialog.item_text(kCtlTarget);
  EXPECT_FALSE(first_setpoint.empty());

  // A set point within the limits, typed a character at a time; the head
  // cools toward it until the lock.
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
  ASSERT_TRUE(tick_until(kCtlCurrent, texts::kLocked, 3600)) << dialog.item_text(kCtlCurrent);
  EXPECT_FALSE(dialog.control(kCtlWaiting)->shown);
  EXPECT_TRUE(dialog.control(kCtlCalibrate)->enabled);

  ASSERT_TRUE(ui.close());
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(Lorq_open_cameras(), 0);
}

}  // namespace
}  // namespace calvette_util
