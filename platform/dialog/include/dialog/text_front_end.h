#pragma once
// The text front end of the dialog layer, for manual use and the demo: it
// prints every dialog, control change and message box, and drives the
// dialogs from command lines read from its input:
//
//   type <id> <characters>   type into an edit box, one change per character
//   clear <id>               empty an edit box (one change)
//   click <id>               click a button
//   close | escape           close the window | press Escape
//   sys <command>            a system command (decimal or 0x hex)
//   answer ok|yes|no|cancel  the answer of the next message box
//   wait <ms>                run the queue and the timers for that long
//   until <id> <text>        run in 1 ms steps until the control reads text
//                            (at most ten minutes of real time); the clock is
//                            moved only while no other thread runs, so that
//                            a worker's own waits set the pace
//   show                     print the active dialog's controls
//
// Blank lines and lines starting with '#' are skipped; each command is
// echoed as "> command".
#include <istream>
#include <ostream>
#include <string>

#include "dialog/dialog.h"

namespace dlg {

class VX_API Text_front_end : public Observer {
 public:
  Text_front_end(Ui& ui, std::istream& in, std::ostream& out);
  ~Text_front_end() override;

  // Runs one command line; false for a line it does not understand.
  bool command(const std::string& line);
  // The operator of the modal dialogs: the next command from the input;
  // false at its end.
  bool step();

  void dialog_opened(const Dialog& d) override;
  void dialog_ended(const Dialog& d) override;
  void control_changed(const Dialog& d, const Control_state& c, const char* what) override;
  void box_shown(const Box_record& box) override;

 private:
  void print_controls(const Dialog& d);
  Ui& ui_;
  std::istream& in_;
  std::ostream& out_;
};

// The text as the front end prints it: in quotes, with \n for a line break.
VX_API std::string quoted(const std::string& text);

}  // namespace dlg
