#pragma once
// ftd2xx: our stand-in for FTDI's D2XX library, with the calls the FTDI USB
// serial port makes. The port loads it at run time by name; a simulated
// byte-stream device attaches itself through ftdi_device.h.
//
// Status 0 (kFtOk) is success. Handles are 32-bit words (null is none).
#include <cstdint>

#include "platform/export.h"

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;
enum : FT_STATUS { kFtOk = 0, kFtInvalidHandle = 1, kFtDeviceNotFound = 2, kFtDeviceNotOpened = 3, kFtIoError = 4,
                   kFtInvalidParameter = 6 };
enum : uint32_t { kFtListNumberOnly = 0x80000000u, kFtListAll = 0x20000000u, kFtOpenByDescription = 2u, kFtPurgeRx = 1, kFtPurgeTx = 2 };

VX_EXPORT FT_STATUS FT_Open(int device_number, FT_HANDLE* handle);
VX_EXPORT FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle);
// With kFtListNumberOnly: the number of devices into *(uint32_t*)arg1.
// With kFtListAll | kFtOpenByDescription: each description into the
// null-terminated array of 64-byte buffers at arg1, the count into *arg2.
VX_EXPORT FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags);
VX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle);
// Reads what is queued; waits up to the read time-out for the rest.
VX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* got);
VX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* put);
VX_EXPORT FT_STATUS FT_IoCtl(FT_HANDLE handle, uint32_t code, void* in, uint32_t in_size, void* out,
                             uint32_t out_size, uint32_t* returned, void* overlapped);
VX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud);
VX_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE handle, uint16_t divisor);
VX_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t bits, uint8_t stop, uint8_t parity);
VX_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff);
VX_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_SetDtr(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_ClrDtr(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_SetRts(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_ClrRts(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_GetModemStatus(FT_HANDLE handle, uint32_t* status);
VX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t event, uint8_t event_on, uint8_t error, uint8_t error_on);
VX_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask);
VX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms);
VX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* waiting);
VX_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE handle, uint32_t mask, void* param);
VX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* rx, uint32_t* tx, uint32_t* events);
VX_EXPORT FT_STATUS FT_SetBreakOn(FT_HANDLE handle);
VX_EXPORT FT_STATUS FT_SetBreakOff(FT_HANDLE handle);
