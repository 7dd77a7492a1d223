// The exports of Kelda32: create and destroy, and one slot call each. A null
// object answers 0 and touches nothing.
#include <cstdlib>
#include <cstring>
#include <new>

#include "object.h"
#include "platform/sync.h"

namespace {

constexpr const char kVersionText[] = "2.6.24.0";

using Constructor = void (*)(DC*);

// Several kinds share one constructor: three TAXI kinds and two demo kinds. An unknown kind gives
// null, which makes create fail before it allocates anything.
Constructor constructor_for(uint32_t kind) {
  switch (kind) {
    case kKindTaxi:
    case kKindTaxiB:
    case kKindTaxiF: return kelda::construct_taxi;
    case kKindDemo:
    case kKindDemoPort: return kelda::construct_demo;
    case kKindPciInitiator: return kelda::construct_pci_initiator;
    case kKindEcp: return kelda::construct_ecp;
    case kKindPciTimer: return kelda::construct_pci_timer;
    case kKindUsb2: return kelda::construct_usb2;
    case kKind1394: return kelda::construct_ieee1394;
    case kKindGige: return kelda::construct_gige;
    default: return nullptr;
  }
}

}  // namespace

VX_EXPORT Datacollect_object* Kelda_Create_datacollect_object(uint32_t interface_kind, uint32_t mode) {
  Constructor construct = constructor_for(interface_kind);
  if (construct == nullptr) return nullptr;
  // This is raw storage with no field set, so nothing may read the object until base_initialize
  // has run. With nothrow, a failed allocation comes back as null instead of an exception crossing
  // the export.
  auto* dc = static_cast<DC*>(::operator new(sizeof(DC), std::nothrow));
  if (dc == nullptr) return nullptr;
  kelda::base_initialize(dc, mode);
  // Must follow base_initialize: a kind overwrites only the slots it brings, as the demo kind does
  // with six, and the rest keep the base routines.
  construct(dc);
  return dc;
}

VX_EXPORT uint32_t Kelda_SetPhysicalPort(Datacollect_object* dc, Physical_port* port) {
  if (dc == nullptr) return 0;
  dc->slot.set_physical_port(dc, port);
  if (dc->os_kind == 4) {
    // The array takes 8192 bytes of stack (1024 pieces of 8 bytes). Pieces and count are dropped
    // on return, and the answer is 1 whatever the slot or the query reports.
    Buffer_piece pieces[kMaxPieces];
    uint32_t count = 0;
    kelda::buffer_query(dc, pieces, &count);
  }
  return 1;
}

VX_EXPORT uint32_t Kelda_Initialize(Datacollect_object* dc) { return dc ? dc->slot.initialize(dc) : 0; }
VX_EXPORT uint32_t Kelda_Enable(Datacollect_object* dc) { return dc ? dc->slot.enable(dc) : 0; }
VX_EXPORT uint32_t Kelda_Disable(Datacollect_object* dc) { return dc ? dc->slot.disable(dc) : 0; }

VX_EXPORT uint32_t Kelda_CheckData(Datacollect_object* dc, uint32_t* frames) {
  if (dc == nullptr) return 0;
  uint32_t status = dc->slot.check_data(dc);
  // Read only after the slot call, because check_data is what updates the count.
  if (frames) *frames = dc->frames_ready;
  return status;
}

VX_EXPORT uint32_t Kelda_LockFrameData(Datacollect_object* dc, void** address) {
  if (dc == nullptr) return 0;
  // The slot gets a valid pointer even when the caller passes none. The demo, GigE and 1394 locks
  // answer 1 without a frame too, so callers must test the address, not the result.
  void* frame = nullptr;
  uint32_t result = dc->slot.lock_frame(dc, &frame);
  if (address) *address = frame;
  return result;
}

VX_EXPORT uint32_t Kelda_UnlockFrameData(Datacollect_object* dc, uint32_t frame) {
  return dc ? dc->slot.unlock_frame(dc, frame) : 0;
}

VX_EXPORT uint32_t Kelda_SetUserEvent(Datacollect_object* dc, uint32_t unused, uint32_t manual_reset,
                                      uint32_t initial_state, const char* name, uint32_t code) {
  return dc ? dc->slot.set_user_event(dc, unused, manual_reset, initial_state, name, code) : 0;
}

VX_EXPORT uint32_t Kelda_SetLongParam(Datacollect_object* dc, uint32_t id, uint32_t value) {
  return dc ? dc->slot.set_long_param(dc, id, value) : 0;
}

VX_EXPORT uint32_t Kelda_GetLongParam(Datacollect_object* dc, uint32_t id, uint32_t* out) {
  return dc ? dc->slot.get_long_param(dc, id, out) : 0;
}

VX_EXPORT uint32_t Kelda_Destroy(Datacollect_object* dc) {
  if (dc == nullptr) return 0;
  // The hook runs first, while the object's buffer, event and frame list still exist.
  dc->slot.destroy_hook(dc);
  // What the object made for itself goes with it: its own frame buffer and
  // the user event it created.
  kelda::free_frame_list(dc);
  // Pairs with the malloc in demo_initialize; a null buffer is fine here.
  std::free(dc->private_buffer);
  if (dc->user_event != 0) os::close_event(dc->user_event);
  ::operator delete(dc);
  // A completed destroy answers 0 as well, the same as a null object.
  return 0;
}

VX_EXPORT uint32_t Kelda_Get_DLLVersionString(uint32_t which, char* buffer) {
  if ((which != 6 && which != 7) || buffer == nullptr) return 0;
  size_t n = std::strlen(kVersionText);
  // The caller's buffer needs room for up to 21 bytes, 20 characters and the terminator. The
  // present text writes 9 and returns 8.
  if (n > 20) n = 20;
  std::memcpy(buffer, kVersionText, n);
  buffer[n] = 0;
  return static_cast<uint32_t>(n);
}

VX_EXPORT uint32_t Kelda_Get_DLLVersion(uint32_t which, uint32_t* out) {
  if (out == nullptr) return 0;
  *out = 0;
  char text[21] = {};
  // For a rejected selector the text stays empty, so the number and the result are both 0.
  // Otherwise the result is the text's length, not the version number.
  uint32_t result = Kelda_Get_DLLVersionString(which, text);
  uint32_t number = 0, part = 0;
  bool in_part = false;
  // The loop has no condition because the terminator must first pass through the separator branch,
  // which adds the last part.
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      part = part * 10 + static_cast<uint32_t>(*p - '0');
      in_part = true;
    } else if (*p == '.' || *p == ',' || *p == 0) {
      if (in_part) number = number * 100 + part;
      part = 0;
      in_part = false;
      if (*p == 0) break;
    }
  }
  *out = number;
  return result;
}
