// The KX133 family's 32-bit and 64-bit parameter hooks (slots 7, 11, 6, 10).
// A hook answers 0 for a code it does not handle (or whose precondition
// fails), and the generic dispatcher then answers the same code.
#include <cmath>
#include <cstring>

#include "core/generic.h"
#include "core/manager.h"
#include "core/registers.h"
#include "platform/os.h"
#include "diag/diag_kx133.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_params.h"
#include "kx133/kx133_registers.h"
#include "params_internal.h"

namespace {

using O = Controller_object;

// The port can be null, so each hardware write in these hooks tests it first; settings are still
// stored without a port.
Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }
KX133_params_fields& Params(O* o) { return KX133_private(o)->params; }
KX133_headinfo_fields& Head(O* o) { return KX133_private(o)->head; }

// Register 48 is held in state 1 while the head's devices are written.
struct Register48_bracket {
  // The controller is borrowed, not owned, and must outlive the bracket. Declare the bracket
  // before the first access to the head's devices and let it live to the end of the scope that
  // holds them.
  O* o;
  explicit Register48_bracket(O* object) : o(object) {
    if (Physical_port* port = Port(o)) Set_register_48_state(port, &KX133_private(o)->register48_state, 1, 0);
  }
  // The release sits in the destructor so that state 2 follows on each way out of the scope. The
  // port is looked up again here, with the same null test as on entry.
  ~Register48_bracket() {
    if (Physical_port* port = Port(o)) Set_register_48_state(port, &KX133_private(o)->register48_state, 2, 0);
  }
};

// Copies a setting into the saved user settings when the special readout
// switch does not own it.
void Copy_when_not_user_owned(O* o, int32_t code) {
  // Result 2 is the one answer that lets the copy through; with another result the saved value
  // stays as it was. Callers store the live field first, because the copy is taken from it.
  if (Is_parameter_user_owned_KX133(o, code) != 2) return;
  KX133_headinfo_fields& h = Head(o);
  switch (code) {
    case 119: h.saved_output_port_selection = h.output_port_selection; break;
    // Codes 121 and 540 are two names for the same flag, so they share one saved copy.
    case 121:
    case 540: h.saved_two_port_flag = h.two_port_flag; break;
    case 122: h.saved_output_port_code = h.output_port_code; break;
    default: break;
  }
}

// Recomputes the readout code and raises the update bit only if it differs from the stored one, so
// writing the same setting twice asks for no second readout update.
void Update_readout_code(O* o) {
  const int32_t code = Get_readout_code_KX133(o);
  KX133_headinfo_fields& h = Head(o);
  if (code != h.readout_code) {
    h.readout_code = code;
    o->Readout_update_mask |= kKX133ReadoutCodeChanged;
  }
}

// The amplifier selection of parameters 247, 219 and 228: the channel and the
// output take part only while they are not 0.
void Select_amplifier(O* o, int32_t selection, int32_t channel, int32_t output) {
  // A channel or output of 0 stays 0 here. With channel 2 and output 0, selecting amplifier 1
  // gives selection 1, channel 1 and output still 0.
  KX133_params_fields& q = Params(o);
  q.amp_selection = static_cast<uint8_t>(selection);
  if (q.amp_channel != 0) q.amp_channel = static_cast<uint8_t>(channel);
  if (q.amp_output != 0) q.amp_output = static_cast<uint8_t>(output);
}

// One available amplifier is enough. The two bytes are set through parameters 272 and 273.
bool Amplifiers_available(O* o) {
  const KX133_params_fields& q = Params(o);
  return q.amp_available[0] != 0 || q.amp_available[1] != 0;
}

// Keeps channel and output on opposite amplifiers: 3 - value turns 1 into 2 and 2 into 1. The
// selection follows the channel, so parameter 228 with value 1 gives output 1, selection 2 and, if
// a channel is in use, channel 2.
int32_t Set_amplifier(O* o, int32_t code, int32_t value) {
  KX133_params_fields& q = Params(o);
  switch (code) {
    case 247:
      // These sensor types have no combined selection here; the code is declined before the value
      // is looked at.
      switch (o->sensor_type) {
        case 94: case 27: case 102: case 104: case 72: case 73: return 0;
        default: break;
      }
      if (value == 1) Select_amplifier(o, 1, 1, 2);
      else if (value == 2) Select_amplifier(o, 2, 2, 1);
      else return 0;
      return 1;
    case 219:
      // Availability matters only while the channel is still 0, that is, when this call would
      // bring it into use. A channel already in use can be switched without the test.
      if (q.amp_channel == 0 && !Amplifiers_available(o)) return 0;
      if (value != 1 && value != 2) return 0;
      q.amp_channel = static_cast<uint8_t>(value);
      q.amp_selection = static_cast<uint8_t>(value);
      if (q.amp_output != 0) q.amp_output = static_cast<uint8_t>(3 - value);
      return 1;
    case 228:
      // Same rule as for the channel: an output of 0 needs an available amplifier before it can be
      // brought into use.
      if (q.amp_output == 0 && !Amplifiers_available(o)) return 0;
      if (value != 1 && value != 2) return 0;
      q.amp_output = static_cast<uint8_t>(value);
      q.amp_selection = static_cast<uint8_t>(3 - value);
      if (q.amp_channel != 0) q.amp_channel = static_cast<uint8_t>(3 - value);
      return 1;
    default: return 0;
  }
}

// Custom shutter compensation (194, 519): clamped to the described range
// (result 2), otherwise rounded up to the next multiple of the increment.
int32_t Set_custom_compensation(O* o, int32_t code, int32_t value) {
  // The range is asked for under code 194 even when the caller came with 519, so both codes share
  // one set of limits. If 194 is not available, nothing is changed.
  Parameter_info info{};
  if (call_slot<int32_t>(o, kIsAvail, int32_t{194}, &info) == 0) return 0;
  double v = value;
  int32_t result = 1;
  if (v < info.minimum) {
    v = info.minimum;
    result = 2;
  } else if (v > info.maximum) {
    v = info.maximum;
    result = 2;
  } else if (info.increment > 0.0) {
    // The small 1e-9 keeps a value that already lies on a step from being pushed up by rounding
    // noise. With minimum 0 and increment 5, 12 gives 2.4 steps, rounded up to 3, so 15; 10 stays
    // 10.
    const double steps = std::ceil((v - info.minimum) / info.increment - 1e-9);
    v = info.minimum + steps * info.increment;
    // When the range is not a whole number of increments, the last step can pass the maximum. It
    // is cut back here, and the result stays 1 because the request itself was in range.
    if (v > info.maximum) v = info.maximum;
  }
  KX133_params_fields& q = Params(o);
  q.custom_compensation = v;
  // Code 519 also switches the shutter to type 6. Code 194 just stores the value, which reaches
  // the active compensation at once only if type 6 is already selected.
  if (code == 519) o->shutter_type = 6;
  if (o->shutter_type == 6) {
    o->shutter_compensation = v;
    o->Hw_update_mask |= kKX133HwCompensation;
  }
  return result;
}

// The clock byte of parameters 50 and 51: 1 to 16, as described.
int32_t Set_clock_byte(O* o, int32_t* cell, int32_t value) {
  // An out-of-range value gives 2 and leaves the cell and the update mask untouched.
  if (value < kKX133ClockByteMin || value > kKX133ClockByteMax) return 2;
  // The comparison must come before the store, since it decides whether the hardware needs an
  // update.
  if (*cell != value) o->Hw_update_mask |= kKX133HwClockChanged;
  *cell = value;
  return 1;
}

// The clock count of parameters 151 and 152 (low byte).
void Set_clock_count(O* o, int32_t* cell, int32_t value) {
  // Values wrap to a byte instead of being refused: 256 becomes 0 and -1 becomes 255. The
  // comparison uses the masked value, so 257 over a stored 1 counts as no change.
  const int32_t v = value & 0xFF;
  if (*cell != v) o->Hw_update_mask |= kKX133HwCountChanged;
  *cell = v;
}

// The aux-port register write: six writes of index and value nibbles.
void Aux_register_write(O* o, int32_t index, int32_t value) { Write_aux_nibbles_KX133(o, index, value); }

int32_t Set_analog_level(O* o, int32_t value) {
  KX133_params_fields& q = Params(o);
  KX133_headinfo_fields& h = Head(o);
  // Without analog board 1, and on a sensor type other than 28, the level is forced to 0 and the
  // call still succeeds; nothing is sent to the head.
  if (q.analog_board_word != 1 && o->sensor_type != 28) {
    h.analog_level = 0;
    return 1;
  }
  // Out-of-range levels are clamped without a special result: -5 is stored as 0 and 300 as 255,
  // and both answer 1. The clamped level is the one written.
  h.analog_level = value < 0 ? 0 : value > 255 ? 255 : value;
  Register48_bracket bracket(o);
  if (Physical_port* port = Port(o)) Write_preamp_i2c_88_KX133(h.analog_level, 0, port);
  return 1;
}

int32_t Set_analog_board_mode(O* o, int32_t value) {
  KX133_params_fields& q = Params(o);
  KX133_headinfo_fields& h = Head(o);
  // With another board, mode 0 is stored and success is reported, whatever value was asked for.
  // The range test below therefore applies to board 1 only.
  if (q.analog_board_word != 1) {
    h.analog_board_mode = 0;
    return 1;
  }
  if (value < 0 || value > 2) return 2;
  const int32_t old = h.analog_board_mode;
  h.analog_board_mode = value;
  // The spectroscopy settings are switched only when mode 1 is entered or left, and only in
  // special mode 1. Going from 0 to 2 switches nothing, 0 to 1 passes 1, and 1 to 2 passes 0. The
  // old mode has to be saved before the store for this test.
  if ((old == 1) != (value == 1) && h.special_mode == 1) Switch_spectroscopy_settings_KX133(o, value == 1 ? 1 : 0);
  Register48_bracket bracket(o);
  if (Physical_port* port = Port(o)) {
    // The flag is sent along with the mode, so a flag stored earlier by parameter 233 is kept when
    // the mode changes.
    Write_analog_board_40_KX133(value, h.analog_flag, 0, port);
    Write_analog_board_42_KX133(value, port);
  }
  return 1;
}

// Changes the flag on the board in steps, and only if it really differs. The call blocks for at
// least 50 ms when a port is present, with register 48 held in state 1 for the whole sequence.
int32_t Set_analog_flag(O* o, int32_t value) {
  KX133_params_fields& q = Params(o);
  KX133_headinfo_fields& h = Head(o);
  const int32_t flag = value != 0 ? 1 : 0;
  if (q.analog_board_word == 1 && flag != h.analog_flag) {
    Register48_bracket bracket(o);
    if (Physical_port* port = Port(o)) {
      // The flag is changed while the board is in mode 0: first mode 0 with the old flag, then
      // after the pause mode 0 with the new flag, and last the stored mode with the new flag. The
      // stored flag must still be the old one for the first write.
      Write_analog_board_40_KX133(0, h.analog_flag, 0, port);
      os::sleep_ms(50);
      Write_analog_board_40_KX133(0, flag, 0, port);
      Write_analog_board_40_KX133(h.analog_board_mode, flag, 0, port);
    }
  }
  // Stored even when no board or port took the change, so a later mode write will send it.
  h.analog_flag = flag;
  return 1;
}

// Parameter 236: the head's NVRAM information, or the defaults of the type.
int32_t Read_head_information(O* o) {
  KX133_private_block* p = KX133_private(o);
  KX133_params_fields& q = p->params;
  int32_t a = 0, option_bits = 0, sensor = 0, layout = 0, timing = 0, mode = 0, error = 0;
  // A result other than 0 means the head was read. Both ways out of this function answer 1, so the
  // caller cannot tell read values from defaults.
  if (Read_head_nvram_info_KX133(o, &a, &option_bits, &sensor, &layout, &timing, &mode, 0, &error) != 0) {
    // The read flag is the head's first item; the layout kind is its analog board.
    q.head_option_bits = (q.head_option_bits | option_bits) & 0xFFFF;
    // Option bits are added to those already known, not replaced. The flag becomes 1 if bit 0x10
    // is among them or if the first item is not 0; with bits 0x01 and a first item of 0 it becomes
    // 0.
    q.flag75 = (q.head_option_bits & 0x10) != 0 ? 1 : (a != 0 ? 1 : 0);
    q.analog_board_word = layout & 0xFFFF;
    p->preamp_model = sensor;
    return 1;
  }
  // The fallback sets just the preamp model and the board word; option bits and flag 75 keep their
  // values. None of the default board words is 1, so parameters 217 and 233 then treat the analog
  // board as absent.
  switch (o->controller_type) {
    case kTypeKX133_5MHz: p->preamp_model = 378, q.analog_board_word = 6; break;
    case kTypeKX133_2MHz: p->preamp_model = 555, q.analog_board_word = 6; break;
    case kTypeNelto: p->preamp_model = 624, q.analog_board_word = 5; break;
    default: p->preamp_model = 227, q.analog_board_word = 0; break;
  }
  return 1;
}

// The output-port code of parameter 122.
int32_t Set_output_port_code(O* o, int32_t value) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  KX133_params_fields& q = p->params;
  // An unchanged code ends here, so it raises no update bit, copies nothing and does not evaluate
  // the amplifier again, even if the special mode or board mode has changed since.
  if (value == h.output_port_code) return 1;
  bool amplifier = false;
  if (value == 26) amplifier = true;
  // Code 26 uses the output amplifier unconditionally. Code 22 needs special mode 1 with board
  // mode 1, code 21 needs the alternate output as well, and codes 29 and 30 need preamp model 583
  // in sensor mode 8.
  if (value == 22 && h.special_mode == 1 && h.analog_board_mode == 1) amplifier = true;
  if (value == 21 && h.special_mode == 1 && h.analog_board_mode == 1 && q.alternate_output != 0) amplifier = true;
  if ((value == 29 || value == 30) && p->preamp_model == 583 && o->sensorMode == 8) amplifier = true;
  q.output_amplifier = amplifier ? 1 : 0;
  // Using the amplifier forces port selection 1. Turning it off leaves the selection as it is.
  if (amplifier) h.output_port_selection = 1;
  // The code must be stored before the next line, because the readout code is derived from the
  // stored one. The update bit is then raised without comparing readout codes, unlike in
  // Update_readout_code.
  h.output_port_code = value;
  h.readout_code = Get_readout_code_KX133(o);
  o->Readout_update_mask |= kKX133ReadoutCodeChanged;
  Copy_when_not_user_owned(o, 122);
  return 1;
}

// Parameters 545 and 546: a time in nanoseconds becomes a clock count. The
// count is taken only when it is finite and within the counts of parameters
// 151 and 152 (1 to 16); otherwise the value is refused.
int32_t Set_count_from_time(O* o, int32_t* cell, double count) {
  // The tests come before the conversion because casting a double that does not fit an int is
  // undefined. The callers have already added 0.5, so the cast rounds to the nearest count: 5.5
  // becomes 5.
  if (!std::isfinite(count) || count < 1.0 || count > 16.0) return 2;
  Set_clock_count(o, cell, static_cast<int32_t>(count));
  return 1;
}

// Codes 180 to 185 go to the diagnostic module before either 32-bit switch is entered.
bool Diag_code(int32_t code) { return code >= 180 && code <= 185; }

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

bool Truncate_to_int32_KX133(double value, int32_t* out) {
  // The bounds are one past the int32 limits and exclusive because the cast drops the fraction:
  // 2147483647.9 still fits as 2147483647. NaN and infinity fail first, and on failure the output
  // is not written.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The row time is a double kept as two 32-bit halves. A value that is not finite is returned as 0,
// which makes the setter of parameter 546 refuse and its getter answer 0.
double Row_time_KX133(Controller_object* o) {
  const KX133_private_block* p = KX133_private(o);
  // The low half goes first, which is how a little-endian machine lays out a double. memcpy joins
  // the halves without breaking the aliasing rules.
  uint32_t halves[2] = {static_cast<uint32_t>(p->timing_value_low), static_cast<uint32_t>(p->timing_value_high)};
  double value = 0.0;
  std::memcpy(&value, halves, sizeof value);
  return std::isfinite(value) ? value : 0.0;
}

double Serial_time_ns_KX133(Controller_object* o, int32_t count) {
  const KX133_private_block* p = KX133_private(o);
  // The fixed 0.2 becomes 200 ns, and the last 0.5 turns the caller's truncation into rounding.
  // With clock count 2, pixel time 0.1 and count 5: 1.0 + 0.2 gives 1200.5, read back as 1200.
  return (p->serial_clock_count * p->pixel_time * count + 0.2) * 1000.0 + 0.5;
}

// Unlike the serial time, this has no fixed offset and no scaling, so the result is in the unit of
// the row time.
double Parallel_time_KX133(Controller_object* o, int32_t count) {
  return KX133_private(o)->parallel_clock_count * Row_time_KX133(o) * count;
}

int32_t Get_readout_code_KX133(Controller_object* o) {
  const int32_t code = Readout_code_of_mode_KX133(Head(o).output_port_code);
  // A negative answer means the port code has no readout code; it is replaced by 0.
  return code < 0 ? 0 : code;
}

int32_t Set_speed_class_KX133(Controller_object* o) {
  o->adc_resolution = o->speed_word_a != 0 ? 1 : 0;
  return 1;
}

// Needs the capability flag, more than one row and more than one column, and a sensor class other
// than 3 and 4.
bool Dual_readout_capable_KX133(Controller_object* o) {
  const int32_t cls = Sensor_class_KX133(o->sensor_type);
  return o->param24_30[0] != 0 && o->sensor_rows > 1 && o->sensor_columns > 1 && cls != 3 && cls != 4;
}

// ---- 32-bit parameters ------------------------------------------------------------------------

int32_t Set_long_parameter_KX133(Controller_object* o, int32_t code, int32_t value) {
  // Result 1 means taken. Result 2 means the code is handled here but the value was refused or,
  // for 194 and 519, clamped. Codes passed on to a slot return whatever that slot answers.
  KX133_private_block* p = KX133_private(o);
  KX133_params_fields& q = p->params;
  KX133_headinfo_fields& h = p->head;
  KX133_program_fields& g = p->program;
  Physical_port* port = Port(o);
  if (Diag_code(code)) return Set_diag_parameter_KX133(o, code, value);
  switch (code) {
    case 13: o->param13 = value; return 1;
    case 14: o->param14 = value; return 1;
    case 15: o->param15 = value; return 1;
    case 16: o->param16 = value; return 1;
    case 41:
    case 166: {
      // The setter slot runs first, and the shift is then read back from the private block, so
      // register 60 gets the value the slot left there and not the raw argument.
      if (call_slot<int32_t>(o, kKX133SlotSetVerticalShift, value) == 0) return 0;
      int32_t shift = p->vertical_shift;
      // In sensor mode 8 with a port code other than 1, half the shift is written, rounded up: 5
      // gives 3 and 4 gives 2.
      if (o->sensorMode == 8 && h.output_port_code != 1) shift = static_cast<int32_t>(shift / 2.0 + 0.5);
      if (port != nullptr) Write_register_60(port, static_cast<uint32_t>(shift));
      return 1;
    }
    case 42: o->timing_count_b = value & 0xFF; return 1;
    case 45: o->timing_count_d = value & 0xFF; return 1;
    case 48: p->fast_mode = value; return 1;
    case 50: return Set_clock_byte(o, &p->parallel_clock_count, value);
    case 51: return Set_clock_byte(o, &p->serial_clock_count, value);
    case 52: q.geometry52 = value; return 1;
    case 59:
      if (o->custom_geometry == 0) return 0;
      o->param59 = value;
      return 1;
    case 53: case 54: case 55: case 56: case 57: case 58: {
      // Parameter 87 must have switched custom geometry on first; the same gate guards 59 and 330.
      if (o->custom_geometry == 0) return 0;
      // The order of this table is the parameter order from 53 to 58, since code - 53 is the
      // index. Code 55, for example, picks the row pre-dummy word.
      static const int kWords[] = {kWColPreDummy, kWColPostDummy, kWRowPreDummy, kWRowPostDummy, kWSensorRows,
                                   kWSensorColumns};
      set_word(o, kWords[code - 53], value);
      return 1;
    }
    case 60: o->param60 = value; return 1;
    case 61: o->param61 = value; return 1;
    case 66:
      // The mode is stored inverted, 0 as 1 and 1 as 0, and the getter inverts it back.
      if (value == 0) q.register48_mode = 1;
      else if (value == 1) q.register48_mode = 0;
      else return 0;
      return 1;
    case 70:
      if (port != nullptr) Write_register(port, 6, value != 0 ? 1 : 0);
      return 1;
    case 75: q.flag75 = value != 0 ? 1 : 0; return 1;
    case 82:
      // An option of -1 means it has not been probed yet. The probe must come before the next
      // line, which relies on the enabled flag.
      if (p->speed_option == -1) call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, int32_t{1});
      if (p->speed_option_enabled == 0) return 0;
      // The raw value is kept for reading back, while the option in use becomes 9 for a value
      // other than 0 and 1 for 0.
      p->speed_option_9 = value;
      p->speed_option = value != 0 ? 9 : 1;
      return 1;
    case 87: o->custom_geometry = value; return 1;
    case 88: o->param88 = value; return 1;
    case 89:
      if (value < 0 || value > 5) return 2;
      o->controller_version = value;
      return 1;
    case 91: return call_slot<int32_t>(o, kWrite_aux_port, value);
    case 93: return value == 2816 ? Set_speed_class_KX133(o) : 2;
    case 94: {
      // Code 94 has two meanings: the gain path where parameter 220 is available, otherwise the
      // speed option. The getter makes the same choice, so change both together.
      Parameter_info info{};
      if (call_slot<int32_t>(o, kIsAvail, int32_t{220}, &info) != 0) {
        q.gain_path = value;
        return 1;
      }
      if (p->speed_option == -1) call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, int32_t{1});
      if (p->speed_option_enabled == 0) return 0;
      return call_slot<int32_t>(o, kKX133SlotSetSpeedOption, value);
    }
    case 95: return call_slot<int32_t>(o, kSet_controller_speed, value);
    case 96: return call_slot<int32_t>(o, kSet_controller_ad_converter, value);
    case 98: return call_slot<int32_t>(o, kSet_parameter_98, value);
    case 106: return call_slot<int32_t>(o, kKX133SlotSetShutterControl, value);
    case 111:
      // The gain setter stores the analog gain; a refused gain keeps the old one.
      return call_slot<int32_t>(o, kKX133SlotSetGain, value);
    case 112:
      // The head's register-82 code; with a mailbox the code also goes there.
      return call_slot<int32_t>(o, kSet_head_register_82_code, value);
    case 113:
      // Kind, subkind and speed are always selected as a set. Codes 113 to 117 each replace one of
      // them and pass the other two as they stand.
      return call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, p->readout_timing_kind,
                                p->readout_timing_subkind, value);
    case 114:
    case 115:
      return call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, p->readout_timing_kind, value,
                                p->readout_timing_speed);
    case 116:
    case 117:
      return call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, value, p->readout_timing_subkind,
                                p->readout_timing_speed);
    case 169:
    case 170:
    case 171: {
      // Works on copies, so the stored timing is not altered here if the slot refuses the
      // combination.
      int32_t kind = p->readout_timing_kind, sub = p->readout_timing_subkind, speed = p->readout_timing_speed;
      (code == 169 ? kind : code == 170 ? sub : speed) = value;
      return call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, kind, sub, speed);
    }
    case 119:
      h.output_port_selection = value;
      Update_readout_code(o);
      Copy_when_not_user_owned(o, 119);
      return 1;
    case 121:
    case 540:
      h.two_port_flag = value;
      Update_readout_code(o);
      Copy_when_not_user_owned(o, code);
      return 1;
    case 122: return Set_output_port_code(o, value);
    // Only the value 1 sets this word; 5 is stored as 0, unlike flag 75, where any value other
    // than 0 counts as set.
    case 125: set_word(o, kWParam125, value == 1 ? 1 : 0); return 1;
    case 126: o->param126 = value; return 1;
    case 151: Set_clock_count(o, &o->timing_count_e, value); return 1;
    case 152: Set_clock_count(o, &o->timing_count_f, value); return 1;
    case 175: {
      // The controller check runs first and its answer is what the caller gets. The converter is
      // then chosen whether or not the check succeeded: 8 if the speed word is not 0, otherwise 9.
      const int32_t checked = call_slot<int32_t>(o, kCheck_controller);
      if (o->speed_word_a != 0) Set_controller_ad_converter_KX133(o, 8);
      else Set_controller_ad_converter_KX133(o, 9);
      return checked;
    }
    case 194:
    case 519: return Set_custom_compensation(o, code, value);
    case 199: q.word199 = value; return 1;
    case 215: q.analog_board_word = value & 0xFFFF; return 1;
    case 216: return Set_analog_level(o, value);
    case 217: return Set_analog_board_mode(o, value);
    case 219:
    case 228:
    case 247: return Set_amplifier(o, code, value);
    case 220: q.gain_path = value; return 1;
    case 221:
      q.head_option_bits = value & 0xFFFF;
      // Bit 0x10 can set flag 75 but its absence does not clear it: writing 0x10 and then 0 leaves
      // the flag at 1. Parameter 75 can clear it.
      if ((value & 0x10) != 0) q.flag75 = 1;
      return 1;
    case 223: case 224: case 225: case 226: case 227: case 229:
      // Codes 223 to 227 use entries 0 to 4 and code 229 uses entry 6. Entry 5 is skipped because
      // 228 is the amplifier output.
      q.preamp_setting[code - 223] = static_cast<uint8_t>(value);
      return 1;
    case 231:
    case 232: {
      Register48_bracket bracket(o);
      // Writes the value straight to the device: it is not clamped, and the level that parameter
      // 216 reports does not change.
      if (port != nullptr) Write_preamp_i2c_88_KX133(value, code == 231 ? 0 : 1, port);
      return 1;
    }
    case 233: return Set_analog_flag(o, value);
    case 234: return call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr));
    case 235: p->preamp_model = value; return 1;
    case 236: return Read_head_information(o);
    case 244:
      // A value of 0 does nothing and succeeds. Otherwise the current mode and flag are written
      // again, this time with the third argument set.
      if (value != 0) {
        Register48_bracket bracket(o);
        if (port != nullptr) Write_analog_board_40_KX133(h.analog_board_mode, h.analog_flag, 1, port);
      }
      return 1;
    case 246: q.byte246 = static_cast<uint8_t>(value); return 1;
    case 248: Aux_register_write(o, 7, value); return 1;
    case 249: Aux_register_write(o, 9, value); return 1;
    case 252: Aux_register_write(o, 8, value); return 1;
    case 251:
      // The value is sent as five nibbles, lowest first, to indexes 0 to 4, and index 5 then gets
      // 0. For 0x12345, index 0 gets 5 and index 4 gets 1.
      for (int32_t i = 0; i < 5; ++i) Aux_register_write(o, i, (value >> (4 * i)) & 15);
      Aux_register_write(o, 5, 0);
      return 1;
    case 253:
      // Stored as a single bit: 3 becomes mask 4, and the getter turns 4 back into 3. A value
      // outside 1 to 8 leaves the mask alone and still answers 1.
      if (value >= 1 && value <= 8) q.option_mask = static_cast<uint8_t>(1u << (value - 1));
      return 1;
    case 254: return call_slot<int32_t>(o, kSet_readout_scheme, value < 1 ? int32_t{0} : int32_t{4});
    case 255:
    case 256:
      if (o->sensorMode != 2 || o->readout_scheme != 4) return 0;
      (code == 255 ? q.kinetics_first : q.kinetics_second) = value;
      return 1;
    case 257: {
      if (o->sensorMode != 2 || o->readout_scheme != 4) return 0;
      int32_t item = 0;
      // The value is an index into the choices of parameter 255. The choice is looked up first, so
      // a bad index gives 2 and changes neither field.
      if (call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, value, &item) == 0) return 2;
      q.loop_selection = value;
      q.kinetics_first = item;
      return 1;
    }
    case 258: return call_slot<int32_t>(o, kSet_readout_scheme, value);
    case 263: {
      Register48_bracket bracket(o);
      if (port != nullptr) Write_preamp_register_KX133(5, static_cast<uint32_t>(value), port);
      return 1;
    }
    case 269: q.path_2mhz = static_cast<uint8_t>(value); return 1;
    case 271: q.half271 = static_cast<int16_t>(value); return 1;
    case 272:
    case 273: q.amp_available[code - 272] = static_cast<uint8_t>(value); return 1;
    case 279:
      if (h.special_mode == 0) return 0;
      q.output_amplifier = value;
      return 1;
    case 281:
      if (value >= 0 && value <= 2) h.special_mode = value;
      return 1;
    case 282: h.short_exposure_allowed = static_cast<uint8_t>(value); return 1;
    case 293: q.byte293 = static_cast<uint8_t>(value); return 1;
    case 295: {
      if (port == nullptr) return 1;
      int32_t back = 0;
      // The value read from register 64 is not used further; only bit 0x80 of the parameter goes
      // into the control word, next to the stored settings.
      Read_register_64(&back, port);
      Write_control_word_KX133(p->mailbox, 0, 0, p->fast_mode, (value & 0x80) != 0 ? 1 : 0, p->dual_readout == 0,
                               p->split_byte, p->control_option1, p->control_option2, nullptr, port);
      return 1;
    }
    case 300:
      if (o->controller_version < 5) return 0;
      q.output_select = static_cast<uint8_t>(value);
      return 1;
    // The value is ignored; any write clears the override.
    case 303: g.exposure_override = 0; return 1;
    case 304: q.word304 = value; return 1;
    case 306: q.half306 = static_cast<int16_t>(value); return 1;
    case 317: {
      // A byte of 0 closes codes 317 to 319. Since the value is stored after this test, writing 0
      // here makes later calls to all three be declined.
      if (q.preamp_word_byte == 0) return 0;
      q.preamp_word_byte = static_cast<uint8_t>(value);
      // The word is assembled from settings made earlier through other parameters (223 to 227,
      // 229, the gain path and the amplifier choice), so set those first. The value passed in is
      // stored but is not part of the word.
      Preamp_settings s{};
      s.first = q.preamp_setting[0];
      s.speed = o->sensorMode & 0xFF;
      s.flags[0] = q.preamp_setting[1];
      s.flags[1] = q.preamp_setting[2];
      s.flags[2] = q.preamp_setting[3];
      s.flags[3] = q.preamp_setting[4];
      s.gain_path = q.gain_path;
      s.output = q.amp_output;
      s.channel = q.amp_channel;
      s.next = q.preamp_setting[6];
      if (port != nullptr) Write_preamp_word_KX133(s, port);
      return 1;
    }
    case 318:
    case 319:
      if (q.preamp_word_byte == 0) return 0;
      if (value < 0 || value > 4095) return 2;
      q.preamp_offset = value;
      // Both codes store the offset, but only 319 also sends it to the head, in preamp register 4.
      if (code == 319) {
        Register48_bracket bracket(o);
        if (port != nullptr) Write_preamp_register_KX133(4, static_cast<uint32_t>(value), port);
      }
      return 1;
    case 326:
      switch (o->sensor_type) {
        case 94: case 27: case 102: case 104:
          q.exposure_program = static_cast<uint8_t>(value);
          return 1;
        default: return 2;
      }
    case 328: q.word328 = value; return 1;
    case 330:
      if (o->custom_geometry == 0) return 0;
      q.preamp_clock_flag = static_cast<uint8_t>(value);
      return 1;
    case 512: {
      int32_t item = 0;
      // The value is a position counted from 1 in the list of parameter 94: 3 looks up entry 2.
      // The entry found is then set through the ordinary setter, so the rules of parameter 94
      // apply.
      if (value < 1) return 2;
      if (call_slot<int32_t>(o, kGetEnumParam, int32_t{94}, value - 1, &item) == 0) return 2;
      return call_slot<int32_t>(o, kSetLongParam, int32_t{94}, item);
    }
    // The temperature comes in hundredths: -2550 asks for -25.5.
    case 526: return call_slot<int32_t>(o, kSet_temperature, value / 100.0) != 0 ? 1 : 2;
    case 536: q.word536 = value; return 1;
    case 545: {
      const double per_count = p->serial_clock_count * p->pixel_time;
      // Written as a negated comparison so that NaN is refused too, along with the 0 that would
      // divide by zero.
      if (!(per_count > 0.0)) return 2;
      // Reverses Serial_time_ns_KX133. With clock count 2 and pixel time 0.1, 1200 gives 1000 /
      // 0.2 / 1000 + 0.5 = 5.5, so count 5. A time of 200 leaves 0.5 and is refused.
      return Set_count_from_time(o, &o->timing_count_e, (value - 200.0) / per_count / 1000.0 + 0.5);
    }
    case 546: {
      const double per_count = p->parallel_clock_count * Row_time_KX133(o);
      if (!(per_count > 0.0)) return 2;
      return Set_count_from_time(o, &o->timing_count_f, value / per_count + 0.5);
    }
    default: return 0;
  }
}

int32_t Get_long_parameter_KX133(Controller_object* o, int32_t code, int32_t* out) {
  // When 0 is returned the output is normally untouched, but codes 255 to 257, 300 and 326 clear
  // it when their precondition fails.
  if (out == nullptr) return 0;
  KX133_private_block* p = KX133_private(o);
  KX133_params_fields& q = p->params;
  KX133_headinfo_fields& h = p->head;
  if (Diag_code(code)) return Get_diag_parameter_KX133(o, code, out);
  int32_t v = 0;
  switch (code) {
    case 13: v = o->param13; break;
    case 14: v = o->param14; break;
    case 15: v = o->param15; break;
    case 16: v = o->param16; break;
    case 41:
    case 166: v = call_slot<int32_t>(o, kKX133SlotGetVerticalShift); break;
    case 42: v = o->timing_count_b; break;
    case 45: v = o->timing_count_d; break;
    case 48: v = p->fast_mode; break;
    case 50: v = p->parallel_clock_count; break;
    case 51: v = p->serial_clock_count; break;
    case 52: v = q.geometry52; break;
    case 53: v = o->col_predummy; break;
    case 54: v = o->col_postdummy; break;
    case 55: v = o->row_predummy; break;
    case 56: v = o->row_postdummy; break;
    case 57: v = o->sensor_rows; break;
    case 58: v = o->sensor_columns; break;
    case 59: v = o->param59; break;
    case 60: v = o->param60; break;
    case 61: v = o->param61; break;
    case 66: v = q.register48_mode == 0 ? 1 : 0; break;
    case 75: v = q.flag75; break;
    case 82: v = p->speed_option_9; break;
    case 87: v = o->custom_geometry; break;
    case 88: v = o->param88; break;
    case 91: v = call_slot<int32_t>(o, kRead_aux_port) & 0xFF; break;
    case 94: {
      Parameter_info info{};
      if (call_slot<int32_t>(o, kIsAvail, int32_t{220}, &info) != 0) v = q.gain_path;
      else v = p->speed_option_enabled != 0 ? call_slot<int32_t>(o, kKX133SlotGetSpeedOption) : 0;
      break;
    }
    case 95: v = o->controller_speed; break;
    // Gives back the same numbers that the converter setter takes, 8 for fast and 9 for slow;
    // another kind reads as 0.
    case 96: v = p->converter_kind == kConverterKindFast ? 8 : p->converter_kind == kConverterKindSlow ? 9 : 0; break;
    case 98: v = call_slot<int32_t>(o, kGet_parameter_98); break;
    case 106: v = p->shutter_control; break;
    case 169: v = p->readout_timing_kind; break;
    case 170: v = p->readout_timing_subkind; break;
    case 171: v = p->readout_timing_speed; break;
    case 119: v = h.output_port_selection; break;
    case 121:
    case 540: v = h.two_port_flag; break;
    case 122: v = h.output_port_code; break;
    case 125: v = get_word(o, kWParam125); break;
    case 126: v = o->param126; break;
    case 151: v = o->timing_count_e; break;
    case 152: v = o->timing_count_f; break;
    case 194:
    case 519:
      // The setting is kept as a double, so its fraction is dropped here; a value that does not
      // fit gives 0.
      if (!Truncate_to_int32_KX133(q.custom_compensation, &v)) return 0;
      break;
    case 196: v = p->fast_mode != 0 ? 2 : 1; break;
    case 199: v = q.word199; break;
    case 202: v = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p->comm)); break;
    case 215: v = q.analog_board_word; break;
    case 216: v = h.analog_level; break;
    case 217: v = h.analog_board_mode; break;
    case 218: v = Get_head_kind_class_KX133(o); break;
    case 219: v = q.amp_channel; break;
    case 228: v = q.amp_output; break;
    case 247: v = q.amp_selection; break;
    case 220: v = q.gain_path; break;
    case 221: v = q.head_option_bits; break;
    case 223: case 224: case 225: case 226: case 227: case 229: v = q.preamp_setting[code - 223]; break;
    case 233: v = h.analog_flag; break;
    case 235: v = p->preamp_model; break;
    case 242:
    case 243: {
      // Reading the board needs the bracket as well. Without a port the value is -1, but the call
      // still answers 1.
      Register48_bracket bracket(o);
      Physical_port* port = Port(o);
      if (port == nullptr) v = -1;
      else v = code == 242 ? Read_analog_board_40_KX133(port) : Read_analog_board_42_KX133(port);
      break;
    }
    case 246: v = q.byte246; break;
    case 253: {
      v = 0;
      // Looks for an exact single-bit match, so a mask of 0 or one with several bits set reads as
      // 0.
      for (int32_t bit = 0; bit < 8; ++bit)
        if (q.option_mask == (1u << bit)) v = bit + 1;
      break;
    }
    case 254: v = o->readout_scheme == 4 ? 1 : 0; break;
    case 255:
    case 256:
    case 257:
      if (o->sensorMode != 2 || o->readout_scheme != 4) {
        *out = 0;
        return 0;
      }
      v = code == 255 ? q.kinetics_first : code == 256 ? q.kinetics_second : q.loop_selection;
      break;
    case 258: v = o->readout_scheme; break;
    case 269: v = q.path_2mhz; break;
    case 271: v = q.half271; break;
    case 272:
    case 273: v = q.amp_available[code - 272]; break;
    case 279: v = q.output_amplifier; break;
    case 281: v = h.special_mode; break;
    case 282: v = h.short_exposure_allowed; break;
    case 293: v = q.byte293; break;
    case 300:
      if (o->controller_version < 5) {
        *out = 0;
        return 0;
      }
      v = q.output_select;
      break;
    case 301: v = call_slot<int32_t>(o, kGet_temperature_locked) == 0 ? 1 : 0; break;
    case 302:
      // Answers 1 for the listed sensor types and declines the rest. The list is not the one used
      // for parameter 326, which has 102 but not 68 or 71.
      switch (o->sensor_type) {
        case 68: case 71: case 94: case 27: case 104: v = 1; break;
        default: return 0;
      }
      break;
    case 304: v = q.word304; break;
    case 306: v = q.half306; break;
    case 317:
      if (q.preamp_word_byte == 0) return 0;
      v = q.preamp_word_byte;
      break;
    case 318:
    case 319:
      if (q.preamp_word_byte == 0) return 0;
      v = q.preamp_offset;
      break;
    case 326:
      switch (o->sensor_type) {
        case 94: case 27: case 102: case 104: v = q.exposure_program; break;
        default: *out = 0; return 0;
      }
      break;
    case 328: v = q.word328; break;
    case 330: v = q.preamp_clock_flag; break;
    case 353: v = 1; break;
    case 512: {
      int32_t current = 0, item = 0;
      if (call_slot<int32_t>(o, kGetLongParam, int32_t{94}, &current) == 0) return 0;
      v = 0;
      // Finds the position, counted from 1, of the current value of parameter 94. The search ends
      // at the first index the list refuses or after 16 entries, and 0 means no match.
      for (int32_t i = 0; i < 16 && call_slot<int32_t>(o, kGetEnumParam, int32_t{94}, i, &item) != 0; ++i)
        if (item == current) {
          v = i + 1;
          break;
        }
      break;
    }
    case 525:
      // Hundredths again, as in parameter 526. The checked conversion also turns a reading that is
      // not finite into result 0.
      if (!Truncate_to_int32_KX133(call_slot<double>(o, kRead_temperature) * 100.0, &v)) return 0;
      break;
    case 536: v = q.word536; break;
    case 545:
      if (!Truncate_to_int32_KX133(Serial_time_ns_KX133(o, o->timing_count_e), &v)) return 0;
      break;
    case 546:
      if (!Truncate_to_int32_KX133(Parallel_time_KX133(o, o->timing_count_f), &v)) return 0;
      break;
    default: return 0;
  }
  *out = v;
  return 1;
}

// ---- 64-bit parameters ------------------------------------------------------------------------

int32_t Set_double_parameter_KX133(Controller_object* o, int32_t code, double value) {
  switch (code) {
    case 62: case 63: case 64: case 65: o->chip_times[code - 62] = value; return 1;
    case 76: case 77: case 78: case 79: case 80: return Set_preset_time_KX133(o, code, value) ? 1 : 0;
    // A refused temperature gives 0 here, where the 32-bit parameter 526 gives 2.
    case 139: return call_slot<int32_t>(o, kSet_temperature, value) != 0 ? 1 : 0;
    default: return 0;
  }
}

int32_t Get_double_parameter_KX133(Controller_object* o, int32_t code, double* out) {
  if (out == nullptr) return 0;
  KX133_private_block* p = KX133_private(o);
  switch (code) {
    case 43: {
      const double t = call_slot<double>(o, kKX133SlotPixelTime);
      // Refuses a negative time, and also NaN, which a plain test for less than 0 would let
      // through.
      if (!(t >= 0.0)) return 0;
      *out = t;
      return 1;
    }
    case 62: case 63: case 64: case 65: *out = o->chip_times[code - 62]; return 1;
    case 76: case 77: case 78: case 79: case 80: return Get_preset_time_KX133(o, code, out) ? 1 : 0;
    case 139: *out = call_slot<double>(o, kGet_temperature_setpoint); return 1;
    case 179: *out = p->program.total_time; return 1;
    // In shutter mode 1 the compensation is reported divided by a thousand, so 250 reads as 0.25;
    // otherwise it is reported as stored.
    case 266:
      *out = p->params.shutter_mode == 1 ? o->shutter_compensation * 0.001 : o->shutter_compensation;
      return 1;
    // The same time as parameter 545, before the scaling to nanoseconds and without the rounding
    // half: 1.2 where 545 reads 1200.
    case 329:
      *out = p->serial_clock_count * p->pixel_time * o->timing_count_e + 0.2;
      return 1;
    default: return 0;
  }
}

// Setters and getters are installed together, but they do not cover the same codes. Codes 70, 89
// and 93, for instance, can be set here yet are declined by the getter.
void Install_methods_KX133_params(Controller_object* o) {
  set_slot(o, kSet_long_parameter, &Set_long_parameter_KX133);
  set_slot(o, kGet_long_parameter, &Get_long_parameter_KX133);
  set_slot(o, kSet_double_parameter, &Set_double_parameter_KX133);
  set_slot(o, kGet_double_parameter, &Get_double_parameter_KX133);
}
