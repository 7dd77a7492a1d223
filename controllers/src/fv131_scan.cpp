// The FV131 scan program: the main program at 0 (and on version 5 the
// short leading program at 0x7E00) from the scan-code writer, the object's
// own set of clean programs on 256-byte pages, the readout presets over it
// and the readout-code decoding of the mode word.
#include <cstring>
#include <vector>

#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/generic.h"
#include "core/memory.h"
#include "datacollect/kelda.h"
#include "kx133/kx133_program.h"
#include "port/dorvik.h"
#include "scan/program_set.h"
#include "scan/readout_block.h"
#include "scan/region_axes.h"
#include "scan/scan_time.h"
#include "scan/superroi.h"
#include "scan/writer.h"

namespace {

using O = Controller_object;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kScanBytes = 32768;
constexpr int32_t kPageBytes = 256;
constexpr int32_t kTwoHalfLimit = 1600;
constexpr uint8_t kKindMain = 1, kKindLeading = 2, kKindLeadingFlagA = 3;
static_assert(sizeof(void*) == 4, "the program set's handle is one object word");

Scan_program_set* Set_of(O* o) {
  return reinterpret_cast<Scan_program_set*>(static_cast<uintptr_t>(static_cast<uint32_t>(get_word(o, kWFv131ProgramSet))));
}

// The odd-frame flag and the data collection's pad, on the PCI interfaces only.
void Odd_frame(O* o) {
  if (o->interface_type != 11 && o->interface_type != 20) return;
  const int64_t pixels = static_cast<int64_t>(call_slot<int32_t>(o, kGet_image_size_y)) *
                         call_slot<int32_t>(o, kGet_image_size_x);
  set_word(o, kWOddFrameFlag, (pixels & 1) != 0 ? 1 : 0);
  Set_frame_pad_Register(o, pixels);
}

// The writer's request fields of the object: the readout geometry of the
// sensor (lines along its rows, pixels along its columns), a single-output
// readout with hardware loops of depth 2 on version 5 and up (1 below), no
// caller values, no padding beyond the minimum length the caller left.
void Fill_request_fields(O* o) {
  Set_readout_geometry(o);
  Scan_readout_block* rb = Readout_block(o);
  rb->dual_readout = 0;
  rb->split_mode = 0;
  rb->skip_mode = 2;
  rb->loop_preference = 1;
  rb->loop_depth = o->controller_version >= 5 ? 2 : 1;
  rb->custom_skip_factor = rb->custom_skip_ratio = 0;
  rb->option1 = rb->option2 = rb->option4 = rb->option8 = 0;
  rb->x_placement = rb->y_placement = 2;
  rb->listing_format = 3;
  rb->group_start_option = 0;
  rb->conversion_dummies = rb->leading_conversions = rb->leading_dummies = 0;
  rb->interrupt_option = 0;
  rb->clean_line_count = 0;
  rb->clean_y_length = -1;
  rb->kinds67_window = nullptr;
  rb->kinds67_x_length = rb->kinds67_shift_count = rb->kinds67_y_length = 0;
  rb->regions_flag = Scan_regions_in_use(o) ? 1 : 0;
}

// Readout scheme 4: the chosen loop decomposition of the chip (items 7, 4
// and 9, blocks of at least 10) becomes the writer's window: its block of
// rows, the lead shifted before it and the sub-array height as the pixels
// of a row; program kind 7 when the entry counts the offset into its lead
// and the chip has frame-transfer rows, else 6. Kind 0 when there is no
// decomposition at the choice.
uint8_t Loop_factor_window(O* o) {
  const Fv131_private_block* p = Fv131_private(o);
  const std::vector<Loop_factor_record> records = Kinetics_loop_factors_KX133(o);
  const int16_t choice = static_cast<int16_t>(p->loop_factor_choice);
  if (choice < 0 || static_cast<size_t>(choice) >= records.size()) return 0;
  const Loop_factor_record& r = records[static_cast<size_t>(choice)];
  Scan_readout_block* rb = Readout_block(o);
  rb->kinds67_x_length = r.block;
  rb->kinds67_shift_count = r.lead;
  rb->kinds67_y_length = static_cast<int16_t>(p->subarray_height);
  return r.variant == 1 && Get_chip_info_item(o->sensor_type, o->sensorMode, 9) > 0 ? 7 : 6;
}

// The writer's program of a kind into buffer; its length, or -1 when it
// does not fit below `limit`. The writer reads the regions over x_next with
// lines on x: it is handed the transposed copy for the generation.
int32_t Generate(O* o, uint8_t kind, std::vector<uint8_t>& buffer, int32_t limit) {
  Set_scan_program_kind(o, kind);
  const Scan_regions_scope regions(o);
  if (!regions.ok()) return -1;
  int32_t count = 0;
  const int16_t ok = Write_scan_control_code(o, nullptr, &count, buffer.data(), static_cast<int32_t>(buffer.size()));
  return ok != 0 && count < limit ? count : -1;
}

}  // namespace

int32_t Download_scan_program_FV131(O* o, uint8_t* bytes, int32_t count, const int32_t*, int32_t address) {
  Write_scan_address_FV131(address, Port_of(o));
  return Write_scan_code_bytes_FV131(bytes, count, Port_of(o)) ? 1 : 0;
}

int32_t Load_scan_program_FV131(O* o) {
  int32_t result = 1;
  int32_t limit = kScanBytes;
  std::vector<uint8_t> buffer(kScanBytes);
  Fill_request_fields(o);
  if (o->controller_version >= 5) {
    limit = kFv131LeadingProgramAddress;
    const uint8_t kind = get_word(o, kWReadoutFlagA) != 0 ? kKindLeadingFlagA : kKindLeading;
    const int32_t count = Generate(o, kind, buffer, kFv131LeadingProgramBytes + 1);
    if (count < 0) {
      o->status = kObjStatusFailure;
      result = 0;
    } else {
      Download_scan_program_FV131(o, buffer.data(), count, nullptr, kFv131LeadingProgramAddress);
    }
  }
  uint8_t kind = kKindMain;
  if (call_slot<int32_t>(o, kGet_readout_scheme) == 4) {
    kind = Loop_factor_window(o);
    if (kind == 0) {
      o->status = kObjStatusFailure;
      return 0;
    }
  }
  Odd_frame(o);
  const int32_t count = Generate(o, kind, buffer, limit);
  if (count < 0) {
    o->status = kObjStatusFailure;
    return 0;
  }
  Download_scan_program_FV131(o, buffer.data(), count, nullptr, 0);
  Write_scan_address_FV131(0, Port_of(o));
  Compute_scan_time_FV131(o->controller_version, o->sensor_type, o->controller_speed, count, buffer.data(),
                          &o->readout_time);
  return result;
}

int32_t Build_clean_programs_FV131(O* o) {
  if (o->controller_version < 5) return 0;
  Scan_program_set* set = Set_of(o);
  if (set == nullptr) {
    set = static_cast<Scan_program_set*>(Alloc_memory(sizeof(Scan_program_set)));
    if (set == nullptr) return Fail_operation(o);
    set_word(o, kWFv131ProgramSet, static_cast<int32_t>(reinterpret_cast<uintptr_t>(set)));
  }
  std::memset(set, 0, sizeof *set);
  Fill_request_fields(o);
  const int32_t built = Build_scan_program_set(o, set, nullptr, kPageBytes, 0);
  // The set reads a chip of at most 1600 rows and columns in two halves.
  set_word(o, kWHalfChip, o->sensor_rows <= kTwoHalfLimit && o->sensor_columns <= kTwoHalfLimit ? 2 : 0);
  Write_scan_address_FV131(0, Port_of(o));
  Fv131_private(o)->active_preset_value = 0;
  return built;
}

int32_t Set_readout_preset_FV131(O* o, int32_t index) {
  const Scan_program_set* set = Set_of(o);
  if (o->controller_version < 5 || set == nullptr || set->built == 0 || index < 0 || index >= kScanProgramCount ||
      set->entries[index].valid == 0)
    return 0;
  o->readout_preset = index;
  const int32_t page = set->start[index];  // in pages
  Fv131_private(o)->register4_value = page;
  Fv131_private(o)->active_preset_value = page;
  Write_register_4_FV131(page, Port_of(o));
  const Scan_program_entry& e = set->entries[index];
  o->image_width = o->image_width2 = e.lines;
  o->image_height = o->image_height2 = e.pixels;
  return 1;
}

void Release_programs_FV131(O* o) {
  if (Scan_program_set* set = Set_of(o)) Free_memory(set);
  set_word(o, kWFv131ProgramSet, 0);
}

bool Decode_acqmode_FV131(int32_t code, int32_t* type, int32_t* flag_a, int32_t* flag_b) {
  int32_t t = 1, a = 0, b = 0;
  bool known = true;
  switch (code) {
    case 0:
    case 128: break;
    case 7:
    case 21: t = 3, a = 1; break;
    case 8:
    case 29: t = 3, a = 1, b = 1; break;
    case 17: t = 3; break;
    case 25: t = 3, b = 1; break;
    default: known = false; break;
  }
  if (type != nullptr) *type = t;
  if (flag_a != nullptr) *flag_a = a;
  if (flag_b != nullptr) *flag_b = b;
  return known;
}

int32_t Get_readout_code_FV131(int32_t type, int32_t flag_a, int32_t flag_b) {
  if (type != 3) return 0;
  return 17 + (flag_a != 0 ? 4 : 0) + (flag_b != 0 ? 8 : 0);
}

namespace {

// Rows 1..9 of the two timing-preset tables (row 0 unused).
struct Preset_row {
  int32_t values[4];
};
constexpr Preset_row Row_first(int32_t i) { return {{0, 27, 8 + i, i - 1}}; }
constexpr Preset_row Row_second(int32_t i) { return {{0, 28, 17 + i, i - 1}}; }

}  // namespace

int32_t Select_timing_preset_FV131(O* o, int32_t type, double x, int32_t speed, int32_t index, double* out_exposure,
                                   int32_t* out_program) {
  if (speed < 1 || speed > 3 || index < 1 || index > 9 || type < 1 || type > 3 || o->controller_version < 5) return 0;
  const Preset_row first = Row_first(index), second = Row_second(index);
  double exposure = x;
  int32_t program = 0;
  if (type == 1) {
    switch (speed) {
      case 3: program = first.values[3]; break;
      case 2:
        if (x < 0.08) {
          program = second.values[2];
        } else {
          exposure = x / 4, program = first.values[2];
        }
        break;
      default:
        if (x >= 0.32) exposure = x / 16, program = 27;
        else if (x >= 0.08) exposure = x / 4, program = 29;
        else if (x >= 0.02) program = 28;
        else return 0;
        break;
    }
  } else {
    program = (type == 2 ? first : second).values[speed];
  }
  Fv131_private_block* p = Fv131_private(o);
  p->timing_preset_type = type;
  p->timing_preset_speed = speed;
  p->timing_preset_index = index;
  if (out_exposure != nullptr) *out_exposure = exposure;
  if (out_program != nullptr) *out_program = program;
  call_slot<int32_t>(o, kSet_readout_preset, program);
  call_slot<int32_t>(o, kSet_Exposure_Online, exposure, o->expoTUnit);
  if (Has_status_bits(o, kObjStatusRunning)) call_slot<int32_t>(o, kStart_controller);
  return 1;
}
