// The KX133 family's register words: the control word of register 64, the
// clock words of registers 66 and 68, register 80, the scan-memory block,
// the pre-amplifier and analog-board writes, the speed option and the switch
// into and out of the special readout settings.
#include <initializer_list>

#include "diag/diag_kx133.h"
#include "kx133/kx133.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

uint32_t Bit(bool on, uint32_t bit) { return on ? bit : 0u; }

}  // namespace

// ---- Control registers ---------------------------------------------------------------------

uint32_t Control_word_KX133(int32_t flag_a, int32_t flag_b, int32_t fast_mode, int32_t toggle, int32_t not_dual,
                            int32_t split, int32_t option1, int32_t option2) {
  return Bit(flag_a == 0, 0x01) | Bit(flag_b != 0, 0x02) | Bit(not_dual != 0, 0x04) | Bit(option2 == 2, 0x08) |
         Bit(option1 == 1, 0x10) | Bit((split & 0xFF) != 0, 0x20) | Bit(fast_mode != 0, 0x40) |
         Bit(toggle != 0, 0x80);
}

int32_t Write_control_word_KX133(Head_mailbox_record* record, int32_t flag_a, int32_t flag_b, int32_t fast_mode,
                                 int32_t toggle, int32_t not_dual, int32_t split, int32_t option1,
                                 int32_t option2, int32_t* read_back, Physical_port* port) {
  const uint32_t word = Control_word_KX133(flag_a, flag_b, fast_mode, toggle, not_dual, split, option1, option2);
  if (read_back != nullptr) *read_back = static_cast<int32_t>(Read_register_64(nullptr, port));
  Write_register(port, kRegControlStatus, word);
  if (record != nullptr) record->saved_word64 = static_cast<int32_t>(word);
  return 1;
}

uint32_t Clock_count_word_KX133(int32_t clock_byte, int32_t count) {
  return static_cast<uint32_t>(clock_byte) | (static_cast<uint32_t>(count * 16 - 16) & 0xFFu);
}

int32_t Write_register_66_KX133(int32_t clock_byte, int32_t count, Physical_port* port) {
  Write_register(port, kRegStatus, Clock_count_word_KX133(clock_byte, count));
  return 1;
}

int32_t Write_register_68_KX133(int32_t clock_byte, int32_t count, Physical_port* port) {
  Write_register(port, 68, Clock_count_word_KX133(clock_byte, count));
  return 1;
}

uint32_t Control_register_80_word_KX133(int32_t gain, int32_t dual, int32_t flag_20, int32_t speed_option_9,
                                        int32_t converter_kind, int32_t flag_100, int32_t flag_08) {
  return (static_cast<uint32_t>(gain) & 0x07u) | Bit(flag_08 != 0, 0x08) | Bit(dual != 0, 0x10) |
         Bit(flag_20 != 0, 0x20) | Bit(speed_option_9 != 0, 0x40) | Bit(converter_kind == kConverterKindFast, 0x80) |
         Bit(flag_100 != 0, 0x100);
}

int32_t Write_control_register_80_KX133(Head_mailbox_record* record, int32_t gain, int32_t dual, int32_t flag_20,
                                        int32_t speed_option_9, int32_t converter_kind, int32_t flag_100,
                                        int32_t flag_08, Physical_port* port) {
  const uint32_t word =
      Control_register_80_word_KX133(gain, dual, flag_20, speed_option_9, converter_kind, flag_100, flag_08);
  Write_register(port, kRegSpeedGain, word);
  if (record != nullptr) {
    if (record->available != 0) Send_mailbox(static_cast<uint32_t>(gain), 1, port);
    record->saved_word80 = static_cast<int32_t>(word);
  }
  return 1;
}

bool Write_scan_memory_block_KX133(const uint8_t* bytes, int32_t length, Physical_port* port) {
  if (bytes == nullptr || length < 0) return false;
  Dorvik_Output_Multiple(port, kRegScanBlock, bytes, static_cast<uint32_t>(length));
  return static_cast<uint32_t>(length) <= kScanBlockLimit;
}

// ---- Pre-amplifier and analog board --------------------------------------------------------------

uint32_t Preamp_word_KX133(const Preamp_settings& s) {
  uint32_t w = Bit(s.first == 2, 1u << 0) | Bit(s.speed == 2, 1u << 1);
  for (int i = 0; i < 4; ++i) w |= Bit(s.flags[i] == 1, 1u << (2 + i));
  w |= Bit(s.gain_path == 2, 1u << 6) | Bit(s.gain_path == 3, 1u << 7);
  w |= Bit(s.output == 2, 1u << 8) | Bit(s.output == 3, 1u << 9);
  w |= Bit(s.channel == 2, 1u << 10) | Bit(s.next == 2, 1u << 11) | Bit(s.last == 2, 1u << 13);
  return w;
}

int32_t Write_preamp_word_KX133(const Preamp_settings& s, Physical_port* port) {
  const uint32_t word = Preamp_word_KX133(s);
  const int32_t result = Write_3wire_word(port, kPreampDevice, word, 16, kPreampBusArgument);
  Log_preamp_change_KX133(word, s.output, s.channel);
  return result;
}

int32_t Write_preamp_register_KX133(int32_t kind, uint32_t value, Physical_port* port) {
  const int32_t bits = kind == 4 ? 12 : 16;
  return Write_3wire_word(port, kPreampDevice, value, bits, kPreampBusArgument);
}

int32_t Write_preamp_i2c_88_KX133(int32_t value, int32_t reg, Physical_port* port) {
  return Write_i2c_register(port, kPreampI2cDevice88, kPreampDevice, reg, static_cast<uint8_t>(value),
                            kPreampBusArgument);
}

uint8_t Analog_board_40_byte_KX133(int32_t mode, int32_t flag) {
  return static_cast<uint8_t>(Bit(mode == 2 || mode == 0, 0x01) | Bit(flag != 0 && mode == 1, 0x02));
}

int32_t Write_analog_board_40_KX133(int32_t mode, int32_t flag, int32_t pulse, Physical_port* port) {
  const uint8_t byte = Analog_board_40_byte_KX133(mode, flag);
  if (pulse != 0) {
    if (Write_i2c_register(port, kAnalogBoardDevice40, kPreampDevice, 0, byte | 0x04, kPreampBusArgument) == 0)
      return 0;
  }
  return Write_i2c_register(port, kAnalogBoardDevice40, kPreampDevice, 0, byte, kPreampBusArgument);
}

int32_t Read_analog_board_40_KX133(Physical_port* port) {
  uint8_t value = 0;
  if (Read_i2c_register(port, kAnalogBoardDevice40, kPreampDevice, 0, &value, kPreampBusArgument) == 0) return -1;
  return value;
}

int32_t Write_analog_board_42_KX133(int32_t value, Physical_port* port) {
  return Write_i2c_register(port, kAnalogBoardDevice42, kPreampDevice, 0, value != 0 ? 2 : 0, kPreampBusArgument);
}

int32_t Read_analog_board_42_KX133(Physical_port* port) {
  uint8_t value = 0;
  if (Read_i2c_register(port, kAnalogBoardDevice42, kPreampDevice, 0, &value, kPreampBusArgument) == 0) return -1;
  return value;
}

// ---- Speed option -------------------------------------------------------------------------------

int32_t Probe_speed_option_KX133(O* o, int32_t) {
  KX133_private_block* p = KX133_private(o);
  static const int32_t kModels[] = {227, 326, 378, 522, 555, 583, 624};
  const int32_t model = p->preamp_model;
  bool known = false;
  for (int32_t m : kModels) known = known || m == model;
  if (!known) return 0;
  p->speed_option_enabled =
      model == 227 && o->controller_version >= 3 && o->speed_word_b == 0 && o->speed_word_a == 11 ? 1 : 0;
  if (p->speed_option_enabled != 0 && p->speed_option == -1) p->speed_option = 1;
  // The generic words of slots 198 to 201 mirror the option: the intrapixel
  // request passes the selection on.
  o->gain_option = p->speed_option_enabled;
  if (p->speed_option_enabled != 0) o->gain_selection = p->speed_option;
  return 1;
}

int32_t Set_speed_option_KX133(O* o, int32_t value) {
  KX133_private_block* p = KX133_private(o);
  if (p->speed_option_enabled == 0) return p->speed_option_enabled;
  if (value == 1 || value == 9) {
    p->speed_option = value;
    p->speed_option_selected = value;
    p->speed_option_9 = value == 9 ? 1 : 0;
  } else {
    p->speed_option = 0;
    p->speed_option_selected = 0;
    p->speed_option_9 = 0;
  }
  o->gain_selection = p->speed_option;
  return 1;
}

int32_t Get_speed_option_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  return p->speed_option_enabled != 0 ? p->speed_option : 0;
}

// ---- Special readout settings ---------------------------------------------------------------------

int32_t Is_parameter_user_owned_KX133(O* o, int32_t code) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  if (h.special_mode != 1) return 2;
  const int32_t mode = o->sensorMode;
  if (KX133_private(o)->preamp_model == 583 && mode == 3 && code == 106) return 1;
  if (h.analog_board_mode != 1) return 2;
  auto any = [code](std::initializer_list<int32_t> codes) {
    for (int32_t c : codes)
      if (c == code) return true;
    return false;
  };
  if (mode == 3) return any({86, 106, 119}) ? 1 : 2;
  if (mode == 8) return any({86, 106, 119, 121, 127}) ? 1 : 2;
  if (mode == 1 || mode == 4) return any({86, 106, 107, 119, 121, 122, 127}) ? 1 : 2;
  return 2;
}

namespace {

constexpr int32_t kParamOutputPort = 122;
constexpr int32_t kSlotSetShutterType = kSet_shutter_type;

int32_t Special_shutter_type(int32_t type) { return type == 6 ? 6 : 5; }

void Set_long(O* o, int32_t code, int32_t value) { call_slot<int32_t>(o, kSetLongParam, code, value); }

}  // namespace

int32_t Switch_spectroscopy_settings_KX133(O* o, int32_t entering) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  const int32_t mode = o->sensorMode;
  if (mode == 3) {
    if (entering != 0) {
      h.saved_output_port_code = h.output_port_code;
      h.saved_output_port_selection = h.output_port_selection;
      h.saved_shutter_type = o->shutter_type;
      h.saved_shutter_control = p->shutter_control;
      h.output_port_selection = 1;
      p->shutter_control = 2;
      if (h.output_port_code != 21 && h.output_port_code != 22) h.output_port_code = 22;
      o->shutter_type = Special_shutter_type(o->shutter_type);
    } else {
      h.output_port_selection = h.saved_output_port_selection;
      p->shutter_control = h.saved_shutter_control;
      h.output_port_code = h.saved_output_port_code;
      o->shutter_type = h.saved_shutter_type;
    }
    Set_long(o, kParamOutputPort, h.output_port_code);
    call_slot<int32_t>(o, kSlotSetShutterType, o->shutter_type);
    return 1;
  }
  if (mode == 1 || mode == 4) {
    if (entering != 0) {
      h.saved_exposure = o->exposuretime_setting;
      h.saved_output_port_code = h.output_port_code;
      h.saved_output_port_selection = h.output_port_selection;
      h.saved_timing_mode = o->timing_mode;
      h.saved_shutter_type = o->shutter_type;
      h.saved_two_port_flag = h.two_port_flag;
      h.saved_shutter_control = p->shutter_control;
      h.output_port_selection = 1;
      h.two_port_flag = 0;
      p->shutter_control = 3;
      Set_long(o, kParamOutputPort, 26);
      call_slot<int32_t>(o, kSet_exposuretime, 0.0);
      call_slot<int32_t>(o, kSlotSetShutterType, Special_shutter_type(h.saved_shutter_type));
      call_slot<int32_t>(o, kSet_timing_mode, int32_t{3});
    } else {
      h.output_port_selection = h.saved_output_port_selection;
      h.two_port_flag = h.saved_two_port_flag;
      p->shutter_control = h.saved_shutter_control;
      Set_long(o, kParamOutputPort, h.saved_output_port_code);
      call_slot<int32_t>(o, kSet_exposuretime, h.saved_exposure);
      call_slot<int32_t>(o, kSlotSetShutterType, h.saved_shutter_type);
      call_slot<int32_t>(o, kSet_timing_mode_online, h.saved_timing_mode);
    }
    return 1;
  }
  if (mode == 8 && entering != 0) {
    h.output_port_selection = 1;
    h.two_port_flag = 0;
    p->shutter_control = 2;
    Set_long(o, kParamOutputPort, 30);
    call_slot<int32_t>(o, kSlotSetShutterType, Special_shutter_type(o->shutter_type));
    call_slot<int32_t>(o, kSet_exposuretime, 2.0 * h.exposure_double);
  }
  return 1;
}
