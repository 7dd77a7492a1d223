// Controller discovery and opening: the device counts of each interface, the
// camera entries of "lorq.ini", the type probes and Marvale_CreateControllerNvram.
// Every probe object is built by the factory and destroyed through its
// Destroy slot; probes run under a controller number no listed object uses,
// so that probing never replaces a controller the host holds.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/discovery.h"
#include "core/manager.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

// (controller type, interface type), in the host's list order.
struct Type_interface {
  int32_t type, interface_type;
};
// Types 10 and 24 appear twice, with interface 22 ahead of 20, so the row order decides what a
// search by type finds. Row positions matter too: kIdProbeOrder addresses this table by index, and
// a row inserted in the middle would shift its meaning.
constexpr Type_interface kTypeInterface[17] = {{5, 20},  {32, 24}, {34, 24}, {36, 24}, {33, 24}, {31, 24},
                                               {25, 23}, {28, 24}, {29, 24}, {26, 22}, {35, 24}, {30, 24},
                                               {10, 22}, {10, 20}, {24, 22}, {24, 20}, {18, 20}};

// Records of (interface, n, n candidate types), 25 words in all.
constexpr int32_t kProbeCandidates[25] = {24, 9, 28, 29, 30, 31, 32, 33, 34, 35, 36,  //
                                          22, 3, 10, 24, 26,                          //
                                          20, 4, 10, 24, 5, 18,                       //
                                          23, 1, 25};

constexpr int32_t kParamPortAddress = 30;
constexpr int32_t kPortParamCardCount = 83;
constexpr int32_t kParamLinkMode38 = 38;
// Set to 1 just before the NVRAM info read in Marvale_CreateControllerNvram and back to 0 right
// after it.
constexpr int32_t kParamNvramRead273 = 273;
constexpr int32_t kParamGigeIdentity = 344;
constexpr int32_t kIdBytes = 64;

// The first matching row wins: type 10 gives 22 although it is also paired with 20. A type without
// a row, such as 27, gives 0.
int32_t Interface_of_type(int32_t type) {
  for (const Type_interface& p : kTypeInterface)
    if (p.type == type) return p.interface_type;
  return 0;
}

// The candidate list of an interface within the 25 words, or false.
bool Candidates_of(int32_t interface_type, const int32_t** list, int32_t* count) {
  // i stands on the interface word of a record and the step of 2 + n lands on the next one: 0, 11,
  // 16, 22, then 25, which ends the loop.
  int32_t i = 0;
  while (i + 1 < 25) {
    const int32_t n = kProbeCandidates[i + 1];
    // Tested before the interface is compared, so a returned list cannot reach past the table even
    // if an edited count is too large.
    if (n < 0 || i + 2 + n > 25) return false;
    if (kProbeCandidates[i] == interface_type) {
      *list = &kProbeCandidates[i + 2];
      *count = n;
      return true;
    }
    i += 2 + n;
  }
  return false;
}

}  // namespace

// ---- Slot calls and probe numbering ---------------------------------------------

void Destroy_probe(O* o) {
  if (o != nullptr && slot_installed(o, kDestroy)) call_slot<int32_t>(o, kDestroy);
}

// Answers 0 when the object has no such slot or the GigE board has no record; otherwise the slot's
// own result.
int32_t Probe_set_interface(O* o, int32_t interface_type, int32_t board) {
  if (!slot_installed(o, kSet_interface_type)) return 0;
  uint32_t device = static_cast<uint32_t>(board);
  if (interface_type == kInterfaceGige) {
    // The GigE port takes the device record of the board, never a number.
    GigE_device_record* record = Gige_record_of_board(board);
    if (record == nullptr) return 0;
    device = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
  }
  return call_slot<int32_t>(o, kSet_interface_type, interface_type, device);
}

// Finds the lowest number, from the given one (at least 1) upward, that no listed object carries.
// It does not reserve the number.
int32_t Free_controller_number(int32_t from) {
  int32_t n = from < 1 ? 1 : from;
  const Controller_manager* m = Get_controller_manager();
  if (m == nullptr) return n;
  // The list need not be sorted, so each clash restarts the scan from the head. With objects
  // numbered 3 and 2 in that order and a start of 2, the second object moves n to 3, the rescan
  // meets the first and moves it to 4, and a last pass finds no clash.
  for (bool clash = true; clash;) {
    clash = false;
    for (const O* o = m->list_head; o != nullptr; o = o->next)
      if (o->controller_number == n) {
        ++n;
        clash = true;
        break;
      }
  }
  return n;
}

// For its lifetime both the device count and the current number hold one free number. With a count
// of 2 and objects 1, 2 and 3 listed, both become 4.
Probe_numbering::Probe_numbering() {
  Controller_manager* m = Get_controller_manager();
  if (m == nullptr) return;
  active_ = true;
  saved_count_ = m->device_count;
  saved_number_ = m->current_controller_number;
  const int32_t n = Free_controller_number(m->device_count + 1);
  m->device_count = n;
  m->current_controller_number = n;
}

// Writes back the values saved at construction, whatever was stored in between, so nested guards
// must end in reverse order. Without a manager at construction nothing was saved and nothing is
// restored.
Probe_numbering::~Probe_numbering() {
  Controller_manager* m = Get_controller_manager();
  if (!active_ || m == nullptr) return;
  m->device_count = saved_count_;
  m->current_controller_number = saved_number_;
}

// A probe's number only: the current number moves to a free one and back.
Probe_number_only::Probe_number_only() {
  Controller_manager* m = Get_controller_manager();
  if (m == nullptr) return;
  active_ = true;
  saved_number_ = m->current_controller_number;
  // The search begins at the current number itself, which therefore stays when no listed object
  // has it. With current number 1 and objects 1 and 2 listed, the probe runs as 3. The device
  // count is left alone, unlike in Probe_numbering.
  m->current_controller_number = Free_controller_number(m->current_controller_number);
}

Probe_number_only::~Probe_number_only() {
  Controller_manager* m = Get_controller_manager();
  if (active_ && m != nullptr) m->current_controller_number = saved_number_;
}

// ---- PCI cards ------------------------------------------------------------------

VX_EXPORT int32_t VX_STDCALL Marvale_FindPCICards() {
  Physical_port* port = Dorvik_Create_physical_port(kPortPciTimer);
  // The plain PCI port is tried only when the timer port cannot be created.
  if (port == nullptr) port = Dorvik_Create_physical_port(kPortPci);
  if (port == nullptr) return 0;
  // Starts at 0 so that a parameter call that stores nothing counts as no cards.
  uint32_t count = 0;
  Dorvik_SetLongParam(port, kParamPortAddress, 1);
  Dorvik_GetLongParam(port, kPortParamCardCount, &count);
  Dorvik_Destroy(port);
  return static_cast<int32_t>(count);
}

// ---- Type probes ------------------------------------------------------------------

int32_t Gige_type_of_identity(int32_t code) {
  // The codes rise in steps of 0x800 but the types do not follow them evenly: 0x2000 is 31 and
  // 0x2800 is 30. A computed type would swap those two.
  switch (code) {
    case 0x1000: return 28;
    case 0x1800: return 29;
    case 0x2000: return 31;
    case 0x2800: return 30;
    case 0x3000: return 32;
    case 0x3800: return 33;
    case 0x4000: return 34;
    case 0x4800: return 35;
    case 0x5000: return 36;
    default: return 0;
  }
}

namespace {

// One candidate on the board: true when the head names this type.
bool Probe_candidate(int32_t type, int32_t interface_type, int32_t board) {
  // From here on the probe object is owned by this function, and every path after a successful
  // creation must reach Destroy_probe below.
  O* o = Create_controller_by_type(type);
  if (o == nullptr) return false;
  bool found = false;
  if (Probe_set_interface(o, interface_type, board) != 0) {
    if (interface_type == kInterfaceGige) {
      // Stays 0 when the parameter cannot be read; that maps to type 0, which no candidate has, so
      // the probe fails.
      int32_t code = 0;
      if (slot_installed(o, kGetLongParam)) call_slot<int32_t>(o, kGetLongParam, kParamGigeIdentity, &code);
      found = Gige_type_of_identity(code) == type;
    } else {
      // The port is attached and the link prepared before the NVRAM read, in the same order as
      // when a controller is really opened.
      if (slot_installed(o, kAttach_port)) call_slot<int32_t>(o, kAttach_port, board);
      if (slot_installed(o, kSetLongParam)) call_slot<int32_t>(o, kSetLongParam, kParamLinkMode38, int32_t{0});
      if (type == 5 && slot_installed(o, kSet_controller_version))
        call_slot<int32_t>(o, kSet_controller_version, int32_t{5});
      uint8_t stamp[4] = {0, 0, 0, 0};
      if (slot_installed(o, kRead_nvram))
        call_slot<int32_t>(o, kRead_nvram, int32_t{1}, int32_t{0}, stamp, int32_t{4});
      // The page must begin with "ZZ", followed by the type with its high byte first: bytes 0 and
      // 24 name type 24. The zeroed stamp makes a read that delivers nothing fail here.
      found = stamp[0] == 'Z' && stamp[1] == 'Z' && ((stamp[2] << 8) | stamp[3]) == type;
    }
  }
  Destroy_probe(o);
  return found;
}

}  // namespace

// Finds the controller type on a board. On entry *interface_type chooses the candidate list; on
// success it may be updated. Returns 0 with kDiscoveryTypeNotFound when nothing answers; both
// pointers may be null.
VX_EXPORT int32_t VX_STDCALL Marvale_FindController(int32_t board, int32_t* interface_type, int32_t* status) {
  int32_t result = 0;
  int32_t found_interface = 0;
  O* listed = Find_current_number_controller();
  // When the current listed controller already has this board number, its type is taken from the
  // object and the hardware is not probed.
  if (listed != nullptr && slot_installed(listed, kGet_controller_number) &&
      call_slot<int32_t>(listed, kGet_controller_number) == board) {
    result = listed->controller_type;
    found_interface = Interface_of_type(result);
  } else {
    // A null pointer asks for interface 0, which has no candidate record, so then only the listed
    // controller can give a result.
    const int32_t asked = interface_type != nullptr ? *interface_type : 0;
    const int32_t* list = nullptr;
    int32_t count = 0;
    if (Candidates_of(asked, &list, &count)) {
      // Under a number of their own: a probe never replaces a listed object.
      Probe_number_only numbering;
      // The loop does not stop at a match: the remaining candidates are still probed and a later
      // match would replace an earlier one.
      for (int32_t i = 0; i < count; ++i)
        if (Probe_candidate(list[i], asked, board)) {
          result = list[i];
          found_interface = asked;
        }
    }
  }
  if (result == 0) {
    if (status != nullptr) *status = kDiscoveryTypeNotFound;
    return 0;
  }
  // A caller that passed 0 keeps 0, and a listed type without a table row leaves the caller's
  // value unchanged.
  if (interface_type != nullptr && *interface_type != 0 && found_interface != 0) *interface_type = found_interface;
  if (status != nullptr) *status = kDiscoveryTypeFound;
  return result;
}

// ---- Ini file -------------------------------------------------------------------------

namespace {

constexpr const char* kIniFile = "lorq.ini";

// The values index the per-kind counters in Read_camera_ini_entry, so kKindCount must stay last.
enum Driver_kind { kKindFtdi, kKindUsb, kKind1394, kKindGige, kKindDemo, kKindPci, kKindCount };

struct Kind_result {
  Driver_kind kind;
  int32_t interface_type;
  int32_t second;
};

// Looks for substrings, case-sensitively, and the first hit decides. Whatever matches nothing, an
// empty driver included, counts as PCI: interface 11 when it contains "irq", else 20.
Kind_result Kind_of_driver(const char* d) {
  if (std::strstr(d, "ftd2")) return {kKindFtdi, 22, 20};
  if (std::strstr(d, "korusb")) return {kKindUsb, 22, std::strstr(d, "nelto") ? 24 : 21};
  if (std::strstr(d, "zy1394")) return {kKind1394, 23, 0};
  if (std::strstr(d, "zygige")) return {kKindGige, 24, 0};
  if (std::strstr(d, "demo")) return {kKindDemo, 15, 0};
  return {kKindPci, std::strstr(d, "irq") ? 11 : 20, 0};
}

}  // namespace

// Returns the interface type of the index-th usable camera section, or 0 when the list ends first.
// *ordinal is its place among sections of the same driver kind. With a USB camera, a section of
// Type 0 and a GigE camera, index 2 gives the GigE camera with ordinal 1.
int32_t Read_camera_ini_entry(int32_t index, int32_t* ordinal, int32_t* second, char* id, int32_t size) {
  // The second value and the id are preset, but *ordinal is not: it keeps the caller's value when
  // no section is found.
  if (second != nullptr) *second = 0;
  if (id != nullptr && size > 0) id[0] = '\0';
  int32_t counters[kKindCount] = {};
  int32_t skipped = 0;
  for (int32_t n = 1;; ++n) {
    char section[32];  // "CAMERA_%d" stays within 15 characters for any section reached
    std::snprintf(section, sizeof section, "CAMERA_%d", n);
    char name[64], driver[64];
    os::ini_get_string(section, "name", "", name, sizeof name, kIniFile);
    // A section without a name ends the list, so sections after a gap in the numbering are not
    // reached.
    if (name[0] == '\0') return 0;
    const int32_t type = static_cast<int32_t>(os::ini_get_int(section, "Type", 0, kIniFile));
    os::ini_get_string(section, "driver", "", driver, sizeof driver, kIniFile);
    if (type == 0) {
      ++skipped;
    } else {
      if (id != nullptr && size > 0) os::ini_get_string(section, "id", "", id, static_cast<size_t>(size), kIniFile);
      const Kind_result k = Kind_of_driver(driver);
      // Sections of Type 0 use up a section number but not an index: section 3 after one skipped
      // section is index 2.
      if (n - skipped == index) {
        if (k.kind == kKindDemo) {
          int a = 0, b = 0;
          // "demo:3:7" gives 3 and 7. A part that is missing or 0 falls back to 10 for the first
          // and 5 for the second.
          std::sscanf(driver, "demo:%d:%d", &a, &b);
          const auto first = static_cast<int16_t>(a);
          const auto last = static_cast<int16_t>(b);
          if (ordinal != nullptr) *ordinal = first != 0 ? first : 10;
          if (second != nullptr) *second = last != 0 ? last : 5;
          return 15;
        }
        if (ordinal != nullptr) *ordinal = counters[k.kind] + 1;
        if (second != nullptr) *second = k.second;
        return k.interface_type;
      }
      // Counted after the comparison, so the first section of a kind gets ordinal 1.
      ++counters[k.kind];
    }
    // An empty driver also ends the list, but only after its own section has been compared with
    // the index.
    if (driver[0] == '\0') return 0;
  }
}

// ---- Opening ------------------------------------------------------------------------------

VX_EXPORT Controller_object* VX_STDCALL Marvale_CreateControllerNvram(int32_t from_ini, int32_t index,
                                                                      int32_t interface_type, int32_t* status) {
  int32_t local_status = 0;
  int32_t* st = status != nullptr ? status : &local_status;
  *st = 0;
  int32_t count = Marvale_FindPCICards() + Count_usb_devices() + Find_gige_devices();
  // Not final yet: the USB, IEEE 1394 and demo branches below set it afresh, so a demo controller
  // opens even with no device counted. The GigE and default branches leave it as it is.
  bool failed = false;
  if (count == 0) {
    *st = kDiscoveryNoDevice;
    failed = true;
  }

  // board starts at 1 because a failed ini lookup leaves it untouched.
  int32_t board = 1, second = 0, type = 0, chip = 0;
  char id[kIdBytes] = "";
  if (from_ini != 0) {
    interface_type = Read_camera_ini_entry(index, &board, &second, id, kIdBytes);
  } else {
    board = index;
  }

  O* object = nullptr;
  switch (interface_type) {
    case kInterfaceUsb2:
      failed = Select_usb_controller(board, second, id, &type, &chip, &board) == 0;
      break;
    case kInterfaceGige: {
      int32_t listed = 0;
      Gige_devices(&listed);
      // With no camera listed the type stays 0, which ends below as kDiscoveryNotBuilt.
      if (listed > 0) Select_gige_camera(&board, &type, id);
      break;
    }
    case 23: {
      if (Controller_manager* m = Get_controller_manager()) m->current_controller_number = board;
      object = Create_controller_by_type(25);
      // Assumed failed until the object has its port; an object without a port is destroyed, so
      // the caller gets null.
      failed = true;
      if (object != nullptr) {
        object->bus_type = 1;
        object->port = Dorvik_Create_physical_port_ex(kPort1394, static_cast<uint32_t>(board));
        if (object->port != nullptr) {
          count = 1;
          chip = 16;
          failed = false;
        } else {
          Destroy_probe(object);
          object = nullptr;
        }
      }
      break;
    }
    case kInterfaceDemo:
      // For a demo, board and second carry the controller type and the sensor rather than a
      // device. Without the ini file the type is the caller's index and no sensor is set.
      type = board;
      chip = second;
      board = 0;
      count = 1;
      failed = false;
      break;
    default: break;
  }
  if (failed) {
    // Devices were counted but none could be opened: no type, a failed
    // factory or a failed interface set-up, which the status tells apart
    // from "no device" (a null result alone is no reason).
    if ((*st & kDiscoveryNoDevice) == 0 && object == nullptr) *st |= kDiscoveryNotBuilt;
    return object;
  }

  if (count > 1) {
    Set_device_count_word(count);
    Set_multi_device_word(1);
    if (Controller_manager* m = Get_controller_manager()) m->current_controller_number = index;
    count = 1;
  }
  // The excluded interfaces settled their type in the switch; the others, PCI among them, have the
  // board probed for it. The probe also writes its own code to the status.
  if (interface_type != kInterfaceUsb2 && interface_type != 23 && interface_type != kInterfaceDemo &&
      interface_type != kInterfaceGige)
    type = Marvale_FindController(board, &interface_type, st);

  if (object != nullptr) return object;  // the IEEE 1394 path built its object already
  if (type == 0) {
    *st |= kDiscoveryNotBuilt;
    return nullptr;
  }
  object = Create_controller_by_type(type);
  if (object == nullptr) {
    *st |= kDiscoveryNotBuilt;
    return nullptr;
  }
  if (Probe_set_interface(object, interface_type, board) == 0) {
    *st |= kDiscoveryNotBuilt;
    // Unlike the other failures after probing, this one hands the object back, so a non-null
    // result alone does not mean success: the status tells, and the caller still has the object to
    // destroy.
    return object;
  }
  if (slot_installed(object, kAttach_port)) call_slot<int32_t>(object, kAttach_port, board);
  if (slot_installed(object, kSetLongParam)) call_slot<int32_t>(object, kSetLongParam, kParamLinkMode38, int32_t{0});
  if (type == 5 && slot_installed(object, kSet_controller_version))
    call_slot<int32_t>(object, kSet_controller_version, int32_t{5});
  if (slot_installed(object, kSet_sensor_type)) {
    // Type 3 first gets sensor 2; a chip found during selection then replaces it.
    if (type == 3) call_slot<int32_t>(object, kSet_sensor_type, int32_t{2});
    if (chip != 0) call_slot<int32_t>(object, kSet_sensor_type, chip);
  }
  if (slot_installed(object, kSetLongParam)) call_slot<int32_t>(object, kSetLongParam, kParamNvramRead273, int32_t{1});
  if (slot_installed(object, kRead_nvram_info)) call_slot<int32_t>(object, kRead_nvram_info, st);
  if (slot_installed(object, kSetLongParam)) call_slot<int32_t>(object, kSetLongParam, kParamNvramRead273, int32_t{0});
  // The results of these closing calls are not examined: the object is returned in any case, and
  // of these steps only the NVRAM read above is given the status cell.
  if (slot_installed(object, kCheck_controller)) call_slot<int32_t>(object, kCheck_controller);
  if (slot_installed(object, kInitialize)) call_slot<int32_t>(object, kInitialize);
  return object;
}

// Sets parameter 34, initializes the port again if there is one, and then runs the program slot,
// whose result is returned; 0 without an object or that slot.
int32_t Reprogram_controller(O* o) {
  if (o == nullptr) return 0;
  if (slot_installed(o, kSetLongParam)) call_slot<int32_t>(o, kSetLongParam, int32_t{34}, int32_t{1});
  if (o->port != nullptr) Dorvik_Initialize(static_cast<Physical_port*>(o->port));
  return slot_installed(o, kProgram_controller) ? call_slot<int32_t>(o, kProgram_controller) : 0;
}

// ---- Identity of the head on an interface ---------------------------------------------------

namespace {

// The order in which the identity query walks the type-interface pairs.
constexpr int32_t kIdProbeOrder[17] = {12, 13, 14, 15, 9, 0, 6, 7, 10, 11, 5, 1, 4, 8, 2, 3, 16};

// Port types and interface types are separate numberings that overlap: port type 20 is interface
// 22, while interface 20 comes from port type 19.
int32_t Interface_of_port_type(int32_t port_type) {
  switch (port_type) {
    case 11: return 11;
    case 15: return 15;
    case 19: return 20;
    case 20:
    case 21:
    case 24: return 22;
    case 23: return 23;
    case 26: return 24;
    default: return 0;
  }
}

}  // namespace

// Writes the identity text of the head at a zero-based index into buffer, always terminated.
// Returns 1 on the first probe that can read its NVRAM, 0 when none can or an argument is out of
// range. The GigE record is needed only for the GigE port type.
VX_EXPORT int32_t VX_STDCALL Get_Controller_ID(int32_t port_type, int32_t index, char* buffer, int32_t length,
                                               GigE_device_record* gige_record) {
  if (index < 0 || buffer == nullptr || length < 1) return 0;
  const int32_t interface_type = Interface_of_port_type(port_type);
  if (interface_type == 0) return 0;
  if (port_type == kPortGige) {
    // The host's record goes into entry `index` of the device table; both
    // the index and the record's count stay within the table.
    if (gige_record == nullptr || index >= kGigeTableEntries) return 0;
    Gige_found_device d{};
    std::memcpy(d.first_text, gige_record->text_b, sizeof d.first_text);
    std::memcpy(d.second_text, gige_record->text_a, sizeof d.second_text);
    d.device_id = gige_record->device_id;
    std::memcpy(d.long_text, gige_record->text_c, sizeof d.long_text);
    // The copies above take whole fields, which may be full to the last byte, so each text is
    // terminated by force.
    d.first_text[sizeof d.first_text - 1] = '\0';
    d.second_text[sizeof d.second_text - 1] = '\0';
    d.long_text[sizeof d.long_text - 1] = '\0';
    int32_t count = static_cast<int32_t>(gige_record->device_count > static_cast<uint32_t>(kGigeTableEntries)
                                             ? kGigeTableEntries
                                             : gige_record->device_count);
    // The table must at least cover the entry being stored: index 2 with a record count of 1 gives
    // 3.
    if (count < index + 1) count = index + 1;
    if (!Put_gige_device(index, d, count)) return 0;
  }
  // Declared outside the loop so that every probe is built and destroyed while the borrowed number
  // is in force.
  Probe_numbering numbering;
  // The order array holds row numbers of kTypeInterface, and rows of other interfaces are passed
  // over. Interface 22 therefore tries types 10, 24 and 26.
  for (int32_t i : kIdProbeOrder) {
    if (kTypeInterface[i].interface_type != interface_type) continue;
    // On GigE the row's own type is not used: each of the nine matching rows makes another attempt
    // with type 27.
    O* o = Create_controller_by_type(port_type == kPortGige ? 27 : kTypeInterface[i].type);
    if (o == nullptr) continue;
    int32_t error = 0;
    // The short-circuit keeps the order: interface, then port, then NVRAM, each only if the step
    // before it succeeded. Boards count from 1, hence index + 1.
    const bool ok = Probe_set_interface(o, interface_type, index + 1) != 0 && slot_installed(o, kAttach_port) &&
                    call_slot<int32_t>(o, kAttach_port, index + 1) != 0 && slot_installed(o, kRead_nvram_info) &&
                    call_slot<int32_t>(o, kRead_nvram_info, &error) != 0;
    if (ok) {
      // The serial number is preferred and the head id stands in when it is empty. Both texts live
      // in the probe object, so the copy must come before Destroy_probe.
      const char* text = o->serial_number_text[0] != '\0' ? o->serial_number_text : o->head_id_text;
      // Leaves room for the terminator: a length of 10 allows 9 characters, and a length of 1
      // gives an empty text.
      const size_t limit = static_cast<size_t>((length < kIdentityTextBytes ? length : kIdentityTextBytes) - 1);
      const size_t n = strnlen(text, limit);
      std::memcpy(buffer, text, n);
      buffer[n] = '\0';
      Destroy_probe(o);
      return 1;
    }
    Destroy_probe(o);
  }
  return 0;
}
