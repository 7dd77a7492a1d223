#pragma once
// A CalvetteUtil dialog on the headless layer over the scripted plug-in and
// library, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration_dialog.h"
#include "dialog/dialog.h"
#include "platform/os.h"
#include "resources.h"
#include "scripted/scripted_camera.h"
#include "texts.h"

namespace calvette_util {

class Util_test : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    scripted::reset();
    ui.set_app_name(texts::kAppName);
  }
  void TearDown() override { os::use_virtual_clock(false); }

  // Starts the dialog over this script.
  void start(const scripted::Script& script = scripted::Script()) {
    scripted::reset(script);
    ui.start(dialog);
  }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes()) out.push_back(b.text);
    return out;
  }
  bool shown(int id) const { return dialog.control(id)->shown; }
  bool enabled(int id) const { return dialog.control(id)->enabled; }
  std::string text(int id) const { return dialog.item_text(id); }
  // The calls since the given count.
  static std::vector<std::string> calls_from(size_t n) {
    auto all = scripted::calls();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(n, all.size())), all.end());
  }

  dlg::Ui ui;
  Calibration_dialog dialog{ui};
};

inline const std::vector<std::string> kDisconnectCalls = {"lq_emc_cam_close 256", "lq_emc_uninit_plugin",
                                                          "Lorq_EndSequencing", "Lorq_CloseLibrary"};

}  // namespace calvette_util
