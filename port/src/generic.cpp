// The generic method set every port type starts from.
#include <cstring>

#include "platform/device.h"
#include "platform/os.h"
#include "port_internal.h"

namespace dorvik {
namespace {

u32 ret1(P) { return 1; }
u32 ret1_u(P, u32) { return 1; }
u32 ret1_uu(P, u32, u32) { return 1; }
u32 ret1_uuu(P, u32, u32, u32) { return 1; }
u32 ret0_uuu(P, u32, u32, u32) { return 0; }
void nothing(P) {}

const char* classname(P) { return "GENERIC PORT"; }
u32 input_multiple(P, u32, void*, u32) { return 1; }
u32 output_multiple(P, u32, const void*, u32) { return 1; }

u32 set_io_address(P p, u32 address) {
  p->io_address = address;
  return 1;
}
u32 get_io_address(P p) { return p->io_address; }
u32 get_error_code(P p) { return p->error_code; }
u32 get_status(P p) { return p->status; }
u32 get_device_count(P p) { return p->device_count; }
u32 set_user_data(P p, u32 value) {
  p->user_word = value;
  return 1;
}
u32 get_user_data(P p) { return p->user_word; }
u32 get_port_type(P p) { return p ? p->port_type : 0; }
u32 set_timeout(P p, u32 timeout) {
  if (!p) return 0;
  p->timeout = timeout;
  return 1;
}
u32 get_timeout(P p) { return p ? p->timeout : 0; }

u32 set_device_name(P p, const char* text) {
  if (!p) return 0;
  if (!text || strnlen(text, kPortNameLength) >= kPortNameLength) {
    p->error_code = 5;
    return 0;
  }
  memset(p->device_name, 0, kPortNameLength);
  memcpy(p->device_name, text, strlen(text));
  return 1;
}

char* get_device_name(P p, char* buffer) {
  if (!p) return nullptr;
  if (!buffer || p->device_name[0] == '\0') {
    p->error_code = 5;
    return nullptr;
  }
  memcpy(buffer, p->device_name, kPortNameLength);
  return buffer;
}

u32 set_device_number(P p, u32 number) {
  p->device_number = number;
  return 1;
}
u32 get_device_number(P p) { return p->device_number; }

u32 double_set_hook(P, u32, double) { return 0; }
u32 double_get_hook(P, u32, double*) { return 0; }
u32 set_double_param(P p, u32 id, double value) { return call<kDoubleSetHook>(p, id, value) ? 1 : 0; }
u32 get_double_param(P p, u32 id, double* out) { return call<kDoubleGetHook>(p, id, out) ? 1 : 0; }

u32 long_set_hook(P, u32, u32) { return 0; }
u32 long_get_hook(P, u32, u32*) { return 0; }

u32 set_long_param(P p, u32 id, u32 value) {
  if (call<kLongSetHook>(p, id, value)) return 1;
  const u32 low = value & 0xFFFFu;
  switch (id) {
    case 4: p->lp4 = low; return 1;
    case 5: p->lp5 = value; return 1;
    case 7: p->lp7 = low; return 1;
    case 11: return call<kSerialSet104>(p, value);
    case 13: p->lp13 = low; return 1;
    case 14: p->lp14 = value; return 1;
    case 15: p->lp15 = low; return 1;
    case 17: p->lp17 = low; return 1;
    case 18: return call<kSerialSet18>(p, value);
    case 22: p->lp22 = low; return 1;
    case 23: p->lp23 = low; return 1;
    case 24: p->lp24 = low; return 1;
    case 28: p->lp28 = low; return 1;
    case 29: p->lp29 = low; return 1;
    case 30: call<kSetIoAddress>(p, value); return 1;
    case 53: p->interrupt_line = static_cast<int16_t>(low); return 1;
    case 80: p->lp80 = value; return 1;
    default: return 0;
  }
}

u32 get_long_param(P p, u32 id, u32* out) {
  if (call<kLongGetHook>(p, id, out)) return 1;
  u32 v;
  switch (id) {
    case 4: v = p->lp4; break;
    case 5: v = p->lp5; break;
    case 7: v = p->lp7; break;
    case 11: v = call<kSerialGet104>(p); break;
    case 12: v = call<kGetBytesWaiting>(p); break;
    case 14: v = p->lp14; break;
    case 15: v = p->lp15; break;
    case 17: v = p->lp17; break;
    case 18: v = call<kSerialGet18>(p); break;
    case 19: v = call<kGetBytesToSend>(p); break;
    case 21: v = call<kGetPortType>(p); break;
    case 22: v = p->lp22; break;
    case 23: v = p->lp23; break;
    case 24: v = p->lp24; break;
    case 26: v = call<kGetErrorCode>(p); break;
    case 28: v = p->lp28; break;
    case 29: v = p->lp29; break;
    case 30: v = call<kGetIoAddress>(p); break;
    case 33: v = p->lp33 & 0xFFFFu; break;
    case 53: v = static_cast<u32>(static_cast<int32_t>(static_cast<int16_t>(p->interrupt_line))); break;
    case 79: v = p->device_handle; break;
    case 108: v = p->device_number; break;
    default: return 0;
  }
  if (out) *out = v;
  return 1;
}

u32 is_avail_hook(P, u32, u32*) { return 0; }
u32 is_avail(P p, u32 id, u32* out) { return call<kIsAvailHook>(p, id, out); }
u32 enum_hook(P, u32, u32, u32*) { return 0; }
u32 get_enum_param(P p, u32 id, u32 index, u32* out) { return call<kGetEnumHook>(p, id, index, out); }

u32 download_phy_add(P, u32, u32, u32, u32, uint8_t) { return 1; }
u32 upload_phy_add(P, u32, u32*, u32*, u32*) { return 1; }

u32 open_device(P, const char*) { return 0; }
u32 info_zero(P, u32* out) {
  if (out) *out = 0;
  return 1;
}

u32 diagnose(P, u32* c0, u32* c1, u32* c2, u32* c3, u32* c4, u32* c5, u32* c6, u32* c7, u32* c8) {
  for (u32* c : {c0, c1, c2, c3, c4, c5, c6, c7, c8})
    if (c) *c = 0;
  return 1;
}

uint16_t nvram_info(P, void*, u32) { return 1; }

}  // namespace

u32 destroy_record(P port) {
  free_port(port);
  return 1;
}

Physical_port* create_port_record(uint32_t bytes, Sig<kGetClassname>::type classname, Sig<kDestroy>::type destroy) {
  Physical_port* p = allocate_port(bytes);
  if (!p) return nullptr;
  Dorvik_HookGenericFcns(p);
  install<kGetClassname>(p, classname);
  install<kDestroy>(p, destroy);
  return p;
}

void install_link_methods(P p, const Link_methods& m) {
  install<kGetClassname>(p, m.classname);
  install<kInitialize>(p, m.initialize);
  install<kResetInterface>(p, m.reset_interface);
  install<kFlushBuffer>(p, m.flush);
  install<kDestroy>(p, m.destroy);
  install<kInput>(p, m.input);
  install<kOutput>(p, m.output);
  install<kSpecialOutput>(p, m.output);
  install<kSetIoAddress>(p, m.set_address);
  install<kInputMultiple>(p, m.input_multiple);
  install<kOutputMultiple>(p, m.output_multiple);
  install<kGetBytesWaiting>(p, m.bytes_waiting);
  install<kLongSetHook>(p, m.set_hook);
  install<kLongGetHook>(p, m.get_hook);
}

Physical_port* allocate_port(uint32_t bytes) {
  if (bytes < sizeof(Physical_port)) bytes = sizeof(Physical_port);
  void* block = os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, bytes);
  return static_cast<Physical_port*>(block);
}

void free_port(Physical_port* port) {
  if (port) os::global_free(port);
}

uint32_t current_os_kind() {
  os::SystemVersion v = os::system_version();
  if (v.platform == os::kPlatformWin9x) return kOsWin9x;
  if (v.major == 4) return kOsNt4;
  return kOsNt5;
}

}  // namespace dorvik

using namespace dorvik;

VX_EXPORT void Dorvik_HookGenericFcns(Physical_port* p) {
  if (!p) return;
  install<kGetClassname>(p, classname);
  install<kInitialize>(p, ret1);
  install<kResetInterface>(p, ret1);
  install<kEnableDma>(p, ret1);
  install<kDestroy>(p, ret1);
  install<kInput>(p, ret1_u);
  install<kOutput>(p, ret1_uu);
  install<kInputByte>(p, ret1_u);
  install<kOutputByte>(p, ret1_uu);
  install<kDisable>(p, ret1);
  install<kWaitForResponse>(p, ret1_u);
  install<kSpecialOutput>(p, ret1_uu);
  install<kSetIoAddress>(p, set_io_address);
  install<kGetIoAddress>(p, get_io_address);
  install<kFindIoAddress>(p, ret1);
  install<kGetErrorCode>(p, get_error_code);
  install<kGetStatus>(p, get_status);
  install<kInputMultiple>(p, input_multiple);
  install<kOutputMultiple>(p, output_multiple);
  install<kGetDeviceCount>(p, get_device_count);
  install<kSetUserData>(p, set_user_data);
  install<kGetUserData>(p, get_user_data);
  install<kGetPortType>(p, get_port_type);
  install<kSetTimeout>(p, set_timeout);
  install<kGetTimeout>(p, get_timeout);
  install<kSetDeviceName>(p, set_device_name);
  install<kGetDeviceName>(p, get_device_name);
  install<kCheckTaxiLink>(p, ret1);
  install<kSerialPoll>(p, ret1);
  install<kSetDeviceNumber>(p, set_device_number);
  install<kGetDeviceNumber>(p, get_device_number);
  install<kSerialSet104>(p, ret1_u);
  install<kSerialGet104>(p, ret1);
  install<kSerialSet18>(p, ret1_u);
  install<kSerialGet18>(p, ret1);
  install<kSerialSet3>(p, ret1_u);
  install<kSerialGet3>(p, ret1);
  install<kSerialSet27>(p, ret1_u);
  install<kSerialGet27>(p, ret1);
  install<kSerialSet20>(p, ret1_u);
  install<kSerialGet20>(p, ret1);
  install<kSerialSet2>(p, ret1_u);
  install<kSerialGet2>(p, ret1);
  install<kSetUseWinDefaults>(p, ret1_u);
  install<kGetUseWinDefaults>(p, ret1);
  install<kGetBytesWaiting>(p, ret1);
  install<kGetBytesToSend>(p, ret1);
  install<kFlushBuffer>(p, ret1_u);
  install<kDoubleSetHook>(p, double_set_hook);
  install<kDoubleGetHook>(p, double_get_hook);
  install<kSetDoubleParam>(p, set_double_param);
  install<kGetDoubleParam>(p, get_double_param);
  install<kLongSetHook>(p, long_set_hook);
  install<kLongGetHook>(p, long_get_hook);
  install<kSetLongParam>(p, set_long_param);
  install<kGetLongParam>(p, get_long_param);
  install<kIsAvail>(p, is_avail);
  install<kIsAvailHook>(p, is_avail_hook);
  install<kGetEnumParam>(p, get_enum_param);
  install<kGetEnumHook>(p, enum_hook);
  install<kSetOrClrWp>(p, ret1_uuu);
  install<kDownLoadPhyAdd>(p, download_phy_add);
  install<kUpLoadPhyAdd>(p, upload_phy_add);
  install<kGetPtrs>(p, ret1_uuu);
  install<kGetOutptr>(p, ret1_u);
  install<kMailRead>(p, ret1_u);
  install<kTaxiOp83>(p, ret1_u);
  install<kTaxiOp84>(p, nothing);
  install<kTaxiOp85>(p, nothing);
  install<kTaxiOp86>(p, nothing);
  install<kOpenDevice>(p, open_device);
  install<kDriverInfo1>(p, info_zero);
  install<kDriverInfo2>(p, info_zero);
  install<kDriverInfo3>(p, info_zero);
  install<kDriverInfo4>(p, info_zero);
  install<kDriverInfo5>(p, info_zero);
  install<kDriverInfo6>(p, info_zero);
  install<kDriverCommand1>(p, ret1);
  install<kDriverCommand2>(p, ret1);
  install<kDriverCommand3>(p, ret1);
  install<kDriverCommand4>(p, ret1);
  install<kDriverOp3>(p, ret0_uuu);
  install<kDriverVersion>(p, info_zero);
  install<kDiagnoseInterface>(p, diagnose);
  install<kWriteNvRamInfo>(p, nvram_info);
  install<kReadNvRamInfo>(p, nvram_info);
  for (uint32_t& f : p->flag) f = 0;
}
