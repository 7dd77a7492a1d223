// Dialog templates and the string table of CalvetteUtil.
#include "resources.h"

#include "texts.h"

namespace calvette_util {

namespace {

using dlg::Control_kind;

// The two flags at the end of each row are visible and enabled. The progress bar and the waiting
// text start hidden and Calibrate starts disabled, until the dialog's handlers switch them. An id
// of -1 marks labels that the code never addresses, while controls it changes need their own id.
const dlg::Dialog_template kCalibration{
    kDialogCalibration,
    texts::kCaption,
    {
        {-1, Control_kind::Static, texts::kLastCalibratedLabel, true, true},
        {kCtlDate, Control_kind::Static, texts::kUnknown, true, true},
        {-1, Control_kind::Static, texts::kTargetLabel, true, true},
        {kCtlTarget, Control_kind::Edit, "", true, true},
        {-1, Control_kind::Static, texts::kCurrentLabel, true, true},
        {kCtlCurrent, Control_kind::Static, texts::kUnknown, true, true},
        {kCtlProgress, Control_kind::Progress_bar, "", false, true},
        {kCtlWaiting, Control_kind::Static, texts::kWaitingForLock, false, true},
        {kCtlCalibrate, Control_kind::Default_button, texts::kCalibrate, true, false},
        {kCtlClose, Control_kind::Button, texts::kClose, true, true},
    }};

// Nothing here changes at run time, so only the OK button has an id.
const dlg::Dialog_template kAbout{kDialogAbout,
                                  texts::kAboutCaption,
                                  {
                                      {-1, Control_kind::Icon, "128", true, true},
                                      {-1, Control_kind::Static, texts::kAboutVersion, true, true},
                                      {-1, Control_kind::Static, texts::kAboutYear, true, true},
                                      {kCtlOk, Control_kind::Default_button, texts::kOk, true, true},
                                  }};

}  // namespace

const dlg::Dialog_template& calibration_template() { return kCalibration; }
const dlg::Dialog_template& about_template() { return kAbout; }

// An unknown id gives an empty string, never null, so OnInitDialog can test the first character
// directly.
const char* load_string(int id) { return id == kStringAboutMenu ? texts::kAboutMenu : ""; }

}  // namespace calvette_util
