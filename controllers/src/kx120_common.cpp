// What the KX120/KX121 and KX130 families share: see kx120_common.h.
#include "kx120_common.h"

#include "core/lifecycle.h"
#include "port/dorvik.h"

namespace kx12 {

namespace {
// Provides the register, word and port steps that both families call on a controller object, and
// fills parameter descriptions from its current state. The interface type must be stored before
// the reset, which looks it up in this list.
constexpr int32_t kResetInterfaces[] = {2, 3, 4, 8, 11, 12, 20};
constexpr int32_t kInterfaceReg = 256;
constexpr int32_t kInterfaceOn = 3;
}  // namespace

void Reset_interface(O* o) {
  for (int32_t t : kResetInterfaces)
    if (t == o->interface_type) {
      // The 0 has to come before the 3, or the register would not pass through its off value. On
      // an interface outside the list neither the register nor the kept word changes.
      Write_register(o, kInterfaceReg, 0);
      Write_register(o, kInterfaceReg, kInterfaceOn);
      set_word(o, kWInterfaceControl, kInterfaceOn);
      return;
    }
}

void Set_interface_words(O* o, int32_t pattern_length) {
  o->dma_channel1 = 6;
  o->dma_channel2 = 5;
  set_word(o, kWDmaBufferSize, pattern_length);
  set_word(o, kWDmaBufferAddress, 0);
  set_word(o, kWPatternDummyRate, 0);
  set_word(o, kWDmaChannel3, 6);
  set_word(o, kWDmaWordA, 0);
  set_word(o, kWDmaWordB, 1);
}

void Reinit_port(O* o, bool when_flagged) {
  if (when_flagged && !Has_status_bits(o, kObjStatusPortReinit)) return;
  Dorvik_Initialize(static_cast<Physical_port*>(o->port));
  // Cleared whatever the initialisation returned, so a flagged call does not repeat it until the
  // bit is set again.
  Clear_status_bits(o, kObjStatusPortReinit);
}

int32_t Attach_port(O* o, int32_t address) {
  Attach_port_Register(o, address, 0);
  return 1;
}

int32_t Describe_aux_port(O* o, Parameter_info* i) {
  // The current value comes from calling the read slot at that moment, not from a stored field.
  return Describe_info(i, 1, 7, 0, 255, 0, call_slot<int32_t>(o, kRead_aux_port), 1, kAccessReadWrite);
}
int32_t Describe_cleanscans(O* o, Parameter_info* i) {
  return Describe_info(i, 1, kValueTypeLong, 0, 254, 1, o->cleanscans, 1, kAccessReadWrite);
}
int32_t Describe_interface(O* o, Parameter_info* i) {
  return Describe_info(i, Interface_item_count(3, 4), kValueTypeEnum, 0, 0, 11, o->interface_type, 0, kAccessReadWrite);
}
int32_t Describe_exposure(O* o, Parameter_info* i, double maximum_s) {
  return Describe_info(i, 1, kValueTypeDouble, 0, maximum_s, 0.5, Exposure_seconds_Register(o), 0.005,
                       kAccessReadWrite);
}

}  // namespace kx12
