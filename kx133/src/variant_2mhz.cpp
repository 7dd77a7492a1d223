// The writes of the programming that only the KX133 2 MHz variant makes:
// its register-80 word, chosen by the speed code, and the ADC offset of the
// current readout in the head's offset shift register.
#include "core/generic.h"
#include "kx133/kx133_program.h"
#include "kx133/kx133_registers.h"

using O = Controller_object;

namespace {

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kParamSpeeds = 95;
constexpr uint32_t kOffsetRegisterCode = 0x3;
constexpr int32_t kOffsetWordBits = 24;

// Where the current speed code stands among parameter 95's items (0 when
// it is not listed).
int32_t Speed_index(O* o, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t item = 0;
    if (call_slot<int32_t>(o, kGetEnumParam, kParamSpeeds, i, &item) != 0 && item == o->controller_speed) return i;
  }
  return 0;
}

}  // namespace

int32_t Write_control_register_KX133_2MHz(O* o, int32_t speed_code) {
  Physical_port* port = Port(o);
  if (port == nullptr) return 0;
  KX133_private_block* p = KX133_private(o);
  const int32_t kind = speed_code != 0 && speed_code == o->speed_word_a ? kConverterKindFast : kConverterKindSlow;
  return Write_control_register_80_KX133(p->mailbox, p->gain, p->dual_readout, 0, 0, kind, 0, 0, port);
}

int32_t Offset_table_entry_KX133_2MHz(O* o, int32_t channel) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  Parameter_info info{};
  const int32_t speeds = call_slot<int32_t>(o, kIsAvail, kParamSpeeds, &info) != 0 && info.count > 0 ? info.count : 1;
  const int32_t gains = h.gain_count != 0 ? h.gain_count : 1;
  const int32_t port = h.two_port != 0 && h.output_port_selection == 2 ? 1 : 0;
  const int32_t gain = KX133_private(o)->gain < gains ? KX133_private(o)->gain : gains - 1;
  const int64_t cell =
      ((static_cast<int64_t>(port) * speeds + Speed_index(o, speeds)) * gains + gain) * 2 + (channel != 0 ? 1 : 0);
  return cell >= 0 && cell < kKX133AdcOffsetCells ? h.adc_offsets[cell] : 0;
}

uint32_t Shift_register_word_value_KX133_2MHz(int32_t channel, int32_t offset) {
  return kOffsetRegisterCode << 20 | (channel != 0 ? 0x10000u : 0u) | (static_cast<uint32_t>(offset) & 0xFFFFu);
}

int32_t Shift_register_word_KX133_2MHz(O* o, int32_t channel, int32_t offset) {
  Physical_port* port = Port(o);
  if (port == nullptr) return 0;
  return Write_3wire_word(port, kPreampDevice, Shift_register_word_value_KX133_2MHz(channel, offset),
                          kOffsetWordBits, kPreampBusArgument);
}
