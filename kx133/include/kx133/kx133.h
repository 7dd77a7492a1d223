#pragma once
// The KX133 controller family: the type-10 controller, its 5 MHz (type 18)
// and 2 MHz (type 24) variants and the Nelto camera (type 26), all built on
// one base initialiser over the generic controller object.
//
// This header holds the family's private block, the slots the family
// overrides and the routines of the object, the probe, the head link and
// the control words. The other areas of the family declare theirs in
// kx133_<area>.h beside this file and install their slots through the
// Install_methods_KX133_* routines below.
#include <cstddef>
#include <cstdint>

#include "core/controller_object.h"
#include "core/registers.h"
#include "kx133/kx133_headinfo_fields.h"
#include "kx133/kx133_params_fields.h"
#include "kx133/kx133_program_fields.h"

struct Physical_port;
struct Communication_object;

// ---- Controller type codes ------------------------------------------------------
constexpr int32_t kTypeKX133 = 10;
constexpr int32_t kTypeKX133_5MHz = 18;
constexpr int32_t kTypeKX133_2MHz = 24;
constexpr int32_t kTypeNelto = 26;

// ---- Data words of the object that the family uses beyond the generic names ------
//   controller_speed   speed code           speed_word_a  fast speed code
//   speed_mask         supported speeds     speed_word_b  slow speed code
//   ad_converter       converter code       slot150_word  head-type byte (1 or 2)
//   spare_416          the extra routine (Extra_routine_KX133)
constexpr int kWFastSpeed = kWSpeedWordA;
constexpr int kWSlowSpeed = kWSpeedWordB;

// Converter kinds.
constexpr int32_t kConverterKindFast = 3;
constexpr int32_t kConverterKindSlow = 2;

// Interface types the family accepts (the demo interface is 15).
constexpr int32_t kKX133InterfaceTypes[] = {2, 4, 8, 11, 12, 15, 20, 22};

// The largest ADC-code list the head's NVRAM can give the family.
constexpr int kKX133AdcCodeCells = 8;

// ---- The private block ----------------------------------------------------------
// Zeroed at creation and owned by the object (word 415). Fields are added at
// the end of KX133_private_fields; the block keeps its fixed size, the rest
// is spare.
struct KX133_private_fields {
  Communication_object* comm;          // the Murrel32 link object (kind 1)
  Head_mailbox_record* mailbox;        // mailbox state, last control words
  int32_t converter_kind;              // 3 fast, 2 slow
  int32_t nvram_speeds;                // the speeds come from the NVRAM ADC list
  int32_t adc_code_count;              // entries of adc_codes in use
  int32_t adc_codes[kKX133AdcCodeCells];  // ADC speed codes from the head's NVRAM
  int32_t control_status;              // register 64 as read by the check
  int32_t register48_state;            // the register-48 state cell
  // Chip timing (Refresh_sensor_info_KX133).
  int32_t serial_clock_count;          // parameter 51
  int32_t parallel_clock_count;        // parameter 50
  int32_t timing_value_low;            // the 64-bit timing value
  int32_t timing_value_high;
  int32_t pad_before_pixel_time;
  double pixel_time;                   // microseconds per pixel (slot 76)
  double sixteen_pixel_time;           // 16 x pixel_time
  // Speed option (slots 198, 200, 201).
  int32_t speed_option_enabled;
  int32_t speed_option;                // -1 unset, else 1 or 9
  int32_t speed_option_9;              // register-80 bit 0x40
  int32_t preamp_model;                // pre-amplifier model number from the head
  // Settings kept by the family's slots.
  int32_t dual_readout;                // slot 264
  int32_t preset_address;              // slot 266
  int32_t shutter_control;             // slot 270 (parameter 106)
  int32_t run_mode;                    // slot 272
  int32_t clock_option;                // slots 349/350
  int32_t gain;                        // slots 342/343, 0 to 7
  double temperature_setpoint;         // slots 339/340, degrees
  int32_t readout_timing_kind;         // slot 396
  int32_t readout_timing_subkind;
  int32_t readout_timing_speed;
  int32_t vertical_shift;              // slot 248 (parameters 41 and 166)
  int32_t speed_option_selected;       // slot 200's stored option (1 or 9)
  // Control-word settings (Part of the register-64 word).
  int32_t fast_mode;                   // fast-mode word
  int32_t split_byte;                  // split readout
  int32_t control_option1;
  int32_t control_option2;
  int32_t timing_online;               // last timing mode set while running
  double total_readout_time;           // copy of the program's total time
  int32_t head_register82_code;        // slots 344/345
  KX133_headinfo_fields head;          // head information, readout code, special settings
  KX133_params_fields params;          // settings kept by the parameter hooks
  KX133_program_fields program;        // programming, readout times, presets
  // Head temperature through registers 64 and 70 (the empty controller's
  // block has this layout).
  int32_t temperature_code;            // last value written to register 70
  int32_t register64_count;            // count field (bits 8-11) of register 64
  int32_t register64_flag10_source;    // register-64 flag 0x10
};

constexpr int kKX133PrivateBlockBytes = 4096;
struct KX133_private_block : KX133_private_fields {
  uint8_t spare[kKX133PrivateBlockBytes - sizeof(KX133_private_fields)];
};
static_assert(sizeof(KX133_private_block) == kKX133PrivateBlockBytes, "the private block keeps its size");
static_assert(sizeof(void*) != 4 || offsetof(KX133_private_fields, mailbox) == 4, "32-bit private block");
static_assert(offsetof(KX133_private_fields, pixel_time) % 8 == 0, "doubles on 8-byte boundaries");

inline KX133_private_block* KX133_private(Controller_object* o) {
  return static_cast<KX133_private_block*>(o->private_block);
}

// ---- Slots the family overrides ----------------------------------------------------
// Installed by Init_controller_KX133 (all four constructors) unless noted.
enum KX133_slot : int {
  kKX133SlotSetCleanStrips = 35,      // headinfo area
  kKX133SlotGetCleanStrips = 36,      // headinfo area
  kKX133SlotParam329Double = 62,      // headinfo area
  kKX133SlotPixelTime = 76,           // headinfo area (intrapixel pattern)
  kKX133SlotHeadTypeByte = 150,       // headinfo area
  kKX133SlotProbeSpeedOption = 198,   // register-words area
  kKX133SlotSetSpeedOption = 200,     // register-words area
  kKX133SlotGetSpeedOption = 201,     // register-words area
  kKX133SlotSetOption234 = 234,
  kKX133SlotGetOption235 = 235,
  kKX133SlotSetVerticalShift = 248,
  kKX133SlotGetVerticalShift = 249,
  kKX133SlotSetDualReadout = 264,
  kKX133SlotGetDualReadout = 265,
  kKX133SlotSetPresetAddress = 266,
  kKX133SlotGetPresetAddress = 267,
  kKX133SlotSetShutterControl = 270,
  kKX133SlotGetShutterControl = 271,
  kKX133SlotSetRunMode = 272,
  kKX133SlotRunModeWord = 273,        // headinfo area
  kKX133SlotHeadOptionByte = 274,     // headinfo area
  kKX133SlotClearHeadOption = 275,    // headinfo area
  kKX133SlotGetGain = 342,
  kKX133SlotSetGain = 343,
  kKX133SlotGetClockOption = 349,
  kKX133SlotSetClockOption = 350,
  kKX133SlotSelectReadoutTiming = 396,
};
// Slots of the other areas: parameters 6, 7, 10, 11 (Install_methods_KX133_params);
// descriptions 20, 22 (type 10 only, Install_methods_KX133_describe);
// programming 310, 311, 312, 313, 319, 384, 390 (Install_methods_KX133_program);
// head information 35, 36, 62, 76, 111, 150, 273-275, 395 and the register
// words, NVRAM pages and speed option 198, 200, 201, 397, 398
// (Install_methods_KX133_headinfo, run after the defaults).

// ---- Constructors and the object ----------------------------------------------------
// Type 10 (and every type code the factory does not know); null when memory fails.
Controller_object* Create_controller_KX133();
Controller_object* Create_controller_KX133_5MHz();
Controller_object* Create_controller_KX133_2MHz();
Controller_object* Create_controller_NELTO();
// The factory's shape: one constructor per type code.
Controller_object* Construct_KX133_by_type(int32_t type);
// Allocates the zeroed object, private block and mailbox record; null when
// any allocation fails (nothing is left allocated then).
Controller_object* Allocate_controller_KX133();
// The base initialiser of all four constructors; 1.
int32_t Init_controller_KX133(Controller_object* o);
void Set_defaults_KX133(Controller_object* o);
int32_t Extra_routine_KX133(Controller_object* o);
int32_t Destroy_KX133(Controller_object* o);

// Install routines of the family's areas (each installs its own slots).
void Install_methods_KX133_headinfo(Controller_object* o);
void Install_methods_KX133_program(Controller_object* o);
void Install_methods_KX133_params(Controller_object* o);
void Install_methods_KX133_describe(Controller_object* o);

// ---- Probe, interface and port -------------------------------------------------------
int32_t Check_controller_KX133(Controller_object* o);
int32_t Detect_adc_options_KX133(Controller_object* o);
int32_t Adc_options_from_nvram_KX133(Controller_object* o);
int32_t Speed_code_bit_KX133(int32_t code);
int32_t Refresh_sensor_info_KX133(Controller_object* o);
// Slot 400: times holds kKX133ChipTimingDoubles values: the chip database's
// three, the pixel time, the sixteen-pixel time and the serial and parallel
// clock counts.
constexpr int kKX133ChipTimingDoubles = 7;
int32_t Get_chip_timing_KX133(Controller_object* o, int32_t chip, int32_t gain_count, int32_t speed, double* times);
int32_t Set_interface_type_KX133(Controller_object* o, int32_t type, int32_t address);
int32_t Attach_port_KX133(Controller_object* o, int32_t address);
// Head identity read by the check (headinfo area).
int32_t Read_head_version_KX133(Controller_object* o);

// ---- The family's setters and getters ---------------------------------------------------
int32_t Set_sequentials_KX133(Controller_object* o, int32_t count);
int32_t Set_timing_mode_KX133(Controller_object* o, int32_t mode);
int32_t Set_timing_mode_online_KX133(Controller_object* o, int32_t mode);
int32_t Set_ContSetup_sensorMode_KX133(Controller_object* o, int32_t mode);
int32_t Set_exposuretime_KX133(Controller_object* o, double time);
double Get_exposuretime_setting_KX133(Controller_object* o);
double Get_exposuretime_KX133(Controller_object* o);
int32_t Set_Exposure_Online_KX133(Controller_object* o, double time);
double Get_exposure_step_KX133(Controller_object* o);
int32_t Set_sensor_type_KX133(Controller_object* o, int32_t chip);
int32_t Get_image_size_y_KX133(Controller_object* o);
int32_t Get_image_size_x_KX133(Controller_object* o);
int32_t Set_controller_speed_KX133(Controller_object* o, int32_t code);
int32_t Get_controller_speeds_KX133(Controller_object* o);
int32_t Get_controller_status_KX133(Controller_object* o);
int32_t Set_controller_ad_converter_KX133(Controller_object* o, int32_t converter);
int32_t Set_shutter_type_KX133(Controller_object* o, int32_t type);
int32_t Get_controller_version_KX133(Controller_object* o);
int32_t Set_controller_version_KX133(Controller_object* o, int32_t version);
int32_t Reset_controller_KX133(Controller_object* o);
int32_t Write_aux_port_KX133(Controller_object* o, int32_t value);
int32_t Read_aux_port_KX133(Controller_object* o);
int32_t Set_option_234_KX133(Controller_object* o, int32_t value);
int32_t Get_option_235_KX133(Controller_object* o);
int32_t Set_vertical_shift_KX133(Controller_object* o, int32_t value);
int32_t Get_vertical_shift_KX133(Controller_object* o);
int32_t Set_dual_readout_KX133(Controller_object* o, int32_t flag);
int32_t Get_dual_readout_KX133(Controller_object* o);
int32_t Set_preset_address_KX133(Controller_object* o, int32_t address);
int32_t Get_preset_address_KX133(Controller_object* o);
int32_t Set_shutter_control_KX133(Controller_object* o, int32_t code);
int32_t Get_shutter_control_KX133(Controller_object* o);
int32_t Set_run_mode_KX133(Controller_object* o, int32_t mode);
double Get_temperature_setpoint_KX133(Controller_object* o);
int32_t Set_temperature_KX133(Controller_object* o, double degrees);
// The head's temperature register: reads the measured temperature, takes
// the set point, both in signed 16-bit hundredths of a degree; 0x8000 reads
// while the head has no measurement.
constexpr uint32_t kKX133TemperatureRegister = 76;
constexpr uint32_t kKX133TemperatureNoReading = 0x8000;
uint32_t Temperature_word_KX133(double degrees);
// The measured temperature; NaN with status 32 when it cannot be read.
double Read_temperature_KX133(Controller_object* o);
int32_t Get_gain_KX133(Controller_object* o);
int32_t Set_gain_KX133(Controller_object* o, int32_t gain);
int32_t Get_head_register_82_code_KX133(Controller_object* o);
int32_t Set_head_register_82_code_KX133(Controller_object* o, int32_t code);
int32_t Resume_head_mailbox_KX133(Controller_object* o);
int32_t Suspend_head_mailbox_KX133(Controller_object* o);
int32_t Get_temperature_locked_KX133(Controller_object* o);
int32_t Get_clock_option_KX133(Controller_object* o);
int32_t Set_clock_option_KX133(Controller_object* o, int32_t value);
int32_t Select_readout_timing_KX133(Controller_object* o, int32_t kind, int32_t subkind, int32_t speed);

// ---- Control words (registers 64, 78, 80, 88, 94) ---------------------------------------
// Each returns 1 unless noted.
int32_t Write_register_64_KX133(int32_t flag_a, int32_t flag_b, int32_t flag_c, int32_t flag_d, int32_t flag_e,
                                int32_t flag_f, int32_t flag_g, int32_t count, int32_t flag_h,
                                int32_t* previous, Physical_port* port);
uint32_t Register_64_word_KX133(int32_t flag_a, int32_t flag_b, int32_t flag_c, int32_t flag_d, int32_t flag_e,
                                int32_t flag_f, int32_t flag_g, int32_t count, int32_t flag_h);
int32_t Write_register_80_KX133(int32_t flag_a, int32_t flag_b, int32_t option_o, int32_t flag_d, int32_t mode_m,
                                int32_t count, int32_t flag_e, Physical_port* port);
uint32_t Register_80_word_KX133(int32_t flag_a, int32_t flag_b, int32_t option_o, int32_t flag_d, int32_t mode_m,
                                int32_t count, int32_t flag_e);
int32_t Clear_register_88_KX133(Physical_port* port);
int32_t Write_register_94_KX133(int32_t value, Physical_port* port);
int32_t Write_register_94_multiple_KX133(const uint16_t* buffer, int32_t count, Physical_port* port);
// 1 when the count was within 0 to 15 (it is clamped either way).
int32_t Write_register_78_KX133(int32_t count, int32_t enable, Physical_port* port);

// ---- Head link (Murrel32, data register 42, status register 44) ---------------------------
constexpr uint16_t kHeadLinkDataRegister = 42;
constexpr uint16_t kHeadLinkStatusRegister = 44;
constexpr int kHeadLinkAttempts = 10;
// One exchange retried until it succeeds, at most 10 times; the last result.
int32_t Head_link_exchange_KX133(Communication_object* comm, Physical_port* port, uint32_t operation,
                                 uint16_t command, int32_t subcommand, uint8_t* data, int32_t length,
                                 int32_t* error);
uint8_t Head_setup_byte_KX133(int32_t output_kind, int32_t flag_p, int32_t flag_q, int32_t port_setting,
                              int32_t flag_r, int32_t sensor_mode, int32_t readout_kind, int32_t flag_s);
int32_t Send_head_setup_KX133(int32_t output_kind, int32_t flag_p, int32_t flag_q, int32_t port_setting,
                              int32_t flag_r, int32_t sensor_mode, int32_t readout_kind, int32_t flag_s,
                              Communication_object* comm, Physical_port* port);
int32_t Write_head_word_KX133(Communication_object* comm, Physical_port* port, int32_t value);
int32_t Send_head_cmd2_sensor123_KX133(Communication_object* comm, Physical_port* port, int32_t flag_z,
                                       int32_t flag);
int32_t Send_head_cmd2_sensor28_KX133(Communication_object* comm, Physical_port* port, const uint8_t* six_bytes);
uint8_t Head_cmd40_flags_KX133(int32_t type, int32_t flag_a);
int32_t Send_head_cmd40_KX133(Communication_object* comm, Physical_port* port, int32_t type, int32_t flag_a,
                              int32_t flag_b);
int32_t Send_head_cmd88_KX133(Communication_object* comm, Physical_port* port, int32_t value);
int32_t Send_head_cmd42_KX133(Communication_object* comm, Physical_port* port, int32_t flag);
// Downloads 16 (32 with flag_32) blocks of 2048 bytes. The byte count is the
// size of `data`: blocks beyond it are taken as all 0xFF and nothing past it
// is read.
int32_t Download_head_data_KX133(int32_t flag_32, int32_t flag_d, Communication_object* comm, const uint8_t* data,
                                 int32_t byte_count, Physical_port* port);

// ---- The head's bit-driven buses ----------------------------------------------------------
// Register 38 selects the head board and bus before a transfer: the select
// code in bits 0-7 and the bus argument in bits 8-15; it is written 0 after
// the transfer. Register 40 carries the lines: bit 0 the data line (1 =
// released), bit 1 the clock, bit 2 the strobe of the 3-wire bus. Reading
// register 40 gives in bit 0 the data line as sampled at the last rising
// clock edge, and in bits 0-7 the last eight samples (the first in bit 7).
//
// The I2C transfers follow the two-wire EEPROM convention: a start, the
// device byte (device base | block of 256 bytes in bits 1-3 | read bit),
// the word address, the data (16-byte pages on write), a stop; reads set the
// address with a write and read after a repeated start, acknowledging every
// byte but the last. The 3-wire bus shifts a word out most significant bit
// first on rising clock edges while the strobe is low, and latches it when
// the strobe rises.
constexpr uint32_t kHeadBusSelectRegister = 38;
constexpr uint32_t kHeadBusLineRegister = 40;
constexpr uint32_t kHeadBusData = 0x1;
constexpr uint32_t kHeadBusClock = 0x2;
constexpr uint32_t kHeadBusStrobe = 0x4;
constexpr int32_t kHeadEepromBytes = 2048;
constexpr int32_t kHeadEepromPageBytes = 16;
// Transfers `length` bytes at `offset` of the 2048-byte device at `device_base`
// behind `select`. Non-zero when every byte was acknowledged; nothing is
// transferred beyond the device's end.
int32_t Write_i2c_eeprom(Physical_port* port, int32_t device_base, int32_t select, int32_t offset,
                         const uint8_t* bytes, int32_t length, int32_t bus_argument);
int32_t Read_i2c_eeprom(Physical_port* port, int32_t device_base, int32_t select, int32_t offset, uint8_t* bytes,
                        int32_t length, int32_t bus_argument);
// One register of a small I2C device (the analog board): write the register
// number then the value; a read sets the register number and reads one byte.
int32_t Write_i2c_register(Physical_port* port, int32_t device, int32_t select, int32_t reg, uint8_t value,
                           int32_t bus_argument);
int32_t Read_i2c_register(Physical_port* port, int32_t device, int32_t select, int32_t reg, uint8_t* value,
                          int32_t bus_argument);
// A word of `bits` bits (1 to 32) on the 3-wire bus behind `select`.
int32_t Write_3wire_word(Physical_port* port, int32_t select, uint32_t word, int32_t bits, int32_t bus_argument);
