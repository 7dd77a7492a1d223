#pragma once
// The acquisition side of the generic base: interface set-up and port
// binding, the acquisition lifecycle (initialise, start, stop, frame
// reading) and the generic acquisition setters. Install_methods_Lifecycle
// stores these routines in their slots; Install_methods_Generic calls it.
#include <cstddef>
#include <cstdint>

#include "core/controller_object.h"

// ---- Interface set-up -----------------------------------------------------------
// Interface kinds with a special role here.
constexpr int32_t kInterfaceGpib = 5;
constexpr int32_t kInterfaceScsi = 9;
constexpr int32_t kInterfacePci = 11;
constexpr int32_t kInterfaceDemo = 15;
constexpr int32_t kInterfaceUsb2 = 22;
constexpr int32_t kInterfaceGige = 24;
constexpr int32_t kControllerTypeNelto = 26;

// Message numbers of the interface routines.
constexpr int32_t kMsgSetDeviceName = 111;
constexpr int32_t kMsgGetDeviceName = 112;
constexpr int32_t kMsgSetInterfaceType = 135;
constexpr int32_t kMsgSetComputerBusType = 136;

// The record that the caller of interface 24 passes as the device argument;
// the GigE port keeps it. Byte offsets are fixed: it crosses into Dorvik32.
struct GigE_device_record {
  uint32_t device_id;      // 0
  char text_a[20];         // 4: the table entry's second text
  char text_b[20];         // 24: the table entry's first text
  char text_c[32];         // 44
  uint32_t device_count;   // 76: detected GigE devices (non-zero: present)
  int32_t camera_index;    // 80: 1-based, set by the caller
};
static_assert(sizeof(GigE_device_record) == 84, "GigE_device_record layout");
static_assert(offsetof(GigE_device_record, device_count) == 76, "GigE_device_record layout");

// One entry of the table of detected GigE devices (76 bytes).
struct GigE_device_entry {
  char first_text[20];
  char second_text[20];
  uint32_t device_id;
  char long_text[32];
};
static_assert(sizeof(GigE_device_entry) == 76, "GigE_device_entry layout");
constexpr int32_t kMaxGigeDevices = 50;  // as many as the device finder lists

// The table of detected GigE devices that discovery fills: count entries
// (cut to kMaxGigeDevices; null or a count below 1 empties it).
void Set_gige_device_table(const GigE_device_entry* entries, int32_t count);
// The table and its count.
const GigE_device_entry* Get_gige_device_table(int32_t* count);

int32_t Set_interface_type_Generic(Controller_object* o, int32_t interface_type, uint32_t device);  // 196
int32_t Get_interface_type_Generic(Controller_object* o);                                          // 197
int32_t Attach_port_Generic(Controller_object* o, int32_t address);                                // 125
int32_t Get_device_address_Generic(Controller_object* o);                                          // 126
int32_t Check_controller_Generic(Controller_object* o);                                            // 127
int32_t Write_port_byte_Generic(Controller_object* o, int32_t reg, int32_t value);                 // 405
int32_t Read_port_byte_Generic(Controller_object* o, int32_t reg);                                 // 406
// Nine cells of the port's diagnosis.
int32_t Diagnose_interface_Generic(Controller_object* o, uint32_t* cells);                         // 411
int32_t Upload_physical_address_Generic(Controller_object* o, int32_t entry, uint32_t* address,
                                        uint32_t* length, uint32_t* status);                       // 412
// Not held by a slot.
int32_t Set_computer_bus_type_Generic(Controller_object* o, int32_t bus_type);
int32_t Get_computer_bus_type_Generic(Controller_object* o);
// Releases the data collection and the port of an object (a destroy routine's
// work for the interface binding); both references become null.
void Release_interface_binding(Controller_object* o);

// ---- Lifecycle ------------------------------------------------------------------
char* Get_controller_name_Generic(Controller_object* o);                     // 0
int32_t Initialize_Generic(Controller_object* o);                            // 1
int32_t Start_acquisition_Generic(Controller_object* o);                     // 2
int32_t Stop_acquisition_Generic(Controller_object* o);                      // 3
// Copies the current frame as it stands into buffer (which holds the frame's
// size in bytes) and returns buffer; null when no frame could be locked. A
// null buffer only takes the frame off the queue.
void* Read_frame_Generic(Controller_object* o, void* buffer);                // 4
int32_t Destroy_Generic(Controller_object* o);                               // 5
int32_t Clear_frame_status_Generic(Controller_object* o);                    // 24
int32_t Enable_data_path_Generic(Controller_object* o);                      // 337
int32_t Reinitialize_interface_Generic(Controller_object* o);                // 413

// The readout-pattern step of a frame of sensor 96: the first 512 pixels
// reordered by pattern_map1 (an entry of -1 keeps the pixel, another entry
// names the source pixel), written into out (1024 bytes). False when the
// frame is shorter than 1024 bytes.
bool Readout_pattern_step(const Controller_object* o, const void* frame, int32_t size, unsigned char* out);
constexpr int32_t kPatternStepSensor = 96;
constexpr int32_t kPatternStepBytes = 1024;

// ---- Acquisition setters ------------------------------------------------------------
// Message numbers of the setters.
constexpr int32_t kMsgSetAsyncSequentials = 76;
constexpr int32_t kMsgSetSequentials = 80;
constexpr int32_t kMsgSetCsequentials = 81;
constexpr int32_t kMsgSetAccumuls = 82;
constexpr int32_t kMsgSetCaccumuls = 83;
constexpr int32_t kMsgSetCleanscans = 86;
constexpr int32_t kMsgSetCcleanscans = 87;
constexpr int32_t kMsgSetSkips = 88;
constexpr int32_t kMsgSetCskips = 89;
constexpr int32_t kMsgSetExposuretime = 98;
constexpr int32_t kMsgSetExpoTUnit = 99;
constexpr int32_t kMsgSetAcqmode = 101;

// Readout-update bits of the setters.
constexpr uint32_t kUpdateExposure = 0x1;
constexpr uint32_t kUpdateCleanscans = 0x10;
constexpr uint32_t kUpdateTimingMode = 0x20;

int32_t Set_async_sequentials_Generic(Controller_object* o, int32_t n);   // 25
int32_t Get_async_sequentials_Generic(Controller_object* o);              // 26
int32_t Set_sequentials_Generic(Controller_object* o, int32_t n);         // 27
int32_t Get_sequentials_Generic(Controller_object* o);                    // 28
int32_t Set_csequentials_Generic(Controller_object* o, int32_t n);        // 29
int32_t Get_csequentials_Generic(Controller_object* o);                   // 30
int32_t Set_accumuls_Generic(Controller_object* o, int32_t n);            // 31
int32_t Get_accumuls_Generic(Controller_object* o);                       // 32
int32_t Set_caccumuls_Generic(Controller_object* o, int32_t n);           // 33
int32_t Get_caccumuls_Generic(Controller_object* o);                      // 34
int32_t Set_parameter_98_Generic(Controller_object* o, int32_t n);        // 35
int32_t Get_parameter_98_Generic(Controller_object* o);                   // 36
int32_t Set_cleanscans_Generic(Controller_object* o, int32_t n);          // 37
int32_t Get_cleanscans_Generic(Controller_object* o);                     // 38
int32_t Get_cleanscans_limit_Generic(Controller_object* o);               // 39
int32_t Set_ccleanscans_Generic(Controller_object* o, int32_t n);         // 40
int32_t Get_ccleanscans_Generic(Controller_object* o);                    // 41
int32_t Set_skips_Generic(Controller_object* o, int32_t n);               // 42
int32_t Get_skips_Generic(Controller_object* o);                          // 43
int32_t Set_cskips_Generic(Controller_object* o, int32_t n);              // 44
int32_t Get_cskips_Generic(Controller_object* o);                         // 45
int32_t Set_data_mode_flag_Generic(Controller_object* o, int32_t flag);   // 47
int32_t Get_data_mode_flag_Generic(Controller_object* o);                 // 48
int32_t Set_timing_mode_Generic(Controller_object* o, int32_t mode);      // 49
int32_t Get_timing_mode_Generic(Controller_object* o);                    // 50
int32_t Set_exposuretime_Generic(Controller_object* o, double value);     // 100
double Get_exposuretime_setting_Generic(Controller_object* o);            // 101
double Get_exposuretime_Generic(Controller_object* o);                    // 102
double Get_exposure_maximum_Generic(Controller_object* o);                // 103
int32_t Set_expoTUnit_Generic(Controller_object* o, int32_t unit);        // 106
int32_t Get_expoTUnit_Generic(Controller_object* o);                      // 107
double Get_exposure_zero_Generic(Controller_object* o);                   // 108
int32_t Set_acqmode_Generic(Controller_object* o, int32_t code);          // 111
int32_t Get_acqmode_Generic(Controller_object* o);                        // 112

// Setters of the same family that no slot holds. Their counts live in
// words of the acquisition block that no other field uses.
constexpr int kWAsyncCount = 6663;       // 0 .. async_sequentials (message 77)
constexpr int kWGroupCount = 6664;       // 0 or more (message 78)
constexpr int kWCgroupCount = 6665;      // 0 .. the group count (message 79)
constexpr int kWRepeats = 6666;          // 0 .. 32767 (message 84)
constexpr int kWCrepeats = 6667;         // 0 .. the repeats (message 85)
constexpr int kWSkipIncrement = 6668;    // any non-zero value (message 97)
static_assert(kWSkipIncrement < kWFileNames, "the counts lie in the spare words before the file names");
int32_t Set_async_count_Generic(Controller_object* o, int32_t n);
int32_t Set_group_count_Generic(Controller_object* o, int32_t n);
int32_t Set_cgroup_count_Generic(Controller_object* o, int32_t n);
int32_t Set_repeats_Generic(Controller_object* o, int32_t n);
int32_t Set_crepeats_Generic(Controller_object* o, int32_t n);
int32_t Set_skip_increment_Generic(Controller_object* o, int32_t n);
// File names of fewer than 100 characters, copied into the object's
// file-name texts (the setup and access names also into a second text);
// a null or longer text is refused with category 181.
enum File_name_text : int {
  kTextDarkFile = 0,
  kTextFlatfieldFile = 1,
  kTextSetupFile = 2,
  kTextAccessFile = 3,
  kTextDataFile = 4,
  kTextSetupFile2 = 5,
  kTextAccessFile2 = 6,
};
constexpr int32_t kMsgSetDarkFileName = 91;
constexpr int32_t kMsgSetFlatfieldFileName = 92;
constexpr int32_t kMsgSetSetupFileName = 93;
constexpr int32_t kMsgSetAccessFileName = 94;
constexpr int32_t kMsgSetDataFileName = 94;
int32_t Set_dark_file_name_Generic(Controller_object* o, const char* name);
int32_t Set_flatfield_file_name_Generic(Controller_object* o, const char* name);
int32_t Set_setup_file_name_Generic(Controller_object* o, const char* name);
int32_t Set_access_file_name_Generic(Controller_object* o, const char* name);
int32_t Set_data_file_name_Generic(Controller_object* o, const char* name);

// Stores the routines of this header in their slots.
void Install_methods_Lifecycle(Controller_object* o);
