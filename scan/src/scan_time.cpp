// Readout time of byte-code programs.
#include "scan/scan_time.h"

#include <algorithm>

#include "scan/bytecode.h"

namespace {
constexpr int kLevels = 4;

bool Is_start(uint8_t b) { return (b & 6) == kScanLoopStart; }
bool Is_end(uint8_t b) { return (b & 6) == kScanLoopEnd; }
}  // namespace

int32_t Compute_scan_time(int32_t controller_type, int32_t max_depth, const double* times, int32_t count,
                          const uint8_t* program, double* first_vseol_time, double* total_time) {
  auto fail = [&]() {
    if (first_vseol_time) *first_vseol_time = -1.0;
    if (total_time) *total_time = -1.0;
    return 0;
  };
  if (times == nullptr || program == nullptr || count < 0) return fail();
  const bool t18 = controller_type == 18;
  const double loop_start_min = 0.2;
  const double first_min = t18 ? 0.4 : 0.55;
  const double middle_min = t18 ? 0.2 : 0.35;
  double level[kLevels] = {0, 0, 0, 0};
  int cur = 0;
  double first_vseol = 0.0;
  bool vseol_seen = false, vseol_pending = false;
  bool in_group_run = false;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = program[i];
    const uint8_t code = b >> 4;
    int index = code | ((b & 1) << 4);
    if (code == 2 && !t18) {
      index = in_group_run ? 2 : 16;
      in_group_run = true;
    } else {
      in_group_run = false;
    }
    const double t = times[index];
    if (Is_start(b)) {
      level[cur] += std::max(t, loop_start_min);
      if (cur >= max_depth && cur > 0) {
        level[cur - 1] += level[cur];
        level[cur] = 0;
        --cur;
      }
      if (cur + 1 >= kLevels) return fail();
      ++cur;
      level[cur] = 0;
      if (code == (kPxVSEOL >> 4) && !vseol_seen) vseol_pending = true;
    } else if (Is_end(b)) {
      if (cur == 0 || i + 2 >= count) return fail();
      const int32_t n = program[i + 1] | (program[i + 2] << 8);
      i += 2;
      const double body = level[cur];
      level[cur] = 0;
      --cur;
      const double last_min = t18 ? 0.3 : (cur + 1 == 1 ? 0.4 : 0.55);
      double sum = std::max(t, first_min) + body;
      if (n - 1 > 0) sum += (std::max(t, middle_min) + body) * (n - 1);
      sum += std::max(t, last_min) + body;
      level[cur] += sum;
      if (vseol_pending) {
        first_vseol = level[cur];
        vseol_pending = false;
        vseol_seen = true;
      }
    } else {
      level[cur] += t;
      if (code == (kPxVSEOL >> 4) && !vseol_seen && !vseol_pending) {
        first_vseol = level[cur];
        vseol_seen = true;
      }
    }
    if (b == 0x78) break;
  }
  if (cur != 0) return fail();
  if (total_time) *total_time = level[0] / 1000.0;
  if (first_vseol_time) *first_vseol_time = first_vseol / 1000.0;
  return 1;
}

int32_t Sum_scan_program_time(int32_t count, int32_t max_depth, const double* times, const uint8_t* program,
                              double* total_time) {
  if (times == nullptr || program == nullptr || count < 0) return 0;
  double level[kLevels] = {0, 0, 0, 0};
  int cur = 0;
  bool in_group_run = false;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = program[i];
    const uint8_t code = b >> 4;
    int index = code;
    if (code == 2) {
      index = in_group_run ? 2 : (Is_end(b) ? 17 : 16);
      in_group_run = true;
    } else {
      in_group_run = false;
    }
    double t = times[index];
    if (Is_end(b)) t = std::max(t, 0.2);
    level[cur] += t;
    if (Is_start(b)) {
      if (cur >= max_depth && cur > 0) {
        level[cur - 1] += level[cur];
        level[cur] = 0;
        --cur;
      }
      if (cur + 1 >= kLevels) return 0;
      ++cur;
      level[cur] = 0;
    } else if (Is_end(b)) {
      if (cur == 0 || i + 2 >= count) return 0;
      const int32_t n = program[i + 1] | (program[i + 2] << 8);
      i += 2;
      const double body = level[cur];
      level[cur] = 0;
      --cur;
      level[cur] += (n + 1) * body;
    }
    if (b == 0x78) break;
  }
  if (cur != 0) return 0;
  if (total_time) *total_time = level[0] / 1000.0;
  return 1;
}

// ---- The FV131 table -------------------------------------------------------------------------
namespace {

// Microseconds per operation index 0..17 at 1000 kHz, by sensor family.
constexpr Scan_op_time_record Row(int16_t sensor, uint32_t khz, double normal, double skip, double group,
                                  double end_group, double eol, double flush, double vseol, double g16, double g17,
                                  double others) {
  Scan_op_time_record r{sensor, khz, {}};
  for (double& v : r.us) v = others;
  r.us[0] = normal;
  r.us[1] = skip;
  r.us[2] = group;
  r.us[3] = end_group;
  r.us[5] = eol;
  r.us[10] = flush;
  r.us[13] = vseol;
  r.us[16] = g16;
  r.us[17] = g17;
  return r;
}

constexpr Scan_op_time_record kTable[] = {
    Row(5, 1000, 1, 0.15, 0.15, 0.55, 12.95, 1, 0.15, 0.45, 0.4, 0.15),
    Row(5, 5000, 0.2, 0.2, 0.2, 0.2, 12.95, 0.2, 0.15, 0.2, 0.2, 0.2),
    Row(6, 1000, 1, 0.15, 0.15, 0.55, 12.95, 1, 0.15, 0.45, 0.4, 0.15),
    Row(6, 5000, 0.2, 0.2, 0.2, 0.2, 12.95, 0.2, 0.15, 0.2, 0.2, 0.2),
    Row(8, 1000, 1, 0.15, 0.15, 0.55, 48.95, 1, 0.15, 0.45, 0.4, 0.15),
    Row(8, 5000, 0.2, 0.2, 0.2, 0.2, 48.95, 0.2, 0.15, 0.2, 0.2, 0.2),
    Row(9, 1000, 1, 0.15, 0.15, 0.55, 48.95, 1, 0.15, 0.45, 0.4, 0.15),
    Row(9, 5000, 0.2, 0.2, 0.2, 0.2, 48.95, 0.2, 0.15, 0.2, 0.2, 0.2),
    Row(26, 1000, 1, 0.2, 0.2, 0.55, 3.55, 1, 2.75, 0.4, 0.4, 0.15),
    Row(26, 5000, 0.2, 0.2, 0.2, 0.2, 3.55, 0.2, 2.75, 0.2, 0.2, 0.2),
    Row(2, 1000, 1, 0.2, 0.2, 0.55, 3.55, 1, 2.75, 0.4, 0.4, 0.15),
    Row(2, 5000, 0.2, 0.2, 0.2, 0.2, 3.55, 0.2, 2.75, 0.2, 0.2, 0.2),
    Row(kScanTimeTableEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
};

}  // namespace

uint32_t Adc_frequency_khz(int32_t speed_code) {
  if (speed_code >= 1 && speed_code <= 6) return 100;
  switch (speed_code) {
    case 7: return 150;
    case 8: return 200;
    case 9: return 430;
    case 10: return 500;
    case 12: return 2000;
    case 13: return 5000;
    default: return 1000;
  }
}

const Scan_op_time_record* Find_scan_time_record(int32_t sensor, int32_t speed_code) {
  if (sensor == 94) sensor = 26;
  const uint32_t khz = Adc_frequency_khz(speed_code);
  const Scan_op_time_record* first = nullptr;
  for (const Scan_op_time_record& r : kTable) {
    if (r.sensor == kScanTimeTableEnd) break;
    if (r.sensor != sensor) continue;
    if (r.adc_khz == khz) return &r;
    if (first == nullptr) first = &r;
  }
  return first;
}

int32_t Get_adc_timing_entry(int32_t sensor, int32_t speed_code, double* out) {
  const Scan_op_time_record* r = Find_scan_time_record(sensor, speed_code);
  if (r == nullptr) return 0;
  if (out != nullptr) *out = r->us[5];
  return 1;
}

int32_t Compute_scan_time_FV131(int32_t controller_version, int32_t sensor, int32_t speed_code, int32_t count,
                                const uint8_t* program, double* total_time) {
  const Scan_op_time_record* r = Find_scan_time_record(sensor, speed_code);
  if (r == nullptr) return 0;
  return Sum_scan_program_time(count, controller_version < 5 ? 1 : 2, r->us, program, total_time);
}
