#pragma once
// The Karvok spectroscopy camera head (product type 30, family word Gv10P,
// head code 0x2800): its records, its row of the family table and its role
// routines. Its readout, pre-clean, time table, mnemonics and camera defaults
// are the Gulta routines driven by Karvok's variant rows.
#include <cstddef>
#include <cstdint>

#include "gulta/gulta.h"
#include "heads/family_template.h"
#include "heads/heads.h"

constexpr int32_t kKarvokType = 30;
constexpr int32_t kKarvokHeadCode = 0x2800;
constexpr int32_t kKarvokExtRecordBytes = 64;
constexpr int32_t kKarvokCscRecordBytes = 100;
constexpr int32_t kKarvokTimeSlots = 42;

// CSC bits.
constexpr uint32_t kKarvokCamCtrl = 0x1;
constexpr uint32_t kKarvokDac = 0x2;
constexpr uint32_t kKarvokVprscl = 0x8;
constexpr uint32_t kKarvokCscAll = 0xB;

// Registers of the family.
constexpr uint32_t kKarvokRegCamCtrl = 0x640;
constexpr uint32_t kKarvokRegVerticalDac = 0x642;
constexpr uint32_t kKarvokRegHorizontalDac = 0x644;
constexpr uint32_t kKarvokRegShutterDac = 0x646;
constexpr uint32_t kKarvokRegRates = 0x648;
constexpr uint32_t kKarvokRegAux = 0x64A;
constexpr uint32_t kKarvokRegVprescale = 0x64E;

// The 64-byte extension record at private word 365.
struct Karvok_ext_record {
  uint32_t board_mask;        // 0
  uint8_t flag;               // byte 4
  uint8_t spare[3];
  double constant;            // byte 8: 10.8
  int32_t zero[6];            // 4..9
  int32_t shutter_type;       // 10: from the camera-defaults table
  int32_t shutter_comp[3];    // 11..13
  int32_t aux_mask;           // 14 (parameter 355)
  int32_t aux_value;          // 15
};
static_assert(sizeof(Karvok_ext_record) == kKarvokExtRecordBytes, "the Karvok extension record is 64 bytes");
static_assert(offsetof(Karvok_ext_record, constant) == 8 && offsetof(Karvok_ext_record, shutter_type) == 10 * 4 &&
                  offsetof(Karvok_ext_record, aux_mask) == 14 * 4,
              "extension words 2, 10 and 14");

// The 100-byte CSC record at private word 342.
struct Karvok_csc_record {
  uint32_t mask;              // 0
  int32_t gain;               // 1: 1 low, 2 medium, 3 high
  int32_t amplifier;          // 2: 1 low noise, 2 high capacity
  int32_t amplifier2;         // 3: the same value
  uint32_t vertical_dac[8];   // 4..11 "Vrt-1".."Vrt-8"
  uint32_t horizontal_dac[8]; // 12..19 "Hrz-1".."Hrz-8"
  uint32_t reset_drain_start; // 20
  uint8_t reset_drain_pending;  // byte 84
  uint8_t spare[3];
  Option_hooks options;       // 22..24: the set-up's option hooks
};
static_assert(sizeof(Karvok_csc_record) == kKarvokCscRecordBytes, "the Karvok CSC record is 100 bytes");
static_assert(offsetof(Karvok_csc_record, reset_drain_start) == 20 * 4 &&
                  offsetof(Karvok_csc_record, reset_drain_pending) == 84 &&
                  offsetof(Karvok_csc_record, options) == 22 * 4,
              "CSC words 20, 22 and byte 84");

Karvok_csc_record* Karvok_csc(Controller_object* o);
Karvok_ext_record* Karvok_ext(Controller_object* o);
Head_family_row Karvok_family_row();

// ---- Construction, records, opening ---------------------------------------------------------
Controller_object* Create_controller_Gv10P(int32_t type);
void Set_defaults_Gv10P(Controller_object* o);
void Install_methods_Gv10P(Controller_object* o);
int32_t Create_csc_record_Gv10P(Controller_object* o);
void Free_ext_record_Gv10P(Controller_object* o);
int32_t Mark_csc_updates_by_param_Gv10P(Controller_object* o, int32_t code);
int32_t Add_csc_updates_Gv10P(Controller_object* o, uint32_t bits);
void Set_default_dac_words_Gv10P(Controller_object* o);
int32_t Load_nvram_tables_Gv10P(Controller_object* o, uint32_t flags);
int32_t Load_camera_defaults_Gv10P(Controller_object* o);
int32_t Build_adc_speed_list_Gv10P(Controller_object* o);
int32_t Set_controller_speed_Gv10P(Controller_object* o, int32_t code);
int32_t Read_adc_rates_register_Gv10P(Controller_object* o, int32_t port_kind);
void Setup_sensor_Gv10P(Controller_object* o);
int32_t Set_ContSetup_sensorMode_Gv10P(Controller_object* o, int32_t mode);
int32_t Set_shutter_type_Gv10P(Controller_object* o, int32_t type);
int32_t Write_aux_port_Gv10P(Controller_object* o, int32_t value);
int32_t Read_aux_port_Gv10P(Controller_object* o);
// The sensor set-ups as data: sensors, option mask, hooks, and which CSC word
// each amplifier code reports.
struct Karvok_setup {
  const char* name;
  const int32_t* sensors;  // null: every other sensor
  int32_t sensor_count;
  bool amplifier_hooks;    // the amplifier codes 219, 228 and 247
  int32_t word_of_219, word_of_228, word_of_247;  // CSC word 2 or 3
  bool s171;               // the reset-drain start 0x5000 and the S171 readout values
};
const Karvok_setup& Karvok_setup_of(int32_t sensor);

// ---- Parameters ---------------------------------------------------------------------------
param_table::Table Karvok_parameter_table();
int32_t IsAvail_Gv10P(Controller_object* o, int32_t code, Parameter_info* info);
int32_t GetEnumParm_Gv10P(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t SetLParm_Gv10P(Controller_object* o, int32_t code, int32_t value);
void Install_option_NONE_Gv10P(Controller_object* o);
void Install_setup_Gv10P(Controller_object* o, const Karvok_setup& setup);

// ---- Programming and the analog front end ------------------------------------------------------
int32_t Update_shutter_comp_Gv10P(Controller_object* o);
int32_t Update_shutter_dac_Gv10P(Controller_object* o);
int32_t Update_csc_Gv10P(Controller_object* o);
int32_t Update_camctrl_Gv10P(Controller_object* o);
int32_t Update_dac_Gv10P(Controller_object* o);
int32_t Update_vprscl_Gv10P(Controller_object* o);
int32_t Update_adc_offset_Gv10P(Controller_object* o);
int32_t Write_dac_word_Gv10P(Controller_object* o, int32_t group, int32_t word);
// Word indexes into groups 1 to 4 (analog offset, digital, vertical DACs,
// horizontal DACs 2-8, horizontal DAC 1); any out may be null.
// The values of one gain/offset index computation: rate position, gain
// count and index, amplifier, binning flags, vertical clock index, the rows
// and the word indexes of the five entries.
struct Gv10P_gain_offset_index {
  int32_t rate_index, gains, gain_index, amplifier, hb, vb, vclock;
  int32_t row_a, row_d, row_v, row_hv, row_hh;
  int32_t analog, digital, vertical, horizontal, horizontal_first;
};
// "@@Gavrin10P_Current_GainOffsetValues.txt" (while the gain/offset listing
// option, private byte 1472, is on).
void Dump_gain_offsets_Gv10P(Controller_object* o, const Gv10P_gain_offset_index& x);
int32_t Get_gain_offset_index_Gv10P(Controller_object* o, int32_t* analog, int32_t* digital, int32_t* vertical,
                                    int32_t* horizontal, int32_t* horizontal_first);

// ---- Readout programs --------------------------------------------------------------------
int32_t Program_intrapixel_Gv10P(Controller_object* o);
void Build_intrapixel_times_Gv10P(Controller_object* o, const void* state_counts);
double Get_intrapixel_time_Gv10P(Controller_object* o, bool horizontal, uint16_t selector);
int32_t Build_readout_scan_Gv10P(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_Gv10P(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Get_common_span_group_Gv10P(Controller_object* o);
int32_t Use_scan_loops_Gv10P(Controller_object* o, int32_t scan_kind);
void Print_scan_word_Gv10P(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
