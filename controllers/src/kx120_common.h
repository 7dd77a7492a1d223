#pragma once
// What the KX120/KX121 and KX130 families share beyond the register-level
// base: the interface reset of register 256, the interface words of their
// defaults, and the descriptions both give alike (their parameter rows are
// walked by the register-level base).
#include <cstdint>
#include <initializer_list>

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

// The descriptions both families give alike.
int32_t Describe_aux_port(O* o, Parameter_info* i);       // 91
int32_t Describe_cleanscans(O* o, Parameter_info* i);     // 97
int32_t Describe_interface(O* o, Parameter_info* i);      // 99
int32_t Describe_exposure(O* o, Parameter_info* i, double maximum_s);  // 127
// The interface items of parameter 99.
inline constexpr std::initializer_list<int32_t> kInterfaceItems = {15, 11, 20, 2};

}  // namespace kx12
