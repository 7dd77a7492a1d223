#pragma once
// Inside Dorvik32: the signature of every method slot, typed install and call
// helpers, the record allocator and the constructors of the port types.
#include <cstdint>

#include "port/dorvik.h"

namespace dorvik {

// Slot numbers (Port_slot).
enum Port_slot : int {
  kGetClassname = 0, kInitialize = 1, kResetInterface = 2, kEnableDma = 3, kDestroy = 4,
  kInput = 5, kOutput = 6, kInputByte = 7, kOutputByte = 8, kDisable = 9, kWaitForResponse = 10,
  kSpecialOutput = 11, kSetIoAddress = 12, kGetIoAddress = 13, kFindIoAddress = 14,
  kGetErrorCode = 15, kGetStatus = 16, kInputMultiple = 17, kOutputMultiple = 18,
  kGetDeviceCount = 19, kSetUserData = 20, kGetUserData = 21, kGetPortType = 22,
  kSetTimeout = 23, kGetTimeout = 24, kSetDeviceName = 25, kGetDeviceName = 26,
  kCheckTaxiLink = 27, kSerialPoll = 28, kSetSecondAddress = 29, kGetSecondAddress = 30,
  kSetDeviceNumber = 31, kGetDeviceNumber = 32,
  kSerialSet104 = 33, kSerialGet104 = 34, kSerialSet18 = 35, kSerialGet18 = 36,
  kSerialSet3 = 37, kSerialGet3 = 38, kSerialSet27 = 39, kSerialGet27 = 40,
  kSerialSet20 = 41, kSerialGet20 = 42, kSerialSet2 = 43, kSerialGet2 = 44,
  kSetUseWinDefaults = 45, kGetUseWinDefaults = 46, kGetBytesWaiting = 47, kGetBytesToSend = 48,
  kFlushBuffer = 49, kSerialSet6 = 50, kSerialGet6 = 51, kSerialSet10 = 54, kSerialGet10 = 55,
  kDoubleSetHook = 61, kDoubleGetHook = 62, kSetDoubleParam = 63, kGetDoubleParam = 64,
  kLongSetHook = 69, kLongGetHook = 70, kSetLongParam = 71, kGetLongParam = 72,
  kIsAvail = 73, kIsAvailHook = 74, kGetEnumParam = 75, kGetEnumHook = 76,
  kSetOrClrWp = 77, kDownLoadPhyAdd = 78, kUpLoadPhyAdd = 79, kGetPtrs = 80, kGetOutptr = 81,
  kMailRead = 82, kTaxiOp83 = 83, kTaxiOp84 = 84, kTaxiOp85 = 85, kTaxiOp86 = 86,
  kInitializeInterrupt = 87, kRestoreInterrupt = 88,
  kDriverWrite = 89, kDriverRead = 90, kOpenDevice = 91,
  kDriverInfo1 = 92, kDriverInfo2 = 93, kDriverInfo3 = 94, kDriverCommand1 = 95,
  kDriverOp3 = 96, kDriverInfo4 = 97, kDriverCommand2 = 98, kDriverInfo5 = 99,
  kDriverCommand3 = 100, kDriverInfo6 = 101, kDriverCommand4 = 102, kDriverVersion = 103,
  kDiagnoseInterface = 104, kWriteNvRamInfo = 105, kReadNvRamInfo = 106,
};

using P = Physical_port*;
using u32 = uint32_t;

// The signature of each slot.
template <int S> struct Sig { using type = u32 (*)(P); };  // none -> 32-bit result
#define DORVIK_SIG(S, ...) template <> struct Sig<S> { using type = __VA_ARGS__; };
DORVIK_SIG(kGetClassname, const char* (*)(P))
DORVIK_SIG(kInput, u32 (*)(P, u32))
DORVIK_SIG(kInputByte, u32 (*)(P, u32))
DORVIK_SIG(kOutput, u32 (*)(P, u32, u32))
DORVIK_SIG(kOutputByte, u32 (*)(P, u32, u32))
DORVIK_SIG(kSpecialOutput, u32 (*)(P, u32, u32))
DORVIK_SIG(kWaitForResponse, u32 (*)(P, u32))
DORVIK_SIG(kSetIoAddress, u32 (*)(P, u32))
DORVIK_SIG(kInputMultiple, u32 (*)(P, u32, void*, u32))
DORVIK_SIG(kOutputMultiple, u32 (*)(P, u32, const void*, u32))
DORVIK_SIG(kSetUserData, u32 (*)(P, u32))
DORVIK_SIG(kSetTimeout, u32 (*)(P, u32))
DORVIK_SIG(kSetDeviceName, u32 (*)(P, const char*))
DORVIK_SIG(kGetDeviceName, char* (*)(P, char*))
DORVIK_SIG(kSetSecondAddress, u32 (*)(P, u32))
DORVIK_SIG(kSetDeviceNumber, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet104, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet18, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet3, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet27, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet20, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet2, u32 (*)(P, u32))
DORVIK_SIG(kSetUseWinDefaults, u32 (*)(P, u32))
DORVIK_SIG(kFlushBuffer, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet6, u32 (*)(P, u32))
DORVIK_SIG(kSerialSet10, u32 (*)(P, u32))
DORVIK_SIG(kDoubleSetHook, u32 (*)(P, u32, double))
DORVIK_SIG(kSetDoubleParam, u32 (*)(P, u32, double))
DORVIK_SIG(kDoubleGetHook, u32 (*)(P, u32, double*))
DORVIK_SIG(kGetDoubleParam, u32 (*)(P, u32, double*))
DORVIK_SIG(kLongSetHook, u32 (*)(P, u32, u32))
DORVIK_SIG(kSetLongParam, u32 (*)(P, u32, u32))
DORVIK_SIG(kLongGetHook, u32 (*)(P, u32, u32*))
DORVIK_SIG(kGetLongParam, u32 (*)(P, u32, u32*))
DORVIK_SIG(kIsAvail, u32 (*)(P, u32, u32*))
DORVIK_SIG(kIsAvailHook, u32 (*)(P, u32, u32*))
DORVIK_SIG(kGetEnumParam, u32 (*)(P, u32, u32, u32*))
DORVIK_SIG(kGetEnumHook, u32 (*)(P, u32, u32, u32*))
DORVIK_SIG(kSetOrClrWp, u32 (*)(P, u32, u32, u32))
DORVIK_SIG(kDownLoadPhyAdd, u32 (*)(P, u32, u32, u32, u32, uint8_t))
DORVIK_SIG(kUpLoadPhyAdd, u32 (*)(P, u32, u32*, u32*, u32*))
DORVIK_SIG(kGetPtrs, u32 (*)(P, u32, u32, u32))
DORVIK_SIG(kGetOutptr, u32 (*)(P, u32))
DORVIK_SIG(kMailRead, u32 (*)(P, u32))
DORVIK_SIG(kTaxiOp83, u32 (*)(P, u32))
DORVIK_SIG(kTaxiOp84, void (*)(P))
DORVIK_SIG(kTaxiOp85, void (*)(P))
DORVIK_SIG(kTaxiOp86, void (*)(P))
DORVIK_SIG(kInitializeInterrupt, u32 (*)(P, u32))
DORVIK_SIG(kDriverWrite, u32 (*)(P, u32, u32, int16_t))
DORVIK_SIG(kDriverRead, u32 (*)(P, u32, u32*, int16_t))
DORVIK_SIG(kOpenDevice, u32 (*)(P, const char*))
DORVIK_SIG(kDriverInfo1, u32 (*)(P, u32*))
DORVIK_SIG(kDriverInfo2, u32 (*)(P, u32*))
DORVIK_SIG(kDriverInfo3, u32 (*)(P, u32*))
DORVIK_SIG(kDriverInfo4, u32 (*)(P, u32*))
DORVIK_SIG(kDriverInfo5, u32 (*)(P, u32*))
DORVIK_SIG(kDriverInfo6, u32 (*)(P, u32*))
DORVIK_SIG(kDriverVersion, u32 (*)(P, u32*))
DORVIK_SIG(kDriverOp3, u32 (*)(P, u32, u32, u32))
DORVIK_SIG(kDiagnoseInterface, u32 (*)(P, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*))
DORVIK_SIG(kWriteNvRamInfo, uint16_t (*)(P, void*, u32))
DORVIK_SIG(kReadNvRamInfo, uint16_t (*)(P, void*, u32))
#undef DORVIK_SIG

template <int S> inline void install(P port, typename Sig<S>::type fn) {
  port->slot[S] = reinterpret_cast<Port_routine>(fn);
}
template <int S> inline typename Sig<S>::type routine(P port) {
  return reinterpret_cast<typename Sig<S>::type>(port->slot[S]);
}
template <int S, typename... A> inline auto call(P port, A... args) {
  return routine<S>(port)(port, args...);
}
template <int S> inline bool installed(P port) { return port->slot[S] != nullptr; }

// Port records live on the heap, cleared; `bytes` covers the type's data.
Physical_port* allocate_port(uint32_t bytes);
void free_port(Physical_port* port);
// A Destroy slot that releases the record; types with more to release call it last.
u32 destroy_record(P port);
// A port record of `bytes` with the generic methods, its name and its Destroy;
// null when it cannot be allocated.
Physical_port* create_port_record(uint32_t bytes, Sig<kGetClassname>::type classname, Sig<kDestroy>::type destroy);

// The methods of a port that moves bytes over a link (FTDI, the USB 2 links,
// IEEE 1394, GigE); Output serves as the special output too.
struct Link_methods {
  Sig<kGetClassname>::type classname;
  Sig<kInitialize>::type initialize;
  Sig<kResetInterface>::type reset_interface;
  Sig<kFlushBuffer>::type flush;
  Sig<kDestroy>::type destroy;
  Sig<kInput>::type input;
  Sig<kOutput>::type output;
  Sig<kSetIoAddress>::type set_address;
  Sig<kInputMultiple>::type input_multiple;
  Sig<kOutputMultiple>::type output_multiple;
  Sig<kGetBytesWaiting>::type bytes_waiting;
  Sig<kLongSetHook>::type set_hook;
  Sig<kLongGetHook>::type get_hook;
};
void install_link_methods(P port, const Link_methods& methods);

// Os_kind from the system version.
uint32_t current_os_kind();

// Constructors; null when the port cannot be built (all they set up released).
Physical_port* create_io_port();
Physical_port* create_taxi_port(uint32_t type);
Physical_port* create_gpib_port();
Physical_port* create_pci_port();
Physical_port* create_demo_port();
Physical_port* create_ecp_port();
Physical_port* create_spectrograph_port();
// The port types built in files of their own (serial, FTDI, USB 2, IEEE 1394, GigE).
Physical_port* create_later_port(uint32_t type, uint32_t argument);

}  // namespace dorvik
