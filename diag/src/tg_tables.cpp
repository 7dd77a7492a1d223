// Diagnostic code 52: the sub-functions of parameter 181 over the
// timing-generator board memory of the intensified head, the fill of area
// 371 (184) and the dump of an area (get of 185).
#include <cstdint>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/nvram_tools.h"
#include "diag/tg_tables.h"
#include "nvram_tools_common.h"
#include "yarvane/yarvane.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

// Routes the writes and reads of diagnostic code 52. Cell 181 is the state kept between calls: it
// holds the last sub-function or area number and decides what a later write of 182 or read of 185
// does. Negative values select sub-functions from a table, while 371 to 376 name an area to dump.
// Results travel through the cells or the value pointer, as both entry points return 0.
constexpr int32_t kDiagWordPrepare = -5;
constexpr int32_t kFirstArea = 371, kLastArea = 376;

// The family's automatic write-enable switch (on: every board write is
// wrapped in write enable and disable).
void Set_automatic_write_enable(O* o, uint8_t on) {
  if (Yarvane_ext_record* x = Yarvane_ext(o)) x->tg_write_enable = on;
}
bool Automatic_write_enable(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  // Without the family record the switch counts as on, so the manual enable and disable (-22 and
  // -23) do nothing.
  return x == nullptr || x->tg_write_enable != 0;
}

// Sub-functions with a result go to cell 185; board switches keep no result.
struct Tg_action {
  int32_t value;
  bool result;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  int32_t (*run)(O*);
};

// The clears do not follow the area numbers throughout: -91 to -95 stand for 372 to 376, but 371
// is -99.
const Tg_action kActions[] = {
    {-1, true, &Write_tg_calib_table},
    {-4, true, &Read_back_tg_calib_table},
    {-11, true, &Write_tg_option_calib_table},
    {-14, true, &Read_back_tg_option_calib_table},
    {-31, true, &Write_rfm_table},
    {-34, true, &Read_back_rfm_table},
    {-41, true, [](O* o) { return Load_em_constants(o, true, true); }},
    {-42, true, [](O* o) { return Load_em_constants(o, true, false); }},
    {-43, true, [](O* o) { return Load_em_constants(o, false, true); }},
    {-44, true, &Read_back_em_constants},
    {-49, true, &Erase_em_constants},
    {-2, false, [](O* o) { return Write_tg_gpm_marker_Yarvane(o, 0xCA1B); }},
    {-3, false, [](O* o) { return Write_tg_gpm_marker_Yarvane(o, 0); }},
    {-7, false, [](O* o) { return Write_tg_gpm_marker_Yarvane(o, 0xB1AC); }},
    {-8, false, [](O* o) { return Write_tg_gpm_marker_Yarvane(o, 0xEABC); }},
    {-9, false, [](O* o) { return Write_tg_gpm_marker_Yarvane(o, 0xD15C); }},
    {-6, false, [](O* o) { return Write_tg_diag_word_Yarvane(o, 0); }},
    {-20, false, [](O* o) { return Set_automatic_write_enable(o, 0), 0; }},
    {-21, false, [](O* o) { return Set_automatic_write_enable(o, 1), 0; }},
    {-22, false, [](O* o) { return Automatic_write_enable(o) ? 0 : Set_tg_write_enable_Yarvane(o, 1); }},
    {-23, false, [](O* o) { return Automatic_write_enable(o) ? 0 : Set_tg_write_enable_Yarvane(o, 0); }},
    {-90, false, [](O* o) { return Clear_tg_table_Yarvane(o, 0); }},
    {-99, false, [](O* o) { return Clear_tg_table_Yarvane(o, 371); }},
    {-91, false, [](O* o) { return Clear_tg_table_Yarvane(o, 372); }},
    {-92, false, [](O* o) { return Clear_tg_table_Yarvane(o, 373); }},
    {-93, false, [](O* o) { return Clear_tg_table_Yarvane(o, 374); }},
    {-94, false, [](O* o) { return Clear_tg_table_Yarvane(o, 375); }},
    {-95, false, [](O* o) { return Clear_tg_table_Yarvane(o, 376); }},
};

// A value without an entry, such as an area number or -5, runs nothing; its effect comes from
// being stored in cell 181.
void Run_sub_function(O* o, int32_t value) {
  for (const Tg_action& a : kActions) {
    if (a.value != value) continue;
    const int32_t r = a.run(o);
    // After a board switch, cell 185 still holds what it held before.
    if (a.result) Cell(o, 185) = r;
    return;
  }
}

}  // namespace

int32_t Set_diag_tg_tables(O* o, int32_t code, int32_t value) {
  switch (code) {
    case 181:
      Cell(o, 181) = value;
      Run_sub_function(o, value);
      break;
    case 182:
      Cell(o, 182) = value;
      // Needs a write of 181 = -5 beforehand. The cell keeps -5, so each further write of 182
      // sends another word until 181 changes. The low 16 bits are sent: 65537 goes out as 1.
      if (Cell(o, 181) == kDiagWordPrepare) Write_tg_diag_word_Yarvane(o, static_cast<uint16_t>(value));
      break;
    case 184:
      // Set ahead of the fill so that the cell names area 371; a following read of 185 then dumps
      // that area.
      Cell(o, 181) = kFirstArea;
      Cell(o, 184) = Write_nvram_fill_pattern(o, static_cast<uint8_t>(value));
      break;
    default:
      Store_diag_arguments(o, code, value);
      break;
  }
  return 0;
}

int32_t Get_diag_tg_tables(O* o, int32_t code, int32_t* value) {
  const int32_t area = Cell(o, 181);
  // After a sub-function cell 181 is negative, so a read of 185 takes the ordinary path instead of
  // making a dump.
  if (code == 185 && value != nullptr && area >= kFirstArea && area <= kLastArea) *value = Read_nvram_dump(o, kRbNvramTgFile);
  else Get_diag_arguments(o, code, value);
  return 0;
}
