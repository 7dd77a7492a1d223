#pragma once
// Access to the interface cards' drivers: the kernel driver (Windows NT 4 and
// later) and the virtual device driver (Windows 9x) each fill port slots 89 to
// 103 of a card port; all register-level code of the card ports goes through
// driver_write_register / driver_read_register.
#include <cstdint>

#include "platform/device.h"
#include "port_internal.h"

namespace dorvik {

// The data every card port (PCI, TAXI ISA, ECP) starts with.
struct Card_port {
  Physical_port base;
  uint32_t os_kind;         // Os_kind when the port was built
  uint32_t selected_board;  // card the device handle serves (1-based), 0 none
};
static_assert(sizeof(void*) != 4 || sizeof(Card_port) == sizeof(Physical_port) + 8, "Card_port layout");

inline Card_port* card(P port) { return reinterpret_cast<Card_port*>(port); }

// Kernel-driver control codes.
enum Kernel_code : uint32_t {
  kKdReport = 0xC350A504,        // frame report, 32-byte answer
  kKdReportExtended = 0xC350A564,
  kKdCommand1 = 0xC350A510,
  kKdCommand2 = 0xC350A51C,
  kKdCommand3 = 0xC350A518,
  kKdCommand4 = 0xC350A514,
  kKdVersion = 0xC3506544,
  kKdBuffer = 0xC350644C,        // driver buffer: physical, process address, pages
  kKdResources = 0xC3506400,     // card resources: 20 bytes on NT 4, 24 later
  kKdEnable = 0xC3506548,        // arm the card's interrupt, no data
};
// Virtual-driver control codes.
enum Vxd_code : uint32_t {
  kVxdWrite = 0xA001,
  kVxdRead = 0xA003,
  kVxdReport = 0xB000,           // 44-byte request and answer
  kVxdCommand1 = 0xB001,
  kVxdCommand3 = 0xB002,
  kVxdCommand4 = 0xB003,
  kVxdCommand2 = 0xB004,
  kVxdVersion = 0xB008,
  kVxdMapBases = 0xB009,         // three base addresses in, three mapped out
  kVxdBuffer = 0x9005,           // 316-byte blocks
  kVxdResources = 0x9006,        // three bases, interrupt line, device index
};

// Device names of the drivers.
extern const char* const kPciDeviceNames[8];  // "\\.\zypci0" .. "\\.\zypci7"
extern const char* const kPciSingleDevice;    // "\\.\zypcidev"
extern const char* const kPciVxd;             // "\\.\ZYVXDPCI.VXD"
extern const char* const kIsaDevice;          // "\\.\zyisadev"
extern const char* const kIsaVxd;             // "\\.\zyvxdisa"
extern const char* const kEcpVxd;             // "\\.\ZYVXDECP.VXD"

// Fills slots 89 to 103 with the family of the port's Os_kind.
void install_driver_family(P port);

// A card port record of `bytes`: the generic methods, its name, the Destroy
// of card ports, no device yet, the Os_kind of now and its driver family.
// Null when it cannot be allocated.
Physical_port* create_card_port(uint32_t bytes, Sig<kGetClassname>::type classname);
// Destroy of card ports: closes the port's device and releases the record.
// The card is left as it is: another port may serve the same card.
u32 destroy_card_port(P port);

// The library-wide handle cells that slot 91 of each family stores into.
uint32_t kernel_driver_handle();
uint32_t virtual_driver_handle();

// Opens a device through the port's family (slot 91); the port keeps the
// handle. Returns false, with nothing left open, when it cannot.
bool open_card_device(P port, const char* name);
// Closes the port's device when it has one.
void close_card_device(P port);

uint16_t driver_write_register(P port, uint32_t reg, uint32_t value, int16_t width_code);
uint32_t driver_read_register(P port, uint32_t reg, int16_t width_code);
uint32_t driver_buffer_physical_address(P port);

// One request on the port's own device handle.
bool driver_request(P port, uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                    uint32_t* returned = nullptr);

// Width codes: family + 0 byte, + 1 word, + 2 double word.
enum : int16_t { kWidthByte = 0, kWidthWord = 1, kWidthDword = 2 };

}  // namespace dorvik
