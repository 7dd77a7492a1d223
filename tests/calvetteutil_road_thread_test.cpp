// CalvetteUtil's calibration on a simulated Dasku head under the calibration
// light: the worker runs libCalvette's calibration through libLorq32 while
// the dialog's thread only delivers the progress and watches the timer; the
// dialog then shows the new date. Run under helgrind by `make helgrind`.
#include <gtest/gtest.h>

#include <string>

#include "calibration_dialog.h"
#include "dialog/dialog.h"
#include "eventually.h"
#include "lorq_fixture.h"
#include "resources.h"
#include "sim/dasku_light.h"
#include "texts.h"

namespace calvette_util {
namespace {

struct Bar_positions : dlg::Observer {
  std::vector<int> seen;
  void control_changed(const dlg::Dialog&, const dlg::Control_state& c, const char* what) override {
    if (c.id == kCtlProgress && std::string(what) == "position") seen.push_back(c.position);
  }
};

class CalvetteUtilCalibrationRoad : public LorqTest {
 protected:
  void SetUp() override {
    LorqTest::SetUp();
    ui.set_app_name(texts::kAppName);
    ui.set_observer(&bar);
  }
  void TearDown() override {
    ui.set_observer(nullptr);
    LorqTest::TearDown();
  }
  // A 512 x 512 head, EM port at 5 and 10 MHz, a bright spot whose gain
  // reaches 1000 at DAC 2600.
  void Install_lit_head() {
    sim::InstallDescription d;
    sim::InstallDaskuHead h;
    h.type = 28;
    h.chip = sim::dasku_light::kChip512;
    h.rates_em = 0x3000;
    h.serial = "DK-0";
    h.light = sim::dasku_light::Standard(h.chip, 192, 192, sim::dasku_light::Curve_to_1000());
    d.dasku.push_back(h);
    d.cameras.push_back({.name = "dasku0", .type = 28, .driver = "zygige", .id = h.serial});
    Install(d);
  }
  // Until button 2 reads `text`: while the worker (or a thread of the
  // libraries) runs, only the queue and the due timers, on the time the
  // worker's own waits set; after that a tick at a time.
  bool follow_until_close_reads(const char* text) {
    return eventually([&] {
      if (os::running_threads() == 0) ui.run_for(1000);
      else ui.run_until(os::tick_count());
      return dialog.item_text(kCtlClose) == text;
    });
  }

  dlg::Ui ui;
  Calibration_dialog dialog{ui};
  Bar_positions bar;
};

TEST_F(CalvetteUtilCalibrationRoad, StartLockCalibrateSeeTheNewDateAndClose) {
  Install_lit_head();
  ui.start(dialog);
  ASSERT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
  EXPECT_EQ(dialog.item_text(kCtlDate), "00/00/0000");
  ASSERT_TRUE(ui.set_edit(kCtlTarget, "-65"));
  ASSERT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
  for (int s = 0; s < 3600 && dialog.item_text(kCtlCurrent) != texts::kLocked; ++s) ui.run_for(1000);
  ASSERT_EQ(dialog.item_text(kCtlCurrent), texts::kLocked);

  ASSERT_TRUE(ui.click(kCtlCalibrate));
  EXPECT_EQ(dialog.item_text(kCtlClose), texts::kCancel);
  EXPECT_FALSE(dialog.control(kCtlTarget)->enabled);
  ASSERT_TRUE(follow_until_close_reads(texts::kClose));

  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, texts::kCalibrationDone);
  // The stored calibration's date: the virtual clock's day (it starts at the
  // start of 2026).
  const os::LocalTime now = os::local_time();
  EXPECT_EQ(dialog.item_text(kCtlDate), format_date(now.month * 1000000 + now.day * 10000 + now.year));
  EXPECT_EQ(dialog.item_text(kCtlTarget), "-65");
  // Positions arrive rising from 0 and end at 100, each one once.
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

TEST_F(CalvetteUtilCalibrationRoad, CancelStopsTheRunWithoutABox) {
  Install_lit_head();
  ui.start(dialog);
  ASSERT_TRUE(ui.set_edit(kCtlTarget, "-65"));
  for (int s = 0; s < 3600 && dialog.item_text(kCtlCurrent) != texts::kLocked; ++s) ui.run_for(1000);
  ASSERT_EQ(dialog.item_text(kCtlCurrent), texts::kLocked);
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  // Cancel once the worker has started (its first post is position 0); the
  // run then stops at its next progress report.
  ASSERT_TRUE(eventually([&] {
    ui.run_until(os::tick_count());
    return !bar.seen.empty();
  }));
  ASSERT_TRUE(ui.escape());
  ASSERT_TRUE(follow_until_close_reads(texts::kClose));
  EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
  EXPECT_EQ(dialog.item_text(kCtlDate), "00/00/0000");
  EXPECT_LT(bar.seen.back(), 100);
  ASSERT_TRUE(ui.close());
  EXPECT_TRUE(dialog.ended());
}

}  // namespace
}  // namespace calvette_util
