// The KX138 object: constructor and defaults, attach, check, version,
// reset, the auxiliary port, start and stop, and the programming road.
#include <cstring>

#include "controllers/kx138.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

// One row: pending bit, register number and the offset of the image byte in the private block.
// Register 6 has an image but no row; Program_controller_KX138 writes it itself.
#define KX138_IMAGE(bit, reg, field) Register_image_update{bit, reg, static_cast<uint16_t>(offsetof(P, field))}
// The register images in programming order.
const Register_image_update kImages[] = {
    KX138_IMAGE(kKx138HwReg4, 4, reg4_image),    KX138_IMAGE(kKx138HwReg36, 36, reg36_image),
    KX138_IMAGE(kKx138HwReg64, 64, reg64_image), KX138_IMAGE(kKx138HwReg38, 38, reg38_image),
    KX138_IMAGE(kKx138HwReg48, 48, reg48_image), KX138_IMAGE(kKx138HwReg52, 52, reg52_image),
    KX138_IMAGE(kKx138HwReg26, 26, reg26_image), KX138_IMAGE(kKx138HwReg28, 28, reg28_image),
    KX138_IMAGE(kKx138HwReg54, 54, reg54_image), KX138_IMAGE(kKx138HwReg50, 50, reg50_image),
};
#undef KX138_IMAGE

// Overrides by slot number. Code here also reaches them through call_slot, for example 219, 249
// and 283, so a number must match its callers. A new row needs the count in the static_assert
// below raised.
const Register_slot kSlots[] = {
    Slot_of(kDestroy, &Destroy_KX138),
    Slot_of(kAttach_port, &Attach_port_KX138),
    Slot_of(kCheck_controller, &Check_controller_KX138),
    Slot_of(kGet_controller_version, &Get_controller_version_KX138),
    Slot_of(kSet_controller_version, &Set_controller_version_KX138),
    Slot_of(kReset_controller, &Reset_controller_KX138),
    Slot_of(kWrite_aux_port, &Write_aux_port_KX138),
    Slot_of(kRead_aux_port, &Read_aux_port_KX138),
    Slot_of(kStart_controller, &Start_controller_KX138),
    Slot_of(kStop_controller, &Stop_controller_KX138),
    Slot_of(kStart_run, &Start_run_KX138),
    Slot_of(kStop_run, &Stop_run_KX138),
    Slot_of(kWrite_port_register, &Write_port_register_KX138),
    Slot_of(kRead_port_register, &Read_port_register_KX138),
    Slot_of(kProgram_controller, &Program_controller_KX138),
    Slot_of(kWAuxHook, &Read_register6_hook_KX138),
    Slot_of(219, &Set_reg4_count_KX138),
    Slot_of(220, &Get_reg4_count_KX138),
    // Exposure timing.
    Slot_of(kSet_exposuretime, &Set_exposuretime_KX138),
    Slot_of(kGet_exposuretime_setting, &Get_exposuretime_setting_KX138),
    Slot_of(kGet_exposuretime, &Get_exposuretime_KX138),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_KX138),
    Slot_of(kGet_exposure_step, &Get_exposure_step_KX138),
    Slot_of(108, &Get_exposure_resolution_KX138),
    Slot_of(109, &Set_exposure_fine_KX138),
    Slot_of(110, &Set_exposure_coarse_KX138),
    // Converters, speeds, sensor and shutter.
    Slot_of(kSet_sensor_type, &Set_sensor_type_KX138),
    Slot_of(kSet_controller_speed, &Set_controller_speed_KX138),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_KX138),
    Slot_of(kGet_controller_status, &Get_controller_status_KX138),
    Slot_of(kSet_controller_ad_converter, &Set_controller_ad_converter_KX138),
    Slot_of(kSet_controller_adc_resolution, &Set_controller_adc_resolution_KX138),
    Slot_of(151, &Get_gain_count_KX138),
    Slot_of(kSet_shutter_type, &Set_shutter_type_KX138),
    Slot_of(kCheck_adc_installed, &Check_adc_installed_KX138),
    Slot_of(257, &Get_digitisation_code_KX138),
    Slot_of(258, &Set_reg28_bit1_KX138),
    Slot_of(259, &Get_reg28_bit1_KX138),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_KX138),
    // Readout modes and pattern.
    Slot_of(kSet_parameter_98, &Set_pattern_fill_KX138),
    Slot_of(kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_KX138),
    Slot_of(kSet_kinetics_window_size, &Set_kinetics_window_size_KX138),
    Slot_of(kGet_kinetics_window_size, &Get_kinetics_window_size_KX138),
    Slot_of(74, &Set_kinetics_trigger_KX138),
    Slot_of(75, &Get_kinetics_trigger_KX138),
    Slot_of(kSet_acqmode, &Set_acqmode_KX138),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_KX138),
    Slot_of(230, &Build_zoom_pattern_KX138),
    Slot_of(kDownload_scan_program, &Download_scan_program_KX138),
    // Look-up table and register-26 flags.
    Slot_of(kSet_lut_high, &Set_lut_high_KX138),
    Slot_of(kGet_lut_high, &Get_lut_high_KX138),
    Slot_of(kSet_lut_low, &Set_lut_low_KX138),
    Slot_of(kGet_lut_low, &Get_lut_low_KX138),
    Slot_of(kSet_lut_end, &Set_lut_end_KX138),
    Slot_of(kGet_lut_end, &Get_lut_end_KX138),
    Slot_of(kSet_lut_start, &Set_lut_start_KX138),
    Slot_of(kGet_lut_start, &Get_lut_start_KX138),
    Slot_of(kSet_scaling_type, &Set_scaling_type_KX138),
    Slot_of(kGet_scaling_type, &Get_scaling_type_KX138),
    Slot_of(234, &Set_lut_enable_KX138),
    Slot_of(235, &Get_lut_enable_KX138),
    Slot_of(236, &Set_lut_bit1_KX138),
    Slot_of(237, &Get_lut_bit1_KX138),
    Slot_of(238, &Set_lut_bit2_KX138),
    Slot_of(239, &Get_lut_bit2_KX138),
    Slot_of(kSet_lut_page, &Set_lut_page_KX138),
    Slot_of(kGet_lut_page, &Get_lut_page_KX138),
    Slot_of(kLoad_lut, &Load_lut_KX138),
    Slot_of(245, &Read_lut_KX138),
    Slot_of(246, &Set_scaling_flag_KX138),
    Slot_of(247, &Get_scaling_flag_KX138),
    Slot_of(248, &Set_free_run_KX138),
    Slot_of(249, &Get_free_run_KX138),
    Slot_of(250, &Set_lut_bit0_KX138),
    Slot_of(251, &Get_lut_bit0_KX138),
    Slot_of(254, &Read_counter_a_KX138),
    Slot_of(255, &Read_counter_b_KX138),
    // Parameters.
    Slot_of(kSet_double_parameter, &Set_double_parameter_KX138),
    Slot_of(kSet_long_parameter, &Set_long_parameter_KX138),
    Slot_of(kGet_double_parameter, &Get_double_parameter_KX138),
    Slot_of(kGet_long_parameter, &Get_long_parameter_KX138),
    Slot_of(kGet_parameter_info, &Get_parameter_info_KX138),
    Slot_of(kGet_enum_item, &Get_enum_item_KX138),
    // Timing counts, the accumulator board and the remaining slots.
    Slot_of(57, &Set_timing_count_a_KX138),
    Slot_of(58, &Get_timing_count_a_KX138),
    Slot_of(61, &Set_timing_time_a_KX138),
    Slot_of(62, &Get_timing_time_a_KX138),
    Slot_of(65, &Get_timing_count_b_KX138),
    Slot_of(69, &Get_timing_time_b_KX138),
    Slot_of(76, &Get_time_step_KX138),
    Slot_of(77, &Get_time_step_max_KX138),
    Slot_of(198, &Set_gain_option_KX138),
    Slot_of(272, &Set_counter_read_flag_KX138),
    Slot_of(273, &Get_counter_read_flag_KX138),
    Slot_of(274, &Get_aux_input_KX138),
    Slot_of(275, &Clear_aux_input_KX138),
    Slot_of(280, &Probe_accumulator_KX138),
    Slot_of(281, &Set_accumulator_enable_KX138),
    Slot_of(282, &Get_accumulator_enable_KX138),
    Slot_of(283, &Get_accumulator_present_KX138),
    Slot_of(284, &Write_accumulator_word_KX138),
    Slot_of(285, &Set_accumulator_flag_a_KX138),
    Slot_of(286, &Get_accumulator_flag_a_KX138),
    Slot_of(287, &Set_accumulator_flag_b_KX138),
    Slot_of(288, &Get_accumulator_flag_b_KX138),
    Slot_of(289, &Set_accumulator_flag_c_KX138),
    Slot_of(290, &Get_accumulator_flag_c_KX138),
    Slot_of(291, &Send_accumulator_command4_KX138),
    Slot_of(292, &Set_accumulator_count_running_KX138),
    Slot_of(293, &Send_accumulator_command6_KX138),
    Slot_of(294, &Send_accumulator_command1_KX138),
    Slot_of(295, &Set_accumulator_off_KX138),
    Slot_of(296, &Get_accumulator_off_KX138),
    Slot_of(297, &Set_accumulator_bypass_KX138),
    Slot_of(298, &Get_accumulator_bypass_KX138),
    Slot_of(299, &Program_accumulator_KX138),
    Slot_of(300, &Set_accumulator_count_KX138),
    Slot_of(301, &Download_accumulator_data_KX138),
    Slot_of(302, &Read_accumulator_counter_KX138),
    Slot_of(303, &Get_accumulator_state_KX138),
    Slot_of(304, &Set_accumulator_mode_KX138),
    Slot_of(305, &Get_accumulator_mode_KX138),
};
// 121 slots (the family lists slot 198 under two headings) and the hook of word 419.
static_assert(sizeof kSlots / sizeof kSlots[0] == 122, "every override of the family");

// Bundles type, private block size, overrides and images; creation and the image updates both work
// from it.
const Register_family kFamily{kControllerTypeKX138, sizeof(P), kSlots, sizeof kSlots / sizeof kSlots[0],
                              kImages, sizeof kImages / sizeof kImages[0]};

constexpr char kName[] = "kx138 controller";
constexpr int32_t kInitialReg4Count = 16;
// Both ends are accepted: version bytes 36 and 63 are valid, 35 and 64 are not.
constexpr int32_t kVersionLow = 36, kVersionHigh = 63;
// Interface types whose card has the control registers 256 and 257.
constexpr int32_t kCardInterfaces[] = {2, 3, 4, 6, 8, 9, 11, 12, 20};
// For this interface type Program_controller_KX138 also compares the port address with the
// controller number.
constexpr int32_t kBoundedInterface = 3;

// The probe write of register 36 (image plus bit 0x02), unless programmed.
void Probe_reg36(O* o, P* p) {
  // A programmed controller is left alone. Otherwise bit 0x02 goes to the register but not into
  // the image, so writing the image later takes it back.
  if (Has_status_bits(o, kObjStatusProgrammed)) return;
  Write_register(o, 36, p->reg36_image | 0x02);
}

int32_t Interface_control(O* o) { return get_word(o, kWInterfaceControl); }
// Keeps the stored word and register 256 in step; Start_steps derives its values from the word and
// does not read the register.
void Write_interface_control(O* o, int32_t value) {
  set_word(o, kWInterfaceControl, value);
  Write_register(o, 256, value);
}

// The start steps of the hardware: interface control bit 0x02 off and on
// around the read of register 0, then the start strobe.
void Start_steps(O* o) {
  // The other control bits survive: a control word of 7 goes out as 5 and then as 7 again. The
  // read between the two writes is done for its effect and its value is dropped.
  Write_interface_control(o, Interface_control(o) & ~0x02);
  Read_register(o, 0);
  Write_interface_control(o, Interface_control(o) | 0x02);
  Write_register(o, 2, 0);
}

}  // namespace

// Code 4 and unknown codes share the 16-bit maximum. The result is also the last index of the
// look-up table, so it sets how many entries are loaded.
int32_t Max_pixel_value_KX138(int32_t code) {
  switch (code) {
    case 1: return 4095;
    case 2: return 0x3FFF;
    case 3: return 0x7FFF;
    default: return 0xFFFF;
  }
}

// Returns null when creation fails. The defaults must come before the slot call, because they
// overwrite the pending mask that this call adds to.
Controller_object* Create_controller_KX138(int32_t) {
  O* o = Create_register_controller(kFamily);
  if (o == nullptr) return nullptr;
  Set_defaults_KX138(o);
  // A count of 16 yields 0xF0, the default image; the call also marks register 4 as pending.
  call_slot<int32_t>(o, 219, kInitialReg4Count);
  return o;
}

// Runs at creation and again on reset, so it must cope with an object already in use. It changes
// memory only and writes no register.
void Set_defaults_KX138(O* o) {
  P* p = Kx138_private(o);
  p->reg4_image = 0xF0;
  p->reg36_image = 0x80;
  p->reg64_image = 4;
  p->reg38_image = 0x30;
  p->reg48_image = 0x82;
  p->reg52_image = 0x15;
  p->reg26_image = 0;
  p->reg28_image = 0;
  p->reg54_image = 0x39;
  p->reg6_image = 0;
  p->reg50_image = 0x33;
  p->options_byte = 0;
  // 0xFF lies outside the accepted range 36 to 63, so it cannot pass for a version that was read.
  p->controller_version = 0xFF;
  for (int page = 0; page < 2; ++page) {
    p->lut_start[page] = 0;
    // Runs before the resolution gets its default further down; on a new object code 0 gives
    // 0xFFFF, the same as the later default 4.
    p->lut_end[page] = Max_pixel_value_KX138(o->adc_resolution);
    p->lut_low[page] = 16;
    p->lut_high[page] = 0xF1;
    p->scaling_type[page] = 1;
  }
  // Replaces the pending masks, so marks left from earlier settings are dropped.
  o->Hw_update_mask = kKx138HwDefault;
  o->Readout_update_mask = kKx138RoDefault;
  o->controller_type = kControllerTypeKX138;
  o->controller_speed = 6;
  o->speed_mask = 1001;
  o->controller_version = 0;
  std::memset(o->name, 0, sizeof o->name);
  // The size of kName includes the terminating zero.
  std::memcpy(o->name, kName, sizeof kName);
  set_word(o, kWPatternDummyRate, 0);
  set_word(o, kWDmaBufferSize, 2048);
  set_word(o, kWDmaBufferAddress, 0);
  o->dma_channel1 = 6;
  o->dma_channel2 = 5;
  set_word(o, kWDmaChannel3, 6);
  set_word(o, kWDmaWordA, 0);
  set_word(o, kWDmaWordB, 1);
  o->kinetics_window_size = 1;
  set_word(o, kWReadoutBlockWord, 8187);
  o->slot74_word = 0;
  // With this byte at 4, Pack_register_image_KX138 puts 3 in the high nibble of register 50, which
  // agrees with the default 0x33.
  set_byte(o, kBSlot57Byte, 4);
  o->timing_count_b = 4;
  o->timing_doubles[0] = 0.05;
  o->timing_doubles[1] = 12.5;
  o->timing_doubles[2] = 2.0;
  o->timing_doubles[3] = 20.0;
  // Converter type and resolution are filled in only when zero, so a choice already made survives
  // a reset.
  if (get_word(o, kWConverterType) == 0) set_word(o, kWConverterType, 1);
  if (o->adc_resolution == 0) o->adc_resolution = 4;
  o->gain_option = 0;
  o->sensorMode = 1;
  o->gain_selection = 1;
  o->param60 = 2;
  o->param61 = 2000;
  o->param98 = 10;
  o->datacollect_mode = 0;
  p->aux_input_mask = 1;
  set_word(o, kWInterfaceControl, 3);
  o->timing_mode = 1;
}

int32_t Destroy_KX138(O* o) { return Destroy_register_controller(o); }

int32_t Attach_port_KX138(O* o, int32_t address) { return Attach_port_Register(o, address, 1); }

// Initialises the port, reads the version and, if that is not zero, reads the converter setup,
// picks a speed and refreshes the sensor data. It returns 1 in either case, so the outcome has to
// be taken from the stored version.
int32_t Check_controller_KX138(O* o) {
  P* p = Kx138_private(o);
  Dorvik_Initialize(Port_of(o));
  Clear_status_bits(o, kObjStatusPortReinit);
  // Taken before anything can change the image, so that bit 0x02 can be put back at the end.
  const uint8_t copy = p->reg36_image;
  if (!Has_status_bits(o, kObjStatusProgrammed)) {
    Probe_reg36(o, p);
    Mark_readout(o, kKx138RoTimingMode);
  }
  // The cast keeps the low byte alone, the part that came from the hardware.
  p->controller_version = static_cast<uint8_t>(call_slot<int32_t>(o, kGet_controller_version));
  if (p->controller_version != 0) {
    Read_adc_config_KX138(o);
    // Cleared before the speed is selected, so this line cannot wipe marks set by that step.
    o->Hw_update_mask &= ~kKx138HwCheckB;
    Select_default_speed_KX138(o);
    Refresh_sensor_info_KX138(o);
    Write_register(o, 48, p->reg48_image);
    if (Has_status_bits(o, kObjStatusProgrammed | kObjStatusRunning)) Read_register(o, 46);
    o->Hw_update_mask &= ~kKx138HwCheckA;
  }
  // The probe bit goes back as it was; the converter selection made above stays.
  p->reg36_image = static_cast<uint8_t>((p->reg36_image & ~0x02) | (copy & 0x02));
  Mark_readout(o, kKx138RoTimingMode);
  return 1;
}

int32_t Get_controller_version_KX138(O* o) {
  // While the controller runs no register is touched, and the last known version is returned.
  if (Has_status_bits(o, kObjStatusRunning)) return o->controller_version;
  P* p = Kx138_private(o);
  Probe_reg36(o, p);
  Write_register(o, 46, 0);
  // Register 48 is borrowed for the version read: it gets 0xFF, the byte is taken from register
  // 34, and the image is written back afterwards. The steps must stay in this order.
  Write_register(o, 48, 0xFF);
  const int32_t byte = Read_register(o, 34) & 0xFF;
  // Bits 8 to 14 are kept from Set_controller_version_KX138 and the low byte is renewed: 0x0300
  // with a byte of 40 gives 0x0328.
  o->controller_version = (o->controller_version & 0x7F00) + byte;
  Write_register(o, 48, p->reg48_image);
  // A byte out of range withdraws the programmed status, so the next probe writes register 36
  // again.
  if (byte < kVersionLow || byte > kVersionHigh) Clear_status_bits(o, kObjStatusProgrammed);
  // Takes back the probe bit by writing the unchanged image.
  Write_register(o, 36, p->reg36_image);
  Read_register(o, 36);
  Read_register(o, 46);
  return o->controller_version;
}

int32_t Set_controller_version_KX138(O* o, int32_t version) {
  // The counterpart of the read: the hardware byte is kept, and only bits 8 to 14 come from the
  // caller.
  o->controller_version = (o->controller_version & 0xFF) | (version & 0x7F00);
  return 1;
}

int32_t Check_version_range_KX138(O* o) {
  P* p = Kx138_private(o);
  // Goes through the slot, so while the controller runs this tests the stored version without a
  // register access.
  p->controller_version = static_cast<uint8_t>(call_slot<int32_t>(o, kGet_controller_version));
  if (p->controller_version < kVersionLow || p->controller_version > kVersionHigh) {
    Clear_status_bits(o, kObjStatusProgrammed);
    return 0;
  }
  return 1;
}

int32_t Reset_controller_KX138(O* o) {
  Read_register(o, 0);
  Write_register(o, 36, 1);
  // Restores the object's images and pending marks; the registers receive them when the controller
  // is next programmed.
  Set_defaults_KX138(o);
  return 1;
}

int32_t Write_aux_port_KX138(O* o, int32_t value) {
  Write_register(o, 8, value);
  return 1;
}
int32_t Read_aux_port_KX138(O* o) { return Read_register(o, 8); }

int32_t Start_controller_KX138(O* o) {
  // Here the running status is set before the hardware is started; Start_run_KX138 sets it
  // afterwards.
  Set_status_bits(o, kObjStatusRunning);
  Start_steps(o);
  return 1;
}

int32_t Stop_controller_KX138(O* o) {
  // Without a port there is nothing to stop, and the call still succeeds. The two reads act on the
  // hardware by being made, so they must stay although their values are unused.
  if (o->port != nullptr) {
    Read_register(o, 2);
    Read_register(o, 0);
  }
  return 1;
}

int32_t Start_run_KX138(O* o) {
  // Slot 249 is the free-run flag. In free run the hardware is started directly; otherwise the
  // acquisition slot does the work.
  if (call_slot<int32_t>(o, 249) != 0) Start_steps(o);
  else call_slot<int32_t>(o, kStart_acquisition);
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Stop_run_KX138(O* o) {
  // In free run the call returns at once and leaves the hardware untouched.
  if (call_slot<int32_t>(o, 249) != 0) return 1;
  Read_register(o, 2);
  Read_register(o, 0);
  call_slot<int32_t>(o, kDisable_data_path);
  return 1;
}

int32_t Write_port_register_KX138(O* o, int32_t reg, int32_t value) {
  return Write_port_register_Register(o, reg, value);
}
int32_t Read_port_register_KX138(O* o, int32_t reg) { return Read_port_register_Register(o, reg); }

int32_t Read_register6_hook_KX138(O* o) {
  // Read for its effect; the value is dropped.
  Read_register(o, 6);
  return 1;
}

int32_t Set_reg4_count_KX138(O* o, int32_t count) {
  // The register holds the negated count in one byte: 16 becomes 0xF0 and 256 becomes 0. Larger
  // counts wrap, so 257 is stored like 1.
  Kx138_private(o)->reg4_image = static_cast<uint8_t>(-count);
  Mark_hw(o, kKx138HwReg4);
  return 1;
}

int32_t Get_reg4_count_KX138(O* o) {
  // Undoes the negation within a byte; 0 stands for 256, so the result lies between 1 and 256.
  const int32_t n = (-static_cast<int32_t>(Kx138_private(o)->reg4_image)) & 0xFF;
  return n == 0 ? 256 : n;
}

// Turns the timing fields into images without marking or writing; Program_controller_KX138 calls
// it just before it marks and sends them.
void Pack_register_image_KX138(O* o) {
  P* p = Kx138_private(o);
  // After the cast only the lowest bit of timing_word_e is left, as bit 7; the low six bits come
  // from timing_word_f. Values 1 and 2 give 0x82.
  p->reg48_image = static_cast<uint8_t>((o->timing_word_e & 0xFF) << 7 | (o->timing_word_f & 0x3F));
  // Two counts, each stored less one, share the byte: 2 in the high nibble and 6 in the low one
  // give 0x15. A count of 16 is the largest that fits the low nibble.
  p->reg52_image = static_cast<uint8_t>((get_byte(o, kBSlot59Byte) - 1) << 4 | ((o->timing_count_e - 1) & 0xF));
  p->reg50_image = static_cast<uint8_t>((get_byte(o, kBSlot57Byte) - 1) << 4 | ((o->timing_count_f - 1) & 0xF));
}

void Set_interface_control_KX138(O* o) {
  bool card = false;
  for (int32_t t : kCardInterfaces) card = card || t == o->interface_type;
  // Other interface types have no such registers, so nothing is written and the stored control
  // word stays as it was.
  if (!card) return;
  // Register 256 is zeroed first, then gets its new control value, and register 257 follows last.
  Write_register(o, 256, 0);
  int32_t control = 3, option = 0;
  // Modes 1 and 2 share control 7 and differ in the option, 0x40 against 4; any other mode gets 3
  // and 0.
  if (o->datacollect_mode == 1) control = 7, option = 0x40;
  else if (o->datacollect_mode == 2) control = 7, option = 4;
  Write_interface_control(o, control);
  Write_register(o, 257, option);
}

// Sends the whole state to the hardware: interface control, register images, table, exposure,
// readout mode, timing and pattern. A missing port, a refused address or a failed pattern ends in
// Fail_operation and 0.
int32_t Program_controller_KX138(O* o) {
  P* p = Kx138_private(o);
  Physical_port* port = Port_of(o);
  bool ok = port != nullptr;
  if (ok) {
    Set_interface_control_KX138(o);
    Dorvik_Initialize(port);
    // For interface type 3 the address found must not be below the controller number; other types
    // skip the lookup.
    ok = o->interface_type != kBoundedInterface ||
         static_cast<int64_t>(Dorvik_Find_IOaddress(port)) >= o->controller_number;
  }
  if (ok) {
    Clear_status_bits(o, kObjStatusPortReinit);
    // Must precede the image updates, or registers 48, 52 and 50 would receive old timing values.
    Pack_register_image_KX138(o);
    Mark_hw(o, kKx138HwAllImages);
    // The force word adds the table and the readout items to what is pending.
    if (get_word(o, kWForceAllUpdates) != 0) {
      Mark_hw(o, kKx138HwAllImages | kKx138HwLut);
      Mark_readout(o, kKx138RoAll);
    }
    Apply_image_updates(o, kFamily, false);
    // The look-up table only while it is in use; otherwise it stays pending.
    if ((o->Hw_update_mask & kKx138HwLut) && Lut_in_use_KX138(o))
      call_slot<Controller_object*>(o, kLoad_lut, static_cast<const uint8_t*>(nullptr));
    // Marked on each call, so the steps below do not depend on which setters ran before.
    Mark_readout(o, kKx138RoAll);
    // The base bit of register 38 has already gone out with the images, so the counter follows its
    // base.
    if (o->Readout_update_mask & kKx138RoExposure) Write_counter_bytes_KX138(o, get_word(o, kWExposureCount), false);
    if (o->Readout_update_mask & kKx138RoMode) {
      uint8_t bits = 0;
      // If the code cannot be translated, bits 0x30 of register 36 keep their value, and both
      // registers are written all the same.
      if (Translate_readout_code_KX138(o->acqmode, &p->reg6_image, &bits))
        p->reg36_image = static_cast<uint8_t>((p->reg36_image & ~0x30) | bits);
      Write_register(o, 6, p->reg6_image);
      Write_register(o, 36, p->reg36_image);
    }
    // The register takes the number of clean scans inverted in one byte: 3 is sent as 0xFC.
    if (o->Readout_update_mask & kKx138RoCleanscans)
      Write_register(o, 0, ~call_slot<int32_t>(o, kGet_cleanscans) & 0xFF);
    if (o->Readout_update_mask & kKx138RoTimingMode) {
      // Timing mode 1 clears bit 0x02 and all others set it. The image changes too, so later
      // writes of register 36 keep the mode.
      if (o->timing_mode == 1) p->reg36_image &= ~0x02;
      else p->reg36_image |= 0x02;
      Write_register(o, 36, p->reg36_image);
    }
    // The pattern is built here only for readout scheme 0; a failure leaves the readout marks and
    // the programmed status untouched.
    if ((o->Readout_update_mask & kKx138RoPattern) && call_slot<int32_t>(o, kGet_readout_scheme) == 0)
      ok = Build_readout_pattern_KX138(o);
    if (ok) {
      o->Readout_update_mask = 0;
      // Slot 283 tells whether the accumulator is present, and slot 299 programs it.
      if (call_slot<int32_t>(o, 283) != 0) call_slot<int32_t>(o, 299);
      Set_status_bits(o, kObjStatusProgrammed);
    }
  }
  if (!ok) Fail_operation(o);
  // The demo interface counts as programmed even after a failure, though the return value still
  // reports it.
  if (o->interface_type == kInterfaceDemo) Set_status_bits(o, kObjStatusProgrammed);
  return ok ? 1 : 0;
}
