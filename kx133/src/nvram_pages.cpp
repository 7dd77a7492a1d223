// The KX133 head's NVRAM pages (slots 397 and 398): a page id names a
// device behind the head's I2C bus, its select code, its start offset and
// its size; page 3001 lies in the EEPROM behind the serial scan-code link
// and page 501 in the port's own NVRAM information.
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kEepromDevice = 160;
constexpr int32_t kSecondDevice = 128;

bool Read_only(int32_t page) { return page == 3001 || page == 3002; }

// The part of a request that lies inside the page: false when nothing does.
bool Bound_to_page(const Nvram_page_entry& e, int32_t address, int32_t* length) {
  if (address < 0 || *length < 0 || address >= e.maximum) return false;
  if (*length > e.maximum - address) *length = e.maximum - address;
  return true;
}

}  // namespace

Nvram_page_entry Nvram_page_map_KX133(int32_t page) {
  switch (page) {
    case 1: return {kEepromDevice, 84, 0, kHeadEepromBytes, true};
    case 2: return {kEepromDevice, 4, 0, kHeadEepromBytes, true};
    case 1001:
    case 1003:
    case 1004:
    case 1005: return {kEepromDevice, 74, 0, kHeadEepromBytes, true};
    case 1006: return {kSecondDevice, 74, 1300, 500, true};
    case 1007: return {kSecondDevice, 74, 0, 1300, true};
    case 1008: return {kSecondDevice, 74, 1800, 248, true};
    case 3002: return {kEepromDevice, 136, 0, kHeadEepromBytes, true};
    case kNvramPageSerial: return {0, 0, 0, kHeadEepromBytes, true};
    default: return {0, 0, 0, kHeadEepromBytes, false};
  }
}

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
  if (page == kNvramPageSerial)
    return Serial_eeprom_access(comm, port, 1, kSerialEepromAddress + static_cast<uint32_t>(address), bytes, length);
  return Read_i2c_eeprom(port, e.device_base, e.select, e.offset + address, bytes, length, bus_argument);
}

namespace {

enum class Nvram_route { kRefused, kPages12, kPort, kBracketed };

Nvram_route Route(O* o, int32_t page, bool reading) {
  switch (page) {
    case 1:
    case 2: return o->controller_version < 2 ? Nvram_route::kRefused : Nvram_route::kPages12;
    case kNvramPagePort: return Nvram_route::kPort;
    case 1001:
    case 1003:
    case 1004:
    case 1005:
    case 1006:
    case 1007:
    case 1008: return o->controller_version < 2 ? Nvram_route::kRefused : Nvram_route::kBracketed;
    case 3001:
    case 3002:
      if (!reading) return Nvram_route::kRefused;
      return o->controller_version < 2 ? Nvram_route::kRefused : Nvram_route::kBracketed;
    default: return Nvram_route::kRefused;
  }
}

int32_t Nvram_access(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length, bool reading) {
  if (o == nullptr || bytes == nullptr || length < 0) return 0;
  const Nvram_route route = Route(o, page, reading);
  Physical_port* port = Port(o);
  if (route == Nvram_route::kRefused || port == nullptr) return 0;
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
      return 1;
    case Nvram_route::kBracketed: {
      Set_register_48_state(port, &p->register48_state, 1, 0);
      const int32_t result = reading ? Read_nvram_page_KX133(page, address, bytes, length, kPreampBusArgument,
                                                             port, p->comm)
                                     : Write_nvram_page_KX133(page, address, bytes, length, kPreampBusArgument,
                                                              port);
      Set_register_48_state(port, &p->register48_state, 2, 0);
      return result;
    }
    case Nvram_route::kRefused: break;
  }
  return 0;
}

}  // namespace

int32_t Write_nvram_KX133(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  return Nvram_access(o, page, address, bytes, length, false);
}

int32_t Read_nvram_KX133(O* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  return Nvram_access(o, page, address, bytes, length, true);
}
