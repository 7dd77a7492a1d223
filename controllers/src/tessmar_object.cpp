// The Tessmar object: the slot table, constructor and defaults, destroy,
// the pending items and their register writers, the program hand-over,
// head commands and probe, start, stop and reset, the setters and the
// temperature slots.
#include <cmath>
#include <cstring>

#include "controllers/register_controller.h"
#include "controllers/tessmar.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/regions.h"
#include "core/sensor.h"
#include "heads/heads.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "scan/readout_block.h"

namespace {

using O = Controller_object;
using P = Tessmar_private_block;
namespace reg = tessmar_reg;
namespace head = tessmar_head;

P* Block(O* o) { return Tessmar_private(o); }
// The cast is unchecked, so o->port has to point at a Physical_port before anything here uses it.
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr char kName[] = "TESSMAR";
constexpr int32_t kVersion = 1;
constexpr int32_t kSpeedFast = 10, kSpeedSlow = 11;
constexpr int32_t kConverterFast = 9, kConverterSlow = 8;
constexpr int32_t kShutterOnly = 6;
constexpr int32_t kInterface1394 = 23;
constexpr uint32_t kStartCommand = 0xFF0004;
constexpr uint32_t kLockCommand = 256;
constexpr uint32_t kProbeCommand = 128;
constexpr uint32_t kStatusMaskAll = 0x3FC6;
// Operation codes for Access_head_Tessmar: 4 sends the head command, 5 reads the status masked
// with the current command, and 25 reads it with the fixed mask kStatusMaskAll.
constexpr int32_t kOpCommand = 4, kOpStatus = 5, kOpStatusAll = 25;
constexpr int32_t kProbeReads = 101;
// Wait_program_done_Tessmar sleeps 777 ms first and then up to 50 times 50 ms, so a head that does
// not answer holds the caller for about 3.3 seconds.
constexpr uint32_t kHandOverFirstMs = 777, kHandOverStepMs = 50;
constexpr int kHandOverSteps = 50;
constexpr int32_t kParamSetpoint = 139, kParamKinetics = 126;
constexpr int32_t kChipSerialTaps = 3, kChipParallelTaps = 10;  // Get_chip_info_item

// Clears the description and lets the kIsAvail slot fill it, so setters can take their limits from
// the parameter description instead of repeating them. False means the slot answered 0, and the
// limits must then not be used.
bool Describe(O* o, int32_t code, Parameter_info* info) {
  std::memset(info, 0, sizeof *info);
  return call_slot<int32_t>(o, kIsAvail, code, info) != 0;
}

// ---- Pending items ---------------------------------------------------------------------
struct Pending_item {
  // Selects the mask that holds the bit. Mask_of turns this flag into the object's field.
  bool hw;       // Hw_update_mask, else Readout_update_mask
  uint32_t bit;
  int32_t (*routine)(O*);
  bool program;  // a scan program: the hand-over follows the last one
};
// Fits the two-argument program builder to the one-argument routine type of the table, with 0 as
// its second argument.
int32_t Readout_program(O* o) { return Build_readout_program_Tessmar(o, 0); }
// Program_controller_Tessmar walks this table from top to bottom, so the row order is the write
// order: plain registers first, the two scan programs last. A new register row belongs above the
// programs, so that its value is in place when the hand-over starts.
const Pending_item kItems[] = {
    {true, kTessmarHwSpeed, &Write_adc_speed_Tessmar, false},
    {true, kTessmarHwSetpoint, &Write_setpoint_Tessmar, false},
    {true, kTessmarHwShutter, &Write_shutter_compensation_Tessmar, false},
    {false, kTessmarRoExposure, &Write_exposure_Tessmar, false},
    {false, kTessmarRoFrames, &Write_frame_count_Tessmar, false},
    {false, kTessmarRoCleans, &Write_clean_count_Tessmar, false},
    {false, kTessmarRoTrigger, &Write_trigger_control_Tessmar, false},
    {false, kTessmarRoMode, &Write_parameter_94_Tessmar, false},
    {false, kTessmarRoReadout, &Readout_program, true},
    {true, kTessmarHwClean, &Build_clean_program_Tessmar, true},
};
// Returns a reference, so clearing a bit through it changes the mask in the object itself.
uint32_t& Mask_of(O* o, const Pending_item& item) { return item.hw ? o->Hw_update_mask : o->Readout_update_mask; }

// Bit value 4 of the program control register is set for polarity 0 and clear otherwise. The
// hand-over writes this value alone and afterwards with 3 added, so the register ends at 7 for
// polarity 0 and at 3 for the other.
int32_t Program_bit_of_polarity(O* o) { return Block(o)->program_polarity == 0 ? 4 : 0; }

// ---- Slot table -------------------------------------------------------------------------
const Register_slot kSlots[] = {
    Slot_of(kDestroy, &Destroy_Tessmar),
    Slot_of(kSet_double_parameter, &Set_double_parameter_Tessmar),
    Slot_of(kSet_long_parameter, &Set_long_parameter_Tessmar),
    Slot_of(kGet_double_parameter, &Get_double_parameter_Tessmar),
    Slot_of(kGet_long_parameter, &Get_long_parameter_Tessmar),
    Slot_of(kGet_parameter_info, &Get_parameter_info_Tessmar),
    Slot_of(kGet_enum_item, &Get_enum_item_Tessmar),
    Slot_of(kSet_parameter_98, &Set_parameter_98_Tessmar),
    Slot_of(kGet_parameter_98, &Get_parameter_98_Tessmar),
    Slot_of(kSet_timing_mode, &Set_timing_mode_Tessmar),
    Slot_of(kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Tessmar),
    Slot_of(kSet_kinetics_window_size, &Set_kinetics_window_size_Tessmar),
    Slot_of(kGet_kinetics_window_size, &Get_kinetics_window_size_Tessmar),
    Slot_of(kGet_exposuretime, &Get_exposuretime_Tessmar),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_Tessmar),
    Slot_of(kSet_acqmode, &Set_acqmode_Tessmar),
    Slot_of(kSet_sensor_type, &Set_sensor_type_Tessmar),
    Slot_of(kGet_image_size_y, &Get_image_size_y_Tessmar),
    Slot_of(kGet_image_size_x, &Get_image_size_x_Tessmar),
    Slot_of(kSet_controller_speed, &Set_controller_speed_Tessmar),
    Slot_of(kSet_controller_ad_converter, &Set_controller_ad_converter_Tessmar),
    Slot_of(kSet_shutter_type, &Set_shutter_type_Tessmar),
    Slot_of(kReset_controller, &Reset_controller_Tessmar),
    Slot_of(kSet_interface_type, &Set_interface_type_Tessmar),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_Tessmar),
    Slot_of(kSet_frame_count, &Set_frame_count_Tessmar),
    Slot_of(249, &Get_frame_count_Tessmar),
    Slot_of(270, &Set_parameter_106_Tessmar),
    Slot_of(271, &Get_parameter_106_Tessmar),
    Slot_of(kStart_controller, &Start_controller_Tessmar),
    Slot_of(kStop_controller, &Stop_controller_Tessmar),
    Slot_of(kStart_run, &Start_controller_Tessmar),
    Slot_of(kStop_run, &Stop_controller_Tessmar),
    Slot_of(kDownload_scan_program, &Download_scan_program_Tessmar),
    Slot_of(kGet_temperature_setpoint, &Get_temperature_setpoint_Tessmar),
    Slot_of(kSet_temperature, &Set_temperature_Tessmar),
    Slot_of(kRead_temperature, &Read_temperature_Tessmar),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_Tessmar),
    Slot_of(kProgram_controller, &Program_controller_Tessmar),
    Slot_of(kRead_nvram_info, &Read_nvram_info_Tessmar),
    Slot_of(kWrite_nvram, &Write_nvram_Tessmar),
    Slot_of(kRead_nvram, &Read_nvram_Tessmar),
    Slot_of(kWAuxHook, &Clear_head_command_Tessmar),
};
// The slot count is derived from the table, so a new row needs no second edit here.
const Register_family kFamily{kControllerTypeTessmar, sizeof(P), kSlots, sizeof kSlots / sizeof kSlots[0], nullptr, 0};

// The scan writer's settings that stay as the constructor leaves them:
//   bytes 2 and 1           skip_mode, loop_preference
//   two zero words          custom_skip_factor, custom_skip_ratio
//   four zero bytes         option1, option2, option4, option8
//   bytes 2, 2 and 3        x_placement, y_placement, listing_format
//   a zero word, byte 112   minimum_length, fill_byte (PxEOFrame)
//   a zero byte             group_start_option
void Preset_scan_writer(O* o) {
  Scan_readout_block* rb = Readout_block(o);
  rb->skip_mode = 2;
  rb->loop_preference = 1;
  rb->custom_skip_factor = rb->custom_skip_ratio = 0;
  rb->option1 = rb->option2 = rb->option4 = rb->option8 = 0;
  rb->x_placement = 2;
  rb->y_placement = 2;
  rb->listing_format = 3;
  rb->minimum_length = 0;
  rb->fill_byte = 112;
  rb->group_start_option = 0;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------

Controller_object* Create_controller_Tessmar(int32_t) {
  O* o = Create_register_controller(kFamily);
  // Nothing has been set up at this point, so a failed creation simply passes the null on to the
  // caller.
  if (o == nullptr) return nullptr;
  o->controller_type = kControllerTypeTessmar;
  // sizeof counts the terminating zero as well, so 8 bytes are copied and o->name is a complete
  // string.
  std::memcpy(o->name, kName, sizeof kName);
  o->controller_version = kVersion;
  Preset_scan_writer(o);
  // These two options and the scan writer's presets are set here and not in Set_defaults_Tessmar.
  // Reset_controller_Tessmar runs only the latter, so they keep their values across a reset.
  Block(o)->option272 = 0;
  Block(o)->nvram_override = 0;
  Set_defaults_Tessmar(o);
  return o;
}

void Set_defaults_Tessmar(O* o) {
  P* p = Block(o);
  // Both masks are assigned, not merged, so after construction or a reset the pending items are
  // exactly the default sets, whatever was marked before.
  o->Readout_update_mask = kTessmarReadoutDefaults;
  o->Hw_update_mask = kTessmarHwDefaults;
  p->trigger_input_mode = 3;
  o->kinetics_window_size = 1;
  // The description row of parameter 139 reports these three values as its default and limits, and
  // Set_temperature_Tessmar checks new setpoints against that parameter's description.
  p->default_setpoint = -40.0;
  p->lower_limit = -85.0;
  p->upper_limit = 43.0;
  // Must come before the sensor type is set, because Set_sensor_type_Tessmar looks up the chip's
  // taps for the current sensorMode.
  o->sensorMode = 1;
  Set_sensor_type_Tessmar(o, Get_default_sensor_type(o));
  // The image covers the whole sensor. The sizes are copied here, so this has to follow the sensor
  // type call that sets up the sensor.
  o->image_height = o->image_height2 = o->sensor_rows;
  o->image_width = o->image_width2 = o->sensor_columns;
  p->option330 = 1;
  o->expoTUnit = 3;
  o->exposuretime_setting = 0.0;
  o->exposure_ms = 0;
  o->shutter_type = kShutterOnly;
  o->shutter_compensation = 0.0;
  p->option543 = 2;
  o->acqmode = 1;
  o->timing_mode = 1;
  // One frame, stored with the frame offset already added, in the same form as
  // Set_frame_count_Tessmar stores it.
  o->slot248_word = get_word(o, kWTessmarFrameOffset) + 1;
  p->port_mode = 0;
  // Speed 11 and converter 8 belong together. They are set directly here, so a change to one
  // default needs the matching change to the other.
  o->controller_speed = kSpeedSlow;
  o->ad_converter = kConverterSlow;
  o->adc_resolution = 4;
  p->program_polarity = 0;
  o->readout_time = 0.0;
  p->option300 = 2;
  // Generic words outside this controller's use.
  o->slot272_word = 0;
  o->slot150_word = 2;
}

int32_t Destroy_Tessmar(O* o) { return Destroy_register_controller(o); }

// ---- Register access ------------------------------------------------------------------------

uint32_t Read_register_Tessmar(O* o, uint32_t r, uint32_t mask) {
  // The register is read whole and masked afterwards, so bits outside the mask come back as zero.
  return static_cast<uint32_t>(Read_register(o, static_cast<int32_t>(r))) & mask;
}

bool Block_write_Tessmar(O* o, uint32_t address, const uint8_t* data, int32_t count) {
  // An empty or missing buffer is refused before the port is touched. This also keeps a negative
  // count from turning into a huge unsigned length below.
  if (data == nullptr || count <= 0) return false;
  const uint32_t r = Dorvik_Output_Multiple(Port_of(o), address, data, static_cast<uint32_t>(count));
  if (r == 0) return false;
  // Over this interface the port's answer must be the address just past the data, with the length
  // rounded up to a multiple of 4. For example, 10 bytes at 0x1000 must answer 0x100C. On other
  // interfaces a nonzero answer is enough.
  if (o->interface_type == kInterface1394) return r == address + ((static_cast<uint32_t>(count) + 3u) & ~3u);
  return true;
}

// Builds the whole control word from its arguments and the stored head command, so a flag passed
// as 0 clears its bit in the register. Callers must set head_command first: without a command the
// run bit stays 0, and without 0x80 in the command so does the status request. The start command
// with run gives 2, while the probe command 128 with run and status request gives 0x82.
int32_t Write_control_register_Tessmar(O* o, int32_t reset, int32_t run, int32_t status_request, int32_t bit8) {
  const uint32_t command = Block(o)->head_command;
  uint32_t v = reset != 0 ? 1u : 0u;
  if (run != 0 && command != 0) v |= 2u;
  if (status_request != 0 && (command & 0x80u) != 0) v |= 0x80u;
  if (bit8 != 0) v |= 0x100u;
  return Write_register(o, reg::kControl, static_cast<int32_t>(v));
}

// Exchanges head_command and head_status in the private block with the head's registers. A command
// operation answers with the result of its last write. A status operation leaves its result in
// head_status and answers 1.
int32_t Access_head_Tessmar(O* o, int32_t operation) {
  P* p = Block(o);
  if (operation == kOpCommand) {
    // The status is zeroed before the command goes out. The other way round, the zero could wipe
    // out status raised by the new command.
    Write_register(o, reg::kHeadStatus, 0);
    return Write_register(o, reg::kHeadCommand, static_cast<int32_t>(p->head_command));
  }
  // For a plain status read the command doubles as the mask, so the caller chooses the bits it
  // sees by setting head_command beforehand. The full read is independent of it.
  const uint32_t mask = operation == kOpStatusAll ? kStatusMaskAll : p->head_command;
  p->head_status = Read_register_Tessmar(o, reg::kHeadStatus, mask);
  return 1;
}

// Zeroes the status register in the head and leaves the copy in head_status as it was. It also
// fills the kWAuxHook slot.
int32_t Clear_head_command_Tessmar(O* o) { return Write_register(o, reg::kHeadStatus, 0); }

// ---- Register writers --------------------------------------------------------------------

int32_t Write_adc_speed_Tessmar(O* o) {
  // The register takes a flag, not the speed code: speed 10 writes 1 and speed 11 writes 0.
  return Write_register(o, reg::kAdcSpeed, o->controller_speed != kSpeedSlow ? 1 : 0);
}

int32_t Write_setpoint_Tessmar(O* o) {
  // The register holds tenths of a degree as a signed 16-bit number. A setpoint of -40.0 becomes
  // -400 and is written as 0xFE70.
  const double tenths = std::trunc(Block(o)->setpoint / 0.1);
  // Converting an infinity or a NaN to an integer is undefined in C++, so such a value is written
  // as 0.
  const int32_t value = std::isfinite(tenths) ? static_cast<int32_t>(tenths) : 0;
  return Write_register(o, reg::kTemperature, value & 0xFFFF);
}

int32_t Write_shutter_compensation_Tessmar(O* o) {
  // The register counts thousandths of the stored value, cut towards zero: 1.5 is written as 1500,
  // and a value that is not finite as 0.
  const double v = std::trunc(o->shutter_compensation * 1000.0);
  return Write_register(o, reg::kShutterComp, std::isfinite(v) ? static_cast<int32_t>(v) : 0);
}

// Register counts per unit of exposure time. Units 1 to 3 rise by a factor of 1000 each, units 3
// to 5 by a factor of 60. An unlisted unit, such as 6, counts like unit 2.
float Exposure_factor_Tessmar(int32_t unit) {
  switch (unit) {
    case 1: return 10.0f;
    case 2: return 10000.0f;
    case 3: return 10000000.0f;
    case 4: return 600000000.0f;
    case 5: return 3.6e10f;
    case 7: return 0.01f;
    default: return 10000.0f;
  }
}

int32_t Write_exposure_Tessmar(O* o) {
  // The product is formed in double and narrowed once at the end, so the setting is not rounded to
  // float before it is scaled.
  const float value = static_cast<float>(static_cast<double>(Exposure_factor_Tessmar(o->expoTUnit)) *
                                         o->exposuretime_setting);
  uint32_t bits = 0;
  // The register receives the bit pattern of the float, not its integer value. A setting of 0.1 in
  // unit 1 gives 1.0 and is written as 0x3F800000. A plain cast would write 1 instead.
  std::memcpy(&bits, &value, sizeof bits);
  return Write_register(o, reg::kExposure, static_cast<int32_t>(bits));
}

// The stored word already includes the frame offset, so it goes out unchanged.
int32_t Write_frame_count_Tessmar(O* o) { return Write_register(o, reg::kFrameCount, o->slot248_word); }

int32_t Write_clean_count_Tessmar(O* o) { return Write_register(o, reg::kCleanCount, o->cleanscans); }

uint32_t Trigger_control_word_Tessmar(O* o) {
  uint32_t v = 0;
  // With the defaults (timing mode 1, input mode 3, acqmode 1) the word is 0x03. Timing mode 2
  // clears the lowest bit, and mode 3 keeps it and adds 0x40.
  if (o->timing_mode != 2) v |= 0x01;
  if (o->timing_mode == 3) v |= 0x40;
  if (Block(o)->trigger_input_mode == 3) v |= 0x02;
  if (o->acqmode == 3) {
    const bool p119 = get_word(o, kWReadoutFlagB) != 0, p121 = get_word(o, kWReadoutFlagA) != 0;
    // The two flags count only in acqmode 3, and exactly one of four patterns is added: 0x14 for
    // both, 0x0C for parameter 119 alone, 0x10 for 121 alone and 0x08 for neither. With timing
    // mode 3 and input mode 3, both flags give 0x57 in total.
    v |= p119 && p121 ? 0x14 : p119 ? 0x0C : p121 ? 0x10 : 0x08;
  }
  return v;
}

int32_t Write_trigger_control_Tessmar(O* o) {
  return Write_register(o, reg::kTrigger, static_cast<int32_t>(Trigger_control_word_Tessmar(o)));
}

int32_t Write_parameter_94_Tessmar(O* o) {
  const uint8_t m = Block(o)->mode_select;
  // Selections 2 and 3 are written as 1 and 2. Everything else, including 0 and 1, is written as
  // 0.
  return Write_register(o, reg::kModeSelect, m == 2 ? 1 : m == 3 ? 2 : 0);
}

// ---- Programming -------------------------------------------------------------------------

int32_t Program_controller_Tessmar(O* o) {
  // The port is initialised again before the first register write, and the status bit is cleared
  // so that this happens once per request.
  if (Has_status_bits(o, kObjStatusPortReinit)) {
    Dorvik_Initialize(Port_of(o));
    Clear_status_bits(o, kObjStatusPortReinit);
  }
  int32_t result = 1;
  // Remembers which program bits the loop has cleared, so that a failed hand-over can put exactly
  // those back.
  uint32_t programs_ran[2] = {0, 0};  // readout, hardware bits of the programs that ran
  for (const Pending_item& item : kItems) {
    uint32_t& mask = Mask_of(o, item);
    if ((mask & item.bit) == 0) continue;
    // The first failing routine ends the walk. Its own bit and those of the rows below stay set,
    // so the next call takes them up again, while rows already written are not repeated.
    if (item.routine(o) == 0) {
      result = 0;
      break;
    }
    mask &= ~item.bit;
    if (item.program) programs_ran[item.hw ? 1 : 0] |= item.bit;
  }
  // One hand-over serves both programs. It is skipped when only plain registers were written,
  // which spares those calls the long wait.
  if (result != 0 && (programs_ran[0] | programs_ran[1]) != 0 && Wait_program_done_Tessmar(o) == 0) {
    // The head did not take the programs over: they stay pending, so the
    // next programming loads them again.
    o->Readout_update_mask |= programs_ran[0];
    o->Hw_update_mask |= programs_ran[1];
    result = 0;
  }
  // A call with nothing pending also gets here and counts as programmed.
  if (result != 0) Set_status_bits(o, kObjStatusProgrammed);
  return result;
}

// Hands the loaded programs to the head and polls until it reports them taken over. On success the
// head's readout time is stored in the object. The calling thread sleeps throughout.
int32_t Wait_program_done_Tessmar(O* o) {
  P* p = Block(o);
  const int32_t idle = Program_bit_of_polarity(o);
  int32_t result = 0;
  if (Clear_head_command_Tessmar(o) != 0 && Write_register(o, reg::kProgramControl, idle) != 0) {
    os::sleep_ms(kHandOverFirstMs);
    // Clears the old status, since a taken-over bit left from an earlier hand-over would otherwise
    // end the loop before its first read.
    p->head_status = 0;
    for (int i = 0; i < kHandOverSteps && (p->head_status & head::kStatusTakenOver) == 0; ++i) {
      os::sleep_ms(kHandOverStepMs);
      // Uses the full status read, because head_command may hold something unrelated that would
      // mask out the bits looked for here.
      Access_head_Tessmar(o, kOpStatusAll);
    }
    if ((p->head_status & head::kStatusTakenOver) != 0) {
      // The register counts thousandths of the stored unit, so a reading of 1500 becomes 1.5.
      o->readout_time = Read_register(o, reg::kReadoutTime) * 0.001;
      result = 1;
    } else {
      Refuse_value(o);
    }
    // An error bit outranks the taken-over bit: with both set, the success result is replaced by
    // the refusal.
    if ((p->head_status & head::kStatusError) != 0) {
      Read_register(o, static_cast<int32_t>(reg::kErrorInfoA));
      Read_register(o, static_cast<int32_t>(reg::kErrorInfoB));
      result = Refuse_value(o);
    }
  }
  // Runs on each path, also when the opening writes failed, so the program control register does
  // not stay at its hand-over value.
  Write_register(o, reg::kProgramControl, idle | 3);
  return result;
}

// ---- Start, stop, reset, probe -------------------------------------------------------------

int32_t Start_controller_Tessmar(O* o) {
  // The command must be stored before the control word is built, since the run bit is set only
  // while head_command is nonzero.
  Block(o)->head_command = kStartCommand;
  Access_head_Tessmar(o, kOpCommand);
  Write_control_register_Tessmar(o, 0, 1, 0, 0);
  // The write to the start register decides the result, and the running status is set only after
  // it succeeds.
  if (Write_register(o, reg::kStart, 0) == 0) return 0;
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}

// Writes the stop register and then a control word of 0, which drops the run bit. head_command
// stays as it is, and the running status is cleared only if the control write succeeds.
int32_t Stop_controller_Tessmar(O* o) {
  Write_register(o, reg::kStop, 0);
  if (Write_control_register_Tessmar(o, 0, 0, 0, 0) == 0) return 0;
  Clear_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Reset_controller_Tessmar(O* o) {
  const int32_t r = Write_control_register_Tessmar(o, 1, 0, 0, 0);
  // The defaults are restored whether or not the reset write succeeded. They also mark the default
  // items as pending, so the next programming writes them to the controller again.
  Set_defaults_Tessmar(o);
  return r;
}

// Sends command 128 and polls for its status bit, then puts the previous command back. The answer
// is 128 if the head responded and 0 if not, because the status read is masked with the command
// itself.
int32_t Probe_head_Tessmar(O* o) {
  P* p = Block(o);
  const uint32_t old_command = p->head_command;
  // The run bit has to be read now, because the probe overwrites the control register further
  // down.
  const uint32_t run = Read_register_Tessmar(o, reg::kControl, 2);
  p->head_command = kProbeCommand;
  Access_head_Tessmar(o, kOpCommand);
  p->head_status = 0;
  // Up to 101 reads follow without a pause between them, ending at the first nonzero status. If
  // the control write fails, the polling is skipped and the result is 0.
  if (Write_control_register_Tessmar(o, 0, 1, 1, 0) != 0)
    for (int i = 0; i < kProbeReads && p->head_status == 0; ++i) Access_head_Tessmar(o, kOpStatus);
  const int32_t result = static_cast<int32_t>(p->head_status);
  // The command goes back before the control word, whose run bit depends on it.
  p->head_command = old_command;
  Access_head_Tessmar(o, kOpCommand);
  if (old_command != 0) Write_control_register_Tessmar(o, 0, run != 0 ? 1 : 0, 0, 0);
  return result;
}

// ---- Setters ------------------------------------------------------------------------------

int32_t Set_parameter_98_Tessmar(O* o, int32_t n) {
  // The upper limit uses integer division: with 1024 columns and a divisor of 2, values from 1 to
  // 512 are accepted.
  if (n < 1 || n > o->sensor_columns / Tessmar_x_divisor(o)) return 0;
  // The comparison has to come before the assignment. An unchanged value does not cause the clean
  // program to be built again.
  if (n != o->param98) Mark_hw(o, kTessmarHwClean);
  o->param98 = n;
  return 1;
}
int32_t Get_parameter_98_Tessmar(O* o) { return o->param98; }

int32_t Set_timing_mode_Tessmar(O* o, int32_t mode) {
  if (mode < 1 || mode > 3) return Refuse_value(o);
  o->timing_mode = mode;
  // Marked even if the mode is the same, so a repeated call still has the trigger word written at
  // the next programming.
  Mark_readout(o, kTessmarRoTrigger);
  return 1;
}

int32_t Set_timing_mode_online_Tessmar(O* o, int32_t mode) {
  if (Set_timing_mode_Tessmar(o, mode) == 0) return 0;
  if (Write_trigger_control_Tessmar(o) == 0) return Refuse_value(o);
  // The setter has just marked the trigger item. After the direct write it is no longer pending,
  // whereas a failed write leaves the mark for the next programming.
  o->Readout_update_mask &= ~kTessmarRoTrigger;
  return 1;
}

int32_t Set_ContSetup_sensorMode_Tessmar(O* o, int32_t mode) {
  // Mode 2 and other values are turned away here, before the generic setter sees them.
  if (mode != 1 && mode != 3) return Refuse_value(o);
  return Set_ContSetup_sensorMode_Generic(o, mode);
}

int32_t Set_kinetics_window_size_Tessmar(O* o, int32_t size) {
  Parameter_info info;
  // The limits and the access mode come from the description of parameter 126. A refusal answers
  // plain 0 and leaves the stored size alone.
  if (!Describe(o, kParamKinetics, &info) || info.access != kAccessReadWrite || size < info.minimum ||
      size > info.maximum)
    return 0;
  o->kinetics_window_size = size;
  return 1;
}
int32_t Get_kinetics_window_size_Tessmar(O* o) { return o->kinetics_window_size; }

double Get_exposuretime_Tessmar(O* o) { return o->exposuretime_setting; }

int32_t Set_Exposure_Online_Tessmar(O* o, double time, int32_t unit) {
  if (unit < 1 || unit > 5) return Refuse_value(o);
  const int32_t old_unit = o->expoTUnit;
  // The slot below receives only the time, so the unit must already be in the object when it runs.
  // If the time is refused, the old unit is put back and the pair stays consistent.
  o->expoTUnit = unit;
  if (call_slot<int32_t>(o, kSet_exposuretime, time) == 0) {
    o->expoTUnit = old_unit;
    return Refuse_value(o);
  }
  // If the direct write fails, a pending exposure mark stays for the next programming. The call
  // still answers 1, as the setting itself was accepted.
  if (Write_exposure_Tessmar(o) != 0) o->Readout_update_mask &= ~kTessmarRoExposure;
  return 1;
}

int32_t Set_acqmode_Tessmar(O* o, int32_t mode) {
  if (mode != 1 && mode != 3) return Refuse_value(o);
  // acqmode feeds the trigger control word, so a change makes that register due.
  if (mode != o->acqmode) Mark_readout(o, kTessmarRoTrigger);
  o->acqmode = mode;
  return 1;
}

int32_t Set_sensor_type_Tessmar(O* o, int32_t chip) {
  if (Chipdb_IsChipSupportedBy(o, kControllerTypeTessmar, chip) == 0) return Refuse_value(o);
  // Selecting a chip ends a custom geometry, after which the geometry parameters refuse to be set.
  o->custom_geometry = 0;
  if (Set_sensor_type_Generic(o, chip) == 0) return Refuse_value(o);
  // The divisors of the four-port readout: the chip's taps along a line
  // (columns) and along a column (rows).
  const int32_t serial_taps = Get_chip_info_item(chip, o->sensorMode, kChipSerialTaps);
  const int32_t parallel_taps = Get_chip_info_item(chip, o->sensorMode, kChipParallelTaps);
  // Tap counts of 1 or less give a divisor of 1, so neither divisor can become zero or negative.
  o->h_divisor = serial_taps > 1 ? serial_taps : 1;
  o->v_divisor = parallel_taps > 1 ? parallel_taps : 1;
  // Starts param98 at the largest value Set_parameter_98_Tessmar accepts for this chip.
  o->param98 = o->sensor_columns / Tessmar_x_divisor(o);
  o->cleanscans = 1;
  o->param60 = 2;
  // The same choice, 500 for chip 132 and 50 otherwise, is reported as the default in the
  // description of parameter 61, so the two must change together.
  o->param61 = chip == 132 ? 500 : 50;
  return 1;
}

namespace {
// The list arrives as an untyped pointer and must consist of Access_rect_node entries. Flag, full
// size, list and axis must all belong to the same direction, as in the two callers below.
int32_t Region_union(int32_t use_flag, int32_t full, const void* list, int32_t axis) {
  int32_t n = 0;
  Count_roi_union(use_flag, full, static_cast<const Access_rect_node*>(list), &n, axis, 0);
  return n;
}
}  // namespace
int32_t Get_image_size_y_Tessmar(O* o) {
  return Region_union(o->use_accesspattern_y, o->sensor_rows, o->regions_by_y, kAxisRows);
}
int32_t Get_image_size_x_Tessmar(O* o) {
  return Region_union(o->use_accesspattern_x, o->sensor_columns, o->regions_by_x, kAxisColumns);
}

namespace {
// Speed 10 goes with converter 9, speed 11 with converter 8.
int32_t Select_speed(O* o, bool fast) {
  // Both setters end here, so speed and converter cannot drift apart: choosing converter 9 also
  // sets speed 10.
  o->controller_speed = fast ? kSpeedFast : kSpeedSlow;
  o->ad_converter = fast ? kConverterFast : kConverterSlow;
  Mark_hw(o, kTessmarHwSpeed);
  return 1;
}
}  // namespace

int32_t Set_controller_speed_Tessmar(O* o, int32_t speed) {
  if (speed != kSpeedFast && speed != kSpeedSlow) return Refuse_value(o);
  return Select_speed(o, speed == kSpeedFast);
}

int32_t Set_controller_ad_converter_Tessmar(O* o, int32_t converter) {
  if (converter != kConverterFast && converter != kConverterSlow) return Refuse_value(o);
  return Select_speed(o, converter == kConverterFast);
}

int32_t Set_shutter_type_Tessmar(O* o, int32_t type) {
  if (type != kShutterOnly) return Refuse_value(o);
  o->shutter_type = type;
  return 1;
}

int32_t Set_interface_type_Tessmar(O* o, int32_t type, uint32_t device) {
  if (type != kInterface1394 && type != kInterfaceDemo) return Refuse_value(o);
  return Set_interface_type_Generic(o, type, device);
}

int32_t Set_frame_count_Tessmar(O* o, int32_t n) {
  const int32_t offset = get_word(o, kWTessmarFrameOffset);
  // Keeps the sum of offset and count below 0xFFFF. With an offset of 2 the largest count is
  // 65532, which is stored as 65534.
  if (n < 0 || n >= 0xFFFF - offset) return Refuse_value(o);
  if (offset + n != o->slot248_word) Mark_readout(o, kTessmarRoFrames);
  o->slot248_word = offset + n;
  return 1;
}
int32_t Get_frame_count_Tessmar(O* o) { return o->slot248_word; }

int32_t Set_parameter_106_Tessmar(O* o, int32_t mode) {
  if (mode != 2 && mode != 3) return Refuse_value(o);
  // Input mode 3 sets bit 0x02 of the trigger word, so a change makes that register due.
  if (mode != Block(o)->trigger_input_mode) Mark_readout(o, kTessmarRoTrigger);
  Block(o)->trigger_input_mode = mode;
  return 1;
}
int32_t Get_parameter_106_Tessmar(O* o) { return Block(o)->trigger_input_mode; }

// ---- Temperature --------------------------------------------------------------------------

double Get_temperature_setpoint_Tessmar(O* o) { return Block(o)->setpoint; }

int32_t Set_temperature_Tessmar(O* o, double degrees) {
  Parameter_info info;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
  // well.
  if (!Describe(o, kParamSetpoint, &info) || !(degrees >= info.minimum && degrees <= info.maximum))
    return Refuse_value(o);
  Block(o)->setpoint = degrees;
  // The mark is set before the direct write and removed after it. If the write fails, the new
  // setpoint is already stored and stays pending for the next programming.
  Mark_hw(o, kTessmarHwSetpoint);
  if (Write_setpoint_Tessmar(o) == 0) return Refuse_value(o);
  o->Hw_update_mask &= ~kTessmarHwSetpoint;
  return 1;
}

int32_t Get_temperature_locked_Tessmar(O* o) {
  P* p = Block(o);
  const uint32_t old = p->head_command;
  // Lends the lock bit to head_command so that the status read uses it as its mask. No command is
  // sent to the head, and the previous one is restored right after the read.
  p->head_command = kLockCommand;
  Access_head_Tessmar(o, kOpStatus);
  p->head_command = old;
  // With that mask the status can only be 256 or 0, so this tests the single lock bit.
  return p->head_status == kLockCommand ? 1 : 0;
}

double Round_half_degree_Tessmar(int16_t tenths) {
  // floor(tenths / 10) and the tenths above it, exactly.
  int32_t whole = tenths / 10, rest = tenths % 10;
  // C++ division cuts towards zero, so a negative reading leaves a negative remainder. For -127
  // this turns -12 and -7 into -13 and 3, and the result is -12.5.
  if (rest < 0) rest += 10, whole -= 1;
  // Remainders 0 to 2 round down, 3 to 7 go to the half degree and 8 and 9 round up: 122 gives
  // 12.0, 124 gives 12.5 and 128 gives 13.0.
  if (rest <= 2) return whole;
  if (rest <= 7) return whole + 0.5;
  return whole + 1.0;
}

double Read_temperature_Tessmar(O* o) {
  // Until the head reports the temperature as locked, the setpoint is returned and the temperature
  // register is not read.
  if (Get_temperature_locked_Tessmar(o) == 0) return Block(o)->setpoint;
  // The cast to 16 bits restores the sign: 0xFE70 is read as -400 and returned as -40.0.
  return Round_half_degree_Tessmar(static_cast<int16_t>(Read_register(o, reg::kTemperature) & 0xFFFF));
}
