// Murrel32 object exports: create, communicate, destroy, the current object
// and the version texts.
#include <cstring>

#include "murrel_internal.h"
#include "platform/os.h"

namespace {

// The object created last; cleared by every destroy.
Communication_object* g_current = nullptr;

// The library's version text, the same for both of its selectors.
constexpr char kVersionText[] = "2.5.22.1";
constexpr size_t kVersionBuffer = 20;  // characters with the terminator

// Slot of each operation 1 to 6.
constexpr int kSlotOfOperation[7] = {-1, 0, 2, 3, 1, 4, 5};

}  // namespace

namespace murrel {

int32_t idle_slot(Physical_port*, uint16_t, uint16_t, uint16_t, int32_t, uint8_t*, int32_t, int32_t*) {
  return 0;
}

void install_idle(Communication_object* object) {
  for (Murrel_slot& s : object->slot) s = idle_slot;
}

uint32_t version_number(const char* text) {
  uint32_t number = 0;
  uint32_t part = 0;
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      part = part * 10 + static_cast<uint32_t>(*p - '0');
    } else if (*p == '.' || *p == ',' || *p == '\0') {
      number = number * 100 + part;
      part = 0;
      if (*p == '\0') break;
    }
  }
  return number;
}

}  // namespace murrel

VX_EXPORT Communication_object* Murrel_CreateCommunicationObject(uint32_t kind) {
  void* block = os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, sizeof(Communication_object));
  if (block == nullptr) return nullptr;
  auto* object = static_cast<Communication_object*>(block);
  switch (kind) {
    case kMurrelFramed:
      murrel::install_framed(object);
      break;
    case kMurrelTwoWire:
      murrel::install_two_wire(object);
      break;
    default:
      murrel::install_idle(object);
      break;
  }
  g_current = object;
  return object;
}

VX_EXPORT int32_t Murrel_Communicate(Communication_object* object, Physical_port* port, uint32_t operation,
                                     uint16_t data_register, uint16_t status_register, uint16_t address,
                                     int32_t mode, uint8_t* data, int32_t length, int32_t* error) {
  if (object == nullptr || operation < 1 || operation > 6) return 0;
  int32_t scratch = 0;
  if (error == nullptr) error = &scratch;
  Murrel_slot slot = object->slot[kSlotOfOperation[operation]];
  if (slot == nullptr) return 0;
  return slot(port, data_register, status_register, address, mode, data, length, error);
}

VX_EXPORT int32_t Murrel_DestroyCommunicationObject(Communication_object* object) {
  if (object == nullptr) return 0;
  os::global_free(object);
  g_current = nullptr;
  return 1;
}

VX_EXPORT Communication_object* Murrel_Get_Handle() { return g_current; }

VX_EXPORT int32_t Murrel_Get_DLLVersionString(uint32_t selector, char* buffer) {
  if (buffer == nullptr || (selector != 14 && selector != 15)) return 0;
  size_t n = strnlen(kVersionText, kVersionBuffer - 1);
  memcpy(buffer, kVersionText, n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

VX_EXPORT int32_t Murrel_Get_DLLVersion(uint32_t selector, uint32_t* out) {
  if (out == nullptr) return 0;
  *out = 0;
  char text[kVersionBuffer + 1] = {};
  int32_t result = Murrel_Get_DLLVersionString(selector, text);
  if (result == 0) return 0;
  *out = murrel::version_number(text);
  return result;
}
