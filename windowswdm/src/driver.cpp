// Driver entry, devices and links, plug and play: start, stop and remove.
#include <cstdio>
#include <cstring>

#include "kvwdm2k.h"

namespace kvwdm2k {
namespace {

// Devices created so far; it only grows, so a name is never given twice.
uint32_t g_devices_created = 0;

// Empty, as Remove_device already gives back what each device holds. It still has to be set in
// DriverEntry: Windows does not unload a driver without an unload routine.
void KN_CALL Unload(kn::DriverObject*) {}

// Returning kMoreProcessingRequired stops the completion here, so the request still belongs to
// Start_device, which goes on using it and completes it itself. The context is the event on that
// function's stack.
kn::Status KN_CALL Start_completion(kn::DeviceObject*, kn::Request*, void* context) {
  kn::set_event(static_cast<kn::Event*>(context), 0, false);
  return kn::kMoreProcessingRequired;
}

// Gives back what a start took: interrupt, common buffer, adapter.
void release_card(Device_extension* ext) {
  // Comes first, while the adapter and common buffer still exist. The null tests below let this
  // run on a card whose start failed halfway, and again on one already released.
  release_acquisition(ext);
  kn::remove_queue_dpc(&ext->dpc);
  if (ext->interrupt) {
    kn::disconnect_interrupt(ext->interrupt);
    ext->interrupt = nullptr;
  }
  // The common buffer is freed through the adapter, so it has to go before the adapter does.
  if (ext->common_buffer) {
    kn::free_common_buffer(ext->adapter, kCommonBufferBytes, ext->common_bus, ext->common_buffer, false);
    ext->common_buffer = nullptr;
    ext->common_bus = 0;
  }
  if (ext->adapter) {
    kn::put_dma_adapter(ext->adapter);
    ext->adapter = nullptr;
  }
  ext->started = 0;
}

}  // namespace

// Registers are offsets into the first port range; write_range and read_range instead access the
// very start of the range they are given, 0 to 3.
uint32_t read_register(Device_extension* ext, uint32_t offset) {
  return kn::read_port_ulong(ext->port_base[0] + offset);
}
void write_register(Device_extension* ext, uint32_t offset, uint32_t value) {
  kn::write_port_ulong(ext->port_base[0] + offset, value);
}
void write_range(Device_extension* ext, int range, uint32_t value) {
  kn::write_port_ulong(ext->port_base[range], value);
}
uint32_t read_range(Device_extension* ext, int range) { return kn::read_port_ulong(ext->port_base[range]); }

// Once completed, the request may be gone. The status is therefore returned from the argument and
// not read back, and callers must not touch the request after this.
kn::Status complete(kn::Request* request, kn::Status status, uint32_t information) {
  request->io_status.status = status;
  request->io_status.information = information;
  kn::complete_request(request, 0);
  return status;
}

// Setting each slot to null makes a second call harmless, so a close followed by a removal drops
// each reference once.
void forget_user_events(Device_extension* ext) {
  for (auto& e : ext->user_events) {
    if (e) kn::dereference_object(e);
    e = nullptr;
  }
}

extern "C" kn::Status KN_CALL Add_device(kn::DriverObject* driver, kn::DeviceObject* physical) {
  // Only ten names exist: a further card is refused.
  if (g_devices_created >= kMaxDevices) return kn::kInsufficientResources;
  char name_text[32];
  // Numbers start at 0: the first device is KvCamera0 and the tenth KvCamera9.
  snprintf(name_text, sizeof name_text, "\\Device\\KvCamera%u", g_devices_created);
  kn::CountedString name;
  kn::init_counted_string(&name, name_text);
  kn::DeviceObject* device = nullptr;
  kn::Status s = kn::create_device(driver, sizeof(Device_extension), &name, kDeviceType, 0, false, &device);
  if (!kn::succeeded(s)) return s;
  auto* ext = static_cast<Device_extension*>(device->extension);
  ext->device = device;
  ext->physical = physical;
  // The link text lives in the extension, unlike the device name, because Remove_device needs
  // link_name again to delete the link.
  snprintf(ext->link_text, sizeof ext->link_text, "\\DosDevices\\KvCamera%u", g_devices_created);
  kn::init_counted_string(&ext->link_name, ext->link_text);
  s = kn::create_symbolic_link(&ext->link_name, &name);
  if (!kn::succeeded(s)) {
    // The count has not been raised yet, so the next card tries the same number again.
    kn::delete_device(device);
    return s;
  }
  ext->lower = kn::attach_device_to_stack(device, physical);
  device->flags |= kn::kDoBufferedIo;
  // Windows refuses opens of the device while this flag is set, so it is cleared only after the
  // link exists and the device is attached.
  device->flags &= ~kn::kDoDeviceInitializing;
  g_devices_created++;
  for (auto& e : ext->user_events) e = nullptr;
  return kn::kSuccess;
}

// Opening a handle does not open the camera; that takes a control request of its own.
extern "C" kn::Status KN_CALL Dispatch_create_close(kn::DeviceObject*, kn::Request* request) {
  return complete(request, kn::kSuccess);
}

// The lower drivers must start the card before its ports may be touched, so the request goes down
// first and the rest runs on its way back. Each path from there on completes the request exactly
// once.
kn::Status Start_device(Device_extension* ext, kn::Request* request) {
  kn::Event done;
  kn::initialize_event(&done, kn::kNotificationEvent, false);
  kn::copy_stack_to_next(request);
  kn::set_completion_routine(request, Start_completion, &done, true, true, true);
  kn::Status s = kn::call_driver(ext->lower, request);
  // The wait also keeps the event on this stack alive until Start_completion has set it. The final
  // status is then in the request, not in the call's result.
  if (s == kn::kPending) {
    kn::wait_for_event(&done);
    s = request->io_status.status;
  }
  if (!kn::succeeded(s)) return complete(request, s);
  // A start may come for a card already started, with new resources; the old interrupt, buffer and
  // adapter go first.
  if (ext->started) release_card(ext);

  const kn::ResourceList* list = kn::current_stack(request)->parameters.start.translated;
  uint32_t ports = 0;
  uint32_t vector = 0, level = 0, affinity = 0;
  kn::InterruptMode mode = kn::kLevelSensitive;
  for (auto& b : ext->port_base) b = 0;
  for (uint32_t i = 0; list && i < list->count; ++i) {
    kn::ResourceDescriptor& d = list->descriptors[i];
    if (d.type == kn::kResourcePort) {
      // Ranges are numbered in list order and those after the fourth are ignored. A range the list
      // lacks keeps the base 0 set above.
      if (ports < 4) ext->port_base[ports++] = d.u.port.start;
    } else if (d.type == kn::kResourceInterrupt) {
      vector = d.u.interrupt.vector;
      level = d.u.interrupt.level;
      affinity = d.u.interrupt.affinity;
      d.share_disposition = kn::kShareShared;
      mode = (d.flags & kn::kInterruptLatched) ? kn::kLatched : kn::kLevelSensitive;
    }
  }
  ext->interrupt_vector = vector;
  ext->interrupt_level = level;

  // An interrupt may arrive as soon as it is connected, so the DPC and the ring are set up before
  // that.
  kn::initialize_dpc(&ext->dpc, QvPciDpcRoutine, ext);
  ext->ring_head = ext->ring_count = 0;
  s = kn::connect_interrupt(&ext->interrupt, Interrupt_service, ext, vector, static_cast<uint8_t>(level),
                            static_cast<uint8_t>(level), mode, true, affinity, false);
  if (!kn::succeeded(s)) {
    // Null tells release_card that there is nothing to disconnect.
    ext->interrupt = nullptr;
    return complete(request, s);
  }

  kn::DeviceDescription desc{};
  desc.master = 1;
  desc.scatter_gather = 1;
  desc.demand_mode = 1;
  desc.auto_initialize = 0;
  desc.dma32_addresses = 1;
  desc.interface_type = kn::kInterfacePci;
  desc.dma_width = kn::kWidth32;
  desc.maximum_length = 0x4000000;
  ext->map_registers = kMapRegisters;
  ext->adapter = kn::get_dma_adapter(ext->physical, &desc, &ext->map_registers);
  if (ext->adapter) {
    ext->common_buffer = static_cast<Scatter_entry*>(
        kn::allocate_common_buffer(ext->adapter, kCommonBufferBytes, &ext->common_bus, false));
  }
  // release_card undoes whatever was reached, including the interrupt connected above.
  if (!ext->adapter || !ext->common_buffer) {
    release_card(ext);
    return complete(request, kn::kInsufficientResources);
  }
  // A new common buffer holds no list yet: the end entry alone.
  ext->common_buffer[0] = Scatter_entry{kMarkEnd, 0};
  ext->entry_count = 0;
  // Set last: until then the dispatch answers control requests with kDeviceNotReady.
  ext->started = 1;
  return complete(request, s);
}

// The camera's open flag and event references stay through a stop; only the card's resources go.
// The lower driver completes the request, so it is not completed here.
kn::Status Stop_device(Device_extension* ext, kn::Request* request) {
  release_card(ext);
  kn::skip_current_stack(request);
  return kn::call_driver(ext->lower, request);
}

kn::Status Remove_device(Device_extension* ext, kn::Request* request) {
  release_card(ext);
  ext->camera_open = 0;
  forget_user_events(ext);
  kn::skip_current_stack(request);
  // Passed down while ext->lower is still attached. The device is deleted last because ext is its
  // extension and is gone with it.
  kn::Status s = kn::call_driver(ext->lower, request);
  kn::delete_symbolic_link(&ext->link_name);
  kn::detach_device(ext->lower);
  kn::delete_device(ext->device);
  return s;
}

extern "C" kn::Status KN_CALL Dispatch_pnp(kn::DeviceObject* device, kn::Request* request) {
  auto* ext = static_cast<Device_extension*>(device->extension);
  switch (kn::current_stack(request)->minor) {
    case kn::kMnStartDevice:
      return Start_device(ext, request);
    case kn::kMnStopDevice:
      return Stop_device(ext, request);
    case kn::kMnRemoveDevice:
      return Remove_device(ext, request);
    default:
      // Other requests go down unchanged, so that the lower driver decides their status.
      kn::skip_current_stack(request);
      return kn::call_driver(ext->lower, request);
  }
}

}  // namespace kvwdm2k

VX_EXPORT kn::Status KN_CALL DriverEntry(kn::DriverObject* driver, kn::CountedString*) {
  using namespace kvwdm2k;
  driver->major_function[kn::kMjCreate] = Dispatch_create_close;
  driver->major_function[kn::kMjClose] = Dispatch_create_close;
  driver->major_function[kn::kMjRead] = Dispatch_read;
  driver->major_function[kn::kMjWrite] = Dispatch_write;
  driver->major_function[kn::kMjDeviceControl] = Dispatch_device_control;
  driver->major_function[kn::kMjPnp] = Dispatch_pnp;
  driver->extension->add_device = Add_device;
  driver->unload = Unload;
  return kn::kSuccess;
}
