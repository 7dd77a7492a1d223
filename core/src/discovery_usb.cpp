// Discovery over USB: the USB 2 camera links counted by product id through
// the USB device library, the FTDI devices and their descriptions through
// the FTDI library, and the probe that finds the controller behind a link.
// Both libraries are loaded from this library's own folder only.
#include <cctype>
#include <cstring>
#include <vector>

#include "core/discovery.h"
#include "core/manager.h"
#include "platform/os.h"
#include "platform/usbdrv.h"

namespace {

using O = Controller_object;

const int kAnchor = 0;  // an address inside this library, to find its folder

// The camera links' interface GUID {B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}.
constexpr Usbd_guid kUsbGuid = {0xB0FB3FB4, 0xAD95, 0x4A5C, {0x97, 0x4D, 0xD5, 0x9E, 0xB3, 0xD8, 0x31, 0x71}};
constexpr uint32_t kOpenFlags = 0x40000000u;
constexpr int kDescriptorBytes = 18;
constexpr uint16_t kProductFx2 = 0xA010;
constexpr uint16_t kProductNelto = 0xA026;

constexpr uint32_t kFtListNumberOnly = 0x80000000u;
constexpr uint32_t kFtListAll = 0x20000000u;
constexpr uint32_t kFtOpenByDescription = 2u;
constexpr int kFtdiDescriptionBytes = 64;

Ftdi_list_function g_ftdi_list = nullptr;  // test seam

// Calls FT_ListDevices of the library beside this one, or the test's listing.
bool Ftdi_list(void* arg1, void* arg2, uint32_t flags, uint32_t* status) {
  if (g_ftdi_list != nullptr) {
    *status = g_ftdi_list(arg1, arg2, flags);
    return true;
  }
  void* lib = os::load_library_beside(&kAnchor, "FTD2XX");
  if (lib == nullptr) return false;
  auto fn = reinterpret_cast<Ftdi_list_function>(os::find_symbol(lib, "FT_ListDevices"));
  const bool ok = fn != nullptr;
  if (ok) *status = fn(arg1, arg2, flags);
  os::free_library(lib);
  return ok;
}

}  // namespace

void Set_ftdi_list_function(Ftdi_list_function fn) { g_ftdi_list = fn; }

int32_t Count_usb_product(uint16_t product_id) {
  void* lib = os::load_library_beside(&kAnchor, "USBDRVD");
  if (lib == nullptr) return 0;
  // The library's own function types: a call through any other type is undefined.
  using usbdrv_fn::GetDevCount, usbdrv_fn::OpenDevice, usbdrv_fn::GetDeviceDescriptor, usbdrv_fn::CloseDevice;
  auto count_fn = reinterpret_cast<GetDevCount>(os::find_symbol(lib, "USBDRVD_GetDevCount"));
  auto open_fn = reinterpret_cast<OpenDevice>(os::find_symbol(lib, "USBDRVD_OpenDevice"));
  auto descriptor_fn = reinterpret_cast<GetDeviceDescriptor>(os::find_symbol(lib, "USBDRVD_GetDeviceDescriptor"));
  auto close_fn = reinterpret_cast<CloseDevice>(os::find_symbol(lib, "USBDRVD_CloseDevice"));
  int32_t found = 0;
  if (count_fn != nullptr && open_fn != nullptr && descriptor_fn != nullptr && close_fn != nullptr) {
    const uint32_t n = count_fn(&kUsbGuid);
    for (uint32_t d = 1; d <= n; ++d) {
      const uint32_t device = open_fn(d, kOpenFlags, &kUsbGuid);
      if (device == 0 || device == 0xFFFFFFFFu) continue;
      uint8_t descriptor[kDescriptorBytes] = {};
      descriptor_fn(device, descriptor);
      if ((descriptor[10] | (descriptor[11] << 8)) == product_id) ++found;
      close_fn(device);
    }
  }
  os::free_library(lib);
  return found;
}

int32_t Count_ftdi_devices() {
  uint32_t count = 0, status = 1;
  if (!Ftdi_list(&count, nullptr, kFtListNumberOnly, &status) || status != 0) return 0;
  return static_cast<int32_t>(count);
}

int32_t Count_usb_devices() {
  return Count_usb_product(kProductFx2) + Count_ftdi_devices() + Count_usb_product(kProductNelto);
}

int32_t Ftdi_chip_of_description(const char* description) {
  if (description == nullptr) return 0;
  char d[kFtdiDescriptionBytes + 1];
  size_t n = strnlen(description, kFtdiDescriptionBytes);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(description[i])));
  d[n] = '\0';
  auto has = [&d](const char* s) { return std::strstr(d, s) != nullptr; };
  const bool b = has("b"), f = has("f");
  if (has("1024x25")) return b ? 110 : f ? 93 : 0;
  if (has("1024x12")) return b ? 109 : f ? 92 : 0;
  if (has("1024x6") || has("1024x5")) return b ? 108 : f ? 91 : 0;
  return 0;
}

int32_t Get_ftdi_chip(int32_t ordinal, int32_t* type, int32_t* chip) {
  if (type != nullptr) *type = 0;
  if (chip != nullptr) *chip = 0;
  // The listing writes one description per device into the array it is
  // given. The array has room for a few devices more than were counted, and
  // the count that comes with the list is checked against the count taken
  // before: when a device came or went in between, the list is taken again.
  constexpr int32_t kSpare = 4;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int32_t n = Count_ftdi_devices();
    if (n < 1 || ordinal < 1 || ordinal > n) return 0;
    const size_t slots = static_cast<size_t>(n) + kSpare;
    std::vector<char> storage(slots * kFtdiDescriptionBytes, '\0');
    std::vector<char*> pointers(slots + 1, nullptr);
    for (size_t i = 0; i < slots; ++i) pointers[i] = &storage[i * kFtdiDescriptionBytes];
    uint32_t listed = 0, status = 1;
    if (!Ftdi_list(pointers.data(), &listed, kFtListAll | kFtOpenByDescription, &status) || status != 0) return 0;
    if (listed != static_cast<uint32_t>(n)) continue;
    char* text = pointers[static_cast<size_t>(ordinal - 1)];
    text[kFtdiDescriptionBytes - 1] = '\0';
    const int32_t found = Ftdi_chip_of_description(text);
    if (found == 0) return 0;
    if (type != nullptr) *type = 23;
    if (chip != nullptr) *chip = found;
    return 1;
  }
  return 0;
}

namespace {

bool Matches_identity(const O* o, const char* id) {
  return std::strcmp(id, o->serial_number_text) == 0 || std::strcmp(id, o->head_id_text) == 0;
}

}  // namespace

int32_t Select_usb_controller(int32_t ordinal, int32_t kind, const char* id, int32_t* type, int32_t* chip,
                              int32_t* board) {
  int32_t t = 0, c = 0, b = 0;
  int32_t result = 0;
  if (kind == 20) {
    if (Get_ftdi_chip(ordinal, &t, &c) != 0) {
      b = ordinal;
      result = 1;
    }
  } else if (kind == 21 || kind == 24 || kind == 25) {
    struct Candidate {
      int32_t type, link;
    };
    constexpr Candidate kCandidates[3] = {{10, 21}, {24, 21}, {26, 24}};
    Probe_numbering numbering;
    const int32_t devices = Count_usb_product(kProductFx2) + Count_usb_product(kProductNelto);
    for (int32_t d = 1; d <= devices && result == 0; ++d) {
      for (const Candidate& k : kCandidates) {
        if (k.link != kind || result != 0) continue;
        O* o = Create_controller_by_type(k.type);
        if (o == nullptr) continue;
        if (Probe_set_interface(o, kInterfaceUsb2, d) != 0 && o->port != nullptr) {
          uint8_t page[8] = {};
          const bool read = slot_installed(o, kRead_nvram) &&
                            call_slot<int32_t>(o, kRead_nvram, int32_t{1}, int32_t{0}, page, int32_t{8}) != 0;
          if (read && ((page[2] << 8) | page[3]) == k.type) {
            int32_t error = 0;
            const bool taken = id == nullptr || id[0] == '\0' ||
                               (slot_installed(o, kRead_nvram_info) &&
                                call_slot<int32_t>(o, kRead_nvram_info, &error) != 0 && Matches_identity(o, id));
            if (taken) {
              t = k.type;
              c = 0;
              b = d;
              result = 1;
            }
          }
        }
        Destroy_probe(o);
      }
    }
  }
  if (result == 0) t = c = b = 0;
  if (type != nullptr) *type = t;
  if (chip != nullptr) *chip = c;
  if (board != nullptr) *board = b;
  return result;
}
