// The GigE device finder: runs the vendor's device finder, lists each device
// not yet listed (at most 50 devices and 10 adapters; the rest are counted
// and left out), gives a device without a usable address a new one on its
// adapter's network, and writes the device's connection settings back
// through the vendor's configuration calls. Also the search for the GigE
// camera whose head carries an identity text.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/discovery.h"
#include "core/manager.h"
#include "gige/cy.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

const int kAnchor = 0;  // an address inside this library, to find its folder

Gige_found_device g_devices[kGigeTableEntries];
int32_t g_device_count = 0;
int32_t g_devices_dropped = 0;
Gige_found_adapter g_adapters[kGigeAdapterEntries];
int32_t g_adapter_count = 0;
int32_t g_adapters_dropped = 0;
// The record handed to the GigE port for each board; the port keeps it.
GigE_device_record g_records[kGigeTableEntries];

// The vendor's calls, bound by name from the library beside this one.
struct Cy_calls {
  CyDeviceFinder (*finder_init)();
  CyResult (*finder_find)(CyDeviceFinder, uint32_t, uint32_t, CyDeviceFoundCallback, void*);
  CyResult (*finder_destroy)(CyDeviceFinder);
  CyConfig (*config_init)();
  CyResult (*config_add)(CyConfig);
  CyResult (*config_delete)(CyConfig);
  CyResult (*config_destroy)(CyConfig);
  CyResult (*adapter_ip)(const char*, uint32_t, char*, uint32_t);
  CyResult (*adapter_mask)(const char*, uint32_t, char*, uint32_t);
  CyResult (*set_int)(CyHandle, uint32_t, int32_t, uint32_t);
  CyResult (*set_string)(CyHandle, uint32_t, const char*, uint32_t);
};

template <typename F> bool Bind(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(os::find_symbol(lib, name));
  return fn != nullptr;
}

// Copies at most size-1 characters of a text of at most source_size bytes.
void Copy_text(char* out, size_t size, const char* source, size_t source_size) {
  const size_t n = strnlen(source, source_size);
  const size_t m = n < size - 1 ? n : size - 1;
  std::memcpy(out, source, m);
  out[m] = '\0';
}

void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug(const char* format, ...) {
  char line[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  os::debug_output(line);
}

void Publish_table() { Set_gige_device_table(g_devices, g_device_count); }

bool Needs_new_address(int32_t self) {
  const Gige_found_device& d = g_devices[self];
  if (d.first_text[0] == '\0') return true;
  for (int32_t i = 0; i < g_device_count; ++i)
    if (i != self && std::strcmp(g_devices[i].first_text, d.first_text) == 0 &&
        std::strcmp(g_devices[i].second_text, d.second_text) != 0)
      return true;
  for (int32_t i = 0; i < g_adapter_count; ++i)
    if (std::strcmp(g_adapters[i].ip_text, d.first_text) == 0) return true;
  return false;
}

void Assign_new_address(const Cy_calls& cy, int32_t self, const char* adapter_ip, const char* adapter_id) {
  Gige_found_device& d = g_devices[self];
  char mask_text[250] = "";
  cy.adapter_mask(adapter_id, 0, mask_text, sizeof mask_text);
  mask_text[sizeof mask_text - 1] = '\0';
  Debug("Adapter Subnet Mask = %s\r\n", mask_text);
  uint8_t mask[4] = {}, adapter[4] = {};
  if (!Parse_address_text(mask_text, mask) || !Parse_address_text(adapter_ip, adapter)) return;
  bool in_use[256] = {};
  int32_t k = 0;
  while (k < 4 && mask[k] != 0) ++k;
  if (k >= 1 && k <= 3) {
    static const char* const kClass[] = {"", "Class A\r\n", "Class B\r\n", "Class C\r\n"};
    Debug("Network Mask = %s", kClass[k]);
    auto mark = [&](const char* text) {
      uint8_t a[4];
      if (!Parse_address_text(text, a)) return;
      in_use[a[k]] = true;
      Debug("Adding %d to InUse[]\r\n", a[k]);
    };
    for (int32_t i = 0; i < g_device_count; ++i) mark(g_devices[i].first_text);
    for (int32_t i = 0; i < g_adapter_count; ++i) mark(g_adapters[i].ip_text);
  }
  uint8_t address[4];
  if (!Gige_new_address(adapter, mask, in_use, address, &k)) return;  // no octet to choose: left as it is
  std::snprintf(d.first_text, sizeof d.first_text, "[%d.%d.%d.%d]", address[0], address[1], address[2], address[3]);
  Debug("New Camera IP Address = %s\r\n", d.first_text);
}

void Configure_device(const Cy_calls& cy, const Gige_found_device& d) {
  CyConfig config = cy.config_init();
  cy.config_add(config);
  CyResult r;
  if ((r = cy.set_int(config, 8, static_cast<int32_t>(d.device_id), 0)) != 0)
    Debug("CY_CONFIG_PARAM_ACCESS_MODE failed with error #%d\r\n", static_cast<int>(r));
  if ((r = cy.set_string(config, 11, d.second_text, 0)) != 0)
    Debug("CY_CONFIG_PARAM_ADDRESS_MAC failed with error #%d\r\n", static_cast<int>(r));
  if ((r = cy.set_string(config, 10, d.first_text, 0)) != 0)
    Debug("CY_CONFIG_PARAM_ADDRESS_IP failed with error #%d\r\n", static_cast<int>(r));
  if ((r = cy.set_string(config, 9, d.long_text, 0)) != 0)
    Debug("CY_CONFIG_PARAM_ADAPTER_ID failed with error #%d\r\n", static_cast<int>(r));
  if ((r = cy.config_delete(config)) != 0) Debug("Delete Device failed with error #%d\r\n", static_cast<int>(r));
  cy.config_destroy(config);
}

void List_tables() {
  Debug("Global IP Engine Info Structure contains %d entries\r\n", static_cast<int>(g_device_count));
  for (int32_t i = 0; i < g_device_count; ++i) {
    Debug("Device Entry %d\r\n", static_cast<int>(i));
    Debug("\tIP Address = %s\r\n", g_devices[i].first_text);
    Debug("\tMAC Address = %s\r\n", g_devices[i].second_text);
    Debug("\tAdapter MAC Address = %s\r\n", g_devices[i].long_text);
  }
  Debug("\r\n");
  Debug("Global Network Adapter Info Structure contains %d entries\r\n", static_cast<int>(g_adapter_count));
  for (int32_t i = 0; i < g_adapter_count; ++i) {
    Debug("Adapter Entry %d\r\n", static_cast<int>(i));
    Debug("\tAdapter IP Address = %s\r\n", g_adapters[i].ip_text);
    Debug("\tAdapter MAC Address = %s\r\n", g_adapters[i].adapter_id);
  }
  Debug("\r\n");
}

// Once per device the finder reports.
void Gige_device_found(void* context, const CyDeviceEntry* entry) {
  const Cy_calls& cy = *static_cast<const Cy_calls*>(context);
  if (entry == nullptr) return;
  Gige_found_device d{};
  Copy_text(d.first_text, sizeof d.first_text, entry->ip_address, sizeof entry->ip_address);
  Copy_text(d.second_text, sizeof d.second_text, entry->mac_address, sizeof entry->mac_address);
  Copy_text(d.long_text, sizeof d.long_text, entry->adapter_id, sizeof entry->adapter_id);
  d.device_id = entry->access_mode;
  for (int32_t i = 0; i < g_device_count; ++i)
    if (std::strcmp(g_devices[i].second_text, d.second_text) == 0) return;  // already listed
  if (g_device_count >= kGigeTableEntries) {
    ++g_devices_dropped;  // the table is full: the device is left out
    return;
  }
  const int32_t self = g_device_count;
  g_devices[self] = d;
  Debug("Detecting IP Engine #%d\r\n", static_cast<int>(self));
  Debug("Adding %s to list\r\n", d.first_text[0] != '\0' ? d.first_text : "UNASSIGNED");
  Debug("Camera MAC Address = %s\r\n", d.second_text);
  Debug("Camera IP Address = %s\r\n", d.first_text[0] != '\0' ? d.first_text : "NOT ASSIGNED");

  char adapter_id[sizeof entry->adapter_id];
  Copy_text(adapter_id, sizeof adapter_id, entry->adapter_id, sizeof entry->adapter_id);
  char adapter_ip[50] = "";
  cy.adapter_ip(adapter_id, 0, adapter_ip, sizeof adapter_ip);
  adapter_ip[sizeof adapter_ip - 1] = '\0';
  Debug("Network Adapter IP = %s\r\n", adapter_ip);
  Gige_found_adapter a{};
  Copy_text(a.ip_text, sizeof a.ip_text, adapter_ip, sizeof adapter_ip);
  Copy_text(a.adapter_id, sizeof a.adapter_id, entry->adapter_id, sizeof entry->adapter_id);
  if (g_adapter_count == 0 || std::strcmp(g_adapters[g_adapter_count - 1].adapter_id, a.adapter_id) != 0) {
    if (g_adapter_count < kGigeAdapterEntries)
      g_adapters[g_adapter_count++] = a;
    else
      ++g_adapters_dropped;
  }

  g_device_count = self + 1;  // listed now, so that the address checks see it
  const bool renew = Needs_new_address(self);
  Debug("%d devices in list\r\n", static_cast<int>(g_device_count));
  if (renew) Assign_new_address(cy, self, adapter_ip, adapter_id);
  Configure_device(cy, g_devices[self]);
  Publish_table();
  List_tables();
}

}  // namespace

bool Parse_address_text(const char* text, uint8_t out[4]) {
  if (text == nullptr) return false;
  if (*text == '[') ++text;
  int v[4];
  char tail = 0;
  const int n = std::sscanf(text, "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail);
  if (n < 4 || (n == 5 && tail != ']')) return false;
  for (int i = 0; i < 4; ++i) {
    if (v[i] < 0 || v[i] > 255) return false;
    out[i] = static_cast<uint8_t>(v[i]);
  }
  return true;
}

bool Gige_new_address(const uint8_t adapter_ip[4], const uint8_t mask[4], const bool in_use[256], uint8_t out[4],
                      int32_t* k_out) {
  int32_t k = 0;
  while (k < 4 && mask[k] != 0) ++k;
  if (k_out != nullptr) *k_out = k;
  if (k < 1 || k > 3) return false;  // no octet is left to choose
  int32_t value = 1;
  while (value < 255 && in_use[value]) ++value;
  if (in_use[value]) return false;
  for (int32_t i = 0; i < 4; ++i) out[i] = adapter_ip[i];
  out[k] = static_cast<uint8_t>(value);
  return true;
}

int32_t Find_gige_devices(void*) {
  void* lib = os::load_library_beside(&kAnchor, "PlatformGige");
  if (lib == nullptr) return g_device_count;
  Cy_calls cy{};
  const bool bound = Bind(lib, cy.finder_init, "CyDeviceFinder_Init") &&
                     Bind(lib, cy.finder_find, "CyDeviceFinder_Find") &&
                     Bind(lib, cy.finder_destroy, "CyDeviceFinder_Destroy") &&
                     Bind(lib, cy.config_init, "CyConfig_Init") && Bind(lib, cy.config_add, "CyConfig_AddDevice") &&
                     Bind(lib, cy.config_delete, "CyConfig_DeleteDevice") &&
                     Bind(lib, cy.config_destroy, "CyConfig_Destroy") &&
                     Bind(lib, cy.adapter_ip, "CyAdapterID_GetAdapterIP") &&
                     Bind(lib, cy.adapter_mask, "CyAdapterID_GetAdapterSubnetMask") &&
                     Bind(lib, cy.set_int, "CyParameterRepository_SetParameterIntByID") &&
                     Bind(lib, cy.set_string, "CyParameterRepository_SetParameterStringByID");
  if (bound) {
    CyDeviceFinder finder = cy.finder_init();
    cy.finder_find(finder, 0, 250, &Gige_device_found, &cy);
    os::sleep_ms(500);
    cy.finder_destroy(finder);
  }
  os::free_library(lib);
  return g_device_count;
}

const Gige_found_device* Gige_devices(int32_t* count) {
  if (count != nullptr) *count = g_device_count;
  return g_devices;
}
const Gige_found_adapter* Gige_adapters(int32_t* count) {
  if (count != nullptr) *count = g_adapter_count;
  return g_adapters;
}
int32_t Gige_devices_dropped() { return g_devices_dropped; }
int32_t Gige_adapters_dropped() { return g_adapters_dropped; }

bool Put_gige_device(int32_t index, const Gige_found_device& device, int32_t count) {
  if (index < 0 || index >= kGigeTableEntries) return false;
  g_devices[index] = device;
  if (count > kGigeTableEntries) count = kGigeTableEntries;
  if (count < 0) count = 0;
  g_device_count = count;
  Publish_table();
  return true;
}

void Reset_gige_tables() {
  std::memset(g_devices, 0, sizeof g_devices);
  std::memset(g_adapters, 0, sizeof g_adapters);
  std::memset(g_records, 0, sizeof g_records);
  g_device_count = g_adapter_count = g_devices_dropped = g_adapters_dropped = 0;
  Publish_table();
}

GigE_device_record* Gige_record_of_board(int32_t board) {
  if (board < 1 || board > g_device_count) return nullptr;
  GigE_device_record& r = g_records[board - 1];
  r.camera_index = board;
  return &r;
}

// ---- The camera with an identity text ------------------------------------------------

int32_t Select_gige_camera(int32_t* board, int32_t* type, const char* id) {
  if (board == nullptr || type == nullptr || id == nullptr || id[0] == '\0') return 0;
  Probe_numbering numbering;
  std::vector<int32_t> order;
  if (*board >= 1 && *board <= g_device_count) order.push_back(*board);
  for (int32_t i = 1; i <= g_device_count; ++i)
    if (i != *board) order.push_back(i);
  // One pass over the cameras: a camera that gives no port is passed over
  // after a pause, and the pass ends at its last camera.
  for (size_t pos = 0; pos < order.size(); ++pos) {
    if (pos > 0) os::sleep_ms(200);
    O* o = Create_controller_by_type(27);
    if (o == nullptr) continue;
    if (Probe_set_interface(o, kInterfaceGige, order[pos]) == 0) {
      Destroy_probe(o);
      continue;
    }
    int32_t error = 0;
    if (slot_installed(o, kRead_nvram_info)) call_slot<int32_t>(o, kRead_nvram_info, &error);
    const bool match = std::strcmp(id, o->serial_number_text) == 0 || std::strcmp(id, o->head_id_text) == 0;
    const bool blank = o->serial_number_text[0] == '\0' || o->head_id_text[0] == '\0';
    if (match) {
      int32_t code = 0;
      if (slot_installed(o, kGetLongParam)) call_slot<int32_t>(o, kGetLongParam, int32_t{344}, &code);
      if (const int32_t t = Gige_type_of_identity(code & 0xF800)) *type = t;
      *board = order[pos];
      Destroy_probe(o);
      return 1;
    }
    Destroy_probe(o);
    if (blank && pos + 1 == order.size()) break;
  }
  return 0;
}
