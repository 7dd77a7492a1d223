// The headless dialog layer: dialogs from templates, the message queue of
// the user-interface thread, timers on platform/os's clock, message boxes
// answered from a script, nested modal dialogs and the driver's input.
#include <algorithm>
#include <cstdlib>

#include "dialog/dialog.h"
#include "platform/os.h"

namespace dlg {

const char* kind_name(Control_kind k) {
  switch (k) {
    case Control_kind::Static: return "static";
    case Control_kind::Icon: return "icon";
    case Control_kind::Edit: return "edit";
    case Control_kind::Button: return "button";
    case Control_kind::Default_button: return "default button";
    case Control_kind::Progress_bar: return "progress bar";
  }
  return "?";
}

const char* box_kind_name(Box_kind k) {
  switch (k) {
    case Box_kind::Error: return "error";
    case Box_kind::Information: return "information";
    case Box_kind::Warning_yes_no: return "warning yes/no";
  }
  return "?";
}

namespace {

bool is_button(Control_kind k) { return k == Control_kind::Button || k == Control_kind::Default_button; }

}  // namespace

// ---- Dialog --------------------------------------------------------------------

Dialog::Dialog(Ui& ui, const Dialog_template& tmpl) : ui_(ui), tmpl_(tmpl) {}

Dialog::~Dialog() {
  if (open_) ui_.finish(*this);
}

void Dialog::on_command(int control, Notification what) {
  if (what != Notification::Clicked) return;
  if (control == kIdOk) on_ok();
  else if (control == kIdCancel) on_cancel();
}

Control_state* Dialog::find(int id) {
  for (auto& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const Control_state* Dialog::control(int id) const {
  for (auto& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

void Dialog::changed(const Control_state& c, const char* what) {
  if (ui_.observer_) ui_.observer_->control_changed(*this, c, what);
}

void Dialog::set_item_text(int control, const std::string& text) {
  Control_state* c = find(control);
  if (!c) return;
  if (c->text != text) {
    c->text = text;
    changed(*c, "text");
  }
  // An edit box tells its dialog of every change of its text, the
  // program's own included.
  if (c->kind == Control_kind::Edit) on_command(control, Notification::Changed);
}

std::string Dialog::item_text(int control) const {
  const Control_state* c = this->control(control);
  return c ? c->text : std::string();
}

void Dialog::show_item(int control, bool shown) {
  Control_state* c = find(control);
  if (!c || c->shown == shown) return;
  c->shown = shown;
  changed(*c, shown ? "shown" : "hidden");
}

void Dialog::enable_item(int control, bool enabled) {
  Control_state* c = find(control);
  if (!c || c->enabled == enabled) return;
  c->enabled = enabled;
  changed(*c, enabled ? "enabled" : "disabled");
}

Window_id Dialog::item(int control) const {
  const Control_state* c = this->control(control);
  return c ? c->window : 0;
}

void Dialog::show_window(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  if (ui_.observer_) {
    Control_state w{0, Control_kind::Static, window_, shown ? "shown" : "hidden", shown, true, 0};
    ui_.observer_->control_changed(*this, w, "window");
  }
}

bool Dialog::set_timer(int timer, uint32_t interval_ms) {
  if (!open_) return false;
  kill_timer(timer);
  ui_.timers_.push_back({this, timer, interval_ms, os::tick_count() + interval_ms});
  return true;
}

bool Dialog::kill_timer(int timer) {
  auto& t = ui_.timers_;
  auto it = std::find_if(t.begin(), t.end(), [&](const Ui::Timer& x) { return x.dialog == this && x.id == timer; });
  if (it == t.end()) return false;
  t.erase(it);
  return true;
}

int Dialog::message_box(const std::string& text, Box_kind kind) {
  int answer = kind == Box_kind::Warning_yes_no ? kIdYes : kIdOk;
  if (!ui_.answers_.empty()) {
    answer = ui_.answers_.front();
    ui_.answers_.pop_front();
  }
  Box_record box{kind, text, ui_.app_name_, answer};
  ui_.boxes_.push_back(box);
  if (ui_.observer_) ui_.observer_->box_shown(box);
  return answer;
}

void Dialog::append_system_menu(uint32_t command, const std::string& text) {
  system_menu_.push_back({command, command == 0 ? std::string() : text});
}

void Dialog::set_icon(int icon, bool big) { (big ? big_icon_ : small_icon_) = icon; }

void Dialog::draw_icon(int icon) { ++icons_drawn_; }

void Dialog::end_dialog(int result) {
  if (ended_) return;
  result_ = result;
  ended_ = true;
  ui_.finish(*this);
}

void Dialog::post_quit_message(int code) { ui_.post_message(0, kMsgQuit, static_cast<uintptr_t>(code)); }

void Dialog::default_sys_command(uint32_t command) {
  switch (command & 0xFFF0) {
    case kScClose:
      on_close();
      break;
    case kScMinimize:
      iconic_ = true;
      on_paint();
      break;
    case kScRestore:
      iconic_ = false;
      on_paint();
      break;
    default:
      break;
  }
}

// ---- Ui ---------------------------------------------------------------------

Ui::Ui() = default;
Ui::~Ui() = default;

Window_id Ui::new_window() { return next_window_.fetch_add(1); }

void Ui::open(Dialog& d) {
  d.window_ = new_window();
  d.open_ = true;
  d.ended_ = false;
  d.shown_ = true;
  d.controls_.clear();
  for (const auto& t : d.tmpl_.controls)
    d.controls_.push_back({t.id, t.kind, new_window(), t.text ? t.text : "", t.shown, t.enabled, kProgressMin});
  stack_.push_back(&d);
  if (observer_) observer_->dialog_opened(d);
}

void Ui::finish(Dialog& d) {
  if (!d.open_) return;
  d.open_ = false;
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.dialog == &d; }),
                timers_.end());
  stack_.erase(std::remove(stack_.begin(), stack_.end(), &d), stack_.end());
  if (observer_) observer_->dialog_ended(d);
}

void Ui::start(Dialog& d) {
  open(d);
  d.on_init_dialog();
}

int Ui::do_modal(Dialog& d) {
  const bool nested = !stack_.empty();
  start(d);
  const size_t record = modals_.size();
  if (nested) modals_.push_back({d.tmpl_.id, d.tmpl_.caption, d.controls_, 0});
  for (;;) {
    run_until_idle();
    if (d.ended_ || quit_) break;
    if (!modal_script_.empty()) {
      Operator step = std::move(modal_script_.front());
      modal_script_.pop_front();
      step(*this, d);
    } else if (operator_) {
      if (!operator_(*this, d)) break;
    } else if (nested) {
      click(kIdOk);
      if (!d.ended_) break;  // a dialog without a usable OK button
    } else {
      break;
    }
  }
  finish(d);
  const int result = d.ended_ ? d.result_ : -1;
  if (nested) modals_[record].result = result;
  return result;
}

bool Ui::post_message(Window_id window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> g(queue_lock_);
  queue_.push_back({window, message, wparam, lparam});
  return true;
}

bool Ui::take_posted(Posted& p) {
  std::lock_guard<std::mutex> g(queue_lock_);
  if (queue_.empty()) return false;
  p = queue_.front();
  queue_.pop_front();
  return true;
}

void Ui::deliver(const Posted& p) {
  if (p.message == kMsgQuit) {
    quit_ = true;
    quit_code_ = static_cast<int>(p.wparam);
    return;
  }
  // A message for a window that is gone is dropped.
  for (Dialog* d : stack_) {
    for (auto& c : d->controls_) {
      if (c.window != p.window) continue;
      if (c.kind == Control_kind::Progress_bar && p.message == kMsgSetProgressPos) {
        c.position = std::clamp(static_cast<int>(p.wparam), kProgressMin, kProgressMax);
        d->changed(c, "position");
      }
      return;
    }
  }
}

void Ui::run_until_idle() {
  Posted p;
  while (take_posted(p)) deliver(p);
}

bool Ui::fire_due_timer(uint32_t until) {
  auto next = std::min_element(timers_.begin(), timers_.end(),
                               [](const Timer& a, const Timer& b) { return int32_t(a.due - b.due) < 0; });
  if (next == timers_.end() || int32_t(next->due - until) > 0) return false;
  const uint32_t now = os::tick_count();
  if (int32_t(next->due - now) > 0) {
    if (os::virtual_clock()) os::advance_clock(next->due - now);
    else os::sleep_ms(next->due - now);
  }
  // A late timer fires once and then keeps its interval from now.
  const uint32_t fired = std::max<int32_t>(0, int32_t(os::tick_count() - next->due)) + next->due;
  next->due = fired + next->interval;
  Dialog* d = next->dialog;
  const int id = next->id;
  d->on_timer(id);
  return true;
}

void Ui::run_until(uint32_t until) {
  for (;;) {
    run_until_idle();
    if (quit_ || stack_.empty()) break;
    if (!fire_due_timer(until)) break;
  }
  const uint32_t now = os::tick_count();
  if (int32_t(until - now) > 0) {
    if (os::virtual_clock()) os::advance_clock(until - now);
    else os::sleep_ms(until - now);
  }
  run_until_idle();
}

void Ui::run_for(uint32_t ms) { run_until(os::tick_count() + ms); }

std::map<int, uint32_t> Ui::timers() const {
  std::map<int, uint32_t> out;
  for (const auto& t : timers_)
    if (t.dialog == active()) out[t.id] = t.interval;
  return out;
}

const Control_state* Ui::control(int id) const { return active() ? active()->control(id) : nullptr; }

std::string Ui::text(int id) const {
  const Control_state* c = control(id);
  return c ? c->text : std::string();
}

bool Ui::input_allowed() const { return active() && active()->shown_; }

Control_state* Ui::usable(int control, bool edit) {
  if (!input_allowed()) return nullptr;
  Control_state* c = active()->find(control);
  if (!c || !c->shown || !c->enabled) return nullptr;
  const bool fits = edit ? c->kind == Control_kind::Edit : is_button(c->kind);
  return fits ? c : nullptr;
}

bool Ui::type(int control, const std::string& chars) {
  if (!usable(control, true)) return false;
  Dialog* d = active();
  for (char ch : chars) {
    Control_state* e = d->find(control);
    if (!e || d->ended_) return false;
    d->set_item_text(control, e->text + ch);
  }
  return true;
}

bool Ui::set_edit(int control, const std::string& text) {
  if (!usable(control, true)) return false;
  active()->set_item_text(control, text);
  return true;
}

bool Ui::click(int control) {
  if (!usable(control, false)) return false;
  active()->on_command(control, Notification::Clicked);
  return true;
}

bool Ui::sys_command(uint32_t command) {
  if (!input_allowed()) return false;
  active()->on_sys_command(command);
  return true;
}

bool Ui::close() {
  if (!input_allowed()) return false;
  active()->on_close();
  return true;
}

bool Ui::escape() {
  if (!input_allowed()) return false;
  active()->on_command(kIdCancel, Notification::Clicked);
  return true;
}

void Ui::paint() {
  if (active()) active()->on_paint();
}

int Ui::query_drag_icon() { return active() ? active()->on_query_drag_icon() : 0; }

}  // namespace dlg
