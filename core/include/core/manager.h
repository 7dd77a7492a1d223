#pragma once
// The controller manager of Vantix32: one per process. It keeps the list of
// the controller objects that the host created (singly linked through each
// object's `next`, keyed by `controller_number`, at most one object per
// number), the current controller number, an access mode and a name. Beside
// it the library keeps the current object, which follows the list head.
//
// Also here: the factory that turns a controller type code into a linked
// object, the binding of the sensor-chip database and the version texts of
// the whole system by selector.
#include <cstdint>

#include "core/controller_object.h"

struct Controller_manager {
  Controller_object* list_head;       // first listed object, or null
  int32_t access_mode;                // 1 or 9999; 1 at creation
  char name[100];                     // file-name part of a path; empty at creation
  int32_t device_count;               // discovery's device-count word; 1 at creation
  int32_t current_controller_number;  // 1 at creation
  int32_t multi_device;               // discovery's multi-device word; 0 at creation
  int32_t reserved;                   // 0 at creation
};
static_assert(sizeof(void*) != 4 || sizeof(Controller_manager) == 124, "Controller_manager is 124 bytes");

// ---- The manager ---------------------------------------------------------------
// Creates the manager and binds the chip database. 0 when a manager exists
// already (nothing reported) or memory fails (fatal message 66); otherwise
// the result of the binding.
int32_t Create_controller_manager();
// Destroys every listed object through its Destroy slot and frees the manager;
// 1, also when there is none.
int32_t Destroy_controller_manager();
// The manager, or null before creation.
Controller_manager* Get_controller_manager();

// The current object: the list head after every change of the list.
Controller_object* Get_current_controller();
// The listed object with this type code and controller number, or null.
Controller_object* Find_controller(int32_t type, int32_t number);
// Number of listed objects (0 without a manager).
int32_t Count_controllers();
// Moves a listed object to the head of the list and makes it current; false
// when it is not listed.
bool Move_controller_to_head(Controller_object* object);
// The listed object whose number is the current controller number, or null.
Controller_object* Find_current_number_controller();
// Discovery's two words (see Controller_manager); 0 without a manager.
void Set_device_count_word(int32_t value);
int32_t Get_device_count_word();
void Set_multi_device_word(int32_t value);
int32_t Get_multi_device_word();
// Stores the file-name part of path (no drive, folder or extension, at most
// 99 characters) as the manager's name; false without a manager.
bool Set_manager_name(const char* path);
// Sets data-collection parameter 8 (mode) to value on every listed object
// that has a data collection; true when the list is not empty.
bool Set_datacollect_mode_all(int32_t value);
// Access mode 1 or 9999; another value reports fatal message 68, a missing
// manager fatal message 69. 1 when stored, else 0.
int32_t Set_access_mode(int32_t mode);
// A query of the manager that always answers 0.
int32_t Manager_zero_query();
// Takes an object out of the list (every family's Destroy calls this); the
// current object becomes the list head. Unlisted objects are left alone.
void Unlink_controller(Controller_object* object);
// Platform id of the running system as the system version gives it (1 the
// Windows 9x family, 2 NT); families choose their driver paths by it.
int32_t Get_os_platform();

// ---- The factory -----------------------------------------------------------------
// A constructor takes the type code (families that serve several codes need
// it) and returns a fully initialised object, or null when memory fails.
using Controller_constructor = Controller_object* (*)(int32_t type);
// Builds the object of a controller type code and links it into the manager's
// list under the current controller number: an object listed under that
// number is destroyed through its Destroy slot and replaced in its place.
// Null (nothing linked) when the type's constructor fails or is not built.
Controller_object* Create_controller_by_type(int32_t type);
// The factory's linking step: puts a new object into the list under its
// controller number, replacing (and destroying through slot 5) an object of
// the same number in its place, else appending it. The current object is the
// new object when it becomes the head.
void Link_new_controller(Controller_object* object);
// Name text of a controller type code (parameter 150), or null.
const char* Controller_type_name(int32_t type);
// Test seam: replaces the constructor of a type code (1 to 36; any other code
// replaces the one row that serves every other code) and returns the one it
// replaced. Production code never calls it.
Controller_constructor Replace_controller_constructor(int32_t type, Controller_constructor constructor);

// ---- The chip database ----------------------------------------------------------
struct Chip_info_record;
struct Chip_name_record;
struct Chip_timing_record;
// The ten entry points of Wendel, bound by name.
struct Chip_database {
  void* library;
  int16_t (*check_high_spd_pos)(int32_t chip);
  int16_t (*get_cur_chip_info)(int32_t chip, const Chip_info_record** record);
  int16_t (*get_cur_chip_timing_info)(int32_t chip, const Chip_timing_record** record);
  int16_t (*get_cur_chip_name_info)(int32_t chip, const Chip_name_record** record);
  int32_t (*get_enum_supported_ccd)(int32_t controller_type, int32_t index);
  int16_t (*get_num_of_supported_ccd)(int32_t controller_type);
  int32_t (*get_dll_version_string)(int32_t selector, char* buffer);
  int32_t (*get_dll_version)(int32_t selector, uint32_t* number);
  int16_t (*is_chip_supported_by)(int32_t controller_type, int32_t chip);
  int32_t (*gen_cleaned_up_chip_db)(uint32_t camera_mask, uint32_t options);
};
// Loads Wendel from this library's folder and binds all ten entry points:
// 1 when bound; a missing library or entry point is fatal (message 158),
// leaves nothing bound and gives 0.
int32_t Bind_chip_database();
// The bound chip database, or null.
const Chip_database* Get_chip_database();
// Non-zero when the chip passes the database's high-speed-position test
// (its frame-transfer readout flag); 0 for an unknown chip or without a
// bound database.
int32_t Chipdb_CheckHighSpdPos(int32_t chip);
// Test seam: load the chip database beside this address instead of beside
// Vantix32 (null restores Vantix32's own folder).
void Set_chip_database_anchor(const void* anchor);

// ---- Versions ----------------------------------------------------------------------
// Version text by system-wide selector into buffer (at least 21 bytes):
// non-zero on success; "N.A." and 0 for a library that is not available; 0
// with the buffer untouched for a selector that no library answers.
int32_t Get_version_string(int32_t selector, char* buffer);
// The version text of the selector as a number (each part between "." and ","
// appended as two decimal digits: "2.6.24.0" gives 2062400); *out is 0 when
// the text call fails. Returns the text call's result.
int32_t Get_version_number(int32_t selector, uint32_t* out);
uint32_t Fold_version_text(const char* text);

// ---- Data-collection calls -----------------------------------------------------------
// The manager's and the exports' calls into the data-collection library: bind
// a data collection to a port, and set or get one of its 32-bit parameters.
int32_t Datacollect_set_port(void* datacollect, void* port);
int32_t Datacollect_set_long_param(void* datacollect, int32_t parameter, int32_t value);
int32_t Datacollect_get_long_param(void* datacollect, int32_t parameter, int32_t* value);
