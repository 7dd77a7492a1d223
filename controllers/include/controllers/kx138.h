#pragma once
// The KX138 controller (controller type 3): a register-level controller on
// one physical port. Its object is the generic base with the KX138
// overrides (controllers/src/kx138_*.cpp); the private block keeps the
// register images that Program_controller_KX138 writes and the converter
// tables read from the installed-options byte.
//
// Registers (port register numbers): 0 clean-scan count / read strobe;
// 2 start strobe (written 0) and stop (read); 4, 6, 26, 28, 36, 38, 48, 50,
// 52, 54, 64 the images; 8 the auxiliary port; 32 options byte / x pattern;
// 34 version byte (while 48 holds 0xFF) / y pattern; 36 and 46 the
// pattern-download bracket; 40, 42, 44 the exposure counter; 256 and 257
// the interface card's control registers.
#include <cstddef>
#include <cstdint>

#include "controllers/register_controller.h"
#include "core/controller_object.h"
#include "core/generic.h"

struct Kx138_private_block {
  uint8_t reg4_image;    // register 4: two's complement of the slot-219 count
  uint8_t reg36_image;   // control: 0x02 timing mode / probe, 0x10 0x20 readout code,
                         // 0x40 frame transfer, 0x80 converter 8 selected
  uint8_t reg64_image;
  uint8_t reg38_image;   // 0x01 fine exposure base, 0x02-0x40 shutter type
  uint8_t reg48_image;   // packed timing words
  uint8_t reg52_image;   // packed timing counts
  uint8_t reg26_image;   // look-up-table control
  uint8_t reg28_image;   // digitisation bits
  uint8_t reg54_image;   // converter timing by speed
  uint8_t reg6_image;    // readout mode
  uint8_t reg50_image;   // packed timing counts
  uint8_t options_byte;  // installed options (register 32)
  uint8_t controller_version;  // low byte of the version (slot 192)
  int32_t lut_start[2];
  int32_t lut_end[2];
  uint8_t lut_low[2];
  uint8_t lut_high[2];
  int32_t scaling_type[2];
  int32_t accumulator_present, accumulator_enable, accumulator_flag_a, accumulator_flag_b,
      accumulator_flag_c, accumulator_mode, accumulator_off, accumulator_bypass;
  int32_t converter_option_masks[2];  // converters 8 and 9
  int32_t resolution_code[2];         // converters 8 and 9
  int32_t speed_mask[2];              // converters 9 and 8
  int32_t speed_count_9, last_speed_9, speed_count_8, last_speed_8;
  int32_t aux_input;
  int32_t aux_input_mask;
};
static_assert(offsetof(Kx138_private_block, controller_version) == 12, "register images are the first bytes");
static_assert(offsetof(Kx138_private_block, lut_start) == 16, "Kx138_private_block layout");
static_assert(offsetof(Kx138_private_block, scaling_type) == 36, "Kx138_private_block layout");
static_assert(offsetof(Kx138_private_block, converter_option_masks) == 76, "Kx138_private_block layout");
static_assert(sizeof(Kx138_private_block) == 124, "Kx138_private_block layout");

inline Kx138_private_block* Kx138_private(Controller_object* o) { return Private_of<Kx138_private_block>(o); }

constexpr int32_t kControllerTypeKX138 = 3;

// Hardware update bits.
constexpr uint32_t kKx138HwLut = 0x40;
constexpr uint32_t kKx138HwReg4 = 0x1000;
constexpr uint32_t kKx138HwReg36 = 0x2000;
constexpr uint32_t kKx138HwReg64 = 0x4000;
constexpr uint32_t kKx138HwReg38 = 0x8000;
constexpr uint32_t kKx138HwReg48 = 0x10000;
constexpr uint32_t kKx138HwReg52 = 0x20000;
constexpr uint32_t kKx138HwReg26 = 0x40000;
constexpr uint32_t kKx138HwReg28 = 0x80000;
constexpr uint32_t kKx138HwReg54 = 0x100000;
constexpr uint32_t kKx138HwReg50 = 0x200000;
constexpr uint32_t kKx138HwAllImages = 0x3FF000;
constexpr uint32_t kKx138HwCheckA = 0x20000000;
constexpr uint32_t kKx138HwCheckB = 0x40000000;
constexpr uint32_t kKx138HwDefault = 0x6037B040;
// Readout update bits.
constexpr uint32_t kKx138RoExposure = 0x01;
constexpr uint32_t kKx138RoMode = 0x02;
constexpr uint32_t kKx138RoPattern = 0x04;
constexpr uint32_t kKx138RoCleanscans = 0x10;
constexpr uint32_t kKx138RoTimingMode = 0x20;
constexpr uint32_t kKx138RoAll = 0x37;
constexpr uint32_t kKx138RoDefault = 0x17;

// Messages.
constexpr int32_t kMsgAdcNotInstalled = 280;
constexpr int32_t kMsgWrongAdc = 281;
constexpr int32_t kMsgWrongSensorMode = 282;
constexpr int32_t kMsgWrongSensorType = 283;
constexpr int32_t kMsgWrongShutterType = 284;

// Pattern buffers.
constexpr int32_t kKx138PatternBytes = 32768;
constexpr int32_t kKx138PatternWordsMax = 12288;  // words before the repeats (byte 0x6000)
constexpr int32_t kKx138FillWords = 4096;

// ---- Object and acquisition road --------------------------------------------------
// The factory's constructor of type 3 (the argument is the type code).
Controller_object* Create_controller_KX138(int32_t type = kControllerTypeKX138);
void Set_defaults_KX138(Controller_object* o);
int32_t Destroy_KX138(Controller_object* o);                                   // 5
int32_t Attach_port_KX138(Controller_object* o, int32_t address);              // 125
int32_t Check_controller_KX138(Controller_object* o);                          // 127
int32_t Get_controller_version_KX138(Controller_object* o);                    // 192
int32_t Set_controller_version_KX138(Controller_object* o, int32_t version);   // 193
int32_t Reset_controller_KX138(Controller_object* o);                          // 194
int32_t Write_aux_port_KX138(Controller_object* o, int32_t value);             // 202
int32_t Read_aux_port_KX138(Controller_object* o);                             // 203
int32_t Start_controller_KX138(Controller_object* o);                          // 310
int32_t Stop_controller_KX138(Controller_object* o);                           // 311
int32_t Start_run_KX138(Controller_object* o);                                 // 312
int32_t Stop_run_KX138(Controller_object* o);                                  // 313
int32_t Write_port_register_KX138(Controller_object* o, int32_t reg, int32_t value);  // 316
int32_t Read_port_register_KX138(Controller_object* o, int32_t reg);                  // 317
int32_t Program_controller_KX138(Controller_object* o);                        // 390
int32_t Read_register6_hook_KX138(Controller_object* o);                       // word 419
int32_t Set_reg4_count_KX138(Controller_object* o, int32_t count);             // 219
int32_t Get_reg4_count_KX138(Controller_object* o);                            // 220
int32_t Check_version_range_KX138(Controller_object* o);
void Pack_register_image_KX138(Controller_object* o);
void Set_interface_control_KX138(Controller_object* o);
// The largest pixel value of an A/D resolution code.
int32_t Max_pixel_value_KX138(int32_t resolution_code);

// ---- Exposure --------------------------------------------------------------------------
constexpr double kKx138FineBaseMs = 0.0002;
constexpr double kKx138CoarseBaseMs = 5.0;
constexpr double kKx138FineLimitMs = 1000.0;
constexpr double kKx138ExposureLimitMs = 83886075.0;
int32_t Set_exposuretime_KX138(Controller_object* o, double time);             // 100
double Get_exposuretime_setting_KX138(Controller_object* o);                   // 101
double Get_exposuretime_KX138(Controller_object* o);                           // 102
int32_t Set_Exposure_Online_KX138(Controller_object* o, double time, int32_t unit);  // 104
double Get_exposure_step_KX138(Controller_object* o, int32_t unit);            // 105
double Get_exposure_resolution_KX138(Controller_object* o);                    // 108
int32_t Set_exposure_fine_KX138(Controller_object* o, double ms);              // 109
int32_t Set_exposure_coarse_KX138(Controller_object* o, double ms);            // 110
bool Exposure_to_ms_KX138(double time, int32_t unit, double* ms);
void Write_exposure_counter_KX138(Controller_object* o, int32_t new_count, int32_t old_count);
// Registers 40, 42, 44 with the bytes of E = -(count) - 2 (bits 0-7, 8-15,
// 16-23), low register first or high first.
void Write_counter_bytes_KX138(Controller_object* o, int32_t count, bool high_first);

// ---- Converters, speeds, sensor and shutter -------------------------------------------
void Read_adc_config_KX138(Controller_object* o);
int32_t Set_controller_speed_KX138(Controller_object* o, int32_t speed);       // 141
int32_t Get_controller_speeds_KX138(Controller_object* o);                     // 143
int32_t Get_controller_status_KX138(Controller_object* o);                     // 144
int32_t Set_controller_ad_converter_KX138(Controller_object* o, int32_t code); // 145
int32_t Set_controller_adc_resolution_KX138(Controller_object* o, int32_t code);  // 147
int32_t Get_gain_count_KX138(Controller_object* o);                            // 151
int32_t Set_sensor_type_KX138(Controller_object* o, int32_t chip);             // 131
int32_t Set_shutter_type_KX138(Controller_object* o, int32_t type);            // 152
int32_t Check_adc_installed_KX138(Controller_object* o, int32_t code);         // 256
int32_t Get_digitisation_code_KX138(Controller_object* o);                     // 257
int32_t Set_reg28_bit1_KX138(Controller_object* o, int32_t on);                // 258
int32_t Get_reg28_bit1_KX138(Controller_object* o);                            // 259
int32_t Get_temperature_locked_KX138(Controller_object* o);                    // 348
int32_t Set_ContSetup_sensorMode_KX138(Controller_object* o, int32_t mode);    // 53
bool Is_speed_supported_KX138(Controller_object* o, int32_t speed);
void Select_default_speed_KX138(Controller_object* o);
void Set_speed_timing_KX138(Controller_object* o);
int32_t Refresh_sensor_info_KX138(Controller_object* o);
int32_t Switch_converter_KX138(Controller_object* o);

// ---- Readout modes and pattern -------------------------------------------------------
int32_t Set_pattern_fill_KX138(Controller_object* o, int32_t value);           // 35
int32_t Set_kinetics_window_size_KX138(Controller_object* o, int32_t rows);    // 55
int32_t Get_kinetics_window_size_KX138(Controller_object* o);                  // 56
int32_t Set_kinetics_trigger_KX138(Controller_object* o, int32_t mode);        // 74
int32_t Get_kinetics_trigger_KX138(Controller_object* o);                      // 75
int32_t Set_acqmode_KX138(Controller_object* o, int32_t mode);                 // 111
int32_t Set_timing_mode_online_KX138(Controller_object* o, int32_t mode);      // 208
int32_t Build_zoom_pattern_KX138(Controller_object* o, const int16_t* source, const int16_t* target);  // 230
int32_t Download_scan_program_KX138(Controller_object* o, const int32_t* x, int32_t x_count, const int32_t* y,
                                    int32_t y_count);                          // 319
int32_t Get_readout_code_KX138(int32_t kind, int32_t a, int32_t b, int32_t c);
int32_t Decode_acqmode_KX138(int32_t code, int32_t* kind, int32_t* a, int32_t* b, int32_t* c);
// Register 6 and bits 0x10/0x20 of register 36 for a readout code; false for
// a code without a row (the images are then left alone).
bool Translate_readout_code_KX138(int32_t code, uint8_t* reg6, uint8_t* reg36_bits);
// The two patterns of the current settings (x over the columns, y over the
// rows). Each buffer holds kKx138PatternBytes bytes; the byte counts to
// send, the read-group counts and the result are set. False (buffers
// partly written, nothing to send) when a pattern would exceed
// kKx138PatternWordsMax words before its repeats.
struct Kx138_patterns {
  uint8_t x[kKx138PatternBytes];
  uint8_t y[kKx138PatternBytes];
  int32_t x_bytes, y_bytes;
  int32_t x_groups, y_groups;
};
bool Compose_readout_patterns_KX138(Controller_object* o, Kx138_patterns* out);
// Builds, downloads and sizes the image (readout bit 0x04). False when the
// patterns cannot be built (nothing is downloaded).
bool Build_readout_pattern_KX138(Controller_object* o);
// Appends the skip words of n lines at words[*count]; returns the bytes
// written (2 a word). `room` bounds the words; false when they do not fit.
int32_t Encode_skip_KX138(uint16_t* words, int32_t* count, int32_t room, int32_t n, int32_t end_flag, int32_t step,
                          int32_t limit);
// The sample list of n target points over source positions a..b (1-based):
// (position, 1) pairs, ended by (0, 0); the list needs 2 (n + 1) entries.
// Returns the points taken.
int32_t Make_sample_list_KX138(int32_t* list, int32_t n, int32_t a, int32_t b);

// ---- Look-up table and register-26 flags ------------------------------------------------
// Object words of the family beyond the shared ones.
constexpr int kWKx138FreeRun = 7460;                 // the free-run word (slot 248)
constexpr int kWKx138RemainingAccumulations = 7461;  // slot 302
constexpr int32_t kKx138LutBytes = 65536;            // the read-back buffer of slot 245
int32_t Set_lut_high_KX138(Controller_object* o, int32_t value);     // 221
int32_t Get_lut_high_KX138(Controller_object* o);                    // 222
int32_t Set_lut_low_KX138(Controller_object* o, int32_t value);      // 223
int32_t Get_lut_low_KX138(Controller_object* o);                     // 224
int32_t Set_lut_end_KX138(Controller_object* o, int32_t value);      // 225
int32_t Get_lut_end_KX138(Controller_object* o);                     // 226
int32_t Set_lut_start_KX138(Controller_object* o, int32_t value);    // 227
int32_t Get_lut_start_KX138(Controller_object* o);                   // 228
int32_t Set_scaling_type_KX138(Controller_object* o, int32_t kind);  // 232
int32_t Get_scaling_type_KX138(Controller_object* o);                // 233
int32_t Set_lut_enable_KX138(Controller_object* o, int32_t value);   // 234
int32_t Get_lut_enable_KX138(Controller_object* o);                  // 235
int32_t Set_lut_bit1_KX138(Controller_object* o, int32_t on);        // 236
int32_t Get_lut_bit1_KX138(Controller_object* o);                    // 237
int32_t Set_lut_bit2_KX138(Controller_object* o, int32_t on);        // 238
int32_t Get_lut_bit2_KX138(Controller_object* o);                    // 239
int32_t Set_lut_page_KX138(Controller_object* o, int32_t page);      // 242
int32_t Get_lut_page_KX138(Controller_object* o);                    // 243
// Slot 244: the caller's table of M + 1 bytes, or none to compute it.
Controller_object* Load_lut_KX138(Controller_object* o, const uint8_t* table);
// Slot 245: kKx138LutBytes entries read into the buffer; null without one.
uint8_t* Read_lut_KX138(Controller_object* o, uint8_t* buffer);
int32_t Set_scaling_flag_KX138(Controller_object* o, int32_t on);    // 246
int32_t Get_scaling_flag_KX138(Controller_object* o);                // 247
int32_t Set_free_run_KX138(Controller_object* o, int32_t on);        // 248
int32_t Get_free_run_KX138(Controller_object* o);                    // 249
int32_t Set_lut_bit0_KX138(Controller_object* o, int32_t value);     // 250
int32_t Get_lut_bit0_KX138(Controller_object* o);                    // 251
int32_t Read_counter_a_KX138(Controller_object* o);                  // 254
int32_t Read_counter_b_KX138(Controller_object* o);                  // 255
// The table is loaded at programming: table-enable word 1 or the scaling flag.
bool Lut_in_use_KX138(Controller_object* o);
// Pixels the controller sends behind each frame: 1 for register-26 bit
// 0x02, 2 for bit 0x04 (the generic Initialize counts them the same way).
int32_t Trailer_pixels_KX138(Controller_object* o);

// ---- Accumulator board, timing counts, remaining slots -------------------------------------
// The frame record of slot 301.
struct Kx138_frame_record {
  const void* data;
  int32_t width, height;
  int32_t further;
  int32_t data_type;  // 1-3, 6, 7: 4-byte elements; 4: 8 bytes; 5: 1 byte
};
static_assert(sizeof(void*) != 4 || sizeof(Kx138_frame_record) == 20, "Kx138_frame_record layout");
int32_t Probe_accumulator_KX138(Controller_object* o);                       // 280
int32_t Set_accumulator_enable_KX138(Controller_object* o, int32_t value);   // 281
int32_t Get_accumulator_enable_KX138(Controller_object* o);                  // 282
int32_t Get_accumulator_present_KX138(Controller_object* o);                 // 283
int32_t Write_accumulator_word_KX138(Controller_object* o, int32_t value);   // 284
int32_t Set_accumulator_flag_a_KX138(Controller_object* o, int32_t value);   // 285
int32_t Get_accumulator_flag_a_KX138(Controller_object* o);                  // 286
int32_t Set_accumulator_flag_b_KX138(Controller_object* o, int32_t value);   // 287
int32_t Get_accumulator_flag_b_KX138(Controller_object* o);                  // 288
int32_t Set_accumulator_flag_c_KX138(Controller_object* o, int32_t value);   // 289
int32_t Get_accumulator_flag_c_KX138(Controller_object* o);                  // 290
int32_t Send_accumulator_command4_KX138(Controller_object* o);               // 291
int32_t Set_accumulator_count_running_KX138(Controller_object* o, int32_t value);  // 292
int32_t Send_accumulator_command6_KX138(Controller_object* o);               // 293
int32_t Send_accumulator_command1_KX138(Controller_object* o);               // 294
int32_t Set_accumulator_off_KX138(Controller_object* o, int32_t value);      // 295
int32_t Get_accumulator_off_KX138(Controller_object* o);                     // 296
int32_t Set_accumulator_bypass_KX138(Controller_object* o, int32_t value);   // 297
int32_t Get_accumulator_bypass_KX138(Controller_object* o);                  // 298
int32_t Program_accumulator_KX138(Controller_object* o);                     // 299
int32_t Set_accumulator_count_KX138(Controller_object* o, int32_t value);    // 300
int32_t Download_accumulator_data_KX138(Controller_object* o, const Kx138_frame_record* frame);  // 301
int32_t Read_accumulator_counter_KX138(Controller_object* o);                // 302
int32_t Get_accumulator_state_KX138(Controller_object* o);                   // 303
int32_t Set_accumulator_mode_KX138(Controller_object* o, int32_t value);     // 304
int32_t Get_accumulator_mode_KX138(Controller_object* o);                    // 305
// The control byte slot 299 writes to register 64.
int32_t Accumulator_control_KX138(Controller_object* o);
int32_t Set_timing_count_a_KX138(Controller_object* o, int32_t count);       // 57
int32_t Get_timing_count_a_KX138(Controller_object* o);                      // 58
int32_t Set_timing_time_a_KX138(Controller_object* o, double time);          // 61
double Get_timing_time_a_KX138(Controller_object* o);                        // 62
int32_t Get_timing_count_b_KX138(Controller_object* o);                      // 65
double Get_timing_time_b_KX138(Controller_object* o);                        // 69
double Get_time_step_KX138(Controller_object* o);                            // 76
double Get_time_step_max_KX138(Controller_object* o);                        // 77
int32_t Set_gain_option_KX138(Controller_object* o, int32_t value);          // 198
int32_t Set_counter_read_flag_KX138(Controller_object* o, int32_t value);    // 272
int32_t Get_counter_read_flag_KX138(Controller_object* o);                   // 273
int32_t Get_aux_input_KX138(Controller_object* o);                           // 274
int32_t Clear_aux_input_KX138(Controller_object* o);                         // 275
// Register 8 (slot 202): a OR 0x20, a OR 0xA0, a OR 0x20, then v, v OR 0x80,
// v, with a and v the low nibbles of address and value.
void Write_serial_nibbles_KX138(Controller_object* o, int32_t address, int32_t value);

// ---- Parameters -------------------------------------------------------------------------------
int32_t Set_double_parameter_KX138(Controller_object* o, int32_t code, double value);         // 6
int32_t Set_long_parameter_KX138(Controller_object* o, int32_t code, int32_t value);          // 7
int32_t Get_double_parameter_KX138(Controller_object* o, int32_t code, double* value);        // 10
int32_t Get_long_parameter_KX138(Controller_object* o, int32_t code, int32_t* value);         // 11
int32_t Get_parameter_info_KX138(Controller_object* o, int32_t code, Parameter_info* info);   // 20
int32_t Get_enum_item_KX138(Controller_object* o, int32_t code, int32_t index, int32_t* value);  // 22
// The code (1..11) of the index-th set bit among bits 0..10 of the mask; 0 when none.
int32_t Mask_item_code_KX138(int32_t mask, int32_t index);
