#pragma once
// Helpers the scan-page builders share between their files.
#include <functional>

#include "scan/scan_page.h"

namespace scan_page {

// Types whose lines carry IDLE words (lead-in count, tail by ADC rate).
bool Idle_tail_type(const Controller_object* o);
// n words of the pattern: plain up to 3 (or always without loops), else one
// hardware loop.
int32_t Repeat(Scan_cursor c, int32_t n, uint16_t pattern, bool loops);
// The private lead-in count of IDLE words on the idle types.
int32_t Idle_words(Controller_object* o, Scan_cursor c);
// Active columns and both column dummy counts.
int32_t Line_length(const Controller_object* o);
// The vertical shift selector of a shift kind (1 image, 2 storage, 3 both).
uint16_t Shift_pattern(int32_t kind);
// PBC usage on with the given scheme.
bool Pbc_scheme(Controller_object* o, int32_t scheme);

// The EM port's extra rows (readout mode 5, not with the PBC line scheme).
bool Em_extra_rows(Controller_object* o);

// A horizontal line program; answers its words.
using Line_builder = std::function<int32_t(Scan_cursor)>;
// count row groups of b shifts, each with H_EN and a line program: one
// vertical loop over one line program when b + 4 < 4 x count, else row by
// row (shifts looped when the family allows it).
void Build_row_lines(Controller_object* o, Scan_cursor hc, Scan_cursor vc, int32_t count, int32_t b, uint16_t shift,
                     const Line_builder& line, int32_t* hw, int32_t* vw);

// The kinetics pieces keep their vertical word count and the position after
// them.
void Keep_kinetics_end(Controller_object* o, Scan_cursor vc, int32_t words);

// Cursor of a page buffer: null buffer -> counting pass.
struct Page_cursor {
  uint16_t* next;
  Scan_cursor get() { return next != nullptr ? &next : nullptr; }
};

}  // namespace scan_page
