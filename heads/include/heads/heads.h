#pragma once
// The camera-head base of the newer generation (controller types 27 to 36):
// the family table that every per-type dispatcher reads, the construction
// sequence and base routines every family inherits, the parameter dispatch
// and the programming frame that families fill with their own step lists.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"
#include "heads/camera_private.h"
#include "heads/param_table.h"

struct Physical_port;

constexpr int32_t kFirstHeadType = 27;
constexpr int32_t kLastHeadType = 36;
constexpr int32_t kHeadCodeMask = 0xF800;
constexpr int32_t kHeadChipMask = 0x7FF;
constexpr int32_t kDemoSystemId = 0xF800;
constexpr int32_t kInterfaceRecordBytes = 84;
constexpr int32_t kBaseCscRecordWords = 12;

// ---- Update bits -------------------------------------------------------------------
// Hw_update_mask (object word 6921).
constexpr uint32_t kHwTemperature = 0x00001;
constexpr uint32_t kHwIntrapixel = 0x00004;
constexpr uint32_t kHwBncLogicOut = 0x00008;
constexpr uint32_t kHwMarkOnly = 0x00010;
constexpr uint32_t kHwShutterComp = 0x00020;
constexpr uint32_t kHwPreCleanPattern = 0x00100;
constexpr uint32_t kHwCleanPattern = 0x00200;
constexpr uint32_t kHwContCleanPattern = 0x00400;
constexpr uint32_t kHwExpoCleanPattern = 0x00800;
constexpr uint32_t kHwCleanPatterns = 0x00F00;
constexpr uint32_t kHwAdcSpeed = 0x01000;
constexpr uint32_t kHwAdcOffset = 0x04000;
constexpr uint32_t kHwShutterDac = 0x40000;
constexpr uint32_t kHwFanControl = 0x80000;
// Readout_update_mask (object word 6920).
constexpr uint32_t kRoExposure = 0x01;
constexpr uint32_t kRoTimingMode = 0x02;
constexpr uint32_t kRoRoi = 0x04;
constexpr uint32_t kRoFrameCount = 0x08;
constexpr uint32_t kRoCleans = 0x10;
constexpr uint32_t kRoTimingModeB = 0x20;

// Scan kinds (byte 3 of object word 6985).
enum Scan_kind : uint8_t {
  kScanDirect = 0,
  kScanReadout = 1,
  kScanPreClean = 2,
  kScanClean = 3,
  kScanContClean = 4,
  kScanExpoClean = 5,
};

// ---- The programming frame ----------------------------------------------------------
// One step of Program_controller: the mask it belongs to, its bit, its update
// name and the routine that writes it (1 on success).
// Extension: the board-update mask, word 0 of the family's extension record.
enum class Update_mask : uint8_t { Hardware, Readout, Extension };
struct Program_step {
  Update_mask mask;
  uint32_t bits;  // all cleared together on success
  const char* name;
  int32_t (*apply)(Controller_object* o);
  // The value logged after the bit when the step fails (null: the mask).
  int32_t (*logged_value)(Controller_object* o) = nullptr;
  // The bit logged (0: bits).
  uint32_t logged_bit = 0;
  // The step runs only while this answers true (null: always).
  bool (*enabled)(Controller_object* o) = nullptr;
};
struct Program_steps {
  const Program_step* steps;
  int32_t count;
};

// ---- The family table ---------------------------------------------------------------
// The board identities of an intensified head (type 29), read at open.
struct Head_board_identities {
  int32_t tg_id, tg_revision;
  int32_t gpm_id, gpm_revision;
  int32_t option_board_present;
  int32_t option_id, option_revision;
};
// A family's own diagnostic codes first..last and their handlers.
struct Head_diag_codes {
  int32_t first;
  int32_t last;
  Head_setl_hook set;
  Head_getl_hook get;
};

// One row per type code 27 to 36: what the base needs to build and dispatch
// for that type. An empty hook answers as the base does for other types.
struct Head_family_row {
  int32_t type;
  const char* family_word;     // "Common" for the bare base
  int32_t head_code;           // system id AND 0xF800; 0 for the base
  bool has_mark_all;           // the base type 27 has no mark-all step
  uint32_t hw_mark_all;        // Hw_update_mask after Mark_all_updates
  uint32_t readout_mark_all;   // Readout_update_mask after Mark_all_updates
  int32_t default_chip;        // a chip carrying the type's support bit; 0 for 27
  int32_t ext_record_bytes;    // the family's Camera_ext_record (0: none)
  uint32_t ext_mark_all;       // the extension record's own mask after Mark_all_updates
  Program_steps program;       // the order of Program_controller
  bool stop_after_failure;     // the later steps are skipped after a failed one
  // Runs after the steps, before the CSC update (null: nothing).
  void (*after_steps)(Controller_object*);
  bool csc_result_ignored;     // the CSC update does not enter Program_controller's answer
  Program_steps after_csc;     // steps run after the CSC update (none: count 0)
  // The family's parameter codes, walked after its option hooks answer 4 and
  // before its own_* routines and the base.
  param_table::Table params;
  // Construction (step 7 of the sequence, after Set_defaults_Common).
  void (*set_defaults)(Controller_object*);
  void (*install_methods)(Controller_object*);
  int32_t (*create_csc_record)(Controller_object*);
  // Per-type dispatchers.
  int32_t (*check_controller)(Controller_object*);
  int32_t (*program_intrapixel)(Controller_object*);
  int32_t (*read_adc_rates_register)(Controller_object*, int32_t port_kind);
  int32_t (*build_readout_scan)(Controller_object*, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
  int32_t (*build_clean_scan)(Controller_object*, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
  int32_t (*use_scan_loops)(Controller_object*, int32_t scan_kind);
  // The family's own parameter codes, asked after its CSC hooks answer 4
  // and before the base routine (4: not the family's).
  Head_setl_hook own_set_long;
  Head_getl_hook own_get_long;
  Head_setd_hook own_set_double;
  Head_getd_hook own_get_double;
  Head_info_hook own_info;
  Head_enum_hook own_enum;
  // Diagnostics: the family's codes (reached only on an object of this type),
  // its mark-all routine (the base one when empty), and the services the
  // options file and the reports use.
  Head_diag_codes diag_codes[2];
  Head_hook mark_all_updates;
  int32_t (*write_tg_word)(Controller_object*, int32_t item, uint16_t value);
  int32_t (*write_tg_gpm_marker)(Controller_object*, uint16_t value);
  int32_t (*write_tg_diag_word)(Controller_object*, uint16_t value);
  int32_t (*write_tg_flags)(Controller_object*, uint16_t value);
  int32_t (*write_tg_marker_word)(Controller_object*, uint16_t value);
  void (*set_dialog_flags)(Controller_object*, uint8_t shutter_mode, uint8_t kinetics);
  int32_t (*get_board_identities)(Controller_object*, Head_board_identities* ids);
  // The supported-rate mask the option record keeps for a readout port
  // (amplifier code; 0: none), for the system configuration report.
  uint32_t (*get_port_rate_mask)(Controller_object*, int32_t amplifier);
  void (*set_block_dac)(Controller_object*, uint16_t value);
  // Index of the current ADC speed over both readout ports or amplifiers,
  // in the order of the intrapixel data base (null: the supported-rate list).
  Head_hook get_adc_index;
  // Opening: the register configuration file loaded with "ConfAtStart"
  // (null: none), and the sensor set-up run when the sensor number changes.
  const char* config_file;
  void (*setup_sensor)(Controller_object*);
  void (*open_step)(Controller_object*);  // after the configuration file
  bool demo_answer_is_rate_list;          // a demo open answers with the rate-list builder
  // The sensor set-up builds the rate list: the open does not, a demo open
  // answers with the sensor setter and a real one with the configuration file.
  bool open_answer_is_sensor;
  // Extension-record words the shared parameter rows read (0: none): the
  // defaults table's shutter type and the auxiliary output mask.
  int32_t ext_shutter_word;
  int32_t ext_aux_mask_word;
  // Option set-ups: the CSC word of the three option hooks (0: none) and
  // the Option_mask of the NONE set-up.
  int32_t option_hooks_word;
  int32_t none_option_mask;
  // Scan pages: the family's own forms and times (null: the generic ones).
  // Shift and H_EN emitters (cursor: the address of the next-word pointer,
  // null to count) answer the words they add.
  int32_t (*emit_vertical_shifts)(Controller_object*, uint16_t** cursor, int32_t n, uint16_t pattern, bool loops,
                                  bool add_h_en);
  int32_t (*emit_h_en)(Controller_object*, uint16_t** cursor);
  double (*get_vertical_time)(Controller_object*, int32_t rows, int32_t binning, int32_t flag);
  // Fills the family's time slots (record: its state-count record or null).
  void (*build_intrapixel_times)(Controller_object*, const void* record);
  // Time (us) of a word part the generic slot map does not cover.
  double (*get_intrapixel_time)(Controller_object*, bool horizontal, uint16_t value);
  // Appends a word's mnemonic to the line (nothing appended: unknown); flags
  // [0] blank line before, [1] blank line after, [2] next word is a count;
  // *line_number is the H_EN numbering the vertical listing carries.
  void (*print_scan_word)(Controller_object*, bool horizontal, uint16_t word, char* line, int32_t size,
                          int32_t flags[3], int32_t* line_number);
  // The 8-bit option flag of the family's CSC record that diagnostic code
  // 2002 switches (null: the family has none).
  uint8_t* (*csc_option_flag)(Controller_object*);
};

// The row of a type code, or null outside 27..36. Rows are filled by the
// families; tests may patch a row and restore it.
Head_family_row* Head_family(int32_t type);
Head_family_row* Head_family_of(const Controller_object* o);
// The base steps in their usual order (shared by the rows until a family
// gives its own list).
Program_steps Base_program_steps();
// The default chip of a head type (0 outside 28..36).
int32_t Get_default_head_chip(int32_t type);

// ---- Construction and lifecycle (slot routines) ------------------------------------
Controller_object* Create_controller_Common(int32_t type);
// The construction sequence over the row of the type (types 28 to 36).
Controller_object* Create_controller_Family(int32_t type);
void Install_methods_Common(Controller_object* o);
void Install_methods_Family(Controller_object* o);
void Set_defaults_Common(Controller_object* o);
int32_t Create_csc_record_Common(Controller_object* o);
void Mark_all_updates_Family(Controller_object* o);
int32_t Destroy_Common(Controller_object* o);                                     // 5
int32_t Set_interface_type_Common(Controller_object* o, int32_t type, int32_t detail);  // 196
// The board (1-based) that a GigE detail of slot 196 names: a host gives the
// board itself, the discovery the finder's device record of the board.
int32_t Gige_board_of_detail(int32_t type, int32_t detail);
int32_t Set_interface_type_Family(Controller_object* o, int32_t type, int32_t detail);  // 196
int32_t Read_config_file_Common(Controller_object* o);
// The row's configuration file when "ConfAtStart" is set, then the base.
int32_t Read_config_file_Family(Controller_object* o);
int32_t Check_controller_Common(Controller_object* o);                            // 127
int32_t Check_controller_Family(Controller_object* o);
void Mark_all_updates_by_type(Controller_object* o);
int32_t Program_intrapixel_by_type(Controller_object* o);
int32_t Program_controller_Common(Controller_object* o);                          // 390
int32_t Set_sensor_type_Family(Controller_object* o, int32_t chip);               // 131
int32_t Set_ContSetup_sensorMode_Family(Controller_object* o, int32_t mode);      // 53
int32_t Read_nvram_info_Common(Controller_object* o);                             // 395
int32_t Write_nvram_Common(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_nvram_Common(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);

// Parameter dispatch of the family slots 7, 6, 11, 10, 20, 22.
int32_t Set_long_parameter_Family(Controller_object* o, int32_t code, int32_t value);
int32_t Set_double_parameter_Family(Controller_object* o, int32_t code, double value);
int32_t Get_long_parameter_Family(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_double_parameter_Family(Controller_object* o, int32_t code, double* value);
int32_t Get_parameter_info_Family(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_Family(Controller_object* o, int32_t code, int32_t index, int32_t* value);

// The base CSC record and its hooks.
void Free_csc_record_Common(Controller_object* o);
int32_t Mark_all_csc_updates_Common(Controller_object* o);
int32_t Mark_csc_updates_by_param_Common(Controller_object* o, int32_t code);
int32_t Update_csc_Common(Controller_object* o);
int32_t Get_transfer_rows_Common(Controller_object* o);
int32_t Write_csc_mode_Common(Controller_object* o);
int32_t Write_csc_channels_Common(Controller_object* o);

// The scan pages (scan/scan_page.h): the dispatcher over the family table
// (kind 1 to the readout builder, 2 to 5 to the clean builder; null buffers
// only count), the readout-time interpreter and the listing.
int32_t Build_scan_page(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Use_scan_loops(Controller_object* o, int32_t scan_kind);
double Compute_scan_page_time(Controller_object* o, const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn);
void Dump_scan_page(Controller_object* o, int32_t read_back, const uint16_t* h, int32_t hn, const uint16_t* v,
                    int32_t vn);

// ---- Register access ----------------------------------------------------------------
// Every routine takes the port (object word 7062) last; a null port fails.
int32_t Write_camera_register(uint32_t reg, uint32_t value, Physical_port* port);
int32_t Output_camera_register(uint32_t reg, uint32_t value, Physical_port* port);
int32_t Output_camera_register_block(uint32_t reg, const uint16_t* words, uint32_t bytes, Physical_port* port);
// The value read (ANDed with the mask unless it is 0); -1 when the read
// failed (the port answered -1), 0 without a port.
int32_t Read_camera_register(uint32_t reg, uint32_t mask, Physical_port* port);
int32_t Poke_camera_register(uint32_t reg, uint32_t value, Physical_port* port);
int32_t Peek_camera_register(uint32_t reg, uint32_t mask, Physical_port* port);

int32_t Write_run_control(int32_t command, int32_t configured, Physical_port* port);
int32_t Write_reset_register(int32_t reset, int32_t second, Physical_port* port);
int32_t Write_cleans_count(int32_t n, Physical_port* port);
int32_t Write_frame_count(int32_t n, Physical_port* port);
int32_t Write_intrapixel_data(const uint16_t* words, int32_t n, Physical_port* port);
int32_t Write_intrapixel_address(int32_t address, Physical_port* port);
int32_t Write_logic_out_register(int32_t selection, int32_t invert, Physical_port* port);
int32_t Write_update_guard_register(int32_t a, int32_t b, Physical_port* port);
int32_t Write_horizontal_scan_data(const uint16_t* words, int32_t n, Physical_port* port);
int32_t Write_vertical_scan_data(const uint16_t* words, int32_t n, Physical_port* port);
int32_t Write_horizontal_scan_address(int32_t address, Physical_port* port);
int32_t Write_vertical_scan_address(int32_t address, Physical_port* port);
int32_t Write_register_112(int32_t value, Physical_port* port);
int32_t Write_shutter_comp_time(int32_t index, int32_t value, int32_t kind, Physical_port* port);
int32_t Write_fan_control(int32_t mode, Physical_port* port);
int32_t Write_temperature_setpoint(int32_t counts, Physical_port* port);
int32_t Write_trigger_control(int32_t word, Physical_port* port);
int32_t Write_register_10(int32_t value, Physical_port* port);
int32_t Clear_register_12(Physical_port* port);
int32_t Write_register_78(int32_t value, Physical_port* port);
int32_t Write_csc_mode_register(int32_t value, Physical_port* port);
int32_t Write_csc_channel_register(int32_t value, Physical_port* port);

int32_t Read_system_id(Physical_port* port);
int32_t Read_fpga_id(Physical_port* port);
int32_t Read_fpga_revision(Physical_port* port);
// 0x20 when the head is configured; 0 when it is not or the read failed.
int32_t Read_configured_flag(Physical_port* port);
int32_t Read_register_10(Physical_port* port);
int32_t Read_register_12(Physical_port* port);
int32_t Read_supported_adc_word(Physical_port* port);
int32_t Read_temperature_setpoint_register(Physical_port* port);
int32_t Read_temperature_register(Physical_port* port);
int32_t Read_register_78(Physical_port* port);
int32_t Read_scan_ram(int32_t vertical, uint16_t* buffer, int32_t n, Physical_port* port);

int32_t Compose_trigger_control_word(Controller_object* o);

// Slots 316, 317, 405, 406.
int32_t Write_port_register_Common(Controller_object* o, int32_t reg, int32_t value);
int32_t Read_port_register_Common(Controller_object* o, int32_t reg);
int32_t Write_port_register_byte_Common(Controller_object* o, int32_t reg, int32_t value);
int32_t Read_port_register_byte_Common(Controller_object* o, int32_t reg);

// ---- Run control, exposure, temperature, scan memory ----------------------------------
int32_t Start_controller_Common(Controller_object* o);  // 310, 312
int32_t Stop_controller_Common(Controller_object* o);   // 311, 313
enum Guard_mode : int32_t { kGuardEnter = 1, kGuardLeave = 2, kGuardForceClosed = 3 };
void Guard_hardware_update(int32_t* count, int32_t mode, Physical_port* port);
int32_t Program_counter_registers(Controller_object* o);
int32_t Read_counter_registers(Controller_object* o, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4);
int32_t Check_data_Common(Controller_object* o);                                    // 209
int32_t Lock_frame_data_Common(Controller_object* o, void** frame, int32_t* count); // 393
int32_t Encode_exposure_time(double seconds, int32_t* mantissa, int32_t* shift);
int32_t Write_exposure_time(double seconds, double* effective, Physical_port* port);
int32_t Update_exposure(Controller_object* o);
double Get_exposuretime_Common(Controller_object* o);                               // 102
double Convert_time_unit(double value, int32_t from, int32_t to);
int32_t Set_Exposure_Online_Common(Controller_object* o, double time, int32_t unit);  // 104
int32_t Set_timing_mode_Common(Controller_object* o, int32_t mode);
int32_t Set_timing_mode_online_Common(Controller_object* o, int32_t mode);          // 49, 208
int32_t Update_timing_mode_Common(Controller_object* o);
int32_t Set_temperature_Common(Controller_object* o, double degrees);               // 340
double Get_temperature_setpoint_Common(Controller_object* o);                       // 339
double Read_temperature_Common(Controller_object* o);                               // 341
int32_t Get_temperature_locked_Common(Controller_object* o);                        // 348
double Convert_temperature_counts(Controller_object* o, int32_t setpoint);
int32_t Update_bnc_logic_out(Controller_object* o);
int32_t Write_aux_port_Common(Controller_object* o, int32_t value);                 // 202
int32_t Read_aux_port_Common(Controller_object* o);                                 // 203
void Get_scan_ram_pages(Controller_object* o, int32_t* h_page, int32_t* v_page);
int32_t Write_scan_program(Controller_object* o, const uint16_t* h, int32_t hn, int32_t h_page, const uint16_t* v,
                           int32_t vn, int32_t v_page);
int32_t Build_and_download_scan_program(Controller_object* o, int32_t h_limit, int32_t v_limit);
// The vertical words a readout page may have (by the scan-RAM paging).
int32_t Readout_vertical_limit(const Controller_object* o);
void Download_scan_program_Common(Controller_object* o, const uint16_t* words, int32_t n, int32_t* kind,
                                  int32_t page);                                    // 319
uint8_t Get_scan_kind(const Controller_object* o);
void Set_scan_kind(Controller_object* o, uint8_t kind);

// ---- Parameters ---------------------------------------------------------------------
int32_t Get_parameter_info_Common(Controller_object* o, int32_t code, Parameter_info* info);  // 20
int32_t Get_enum_item_Common(Controller_object* o, int32_t code, int32_t index, int32_t* value);  // 22
int32_t Set_long_parameter_Common(Controller_object* o, int32_t code, int32_t value);  // 7
int32_t Get_long_parameter_Common(Controller_object* o, int32_t code, int32_t* value);  // 11
int32_t Set_double_parameter_Common(Controller_object* o, int32_t code, double value);  // 6
int32_t Get_double_parameter_Common(Controller_object* o, int32_t code, double* value);  // 10
int32_t Set_sensor_type_Common(Controller_object* o, int32_t chip);
int32_t Set_ContSetup_sensorMode_Common(Controller_object* o, int32_t mode);          // 53
int32_t Set_shutter_type_Common(Controller_object* o, int32_t type);                  // 152
int32_t Set_frame_count_Common(Controller_object* o, int32_t n);                      // 248, 350
int32_t Get_frame_count_Common(Controller_object* o);                                 // 249, 349
int32_t Set_parameter_98_Common(Controller_object* o, int32_t n);                     // 35
int32_t Set_parameter_547_Common(Controller_object* o, int32_t v);                    // 57
// A family's parameter 547: 0..3 (else 0); a new index marks csc_bits (CSC
// mask), the readout program and the pre-clean, clean and continuous-clean
// programs, and the readout time is computed again.
int32_t Set_vertical_clock_index(Controller_object* o, int32_t v, uint32_t csc_bits);
// The vertical clock index kept per readout port (or amplifier): memory[0]
// and [1] the indexes kept for ports A and B, [2] and [3] their defaults.
// Entering port B (to_b) keeps the current index for A, takes B's default
// and restores B's index through set; entering A the other way round.
void Switch_port_vertical_clock(Controller_object* o, uint8_t memory[4], bool to_b,
                                int32_t (*set)(Controller_object*, int32_t));
int32_t Set_parameter_106_Common(Controller_object* o, int32_t v);                    // 270
int32_t Get_parameter_106_Common(Controller_object* o);                               // 271
// The chip database as the sensor setters ask it.
int32_t Chipdb_IsChipSupportedBy(Controller_object* o, int32_t type, int32_t chip);
int32_t Get_chip_flag_code(Controller_object* o, int32_t chip);

// ---- ADC rates and options --------------------------------------------------------
int32_t List_adc_rates(uint32_t mask, int32_t* codes);
int32_t Get_adc_rate_khz(int32_t code);
int32_t Get_adc_rate_bit(int32_t code);
const char* Get_adc_rate_name(int32_t code);
int32_t Find_adc_rate_index(uint32_t mask, int32_t code);
int32_t Is_adc_rate_supported(Controller_object* o, int32_t code);
int32_t Write_adc_rate_divider(int32_t code, int32_t flag, int32_t second_flag, Physical_port* port);
int32_t Read_adc_rates_register(Controller_object* o, int32_t port_kind);
const char* Get_amplifier_name(int32_t code);
int32_t Is_option_available(Controller_object* o, int32_t sensor_mode);
int32_t Get_option_code(Controller_object* o, int32_t index);
int32_t Count_options(Controller_object* o);
int32_t Pack_shorts(int32_t a, int32_t b);
int32_t Set_controller_speed_Common(Controller_object* o, int32_t code);          // 141
int32_t Build_adc_speed_list_Common(Controller_object* o);
int32_t Set_controller_ad_converter_Common(Controller_object* o, int32_t code);   // 145
int32_t Check_ad_converter_Common(Controller_object* o, int32_t code);

// The base steps, shared by the families' step lists.
int32_t Step_adc_speed(Controller_object* o);
int32_t Step_intrapixel(Controller_object* o);
int32_t Step_shutter_comp(Controller_object* o);
int32_t Step_roi(Controller_object* o);
int32_t Step_pre_clean(Controller_object* o);
int32_t Step_clean(Controller_object* o);
int32_t Step_cont_clean(Controller_object* o);
int32_t Step_expo_clean(Controller_object* o);
int32_t Step_exposure(Controller_object* o);
int32_t Step_cleans(Controller_object* o);
int32_t Step_timing_mode(Controller_object* o);
int32_t Step_frame_count(Controller_object* o);
int32_t Step_temperature(Controller_object* o);
int32_t Step_fan(Controller_object* o);
int32_t Step_bnc_logic_out(Controller_object* o);
// Values the step lists log with a failed step.
int32_t Log_value_rate(Controller_object* o);
int32_t Log_value_cleans(Controller_object* o);
int32_t Log_value_frames(Controller_object* o);
int32_t Log_value_none(Controller_object* o);

// Port of an object.
inline Physical_port* Head_port(const Controller_object* o) { return static_cast<Physical_port*>(o->port); }
