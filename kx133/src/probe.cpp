// The KX133 check-controller probe: the converters and speeds the head has
// (status register 66 or the head's NVRAM list), the chip timing of the
// current sensor, and the interface and port hooks.
#include <cstring>

#include "chipdb/wendel.h"
#include "generic_internal.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "core/registers.h"
#include "kx133/kx133.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

// Sets a word only while it is still 0.
void Fill(int32_t& word, int32_t value) {
  if (word == 0) word = value;
}

constexpr int32_t kParamSpeedClass = 93;
constexpr int32_t kSpeedClassProbe = 2816;

}  // namespace

// Speed codes 1 to 13 map to bits 0 to 12: code 6 gives 0x20 and code 11 gives 0x400. A code
// outside that range gives 0, so OR-ing it into a mask changes nothing.
int32_t Speed_code_bit_KX133(int32_t code) { return code >= 1 && code <= 13 ? 1 << (code - 1) : 0; }

int32_t Check_controller_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  Physical_port* port = Port(o);
  if (port != nullptr) Dorvik_Initialize(port);
  // The port has just been initialised, so the pending flag is dropped; left set, it would make
  // Program_controller_KX133 initialise the port again.
  o->status &= ~static_cast<int32_t>(kObjStatusPortReinit);
  if (o->interface_type == kDemoInterfaceType) {
    o->controller_speed = 11;
    o->speed_word_b = 6;
    o->speed_word_a = 11;
    // These are the bits of codes 11 and 6, the same two speeds as the words above, so the mask
    // and the words agree without a register being read.
    o->speed_mask = 0x420;
    o->ad_converter = 2;
    p->converter_kind = kConverterKindFast;
    o->slot150_word = 2;
  } else {
    o->speed_mask = 0;
    o->speed_word_a = 0;
    o->speed_word_b = 0;
    call_slot<int32_t>(o, kKX133SlotHeadTypeByte);
    Detect_adc_options_KX133(o);
    Read_head_version_KX133(o);
  }
  // This has to follow the detection, because the chip timing is looked up by controller_speed.
  Refresh_sensor_info_KX133(o);
  if (port != nullptr) p->control_status = static_cast<int32_t>(Read_register_64(nullptr, port));
  return 1;
}

// The status bits are tested from the highest speed down. Fill keeps a setting that is already
// nonzero, while a converter_kind matching the branch overwrites converter and speed. Status 0xC0,
// for example, gives mask 0x600, fast 11 and slow 10.
int32_t Detect_adc_options_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  const uint32_t status = Port(o) != nullptr ? Read_register_66(Port(o)) : 0;
  int32_t& fast = o->speed_word_a;
  int32_t& slow = o->speed_word_b;
  int32_t& mask = o->speed_mask;
  int32_t& converter = o->ad_converter;
  int32_t& kind = p->converter_kind;
  int32_t& speed = o->controller_speed;
  fast = 0;
  slow = 0;
  mask = 0;
  // 0xF8 covers the five bits tested below. Without a port the status is 0, so the NVRAM list is
  // used then too.
  if ((status & 0xF8u) == 0) {
    // Must be set before the call, which returns 0 without touching anything while this word is 0.
    p->nvram_speeds = 1;
    Adc_options_from_nvram_KX133(o);
  } else {
    p->nvram_speeds = 0;
    if (status & 0x80u) {
      mask |= 0x400;
      fast = 11;
      if (kind == kConverterKindFast) {
        converter = 2;
        speed = 11;
      }
      Fill(converter, 2);
      Fill(kind, kConverterKindFast);
      Fill(speed, 11);
    }
    if (status & 0x40u) {
      mask |= 0x200;
      // Speed 10 is the slow speed only beside speed 11; alone it becomes the fast one.
      if (fast != 0) {
        slow = 10;
      } else {
        fast = 10;
        if (kind == kConverterKindFast) {
          converter = 2;
          speed = 10;
        }
        Fill(converter, 2);
        Fill(kind, kConverterKindFast);
        Fill(speed, 10);
      }
    }
    if (status & 0x08u) {
      mask |= 0x80;
      // Speed 8 counts as fast when a lower speed (bit 0x20 or 0x10) is also present, otherwise as
      // slow with converter 1.
      if (status & 0x30u) {
        fast = 8;
        if (kind == kConverterKindFast) {
          converter = 2;
          speed = 8;
        }
        Fill(converter, 2);
        Fill(kind, kConverterKindFast);
        Fill(speed, 8);
      } else {
        slow = 8;
        Fill(converter, 1);
        Fill(kind, kConverterKindSlow);
        Fill(speed, 8);
      }
    }
    if (status & 0x20u) {
      mask |= 0x20;
      // Bits 0x20 and 0x10 together make 6 the fast speed on converter 3, and the next block then
      // sets slow to 4. Bit 0x20 alone makes 6 the slow speed on converter 1.
      if (status & 0x10u) {
        fast = 6;
        if (kind == kConverterKindFast) {
          converter = 3;
          speed = 6;
        }
        Fill(converter, 3);
        Fill(kind, kConverterKindFast);
      } else {
        slow = 6;
        if (kind == kConverterKindSlow) {
          converter = 1;
          speed = 6;
        }
        Fill(converter, 1);
        Fill(kind, kConverterKindSlow);
        Fill(speed, 6);
      }
      // Covers the fast branch above, which does not fill a speed that is still 0.
      Fill(speed, 6);
    }
    if (status & 0x10u) {
      mask |= 0x08;
      slow = 4;
      if (kind == kConverterKindSlow) {
        converter = 1;
        speed = 4;
      }
      Fill(converter, 1);
      Fill(kind, kConverterKindSlow);
      Fill(speed, 4);
    }
  }
  call_slot<int32_t>(o, kSetLongParam, kParamSpeedClass, kSpeedClassProbe);
  call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, 1);
  return 1;
}

// Only the first two codes of the list are used. Codes 11 and 6 give mask 0x420, fast word 11 and
// slow word 6. On a 0 return, the words cleared by the caller stay 0 and the converter and speed
// keep their former values.
int32_t Adc_options_from_nvram_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  int32_t count = p->adc_code_count;
  if (p->nvram_speeds == 0 || count < 1) return 0;
  if (count > kKX133AdcCodeCells) count = kKX133AdcCodeCells;
  const int32_t first = p->adc_codes[0];
  if (count == 1) {
    o->speed_word_a = first;
    o->speed_mask |= Speed_code_bit_KX133(first);
  } else {
    const int32_t second = p->adc_codes[1];
    o->speed_mask |= Speed_code_bit_KX133(first) | Speed_code_bit_KX133(second);
    if (first > second) {
      o->speed_word_a = first;
      o->speed_word_b = second;
    } else {
      o->speed_word_a = second;
      o->speed_word_b = first;
    }
  }
  o->ad_converter = 2;
  // The speed is chosen by position in the list: the first code for the fast converter or a single
  // entry, otherwise the second.
  o->controller_speed = p->converter_kind == kConverterKindFast || count == 1 ? first : p->adc_codes[1];
  return 1;
}

namespace {

// The chip database's clock counts for the head type: head type 1 takes
// the second set. The doubled clock is the halving flag at speed 11.
bool Chip_clock_counts(int32_t chip, int32_t head_type, int32_t speed, int32_t* serial, int32_t* parallel,
                       double* time, bool* doubled) {
  const Chip_database* db = Get_chip_database();
  // On failure the outputs are left untouched, so the caller must test the result before using
  // them.
  if (db == nullptr || db->get_cur_chip_timing_info == nullptr) return false;
  const Chip_timing_record* t = nullptr;
  if (db->get_cur_chip_timing_info(chip, &t) == 0 || t == nullptr) return false;
  // Only the low byte of each count is kept, which limits both to 0 to 255.
  const int16_t* set = head_type == 1 ? t->set_b : t->set_a;
  *serial = set[0] & 0xFF;
  *parallel = set[1] & 0xFF;
  *time = head_type == 1 ? t->time_b : t->time_a;
  *doubled = (t->flags & 1u) != 0 && speed == 11;
  return true;
}

double Slot_pixel_time(O* o) { return call_slot<double>(o, kKX133SlotPixelTime); }

}  // namespace

int32_t Refresh_sensor_info_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  call_slot<int32_t>(o, kKX133SlotHeadTypeByte);
  // An unset speed is looked up as 11, but controller_speed itself stays 0.
  const int32_t speed = o->controller_speed != 0 ? o->controller_speed : 11;
  double times[4] = {};
  const int32_t result = Get_chip_timing_Generic(o, o->sensor_type, o->slot150_word, speed, times);
  int32_t serial = 0, parallel = 0;
  double value = 0.0;
  bool doubled = false;
  // When the lookup fails, the counts and timing value from the last success remain, while the
  // pixel times below are still refreshed.
  if (Chip_clock_counts(o->sensor_type, o->slot150_word, speed, &serial, &parallel, &value, &doubled)) {
    p->serial_clock_count = serial;
    p->parallel_clock_count = doubled ? parallel * 2 : parallel;
    // The double is stored bit for bit as two 32-bit words; on a little-endian machine the first
    // is the low half.
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof(halves));
    p->timing_value_low = static_cast<int32_t>(halves[0]);
    p->timing_value_high = static_cast<int32_t>(halves[1]);
  }
  p->pixel_time = Slot_pixel_time(o);
  p->sixteen_pixel_time = 16.0 * p->pixel_time;
  return result;
}

int32_t Get_chip_timing_KX133(O* o, int32_t chip, int32_t gain_count, int32_t speed, double* times) {
  const int32_t result = Get_chip_timing_Generic(o, chip, gain_count, speed, times);
  // A caller passing an array must give at least seven cells, since indices 3 to 6 are written
  // here after the generic part. Null skips them.
  if (times != nullptr) {
    KX133_private_block* p = KX133_private(o);
    times[3] = Slot_pixel_time(o);
    times[4] = 16.0 * p->pixel_time;
    times[5] = p->serial_clock_count;
    times[6] = p->parallel_clock_count;
  }
  return result;
}

int32_t Set_interface_type_KX133(O* o, int32_t type, int32_t address) {
  for (int32_t accepted : kKX133InterfaceTypes) {
    if (type == accepted) return Set_interface_type_Generic(o, type, static_cast<uint32_t>(address));
  }
  // This replaces the whole status word instead of adding a flag, and the interface type is not
  // passed on.
  o->status = kObjStatusInvalidValue;
  return 0;
}

int32_t Attach_port_KX133(O* o, int32_t address) {
  o->device_address = address;
  Physical_port* port = Port(o);
  if (port != nullptr) {
    Dorvik_SetUIParam(port, 30, static_cast<uint32_t>(address));
    uint32_t value = 0;
    // The address is read back, so device_address ends up holding what the port reports, which may
    // differ from the request. Without a port the requested address stands.
    Dorvik_GetUIParam(port, 30, &value);
    o->device_address = static_cast<int32_t>(value);
    Dorvik_Initialize(port);
  }
  o->status &= ~static_cast<int32_t>(kObjStatusPortReinit);
  return 1;
}
