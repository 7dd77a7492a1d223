// The calibration light of the simulated Dasku head.
#include "sim/dasku_light.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace sim {

namespace {

// Cells of [first, last] (sensor coordinates, may lie outside) inside [lo, hi).
uint32_t Overlap(int64_t first, int64_t last, int64_t lo, int64_t hi) {
  // last is inclusive and hi is not, hence the + 1. Cells -2 to 3 inside [0, 10) give 4, and an
  // empty range such as 0 to -1 gives 0.
  const int64_t a = std::max(first, lo), b = std::min(last + 1, hi);
  return b > a ? static_cast<uint32_t>(b - a) : 0;
}

// Only bits 4 to 11 of the rate words are compared. A rate without a match uses the first curve,
// and null comes back only when there are no curves. The pointer refers into light and lives as
// long as it does.
const dasku_images::EmgainCurve* Curve_of(const DaskuLight& light, uint16_t rate_word) {
  if (light.curves.empty()) return nullptr;
  for (const DaskuSpeedCurve& c : light.curves)
    if ((c.rate_word & 0x0FF0) == (rate_word & 0x0FF0)) return &c.gain;
  return &light.curves.front().gain;
}

uint32_t Next_noise(uint32_t* state) {
  // An xorshift generator stays at zero for good once its state is zero, so a zero seed is
  // replaced by 1.
  uint32_t x = *state != 0 ? *state : 1;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

}  // namespace

// The points must be sorted by DAC. Values beyond either end take the gain of that end, and an
// empty curve means gain 1.
double Gain_at(const dasku_images::EmgainCurve& curve, uint32_t dac) {
  if (curve.empty()) return 1.0;
  if (dac <= curve.front().first) return curve.front().second;
  for (size_t i = 1; i < curve.size(); ++i) {
    const auto& [d1, g1] = curve[i];
    if (dac > d1) continue;
    const auto& [d0, g0] = curve[i - 1];
    if (dac == d1 || d1 == d0) return g1;
    // Between (2480, 200) and (2600, 1001), DAC 2540 gives 200 + 801 × 60 / 120 = 600.5.
    return g0 + (g1 - g0) * (static_cast<double>(dac) - d0) / (static_cast<double>(d1) - d0);
  }
  return curve.back().second;
}

std::vector<uint16_t> Light_frame(const DaskuLight& light, const ScanRun& run, const LightState& state,
                                  uint32_t* noise_state) {
  const dasku_images::EmgainCurve* curve = Curve_of(light, state.rate_word);
  const double gain = curve != nullptr ? Gain_at(*curve, state.dac) : 1.0;
  // Counts that one fully lit sensor cell adds to a pixel; a binned pixel multiplies this by the
  // cells it covers.
  const double per_cell = state.exposure_ms * static_cast<double>(state.level) * light.scale * gain;
  const uint32_t lag = state.em_port ? light.em_lag : 0;
  const int64_t rows = light.rows, columns = light.columns;
  const int64_t spot_r0 = light.spot_row, spot_c0 = light.spot_column, size = light.spot_size;
  std::vector<uint16_t> pixels;
  for (size_t l = 0; l < run.lines.size(); ++l) {
    const std::vector<uint16_t>& line = run.lines[l];
    // Lines without source tracking are copied through unchanged, since nothing tells which cells
    // they cover.
    const bool tracked = l < run.sources.size() && l < run.line_h_en.size();
    // The rows this line carries: those shifted in before the H_EN `lag`
    // lines earlier (none before the first).
    int64_t r0 = 0, r1 = -1;
    if (tracked && run.line_h_en[l] >= lag) {
      const uint32_t h = run.line_h_en[l] - lag;
      // h_en_rows holds running totals, so a line covers the rows between two neighbours. With
      // totals 8, 10, 12 and h = 1 these are rows 8 and 9, which a row_origin of 8 turns into
      // image rows 0 and 1.
      const uint32_t before = h > 0 && h - 1 < run.h_en_rows.size() ? run.h_en_rows[h - 1] : 0;
      const uint32_t last = h < run.h_en_rows.size() ? run.h_en_rows[h] : before;
      r0 = static_cast<int64_t>(before) - light.row_origin;
      r1 = static_cast<int64_t>(last) - 1 - light.row_origin;
    }
    const double image_rows = Overlap(r0, r1, 0, rows);
    const double spot_rows = Overlap(r0, r1, spot_r0, std::min(spot_r0 + size, rows));
    for (size_t k = 0; k < line.size(); ++k) {
      const PixelSource s = tracked && k < run.sources[l].size() ? run.sources[l][k] : PixelSource{};
      if (!tracked || s.pixel_last == 0) {  // not a sensor pixel (frame information, padding)
        pixels.push_back(line[k]);
        continue;
      }
      // Source pixels count from 1, which leaves 0 free to mark a word that is not a sensor pixel.
      const int64_t c0 = static_cast<int64_t>(s.pixel_first) - 1 - light.column_origin;
      const int64_t c1 = static_cast<int64_t>(s.pixel_last) - 1 - light.column_origin;
      const double image = image_rows * Overlap(c0, c1, 0, columns);
      const double spot = spot_rows * Overlap(c0, c1, spot_c0, std::min(spot_c0 + size, columns));
      // image includes the cells of the spot, so they are subtracted before the background weight
      // applies. With 16 cells, 4 of them in the spot, and background 0.1 this is 4 + 1.2 = 5.2
      // lit cells.
      double v = light.dark_offset + per_cell * (spot + light.background * (image - spot));
      if (light.noise != 0)
        v += static_cast<double>(Next_noise(noise_state) % (2 * light.noise + 1)) - static_cast<double>(light.noise);
      v = std::round(v);
      // The clamp must come before the cast, because converting a double outside the 16-bit range
      // is undefined.
      pixels.push_back(static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)));
    }
  }
  return pixels;
}

HeadProfile With_light(HeadProfile profile, DaskuLight light) {
  // Light_frame() needs the source of each pixel; without tracking it would return the words of
  // the run as they are.
  profile.scan_tables.track_sources = true;
  profile.frames_from_scan = true;
  // Shared, so that copies of the callback continue one noise sequence from frame to frame instead
  // of each restarting at the seed.
  auto noise_state = std::make_shared<uint32_t>(light.seed);
  profile.frame_pixels = [light, noise_state](CameraHead& head, const ScanRun& run) {
    using namespace dasku_light;
    RegisterFile& r = head.registers();
    LightState state;
    // Takes the head's lock, so the callback must run while that lock is free.
    state.exposure_ms = head.exposure_seconds() * 1000.0;
    // With the switch bit off the level counts as 0, leaving the dark offset and noise.
    state.level = (r.peek(kRegLightSwitch) & 1) != 0 ? (r.peek(kRegLightLevel) & 0x3FF) : 0;
    state.dac = r.peek(kRegEmgainDac) & 0xFFF;
    state.rate_word = static_cast<uint16_t>(r.peek(kRegAdcRate));
    state.em_port = (r.peek(kRegCameraControl) & 0x8) != 0;
    return Light_frame(light, run, state, noise_state.get());
  };
  return profile;
}

namespace dasku_light {

// Grows from gain 1 at DAC 0 to top at the DAC `at`, and keeps growing beyond it. `at` must not be
// 0, as the exponent divides by it.
dasku_images::EmgainCurve Exponential_curve(uint16_t at, double top) {
  std::vector<uint16_t> dacs;
  for (uint32_t d = 0; d < 4095; d += 50) dacs.push_back(static_cast<uint16_t>(d));
  dacs.push_back(4095);
  dacs.push_back(at);
  std::sort(dacs.begin(), dacs.end());
  // `at` may already be a grid point, as 3000 is, and a DAC value must appear only once in the
  // curve.
  dacs.erase(std::unique(dacs.begin(), dacs.end()), dacs.end());
  const double k = std::log(top) / at;
  dasku_images::EmgainCurve c;
  // The two anchor points are set directly, so rounding in exp() cannot shift them.
  for (uint16_t d : dacs) c.emplace_back(d, d == at ? top : d == 0 ? 1.0 : std::exp(k * d));
  return c;
}

dasku_images::EmgainCurve Curve_to_1000() {
  // Exponential to gain 200 at DAC 2480, then straight to 1001 at 2600.
  dasku_images::EmgainCurve c;
  // Drops the points above 2480, which would otherwise break the order with those appended below.
  for (const auto& p : Exponential_curve(2480, 200.0))
    if (p.first <= 2480) c.push_back(p);
  c.emplace_back(2600, 1001.0);
  c.emplace_back(4095, 5000.0);
  return c;
}
dasku_images::EmgainCurve Curve_never_1000() { return Exponential_curve(4095, 150.0); }
dasku_images::EmgainCurve Curve_to_1000_late() { return Exponential_curve(3000, 1000.0); }

// An unknown chip returns false and leaves the light as it was.
bool Place_sensor(uint16_t chip, DaskuLight* light) {
  struct Sensor {
    uint16_t chip;
    uint32_t rows, columns, row_origin, column_origin;
  };
  static constexpr Sensor kSensors[] = {
      {kChip1024, 1024, 1024, 8, 16}, {kChip1024Hs, 1024, 1024, 8, 16},
      {kChip512, 512, 512, 10, 28},   {kChip1600, 1600, 200, 4, 16},
  };
  for (const Sensor& s : kSensors)
    if (s.chip == chip) {
      light->rows = s.rows;
      light->columns = s.columns;
      light->row_origin = s.row_origin;
      light->column_origin = s.column_origin;
      return true;
    }
  return false;
}

DaskuLight Standard(uint16_t chip, uint32_t spot_row, uint32_t spot_column, dasku_images::EmgainCurve curve) {
  DaskuLight l;
  Place_sensor(chip, &l);
  l.spot_row = spot_row;
  l.spot_column = spot_column;
  // One curve is enough for any rate word, since Curve_of() falls back to the first.
  l.curves = {{0, std::move(curve)}};
  return l;
}

DaskuLight Saturating(uint16_t chip, uint32_t spot_row, uint32_t spot_column) {
  DaskuLight l = Standard(chip, spot_row, spot_column, Curve_to_1000());
  l.scale = 1000.0;  // 320000 counts at 1 ms and level 320
  return l;
}

DaskuLight Darkness(uint16_t chip) {
  DaskuLight l;
  Place_sensor(chip, &l);
  l.dark_offset = 50.0;
  // A zero scale removes the light whatever the exposure, level or gain, so sensor pixels carry
  // just the offset of 50 and any noise.
  l.scale = 0.0;
  return l;
}

}  // namespace dasku_light

}  // namespace sim
