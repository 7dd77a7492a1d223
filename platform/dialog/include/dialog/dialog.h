#pragma once
// libPlatformDialog: the part of a dialog class library and of the window
// system that the calibration utility uses, without a screen.
//
// A dialog is built from a template (data: its controls with id, kind,
// initial text, shown and enabled) and driven by one user-interface thread,
// the thread that owns the `Ui`. Its handlers are the virtual members of
// `Dialog`; they reach their controls, timers, message boxes and the system
// menu through the `Dialog` members below, as they would a real window.
//
// Input comes from a driver: the `Ui` members under "Driver" type into an
// edit box (one change notification per character), click buttons, send
// system commands, close the window, press Escape and run the message queue
// until it is idle or until a time on platform/os's clock (virtual in tests).
// Message boxes are recorded and answered from a script (OK, or Yes for a
// Yes/No box, unless the script says otherwise); a nested modal dialog is
// shown, recorded and then driven by the script (by default its OK button is
// pressed). Every change is told to an observer (the text front end prints
// them).
//
// Threads: only `Ui::post_message` may be called from another thread; all
// else belongs to the user-interface thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"

namespace dlg {

// ---- Templates ---------------------------------------------------------------
enum class Control_kind { Static, Icon, Edit, Button, Default_button, Progress_bar };

struct Control_template {
  int id;  // -1 for a label nobody addresses
  Control_kind kind;
  const char* text;  // initial text; for an icon the icon's resource id as text
  bool shown;
  bool enabled;
};

struct Dialog_template {
  int id;
  const char* caption;
  std::vector<Control_template> controls;
};

// A progress bar's range.
inline constexpr int kProgressMin = 0;
inline constexpr int kProgressMax = 100;

// ---- Messages, commands, boxes -------------------------------------------------
using Window_id = int32_t;  // 0 is no window

enum Message : uint32_t {
  kMsgQuit = 0x0012,
  kMsgSetProgressPos = 0x0402,  // to a progress bar: wparam is the position
};

// Button identities of a dialog and answers of a message box.
enum Answer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Notifications of a control to its dialog.
enum class Notification { Clicked, Changed };

// System commands the default handling knows (low four bits ignored).
enum System_command : uint32_t { kScMinimize = 0xF020, kScClose = 0xF060, kScRestore = 0xF120 };

enum class Box_kind { Error, Information, Warning_yes_no };

struct Box_record {
  Box_kind kind;
  std::string text;
  std::string caption;
  int answer;
};

struct Menu_item {
  uint32_t command;  // 0 for a separator
  std::string text;
};

// A control as it stands now.
struct Control_state {
  int id;
  Control_kind kind;
  Window_id window;
  std::string text;
  bool shown;
  bool enabled;
  int position;  // progress bar only
};

class Ui;

// ---- The dialog a program derives its own from --------------------------------
class VX_API Dialog {
 public:
  Dialog(Ui& ui, const Dialog_template& tmpl);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Handlers. The defaults do what the class library's defaults do.
  virtual bool on_init_dialog() { return true; }
  virtual void on_command(int control, Notification what);  // buttons 1 and 2 -> on_ok / on_cancel
  virtual void on_sys_command(uint32_t command) { default_sys_command(command); }
  virtual void on_timer(int timer) {}
  virtual void on_paint() {}
  virtual int on_query_drag_icon() { return 0; }
  virtual void on_close() { on_cancel(); }  // closing a dialog cancels it
  virtual void on_ok() { end_dialog(kIdOk); }
  virtual void on_cancel() { end_dialog(kIdCancel); }

  // Services for the handlers.
  void set_item_text(int control, const std::string& text);  // an edit box notifies a change
  std::string item_text(int control) const;
  void show_item(int control, bool shown);
  void enable_item(int control, bool enabled);
  Window_id item(int control) const;  // 0 when the dialog has no such control
  Window_id window() const { return window_; }
  void show_window(bool shown);
  bool window_shown() const { return shown_; }
  bool set_timer(int timer, uint32_t interval_ms);
  bool kill_timer(int timer);
  int message_box(const std::string& text, Box_kind kind);
  void append_system_menu(uint32_t command, const std::string& text);  // 0: a separator
  void set_icon(int icon, bool big);
  bool is_iconic() const { return iconic_; }
  void draw_icon(int icon);  // records that the icon was drawn
  void end_dialog(int result);
  void post_quit_message(int code);
  void default_sys_command(uint32_t command);
  Ui& ui() const { return ui_; }

  // State, for the driver and the tests.
  const Dialog_template& dialog_template() const { return tmpl_; }
  const Control_state* control(int id) const;
  const std::vector<Control_state>& controls() const { return controls_; }
  const std::vector<Menu_item>& system_menu() const { return system_menu_; }
  int icon(bool big) const { return big ? big_icon_ : small_icon_; }
  int icons_drawn() const { return icons_drawn_; }
  bool ended() const { return ended_; }
  int result() const { return result_; }

 private:
  friend class Ui;
  Control_state* find(int id);
  void changed(const Control_state& c, const char* what);

  Ui& ui_;
  const Dialog_template& tmpl_;
  Window_id window_ = 0;
  std::vector<Control_state> controls_;
  std::vector<Menu_item> system_menu_;
  bool shown_ = true;
  bool iconic_ = false;
  bool open_ = false;
  bool ended_ = false;
  int result_ = 0;
  int big_icon_ = 0;
  int small_icon_ = 0;
  int icons_drawn_ = 0;
};

// ---- What the front end or a test sees ------------------------------------------
class VX_API Observer {
 public:
  virtual ~Observer() = default;
  virtual void dialog_opened(const Dialog& d) {}
  virtual void dialog_ended(const Dialog& d) {}
  // what: "text", "shown", "hidden", "enabled", "disabled", "position", "window"
  virtual void control_changed(const Dialog& d, const Control_state& c, const char* what) {}
  virtual void box_shown(const Box_record& box) {}
};

// ---- The user-interface thread -------------------------------------------------
class VX_API Ui {
 public:
  Ui();
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // The program's start-up settings (recorded; nothing to draw).
  void enable_control_container() { control_container_ = true; }
  void enable_3d_controls() { controls_3d_ = true; }
  bool control_container() const { return control_container_; }
  bool controls_3d() const { return controls_3d_; }
  // The program's name: the caption of its message boxes.
  void set_app_name(const std::string& name) { app_name_ = name; }
  const std::string& app_name() const { return app_name_; }

  // Shows the dialog modally: creates it, runs its initialisation and then
  // the script (the operator) until the dialog ends or the quit message
  // arrives. Answers the dialog's result, or -1 when it was ended by quit or
  // the script ran out.
  int do_modal(Dialog& d);
  // The operator of a modal dialog: one step of input (a click, a time to
  // run to); false when it has no more. The default operator of a nested
  // dialog presses its OK button.
  using Operator = std::function<bool(Ui&, Dialog&)>;
  void set_operator(Operator op) { operator_ = std::move(op); }
  // Steps queued for the next modal dialogs, each run once before the operator.
  void script_modal(Operator step) { modal_script_.push_back(std::move(step)); }

  // Any thread: queues a message for a window.
  bool post_message(Window_id window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

  // ---- Driver (user-interface thread) ----
  // Creates the dialog and runs its initialisation without a modal loop.
  void start(Dialog& d);
  // Types the characters into an edit box one by one (each a change).
  bool type(int control, const std::string& chars);
  // Replaces an edit box's text by one change.
  bool set_edit(int control, const std::string& text);
  bool click(int control);
  bool sys_command(uint32_t command);
  bool close();
  bool escape();
  void paint();
  int query_drag_icon();
  // Delivers the posted messages until none is left.
  void run_until_idle();
  // Delivers messages and timers until the clock reads `until` (moving a
  // virtual clock there).
  void run_until(uint32_t until);
  void run_for(uint32_t ms);
  // The dialog that input goes to (the innermost modal one) and its state.
  Dialog* active() const { return stack_.empty() ? nullptr : stack_.back(); }
  const Control_state* control(int id) const;
  std::string text(int id) const;
  bool quit_posted() const { return quit_; }
  int quit_code() const { return quit_code_; }

  // Message boxes: answers for the next boxes, then OK / Yes.
  void script_answer(int answer) { answers_.push_back(answer); }
  const std::vector<Box_record>& boxes() const { return boxes_; }
  // The dialogs shown modally inside another, as they stood after their
  // initialisation.
  struct Modal_record {
    int template_id;
    std::string caption;
    std::vector<Control_state> controls;
    int result;
  };
  const std::vector<Modal_record>& modal_dialogs() const { return modals_; }
  // Timers of the active dialog: id -> interval.
  std::map<int, uint32_t> timers() const;

  void set_observer(Observer* o) { observer_ = o; }
  Observer* observer() const { return observer_; }

 private:
  friend class Dialog;
  struct Timer {
    Dialog* dialog;
    int id;
    uint32_t interval;
    uint32_t due;
  };
  struct Posted {
    Window_id window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
  };
  Window_id new_window();
  void open(Dialog& d);
  void finish(Dialog& d);
  bool take_posted(Posted& p);
  void deliver(const Posted& p);
  bool fire_due_timer(uint32_t until);
  bool input_allowed() const;
  // The active dialog's control when it takes input of that kind.
  Control_state* usable(int control, bool edit);

  std::mutex queue_lock_;
  std::deque<Posted> queue_;  // guarded by queue_lock_
  std::atomic<Window_id> next_window_{1};

  std::vector<Dialog*> stack_;
  std::vector<Timer> timers_;
  std::deque<int> answers_;
  std::vector<Box_record> boxes_;
  std::vector<Modal_record> modals_;
  std::deque<Operator> modal_script_;
  Operator operator_;
  Observer* observer_ = nullptr;
  bool quit_ = false;
  int quit_code_ = 0;
  bool control_container_ = false;
  bool controls_3d_ = false;
  std::string app_name_;
};

// Texts of a control kind and a box kind, for listings.
VX_API const char* kind_name(Control_kind k);
VX_API const char* box_kind_name(Box_kind k);

}  // namespace dlg
