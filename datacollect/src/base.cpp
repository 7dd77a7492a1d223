// The base routines every kind starts from: long parameters, the driver's
// register pair, the forwarded parameters and the port binding.
#include <cstring>

#include "driver_codes.h"
#include "object.h"

namespace kelda {
namespace {

void nothing(DC*) {}
uint32_t one(DC*) { return 1; }
uint32_t zero(DC*) { return 0; }
uint32_t no_pieces(DC*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t current_frame(DC* dc) { return dc->current_frame; }
uint32_t base_describe_piece(DC*, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
// The default lock reports 1 but hands out null, so a caller has to test the address and not just
// the result.
uint32_t base_lock(DC*, void** address) {
  if (address) *address = nullptr;
  return 1;
}
uint32_t base_unlock(DC*, uint32_t) { return 1; }
uint32_t base_check(DC* dc) { return dc->status; }
uint32_t base_write_protect(DC*, uint32_t, uint32_t) { return 0; }
void set_field_a(DC* dc, uint32_t v) { dc->user_field_a = v; }
void set_field_b(DC* dc, uint32_t v) { dc->user_field_b = v; }
uint32_t get_field_a(DC* dc) { return dc->user_field_a; }
uint32_t get_field_b(DC* dc) { return dc->user_field_b; }

// The port is stored before the null test, so passing null detaches the old port even though the
// answer is 0; the device handle stays as it was. When the port cannot give a handle, the earlier
// one is also kept and the result is still 1.
uint32_t base_set_physical_port(DC* dc, Physical_port* port) {
  dc->port = port;
  if (port == nullptr) return 0;
  uint32_t handle = dc->device;
  if (Dorvik_GetLongParam(port, kLpDeviceHandle, &handle)) dc->device = handle;
  return 1;
}

// The driver's own register pair, only on the virtual driver.
uint32_t base_write_driver_register(DC* dc, uint32_t a, uint32_t b) {
  if (dc->os_kind != 1 || dc->device == os::kInvalidDeviceHandle) return 0;
  // Board, register and value fill the first three words and the rest stay zero. The request is
  // sent at its full eight words, the same size as the answer.
  uint32_t in[8] = {dc->board, a, b};
  uint32_t out[8] = {};
  return driver_request(dc, kVxdWriteRegister, in, sizeof in, out, sizeof out) ? 1 : 0;
}

uint32_t base_read_driver_register(DC* dc, uint32_t a, uint32_t* value) {
  if (dc->os_kind != 1 || dc->device == os::kInvalidDeviceHandle) return 0;
  uint32_t in[8] = {dc->board, a};
  uint32_t out[8] = {};
  if (!driver_request(dc, kVxdReadRegister, in, sizeof in, out, sizeof out)) return 0;
  // The value read comes back in the third word of the answer. A null pointer drops it but the
  // read still counts as done.
  if (value) *value = out[2];
  return 1;
}

// Fetches the handle from the port again, so a forwarded request uses the one the port holds now
// and not the one seen at binding. Without a port, or when the port answers 0, the stored handle
// stays in use.
void refresh_device(DC* dc) {
  if (dc->port == nullptr) return;
  uint32_t handle;
  if (Dorvik_GetLongParam(dc->port, kLpDeviceHandle, &handle)) dc->device = handle;
}

uint32_t forward_34(DC* dc, uint32_t value) {
  // On the other system kinds there is nothing to send, and 1 is returned so that the caller does
  // not take this for a failure. The same holds in forward_block.
  if (dc->os_kind != 4) return 1;
  refresh_device(dc);
  return driver_request(dc, kKdForward34, &value, sizeof value, nullptr, 0) ? 1 : 0;
}

uint32_t forward_block(DC* dc, uint32_t code, uint32_t value) {
  if (dc->os_kind != 4) return 1;
  refresh_device(dc);
  // The value travels as the last of three words, so 5 is sent as 1, 0, 5. The driver's three-word
  // answer is received but not used; only the success of the call is passed on.
  uint32_t in[3] = {1, 0, value};
  uint32_t out[3] = {};
  return driver_request(dc, code, in, sizeof in, out, sizeof out) ? 1 : 0;
}
uint32_t forward_33(DC* dc, uint32_t value) { return forward_block(dc, kKdForward33, value); }
uint32_t forward_32(DC* dc, uint32_t value) { return forward_block(dc, kKdForward32, value); }

// Most ids just store the value without checking it. The user fields, the driver register and the
// forwarded ids go through method slots, so a kind that replaces a slot also changes what these
// ids do. Unknown and get-only ids answer 0 and change nothing.
uint32_t base_set_long_param(DC* dc, uint32_t id, uint32_t value) {
  switch (id) {
    case kDcPixelsPerFrame: dc->pixels_per_frame = value; return 1;
    case kDcParam5: dc->param5_value = value; return 1;
    case kDcBytesPerPixel: dc->bytes_per_pixel = value; return 1;
    case kDcMode: dc->mode = value; return 1;
    case kDcFramesPerGroup: dc->frames_per_group = value; return 1;
    // The host counts boards from 1 and the driver requests use a 0-based number, so 1 is stored
    // as 0. Reading the parameter gives the stored 0-based number.
    case kDcBoard: dc->board = value - 1; return 1;
    case kDcFrameInfoBytes: dc->frame_info_bytes = value; return 1;
    case kDcParam15: dc->param15_value = value; return 1;
    case kDcParam16: dc->param16_value = value; return 1;
    case kDcUserFieldB: dc->slot.set_user_field_b(dc, value); return 1;
    case kDcUserFieldA: dc->slot.set_user_field_a(dc, value); return 1;
    case kDcImageRows: dc->image_rows = value; return 1;
    case kDcImageColumns: dc->image_columns = value; return 1;
    case kDcSensorRows: dc->sensor_rows = value; return 1;
    case kDcSensorColumns: dc->sensor_columns = value; return 1;
    case kDcInfoIncluded: dc->info_included = value; return 1;
    case kDcUserBufferOn: dc->user_buffer_on = value; return 1;
    case kDcUserBuffer:
      // The host handing back the driver's own buffer turns its own buffer off.
      if (value == dc->buffer_address) {
        dc->user_buffer_on = 0;
        dc->user_buffer = 0;
      } else {
        dc->user_buffer = value;
      }
      return 1;
    case kDcUserBufferBytes:
      // The size is taken only while the user buffer is switched on, so kDcUserBufferOn must be
      // set first. Otherwise the value is dropped, though the result is still 1.
      if (dc->user_buffer_on) dc->user_buffer_bytes = value;
      return 1;
    case kDcDriverRegister:
      // The value is remembered even when the write is refused, which the base routine does on
      // every system kind but 1. The result is that of the driver write.
      dc->register_value = value;
      return dc->slot.write_driver_register(dc, kDcDriverRegister, value);
    case kDcDemoPattern: dc->demo_pattern = value; return 1;
    case kDcForward32: return dc->slot.forward_param_32(dc, value);
    case kDcForward33: return dc->slot.forward_param_33(dc, value);
    case kDcForward34: return dc->slot.forward_param_34(dc, value);
    case kDcRowOffset: dc->row_offset = value; return 1;
    case kDcColumnOffset: dc->column_offset = value; return 1;
    default: return 0;
  }
}

// Windows 9x: the driver's buffer, asked for when the address is not known yet.
uint32_t query_vxd_buffer(DC* dc, uint32_t* out) {
  if (dc->device == os::kInvalidDeviceHandle) return 0;
  uint32_t in[kBufferQueryWords] = {};
  // The board number goes in the last word of the query; all the words before it stay zero.
  in[kBufferQueryWords - 1] = dc->board;
  uint32_t answer[kBufferQueryWords] = {};
  if (!driver_request(dc, kVxdBufferQuery, in, sizeof in, answer, sizeof answer)) return 0;
  uint32_t process = answer[4], physical = answer[5];
  // The three buffer fields are changed together, and only when both addresses are usable.
  // Otherwise buffer_address stays 0, so the next request for it asks the driver again.
  if (process != 0 && physical != 0 && physical != 0xFFFFFFFFu) {
    dc->buffer_physical = physical;
    dc->buffer_address = process;
    // The driver gives the size in units of 4096 bytes: an answer of 3 is stored as 12288.
    dc->buffer_bytes = answer[1] * 4096;
    *out = dc->buffer_address;
  }
  return 1;
}

uint32_t base_get_long_param(DC* dc, uint32_t id, uint32_t* out) {
  if (out == nullptr) return 0;
  switch (id) {
    // The setter takes pixels and this gives bytes: 1000 pixels at 2 bytes each read back as 2000.
    // The product is 0 until both factors have been set.
    case kDcPixelsPerFrame: *out = dc->pixels_per_frame * dc->bytes_per_pixel; return 1;
    case kDcParam5: *out = dc->param5_value; return 1;
    case kDcBytesPerPixel: *out = dc->bytes_per_pixel; return 1;
    case kDcFramesPerGroup: *out = dc->frames_per_group; return 1;
    case kDcBufferAddress:
      if (dc->buffer_address == 0 && dc->os_kind == 1) return query_vxd_buffer(dc, out);
      *out = dc->buffer_address;
      return 1;
    case kDcBoard: *out = dc->board; return 1;
    case kDcUserEvent: *out = dc->user_event; return 1;
    // Gives the same size as kDcBufferBytesAlso, but here a size of 0 also makes the result 0,
    // while the other id answers 1 regardless.
    case kDcBufferBytes: *out = dc->buffer_bytes; return dc->buffer_bytes != 0 ? 1 : 0;
    case kDcFrameInfoBytes: *out = dc->frame_info_bytes; return 1;
    case kDcParam15: *out = dc->param15_value; return 1;
    case kDcParam16: *out = dc->param16_value; return 1;
    case kDcUserFieldB: *out = dc->slot.get_user_field_b(dc); return 1;
    case kDcUserFieldA: *out = dc->slot.get_user_field_a(dc); return 1;
    case kDcImageRows: *out = dc->image_rows; return 1;
    case kDcImageColumns: *out = dc->image_columns; return 1;
    case kDcBufferBytesAlso: *out = dc->buffer_bytes; return 1;
    // A failed request gives version 0 with result 1, so the caller must look at the value to
    // notice the failure. Only the virtual driver is sent an input word.
    case kDcDriverVersion: {
      uint32_t version = 0;
      bool ok;
      if (dc->os_kind == 1) {
        uint32_t in = 0;
        ok = driver_request(dc, kVxdDriverVersion, &in, sizeof in, &version, sizeof version);
      } else {
        ok = driver_request(dc, kKdDriverVersion, nullptr, 0, &version, sizeof version);
      }
      *out = ok ? version : 0;
      return 1;
    }
    case kDcInfoIncluded: *out = dc->info_included; return 1;
    case kDcUserBufferOn: *out = dc->user_buffer_on; return 1;
    case kDcUserBuffer: *out = dc->user_buffer; return 1;
    case kDcUserBufferBytes: *out = dc->user_buffer_bytes; return 1;
    // Reads the register from the driver and not the remembered register_value, so it can fail
    // where the earlier set call still stored its value.
    case kDcDriverRegister: return dc->slot.read_driver_register(dc, kDcDriverRegister, out);
    case kDcDemoPattern: *out = dc->demo_pattern; return 1;
    case kDcRowOffset: *out = dc->row_offset; return 1;
    case kDcColumnOffset: *out = dc->column_offset; return 1;
    default: return 0;
  }
}

uint32_t os_kind_now() {
  os::SystemVersion v = os::system_version();
  // The platform must be tested before the major version, because Windows 95 and 98 also report
  // major version 4 and would otherwise be taken for NT 4. The result selects the driver interface
  // elsewhere: 1 allows the register pair and the buffer query, 4 allows the forwarded parameters.
  if (v.platform == os::kPlatformWin9x) return 1;
  if (v.major == 4) return 3;
  return 4;
}

}  // namespace

// Both 0 and the invalid handle count as no device, since a freshly cleared object holds 0. In
// that case *returned is not written; once the call has been made it is written even if the call
// failed.
bool driver_request(const DC* dc, uint32_t code, const void* in, uint32_t in_size, void* out,
                    uint32_t out_size, uint32_t* returned) {
  if (dc->device == os::kInvalidDeviceHandle || dc->device == 0) return false;
  uint32_t got = 0;
  bool ok = os::device_io_control(dc->device, code, in, in_size, out, out_size, &got);
  if (returned) *returned = got;
  return ok;
}

void free_frame_list(DC* dc) {
  Frame_group* g = dc->frame_list;
  while (g != nullptr) {
    // The link is read before the group is deleted, as it is gone afterwards. Clearing the head at
    // the end makes a second call harmless.
    Frame_group* next = g->next;
    delete[] g->entries;
    delete g;
    g = next;
  }
  dc->frame_list = nullptr;
}

// Must run after base_initialize, which would clear these slots and put the defaults back. Slots
// not named here keep their base routines.
void install_ring_kind(DC* dc, const Ring_routines& r) {
  dc->slot.enable = r.enable;
  dc->slot.disable = r.disable;
  dc->slot.initialize = r.initialize;
  // Building the frame list and initializing are the same routine for a ring kind, so either slot
  // runs the full initialization.
  dc->slot.build_frame_list = r.initialize;
  dc->slot.describe_piece = no_pieces;
  dc->slot.lock_frame = r.lock_frame;
  dc->slot.unlock_frame = r.unlock_frame;
  dc->slot.reserved_query = zero;
  dc->slot.check_data = r.check_data;
  dc->slot.get_current_frame = current_frame;
}

void base_initialize(DC* dc, uint32_t mode) {
  // Clears everything, pointers included, without releasing anything, so it belongs on a fresh
  // object only; on a used one the frame list would be lost.
  std::memset(static_cast<void*>(dc), 0, sizeof *dc);
  dc->os_kind = os_kind_now();
  dc->mode = mode;
  dc->frames_per_group = 1;
  // The defaults let a kind replace just the slots it needs while the others can still be called.
  // build_frame_list gets no default and stays null until a kind installs one.
  Datacollect_methods& s = dc->slot;
  s.destroy_hook = nothing;
  s.enable = one;
  s.disable = one;
  s.initialize = one;
  s.describe_piece = base_describe_piece;
  s.lock_frame = base_lock;
  s.unlock_frame = base_unlock;
  s.reserved_query = zero;
  s.check_data = base_check;
  s.get_current_frame = zero;
  s.set_write_protect = base_write_protect;
  s.clear_write_protect = base_write_protect;
  s.set_push_mode = nothing;
  s.set_user_field_a = set_field_a;
  s.set_user_field_b = set_field_b;
  s.get_user_field_a = get_field_a;
  s.get_user_field_b = get_field_b;
  s.diagnose = one;
  s.set_user_event = base_set_user_event;
  s.set_physical_port = base_set_physical_port;
  s.set_long_param = base_set_long_param;
  s.get_long_param = base_get_long_param;
  s.write_driver_register = base_write_driver_register;
  s.read_driver_register = base_read_driver_register;
  s.forward_param_34 = forward_34;
  s.forward_param_33 = forward_33;
  s.forward_param_32 = forward_32;
}

}  // namespace kelda
