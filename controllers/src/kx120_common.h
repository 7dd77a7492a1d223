#pragma once
// What the KX120/KX121 and KX130 families share beyond the register-level
// base: the interface reset of register 256, the interface words of their
// defaults, and the parameter hooks as tables of rows walked by one
// routine each (a parameter without a row answers 0 and the generic
// dispatcher handles it).
#include <cstddef>
#include <cstdint>

#include "controllers/register_controller.h"
#include "core/generic.h"

namespace kx12 {

using O = Controller_object;

// Register 256 = 0 then 3 on the interfaces whose card has it (2, 3, 4, 8,
// 11, 12, 20); the value is kept as the interface control image.
void Reset_interface(O* o);
// The interface words of both families' defaults: DMA channels 6 and 5,
// the pattern-space length, and the further words (two zero words, a word
// 6, a zero word, a word 1).
void Set_interface_words(O* o, int32_t pattern_length);
// The port initialised again (Dorvik_Initialize), status bit 0x100 cleared;
// with `when_flagged` only while the bit is set.
void Reinit_port(O* o, bool when_flagged = false);
// Attach through port parameter 30 (the port's answer kept); 1.
int32_t Attach_port(O* o, int32_t address);
// The exposure in seconds: slot 102 with the unit 3 for the call.
double Exposure_seconds(O* o);

struct Long_row {
  int32_t code;
  int32_t (*set)(O*, int32_t);  // null: not settable here
  int32_t (*get)(O*);           // null: not readable here
};
struct Info_row {
  int32_t code;
  int32_t (*describe)(O*, Parameter_info*);
};
struct Enum_row {
  int32_t code;
  const int32_t* items;
  size_t count;
};

template <size_t N>
int32_t Set_long(const Long_row (&rows)[N], O* o, int32_t code, int32_t value) {
  for (const Long_row& r : rows)
    if (r.code == code) return r.set != nullptr ? r.set(o, value) : 0;
  return 0;
}
template <size_t N>
int32_t Get_long(const Long_row (&rows)[N], O* o, int32_t code, int32_t* value) {
  if (value == nullptr) return 0;
  for (const Long_row& r : rows)
    if (r.code == code && r.get != nullptr) {
      *value = r.get(o);
      return 1;
    }
  return 0;
}
template <size_t N>
int32_t Describe(const Info_row (&rows)[N], O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  for (const Info_row& r : rows)
    if (r.code == code) return r.describe(o, info);
  return 0;
}
// The item at index; 0 past the end of the list.
template <size_t N>
int32_t Enum_item(const Enum_row (&rows)[N], int32_t code, int32_t index, int32_t* value) {
  if (value == nullptr) return 0;
  for (const Enum_row& r : rows)
    if (r.code == code) {
      *value = index >= 0 && static_cast<size_t>(index) < r.count ? r.items[index] : 0;
      return 1;
    }
  return 0;
}

int32_t Fill(Parameter_info* i, int32_t count, int32_t type, double minimum, double maximum, double def,
             double current, double step, int32_t access);
// The descriptions both families give alike.
int32_t Describe_aux_port(O* o, Parameter_info* i);       // 91
int32_t Describe_cleanscans(O* o, Parameter_info* i);     // 97
int32_t Describe_interface(O* o, Parameter_info* i);      // 99
int32_t Describe_exposure(O* o, Parameter_info* i, double maximum_s);  // 127
// The interface items of parameter 99.
extern const int32_t kInterfaceItems[4];

}  // namespace kx12
