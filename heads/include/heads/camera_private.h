#pragma once
// The private block of a camera head of the newer generation: 1520 bytes,
// zeroed at creation, seen as 380 32-bit words and kept in object word 415.
// Word numbers are a fixed interface between the base and every family; the
// named fields below sit exactly on them (checked at compile time, with the
// doubles on even words and the byte and half-word fields on their bytes).
// Words that only one family uses are reached by number through
// private_words().
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/controller_object.h"
#include "core/generic.h"

// Hook shapes of the private block.
using Head_hook = int32_t (*)(Controller_object*);
using Head_bits_hook = int32_t (*)(Controller_object*, uint32_t bits);
using Head_code_hook = int32_t (*)(Controller_object*, int32_t code);
using Head_info_hook = int32_t (*)(Controller_object*, int32_t code, Parameter_info* info);
using Head_enum_hook = int32_t (*)(Controller_object*, int32_t code, int32_t index, int32_t* value);
using Head_setd_hook = int32_t (*)(Controller_object*, int32_t code, double value);
using Head_setl_hook = int32_t (*)(Controller_object*, int32_t code, int32_t value);
using Head_getd_hook = int32_t (*)(Controller_object*, int32_t code, double* value);
using Head_getl_hook = int32_t (*)(Controller_object*, int32_t code, int32_t* value);
using Head_free_hook = void (*)(Controller_object*);
using Head_load_hook = int32_t (*)(Controller_object*, uint32_t flags);

constexpr int kPrivateBlockBytes = 1520;
constexpr int kPrivateBlockWords = kPrivateBlockBytes / 4;  // 380

#define VX_P_PAD(a, b) int32_t spare_##a##_##b[(b) - (a) + 1]

struct Camera_private_block {
  int16_t word0_low;                 // 0 (low half)
  int16_t analog_gains;              // 0 (high half): parameter 269
  uint16_t dac_table_version[2];     // 1: major, minor
  void* dac_groups[5];               // 2..6
  uint16_t dac_entry_counts[5];      // 7..9 (half-words 14..18)
  uint16_t dac_entry_sizes[5];       // 9..11 (half-words 19..23)
  int32_t gain_offset_index;         // 12 (-1: none yet)
  int32_t base_setting13;            // 13 (parameter 354)
  double exposure_sent_s;            // 14-15
  double exposure_effective_s;       // 16-17
  int32_t trigger_flag_a;            // 18
  int32_t trigger_flag_b;            // 19
  int32_t shutter_comp_520;          // 20
  int32_t shutter_comp_194;          // 21
  int32_t shutter_comp_unit;         // 22 (parameter 343)
  int32_t intrapixel_state;          // 23
  int32_t intrapixel_source;         // 24 (2: from the NVRAM data base)
  void* intrapixel_db;               // 25
  int16_t intrapixel_db_major;       // 26 (low half)
  int16_t spare_26_high;             // 26 (high half)
  int32_t intrapixel_block_offsets[8];  // 27..34
  int32_t intrapixel_code_sizes[8];     // 35..42
  int32_t intrapixel_program[7];        // 43..49
  VX_P_PAD(50, 57);
  int32_t intrapixel_program_58;     // 58
  uint8_t readout_flags[4];          // 59: bytes 236..238
  int32_t guard_count;               // 60
  uint8_t readout_bytes_244[4];      // 61: byte 244 (parameter 300), 245 (parameter 351)
  int32_t pbc_mode;                  // 62
  int32_t spare_63;                  // 63
  int32_t pbc_counts[3];             // 64..66
  int32_t spare_67;                  // 67
  int32_t readout_value68;           // 68
  int32_t readout_constants[3];      // 69..71
  uint8_t scan_flags[8];             // 72..73: bytes 288..291 and more
  int32_t scan_paging;               // 74
  uint8_t scan_options[24];          // 75..80: bytes 300..323
  VX_P_PAD(81, 81);
  int32_t family_readout[2];         // 82..83
  VX_P_PAD(84, 87);
  int32_t hardware_loops_off;        // 88 (byte 352)
  int32_t manual_scan[3];            // 89..91
  int32_t family_readout_value;      // 92
  int32_t spare_93;                  // 93
  int32_t intrapixel_times[98];      // 94..191
  VX_P_PAD(192, 255);
  double scan_times[5];              // 256..265 (256: total vertical time)
  double readout_time_extra;         // 266-267
  int32_t vertical_tail_start;       // 268 (the vertical buffer during a build)
  int32_t vertical_tail_length;      // 269
  double vertical_time_without_tail; // 270-271
  uint8_t counter_enable[4];         // 272: bytes 1088..1091
  uint8_t counter_16bit[4];          // 273: bytes 1092..1095
  uint8_t counter_option;            // 274: byte 1096
  uint8_t spare_1097;
  int16_t counter_register78;        // bytes 1098-1099: the value last written to register 78 (code 21)
  int32_t prescalers[5];             // 275..279
  double temp_setpoint_max;          // 280
  double temp_setpoint_min;          // 282
  double temp_setpoint;              // 284
  double temp_default_setpoint;      // 286
  double temp_offset;                // 288
  double temp_step;                  // 290 (degrees per count)
  double temp_reference;             // 292
  double temp_count_4095;            // 294
  VX_P_PAD(296, 297);
  int32_t bnc_selection;             // 298
  int32_t bnc_invert;                // 299
  int32_t spare_300;                 // 300
  int32_t fan_mode;                  // 301 (base flag, parameter 339)
  uint8_t byte_1208[4];              // 302
  int32_t option_mask;               // 303
  int32_t yarvane_mask;              // 304
  uint8_t csc_flag;                  // 305: byte 1220
  uint8_t spare_1221[3];
  int32_t base_setting306;           // 306
  uint8_t byte_1228;                 // 307: byte 1228 (parameter 272)
  uint8_t spare_1229;
  uint8_t cache_nvram;               // byte 1230
  uint8_t spare_1231;
  int32_t base_default308;           // 308
  int32_t base_default309;           // 309
  int32_t param106;                  // 310 (2 or 3)
  int32_t family_option;             // 311 (parameter 352)
  int32_t geometry[21];              // 312..332
  int32_t sensor_setup[5];           // 333..337
  int32_t readout_setup[4];          // 338..341
  void* csc_record;                  // 342
  Head_free_hook free_csc_record;    // 343
  Head_hook mark_all_csc_updates;    // 344
  Head_bits_hook add_csc_updates;    // 345
  Head_hook build_adc_speed_list;    // 346
  Head_code_hook mark_csc_updates_by_param;  // 347
  Head_hook update_csc;              // 348
  Head_info_hook is_avail;           // 349
  Head_enum_hook get_enum_parm;      // 350
  Head_setd_hook set_dparm;          // 351
  Head_setl_hook set_lparm;          // 352
  Head_getd_hook get_dparm;          // 353
  Head_getl_hook get_lparm;          // 354
  Head_hook get_transfer_rows;       // 355
  void* family_hooks[2];             // 356..357
  int32_t system_id;                 // 358 (register 0)
  int32_t fpga_id;                   // 359 (register 2)
  int32_t fpga_revision;             // 360 (register 4)
  int32_t spr_number;                // 361
  int32_t spare_362;                 // 362
  int32_t run_state;                 // 363: set by a start, cleared by a stop (a refused value cannot clear it)
  Head_load_hook load_nvram_tables;  // 364
  void* ext_record;                  // 365
  Head_free_hook free_ext_record;    // 366
  void* diag_block;                  // 367
  uint8_t diag_options[8];           // 368..369: bytes 1472..1479
  int32_t load_nvram_time;           // 370
  uint8_t diag_options_1484[4];      // 371: byte 1484
  int32_t dac_table_bits;            // 372
  int32_t load_stamps[6];            // 373..378
  void* interface_record;            // 379 (84 bytes)
};
#undef VX_P_PAD

static_assert(sizeof(Camera_private_block) == kPrivateBlockBytes, "the private block is 1520 bytes");
#define VX_PW(field, word) static_assert(offsetof(Camera_private_block, field) == (word) * 4, #field)
#define VX_PB(field, byte) static_assert(offsetof(Camera_private_block, field) == (byte), #field)
VX_PB(analog_gains, 2);
VX_PW(dac_table_version, 1);
VX_PW(dac_groups, 2);
VX_PB(dac_entry_counts, 14 * 2);
VX_PB(dac_entry_sizes, 19 * 2);
VX_PW(gain_offset_index, 12);
VX_PW(base_setting13, 13);
VX_PW(exposure_sent_s, 14);
VX_PW(exposure_effective_s, 16);
VX_PW(trigger_flag_a, 18);
VX_PW(trigger_flag_b, 19);
VX_PW(shutter_comp_520, 20);
VX_PW(shutter_comp_194, 21);
VX_PW(shutter_comp_unit, 22);
VX_PW(intrapixel_source, 24);
VX_PW(intrapixel_db, 25);
VX_PW(intrapixel_db_major, 26);
VX_PW(intrapixel_block_offsets, 27);
VX_PW(intrapixel_code_sizes, 35);
VX_PW(intrapixel_program, 43);
VX_PW(intrapixel_program_58, 58);
VX_PB(readout_flags, 236);
VX_PW(guard_count, 60);
VX_PB(readout_bytes_244, 244);
VX_PW(pbc_mode, 62);
VX_PW(pbc_counts, 64);
VX_PW(readout_value68, 68);
VX_PW(readout_constants, 69);
VX_PB(scan_flags, 288);
VX_PW(scan_paging, 74);
VX_PB(scan_options, 300);
VX_PW(family_readout, 82);
VX_PB(hardware_loops_off, 352);
VX_PW(manual_scan, 89);
VX_PW(family_readout_value, 92);
VX_PW(intrapixel_times, 94);
VX_PW(scan_times, 256);
VX_PW(readout_time_extra, 266);
VX_PW(vertical_tail_start, 268);
VX_PW(vertical_tail_length, 269);
VX_PW(vertical_time_without_tail, 270);
VX_PB(counter_enable, 1088);
VX_PB(counter_16bit, 1092);
VX_PB(counter_option, 1096);
VX_PB(counter_register78, 1098);
VX_PW(prescalers, 275);
VX_PW(temp_setpoint_max, 280);
VX_PW(temp_setpoint_min, 282);
VX_PW(temp_setpoint, 284);
VX_PW(temp_default_setpoint, 286);
VX_PW(temp_offset, 288);
VX_PW(temp_step, 290);
VX_PW(temp_reference, 292);
VX_PW(temp_count_4095, 294);
VX_PW(bnc_selection, 298);
VX_PW(bnc_invert, 299);
VX_PW(fan_mode, 301);
VX_PB(byte_1208, 1208);
VX_PW(option_mask, 303);
VX_PW(yarvane_mask, 304);
VX_PB(csc_flag, 1220);
VX_PW(base_setting306, 306);
VX_PB(byte_1228, 1228);
VX_PB(cache_nvram, 1230);
VX_PW(base_default308, 308);
VX_PW(param106, 310);
VX_PW(family_option, 311);
VX_PW(geometry, 312);
VX_PW(sensor_setup, 333);
VX_PW(readout_setup, 338);
VX_PW(csc_record, 342);
VX_PW(free_csc_record, 343);
VX_PW(mark_all_csc_updates, 344);
VX_PW(add_csc_updates, 345);
VX_PW(build_adc_speed_list, 346);
VX_PW(mark_csc_updates_by_param, 347);
VX_PW(update_csc, 348);
VX_PW(is_avail, 349);
VX_PW(get_lparm, 354);
VX_PW(get_transfer_rows, 355);
VX_PW(family_hooks, 356);
VX_PW(system_id, 358);
VX_PW(fpga_id, 359);
VX_PW(fpga_revision, 360);
VX_PW(spr_number, 361);
VX_PW(run_state, 363);
VX_PW(load_nvram_tables, 364);
VX_PW(ext_record, 365);
VX_PW(free_ext_record, 366);
VX_PW(diag_block, 367);
VX_PB(diag_options, 1472);
VX_PW(load_nvram_time, 370);
VX_PB(diag_options_1484, 1484);
VX_PW(dac_table_bits, 372);
VX_PW(load_stamps, 373);
VX_PW(interface_record, 379);
#undef VX_PW
#undef VX_PB
static_assert(offsetof(Camera_private_block, exposure_sent_s) % 8 == 0 &&
                  offsetof(Camera_private_block, scan_times) % 8 == 0 &&
                  offsetof(Camera_private_block, temp_setpoint_max) % 8 == 0,
              "doubles sit on even words");

// Named bytes of the diagnostic options (words 368..371).
constexpr int kPByteGainOffset = 1472;
constexpr int kPByte1473 = 1473;
constexpr int kPByteConfAtStart = 1474;
constexpr int kPByteNoSccProg = 1475;
constexpr int kPByteTtlControl = 1476;
constexpr int kPByteGsccWithExposure = 1477;
constexpr int kPByteLoadFromBinFile = 1484;
// Geometry copies kept by the sensor setter (private words).
constexpr int kPSensorHalfRows = 312;
constexpr int kPSensorCopy = 313;   // 313..319: 6581, 7012, 7013, 7023, 6582, 7009, 7010
constexpr int kPCustomCopy = 321;   // 321..327: the same order
constexpr int kPSensorCopyB = 328;  // 328..331: 6581, 7012, 7013, 7023
constexpr int kPChipFlagCode = 332;

// ---- Access -------------------------------------------------------------------------
inline Camera_private_block* private_block(Controller_object* o) {
  return static_cast<Camera_private_block*>(o->private_block);
}
inline const Camera_private_block* private_block(const Controller_object* o) {
  return static_cast<const Camera_private_block*>(o->private_block);
}
inline unsigned char* private_bytes(Controller_object* o) { return static_cast<unsigned char*>(o->private_block); }
inline int32_t get_private_word(const Controller_object* o, int word) {
  int32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(o->private_block) + word * 4, 4);
  return v;
}
inline void set_private_word(Controller_object* o, int word, int32_t v) {
  std::memcpy(private_bytes(o) + word * 4, &v, 4);
}
inline uint8_t get_private_byte(const Controller_object* o, int byte) {
  return static_cast<const unsigned char*>(o->private_block)[byte];
}
inline void set_private_byte(Controller_object* o, int byte, uint8_t v) { private_bytes(o)[byte] = v; }
