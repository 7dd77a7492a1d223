#pragma once
// CalvetteUtil's dialog on the headless dialog layer over libCalvette,
// libLorq32 and simulated Dasku heads of "lorq.ini" (the library's fixture:
// host folder, virtual clock, everything closed again after each test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration_dialog.h"
#include "dialog/dialog.h"
#include "eventually.h"
#include "lit_head.h"
#include "lorq_fixture.h"
#include "resources.h"
#include "texts.h"

namespace calvette_util {

// The positions the progress bar took.
struct Bar_positions : dlg::Observer {
  std::vector<int> seen;
  void control_changed(const dlg::Dialog&, const dlg::Control_state& c, const char* what) override {
    if (c.id == kCtlProgress && std::string(what) == "position") seen.push_back(c.position);
  }
};

class CalvetteUtilRoad : public LorqTest {
 protected:
  void SetUp() override {
    LorqTest::SetUp();
    ui.set_app_name(texts::kAppName);
    ui.set_observer(&bar);
  }
  void TearDown() override {
    ui.set_observer(nullptr);
    LorqTest::TearDown();
  }
  // The lit head of the demo (emcalutil/demo/lit_head.h).
  void Install_lit_head() { Install(Lit_head_installation()); }
  // Runs the timer a second at a time until the control reads `text`, for at
  // most `seconds` of virtual time.
  bool tick_until(int control, const std::string& text, int seconds = 3600) {
    for (int s = 0; s < seconds && dialog.item_text(control) != text; ++s) ui.run_for(1000);
    return dialog.item_text(control) == text;
  }
  // Until button 2 reads `text`: while the worker (or a thread of the
  // libraries) runs, only the queue and the due timers, on the time the
  // worker's own waits set; after that a tick at a time. The limit is far
  // above the run's time under the thread checker.
  bool follow_until_close_reads(const char* text) {
    return eventually(
        [&] {
          if (os::running_threads() == 0) ui.run_for(1000);
          else ui.run_until(os::tick_count());
          return dialog.item_text(kCtlClose) == text;
        },
        std::chrono::minutes(10));
  }
  std::string boxes() const {
    std::string out;
    for (const auto& b : ui.boxes()) out += b.text + "|";
    return out;
  }

  dlg::Ui ui;
  Calibration_dialog dialog{ui};
  Bar_positions bar;
};

}  // namespace calvette_util
