// Readout programs of the Yarvane head: the readout and clean page builders
// (two-halves readout over mirror-symmetric regions, the DIF double image,
// the pixel-bias-correction rows), the family's H_EN and shift emitters, the
// loop permission, the pixel time of a column span and the scan-word
// mnemonics. The pieces are the scan generator's; this file orders them.
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "scan/scan_page.h"
#include "scan/superroi.h"
#include "yarvane/yarvane.h"

using O = Controller_object;

namespace {
constexpr double kState = 0.0125;  // microseconds per intrapixel state
constexpr int32_t kSlotIxvImg = 1, kSlotIxvEnHz = 4, kSlotIxvEofrm = 13, kSlotIxhSkip = 15, kSlotIxhEoln = 27;
constexpr int32_t kSlotNormal = 16, kSlotBeginGroup = 17, kSlotGroup = 18, kSlotEndGroup = 19;

constexpr int kPByteHorizontalBinning = 236, kPByteVerticalBinning = 237, kPByteNoLineStart = 238;
constexpr int kPBytePbcEnable = 245, kPByteColumnGroupRule = 288, kPByteModeFourClear = 289, kPByteNoLoops = 352;
constexpr int kPHalfLineGroup = 134, kPHalfShiftRoutine = 184;
constexpr int32_t kFpgaRevisionWithLoops = 514;
constexpr int32_t kSlowDummyChunk = 8191;
constexpr int32_t kDifPasses = 2;
constexpr int32_t kNormalPort = 4;
constexpr uint32_t kCscDacAndFos = kYvCscDac | kYvCscFos;

// Microseconds per binned pixel by its intrapixel states.
double Pixel_us(int32_t sensor, double normal_states, double s) {
  if (normal_states > 159) return 1.0375;
  if (s > 64) return 0.825;
  if (s > 48) return 0.625;
  if (s > 32) return 0.425;
  if (s > 16) return 0.225;
  if (s > 12) return 0.175;
  if (Is_em_sensor_Yarvane(sensor)) return s > 6 ? 0.1 : 0.0625;
  if (s > 8) return 0.125;
  return s > 6 ? 0.1 : 0.0625;
}

bool Pre_vs_sensor(const O* o) { return o->sensor_type == 111 || o->sensor_type == 177; }

void Set_half(O* o, int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }

int32_t Readout_port(O* o) {
  int32_t port = 0;
  call_slot<int32_t>(o, kGetLongParam, int32_t{228}, &port);
  return port;
}

bool Dg_flags_set(O* o) {
  const Scan_page_settings* s = Scan_settings(o);
  return s->dg_flags[0] != 0 && s->dg_flags[1] != 0;
}

// The active columns and the post-dummy columns, halved and cleared while
// each line is read as two halves through the two outputs.
struct Half_width {
  O* o;
  int32_t columns, postdummy;
  bool active;
  Half_width(O* obj, bool halves)
      : o(obj), columns(obj->sensor_columns), postdummy(obj->col_postdummy), active(halves) {
    if (!active) return;
    o->sensor_columns = columns / 2;
    o->col_postdummy = 0;
  }
  ~Half_width() {
    if (!active) return;
    o->sensor_columns = columns;
    o->col_postdummy = postdummy;
  }
  Half_width(const Half_width&) = delete;
  Half_width& operator=(const Half_width&) = delete;
};

// The PBC usage of the shared pieces follows the family's PBC switch
// (private byte 245) for the build.
struct Pbc_usage_of_build {
  O* o;
  int32_t saved;
  explicit Pbc_usage_of_build(O* obj) : o(obj), saved(Scan_settings(obj)->pbc_usage) {
    Scan_settings(o)->pbc_usage = get_private_byte(o, kPBytePbcEnable) == 1 ? 1 : 0;
  }
  ~Pbc_usage_of_build() { Scan_settings(o)->pbc_usage = saved; }
  Pbc_usage_of_build(const Pbc_usage_of_build&) = delete;
  Pbc_usage_of_build& operator=(const Pbc_usage_of_build&) = delete;
};

// Words of n slow dummy shifts in chunks of at most 8191 (loops allowed).
int32_t Emit_slow_dummies(O* o, Scan_cursor vc, int32_t n) {
  int32_t words = 0;
  for (int32_t left = n; left > 0; left -= kSlowDummyChunk)
    words += Emit_vertical_shifts(o, vc, left < kSlowDummyChunk ? left : kSlowDummyChunk, kVtSlwDmy, true, false);
  return words;
}

// The DIF lead-in that the page can take: the slow dummy count n (0 when t
// is not above 0). False when a time is not a number or the slow dummies
// would not fit the vertical page.
struct Dif_plan {
  bool ok;
  bool slow;   // t > 0
  int32_t n;   // slow dummy shifts
};
Dif_plan Plan_dif(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  const double t = Compute_dif_slow_delay_Yarvane(o);
  if (!std::isfinite(x->dif_times[0]) || !std::isfinite(x->dif_times[1]) || !std::isfinite(x->phosphor_decay_us) ||
      !std::isfinite(t))
    return {false, false, 0};
  if (!(t > 0)) return {true, false, 0};
  const double n = std::ceil(t) + x->diag353_value;
  const int32_t limit = Readout_vertical_limit(o);
  // Every chunk takes at least one word: more chunks than the page holds
  // cannot fit (and the count stays within 32 bits).
  if (n > static_cast<double>(limit) * kSlowDummyChunk) return {false, true, 0};
  const int32_t count = static_cast<int32_t>(n);
  if (Emit_slow_dummies(o, nullptr, count) > limit) return {false, true, 0};
  return {true, true, count};
}

// The sensor constant of the readout-time correction (ms).
double Readout_time_constant(int32_t sensor) {
  switch (sensor) {
    case 32: return 0.0035;
    case 102: case 111: case 135: case 136: case 141: case 159: case 170: case 176: case 177: return 0.00025;
    default: return 0.0;
  }
}

// The pixel times of every span of the walk (ms).
double Band_walk_time(O* o, const Superroi_node* first) {
  double sum = 0.0;
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band)
    for (const Superroi_node* span = band->spans; span != nullptr; span = span->spans)
      sum += Get_span_pixel_time_Yarvane(o, span->end - span->start + 1, span->group, 0);
  return sum;
}

// A discard line: H_EN and L skipped pixels with the line end.
void Discard_line(O* o, Scan_cursor hc, Scan_cursor vc, int32_t line, int32_t* H, int32_t* V) {
  *V += Emit_h_en(o, vc);
  *H += Build_pixel_run(o, hc, line, 1, kHzSkip, true, true);
}

int32_t Column_group(const O* o, const Superroi_node* band) {
  if (get_private_byte(o, kPByteColumnGroupRule) == 0 || band->spans == nullptr) return 1;
  return band->spans->group > 0 ? band->spans->group : 1;
}

}  // namespace

// ---- Shift patterns and emitters ---------------------------------------------------------------

void Get_shift_patterns_Yarvane(O* o, int32_t scan_kind, uint16_t* p, uint16_t* k) {
  uint16_t shift = kVsS, lead = kVsIS;
  switch (o->sensor_type) {
    case 32: case 143: shift = kVsI, lead = kVsS; break;
    case 102: case 111: case 141: case 142: case 170: case 177: shift = kVsIS; break;
    case 135: case 136: case 159: case 176:
      shift = (scan_kind == kScanReadout || scan_kind == kScanExpoClean) && o->sensorMode == 2 ? kVsS : kVsIS;
      break;
    default: break;
  }
  if (p != nullptr) *p = shift;
  if (k != nullptr) *k = lead;
}

int32_t Emit_h_en_Yarvane(O* o, uint16_t** c) {
  const Yarvane_csc_record* r = Yarvane_csc(o);
  if (r == nullptr || r->diag_option13 == 0) return Emit_scan_word(c, kSwHEn);
  return Emit_scan_word(c, kVsIdle) + Emit_scan_word(c, kSwHEn) + Emit_scan_word(c, kVsIdle);
}

int32_t Emit_vertical_shifts_Yarvane(O* o, uint16_t** c, int32_t n, uint16_t pattern, bool loops, bool add_h_en) {
  if (n <= 0) return 0;
  int32_t words = 0;
  const bool pre_vs = Pre_vs_sensor(o);
  if (loops && n > 3) {
    // The sensors with the pre-shift routine run it once as the loop mark,
    // so the loop body runs n times.
    words += pre_vs ? Emit_vertical_loop_mark(c, kVsPreVs) + Emit_vertical_loop_exec(c, pattern, n)
                    : Emit_vertical_loop_mark(c, pattern) + Emit_vertical_loop_exec(c, pattern, n - 1);
  } else {
    if (pre_vs) words += Emit_scan_word(c, kVsPreVs);
    for (int32_t i = 0; i < n; ++i) words += Emit_scan_word(c, pattern);
  }
  if (add_h_en) words += Emit_h_en_Yarvane(o, c);
  return words;
}

int32_t Use_scan_loops_Yarvane(O* o, int32_t scan_kind) {
  if (scan_kind != kScanReadout) return 0;
  if (get_private_byte(o, kPByteNoLoops) != 0) return 0;
  return private_block(o)->fpga_revision >= kFpgaRevisionWithLoops ? 1 : 0;
}

// ---- Span pixel time -------------------------------------------------------------------------

double Get_span_pixel_time_Yarvane(O* o, int32_t pixels, int32_t group, int32_t steps) {
  const double* t = reinterpret_cast<const double*>(private_block(o)->intrapixel_times);
  double ms = steps * 0.025;
  if (pixels > 0 && group > 0) {
    // The times are whole states: rounding keeps 6 states from reading as 6.0000001.
    const double normal = std::round(t[kSlotNormal] / kState);
    const double s = group == 1 ? normal
                                : std::round(((group - 2) * t[kSlotGroup] + t[kSlotBeginGroup] + t[kSlotEndGroup]) / kState);
    ms += (pixels / group) * Pixel_us(o->sensor_type, normal, s);
  }
  return ms * 0.001;
}

// ---- Two halves and DIF ------------------------------------------------------------------------

bool Fold_symmetric_regions_Yarvane(O* o, Superroi_node* first) {
  const int32_t w = o->sensor_columns;
  std::vector<Superroi_node*> spans;
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
    spans.clear();
    for (Superroi_node* s = band->spans; s != nullptr; s = s->spans) spans.push_back(s);
    const size_t n = spans.size();
    if (n == 0) return false;
    for (size_t k = 0; k < n / 2; ++k) {
      const Superroi_node* l = spans[k];
      const Superroi_node* r = spans[n - 1 - k];
      if (l->start - 1 != w - r->end || l->end - 1 != w - r->start || l->group != r->group) return false;
    }
    if (n % 2 == 1 && spans[n / 2]->start - 1 != w - spans[n / 2]->end) return false;
  }
  // Each band keeps its left half: the spans left of the centre and the
  // middle span up to the centre column.
  for (Superroi_node* band = first; band != nullptr; band = band->next_band) {
    spans.clear();
    for (Superroi_node* s = band->spans; s != nullptr; s = s->spans) spans.push_back(s);
    const size_t n = spans.size();
    const size_t keep = n / 2 + n % 2;
    if (n % 2 == 1) spans[n / 2]->end = static_cast<int16_t>(w / 2);
    Superroi_node* dropped = spans[keep - 1]->spans;
    spans[keep - 1]->spans = nullptr;
    Free_superroi(dropped);
  }
  return true;
}

double Compute_dif_slow_delay_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0.0;
  const double g = x->phosphor_decay_us > 0.015 ? x->phosphor_decay_us : 0.015;
  double a = 0.0, b = 0.0;
  Read_dif_delay_width_Yarvane(o, &a, &b);
  const double t = a + b + g - 74.5;
  x->dif_times[0] = a;
  x->dif_times[1] = b;
  x->dif_times[2] = g;
  x->dif_times[3] = t;
  return t;
}

// ---- PBC rows ----------------------------------------------------------------------------------

void Build_pbc_row_Yarvane(O* o, Scan_cursor hc, Scan_cursor vc, uint16_t p, int32_t line, int32_t* hw, int32_t* vw) {
  *vw += Emit_vertical_shifts(o, vc, 1, p, false, true);
  *hw += Build_pbc_block(o, hc, line + private_block(o)->pbc_counts[2], true);
}

void Build_dg_pbc_row_Yarvane(O* o, Scan_cursor hc, Scan_cursor vc, uint16_t d, uint16_t e, int32_t line, int32_t* hw,
                              int32_t* vw) {
  *vw += Emit_vertical_shifts(o, vc, 1, d, false, false) + Emit_scan_word(vc, e) + Emit_h_en(o, vc);
  *hw += Build_pbc_block(o, hc, line + private_block(o)->pbc_counts[2], true);
}

void Build_dg_row_loop_Yarvane(O* o, Scan_cursor hc, Scan_cursor vc, uint16_t d, uint16_t e, int32_t rows,
                               int32_t line, int32_t* hw, int32_t* vw) {
  if (rows <= 0) return;
  if (rows > 1) *vw += Emit_vertical_loop_mark(vc, kVtDummy);
  Discard_line(o, hc, vc, line, hw, vw);
  *vw += Emit_vertical_shifts(o, vc, 1, d, false, false) + Emit_scan_word(vc, e);
  if (rows > 1) *vw += Emit_vertical_loop_exec(vc, kVtDummy, rows);
}

// ---- Readout page ------------------------------------------------------------------------------

int32_t Build_readout_scan_Yarvane(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (Yarvane_csc(o) == nullptr || x == nullptr) return 0;
  // 1.
  int32_t band_count = 0;
  Superroi_node* first = Build_region_bands(o, &band_count);
  if (first == nullptr) return 0;
  const int32_t m = o->sensorMode;
  const bool dif = m == 8;
  // The DIF lead-in is checked before anything is written or changed.
  Dif_plan plan{true, false, 0};
  if (dif) {
    plan = Plan_dif(o);
    if (!plan.ok) {
      Free_superroi(first);
      return 0;
    }
  }
  // 2.
  const bool halves = x->setup_flag == 0 && Fold_symmetric_regions_Yarvane(o, first);
  const uint8_t halves_byte = halves ? 2 : 1;
  if (x->readout_halves != halves_byte) {
    x->readout_halves = halves_byte;
    x->ext_update_mask |= kYvExtCamCtrl;
  }
  const Half_width half_width(o, halves);
  const Pbc_usage_of_build pbc_usage(o);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Page_cursor_of(hp), vc = Page_cursor_of(vp);
  // 3.
  const uint8_t hbin_before = get_private_byte(o, kPByteHorizontalBinning);
  set_private_byte(o, kPByteHorizontalBinning, 0);
  set_private_byte(o, kPByteVerticalBinning, 0);
  Find_roi_binning(o, first, 1);
  const int32_t port = Readout_port(o);
  Scan_settings(o)->readout_mode = port;
  uint16_t p = 0, k = 0;
  Get_shift_patterns_Yarvane(o, kScanReadout, &p, &k);
  Set_half(o, kPHalfShiftRoutine, static_cast<int16_t>(p == kVsI ? 1 : p == kVsS ? 2 : 3));
  const uint16_t d = Get_dg_shift_pattern(p), e = Get_dg_end_pattern(o);
  // 4.
  int32_t s = o->row_predummy + first->start - 1;
  const int32_t line = o->sensor_columns + o->col_predummy + o->col_postdummy;
  int32_t H = 0, V = 0;
  // 5.
  if (m == 3) V += Build_kinetics_shifts(o, vc, k, o->acqmode_next == 22 ? kSwSyncExp : kSwScanExp);
  // 6.
  if (dif) {
    if (x->diag301_option3 != 0) V += Emit_scan_word(vc, kVCShut);
    x->dif_slow_dummies = plan.n;
    if (plan.slow) V += Emit_slow_dummies(o, vc, plan.n);
    V += Emit_scan_word(vc, kVsDifIs1) + Emit_scan_word(vc, kSwScanExp) + Emit_scan_word(vc, kVsDifIs2) +
         Emit_scan_word(vc, kVsDifIs3);
  }
  // 7.
  V += Emit_scan_word(vc, kSwExsqDn);
  if (m != 3) V += Emit_scan_word(vc, kVsSetup);
  // 8.
  if (m == 2) {
    Build_ft_shift_block(o, hc, vc, k, true, 3, 15, 40, &H, &V);
  } else if (m == 4) {
    V += Emit_scan_word(vc, k);
    if (get_private_byte(o, kPByteModeFourClear) != 0) V += Emit_scan_word(vc, kSwBusyClear);
  }
  // 9: the pixel-bias-correction row of the FRAME scheme.
  if (private_block(o)->pbc_mode == 2 && get_private_byte(o, kPBytePbcEnable) == 1) {
    const bool dg_rows = port == kNormalPort && Dg_flags_set(o);
    if (s <= 0) {
      Build_pbc_frame_line(o, hc, &H, vc, &V);
    } else {
      const int32_t r = x->diag301_value12;
      if (r > 0 && s > r) {
        if (dg_rows) Build_dg_row_loop_Yarvane(o, hc, vc, d, e, r, line, &H, &V);
        else Build_row_shift_block(o, hc, vc, p, r, line, 1, &H, &V);
        s -= r;
      }
      Set_half(o, kPHalfLineGroup, static_cast<int16_t>(Column_group(o, first)));
      if (dg_rows) Build_dg_pbc_row_Yarvane(o, hc, vc, d, e, line, &H, &V);
      else Build_pbc_row_Yarvane(o, hc, vc, p, line, &H, &V);
      s -= 1;
    }
  }
  // 10: the start of the first image.
  const uint16_t* h_image = hp;
  const uint16_t* v_image = vp;
  const int32_t h_image_at = H, v_image_at = V;
  // 11: the passes.
  const int32_t passes = dif ? kDifPasses : 1;
  int32_t longest = 0, first_rows = 0, last_rows = 0;
  double walk_ms = 0.0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    if (pass > 0) {
      if (x->dif_no_eodff == 0) V += Emit_scan_word(vc, kEodff);
      V += Emit_scan_word(vc, k);
    }
    if (s == 0) {
      if (get_private_byte(o, kPByteNoLineStart) == 0) Discard_line(o, hc, vc, line, &H, &V);
    } else if (s > 0) {
      Build_row_shift_block(o, hc, vc, p, s, line, 1, &H, &V);
    }
    Superroi_scan_result r{};
    // The leading rows above took the rows above the first band.
    Build_superroi_scan(o, hc, vc, first, p, &r);
    H += r.h_words;
    V += r.v_words;
    walk_ms += Band_walk_time(o, first);
    // The walk leaves one row fewer below the last band on the EM port.
    if (r.rows_below > 0) Build_row_shift_block(o, hc, vc, p, r.rows_below, line, 1, &H, &V);
    if (r.longest_line > longest) longest = r.longest_line;
    if (pass == 0) first_rows = r.binned_rows;
    last_rows = r.binned_rows;
    if (dif && pass == 0 && hc != nullptr && vc != nullptr)
      Write_tg_scan_time_Yarvane(o, Compute_scan_page_time(o, h_image, H - h_image_at, v_image, V - v_image_at));
  }
  // 12.
  private_block(o)->readout_time_extra = Readout_time_constant(o->sensor_type) + walk_ms;
  // 13.
  V += Emit_scan_word(vc, kSwEnd);
  Free_superroi(first);
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  // 14.
  o->image_width = o->image_width2 = longest * (halves ? 2 : 1);
  o->image_height = o->image_height2 = dif && x->dif_no_eodff != 0 ? last_rows : first_rows;
  // 15: the gain/offset rows follow the horizontal binning.
  if (get_private_byte(o, kPByteHorizontalBinning) != hbin_before) {
    o->Hw_update_mask |= kHwAdcOffset;
    if (private_block(o)->add_csc_updates != nullptr) private_block(o)->add_csc_updates(o, kCscDacAndFos);
  }
  // 16: the width comes back with half_width.
  return 1;
}

// ---- Clean pages -------------------------------------------------------------------------------

int32_t Build_clean_scan_Yarvane(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  const Half_width half_width(o, x != nullptr && x->readout_halves == 2);
  const Pbc_usage_of_build pbc_usage(o);
  const int32_t kind = Get_scan_kind(o);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Page_cursor_of(hp), vc = Page_cursor_of(vp);
  uint16_t p = 0, k = 0;
  Get_shift_patterns_Yarvane(o, kind, &p, &k);
  const int32_t line = o->sensor_columns + o->col_predummy + o->col_postdummy;
  const double image = Intrapixel_slot_time(o, kSlotIxvImg);
  const double skip = Intrapixel_slot_time(o, kSlotIxhSkip);
  // A skip time of 0 (or not a number) cannot divide: one pixel.
  const bool skip_usable = skip > 0.0 && std::isfinite(skip);
  int32_t rows = 0, pixels = 0;
  switch (kind) {
    case kScanContClean:
      rows = 1;
      pixels = line;
      if (o->sensorMode == 8) {
        const double dt = image + Intrapixel_slot_time(o, kSlotIxvEnHz) + Intrapixel_slot_time(o, kSlotIxvEofrm) +
                          Intrapixel_slot_time(o, kSlotIxhEoln);
        pixels = dt < 10.0 && skip_usable ? static_cast<int32_t>(std::lround((10.0 - dt) / skip)) : 1;
      }
      break;
    case kScanExpoClean: {
      const bool fits = skip_usable && image >= skip;
      pixels = fits ? static_cast<int32_t>(std::trunc(image / skip)) - 1 : 1;
      rows = image >= skip && pixels >= 1 ? 1 : 0;
      break;
    }
    default:
      rows = o->param98;
      pixels = line;
      break;
  }
  int32_t H = 0, V = 0;
  if (kind == kScanExpoClean) {
    V += Emit_h_en(o, vc) + Emit_vertical_shifts(o, vc, rows, p, true, false);
    H += Emit_scan_word(hc, kSwBusyClear) + Build_pixel_run(o, hc, pixels, 1, kHzSkip, true, true);
  } else {
    if (o->sensorMode == 4) V += Emit_scan_word(vc, k);
    Build_row_shift_block(o, hc, vc, p, rows, pixels, 1, &H, &V);
  }
  V += Emit_scan_word(vc, kSwEnd);
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  return 1;
}

// ---- Scan-word mnemonics -----------------------------------------------------------------------

namespace {
// H_EN and VS_IDLE take their rules from the word before them (below).
constexpr Scan_mnemonic kVertical[] = {
    {0xFF, "%s EXSQ_DN      ", false, false, false}, {0x80, "%s H_EN (%d)", false, false, true},
    {1, "%s VS_I         ", false, false, false},    {2, "%s VS_S         ", false, false, false},
    {3, "%s VS_IS        ", false, false, false},    {5, "%s VS_DIF_IS1   ", false, false, false},
    {6, "%s VS_DIF_IS2   ", false, false, false},    {7, "%s VS_DIF_IS3   ", false, false, false},
    {9, "%s VT_SLW_DMY   ", false, false, false},    {11, "%s VS_IDLE      ", false, false, false},
    {8, "%s V_C_SHUT     ", false, true, false},     {10, "%s EODFF        ", false, true, false},
    {12, "%s CLR_SR_DG    ", false, true, false},    {4, "%s VS_SETUP     ", false, true, false},
    {0x11, "%s VS_I_DG      ", false, false, false}, {0x12, "%s VS_S_DG      ", false, false, false},
    {0x13, "%s VS_IS_DG     ", false, false, false}, {13, "%s VS_PRE_VS    ", false, false, false},
};
constexpr Scan_mnemonic kHorizontal[] = {
    {1, "%s SKIP         "},    {2, "%s NORMAL       "},    {3, "%s B_GROUP      "},    {4, "%s GROUP        "},
    {5, "%s E_GROUP      "},    {0x11, "%s E_GROUP_SKIP "}, {6, "%s NRML_PBC     "},    {0x12, "%s NRML_PBC     "},
    {7, "%s NRML_E_PBC   "},    {0x13, "%s B_GRP_PBC    "}, {0x14, "%s GRP_PBC      "}, {0x15, "%s E_GRP_PBC    "},
    {0x17, "%s E_GRP_E_PBC  "}, {8, "%s FRAME_INFO   "},    {9, "%s PAD_DD       "},
};
constexpr Scan_mnemonics kVerticalTable = Scan_mnemonics_of("%s VT_DUMMY     ", kVertical, kScanVerticalFlags);
constexpr Scan_mnemonics kHorizontalTable = Scan_mnemonics_of("%s HZ_DUMMY     ", kHorizontal, kScanHorizontalFlags);

// The selector of the word printed last, by any camera of the library.
std::atomic<uint16_t> g_previous_selector{0};
}  // namespace

void Print_scan_word_Yarvane(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                             int32_t* line) {
  Scan_word_marks m;
  Print_scan_word_by_table(horizontal ? kHorizontalTable : kVerticalTable, word, text, size, &m, line);
  const uint16_t selector = word & kSwSelectorMask;
  const uint16_t previous = g_previous_selector.exchange(selector, std::memory_order_relaxed);
  if (!horizontal && word != 0) {
    // A VS_IDLE / H_EN / VS_IDLE block is set off as one: a rule before
    // the first VS_IDLE and after the second, none around its H_EN.
    if (selector == kSwHEn && previous != kVsIdle) m.blank_before = m.blank_after = true;
    if (selector == kVsIdle) (previous == kSwHEn ? m.blank_after : m.blank_before) = true;
  }
  Set_scan_word_flags(m, flags);
}
