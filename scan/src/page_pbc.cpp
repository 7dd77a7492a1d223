// Pixel bias correction (PBC) pieces of the scan pages: PBC pixels read in
// front of a line (scheme 1, in the pre-dummies), as a frame line of their
// own (scheme 2) or at the end of the line in the overscan (scheme 3).
#include <algorithm>

#include "heads/heads.h"
#include "page_internal.h"

using O = Controller_object;
using namespace scan_page;

namespace {

int32_t Count(O* o, int i) { return std::max(0, private_block(o)->pbc_counts[i]); }
int32_t Min_col_bin(O* o) { return std::max(1, Scan_settings(o)->pbc_min_col_bin); }

// NRML_PBC of the type (18 on type 29, as the pixel runs have it).
uint16_t Nrml_pbc(const O* o) { return o->controller_type == 29 ? 18 : kHzNrmlPbc; }

// The PBC pixels as plain words: PBC x NRML_PBC, END_PBC x NRML_E_PBC.
int32_t Plain_pbc(O* o, Scan_cursor c) {
  return Repeat(c, Count(o, 0), Nrml_pbc(o), false) + Repeat(c, Count(o, 1), kHzNrmlEPbc, false);
}

}  // namespace

int32_t Build_pbc_group_block(O* o, Scan_cursor c, bool tail) {
  const int32_t total = Count(o, 0) + Count(o, 1);
  const int32_t b = std::min(Min_col_bin(o), total);
  int32_t words = 0;
  if (b <= 1) {
    // A group of one pixel would shift two.
    words += Plain_pbc(o, c);
  } else {
    const int32_t r = total % b;
    if (r < 4)
      words += Repeat(c, r, Nrml_pbc(o), false);
    else
      words += Emit_horizontal_loop_mark(c, kHzBGrpPbc) + Emit_horizontal_loop_exec(c, kHzGrpPbc, r - 2) +
               Emit_scan_word(c, kHzEGrpPbc);
    const int32_t groups = total / b, end_groups = std::min(Count(o, 1), groups);
    words += Build_pixel_groups(c, groups - end_groups, b, kHzBGrpPbc, kHzGrpPbc, kHzEGrpPbc);
    words += Build_pixel_groups(c, end_groups, b, kHzBGrpPbc, kHzGrpPbc, kHzEGrpEPbc);
  }
  if (tail) words += Build_line_tail(o, c);
  return words;
}

int32_t Build_pbc_block(O* o, Scan_cursor c, int32_t count, bool tail) {
  const Scan_page_settings* s = Scan_settings(o);
  const int32_t b = Min_col_bin(o);
  int32_t words = Build_pixel_run(o, c, count, s->row_bin_in_lines != 0 ? b : 1, kHzSkip, true, false);
  if (b == 1 && Count(o, 0) == 1) {
    words += Plain_pbc(o, c);
    if (tail) words += Build_line_tail(o, c);
    return words;
  }
  return words + Build_pbc_group_block(o, c, tail);
}

int32_t Build_pbc_overscan_run(O* o, Scan_cursor c, int32_t length, bool tail) {
  const int32_t b = Min_col_bin(o);
  int32_t words = 0;
  if (Scan_settings(o)->pbc_usage != 0) {
    const int32_t pbc = Count(o, 0) * b, end = Count(o, 1) * b;
    words += Build_pixel_run(o, c, length - pbc - end, b, kHzSkip, true, false);
    words += Build_pixel_run(o, c, pbc, b, kHzNrmlPbc, true, false);
    words += Build_pixel_run(o, c, end, b, kHzNrmlEPbc, true, false);
  } else {
    // Without PBC the overscan pixels are skipped with the rest.
    words += Build_pixel_run(o, c, length, b, kHzSkip, true, false);
  }
  if (tail) words += Build_line_tail(o, c);
  return words;
}

int32_t Build_pbc_frame_line(O* o, Scan_cursor hc, int32_t* hw, Scan_cursor vc, int32_t* vw) {
  if (!Pbc_scheme(o, 2)) return 0;
  Scan_page_settings* s = Scan_settings(o);
  s->pbc_min_col_bin = std::max(1, s->pbc_min_col_bin);
  s->pbc_min_row_bin = std::max(1, s->pbc_min_row_bin);
  const int32_t v = Emit_h_en(o, vc);
  const int32_t h = Idle_words(o, hc) + Build_pbc_block(o, hc, Line_length(o) + Count(o, 2), true);
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
  return 1;
}
