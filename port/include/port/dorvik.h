#pragma once
// Dorvik32: one Physical_port record per open interface and the exported port
// API over its method slots. Every export takes the port first (except the
// factory and version exports) and calls one slot of the record.
//
// All arguments are 32-bit on the target: pointers are 32 bits wide.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"

// ---- Port types ---------------------------------------------------------------
enum Port_type : uint32_t {
  kPortIo = 1,            // "IO PORT"
  kPortTaxi = 2,          // "TAXI PORT"
  kPortTaxiB = 3,         // "TAXI Type B PORT"
  kPortGpib = 5,          // "GPIB PORT"
  kPortSerial = 6,        // "SERIAL PORT"
  kPortTaxiF = 8,         // "TAXI Type F PORT"
  kPortPci = 11,          // "PCI Initiator PORT"
  kPortDemo = 15,         // "DEMO PORT"
  kPortEcp = 16,          // "ECP PORT"
  kPortSerial2 = 17,      // "SERIAL PORT"
  kPortPciVariant = 18,   // "PCI Initiator PORT"
  kPortPciTimer = 19,     // "PCI Initiator PORT" (same card as type 11)
  kPortFtdi = 20,         // "ftd2xx"
  kPortUsbFx2 = 21,       // "ZyFX2"
  kPortSpectrograph = 22, // "HJD"
  kPort1394 = 23,         // "Zy1394"
  kPortNelto = 24,        // "NELTO"
  kPortGige = 26,         // "JEB_GIGE"
};

// OS platform kind, taken from the system version when a card port is built.
enum Os_kind : uint32_t {
  kOsWin9x = 1,   // virtual-device-driver paths
  kOsNt4 = 3,     // kernel-driver paths
  kOsNt5 = 4,     // kernel-driver paths (Windows 2000 and later)
};

// ---- Long parameters (Port_long_param) ----------------------------------------
enum Port_long_param : uint32_t {
  kLpSerialBaud = 11,        // slots 33/34
  kLpBytesWaiting = 12,      // slot 47
  kLpSerialSetting18 = 18,   // slots 35/36
  kLpBytesToSend = 19,       // slot 48
  kLpPortType = 21,          // slot 22
  kLpErrorCode = 26,         // slot 15
  kLpIoAddress = 30,         // slots 12/13: I/O address or device selection
  kLpInterruptLine = 53,     // signed 16-bit
  kLpDeviceHandle = 79,      // the interface driver's device handle
  kLpDeviceNumber = 108,

  // PCI initiator card (types 11, 18, 19)
  kLpPciInterruptEnable = 37,   // interrupt enable mask of the card
  kLpPciRingIndex = 47,         // DMA ring position; set to restart the ring
  kLpPciOverwrite = 48,         // push mode: data-collection mode (2 overwrite, 3 sequential)
  kLpPciInterruptCount = 54,    // interrupts counted by the card; set 0 to clear
  kLpPciCurrentFrame = 55,      // ring group the card finished last (get only)
  kLpPciDmaControl = 58,        // DMA control word; 0 stops the transfer
  kLpPciGroupsDone = 64,        // driver report: groups done (slot 92)
  kLpPciClearCounterA = 65,     // set: clears the counter of parameter 66 (slot 100)
  kLpPciCounterA = 66,          // driver report word 6 (slot 99)
  kLpPciReportWord5 = 67,       // driver report word 5 (slot 97)
  kLpPciOverrun = 75,           // driver report: overrun (slot 94)
  kLpPciError = 76,             // driver report: error (slot 93)
  kLpPciClearCounterB = 77,     // set: clears the counter of parameter 78 (slot 102)
  kLpPciCounterB = 78,          // driver report word 7 (slot 101)
  kLpPciDriverVersion = 81,     // driver version (slot 103)
  kLpPciStatusFlags = 82,       // interface status flags; set writes 1s to clear them
  kLpPciCardCount = 83,         // number of cards found (get only)
};

// ---- The port record -----------------------------------------------------------
enum { kPortSlotCount = 107, kPortNameLength = 20 };

// A method slot holds one routine address; each slot's signature is fixed by
// its role and the exports cast to it.
typedef void (*Port_routine)(void);

struct Physical_port {
  Port_routine slot[kPortSlotCount];
  uint32_t io_address;      // base I/O address, or the card's register window
  uint32_t error_code;      // 5: bad argument to the device-name slots
  uint32_t status;          // per-type status word
  uint32_t device_number;   // board or device the port serves
  char device_name[kPortNameLength];
  uint32_t timeout;
  uint32_t port_type;       // Port_type, stored by the factory
  uint32_t device_count;    // devices this kind of port can address
  uint32_t user_word;
  int32_t interrupt_line;   // kept as a signed 16-bit value
  uint32_t device_handle;   // handle of the interface's driver device
  uint32_t register_width_family;  // card ports: 0 or 3
  uint32_t type_word[2];    // used by the card types
  uint32_t flag[8];         // cleared by Dorvik_HookGenericFcns
  // Generic long-parameter cells: 32-bit for ids 5, 14 and 80; the 16-bit
  // cells keep their value in the low half of a word.
  uint32_t lp5, lp14, lp80;
  uint32_t lp4, lp7, lp13, lp15, lp17, lp22, lp23, lp24, lp28, lp29, lp33;
  // The data of the port type follows the record.
};
static_assert(sizeof(void*) != 4 || sizeof(Physical_port) == 588,
              "Physical_port keeps its 32-bit word layout");
static_assert(sizeof(void*) != 4 || (offsetof(Physical_port, io_address) == 428 &&
                                     offsetof(Physical_port, device_name) == 444 &&
                                     offsetof(Physical_port, interrupt_line) == 480 &&
                                     offsetof(Physical_port, device_handle) == 484 &&
                                     offsetof(Physical_port, flag) == 500 &&
                                     offsetof(Physical_port, lp5) == 532),
              "Physical_port fields at their word offsets");

// ---- Exports -------------------------------------------------------------------
// Factory and shared instances
VX_EXPORT Physical_port* Dorvik_Create_physical_port(uint32_t type);
VX_EXPORT Physical_port* Dorvik_Create_physical_port_ex(uint32_t type, uint32_t device);
VX_EXPORT uint32_t Dorvik_Destroy(Physical_port* port);
VX_EXPORT Physical_port* Dorvik_Get_Handle(uint32_t index);
VX_EXPORT void Dorvik_HookGenericFcns(Physical_port* port);
// Versions: selectors 10 and 11; the buffer takes at least 21 bytes.
VX_EXPORT uint32_t Dorvik_Get_DLLVersionString(uint32_t which, char* buffer);
VX_EXPORT uint32_t Dorvik_Get_DLLVersion(uint32_t which, uint32_t* out);

// Slot wrappers
VX_EXPORT const char* Dorvik_Get_classname(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Initialize(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Reset_Interface(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Enable_DMA_Communication(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Input(Physical_port* port, uint32_t reg);
VX_EXPORT uint32_t Dorvik_Output(Physical_port* port, uint32_t reg, uint32_t value);
VX_EXPORT uint32_t Dorvik_Input_Byte(Physical_port* port, uint32_t reg);
VX_EXPORT uint32_t Dorvik_Output_Byte(Physical_port* port, uint32_t reg, uint32_t value);
VX_EXPORT uint32_t Dorvik_Disable(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Disable_Taxi(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Wait_for_response(Physical_port* port, uint32_t timeout);
VX_EXPORT uint32_t Dorvik_Special_Output(Physical_port* port, uint32_t reg, uint32_t value);
VX_EXPORT uint32_t Dorvik_Find_IOaddress(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Input_Multiple(Physical_port* port, uint32_t reg, void* buffer, uint32_t count);
VX_EXPORT uint32_t Dorvik_Output_Multiple(Physical_port* port, uint32_t reg, const void* buffer, uint32_t count);
VX_EXPORT uint32_t Dorvik_SetUserData(Physical_port* port, uint32_t value);
VX_EXPORT uint32_t Dorvik_GetUserData(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Set_timeout(Physical_port* port, uint32_t timeout);
VX_EXPORT uint32_t Dorvik_Set_device_name(Physical_port* port, const char* text);
VX_EXPORT char* Dorvik_Get_device_name(Physical_port* port, char* buffer);
VX_EXPORT uint32_t Dorvik_Check_taxi_link(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Set_device_secondaddress(Physical_port* port, uint32_t address);
VX_EXPORT uint32_t Dorvik_Get_device_secondaddress(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Set_UseWinDefaults(Physical_port* port, uint32_t flag);
VX_EXPORT uint32_t Dorvik_Get_UseWinDefaults(Physical_port* port);
VX_EXPORT uint32_t Dorvik_Flush_Buffer(Physical_port* port, uint32_t which);
VX_EXPORT uint32_t Dorvik_SetDoubleParam(Physical_port* port, uint32_t id, double value);
VX_EXPORT uint32_t Dorvik_GetDoubleParam(Physical_port* port, uint32_t id, double* out);
VX_EXPORT uint32_t Dorvik_SetLongParam(Physical_port* port, uint32_t id, uint32_t value);
VX_EXPORT uint32_t Dorvik_SetUIParam(Physical_port* port, uint32_t id, uint32_t value);
VX_EXPORT uint32_t Dorvik_GetLongParam(Physical_port* port, uint32_t id, uint32_t* out);
VX_EXPORT uint32_t Dorvik_GetUIParam(Physical_port* port, uint32_t id, uint32_t* out);
VX_EXPORT uint32_t Dorvik_IsAvail(Physical_port* port, uint32_t id, uint32_t* out);
VX_EXPORT uint32_t Dorvik_GetEnumParam(Physical_port* port, uint32_t id, uint32_t index, uint32_t* out);
// Write protection of ring groups: set 1 protects, 0 releases.
VX_EXPORT uint32_t Dorvik_SetorClr_WP(Physical_port* port, uint32_t first, uint32_t count, uint32_t set);
// One scatter-gather descriptor: entry, physical address, length in bytes,
// a reserved word (0) and the entry flags (0, 6 last of a group, 134 last of the ring).
VX_EXPORT uint32_t Dorvik_DownLoad_PhyAdd(Physical_port* port, uint32_t entry, uint32_t address,
                                          uint32_t length, uint32_t reserved, uint8_t flags);
// Reads one descriptor back; status bit 0 is set when its transfer completed.
VX_EXPORT uint32_t Dorvik_UpLoad_PhyAdd(Physical_port* port, uint32_t entry, uint32_t* address,
                                        uint32_t* length, uint32_t* status);
VX_EXPORT uint32_t Dorvik_Get_Ptrs(Physical_port* port, uint32_t a, uint32_t b, uint32_t c);
VX_EXPORT uint32_t Dorvik_Get_Outptr(Physical_port* port, uint32_t a);
VX_EXPORT uint32_t Dorvik_Mail_Read(Physical_port* port, uint32_t a);
VX_EXPORT uint32_t Dorvik_InitializeInterrupt(Physical_port* port, uint32_t value);
VX_EXPORT uint32_t Dorvik_RestoreInterrupt(Physical_port* port);
// Nine out cells; on the PCI card cell 0 is the interface status flag word.
VX_EXPORT uint32_t Dorvik_Diagnose_Interface(Physical_port* port, uint32_t* c0, uint32_t* c1, uint32_t* c2,
                                             uint32_t* c3, uint32_t* c4, uint32_t* c5, uint32_t* c6,
                                             uint32_t* c7, uint32_t* c8);
VX_EXPORT uint16_t Dorvik_Write_NvRamInfo(Physical_port* port, void* buffer, uint32_t length);
VX_EXPORT uint16_t Dorvik_Read_NvRamInfo(Physical_port* port, void* buffer, uint32_t length);
// Port type 20 only: direction 1 reads, 2 writes, through register 0.
VX_EXPORT uint32_t Dorvik_PassThroughSerial(Physical_port* port, void* buffer, uint32_t count,
                                            uint32_t direction);
