#pragma once
// The Tessmar four-port controller (type 25) on IEEE 1394 (interface 23) or
// the demo interface (15): its private block, register map, pending items,
// head commands, temperature, NVRAM pages 11 and 102, the scan programs read
// as four mirrored quarters, and the parameter hooks.
#include <cstddef>
#include <cstdint>

#include "controllers/tessmar_head.h"
#include "core/controller_object.h"
#include "core/generic.h"

constexpr int32_t kControllerTypeTessmar = 25;

// Zero-filled at creation; the defaults are those of Set_defaults_Tessmar.
struct Tessmar_private_block {
  uint8_t mode_select;          // parameters 94, 220, 512 (1..3); register 1052
  uint8_t head_option;          // parameter 269 (NVRAM 0x6079, at most 4)
  int16_t program_polarity;     // parameter 66 (0 or 1); bit 2 of register 192
  uint32_t head_command;        // register 1016; also the mask of register 2040
  uint32_t head_status;         // last value of register 2040, masked
  uint8_t option272;
  uint8_t nvram_override;       // parameter 273: NVRAM always gives parameter 220
  int32_t trigger_input_mode;   // parameter 106, slot 270 (2 or 3)
  int32_t port_mode;            // parameter 334: 0 four-port program, 2 single-port
  int32_t option543;
  uint8_t option330;            // fifth flag byte of the readout request
  alignas(8) double default_setpoint;  // degrees
  double lower_limit;
  double setpoint;
  double upper_limit;
  uint8_t option300;            // 1 or 2
};
static_assert(offsetof(Tessmar_private_block, program_polarity) == 2, "private block layout");
static_assert(offsetof(Tessmar_private_block, head_command) == 4 && offsetof(Tessmar_private_block, head_status) == 8,
              "private block layout");
static_assert(offsetof(Tessmar_private_block, option272) == 12 && offsetof(Tessmar_private_block, nvram_override) == 13,
              "private block layout");
static_assert(offsetof(Tessmar_private_block, trigger_input_mode) == 16 &&
                  offsetof(Tessmar_private_block, option330) == 28,
              "private block layout");
static_assert(offsetof(Tessmar_private_block, default_setpoint) == 32 &&
                  offsetof(Tessmar_private_block, upper_limit) == 56 && offsetof(Tessmar_private_block, option300) == 64,
              "private block layout");

inline Tessmar_private_block* Tessmar_private(Controller_object* o) {
  return static_cast<Tessmar_private_block*>(o->private_block);
}

// The four-port divisors (at least 1): columns / x divisor by rows / y divisor is a quarter.
inline int32_t Tessmar_x_divisor(const Controller_object* o) { return o->h_divisor > 0 ? o->h_divisor : 1; }
inline int32_t Tessmar_y_divisor(const Controller_object* o) { return o->v_divisor > 0 ? o->v_divisor : 1; }

// Object words of the family beyond the generic ones.
constexpr int kWTessmarFrameOffset = 7470;  // frame-count offset of slot 248
constexpr int kWTessmarParam536 = 7471;
// Parameters 121 and 119 live in the shared readout-flag words 6588/6589.

// ---- Registers ---------------------------------------------------------------------
namespace tessmar_reg {
constexpr int32_t kControl = 0;
constexpr int32_t kProgramAddress = 136;
constexpr int32_t kProgramControl = 192;
constexpr int32_t kExposure = 200;
constexpr int32_t kShutterComp = 216;
constexpr int32_t kCleanCount = 224;
constexpr int32_t kTrigger = 232;
constexpr int32_t kFrameCount = 240;
constexpr int32_t kTemperature = 280;
constexpr int32_t kHeadCommand = 1016;
constexpr int32_t kPortSelect = 1044;
constexpr int32_t kAdcSpeed = 1048;
constexpr int32_t kModeSelect = 1052;
constexpr int32_t kStop = 1216;
constexpr int32_t kStart = 1224;
constexpr int32_t kParam280 = 1232;
constexpr int32_t kReadoutTime = 1240;
constexpr int32_t kHeadStatus = 2040;
constexpr uint32_t kErrorInfoA = 0x12000, kErrorInfoB = 0x12004;
constexpr uint32_t kPortConfig = 0x90000028u;
constexpr uint32_t kTemperatureB = 0x90000038u, kTemperatureC = 0x9000003Cu, kTemperatureD = 0x90000040u;
}  // namespace tessmar_reg

// Pending items (mask, bit).
constexpr uint32_t kTessmarHwSpeed = 0x1000, kTessmarHwSetpoint = 0x1, kTessmarHwShutter = 0x20,
                   kTessmarHwClean = 0x200;
constexpr uint32_t kTessmarRoExposure = 0x1, kTessmarRoFrames = 0x8, kTessmarRoCleans = 0x10,
                   kTessmarRoTrigger = 0x2, kTessmarRoMode = 0x2000, kTessmarRoReadout = 0x4;
constexpr uint32_t kTessmarReadoutDefaults = 0x201F, kTessmarHwDefaults = 0x1221;

// ---- The object ----------------------------------------------------------------------
Controller_object* Create_controller_Tessmar(int32_t type = kControllerTypeTessmar);
void Set_defaults_Tessmar(Controller_object* o);
int32_t Destroy_Tessmar(Controller_object* o);                                         // 5
int32_t Program_controller_Tessmar(Controller_object* o);                              // 390
int32_t Wait_program_done_Tessmar(Controller_object* o);
int32_t Access_head_Tessmar(Controller_object* o, int32_t operation);
int32_t Probe_head_Tessmar(Controller_object* o);                                      // parameter 168
int32_t Write_control_register_Tessmar(Controller_object* o, int32_t reset, int32_t run, int32_t status_request,
                                       int32_t bit8);
uint32_t Read_register_Tessmar(Controller_object* o, uint32_t reg, uint32_t mask);
// One block to a register (scan memory, NVRAM windows). The 1394 port
// answers the address after the last quadlet it wrote, so a block it could
// not finish is a failure too.
bool Block_write_Tessmar(Controller_object* o, uint32_t address, const uint8_t* data, int32_t count);
int32_t Start_controller_Tessmar(Controller_object* o);                                // 310, 312
int32_t Stop_controller_Tessmar(Controller_object* o);                                 // 311, 313
int32_t Reset_controller_Tessmar(Controller_object* o);                                // 194
int32_t Clear_head_command_Tessmar(Controller_object* o);                              // 419

// The register writers of the pending items; each answers its write.
int32_t Write_adc_speed_Tessmar(Controller_object* o);
int32_t Write_setpoint_Tessmar(Controller_object* o);
int32_t Write_shutter_compensation_Tessmar(Controller_object* o);
int32_t Write_exposure_Tessmar(Controller_object* o);
int32_t Write_frame_count_Tessmar(Controller_object* o);
int32_t Write_clean_count_Tessmar(Controller_object* o);
int32_t Write_trigger_control_Tessmar(Controller_object* o);
int32_t Write_parameter_94_Tessmar(Controller_object* o);
// Register 200's factor for a time unit (the register counts 100 ns).
float Exposure_factor_Tessmar(int32_t unit);
uint32_t Trigger_control_word_Tessmar(Controller_object* o);

// ---- Setters --------------------------------------------------------------------------
int32_t Set_parameter_98_Tessmar(Controller_object* o, int32_t n);                     // 35
int32_t Get_parameter_98_Tessmar(Controller_object* o);                                // 36
int32_t Set_timing_mode_Tessmar(Controller_object* o, int32_t mode);                   // 49
int32_t Set_ContSetup_sensorMode_Tessmar(Controller_object* o, int32_t mode);          // 53
int32_t Set_kinetics_window_size_Tessmar(Controller_object* o, int32_t size);          // 55
int32_t Get_kinetics_window_size_Tessmar(Controller_object* o);                        // 56
double Get_exposuretime_Tessmar(Controller_object* o);                                 // 102
int32_t Set_Exposure_Online_Tessmar(Controller_object* o, double time, int32_t unit);  // 104
int32_t Set_acqmode_Tessmar(Controller_object* o, int32_t mode);                       // 111
int32_t Set_sensor_type_Tessmar(Controller_object* o, int32_t chip);                   // 131
int32_t Get_image_size_y_Tessmar(Controller_object* o);                                // 135
int32_t Get_image_size_x_Tessmar(Controller_object* o);                                // 136
int32_t Set_controller_speed_Tessmar(Controller_object* o, int32_t speed);             // 141
int32_t Set_controller_ad_converter_Tessmar(Controller_object* o, int32_t converter);  // 145
int32_t Set_shutter_type_Tessmar(Controller_object* o, int32_t type);                  // 152
int32_t Set_interface_type_Tessmar(Controller_object* o, int32_t type, uint32_t device);  // 196
int32_t Set_timing_mode_online_Tessmar(Controller_object* o, int32_t mode);            // 208
int32_t Set_frame_count_Tessmar(Controller_object* o, int32_t n);                      // 248
int32_t Get_frame_count_Tessmar(Controller_object* o);                                 // 249
int32_t Set_parameter_106_Tessmar(Controller_object* o, int32_t mode);                 // 270
int32_t Get_parameter_106_Tessmar(Controller_object* o);                               // 271

// ---- Temperature -----------------------------------------------------------------------
double Get_temperature_setpoint_Tessmar(Controller_object* o);                         // 339
int32_t Set_temperature_Tessmar(Controller_object* o, double degrees);                 // 340
double Read_temperature_Tessmar(Controller_object* o);                                 // 341
int32_t Get_temperature_locked_Tessmar(Controller_object* o);                          // 348
// Tenths of a degree rounded to half degrees (f < 0.25 down, < 0.75 to .5, else up).
double Round_half_degree_Tessmar(int16_t tenths);

// ---- NVRAM -------------------------------------------------------------------------------
int32_t Read_nvram_info_Tessmar(Controller_object* o, int32_t* status);                // 395
int32_t Write_nvram_Tessmar(Controller_object* o, int32_t page, int32_t offset, uint8_t* data, int32_t length);  // 397
int32_t Read_nvram_Tessmar(Controller_object* o, int32_t page, int32_t offset, uint8_t* data, int32_t length);   // 398
// The head's commit handshake on a page's handshake register; 1 when all
// three replies came.
int32_t Commit_nvram_Tessmar(Controller_object* o, uint32_t handshake);

// ---- Scan programs -------------------------------------------------------------------------
constexpr int32_t kTessmarReadoutBufferBytes = 7680;
constexpr int32_t kTessmarCleanBufferBytes = 512;
// Region codes: 0 not as four mirrored quarters, 1 the whole sensor, 2 one centred region.
int32_t Analyse_readout_region_Tessmar(Controller_object* o);
int32_t Build_readout_program_Tessmar(Controller_object* o, int32_t start_address);
int32_t Build_clean_program_Tessmar(Controller_object* o);
int32_t Load_scan_program_Tessmar(Controller_object* o, const uint8_t* program, int32_t length, int32_t address,
                                  int32_t code);
int32_t Download_scan_program_Tessmar(Controller_object* o, uint8_t* program, int32_t length, const int32_t* address,
                                      int32_t code);                                    // 319

// ---- Parameter hooks -----------------------------------------------------------------------
int32_t Set_double_parameter_Tessmar(Controller_object* o, int32_t code, double value);        // 6
int32_t Set_long_parameter_Tessmar(Controller_object* o, int32_t code, int32_t value);         // 7
int32_t Get_double_parameter_Tessmar(Controller_object* o, int32_t code, double* value);       // 10
int32_t Get_long_parameter_Tessmar(Controller_object* o, int32_t code, int32_t* value);        // 11
int32_t Get_parameter_info_Tessmar(Controller_object* o, int32_t code, Parameter_info* info);  // 20
int32_t Get_enum_item_Tessmar(Controller_object* o, int32_t code, int32_t index, int32_t* value);  // 22
