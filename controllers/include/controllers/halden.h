#pragma once
// The Halden THESSEL-100 spectroscopy controller (type 23) behind an FTDI
// USB serial bridge, and its command protocol on the bridge's byte stream:
// 4-byte write frames [command, value high, value low, 0] and 2-byte read
// requests [0x80 + n, 0], each answered by 2 bytes (high, low) awaited up to
// 25 ms in 10 ms steps on the system tick count.
#include <cstdint>

#include "controllers/spectro_params.h"
#include "core/controller_object.h"

struct Physical_port;

// ---- The command protocol -----------------------------------------------------
constexpr uint32_t kHaldenReplyWaitMs = 25;
constexpr uint32_t kHaldenPollMs = 10;
constexpr uint32_t kHaldenEscapeGapMs = 100;
// The acknowledged write: the reply bytes that came (2 answered, less on a time-out).
int32_t Write_command_Halden(Physical_port* port, int32_t command, int32_t value);
// The frame only (the receive queue flushed first): the bytes written.
int32_t Write_command_noreply_Halden(Physical_port* port, int32_t command, int32_t value);
// The 16-bit reply; where no reply byte came the request's own byte stands
// (0x8000 + 256 x n when nothing came). `answered` tells whether 2 came.
int32_t Read_command_Halden(Physical_port* port, int32_t number, bool* answered = nullptr);
// A 32-bit value: the low 16 bits with command 18, then, only when that was
// acknowledged, the high 16 bits with command 19. The last command's result.
int32_t Write_wide_value_Halden(Physical_port* port, uint32_t value);
// FE 20 for on; FD FD, 100 ms, FD FD for off. 1 (0 without a port).
int32_t Send_escape_frames_Halden(Physical_port* port, int32_t on);

// ---- The controller -----------------------------------------------------------------
struct Halden_private_block {
  double set_point;       // degrees Celsius
  double exposure_ms;     // whole milliseconds as sent
  int32_t device_number;  // parameter 154
  int32_t escape_flag;    // parameter 313
  double analog1;         // parameters 266 and 519
  double analog2;         // parameter 520
  // Read before the start: the temperature slots answer these while running.
  int32_t last_temperature_code;
  int32_t last_lock;
  int32_t temperature_read;  // last_temperature_code holds a reading
  int32_t spare;
};
static_assert(sizeof(Halden_private_block) == 56, "Halden private block");

constexpr int32_t kControllerTypeHalden = 23;
constexpr int32_t kHaldenInterface = 22;
constexpr int32_t kHaldenPortType = 20;
constexpr int32_t kHaldenMaxRegions = 32;
constexpr int32_t kHaldenMaxFrames = 254;

Controller_object* Create_controller_Halden(int32_t type = kControllerTypeHalden);
void Set_defaults_Halden(Controller_object* o);
const Spectro_link& Halden_link();
int32_t Program_controller_Halden(Controller_object* o);
int32_t Program_regions_Halden(Controller_object* o);
int32_t Start_acquisition_Halden(Controller_object* o);
int32_t Start_controller_Halden(Controller_object* o);
int32_t Stop_controller_Halden(Controller_object* o);
int32_t Set_exposuretime_Halden(Controller_object* o, double value);
double Get_exposuretime_Halden(Controller_object* o);
int32_t Set_Exposure_Online_Halden(Controller_object* o, double value, int32_t unit);
int32_t Destroy_Halden(Controller_object* o);
