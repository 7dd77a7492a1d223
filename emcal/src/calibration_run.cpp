// The EM-gain calibration run behind lq_emc_calibrate: the temperature
// check, the traces, the search for the brightest region, the sweep of the
// EM gain DAC per speed, the pruning, the stored table and its verification,
// and the restore step every ending goes through.
#include <iterator>

#include "calibration.h"

namespace calvette {

namespace {

// The run's one failure exit: the library's code is kept across the
// restore step, whose own result does not count, and the failing step's
// code becomes the last error.
int16_t Fail_run(Calibration_run* run, int16_t code) {
  const int16_t library_code = Lorq_GetErrorCode();
  Restore_camera_settings(run);
  Lorq_SetErrorCode(library_code);
  return Finish(code);
}

// Traces a failure text and answers its code.
int16_t Failed(Calibration_run* run, int slot, const char* text, int16_t code = C90_UNKNOWN_ERROR) {
  Trace(&run->traces, slot, "%s", text);
  return code;
}

int16_t Restore_shutter_default(int16_t camera) {
  uint32_t shutter = 0;
  if (Get_u32_param(camera, kLorqParamShutterMode, kLorqAttrDefault, &shutter) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  return Set_u32_param(camera, kLorqParamShutterMode, static_cast<uint16_t>(shutter));
}

double Progress_of(int32_t i, double relative_gain, int32_t speeds) {
  const double p = (i + relative_gain / kStopGain) / speeds;
  return p >= 1.0 ? 0.99 : p;
}

}  // namespace

// ---- Steps 1 and 2 -----------------------------------------------------------------------
int16_t Check_temperature_locked(int16_t camera) {
  Wide_cell locked{};
  if (int16_t code = Answer_param(camera, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, locked.bytes);
      code != C90_SUCCESS)
    return code;
  return locked.low16() == 0 ? C90_TEMP_NOT_LOCKED : C90_SUCCESS;
}

// ---- Region search -----------------------------------------------------------------------
int16_t Find_brightest_region(Calibration_run* run) {
  const int slot = kTraceLedSearch;
  uint32_t columns = 0, rows = 0;
  if (Get_u32_param(run->camera, kLorqParamSensorColumns, kLorqAttrCurrent, &columns) != C90_SUCCESS ||
      Get_u32_param(run->camera, kLorqParamSensorRows, kLorqAttrCurrent, &rows) != C90_SUCCESS)
    return Failed(run, slot, "get full chip failed\n");
  const int32_t width = static_cast<uint16_t>(columns) / kSearchGrid * kSearchGrid;
  const int32_t height = static_cast<uint16_t>(rows) / kSearchGrid * kSearchGrid;
  if (width == 0 || height == 0) return Failed(run, slot, "max mean failed\n");
  const Calibration_region full{0, static_cast<uint16_t>(width - 1), kSearchBinning,
                                0, static_cast<uint16_t>(height - 1), kSearchBinning};
  const int32_t bw = width / kSearchBinning, bh = height / kSearchBinning;
  if (Setup_two_frame_acquisition(run, full) != C90_SUCCESS) return Failed(run, slot, "setup acq failed\n");
  Wait_ms(run, kSettleWaitMs);
  if (run->kind == kCameraKindPbc && Set_pbc_enabled(run->camera, false) != C90_SUCCESS)
    return Failed(run, slot, "disable pbc failed\n");
  if (Set_u32_param(run->camera, kLorqParamExposure, kExposureSearch) != C90_SUCCESS)
    return Failed(run, slot, "set expose failed\n");
  if (run->kind == kCameraKindPbc && Set_em_gain_dac(run->camera, 0) != C90_SUCCESS)
    return Failed(run, slot, "set gain dac failed\n");
  Frame_copy frame{};
  if (int16_t code = Acquire_lit_frame(run, kLightLevelSearch, &frame); code != C90_SUCCESS)
    return Failed(run, slot, "acquire failed\n", code);

  double best = DBL_MIN;
  int32_t best_x = -1, best_y = -1;
  for (int32_t y = kSearchStep; y <= bh - kSearchWindow; y += kSearchStep) {
    for (int32_t x = kSearchStep; x <= bw - kSearchWindow; x += kSearchStep) {
      const Window w{x, y, kSearchWindow, kSearchWindow};
      const double m = Frame_mean(frame, full, &w);
      Trace(&run->traces, slot, "%8.2f ", m);
      if (m > best) {
        best = m;
        best_x = x;
        best_y = y;
      }
    }
    Trace(&run->traces, slot, "\n");
  }
  int16_t result = C90_SUCCESS;
  if (bh - kSearchWindow < kSearchStep || best_x < 0) {
    result = Failed(run, slot, "max mean failed\n");
  } else {
    const int32_t s = kSearchBinning * kSearchWindow;
    run->region = {static_cast<uint16_t>(kSearchBinning * best_x), static_cast<uint16_t>(kSearchBinning * best_x + s - 1),
                   1, static_cast<uint16_t>(kSearchBinning * best_y),
                   static_cast<uint16_t>(kSearchBinning * best_y + s - 1), 1};
    Trace(&run->traces, slot, "(%i,%i) - (%i,%i)\n", run->region.s1, run->region.p1, run->region.s2,
          run->region.p2);
    Flush_trace(&run->traces, slot);
  }
  if (Free_frame(&frame) != C90_SUCCESS) return Failed(run, slot, "free frame failed\n");
  if (Free_acquisition_buffer(run) != C90_SUCCESS) return Failed(run, slot, "free buffer failed\n");
  return result;
}

// ---- The gain table ----------------------------------------------------------------------
int16_t Create_gain_table(Calibration_run* run) {
  uint32_t max_index = 0;
  if (Get_u32_param(run->camera, kLorqParamSpeedIndex, kLorqAttrMaximum, &max_index) != C90_SUCCESS)
    return C90_UNKNOWN_ERROR;
  const int32_t n = static_cast<uint16_t>(max_index) + 1;
  auto* table = static_cast<Gain_table*>(Lorq_Allocate(sizeof(Gain_table), 0));
  if (table == nullptr) return C90_UNKNOWN_ERROR;
  run->table = table;
  table->speeds = 0;
  table->blocks = static_cast<Speed_block**>(Lorq_Allocate(sizeof(Speed_block*) * static_cast<uint32_t>(n), 0));
  if (table->blocks == nullptr) return C90_UNKNOWN_ERROR;
  for (int32_t i = 0; i < n; ++i) {
    auto* b = static_cast<Speed_block*>(Lorq_Allocate(sizeof(Speed_block), 0));
    if (b == nullptr) return C90_UNKNOWN_ERROR;
    table->blocks[i] = b;
    table->speeds = i + 1;
    b->speed_index = static_cast<uint16_t>(i);
    for (int32_t k = 0; k < kGainPoints; ++k) b->points[k] = Gain_point{static_cast<uint16_t>(k), 0, 0, 0, 0, 0, 0, 0};
    b->count = kGainPoints;
  }
  return C90_SUCCESS;
}

namespace {

// Frees the table's blocks; false when the library refused one.
bool Free_gain_table(Gain_table* table) {
  bool ok = true;
  if (table->blocks != nullptr) {
    for (int32_t i = 0; i < table->speeds; ++i) ok = Lorq_Free(table->blocks[i], 0) != 0 && ok;
    ok = Lorq_Free(table->blocks, 0) != 0 && ok;
  }
  return Lorq_Free(table, 0) != 0 && ok;
}

// One speed of the sweep.
int16_t Sweep_speed(Calibration_run* run, int32_t i) {
  const int slot = kTraceCalibrationData;
  const int16_t camera = run->camera;
  const bool pbc_kind = run->kind == kCameraKindPbc;
  Speed_block* block = run->table->blocks[i];
  if (Set_u32_param(camera, kLorqParamSpeedIndex, static_cast<uint32_t>(i)) != C90_SUCCESS)
    return Failed(run, slot, "set speed index failed\n");
  if (Setup_two_frame_acquisition(run, run->region) != C90_SUCCESS) return Failed(run, slot, "setup acq failed\n");
  if (pbc_kind && Set_pbc_enabled(camera, true) != C90_SUCCESS) return Failed(run, slot, "enable pbc failed\n");
  Wait_ms(run, kSettleWaitMs);
  if (pbc_kind && Set_pbc_enabled(camera, false) != C90_SUCCESS) return Failed(run, slot, "disable pbc failed\n");

  size_t pair = 0;
  for (int32_t j = 0; j < block->count;) {
    const int32_t step = kSweepSteps[pair].step;
    if (j == 0 || j == step) {
      if (Set_u32_param(camera, kLorqParamExposure, j == 0 ? kExposureFirst : kExposureLater) != C90_SUCCESS)
        return Failed(run, slot, "set expose failed\n");
    }
    Gain_point& p = block->points[j];
    if (Set_em_gain_dac(camera, p.dac) != C90_SUCCESS) return Failed(run, slot, "set gain dac failed\n");
    double limit = 0;
    bool slow = false;
    if (Light_limit(camera, &limit, &slow) != C90_SUCCESS) return Failed(run, slot, "acquire light failed\n");
    if (run->kind == kCameraKindOther) {
      if (slow) Wait_ms(run, kSlowSettleWaitMs);
      else if (j == 100) Wait_ms(run, kSettleWaitMs);
    }
    double light = 0, dark = 0;
    uint32_t exposure = 0;
    if (int16_t code = Acquire_light_level(run, kLightLevelMeasure, limit, &light, &exposure); code != C90_SUCCESS)
      return Failed(run, slot, "acquire light failed\n", code);
    if (int16_t code = Acquire_dark_level(run, &dark); code != C90_SUCCESS)
      return Failed(run, slot, "acquire dark failed\n", code);
    uint16_t pbc = 0;
    if (Read_pbc_value(camera, &pbc) != C90_SUCCESS) return Failed(run, slot, "get pbc failed\n");

    p.settle_wait = run->last_wait;
    run->last_wait = 0;
    p.exposure = static_cast<uint16_t>(exposure);
    p.pbc = pbc;
    p.light_mean = light;
    p.dark_mean = dark;
    p.signal_rate = (light - dark) / exposure;
    if (j == 0) {
      // Every relative gain is a rate over this one: dark at or above light
      // leaves nothing to compare with.
      if (!(p.signal_rate > 0)) return Failed(run, slot, "acquire light failed\n");
      p.relative_gain = 1.0;
    } else {
      p.relative_gain = p.signal_rate / block->points[0].signal_rate;
    }
    Trace(&run->traces, slot, "%4i %8.2f %8.2f %8.2f %8.2f %5i %4i %1.3f\n", p.dac, p.relative_gain, p.signal_rate,
          p.light_mean, p.dark_mean, p.exposure, p.pbc, p.settle_wait);
    run->progress.fraction = Progress_of(i, p.relative_gain, run->table->speeds);

    if (p.relative_gain >= kStopGain) {
      block->count = j + 1;
      break;
    }
    if (p.relative_gain > kSweepSteps[pair].threshold && pair + 1 < std::size(kSweepSteps)) ++pair;
    j += kSweepSteps[pair].step;
  }
  if (Free_acquisition_buffer(run) != C90_SUCCESS) return Failed(run, slot, "free failed\n");
  Flush_trace(&run->traces, slot);
  return C90_SUCCESS;
}

}  // namespace

int16_t Sweep_gain_per_speed(Calibration_run* run) {
  for (int32_t i = 0; i < run->table->speeds; ++i)
    if (int16_t code = Sweep_speed(run, i); code != C90_SUCCESS) return code;
  return C90_SUCCESS;
}

void Prune_gain_table(Gain_table* table) {
  for (int32_t i = 0; i < table->speeds; ++i) {
    Speed_block* b = table->blocks[i];
    int32_t kept = b->count > 0 ? 1 : 0;
    for (int32_t k = 1; k < b->count; ++k)
      if (b->points[k].relative_gain >= kPruneRise * b->points[kept - 1].relative_gain)
        b->points[kept++] = b->points[k];
    b->count = kept;
    for (int32_t k = kept; k < kGainPoints; ++k) b->points[k] = Gain_point{};
  }
}

// ---- Restore and the run -----------------------------------------------------------------
int16_t Restore_camera_settings(Calibration_run* run) {
  Close_trace_files(&run->traces);
  // Blocks of an acquisition cut short go back first, whatever follows.
  Free_acquisition_buffer(run);
  if (run->table != nullptr) {
    Gain_table* table = run->table;
    run->table = nullptr;
    if (!Free_gain_table(table)) return C90_UNKNOWN_ERROR;
  }
  if (run->kind == kCameraKindPbc && Set_pbc_enabled(run->camera, true) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  if (Set_calibration_light(run->camera, 0) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  return Restore_shutter_default(run->camera);
}

int16_t Run_calibration(int16_t camera, int16_t plugin_handle, Emc_progress_callback progress, void* user) {
  Calibration_run run{};
  run.camera = camera;
  run.kind = Get_camera_kind(camera);
  run.progress = {plugin_handle, progress, 0.0, user};

  // 1. Nothing to undo yet.
  if (int16_t code = Check_temperature_locked(camera); code != C90_SUCCESS) return Finish(code);
  // 2. The traces disable the shutter first: a failure puts its default back.
  if (Open_trace_files(camera, &run.traces, &run.switches) != C90_SUCCESS) {
    const int16_t library_code = Lorq_GetErrorCode();
    Close_trace_files(&run.traces);
    Restore_shutter_default(camera);
    Lorq_SetErrorCode(library_code);
    return Finish(C90_UNKNOWN_ERROR);
  }
  // 3 to 5.
  if (int16_t code = Find_brightest_region(&run); code != C90_SUCCESS) return Fail_run(&run, code);
  if (run.switches.verify_only) {
    if (int16_t code = Verify_gain_table(&run); code != C90_SUCCESS) return Fail_run(&run, code);
  } else {
    if (int16_t code = Create_gain_table(&run); code != C90_SUCCESS) return Fail_run(&run, code);
    if (int16_t code = Sweep_gain_per_speed(&run); code != C90_SUCCESS) return Fail_run(&run, code);
    if (!run.switches.characterize) {
      Prune_gain_table(run.table);
      if (int16_t code = Store_gain_table(camera, run.table); code != C90_SUCCESS) return Fail_run(&run, code);
      if (run.traces.file[kTraceVerify] != nullptr)
        if (int16_t code = Verify_gain_table(&run); code != C90_SUCCESS) return Fail_run(&run, code);
    }
  }
  // 6.
  if (int16_t code = Restore_camera_settings(&run); code != C90_SUCCESS) return Finish(code);
  run.progress.fraction = 1.0;
  Report_progress(&run.progress);
  return Finish(C90_SUCCESS);
}

}  // namespace calvette
