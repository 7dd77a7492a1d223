// Run control of the camera heads: start and stop, the hardware update
// guard, the custom counters, frame status and locking, the exposure time
// (encoding, units, on-line change), the timing mode, the cooler temperature,
// the BNC logic output and the download of scan programs into scan RAM.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "datacollect/kelda.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "scan/region_axes.h"

namespace {

using O = Controller_object;

constexpr int32_t kParamSetpoint = 139;
constexpr int32_t kParamTemperatureReading = 333;
constexpr int32_t kTemperatureReads = 5;
constexpr uint32_t kDcLockedBytes = 4;
constexpr int32_t kUnitSeconds = 3;

bool Valid_unit(int32_t unit) { return (unit >= 1 && unit <= 5) || unit == 7; }

double Seconds_per_unit(int32_t unit) {
  switch (unit) {
    case 1: return 1e-6;
    case 2: return 0.001;
    case 4: return 60.0;
    case 5: return 3600.0;
    case 7: return 1e-9;
    default: return 1.0;
  }
}

}  // namespace

uint8_t Get_scan_kind(const O* o) { return get_byte(o, kBScanKind); }
void Set_scan_kind(O* o, uint8_t kind) { set_byte(o, kBScanKind, kind); }

// ---- Start and stop ------------------------------------------------------------------

int32_t Start_controller_Common(O* o) {
  int32_t result = Program_counter_registers(o);
  if (result == 0) return 0;
  result = Write_run_control(1, 0, Head_port(o));
  if (result != 0) {
    o->status |= static_cast<int32_t>(kObjStatusRunning);
    private_block(o)->run_state = 1;
  }
  return result;
}

int32_t Stop_controller_Common(O* o) {
  const int32_t stopped = Write_run_control(2, 1, Head_port(o));
  Camera_private_block* p = private_block(o);
  Guard_hardware_update(&p->guard_count, kGuardEnter, Head_port(o));
  Guard_hardware_update(&p->guard_count, kGuardLeave, Head_port(o));
  if (stopped != 0) {
    o->status &= ~static_cast<int32_t>(kObjStatusRunning);
    p->run_state = 0;
  }
  return 1;
}

void Guard_hardware_update(int32_t* count, int32_t mode, Physical_port* port) {
  if (count == nullptr) return;
  switch (mode) {
    case kGuardEnter:
      if (*count == 0) {
        Write_update_guard_register(1, 0, port);
        Write_update_guard_register(1, 1, port);
        Write_update_guard_register(0, 1, port);
      }
      ++*count;
      break;
    case kGuardLeave:
      if (*count == 0) break;
      if (*count == 1) {
        Write_update_guard_register(1, 1, port);
        Write_update_guard_register(0, 1, port);
        Write_update_guard_register(0, 0, port);
      }
      --*count;
      break;
    case kGuardForceClosed:
      Write_update_guard_register(1, 0, port);
      Write_update_guard_register(0, 0, port);
      break;
    default: break;
  }
}

// ---- Custom counters -------------------------------------------------------------------

int32_t Program_counter_registers(O* o) {
  const Camera_private_block* p = private_block(o);
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    if (p->counter_enable[i] == 0) continue;
    word |= 1u << i;
    if (p->counter_16bit[i] == 1) word |= 0x10u << i;
  }
  if (word == 0) return 1;
  if (p->counter_option != 0) word |= 0x4000u;
  Write_register_10(0x8D00, Head_port(o));
  return Write_register_10(static_cast<int32_t>(word), Head_port(o));
}

int32_t Read_counter_registers(O* o, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4) {
  const int32_t control = Read_register_10(Head_port(o));
  if (control < 0 || (control & 0xF) == 0) return 0;
  int32_t* out[4] = {c1, c2, c3, c4};
  for (int i = 0; i < 4; ++i) {
    int32_t value = -1;
    if (control & (1 << i)) {
      const int32_t first = Read_register_12(Head_port(o));
      if (control & (0x10 << i)) {
        value = first;
      } else {
        const int32_t second = Read_register_12(Head_port(o));
        value = static_cast<int32_t>((static_cast<uint32_t>(first) << 16) + static_cast<uint32_t>(second));
      }
    }
    if (out[i] != nullptr) *out[i] = value;
  }
  return control & 0xF;
}

// ---- Frames ----------------------------------------------------------------------------

int32_t Check_data_Common(O* o) {
  auto* d = static_cast<Datacollect_object*>(o->datacollect);
  if (d == nullptr) return o->status;
  uint32_t frames = 0;
  const uint32_t flags = Kelda_CheckData(d, &frames);
  if (flags & kStatusNewFrame) o->status |= static_cast<int32_t>(kStatusNewFrame);
  else if (flags & kStatusError) o->status |= static_cast<int32_t>(kStatusError);
  else if (flags & kStatusOverrun) o->status |= static_cast<int32_t>(kStatusOverrun);
  return o->status;
}

int32_t Lock_frame_data_Common(O* o, void** frame, int32_t* count) {
  auto* d = static_cast<Datacollect_object*>(o->datacollect);
  if (d == nullptr) return 1;
  o->frame_marked = 1;
  Kelda_LockFrameData(d, frame);
  uint32_t n = 0;
  Kelda_GetLongParam(d, kDcLockedBytes, &n);
  if (count != nullptr) *count = static_cast<int32_t>(n);
  return 1;
}

// ---- Exposure ------------------------------------------------------------------------

int32_t Encode_exposure_time(double seconds, int32_t* mantissa, int32_t* shift) {
  int32_t flag;
  double counts;
  if (seconds < 3.0) {
    counts = seconds * 10000000.0 + 0.5;
    flag = 128;
  } else {
    counts = seconds * 1000.0 + 0.5;
    flag = 0;
  }
  // Times outside the encodable range (and NaN) are clipped to it.
  uint32_t n = !(counts > 0.0) ? 0u : counts >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(counts);
  int32_t s = 0;
  while (n > 1023) {
    n >>= 1;
    ++s;
  }
  if (mantissa != nullptr) *mantissa = static_cast<int32_t>(n);
  if (shift != nullptr) *shift = s;
  return flag;
}

namespace {
double Effective_seconds(int32_t m, int32_t s, int32_t flag) {
  return std::ldexp(static_cast<double>(m), s) * (flag == 128 ? 1e-7 : 0.001);
}
}  // namespace

int32_t Write_exposure_time(double seconds, double* effective, Physical_port* port) {
  int32_t m = 0, s = 0;
  const int32_t flag = Encode_exposure_time(seconds, &m, &s);
  int32_t result = 1;
  if (port != nullptr) {
    // The closing write of 52 goes out even after a failed one; the time is
    // in force only when all three were taken.
    const int32_t open = Write_camera_register(52, 128, port);
    const int32_t mantissa = Write_camera_register(50, static_cast<uint32_t>(m), port);
    const int32_t close = Write_camera_register(52, static_cast<uint32_t>(flag | s), port);
    result = open == 1 && mantissa == 1 && close == 1 ? 1 : 0;
  }
  if (result == 1 && effective != nullptr) *effective = Effective_seconds(m, s, flag);
  return result;
}

int32_t Update_exposure(O* o) {
  Camera_private_block* p = private_block(o);
  p->exposure_sent_s = Convert_time_unit(o->exposuretime_setting, o->expoTUnit, kUnitSeconds);
  const int32_t result = Write_exposure_time(p->exposure_sent_s, &p->exposure_effective_s, Head_port(o));
  if (result != 0) o->exposure_ms = static_cast<int32_t>(p->exposure_effective_s * 1000.0 + 0.5);
  return result;
}

double Get_exposuretime_Common(O* o) {
  const double seconds = Convert_time_unit(o->exposuretime_setting, o->expoTUnit, kUnitSeconds);
  double effective = 0.0;
  Write_exposure_time(seconds, &effective, nullptr);
  return Convert_time_unit(effective, kUnitSeconds, o->expoTUnit);
}

double Convert_time_unit(double value, int32_t from, int32_t to) {
  if (to <= 0) to = kUnitSeconds;
  if (from == to) return value;
  const double seconds = value * Seconds_per_unit(from);
  switch (to) {
    case 1: return seconds * 1e6;
    case 2: return seconds * 1000.0;
    case 4: return seconds / 60.0;
    case 5: return seconds / 3600.0;
    case 7: return seconds * 1e9;
    default: return seconds;
  }
}

int32_t Set_Exposure_Online_Common(O* o, double time, int32_t unit) {
  if (!Valid_unit(unit)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  const int32_t old_unit = o->expoTUnit;
  const double old_time = o->exposuretime_setting;
  o->expoTUnit = unit;
  int32_t result = call_slot<int32_t>(o, kSet_exposuretime, time);
  if (result != 0 && (o->Readout_update_mask & kRoExposure) != 0) {
    result = Update_exposure(o);
    if (result != 0) o->Readout_update_mask &= ~kRoExposure;
  }
  if (result == 0) {
    // The time and its unit go back together: an old time is never read in
    // the new unit.
    o->expoTUnit = old_unit;
    o->exposuretime_setting = old_time;
    o->status = kObjStatusInvalidValue;
  }
  return result;
}

// ---- Timing mode ----------------------------------------------------------------------

int32_t Set_timing_mode_Common(O* o, int32_t mode) {
  if (mode < 1 || mode > 3) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  Camera_private_block* p = private_block(o);
  o->timing_mode = mode;
  p->trigger_flag_b = mode == 3 ? 1 : 0;
  p->trigger_flag_a = mode != 2 ? 1 : 0;
  o->Readout_update_mask |= kRoTimingModeB;
  return 1;
}

int32_t Set_timing_mode_online_Common(O* o, int32_t mode) {
  if (!Set_timing_mode_Common(o, mode)) return 0;
  const int32_t result = Update_timing_mode_Common(o);
  if (result != 0) o->Readout_update_mask &= ~(kRoTimingMode | kRoTimingModeB);
  return result;
}

int32_t Update_timing_mode_Common(O* o) {
  // The Yarvane family composes its own control word with its family layer.
  return Write_trigger_control(Compose_trigger_control_word(o), Head_port(o));
}

// ---- Temperature ---------------------------------------------------------------------

int32_t Set_temperature_Common(O* o, double degrees) {
  Parameter_info range{}, reading{};
  if (!call_slot<int32_t>(o, kIsAvail, kParamSetpoint, &range)) return 0;
  if (!call_slot<int32_t>(o, kIsAvail, kParamTemperatureReading, &reading)) return 0;
  if (!(degrees >= range.minimum && degrees <= range.maximum)) return 0;
  Camera_private_block* p = private_block(o);
  const int32_t counts = static_cast<int32_t>((reading.maximum - degrees) / p->temp_step + 0.5);
  p->temp_setpoint = degrees;
  const int32_t result = Write_temperature_setpoint(counts, Head_port(o));
  if (result != 0) o->Hw_update_mask &= ~kHwTemperature;
  return result;
}

double Convert_temperature_counts(O* o, int32_t setpoint) {
  const Camera_private_block* p = private_block(o);
  double counts;
  double offset = 0.0;
  if (setpoint != 0) {
    const int32_t c = Read_temperature_setpoint_register(Head_port(o));
    counts = c < 0 ? 4095.0 : c;
  } else {
    // A failed read is left out of the average; with none read the count of
    // the coldest reading stands.
    int32_t sum = 0, reads = 0;
    for (int i = 0; i < kTemperatureReads; ++i) {
      const int32_t c = Read_temperature_register(Head_port(o));
      if (c < 0) continue;
      sum += c;
      ++reads;
    }
    counts = reads == kTemperatureReads ? sum / 5.0 : reads > 0 ? static_cast<double>(sum) / reads : 4095.0;
    offset = p->temp_offset;
  }
  const double t = p->temp_reference - counts * p->temp_step + offset;
  const double whole = std::floor(t);
  const double f = t - whole;
  return whole + (f < 0.25 ? 0.0 : f < 0.75 ? 0.5 : 1.0);
}

double Get_temperature_setpoint_Common(O* o) { return Convert_temperature_counts(o, 1); }

double Read_temperature_Common(O* o) {
  Read_temperature_register(Head_port(o));
  return Convert_temperature_counts(o, 0);
}

int32_t Get_temperature_locked_Common(O* o) {
  const Camera_private_block* p = private_block(o);
  const int32_t s = Read_temperature_setpoint_register(Head_port(o));
  const int32_t m = Read_temperature_register(Head_port(o));
  const auto off = static_cast<int32_t>(p->temp_offset / p->temp_step);
  const int32_t d = std::abs(s + off - m);
  return d >= 16 ? 1 : 0;
}

int32_t Update_bnc_logic_out(O* o) {
  const Camera_private_block* p = private_block(o);
  return Write_logic_out_register(p->bnc_selection, p->bnc_invert, Head_port(o));
}

int32_t Write_aux_port_Common(O*, int32_t) { return 1; }
int32_t Read_aux_port_Common(O*) { return 0; }

// ---- Scan memory -----------------------------------------------------------------------

void Get_scan_ram_pages(O* o, int32_t* h_page, int32_t* v_page) {
  const int32_t paging = private_block(o)->scan_paging;
  int32_t h = 0, v = 0;
  if (paging == 0 || paging == 1) {
    switch (Get_scan_kind(o)) {
      case kScanPreClean: h = 0xD000; v = paging == 1 ? 0xD000 : 0x0D00; break;
      case kScanClean: h = 0xE000; v = paging == 1 ? 0xE000 : 0x0E00; break;
      case kScanContClean: h = 0xF000; v = paging == 1 ? 0xF000 : 0x0F00; break;
      case kScanExpoClean: h = 0xC000; v = paging == 1 ? 0xC000 : 0x0C00; break;
      default: break;
    }
  }
  if (h_page != nullptr) *h_page = h;
  if (v_page != nullptr) *v_page = v;
}

int32_t Write_scan_program(O* o, const uint16_t* h, int32_t hn, int32_t h_page, const uint16_t* v, int32_t vn,
                           int32_t v_page) {
  const uint8_t kind = Get_scan_kind(o);
  const bool has_h = h != nullptr && hn > 0;
  const bool has_v = v != nullptr && vn > 0;
  if (kind > kScanExpoClean || (!has_h && !has_v)) {
    o->status = kObjStatusFailure;
    return 0;
  }
  if (get_private_byte(o, kPByteNoSccProg) != 0) return 1;
  if (kind != kScanDirect) Get_scan_ram_pages(o, &h_page, &v_page);
  Physical_port* port = Head_port(o);
  bool ok = true;
  if (has_h) {
    ok = Write_horizontal_scan_address(h_page, port) && Write_horizontal_scan_data(h, hn, port) &&
         Write_horizontal_scan_address(h_page, port);
  }
  if (ok && has_v) {
    ok = Write_vertical_scan_address(v_page, port) && Write_vertical_scan_data(v, vn, port) &&
         Write_vertical_scan_address(v_page, port);
  }
  if (!ok) {
    o->status = kObjStatusFailure;
    return 0;
  }
  Post_diag_marker(o, kind + 10, 0);
  return 1;
}

int32_t Build_and_download_scan_program(O* o, int32_t h_limit, int32_t v_limit) {
  Camera_private_block* p = private_block(o);
  int32_t hn = 0, vn = 0;
  uint16_t* h = nullptr;
  uint16_t* v = nullptr;
  int32_t result = 0;
  // The host's regions reach the builders with lines on x.
  const Scan_regions_scope regions(o);
  if (regions.ok() && Build_scan_page(o, nullptr, &hn, nullptr, &vn) && hn < h_limit && vn < v_limit && hn >= 0 &&
      vn >= 0 && (hn > 0 || vn > 0)) {
    // Each program's buffer holds count x 4 bytes.
    if (hn > 0) h = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(hn) * 4));
    if (vn > 0) v = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(vn) * 4));
    if ((hn == 0 || h != nullptr) && (vn == 0 || v != nullptr)) {
      p->vertical_tail_start = static_cast<int32_t>(reinterpret_cast<uintptr_t>(v));
      p->vertical_tail_length = 0;
      int32_t hn2 = hn, vn2 = vn;
      // The build pass writes no more than the count pass counted.
      if (Build_scan_page(o, h, &hn2, v, &vn2) && hn2 <= hn && vn2 <= vn) {
        hn = hn2;
        vn = vn2;
        result = Write_scan_program(o, h, hn, 0, v, vn, 0);
        Compute_scan_page_time(o, h, hn, v, vn);
        const int32_t tail = p->vertical_tail_length;
        if (tail > 0 && tail <= vn && v != nullptr) {
          const double total = p->scan_times[0];
          const auto* start = reinterpret_cast<const uint16_t*>(static_cast<uintptr_t>(p->vertical_tail_start));
          const bool inside = start >= v && start + tail <= v + vn;
          p->vertical_time_without_tail = inside ? total - Compute_scan_page_time(o, h, hn, start, vn - tail) : 0.0;
          p->scan_times[0] = total;
        } else {
          p->vertical_time_without_tail = 0.0;
        }
        Dump_scan_page(o, 0, h, hn, v, vn);
      }
    }
  }
  if (h != nullptr) Free_memory(h);
  if (v != nullptr) Free_memory(v);
  if (result == 0) o->status = kObjStatusFailure;
  return result;
}

void Download_scan_program_Common(O* o, const uint16_t* words, int32_t n, int32_t* kind, int32_t page) {
  if (kind == nullptr || *kind < 1 || *kind > 8) return;
  Set_scan_kind(o, kScanDirect);
  Camera_private_block* p = private_block(o);
  Guard_hardware_update(&p->guard_count, kGuardEnter, Head_port(o));
  if (*kind % 2 == 1)
    Write_scan_program(o, words, n, page, nullptr, 0, page);
  else
    Write_scan_program(o, nullptr, 0, page, words, n, page);
  Guard_hardware_update(&p->guard_count, kGuardLeave, Head_port(o));
}
