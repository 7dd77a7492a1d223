// The KX133 head's NVRAM pages (slots 397 and 398): a page id names a
// device behind the head's I2C bus, its select code, its start offset and
// its size; page 3001 lies in the EEPROM behind the serial scan-code link
// and page 501 in the port's own NVRAM information. The 5 MHz controller
// routes its kinds through a second table of the same router.
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kEepromDevice = 160;
constexpr int32_t kSecondDevice = 128;

// This guards the page writer itself, for callers that reach it without going through a route
// table.
bool Read_only(int32_t page) { return page == 3001 || page == 3002; }

// The part of a request that lies inside the page: false when nothing does.
bool Bound_to_page(const Nvram_page_entry& e, int32_t address, int32_t* length) {
  // The length is cut in place: on a page of 248 bytes, address 240 with length 20 becomes 8.
  // Comparing with maximum - address avoids the sum of address and length, which could overflow. A
  // length of 0 inside the page is accepted.
  if (address < 0 || *length < 0 || address >= e.maximum) return false;
  if (*length > e.maximum - address) *length = e.maximum - address;
  return true;
}

}  // namespace

// Addresses given by callers are relative to the page, and the page functions add the start
// offset. Address 10 of page 1006 is therefore byte 1310 of its device.
Nvram_page_entry Nvram_page_map_KX133(int32_t page) {
  switch (page) {
    case 1: return {kEepromDevice, 84, 0, kHeadEepromBytes, true};
    case 2: return {kEepromDevice, 4, 0, kHeadEepromBytes, true};
    case 1001:
    case 1003:
    case 1004:
    case 1005: return {kEepromDevice, 74, 0, kHeadEepromBytes, true};
    // Pages 1007, 1006 and 1008 lie back to back on the second device, at 0 to 1299, 1300 to 1799
    // and 1800 to 2047. Changing one offset or size means adjusting its neighbours, and
    // Serial_nvram_kind_5MHz repeats the same numbers.
    case 1006: return {kSecondDevice, 74, 1300, 500, true};
    case 1007: return {kSecondDevice, 74, 0, 1300, true};
    case 1008: return {kSecondDevice, 74, 1800, 248, true};
    case 3002: return {kEepromDevice, 136, 0, kHeadEepromBytes, true};
    case kNvramTableNeltoDac: return {kNeltoDacDevice, 74, 0, kNeltoDacTableBytes, true};
    // Only the size counts here, because the page reader sends this page over the serial link
    // before the device and select codes are used.
    case kNvramPageSerial: return {0, 0, 0, kHeadEepromBytes, true};
    default: return {0, 0, 0, kHeadEepromBytes, false};
  }
}

// The length is cut to the page end on a local copy, so the caller is not told when fewer bytes
// were written than asked. A read-only page, a null buffer or a start outside the page answers 0
// without touching the bus.
int32_t Write_nvram_page_KX133(int32_t page, int32_t address, const uint8_t* bytes, int32_t length,
                               int32_t bus_argument, Physical_port* port) {
  if (Read_only(page) || bytes == nullptr) return 0;
  const Nvram_page_entry e = Nvram_page_map_KX133(page);
  if (!Bound_to_page(e, address, &length)) return 0;
  return Write_i2c_eeprom(port, e.device_base, e.select, e.offset + address, bytes, length, bus_argument);
}

int32_t Read_nvram_page_KX133(int32_t page, int32_t address, uint8_t* bytes, int32_t length, int32_t bus_argument,
                              Physical_port* port, Communication_object* comm) {
  if (bytes == nullptr) return 0;
  const Nvram_page_entry e = Nvram_page_map_KX133(page);
  if (!Bound_to_page(e, address, &length)) return 0;
  // The serial link is addressed as one flat range, so the page address is simply added to the
  // EEPROM's base, and the bus argument plays no part.
  if (page == kNvramPageSerial)
    return Serial_eeprom_access(comm, port, 1, kSerialEepromAddress + static_cast<uint32_t>(address), bytes, length);
  return Read_i2c_eeprom(port, e.device_base, e.select, e.offset + address, bytes, length, bus_argument);
}

namespace {

// kPages12 is a plain I2C access with bus argument 0. kBracketed uses the pre-amplifier's bus
// argument and sets register 48 before and after. kRefused covers pages without a row as well as
// forbidden requests.
enum class Nvram_route { kRefused, kPages12, kPort, kBracketed, kSerial };

// One route table per controller: a kind, where it goes, whether it needs
// controller version 2 and whether it is read only.
struct Nvram_route_row {
  int32_t page;
  Nvram_route route;
  bool needs_version2;
  bool read_only;
};

// Only the port page is open to a controller below version 2. A page without a row here is
// refused, so a new page needs a row as well as an entry in Nvram_page_map_KX133.
const Nvram_route_row kStandardRoutes[] = {
    {1, Nvram_route::kPages12, true, false},      {2, Nvram_route::kPages12, true, false},
    {kNvramPagePort, Nvram_route::kPort, false, false},
    {1001, Nvram_route::kBracketed, true, false}, {1003, Nvram_route::kBracketed, true, false},
    {1004, Nvram_route::kBracketed, true, false}, {1005, Nvram_route::kBracketed, true, false},
    {1006, Nvram_route::kBracketed, true, false}, {1007, Nvram_route::kBracketed, true, false},
    {1008, Nvram_route::kBracketed, true, false}, {3001, Nvram_route::kBracketed, true, true},
    {3002, Nvram_route::kBracketed, true, true},
};

// The Nelto's own table; its other pages are the KX133's.
const Nvram_route_row kNeltoRoutes[] = {{kNvramTableNeltoDac, Nvram_route::kBracketed, true, false}};

// The DAC table page has a row only in the Nelto's table, so on any other controller type it ends
// up refused by the standard one.
bool Nelto_table(const O* o, int32_t page) {
  return o != nullptr && o->controller_type == kTypeNelto && page == kNvramTableNeltoDac;
}

// No row here asks for version 2 or is read only, so page 3001 can be written on this controller.
// Pages 1004, 1005 and 3002 have no row and are refused.
const Nvram_route_row k5MHzRoutes[] = {
    {2, Nvram_route::kPages12, false, false},   {kNvramPagePort, Nvram_route::kPort, false, false},
    {1, Nvram_route::kSerial, false, false},    {1001, Nvram_route::kSerial, false, false},
    {1003, Nvram_route::kSerial, false, false}, {1006, Nvram_route::kSerial, false, false},
    {1007, Nvram_route::kSerial, false, false}, {1008, Nvram_route::kSerial, false, false},
    {3001, Nvram_route::kSerial, false, false},
};

template <size_t N>
Nvram_route Route(const Nvram_route_row (&table)[N], O* o, int32_t page, bool reading) {
  for (const Nvram_route_row& r : table) {
    if (r.page != page) continue;
    // The read-only mark blocks writing alone, while the version condition holds for both
    // directions.
    if ((r.read_only && !reading) || (r.needs_version2 && o->controller_version < 2)) return Nvram_route::kRefused;
    return r.route;
  }
  return Nvram_route::kRefused;
}

// The head EEPROM on the serial link: the first device (bridge device 10)
// holds kinds 1, 1001 and 1003 whole and 1007, 1006, 1008 as its three
// areas; kind 3001 is the second device (bridge device 8) whole.
constexpr uint32_t kSerialFirstDevice = 0xA000;
constexpr uint32_t kSerialSecondDevice = 0x8000;

// The kind becomes a base address and a size, and the size is put into a temporary entry so that
// the same bounds check serves both kinds of access. Kind 1006 with address 490 and length 20
// becomes 10 bytes at 0xA000 + 1300 + 490.
int32_t Serial_access(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length, bool reading) {
  uint32_t base = 0;
  Nvram_page_entry e{0, 0, 0, 0, true};
  if (!Serial_nvram_kind_5MHz(page, &base, &e.maximum) || !Bound_to_page(e, address, &length)) return 0;
  Communication_object* comm = KX133_private(o)->comm;
  const uint32_t at = base + static_cast<uint32_t>(address);
  return reading ? Serial_eeprom_access(comm, Port(o), 1, at, bytes, length)
                 : Serial_eeprom_write_block(comm, Port(o), 1, at, bytes, length);
}

template <size_t N>
int32_t Nvram_access(const Nvram_route_row (&table)[N], O* o, int32_t page, int32_t address, uint8_t* bytes,
                     int32_t length, bool reading) {
  // This must come before the route lookup, which reads the controller version through the object.
  if (o == nullptr || bytes == nullptr || length < 0) return 0;
  const Nvram_route route = Route(table, o, page, reading);
  Physical_port* port = Port(o);
  if (route == Nvram_route::kRefused || port == nullptr) return 0;
  // The head must answer before any route is taken, the port's own page included.
  if (Check_head_alive_KX133(o) == 0) return 0;
  KX133_private_block* p = KX133_private(o);
  switch (route) {
    case Nvram_route::kPages12:
      return reading ? Read_nvram_page_KX133(page, address, bytes, length, 0, port, p->comm)
                     : Write_nvram_page_KX133(page, address, bytes, length, 0, port);
    case Nvram_route::kPort:
      if (reading)
        Dorvik_Read_NvRamInfo(port, bytes, static_cast<uint32_t>(length));
      else
        Dorvik_Write_NvRamInfo(port, bytes, static_cast<uint32_t>(length));
      // The port calls give no result that is used here, so 1 says only that the request was
      // passed on.
      return 1;
    case Nvram_route::kBracketed: {
      // State 1 is set before the access and state 2 after it. The result is held in a variable so
      // that state 2 also follows a failed access; a return in between would leave register 48 in
      // state 1.
      Set_register_48_state(port, &p->register48_state, 1, 0);
      const int32_t result = reading ? Read_nvram_page_KX133(page, address, bytes, length, kPreampBusArgument,
                                                             port, p->comm)
                                     : Write_nvram_page_KX133(page, address, bytes, length, kPreampBusArgument,
                                                              port);
      Set_register_48_state(port, &p->register48_state, 2, 0);
      return result;
    }
    case Nvram_route::kSerial: return Serial_access(o, page, address, bytes, length, reading);
    case Nvram_route::kRefused: break;
  }
  return 0;
}

}  // namespace

// Either output pointer may be null when the caller needs only the other value. An unknown kind
// answers false and leaves both untouched.
bool Serial_nvram_kind_5MHz(int32_t kind, uint32_t* base, int32_t* limit) {
  uint32_t b = kSerialFirstDevice;
  int32_t n = kHeadEepromBytes;
  switch (kind) {
    case 1:
    case 1001:
    case 1003: break;
    case 1006: b += 1300, n = 500; break;
    // Kind 1007 starts at the device's first byte, so only its size differs from the default.
    case 1007: n = 1300; break;
    case 1008: b += 1800, n = 248; break;
    case 3001: b = kSerialSecondDevice; break;
    default: return false;
  }
  if (base != nullptr) *base = b;
  if (limit != nullptr) *limit = n;
  return true;
}

// The table is chosen on each call, so a later change of controller_type takes effect without
// installing the slot again.
int32_t Write_nvram_KX133(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  if (Nelto_table(o, page)) return Nvram_access(kNeltoRoutes, o, page, address, bytes, length, false);
  return Nvram_access(kStandardRoutes, o, page, address, bytes, length, false);
}

int32_t Read_nvram_KX133(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  if (Nelto_table(o, page)) return Nvram_access(kNeltoRoutes, o, page, address, bytes, length, true);
  return Nvram_access(kStandardRoutes, o, page, address, bytes, length, true);
}

// The 5 MHz controller has its own table but shares the checks and the dispatch with the standard
// pair.
int32_t Write_nvram_KX133_5MHz(O* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length) {
  return Nvram_access(k5MHzRoutes, o, kind, address, bytes, length, false);
}

int32_t Read_nvram_KX133_5MHz(O* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length) {
  return Nvram_access(k5MHzRoutes, o, kind, address, bytes, length, true);
}
