#pragma once
// What the two spectroscopy controllers share: the Halden (type 23, commands
// over an FTDI byte stream) and the TJV-100 (type 14, port registers) set the
// same numbered settings with the same encodings. A Spectro_link says how a
// controller writes setting n and reads value n; the memory banks, the
// encodings and the parameter hooks (slots 6, 7, 10, 11, 20, 22) are built
// once over it, the hooks as one table with a Halden and a TJV-100 column.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"

struct Spectro_state;
struct Spectro_link {
  // Setting n = value; non-zero when the controller took it.
  int32_t (*write)(Controller_object* o, int32_t n, int32_t value);
  // Value n; `answered` false when no value came back.
  int32_t (*read)(Controller_object* o, int32_t n, bool* answered);
  // Pause after the address of a bank B write (the Halden waits there too).
  uint32_t bank_b_address_pause_ms;
  // The table column: 0 Halden, 1 TJV-100.
  int column;
  // The family's private values the hooks use.
  Spectro_state (*state)(Controller_object* o);
  // Commands and frames share one byte stream: while the controller runs,
  // the hooks send nothing (settings are stored for the next programming,
  // raw accesses are refused).
  bool shared_stream;
  // The Halden's escape frames (parameter 313); null elsewhere.
  int32_t (*escape)(Controller_object* o, int32_t on);
};
constexpr int kSpectroColumnHalden = 0;
constexpr int kSpectroColumnTjv = 1;
constexpr uint32_t kBankPauseMs = 150;

// ---- Encodings ---------------------------------------------------------------
// Exposure in ms as multiplier m (a power of two) and count n < 65536, n x m
// ms with the halved-away low bits dropped.
void Exposure_code(double ms, int32_t* multiplier, int32_t* count);
// The set point: T clamped to -77.5 .. 50, sent as (50 - T) x 2 truncated.
int32_t Set_point_code(double celsius);
// Timing mode 3 -> 2, 1 -> 1, anything else 0.
int32_t Timing_mode_code(int32_t mode);
// An analog setting 0 .. 510 as its code (value / 2); -1 outside.
int32_t Analog_code(double value);

// ---- Memory banks --------------------------------------------------------------
// Bank A: setting 3 address, setting 1 data, read 3. Bank B: setting 4
// address, setting 2 data, read 2. The data goes only after the address was
// taken; each data write is followed by a 150 ms pause.
enum class Spectro_bank { A, B };
int32_t Bank_write(Controller_object* o, const Spectro_link& link, Spectro_bank bank, int32_t address,
                   int32_t byte);
// The byte, `ok` 1; 0 with `ok` 0 when the address was not taken or no data came.
int32_t Bank_read(Controller_object* o, const Spectro_link& link, Spectro_bank bank, int32_t address, int32_t* ok);
// Slots 397/398 of both: byte i at address + 1024 + i; kind 3 bank A, kind
// 1002 bank B, other kinds move nothing and answer 1.
int32_t Write_memory_Spectro(Controller_object* o, const Spectro_link& link, int32_t kind, int32_t address,
                             const uint8_t* data, int32_t count);
int32_t Read_memory_Spectro(Controller_object* o, const Spectro_link& link, int32_t kind, int32_t address,
                            uint8_t* buffer, int32_t count);

// ---- The parameter hooks -----------------------------------------------------------
int32_t Set_long_parameter_Spectro(Controller_object* o, const Spectro_link& link, int32_t code, int32_t value);
int32_t Get_long_parameter_Spectro(Controller_object* o, const Spectro_link& link, int32_t code, int32_t* value);
int32_t Set_double_parameter_Spectro(Controller_object* o, const Spectro_link& link, int32_t code, double value);
int32_t Get_double_parameter_Spectro(Controller_object* o, const Spectro_link& link, int32_t code, double* value);
int32_t Get_parameter_info_Spectro(Controller_object* o, const Spectro_link& link, int32_t code,
                                   Parameter_info* info);
int32_t Get_enum_item_Spectro(const Spectro_link& link, int32_t code, int32_t index, int32_t* item);
// The hooks' answer for a parameter the Halden refuses while it runs (its
// byte stream then carries frames): neither handled (1) nor unhandled (0).
constexpr int32_t kSpectroRefusedWhileRunning = 3;

// What each controller keeps for the hooks.
struct Spectro_state {
  double* set_point;       // the private set point
  double* analog1;         // the Halden's analog settings (null on the TJV-100)
  double* analog2;
  int32_t* device_number;  // the Halden's device number
  int32_t* escape_flag;
};
// The words of the object the hooks store into.
constexpr int kWSpectroParam195 = 7456;
constexpr int kWSpectroEnable205 = kWParam205;  // the generic word of parameter 205
constexpr int kWSpectroPort84 = 7457;    // the TJV-100's parameter 193 as last given to the port
constexpr int kWSpectroParam194 = 7458;  // double 7458-7459
// Parameters 53 to 56 are the chip's row and pixel dummies (53, 54 rows
// before and after; 55 pixels before the first region, 56 after the last).
static_assert(kWSpectroParam194 % 2 == 0, "parameter 194 is a double on an 8-byte boundary");

// ---- Slot routines both controllers share ------------------------------------------------
// Acquisition mode 1 or 3; any other stores 0, message 101, status 8.
int32_t Set_acqmode_Spectro(Controller_object* o, int32_t mode);
int32_t Get_acqmode_Spectro(Controller_object* o);
// Kelda_CheckData ORed into the status word, 0x10 when a frame is ready.
int32_t Check_data_Spectro(Controller_object* o);
// 0 stays, 1 to 254 stay, more becomes 254; a negative count is refused
// (status 8, result 0): it would go out as its low 16 bits.
int32_t Set_frame_count_Spectro(Controller_object* o, int32_t n);
int32_t Get_frame_count_Spectro(Controller_object* o);
int32_t Get_controller_speeds_Spectro(Controller_object* o);
int32_t Get_controller_version_Spectro(Controller_object* o);
int32_t Set_controller_version_Spectro(Controller_object* o, int32_t version);
double Get_exposuretime_setting_Spectro(Controller_object* o);
// The sensor: the generic routine, x halved in sensor mode 2; message 283 and status 8 on failure.
int32_t Set_sensor_type_Spectro(Controller_object* o, int32_t chip);
// Clean scans 0 to 65535 stored, else status 8 and result 0.
bool Store_cleanscans_Spectro(Controller_object* o, int32_t n);
// A time in the object's unit as ms (other units unchanged), and back.
double Exposure_ms_Spectro(const Controller_object* o, double value);
double Exposure_in_unit_Spectro(const Controller_object* o, double ms);
// Read 12 as the lock slot answers it: 0 -> 1 (locked), 1 -> 0, others as read.
int32_t Lock_answer_Spectro(int32_t raw);
// The defaults both controllers set (type code and name apart).
void Set_defaults_Spectro(Controller_object* o, int32_t type, const char* name);
constexpr int32_t kSpectroMaxFrames = 254;
constexpr int32_t kSpectroNoSensor = 255;
constexpr double kSpectroNoSensorCelsius = -101.0;
