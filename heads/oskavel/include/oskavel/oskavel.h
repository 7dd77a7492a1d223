#pragma once
// The Oskavel camera heads: the Oskavel-LN family (type 34, head code
// 0x4000) and the layer it shares with its sibling Zor_V (types 31 and 36,
// heads/zor/). The shared routines run from two tables: a family row
// (registers, CSC record words, default DACs, rates, intrapixel program,
// readout variant, time slots) and a type row (head code, listing names and
// the temperature model). What stands under "Oskavel-LN" is that family's own.
#include <array>
#include <cstddef>
#include <cstdint>

#include "heads/family_template.h"
#include "heads/heads.h"

// ---- The shared layer ---------------------------------------------------------------------
// How the band builder differs between the families.
struct Skv_readout_variant {
  bool sensor_exception;  // sensor 180: no vertical shifts, no lead-in, H_EN gaps
  bool lead_in;           // FSYNC, H_EN and a first line start after EXSQ_DN
};

// The temperature model of one value of the range flag.
struct Skv_temperature_row {
  uint8_t byte_28164;
  double per_count;      // private double 290
  double setpoint_min;   // 282
  double count_4095;     // 294
};

// What a family gives the shared routines.
struct Skv_family {
  const char* family_word;  // "SkvLN", "Zor_V": update names and logs
  // CSC record: its size, where the DAC words, the rate position and the
  // three option hooks stand (32-bit words), and its mask at creation.
  int32_t csc_words, csc_dac_word, csc_rate_word, csc_hook_word;
  uint32_t csc_all;
  uint32_t csc_list_marks;     // CSC bits of a new rate list or rate
  const uint16_t* default_dacs;  // eight words
  const char* none_names[3];
  const char* default_names[3];
  // Registers.
  uint32_t rate_register, dac_register, strobe_register, vprscl_register;
  Rate_register_map rates;
  uint32_t demo_rates;         // 0: the register as on a head
  int32_t prescalers;          // vertical prescalers the intrapixel build fills from private word 276
  int32_t prescaler_byte;      // private byte of the first one in the program summary
  // Intrapixel program.
  int32_t intrapixel_words, intrapixel_stride;
  const char* data_file;
  Skv_readout_variant readout;
  Time_slots (*slots)();
  // The option set-up of the sensor (null: Default).
  void (*install_sensor_options)(Controller_object*);
};

// What differs by type: the head code, the listings' word and the
// temperature rows (range flag 0, 1).
struct Skv_type {
  int32_t type;
  int32_t head_code;
  const char* listing_word;  // "SKVLN", "ZOR_V", "SKVSI"
  const Skv_family* family;
  Skv_temperature_row temperature[2];
};

// The row of a type (34, 31 or 36), null otherwise.
const Skv_type* Skv_type_of(int32_t type);
const Skv_family* Skv_family_of(const Controller_object* o);
// A CSC record word of the family's layout (null without a record).
uint32_t* Skv_csc_word(Controller_object* o, int32_t word);
int32_t Skv_rate_position(Controller_object* o);
// The prescaler of the current rate: private word 276 + the rate position,
// positions past the filled prescalers using the last filled one.
int32_t Skv_vertical_prescaler(Controller_object* o);

// The first twelve programming steps of both families (rate, intrapixel,
// shutter compensation, the pages, exposure, cleans, timing mode, frame
// count; no exposure-clean page), with the family's exposure step, followed
// by the family's own.
int32_t Step_no_page(Controller_object* o);
template <size_t N>
constexpr std::array<Program_step, 12 + N> Skv_steps(int32_t (*exposure)(Controller_object*),
                                                    const std::array<Program_step, N>& own) {
  std::array<Program_step, 12 + N> s = {{
      {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed_pbc, Log_rate_code},
      {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel, Log_no_value},
      {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Step_shutter_comp, Log_no_value},
      {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi, Log_no_value},
      {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_no_value},
      {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean, Log_no_value},
      {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_no_value},
      {Update_mask::Hardware, kHwExpoCleanPattern, "DAC: UPDATE_EXPO_CLN_PTTN", Step_no_page, Log_no_value},
      {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", exposure, Log_no_value},
      {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans, Log_cleans_count},
      {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Step_timing_mode,
       Log_no_value, kRoTimingMode},
      {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count, Log_frame_count},
  }};
  for (size_t i = 0; i < N; ++i) s[12 + i] = own[i];
  return s;
}

// Records and set-ups. The defaults both families give (converter 8, the
// rate code, exposure 33 ms, the readout constants, byte 28164).
void Set_defaults_Skv(Controller_object* o, int32_t rate, uint8_t byte_28164);
int32_t Create_csc_record_Skv(Controller_object* o);
void Set_default_dacs_Skv(Controller_object* o);
void Install_option_NONE_Skv(Controller_object* o);
void Install_options_Default_Skv(Controller_object* o);
void Free_csc_record_Skv(Controller_object* o);
int32_t Mark_all_csc_updates_Skv(Controller_object* o);
int32_t Add_csc_updates_Skv(Controller_object* o, uint32_t bits);
int32_t Mark_csc_updates_by_param_Skv(Controller_object* o, int32_t code);
int32_t Get_transfer_rows_Skv(Controller_object* o);
int32_t Load_nvram_tables_Skv(Controller_object* o, uint32_t flags);
// Opening: the temperature model of the range flag read.
void Apply_temperature_range_Skv(Controller_object* o, bool range_bit);
// Sensor, rates, converter.
int32_t Set_sensor_type_Skv(Controller_object* o, int32_t chip);
void Setup_sensor_Skv(Controller_object* o);
int32_t Build_adc_speed_list_Skv(Controller_object* o);
int32_t Set_controller_speed_Skv(Controller_object* o, int32_t code);
int32_t Read_adc_rates_register_Skv(Controller_object* o, int32_t port_kind);
// Option hooks.
int32_t IsAvail_Skv(Controller_object* o, int32_t code, Parameter_info* info);
int32_t GetEnumParm_Skv(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t SetLParm_Skv(Controller_object* o, int32_t code, int32_t value);
int32_t Answer_4_getl_Skv(Controller_object* o, int32_t code, int32_t* value);
int32_t Answer_4_getd_Skv(Controller_object* o, int32_t code, double* value);
int32_t Answer_4_setd_Skv(Controller_object* o, int32_t code, double value);
// The parameters both families describe alike (the family's own table is
// walked first).
param_table::Table Skv_shared_parameter_table();
int32_t Own_set_long_Skv(Controller_object* o, int32_t code, int32_t value);
int32_t Own_get_long_Skv(Controller_object* o, int32_t code, int32_t* value);
int32_t Own_get_double_Skv(Controller_object* o, int32_t code, double* value);
int32_t Own_info_Skv(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Own_enum_Skv(Controller_object* o, int32_t code, int32_t index, int32_t* value);
// CSC writers.
int32_t Write_dac_words_Skv(Controller_object* o, const uint16_t* group3_entry);
int32_t Update_vprscl_Skv(Controller_object* o);
// The gain/offset block: 28 and 30 from group 1, the strobe, group 2's entry
// to 98, the closing strobe (always, once 28 and 30 were written). 1 only
// when every write did; *failure (may be null) gets 1 no groups, 6 no
// position, 5 an earlier write failed, 4 the closing strobe failed.
int32_t Load_gain_offset_block_Skv(Controller_object* o, int32_t g1, int32_t g2, int32_t* failure);
// Intrapixel program and times.
int32_t Program_intrapixel_Skv(Controller_object* o);
void Build_intrapixel_times_Skv(Controller_object* o, const void* record);
// Readout programs (one builder for both families, by the family's variant).
int32_t Build_readout_scan_Skv(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_Skv(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
// Listing names of the object's type: "@@<word><suffix>".
void Skv_listing_name(const Controller_object* o, const char* suffix, char* out, int32_t size);
// The common part of the gain/offset listings: header, sensor mode block
// and rate line; null when the file cannot be made.
FILE* Open_gain_offset_listing(Controller_object* o, int32_t width);
// Words from..from + n - 1 of a group entry that lie inside the entry and
// the group (the others are left out of listings).
void Print_entry_words(FILE* f, Controller_object* o, int32_t group, int32_t entry, int32_t entry_size, int32_t from,
                       int32_t n);

// ---- Oskavel-LN -------------------------------------------------------------------------
constexpr int32_t kSkvLNType = 34;
constexpr int32_t kSkvLNHeadCode = 0x4000;
constexpr int32_t kSkvLNTimeSlots = 37;

constexpr uint32_t kSkvDac = 0x02;
constexpr uint32_t kSkvVprscl = 0x04;
constexpr uint32_t kSkvFpaCtrl = 0x10;
constexpr uint32_t kSkvCscAll = 0x16;

constexpr uint32_t kSkvRegStrobe = 1760, kSkvRegNdrMantissa = 1762, kSkvRegNdrBase = 1764, kSkvRegShutterDac = 1770,
                   kSkvRegDac = 1772, kSkvRegFpaCtrl = 1774, kSkvRegRates = 1776, kSkvRegVprscl = 1778,
                   kSkvRegHeater = 1780, kSkvRegAux = 1782, kSkvRegIntegrationMode = 1872;
constexpr uint32_t kRegGainOffsetData = 98, kRegAdcGain = 28, kRegAdcOffset = 30;
constexpr int32_t kIntegrationSensor = 180;

// Extension-record bits.
constexpr uint32_t kSkvExtNdr = 0x04;
constexpr uint32_t kSkvExtHeater = 0x08;

// The 13-word CSC record at private word 342.
struct SkvLN_csc_record {
  uint32_t mask;             // 0
  uint32_t dac[8];           // 1..8
  int32_t rate_position;     // 9
  Head_info_hook is_avail;   // 10
  Head_enum_hook get_enum;   // 11
  Head_setl_hook set_lparm;  // 12
};
static_assert(sizeof(void*) != 4 || sizeof(SkvLN_csc_record) == 13 * 4, "the SkvLN CSC record is 13 words");
static_assert(offsetof(SkvLN_csc_record, rate_position) == 9 * 4, "CSC word 9");

// The extension record at private word 365 (the fields in their order; the
// last one is this implementation's: the code logged by a failed ADC offset).
struct SkvLN_ext_record {
  uint32_t board_mask;
  int32_t ndr_exposure_s;
  alignas(8) double ndr_exposure_time;
  uint8_t spare_byte;
  alignas(8) double spare_doubles[2];
  int32_t aux_mask;
  int32_t aux_value;
  uint8_t heater_a;
  uint8_t heater_b;
  uint8_t ndr_enable;
  uint8_t integration_log;
  int32_t write_delay_ms;
  int32_t adc_offset_failure;
};
static_assert(offsetof(SkvLN_ext_record, ndr_exposure_time) == 8 && offsetof(SkvLN_ext_record, aux_mask) == 40 &&
                  offsetof(SkvLN_ext_record, heater_a) == 48 && offsetof(SkvLN_ext_record, write_delay_ms) == 52,
              "the SkvLN extension record's fields");

SkvLN_csc_record* SkvLN_csc(Controller_object* o);
SkvLN_ext_record* SkvLN_ext(Controller_object* o);
Head_family_row SkvLN_family_row();
extern const Skv_family kSkvLNFamily;
extern const Skv_family kZorVFamily;  // heads/zor/

Controller_object* Create_controller_SkvLN(int32_t type);
void Set_defaults_SkvLN(Controller_object* o);
void Install_methods_SkvLN(Controller_object* o);
void Free_ext_record_SkvLN(Controller_object* o);
int32_t Read_config_file_SkvLN(Controller_object* o);
int32_t Program_controller_SkvLN(Controller_object* o);
int32_t Update_csc_SkvLN(Controller_object* o);
int32_t Update_adc_offset_SkvLN(Controller_object* o);
int32_t Update_shutter_dac_SkvLN(Controller_object* o);
int32_t Update_heater_ctrl_SkvLN(Controller_object* o);
int32_t Write_integration_regs_SkvLN(Controller_object* o);
int32_t Write_ndr_exposure_SkvLN(Controller_object* o);
int32_t Read_ndr_exposure_SkvLN(Controller_object* o);
int32_t Write_aux_port_SkvLN(Controller_object* o, int32_t value);
int32_t Read_aux_port_SkvLN(Controller_object* o);
int32_t Set_diag_option_SkvLN(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_option_SkvLN(Controller_object* o, int32_t code, int32_t* value);
param_table::Table SkvLN_parameter_table();
// Readout hooks of the family.
double Get_intrapixel_time_SkvLN(Controller_object* o, bool horizontal, uint16_t selector);
void Print_scan_word_SkvLN(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
int32_t Get_gain_offset_index_SkvLN(Controller_object* o, int32_t* g1, int32_t* g2, int32_t* g3);
void Dump_gain_offsets_SkvLN(Controller_object* o, int32_t i, int32_t g1, int32_t g2, int32_t g3);
Time_slots SkvLN_time_slots();
