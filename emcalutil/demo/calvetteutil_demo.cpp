// CalvetteUtil on a simulated Dasku head, driven by a scripted operator
// through the text front end: the dialog's fields and boxes are printed as
// they change. The operator sets the calibration temperature, waits for the
// lock, calibrates and closes. On the virtual clock.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "calibration_dialog.h"
#include "dialog/text_front_end.h"
#include "platform/os.h"
#include "sim/dasku_light.h"
#include "sim/installation.h"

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
  sim::InstallDescription d;
  // A 512 x 512 head with its EM port at 5 and 10 MHz under the calibration
  // light: a bright spot whose gain reaches 1000 at DAC 400.
  sim::InstallDaskuHead head;
  head.type = 28;
  head.chip = sim::dasku_light::kChip512;
  head.rates_em = 0x3000;
  head.serial = "DK-0001";
  head.setpoint = -60.0;
  head.light = sim::dasku_light::Standard(head.chip, 192, 192, sim::dasku_light::Exponential_curve(400, 1000));
  d.dasku.push_back(head);
  d.cameras.push_back({.name = "dasku0", .type = 28, .driver = "zygige", .id = head.serial});
  sim::Installation install(d);
  // Message boxes of the libraries are printed; their debugger output is not
  // part of the dialog.
  os::set_ui_sink([](os::UiEvent event, const std::string& text, const std::string& caption, unsigned flags) {
    if (event == os::UiEvent::DebugOutput) return 0;
    std::cout << "library box " << dlg::quoted(caption) << ": " << dlg::quoted(text) << "\n";
    if (event == os::UiEvent::FatalExit) std::exit(3);
    return (flags & 0xF) == os::kMbYesNo ? int(os::kIdYes) : int(os::kIdOk);
  });

  std::cout << "CalvetteUtil on a simulated Dasku head (type 28), camera \"dasku0\" of lorq.ini\n";
  std::istringstream script(kOperator);
  dlg::Ui ui;
  dlg::Text_front_end front(ui, script, std::cout);
  calvette_util::Calvette_util_app app(ui);
  app.InitInstance();
  std::cout << "CalvetteUtil ended at " << os::tick_count() << " ms of virtual time\n";
  return 0;
}
