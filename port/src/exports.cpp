// The exported port API: thin wrappers over the port's slots, and the versions.
#include <cstring>

#include "port_internal.h"

using namespace dorvik;

namespace {

// String resources 48 and 49.
const char* version_text(uint32_t which) {
  switch (which) {
    case 10: return "2.6.24.0";
    case 11: return "2.6.24.0";
    default: return nullptr;
  }
}

}  // namespace

VX_EXPORT uint32_t Dorvik_Get_DLLVersionString(uint32_t which, char* buffer) {
  const char* text = version_text(which);
  if (!text || !buffer) return 0;
  size_t n = strnlen(text, 20);
  memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

VX_EXPORT uint32_t Dorvik_Get_DLLVersion(uint32_t which, uint32_t* out) {
  char text[21] = {};
  if (out) *out = 0;
  uint32_t result = Dorvik_Get_DLLVersionString(which, text);
  uint32_t number = 0;
  uint32_t part = 0;
  bool in_part = false;
  for (const char* c = text;; ++c) {
    if (*c >= '0' && *c <= '9') {
      part = part * 10 + static_cast<uint32_t>(*c - '0');
      in_part = true;
    } else if (*c == '.' || *c == ',' || *c == '\0') {
      if (in_part) number = number * 100 + part;
      part = 0;
      in_part = false;
      if (*c == '\0') break;
    }
  }
  if (out) *out = number;
  return result;
}

VX_EXPORT const char* Dorvik_Get_classname(Physical_port* p) { return p ? call<kGetClassname>(p) : nullptr; }
VX_EXPORT uint32_t Dorvik_Initialize(Physical_port* p) { return p ? call<kInitialize>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Reset_Interface(Physical_port* p) { return p ? call<kResetInterface>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Enable_DMA_Communication(Physical_port* p) { return p ? call<kEnableDma>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Input(Physical_port* p, uint32_t reg) { return p ? call<kInput>(p, reg) : 0; }
VX_EXPORT uint32_t Dorvik_Output(Physical_port* p, uint32_t reg, uint32_t value) {
  return p ? call<kOutput>(p, reg, value) : 0;
}
VX_EXPORT uint32_t Dorvik_Input_Byte(Physical_port* p, uint32_t reg) { return p ? call<kInputByte>(p, reg) : 0; }
VX_EXPORT uint32_t Dorvik_Output_Byte(Physical_port* p, uint32_t reg, uint32_t value) {
  return p ? call<kOutputByte>(p, reg, value) : 0;
}
VX_EXPORT uint32_t Dorvik_Disable(Physical_port* p) { return p ? call<kDisable>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Disable_Taxi(Physical_port* p) {
  if (p) call<kDisable>(p);
  return 1;
}
VX_EXPORT uint32_t Dorvik_Wait_for_response(Physical_port* p, uint32_t timeout) {
  return p ? call<kWaitForResponse>(p, timeout) : 0;
}
VX_EXPORT uint32_t Dorvik_Special_Output(Physical_port* p, uint32_t reg, uint32_t value) {
  return p ? call<kSpecialOutput>(p, reg, value) : 0;
}
VX_EXPORT uint32_t Dorvik_Find_IOaddress(Physical_port* p) { return p ? call<kFindIoAddress>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Input_Multiple(Physical_port* p, uint32_t reg, void* buffer, uint32_t count) {
  return p ? call<kInputMultiple>(p, reg, buffer, count) : 0;
}
VX_EXPORT uint32_t Dorvik_Output_Multiple(Physical_port* p, uint32_t reg, const void* buffer, uint32_t count) {
  return p ? call<kOutputMultiple>(p, reg, buffer, count) : 0;
}
VX_EXPORT uint32_t Dorvik_SetUserData(Physical_port* p, uint32_t value) {
  return p ? call<kSetUserData>(p, value) : 0;
}
VX_EXPORT uint32_t Dorvik_GetUserData(Physical_port* p) { return p ? call<kGetUserData>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Set_timeout(Physical_port* p, uint32_t timeout) { return p ? call<kSetTimeout>(p, timeout) : 0; }
VX_EXPORT uint32_t Dorvik_Set_device_name(Physical_port* p, const char* text) {
  return p ? call<kSetDeviceName>(p, text) : 0;
}
VX_EXPORT char* Dorvik_Get_device_name(Physical_port* p, char* buffer) { return p ? call<kGetDeviceName>(p, buffer) : nullptr; }
VX_EXPORT uint32_t Dorvik_Check_taxi_link(Physical_port* p) { return p ? call<kCheckTaxiLink>(p) : 0; }

// No constructor fills slots 29 and 30: an empty slot answers 0 instead of
// being called.
VX_EXPORT uint32_t Dorvik_Set_device_secondaddress(Physical_port* p, uint32_t address) {
  return p && installed<kSetSecondAddress>(p) ? call<kSetSecondAddress>(p, address) : 0;
}
VX_EXPORT uint32_t Dorvik_Get_device_secondaddress(Physical_port* p) {
  return p && installed<kGetSecondAddress>(p) ? call<kGetSecondAddress>(p) : 0;
}
VX_EXPORT uint32_t Dorvik_Set_UseWinDefaults(Physical_port* p, uint32_t flag) {
  return p ? call<kSetUseWinDefaults>(p, flag) : 0;
}
VX_EXPORT uint32_t Dorvik_Get_UseWinDefaults(Physical_port* p) { return p ? call<kGetUseWinDefaults>(p) : 0; }
VX_EXPORT uint32_t Dorvik_Flush_Buffer(Physical_port* p, uint32_t which) { return p ? call<kFlushBuffer>(p, which) : 0; }
VX_EXPORT uint32_t Dorvik_SetDoubleParam(Physical_port* p, uint32_t id, double value) {
  return p ? call<kSetDoubleParam>(p, id, value) : 0;
}
VX_EXPORT uint32_t Dorvik_GetDoubleParam(Physical_port* p, uint32_t id, double* out) {
  return p ? call<kGetDoubleParam>(p, id, out) : 0;
}
VX_EXPORT uint32_t Dorvik_SetLongParam(Physical_port* p, uint32_t id, uint32_t value) {
  return p ? call<kSetLongParam>(p, id, value) : 0;
}
VX_EXPORT uint32_t Dorvik_SetUIParam(Physical_port* p, uint32_t id, uint32_t value) {
  return Dorvik_SetLongParam(p, id, value);
}
VX_EXPORT uint32_t Dorvik_GetLongParam(Physical_port* p, uint32_t id, uint32_t* out) {
  return p ? call<kGetLongParam>(p, id, out) : 0;
}
VX_EXPORT uint32_t Dorvik_GetUIParam(Physical_port* p, uint32_t id, uint32_t* out) {
  return Dorvik_GetLongParam(p, id, out);
}
VX_EXPORT uint32_t Dorvik_IsAvail(Physical_port* p, uint32_t id, uint32_t* out) { return p ? call<kIsAvail>(p, id, out) : 0; }
VX_EXPORT uint32_t Dorvik_GetEnumParam(Physical_port* p, uint32_t id, uint32_t index, uint32_t* out) {
  return p ? call<kGetEnumParam>(p, id, index, out) : 0;
}
VX_EXPORT uint32_t Dorvik_SetorClr_WP(Physical_port* p, uint32_t first, uint32_t count, uint32_t set) {
  return p ? call<kSetOrClrWp>(p, first, count, set) : 0;
}
VX_EXPORT uint32_t Dorvik_DownLoad_PhyAdd(Physical_port* p, uint32_t entry, uint32_t address, uint32_t length,
                                          uint32_t reserved, uint8_t flags) {
  return p ? call<kDownLoadPhyAdd>(p, entry, address, length, reserved, flags) : 0;
}
VX_EXPORT uint32_t Dorvik_UpLoad_PhyAdd(Physical_port* p, uint32_t entry, uint32_t* address, uint32_t* length,
                                        uint32_t* status) {
  return p ? call<kUpLoadPhyAdd>(p, entry, address, length, status) : 0;
}
VX_EXPORT uint32_t Dorvik_Get_Ptrs(Physical_port* p, uint32_t a, uint32_t b, uint32_t c) {
  return p ? call<kGetPtrs>(p, a, b, c) : 0;
}
VX_EXPORT uint32_t Dorvik_Get_Outptr(Physical_port* p, uint32_t a) { return p ? call<kGetOutptr>(p, a) : 0; }
VX_EXPORT uint32_t Dorvik_Mail_Read(Physical_port* p, uint32_t a) { return p ? call<kMailRead>(p, a) : 0; }

// Slots 87 and 88 are filled by no constructor; these two answer 1 regardless.
VX_EXPORT uint32_t Dorvik_InitializeInterrupt(Physical_port* p, uint32_t value) {
  if (p && installed<kInitializeInterrupt>(p)) call<kInitializeInterrupt>(p, value);
  return 1;
}
VX_EXPORT uint32_t Dorvik_RestoreInterrupt(Physical_port* p) {
  if (p && installed<kRestoreInterrupt>(p)) call<kRestoreInterrupt>(p);
  return 1;
}

VX_EXPORT uint32_t Dorvik_Diagnose_Interface(Physical_port* p, uint32_t* c0, uint32_t* c1, uint32_t* c2,
                                             uint32_t* c3, uint32_t* c4, uint32_t* c5, uint32_t* c6,
                                             uint32_t* c7, uint32_t* c8) {
  return p ? call<kDiagnoseInterface>(p, c0, c1, c2, c3, c4, c5, c6, c7, c8) : 0;
}
VX_EXPORT uint16_t Dorvik_Write_NvRamInfo(Physical_port* p, void* buffer, uint32_t length) {
  return p ? call<kWriteNvRamInfo>(p, buffer, length) : 0;
}
VX_EXPORT uint16_t Dorvik_Read_NvRamInfo(Physical_port* p, void* buffer, uint32_t length) {
  return p ? call<kReadNvRamInfo>(p, buffer, length) : 0;
}

VX_EXPORT uint32_t Dorvik_PassThroughSerial(Physical_port* p, void* buffer, uint32_t count, uint32_t direction) {
  if (!p || p->port_type != kPortFtdi) return 0;
  if (direction == 1) return p ? call<kInputMultiple>(p, 0u, buffer, count) : 0;
  if (direction == 2) return p ? call<kOutputMultiple>(p, 0u, static_cast<const void*>(buffer), count) : 0;
  return 0;
}
