// The headless dialog layer: templates, input, notifications, timers on the
// virtual clock, boxes, the queue, nested modal dialogs and the front end.
#include <gtest/gtest.h>

#include <sstream>

#include "dialog/dialog.h"
#include "dialog/text_front_end.h"
#include "platform/os.h"

namespace {

using namespace dlg;

const Dialog_template kTemplate{
    7,
    "Test",
    {
        {-1, Control_kind::Static, "Label:", true, true},
        {10, Control_kind::Edit, "", true, true},
        {11, Control_kind::Default_button, "Go", true, false},
        {12, Control_kind::Progress_bar, "", false, true},
        {kIdCancel, Control_kind::Button, "Close", true, true},
        {kIdOk, Control_kind::Button, "OK", false, true},
    }};

// Records the handlers it sees.
struct Probe : Dialog {
  using Dialog::Dialog;
  std::vector<std::string> seen;
  void on_command(int control, Notification what) override {
    seen.push_back((what == Notification::Changed ? "changed " : "clicked ") + std::to_string(control) + " " +
                   item_text(control));
    Dialog::on_command(control, what);
  }
  void on_timer(int id) override { seen.push_back("timer " + std::to_string(id) + " at " + std::to_string(os::tick_count())); }
  void on_paint() override {
    if (is_iconic()) draw_icon(3);
  }
  void on_cancel() override {
    seen.push_back("cancel");
    Dialog::on_cancel();
  }
};

class DialogLayer : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 1000); }
  void TearDown() override { os::use_virtual_clock(false); }
  Ui ui;
  Probe d{ui, kTemplate};
};

TEST_F(DialogLayer, ControlsStartAsTheTemplateSays) {
  ui.start(d);
  ASSERT_EQ(d.controls().size(), kTemplate.controls.size());
  for (size_t i = 0; i < kTemplate.controls.size(); ++i) {
    const auto& t = kTemplate.controls[i];
    const auto& c = d.controls()[i];
    EXPECT_EQ(c.id, t.id);
    EXPECT_EQ(c.text, t.text);
    EXPECT_EQ(c.shown, t.shown);
    EXPECT_EQ(c.enabled, t.enabled);
    EXPECT_NE(c.window, 0);
  }
  EXPECT_EQ(ui.active(), &d);
}

TEST_F(DialogLayer, InputReachesOnlyUsableControls) {
  ui.start(d);
  struct Case {
    const char* what;
    std::function<bool()> act;
    bool taken;
  } cases[] = {
      {"disabled button", [&] { return ui.click(11); }, false},
      {"hidden button", [&] { return ui.click(kIdOk); }, false},
      {"static text", [&] { return ui.click(-1); }, false},
      {"edit is no button", [&] { return ui.click(10); }, false},
      {"button is no edit", [&] { return ui.type(11, "x"); }, false},
      {"unknown control", [&] { return ui.click(99); }, false},
  };
  for (auto& c : cases) EXPECT_EQ(c.act(), c.taken) << c.what;
  EXPECT_TRUE(d.seen.empty());
  d.enable_item(11, true);
  EXPECT_TRUE(ui.click(11));
  EXPECT_EQ(d.seen, (std::vector<std::string>{"clicked 11 Go"}));
}

TEST_F(DialogLayer, EachTypedCharacterAndEachProgramSetIsAChange) {
  ui.start(d);
  EXPECT_TRUE(ui.type(10, "-7."));
  d.set_item_text(10, "12");
  d.set_item_text(-1, "Other");  // a static text does not notify
  EXPECT_EQ(d.seen, (std::vector<std::string>{"changed 10 -", "changed 10 -7", "changed 10 -7.", "changed 10 12"}));
  d.enable_item(10, false);
  EXPECT_FALSE(ui.type(10, "3"));
}

TEST_F(DialogLayer, CancelComesFromButtonTwoEscapeCloseAndTheSystemClose) {
  struct Case {
    const char* what;
    std::function<bool(Ui&)> act;
  } cases[] = {
      {"button 2", [](Ui& u) { return u.click(kIdCancel); }},
      {"Escape", [](Ui& u) { return u.escape(); }},
      {"close", [](Ui& u) { return u.close(); }},
      {"system close", [](Ui& u) { return u.sys_command(kScClose + 3); }},
  };
  for (auto& c : cases) {
    Ui u;
    Probe p{u, kTemplate};
    u.start(p);
    EXPECT_TRUE(c.act(u)) << c.what;
    EXPECT_TRUE(p.ended()) << c.what;
    EXPECT_EQ(p.result(), kIdCancel) << c.what;
    EXPECT_EQ(p.seen.back(), "cancel") << c.what;
    EXPECT_EQ(u.active(), nullptr) << c.what;
    EXPECT_FALSE(u.click(kIdCancel)) << c.what;
  }
}

TEST_F(DialogLayer, AHiddenWindowTakesNoInput) {
  ui.start(d);
  d.show_window(false);
  EXPECT_FALSE(d.window_shown());
  EXPECT_FALSE(ui.click(kIdCancel));
  EXPECT_FALSE(ui.escape());
  EXPECT_FALSE(ui.close());
  EXPECT_FALSE(d.ended());
}

TEST_F(DialogLayer, MinimisingPaintsTheIconAndTheDragIconIsAsked) {
  ui.start(d);
  ui.paint();
  EXPECT_EQ(d.icons_drawn(), 0);
  ui.sys_command(kScMinimize);
  EXPECT_TRUE(d.is_iconic());
  EXPECT_EQ(d.icons_drawn(), 1);
  ui.sys_command(kScRestore);
  EXPECT_FALSE(d.is_iconic());
  EXPECT_EQ(ui.query_drag_icon(), 0);
}

TEST_F(DialogLayer, TimersFireOnTheVirtualClockAtTheirInterval) {
  ui.start(d);
  ASSERT_TRUE(d.set_timer(1, 1000));
  ASSERT_TRUE(d.set_timer(2, 1500));
  EXPECT_EQ(ui.timers(), (std::map<int, uint32_t>{{1, 1000}, {2, 1500}}));
  ui.run_until(4000);
  EXPECT_EQ(os::tick_count(), 4000u);
  EXPECT_EQ(d.seen, (std::vector<std::string>{"timer 1 at 2000", "timer 2 at 2500", "timer 1 at 3000",
                                              "timer 1 at 4000", "timer 2 at 4000"}));
  d.seen.clear();
  EXPECT_TRUE(d.kill_timer(2));
  EXPECT_FALSE(d.kill_timer(2));
  // Time that passed elsewhere: a late timer fires once, then keeps its interval.
  os::advance_clock(3500);
  ui.run_for(1000);
  EXPECT_EQ(d.seen, (std::vector<std::string>{"timer 1 at 7500", "timer 1 at 8500"}));
  d.seen.clear();
  d.end_dialog(kIdOk);
  ui.run_for(5000);
  EXPECT_TRUE(d.seen.empty());
}

TEST_F(DialogLayer, BoxesAreRecordedAndAnsweredFromTheScript) {
  ui.set_app_name("App");
  ui.start(d);
  struct Case {
    Box_kind kind;
    int scripted;  // 0: none
    int answer;
  } cases[] = {
      {Box_kind::Error, 0, kIdOk},
      {Box_kind::Information, 0, kIdOk},
      {Box_kind::Warning_yes_no, 0, kIdYes},
      {Box_kind::Warning_yes_no, kIdNo, kIdNo},
      {Box_kind::Warning_yes_no, 0, kIdYes},  // a scripted answer is used once
  };
  int n = 0;
  for (auto& c : cases) {
    if (c.scripted) ui.script_answer(c.scripted);
    std::string text = "box " + std::to_string(n++);
    EXPECT_EQ(d.message_box(text, c.kind), c.answer) << text;
    EXPECT_EQ(ui.boxes().back().text, text);
    EXPECT_EQ(ui.boxes().back().caption, "App");
    EXPECT_EQ(ui.boxes().back().kind, c.kind);
  }
}

TEST_F(DialogLayer, PostedProgressReachesTheBarClampedAndOnlyWhileItsWindowLives) {
  ui.start(d);
  const Window_id bar = d.item(12);
  for (int pos : {5, 250, -3, 40}) ui.post_message(bar, kMsgSetProgressPos, static_cast<uintptr_t>(pos));
  EXPECT_EQ(d.control(12)->position, 0) << "nothing moves before the queue runs";
  std::vector<int> seen;
  struct Bar : Observer {
    std::vector<int>* seen;
    void control_changed(const Dialog&, const Control_state& c, const char* what) override {
      if (std::string(what) == "position") seen->push_back(c.position);
    }
  } observer;
  observer.seen = &seen;
  ui.set_observer(&observer);
  ui.run_until_idle();
  EXPECT_EQ(seen, (std::vector<int>{5, 100, 0, 40}));
  ui.post_message(d.item(10), kMsgSetProgressPos, 9);  // not a bar: ignored
  d.end_dialog(kIdOk);
  ui.post_message(bar, kMsgSetProgressPos, 70);
  ui.run_until_idle();
  EXPECT_EQ(seen.size(), 4u);
  ui.set_observer(nullptr);
}

TEST_F(DialogLayer, QuitEndsTheModalLoop) {
  struct Quitter : Dialog {
    using Dialog::Dialog;
    bool on_init_dialog() override {
      post_quit_message(4);
      return true;
    }
  } q{ui, kTemplate};
  EXPECT_EQ(ui.do_modal(q), -1);
  EXPECT_TRUE(ui.quit_posted());
  EXPECT_EQ(ui.quit_code(), 4);
  EXPECT_EQ(ui.active(), nullptr);
}

TEST_F(DialogLayer, ANestedModalDialogIsRecordedAndEndedByItsScriptOrOk) {
  const Dialog_template about{100, "About", {{-1, Control_kind::Static, "Version", true, true},
                                             {kIdOk, Control_kind::Default_button, "OK", true, true}}};
  ui.start(d);
  d.set_timer(1, 1000);
  {
    Dialog box{ui, about};
    EXPECT_EQ(ui.do_modal(box), kIdOk);
  }
  ui.script_modal([](Ui& u, Dialog& inner) {
    u.run_for(2000);  // the outer dialog's timer goes on meanwhile
    inner.end_dialog(kIdCancel);
    return true;
  });
  {
    Dialog box{ui, about};
    EXPECT_EQ(ui.do_modal(box), kIdCancel);
  }
  ASSERT_EQ(ui.modal_dialogs().size(), 2u);
  EXPECT_EQ(ui.modal_dialogs()[0].template_id, 100);
  EXPECT_EQ(ui.modal_dialogs()[0].caption, "About");
  EXPECT_EQ(ui.modal_dialogs()[0].controls[0].text, "Version");
  EXPECT_EQ(ui.modal_dialogs()[0].result, kIdOk);
  EXPECT_EQ(ui.modal_dialogs()[1].result, kIdCancel);
  EXPECT_EQ(d.seen, (std::vector<std::string>{"timer 1 at 2000", "timer 1 at 3000"}));
  EXPECT_EQ(ui.active(), &d);
}

TEST_F(DialogLayer, TheTextFrontEndPrintsChangesAndBoxesAndTakesCommands) {
  std::istringstream in("# a comment\n\nanswer no\ntype 10 4x\nclick 99\nwait 1000\nfly\nescape\n");
  std::ostringstream out;
  struct Asker : Probe {
    using Probe::Probe;
    void on_command(int control, Notification what) override {
      if (what == Notification::Changed && item_text(control) == "4x") {
        message_box("Sure?\nReally", Box_kind::Warning_yes_no);
        show_item(12, true);
      }
      Probe::on_command(control, what);
    }
  } a{ui, kTemplate};
  ui.set_app_name("App");
  {
    Text_front_end front(ui, in, out);
    EXPECT_EQ(ui.do_modal(a), kIdCancel);
  }
  EXPECT_EQ(out.str(),
            "dialog 7 \"Test\" opened\n"
            "  -1 static \"Label:\" shown enabled\n"
            "  10 edit \"\" shown enabled\n"
            "  11 default button \"Go\" shown disabled\n"
            "  12 progress bar \"\" hidden enabled position 0\n"
            "  2 button \"Close\" shown enabled\n"
            "  1 button \"OK\" hidden enabled\n"
            "> answer no\n"
            "> type 10 4x\n"
            "  [7] 10 text \"4\"\n"
            "  [7] 10 text \"4x\"\n"
            "box warning yes/no \"App\": \"Sure?\\nReally\" -> No\n"
            "  [7] 12 shown\n"
            "> click 99\n"
            "  (no effect)\n"
            "> wait 1000\n"
            "> fly\n"
            "  (not understood)\n"
            "  (no effect)\n"
            "> escape\n"
            "dialog 7 ended with 2\n");
}

}  // namespace
