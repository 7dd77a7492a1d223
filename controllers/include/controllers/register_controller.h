#pragma once
// The shared base of the register-level controllers (KX138 first; the KX120,
// KX121, KX130, FV131, Tessmar, Halden and TJV-100 build on it). A family
// describes itself with a Register_family table (type code, name, private
// block size, method overrides, register-image updates in programming
// order) and gets from here: construction, the destroy order, hardware
// access through its own slots 316/317, attach through port parameter 30,
// the status and update-mask helpers, time-unit conversion, tick-count
// waits, the interface-list size of parameter 99, and the parameter rows
// and walkers of the families' parameter hooks.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/controller_object.h"
#include "core/generic.h"

// ---- Object words the register-level controllers share ----------------------------
// Spare words of the record, taken by number (the generic base leaves them 0).
constexpr int kWDmaBufferSize = 7440;      // older interface cards: DMA buffer size
constexpr int kWDmaBufferAddress = 7441;
constexpr int kWDmaChannel3 = 7442;        // a further channel word
constexpr int kWDmaWordA = 7443;           // two further DMA words
constexpr int kWDmaWordB = 7444;
constexpr int kWReadoutBlockWord = 7445;
constexpr int kWPatternDummyRate = 7446;
constexpr int kWInterfaceControl = 7447;   // the value last written to interface register 256
constexpr int kWConverterType = 7448;      // type of the selected converter
constexpr int kWConverterType8 = 7449;     // types of converters 8 and 9 (0: not fitted)
constexpr int kWConverterType9 = 7450;
constexpr int kWDigitisationCode = 7451;
constexpr int kWExposureCount = 7452;      // time-base ticks of the exposure
constexpr int kWForceAllUpdates = 7453;    // every update at the next programming
constexpr int kWTimingValue = 7454;        // double 7454-7455: the chip's 64-bit timing value
constexpr int kWOddFrameFlag = 7456;       // the frame has an odd pixel count (pad told to the data collection)
constexpr int kWHalfChip = 7457;           // half-chip byte: 2 for the two-half readout, else 0
constexpr int kWReadoutKind = 6587;        // readout-code sources: kind, flags A, B, C
constexpr int kWReadoutFlagA = 6588;       //   (parameters 122, 121, 119, 120)
constexpr int kWReadoutFlagB = 6589;
constexpr int kWReadoutFlagC = 6590;
static_assert(kWTimingValue % 2 == 0, "the timing value is a double on an 8-byte boundary");

// ---- The family table --------------------------------------------------------------
// One method override.
struct Register_slot {
  int slot;
  Controller_method routine;
};
// One register image of the private block, written when its hardware
// update bit is pending.
struct Register_image_update {
  uint32_t bit;       // in Hw_update_mask
  uint32_t reg;       // controller register
  uint16_t offset;    // byte of the image in the private block
};
struct Register_family {
  int32_t type_code;
  size_t private_bytes;  // 0: the family has no private block
  const Register_slot* slots;
  size_t slot_count;
  const Register_image_update* images;  // in programming order
  size_t image_count;
};

// Builds a family object: the zeroed 30000-byte record and private block,
// Install_methods_Generic, the family's overrides. Null when memory fails.
// The family constructor then sets its defaults.
Controller_object* Create_register_controller(const Register_family& family);
// The family's private block.
template <typename Block>
Block* Private_of(Controller_object* o) {
  return static_cast<Block*>(o->private_block);
}

// ---- Hardware access ------------------------------------------------------------------
// Through the object's own slots 316 and 317, so a family or test can
// stand between the routines and the port. Both answer 0 without a port.
int32_t Write_register(Controller_object* o, int32_t reg, int32_t value);
int32_t Read_register(Controller_object* o, int32_t reg);
// Slots 316 and 317: Dorvik_Output / Dorvik_Input on the object's port.
int32_t Write_port_register_Register(Controller_object* o, int32_t reg, int32_t value);
int32_t Read_port_register_Register(Controller_object* o, int32_t reg);
// Writes each pending register image of the table in order and clears its
// bit. With stop_on_failure a failed write ends the walk and leaves that
// bit and every later one pending; false then.
bool Apply_image_updates(Controller_object* o, const Register_family& family, bool stop_on_failure);

// The PCI interfaces (11 and 20) move frames in 32-bit words: a frame of
// an odd pixel count arrives behind a 16-bit pad, which the data collection
// is told of as two info bytes per frame (0 for an even count).
void Set_frame_pad_Register(Controller_object* o, int64_t pixels);

// ---- Attach, destroy --------------------------------------------------------------------
// Attach through port parameter 30: stores the address, passes it to the
// port, keeps the port's answer as the device address, initialises the
// port and clears status bit 0x100. With `bounded_interface` (the ISA-style
// interface 3) the port's find-address answer must reach the address.
// 0 without a port (nothing else is done) or when the bound fails (the
// port is still initialised).
int32_t Attach_port_Register(Controller_object* o, int32_t address, int32_t bounded_interface);
// The destroy order: stop (slot 3), unlink, the data collection when it was
// created, the access pattern (slot 171), the port, what the family keeps
// in its private block (`release`, when given), the private block, the
// object. 1.
int32_t Destroy_register_controller(Controller_object* o, void (*release)(Controller_object*) = nullptr);

// Slot 209 of the register-level controllers: Kelda_CheckData's status ORed
// into the status word, plus the new-data bit when frames are ready; the
// status word.
int32_t Check_data_Register(Controller_object* o);

// Slot 131 of the register-level families: Set_sensor_type_Generic, then
// (with halve_in_mode2) half the columns in sensor mode 2, copied into the
// readout block's column word; a refused chip reports message 283,
// status 8, result 0.
int32_t Set_sensor_type_Register(Controller_object* o, int32_t chip, bool halve_in_mode2);

// ---- Status and masks -------------------------------------------------------------------
inline void Set_status_bits(Controller_object* o, uint32_t bits) { o->status |= static_cast<int32_t>(bits); }
inline void Clear_status_bits(Controller_object* o, uint32_t bits) { o->status &= ~static_cast<int32_t>(bits); }
inline bool Has_status_bits(const Controller_object* o, uint32_t bits) {
  return (static_cast<uint32_t>(o->status) & bits) != 0;
}
// A refused value: status word 8, result 0; with a message number it is
// reported first (severity 3).
int32_t Refuse_value(Controller_object* o, int32_t message = 0);
// A failed operation: status word 32, result 0.
int32_t Fail_operation(Controller_object* o);
inline void Mark_hw(Controller_object* o, uint32_t bits) { o->Hw_update_mask |= bits; }
inline void Mark_readout(Controller_object* o, uint32_t bits) { o->Readout_update_mask |= bits; }

// ---- Time units ---------------------------------------------------------------------------
// Units 1 microseconds, 2 milliseconds, 3 seconds, 4 minutes, 5 hours.
// Milliseconds per unit; 0 for another unit.
double Ms_per_time_unit(int32_t unit);
// A time in the unit as milliseconds; false (out untouched) for another unit.
bool Time_to_ms(double time, int32_t unit, double* ms);
// Milliseconds as a time in the unit; other units keep milliseconds.
double Ms_to_time(double ms, int32_t unit);
// Waits `ms` by polling the system tick count (sleeping between the polls).
void Wait_ms_by_tick_count(uint32_t ms);

// ---- Parameter 99 -------------------------------------------------------------------------
// The item count of the interface list: nt_items on the Windows NT
// platform (Get_os_platform 2), other_items elsewhere.
int32_t Interface_item_count(int32_t nt_items, int32_t other_items);

// ---- Parameter descriptions ---------------------------------------------------------------
// The fillers of the families' parameter hooks (slot 20); each answers 1.
// A value: kind 1.
int32_t Describe_info(Parameter_info* i, int32_t kind, int32_t type, double minimum, double maximum, double def,
                      double current, double step, int32_t access);
// An enumeration of `items` items: kind = items, minimum 0, the maximum as
// the family gives it (the FV131 the item count, the KX138 0).
int32_t Describe_enum(Parameter_info* i, int32_t items, double def, double current, double maximum = 0,
                      int32_t access = kAccessReadWrite);
int32_t Describe_flag(Parameter_info* i, double current, int32_t access = kAccessReadWrite);
// A command: kind 1, value type 10, all values 0, access 3.
int32_t Describe_command(Parameter_info* i);

// The exposure in seconds: slot 102 with the unit 3 for the call.
double Exposure_seconds_Register(Controller_object* o);
// A command's description row (slot 20): Describe_command.
int32_t Describe_command_row(Controller_object* o, Parameter_info* i);

// ---- Parameter rows -------------------------------------------------------------------------
// A family's parameter hooks (slots 6, 7, 10, 11, 20, 22) are tables of
// rows walked by the routines below. A code without a row, or whose row
// has no routine for the hook, answers 0 and the generic dispatcher
// handles it; a routine's own answer is passed on (the families answer 1
// done, 0 not handled here, and their own codes beside, such as 2 out of
// range).
template <typename Value>
struct Param_row {
  int32_t code;
  int32_t (*set)(Controller_object*, Value value);   // null: not set here
  int32_t (*get)(Controller_object*, Value* value);  // null: not read here
};
using Long_row = Param_row<int32_t>;    // slots 7 and 11
using Double_row = Param_row<double>;   // slots 6 and 10

// Slot 20: the description of the parameter.
struct Info_row {
  int32_t code;
  int32_t (*describe)(Controller_object*, Parameter_info* info);
};

// Slot 22: a fixed list of items, or a routine for a list the object gives.
struct Item_row {
  int32_t code;
  std::initializer_list<int32_t> items;
  int32_t (*item)(Controller_object*, int32_t index, int32_t* value) = nullptr;
};
// What an index outside a fixed list answers; the families differ.
enum class Past_end {
  item_zero,     // the value 0, answer 1
  out_of_range,  // nothing written, answer 2
  not_here,      // nothing written, answer 0
};

int32_t Set_by_rows(std::span<const Long_row> rows, Controller_object* o, int32_t code, int32_t value);
int32_t Get_by_rows(std::span<const Long_row> rows, Controller_object* o, int32_t code, int32_t* value);
int32_t Set_by_rows(std::span<const Double_row> rows, Controller_object* o, int32_t code, double value);
int32_t Get_by_rows(std::span<const Double_row> rows, Controller_object* o, int32_t code, double* value);
// The value a row gives (0 without a row, or when it gives none).
int32_t Row_value(std::span<const Long_row> rows, Controller_object* o, int32_t code);
int32_t Describe_by_rows(std::span<const Info_row> rows, Controller_object* o, int32_t code, Parameter_info* info);
int32_t Item_by_rows(std::span<const Item_row> rows, Controller_object* o, int32_t code, int32_t index,
                     int32_t* value, Past_end past_end);
// Item `index` of a list, outside it as `past_end` says; the answer.
int32_t Pick_item(std::initializer_list<int32_t> items, int32_t index, int32_t* value, Past_end past_end);

// Parameters 53-59: the geometry words (column pre- and post-dummies, row
// pre- and post-dummies, columns, rows, word 59). A family lists their rows
// as REGISTER_GEOMETRY_ROWS(ROW), its ROW(code, word) saying what a set
// does while the geometry override (parameter 87) is off.
#define REGISTER_GEOMETRY_ROWS(ROW)                                                                 \
  ROW(53, kWColPreDummy), ROW(54, kWColPostDummy), ROW(55, kWRowPreDummy), ROW(56, kWRowPostDummy), \
      ROW(57, kWSensorColumns), ROW(58, kWSensorRows), ROW(59, kWParam59)

// Parameters 62-65: the chip's four times, kept in the object.
template <int Index>
int32_t Set_chip_time(Controller_object* o, double value) {
  o->chip_times[Index] = value;
  return 1;
}
template <int Index>
int32_t Get_chip_time(Controller_object* o, double* value) {
  *value = o->chip_times[Index];
  return 1;
}

// A table row for a routine of any shape.
template <typename Fn>
Register_slot Slot_of(int slot, Fn* routine) {
  return Register_slot{slot, reinterpret_cast<Controller_method>(routine)};
}
