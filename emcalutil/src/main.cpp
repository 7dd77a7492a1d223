// CalvetteUtil: the calibration dialog on the text front end, which prints
// the dialog's fields and boxes and reads the operator's commands from
// standard input.
#include <iostream>

#include "calibration_dialog.h"
#include "dialog/text_front_end.h"

int main() {
  dlg::Ui ui;
  dlg::Text_front_end front(ui, std::cin, std::cout);
  calvette_util::Calvette_util_app app(ui);
  app.InitInstance();
  return 0;
}
