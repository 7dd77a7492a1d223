#pragma once
// The Gulta camera head (product type 32, head code 0x3000): its records,
// its row of the family table and its role routines. The shared work runs in
// the base (heads/) from the row; what stands here is the family's own.
#include <cstddef>
#include <cstdint>

#include "heads/family_template.h"
#include "heads/heads.h"

constexpr int32_t kGultaType = 32;
constexpr int32_t kGultaHeadCode = 0x3000;
constexpr int32_t kGultaExtRecordBytes = 44;
constexpr int32_t kGultaCscRecordBytes = 156;
constexpr int32_t kGultaIntrapixelBufferBytes = 1024;
constexpr int32_t kGultaIntrapixelBlocks = 7;
constexpr int32_t kGultaIntrapixelStride = 128;
constexpr int32_t kGultaTimeSlots = 39;

// CSC bits.
constexpr uint32_t kGultaCamCtrl = 0x01;
constexpr uint32_t kGultaDbCtrl = 0x02;
constexpr uint32_t kGultaNegBias = 0x04;
constexpr uint32_t kGultaDac = 0x08;
constexpr uint32_t kGultaVprscl = 0x10;
constexpr uint32_t kGultaCscAll = 0x1F;

// Registers of the family.
constexpr uint32_t kGultaRegCamCtrl = 0x6A0;
constexpr uint32_t kGultaRegDbCtrl = 0x6A2;
constexpr uint32_t kGultaRegDac6A4 = 0x6A4;
constexpr uint32_t kGultaRegRatesPort1 = 0x6A6;
constexpr uint32_t kGultaRegRatesPort2 = 0x6A8;
constexpr uint32_t kGultaRegNegBias = 0x6AA;
constexpr uint32_t kGultaRegDac6AC = 0x6AC;
constexpr uint32_t kGultaRegDac6AE = 0x6AE;
constexpr uint32_t kGultaRegVprescale = 0x6B0;
constexpr uint32_t kGultaRegAnalogOffset = 0x1E;
constexpr uint32_t kGultaRegDigitalGain = 0x62;
constexpr uint32_t kGultaRegDigitalOffset = 0x64;

// The 44-byte extension record at private word 365.
struct Gulta_ext_record {
  uint32_t board_mask;      // 0
  int32_t shutter_type;     // 1: from NVRAM
  int32_t shutter_comp[3];  // 2..4: for shutter types other than 6
  int32_t db_ctrl_default_amp1;  // 5
  int32_t db_ctrl_amp1;          // 6
  int32_t db_ctrl_default_amp3;  // 7
  int32_t db_ctrl_amp3;          // 8
  int32_t aux_mask;              // 9 (parameter 355)
  int32_t unused;                // 10
};
static_assert(sizeof(Gulta_ext_record) == kGultaExtRecordBytes, "the Gulta extension record is 44 bytes");
static_assert(offsetof(Gulta_ext_record, db_ctrl_default_amp1) == 5 * 4 && offsetof(Gulta_ext_record, aux_mask) == 9 * 4,
              "extension words 5 and 9");

// The 156-byte CSC record at private word 342.
struct Gulta_csc_record {
  uint32_t mask;             // 0
  int32_t gain;              // 1: 1 low, 2 medium, 3 high
  int32_t amplifier;         // 2: 1 or 3
  int32_t port;              // 3: 1 or 2
  uint32_t rates_amp3;       // 4
  uint32_t rates_amp1;       // 5
  int32_t rate_amp3;         // 6: last chosen
  int32_t rate_amp1;         // 7
  int32_t default_rate_amp3; // 8
  int32_t default_rate_amp1; // 9
  uint32_t dac_6a4[8];       // 10..17
  uint32_t dac_6ac[8];       // 18..25
  uint32_t dac_6ae[8];       // 26..33
  uint32_t dac_6aa;          // 34: channel F of 0x6AA
  uint8_t vprescale[4];      // 35: remembered amp 1, amp 3, default amp 1, default amp 3
  Option_hooks options;      // 36..38: IsAvail, GetEnumParm, SetLParm of the installed set-up
};
static_assert(sizeof(Gulta_csc_record) == kGultaCscRecordBytes, "the Gulta CSC record is 156 bytes");
static_assert(offsetof(Gulta_csc_record, dac_6a4) == 10 * 4 && offsetof(Gulta_csc_record, dac_6aa) == 34 * 4 &&
                  offsetof(Gulta_csc_record, vprescale) == 35 * 4 && offsetof(Gulta_csc_record, options) == 36 * 4,
              "CSC words 10, 34, 35 and 36");

Gulta_csc_record* Gulta_csc(Controller_object* o);
Gulta_ext_record* Gulta_ext(Controller_object* o);

// The row of type 32 (family_table.cpp takes it).
Head_family_row Gulta_family_row();

// ---- Construction and records --------------------------------------------------------
Controller_object* Create_controller_Gulta(int32_t type);
void Set_defaults_Gulta(Controller_object* o);
void Install_methods_Gulta(Controller_object* o);
int32_t Create_csc_record_Gulta(Controller_object* o);
int32_t Mark_all_updates_Gulta(Controller_object* o);
void Free_ext_record_Gulta(Controller_object* o);
void Free_csc_record_Gulta(Controller_object* o);
int32_t Mark_all_csc_updates_Gulta(Controller_object* o);
int32_t Add_csc_updates_Gulta(Controller_object* o, uint32_t bits);
int32_t Mark_csc_updates_by_param_Gulta(Controller_object* o, int32_t code);
void Set_default_dac_words_Gulta(Controller_object* o);
int32_t Get_transfer_rows_Gulta(Controller_object* o);

// ---- NVRAM ---------------------------------------------------------------------------
int32_t Write_nvram_table_Gulta(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_nvram_table_Gulta(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);
int32_t Erase_nvram_table_Gulta(Controller_object* o, int32_t table);
int32_t Read_nvram_info_Gulta(Controller_object* o);
int32_t Load_constants_and_tables_Gulta(Controller_object* o);
int32_t Load_nvram_tables_Gulta(Controller_object* o, uint32_t flags);
int32_t Load_camera_defaults_Gulta(Controller_object* o);

// ---- Opening, rates, amplifier, sensor ----------------------------------------------------
int32_t Set_interface_type_Gulta(Controller_object* o, int32_t type, int32_t detail);
int32_t Check_controller_Gulta(Controller_object* o);
int32_t Read_config_file_Gulta(Controller_object* o);
void Open_step_Gulta(Controller_object* o);
int32_t Build_adc_speed_list_Gulta(Controller_object* o);
int32_t Set_controller_speed_Gulta(Controller_object* o, int32_t code);
int32_t Set_controller_ad_converter_Gulta(Controller_object* o, int32_t code);
int32_t Get_adc_index_Gulta(Controller_object* o);
int32_t Count_adc_speeds_Gulta(Controller_object* o);
int32_t Read_adc_rates_register_Gulta(Controller_object* o, int32_t port_kind);
int32_t Set_sensor_type_Gulta(Controller_object* o, int32_t chip);
void Setup_sensor_Gulta(Controller_object* o);
int32_t Set_ContSetup_sensorMode_Gulta(Controller_object* o, int32_t mode);
int32_t Set_shutter_type_Gulta(Controller_object* o, int32_t type);
int32_t Switch_amplifier_Gulta(Controller_object* o, int32_t code, int32_t value);
void Restore_port_vprescale_Gulta(Controller_object* o);

// ---- Option set-ups and parameters ----------------------------------------------------------
void Install_option_NONE_Gulta(Controller_object* o);
void Install_options_Default_Gulta(Controller_object* o);
int32_t IsAvail_Gulta(Controller_object* o, int32_t code, Parameter_info* info);
int32_t GetEnumParm_Gulta(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t SetLParm_Gulta(Controller_object* o, int32_t code, int32_t value);
int32_t GetLParm_Gulta(Controller_object* o, int32_t code, int32_t* value);
int32_t GetDParm_Gulta(Controller_object* o, int32_t code, double* value);
int32_t SetDParm_Gulta(Controller_object* o, int32_t code, double value);
param_table::Table Gulta_parameter_table();
// Parameter 329's time (us) and 545's value (ns, rounded).
double Get_vertical_shift_time_Gulta(Controller_object* o);

// ---- Programming ----------------------------------------------------------------------
int32_t Program_controller_Gulta(Controller_object* o);
int32_t Update_shutter_comp_Gulta(Controller_object* o);
int32_t Update_timing_mode_Gulta(Controller_object* o);
int32_t Update_adc_offset_Gulta(Controller_object* o);
int32_t Update_csc_Gulta(Controller_object* o);
int32_t Update_cam_ctrl_Gulta(Controller_object* o);
int32_t Update_db_ctrl_Gulta(Controller_object* o);
int32_t Update_neg_bias_Gulta(Controller_object* o, bool on);
int32_t Update_dac_Gulta(Controller_object* o);
int32_t Update_vprscl_Gulta(Controller_object* o);

// ---- Registers -----------------------------------------------------------------------
int32_t Write_camctrl_Gulta(int32_t selector, int32_t value, Physical_port* port);
int32_t Write_dac_word_Gulta(Controller_object* o, int32_t selector, int32_t value);
int32_t Write_vprescale_Gulta(int32_t value, Physical_port* port);
int32_t Read_head_id_Gulta(Physical_port* port);
int32_t Read_status_bit15_Gulta(Physical_port* port);

// ---- Diagnostic code 401 ----------------------------------------------------------------
int32_t Set_diag_option_Gulta(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_option_Gulta(Controller_object* o, int32_t code, int32_t* value);

// ---- Readout programs ------------------------------------------------------------------
int32_t Program_intrapixel_Gulta(Controller_object* o);
void Build_intrapixel_times_Gulta(Controller_object* o, const void* state_counts);
double Get_intrapixel_time_Gulta(Controller_object* o, bool horizontal, uint16_t selector);
int32_t Build_readout_scan_Gulta(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_Gulta(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Use_scan_loops_Gulta(Controller_object* o, int32_t scan_kind);
// The family's intrapixel failure listing "@@Gulta_ProgIntrpx_Failed.txt".
void Write_intrapixel_failure_listing_Gulta(Controller_object* o);
// flags: [0] blank line before, [1] blank line after, [2] the next word is a count.
void Print_scan_word_Gulta(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
// Entry indexes of the four groups (any out may be null); 1, or 0 when the
// ADC index or a parameter read fails.
int32_t Get_gain_offset_index_Gulta(Controller_object* o, int32_t* i1, int32_t* i2, int32_t* i3, int32_t* i4);
void Dump_gain_offsets_Gulta(Controller_object* o, int32_t a, int32_t n, int32_t gi, int32_t hb, int32_t vb,
                             const int32_t rows[4], const int32_t entries[4]);
Time_slots Gulta_time_slots();

// ---- The readout and intrapixel routines as variants ------------------------------------
// What another family's row changes in the Gulta readout page and the
// pre-clean page (the Karvok family drives them with its own row).
struct Gulta_readout_variant {
  int32_t (*row_shift_kind)(int32_t mode);    // the rows' shift kind (1 VS_I, 2 VS_S, 3 VS_IS)
  uint16_t (*lead_pattern)(int32_t mode);     // kinetics, frame-transfer and mode-4 shifts
  int16_t (*vertical_routine)(int32_t mode);  // private half 184: the routine of 329 and 545
  bool kupfel;                                // the Kupfel lead-in
  bool frame_info;                            // the custom counters' frame-information line
  uint32_t dac_csc_bits;                      // CSC bits marked when the binning changed
  int32_t pre_clean_kind;                     // the pre-clean row-shift kind
  int32_t (*pre_clean_group)(Controller_object*);  // its column group (null: 1)
};
const Gulta_readout_variant& Gulta_readout();
int32_t Build_readout_scan_by_variant(Controller_object* o, const Gulta_readout_variant& variant, uint16_t* h,
                                      int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_by_variant(Controller_object* o, const Gulta_readout_variant& variant, uint16_t* h,
                                    int32_t* hn, uint16_t* v, int32_t* vn);
// The intrapixel program of a family with the Gulta code buffer (seven
// blocks 128 words apart): its data file, listings and time slots.
struct Gulta_intrapixel_variant {
  const char* data_file;
  const char* listing;        // the programmed code
  const char* times_listing;  // the routine times
  bool pass_amplifier;        // the amplifier (parameter 219) goes to the pattern request, else 0
  void (*failure_listing)(Controller_object*);
  Time_slots slots;
};
int32_t Program_intrapixel_by_variant(Controller_object* o, const Gulta_intrapixel_variant& variant);
void Build_intrapixel_times_by_variant(Controller_object* o, const Gulta_intrapixel_variant& variant,
                                       const void* state_counts);
// The custom counters' frame-information line (any counter on and more
// than one binned row in the first band): H_EN, a FRAME_INFO pixel per
// 16-bit counter and two per 32-bit one, PAD_DD to the band's line width;
// the band then starts one row group lower. The line's width, 0 without it.
struct Superroi_node;
int32_t Build_frame_info_line(Controller_object* o, uint16_t** hc, int32_t* hw, uint16_t** vc, int32_t* vw,
                              Superroi_node* first);
// The horizontal selectors the two families share in their listings.
const Scan_mnemonics& Gulta_horizontal_mnemonics();
