#pragma once
// kvwdm2k: the PCI camera card's driver. One Device_extension per card holds
// all its state; the only global is the count of devices created.
#include <cstdint>

#include "kernel/kernel.h"
#include "platform/export.h"

namespace kvwdm2k {

constexpr uint32_t kDeviceType = 0x22;
constexpr uint32_t kMaxDevices = 10;
constexpr uint32_t kCommonBufferBytes = 0x400000;
constexpr uint32_t kMailboxBytes = 4100;
constexpr uint32_t kMaxStartEntries = 0x7FFFF;
constexpr uint32_t kMaxSplitEntries = kCommonBufferBytes / 8;  // 524288
constexpr uint32_t kMaxBufferBytes = 0x80000000u;
constexpr uint32_t kMapRegisters = 32;
constexpr uint32_t kInterruptRingSize = 16;
constexpr kn::Status kBusyStatus = 181;  // a success value: the mailbox is busy

// Card registers in port range 0.
enum Register : uint32_t {
  kRegCommand = 0x04,
  kRegOpen = 0x0D,
  kRegDmaPosition = 0x10,
  kRegMailboxWord = 0x14,
  kRegFrameCounter = 0x18,
  kRegIdentity = 0x1C,
  kRegCause = 0x34,
  kRegInterruptStatus = 0x38,
  kRegControl = 0x3C,
};
constexpr uint32_t kAbortCommand = 0xDEADDEAD;
constexpr uint32_t kControlOpenFirst = 0x0E009300;
constexpr uint32_t kControlOpenLast = 0x08009300;
constexpr uint32_t kOpenValue = 0xF8;
constexpr uint32_t kInterruptStatusOpen = 0x20021400;
constexpr uint32_t kInterruptMine = 0x20000;
constexpr uint32_t kBusyBit = 0x8000;
constexpr uint32_t kCauseMailbox = 0x00300000;
constexpr uint32_t kCauseExtended = 0x00C00000;
constexpr uint32_t kCausePositionValid = 0x000F0000;
constexpr uint32_t kCauseCounterValid = 0x0F000000;

// Acquisition states and card status values.
enum State : uint32_t {
  kStateNone = 0,
  kStateRunning = 100,
  kStateAnswered = 102,
  kStateFinished = 103,
};

struct Scatter_entry {
  uint32_t address;
  uint32_t length;
};
static_assert(sizeof(Scatter_entry) == 8);
enum Marker : uint32_t { kMarkEnd = 0, kMarkFrame = 1, kMarkRing = 2 };

struct Ring_entry {
  uint32_t cause;
  uint32_t word;
};

struct Device_extension {
  kn::DeviceObject* device;
  kn::DeviceObject* lower;
  kn::DeviceObject* physical;
  uint32_t port_base[4];
  kn::DmaAdapter* adapter;
  uint32_t map_registers;
  kn::Interrupt* interrupt;
  uint32_t interrupt_level;
  uint32_t interrupt_vector;
  kn::Dpc dpc;
  char link_text[32];
  kn::CountedString link_name;
  kn::Event* user_events[4];
  Scatter_entry* common_buffer;
  uint64_t common_bus;
  uint32_t entry_count;  // entries in use before the end entry
  uint32_t total_bytes;
  uint32_t bytes_done;
  uint32_t acquisition_state;
  uint32_t card_status;
  uint32_t last_status;
  uint32_t last_state;
  uint32_t mailbox_state;  // 0 idle, 1 acquisition started, 2 busy
  uint8_t mailbox_buffer[kMailboxBytes];
  uint8_t camera_open;
  uint8_t started;
  uint32_t split_mode;
  uint32_t split_toggle;
  uint32_t dma_position;
  uint32_t frame_counter;
  int32_t printed_frame_count;
  uint32_t frame_size;
  uint32_t frames_per_buffer;
  uint32_t frame_counter1;
  uint32_t frame_counter2;
  uint32_t error_pending;
  uint32_t error_notification_overrun;
  int32_t requests_pending;
  uint32_t abort_pending;
  uint16_t setting_a;
  uint16_t setting_b;
  // The acquisition buffers' own page locks, kept while the card may write.
  kn::Mdl* acquisition_locks;
  // (cause, word) pairs the interrupt routine leaves for the DPC.
  Ring_entry ring[kInterruptRingSize];
  uint32_t ring_head;
  uint32_t ring_count;
  uint32_t ring_overflows;
};

// Ports.
uint32_t read_register(Device_extension* ext, uint32_t offset);
void write_register(Device_extension* ext, uint32_t offset, uint32_t value);
void write_range(Device_extension* ext, int range, uint32_t value);
uint32_t read_range(Device_extension* ext, int range);

// driver.cpp
extern "C" kn::Status KN_CALL Dispatch_create_close(kn::DeviceObject* device, kn::Request* request);
extern "C" kn::Status KN_CALL Dispatch_pnp(kn::DeviceObject* device, kn::Request* request);
extern "C" kn::Status KN_CALL Add_device(kn::DriverObject* driver, kn::DeviceObject* physical);
kn::Status Start_device(Device_extension* ext, kn::Request* request);
kn::Status Stop_device(Device_extension* ext, kn::Request* request);
kn::Status Remove_device(Device_extension* ext, kn::Request* request);
void forget_user_events(Device_extension* ext);
kn::Status complete(kn::Request* request, kn::Status status, uint32_t information = 0);

// control.cpp
extern "C" kn::Status KN_CALL Dispatch_device_control(kn::DeviceObject* device, kn::Request* request);

// scatter.cpp
struct Control_request;
// Gives the card an empty list and lets go of the acquisition buffers.
void release_acquisition(Device_extension* ext);
kn::Status Start_acquisition(Device_extension* ext, Control_request& r);
kn::Status Append_buffer(Device_extension* ext, Control_request& r);
kn::Status Split_scatter_list(Device_extension* ext, Control_request& r);
kn::Status Copy_scatter_list(Device_extension* ext, Control_request& r);
// Appends the locked buffer's runs at entry `index`, then the end entry;
// answers the index of the end entry.
uint32_t Append_buffer_pages(Device_extension* ext, kn::Mdl* mdl, uint32_t index);
uint32_t entries_before_position(Device_extension* ext, uint32_t position, bool* beyond);

// interrupt.cpp
extern "C" uint8_t KN_CALL Interrupt_service(kn::Interrupt* interrupt, void* context);
extern "C" void KN_CALL QvPciDpcRoutine(kn::Dpc* dpc, void* context, void* cause, void* word);
extern "C" kn::Status KN_CALL Dispatch_read(kn::DeviceObject* device, kn::Request* request);
extern "C" kn::Status KN_CALL Dispatch_write(kn::DeviceObject* device, kn::Request* request);
uint32_t Translate_card_error(Device_extension* ext, uint32_t index);
bool Is_error_status(uint32_t status);
void Record_card_status(Device_extension* ext, uint32_t word);
void Count_frame_interrupt(Device_extension* ext);

}  // namespace kvwdm2k

VX_EXPORT kn::Status KN_CALL DriverEntry(kn::DriverObject* driver, kn::CountedString* registry_path);
