#pragma once
// The KX120 T1 and T2 and the KX121 diode-array controllers (controller
// types 6, 7 and 8): one implementation driven by a per-type table. This
// header holds the type table and the routines that compute what goes to
// the registers and how a frame is rebuilt: readout codes and modes,
// register 4, the exposure counts, the pixel mask with its register-8
// stream, the received-count bookkeeping and the frame expansion.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class Kx120_variant { T1, T2, KX121 };

struct Kx120_code_mode {
  int32_t code;
  int32_t mode;
};

struct Kx120_type {
  int32_t type;                 // controller type 6, 7 or 8
  const char* name;
  Kx120_variant variant;
  uint32_t speed_mask;          // bit n-1 for speed n
  uint32_t capability_mask;
  int16_t acq_code[19];         // acquisition mode 0..18 -> readout code; -1 refused
  const Kx120_code_mode* slot112;  // readout code -> acquisition mode
  size_t slot112_count;
  bool clean_scan_register;     // register 10 takes the complement of the clean scans
  bool leading_one;             // a 1 before the mask stream
  bool leading_zero;            // a 0 opens the mask stream
  bool trailer_0x80;            // 0x80 closes the mask stream
  bool pad_to_4097;             // zeros until 4097 bytes from the leading 0
  int32_t read_count_base;      // 1 when the read count starts at byte 2, else 0
};

// The table row of controller type 6, 7 or 8; nullptr for another type.
const Kx120_type* Kx120_type_of(int32_t type);

// ---- Readout codes ----------------------------------------------------------------------------
struct Kx120_mode_split {
  int32_t base;
  int32_t a;
  int32_t b;
};
// Splits a readout code into base mode and flags; 0 (all zero) for an unknown code.
int32_t Get_readout_mode_code_KX120(int32_t code, Kx120_mode_split* out);
// (base mode, A, B) -> readout code.
int32_t Get_readout_mode_code_short_KX120(int32_t base, int32_t a, int32_t b);
// The register-4 value: the base mode's value, then 0x20 for B and 4 for A
// added (not or-ed) unless the value is 17.
int32_t Mode_register_value_KX120(int32_t base, int32_t a, int32_t b);
// Acquisition mode -> readout code; -1 when the type refuses the mode.
int32_t Acquisition_code_KX120(const Kx120_type& t, int32_t mode);
// Readout code -> acquisition mode; 0 for a code without an entry.
int32_t Acquisition_mode_KX120(const Kx120_type& t, int32_t code);

// ---- Exposure ---------------------------------------------------------------------------------
struct Kx120_exposure {
  double time = 0;           // in the caller's unit
  int32_t effective_ms = 0;  // whole milliseconds
  int32_t count = 0;         // the count written to the hardware
};
// The exposure of `time` in `unit` (1 us, 2 ms, 3 s, 4 min, 5 h, other:
// milliseconds). Result 1 with `out` filled; result 0 with `out` untouched
// when the time lies outside 0 .. 16777215 ms or the readout count does not
// fit the 16-bit registers 0/2 (more than 65536 readouts); result 0 with the
// time and milliseconds stored but no count when the geometry has no readout.
int32_t Compute_exposure_KX120(const Kx120_type& t, double time, int32_t unit, int32_t pixels,
                               int32_t rows, int32_t speed, int32_t readout_code,
                               Kx120_exposure* out);
// The three bytes of the KX121's 24-bit exposure: complement of the count >> 16, 8, 0.
void Kx121_exposure_bytes(int32_t count, uint8_t bytes[3]);

// ---- Pixel mask -------------------------------------------------------------------------------
constexpr int32_t kKx120MaxPixels = 2049;
constexpr size_t kKx120MaskBytes = 2 * kKx120MaxPixels + 4;  // bytes 0 .. 2 * pixels + 3

struct Kx120_region_y {
  int32_t y_start;  // first pixel, 1-based
  int32_t y_end;    // last pixel, 1-based
};

struct Kx120_mask {
  uint8_t bytes[kKx120MaskBytes] = {};  // 0: any masked; p: pixel p skipped
  std::vector<uint8_t> stream;          // what goes to register 8, in order
  int32_t read_count = 0;
};
// Builds the mask of `pixels` (1..2049) over `rows` (1 or 2) from the
// y-ordered regions (none: every pixel read) and its register-8 stream.
// Result 0 for a geometry outside those bounds.
int32_t Build_readout_mask_KX120(const Kx120_type& t, int32_t pixels, int32_t rows,
                                 const Kx120_region_y* regions, size_t region_count,
                                 Kx120_mask* out);

// ---- Received count and expansion -------------------------------------------------------------
struct Kx120_counts {
  int32_t received = -1;
  int32_t read = 0;
  int32_t skipped = 0;
};
// From the device's count n (register 2 * 256 + register 0): n - 3 when n
// exceeds the pixel count, clamped to the pixel count; the read and skipped
// counts of a frame of frame_pixels (second 278 word) x frame_rows (second
// 279 word), never negative.
Kx120_counts Read_pixel_count_KX120(const uint8_t* mask, int32_t pixels, int32_t device_count,
                                    int32_t frame_pixels, int32_t frame_rows);
// Rebuilds the locked frame to pixels x rows of b bytes with 0 at every
// masked pixel. Never reads or writes past `frame_bytes` or `work_bytes`.
void Expand_frame_data_KX120(const uint8_t* mask, int32_t pixels, int32_t rows,
                             const Kx120_counts& counts, int32_t b, uint8_t* frame,
                             size_t frame_bytes, uint8_t* work, size_t work_bytes);
// The expansion buffer's size: 8000 bytes, at least pixels x rows x 4.
size_t Expansion_buffer_bytes_KX120(int32_t pixels, int32_t rows);

// ---- The controller object ---------------------------------------------------------------------
#include "core/controller_object.h"
#include "core/generic.h"

// The private block; the mask, the expansion buffer and the three counts
// stand in this order, the locked frame after them.
struct Kx120_private_block {
  uint8_t mask[kKx120MaskBytes];  // Kx120_mask::bytes of the last load
  uint8_t* expansion;             // frame work buffer, replaced at every mask load
  int32_t skipped;                // pixels of the frame not transferred
  int32_t read;                   // pixels transferred per frame
  int32_t received;               // the controller's pixel count; -1 not read yet
  uint32_t expansion_bytes;
  uint8_t* locked_frame;          // the frame slot 393 locked, or null
  int32_t locked_pixels;          // its pixel count (bytes per frame / bytes per pixel)
  uint32_t locked_bytes;          // its bytes per frame
  int32_t expanded;               // the expansion buffer holds the rebuilt frame
};
static_assert(offsetof(Kx120_private_block, mask) == 0, "the mask opens the block");
static_assert(offsetof(Kx120_private_block, expansion) >= kKx120MaskBytes, "mask bytes 0 .. 2 x 2049 + 3");
static_assert(offsetof(Kx120_private_block, skipped) > offsetof(Kx120_private_block, expansion) &&
                  offsetof(Kx120_private_block, read) > offsetof(Kx120_private_block, skipped) &&
                  offsetof(Kx120_private_block, received) > offsetof(Kx120_private_block, read),
              "the counts follow the buffer in order");

inline Kx120_private_block* Kx120_private(Controller_object* o) {
  return static_cast<Kx120_private_block*>(o->private_block);
}

// Constructors (factory rows 6, 7 and 8) and the shared initialiser.
Controller_object* Create_controller_KX120_T1(int32_t type = 6);
Controller_object* Create_controller_KX120_T2(int32_t type = 7);
Controller_object* Create_controller_KX121(int32_t type = 8);
Controller_object* Init_controller_KX120(const Kx120_type& t);
void Set_defaults_KX120(Controller_object* o);

// Slot routines.
int32_t Destroy_KX120(Controller_object* o);
void* Read_frame_KX120(Controller_object* o, void* buffer);
int32_t Set_long_parameter_KX120(Controller_object* o, int32_t code, int32_t value);
int32_t Get_long_parameter_KX120(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_parameter_info_KX120(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_KX120(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t Accept_anything_KX120(Controller_object* o, int32_t value);
int32_t Set_exposuretime_KX120(Controller_object* o, double time);
int32_t Set_Exposure_Online_KX120(Controller_object* o, double time, int32_t unit);
int32_t Set_Exposure_Online_KX121(Controller_object* o, double time, int32_t unit);
int32_t Get_exposure_step_KX121(Controller_object* o);
int32_t Set_acqmode_KX120(Controller_object* o, int32_t mode);
int32_t Get_acqmode_KX120(Controller_object* o);
int32_t Attach_port_KX120(Controller_object* o, int32_t address);
int32_t Check_controller_KX120(Controller_object* o);
int32_t Get_image_size_y_KX120(Controller_object* o);
int32_t Get_image_size_x_KX120(Controller_object* o);
int32_t Set_controller_speed_KX120(Controller_object* o, int32_t speed);
int32_t Get_controller_speed_KX120(Controller_object* o);
int32_t Get_controller_speeds_KX120(Controller_object* o);
int32_t Post_process_frame_KX120(Controller_object* o);
int32_t Reset_controller_KX120(Controller_object* o);
int32_t Write_aux_port_KX120(Controller_object* o, int32_t value);
int32_t Read_aux_port_KX120(Controller_object* o);
int32_t Get_received_count_KX120(Controller_object* o);
int32_t Start_controller_KX120(Controller_object* o);
int32_t Stop_controller_KX120(Controller_object* o);
int32_t Program_controller_KX120(Controller_object* o);
int32_t Lock_frame_data_KX120(Controller_object* o, void** address, int32_t* size);
int32_t Read_mask_register_KX120(Controller_object* o);

// Routines behind the slots.
int32_t Load_readout_mask_KX120(Controller_object* o);
int32_t Get_mode_register_value_KX120(Controller_object* o);
void Reset_interface_KX120(Controller_object* o);
// Reads the controller's count (registers 2 and 0) and sets the received,
// read and skipped counts.
int32_t Read_received_count_KX120(Controller_object* o);
