// The calibration dialog: connects to the first camera of the camera access
// library, shows its calibration date and set point, waits for the
// temperature lock and runs the plug-in's calibration on a worker thread.
#include "calibration_dialog.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lorq/lorq.h"
#include "resources.h"
#include "texts.h"

namespace calvette_util {

namespace {

using dlg::Box_kind;

// The camera access library answers non-zero for success; the failure box
// takes 1.
int16_t flag(int16_t lorq_result) { return lorq_result != 0 ? 1 : 0; }

// Reads a parameter of T's width through a buffer wide enough for any value
// the plug-in writes.
template <class T>
int16_t get_param(int16_t camera, uint32_t id, int16_t attribute, T* out) {
  // The double member makes the buffer eight bytes wide even when T is an int16_t, so a wider
  // write by the plug-in does not run past it.
  union {
    T value;
    int32_t l;
    double d;
  } v{};
  int16_t r = lq_emc_get_param(camera, id, attribute, &v);
  // On failure the caller's variable keeps its old value, so callers must test the result before
  // using it.
  if (r) *out = v.value;
  return r;
}

}  // namespace

// Callers pass hundredths times 0.01. Six significant digits hide the binary rounding of that
// product, so -6500 shows as "-65" and -6999 as "-69.99".
std::string format_number(double value) {
  char buf[64];
  snprintf(buf, sizeof buf, texts::kNumberFormat, value);
  return buf;
}

// The date is one decimal number cut up by division: 12345678 gives 12, 34 and 5678. Leading zeros
// are restored by the format, so 0 becomes "00/00/0000".
std::string format_date(int32_t date) {
  char buf[48];
  snprintf(buf, sizeof buf, texts::kDateFormat, (date / 1000000) % 100, (date / 10000) % 100, date % 10000);
  return buf;
}

// The text is scanned by hand first because from_chars alone would also take exponents, "inf" and
// "nan". On failure *value is left untouched.
bool parse_decimal(const std::string& text, double* value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0, points = 0;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] >= '0' && text[j] <= '9') ++digits;
    else if (text[j] == '.' && ++points == 1) continue;
    else return false;
  }
  // Rejects empty text, a lone sign and a lone point, which an edit field passes through while a
  // number is being typed.
  if (digits == 0) return false;
  double v = 0;
  // Parsing starts after the sign because from_chars does not accept a leading '+'; the minus is
  // applied afterwards.
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = (i == 1 && text[0] == '-') ? -v : v;
  return true;
}

// Only 1 counts as success, so results of the camera access library must pass through flag()
// first.
bool Show_failure(dlg::Dialog& owner, int16_t result, const char* text) {
  if (result == 1) return true;
  int code = lq_emc_error_code();
  // A cancelled run shows no box but still returns false, so OnTimer skips the refresh and the
  // completion message.
  if (code == C90_CALIBRATION_CANCELED) return false;
  char message[256] = {};
  if (!lq_emc_error_message(static_cast<int16_t>(code), message)) message[0] = '\0';
  // For this code the reason is taken from the camera access library instead, and the buffer is
  // cleared so that no part of the plug-in's text remains.
  if (code == C90_UNKNOWN_ERROR) {
    code = Lorq_GetErrorCode();
    std::memset(message, 0, sizeof message);
    if (!Lorq_GetErrorText(static_cast<int16_t>(code), message)) message[0] = '\0';
  }
  message[sizeof message - 1] = '\0';
  char box[600];
  // Without a reason text the box shows the number, which by now may be the camera access
  // library's code.
  if (message[0] != '\0') snprintf(box, sizeof box, texts::kFailureReason, text, message);
  else snprintf(box, sizeof box, texts::kFailureCode, text, code);
  owner.message_box(box, Box_kind::Error);
  return false;
}

// ---- About box ---------------------------------------------------------------

About_dialog::About_dialog(dlg::Ui& ui) : dlg::Dialog(ui, about_template()) {}

// ---- Calibration dialog ----------------------------------------------------------

Calibration_dialog::Calibration_dialog(dlg::Ui& ui) : dlg::Dialog(ui, calibration_template()), icon_(kIconProgram) {}

Calibration_dialog::~Calibration_dialog() {
  // A dialog torn down with its worker still running (the program is being
  // killed) waits for it: the worker holds a pointer to this dialog.
  if (worker_ != 0) {
    // Progress_callback sees the flag at its next call and asks the calibration to stop, so the
    // wait need not last for the whole run.
    cancel_.exchange(1);
    os::wait_for_thread(worker_, os::kInfinite);
    os::close_thread(worker_);
  }
}

void Calibration_dialog::on_command(int control, dlg::Notification what) {
  if (control == kCtlTarget && what == dlg::Notification::Changed) OnChangeTargetTemperature();
  else if (control == kCtlCalibrate && what == dlg::Notification::Clicked) OnCalibrate();
  else dlg::Dialog::on_command(control, what);
}

bool Calibration_dialog::OnInitDialog() {
  append_system_menu(0, "");
  const char* about = load_string(kStringAboutMenu);
  if (about[0] != '\0') append_system_menu(kCmdAbout, about);
  set_icon(icon_, true);
  set_icon(icon_, false);
  // The timer starts only after a complete connection, so OnTimer never polls a camera that failed
  // to open. On failure the program is told to quit instead.
  if (Connect_camera()) {
    // The window id is stored here so that the worker can post to the progress bar without calling
    // into the dialog.
    progress_bar_ = item(kCtlProgress);
    timer_ = set_timer(kTimerRefresh, kRefreshMs) ? kTimerRefresh : 0;
  } else {
    post_quit_message(0);
  }
  return true;
}

void Calibration_dialog::OnSysCommand(uint32_t command) {
  // The system uses the low four bits of the command itself, so they are masked off before
  // comparing.
  if ((command & 0xFFF0) == kCmdAbout) {
    About_dialog about(ui());
    ui().do_modal(about);
  } else {
    default_sys_command(command);
  }
}

void Calibration_dialog::OnPaint() {
  if (is_iconic()) draw_icon(icon_);  // centred in the client area
}

int Calibration_dialog::OnQueryDragIcon() { return icon_; }

// The order matters: library, sequencing, plug-in, then the camera, then its parameters. The first
// failure shows its box and ends the chain.
bool Calibration_dialog::Connect_camera() {
  if (!Show_failure(*this, flag(Lorq_OpenLibrary()), texts::kFailInitLorq)) return false;
  if (!Show_failure(*this, flag(Lorq_StartSequencing()), texts::kFailInitSequencing)) return false;
  if (!Show_failure(*this, lq_emc_init_plugin(), texts::kFailInitPlugin)) return false;
  int16_t count = 0;
  if (!Show_failure(*this, flag(Lorq_GetCameraCount(&count)), texts::kFailNoCameras)) return false;
  // A count of zero comes from a successful call, so there is no error code to look up and the box
  // is shown directly.
  if (count <= 0) {
    message_box(texts::kFailNoCameras, Box_kind::Error);
    return false;
  }
  // Room for 32 characters and a terminator, which is set again after the call in case the name
  // fills the buffer.
  char name[33] = {};
  if (!Show_failure(*this, flag(Lorq_GetCameraName(0, name)), texts::kFailCameraName)) return false;
  name[32] = '\0';
  if (!Show_failure(*this, lq_emc_cam_open(name, &camera_), texts::kFailOpenCamera)) return false;
  // The limits are read once, in hundredths like the set point itself, and
  // OnChangeTargetTemperature checks against these copies.
  if (!Show_failure(*this, get_param(camera_, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_MINIMUM, &setpoint_min_),
                    texts::kFailMinSetpoint))
    return false;
  if (!Show_failure(*this, get_param(camera_, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_MAXIMUM, &setpoint_max_),
                    texts::kFailMaxSetpoint))
    return false;
  return Refresh_calibration_info();
}

bool Calibration_dialog::Refresh_calibration_info() {
  int32_t date = 0;
  if (!Show_failure(*this, get_param(camera_, EMC_PARAM_CALIBRATION_DATE, EMC_ATTR_CURRENT, &date), texts::kFailDate))
    return false;
  set_item_text(kCtlDate, format_date(date));
  int16_t setpoint = 0;
  if (!Show_failure(*this, get_param(camera_, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_CURRENT, &setpoint),
                    texts::kFailSetpoint))
    return false;
  set_item_text(kCtlTarget, format_number(setpoint * 0.01));
  return Refresh_temperature_status(true);
}

// The timer passes false for boxes, since a lasting read failure would otherwise open a new box on
// every tick. Calibrate is enabled only while the temperature is locked; otherwise the current
// temperature and the waiting text are shown.
bool Calibration_dialog::Refresh_temperature_status(bool boxes) {
  int16_t locked = 0;
  int16_t r = get_param(camera_, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, &locked);
  if (!r) return boxes ? Show_failure(*this, r, texts::kFailLocked) : false;
  if (locked != 0) {
    set_item_text(kCtlCurrent, texts::kLocked);
    show_item(kCtlWaiting, false);
    enable_item(kCtlCalibrate, true);
    return true;
  }
  int16_t temperature = 0;
  r = get_param(camera_, EMC_PARAM_CURRENT_TEMPERATURE, EMC_ATTR_CURRENT, &temperature);
  if (!r) return boxes ? Show_failure(*this, r, texts::kFailTemperature) : false;
  set_item_text(kCtlCurrent, format_number(temperature * 0.01));
  show_item(kCtlWaiting, true);
  enable_item(kCtlCalibrate, false);
  return true;
}

void Calibration_dialog::OnChangeTargetTemperature() {
  double value = 0;
  // Text that is not yet a number, such as a lone "-", is ignored without a message.
  if (!parse_decimal(item_text(kCtlTarget), &value)) return;
  const double hundredths = value * 100;
  // The comparison is made in double before the conversion. Both limits are int16_t values, so
  // anything that passes also fits after rounding.
  if (hundredths < setpoint_min_ || hundredths > setpoint_max_) {
    char box[160];
    snprintf(box, sizeof box, texts::kSetpointRange, setpoint_min_ * 0.01, setpoint_max_ * 0.01);
    message_box(box, Box_kind::Information);
    return;
  }
  // Rounded to the nearest hundredth: "-69.99" x 100 is -6998.999..., which
  // truncation would write as -6998.
  const int16_t setpoint = static_cast<int16_t>(std::lround(hundredths));
  Show_failure(*this, lq_emc_set_param(camera_, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint),
               texts::kFailSetSetpoint);
}

void Calibration_dialog::OnCalibrate() {
  show_item(kCtlProgress, true);
  enable_item(kCtlTarget, false);
  // Keeps a second click from starting another worker and overwriting the handle of the first.
  enable_item(kCtlCalibrate, false);
  set_item_text(kCtlClose, texts::kCancel);
  // Must come before the thread starts: a 1 left from a cancelled run would stop the new one at
  // its first progress call.
  cancel_.exchange(0);
  worker_ = os::create_thread(Calibration_worker, this);
}

// Runs on the worker thread, so it reaches the window only through posted messages. The result
// starts as 1 and drops to 0 on failure; OnTimer reads it once the thread has ended.
uint32_t Calibration_dialog::Calibration_worker(void* dialog) {
  auto* d = static_cast<Calibration_dialog*>(dialog);
  d->result_.exchange(1);
  d->last_progress_ = 0;
  d->ui().post_message(d->progress_bar_, dlg::kMsgSetProgressPos, 0);
  if (lq_emc_calibrate(d->camera_, Progress_callback, d) == 0) d->result_.exchange(0);
  return 0;
}

// Returning 0 asks the plug-in to stop, 1 to go on. A message is posted only when the percentage
// changes, so repeated values do not fill the queue.
int16_t Calibration_dialog::Progress_callback(int16_t handle, int16_t percent, void* dialog) {
  auto* d = static_cast<Calibration_dialog*>(dialog);
  if (d->cancel_.load() != 0) return 0;
  if (percent != d->last_progress_) {
    d->ui().post_message(d->progress_bar_, dlg::kMsgSetProgressPos, static_cast<uintptr_t>(percent));
    d->last_progress_ = percent;
  }
  return 1;
}

void Calibration_dialog::OnTimer(int timer) {
  if (worker_ != 0) {
    // A zero timeout only polls. While the worker runs, the tick ends here, which also keeps the
    // status refresh from enabling Calibrate again.
    if (os::wait_for_thread(worker_, 0) == os::kWaitTimeout) return;
    os::close_thread(worker_);
    worker_ = 0;
    // Finishes the close that OnClose put off. With worker_ now 0, OnCancel takes its closing
    // path.
    if (close_requested_) {
      OnCancel();
      return;
    }
    if (Show_failure(*this, result_.load(), texts::kFailCalibrate)) {
      Refresh_calibration_info();
      message_box(texts::kCalibrationDone, Box_kind::Information);
    }
    show_item(kCtlProgress, false);
    enable_item(kCtlTarget, true);
    enable_item(kCtlCalibrate, true);
    set_item_text(kCtlClose, texts::kClose);
  }
  // Has the last word on Calibrate: if the lock was lost during the run, the button enabled above
  // is disabled again.
  Refresh_temperature_status(false);
}

void Calibration_dialog::OnCancel() {
  // With a worker running, cancel only raises the flag and the dialog stays open; OnTimer restores
  // the controls when the thread ends.
  if (worker_ != 0) {
    cancel_.exchange(1);
    return;
  }
  // The timer stops before the camera is closed, so no later tick reads through a closed handle.
  if (timer_ != 0) kill_timer(timer_);
  timer_ = 0;
  Disconnect_camera();
  end_dialog(dlg::kIdCancel);
}

void Calibration_dialog::OnClose() {
  if (worker_ == 0) {
    dlg::Dialog::on_close();  // the default: cancel
    return;
  }
  if (message_box(texts::kCloseConfirm, Box_kind::Warning_yes_no) == dlg::kIdNo) return;
  // The window is only hidden, because the worker still holds a pointer to this dialog. OnTimer
  // ends the dialog once the thread is done.
  cancel_.exchange(1);
  close_requested_ = true;
  show_window(false);
}

// Undoes Connect_camera in reverse order, and sets the handle back to its initial -1.
void Calibration_dialog::Disconnect_camera() {
  lq_emc_cam_close(camera_);
  lq_emc_uninit_plugin();
  Lorq_EndSequencing();
  Lorq_CloseLibrary();
  camera_ = -1;
}

bool Calvette_util_app::InitInstance() {
  ui_.set_app_name(texts::kAppName);
  ui_.enable_control_container();
  ui_.enable_3d_controls();
  Calibration_dialog dialog(ui_);
  ui_.do_modal(dialog);
  return false;
}

}  // namespace calvette_util
