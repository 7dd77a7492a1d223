#pragma once
// CalvetteUtil's calibration dialog (dialog 102) and its about box (dialog
// 100), written against the dialog layer's interface.
#include <atomic>
#include <cstdint>
#include <string>

#include "calvette/calvette.h"
#include "dialog/dialog.h"
#include "platform/thread.h"

namespace calvette_util {

// The failure box: nothing for a result of 1 (success) or a cancelled run
// (plug-in error 9011); otherwise an error box with the text and the
// plug-in's (for 9000 the camera access library's) reason or code. True only
// for success.
bool Show_failure(dlg::Dialog& owner, int16_t result, const char* text);

// "%g" of a value: the shortest general number format.
std::string format_number(double value);
// A decimal number: an optional leading sign, digits and at most one point
// (at least one digit); nothing else parses.
bool parse_decimal(const std::string& text, double* value);
// MMDDYYYY as "%02i/%02i/%04i".
std::string format_date(int32_t date);

class About_dialog : public dlg::Dialog {
 public:
  explicit About_dialog(dlg::Ui& ui);
};

class Calibration_dialog : public dlg::Dialog {
 public:
  explicit Calibration_dialog(dlg::Ui& ui);
  ~Calibration_dialog() override;

  // Handlers.
  bool OnInitDialog();
  void OnSysCommand(uint32_t command);
  void OnPaint();
  int OnQueryDragIcon();
  void OnChangeTargetTemperature();
  void OnCalibrate();
  void OnTimer(int timer);
  void OnClose();
  void OnCancel();

  bool Connect_camera();
  bool Refresh_calibration_info();
  bool Refresh_temperature_status(bool boxes);
  void Disconnect_camera();

  static uint32_t Calibration_worker(void* dialog);
  static int16_t Progress_callback(int16_t handle, int16_t percent, void* dialog);

  // State, for the tests.
  int16_t camera() const { return camera_; }
  int16_t setpoint_minimum() const { return setpoint_min_; }
  int16_t setpoint_maximum() const { return setpoint_max_; }
  bool worker_running() const { return worker_ != 0; }

 private:
  // Message map: the layer's handlers to ours.
  bool on_init_dialog() override { return OnInitDialog(); }
  void on_sys_command(uint32_t command) override { OnSysCommand(command); }
  void on_paint() override { OnPaint(); }
  int on_query_drag_icon() override { return OnQueryDragIcon(); }
  void on_timer(int timer) override { OnTimer(timer); }
  void on_close() override { OnClose(); }
  void on_cancel() override { OnCancel(); }
  void on_command(int control, dlg::Notification what) override;

  int16_t camera_ = -1;
  int16_t setpoint_min_ = 0x7FFF;
  int16_t setpoint_max_ = 0x7FFF;
  int timer_ = 0;
  os::ThreadHandle worker_ = 0;
  bool close_requested_ = false;
  std::atomic<int32_t> cancel_{0};
  std::atomic<int16_t> result_{1};
  dlg::Window_id progress_bar_ = 0;
  int16_t last_progress_ = 0;  // the worker's alone
  int icon_;
};

// The application object.
class Calvette_util_app {
 public:
  explicit Calvette_util_app(dlg::Ui& ui) : ui_(ui) {}
  // Shows dialog 102 modally; false: the program ends when it closes.
  bool InitInstance();

 private:
  dlg::Ui& ui_;
};

}  // namespace calvette_util
