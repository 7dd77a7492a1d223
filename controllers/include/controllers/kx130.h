#pragma once
// The KX130 slow-scan controller (controller type 2): its object on the
// register-level base and its pixel-control patterns. The horizontal
// pattern is one 16-bit word per run of pixels along a line (dump, read,
// read binned), the vertical pattern one word per group of rows; both are
// built from the region lists by pure encoders here and loaded byte by
// byte through register 6 while register 4 selects the memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"

constexpr int32_t kControllerTypeKX130 = 2;
constexpr int32_t kKx130Flags = 4096;              // per-pixel flags, one per column
constexpr int32_t kKx130HorizontalBytes = 8192;    // 4096 words
constexpr int32_t kKx130VerticalWords = 2048;      // pattern words (and as many frame-length words)
constexpr int32_t kKx130MsgNoRecord = 277;         // " couldn't allocate rd_ptr\n"
constexpr int32_t kKx130MsgPattern = 278;          // "Error in programming pixel control "

// ---- Pattern words -------------------------------------------------------------------------------
// Bits 0-11 the complement of the run length (1..4095), bits 12-15 flags.
constexpr uint16_t kKx130Read = 0x4000;     // horizontal: read; vertical: rows read
constexpr uint16_t kKx130First = 0x2000;    // horizontal: first word of the line
constexpr uint16_t kKx130EndLine = 0xA000;  // horizontal: end of line
constexpr uint16_t kKx130EndFrame = 0x8000; // vertical: end of frame
constexpr uint16_t kKx130Final = 0x0FFE;    // horizontal: the last word
inline uint16_t Kx130_word(uint16_t flags, int32_t length) {
  return static_cast<uint16_t>(flags | (~static_cast<uint32_t>(length) & 0x0FFFu));
}

// A readout record: one run of a line.
struct Kx130_readout_record {
  Kx130_readout_record* next;
  int32_t start;  // first pixel (1-based column)
  int32_t end;    // last pixel
  int32_t kind;   // 0 one dumped pixel; 1 one read group; 2 a run of read groups of equal size
  int32_t group;  // pixels per read group
};

// A region along one axis: first and last pixel (row), group size.
struct Kx130_span {
  int32_t start, end, group;
};

// What the horizontal encoder takes.
struct Kx130_line {
  int32_t columns = 0;         // W
  int32_t lead_dummies = 0;    // parameter 55
  int32_t trail_dummies = 0;   // parameter 56
  int32_t dump_group = 2;      // parameter 60: the longest dump run
  bool last_pixel = false;     // parameter 83
  bool use_regions = false;    // the y access-pattern flag
  std::vector<Kx130_span> regions;  // x-ordered: x start, x end, x group
};
// What the vertical encoder takes.
struct Kx130_frame_rows {
  int32_t rows = 0;
  int32_t lead_dummies = 0;    // parameter 53
  int32_t trail_dummies = 0;   // parameter 54
  bool use_regions = false;    // the x access-pattern flag
  std::vector<Kx130_span> regions;  // y-ordered: y start, y end, y group
};

// The readout records of a line in order (before the flags clip them).
std::vector<Kx130_readout_record> Kx130_readout_records(const Kx130_line& line);
// The per-pixel flags (0 dump, 1 read alone, 2 first of a binned group, 3
// further pixel of it; 1 beyond the records) and the read count; the
// records' kinds become 1 or 2. Columns beyond 4096 are clipped.
int32_t Kx130_pixel_flags(std::vector<Kx130_readout_record>& records, int32_t columns, uint8_t flags[kKx130Flags]);
// Horizontal pattern words from the flags; `read` gets the read counter.
std::vector<uint16_t> Encode_pixel_words_KX130(const Kx130_line& line, const uint8_t flags[kKx130Flags],
                                               int32_t* read);
// Vertical pattern words; `groups` gets the read row groups.
std::vector<uint16_t> Encode_vertical_words_KX130(const Kx130_frame_rows& frame, int32_t* groups);
// The frame-length word of the vertical tail.
uint16_t Kx130_tail_word(const Kx130_frame_rows& frame);

// ---- The object ----------------------------------------------------------------------------------
// The private block: the readout list head, then the 4096 flags.
struct Kx130_private_block {
  Kx130_readout_record* list;
  uint8_t flags[kKx130Flags];
  uint8_t version;          // the version byte (parameter 90)
  uint8_t pad_[3];
  int32_t last_pixel_flag;  // parameter 83: the end-of-line word reads the last pixel
  int32_t last_pixel_value; // kept by slot 184
};
static_assert(offsetof(Kx130_private_block, list) == 0, "the list head opens the block");
static_assert(offsetof(Kx130_private_block, flags) == sizeof(void*), "the flags follow the list head");

inline Kx130_private_block* Kx130_private(Controller_object* o) {
  return static_cast<Kx130_private_block*>(o->private_block);
}

// The allocator of readout records (a test may fail it).
extern void* (*Kx130_record_allocator)(size_t bytes);

Controller_object* Create_controller_KX130(int32_t type = kControllerTypeKX130);

// Slot routines.
int32_t Destroy_KX130(Controller_object* o);
int32_t Set_long_parameter_KX130(Controller_object* o, int32_t code, int32_t value);
int32_t Get_long_parameter_KX130(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_parameter_info_KX130(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_KX130(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t Set_exposuretime_KX130(Controller_object* o, double time);
double Get_exposuretime_setting_KX130(Controller_object* o);
double Get_exposuretime_KX130(Controller_object* o);
int32_t Set_Exposure_Online_KX130(Controller_object* o, double time, int32_t unit);
int32_t Set_acqmode_KX130(Controller_object* o, int32_t mode);
int32_t Attach_port_KX130(Controller_object* o, int32_t address);
int32_t Check_controller_KX130(Controller_object* o);
int32_t Get_image_size_x_KX130(Controller_object* o);
int32_t Read_register_10_KX130(Controller_object* o);
int32_t Get_controller_speeds_KX130(Controller_object* o);
int32_t Get_last_pixel_KX130(Controller_object* o);
int32_t Get_controller_version_KX130(Controller_object* o);
int32_t Write_aux_port_KX130(Controller_object* o, int32_t value);
int32_t Read_aux_port_KX130(Controller_object* o);
int32_t Set_timing_mode_online_KX130(Controller_object* o, int32_t mode);
int32_t Start_controller_KX130(Controller_object* o);
int32_t Stop_controller_KX130(Controller_object* o);
int32_t Program_controller_KX130(Controller_object* o);
int32_t Read_register_8_KX130(Controller_object* o);

// Routines behind the slots.
int32_t Get_readout_code_KX130(int32_t base, int32_t a, int32_t b);
struct Kx130_mode {
  int32_t base, a, b;
};
int32_t Decode_acqmode_KX130(int32_t code, Kx130_mode* out);
int32_t Read_version_KX130(Controller_object* o);
int32_t Probe_controller_KX130(Controller_object* o);
void Write_serial_nibbles_KX130(Controller_object* o, int32_t address, int32_t value);
void Reset_interface_KX130(Controller_object* o);

// Patterns on the object.
int32_t Build_readout_list_KX130(Controller_object* o);
void Append_readout_record_KX130(Kx130_readout_record** list, Kx130_readout_record* record);
void Free_readout_list_KX130(Controller_object* o);
int32_t Prepare_pixel_pattern_KX130(Controller_object* o);
int32_t Encode_pixel_pattern_KX130(Controller_object* o, std::vector<uint16_t>* words);
int32_t Write_pixel_pattern_KX130(Controller_object* o);
int32_t Encode_vertical_pattern_KX130(Controller_object* o, std::vector<uint16_t>* words);
int32_t Write_vertical_pattern_KX130(Controller_object* o);
int32_t Load_pixel_control_KX130(Controller_object* o);
// The encoders' inputs from the object.
Kx130_line Kx130_line_of(Controller_object* o);
Kx130_frame_rows Kx130_rows_of(Controller_object* o);
