#pragma once
// The words of the controller object that the scan-control-code writer reads
// besides its request: the readout parameter block. A controller's readout
// set-up fills them before every generation; the program-set builder changes
// some of them for each program of a set and restores them afterwards.
//
// The writer also reads these generic fields: sensorMode, controller_type,
// sensor_type (the chip id of the listing), the scan-kind byte (kBScanKind,
// the program kind), regions_by_x (the region list, walked over x_next) and
// writes image_width/image_width2 (lines) and image_height/image_height2
// (pixels per line) after a readout program. x is the line (parallel)
// direction, y the pixel (serial) direction, as in the region fields.
#include <cstdint>

#include "core/controller_object.h"

// The window record of program kinds 6 and 7.
struct Kinds67_window_record {
  int32_t line_offset;   // kind 6 only
  int32_t pixel_offset;
  int32_t group_count;
  int32_t group_size;
  int32_t chunk_size;
};
static_assert(sizeof(Kinds67_window_record) == 20, "five words");

struct __attribute__((may_alias)) Scan_readout_block {
  int32_t sensor_x_length;        // lines of the sensor
  int32_t sensor_y_length;        // pixels of a line
  int32_t x_pre_count;
  int32_t x_post_count;
  int32_t y_pre_count;
  int32_t y_post_count;
  int32_t storage_x_length;       // frame-transfer extra lines
  int32_t lines_per_expo_group;   // kind 9
  int32_t output_code;            // kind 9: 22 selects PxSyncExpo
  int32_t conversion_dummies;     // PxDummy before each PxNormal
  int32_t leading_conversions;
  int32_t leading_dummies;
  int32_t loop_depth;             // read as 16 bits: 1 or 2
  int32_t custom_skip_factor;
  int32_t custom_skip_ratio;
  int32_t dual_readout;           // split readout; VRAM flag of the frame ends
  int32_t chip_class;
  int32_t custom_sizes[4];        // chip class 3 (low 16 bits)
  int32_t minimum_length;
  int32_t fill_byte;              // low byte
  int32_t repeat_group_count;     // default 5 when below 1
  int32_t repeat_group_size;      // default 2 when below 1
  int32_t chunk_size;             // 0 or below: geometric chunks
  int32_t clean_line_count;       // negative: 0
  int32_t clean_y_length;         // negative: the full line length
  int32_t interrupt_option;       // 1/3 before, 2/3 after the readout
  int32_t regions_flag;           // regions defined
  Kinds67_window_record* kinds67_window;
  int16_t kinds67_x_length;
  int16_t kinds67_shift_count;
  int16_t kinds67_y_length;
  int16_t pad0;
  uint8_t loop_preference;
  uint8_t skip_mode;
  uint8_t option1;                // split fitting on x
  uint8_t option2;                // split fitting on y
  uint8_t option4;                // shutter toggles around the window
  uint8_t option8;                // split readout
  uint8_t split_mode;             // written to the head
  uint8_t x_placement;            // 1 low half, 2 both, 3 high half
  uint8_t y_placement;
  uint8_t listing_format;
  uint8_t group_start_option;     // option 0x40
  uint8_t pad1;
  double first_vseol_time;        // ms, time up to the first PxVSEOL of the last timed program
};
constexpr int kWScanReadoutBlock = 7300;
static_assert(sizeof(Scan_readout_block) == 38 * 4, "the readout parameter block is 38 words");
static_assert(kWScanReadoutBlock % 2 == 0, "its double sits on an 8-byte boundary");
static_assert(kWScanReadoutBlock > 7268 && kWScanReadoutBlock + 38 <= 7400,
              "the block lies in the spare words before the region words");

inline Scan_readout_block* Readout_block(Controller_object* o) {
  return reinterpret_cast<Scan_readout_block*>(object_bytes(o) + kWScanReadoutBlock * 4);
}
inline const Scan_readout_block* Readout_block(const Controller_object* o) {
  return reinterpret_cast<const Scan_readout_block*>(object_bytes(o) + kWScanReadoutBlock * 4);
}
// The sensor as the writer reads it: lines along the object's rows, pixels
// along its columns, with their dummies and the frame-transfer lines.
inline void Set_readout_geometry(Controller_object* o) {
  Scan_readout_block* rb = Readout_block(o);
  rb->sensor_x_length = o->sensor_rows;
  rb->sensor_y_length = o->sensor_columns;
  rb->x_pre_count = o->row_predummy;
  rb->x_post_count = o->row_postdummy;
  rb->y_pre_count = o->col_predummy;
  rb->y_post_count = o->col_postdummy;
  rb->storage_x_length = o->param59;
}
inline uint8_t Scan_program_kind(const Controller_object* o) { return get_byte(o, kBScanKind); }
inline void Set_scan_program_kind(Controller_object* o, uint8_t kind) { set_byte(o, kBScanKind, kind); }
