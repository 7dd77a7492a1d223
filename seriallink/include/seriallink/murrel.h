#pragma once
// Murrel32: the serial scan-code link. A Communication_object moves short
// command frames to a camera head over two registers of a physical port (a
// data register carrying one byte at a time and a status register with the
// handshake bits), or reaches a two-wire EEPROM by driving two port bits.
//
// All arguments are 32-bit on the target: pointers are 32 bits wide.
#include <cstdint>

#include "platform/export.h"

struct Physical_port;

// Object kinds.
enum Murrel_kind : uint32_t {
  kMurrelFramed = 1,   // framed byte protocol
  kMurrelTwoWire = 3,  // two-wire EEPROM driven bit by bit
};

// Operations of Murrel_Communicate.
enum Murrel_operation : uint32_t {
  kMurrelShort1 = 1,      // frame 0x81
  kMurrelShort2 = 2,      // frame 0xC1 0xF1
  kMurrelLong1 = 3,       // frame 0x82 A 0x00
  kMurrelLong2 = 4,       // frame 0xC2 0xF1 A 0x00
  kMurrelUnused = 5,      // does nothing for every kind
  kMurrelEeprom = 6,      // EEPROM bridge (kind 1) or two-wire EEPROM (kind 3)
};

// Status register bits.
enum : uint32_t {
  kSccBusy = 0x01,       // transmitter busy: a byte may be written only while clear
  kSccReady = 0x02,      // byte acknowledged, or received byte ready
  kSccErrorCode = 0x04,  // error; the error code stands in the data register
  kSccError = 0x08,      // error
};

// Error codes left in the caller's error cell (besides a code the head puts
// in the data register with status bit 0x04).
enum : int32_t {
  kSccErrNone = 0,
  kSccErrNoAck = 16,      // an output byte was not acknowledged within 100 ms
  kSccErrFlag = 128,      // status bit 0x08
  kSccErrTimeout = 129,   // busy never cleared (output) or no byte came (input)
};

// Every operation slot takes (port, data register, status register, address,
// mode, data, length, error cell) and returns 1 for success or 0.
typedef int32_t (*Murrel_slot)(Physical_port* port, uint16_t data_register, uint16_t status_register,
                               uint16_t address, int32_t mode, uint8_t* data, int32_t length,
                               int32_t* error);

// Six operation slots; operations 1 to 6 of Murrel_Communicate call slots
// 0, 2, 3, 1, 4 and 5.
struct Communication_object {
  Murrel_slot slot[6];
};
static_assert(sizeof(void*) != 4 || sizeof(Communication_object) == 24,
              "Communication_object keeps its 32-bit word layout");

// A new, zero-filled object of the kind; it becomes the current object.
// Null when memory runs out (the current object is then left as it was).
VX_EXPORT Communication_object* Murrel_CreateCommunicationObject(uint32_t kind);
// One exchange; the result of the operation's slot, 0 for a null object or an
// operation outside 1 to 6. The error cell may be null.
VX_EXPORT int32_t Murrel_Communicate(Communication_object* object, Physical_port* port, uint32_t operation,
                                     uint16_t data_register, uint16_t status_register, uint16_t address,
                                     int32_t mode, uint8_t* data, int32_t length, int32_t* error);
// 0 for a null object; else frees it, clears the current object, returns 1.
VX_EXPORT int32_t Murrel_DestroyCommunicationObject(Communication_object* object);
// Selectors 14 and 15; the buffer takes at least 20 bytes. Result: the length.
VX_EXPORT int32_t Murrel_Get_DLLVersionString(uint32_t selector, char* buffer);
// The version text of the selector as a number, each dotted part appended
// as two decimal digits ("2.6.24.0" gives 2062400). Result: as the string export.
VX_EXPORT int32_t Murrel_Get_DLLVersion(uint32_t selector, uint32_t* out);
// The object created last; null after any destroy.
VX_EXPORT Communication_object* Murrel_Get_Handle();

// One byte out over the handshake; 1 when written and acknowledged.
VX_EXPORT int32_t SCC_Output(uint16_t data_register, uint16_t status_register, uint32_t byte, int32_t* error,
                             Physical_port* port);
// One byte in; 1 when a byte was read.
VX_EXPORT int32_t SCC_Input(uint16_t data_register, uint16_t status_register, uint8_t* byte, int32_t* error,
                            Physical_port* port);
