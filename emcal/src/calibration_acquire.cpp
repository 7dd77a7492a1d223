// The acquisitions of the calibration run: the two-frame sequence and its
// buffer, one acquisition polled with a cancel, the lit frame, the light and
// dark levels with their means, the progress report and the waits.
#include <cstring>

#include "calibration.h"
#include "platform/os.h"

namespace calvette {

// ---- Parameters and waits -----------------------------------------------------------------
int16_t Get_u32_param(int16_t camera, uint32_t id, int16_t attribute, uint32_t* value) {
  // The library writes each attribute in its own width, so the answer lands in a zeroed eight-byte
  // cell first. A 16-bit answer leaves the upper bytes zero and the first four bytes still read as
  // the right number.
  Wide_cell cell{};
  // On a refusal the caller's value stays as it was.
  if (!Lorq_GetParam(camera, id, attribute, cell.bytes)) return C90_UNKNOWN_ERROR;
  uint32_t v = 0;
  std::memcpy(&v, cell.bytes, 4);
  *value = v;
  return C90_SUCCESS;
}

int16_t Set_u32_param(int16_t camera, uint32_t id, uint32_t value) {
  // Sign-extended to eight bytes, so the library reads the same small number whether it takes 16
  // or 32 bits.
  const Wide_cell cell = Wide_cell::of(static_cast<int32_t>(value));
  return Lorq_SetParam(camera, id, cell.bytes) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

int16_t Light_limit(int16_t camera, double* limit, bool* slow) {
  uint32_t rate = 0;
  // Only the low 16 bits of the rate are compared below, and a rate equal to the threshold counts
  // as fast. Neither output is written when the read fails.
  if (Get_u32_param(camera, kLorqParamPixelRate, kLorqAttrCurrent, &rate) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  *slow = static_cast<uint16_t>(rate) < kRateThreshold;
  *limit = *slow ? kLightLimitSlow : kLightLimitFast;
  return C90_SUCCESS;
}

void Wait_ms(Calibration_run* run, uint32_t ms) {
  // Spins on the process clock (virtual in the tests, where each sleep
  // moves it on).
  const uint32_t start = os::tick_count();
  while (os::tick_count() - start < ms) os::sleep_ms(1);
  // Records the time that really passed, in seconds, which can exceed the wait asked for.
  run->last_wait = (os::tick_count() - start) / 1000.0;
}

// A callback answer of 0 means cancel, and anything else means go on. Without a callback the run
// can't be canceled here.
int16_t Report_progress(Progress_record* progress) {
  if (progress->callback == nullptr) return C90_SUCCESS;
  // The cast cuts the fraction off: 0.5 gives 50 and 0.999 gives 99.
  const auto percent = static_cast<int16_t>(progress->fraction * 100.0);
  return progress->callback(progress->handle, percent, progress->user) == 0 ? C90_CALIBRATION_CANCELED : C90_SUCCESS;
}

// ---- Frames -------------------------------------------------------------------------------
int32_t Binned_width(const Calibration_region& r) { return r.sbin > 0 ? (r.s2 - r.s1 + 1) / r.sbin : 0; }
// The region's corners are inclusive and a partial bin is dropped: rows 1 to 10 binned by 4 give
// 10 / 4 = 2. A bin of zero or less gives 0 instead of a division by zero.
int32_t Binned_height(const Calibration_region& r) { return r.pbin > 0 ? (r.p2 - r.p1 + 1) / r.pbin : 0; }

// The window counts in binned pixels from the frame's corner and isn't clipped, so it must lie
// inside the frame. Rows step by the width of the region, not of the window: with 100 pixels per
// row, x 5 in row 2 is pixel 205.
double Frame_mean(const Frame_copy& frame, const Calibration_region& region, const Window* window) {
  const int32_t bw = Binned_width(region), bh = Binned_height(region);
  const Window all{0, 0, bw, bh};
  const Window& w = window != nullptr ? *window : all;
  double sum = 0.0;
  for (int32_t y = w.y; y < w.y + w.height; ++y)
    for (int32_t x = w.x; x < w.x + w.width; ++x) sum += frame.pixels[static_cast<size_t>(y) * bw + x];
  const double n = static_cast<double>(w.width) * w.height;
  // An empty window has mean 0.0 rather than 0 / 0.
  return n > 0 ? sum / n : 0.0;
}

int16_t Free_frame(Frame_copy* frame) {
  if (frame->pixels == nullptr) return C90_SUCCESS;
  const bool freed = Lorq_Free(frame->pixels, 0) != 0;
  // Cleared even when the library refuses the free, so a second call finds nothing to do and
  // answers success.
  frame->pixels = nullptr;
  frame->count = 0;
  return freed ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

// ---- Sequences ----------------------------------------------------------------------------
int16_t Setup_two_frame_acquisition(Calibration_run* run, const Calibration_region& region) {
  // The run owns one buffer at a time, so the one from the previous setup goes first.
  if (Free_acquisition_buffer(run) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  uint32_t bytes = 0;
  if (!Lorq_SetupSequence(run->camera, kSequenceFrames, 1, &region, kSequenceMode, 0, &bytes) || bytes == 0)
    return C90_UNKNOWN_ERROR;
  // Cameras of this kind start a sequence with the gain DAC at 0, which also puts the library's
  // own gain parameter back to its off value. A caller that wants a gain must set it after this
  // setup.
  if (run->kind == kCameraKindOther && Set_em_gain_dac(run->camera, 0) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  run->buffer = Lorq_Allocate(bytes, 0);
  if (run->buffer == nullptr) return C90_UNKNOWN_ERROR;
  // Size and region are recorded only once the buffer exists. Acquire_frame relies on both
  // describing the current buffer.
  run->buffer_bytes = bytes;
  run->buffer_region = region;
  return C90_SUCCESS;
}

int16_t Free_acquisition_buffer(Calibration_run* run) {
  if (run->buffer == nullptr) return C90_SUCCESS;
  const bool freed = Lorq_Free(run->buffer, 0) != 0;
  run->buffer = nullptr;
  // With a size of 0, Acquire_frame refuses to start until the next setup.
  run->buffer_bytes = 0;
  return freed ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

int16_t Acquire_frame(Calibration_run* run, Frame_copy* frame) {
  *frame = {};
  // The means read every pixel the region implies: a sequence whose frames
  // are smaller than that holds nothing to read them from.
  const uint32_t pixels = run->buffer_bytes / 4;
  const uint32_t needed = static_cast<uint32_t>(Binned_width(run->buffer_region)) *
                          static_cast<uint32_t>(Binned_height(run->buffer_region));
  // The buffer holds two frames of 16-bit pixels, so a quarter of its bytes is the pixel count of
  // one frame: 400 bytes are 2 frames of 100 pixels.
  if (run->buffer == nullptr || needed == 0 || pixels < needed) return C90_UNKNOWN_ERROR;
  if (!Lorq_StartSequence(run->camera, run->buffer)) return C90_UNKNOWN_ERROR;
  bool canceled = false;
  int16_t status = kLorqStatusIdle;
  for (;;) {
    uint32_t bytes = 0;
    if (!Lorq_GetSequenceStatus(run->camera, &status, &bytes)) return C90_UNKNOWN_ERROR;
    // After a cancel the loop keeps polling until the library reports an end, so the function
    // doesn't return while the sequence still runs. The callback isn't asked again.
    if (!canceled && Report_progress(&run->progress) != C90_SUCCESS) {
      Lorq_AbortSequence(run->camera, 1);
      canceled = true;
    }
    if (status == kLorqStatusDone || status == kLorqStatusFailed) break;
  }
  // Tested before the failed status, so a canceled run reports the cancel whichever way the
  // sequence ended.
  if (canceled) return C90_CALIBRATION_CANCELED;
  if (status == kLorqStatusFailed) return C90_UNKNOWN_ERROR;
  // The copy belongs to the caller, who gives it back with Free_frame.
  auto* copy = static_cast<uint16_t*>(Lorq_Allocate(pixels * 2, 0));
  if (copy == nullptr) return C90_UNKNOWN_ERROR;
  // Only the second frame, which starts at half the buffer, is kept; the first is discarded.
  std::memcpy(copy, static_cast<const uint8_t*>(run->buffer) + run->buffer_bytes / 2, pixels * 2);
  frame->pixels = copy;
  frame->count = pixels;
  return C90_SUCCESS;
}

int16_t Acquire_lit_frame(Calibration_run* run, int32_t level, Frame_copy* frame) {
  *frame = {};
  // The light stays on after the return; Acquire_dark_level switches it off.
  if (Set_calibration_light(run->camera, level) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  return Acquire_frame(run, frame);
}

// ---- Levels -------------------------------------------------------------------------------
int16_t Acquire_light_level(Calibration_run* run, int32_t level, double limit, double* mean, uint32_t* exposure) {
  Trace_files* t = &run->traces;
  // The search starts from the exposure the camera has now. On success this output holds the
  // exposure that the returned mean was taken with.
  if (Get_u32_param(run->camera, kLorqParamExposure, kLorqAttrCurrent, exposure) != C90_SUCCESS)
    return C90_UNKNOWN_ERROR;
  Frame_copy frame{};
  int32_t repeats = 0;
  for (;;) {
    // The code is passed on unchanged, so a cancel stays distinguishable from a failure.
    if (int16_t code = Acquire_lit_frame(run, level, &frame); code != C90_SUCCESS) {
      Trace(t, kTraceIntensitySearch, "acquire failed\n");
      return code;
    }
    const double m = Frame_mean(frame, run->buffer_region, nullptr);
    Trace(t, kTraceIntensitySearch, "%8.2f ", m);
    // Freed before the mean is judged, so none of the exits below holds a frame.
    if (Free_frame(&frame) != C90_SUCCESS) {
      Trace(t, kTraceIntensitySearch, "free failed\n");
      return C90_UNKNOWN_ERROR;
    }
    // Both bounds are exclusive; a mean exactly on one of them is measured again, up to
    // kSettleTries times in all.
    if (m > kLightMeanFloor && m < limit) {
      Trace(t, kTraceIntensitySearch, "\n");
      *mean = m;
      return C90_SUCCESS;
    }
    // The exposure is never raised here: too little light ends the search at once.
    if (m < kLightMeanFloor) {
      Trace(t, kTraceIntensitySearch, "under exposed\n");
      return C90_UNKNOWN_ERROR;
    }
    if (m > limit) {
      *exposure /= 2;
      // Each bright frame halves the exposure, 40 to 20 to 10 and so on. From 1 the integer
      // division gives 0, which ends the search.
      if (*exposure == 0) {
        Trace(t, kTraceIntensitySearch, "over exposed\n");
        return C90_UNKNOWN_ERROR;
      }
      if (Set_u32_param(run->camera, kLorqParamExposure, *exposure) != C90_SUCCESS) {
        Trace(t, kTraceIntensitySearch, "acquire failed\n");
        return C90_UNKNOWN_ERROR;
      }
    } else if (++repeats >= kSettleTries) {
      // A mean that stays exactly at the floor or the limit.
      Trace(t, kTraceIntensitySearch, "acquire failed\n");
      return C90_UNKNOWN_ERROR;
    }
  }
}

int16_t Acquire_dark_level(Calibration_run* run, double* mean) {
  // The exposure is left alone, so a dark frame taken right after a light one shares its exposure
  // and the two means can be subtracted.
  if (Set_calibration_light(run->camera, 0) != C90_SUCCESS) return C90_UNKNOWN_ERROR;
  Frame_copy frame{};
  if (int16_t code = Acquire_frame(run, &frame); code != C90_SUCCESS) return code;
  *mean = Frame_mean(frame, run->buffer_region, nullptr);
  // The mean is already written here, even if the free then fails.
  return Free_frame(&frame);
}

}  // namespace calvette
