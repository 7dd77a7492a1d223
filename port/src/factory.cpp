// The port factory and the library-wide list of shared port instances.
#include "platform/os.h"
#include "port_internal.h"

namespace dorvik {
namespace {

struct Port_node {
  Port_node* previous;
  Physical_port* port;
  Port_node* next;
  uint32_t references;
};
static_assert(sizeof(void*) != 4 || sizeof(Port_node) == 16, "Port_node is four words");

Port_node* g_head = nullptr;
Port_node* g_position = nullptr;  // where the last list walk stopped

bool is_pci_pair(uint32_t type) { return type == kPortPci || type == kPortPciTimer; }

// The key the list matches on: types 11 and 19 are one card.
bool same_key(const Physical_port* listed, uint32_t type, uint32_t device) {
  if (listed->device_number != device) return false;
  if (is_pci_pair(type)) return is_pci_pair(listed->port_type);
  return listed->port_type == type;
}

Physical_port* create_port_of_type(uint32_t type, uint32_t argument) {
  Physical_port* port = nullptr;
  switch (type) {
    case kPortIo: port = create_io_port(); break;
    case kPortTaxi:
    case kPortTaxiB:
    case kPortTaxiF: port = create_taxi_port(type); break;
    case kPortGpib: port = create_gpib_port(); break;
    case kPortPci:
    case kPortPciVariant:
    case kPortPciTimer: port = create_pci_port(); break;
    case kPortDemo: port = create_demo_port(); break;
    case kPortEcp: port = create_ecp_port(); break;
    case kPortSpectrograph: port = create_spectrograph_port(); break;
    case kPortSerial:
    case kPortSerial2:
    case kPortFtdi:
    case kPortUsbFx2:
    case kPort1394:
    case kPortNelto:
    case kPortGige: port = create_later_port(type, argument); break;
    default: return nullptr;  // 4, 7, 9, 10, 12 to 14, 25 and the rest build nothing
  }
  if (port) port->port_type = type;
  return port;
}

}  // namespace

// The port types built in files of their own: GigE, IEEE 1394, serial, and
// the USB 2 links and the FTDI port (usb2_factory.cpp).
Physical_port* create_usb_later_port(uint32_t type, uint32_t argument);  // usb2_factory.cpp
Physical_port* create_gige_port(uint32_t argument);  // gige_port.cpp
Physical_port* create_ieee1394_port(uint32_t device);  // ieee1394_port.cpp
Physical_port* create_serial_port();  // serial_port.cpp
Physical_port* create_later_port(uint32_t type, uint32_t argument) {
  if (type == kPortGige) return create_gige_port(argument);
  if (type == kPort1394) return create_ieee1394_port(argument);
  if (type == kPortSerial || type == kPortSerial2) return create_serial_port();
  if (Physical_port* p = create_usb_later_port(type, argument)) return p;
  return nullptr;
}

}  // namespace dorvik

using namespace dorvik;

VX_EXPORT Physical_port* Dorvik_Create_physical_port_ex(uint32_t type, uint32_t device) {
  Port_node* node = g_head;
  g_position = g_head;
  for (; node && node->port; node = node->next) {
    g_position = node;
    if (same_key(node->port, type, device)) {
      ++node->references;
      return node->port;
    }
  }
  Physical_port* port = create_port_of_type(type, device);
  if (!port) return nullptr;
  if (type == kPortPci || type == kPortPciTimer || type == kPortSpectrograph)
    port->device_number = device;
  else if (type == 25)
    port->device_number = device & 0xFFFFu;
  auto* entry = static_cast<Port_node*>(os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, sizeof(Port_node)));
  if (!entry) return port;  // unlisted, but the caller still gets its port
  entry->port = port;
  entry->references = 1;
  if (!g_head) {
    g_head = entry;
  } else {
    Port_node* tail = g_head;
    while (tail->next) tail = tail->next;
    tail->next = entry;
    entry->previous = tail;
  }
  return port;
}

VX_EXPORT Physical_port* Dorvik_Create_physical_port(uint32_t type) {
  return Dorvik_Create_physical_port_ex(type, 1);
}

VX_EXPORT uint32_t Dorvik_Destroy(Physical_port* port) {
  if (!port) return 0;
  // Ports whose constructors keep device number 0 can coexist unshared under
  // one key: the entry holding this very port is taken before any look-alike.
  Port_node* match = nullptr;
  g_position = g_head;
  for (Port_node* node = g_head; node && node->port; node = node->next) {
    g_position = node;
    if (node->port == port) {
      match = node;
      break;
    }
  }
  if (!match) return 0;
  if (--match->references > 0) return 1;
  if (match->previous) match->previous->next = match->next;
  if (match->next) match->next->previous = match->previous;
  if (g_head == match) g_head = match->next;
  if (g_position == match) g_position = g_head;
  os::global_free(match);
  return call<kDestroy>(port);
}

VX_EXPORT Physical_port* Dorvik_Get_Handle(uint32_t index) {
  Port_node* node = g_position ? g_position : g_head;
  while (node && node->previous) node = node->previous;
  for (uint32_t i = 0; node && i < index && node->next; ++i) node = node->next;
  g_position = node;
  return node ? node->port : nullptr;
}
