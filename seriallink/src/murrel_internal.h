#pragma once
// Routines of Murrel32 shared between its source files.
#include <cstdint>

#include "seriallink/murrel.h"

namespace murrel {

// Longest wait for one handshake condition, in milliseconds of the tick count.
constexpr uint32_t kWaitMs = 100;

// Fills the slots of a zeroed object for its kind.
void install_framed(Communication_object* object);
void install_two_wire(Communication_object* object);
void install_idle(Communication_object* object);

// A slot that does nothing and answers 0.
int32_t idle_slot(Physical_port* port, uint16_t data_register, uint16_t status_register, uint16_t address,
                  int32_t mode, uint8_t* data, int32_t length, int32_t* error);

// A dotted version text as a number: each part split at '.' or ',' is
// appended as number x 100 + part.
uint32_t version_number(const char* text);

}  // namespace murrel
