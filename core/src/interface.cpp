// Interface set-up and port binding: the controller's interface kind becomes
// a Dorvik32 port type; the port and the Kelda32 data collection bound to it
// are created here and owned by the controller object.
#include <cstring>

#include "core/errors.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "datacollect/kelda.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
Datacollect_object* Datacollect_of(O* o) { return static_cast<Datacollect_object*>(o->datacollect); }

constexpr uint32_t kPortParamAddress = 30;
constexpr uint32_t kDcBoardIndex = 11;

// Bus kinds of computer_bus_type.
constexpr int32_t kBusOrdinary = 1;
constexpr int32_t kBusFindsAddress = 2;
constexpr int32_t kBusGpib = 3;

GigE_device_entry g_gige_table[kMaxGigeDevices];
int32_t g_gige_count = 0;

bool Accepted_interface(int32_t type) { return (type >= 1 && type <= 12) || (type >= 15 && type <= 24); }

// The lowest address a device record can have: below it lies the null page,
// so a smaller device argument (a board number, or none) is no record.
constexpr uint32_t kLowestRecordAddress = 0x10000;

// The 0-based entry of the GigE table that the record's camera index names,
// or -1 when there is no record or the index lies outside the table.
int32_t Gige_entry_index(uint32_t device) {
  if (device < kLowestRecordAddress) return -1;
  const auto* record = reinterpret_cast<const GigE_device_record*>(static_cast<uintptr_t>(device));
  const int32_t i = record->camera_index - 1;
  return i >= 0 && i < g_gige_count ? i : -1;
}

// Fills the caller's record from its table entry and creates the GigE port.
Physical_port* Create_gige_port(uint32_t device, int32_t entry) {
  auto* record = reinterpret_cast<GigE_device_record*>(static_cast<uintptr_t>(device));
  const GigE_device_entry& e = g_gige_table[entry];
  record->device_id = e.device_id;
  std::memcpy(record->text_a, e.second_text, sizeof record->text_a);
  std::memcpy(record->text_b, e.first_text, sizeof record->text_b);
  std::memcpy(record->text_c, e.long_text, sizeof record->text_c);
  record->device_count = static_cast<uint32_t>(g_gige_count);
  return Dorvik_Create_physical_port_ex(kPortGige, device);
}

// The port of an interface kind and the bus kind that goes with it; bus 0
// leaves computer_bus_type as it is.
Physical_port* Create_port_for(O* o, int32_t type, uint32_t device, int32_t* bus) {
  auto create = [](uint32_t t) { return Dorvik_Create_physical_port(t); };
  auto create_ex = [device](uint32_t t) { return Dorvik_Create_physical_port_ex(t, device); };
  *bus = kBusOrdinary;
  switch (type) {
    case 1: return create(kPortIo);
    case 2: return create(kPortTaxi);
    case 3:
    case 16: {
      *bus = kBusFindsAddress;
      Physical_port* p = create(4);
      if (p != nullptr) Dorvik_Find_IOaddress(p);
      return p;
    }
    case 4: return create(kPortTaxiB);
    case kInterfaceGpib: *bus = kBusGpib; return nullptr;
    case 6:
    case 10: *bus = 0; return nullptr;
    case 7: return create(kPortSerial);
    case 8: return create(kPortTaxiF);
    case kInterfaceScsi: return create(10);
    case 11:
    case 12: return create_ex(kPortPci);
    case kInterfaceDemo: return create(kPortDemo);
    case 17: return create(kPortEcp);
    case 18:
    case 21: return create(kPortSerial2);
    case 19: return create(kPortPciVariant);
    case 20: return create_ex(kPortPciTimer);
    case kInterfaceUsb2: return create_ex(o->controller_type == kControllerTypeNelto ? kPortNelto : kPortUsbFx2);
    case 23: return create_ex(kPort1394);
    case kInterfaceGige: return Create_gige_port(device, Gige_entry_index(device));
    default: return nullptr;
  }
}

int32_t Current_controller_number() {
  const Controller_manager* m = Get_controller_manager();
  return m != nullptr ? m->current_controller_number : 1;
}

}  // namespace

void Set_gige_device_table(const GigE_device_entry* entries, int32_t count) {
  if (entries == nullptr || count < 1) count = 0;
  if (count > kMaxGigeDevices) count = kMaxGigeDevices;
  if (count > 0) std::memcpy(g_gige_table, entries, sizeof(GigE_device_entry) * static_cast<size_t>(count));
  g_gige_count = count;
}

const GigE_device_entry* Get_gige_device_table(int32_t* count) {
  if (count != nullptr) *count = g_gige_count;
  return g_gige_table;
}

void Release_interface_binding(O* o) {
  if (Datacollect_object* d = Datacollect_of(o)) Kelda_Destroy(d);
  o->datacollect = nullptr;
  o->datacollect_valid = 0;
  if (Physical_port* p = Port_of(o)) Dorvik_Destroy(p);
  o->port = nullptr;
}

int32_t Set_interface_type_Generic(O* o, int32_t type, uint32_t device) {
  // A GigE interface needs a record whose camera index names a detected
  // device; both are checked before the old binding is given up.
  if (!Accepted_interface(type) || (type == kInterfaceGige && Gige_entry_index(device) < 0)) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgSetInterfaceType);
    o->status = kObjStatusInvalidValue;
    return 0;
  }

  // The old port goes, and with it the data collection bound to it.
  if (o->port != nullptr) Release_interface_binding(o);

  o->interface_type = type;
  int32_t bus = 0;
  Physical_port* port = Create_port_for(o, type, device, &bus);
  if (bus != 0) o->bus_type = bus;
  if (port == nullptr) return 0;
  o->port = port;
  set_slot(o, kEnable_data_path, &Enable_data_path_Generic);

  if (type == 11 || type == 12 || type == 16 || type == 20) o->datacollect_mode = o->data_mode_flag != 0 ? 2 : 3;

  // A data collection that outlived a missing port is kept as it is.
  if (o->datacollect != nullptr) {
    o->datacollect_valid = 1;
    return 1;
  }
  Datacollect_object* d =
      Kelda_Create_datacollect_object(static_cast<uint32_t>(type), static_cast<uint32_t>(o->datacollect_mode));
  if (d == nullptr) return 0;
  o->datacollect = d;
  o->datacollect_valid = 1;
  Kelda_SetPhysicalPort(d, port);
  Kelda_SetLongParam(d, kDcBoardIndex, static_cast<uint32_t>(Current_controller_number()));
  return 1;
}

int32_t Get_interface_type_Generic(O* o) { return o->interface_type; }

int32_t Attach_port_Generic(O* o, int32_t address) {
  const int32_t t = o->interface_type;
  if (t == 3 || t == 11 || t == 12 || t == 20) address = o->controller_number;
  o->device_address = address;
  Physical_port* p = Port_of(o);
  if (p == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  Dorvik_SetUIParam(p, kPortParamAddress, static_cast<uint32_t>(address));
  uint32_t value = 0;
  Dorvik_GetUIParam(p, kPortParamAddress, &value);
  o->device_address = static_cast<int32_t>(value);
  Dorvik_Initialize(p);
  Dorvik_Reset_Interface(p);
  o->status &= ~static_cast<int32_t>(kObjStatusPortReinit);
  return 1;
}

int32_t Get_device_address_Generic(O* o) { return o->device_address; }

int32_t Check_controller_Generic(O*) { return 1; }

int32_t Write_port_byte_Generic(O* o, int32_t reg, int32_t value) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_Output_Byte(p, static_cast<uint32_t>(reg), static_cast<uint32_t>(value)));
}

int32_t Read_port_byte_Generic(O* o, int32_t reg) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_Input_Byte(p, static_cast<uint32_t>(reg)));
}

int32_t Diagnose_interface_Generic(O* o, uint32_t* c) {
  Physical_port* p = Port_of(o);
  if (p == nullptr || c == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_Diagnose_Interface(p, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8));
}

int32_t Upload_physical_address_Generic(O* o, int32_t entry, uint32_t* address, uint32_t* length, uint32_t* status) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_UpLoad_PhyAdd(p, static_cast<uint32_t>(entry), address, length, status));
}

int32_t Set_computer_bus_type_Generic(O* o, int32_t bus_type) {
  if (bus_type < kBusOrdinary || bus_type > kBusGpib) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgSetComputerBusType);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->bus_type = bus_type;
  return 1;
}

int32_t Get_computer_bus_type_Generic(O* o) { return o->bus_type; }
