#pragma once
// The side of the kernel that a driver does not see: loading a driver, the
// plug-and-play harness that adds, starts, stops and removes a card's device
// over a scripted lower driver, the bus memory that devices reach by DMA,
// the interrupt controller, and the hooks tests use to inject failures and
// find leaks.
//
// A symbolic link "\DosDevices\X" becomes the name "\\.\X" in the
// platform's device registry, so user programs reach the driver through
// os::open_device, os::device_io_control, os::read_device and
// os::write_device. Buffered requests get one system buffer of the larger
// size, copied in and copied out by the information length; input-direct and
// output-direct requests get the caller's output buffer locked into an MDL,
// released when the request completes.
//
// Every request, interrupt and DPC runs under one kernel lock: driver code
// never runs on two threads at once, as on a single processor.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/kernel.h"

namespace kn {

// ---- Drivers ---------------------------------------------------------------------
struct LoadedDriver;
// Loads lib<name>.so beside the kernel layer and runs its DriverEntry; null
// when the library, its entry or the entry's status fails (see last_status()).
VX_API LoadedDriver* load_driver(const char* name);
// The same for an entry linked into the program.
VX_API LoadedDriver* load_driver(DriverEntryRoutine entry, const char* name);
// Runs the unload routine and frees the driver object (its devices must be removed).
VX_API void unload_driver(LoadedDriver* driver);
VX_API DriverObject* driver_object(LoadedDriver* driver);

// ---- Plug and play -----------------------------------------------------------------
// What the lower driver (the bus driver of the card) does with the requests
// passed down to it.
enum class LowerMode { Succeed, Fail, Pend };
struct LowerDriver {
  LowerMode mode = LowerMode::Succeed;
  Status fail_status = kUnsuccessful;
};

struct PnpCard;
// A card on the bus: its physical device is made and the driver's
// AddDevice runs; null when AddDevice fails (see last_status()).
VX_API PnpCard* add_card(LoadedDriver* driver, const LowerDriver& lower = {});
VX_API void set_lower_driver(PnpCard* card, const LowerDriver& lower);
// Start with the translated resources; the start request's status.
VX_API Status start_card(PnpCard* card, const std::vector<ResourceDescriptor>& resources);
VX_API Status stop_card(PnpCard* card);
// Remove sends the remove request; the card is gone afterwards.
VX_API Status remove_card(PnpCard* card);
// Another PnP request (the driver passes it down).
VX_API Status send_pnp(PnpCard* card, uint8_t minor);
// The driver's device on the card (the one above the physical device).
VX_API DeviceObject* card_device(PnpCard* card);
// Requests the lower driver holds pending: completes them now.
VX_API int complete_pending_lower();

// Resource helpers.
VX_API ResourceDescriptor port_resource(uint32_t start, uint32_t length);
VX_API ResourceDescriptor interrupt_resource(uint32_t vector, uint32_t level, bool latched,
                                             uint8_t share = kShareDeviceExclusive);

// ---- Requests from user programs -----------------------------------------------------
// The status the last request on this thread ended with (creates, controls,
// reads and writes through the device registry, and PnP requests).
VX_API Status last_status();
// Device names and links that exist now.
VX_API bool device_name_exists(const std::string& name);
VX_API bool symbolic_link_exists(const std::string& link);
// Requests that a dispatch routine returned from without completing them
// (a driver fault); tests check it stays 0.
VX_API int uncompleted_requests();
// Requests whose information length exceeded the caller's output buffer.
VX_API int overlong_answers();

// ---- Bus memory -----------------------------------------------------------------------
// How locked pages get bus addresses: by the test's choice of placement.
enum class Placement {
  Scattered,   // no two pages of a buffer next to each other on the bus
  Contiguous,  // every page right after the one before
  Runs,        // runs of `run_pages` pages, a gap between runs
  ZeroFirst,   // as Contiguous, but the next buffer's first page lies at bus address 0
};
VX_API void set_page_placement(Placement placement, uint32_t run_pages = 4);
// A device writes and reads memory by bus address. A write into a page that is
// not locked (or common memory) is recorded as stray and dropped; a read
// there gives zeros and is recorded too.
VX_API void bus_write(uint32_t bus_address, const void* data, uint32_t length);
VX_API void bus_read(uint32_t bus_address, void* data, uint32_t length);
struct StrayAccess {
  uint32_t bus_address;
  uint32_t length;
  bool write;
};
VX_API std::vector<StrayAccess> stray_accesses();
VX_API void clear_stray_accesses();
// Pages locked now (by requests and by drivers), and the lock of one address.
VX_API int locked_pages();
VX_API bool page_locked(const void* va);

// ---- Interrupts and DPCs ----------------------------------------------------------------
// A device raises its interrupt line: the controller calls the service
// routines of the vector in connection order, under the interrupt lock, until
// one claims it; then the queued DPCs run (unless held). A signal raised while
// the controller is delivering is delivered after the current round.
VX_API void signal_interrupt(uint32_t vector);
// Interrupts no service routine claimed.
VX_API int unclaimed_interrupts();
// Another device on the same line: its service routine (connected after the
// ones connected so far). Returns an id for disconnect_foreign_interrupt.
VX_API int connect_foreign_interrupt(uint32_t vector, std::function<bool()> service);
VX_API void disconnect_foreign_interrupt(int id);
VX_API int connected_interrupts(uint32_t vector);
// Held DPCs stay queued until released.
VX_API void hold_dpcs(bool hold);
VX_API int run_dpcs();
VX_API int queued_dpcs();

// ---- Failure injection and leak counts ------------------------------------------------------
// The next `count` pool allocations after `skip` more fail.
VX_API void fail_pool(int skip, int count);
VX_API void fail_dma_adapter(int count);
VX_API void fail_common_buffer(int count);
VX_API void fail_connect_interrupt(Status status, int count = 1);
VX_API long live_pool_blocks();
VX_API int live_object_references();
VX_API int live_mdls();
VX_API int live_dma_adapters();
VX_API int live_common_buffers();
VX_API int critical_region_depth();
VX_API int live_device_objects();

}  // namespace kn
