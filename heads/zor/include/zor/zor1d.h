#pragma once
// The Zor1D line-scan camera head (product type 33, head code 0x3800): its
// records, its row of the family table and its role routines. The shared work
// runs in the base (heads/) from the row; what stands here is the family's own.
#include <cstddef>
#include <cstdint>

#include "heads/family_template.h"
#include "heads/heads.h"

constexpr int32_t kZor1DType = 33;
constexpr int32_t kZor1DHeadCode = 0x3800;
constexpr int32_t kZor1DExtRecordBytes = 28;
constexpr int32_t kZor1DCscRecordBytes = 64;
constexpr int32_t kZor1DIntrapixelBufferBytes = 10240;
constexpr int32_t kZor1DIntrapixelBlocks = 5;
constexpr int32_t kZor1DIntrapixelStride = 1024;
constexpr int32_t kZor1DTimeSlots = 38;

// CSC bits.
constexpr uint32_t kZor1DCamCtrl = 0x01;
constexpr uint32_t kZor1DBias = 0x02;
constexpr uint32_t kZor1DVprscl = 0x04;
constexpr uint32_t kZor1DGnosCtrl = 0x08;
constexpr uint32_t kZor1DCscAll = 0x07;

// Registers of the family.
constexpr uint32_t kZor1DRegCamCtrl = 0x6C0;
constexpr uint32_t kZor1DRegVprescale = 0x6C2;
constexpr uint32_t kZor1DRegShutterDac = 0x6C6;
constexpr uint32_t kZor1DRegRates = 0x6C8;
constexpr uint32_t kZor1DRegAuxOut = 0x6CA;
constexpr uint32_t kZor1DRegGnosCtrl = 0x6CE;
constexpr uint32_t kZor1DRegBiasDac = 0x6D0;
constexpr uint32_t kZor1DRegAuxIn = 14;
constexpr uint32_t kZor1DRegOffsetA = 0x1C;
constexpr uint32_t kZor1DRegOffsetB = 0x1E;
constexpr uint32_t kZor1DRegNormalize = 0x62;
constexpr uint32_t kZor1DRegDigitalOffset = 0x64;

// The 28-byte extension record at private word 365.
struct Zor1D_ext_record {
  uint32_t board_mask;      // 0
  int32_t shutter_type;     // 1: from the camera-defaults table
  int32_t shutter_comp[3];  // 2..4
  int32_t aux_mask;         // 5 (parameter 355)
  int32_t aux_value;        // 6: last output, masked
};
static_assert(sizeof(Zor1D_ext_record) == kZor1DExtRecordBytes, "the Zor1D extension record is 28 bytes");
static_assert(offsetof(Zor1D_ext_record, aux_mask) == 5 * 4, "extension word 5");

// The 64-byte CSC record at private word 342.
struct Zor1D_csc_record {
  uint32_t mask;             // 0
  int32_t gain;              // 1: 1 low or 3 high (parameter 220)
  int32_t gain_choice;       // 2: 1 or 2 (parameter 512)
  uint32_t dac_words[8];     // 3..10
  int32_t default_rate_index;  // 11
  uint16_t cleared;          // 12, low half
  uint8_t gnos_flag;         // byte 50
  uint8_t spare;             // byte 51
  Option_hooks options;      // 13..15: the set-up's option hooks
};
static_assert(sizeof(Zor1D_csc_record) == kZor1DCscRecordBytes, "the Zor1D CSC record is 64 bytes");
static_assert(offsetof(Zor1D_csc_record, default_rate_index) == 11 * 4 && offsetof(Zor1D_csc_record, gnos_flag) == 50 &&
                  offsetof(Zor1D_csc_record, options) == 13 * 4,
              "CSC words 11, 13 and byte 50");

Zor1D_csc_record* Zor1D_csc(Controller_object* o);
Zor1D_ext_record* Zor1D_ext(Controller_object* o);

// The row of type 33 (family_table.cpp takes it).
Head_family_row Zor1D_family_row();

// ---- Construction and records --------------------------------------------------------
Controller_object* Create_controller_Zor1D(int32_t type);
void Set_defaults_Zor1D(Controller_object* o);
void Install_methods_Zor1D(Controller_object* o);
int32_t Create_csc_record_Zor1D(Controller_object* o);
int32_t Mark_all_updates_Zor1D(Controller_object* o);
void Free_ext_record_Zor1D(Controller_object* o);
void Free_csc_record_Zor1D(Controller_object* o);
int32_t Mark_all_csc_updates_Zor1D(Controller_object* o);
int32_t Add_csc_updates_Zor1D(Controller_object* o, uint32_t bits);
int32_t Mark_csc_updates_by_param_Zor1D(Controller_object* o, int32_t code);
void Set_default_dac_words_Zor1D(Controller_object* o);
int32_t Get_transfer_rows_Zor1D(Controller_object* o);

// ---- NVRAM ---------------------------------------------------------------------------
int32_t Load_nvram_tables_Zor1D(Controller_object* o, uint32_t flags);
int32_t Load_camera_defaults_Zor1D(Controller_object* o);
void Set_shutter_comp_defaults_Zor1D(Controller_object* o);

// ---- Opening, rates, sensor ----------------------------------------------------------------
int32_t Build_adc_speed_list_Zor1D(Controller_object* o);
int32_t Set_controller_speed_Zor1D(Controller_object* o, int32_t code);
int32_t Set_controller_ad_converter_Zor1D(Controller_object* o, int32_t code);
int32_t Read_adc_rates_register_Zor1D(Controller_object* o, int32_t port_kind);
void Setup_sensor_Zor1D(Controller_object* o);
int32_t Set_ContSetup_sensorMode_Zor1D(Controller_object* o, int32_t mode);
int32_t Set_shutter_type_Zor1D(Controller_object* o, int32_t type);
int32_t Write_aux_port_Zor1D(Controller_object* o, int32_t value);
int32_t Read_aux_port_Zor1D(Controller_object* o);

// ---- Option set-ups and parameters ----------------------------------------------------------
void Install_option_NONE_Zor1D(Controller_object* o);
int32_t Install_options_Default_Zor1D(Controller_object* o);
int32_t IsAvail_Zor1D(Controller_object* o, int32_t code, Parameter_info* info);
int32_t GetEnumParm_Zor1D(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t SetLParm_Zor1D(Controller_object* o, int32_t code, int32_t value);
int32_t GetLParm_Zor1D(Controller_object* o, int32_t code, int32_t* value);
int32_t GetDParm_Zor1D(Controller_object* o, int32_t code, double* value);
int32_t SetDParm_Zor1D(Controller_object* o, int32_t code, double value);
param_table::Table Zor1D_parameter_table();
// How often each NONE hook logged (once in the library's life), for tests.
int32_t Zor1D_none_hook_logs();

// ---- Programming ----------------------------------------------------------------------
int32_t Update_csc_Zor1D(Controller_object* o);
int32_t Update_camctrl_Zor1D(Controller_object* o);
int32_t Update_bias_Zor1D(Controller_object* o);
int32_t Update_vprscl_Zor1D(Controller_object* o);
int32_t Update_gnosctrl_Zor1D(Controller_object* o);
int32_t Update_adc_offset_Zor1D(Controller_object* o);
int32_t Update_shutter_dac_Zor1D(Controller_object* o);
// mode 1: the table writes follow; mode 2: table mode left.
int32_t Set_gnos_table_mode_Zor1D(Controller_object* o, int32_t mode);

// ---- Readout programs ------------------------------------------------------------------
int32_t Program_intrapixel_Zor1D(Controller_object* o);
void Build_intrapixel_times_Zor1D(Controller_object* o, const void* state_counts);
double Get_intrapixel_time_Zor1D(Controller_object* o, bool horizontal, uint16_t selector);
int32_t Build_readout_scan_Zor1D(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_Zor1D(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Use_scan_loops_Zor1D(Controller_object* o, int32_t scan_kind);
void Print_scan_word_Zor1D(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
// Entries of group 1, group 2 normalize, group 2 offset and group 3 (any out
// may be null); 1, or 0 without the groups or the rate.
int32_t Get_gain_offset_index_Zor1D(Controller_object* o, int32_t* i1, int32_t* i2a, int32_t* i2b, int32_t* i3);
void Dump_gain_offsets_Zor1D(Controller_object* o, int32_t a, int32_t n, int32_t g, const int32_t entries[4]);
// The horizontal divisor d (object word 7011; 0 counts as 1).
int32_t Zor1D_divisor(const Controller_object* o);
Time_slots Zor1D_time_slots();
