// Programming of a KX133-family controller: the intrapixel program, the
// readout and clean scan programs, the clock, control, gain, exposure,
// clean, shutter-compensation, readout-mode and vertical-shift registers and
// the pre-amplifier; the controller is then marked programmed.
#include <cstring>

#include "core/generic.h"
#include "core/memory.h"
#include "core/registers.h"
#include "datacollect/kelda.h"
#include "intrapixel/brisk.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_program.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"
#include "scan/readout_block.h"
#include "scan/region_axes.h"
#include "scan/scan_time.h"
#include "scan/superroi.h"
#include "scan/writer.h"

using O = Controller_object;

namespace {

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr uint32_t kUpdateMaskProgram = 0x37;
constexpr int32_t kSensorFixedClean = 59;
constexpr int32_t kSensorFourPort = 33;

// The two-port flag of the mode register and the readout request.
int32_t Two_port_flag(O* o) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  return h.two_port_flag != 0 && KX133_private(o)->params.output_select == 2 && o->controller_version >= 5 &&
                 h.readout_code != 0 && o->sensorMode != 2
             ? 1
             : 0;
}

// Register 64 with the settings of the private block.
void Control_word(O* o, int32_t flag_a, int32_t flag_b) {
  KX133_private_block* p = KX133_private(o);
  Write_control_word_KX133(p->mailbox, flag_a, flag_b, p->fast_mode, 1, p->dual_readout != 0 ? 0 : 1,
                           p->split_byte, p->control_option1, p->control_option2, nullptr, Port(o));
}

void Fail(O* o) { o->status = kObjStatusFailure; }

// Head option bit 0x10: regions are read as one window with a PxVSEOL lead
// (program kind 102), the frame split into its parts by the data collection.
constexpr int32_t kHeadOptionWindowLead = 0x10;
constexpr uint8_t kKindWindowLead = 102;
constexpr int16_t kWindowLeadVariant = 1;
constexpr int16_t kWindowLeadLines = 80;
constexpr int32_t kFrameSplitting = 2;

// Kinetics: the chosen loop decomposition becomes the window of program
// kinds 6 and 7 (its block of rows, the lead shifted before it, the pixels
// of each row); kind 7 counts the transfer dummies into the lead. False
// when there is no decomposition at the selection.
bool Choose_kinetics_window(O* o, uint8_t* kind) {
  const KX133_params_fields& q = KX133_private(o)->params;
  const std::vector<Loop_factor_record> records = Kinetics_loop_factors_KX133(o);
  const int32_t count = static_cast<int32_t>(records.size());
  if (q.loop_selection < 0 || count <= q.loop_selection) return false;
  const Loop_factor_record& r = records[static_cast<size_t>(q.loop_selection)];
  Scan_readout_block* rb = Readout_block(o);
  rb->kinds67_x_length = r.block;
  rb->kinds67_shift_count = r.lead;
  // The pixels of a row: parameter 256, the whole row while it is unset.
  const int32_t columns = o->sensor_columns;
  rb->kinds67_y_length =
      static_cast<int16_t>(q.kinetics_second >= 1 && q.kinetics_second <= columns ? q.kinetics_second : columns);
  *kind = r.variant == 1 && Get_chip_info_item(o->sensor_type, o->sensorMode, 9) > 0 ? 7 : 6;
  return true;
}

}  // namespace

std::vector<Loop_factor_record> Kinetics_loop_factors_KX133(O* o) {
  std::vector<Loop_factor_record> records;
  const int32_t rows = Get_chip_info_item(o->sensor_type, o->sensorMode, 7);
  const int32_t pre = Get_chip_info_item(o->sensor_type, o->sensorMode, 4);
  const int32_t transfer = Get_chip_info_item(o->sensor_type, o->sensorMode, 9);
  if (rows < 0 || pre < 0 || transfer < 0) return records;
  int32_t count = 0;
  if (Find_loop_factors(rows, pre, transfer, kKX133KineticsMinimumBlock, nullptr, &count) == 0 || count <= 0)
    return records;
  records.resize(static_cast<size_t>(count));
  int32_t filled = count;
  Find_loop_factors(rows, pre, transfer, kKX133KineticsMinimumBlock, records.data(), &filled);
  if (filled < count) records.resize(static_cast<size_t>(filled > 0 ? filled : 0));
  return records;
}

int32_t Program_controller_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  KX133_program_fields& g = p->program;
  Physical_port* port = Port(o);
  // 1. Readout code, two-port flag, shutter value.
  const int32_t readout_code = p->head.readout_code;
  const int32_t two_port = Two_port_flag(o);
  const int32_t shutter_value = o->shutter_type == 6 ? p->shutter_control : 2;
  g.exposure_override = 0;
  // The threshold of the short-exposure decision is the readout time the
  // last programming kept.
  Use_short_exposure_KX133(o);
  // 2. The head must answer (the demo interface has none).
  if (Check_head_alive_KX133(o) == 0 && o->interface_type != kDemoInterfaceType) return 0;
  if (port == nullptr) return o->interface_type == kDemoInterfaceType ? 1 : 0;
  // 3. A port waiting for its re-initialisation.
  if ((o->status & static_cast<int32_t>(kObjStatusPortReinit)) != 0) {
    Dorvik_Initialize(port);
    o->status &= ~static_cast<int32_t>(kObjStatusPortReinit);
  }
  // 4. Controller idle.
  Write_register_0(port, 0, 0, 0, 0, 0);
  // 5. Vertical shift.
  int32_t vertical_shift = p->vertical_shift;
  if (o->sensorMode == 8 && p->head.output_port_code != 1)
    vertical_shift = static_cast<int32_t>(vertical_shift / 2.0 + 0.5);
  // 6. Split byte.
  p->split_byte = 0;
  if (o->readout_scheme == 2 && Get_half_chip_split(o, o->image_width, o->image_height) != 0) p->split_byte = 2;
  // 7. Preset selection only.
  if (o->readout_scheme == 3 && g.preset_build_word == 1) {
    Set_readout_preset_KX133(o, Get_readout_preset_KX133(o));
    return 1;
  }
  // 8. Update mask; access patterns exclude the dual readout.
  o->Readout_update_mask |= kUpdateMaskProgram;
  if ((o->use_accesspattern_x != 0 || o->use_accesspattern_y != 0) && o->regions_by_x != nullptr)
    p->dual_readout = 0;
  // 9. Intrapixel program.
  Set_register_48_state(port, &p->register48_state, 1, 0);
  int32_t result = Load_intrapixel_program_KX133(o);
  // 10. The scan programs.
  if (result != 0) {
    switch (o->readout_scheme) {
      case 2: {
        const int32_t preset = Get_readout_preset_KX133(o);
        Apply_readout_preset_KX133(o);
        result = Set_readout_preset_KX133(o, preset);
        g.program_source = 2;
        break;
      }
      case 0:
      case 4:
        g.program_source = 0;
        result = Short_exposure_readout_applies_KX133(o) ? Short_exposure_readout_KX133(o)
                                                         : Setup_readout_program_KX133(o, 0, 1);
        break;
      case 3:
        if (g.preset_build_word == 2) {
          g.program_source = 0;
          result = Short_exposure_readout_applies_KX133(o) ? Short_exposure_readout_KX133(o)
                                                           : Setup_readout_program_KX133(o, 0, 1);
        }
        break;
      default:
        break;
    }
  }
  // 11.
  if (result == 0) return 0;
  // 12. Clock bytes and counts.
  Write_register_66_KX133(p->serial_clock_count, o->timing_count_e, port);
  Write_register_68_KX133(p->parallel_clock_count, o->timing_count_f, port);
  // 13. Fast mode (control-word bit 0x40).
  Fast_mode_decision_KX133(o);
  // 14. Control word twice.
  Control_word(o, 1, 1);
  Control_word(o, 0, 0);
  // 15. Speed and gain (the 2 MHz variant by its speed code).
  if (o->controller_type == kTypeKX133_2MHz)
    Write_control_register_KX133_2MHz(o, o->controller_speed);
  else
    Write_control_register_80_KX133(p->mailbox, p->gain, p->dual_readout, 0, p->speed_option_9, p->converter_kind, 0,
                                    0, port);
  // 16-18. Exposure, cleans, shutter compensation.
  if (Write_exposure_timer(p->mailbox, Get_programmed_exposure_KX133(o), Get_exposure_resolution_code_KX133(o),
                           port) == 0) {
    Fail(o);
    result = 0;
  }
  Write_register_56(port, static_cast<uint32_t>(o->cleanscans));
  Parameter_info info{};
  call_slot<int32_t>(o, kIsAvail, int32_t{194}, &info);
  Write_register_54(port, p->params.custom_compensation, info.increment, shutter_value);
  // 19. Readout mode: the short-exposure readout takes the codes with the
  // exposure inside the readout.
  const bool short_readout = Short_exposure_readout_applies_KX133(o);
  int32_t mode_code = readout_code;
  if (short_readout && mode_code == 28) mode_code = 29;
  if (short_readout && mode_code == 20) mode_code = 21;
  Write_register_58(port, o->timing_mode != 2 ? 1 : 0, mode_code, p->shutter_control, p->fast_mode,
                    o->timing_mode == 3 ? 1 : 0, p->params.output_amplifier != 0 ? 1 : 0, p->head.short_exposure,
                    two_port, o->sensorMode);
  // 20. Vertical shift.
  Write_register_60(port, static_cast<uint32_t>(vertical_shift));
  // 21. The 2 MHz variant's offset of the current readout.
  if (o->controller_type == kTypeKX133_2MHz) Shift_register_word_KX133_2MHz(o, 0, Offset_table_entry_KX133_2MHz(o, 0));
  // 22. Pre-amplifier.
  if (p->params.analog_board_word != 0) Program_preamp_KX133(o);
  // 23, 24.
  Set_register_48_state(port, &p->register48_state, 2, 0);
  if (g.frame_splitting != 0) {
    Write_register_0(port, 0, 1, 0, 0, 0);
    Write_register_254(port, 0, 0, 0, 0, 0, o->controller_type, 1, 0, 0);
  } else {
    Write_register_0(port, 0, 0, 0, 0, 0);
    Write_register_254(port, 0, 0, 0, 0, 0, o->controller_type, 0, 0, 0);
  }
  // 25.
  if (result == 1) {
    o->status |= static_cast<int32_t>(kObjStatusProgrammed);
    o->Readout_update_mask = 0;
    g.head_programmed = 1;
  }
  return result;
}

int32_t Short_exposure_readout_KX133(O* o) {
  // The frame-transfer extra rows are shifted out ahead of the image: they
  // join the rows skipped before it, and the image keeps its size.
  const int32_t extra = o->param59 > 0 ? o->param59 : 0;
  const int32_t saved_pre = o->row_predummy, saved_scheme = o->readout_scheme;
  o->row_predummy += extra;
  o->readout_scheme = 1;
  const int32_t result = Setup_readout_program_KX133(o, 0, 0);
  o->row_predummy = saved_pre;
  o->readout_scheme = saved_scheme;
  return result;
}

int32_t Load_intrapixel_program_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  KX133_program_fields& g = p->program;
  Physical_port* port = Port(o);
  if (o->controller_speed == 0 || o->sensor_type == 0) return 0;
  if (port != nullptr) Read_register_64(&g.head_programmed, port);
  const int32_t timing_from_head = o->param88;
  if (g.cache_chip != 0 && g.cache_speed != 0 && g.cache_chip == o->sensor_type &&
      g.cache_speed == o->controller_speed && g.cache_timing_from_head == timing_from_head &&
      g.cache_mode == o->readout_scheme && g.cache_serial == o->timing_count_e &&
      g.cache_parallel == o->timing_count_f && g.head_programmed != 0)
    return 1;
  g.cache_chip = o->sensor_type;
  g.cache_speed = o->controller_speed;
  g.cache_timing_from_head = timing_from_head;
  g.cache_mode = o->readout_scheme;
  g.cache_serial = o->timing_count_e;
  g.cache_parallel = o->timing_count_f;
  constexpr int32_t kPatternBytes = BRISK_BYTECODE_SLOTS_MAX * BRISK_SLOT_BYTES;
  auto* pattern = static_cast<uint8_t*>(Alloc_memory(kPatternBytes));
  if (pattern == nullptr) {
    Fail(o);
    return 0;
  }
  std::memset(pattern, 0, kPatternBytes);
  const bool serial_own = timing_from_head != 0 || o->sensorMode == 2 || o->sensorMode == 3;
  // The requested counts (255: the data file chooses) go in, the chosen
  // ones come back: the parallel count in the first cell, the serial count
  // in the second.
  const int32_t stored_serial = o->timing_count_e, stored_parallel = o->timing_count_f;
  int16_t parallel = static_cast<int16_t>(timing_from_head != 0 ? stored_parallel & 0xFF : 255);
  uint8_t serial = static_cast<uint8_t>(serial_own ? stored_serial & 0xFF : 255);
  if (Define_intrapixel_pattern_KX133(o, pattern, &parallel, &serial, g.op_times) == 0) {
    Free_memory(pattern);
    g.cache_chip = 0;
    Fail(o);
    return 0;
  }
  const int32_t chosen_serial = serial, chosen_parallel = parallel & 0xFF;
  if (!(serial_own && stored_serial >= 1 && stored_serial <= 16))
    o->timing_count_e = chosen_serial >= 1 && chosen_serial <= 16 ? chosen_serial : o->timing_count_b;
  if (!(timing_from_head != 0 && stored_parallel >= 1 && stored_parallel <= 16))
    o->timing_count_f = chosen_parallel >= 1 && chosen_parallel <= 16 ? chosen_parallel : o->timing_count_d;
  g.cache_serial = o->timing_count_e;
  g.cache_parallel = o->timing_count_f;
  Control_word(o, 1, 1);
  Control_word(o, 0, 1);
  if (o->interface_type != kDemoInterfaceType && port != nullptr)
    Write_scan_memory_block_KX133(pattern, kKX133ReadoutBufferBytes, port);
  const double divisor = static_cast<double>(p->serial_clock_count) * o->timing_count_e;
  if (divisor > 0.0) {
    p->pixel_time = (g.op_times[5] - 0.2) / divisor;
    p->sixteen_pixel_time = 16.0 * p->pixel_time;
  }
  Free_memory(pattern);
  return 1;
}

int32_t Program_preamp_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  KX133_params_fields& q = p->params;
  Physical_port* port = Port(o);
  if (port == nullptr) return 1;
  // 1. Sensor 54 takes its pre-amplifier channel from the converter.
  if (o->sensor_type == 54 && q.amp_channel != 0) {
    q.amp_channel = p->converter_kind == kConverterKindFast ? 2 : 1;
    q.amp_selection = q.amp_channel == 1 ? 0 : 1;
  }
  // 2. Speed flag and gain path.
  int32_t gain_path = q.gain_path;
  if (o->controller_type == kTypeKX133_2MHz && q.path_2mhz == 2 && gain_path != 3 && (q.head_option_bits & 0x20) != 0)
    gain_path = 2;
  // 3. The pre-amplifier word and its offset.
  Preamp_settings s{};
  s.first = q.amp_selection;
  s.speed = p->fast_mode != 0 ? 2 : 1;
  for (int i = 0; i < 4; ++i) s.flags[i] = q.preamp_setting[i];
  s.gain_path = gain_path;
  s.output = q.amp_output;
  s.channel = q.amp_channel;
  s.next = q.preamp_setting[4];
  s.unused = q.preamp_setting[5];
  s.last = q.preamp_setting[6];
  Write_preamp_word_KX133(s, port);
  Write_preamp_register_KX133(4, static_cast<uint32_t>(q.preamp_offset), port);
  // 4. The analog board.
  if (q.analog_board_word == 1) {
    Write_analog_board_40_KX133(p->head.analog_board_mode, p->head.analog_flag, 1, port);
    Write_preamp_i2c_88_KX133(p->head.analog_level, 0, port);
    Write_analog_board_42_KX133(o->timing_mode != 2 ? p->head.analog_board_mode : 0, port);
  }
  return 1;
}

int32_t Setup_readout_program_KX133(O* o, int32_t load_address, int32_t keep_time) {
  KX133_private_block* p = KX133_private(o);
  KX133_program_fields& g = p->program;
  Physical_port* port = Port(o);
  Scan_readout_block* rb = Readout_block(o);
  // 1. Saved and restored whatever happens.
  const int32_t saved_mode = o->sensorMode;
  const int32_t saved_port_code = p->head.output_port_code;
  const int32_t saved_strips = g.clean_strips;
  void* saved_regions = o->regions_by_x;
  const int32_t sensor = o->sensor_type;
  // The image as the host counts it, before the writer's regions stand in.
  const int64_t image_pixels = static_cast<int64_t>(call_slot<int32_t>(o, kGet_image_size_x)) *
                               call_slot<int32_t>(o, kGet_image_size_y);
  // 2.
  if ((sensor == 71 || sensor == 68) && o->sensorMode == 1) o->sensorMode = 4;
  // 3.
  auto* clean = static_cast<uint8_t*>(Alloc_memory(kKX133CleanProgramBytes));
  auto* buffer = static_cast<uint8_t*>(Alloc_memory(kKX133ReadoutBufferBytes));
  Access_rect_node* regions = Transposed_regions(o);
  int32_t result = 1;
  if (clean == nullptr || buffer == nullptr ||
      (regions == nullptr && o->regions_by_y != nullptr &&
       (o->use_accesspattern_x != 0 || o->use_accesspattern_y != 0))) {
    Fail(o);
    result = 0;
  }
  if (result != 0) {
    // 4-6. The fixed values of the block.
    g.half_split = o->controller_type == kTypeKX133_5MHz || p->preamp_model == 326 ? 0 : 1;
    Fill_readout_block_KX133(o);
    o->regions_by_x = regions;
    rb->loop_depth = sensor == kSensorFixedClean || o->controller_version == 0 ? 1 : 2;
    if (sensor != kSensorFixedClean && KX133_private(o)->head.layout_kind == 0 && g.clean_strips < 5)
      g.clean_strips = 5;
    rb->clean_line_count = g.clean_strips;
    if (g.clean_length_mode == 0) g.clean_length_mode = o->interface_type == 2 && o->controller_speed == 11 ? 3 : 0;
    Set_scan_program_kind(o, sensor == kSensorFixedClean ? 5 : sensor == kSensorFourPort ? 104 : 2);
    rb->minimum_length = kKX133CleanProgramBytes;
    rb->fill_byte = kKX133FillOp;
    // 7. Long-exposure sensors.
    if (o->controller_version >= 3 && p->params.flag75 == 1 && (sensor == 71 || sensor == 68 || sensor == 32))
      o->sensorMode = 1;
    // 8. Clean program.
    int32_t clean_length = 0;
    if (sensor == kSensorFixedClean) {
      static const uint8_t kFixed[12] = {0x14, 0x16, 0x9C, 0x02, 0x14, 0x16, 0xAE, 0x9A, 0x14, 0x16, 0xAE, 0x9A};
      std::memset(clean, kKX133FillOp, kKX133CleanProgramBytes);
      std::memcpy(clean, kFixed, sizeof kFixed);
      clean_length = kKX133CleanProgramBytes;
    } else if (Write_scan_control_code(o, nullptr, &clean_length, clean, kKX133CleanProgramBytes) == 0 ||
               clean_length > kKX133CleanProgramBytes) {
      Fail(o);
      result = 0;
    }
    // 9-11. Readout request and kind.
    Scan_code_request request;
    uint64_t dummy_bits = 0;
    std::memcpy(&dummy_bits, &g.op_times[4], sizeof dummy_bits);
    uint8_t software_loops = 1;
    auto make_request = [&]() {
      Init_scan_code_request(o, &request, static_cast<uint32_t>(dummy_bits), static_cast<uint32_t>(dummy_bits >> 32));
      request.size = kKX133ReadoutBufferBytes;
      request.two_cleans = static_cast<uint8_t>(Two_port_flag(o));
      request.pre_region_segment = p->params.analog_board_word == 0 ? 1 : 0;
      request.no_flush = sensor == 95 || sensor == 96 || sensor == 122 || sensor == 125 || sensor == 126 ? 1 : 0;
      request.software_pixel_loops = software_loops;
      request.no_region_flush = p->params.preamp_clock_flag;
      if (Scan_program_kind(o) == kKindWindowLead) {
        request.kind102_variant = kWindowLeadVariant;
        request.kind102_line_total = kWindowLeadLines;
      }
    };
    uint8_t kind = 1;
    if (sensor == kSensorFixedClean) kind = 4;
    else if (sensor == kSensorFourPort) kind = 103;
    else if (o->readout_scheme == 4) Choose_kinetics_window(o, &kind);
    else if (o->sensorMode == 3) kind = 9;
    else if (o->sensorMode == 8) {
      if (p->head.output_port_code == 1) o->sensorMode = 4;
      else kind = 8;
    } else if ((p->params.head_option_bits & kHeadOptionWindowLead) != 0 &&
               (o->use_accesspattern_x != 0 || o->use_accesspattern_y != 0)) {
      kind = kKindWindowLead;
      g.frame_splitting = kFrameSplitting;
      call_slot<int32_t>(o, kSet_datacollect_mode, kFrameSplitting);
    }
    // 12. An odd pixel count on the PCI interfaces.
    if (o->interface_type == 11 || o->interface_type == 20) {
      const int64_t pixels = image_pixels;
      g.odd_image = (pixels & 1) != 0 ? 1 : 0;
      if (auto* d = static_cast<Datacollect_object*>(o->datacollect))
        Kelda_SetLongParam(d, 14, g.odd_image != 0 ? 2 : 0);
    }
    Set_scan_program_kind(o, kind);
    rb->minimum_length = 0;
    // 13. Up to three attempts: one loop level, two, then pixel runs in
    // hardware loops too.
    const int32_t saved_rows = o->image_height, saved_columns = o->image_width;
    int32_t length = 0;
    rb->loop_depth = 1;
    make_request();
    Write_scan_control_code(o, &request, &length, buffer, kKX133ReadoutBufferBytes);
    if (length >= kKX133CleanProgramAddress) {
      rb->loop_depth = 2;
      make_request();
      Write_scan_control_code(o, &request, &length, buffer, kKX133ReadoutBufferBytes);
    }
    if (length >= kKX133CleanProgramAddress) {
      software_loops = 0;
      make_request();
      Write_scan_control_code(o, &request, &length, buffer, kKX133ReadoutBufferBytes);
    }
    // The writer leaves lines in the width words and pixels in the height
    // words; the object keeps rows (lines) in the height words.
    if (length > 0 && length < kKX133CleanProgramAddress) {
      const int32_t lines = o->image_width, pixels = o->image_height;
      o->image_height = o->image_height2 = lines;
      o->image_width = o->image_width2 = pixels;
    } else {
      o->image_height = o->image_height2 = saved_rows;
      o->image_width = o->image_width2 = saved_columns;
    }
    // 14.
    if (length <= 0 || length >= kKX133CleanProgramAddress) {
      Fail(o);
      result = 0;
    } else if (port != nullptr) {
      const uint32_t address = static_cast<uint32_t>(load_address) & 0xFF;
      if (!Write_register_34(port, address, 1) ||
          Write_register_32_multiple(port, buffer, static_cast<uint32_t>(length)) == 0) {
        Fail(o);
        result = 0;
      }
      double first = 0.0, total = 0.0;
      if (Compute_scan_time(o->controller_type, rb->loop_depth, g.op_times, length, buffer, &first, &total) != 0) {
        g.total_time = total;
        g.exposure_point_time = first;
        g.effective_time = total - first - g.overhead_time;
        if (keep_time != 0) p->total_readout_time = total;
      }
      if (result != 0 && clean_length <= kKX133CleanProgramBytes) {
        // A clean program that does not reach the scan memory fails the
        // programming as the readout program's download does.
        if (!Write_register_34(port, kKX133CleanProgramAddress, 1) ||
            Write_register_32_multiple(port, clean, static_cast<uint32_t>(clean_length)) == 0) {
          Fail(o);
          result = 0;
        }
        Write_register_34(port, address, 1);
      }
    }
  }
  // 15.
  g.program_start_address = 0;
  o->regions_by_x = saved_regions;
  Free_transposed_regions(regions);
  if (clean != nullptr) Free_memory(clean);
  if (buffer != nullptr) Free_memory(buffer);
  o->sensorMode = saved_mode;
  p->head.output_port_code = saved_port_code;
  g.clean_strips = saved_strips;
  return result;
}
