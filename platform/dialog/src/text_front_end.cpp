// The text front end: prints what the dialogs show and turns command lines
// into the driver's input.
#include "dialog/text_front_end.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/os.h"
#include "platform/thread.h"

namespace dlg {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out + "\"";
}

namespace {

const char* answer_name(int answer) {
  switch (answer) {
    case kIdOk: return "OK";
    case kIdCancel: return "Cancel";
    case kIdYes: return "Yes";
    case kIdNo: return "No";
  }
  return "?";
}

bool parse_number(const std::string& s, long* value) {
  if (s.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(s.c_str(), &end, 0);
  return end && *end == '\0';
}

}  // namespace

Text_front_end::Text_front_end(Ui& ui, std::istream& in, std::ostream& out) : ui_(ui), in_(in), out_(out) {
  ui_.set_observer(this);
  ui_.set_operator([this](Ui&, Dialog&) { return step(); });
}

Text_front_end::~Text_front_end() {
  ui_.set_observer(nullptr);
  ui_.set_operator(nullptr);
}

void Text_front_end::print_controls(const Dialog& d) {
  for (const auto& c : d.controls()) {
    out_ << "  " << c.id << " " << kind_name(c.kind) << " " << quoted(c.text) << (c.shown ? " shown" : " hidden")
         << (c.enabled ? " enabled" : " disabled");
    if (c.kind == Control_kind::Progress_bar) out_ << " position " << c.position;
    out_ << "\n";
  }
}

void Text_front_end::dialog_opened(const Dialog& d) {
  out_ << "dialog " << d.dialog_template().id << " " << quoted(d.dialog_template().caption) << " opened\n";
  print_controls(d);
}

void Text_front_end::dialog_ended(const Dialog& d) {
  out_ << "dialog " << d.dialog_template().id << " ended";
  if (d.ended()) out_ << " with " << d.result();
  out_ << "\n";
}

void Text_front_end::control_changed(const Dialog& d, const Control_state& c, const char* what) {
  const std::string w = what;
  out_ << "  [" << d.dialog_template().id << "] ";
  if (w == "window") {
    out_ << "window " << c.text << "\n";
    return;
  }
  out_ << c.id << " ";
  if (w == "text") out_ << "text " << quoted(c.text);
  else if (w == "position") out_ << "position " << c.position;
  else out_ << w;
  out_ << "\n";
}

void Text_front_end::box_shown(const Box_record& box) {
  out_ << "box " << box_kind_name(box.kind) << " " << quoted(box.caption) << ": " << quoted(box.text) << " -> "
       << answer_name(box.answer) << "\n";
}

bool Text_front_end::command(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb.empty() || verb[0] == '#') return true;
  out_ << "> " << line << "\n";
  std::string arg;
  words >> arg;
  std::string rest;
  std::getline(words >> std::ws, rest);
  long n = 0;
  if (verb == "type" && parse_number(arg, &n)) return ui_.type(static_cast<int>(n), rest);
  if (verb == "clear" && parse_number(arg, &n)) return ui_.set_edit(static_cast<int>(n), "");
  if (verb == "click" && parse_number(arg, &n)) return ui_.click(static_cast<int>(n));
  if (verb == "close") return ui_.close();
  if (verb == "escape") return ui_.escape();
  if (verb == "sys" && parse_number(arg, &n)) return ui_.sys_command(static_cast<uint32_t>(n));
  if (verb == "wait" && parse_number(arg, &n) && n >= 0) {
    ui_.run_for(static_cast<uint32_t>(n));
    return true;
  }
  if (verb == "answer") {
    if (arg == "ok") ui_.script_answer(kIdOk);
    else if (arg == "yes") ui_.script_answer(kIdYes);
    else if (arg == "no") ui_.script_answer(kIdNo);
    else if (arg == "cancel") ui_.script_answer(kIdCancel);
    else return false;
    return true;
  }
  if (verb == "until" && parse_number(arg, &n)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (ui_.active() && ui_.text(static_cast<int>(n)) != rest) {
      if (std::chrono::steady_clock::now() > deadline) {
        out_ << "  (still " << quoted(ui_.text(static_cast<int>(n))) << ")\n";
        return false;
      }
      // Time moves on here only while no other thread runs: a worker's own
      // waits move the virtual clock, and the timers follow them.
      if (os::running_threads() == 0) ui_.run_for(1);
      else ui_.run_until(os::tick_count());
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }
  if (verb == "show") {
    if (ui_.active()) print_controls(*ui_.active());
    return true;
  }
  out_ << "  (not understood)\n";
  return false;
}

bool Text_front_end::step() {
  std::string line;
  if (!std::getline(in_, line)) return false;
  if (!command(line)) out_ << "  (no effect)\n";
  return true;
}

}  // namespace dlg
