#pragma once
// Inside libCalvette: the module state (error cell, initialised flag and the
// three per-camera tables), the camera kinds and head access, the parameter
// answers, the trace files and the calibration run that lq_emc_calibrate
// calls. The plug-in reaches the camera access library only through
// lorq/lorq.h and the camera head only through the slots of the controller
// object that the library hands out.
#include <cstdint>
#include <cstdio>

#include "calvette/calvette.h"

struct Controller_object;

namespace calvette {

// ---- One fixed-capacity table of per-camera entries -----------------------------
// Entries are packed from index 0. An entry type gives its key (`handle`) and
// the value of a free slot (`free_entry()`). A key standing twice is found at
// its later place.
inline constexpr int kTableCapacity = 255;

template <typename Entry>
struct Camera_table {
  Entry entries[kTableCapacity];
  int16_t count;

  void clear() {
    for (Entry& e : entries) e = Entry::free_entry();
    count = 0;
  }
  bool full() const { return count >= kTableCapacity; }
  // Index of the (later) entry with that key, -1 when none.
  int find(int16_t key) const {
    for (int i = count - 1; i >= 0; --i)
      if (entries[i].handle == key) return i;
    return -1;
  }
  Entry* lookup(int16_t key) {
    const int i = find(key);
    return i < 0 ? nullptr : &entries[i];
  }
  // Appends; false when the table is full.
  bool append(const Entry& e) {
    if (full()) return false;
    entries[count++] = e;
    return true;
  }
  // Removes entry i: the later entries move one place down and the slot that
  // became free is reset.
  void remove_at(int i) {
    if (i < 0 || i >= count) return;
    for (int k = i; k + 1 < count; ++k) entries[k] = entries[k + 1];
    --count;
    entries[count] = Entry::free_entry();
  }
  // Removes the (later) entry of that key; false when there is none.
  bool remove(int16_t key) {
    const int i = find(key);
    if (i < 0) return false;
    remove_at(i);
    return true;
  }
};

// An open camera: keyed by the plug-in handle; -1 in both when free.
struct Open_camera {
  int16_t handle;          // plug-in handle, (library handle + 1) << 8
  int16_t library_handle;  // the camera access library's handle
  static constexpr Open_camera free_entry() { return {-1, -1}; }
};

// Camera kinds (keyed by the library handle).
inline constexpr int32_t kCameraKindPbc = 1;    // type 28 with a PBC sensor
inline constexpr int32_t kCameraKindOther = 2;  // every other camera
struct Camera_kind_entry {
  int16_t handle;  // library handle
  int32_t kind;
  static constexpr Camera_kind_entry free_entry() { return {-1, 0}; }
};

// A calibration stored since the camera was opened (keyed by library handle).
struct Calibration_result {
  int16_t handle;    // library handle
  int32_t date;      // MMDDYYYY as a decimal number
  int16_t setpoint;  // 0.01 degree C
  static constexpr Calibration_result free_entry() { return {-1, 0, 0}; }
};

struct Module_state {
  int16_t last_error;
  int16_t initialised;
  Camera_table<Open_camera> open_cameras;
  Camera_table<Camera_kind_entry> camera_kinds;
  Camera_table<Calibration_result> calibration_results;
};
// The one module state, zero at load (lq_emc_init_plugin empties the tables).
extern Module_state g_state;

// Plug-in handle of a library handle, kept as 16 bits.
inline int16_t Plugin_handle_of(int16_t library_handle) {
  return static_cast<int16_t>(static_cast<uint16_t>((library_handle + 1) << 8));
}

// A cell for a small value that the library reads or writes with a width of
// its own (16 or 32 bits): little-endian and sign-extended, so both widths
// see the same number. Zeroed, it also has room for a double.
struct Wide_cell {
  alignas(8) unsigned char bytes[8];
  static Wide_cell of(int32_t v) {
    Wide_cell c{};
    for (int i = 0; i < 8; ++i) c.bytes[i] = static_cast<unsigned char>((i < 4 ? v >> (8 * i) : v >> 31) & 0xFF);
    return c;
  }
  int16_t low16() const { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }
};

// Sets the error cell and answers the export's flag: 1 for C90_SUCCESS,
// else 0.
int16_t Finish(int16_t code);

// Keeps the camera access library's error code across a clean-up and puts
// it back when it goes out of scope.
class Library_error_keeper {
 public:
  Library_error_keeper();
  ~Library_error_keeper();
  Library_error_keeper(const Library_error_keeper&) = delete;
  Library_error_keeper& operator=(const Library_error_keeper&) = delete;
  int16_t code() const { return code_; }

 private:
  int16_t code_;
};

// ---- Camera kinds and head access ------------------------------------------------
// Each takes the library handle; answers C90_SUCCESS or an Emc_error code
// (9000 when the library hands out no controller object).
Controller_object* Camera_object(int16_t camera);  // null when the library refuses
int16_t Register_camera_kind(int16_t camera);       // appends to the camera-kind table
int32_t Get_camera_kind(int16_t camera);            // 0 for an unknown camera
int16_t Set_pbc_enabled(int16_t camera, bool on);
int16_t Set_calibration_light(int16_t camera, int32_t level);
int16_t Set_em_gain_dac(int16_t camera, int32_t value);
// Head register 30 into `value`.
int16_t Read_pbc_value(int16_t camera, uint16_t* value);

// Head registers the calibration drives.
inline constexpr int32_t kRegPbcValue = 30;
inline constexpr int32_t kRegPbc100 = 100;
inline constexpr int32_t kRegPbc106 = 106;
inline constexpr int32_t kRegEmGainDac = 1538;
inline constexpr int32_t kRegLightLevel = 1552;
inline constexpr int32_t kRegLightSwitch = 1554;
inline constexpr int32_t kRegPbcSwitch = 1566;

// Controller parameters behind the plug-in's answers.
inline constexpr int32_t kCtlTemperatureLocked = 301;
inline constexpr int32_t kCtlTableDate = 348;
inline constexpr int32_t kCtlTableTemperature = 349;

// ---- Parameter answers --------------------------------------------------------------
// The plug-in's answer for a parameter id and attribute of an open camera
// (library handle), written with the answer's width. Answers C90_SUCCESS or
// C90_UNKNOWN_ERROR; the caller has checked id, attribute and pointer.
bool Is_known_param(uint32_t id);
int16_t Answer_param(int16_t camera, uint32_t id, int16_t attribute, void* value);
// Writes a parameter (after its access check): C90_SUCCESS, 9009 or 9000.
int16_t Write_param(int16_t camera, uint32_t id, const void* value);

// ---- Trace files --------------------------------------------------------------------
enum Trace_slot : int {
  kTraceIntensitySearch = 0,
  kTraceLedSearch = 1,
  kTraceCalibrationData = 2,
  kTraceVerify = 3,
  kTraceSlotCount = 4,
};
struct Trace_files {
  std::FILE* file[kTraceSlotCount];
};
struct Trace_switches {
  bool characterize;
  bool verify_only;
};
// Disables the shutter, reads "emc_trace" and opens (or deletes) the four
// trace files of the camera in the current directory. C90_SUCCESS or 9000.
int16_t Open_trace_files(int16_t camera, Trace_files* files, Trace_switches* switches);
// Closes whatever is open and clears the slots.
void Close_trace_files(Trace_files* files);
// printf into one trace file, only when it is open.
void Trace(Trace_files* files, int slot, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Flush_trace(Trace_files* files, int slot);
// The file name of a slot for a camera name: prefix + the name with "/",
// "\\" and ":" made "_" (so that no name leaves the current directory).
// `out` holds at least kTraceNameBytes.
inline constexpr int kTraceNameBytes = 64;
void Trace_file_name(int slot, const char* camera_name, char* out);

// ---- The calibration run -----------------------------------------------------------
// Body of lq_emc_calibrate for an open camera (library handle and plug-in
// handle): answers the export's flag and leaves its code in the error cell.
int16_t Run_calibration(int16_t camera, int16_t plugin_handle, Emc_progress_callback progress,
                        void* user);

}  // namespace calvette
