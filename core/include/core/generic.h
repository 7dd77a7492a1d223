#pragma once
// The generic base of every controller: the install routine that fills the
// method table of a fresh object with the generic routines, the generic data
// defaults, the parameter dispatchers and their description record.
#include <cstddef>
#include <cstdint>

#include "core/controller_object.h"

// Description of a parameter, filled by slot 20 (the family) and slot 21.
struct Parameter_info {
  int32_t count;       // 1 for a numeric value, the item count of an enumeration
  int32_t value_type;  // kValueType*
  double minimum;
  double maximum;
  double default_value;
  double current;
  double increment;
  int32_t access;      // 1 read only, 2 read and write, 3 action
};
// 52 bytes: nothing is written past the access code of a host's record.
static_assert(sizeof(Parameter_info) == 52, "Parameter_info layout");
static_assert(offsetof(Parameter_info, minimum) == 8 && offsetof(Parameter_info, access) == 48,
              "Parameter_info layout");

// Value type codes of Parameter_info.
constexpr int32_t kValueTypeLong = 1;
constexpr int32_t kValueTypeCount = 2;
constexpr int32_t kValueTypeDouble = 4;
constexpr int32_t kValueTypeGeometry = 6;
constexpr int32_t kValueTypeEnum = 9;
constexpr int32_t kValueTypeAction = 10;
constexpr int32_t kValueTypeBool = 11;
constexpr int32_t kAccessReadOnly = 1;
constexpr int32_t kAccessReadWrite = 2;

// Parameter codes the generic dispatchers answer themselves.
constexpr int32_t kParamMessageBoxSwitch = 240;
constexpr int32_t kParamCleanscans = 97;
constexpr int32_t kParamExposureTime = 127;  // seconds, a double
constexpr int32_t kParamHeadSerialText = 533;
constexpr int32_t kParamHeadIdText = 542;

// Fills the method table of a zeroed object with the generic routines (with
// those of the readout regions and of the lifecycle, acquisition setters and
// interface set-up; after it only the slots of kGenericNullSlots are null), runs
// Set_defaults_Generic, sets the further defaults and clears the message-box
// switch. Every family constructor calls it first.
void Install_methods_Generic(Controller_object* object);
// The generic data defaults.
void Set_defaults_Generic(Controller_object* object);

// Milliseconds per exposure time unit (parameter expoTUnit); 0 for a unit the
// exposure setter refuses.
double Ms_per_unit(int32_t unit);

// The default sensor (chip) number of the object's controller type code.
int32_t Get_default_sensor_type(Controller_object* object);

// Geometry of the linear diode arrays 1001 to 1014 (controller types 6, 7, 8,
// 12 and 13): the pixel count, the number of arrays (1 or 2) and the four
// chip time values. 0 for any other sensor number (outputs untouched).
int32_t Get_diode_array_geometry(int32_t chip, int32_t* pixels, int32_t* rows, double* time1, double* time2,
                                 double* time3, double* time4);

// Geometry items of a chip's record in the sensor-chip database, by number:
//   1 pre-dummy pixels    4 pre-dummy rows     7 active rows                10 parallel tap count
//   2 post-dummy pixels   5 post-dummy rows    8 active pixels              11 the reserved word (0)
//   3 serial tap count    6 image rows: the active rows, halved in sensor mode 2 (frame transfer)
//   9 frame-transfer dummy rows
// -1 for an unknown chip or an item outside 1 to 11.
int32_t Get_chip_info_item(int32_t chip, int32_t sensor_mode, int32_t item);

// One readout region, linked into three lists at once: by first row, by
// first column and by insertion. Coordinates are 1-based and inclusive, in
// sensor orientation.
struct Access_rect_node {
  int32_t x_start, y_start;
  int32_t x_end, y_end;
  int32_t group_y, group_x;
  Access_rect_node* y_prev;
  Access_rect_node* y_next;
  Access_rect_node* x_prev;
  Access_rect_node* x_next;
  Access_rect_node* older;
  Access_rect_node* newer;
};
static_assert(sizeof(void*) != 4 || sizeof(Access_rect_node) == 48, "Access_rect_node is 12 words");
