#pragma once
// The calibration light of the simulated Dasku head and the sensor it falls
// on: a model of the frame pixels, chosen per fixture, beside the readout
// pattern the road tests use.
//
// While register 1554 reads 1, the light level is register 1552's low 10
// bits (0 otherwise). Each conversion of the readout page the head runs at a
// start becomes
//   dark offset + exposure (ms) x level x scale x G(DAC) x sum of spot(cell)
// over the sensor cells it summed (rows and pixels of a binned pixel;
// ScanRun::sources), rounded and cut to 0..65535. The dark offset is the
// output's bias: once per conversion, binned or not. spot is 1 inside one
// square (128 x 128 by default, placed on the 32-pixel grid of the region
// search) and `background` elsewhere on the image area; pre- and post-dummy
// cells get no light. DAC is register 0x602 (low 12 bits) when the frame
// starts and G the fixture's gain curve of the ADC speed in register 80,
// interpolated between its points. No noise unless the fixture asks for a
// seeded one.
#include <cstdint>
#include <vector>

#include "sim/camera_head.h"
#include "sim/dasku_head.h"

namespace sim {

namespace dasku_light {
// Registers the light model reads when a frame starts.
inline constexpr uint32_t kRegLightLevel = 1552;
inline constexpr uint32_t kRegLightSwitch = 1554;
inline constexpr uint32_t kRegAdcRate = 80;
inline constexpr uint32_t kRegCameraControl = 0x600;  // bit 0x8: the EM port
inline constexpr uint32_t kRegEmgainDac = 0x602;
}  // namespace dasku_light

// A gain curve of one ADC speed: the register-80 word that selects it
// (divider | 0x800 for the MHz group; its flag bits 0x8 and 0x1000 are not
// compared) and its (DAC, gain) points in rising DAC order.
struct DaskuSpeedCurve {
  uint16_t rate_word = 0;
  dasku_images::EmgainCurve gain;
};

// Rows are counted along the vertical shifts, columns along the serial
// register (the readout page's H_EN lines and their pixels).
struct DaskuLight {
  double dark_offset = 500.0;       // counts per conversion
  double scale = 1.0 / 640.0;       // counts per ms of exposure and light level, at gain 1
  double background = 0.1;          // light outside the spot, relative to it
  uint32_t spot_row = 0;            // the spot's first sensor row and column
  uint32_t spot_column = 0;
  uint32_t spot_size = 128;
  // The image area and the shifts before it: rows shifted before sensor row
  // 0 reaches the serial register, pixels shifted before sensor column 0
  // reaches the output (the chip's pre-dummies).
  uint32_t rows = 0, columns = 0;
  uint32_t row_origin = 0, column_origin = 0;
  // Lines the EM register holds back on the EM port (camera control word
  // bit 0x8): each line read there carries the rows of the line program
  // that many H_ENs earlier.
  uint32_t em_lag = 1;
  // The curves by ADC speed; a speed not named uses the first one.
  std::vector<DaskuSpeedCurve> curves;
  // Noise: each conversion moves by up to +-noise counts, from a generator
  // seeded with `seed` at the first frame (0: none).
  uint32_t noise = 0;
  uint32_t seed = 1;
};

// The register-80 words of the ADC speeds the fixtures name.
inline constexpr uint16_t kRateWord1MHz = 0x800 | 16;
inline constexpr uint16_t kRateWord5MHz = 0x800 | 80;
inline constexpr uint16_t kRateWord10MHz = 0x800 | 160;
inline constexpr uint16_t kRateWord20MHz = 0x800 | 320;

// G at a DAC value: linear between the curve's points, the end points'
// gains outside them (1 for an empty curve).
double Gain_at(const dasku_images::EmgainCurve& curve, uint32_t dac);

// What the light model reads of the head when a frame starts.
struct LightState {
  double exposure_ms = 0;
  uint32_t level = 0;      // 0: light off
  uint32_t dac = 0;        // register 0x602
  uint16_t rate_word = 0;  // register 80
  bool em_port = false;
};
// The pixels of one run (a run without ScanRun::sources gives its
// conversions unchanged).
std::vector<uint16_t> Light_frame(const DaskuLight& light, const ScanRun& run, const LightState& state,
                                  uint32_t* noise_state);

// A Dasku profile whose frames are made under the light.
HeadProfile With_light(HeadProfile profile, DaskuLight light);

namespace dasku_light {
// Sensors of the fixtures: 1024 x 1024 (chip 136 on type 28, 157 on type
// 35), 512 x 512 (chip 135, either type) and 1600 x 200 (chip 151, type 28:
// 1600 rows of 200 columns as the head shifts them).
inline constexpr uint16_t kChip1024 = 136;
inline constexpr uint16_t kChip1024Hs = 157;
inline constexpr uint16_t kChip512 = 135;
inline constexpr uint16_t kChip1600 = 151;
// The image area and pre-dummies of those chips into the light (false for
// another chip).
bool Place_sensor(uint16_t chip, DaskuLight* light);

// A curve rising exponentially from gain 1 at DAC 0 to `top` at DAC `at`,
// sampled every 50 DAC values (and at `at` itself), going on at the same
// rate to DAC 4095.
dasku_images::EmgainCurve Exponential_curve(uint16_t at, double top);
// Gain 1000 at DAC 2600 as the calibration measures it: exponential to 200
// at DAC 2480, then straight to 1001 at 2600 (the head exposes 100 and 50 ms
// 0.06 % short, in 100 ns steps of a 10-bit mantissa), 987 at DAC 2598.
dasku_images::EmgainCurve Curve_to_1000();
// Gain 150 at DAC 4095: the sweep passes all 4096 entries without reaching 1000.
dasku_images::EmgainCurve Curve_never_1000();
// Gain 1000 at DAC 3000 (a second EM speed, slower rise).
dasku_images::EmgainCurve Curve_to_1000_late();

// The standard light on a chip: dark offset 500, 1/640 counts per ms and
// level (at level 320 and 10000 ms: 5000 counts, mean 5500; at 100 ms at
// least 550), background 0.1, the spot at (row, column), every speed on
// `curve`.
DaskuLight Standard(uint16_t chip, uint32_t spot_row, uint32_t spot_column, dasku_images::EmgainCurve curve);
// Light so strong that every exposure down to 1 ms saturates the spot.
DaskuLight Saturating(uint16_t chip, uint32_t spot_row, uint32_t spot_column);
// No light reaches the sensor and the offset is 50: every mean is below 100.
DaskuLight Darkness(uint16_t chip);
}  // namespace dasku_light

}  // namespace sim
