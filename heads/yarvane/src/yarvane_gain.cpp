// The EM sensors' gain path: the conversion laws of the EM DAC and the
// intensifier DAC (pure, clamped), the EM constants of the current rate,
// the EM-gain and single-gain CSC updates and "@@Yarvane3_SigleGain.txt".
#include <cmath>
#include <cstdio>

#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "yarvane/yarvane.h"

using O = Controller_object;

namespace {
// The lowest DAC value is 1, not 0; the formulas below also fall back to 1 for input they cannot
// use.
constexpr double kDacMin = 1.0, kDacMax = 4095.0;
constexpr int32_t kListingWidth = 70;

// A formula result as a DAC: clamped while still a double, so no value
// wraps when narrowed; a value that is not a number is 1.
int32_t Clamp_dac(double v) {
  // A NaN compares false with both limits and would reach the integer conversion, so it needs its
  // own test. Otherwise 5000.0 gives 4095 and 1.9 gives 1.
  if (std::isnan(v) || v < kDacMin) return 1;
  if (v > kDacMax) return 4095;
  return static_cast<int32_t>(std::trunc(v));
}
}  // namespace

int32_t Em_dac_from_gain_Yarvane(int16_t law, double gain, double magnitude, double offset) {
  double v;
  if (law == 1) {
    // Law 1 adds the offset to the DAC. The constant just below 1 keeps the logarithm defined at
    // gain 1: with magnitude 200 and offset 2500, log(0.00001) * 200 + 2500 is about 197.4, so the
    // DAC is 197.
    const double a = gain - 0.99999;
    // Written as a negated comparison so that a NaN is turned away as well.
    if (!(a > 0.0)) return 1;
    v = std::log(a) * magnitude + offset;
  } else {
    // Here the offset is taken from the gain, not added to the DAC, so constants for one law do
    // not fit the other.
    const double a = gain - offset;
    if (!(a > 0.0)) return 1;
    const double base = std::log(a) + 0.999945;
    // A negative base with a fractional exponent would give NaN. The 0.5 in the next step rounds
    // to the nearest DAC value once the fraction is cut.
    if (!(base >= 0.0)) return 1;
    v = std::pow(base, 0.455) * magnitude + 0.5;
  }
  return Clamp_dac(std::trunc(v));
}

int32_t Iit_dac_from_gain_Yarvane(double gain, double maximum) {
  if (!(gain > 0.0) || !(maximum > 0.0)) return 1;
  const double denominator = std::log(maximum);
  // A maximum of 1 or less has no positive logarithm, so the division is avoided and 1 returned.
  if (!(denominator > 0.0)) return 1;
  // A logarithmic share of the full range: gain 10 of maximum 100 is half, 2047.5, cut to 2047.
  // Gain 1 gives 0, which the clamp lifts to 1, and gains above the maximum stay at 4095.
  return Clamp_dac(std::trunc(std::log(gain) / denominator * 4095.0));
}

void Get_em_constants_Yarvane(O* o, double* magnitude, double* offset) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) {
    *magnitude = kEmDefaultMagnitude;
    *offset = kEmDefaultOffset;
    return;
  }
  // Only version 3 of the constants has a point for each rate; other versions use point 0.
  int32_t i = 0;
  if (x->em_constants_version == 3) {
    i = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
    // A rate outside the list, or past the fourth point, uses point 0.
    if (i < 0 || i >= kEmPoints) i = 0;
  }
  *magnitude = x->em_magnitude[i];
  *offset = x->em_offset[i];
}

int32_t Write_em_dac_Yarvane(int32_t value, Physical_port* port) {
  // This is the same register that Write_cshtamp_dac_Yarvane writes, so the later of the two calls
  // decides its content.
  return Write_camera_register(kRegYvCshtamp, static_cast<uint32_t>(value) & 0xFFF, port);
}

int32_t Update_emgain_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (c == nullptr) return 0;
  int32_t dac = c->em_gain;
  // In raw mode em_gain already is the DAC value and skips the conversion. Without an extension
  // record the gain is converted with law 1 and the default constants.
  if (x == nullptr || x->raw_em_dac == 0) {
    // Gains above 1000 count as 1, the same limit that is applied when raw mode is switched off.
    const double gain = c->em_gain > 1000 ? 1.0 : static_cast<double>(c->em_gain);
    double m = 0, off = 0;
    Get_em_constants_Yarvane(o, &m, &off);
    dac = Em_dac_from_gain_Yarvane(x != nullptr ? x->em_gain_law : 1, gain, m, off);
  }
  return Write_em_dac_Yarvane(dac, Head_port(o));
}

Single_gain_split Split_single_gain_Yarvane(double gain, double split_ratio, double maximum) {
  Single_gain_split s{};
  // The two exponents add up to 1, so the product of both gains is the single gain again. Gain 100
  // with ratio 0.5 and maximum 10000 gives 10 and 10, with a highest intensifier gain of 100.
  s.em_gain = std::pow(gain, split_ratio);
  s.iit_gain = std::pow(gain, 1.0 - split_ratio);
  s.max_iit_gain = std::pow(maximum, 1.0 - split_ratio);
  return s;
}

int32_t Update_single_gain_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (c == nullptr || x == nullptr) return 0;
  const Single_gain_split s = Split_single_gain_Yarvane(c->single_gain, c->split_ratio, c->max_single_gain);
  double m = 0, off = 0;
  Get_em_constants_Yarvane(o, &m, &off);
  const int32_t em_dac = Em_dac_from_gain_Yarvane(x->em_gain_law, s.em_gain, m, off);
  // The maximum is split with the same ratio as the gain, so the full single gain reaches the top
  // of the intensifier DAC.
  const int32_t iit_dac = Iit_dac_from_gain_Yarvane(s.iit_gain, s.max_iit_gain);
  Write_em_dac_Yarvane(em_dac, Head_port(o));  // only the intensifier write decides
  const int32_t result = Write_gpm_iit_dac_Yarvane(x->gpm_enabled, iit_dac, Head_port(o));
  const Diag_block* d = Get_diag_block(o);
  // The report follows both writes and does not affect the result.
  if (d != nullptr && d->gain_ctrl != 0) Dump_single_gain_Yarvane(o, s, em_dac, iit_dac);
  return result;
}

void Dump_single_gain_Yarvane(O* o, const Single_gain_split& s, int32_t em_dac, int32_t iit_dac) {
  static const char kName[] = "@@Yarvane3_SigleGain.txt";
  const Yarvane_csc_record* c = Yarvane_csc(o);
  // Tested before the file is opened, so a missing record leaves an earlier report alone.
  if (c == nullptr) return;
  FILE* f = Open_app_file(kName, "w");
  if (f == nullptr) return;
  double m = 0, off = 0;
  // The constants are fetched again because only the finished DAC values are passed in; they must
  // come from the same rate for the listing to agree with em_dac.
  Get_em_constants_Yarvane(o, &m, &off);
  const int32_t w = kListingWidth;
  Write_report_header(f, kName, w, 0);
  std::fprintf(f, "  Split Single GAIN into EM and IIT Gains\n");
  Write_rule_line(f, '-', w, 0, 0, 1);
  std::fprintf(f, "      MAX Gain = %6.0f              (#define)\n", c->max_single_gain);
  std::fprintf(f, "   Split Ratio = %10.3f          (NVRAM)\n", c->split_ratio);
  std::fprintf(f, "   Single Gain = %6d              (***** via ExpSetup dialog)\n\n", c->single_gain);
  std::fprintf(f, ">>>    EM Gain = %15.8f     (= GAIN ^ SR)\n", s.em_gain);
  std::fprintf(f, ">>>   IIT Gain = %15.8f     (= GAIN ^ (1-SR))\n", s.iit_gain);
  Write_rule_line(f, '=', w, 0, 1, 1);
  std::fprintf(f, "  EM DAC       = log( EM_Gain - 0.99999 ) * Mag + Offset\n");
  Write_rule_line(f, '-', w, 0, 0, 1);
  std::fprintf(f, "     Magnitude = %15.8f     (NVRAM)\n", m);
  // Printed without decimals, so a fractional offset appears rounded here although the calculation
  // uses it in full.
  std::fprintf(f, "        Offset = %6.0f              (NVRAM)\n", off);
  std::fprintf(f, "       EM_Gain = %15.8f     (Calc'ed above)\n\n", s.em_gain);
  std::fprintf(f, ">>>     EM DAC = %6d              (Calc)\n", em_dac);
  Write_rule_line(f, '=', w, 0, 1, 1);
  std::fprintf(f, "  IIT DAC      = log( IIT_Gain ) / log( MAX_IIT_Gain ) * 4095\n");
  Write_rule_line(f, '-', w, 0, 0, 1);
  std::fprintf(f, "  MAX_IIT_Gain = %15.8f     (= MaxGAIN ^ (1-SR))\n", s.max_iit_gain);
  std::fprintf(f, "      IIT_Gain = %15.8f     (Calc'ed above)\n\n", s.iit_gain);
  std::fprintf(f, ">>>    IIT DAC = %6d              (Calc above)\n", iit_dac);
  Write_rule_line(f, '=', w, 0, 1, 1);
  std::fclose(f);
}
