#pragma once
// The FV131 controller (type 5): its private block and, so far, its output
// look-up table (32768 entries of 8 bits).
#include <cstddef>
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"

struct Physical_port;

constexpr int32_t kControllerTypeFV131 = 5;

// Zero-filled at creation; the defaults are those of Set_defaults_FV131.
struct Fv131_private_block {
  int32_t control_code;           // bits 0x10/0x100/0x200 of the control word
  int32_t control_flag08;         // bit 0x08 of the control word
  int32_t control04_selector;     // 1 sets bit 0x04 of the control word, 2 leaves it clear
  int32_t control_flag02;         // bit 0x02 of the control word
  int32_t register4_value;        // last chosen for register 4 by a readout preset
  int32_t spare_value;            // stored and returned only
  alignas(8) double shutter_compensation;  // ms, written to register 10
  int32_t timing_flag;            // mode-word bit 0x02 (timing mode 1)
  int32_t port_param67;           // last value of port long parameter 67
  int32_t mode04_value;           // mode-word bit 0x04 while >= 0
  alignas(8) double exposure_programmed;   // ms the mantissa/exponent encoding represents
  int32_t lut_start;              // curve start, in units of 8 input counts
  int32_t lut_end;                // curve end, in units of 8 input counts
  uint8_t lut_low;
  uint8_t lut_high;
  int32_t scaling_type;           // curve kind
  alignas(8) double gamma;                 // exponent of the gamma curve
  int32_t timing_mode3_flag;      // mode-word bit 0x08 (timing mode 3)
  int32_t mode_field;             // 0..7, bits 9-11 of the mode word
  int32_t mode_flag80;
  int32_t mode_flag100_source;    // mode-word bit 0x100 while this is 0
  int32_t control_flag400_source; // control-word bit 0x400 while this is 0
  int32_t control_flag80;
  int32_t mode_flag20;
  int32_t mode_flag40;
  int32_t mode_flag2000;
  int32_t param68_value;
  int32_t active_preset_value;
  int32_t timing_preset_type;     // 1..3
  int32_t timing_preset_speed;    // 1..3
  int32_t timing_preset_index;    // 1..9
  int32_t subarray_width;
  int32_t subarray_height;
  int32_t loop_factor_choice;     // compared as 16-bit
  uint8_t extended_adc_flag;
};
// The record as the controller's tools lay it out: doubles on 8-byte
// boundaries, the two level bytes padded to the next word.
static_assert(offsetof(Fv131_private_block, shutter_compensation) == 24, "private block layout");
static_assert(offsetof(Fv131_private_block, exposure_programmed) == 48, "private block layout");
static_assert(offsetof(Fv131_private_block, lut_low) == 64 && offsetof(Fv131_private_block, scaling_type) == 68,
              "private block layout");
static_assert(offsetof(Fv131_private_block, gamma) == 72, "private block layout");
static_assert(offsetof(Fv131_private_block, extended_adc_flag) == 148, "private block layout");

inline Fv131_private_block* Fv131_private(Controller_object* o) {
  return static_cast<Fv131_private_block*>(o->private_block);
}

// ---- Look-up table ------------------------------------------------------------------
constexpr int32_t kFv131LutEntries = 32768;
// The curve of the block's settings: s = start x 8 (0 when that is
// negative as a 32-bit value, at most 32768), e = end x 8 (at most 32768);
// kinds 1-4, 7-17 (Set_scaling_type_FV131), anything else no curve.
void Compute_lut_FV131(const Fv131_private_block& p, uint8_t* table);
// The curve bounds in table indices (s, e) as the table computation takes them.
void Lut_bounds_FV131(int32_t start, int32_t end, int32_t* s, int32_t* e);

// Slots 221-228, 232 and 233: levels keep their low 8 bits, start and end
// 32-bit values; the scaling type accepts 0..4 and 7..17, other values
// report message 285 and answer 0.
int32_t Set_lut_high_FV131(Controller_object* o, int32_t value);
int32_t Get_lut_high_FV131(Controller_object* o);
int32_t Set_lut_low_FV131(Controller_object* o, int32_t value);
int32_t Get_lut_low_FV131(Controller_object* o);
int32_t Set_lut_end_FV131(Controller_object* o, int32_t value);
int32_t Get_lut_end_FV131(Controller_object* o);
int32_t Set_lut_start_FV131(Controller_object* o, int32_t value);
int32_t Get_lut_start_FV131(Controller_object* o);
int32_t Set_scaling_type_FV131(Controller_object* o, int32_t kind);
int32_t Get_scaling_type_FV131(Controller_object* o);

// ---- Registers and command routines -------------------------------------------------
// Control word (register 0). The control code keeps bits 0x10/0x100/0x200
// (and 1, its default, sets bit 0x01); run code 3 always sets 0x210; a
// control code of 0 or 256 with another run code is replaced by 0x210 and
// the result is 0 (else 1).
struct Fv131_control_inputs {
  int32_t start;
  int32_t run_code;      // 0, 2 or 3
  int32_t control_code;
  int32_t flag08;
  int32_t selector04;    // 1 sets bit 0x04
  int32_t flag02;
  int32_t object_flag01;
  int32_t source400;     // bit 0x400 while 0
  int32_t flag80;
};
int32_t Compose_control_word_FV131(const Fv131_control_inputs& in, uint32_t* word);
int32_t Write_control_register_FV131(const Fv131_control_inputs& in, Physical_port* port);

// Mode word (register 14).
struct Fv131_mode_inputs {
  int32_t timing_flag;
  int32_t flag01;
  int32_t readout_code;
  int32_t mode04_value;  // bit 0x04 while >= 0
  int32_t timing_mode3_flag;
  int32_t flag20;
  int32_t flag40;
  int32_t mode_field;    // bits 9-11 when 1..7
  int32_t source100;     // bit 0x100 while 0
  int32_t flag80;
  int32_t flag2000;
};
int32_t Compose_mode_word_FV131(const Fv131_mode_inputs& in, uint32_t* word);
int32_t Write_mode_register_FV131(const Fv131_mode_inputs& in, Physical_port* port);

// Exposure: mantissa 0..255, exponent 0..15, time = m x 2^e units (ms, or
// microseconds with bit 0x80 of register 8).
constexpr double kFv131LargestExposureUnits = 8355840.0;
// False (255, 15) above the largest value; a negative or NaN time encodes
// as 0, 0 and gives false.
bool Encode_exposure_value_FV131(double time, int32_t* mantissa, int32_t* exponent);
// The short exposure counts microseconds: controller version 5 and up and
// an exposure below 100 ms.
bool Is_short_exposure_value_FV131(int32_t controller_version, double ms);
int32_t Write_exposure_registers_FV131(double ms, bool short_exposure, Physical_port* port);
double Get_encoded_exposure_FV131(double ms, bool short_exposure);

bool Write_scan_address_FV131(int32_t address, Physical_port* port);
bool Write_register_4_FV131(int32_t value, Physical_port* port);
int32_t Write_register_4_raw_FV131(int32_t value, Physical_port* port);
bool Write_register_10_FV131(double compensation_ms, Physical_port* port);
bool Write_register_12_FV131(int32_t value, Physical_port* port);
bool Write_register_24_FV131(int32_t value, Physical_port* port);
int32_t Write_register_26_FV131(int32_t half_chip_code, int32_t upper, int32_t lower, Physical_port* port);
int32_t Clear_register_18_FV131(Physical_port* port);
// Scan code through the port's special output with selector 0; true when
// the count is at most 32768 (every byte is sent either way).
int32_t Write_scan_code_byte_FV131(uint8_t byte, Physical_port* port);
bool Write_scan_code_bytes_FV131(const uint8_t* bytes, int32_t count, Physical_port* port);
// One block output to register 0 or 16; true when at most 32768 bytes.
bool Write_block_register_0_FV131(const uint8_t* bytes, int32_t length, Physical_port* port);
bool Write_lut_block_FV131(const uint8_t* bytes, int32_t length, Physical_port* port);
// The head EEPROM: select code 28, device byte 0xA0 on the bit-driven bus.
int32_t Write_eeprom_FV131(int32_t address, const uint8_t* bytes, int32_t length, Physical_port* port);
int32_t Read_eeprom_FV131(int32_t address, uint8_t* bytes, int32_t length, Physical_port* port);

// ---- Settings slots ---------------------------------------------------------------------
// Object words of the family beyond the shared ones.
constexpr int kWFv131ControlFlag01 = 7458;  // the object's control flag 0x01 (slots 264/265)
constexpr int kWFv131Control04Value = 7459; // the value of slot 234

int32_t Set_timing_mode_FV131(Controller_object* o, int32_t mode);                   // 49
int32_t Set_controller_speed_FV131(Controller_object* o, int32_t code);              // 141
int32_t Get_controller_speeds_FV131(Controller_object* o);                           // 143
int32_t Set_controller_ad_converter_FV131(Controller_object* o, int32_t type);       // 145
int32_t Set_controller_adc_resolution_FV131(Controller_object* o, int32_t code);     // 147
int32_t Set_shutter_type_FV131(Controller_object* o, int32_t type);                  // 152
int32_t Get_controller_version_FV131(Controller_object* o);                          // 192
int32_t Set_controller_version_FV131(Controller_object* o, int32_t version);         // 193
int32_t Set_interface_type_FV131(Controller_object* o, int32_t type, uint32_t device);  // 196
int32_t Set_control_code_FV131(Controller_object* o, int32_t code);                  // 200, 260
int32_t Get_control_code_FV131(Controller_object* o);                                // 201, 261
int32_t Set_control_bit04_FV131(Controller_object* o, int32_t value);                // 234
int32_t Get_control_bit04_FV131(Controller_object* o);                               // 235
int32_t Set_control_bit02_FV131(Controller_object* o, int32_t flag);                 // 258
int32_t Get_control_bit02_FV131(Controller_object* o);                               // 259
int32_t Set_control_bit08_FV131(Controller_object* o, int32_t flag);                 // 262
int32_t Get_control_bit08_FV131(Controller_object* o);                               // 263
int32_t Set_control_bit01_FV131(Controller_object* o, int32_t flag);                 // 264
int32_t Get_control_bit01_FV131(Controller_object* o);                               // 265
int32_t Set_register4_value_FV131(Controller_object* o, int32_t value);              // 266
int32_t Get_register4_value_FV131(Controller_object* o);                             // 267
int32_t Set_spare_value_FV131(Controller_object* o, int32_t value);                  // 268
int32_t Get_spare_value_FV131(Controller_object* o);                                 // 269
int32_t Set_mode_bit04_FV131(Controller_object* o, int32_t value);                   // 270
int32_t Get_mode_bit04_FV131(Controller_object* o);                                  // 271

// ---- The object ------------------------------------------------------------------------
constexpr int kWFv131Reg24Count = 7460;     // the register-24 count (slots 248/249)
constexpr int kWFv131ReadoutCode = 7461;    // the readout code of the acquisition mode

Controller_object* Create_controller_FV131(int32_t type = kControllerTypeFV131);
void Set_defaults_FV131(Controller_object* o);
int32_t Destroy_FV131(Controller_object* o);                                          // 5
int32_t Attach_port_FV131(Controller_object* o, int32_t address);                     // 125
int32_t Check_controller_FV131(Controller_object* o);                                 // 127
int32_t Set_ContSetup_sensorMode_FV131(Controller_object* o, int32_t mode);           // 53
double Get_scaled_adc_timing_FV131(Controller_object* o);                             // 62
double Get_adc_timing_value_FV131(Controller_object* o);                              // 76
int32_t Set_exposuretime_FV131(Controller_object* o, double value);                   // 100
double Get_exposuretime_setting_FV131(Controller_object* o);                          // 101
double Get_exposuretime_FV131(Controller_object* o);                                  // 102
int32_t Set_Exposure_Online_FV131(Controller_object* o, double value, int32_t unit);  // 104
int32_t Set_acqmode_FV131(Controller_object* o, int32_t mode);                        // 111
int32_t Set_sensor_type_FV131(Controller_object* o, int32_t chip);                    // 131
int32_t Get_image_size_y_FV131(Controller_object* o);                                 // 135
int32_t Get_image_size_x_FV131(Controller_object* o);                                 // 136
int32_t Reset_controller_FV131(Controller_object* o);                                 // 194
int32_t Slot199_stub_FV131(Controller_object* o);                                     // 199
int32_t Set_timing_mode_online_FV131(Controller_object* o, int32_t mode);             // 208
int32_t Check_data_FV131(Controller_object* o);                                       // 209
int32_t Load_lut_FV131(Controller_object* o, const uint8_t* table);                   // 244
int32_t Set_reg24_count_FV131(Controller_object* o, int32_t count);                   // 248
int32_t Get_reg24_count_FV131(Controller_object* o);                                  // 249
int32_t Set_mode_bit01_FV131(Controller_object* o, int32_t flag);                     // 272
int32_t Get_mode_bit01_FV131(Controller_object* o);                                   // 273
int32_t Get_port_param67_FV131(Controller_object* o);                                 // 274
int32_t Clear_port_param68_FV131(Controller_object* o);                               // 275
int32_t Start_controller_FV131(Controller_object* o);                                 // 310
int32_t Stop_controller_FV131(Controller_object* o);                                  // 311
int32_t Start_run_FV131(Controller_object* o);                                        // 312
int32_t Stop_run_FV131(Controller_object* o);                                         // 313
int32_t Program_controller_FV131(Controller_object* o);                               // 390
int32_t Read_nvram_info_FV131(Controller_object* o, int32_t* error);                  // 395
int32_t Write_nvram_FV131(Controller_object* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length);  // 397
int32_t Read_nvram_FV131(Controller_object* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length);   // 398
int32_t Aux_hook_FV131(Controller_object* o);                                         // hook word 419
// Version 5 and up: register 24 = 0 and the mode word with flags 0x40 and
// 0x80 forced on; then the control word idle (start clear, the run code,
// flag 0x08 and the object's flag 0x01 off).
int32_t Reset_mode_register_FV131(Controller_object* o);
// The scan program of readout schemes 0 and 4 (and 3 when slot 387 answers 2).
int32_t Load_scan_program_FV131(Controller_object* o);

// ---- Scan program and readout presets --------------------------------------------------
constexpr int kWFv131ProgramSet = 7462;     // the object's own set of clean programs (or 0)
constexpr int kWFv131Param536 = 7463;       // the readout-block word of parameter 536
constexpr int32_t kFv131LeadingProgramAddress = 0x7E00;
constexpr int32_t kFv131LeadingProgramBytes = 511;
// Slot 319: register 2 = address, then the bytes; true when at most 32768.
int32_t Download_scan_program_FV131(Controller_object* o, uint8_t* bytes, int32_t count, const int32_t* ignored,
                                    int32_t address);
// Version 5 and up: every program kind in the object's own set, one per
// 256-byte page; 0 below version 5 or when the set does not fit.
int32_t Build_clean_programs_FV131(Controller_object* o);
// Slot 384: program kind i of the set at register 4; its frame in the size
// words. 0 (nothing written) below version 5, without a set, or outside it.
int32_t Set_readout_preset_FV131(Controller_object* o, int32_t index);
// The readout code as readout type and flags A and B; false for an unknown code.
bool Decode_acqmode_FV131(int32_t code, int32_t* type, int32_t* flag_a, int32_t* flag_b);
int32_t Get_readout_code_FV131(int32_t type, int32_t flag_a, int32_t flag_b);
// Frees the object's program set (on destroy).
void Release_programs_FV131(Controller_object* o);

// ---- Parameter hooks (slots 6, 7, 10, 11, 20, 22) ------------------------------------------
// 1 done, 0 not handled here (the generic dispatcher then handles it), 2 out
// of range, 3 a geometry word while the geometry override is off.
int32_t Set_double_parameter_FV131(Controller_object* o, int32_t code, double value);
int32_t Get_double_parameter_FV131(Controller_object* o, int32_t code, double* value);
int32_t Set_long_parameter_FV131(Controller_object* o, int32_t code, int32_t value);
int32_t Get_long_parameter_FV131(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_parameter_info_FV131(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_FV131(Controller_object* o, int32_t code, int32_t index, int32_t* value);

// ---- Timing presets ----------------------------------------------------------------------
// Slot 396: type 1..3, the exposure as set, speed 1..3, index 1..9 (version 5
// and up) give the exposure and program kind; the preset is then selected,
// the exposure set online and a running controller started again. False,
// with nothing changed, for another combination.
int32_t Select_timing_preset_FV131(Controller_object* o, int32_t type, double exposure, int32_t speed, int32_t index,
                                   double* out_exposure, int32_t* out_program);
