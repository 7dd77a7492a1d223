#pragma once
// CalvetteUtil's resources: dialogs 102 and 100 as templates, string 101,
// icon 128 and the ids of the controls and commands.
#include "dialog/dialog.h"

namespace calvette_util {

enum Resource_id : int {
  kDialogAbout = 100,
  kStringAboutMenu = 101,
  kDialogCalibration = 102,
  kIconProgram = 128,
};

enum Control_id : int {
  kCtlDate = 1000,
  kCtlProgress = 1001,
  kCtlTarget = 1002,
  kCtlCurrent = 1003,
  kCtlCalibrate = 1004,
  kCtlWaiting = 1006,
  kCtlClose = dlg::kIdCancel,
  kCtlOk = dlg::kIdOk,
};

// The system menu's about command; 16 to 31 all mean it.
inline constexpr uint32_t kCmdAbout = 0x0010;
inline constexpr int kTimerRefresh = 1;
inline constexpr uint32_t kRefreshMs = 1000;

const dlg::Dialog_template& calibration_template();
const dlg::Dialog_template& about_template();
// The string resource of that id; empty for an unknown one.
const char* load_string(int id);

}  // namespace calvette_util
