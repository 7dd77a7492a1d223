// CalvetteUtil's dialog driven through the headless layer over the scripted
// plug-in and library: start-up, temperature, set point, system menu and
// closing without a calibration.
#include <gtest/gtest.h>

#include "util_fixture.h"

namespace calvette_util {
namespace {

using dlg::kIdCancel;

// ---- Start-up ---------------------------------------------------------------------

TEST_F(Util_test, EachFailingStartUpStepShowsItsBoxAndQuits) {
  // Each row names one scripted call, which is both the key in the failure table and the entry in
  // the call log. The failure holds the plug-in's code, the library's code and the library's text.
  // Plug-in code 9000 sends the box to the library's error: {9000, 31, "No such camera"} shows
  // that text, while {9000, 12, ""} has no text and shows code 12. Other plug-in codes get the
  // plug-in's own message.
  struct Case {
    const char* call;
    scripted::Failure failure;
    // Zero only in the last row: the temperature is read just when the lock status says not
    // locked, so with 1 that call would never be reached.
    int16_t locked;
    // Overrides for the plug-in's messages. Code 9003 with an empty text makes the box fall back
    // to "Error Code: 9003".
    std::map<int16_t, std::string> emc_texts;
    const char* box;
  } cases[] = {
      {"Lorq_OpenLibrary", {0, 0, ""}, 1, {}, "Failed to initialize Lorq.\n\nError Code: 0"},
      {"Lorq_StartSequencing", {0, 0, ""}, 1, {}, "Failed to initialize Lorq sequencing.\n\nError Code: 0"},
      {"lq_emc_init_plugin", {9002, 0, ""}, 1, {}, "Failed to initialize EM calibration plug-in.\n\nReason: EMC 9002"},
      {"Lorq_GetCameraCount", {0, 0, ""}, 1, {}, "Failed to find any cameras.\n\nError Code: 0"},
      {"Lorq_GetCameraName 0", {0, 0, ""}, 1, {}, "Failed to get camera name.\n\nError Code: 0"},
      {"lq_emc_cam_open Dasku 1", {9005, 0, ""}, 1, {}, "Failed to open camera.\n\nReason: EMC 9005"},
      {"lq_emc_cam_open Dasku 1", {9000, 31, "No such camera"}, 1, {}, "Failed to open camera.\n\nReason: No such camera"},
      {"lq_emc_cam_open Dasku 1", {9003, 0, ""}, 1, {{9003, ""}}, "Failed to open camera.\n\nError Code: 9003"},
      {"get 0x015A0003/3", {9000, 12, ""}, 1, {}, "Failed to get minimum temperature setpoint.\n\nError Code: 12"},
      {"get 0x015A0003/4", {9006, 0, ""}, 1, {}, "Failed to get maximum temperature setpoint.\n\nReason: EMC 9006"},
      {"get 0x075A0001/0", {9000, 5, "Camera gone"}, 1, {}, "Failed to read calibration date.\n\nReason: Camera gone"},
      {"get 0x015A0003/0", {9007, 0, ""}, 1, {}, "Failed to read calibration temperature setpoint.\n\nReason: EMC 9007"},
      {"get 0x0B5A0004/0", {9001, 0, ""}, 1, {}, "Failed to read temperature locked status.\n\nReason: EMC 9001"},
      {"get 0x015A0002/0", {9008, 0, ""}, 0, {}, "Failed to read temperature.\n\nReason: EMC 9008"},
  };
  for (const auto& c : cases) {
    scripted::Script script;
    // The key must match the logged call letter for letter, or the failure never happens and the
    // start-up runs through.
    script.failures[c.call] = c.failure;
    script.locked = c.locked;
    script.emc_texts = c.emc_texts;
    scripted::reset(script);
    // A Ui of its own for each row, since boxes and the posted quit pile up in it and would
    // otherwise carry over from the row before.
    dlg::Ui u;
    Calvette_util_app app(u);
    EXPECT_FALSE(app.InitInstance()) << c.call;
    // Exactly one box: the start-up stops at the first failure and doesn't add a second message on
    // the way out.
    ASSERT_EQ(u.boxes().size(), 1u) << c.call;
    EXPECT_EQ(u.boxes()[0].text, c.box) << c.call;
    EXPECT_EQ(u.boxes()[0].kind, dlg::Box_kind::Error) << c.call;
    EXPECT_EQ(u.boxes()[0].caption, "CalvetteUtil") << c.call;
    EXPECT_TRUE(u.quit_posted()) << c.call;
    EXPECT_EQ(u.active(), nullptr) << c.call;
    // Nothing after the failing step.
    EXPECT_EQ(scripted::calls().back(), c.call) << c.call;
  }
}

TEST_F(Util_test, NoCameraShowsItsBoxAloneAndQuits) {
  scripted::Script script;
  // The count call itself succeeds here and reports zero. There is no error to explain, so the box
  // has neither a reason nor a code, unlike the failing count call in the test above.
  script.camera_count = 0;
  scripted::reset(script);
  Calvette_util_app app(ui);
  app.InitInstance();
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Failed to find any cameras."});
  EXPECT_TRUE(ui.quit_posted());
  EXPECT_EQ(scripted::calls().back(), "Lorq_GetCameraCount");
}

TEST_F(Util_test, StartUpShowsTheStoredCalibrationAndStartsTheTimer) {
  start();
  // The progress bar and the waiting text are hidden but enabled, and the waiting text is already
  // in place, so showing it later needs no new text.
  struct Expect {
    int id;
    const char* text;
    bool shown, enabled;
  } expect[] = {
      {kCtlDate, "12/26/2026", true, true},      {kCtlTarget, "-70", true, true},
      {kCtlCurrent, "Locked", true, true},        {kCtlProgress, "", false, true},
      {kCtlWaiting, texts::kWaitingForLock, false, true},
      {kCtlCalibrate, "Calibrate", true, true},   {kCtlClose, "Close", true, true},
  };
  for (const auto& e : expect) {
    EXPECT_EQ(text(e.id), e.text) << e.id;
    EXPECT_EQ(shown(e.id), e.shown) << e.id;
    EXPECT_EQ(enabled(e.id), e.enabled) << e.id;
  }
  EXPECT_TRUE(box_texts().empty());
  // One timer, kTimerRefresh, with a period of kRefreshMs.
  EXPECT_EQ(ui.timers(), (std::map<int, uint32_t>{{1, 1000}}));
  // Limits are kept as the plug-in gives them, in hundredths of a degree: -8000 stands for the -80
  // shown to the user.
  EXPECT_EQ(dialog.setpoint_minimum(), -8000);
  EXPECT_EQ(dialog.setpoint_maximum(), -5000);
  EXPECT_EQ(dialog.camera(), 0x100);
  // The first entry carries command 0; the about entry after it carries kCmdAbout.
  ASSERT_EQ(dialog.system_menu().size(), 2u);
  EXPECT_EQ(dialog.system_menu()[0].command, 0u);
  EXPECT_EQ(dialog.system_menu()[1].command, 16u);
  EXPECT_EQ(dialog.system_menu()[1].text, "&About CalvetteUtil...");
  EXPECT_EQ(dialog.icon(true), 128);
  EXPECT_EQ(dialog.icon(false), 128);
  EXPECT_EQ(dialog.dialog_template().caption, std::string("EM Gain Calibration"));
  // The order matters. Both limits (attributes 3 and 4) are read before the set point, because
  // filling the edit box triggers the range check and the write. The lock status comes last, and
  // being locked it leaves out the temperature read.
  EXPECT_EQ(scripted::calls(),
            (std::vector<std::string>{"Lorq_OpenLibrary", "Lorq_StartSequencing", "lq_emc_init_plugin",
                                      "Lorq_GetCameraCount", "Lorq_GetCameraName 0", "lq_emc_cam_open Dasku 1",
                                      "get 0x015A0003/3", "get 0x015A0003/4", "get 0x075A0001/0",
                                      "get 0x015A0003/0", "set 0x015A0003", "get 0x0B5A0004/0"}));
  // Putting the set point into the edit box is a change that writes it back.
  EXPECT_EQ(scripted::setpoints(), std::vector<int16_t>{-7000});
}

TEST_F(Util_test, TheApplicationRunsTheDialogModallyUntilItCloses) {
  Calvette_util_app app(ui);
  // Plays the user of the modal dialog: InitInstance returns only after this has closed it.
  ui.set_operator([](dlg::Ui& u, dlg::Dialog&) { return u.close(); });
  // False after a normal session too: the dialog is the whole program, so no message loop is
  // wanted afterwards. The failed starts differ by their box and the posted quit.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(ui.controls_3d());
  EXPECT_TRUE(ui.control_container());
  EXPECT_FALSE(ui.quit_posted());
  // The last four calls of the session are the disconnect sequence, in its order.
  EXPECT_EQ(calls_from(scripted::calls().size() - 4), kDisconnectCalls);
}

TEST(Util_format, DatesAndTemperaturesAsTheFieldsShowThem) {
  // A date is one decimal number with the month first and the year in the last four digits.
  // 1012027 has lost its leading zero and is still 01/01/2027. In 123456789 the year is 6789, the
  // day 45 and the month 23: the month also keeps just two digits, so the leading 1 drops out.
  struct Date {
    int32_t date;
    const char* text;
  } dates[] = {{12262026, "12/26/2026"}, {1012027, "01/01/2027"}, {0, "00/00/0000"}, {123456789, "23/45/6789"}};
  for (const auto& d : dates) EXPECT_EQ(format_date(d.date), d.text) << d.date;
  // Covers both trailing zeros and rounding noise: 2550 becomes 25.5 and -6999 becomes -69.99,
  // because %g prints six significant digits and strips zeros at the end. 32767 is the largest
  // value the type holds and still fits in those digits.
  struct Number {
    int16_t hundredths;
    const char* text;
  } numbers[] = {{-7000, "-70"},     {-6999, "-69.99"},   {-6512, "-65.12"}, {0, "0"},
                 {2550, "25.5"},     {-12345, "-123.45"}, {32767, "327.67"}, {-5, "-0.05"}};
  for (const auto& n : numbers) EXPECT_EQ(format_number(n.hundredths * 0.01), n.text) << n.hundredths;
}

TEST(Util_format, OnlyASignDigitsAndOnePointParse) {
  // Many of the refused texts are ones strtod would take, at least in part: an exponent, leading
  // blanks, hexadecimal, "inf" and "nan". A point needs a digit on at least one side, so "7." and
  // ".5" parse but "." does not.
  struct Case {
    const char* text;
    bool parses;
    double value;
  } cases[] = {
      {"-70", true, -70},  {"+12.5", true, 12.5}, {"7.", true, 7},     {".5", true, 0.5},  {"-.25", true, -0.25},
      {"0", true, 0},      {"", false, 0},        {"-", false, 0},     {"+", false, 0},    {".", false, 0},
      {"-.", false, 0},    {"1e2", false, 0},     {" -70", false, 0},  {"-70 ", false, 0}, {"--70", false, 0},
      {"+-70", false, 0},  {"7-", false, 0},      {"1.2.3", false, 0}, {"abc", false, 0},  {"0x10", false, 0},
      {"1,5", false, 0},   {"inf", false, 0},     {"nan", false, 0},
  };
  for (const auto& c : cases) {
    // A start value that no row expects, so a parser that answers true without storing a result is
    // caught.
    double v = 12345;
    EXPECT_EQ(parse_decimal(c.text, &v), c.parses) << c.text;
    // The value is compared only after a successful parse; what a refused text leaves in v is not
    // laid down.
    if (c.parses) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// ---- Temperature -----------------------------------------------------------------------

TEST_F(Util_test, NotLockedShowsTheWaitDisablesCalibrateAndRefreshesEverySecondWithoutBoxes) {
  scripted::Script script;
  script.locked = 0;
  start(script);
  EXPECT_EQ(text(kCtlCurrent), "-65.12");
  EXPECT_TRUE(shown(kCtlWaiting));
  EXPECT_FALSE(enabled(kCtlCalibrate));
  // A disabled button takes no click, so no calibration can begin before the lock.
  EXPECT_FALSE(ui.click(kCtlCalibrate));

  // Changes the script in place and keeps the call log; a reset would wipe it.
  scripted::change([](scripted::Script& s) { s.temperature = -6000; });
  // One millisecond short of the tick the old value must still stand; the next millisecond brings
  // the new one.
  ui.run_for(999);
  EXPECT_EQ(text(kCtlCurrent), "-65.12");
  ui.run_for(1);
  EXPECT_EQ(text(kCtlCurrent), "-60");
  const size_t before = scripted::calls().size();
  // Three seconds give three ticks with one temperature read each, which also shows that a tick
  // doesn't start further timers.
  ui.run_for(3000);
  auto reads = calls_from(before);
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "get 0x015A0002/0"), 3);

  // Failed reads on the timer show nothing and change nothing.
  scripted::change([](scripted::Script& s) { s.failures["get 0x015A0002/0"] = {9000, 4, "gone"}; });
  // On this tick the lock status still reads as not locked and the temperature read after it
  // fails. On the next one the lock read fails as well.
  ui.run_for(1000);
  scripted::change([](scripted::Script& s) { s.failures["get 0x0B5A0004/0"] = {9000, 4, "gone"}; });
  ui.run_for(1000);
  EXPECT_TRUE(box_texts().empty());
  EXPECT_EQ(text(kCtlCurrent), "-60");

  // One good tick is enough to recover: the failures before it did not stop the timer.
  scripted::change([](scripted::Script& s) {
    s.failures.clear();
    s.locked = 1;
  });
  ui.run_for(1000);
  EXPECT_EQ(text(kCtlCurrent), "Locked");
  EXPECT_FALSE(shown(kCtlWaiting));
  EXPECT_TRUE(enabled(kCtlCalibrate));
}

TEST_F(Util_test, LosingTheLockDisablesCalibrateAgain) {
  start();
  EXPECT_TRUE(enabled(kCtlCalibrate));
  // At -69.98 the camera is only 0.02 away from its set point of -70, yet the dialog waits. The
  // plug-in's lock status decides, not the distance between the two temperatures.
  scripted::change([](scripted::Script& s) {
    s.locked = 0;
    s.temperature = -6998;
  });
  ui.run_for(1000);
  EXPECT_EQ(text(kCtlCurrent), "-69.98");
  EXPECT_TRUE(shown(kCtlWaiting));
  EXPECT_FALSE(enabled(kCtlCalibrate));
}

// ---- Set point ------------------------------------------------------------------------

TEST_F(Util_test, TypingMinusSeventyShowsTheRangeAfterTheSevenAndWritesAfterTheZero) {
  start();
  ASSERT_TRUE(ui.set_edit(kCtlTarget, ""));  // does not parse: ignored
  EXPECT_TRUE(box_texts().empty());
  // The text is checked after each character. "-" does not parse and is ignored, "-7" parses as -7
  // and lies outside -80 to -50, "-70" is written as -7000. Boxes and writes add up over the
  // steps, so the last row repeats the box of the second and adds no new one.
  struct Step {
    char typed;
    std::vector<std::string> boxes;
    std::vector<int16_t> written;
  } steps[] = {
      {'-', {}, {}},
      {'7', {"Please enter a setpoint between -80 and -50."}, {}},
      {'0', {"Please enter a setpoint between -80 and -50."}, {-7000}},
  };
  scripted::reset();  // forget the start-up's write-back
  for (const auto& s : steps) {
    ASSERT_TRUE(ui.type(kCtlTarget, std::string(1, s.typed)));
    EXPECT_EQ(box_texts(), s.boxes) << s.typed;
    EXPECT_EQ(scripted::setpoints(), s.written) << s.typed;
  }
  // A set point out of range is the user's input, not a failed call, so the box informs and
  // carries no reason or code.
  EXPECT_EQ(ui.boxes()[0].kind, dlg::Box_kind::Information);
  EXPECT_EQ(text(kCtlTarget), "-70");
}

TEST_F(Util_test, EachSetPointTextIsIgnoredRefusedOrWritten) {
  start();
  // Ignored means neither box nor write, Refused a box without a write, Written a write without a
  // box. The limits themselves count as inside. Values are rounded to hundredths: -79.999 times
  // 100 is -7999.9 and is written as -8000, and -50.004 is written as -5000.
  struct Case {
    const char* text;
    enum { Ignored, Refused, Written } outcome;
    int16_t value;
  } cases[] = {
      {"-", Case::Ignored, 0},       {"abc", Case::Ignored, 0},     {"-7.0.0", Case::Ignored, 0},
      {"1e2", Case::Ignored, 0},     {" -70", Case::Ignored, 0},    {"-70.", Case::Written, -7000},
      {"-80", Case::Written, -8000}, {"-50", Case::Written, -5000}, {"-65.5", Case::Written, -6550},
      {"-69.99", Case::Written, -6999},  // not -6998: rounded, not truncated
      {"-50.004", Case::Written, -5000}, {"-79.999", Case::Written, -8000},
      {"-80.01", Case::Refused, 0},  {"-49.99", Case::Refused, 0},  {"+70", Case::Refused, 0},
      {"-.5", Case::Refused, 0},     {"-1000", Case::Refused, 0},
  };
  for (const auto& c : cases) {
    // Clears the recorded writes, so that each row sees just its own.
    scripted::reset();
    // The boxes live in the Ui and survive the reset, so they are counted relative to this size.
    const size_t boxes = ui.boxes().size();
    ASSERT_TRUE(ui.set_edit(kCtlTarget, c.text));
    const auto written = scripted::setpoints();
    switch (c.outcome) {
      case Case::Ignored:
        EXPECT_TRUE(written.empty()) << c.text;
        EXPECT_EQ(ui.boxes().size(), boxes) << c.text;
        break;
      case Case::Refused:
        EXPECT_TRUE(written.empty()) << c.text;
        ASSERT_EQ(ui.boxes().size(), boxes + 1) << c.text;
        EXPECT_EQ(ui.boxes().back().text, "Please enter a setpoint between -80 and -50.") << c.text;
        break;
      case Case::Written:
        EXPECT_EQ(written, std::vector<int16_t>{c.value}) << c.text;
        EXPECT_EQ(ui.boxes().size(), boxes) << c.text;
        break;
    }
  }
}

TEST_F(Util_test, AFailedSetPointWriteShowsItsBox) {
  start();
  // Set after the start-up, whose own write-back of the set point goes through the same call and
  // would show the box too early.
  scripted::change([](scripted::Script& s) { s.failures["set 0x015A0003"] = {9009, 0, ""}; });
  ui.set_edit(kCtlTarget, "-60");
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Failed to set calibration temperature setpoint.\n\nReason: EMC 9009"});
  EXPECT_EQ(ui.boxes()[0].kind, dlg::Box_kind::Error);
}

// ---- System menu, icon -----------------------------------------------------------------

TEST_F(Util_test, AboutCommandsShowDialog100AndOthersGoToTheDefault) {
  start();
  // The low four bits of a system command are not part of its identity: 17 is 0x11 and counts as
  // 0x10, while 15 is 0x0F and 32 is 0x20 and neither is the about command.
  struct Case {
    uint32_t command;
    bool about;
  } cases[] = {{16, true}, {17, true}, {31, true}, {15, false}, {32, false}, {0xF100, false}};
  for (const auto& c : cases) {
    const size_t before = ui.modal_dialogs().size();
    ASSERT_TRUE(ui.sys_command(c.command)) << c.command;
    EXPECT_EQ(ui.modal_dialogs().size(), before + (c.about ? 1 : 0)) << c.command;
    // Holds for both kinds: the about dialog has closed again and handed activity back to the main
    // one.
    EXPECT_EQ(ui.active(), &dialog) << c.command;
  }
  // The record of the first modal dialog, the one opened by command 16.
  const auto& about = ui.modal_dialogs()[0];
  EXPECT_EQ(about.template_id, 100);
  EXPECT_EQ(about.caption, "About CalvetteUtil");
  std::vector<std::string> shown_texts;
  for (const auto& c : about.controls) shown_texts.push_back(c.text);
  // In the template's order; the icon control's text is the number of its resource.
  EXPECT_EQ(shown_texts, (std::vector<std::string>{"128", "CalvetteUtil Version 1.0.1", "Copyright (C) 2026", "OK"}));
  EXPECT_EQ(about.result, dlg::kIdOk);
  // Showing the about dialog leaves the refresh timer as it was.
  EXPECT_EQ(ui.timers(), (std::map<int, uint32_t>{{1, 1000}}));
}

TEST_F(Util_test, MinimisedItPaintsItsIconAndDragsIt) {
  start();
  EXPECT_EQ(ui.query_drag_icon(), 128);
  // A normal window paints without drawing the icon; only the minimised one does.
  ui.paint();
  EXPECT_EQ(dialog.icons_drawn(), 0);
  ui.sys_command(dlg::kScMinimize);
  EXPECT_TRUE(dialog.is_iconic());
  EXPECT_EQ(dialog.icons_drawn(), 1);
}

// ---- Closing without a calibration ------------------------------------------------------------

TEST_F(Util_test, ClosingWithoutACalibrationDisconnectsAndEnds) {
  struct Case {
    const char* how;
    // Answers whether the layer took the input, so a closing action that never reached the dialog
    // fails the test instead of passing unnoticed.
    bool (*act)(dlg::Ui&);
    bool failing;  // the disconnect calls fail: results ignored
  } cases[] = {
      {"close", [](dlg::Ui& u) { return u.close(); }, false},
      {"Escape", [](dlg::Ui& u) { return u.escape(); }, false},
      {"button 2", [](dlg::Ui& u) { return u.click(kCtlClose); }, false},
      {"system close", [](dlg::Ui& u) { return u.sys_command(dlg::kScClose); }, false},
      {"close, failing", [](dlg::Ui& u) { return u.close(); }, true},
  };
  for (const auto& c : cases) {
    scripted::Script script;
    // The entries of the disconnect list serve as failure keys, so every call of the sequence
    // fails. The whole sequence must run all the same and show no box.
    if (c.failing)
      for (const auto& call : kDisconnectCalls) script.failures[call] = {9000, 3, "x"};
    scripted::reset(script);
    dlg::Ui u;
    Calibration_dialog d{u};
    u.start(d);
    // Taken after the start-up, so the comparison below covers exactly what closing itself calls,
    // in order and with nothing extra.
    const size_t before = scripted::calls().size();
    ASSERT_TRUE(c.act(u)) << c.how;
    EXPECT_EQ(calls_from(before), kDisconnectCalls) << c.how;
    EXPECT_TRUE(d.ended()) << c.how;
    EXPECT_EQ(d.result(), kIdCancel) << c.how;
    EXPECT_TRUE(u.boxes().empty()) << c.how;
    EXPECT_EQ(u.active(), nullptr) << c.how;
    // The handle is given up on closing, even when the call that closes the camera fails.
    EXPECT_EQ(d.camera(), -1) << c.how;
  }
}

}  // namespace
}  // namespace calvette_util
