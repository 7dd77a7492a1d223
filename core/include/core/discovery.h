#pragma once
// Controller discovery and opening: counting the devices of each interface,
// reading the camera entries of "lorq.ini", probing the controller type of a
// board, and the opening sequence that hands the host a ready controller.
// The GigE device finder keeps the table of GigE devices found.
#include <cstdint>

#include "core/controller_object.h"
#include "core/lifecycle.h"
#include "platform/export.h"

// ---- Exports -------------------------------------------------------------------
// The discovery exports use the stdcall convention (the callee pops its
// arguments); the other exports of the library are plain C functions. The
// exported names carry no decoration.
#if defined(__i386__)
#define VX_STDCALL __attribute__((stdcall))
#else
#define VX_STDCALL
#endif
VX_EXPORT int32_t VX_STDCALL Marvale_FindPCICards();
VX_EXPORT int32_t VX_STDCALL Marvale_FindController(int32_t board, int32_t* interface_type, int32_t* status);
VX_EXPORT Controller_object* VX_STDCALL Marvale_CreateControllerNvram(int32_t from_ini, int32_t index,
                                                                      int32_t interface_type, int32_t* status);
VX_EXPORT int32_t VX_STDCALL Get_Controller_ID(int32_t port_type, int32_t index, char* buffer, int32_t length,
                                               GigE_device_record* gige_record);

// Status bits of Marvale_CreateControllerNvram.
constexpr int32_t kDiscoveryNoDevice = 0x100;
constexpr int32_t kDiscoveryNotBuilt = 0x200;
constexpr int32_t kDiscoveryTypeFound = 4;
constexpr int32_t kDiscoveryTypeNotFound = 1;

// ---- Device counts ------------------------------------------------------------
// USB 2 links by product id plus FTDI devices.
int32_t Count_usb_devices();
// USB 2 devices of the camera links' interface whose product id is this one.
int32_t Count_usb_product(uint16_t product_id);
// FTDI devices; 0 when the library or its listing fails.
int32_t Count_ftdi_devices();

// ---- Ini file -----------------------------------------------------------------
// The camera entry of "lorq.ini" at this position (Type-0 sections skipped):
// its interface result (0 when none matches), the ordinal among its kind and
// the second value; the entry's "id" text goes to id (size bytes).
int32_t Read_camera_ini_entry(int32_t index, int32_t* ordinal, int32_t* second, char* id, int32_t size);

// ---- Probes -------------------------------------------------------------------
// The chip of an FTDI device description (lower-cased first); 0 when the
// description names none.
int32_t Ftdi_chip_of_description(const char* description);
// Type 23 and the chip of the FTDI device at the 1-based ordinal; 1 found.
int32_t Get_ftdi_chip(int32_t ordinal, int32_t* type, int32_t* chip);
// The FTDI description listing Get_ftdi_chip uses, replaceable by tests:
// FT_ListDevices with the same three arguments. Null restores the library's.
using Ftdi_list_function = uint32_t (*)(void* arg1, void* arg2, uint32_t flags);
void Set_ftdi_list_function(Ftdi_list_function fn);
int32_t Select_usb_controller(int32_t ordinal, int32_t kind, const char* id, int32_t* type, int32_t* chip,
                              int32_t* board);
// The GigE camera whose head carries the id text; at most one pass over the
// cameras. 1 found (board and type set), else 0.
int32_t Select_gige_camera(int32_t* board, int32_t* type, const char* id);
// Type code of a GigE identity code (parameter 344 masked with 0xF800), or 0.
int32_t Gige_type_of_identity(int32_t code);
// Sets parameter 34, re-initialises the port and programs the controller.
int32_t Reprogram_controller(Controller_object* o);

// ---- Shared by the discovery sources -------------------------------------------
// Destroys a probe object through its Destroy slot.
void Destroy_probe(Controller_object* o);
// Set_interface_type with the board; on interface 24 the device is the
// finder's record of that board (refused when the board is not listed).
int32_t Probe_set_interface(Controller_object* o, int32_t interface_type, int32_t board);
// The lowest controller number from `from` up that no listed object has.
int32_t Free_controller_number(int32_t from);
// Probe numbering: the device-count word and the current number move to a
// number no listed object has (from the device-count word plus 1) and are
// restored at the end of the scope.
class Probe_numbering {
 public:
  Probe_numbering();
  ~Probe_numbering();
  Probe_numbering(const Probe_numbering&) = delete;
  Probe_numbering& operator=(const Probe_numbering&) = delete;

 private:
  bool active_ = false;
  int32_t saved_count_ = 0, saved_number_ = 0;
};
// The current number alone moves to a free number for the scope.
class Probe_number_only {
 public:
  Probe_number_only();
  ~Probe_number_only();
  Probe_number_only(const Probe_number_only&) = delete;
  Probe_number_only& operator=(const Probe_number_only&) = delete;

 private:
  bool active_ = false;
  int32_t saved_number_ = 0;
};
// The finder's device record of a 1-based board (kept for the life of the
// library, since the GigE port keeps it), or null when the board is not listed.
GigE_device_record* Gige_record_of_board(int32_t board);

// ---- GigE device finder -------------------------------------------------------
constexpr int32_t kGigeTableEntries = 50;
constexpr int32_t kGigeAdapterEntries = 10;

// One device the finder listed: the interface set-up's entry (IP text,
// MAC text, access mode, adapter identifier; 76 bytes).
using Gige_found_device = GigE_device_entry;

// One network adapter the finder saw (76 bytes).
struct Gige_found_adapter {
  char ip_text[20];
  char adapter_id[20];
  char reserved[36];
};
static_assert(sizeof(Gige_found_adapter) == 76, "Gige_found_adapter layout");

// Runs the vendor's device finder and lists the devices not yet listed;
// returns the number listed. The argument is unused (the factory's form).
int32_t Find_gige_devices(void* unused = nullptr);
const Gige_found_device* Gige_devices(int32_t* count);
const Gige_found_adapter* Gige_adapters(int32_t* count);
// Devices and adapters that did not fit the tables and were left out.
int32_t Gige_devices_dropped();
int32_t Gige_adapters_dropped();
// Puts one device into entry index (0-based) and sets the count; false when
// the index lies outside the table. Pushes the table to the interface set-up.
bool Put_gige_device(int32_t index, const Gige_found_device& device, int32_t count);
// Test seam: empties both tables and the dropped counts.
void Reset_gige_tables();
// The new address rule: octets 0..k-1 from the adapter address (k leading
// non-zero octets of the mask, 1 to 3) and octet k the smallest value from 1
// not in use; the octets behind k are 0. False for a mask that gives no k.
bool Gige_new_address(const uint8_t adapter_ip[4], const uint8_t mask[4], const bool in_use[256], uint8_t out[4],
                      int32_t* k);
// "[a.b.c.d]" (or "a.b.c.d") into four octets; false when it is no address.
bool Parse_address_text(const char* text, uint8_t out[4]);
