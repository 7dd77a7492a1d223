// Start and stop of a KX133-family controller, scan-program downloads
// (slot 319), the preset readout set and the family's programming slots.
#include <cstring>

#include "core/generic.h"
#include "core/registers.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_program.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"
#include "scan/program_set.h"

using O = Controller_object;

namespace {

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

// Writes register 64 with the toggle bit set and the other settings taken from the private block,
// so callers choose only flags A and B. The dual setting is passed inverted because the register
// holds a not-dual bit.
void Control_word(O* o, int32_t flag_a, int32_t flag_b) {
  KX133_private_block* p = KX133_private(o);
  Write_control_word_KX133(p->mailbox, flag_a, flag_b, p->fast_mode, 1, p->dual_readout != 0 ? 0 : 1,
                           p->split_byte, p->control_option1, p->control_option2, nullptr, Port(o));
}

// The test covers both conditions: 0 for the 5 MHz controller or pre-amplifier model 326, 1 for
// everything else.
int32_t Half_split_flag(O* o) {
  return o->controller_type == kTypeKX133_5MHz || KX133_private(o)->preamp_model == 326 ? 0 : 1;
}

}  // namespace

// Sends a block to the scan memory, or with the readback option overwrites the caller's bytes with
// what the memory holds. The buffer must therefore be writable and hold length bytes.
int32_t Download_scan_program_KX133(O* o, uint8_t* bytes, int32_t length, const int32_t* options, int32_t address) {
  Physical_port* port = Port(o);
  KX133_private_block* p = KX133_private(o);
  // Nothing is sent that would not fit the scan memory.
  if (port == nullptr || bytes == nullptr || length < 0 || address < 0 ||
      static_cast<int64_t>(address) + length > kKX133ReadoutBufferBytes) {
    o->status = kObjStatusFailure;
    return 0;
  }
  // Register 48 is held in state 1 for the whole transfer and returned to state 2 below, also when
  // the transfer fails.
  Set_register_48_state(port, &p->register48_state, 1, 0);
  int32_t result = Write_register_34(port, static_cast<uint32_t>(address), 1) ? 1 : 0;
  // Remembered because register 34 is set back to 0 after the transfer; Start_controller_KX133
  // loads this address again.
  p->program.program_start_address = address;
  if (result != 0) {
    if (options != nullptr && *options == kKX133ReadbackOption)
      result = Read_register_32_multiple(port, bytes, static_cast<uint32_t>(length)) != 0 ? 1 : 0;
    else
      result = Write_register_32_multiple(port, bytes, static_cast<uint32_t>(length)) != 0 ? 1 : 0;
  }
  Write_register_34(port, 0, 1);
  Set_register_48_state(port, &p->register48_state, 2, 0);
  if (result == 0) o->status = kObjStatusFailure;
  return result;
}

int32_t Build_preset_scan_programs_KX133(O* o) {
  KX133_program_fields& g = KX133_private(o)->program;
  Scan_program_set& set = g.presets;
  g.half_split = static_cast<uint8_t>(Half_split_flag(o));
  // The readout block has to be filled from the object before the set is built, since the scan
  // writer takes its geometry from it.
  Fill_readout_block_KX133(o);
  const int32_t result = Build_scan_program_set(o, &set, g.op_times, 512, Half_split_flag(o));
  g.preset_time_27 = set.times[27];
  if (Physical_port* port = Port(o)) Write_register_34(port, 0, 1);
  // Kept in step with register 34, so a start before a preset is selected begins at address 0.
  g.program_start_address = 0;
  return result;
}

// Stops the controller, then rebuilds the whole preset set with register 48 in state 1. A pending
// port reinitialisation is done first and its status bit cleared, so it is not repeated by the
// next call.
int32_t Apply_readout_preset_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  Physical_port* port = Port(o);
  call_slot<int32_t>(o, kStop_controller);
  if ((o->status & static_cast<int32_t>(kObjStatusPortReinit)) != 0 && port != nullptr) {
    Dorvik_Initialize(port);
    o->status &= ~static_cast<int32_t>(kObjStatusPortReinit);
  }
  if (port != nullptr) {
    Set_register_48_state(port, &p->register48_state, 1, 0);
    Write_register_60(port, 0);
  }
  Build_preset_scan_programs_KX133(o);
  if (port != nullptr) Set_register_48_state(port, &p->register48_state, 2, 0);
  o->status |= static_cast<int32_t>(kObjStatusProgrammed);
  return 1;
}

int32_t Get_readout_preset_KX133(O* o) { return KX133_private(o)->program.current_preset; }

// An index outside the set is refused before anything is read from the tables.
int32_t Set_readout_preset_KX133(O* o, int32_t index) {
  KX133_program_fields& g = KX133_private(o)->program;
  if (index < 0 || index >= kKX133PresetCount) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Without a built set the call is refused before the current preset or the start address
  // changes.
  if (o->param24_30[0] == 0 || g.presets.built == 0) return 0;
  g.current_preset = index;
  set_word(o, kWReadoutPreset, index);
  // The set stores its starts in blocks of 512 bytes, so a start of 3 becomes address 1536.
  const int32_t address = g.presets.start[index] * 512;
  g.preset_address = address;
  g.program_start_address = address;
  if (Physical_port* port = Port(o)) Write_register_34(port, static_cast<uint32_t>(address), 1);
  const Scan_program_entry& e = g.presets.entries[index];
  // The image size is taken over only from a valid entry with at least one line and one pixel.
  if (e.valid == 0 || e.lines < 1 || e.pixels < 1) return 0;
  o->image_height = o->image_height2 = e.lines;
  o->image_width = o->image_width2 = e.pixels;
  return 1;
}

int32_t Start_controller_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  Physical_port* port = Port(o);
  if (port != nullptr) {
    Write_register_34(port, static_cast<uint32_t>(p->program.program_start_address), 1);
    const int32_t s = o->sensor_type;
    // These four types are the class 4 sensors of Sensor_class_KX133; for them register 48 is left
    // as it is.
    if (s != 95 && s != 96 && s != 126 && s != 122) Set_register_48_state(port, &p->register48_state, 2, 0);
    // Only controller versions up to 2 get the exposure timer written here, before the head
    // mailbox is switched on.
    if (o->controller_version <= 2)
      Write_exposure_timer(p->mailbox, Get_programmed_exposure_KX133(o), Get_exposure_resolution_code_KX133(o), port);
    Head_mailbox_on(p->mailbox, port);
  }
  o->status |= static_cast<int32_t>(kObjStatusRunning);
  return 1;
}

int32_t Stop_controller_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  Physical_port* port = Port(o);
  if (port == nullptr) return 1;
  Head_mailbox_off(p->mailbox, port);
  Set_register_48_state(port, &p->register48_state, 1, 0);
  // The two writes pulse flags A and B. Since bit 0 holds the inverse of flag A, the low two bits
  // go from 2 to 1. Register 48 stays in state 1 around the pulse.
  Control_word(o, 1, 1);
  Control_word(o, 0, 0);
  Set_register_48_state(port, &p->register48_state, 2, 0);
  return 1;
}

// Both start slots share one routine, as do both stop slots. The private block must already exist,
// because the default overhead of 0.002 ms is stored in it.
void Install_methods_KX133_program(O* o) {
  set_slot(o, kStart_controller, &Start_controller_KX133);
  set_slot(o, kStart_run, &Start_controller_KX133);
  set_slot(o, kStop_controller, &Stop_controller_KX133);
  set_slot(o, kStop_run, &Stop_controller_KX133);
  set_slot(o, kDownload_scan_program, &Download_scan_program_KX133);
  set_slot(o, kSet_readout_preset, &Set_readout_preset_KX133);
  set_slot(o, kProgram_controller, &Program_controller_KX133);
  KX133_private(o)->program.overhead_time = kKX133DefaultOverhead;
}
