// CalvetteUtil on a simulated Dasku head, driven by a scripted operator
// through the text front end: the dialog's fields and boxes are printed as
// they change. The operator sets the calibration temperature, waits for the
// lock, calibrates and closes. On the virtual clock.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "calibration_dialog.h"
#include "dialog/text_front_end.h"
#include "lit_head.h"
#include "platform/os.h"

namespace {

const char kOperator[] =
    "# the operator's commands\n"
    "clear 1002\n"
    "type 1002 -65\n"
    "until 1003 Locked\n"
    "show\n"
    "click 1004\n"
    "until 2 Close\n"
    "show\n"
    "close\n";

}  // namespace

int main() {
  os::use_virtual_clock(true, 0);
  sim::Installation install(calvette_util::Lit_head_installation());
  // Message boxes of the libraries are printed; their debugger output is not
  // part of the dialog.
  os::set_ui_sink([](os::UiEvent event, const std::string& text, const std::string& caption, unsigned flags) {
    if (event == os::UiEvent::DebugOutput) return 0;
    std::cout << "library box " << dlg::quoted(caption) << ": " << dlg::quoted(text) << "\n";
    if (event == os::UiEvent::FatalExit) std::exit(3);
    return (flags & 0xF) == os::kMbYesNo ? int(os::kIdYes) : int(os::kIdOk);
  });

  std::cout << "CalvetteUtil on a simulated Dasku head (type 28, 512 x 512, under the calibration light), "
               "camera \"dasku0\" of lorq.ini\n";
  std::istringstream script(kOperator);
  dlg::Ui ui;
  dlg::Text_front_end front(ui, script, std::cout);
  calvette_util::Calvette_util_app app(ui);
  app.InitInstance();
  std::cout << "CalvetteUtil ended at " << os::tick_count() << " ms of virtual time\n";
  return 0;
}
