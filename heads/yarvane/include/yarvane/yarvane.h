#pragma once
// The Yarvane intensified camera head (product type 29, head code 0x1800):
// its records, its row of the family table, the timing-generator board
// memory with the items of table 371, the analog front end and the role
// routines. The shared work runs in the base (heads/) from the row.
#include <cstddef>
#include <cstdint>

#include "heads/family_template.h"
#include "heads/heads.h"

constexpr int32_t kYarvaneType = 29;
constexpr int32_t kYarvaneHeadCode = 0x1800;
constexpr int32_t kYarvaneExtRecordBytes = 296;
constexpr int32_t kYarvaneCscRecordBytes = 160;
constexpr int32_t kYarvaneIntrapixelBufferBytes = 1024;
constexpr int32_t kYarvaneIntrapixelBlocks = 6;
constexpr int32_t kYarvaneIntrapixelStride = 64;
constexpr int32_t kYarvaneTimeSlots = 49;
constexpr int32_t kYarvaneOptionHooksWord = 34;  // CSC words 34-36: IsAvail, GetEnumParm, SetLParm

// ---- Timing-generator board memory ---------------------------------------------------
constexpr int32_t kTgMemoryBytes = 8192;
constexpr uint32_t kRegTgAddress = 572, kRegTgData = 574, kRegTgControl = 518;
constexpr uint32_t kTgWriteBusy = 0x8000, kTgReadBusy = 0x4000, kTgWriteLock = 0x0800;
constexpr int32_t kTgPollReads = 512;
constexpr int32_t kTgRevisionWithLock = 326;
constexpr int32_t kTgTableDefaults = 371;
// Items of table 371 (byte offsets).
constexpr int32_t kTgItemGpmMarker = 80, kTgItemGpmVoltage1 = 112, kTgItemGpmVoltage2 = 114;
constexpr int32_t kTgItemShutterComp = 256, kTgItemPhosphor = 258, kTgItemState = 260, kTgItemScanTime = 272;
constexpr int32_t kTgItemDifDelay = 288, kTgItemDifWidth = 296;
constexpr int32_t kTgItemEmVersion = 512, kTgItemEmLaw = 514, kTgItemEmCount = 516, kTgItemEmMagnitude = 520,
                  kTgItemEmOffset = 528, kTgItemSplitRatio = 536, kTgItemEmPoints = 560;
constexpr int32_t kTgItemDiagWord = 3840, kTgItemFlags = 3842, kTgItemShown = 3844, kTgItemSet = 3846,
                  kTgItemMarker = 3848, kTgItemPollFlags = 3850;
constexpr uint16_t kGpmMarkerHold = 0xCA1B;
constexpr uint16_t kTgStateDifFromFile = 0x4;
constexpr int32_t kEmPoints = 4;
constexpr double kEmDefaultMagnitude = 141.00394811, kEmDefaultOffset = 2950.0, kEmDefaultSplitRatio = 0.33033;

// ---- Registers of the head -----------------------------------------------------------
constexpr uint32_t kRegYvCamCtrl = 1568, kRegYvCshtamp = 1570, kRegYvBias1 = 1572, kRegYvBias2 = 1574;
constexpr uint32_t kRegYvRatesNormal = 1576, kRegYvFos1 = 1578, kRegYvFos2 = 1580, kRegYvRatesEm = 1582;
constexpr uint32_t kRegYvAnalogRight = 28, kRegYvAnalogLeft = 30, kRegYvDigGainRight = 98, kRegYvDigOffRight = 100,
                   kRegYvDigGainLeft = 104, kRegYvDigOffLeft = 106;
constexpr uint32_t kRegYvAux = 14, kRegYvTrigger = 58, kRegYvGpmBoardCtrl = 576;
constexpr uint32_t kRegYvCameraStatus = 8, kRegYvTgStatus = 516, kRegYvBracketLead = 562, kRegYvBtgTrgCtrl = 564,
                   kRegYvBtgTrgSrc = 566, kRegYvGpmStatus = 772, kRegYvGpmCtrl = 774, kRegYvGpmDac = 776,
                   kRegYvGateStatus = 852;
constexpr uint32_t kBtgTriggerControl = 0x38C0;

// CSC bits.
constexpr uint32_t kYvCscCamCtrl = 0x01, kYvCscCshtamp = 0x02, kYvCscDac = 0x04, kYvCscFos = 0x08,
                   kYvCscEmGain = 0x10, kYvCscSingleGain = 0x20;
// ext_update_mask bits.
constexpr uint32_t kYvExtCamCtrl = 0x1, kYvExtGpmCtrl = 0x40, kYvExtIitGain = 0x80, kYvExtInputVoltage = 0x100,
                   kYvExtTriggerMode = 0x200, kYvExtBracketLead = 0x400;

// The 296-byte extension record at private word 365 (fields at their byte offsets).
struct Yarvane_ext_record {
  uint32_t ext_update_mask;     // 0
  int16_t iit_gain;             // 4
  int16_t spare_6;
  int32_t gate_trigger_source;  // 8
  int32_t gate_mode;            // 12 (2: timing-generator triggered)
  int32_t gate_board_kind;      // 16 (0, 2, 3 or 101)
  uint8_t gating_enable;        // 20
  uint8_t hold;                 // 21
  uint8_t byte22;               // 22
  uint8_t start_flag;           // 23
  uint8_t camctrl_2000;         // 24
  uint8_t camctrl_8000;         // 25
  uint8_t readout_halves;       // 26
  uint8_t setup_flag;           // 27
  uint8_t gpm_marker_set;       // 28
  uint8_t spare_29[3];
  int32_t dif_slow_dummies;     // 32
  int32_t diag353_value;        // 36
  uint8_t diag353_flag;         // 40
  uint8_t spare_41;
  int16_t tg_set_word;          // 42
  uint8_t diag301_option3;      // 44
  uint8_t spare_45[3];
  double dif_delay_us;          // 48
  uint8_t dif_no_eodff;         // 56
  uint8_t spare_57[7];
  double phosphor_decay_us;     // 64
  double unread[4];             // 72..103
  int16_t diag301_value12;      // 104
  int16_t spare_106;
  int32_t diag301_value14;      // 108
  uint8_t gpm_enabled;          // 112
  uint8_t spare_113;
  int16_t defaults_header[4];   // 114: major, minor, sensor, count
  int16_t defaults_words[5];    // 122: CSHTAMP, bracket lead, GPM voltages 1 and 2, GPM option
  int16_t phosphor_code;        // 132
  int16_t defaults_word6;       // 134
  int16_t defaults_word7;       // 136
  uint8_t spare_138[8];
  uint8_t extra_option;         // 146
  uint8_t second_mode_option;   // 147
  uint8_t diag353_flag2;        // 148
  uint8_t tg_read_poll;         // 149
  uint8_t tg_write_poll;        // 150
  uint8_t dif_from_file;        // 151
  uint8_t tg_write_enable;      // 152
  uint8_t diag_tool_option;     // 153
  uint8_t spare_154[6];
  double dif_times[4];          // 160..191
  double max_em_gain;           // 192
  double em_magnitude[kEmPoints];  // 200
  double em_offset[kEmPoints];     // 232
  int16_t em_gain_law;          // 264
  int16_t em_constants_version; // 266
  uint8_t raw_em_dac;           // 268
  uint8_t raw_iit_dac;          // 269
  uint8_t spare_270[2];
  int32_t tg_board_id;          // 272
  int32_t tg_board_revision;    // 276
  int32_t gpm_board_id;         // 280
  int32_t gpm_board_revision;   // 284
  int32_t gate_board_id;        // 288
  int32_t gate_board_revision;  // 292
};
static_assert(sizeof(Yarvane_ext_record) == kYarvaneExtRecordBytes, "the Yarvane extension record is 296 bytes");
#define VX_YX(field, byte) static_assert(offsetof(Yarvane_ext_record, field) == (byte), #field)
VX_YX(iit_gain, 4);
VX_YX(gate_trigger_source, 8);
VX_YX(gate_mode, 12);
VX_YX(gate_board_kind, 16);
VX_YX(gating_enable, 20);
VX_YX(readout_halves, 26);
VX_YX(gpm_marker_set, 28);
VX_YX(diag353_value, 36);
VX_YX(tg_set_word, 42);
VX_YX(dif_delay_us, 48);
VX_YX(phosphor_decay_us, 64);
VX_YX(diag301_value12, 104);
VX_YX(gpm_enabled, 112);
VX_YX(defaults_header, 114);
VX_YX(defaults_words, 122);
VX_YX(phosphor_code, 132);
VX_YX(extra_option, 146);
VX_YX(tg_read_poll, 149);
VX_YX(tg_write_enable, 152);
VX_YX(dif_times, 160);
VX_YX(max_em_gain, 192);
VX_YX(em_magnitude, 200);
VX_YX(em_offset, 232);
VX_YX(em_gain_law, 264);
VX_YX(raw_iit_dac, 269);
VX_YX(tg_board_id, 272);
VX_YX(gate_board_revision, 292);
#undef VX_YX

// The LowSpeed hook of a set-up: true when the current rate counts as slow.
using Head_low_speed_hook = int32_t (*)(Controller_object*);

// The 160-byte CSC record at private word 342 (40 words).
struct Yarvane_csc_record {
  uint32_t mask;               // 0
  int32_t gain_code;           // 1: 1 low, 2 medium, 3 high
  int32_t gain_index;          // 2
  int32_t analog_gains;        // 3
  uint32_t rates_em;           // 4: port 5
  uint32_t rates_normal;       // 5
  int32_t rate_em;             // 6
  int32_t rate_normal;         // 7
  int32_t default_rate_em;     // 8
  int32_t default_rate_normal; // 9
  int32_t em_gain;             // 10
  int32_t single_gain;         // 11
  uint8_t single_gain_mode;    // 12 (low byte)
  uint8_t spare_12[3];
  int32_t spare_13;            // 13
  double split_ratio;          // 14-15
  double max_single_gain;      // 16-17
  uint16_t bias[16];           // 18-25: group 1 (1572), then group 2 (1574)
  uint16_t fos[6];             // 26-28
  int32_t cshtamp;             // 29
  int32_t camctrl;             // 30
  int32_t amplifier;           // 31
  int32_t port;                // 32: 0, or 4 / 5 on the EM sensors
  uint8_t diag_option13;       // 33 (low byte)
  uint8_t spare_33[3];
  Head_info_hook is_avail;     // 34
  Head_enum_hook get_enum;     // 35
  Head_setl_hook set_lparm;    // 36
  Head_getl_hook get_lparm;    // 37
  Head_low_speed_hook low_speed;  // 38
  int32_t spare_39;            // 39
};
static_assert(sizeof(Yarvane_csc_record) == kYarvaneCscRecordBytes, "the Yarvane CSC record is 160 bytes");
static_assert(offsetof(Yarvane_csc_record, split_ratio) == 14 * 4 && offsetof(Yarvane_csc_record, bias) == 18 * 4 &&
                  offsetof(Yarvane_csc_record, fos) == 26 * 4 && offsetof(Yarvane_csc_record, cshtamp) == 29 * 4 &&
                  offsetof(Yarvane_csc_record, port) == 32 * 4 && offsetof(Yarvane_csc_record, is_avail) == 34 * 4 &&
                  offsetof(Yarvane_csc_record, low_speed) == 38 * 4,
              "CSC words 14, 18, 26, 29, 32, 34 and 38");

Yarvane_csc_record* Yarvane_csc(Controller_object* o);
Yarvane_ext_record* Yarvane_ext(Controller_object* o);
Head_family_row Yarvane_family_row();

// ---- Timing-generator memory and table 371 ---------------------------------------------
int32_t Write_nvram_table_Yarvane(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_nvram_table_Yarvane(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);
int32_t Erase_nvram_table_Yarvane(Controller_object* o, int32_t table);
int32_t Write_tg_memory_Yarvane(Controller_object* o, int32_t address, const void* data, int32_t count);
int32_t Read_tg_memory_Yarvane(Controller_object* o, int32_t address, void* buffer, int32_t count);
int32_t Fill_tg_memory_Yarvane(Controller_object* o, int32_t address, int32_t count, uint8_t value);
int32_t Set_tg_write_enable_Yarvane(Controller_object* o, int32_t flag);
int32_t Clear_tg_table_Yarvane(Controller_object* o, int32_t table);
int32_t Write_tg_word_Yarvane(Controller_object* o, int32_t offset, uint16_t value);
int32_t Read_tg_word_Yarvane(Controller_object* o, int32_t offset, uint16_t* value);
int32_t Write_tg_qword_Yarvane(Controller_object* o, int32_t offset, double value);
int32_t Read_tg_qword_Yarvane(Controller_object* o, int32_t offset, double* value);
int32_t Write_tg_gpm_marker_Yarvane(Controller_object* o, uint16_t value);
int32_t Write_tg_diag_word_Yarvane(Controller_object* o, uint16_t value);
int32_t Write_tg_flags_Yarvane(Controller_object* o, uint16_t value);
int32_t Read_tg_flags_Yarvane(Controller_object* o, uint16_t* value);
int32_t Write_tg_marker_word_Yarvane(Controller_object* o, uint16_t value);
int32_t Write_tg_scan_time_Yarvane(Controller_object* o, double value);
int32_t Write_tg_dif_flag_Yarvane(Controller_object* o);
int32_t Read_tg_state_word_Yarvane(Controller_object* o, uint16_t* value);
int32_t Write_tg_poll_flags_Yarvane(Controller_object* o);
int32_t Read_dif_delay_width_Yarvane(Controller_object* o, double* delay, double* width);
int32_t Load_em_constants_Yarvane(Controller_object* o);
// The transfer of the timing-generator table ids (slots 397/398).
int32_t Transfer_tg_table_Yarvane(Controller_object* o, int32_t table, int32_t address, void* data, int32_t count,
                                  bool write);

// ---- Construction, records, opening -----------------------------------------------------
Controller_object* Create_controller_Yarvane(int32_t type);
void Set_defaults_Yarvane(Controller_object* o);
void Install_methods_Yarvane(Controller_object* o);
int32_t Create_csc_record_Yarvane(Controller_object* o);
int32_t Mark_all_csc_updates_Yarvane(Controller_object* o);
int32_t Read_hv_board_file_Yarvane(Controller_object* o);
int32_t Set_interface_type_Yarvane(Controller_object* o, int32_t type, int32_t detail);
int32_t Probe_boards_Yarvane(Controller_object* o);
int32_t Read_board_version_Yarvane(Controller_object* o, int32_t board, int32_t selector);
int32_t Read_board_status_Yarvane(Controller_object* o, int32_t board);
int32_t Load_nvram_tables_Yarvane(Controller_object* o, uint32_t flags);
int32_t Load_camera_defaults_Yarvane(Controller_object* o);
int32_t Build_adc_speed_list_Yarvane(Controller_object* o);
int32_t Set_controller_speed_Yarvane(Controller_object* o, int32_t code);
int32_t Set_controller_ad_converter_Yarvane(Controller_object* o, int32_t code);
int32_t Read_adc_rates_register_Yarvane(Controller_object* o, int32_t port);
int32_t Get_adc_index_Yarvane(Controller_object* o);
int32_t Count_adc_speeds_Yarvane(Controller_object* o);
int32_t Set_sensor_type_Yarvane(Controller_object* o, int32_t chip);  // 131
bool Is_em_sensor_Yarvane(int32_t sensor);
void Setup_sensor_Yarvane(Controller_object* o);
void Set_em_defaults_Yarvane(Controller_object* o);
int32_t Set_ContSetup_sensorMode_Yarvane(Controller_object* o, int32_t mode);
int32_t Write_aux_port_Yarvane(Controller_object* o, int32_t value);
int32_t Read_aux_port_Yarvane(Controller_object* o);

// ---- Parameters -------------------------------------------------------------------------
// Private words 349, 350 and 352 are the template's option-hook routines
// over CSC words 34-36; 354 reads the set-up's GetLParm hook (word 37).
int32_t GetLParm_Yarvane(Controller_object* o, int32_t code, int32_t* value);
int32_t SetDParm_Yarvane(Controller_object* o, int32_t code, double value);
int32_t Add_csc_updates_Yarvane(Controller_object* o, uint32_t bits);
int32_t Mark_csc_updates_by_param_Yarvane(Controller_object* o, int32_t code);
int32_t Set_long_parameter_Yarvane(Controller_object* o, int32_t code, int32_t value);
void Install_option_NONE_Yarvane(Controller_object* o);
param_table::Table Yarvane_parameter_table();

// ---- Programming --------------------------------------------------------------------------
int32_t Get_control_word_Yarvane(Controller_object* o);
int32_t Update_timing_mode_Yarvane(Controller_object* o);
int32_t Write_gpm_board_ctrl_Yarvane(Controller_object* o);
int32_t Program_controller_Yarvane(Controller_object* o);
int32_t Update_csc_Yarvane(Controller_object* o);
int32_t Program_intrapixel_Yarvane(Controller_object* o);
void Build_intrapixel_times_Yarvane(Controller_object* o, const void* state_counts);
double Get_intrapixel_time_Yarvane(Controller_object* o, bool horizontal, uint16_t selector);
Time_slots Yarvane_time_slots();

// ---- Gate, GPM and timing-generator boards -----------------------------------------------
// Each GPM write is a success without register access while the GPM board is disabled.
int32_t Write_gpm_ctrl_Yarvane(int32_t gpm_enabled, int32_t unused, int32_t start, int32_t gating, int32_t hold,
                               Physical_port* port);
int32_t Write_gpm_iit_dac_Yarvane(int32_t gpm_enabled, int32_t value, Physical_port* port);
int32_t Write_gpm_inp_vol_Yarvane(int32_t gpm_enabled, int32_t value, Physical_port* port);
// The pending bits 0x40-0x100 / 0x200-0x400 of ext_update_mask; 1 when every one succeeded.
int32_t Update_gpm_Yarvane(Controller_object* o);
int32_t Update_btg_Yarvane(Controller_object* o);
int32_t Start_controller_Yarvane(Controller_object* o);  // 310, 312
int32_t Stop_controller_Yarvane(Controller_object* o);   // 311, 313
// Bit 0 camera (8 AND 0x700), bit 1 TG (516 AND 0x3C), bit 2 GPM (772 AND 7).
int32_t Read_tg_error_flags_Yarvane(Controller_object* o);

// ---- Diagnostic codes -------------------------------------------------------------------
// 301: argument 181 selects an item (1..14) and copies it to cell 182, 182 sets it.
int32_t Set_diag_option_Yarvane(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_option_Yarvane(Controller_object* o, int32_t code, int32_t* value);
// 350 (gate flags), 352 (host flag word) and 353 (set values of table 371).
int32_t Set_diag_tg_Yarvane(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_tg_Yarvane(Controller_object* o, int32_t code, int32_t* value);
int32_t Set_diag_gate_flags_Yarvane(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_gate_flags_Yarvane(Controller_object* o, int32_t code, int32_t* value);

// ---- EM gain and single gain ------------------------------------------------------------
// Law 1 logarithmic, any other the power law; the DAC is 1..4095, and 1 where
// the law has no real value.
int32_t Em_dac_from_gain_Yarvane(int16_t law, double gain, double magnitude, double offset);
// ln(gain) / ln(maximum) x 4095 within 1..4095; 1 when ln(maximum) is not above 0.
int32_t Iit_dac_from_gain_Yarvane(double gain, double maximum);
struct Single_gain_split {
  double em_gain;       // G^SR
  double iit_gain;      // G^(1-SR)
  double max_iit_gain;  // Gmax^(1-SR)
};
Single_gain_split Split_single_gain_Yarvane(double gain, double split_ratio, double maximum);
// The magnitude and offset of the current rate's point (version 3), else point 0.
void Get_em_constants_Yarvane(Controller_object* o, double* magnitude, double* offset);
int32_t Write_em_dac_Yarvane(int32_t value, Physical_port* port);
int32_t Update_emgain_Yarvane(Controller_object* o);       // CSC 0x10
int32_t Update_single_gain_Yarvane(Controller_object* o);  // CSC 0x20
void Dump_single_gain_Yarvane(Controller_object* o, const Single_gain_split& split, int32_t em_dac,
                              int32_t iit_dac);

// ---- Readout programs ---------------------------------------------------------------------
// Vertical selectors of the family (beside VS_I, VS_S, VS_IS, VS_SETUP and the
// _DG shifts 0x11-0x13 of the scan generator).
constexpr uint16_t kVsDifIs1 = 5, kVsDifIs2 = 6, kVsDifIs3 = 7, kVCShut = 8, kVtSlwDmy = 9, kEodff = 10,
                   kVsIdle = 11, kClrSrDg = 12, kVsPreVs = 13;
// The scan generator's hooks of type 29 (Scan_kind 1; 2 to 5). The readout
// builder answers 0 without a CSC record or regions, and when the DIF times
// are not numbers or its slow dummy shifts do not fit the vertical page.
int32_t Build_readout_scan_Yarvane(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_Yarvane(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
// With the low byte of CSC word 33 set, VS_IDLE, H_EN, VS_IDLE; else H_EN.
int32_t Emit_h_en_Yarvane(Controller_object* o, uint16_t** cursor);
// Sensors 111 and 177 begin each run with VS_PRE_VS (in a loop: its mark,
// the body then running n times).
int32_t Emit_vertical_shifts_Yarvane(Controller_object* o, uint16_t** cursor, int32_t n, uint16_t pattern, bool loops,
                                     bool add_h_en);
// Loops only on the readout page, not switched off, FPGA revision 514 on.
int32_t Use_scan_loops_Yarvane(Controller_object* o, int32_t scan_kind);
// The row-shift pattern p and the lead-in pattern k of the sensor.
void Get_shift_patterns_Yarvane(Controller_object* o, int32_t scan_kind, uint16_t* p, uint16_t* k);
// True when every band's spans mirror each other about the centre column
// (W = parameter 58); each band then keeps its left half. Else nothing changes.
bool Fold_symmetric_regions_Yarvane(Controller_object* o, Superroi_node* first);
// t = DIF1 delay + width + the phosphor decay (at least 0.015) - 74.5 us,
// kept with its parts in the extension doubles at bytes 160-191.
double Compute_dif_slow_delay_Yarvane(Controller_object* o);
// The pixel-bias-correction rows and the _DG row loop of the readout page.
void Build_pbc_row_Yarvane(Controller_object* o, uint16_t** hc, uint16_t** vc, uint16_t p, int32_t line, int32_t* hw,
                           int32_t* vw);
void Build_dg_pbc_row_Yarvane(Controller_object* o, uint16_t** hc, uint16_t** vc, uint16_t d, uint16_t e, int32_t line,
                              int32_t* hw, int32_t* vw);
void Build_dg_row_loop_Yarvane(Controller_object* o, uint16_t** hc, uint16_t** vc, uint16_t d, uint16_t e,
                               int32_t rows, int32_t line, int32_t* hw, int32_t* vw);
// Appends the word's mnemonic within size; the rules of H_EN and VS_IDLE
// follow the selector printed before (one value for the whole library).
void Print_scan_word_Yarvane(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                             int32_t flags[3], int32_t* line);
// The time in milliseconds of a span of pixels read in column groups, plus
// steps of 25 ns (the scan generator's Get_vertical_time for type 29).
double Get_span_pixel_time_Yarvane(Controller_object* o, int32_t pixels, int32_t group, int32_t steps);

// ---- Analog front end ----------------------------------------------------------------------
int32_t Update_camctrl_Yarvane(Controller_object* o);
int32_t Update_cshtamp_Yarvane(Controller_object* o);
int32_t Update_dac_Yarvane(Controller_object* o);
int32_t Update_fos_Yarvane(Controller_object* o);
int32_t Update_adc_offset_Yarvane(Controller_object* o);
int32_t Write_camctrl_Yarvane(Controller_object* o, int32_t value);
int32_t Write_cshtamp_dac_Yarvane(Controller_object* o, int32_t value);
int32_t Write_bias_dac_word_Yarvane(Controller_object* o, int32_t group, int32_t word);
void Set_default_dac_words_Yarvane(Controller_object* o);
// Rows of the DAC offsets table groups (word indexes; any out may be null): 1,
// or 0 when the table's version, the ADC index or a row outside its group
// refuses the index.
struct Yarvane_gain_rows {
  int32_t analog, digital_offset, digital_gain, fos, bias_f, bias_g;
  int32_t d, r, k;  // the rate/gain entry, the rate index and the gain step
};
int32_t Get_gain_offset_index_Yarvane(Controller_object* o, Yarvane_gain_rows* rows);
void Dump_gain_offsets_Yarvane(Controller_object* o, const Yarvane_gain_rows& rows, const uint16_t* values8,
                               const uint16_t* bias_f, const uint16_t* bias_g);
