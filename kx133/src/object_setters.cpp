// The KX133 family's own setters and getters of the object's settings. A
// rejected value leaves the setting as it was, writes 8 over the status word
// and answers 0.
#include <cmath>
#include <limits>

#include "core/generic.h"
#include "generic_internal.h"
#include "core/lifecycle.h"
#include "core/regions.h"
#include "core/registers.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"

namespace {

using O = Controller_object;

// Answering 0 from here lets a setter refuse a value in a single return statement, before it has
// changed anything.
int32_t Reject(O* o) {
  o->status = kObjStatusInvalidValue;
  return 0;
}

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

// The register-80 word the family keeps: gain, dual readout, speed option 9
// and the fast converter.
uint32_t Register_80_settings(O* o) {
  // The gain takes bits 0 to 2 and each flag has a bit of its own. Gain 3 with dual readout and
  // the fast converter, without speed option 9, gives 0x03 | 0x10 | 0x80 = 0x93.
  KX133_private_block* p = KX133_private(o);
  uint32_t word = static_cast<uint32_t>(p->gain) & 7u;
  if (p->dual_readout != 0) word |= 0x10;
  if (p->speed_option_9 != 0) word |= 0x40;
  if (p->converter_kind == kConverterKindFast) word |= 0x80;
  return word;
}

// The register holds several settings, so the whole word is built again for each change. The
// mailbox copy is updated even without a port.
void Store_register_80(O* o) {
  const uint32_t word = Register_80_settings(o);
  KX133_private_block* p = KX133_private(o);
  if (p->mailbox != nullptr) p->mailbox->saved_word80 = static_cast<int32_t>(word);
  if (Physical_port* port = Port(o)) Write_register(port, kRegSpeedGain, word);
}

}  // namespace

// The family adds its lower bound and leaves the rest of the work to the generic setter.
int32_t Set_sequentials_KX133(O* o, int32_t count) {
  if (count < 1) return Reject(o);
  return Set_sequentials_Generic(o, count);
}

int32_t Set_timing_mode_KX133(O* o, int32_t mode) {
  if (mode < 1 || mode > 3) return Reject(o);
  return Set_timing_mode_Generic(o, mode);
}

// Unlike Set_timing_mode_KX133, this also keeps the mode in the private block as the online
// timing.
int32_t Set_timing_mode_online_KX133(O* o, int32_t mode) {
  if (mode < 1 || mode > 3) return Reject(o);
  KX133_private(o)->timing_online = mode;
  return Set_timing_mode_Generic(o, mode);
}

int32_t Set_ContSetup_sensorMode_KX133(O* o, int32_t mode) {
  if (mode < 0) return Reject(o);
  return Set_ContSetup_sensorMode_Generic(o, mode);
}

int32_t Set_exposuretime_KX133(O* o, double time) {
  // The negated comparison also refuses NaN, which a test for time < 0.0 would let through.
  if (!(time >= 0.0)) return Reject(o);
  if (Set_exposuretime_Generic(o, time) == 0) return 0;
  // The short-exposure decision compares the new setting with the readout time, so it is out of
  // date after each accepted change until it is made again.
  Use_short_exposure_KX133(o);
  return 1;
}
double Get_exposuretime_setting_KX133(O* o) { return Get_exposuretime_setting_Generic(o); }
double Get_exposuretime_KX133(O* o) { return Get_exposuretime_Generic(o); }

// While running, the new time goes to the exposure timer at once, as the
// programming writes it (the programmed exposure and its resolution code);
// otherwise the next programming writes it.
int32_t Set_Exposure_Online_KX133(O* o, double time) {
  if (Set_exposuretime_KX133(o, time) == 0) return 0;
  Physical_port* port = Port(o);
  if (port == nullptr || (o->status & static_cast<int32_t>(kObjStatusRunning)) == 0) return 1;
  return Write_exposure_timer(KX133_private(o)->mailbox, Get_programmed_exposure_KX133(o),
                              Get_exposure_resolution_code_KX133(o), port);
}

// Units 3 to 5 are the ones that Exposure_ms_KX133 scales by 1000 ms or more, and they get the
// coarse step. All other codes get 0.0002.
double Get_exposure_step_KX133(O* o) {
  return o->expoTUnit >= 3 && o->expoTUnit <= 5 ? 5.0 : 0.0002;
}

int32_t Set_sensor_type_KX133(O* o, int32_t chip) {
  if (Set_sensor_type_Generic(o, chip) == 0) return 0;
  // The sensor information follows from the type, so it is refreshed only once the generic setter
  // has accepted the new one.
  Refresh_sensor_info_KX133(o);
  return 1;
}

int32_t Get_image_size_y_KX133(O* o) { return Get_image_size_y_Generic(o); }
int32_t Get_image_size_x_KX133(O* o) { return Get_image_size_x_Generic(o); }

// A speed code the head supports; the converter kind follows the code.
int32_t Set_controller_speed_KX133(O* o, int32_t code) {
  const int32_t bit = Speed_code_bit_KX133(code);
  // A code is accepted when it has a bit at all and the head's mask contains that bit. With the
  // defaults, 11 is the fast code and 6 the slow one.
  if (bit == 0 || (o->speed_mask & bit) == 0) return Reject(o);
  o->controller_speed = code;
  KX133_private_block* p = KX133_private(o);
  // A supported code that matches neither speed word keeps the former converter kind. If both
  // words were equal, the fast kind would win.
  if (code == o->speed_word_a) p->converter_kind = kConverterKindFast;
  else if (code == o->speed_word_b) p->converter_kind = kConverterKindSlow;
  return 1;
}
int32_t Get_controller_speeds_KX133(O* o) { return o->speed_mask; }

// Without a port the answer is 0, which a caller cannot tell from a register that reads 0.
int32_t Get_controller_status_KX133(O* o) {
  Physical_port* port = Port(o);
  return port != nullptr ? static_cast<int32_t>(Read_register_66(port)) : 0;
}

// Converters 1 and 9 are the slow one, 2 and 8 the fast one; the speed
// follows when the head has that converter.
int32_t Set_controller_ad_converter_KX133(O* o, int32_t converter) {
  KX133_private_block* p = KX133_private(o);
  if (converter == 1 || converter == 9) {
    p->converter_kind = kConverterKindSlow;
    o->ad_converter = 1;
    // A speed word of 0 stands for a converter the head does not have. The converter choice is
    // still stored, and only the speed stays as it was.
    if (o->speed_word_b != 0) o->controller_speed = o->speed_word_b;
  } else if (converter == 2 || converter == 8) {
    p->converter_kind = kConverterKindFast;
    o->ad_converter = 2;
    if (o->speed_word_a != 0) o->controller_speed = o->speed_word_a;
  } else {
    return Reject(o);
  }
  return 1;
}

int32_t Set_shutter_type_KX133(O* o, int32_t type) {
  if (type < 1 || type > 6) return Reject(o);
  o->shutter_type = type;
  return 1;
}

int32_t Get_controller_version_KX133(O* o) { return o->controller_version; }
// The version is stored without a range check and opens features elsewhere: most NVRAM pages ask
// for 2 and the long-exposure flag for 3.
int32_t Set_controller_version_KX133(O* o, int32_t version) {
  o->controller_version = version;
  return 1;
}
int32_t Reset_controller_KX133(O*) { return 1; }

// Without a port the value is dropped, and the answer is 1 all the same.
int32_t Write_aux_port_KX133(O* o, int32_t value) {
  if (Physical_port* port = Port(o)) Write_register_2(port, static_cast<uint32_t>(value));
  return 1;
}
int32_t Read_aux_port_KX133(O* o) {
  Physical_port* port = Port(o);
  return port != nullptr ? static_cast<int32_t>(Read_register_2(port)) : 0;
}

int32_t Set_option_234_KX133(O* o, int32_t value) {
  o->slot234_word = value;
  return 1;
}
int32_t Get_option_235_KX133(O* o) { return o->slot234_word; }

// Parameters 41 and 166: the frame count of a vertical-shift series.
int32_t Set_vertical_shift_KX133(O* o, int32_t value) {
  if (value < 0) return Reject(o);
  // The count is kept in two places, and the getter reads the object's word, so both must be
  // written together.
  o->slot248_word = value;
  KX133_private(o)->vertical_shift = value;
  return 1;
}
int32_t Get_vertical_shift_KX133(O* o) { return o->slot248_word; }

int32_t Set_dual_readout_KX133(O* o, int32_t flag) {
  // Any non-zero flag is stored as 1. The register word is then rebuilt from it and sent at once
  // if a port is attached.
  KX133_private(o)->dual_readout = flag != 0 ? 1 : 0;
  Store_register_80(o);
  return 1;
}
int32_t Get_dual_readout_KX133(O* o) { return KX133_private(o)->dual_readout; }

int32_t Set_preset_address_KX133(O* o, int32_t address) {
  KX133_private(o)->preset_address = address;
  return 1;
}
int32_t Get_preset_address_KX133(O* o) { return KX133_private(o)->preset_address; }

int32_t Set_shutter_control_KX133(O* o, int32_t code) {
  if (code < 0) return Reject(o);
  KX133_private(o)->shutter_control = code;
  return 1;
}
int32_t Get_shutter_control_KX133(O* o) { return KX133_private(o)->shutter_control; }

// The mode is stored both in the private block and in the object's own word, and any value is
// accepted.
int32_t Set_run_mode_KX133(O* o, int32_t mode) {
  KX133_private(o)->run_mode = mode;
  o->slot272_word = mode;
  return 1;
}

double Get_temperature_setpoint_KX133(O* o) { return KX133_private(o)->temperature_setpoint; }

// The set point also goes to the head's temperature register.
int32_t Set_temperature_KX133(O* o, double degrees) {
  // Written as a negated range so that NaN is refused too.
  if (!(degrees >= -120.0 && degrees <= 40.0)) return Reject(o);
  KX133_private(o)->temperature_setpoint = degrees;
  if (Physical_port* port = Port(o))
    Write_register(port, kKX133TemperatureRegister, Temperature_word_KX133(degrees));
  return 1;
}

// The word counts hundredths of a degree as a signed 16-bit number: -40.0 becomes -4000, which is
// 0xF060. The limits of Set_temperature_KX133 give -12000 to 4000, well inside that range.
uint32_t Temperature_word_KX133(double degrees) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::lround(degrees * 100.0))) & 0xFFFFu;
}

// The head's measured temperature. Without a port, or when the head has no
// reading, the status word is 32 and the result is no number (NaN), never a
// value that could pass for a measurement.
double Read_temperature_KX133(O* o) {
  Physical_port* port = Port(o);
  // A missing port is given the same word as a head without a reading, so one test below handles
  // both cases.
  const uint32_t word = port != nullptr ? Read_register(port, kKX133TemperatureRegister) & 0xFFFFu
                                        : kKX133TemperatureNoReading;
  if (word == kKX133TemperatureNoReading) {
    o->status = kObjStatusFailure;
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The cast to 16 bits brings the sign back: 0xF060 is read as -4000 and gives -40.0.
  return static_cast<int16_t>(word) / 100.0;
}

int32_t Get_gain_KX133(O* o) { return KX133_private(o)->gain; }
// The limit of 7 matches the three bits that the gain has in the register-80 word. The value is
// only stored here, and Store_register_80 takes it along when it next builds that word.
int32_t Set_gain_KX133(O* o, int32_t gain) {
  if (gain < 0 || gain > 7) return Reject(o);
  KX133_private(o)->gain = gain;
  return 1;
}

int32_t Get_head_register_82_code_KX133(O* o) {
  const KX133_private_block* p = KX133_private(o);
  return p->mailbox != nullptr ? p->head_register82_code : 0;
}
// The register is written only with a port, and the code is remembered only with a mailbox record.
// The getter applies the same mailbox condition and answers 0 without one.
int32_t Set_head_register_82_code_KX133(O* o, int32_t code) {
  Head_mailbox_record* r = KX133_private(o)->mailbox;
  if (Physical_port* port = Port(o)) Set_register_82_code(r, code, port);
  if (r != nullptr) KX133_private(o)->head_register82_code = code;
  return 1;
}

// The mailbox can be resumed or suspended only through a port, so both calls answer 0 without one.
int32_t Resume_head_mailbox_KX133(O* o) {
  Physical_port* port = Port(o);
  return port != nullptr ? Resume_head_mailbox(KX133_private(o)->mailbox, port) : 0;
}
int32_t Suspend_head_mailbox_KX133(O* o) {
  Physical_port* port = Port(o);
  return port != nullptr ? Suspend_head_mailbox(KX133_private(o)->mailbox, port) : 0;
}

// The lock state is bit 0 of register 66, the same register that Get_controller_status_KX133
// answers whole.
int32_t Get_temperature_locked_KX133(O* o) {
  Physical_port* port = Port(o);
  return port != nullptr ? static_cast<int32_t>(Read_register_66(port) & 1u) : 0;
}

int32_t Get_clock_option_KX133(O* o) { return KX133_private(o)->clock_option; }
int32_t Set_clock_option_KX133(O* o, int32_t value) {
  KX133_private(o)->clock_option = value;
  return 1;
}

// Kind and sub-kind 0 to 3, speed index 0 to 9.
int32_t Select_readout_timing_KX133(O* o, int32_t kind, int32_t subkind, int32_t speed) {
  // All three values are checked before the first is stored, so a refused call leaves the earlier
  // combination complete.
  if (kind < 0 || kind > 3 || subkind < 0 || subkind > 3 || speed < 0 || speed > 9) return Reject(o);
  KX133_private_block* p = KX133_private(o);
  p->readout_timing_kind = kind;
  p->readout_timing_subkind = subkind;
  p->readout_timing_speed = speed;
  return 1;
}
