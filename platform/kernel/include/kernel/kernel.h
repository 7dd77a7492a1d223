#pragma once
// The kernel services a device driver calls: status values, counted strings,
// driver and device objects, requests and their stack locations, control
// codes, translated resources, events, deferred procedure calls, interrupt
// objects, memory descriptor lists, DMA adapters, 32-bit port I/O, pool
// memory, critical regions, object references and debugger output.
//
// Callbacks a driver hands to the kernel use the kernel's calling convention
// (KN_CALL). What stands behind these calls (the manager side, the bus
// memory, the interrupt controller) is in kernel/manager.h.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"

#define KN_CALL __attribute__((stdcall))

namespace kn {

// ---- Status values ---------------------------------------------------------------
using Status = int32_t;
constexpr Status kSuccess = 0;
constexpr Status kPending = 0x103;
constexpr Status kUnsuccessful = static_cast<Status>(0xC0000001u);
constexpr Status kNotImplemented = static_cast<Status>(0xC0000002u);
constexpr Status kInvalidHandle = static_cast<Status>(0xC0000008u);
constexpr Status kInvalidParameter = static_cast<Status>(0xC000000Du);
constexpr Status kMoreProcessingRequired = static_cast<Status>(0xC0000016u);
constexpr Status kAccessDenied = static_cast<Status>(0xC0000022u);
constexpr Status kBufferTooSmall = static_cast<Status>(0xC0000023u);
constexpr Status kObjectTypeMismatch = static_cast<Status>(0xC0000024u);
constexpr Status kObjectNameCollision = static_cast<Status>(0xC0000035u);
constexpr Status kObjectNameNotFound = static_cast<Status>(0xC0000034u);
constexpr Status kInsufficientResources = static_cast<Status>(0xC000009Au);
constexpr Status kDeviceNotReady = static_cast<Status>(0xC00000A3u);
constexpr Status kNotSupported = static_cast<Status>(0xC00000BBu);
constexpr Status kFileClosed = static_cast<Status>(0xC0000128u);
constexpr Status kInvalidUserBuffer = static_cast<Status>(0xC00000E8u);
inline bool succeeded(Status s) { return s >= 0; }

// ---- Counted strings ---------------------------------------------------------------
// Length and capacity in bytes; the text need not be terminated.
struct CountedString {
  uint16_t length;
  uint16_t maximum;
  const char* text;
};
VX_API void init_counted_string(CountedString* s, const char* text);

// ---- Driver and device objects -------------------------------------------------------
enum MajorFunction : uint8_t {
  kMjCreate = 0x00,
  kMjClose = 0x02,
  kMjRead = 0x03,
  kMjWrite = 0x04,
  kMjDeviceControl = 0x0E,
  kMjPnp = 0x1B,
  kMjCount = 0x1C,
};
enum PnpMinor : uint8_t {
  kMnStartDevice = 0x00,
  kMnQueryRemoveDevice = 0x01,
  kMnRemoveDevice = 0x02,
  kMnCancelRemoveDevice = 0x03,
  kMnStopDevice = 0x04,
  kMnQueryStopDevice = 0x05,
  kMnQueryCapabilities = 0x09,
  kMnQueryResources = 0x0A,
};
enum DeviceFlags : uint32_t {
  kDoBufferedIo = 0x04,
  kDoExclusive = 0x08,
  kDoDirectIo = 0x10,
  kDoDeviceInitializing = 0x80,
};

struct DriverObject;
struct DeviceObject;
struct Request;

using DispatchRoutine = Status(KN_CALL*)(DeviceObject* device, Request* request);
using AddDeviceRoutine = Status(KN_CALL*)(DriverObject* driver, DeviceObject* physical);
using UnloadRoutine = void(KN_CALL*)(DriverObject* driver);
using DriverEntryRoutine = Status(KN_CALL*)(DriverObject* driver, CountedString* registry_path);

struct DriverExtension {
  AddDeviceRoutine add_device;
};

struct DriverObject {
  DispatchRoutine major_function[kMjCount];
  DriverExtension* extension;
  UnloadRoutine unload;
  DeviceObject* devices;  // created devices, newest first
};

struct DeviceObject {
  DriverObject* driver;
  DeviceObject* next_device;      // next device of the same driver
  DeviceObject* attached_device;  // the device above in the stack
  void* extension;                // zeroed when the device is created
  uint32_t type;
  uint32_t flags;
  uint32_t characteristics;
  int8_t stack_size;  // stack locations a request sent here needs
};

// Creates a device with a zeroed extension of `extension_size` bytes; a name
// already taken gives kObjectNameCollision.
VX_API Status create_device(DriverObject* driver, uint32_t extension_size, const CountedString* name,
                            uint32_t type, uint32_t characteristics, bool exclusive, DeviceObject** device);
VX_API void delete_device(DeviceObject* device);
// The link makes the device reachable by user programs: "\DosDevices\X" is
// opened as "\\.\X".
VX_API Status create_symbolic_link(const CountedString* link, const CountedString* device_name);
VX_API Status delete_symbolic_link(const CountedString* link);
// Puts `device` on top of the stack that holds `target`; answers the device
// it now sits on (null when it could not attach).
VX_API DeviceObject* attach_device_to_stack(DeviceObject* device, DeviceObject* target);
VX_API void detach_device(DeviceObject* lower);

// ---- Translated resources ------------------------------------------------------------
enum ResourceType : uint8_t { kResourcePort = 1, kResourceInterrupt = 2, kResourceMemory = 3 };
enum ShareDisposition : uint8_t {
  kShareUndetermined = 0,
  kShareDeviceExclusive = 1,
  kShareDriverExclusive = 2,
  kShareShared = 3,
};
enum InterruptFlags : uint16_t { kInterruptLevelSensitive = 0, kInterruptLatched = 1 };
enum PortFlags : uint16_t { kPortMemory = 0, kPortIo = 1 };

struct ResourceDescriptor {
  uint8_t type;
  uint8_t share_disposition;
  uint16_t flags;
  union {
    struct {
      uint32_t start;
      uint32_t length;
    } port;
    struct {
      uint32_t level;
      uint32_t vector;
      uint32_t affinity;
    } interrupt;
  } u;
};

struct ResourceList {
  uint32_t count;
  ResourceDescriptor* descriptors;
};

// ---- Requests --------------------------------------------------------------------------
using CompletionRoutine = Status(KN_CALL*)(DeviceObject* device, Request* request, void* context);

enum StackControl : uint8_t {
  kSlPendingReturned = 0x01,
  kSlInvokeOnCancel = 0x20,
  kSlInvokeOnSuccess = 0x40,
  kSlInvokeOnError = 0x80,
};

struct StackLocation {
  uint8_t major;
  uint8_t minor;
  uint8_t control;
  union {
    struct {
      uint32_t output_length;
      uint32_t input_length;
      uint32_t code;
      void* type3_input;
    } control;
    struct {
      uint32_t length;
      uint32_t key;
      uint64_t offset;
    } read;
    struct {
      uint32_t length;
      uint32_t key;
      uint64_t offset;
    } write;
    struct {
      ResourceList* raw;
      ResourceList* translated;
    } start;
  } parameters;
  DeviceObject* device;
  CompletionRoutine completion;
  void* context;
};

struct IoStatus {
  Status status;
  uint32_t information;
};

struct Mdl;

struct Request {
  Mdl* mdl;             // the caller's buffer, locked, for direct I/O
  void* system_buffer;  // buffered I/O: the copy of the caller's data
  void* user_buffer;
  IoStatus io_status;
  uint8_t pending_returned;
  uint8_t completed;
  int8_t stack_count;
  int8_t current;  // index of the current stack location
  StackLocation* stack;
};

VX_API StackLocation* current_stack(Request* request);
VX_API StackLocation* next_stack(Request* request);
VX_API void copy_stack_to_next(Request* request);
VX_API void skip_current_stack(Request* request);
VX_API void mark_pending(Request* request);
VX_API void set_completion_routine(Request* request, CompletionRoutine routine, void* context, bool on_success,
                                   bool on_error, bool on_cancel);
// Sends the request to the device's driver through its next stack location.
VX_API Status call_driver(DeviceObject* device, Request* request);
// Completes the request: the completion routines run from the bottom up.
VX_API void complete_request(Request* request, int8_t priority_boost);

// ---- Control codes ------------------------------------------------------------------------
enum TransferMethod : uint32_t { kMethodBuffered = 0, kMethodInDirect = 1, kMethodOutDirect = 2, kMethodNeither = 3 };
constexpr uint32_t kFileAnyAccess = 0;
constexpr uint32_t control_code(uint32_t device_type, uint32_t function, uint32_t method, uint32_t access) {
  return (device_type << 16) | (access << 14) | (function << 2) | method;
}
constexpr uint32_t control_method(uint32_t code) { return code & 3; }
constexpr uint32_t control_function(uint32_t code) { return (code >> 2) & 0xFFF; }

// ---- Events ---------------------------------------------------------------------------------
enum EventKind : uint8_t { kNotificationEvent = 0, kSynchronizationEvent = 1 };

// A kernel event: one the driver initialises itself, or one referenced from a
// user's handle (then it stands for that user event object).
struct Event {
  uint32_t user_handle;  // the kernel's own handle to the user's event; 0 for a local event
  uint8_t kind;
  uint8_t signalled;
};

VX_API void initialize_event(Event* event, EventKind kind, bool state);
// Set answers the state before.
VX_API int32_t set_event(Event* event, int32_t priority_increment, bool wait);
VX_API void clear_event(Event* event);
VX_API int32_t read_event_state(Event* event);
// Waits until the event is signalled. Nothing else runs in this kernel, so a
// wait lets the work that was put off (a lower driver's pended request) go
// on; an event that nothing will set gives kUnsuccessful instead of hanging.
VX_API Status wait_for_event(Event* event);

// ---- Object references -----------------------------------------------------------------------
enum AccessMode : uint8_t { kKernelMode = 0, kUserMode = 1 };
enum ObjectType : uint8_t { kEventObject = 1 };
constexpr uint32_t kEventModifyState = 0x0002;
// References the object behind a user's handle: kInvalidHandle for a handle
// that is not open, kObjectTypeMismatch for a handle of another type,
// kAccessDenied when a user-mode handle does not grant `desired_access`.
VX_API Status reference_object_by_handle(uint32_t handle, uint32_t desired_access, ObjectType type,
                                         AccessMode mode, Event** object);
VX_API void dereference_object(Event* object);

// ---- Deferred procedure calls -------------------------------------------------------------------
struct Dpc;
using DpcRoutine = void(KN_CALL*)(Dpc* dpc, void* context, void* argument1, void* argument2);
struct Dpc {
  DpcRoutine routine;
  void* context;
  void* argument1;
  void* argument2;
  uint8_t queued;
};
VX_API void initialize_dpc(Dpc* dpc, DpcRoutine routine, void* context);
// false when the DPC is queued already (it keeps its first arguments).
VX_API bool insert_queue_dpc(Dpc* dpc, void* argument1, void* argument2);
// true when the DPC was queued and is no more.
VX_API bool remove_queue_dpc(Dpc* dpc);

// ---- Interrupts ----------------------------------------------------------------------------------
struct Interrupt;
using InterruptRoutine = uint8_t(KN_CALL*)(Interrupt* interrupt, void* context);
using SynchronizeRoutine = uint8_t(KN_CALL*)(void* context);
enum InterruptMode : uint8_t { kLevelSensitive = 0, kLatched = 1 };
VX_API Status connect_interrupt(Interrupt** interrupt, InterruptRoutine routine, void* context, uint32_t vector,
                                uint8_t irql, uint8_t synchronize_irql, InterruptMode mode, bool shared,
                                uint32_t affinity, bool floating_save);
VX_API void disconnect_interrupt(Interrupt* interrupt);
// Runs the routine under the interrupt's lock, as its service routine runs.
VX_API uint8_t synchronize_execution(Interrupt* interrupt, SynchronizeRoutine routine, void* context);

// ---- Critical regions -------------------------------------------------------------------------------
VX_API void enter_critical_region();
VX_API void leave_critical_region();

// ---- Pool memory ---------------------------------------------------------------------------------------
enum PoolType : uint8_t { kNonPagedPool = 0, kPagedPool = 1 };
// Null when the pool has no block to give.
VX_API void* allocate_pool(PoolType type, size_t bytes, uint32_t tag);
VX_API void free_pool(void* block);

// ---- Memory descriptor lists ------------------------------------------------------------------------
constexpr uint32_t kPageSize = 4096;
struct MdlPages;
struct Mdl {
  Mdl* next;
  void* start_va;  // the buffer's first byte
  uint32_t byte_count;
  uint8_t locked;
  MdlPages* pages;  // the bus addresses of the locked pages
};
enum LockOperation : uint8_t { kIoReadAccess = 0, kIoWriteAccess = 1, kIoModifyAccess = 2 };
// Describes a buffer; null when it cannot (no pool, or an empty buffer).
VX_API Mdl* allocate_mdl(void* va, uint32_t length);
// Locks the buffer's pages in memory, giving each a bus address; fails for a
// buffer without memory behind it.
VX_API Status probe_and_lock_pages(Mdl* mdl, AccessMode mode, LockOperation operation);
VX_API void unlock_pages(Mdl* mdl);
VX_API void free_mdl(Mdl* mdl);
inline uint32_t mdl_byte_count(const Mdl* mdl) { return mdl->byte_count; }
inline void* mdl_virtual_address(const Mdl* mdl) { return mdl->start_va; }
// The buffer as the kernel addresses it; null when its pages are not locked.
VX_API void* mdl_system_address(Mdl* mdl);

// ---- DMA adapters ----------------------------------------------------------------------------------------
enum InterfaceType : uint32_t { kInterfacePci = 5 };
enum DmaWidth : uint32_t { kWidth8 = 0, kWidth16 = 1, kWidth32 = 2 };
enum DmaSpeed : uint32_t { kCompatible = 0 };
struct DeviceDescription {
  uint32_t version;
  uint8_t master;
  uint8_t scatter_gather;
  uint8_t demand_mode;
  uint8_t auto_initialize;
  uint8_t dma32_addresses;
  uint8_t ignore_count;
  uint32_t bus_number;
  uint32_t dma_channel;
  uint32_t interface_type;
  uint32_t dma_width;
  uint32_t dma_speed;
  uint32_t maximum_length;
};
struct DmaAdapter;
// The adapter of a bus-master device; null when none can be had.
VX_API DmaAdapter* get_dma_adapter(DeviceObject* physical, const DeviceDescription* description,
                                   uint32_t* map_registers);
VX_API void put_dma_adapter(DmaAdapter* adapter);
// Memory the device and the driver share, with its bus address; null on failure.
VX_API void* allocate_common_buffer(DmaAdapter* adapter, uint32_t length, uint64_t* bus_address,
                                    bool cache_enabled);
VX_API void free_common_buffer(DmaAdapter* adapter, uint32_t length, uint64_t bus_address, void* va,
                               bool cache_enabled);
// The bus address of `current_va` inside the locked buffer; `length` comes
// back as the bytes contiguous on the bus from there (at most as asked).
VX_API uint64_t map_transfer(DmaAdapter* adapter, Mdl* mdl, void* map_register_base, void* current_va,
                             uint32_t* length, bool write_to_device);

// ---- Port I/O and debugger output ---------------------------------------------------------------------
VX_API uint32_t read_port_ulong(uint32_t port);
VX_API void write_port_ulong(uint32_t port, uint32_t value);
VX_API void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kn
