#pragma once
// The Dasku EMCCD camera heads: product type 28 (Dasku, head code 0x1000)
// and type 35 (Dasku-HS, head code 0x4800). One family serves both: what
// differs between them is one product row (Dasku_product), read by the
// family's routines; the twin routines of the two products are thin entries
// over one routine that takes its answers from that row.
#include <cstddef>
#include <cstdint>

#include "heads/family_template.h"
#include "heads/heads.h"

constexpr int32_t kDaskuType = 28;
constexpr int32_t kDaskuHsType = 35;
constexpr int32_t kDaskuHeadCode = 0x1000;
constexpr int32_t kDaskuHsHeadCode = 0x4800;
constexpr int32_t kDaskuExtRecordBytes = 72;
constexpr int32_t kDaskuCscRecordBytes = 252;
constexpr int32_t kDaskuEmgainTable = 205;
constexpr int32_t kDaskuEmgainAddress = 0x50000;
constexpr uint32_t kDaskuLoadEmgain = 0x20000;  // Load_nvram_tables flag

// Readout ports (CSC word 2, parameter 228).
constexpr int32_t kDaskuEmPort = 5;
constexpr int32_t kDaskuNormalPort = 4;

// CSC bits.
constexpr uint32_t kDaskuCamCtrl = 0x01;
constexpr uint32_t kDaskuEmgain = 0x02;
constexpr uint32_t kDaskuDac = 0x04;
constexpr uint32_t kDaskuVprscl = 0x08;
constexpr uint32_t kDaskuVdac = 0x10;

// Registers of the family.
constexpr uint32_t kDaskuRegCamCtrl = 0x600;
constexpr uint32_t kDaskuRegEmgainDac = 0x602;
constexpr uint32_t kDaskuRegDac1 = 0x604;
constexpr uint32_t kDaskuRegRatesEm = 0x606;
constexpr uint32_t kDaskuRegRatesNormal = 0x608;
constexpr uint32_t kDaskuRegDac2 = 0x60A;
constexpr uint32_t kDaskuRegDac3 = 0x60C;
constexpr uint32_t kDaskuRegVprescale = 0x60E;
constexpr uint32_t kDaskuReg616 = 0x616;
constexpr uint32_t kDaskuRegDelays = 0x700;  // 0x700..0x726
constexpr int32_t kDaskuMaxDelays = 10;

// One point of an EM gain curve as the table stores it (10 bytes, packed).
#pragma pack(push, 1)
struct Emgain_curve_point {
  uint16_t dac;
  double gain;
};
#pragma pack(pop)
static_assert(sizeof(Emgain_curve_point) == 10, "an EM gain curve point is 10 bytes");

// The 72-byte extension record at private word 365.
struct Dasku_ext_record {
  uint32_t board_mask;            // word 0
  uint16_t curve_count;           // byte 4
  uint16_t spare_6;
  uint16_t* point_counts;         // word 2
  Emgain_curve_point** curves;    // word 3
  double max_gain;                // word 4-5
  uint32_t table_value;           // word 6 (parameter 348)
  uint32_t spare_7;
  double table_double;            // word 8-9 (parameter 349)
  int32_t wide_intrapixel;        // word 10
  uint8_t emccd_switch1;          // byte 44: full-sensor single-region option
  uint8_t emccd_switch2;          // byte 45: its result flag
  uint8_t ft_tail;                // byte 46: frame-transfer tail flag
  uint8_t spare_47;
  int32_t speed_class;            // word 12 (type 35)
  uint8_t reg616_offered;         // byte 52: parameter 359 offered
  uint8_t reg616_value;           // byte 53: parameter 359
  uint8_t settle_pending;         // byte 54 (type 35)
  uint8_t spare_55;
  int32_t settle_ms;              // word 14 (type 35): 1000
  uint32_t program_tick;          // word 15 (type 35): tick count of the last programming
  int32_t emccd_value1;           // word 16: 8
  int32_t spare_17;
};
static_assert(sizeof(Dasku_ext_record) == kDaskuExtRecordBytes, "the Dasku extension record is 72 bytes");
static_assert(offsetof(Dasku_ext_record, curve_count) == 4 && offsetof(Dasku_ext_record, point_counts) == 2 * 4 &&
                  offsetof(Dasku_ext_record, curves) == 3 * 4 && offsetof(Dasku_ext_record, max_gain) == 4 * 4 &&
                  offsetof(Dasku_ext_record, table_value) == 6 * 4 && offsetof(Dasku_ext_record, table_double) == 8 * 4 &&
                  offsetof(Dasku_ext_record, wide_intrapixel) == 10 * 4,
              "extension words 1 to 10");
static_assert(offsetof(Dasku_ext_record, emccd_switch1) == 44 && offsetof(Dasku_ext_record, emccd_switch2) == 45 &&
                  offsetof(Dasku_ext_record, ft_tail) == 46 && offsetof(Dasku_ext_record, speed_class) == 12 * 4 &&
                  offsetof(Dasku_ext_record, reg616_offered) == 52 && offsetof(Dasku_ext_record, reg616_value) == 53 &&
                  offsetof(Dasku_ext_record, settle_pending) == 54 && offsetof(Dasku_ext_record, settle_ms) == 14 * 4 &&
                  offsetof(Dasku_ext_record, program_tick) == 15 * 4 && offsetof(Dasku_ext_record, emccd_value1) == 16 * 4,
              "extension bytes 44 to 54 and words 12 to 16");

// The 252-byte CSC record at private word 342.
struct Dasku_csc_record {
  uint32_t mask;                 // 0
  int32_t gain;                  // 1: 1 low, 2 medium, 3 high
  int32_t port;                  // 2: 5 EM port, 4 normal port
  int32_t em_gain;               // 3: requested EM gain
  uint32_t words[48];            // 4..51: DAC words (type 28: 4-27; type 35: 4-19, delays and widths 20-39)
  uint32_t rates_em;             // 52
  uint32_t rates_normal;         // 53
  int32_t rate_em;               // 54
  int32_t rate_normal;           // 55
  int32_t default_rate_em;       // 56
  int32_t default_rate_normal;   // 57
  uint8_t vclock[4];             // 58: bytes 232 (normal), 233 (EM), 234, 235 (defaults)
  Head_info_hook is_avail;       // 59
  Head_enum_hook get_enum;       // 60
  Head_setl_hook set_lparm;      // 61
  bool (*has_binned_vshift)(Controller_object*);  // 62
};
static_assert(sizeof(Dasku_csc_record) == kDaskuCscRecordBytes, "the Dasku CSC record is 252 bytes");
static_assert(offsetof(Dasku_csc_record, words) == 4 * 4 && offsetof(Dasku_csc_record, rates_em) == 52 * 4 &&
                  offsetof(Dasku_csc_record, default_rate_normal) == 57 * 4 && offsetof(Dasku_csc_record, vclock) == 232 &&
                  offsetof(Dasku_csc_record, is_avail) == 59 * 4 && offsetof(Dasku_csc_record, has_binned_vshift) == 62 * 4,
              "CSC words 4, 52, 57, 58, 59 and 62");
// Word index w of the record's DAC and delay words (4..51).
inline uint32_t& Csc_word(Dasku_csc_record* c, int w) { return c->words[w - 4]; }

// ---- The product row ------------------------------------------------------------------
enum class Dasku_dac_layout : uint8_t { Three_groups, Horizontal_vertical };
struct Dasku_product {
  int32_t type;
  int32_t head_code;
  const char* listing_word;      // "Dasku" or "Dasku_HS" in the listings
  uint32_t csc_all;              // the CSC mask of Mark_all_csc_updates
  Rate_register_map em_rates;    // register 0x606
  Rate_register_map normal_rates;  // register 0x608
  uint32_t demo_em, demo_normal;   // words of the demo interface
  bool hs;                       // the Dasku-HS rules (control word, speed class, settle wait, delays)
  Dasku_dac_layout dac_layout;
  int32_t default_sensor;        // the demo interface's sensor
};
const Dasku_product* Dasku_product_of(int32_t type);
const Dasku_product* Dasku_product_of(const Controller_object* o);

Dasku_csc_record* Dasku_csc(Controller_object* o);
Dasku_ext_record* Dasku_ext(Controller_object* o);

// The rows of types 28 and 35 (family_table.cpp takes them).
Head_family_row Dasku_family_row(int32_t type);

// ---- Construction and records --------------------------------------------------------
Controller_object* Create_controller_Dasku(int32_t type);
void Set_defaults_Dasku(Controller_object* o);
void Install_methods_Dasku(Controller_object* o);
int32_t Create_csc_record_Dasku(Controller_object* o);
int32_t Mark_all_updates_Dasku(Controller_object* o);
void Free_ext_record_Dasku(Controller_object* o);
void Free_csc_record_Dasku(Controller_object* o);
int32_t Mark_all_csc_updates_Dasku(Controller_object* o);
int32_t Add_csc_updates_Dasku(Controller_object* o, uint32_t bits);
int32_t Mark_csc_updates_by_param_Dasku(Controller_object* o, int32_t code);
int32_t Get_transfer_rows_Dasku(Controller_object* o);

// ---- NVRAM ---------------------------------------------------------------------------
// The byte address of a family table id (201-205), 0 for an unknown id.
int32_t Map_nvram_table_id_Dasku(int32_t table, int32_t* address);
int32_t Write_nvram_table_Dasku(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_nvram_table_Dasku(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);
int32_t Erase_nvram_table_Dasku(Controller_object* o, int32_t table);
int32_t Read_nvram_info_Dasku(Controller_object* o);
int32_t Load_constants_and_tables_Dasku(Controller_object* o);
int32_t Load_nvram_tables_Dasku(Controller_object* o, uint32_t flags);
int32_t Read_option_item_Dasku(Controller_object* o);
// Item 0x4007 of the legacy page: sensor 135 with the value 144 is the
// special build (private word 320 = 1). Nothing calls it at open.
int32_t Read_special_build_flag_Dasku(Controller_object* o);

// ---- Opening, speeds, sensor ----------------------------------------------------------------
int32_t Set_interface_type_Dasku(Controller_object* o, int32_t type, int32_t detail);
int32_t Check_controller_Dasku(Controller_object* o);
int32_t Read_config_file_Dasku(Controller_object* o);
void Set_firmware_flags_Dasku(Controller_object* o);
int32_t Read_adc_rates_register_Dasku(Controller_object* o, int32_t port_kind);
int32_t Build_adc_speed_list_Dasku(Controller_object* o);
int32_t Build_adc_speed_list_DaskuHS(Controller_object* o);
int32_t Choose_default_adc_index_Dasku(Controller_object* o, int32_t port_kind, int32_t length);
int32_t Set_controller_speed_Dasku(Controller_object* o, int32_t code);
int32_t Set_controller_ad_converter_Dasku(Controller_object* o, int32_t code);
void Set_speed_class_DaskuHS(Controller_object* o);
void Note_speed_change_DaskuHS(Controller_object* o, int32_t previous);
bool Has_binned_vshift_Dasku(Controller_object* o);
bool Has_binned_vshift_DaskuHS(Controller_object* o);
bool Has_binned_vshift_S151_Dasku(Controller_object* o);
int32_t Set_sensor_type_Dasku(Controller_object* o, int32_t chip);
int32_t Setup_sensor_Dasku(Controller_object* o);
int32_t Set_ContSetup_sensorMode_Dasku(Controller_object* o, int32_t mode);
int32_t Switch_port_Dasku(Controller_object* o, int32_t port);
int32_t Start_controller_Dasku(Controller_object* o);

// ---- Option set-ups and parameters ----------------------------------------------------------
int32_t Install_options_Initial_Dasku(Controller_object* o);
int32_t IsAvail_Dasku(Controller_object* o, int32_t code, Parameter_info* info);
int32_t GetEnumParm_Dasku(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t SetLParm_Dasku(Controller_object* o, int32_t code, int32_t value);
int32_t GetLParm_Dasku(Controller_object* o, int32_t code, int32_t* value);
int32_t SetDParm_Dasku(Controller_object* o, int32_t code, double value);
int32_t GetDParm_Dasku(Controller_object* o, int32_t code, double* value);
param_table::Table Dasku_parameter_table();

// ---- Programming ----------------------------------------------------------------------
int32_t Program_controller_Dasku(Controller_object* o);
int32_t Update_csc_Dasku(Controller_object* o);
int32_t Update_timing_mode_Dasku(Controller_object* o);
int32_t Update_camctrl_Dasku(Controller_object* o);
int32_t Update_camctrl_DaskuHS(Controller_object* o);
int32_t Update_vprscl_Dasku(Controller_object* o);

// ---- EM gain ---------------------------------------------------------------------------
// The table of the camera (table 205), or the default table when it cannot be read (0).
int32_t Load_emgain_table_Dasku(Controller_object* o);
// The built-in curve alone, maximum gain 1000.
void Install_default_emgain_table_Dasku(Controller_object* o);
void Free_emgain_table_Dasku(Controller_object* o);
// The DAC value 0..4095 of the requested gain, -1 when it cannot be computed.
int32_t Compute_emgain_dac_Dasku(Controller_object* o);
int32_t Update_emgain_Dasku(Controller_object* o);
int32_t Write_emgain_dac_Dasku(int32_t value, Physical_port* port);

// ---- Clock and bias DACs ---------------------------------------------------------------
int32_t Update_dac_Dasku(Controller_object* o);
int32_t Update_dac_DaskuHS(Controller_object* o);
int32_t Update_vdac_DaskuHS(Controller_object* o);
int32_t Write_dac_word_Dasku(Controller_object* o, int32_t group, int32_t word);
int32_t Write_delays_DaskuHS(int32_t n, const uint32_t* values, Physical_port* port);
int32_t Set_default_dac_words_Dasku(Controller_object* o);

// ---- Gain/offset entries ---------------------------------------------------------------
int32_t Get_adc_index_Dasku(Controller_object* o);
int32_t Count_adc_speeds_Dasku(Controller_object* o);
// Out entries (any may be null): type 28 groups 1, 2, 3, 4 and the group-4
// compensation entry; type 35 groups 1 to 5.
int32_t Get_gain_offset_index_Dasku(Controller_object* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4,
                                    int32_t* g4c);
int32_t Get_gain_offset_index_DaskuHS(Controller_object* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4,
                                      int32_t* g5);
int32_t Update_adc_offset_Dasku(Controller_object* o);
int32_t Update_adc_offset_DaskuHS(Controller_object* o);
// The listing values: ADC index, gains, gain index, binning, rows and entries.
struct Dasku_gain_offsets {
  int32_t adc_index, gains, gain_index, hb, vb, bs;
  int32_t rows[5];
  int32_t entries[5];
};
void Dump_gain_offsets_Dasku(Controller_object* o, const Dasku_gain_offsets& g);
void Dump_gain_offsets_DaskuHS(Controller_object* o, const Dasku_gain_offsets& g);

// ---- Registers -----------------------------------------------------------------------
int32_t Write_camctrl_Dasku(int32_t word, Physical_port* port);
int32_t Write_vprescale_Dasku(int32_t value, Physical_port* port);
int32_t Write_reg616_Dasku(int32_t value, Physical_port* port);
int32_t Read_reg616_Dasku(Physical_port* port);
int32_t Read_head_id_Dasku(Physical_port* port);
// Register 14, low four bits (no caller in the family).
int32_t Write_run_nibble_Dasku(int32_t value, Physical_port* port);
int32_t Read_run_nibble_Dasku(Physical_port* port);

// ---- Readout programs ------------------------------------------------------------------
struct Superroi_node;
// The intrapixel program of either product (its readout row: data file,
// block layout, kept summary); 1, or 0 with status 32.
int32_t Program_intrapixel_Dasku(Controller_object* o);
int32_t Program_intrapixel_DaskuHS(Controller_object* o);
void Build_intrapixel_times_Dasku(Controller_object* o, const void* state_counts);
void Build_intrapixel_times_DaskuHS(Controller_object* o, const void* state_counts);
// The time (us) of a family routine, -1.0 for a selector the family does not add.
double Get_intrapixel_time_Dasku(Controller_object* o, bool horizontal, uint16_t selector);
int32_t Use_scan_loops_Dasku(Controller_object* o, int32_t scan_kind);
int32_t Build_readout_scan_Dasku(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_roi_readout_scan_Dasku(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
void Build_looped_readout_Dasku(Controller_object* o, uint16_t** hc, uint16_t** vc, const Superroi_node* band,
                                int32_t q, int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows);
int32_t Build_full_frame_readout_Dasku(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
// Skip pixels of the exposure-clean line: at least 1.
int32_t Expo_clean_pixels_Dasku(Controller_object* o);
int32_t Build_clean_scan_Dasku(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan_DaskuHS(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
// Appends the mnemonics of a scan word to text (size bytes); flags [0] blank
// line before, [1] after, [2] the next word is a repeat count.
void Print_scan_word_Dasku(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
