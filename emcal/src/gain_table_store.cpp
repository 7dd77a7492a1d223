// The stored EM gain table (table 205 of a Dasku camera, written through
// the controller object's Write_nvram slot) and its verification through
// the reopened camera.
#include <cstring>

#include "calibration.h"
#include "core/controller_object.h"
#include "dasku/emgain_block.h"
#include "platform/os.h"

namespace calvette {

namespace blk = emgain_block;

namespace {

inline constexpr int kCameraNameBytes = 32;

// Writes the text to the verify trace and hands the code back, so that a caller can log and return
// in one statement. Pass the code explicitly where a cancel has to survive.
int16_t Failed(Calibration_run* run, const char* text, int16_t code = C90_UNKNOWN_ERROR) {
  Trace(&run->traces, kTraceVerify, "%s", text);
  return code;
}

// Frees a block of the library; the library's error code of the failure
// that led here stays.
void Free_keeping_error(void* block) {
  Library_error_keeper keep;
  Lorq_Free(block, 0);
}

int16_t Read_lock(int16_t camera, bool* locked) {
  Wide_cell cell{};
  // A failed read also counts as not locked. Reopen_camera ignores the code and simply polls
  // again.
  const int16_t code = Answer_param(camera, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, cell.bytes);
  *locked = code == C90_SUCCESS && cell.low16() == 1;
  return code;
}

// Step 2 of the verification: the camera reopened so that it loads the
// stored table, the temperature lock awaited, the shutter disabled.
int16_t Reopen_camera(Calibration_run* run) {
  const int16_t camera = run->camera;
  const int16_t handle = run->progress.handle;
  // The close also drops the camera's entry in the calibration results, so a later verification
  // doesn't reopen the camera again unless a new table is stored.
  if (!lq_emc_cam_close(handle)) return Failed(run, "camera close failed\n");
  char name[kCameraNameBytes + 1] = {};
  if (!Lorq_GetCameraName(camera, name)) return Failed(run, "get camera name failed\n");
  // Ends the name at 31 characters at most.
  name[kCameraNameBytes - 1] = '\0';
  int16_t reopened = -1;
  if (!lq_emc_cam_open(name, &reopened)) return Failed(run, "camera open failed\n");
  // The run goes on using its old library handle and plug-in handle, so the reopened camera must
  // come back under the same one.
  if (reopened != handle) {
    // Nobody holds the handle just made: close it again.
    Library_error_keeper keep;
    lq_emc_cam_close(reopened);
    return Failed(run, "camera handles differ\n");
  }
  // The close removed the kind entry and the open made a new one, so the kind is read again.
  run->kind = Get_camera_kind(camera);
  // Without a callback nothing can cancel the wait: it ends on the clock.
  const uint32_t start = os::tick_count();
  for (;;) {
    bool locked = false;
    Read_lock(camera, &locked);
    // Asked before the lock is looked at, so a cancel wins even in the round that finds the
    // temperature locked.
    if (Report_progress(&run->progress) != C90_SUCCESS) return C90_CALIBRATION_CANCELED;
    if (locked) break;
    // The timeout applies only without a callback. With one, the wait lasts until the lock comes
    // or the callback answers 0.
    if (run->progress.callback == nullptr && os::tick_count() - start >= kLockTimeoutMs)
      return Failed(run, "temperature lock failed\n");
    // The status is read and the callback asked about once per kLockPollMs.
    const uint32_t before = os::tick_count();
    while (os::tick_count() - before < kLockPollMs) os::sleep_ms(1);
  }
  if (Set_u32_param(camera, kLorqParamShutterMode, 0) != C90_SUCCESS) return Failed(run, "disabling shutter failed\n");
  return C90_SUCCESS;
}

// The gains 1 to G of one speed.
int16_t Verify_speed(Calibration_run* run, int32_t k, int32_t speeds, int32_t gains) {
  const int16_t camera = run->camera;
  const bool pbc_kind = run->kind == kCameraKindPbc;
  // The speed is selected before the sequence is set up, and each speed gets a setup and buffer of
  // its own.
  if (Set_u32_param(camera, kLorqParamSpeedIndex, static_cast<uint32_t>(k)) != C90_SUCCESS)
    return Failed(run, "set speed index failed\n");
  if (Setup_two_frame_acquisition(run, run->region) != C90_SUCCESS) return Failed(run, "setup acq failed\n");
  if (pbc_kind) {
    // The PBC is switched on, given time to settle and switched off again before the first
    // measurement of the speed.
    if (Set_pbc_enabled(camera, true) != C90_SUCCESS) return Failed(run, "enable pbc failed\n");
    Wait_ms(run, kSettleWaitMs);
    if (Set_pbc_enabled(camera, false) != C90_SUCCESS) return Failed(run, "disable pbc failed\n");
  }
  double reference = 0;
  for (int32_t g = 1; g <= gains; ++g) {
    // Set for gains 1 and 2 only. From gain 3 on the exposure carries over, including any halving
    // that Acquire_light_level made, so it can only shrink as the gain rises.
    if (g <= 2 && Set_u32_param(camera, kLorqParamExposure, g == 1 ? kExposureFirst : kExposureLater) != C90_SUCCESS)
      return Failed(run, "set expose failed\n");
    // Must follow the setup above, which resets the gain on cameras of kind kCameraKindOther.
    if (Set_u32_param(camera, kLorqParamEmGain, static_cast<uint32_t>(g)) != C90_SUCCESS)
      return Failed(run, "set gain failed\n");
    double limit = 0;
    bool slow = false;
    if (Light_limit(camera, &limit, &slow) != C90_SUCCESS) return Failed(run, "acquire light failed\n");
    if (run->kind == kCameraKindOther) {
      // At a slow rate each gain gets its wait; at a fast one only gain 2 does, right after the
      // exposure changed.
      if (slow) Wait_ms(run, kSlowSettleWaitMs);
      else if (g == 2) Wait_ms(run, kSettleWaitMs);
    }
    double light = 0, dark = 0;
    uint32_t exposure = 0;
    if (int16_t code = Acquire_light_level(run, kLightLevelMeasure, limit, &light, &exposure); code != C90_SUCCESS)
      return Failed(run, "acquire light failed\n", code);
    if (int16_t code = Acquire_dark_level(run, &dark); code != C90_SUCCESS)
      return Failed(run, "acquire dark failed\n", code);
    // Dividing by the exposure makes gains taken at different exposures comparable: light 2100 and
    // dark 100 at exposure 20 give 100, as do light 1100 and dark 100 at exposure 10.
    const double rate = (light - dark) / exposure;
    // Gain 1 is the reference, so every other gain is measured relative to it.
    if (g == 1) reference = rate;
    const double measured = reference != 0 ? rate / reference : 0.0;
    // The third column is the shortfall in percent: gain 4 measured as 3.8 gives 0.2 / 4 * 100 =
    // 5.0.
    Trace(&run->traces, kTraceVerify, "%4i %8.2f %5.1f %8.2f %8.2f %8.2f %5i\n", g, measured,
          (g - measured) / g * 100.0, rate, light, dark, static_cast<int>(exposure));
    // With 2 speeds and 100 gains, gain 50 of the second speed gives (0.5 + 1) / 2 = 0.75. The
    // very last gain gives 1.0, which is held at 0.99.
    const double p = (static_cast<double>(g) / gains + k) / speeds;
    run->progress.fraction = p >= 1.0 ? 0.99 : p;
  }
  if (Free_acquisition_buffer(run) != C90_SUCCESS) return Failed(run, "free failed\n");
  // The lines of a finished speed are flushed before the next speed starts.
  Flush_trace(&run->traces, kTraceVerify);
  return C90_SUCCESS;
}

}  // namespace

// ---- The block ------------------------------------------------------------------------------
double Gain_ceiling(const Gain_table* table) {
  // The result is the smallest final gain of all speeds, so that every speed reaches it, and never
  // more than kStopGain. Speeds ending at 250 and 240 give 240 if kStopGain is higher; a speed
  // without points gives 0.
  double ceiling = kStopGain;
  for (int32_t i = 0; i < table->speeds; ++i) {
    const Speed_block* b = table->blocks[i];
    const double last = b->count > 0 ? b->points[b->count - 1].relative_gain : 0.0;
    if (last < ceiling) ceiling = last;
  }
  return ceiling;
}

uint32_t Gain_block_size(const Gain_table* table) {
  // A size of 0 stands for a table that can't be stored, and Store_gain_table refuses it.
  if (table == nullptr || table->speeds < 1) return 0;
  // Summed in 64 bits, so the total is compared with the page before it is narrowed. A table that
  // fills the page exactly is still accepted.
  int64_t size = blk::kCurvesOffset;
  for (int32_t i = 0; i < table->speeds; ++i) size += blk::Curve_bytes(table->blocks[i]->count);
  return size > blk::kPageBytes ? 0 : static_cast<uint32_t>(size);
}

void Pack_gain_table(const Gain_table* table, int32_t controller_type, int32_t sensor, uint32_t date,
                     double setpoint, uint8_t* block) {
  // Nothing below checks the block's end: it must hold the bytes that Gain_block_size counted for
  // this same table. A change to the layout has to be made in both places.
  blk::Put_u16(block + blk::kHeaderFormat, blk::kFormatWord);
  blk::Put_u16(block + blk::kHeaderReserved, 0);
  blk::Put_u16(block + blk::kHeaderType, static_cast<uint16_t>(controller_type));
  blk::Put_u16(block + blk::kHeaderSensor, static_cast<uint16_t>(sensor));
  blk::Put_u32(block + blk::kDateOffset, date);
  blk::Put_f64(block + blk::kSetpointOffset, setpoint);
  blk::Put_f64(block + blk::kCeilingOffset, Gain_ceiling(table));
  blk::Put_u16(block + blk::kCurveCountOffset, static_cast<uint16_t>(table->speeds));
  uint8_t* at = block + blk::kCurvesOffset;
  for (int32_t i = 0; i < table->speeds; ++i) {
    const Speed_block* b = table->blocks[i];
    // Each curve is its point count followed directly by its points, and the next curve starts
    // where the last point ends. A reader has to walk the counts to find a later curve.
    blk::Put_u16(at, static_cast<uint16_t>(b->count));
    at += blk::kCountBytes;
    for (int32_t k = 0; k < b->count; ++k, at += blk::kPointBytes) {
      blk::Put_u16(at, b->points[k].dac);
      blk::Put_f64(at + blk::kPointGainOffset, b->points[k].relative_gain);
    }
  }
}

uint32_t Date_number(int32_t year, int32_t month, int32_t day) {
  // The decimal digits read month, two-digit day, four-digit year. A month below 10 gives seven
  // digits, as a number keeps no leading zero.
  return static_cast<uint32_t>(month * 1000000 + day * 10000 + year);
}

uint32_t Calibration_date() {
  const os::LocalTime t = os::local_time();
  return Date_number(t.year, t.month, t.day);
}

int16_t Store_gain_table(int16_t camera, const Gain_table* table) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  // A table without a speed, or one too large for table 205's page, is
  // never written.
  const uint32_t size = Gain_block_size(table);
  // This also catches a null table, so the table may be read from here on.
  if (size == 0) return C90_UNKNOWN_ERROR;
  const int32_t type = call_slot<int32_t>(o, kGet_controller_type);
  const int32_t sensor = call_slot<int32_t>(o, kGet_sensor_type);
  // Date and setpoint are read once, so the stored block and the result entry below are made from
  // the same values.
  const uint32_t date = Calibration_date();
  const double setpoint = call_slot<double>(o, kGet_temperature_setpoint);

  auto* block = static_cast<uint8_t*>(Lorq_Allocate(size, 0));
  if (block == nullptr) return C90_UNKNOWN_ERROR;
  Pack_gain_table(table, type, sensor, date, setpoint, block);
  // An answer of 0 means the write failed. The calibration results aren't touched until it has
  // succeeded.
  if (call_slot<int32_t>(o, kWrite_nvram, int32_t{blk::kTableId}, int32_t{0}, static_cast<const void*>(block),
                         static_cast<int32_t>(size)) == 0) {
    Free_keeping_error(block);
    return C90_UNKNOWN_ERROR;
  }
  // A camera calibrated again updates its entry instead of gaining a second one.
  Calibration_result* result = g_state.calibration_results.lookup(camera);
  if (result == nullptr) {
    // The camera already holds the new table here, so an error from this point on doesn't mean
    // that the old one is still stored.
    if (!g_state.calibration_results.append(Calibration_result{camera, 0, 0})) {
      Free_keeping_error(block);
      return C90_UNKNOWN_ERROR;
    }
    result = g_state.calibration_results.lookup(camera);
  }
  result->date = static_cast<int32_t>(date);
  // Hundredths of a degree, with any finer part cut toward zero: -20.0 becomes -2000.
  result->setpoint = static_cast<int16_t>(setpoint * 100.0);
  return Lorq_Free(block, 0) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

// ---- Verification ---------------------------------------------------------------------------
int16_t Verify_gain_table(Calibration_run* run) {
  run->progress.fraction = 0.0;
  // An entry means a table was stored since the camera was opened, so it is reopened first.
  // Otherwise the open camera is measured as it is.
  if (g_state.calibration_results.lookup(run->camera) != nullptr)
    if (int16_t code = Reopen_camera(run); code != C90_SUCCESS) return code;
  uint32_t max_gain = 0, max_index = 0;
  if (Get_u32_param(run->camera, kLorqParamEmGain, kLorqAttrMaximum, &max_gain) != C90_SUCCESS)
    return Failed(run, "get max gain failed\n");
  if (Get_u32_param(run->camera, kLorqParamSpeedIndex, kLorqAttrMaximum, &max_index) != C90_SUCCESS)
    return Failed(run, "get max speed table index failed\n");
  // The library answers the highest index, counted from 0: a maximum of 2 means 3 speeds.
  const auto speeds = static_cast<int16_t>(static_cast<uint16_t>(max_index) + 1);
  const int32_t gains = static_cast<uint16_t>(max_gain);
  // The first speed that fails or is canceled ends the verification with its code.
  for (int32_t k = 0; k < speeds; ++k)
    if (int16_t code = Verify_speed(run, k, speeds, gains); code != C90_SUCCESS) return code;
  return C90_SUCCESS;
}

}  // namespace calvette
