// CalvetteUtil's calibration on its worker thread, driven through the
// headless layer over the scripted plug-in: progress, results, cancel and
// closing during a run. Run under helgrind by `make helgrind`.
#include <gtest/gtest.h>

#include "eventually.h"
#include "platform/thread.h"
#include "util_fixture.h"

namespace calvette_util {
namespace {

// The positions the progress bar took.
struct Bar_positions : dlg::Observer {
  // Has no lock: it is meant for changes that arrive while the test's own thread runs the Ui, and
  // is read on that thread too.
  std::vector<int> seen;
  void control_changed(const dlg::Dialog&, const dlg::Control_state& c, const char* what) override {
    // The observer hears of every control and every kind of change, such as the bar being shown;
    // only new positions of the bar count here.
    if (c.id == kCtlProgress && std::string(what) == "position") seen.push_back(c.position);
  }
};

class Calibration_test : public Util_test {
 protected:
  void SetUp() override {
    Util_test::SetUp();
    ui.set_observer(&bar);
  }
  // The order matters. The observer is detached before the bar goes away, and the gate is opened
  // so that a worker still held after a failed assertion can finish instead of waiting out its
  // deadline.
  void TearDown() override {
    ui.set_observer(nullptr);
    scripted::release();
    Util_test::TearDown();
  }
  // Waits until the worker has returned from its calibration and ended.
  static bool worker_ended(int calibrations = 1) {
    // Both conditions are needed. The count goes up while the worker is still inside the calibrate
    // call, and it has more to do after that; only when no thread runs is its result final. The
    // count starts at zero with each scripted reset, so a second run without a reset waits for 2.
    return eventually([&] { return scripted::calibrations_ended() == calibrations && os::running_threads() == 0; });
  }
  void expect_controls_back() {
    EXPECT_FALSE(shown(kCtlProgress));
    EXPECT_TRUE(enabled(kCtlTarget));
    EXPECT_TRUE(enabled(kCtlCalibrate));
    EXPECT_EQ(text(kCtlClose), "Close");
    EXPECT_FALSE(dialog.worker_running());
  }
  Bar_positions bar;
};

TEST_F(Calibration_test, ARunShowsTheBarPostsOnlyChangedPositionsAndEndsWithTheNewDate) {
  scripted::Script script;
  // Ten becomes four: the plug-in reports these eight values and, once the gate opens, 100 again,
  // and the start of the run sets 0, yet the bar moves only on a change, to 0, 5, 50 and 100.
  script.percents = {0, 0, 5, 5, 5, 50, 100, 100};
  // Keeps the worker inside the calibration after its last report, so the state during a run can
  // be checked without a race.
  script.hold = true;
  start(script);
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  EXPECT_TRUE(shown(kCtlProgress));
  EXPECT_FALSE(enabled(kCtlTarget));
  EXPECT_FALSE(enabled(kCtlCalibrate));
  EXPECT_EQ(text(kCtlClose), "Cancel");
  EXPECT_TRUE(dialog.worker_running());
  // While it runs the timer does nothing: no refresh, no boxes.
  ASSERT_TRUE(eventually([&] {
    // Positions posted by the worker reach the bar only when the Ui handles its messages, so each
    // poll has to run it.
    ui.run_until_idle();
    return bar.seen.size() == 4;
  }));
  // All positions have arrived, so the worker is past its logged call and waits at the gate. From
  // here only the timer could add to the log.
  const size_t calls = scripted::calls().size();
  ui.run_for(3000);
  EXPECT_EQ(scripted::calls().size(), calls);
  EXPECT_EQ(text(kCtlClose), "Cancel");

  scripted::release();
  ASSERT_TRUE(worker_ended());
  // The end of the worker is noticed on a tick of the timer, so one period has to pass before the
  // box and the new date appear.
  ui.run_for(1000);
  EXPECT_EQ(bar.seen, (std::vector<int>{0, 5, 50, 100}));
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Calibration completed successfully."});
  EXPECT_EQ(ui.boxes()[0].kind, dlg::Box_kind::Information);
  // The date is read again after a success, and the plug-in now answers with the script's new one.
  EXPECT_EQ(text(kCtlDate), "01/02/2027");
  expect_controls_back();
  EXPECT_EQ(text(kCtlCurrent), "Locked");
  EXPECT_FALSE(dialog.ended());

  // A second run starts from position 0 again.
  bar.seen.clear();
  // No reset here: the log, the count of ended calibrations and the open gate all stay as the
  // first run left them.
  scripted::change([](scripted::Script& s) {
    s.percents = {0, 40};
    s.hold = false;
  });
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  ASSERT_TRUE(worker_ended(2));
  ui.run_for(1000);
  // The first run left the bar at 100, so the leading 0 shows that a new run sets it back.
  EXPECT_EQ(bar.seen, (std::vector<int>{0, 40}));
  expect_controls_back();
}

TEST_F(Calibration_test, AFailedRunShowsItsReasonOrCodeAndGivesTheControlsBack) {
  // The library's part matters only with code 9000, where the reason comes from the camera
  // library: its text "X", or code 77 when the text is empty. The other codes use the plug-in's
  // message, or their own number when that message is empty.
  struct Case {
    int16_t error;
    scripted::Failure library;
    std::map<int16_t, std::string> emc_texts;
    const char* box;
  } cases[] = {
      {9000, {9000, 77, "X"}, {}, "Failed to calibrate.\n\nReason: X"},
      {9000, {9000, 77, ""}, {}, "Failed to calibrate.\n\nError Code: 77"},
      {9010, {}, {}, "Failed to calibrate.\n\nReason: EMC 9010"},
      {9004, {}, {{9004, ""}}, "Failed to calibrate.\n\nError Code: 9004"},
  };
  int runs = 0;
  for (const auto& c : cases) {
    Bar_positions positions;
    dlg::Ui u;
    u.set_app_name(texts::kAppName);
    u.set_observer(&positions);
    Calibration_dialog d{u};
    scripted::Script script;
    script.percents = {10};
    script.calibrate_error = c.error;
    script.calibrate_failure = c.library;
    script.emc_texts = c.emc_texts;
    // Must come before the start, which already reads from the script. It also sets the count of
    // ended calibrations to zero, so every row waits for 1.
    scripted::reset(script);
    u.start(d);
    ASSERT_TRUE(u.click(kCtlCalibrate));
    ASSERT_TRUE(worker_ended(1)) << c.box;
    u.run_for(1000);
    ASSERT_EQ(u.boxes().size(), 1u) << c.box;
    EXPECT_EQ(u.boxes()[0].text, c.box);
    EXPECT_EQ(u.boxes()[0].kind, dlg::Box_kind::Error);
    // A failed run leaves the stored date alone.
    EXPECT_EQ(d.item_text(kCtlDate), "12/26/2026") << c.box;
    EXPECT_FALSE(d.control(kCtlProgress)->shown) << c.box;
    EXPECT_TRUE(d.control(kCtlCalibrate)->enabled) << c.box;
    EXPECT_EQ(d.item_text(kCtlClose), "Close") << c.box;
    // The 0 comes from the start of the run, the 10 from the script.
    EXPECT_EQ(positions.seen, (std::vector<int>{0, 10})) << c.box;
    u.set_observer(nullptr);
    ++runs;
  }
  EXPECT_EQ(runs, 4);
}

TEST_F(Calibration_test, CancelEndsTheRunWith9011WithoutABox) {
  struct Case {
    const char* how;
    bool (*act)(dlg::Ui&);
  } cases[] = {
      {"button 2", [](dlg::Ui& u) { return u.click(kCtlClose); }},
      {"Escape", [](dlg::Ui& u) { return u.escape(); }},
  };
  for (const auto& c : cases) {
    dlg::Ui u;
    Calibration_dialog d{u};
    scripted::Script script;
    script.percents = {0, 30};
    // The cancel may come before or after the two reports. The gate opens only after it, and the
    // plug-in asks once more behind the gate, so at least that question meets the flag.
    script.hold = true;
    scripted::reset(script);
    u.start(d);
    ASSERT_TRUE(u.click(kCtlCalibrate));
    ASSERT_TRUE(c.act(u)) << c.how;
    EXPECT_FALSE(d.ended()) << c.how;  // with a worker cancel only sets the flag
    // The button keeps its text until the worker has ended and a tick has noticed it.
    EXPECT_EQ(d.item_text(kCtlClose), "Cancel") << c.how;
    scripted::release();
    ASSERT_TRUE(worker_ended(1)) << c.how;
    {
      // The whole state is shared with worker threads, so reading it directly takes its lock.
      std::lock_guard<std::mutex> g(scripted::state().lock);
      EXPECT_FALSE(scripted::state().last_callback_answer) << c.how;
      EXPECT_EQ(scripted::state().emc_error, C90_CALIBRATION_CANCELED) << c.how;
    }
    u.run_for(1000);
    // A cancelled run comes back as a failure like any other, but the user asked for it and gets
    // no message.
    EXPECT_TRUE(u.boxes().empty()) << c.how;
    EXPECT_FALSE(d.control(kCtlProgress)->shown) << c.how;
    EXPECT_TRUE(d.control(kCtlTarget)->enabled) << c.how;
    EXPECT_TRUE(d.control(kCtlCalibrate)->enabled) << c.how;
    EXPECT_EQ(d.item_text(kCtlClose), "Close") << c.how;
    EXPECT_EQ(d.item_text(kCtlDate), "12/26/2026") << c.how;
    EXPECT_FALSE(d.ended()) << c.how;
    // Now button 2 closes.
    ASSERT_TRUE(u.click(kCtlClose)) << c.how;
    EXPECT_TRUE(d.ended()) << c.how;
  }
}

TEST_F(Calibration_test, ClosingDuringARunAnsweredNoKeepsItRunning) {
  scripted::Script script;
  script.percents = {20};
  script.hold = true;
  start(script);
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  // Has to be set before the close, which asks its question and waits for the answer within the
  // call.
  ui.script_answer(dlg::kIdNo);
  ASSERT_TRUE(ui.close());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Closing will cancel the calibration. Continue?");
  EXPECT_EQ(ui.boxes()[0].kind, dlg::Box_kind::Warning_yes_no);
  EXPECT_TRUE(dialog.window_shown());
  scripted::release();
  ASSERT_TRUE(worker_ended());
  ui.run_for(1000);
  // After No the cancel flag is not set: the run goes to its end and reports success as usual.
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Closing will cancel the calibration. Continue?",
                                                   "Calibration completed successfully."}));
  expect_controls_back();
  EXPECT_FALSE(dialog.ended());
}

TEST_F(Calibration_test, ClosingDuringARunAnsweredYesHidesCancelsAndEndsAtTheTickAfterTheWorker) {
  scripted::Script script;
  script.percents = {20};
  script.hold = true;
  start(script);
  ASSERT_TRUE(ui.click(kCtlCalibrate));
  ASSERT_TRUE(ui.close());  // answered Yes
  EXPECT_FALSE(dialog.window_shown());
  EXPECT_FALSE(ui.close()) << "a hidden window takes no input";
  // Three ticks pass with the worker at the gate. The dialog must stay alive for as long as the
  // worker can still call back into it.
  ui.run_for(3000);
  EXPECT_FALSE(dialog.ended()) << "the worker still runs";
  scripted::release();
  ASSERT_TRUE(worker_ended());
  {
    std::lock_guard<std::mutex> g(scripted::state().lock);
    EXPECT_EQ(scripted::state().emc_error, C90_CALIBRATION_CANCELED);
  }
  const size_t before = scripted::calls().size();
  // The worker's end alone does not end the dialog; that is left to the next tick.
  EXPECT_FALSE(dialog.ended());
  ui.run_for(1000);
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(dialog.result(), dlg::kIdCancel);
  // The camera and the libraries are let go only now, after the worker has left the plug-in.
  EXPECT_EQ(calls_from(before), kDisconnectCalls);
  // Neither the cancelled run nor the closing adds a box to the question.
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Closing will cancel the calibration. Continue?"});
  EXPECT_EQ(ui.active(), nullptr);
}

}  // namespace
}  // namespace calvette_util
