#pragma once
// Inside the calibration run: its fixed values, records and steps. Every
// step answers C90_SUCCESS or the Emc_error it fails with, and writes its
// failure text to the trace file of its stage (when that file is open).
#include <cfloat>
#include <cstdint>

#include "calvette_internal.h"
#include "lorq/lorq.h"

namespace calvette {

// ---- Fixed values of the run -------------------------------------------------------
// The sweep's step sizes and the relative gains after which each gives way
// to the next (the last is never passed).
struct Sweep_step {
  int32_t step;
  double threshold;
};
inline constexpr Sweep_step kSweepSteps[] = {{100, 5.0}, {50, 10.0}, {20, 20.0}, {10, 100.0}, {4, 200.0}, {2, DBL_MAX}};
inline constexpr double kStopGain = 1000.0;
inline constexpr int32_t kGainPoints = 4096;  // entries of a speed block, DAC 0 to 4095

inline constexpr int32_t kLightLevelSearch = 768;   // region search
inline constexpr int32_t kLightLevelMeasure = 320;  // measurements
// The light mean must lie above the floor and below the limit; the limit
// depends on parameter 0x06020204 (the speed's rate) against kRateThreshold.
inline constexpr double kLightMeanFloor = 100.0;
inline constexpr double kLightLimitSlow = 18000.0;
inline constexpr double kLightLimitFast = 30000.0;
inline constexpr int32_t kRateThreshold = 50;

inline constexpr uint32_t kExposureFirst = 10000;   // ms, the first point of a speed
inline constexpr uint32_t kExposureLater = 100;     // ms, from the first step on
inline constexpr uint32_t kExposureSearch = 50;     // ms, the region search
inline constexpr uint32_t kSettleWaitMs = 1000;     // after a speed's set-up; kind 2 at j = 100
inline constexpr uint32_t kSlowSettleWaitMs = 100;  // kind 2 at a rate below the threshold

// The region search: the sensor cut to multiples of 32, binned 8 x 8,
// windows of 16 x 16 binned pixels whose corners step by 4.
inline constexpr int32_t kSearchGrid = 32;
inline constexpr int32_t kSearchBinning = 8;
inline constexpr int32_t kSearchWindow = 16;
inline constexpr int32_t kSearchStep = 4;

// Pruning: a kept point's relative gain rises by at least this factor.
inline constexpr double kPruneRise = 1.001;

// Bounds of the waits that could otherwise last for ever: repeated
// acquisitions of a light mean exactly at the floor or the limit, and (with
// no callback to cancel it) the verification's wait for the temperature
// lock, polled every kLockPollMs.
inline constexpr int32_t kSettleTries = 100;
inline constexpr uint32_t kLockTimeoutMs = 30u * 60u * 1000u;
inline constexpr uint32_t kLockPollMs = 100;

// Sequences: 2 frames of 1 region in mode 5, the exposure from the parameter.
inline constexpr int16_t kSequenceFrames = 2;
inline constexpr int16_t kSequenceMode = 5;

// ---- Records ------------------------------------------------------------------------
struct Progress_record {
  int16_t handle;  // plug-in handle
  Emc_progress_callback callback;
  double fraction;  // 0 to 1
  void* user;
};

// A readout region in the camera library's form (inclusive bounds).
using Calibration_region = Lorq_region;

struct Gain_point {
  uint16_t dac;
  double relative_gain;
  double signal_rate;
  double light_mean;
  double dark_mean;
  uint16_t exposure;
  uint16_t pbc;
  double settle_wait;  // seconds
};

struct Speed_block {
  uint16_t speed_index;
  Gain_point points[kGainPoints];
  int32_t count;
};

// n speed blocks, each its own block of the library's allocator.
struct Gain_table {
  int32_t speeds;
  Speed_block** blocks;
};

// One acquisition's frame: a copy of the second frame (pixels 16-bit).
struct Frame_copy {
  uint16_t* pixels;
  uint32_t count;
};

// What one run holds: the camera, its kind, the traces, the progress, the
// table and the acquisition buffer while they exist.
struct Calibration_run {
  int16_t camera;  // library handle
  int32_t kind;
  Trace_files traces;
  Trace_switches switches;
  Progress_record progress;
  Calibration_region region;
  Gain_table* table;
  void* buffer;  // the set-up sequence's buffer
  uint32_t buffer_bytes;
  Calibration_region buffer_region;
  double last_wait;  // seconds waited since the previous point
};

// ---- Steps --------------------------------------------------------------------------
int16_t Check_temperature_locked(int16_t camera);
int16_t Find_brightest_region(Calibration_run* run);
int16_t Create_gain_table(Calibration_run* run);
int16_t Sweep_gain_per_speed(Calibration_run* run);
void Prune_gain_table(Gain_table* table);
int16_t Restore_camera_settings(Calibration_run* run);
int16_t Store_gain_table(int16_t camera, const Gain_table* table);
int16_t Verify_gain_table(Calibration_run* run);

// Sets up two frames of the region and allocates their buffer (kept in the
// run); kind 2 sets the EM gain DAC to 0 after the set-up.
int16_t Setup_two_frame_acquisition(Calibration_run* run, const Calibration_region& region);
// Frees the run's acquisition buffer (C90_UNKNOWN_ERROR when refused).
int16_t Free_acquisition_buffer(Calibration_run* run);
// One acquisition into the buffer, polled with the progress offered for a
// cancel; the copy of the second frame in `frame`.
int16_t Acquire_frame(Calibration_run* run, Frame_copy* frame);
int16_t Acquire_lit_frame(Calibration_run* run, int32_t level, Frame_copy* frame);
int16_t Free_frame(Frame_copy* frame);
// The light mean (within (floor, limit)) and the exposure it needed.
int16_t Acquire_light_level(Calibration_run* run, int32_t level, double limit, double* mean, uint32_t* exposure);
int16_t Acquire_dark_level(Calibration_run* run, double* mean);
int16_t Report_progress(Progress_record* progress);
// Waits on the process clock; the run's last wait becomes its seconds.
void Wait_ms(Calibration_run* run, uint32_t ms);

// The mean of a frame of `region` over a window in binned pixels (x, y,
// width, height), or over every pixel (window null).
struct Window {
  int32_t x, y, width, height;
};
double Frame_mean(const Frame_copy& frame, const Calibration_region& region, const Window* window);
int32_t Binned_width(const Calibration_region& r);
int32_t Binned_height(const Calibration_region& r);

// Library parameters of the run (current values).
int16_t Get_u32_param(int16_t camera, uint32_t id, int16_t attribute, uint32_t* value);
int16_t Set_u32_param(int16_t camera, uint32_t id, uint32_t value);
// The light limit of the current speed and whether its rate is below the
// threshold.
int16_t Light_limit(int16_t camera, double* limit, bool* slow);

// The table-205 block of a gain table: its size (0 when the table has no
// speed or the block would not fit its 64 KB page), and the block itself.
uint32_t Gain_block_size(const Gain_table* table);
double Gain_ceiling(const Gain_table* table);
void Pack_gain_table(const Gain_table* table, int32_t controller_type, int32_t sensor, uint32_t date,
                     double setpoint, uint8_t* block);
// A date as MMDDYYYY (month 1-12, four-digit year) and today's from the
// platform's local time.
uint32_t Date_number(int32_t year, int32_t month, int32_t day);
uint32_t Calibration_date();

}  // namespace calvette
