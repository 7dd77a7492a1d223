#pragma once
// Every text of CalvetteUtil: the dialogs' captions and controls, the string
// resource and the message boxes. The handlers and the tests use this one
// table.
namespace calvette_util::texts {

inline constexpr char kAppName[] = "CalvetteUtil";  // the caption of its message boxes

// Dialog 102.
inline constexpr char kCaption[] = "EM Gain Calibration";
inline constexpr char kLastCalibratedLabel[] = "Last Calibrated on:";
inline constexpr char kTargetLabel[] = "Target Temperature:";
inline constexpr char kCurrentLabel[] = "Current Temperature:";
inline constexpr char kUnknown[] = "Unknown";
inline constexpr char kWaitingForLock[] = "Waiting for temperature to lock...";
inline constexpr char kCalibrate[] = "Calibrate";
inline constexpr char kClose[] = "Close";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kLocked[] = "Locked";
inline constexpr char kDateFormat[] = "%02i/%02i/%04i";  // month, day, year
inline constexpr char kNumberFormat[] = "%g";             // the temperature fields

// Dialog 100 and string 101.
inline constexpr char kAboutCaption[] = "About CalvetteUtil";
inline constexpr char kAboutVersion[] = "CalvetteUtil Version 1.0.1";
inline constexpr char kAboutYear[] = "Copyright (C) 2026";
inline constexpr char kOk[] = "OK";
inline constexpr char kAboutMenu[] = "&About CalvetteUtil...";

// Start-up failures.
inline constexpr char kFailInitLorq[] = "Failed to initialize Lorq.";
inline constexpr char kFailInitSequencing[] = "Failed to initialize Lorq sequencing.";
inline constexpr char kFailInitPlugin[] = "Failed to initialize EM calibration plug-in.";
inline constexpr char kFailNoCameras[] = "Failed to find any cameras.";
inline constexpr char kFailCameraName[] = "Failed to get camera name.";
inline constexpr char kFailOpenCamera[] = "Failed to open camera.";
inline constexpr char kFailMinSetpoint[] = "Failed to get minimum temperature setpoint.";
inline constexpr char kFailMaxSetpoint[] = "Failed to get maximum temperature setpoint.";
// Reads and writes.
inline constexpr char kFailDate[] = "Failed to read calibration date.";
inline constexpr char kFailSetpoint[] = "Failed to read calibration temperature setpoint.";
inline constexpr char kFailLocked[] = "Failed to read temperature locked status.";
inline constexpr char kFailTemperature[] = "Failed to read temperature.";
inline constexpr char kFailSetSetpoint[] = "Failed to set calibration temperature setpoint.";
inline constexpr char kSetpointRange[] = "Please enter a setpoint between %g and %g.";
// The calibration.
inline constexpr char kFailCalibrate[] = "Failed to calibrate.";
inline constexpr char kCalibrationDone[] = "Calibration completed successfully.";
inline constexpr char kCloseConfirm[] = "Closing will cancel the calibration. Continue?";
// The failure box: the given text and the reason, or the code when no
// reason text is known.
inline constexpr char kFailureReason[] = "%s\n\nReason: %s";
inline constexpr char kFailureCode[] = "%s\n\nError Code: %i";

}  // namespace calvette_util::texts
