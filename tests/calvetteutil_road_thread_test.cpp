// CalvetteUtil's worker on a simulated Dasku head under the calibration
// light: the run of libCalvette through libLorq32 on the worker while the
// dialog's thread delivers the progress and watches the timer, cancelled
// with Escape. Run under helgrind by `make helgrind`; the whole run to its
// new date is in calvetteutil_road_test.cpp (its frames take minutes under
// the thread checker).
#include "calvetteutil_road_fixture.h"

namespace calvette_util {
namespace {

TEST_F(CalvetteUtilRoad, CancelStopsTheRunWithoutABox) {
  Install_lit_head();
  ui.start(dialog);
  ASSERT_TRUE(ui.set_edit(kCtlTarget, "-65"));
  ASSERT_TRUE(tick_until(kCtlCurrent, texts::kLocked));
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  // Cancel once the worker has started (its first post is position 0); the
  // run then stops at its next progress report.
  ASSERT_TRUE(eventually([&] {
    ui.run_until(os::tick_count());
    return !bar.seen.empty();
  }));
  ASSERT_TRUE(ui.escape());
  ASSERT_TRUE(follow_until_close_reads(texts::kClose));
  EXPECT_TRUE(ui.boxes().empty()) << boxes();
  EXPECT_EQ(dialog.item_text(kCtlDate), "00/00/0000");
  EXPECT_LT(bar.seen.back(), 100);
  EXPECT_FALSE(dialog.control(kCtlProgress)->shown);
  EXPECT_TRUE(dialog.control(kCtlCalibrate)->enabled);
  ASSERT_TRUE(ui.close());
  EXPECT_TRUE(dialog.ended());
}

}  // namespace
}  // namespace calvette_util
