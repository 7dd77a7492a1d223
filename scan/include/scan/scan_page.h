#pragma once
// Scan pages of the newer camera heads (types 28 to 36 and the base 27): the
// 16-bit scan word, the emitters and builders of the vertical and horizontal
// programs, the readout-time interpreter, the listings and the hand-written
// programs that may replace a page.
//
// Builders write through a cursor (Scan_cursor: the address of the next-word
// pointer). A null cursor is the counting pass: every emitter returns the
// words it would write and stores nothing, so one code path sizes and fills.
#include <cstdint>
#include <cstdio>

#include "core/controller_object.h"
#include "core/sensor.h"

struct Superroi_node;

using Scan_word = uint16_t;
using Scan_cursor = uint16_t**;

// ---- Word format ------------------------------------------------------------------------
constexpr uint16_t kSwSelectorMask = 0x00FF;
constexpr uint16_t kSwFlagMask = 0xFF00;
constexpr uint16_t kSwJmpExec = 0x0400;
constexpr uint16_t kSwJmpMark = 0x0800;
constexpr uint16_t kSwScanExp = 0x1000;
constexpr uint16_t kSwSyncExp = 0x2000;
constexpr uint16_t kSwBusyClear = 0x4000;  // V_B_CLR / H_B_CLR
constexpr uint16_t kSwEnd = 0x8000;        // EOF / EOL
constexpr uint16_t kSwHEn = 0x80;
constexpr uint16_t kSwExsqDn = 0xFF;

// Vertical selectors of the generic builders.
enum : uint16_t {
  kVtDummy = 0, kVsI = 1, kVsS = 2, kVsIS = 3, kVsSetup = 4, kVsReturn = 5,
  kVsIDg = 17, kVsSDg = 18, kVsISDg = 19, kVsEndDg = 20,
};
// Horizontal selectors of the generic builders.
enum : uint16_t {
  kHzDummy = 0, kHzSkip = 1, kHzNormal = 2, kHzBGroup = 3, kHzGroup = 4, kHzEGroup = 5,
  kHzNrmlPbc = 6, kHzNrmlEPbc = 7, kHzEGroupSkip = 17, kHzBGrpPbc = 19, kHzGrpPbc = 20,
  kHzEGrpPbc = 21, kHzEGrpEPbc = 23, kHzIdle = 24, kHzBGroupSkip = 25,
};

// ---- Settings of the private block that the builders read -------------------------------
// Words 192..223 of the camera private block (the named ones that already
// have a place stay there: PBC scheme word 62, PBC counts 64..66, vertical
// size word 74, manual switch 89..91, intrapixel times from word 94, page
// times 256..265).
struct Scan_page_settings {
  int32_t pbc_usage;            // 192
  int32_t idle_count;           // 193
  int32_t pbc_min_col_bin;      // 194
  int32_t pbc_min_row_bin;      // 195
  int32_t loop_chunk;           // 196: chunk of single-pixel loops (0 or less: none)
  int32_t loop_no_dummy;        // 197
  int32_t dg_flags[2];          // 198, 199
  int32_t row_bin_in_lines;     // 200
  int32_t binned_lines_seen;    // 201
  int32_t binned_pixels_seen;   // 202
  int32_t exec_time_listing;    // 203
  int32_t kinetics_end;         // 204: the vertical word after the kinetics piece (0 counting)
  int32_t kinetics_words;       // 205
  int32_t cont_clean_pixels;    // 206
  int32_t expo_clean_pixels;    // 207
  int32_t pbc_overscan_extra;   // 208
  int32_t readout_mode;         // 209 (5: the Dasku extra-row mode)
  int32_t early_lines;          // 210
  int32_t storage_rows;         // 211: rows of the storage area (frame transfer)
  int32_t user_roi_flag;        // 212
  int32_t readout_words[2];     // 213, 214: the two private readout-time words (x 1000 us)
  int32_t chip_overhead;        // 215: chip overhead time (us; type 34)
  int32_t extra_rows;           // 216: rows shifted after a looped band
  int32_t band_shift_mode;      // 217: looped band (2: a one-row shift and skip line per pass)
  double last_line_time;        // 218-219: time of the last line after the frame (ms; the family's, 0 without)
  double vshift_overhead;       // 220-221: vertical-shift overhead (ms; the family's, 0 without)
  int32_t spare[2];             // 222, 223
};
static_assert(sizeof(Scan_page_settings) == 32 * 4, "words 192..223");
constexpr int kPScanSettings = 192;
Scan_page_settings* Scan_settings(Controller_object* o);
const Scan_page_settings* Scan_settings(const Controller_object* o);

// The intrapixel time slots 0..34 (doubles, microseconds) in the private block.
constexpr int kIntrapixelSlots = 35;
constexpr int kIntrapixelTableSlots = 42;
double* Intrapixel_times(Controller_object* o);

// ---- Emitters ----------------------------------------------------------------------------
int32_t Emit_scan_word(Scan_cursor c, uint16_t word);
int32_t Emit_horizontal_loop_mark(Scan_cursor c, uint16_t word);
int32_t Emit_vertical_loop_mark(Scan_cursor c, uint16_t word);
int32_t Emit_horizontal_loop_exec(Scan_cursor c, uint16_t word, int32_t count);
int32_t Emit_vertical_loop_exec(Scan_cursor c, uint16_t word, int32_t count);
int32_t Emit_horizontal_repeat(Scan_cursor c, int32_t n, uint16_t pattern);
int32_t Emit_vertical_shifts(Controller_object* o, Scan_cursor c, int32_t n, uint16_t pattern, bool loops,
                             bool add_h_en);
int32_t Emit_h_en(Controller_object* o, Scan_cursor c);

// ---- Queries -----------------------------------------------------------------------------
int32_t Use_scan_loops(Controller_object* o, int32_t scan_kind);
uint16_t Get_exposure_word(const Controller_object* o);
uint16_t Get_dg_shift_pattern(int32_t kind);
uint16_t Get_dg_end_pattern(const Controller_object* o);
int32_t Get_pbc_overscan_extra(Controller_object* o);
double Get_vertical_time(Controller_object* o, int32_t rows, int32_t binning, int32_t flag);

// ---- Builders ----------------------------------------------------------------------------
int32_t Build_pixel_run(Controller_object* o, Scan_cursor c, int32_t n, int32_t binning, uint16_t pattern,
                        bool loops, bool tail);
int32_t Build_pixel_groups(Scan_cursor c, int32_t count, int32_t n, uint16_t begin, uint16_t middle,
                           uint16_t end);
int32_t Build_line_tail(Controller_object* o, Scan_cursor c);
int32_t Build_skip_line(Controller_object* o, Scan_cursor c, int32_t n, int32_t binning, bool tail);
int32_t Build_line_start(Controller_object* o, Scan_cursor c, int32_t n, int32_t binning, bool tail);
// Vertical and horizontal words added go to *hw / *vw.
void Build_row_shift_block(Controller_object* o, Scan_cursor hc, Scan_cursor vc, int32_t kind, int32_t rows,
                           int32_t pixels, int32_t binning, int32_t* hw, int32_t* vw);
// One line program over a band's spans; *binned gets the binned pixel count.
// A line of fewer than min_pixels pixels is padded with PAD_DD to min_pixels.
int32_t Build_roi_line_program(Controller_object* o, Scan_cursor hc, const Superroi_node* band, int32_t* binned,
                               int32_t min_pixels = 0);
// The shift kind of the readout rows (1 image, 2 storage in frame transfer).
// In readout mode 5 (the EM port's extra rows, not with the PBC line scheme)
// a band with the start flag reads its first row behind a full skip line,
// and ends with one more line behind a one-row shift (rows_follow: rows
// are shifted after the band) or a lone H_EN; without the start flag the
// previous band's extra shift gave its first row.
void Build_band_scan(Controller_object* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band,
                     int32_t shift_kind, int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows,
                     int32_t start = 1, int32_t rows_follow = 0, int32_t min_pixels = 0);
struct Superroi_scan_result {
  int32_t h_words, v_words;
  int32_t longest_line;  // binned pixels of the longest line
  int32_t binned_rows;
  int32_t rows_below;    // sensor rows + post-dummy rows - last band end
  int32_t below_binning;
};
// The rows above the first band are the caller's; the walk shifts only the
// gaps between bands.
void Build_superroi_scan(Controller_object* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* first,
                         int32_t shift_kind, Superroi_scan_result* r, int32_t min_pixels = 0);
void Find_roi_binning(Controller_object* o, const Superroi_node* first, int32_t mode);

// Pixel bias correction (PBC counts: private words 64..66 = PBC, END_PBC,
// PBC skips; the minimum binning at least 1).
// A SKIP run of count pixels, then the PBC pixels; tail: idle words and EOL.
int32_t Build_pbc_block(Controller_object* o, Scan_cursor c, int32_t count, bool tail);
// The PBC pixels in groups of the minimum binning (plain words when a group
// would be one pixel).
int32_t Build_pbc_group_block(Controller_object* o, Scan_cursor c, bool tail);
// A line end of length pixels whose last pixels are the PBC pixels (PBC
// usage on), else a plain SKIP run.
int32_t Build_pbc_overscan_run(Controller_object* o, Scan_cursor c, int32_t length, bool tail);
// Scheme 2 (FRAME) with PBC usage on: vertical H_EN and a line of idle words
// and PBC pixels over the whole serial register; 0 (nothing) otherwise.
int32_t Build_pbc_frame_line(Controller_object* o, Scan_cursor hc, int32_t* hw, Scan_cursor vc, int32_t* vw);

// Each span: the first-pixel pattern, NORMAL pixels (looped above 3) and the
// closing pattern (a pixel too); SKIP runs before and between spans, the
// rest of the line and EOL. *width gets the pixels read.
int32_t Build_span_line_program(Controller_object* o, Scan_cursor hc, const Superroi_node* band, int32_t* width,
                                uint16_t first_pattern, uint16_t closing_pattern);
// One band as one vertical loop (shift mode: Scan_page_settings::band_shift_mode;
// 2 adds a one-row shift with a full skip line to every pass), then the
// private extra rows as one row-shift block.
void Build_looped_band_scan(Controller_object* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band,
                            int32_t shift_kind, int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows);
// The lines the EM register holds (0: none): (register length - its
// pre-dummies) / (columns + both column dummy counts).
int32_t Get_pipeline_lines(Controller_object* o);
// A band through the EM register's pipeline of L lines: L rows shifted
// ahead with full discard lines, the steady rows with their line program,
// then L flush lines (discard lines first when the band is shorter).
void Build_pipeline_band_scan(Controller_object* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band,
                              int32_t shift_kind, int32_t* hw, int32_t* vw, int32_t* binned_line,
                              int32_t* binned_rows);

// Pieces of readout and clean pages.
void Build_ft_shift_block(Controller_object* o, Scan_cursor hc, Scan_cursor vc, int32_t kind, bool early,
                          int32_t row_slot, int32_t idle_slot, int32_t line_slot, int32_t* hw, int32_t* vw);
int32_t Build_kinetics_shifts(Controller_object* o, Scan_cursor vc, uint16_t pattern, uint16_t exposure_word);
// Spectra kinetics over the first band: VS_SETUP, then frames of the rows
// before the window (mode 1; none otherwise) and the window's rows, each
// part a Build_shift_run behind VT_DUMMY, with the exposure word between
// frames (looped above two frames); the closing word last when not 0.
int32_t Build_spectra_kinetics_shifts(Controller_object* o, Scan_cursor vc, const Superroi_node* first, int32_t mode,
                                      uint16_t pattern, uint16_t exposure_word, uint16_t closing_word = 0);
// A pattern word, then n shifts.
int32_t Build_shift_run(Controller_object* o, Scan_cursor vc, uint16_t word, uint16_t pattern, int32_t n);
// frames - 1 times: the row shifts and the exposure word.
int32_t Build_Kupfel_frame(Controller_object* o, Scan_cursor vc, int32_t rows, int32_t frames, uint16_t pattern,
                           uint16_t exposure_word);
// Nothing unless rows > 0, accumulations > 0 and frames >= 2.
int32_t Build_Kupfel_scan(Controller_object* o, Scan_cursor vc, int32_t rows, int32_t accumulations, int32_t frames,
                          uint16_t pattern, uint16_t exposure_word, uint16_t return_pattern = kVsReturn);
int32_t Check_custom_ft_readout(Controller_object* o);
int32_t Build_cont_clean_scan(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
int32_t Build_clean_scan(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);

// The page of the current scan kind: the manual file when switched on, else
// the family's builder (readout) or clean builder, the generic clean builder
// for types without one. Null buffers count.
int32_t Build_scan_page(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);

// ---- Readout-time estimate --------------------------------------------------------------
double Get_intrapixel_time(Controller_object* o, bool horizontal, uint16_t value);
double Get_scan_word_time(Controller_object* o, bool horizontal, uint16_t word);
void Build_intrapixel_times(Controller_object* o, const void* record);
// The time of the line program at *position (us); the position moves past its
// EOL. -1 when the program ends before an EOL.
double Compute_line_time(Controller_object* o, const uint16_t* h, int32_t hn, int32_t* position);
// The page time in ms; -1 without a vertical program or for a malformed page.
double Compute_scan_page_time(Controller_object* o, const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn);
double Get_chip_overhead_time(Controller_object* o);
// The readout page timed; 0 when it cannot be built or is too large.
int32_t Compute_readout_time(Controller_object* o);

// ---- Listings, read-back and manual pages ------------------------------------------------
const char* Scan_report_name(int32_t kind, bool read_back);
// Appends the word's mnemonic (the family's printer, else the generic
// words); a word nobody knows gets " **UNHANDLED**". flags: [0] a blank line
// before, [1] one after, [2] the next word is a loop count; *line_number is
// the H_EN numbering a listing carries.
void Print_scan_word(Controller_object* o, bool horizontal, uint16_t word, char* line, int32_t size,
                     int32_t flags[3] = nullptr, int32_t* line_number = nullptr);
void Dump_scan_page(Controller_object* o, int32_t read_back, const uint16_t* h, int32_t hn, const uint16_t* v,
                    int32_t vn);
int32_t Read_scan_page(Controller_object* o, uint16_t* h, int32_t hn, uint16_t* v, int32_t vn);
// Failure flags of the checks: 1 vertical loops unbalanced, 2 horizontal, 4
// H_EN and EOL counts differ, 8 no EOF.
bool Check_manual_scan_programs(const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn, int32_t* flags);
// 1 when the hand-written page of the current kind was loaded (its counts
// returned; words stored only through given buffers, never more than the
// given counts when buffers are given).
int32_t Load_manual_scan_page(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn);
