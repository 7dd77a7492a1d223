#pragma once
// Segment emitters: runs of pixel operations, binned groups, line shifts,
// dummies and skips appended to an operation list, as plain operations when
// short and as repeats when long, with counts split to fit a 16-bit loop.
#include <cstdint>

#include "scan/bytecode.h"

// Option-word bits of the generators.
constexpr uint32_t kScanOptSplitX = 0x1;
constexpr uint32_t kScanOptSplitY = 0x2;
constexpr uint32_t kScanOptShutterToggles = 0x4;
constexpr uint32_t kScanOptSplit = 0x8;
constexpr uint32_t kScanOptEvenSize2 = 0x10;
constexpr uint32_t kScanOptHwLoops = 0x20;
constexpr uint32_t kScanOptGroupStart = 0x40;
constexpr uint32_t kScanOptNoTrailingSkip = 0x80;
constexpr uint32_t kScanOptNoTrailingRows = 0x100;
constexpr uint32_t kScanOptSoftwarePixels = 0x200;
constexpr uint32_t kScanOptSeparateLoops = 0x400;

// Sets (on != 0) or clears bits of an option word; nothing for an empty mask.
void Set_scan_flag_bits(uint32_t* word, uint32_t bits, int32_t on);

// The run-splitting settings and loop settings the generators share.
struct Scan_split_settings {
  int32_t group_size;   // b, default 2
  int32_t group_count;  // c, default 5
  int32_t chunk_size;   // d, 0: geometric chunks
  int32_t loop_depth;
  int32_t loop_preference;
};

constexpr int kScanMaxChunks = 64;

void Emit_dummy_ops(Scan_op_node** list, int32_t n);
void Emit_pixel_run(Scan_op_node** list, uint8_t op, uint8_t flags, int32_t group, int32_t n, int32_t dummies,
                    uint32_t options);
// Opens a repeat of n; *end_op gets the op of its end (3 hardware, 1 software).
void Open_scan_loop(Scan_op_node** list, int32_t n, uint8_t* end_op, uint32_t options);
void Emit_repeated_op(Scan_op_node** list, uint8_t op, int32_t n, uint8_t last_flags, uint32_t options);
void Emit_vseol_run(Scan_op_node** list, int32_t n, uint32_t options);
void Emit_line_delay(Scan_op_node** list, uint32_t options, const Scan_code_request* request);
void Emit_split_count_run(Scan_op_node** list, uint8_t op, uint8_t flags, int32_t count);
void Emit_grouped_pixels(Scan_op_node** list, int32_t repeat, int32_t group);
// Cuts a length into repeat groups of b, a last group and chunks; returns the
// number of pieces.
int32_t Split_pixel_run(int32_t a, int32_t b, int32_t c, int32_t d, int32_t* groups, int32_t* chunk_count,
                        int32_t* chunks, int32_t* last);
void Emit_line_program(Scan_op_node** list, int32_t loop_depth, int32_t loop_preference, int32_t count,
                       int32_t line_group, uint8_t line_op, int32_t leading_skip, int32_t pixels,
                       int32_t trailing_skip, int32_t pixel_group, int32_t dummies, uint32_t* options,
                       const Scan_code_request* request);
void Emit_line_skip_block(Scan_op_node** list, const Scan_split_settings* settings, int32_t lines, uint8_t line_op,
                          int32_t line_length, const Scan_code_request* request, uint32_t* options);
void Emit_skipped_line(Scan_op_node** list, int32_t loop_depth, int32_t loop_preference, int32_t count,
                       int32_t line_group, uint8_t last_flags, int32_t line_length, int32_t skip_count,
                       uint32_t* options);

// Four-port line emitters.
void Emit_four_port_lines(Scan_op_node** list, int32_t type, int32_t n);
void Emit_four_port_skip_lines(Scan_op_node** list, int32_t n, int32_t type, int32_t skip_length);
void Emit_four_port_skip_block(Scan_op_node** list, const Scan_split_settings* settings, int32_t lines,
                               int32_t type, int32_t skip_length);
void Emit_four_port_window(Scan_op_node** list, int32_t selector, int32_t lead, int32_t lines, int32_t tail,
                           int32_t group);
