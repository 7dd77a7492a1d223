// The diagnostic parameters 180 to 185 of the newer camera heads: parameter
// 180 selects a code, 181 to 185 go to the handlers of the code table.
#include <algorithm>

#include "core/controller_object.h"
#include "diag/diag_counters.h"
#include "diag/diag_heads.h"
#include "diag/log_flags.h"
#include "diag/nvram_tools.h"
#include "diag/register_config.h"
#include "diag/timing_logs.h"
#include "diag/diag_intrapixel.h"
#include "diag/readout_options.h"
#include "diag/diag_reports.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

constexpr int32_t kReportsFirst = kDiagReportsFirst;
constexpr int32_t kReportsLast = kDiagReportsLast;
constexpr int32_t kReinitCamera = 30912;
constexpr int32_t kPipelineRows = 8;
constexpr int32_t kPipelineRowsPreset = 10;

// A family's own codes reach its handler only on an object of its type: the
// handlers read their family's records. Without a handler the answer is
// `other` (and nothing is written).
int32_t Set_diag_family_or(O* o, int32_t code, int32_t value, int32_t other) {
  const Head_family_row* row = Head_family_of(o);
  const Diag_block* d = Get_diag_block(o);
  if (row == nullptr || d == nullptr) return other;
  for (const Head_diag_codes& c : row->diag_codes)
    if (c.set != nullptr && d->code >= c.first && d->code <= c.last) return c.set(o, code, value);
  return other;
}

int32_t Get_diag_family_or(O* o, int32_t code, int32_t* value, int32_t other) {
  const Head_family_row* row = Head_family_of(o);
  const Diag_block* d = Get_diag_block(o);
  if (row == nullptr || d == nullptr) return other;
  for (const Head_diag_codes& c : row->diag_codes)
    if (c.get != nullptr && d->code >= c.first && d->code <= c.last) return c.get(o, code, value);
  return other;
}

int32_t Set_diag_family(O* o, int32_t code, int32_t value) { return Set_diag_family_or(o, code, value, 1); }
int32_t Get_diag_family(O* o, int32_t code, int32_t* value) { return Get_diag_family_or(o, code, value, 1); }
// The intensified head's codes (301, 350-353) answer 0 on any other object.
int32_t Set_diag_intensified(O* o, int32_t code, int32_t value) { return Set_diag_family_or(o, code, value, 0); }
int32_t Get_diag_intensified(O* o, int32_t code, int32_t* value) { return Get_diag_family_or(o, code, value, 0); }

// The indirect access takes the code: the older controllers' dispatcher
// keeps its code elsewhere.
int32_t Set_diag_param_access_row(O* o, int32_t code, int32_t value) {
  return Set_diag_param_access(o, Get_diag_block(o)->code, code, value);
}
int32_t Get_diag_param_access_row(O* o, int32_t code, int32_t* value) {
  return Get_diag_param_access(o, Get_diag_block(o)->code, code, value);
}

// The code table; the tools of the other codes add their rows here.
const Diag_code_row kCodes[] = {
    {1, 1, Set_diag_nvram_tools, Get_diag_nvram_tools},
    {kDiagMarkerCode, kDiagMarkerCode, Set_diag_log_marker, nullptr},
    {10, 10, Set_diag_hw_config, Get_diag_hw_config},
    {31, 34, Set_diag_log_flags, Get_diag_log_flags},
    {36, 39, Set_diag_log_flags, Get_diag_log_flags},
    {50, 52, Set_diag_nvram_tools, Get_diag_nvram_tools},
    {80, 80, Set_diag_dac_time_log, Get_diag_dac_time_log},
    {2000, 2002, Set_diag_register_access, Get_diag_register_access},
    {kDiagIntrapixelCode, kDiagIntrapixelCode, Set_diag_intrapixel, Get_diag_intrapixel},
    {70, 70, Set_diag_option_flag, Get_diag_option_flag},
    {301, 301, Set_diag_intensified, Get_diag_intensified},
    {350, 353, Set_diag_intensified, Get_diag_intensified},
    {400, 441, Set_diag_family, Get_diag_family},
    {21330, 21330, Set_diag_spr_number, Get_diag_spr_number},
    {kDiagReadoutFirst, kDiagReadoutLast, Set_diag_readout_options, Get_diag_readout_options},
    {kDiagCounterControl, kDiagCounterValues, Set_diag_counters, Get_diag_counters},
    {kDiagSensorCells, kDiagSensorSelect, Set_diag_sensor_select, Get_diag_sensor_select},
    {kDiagLongParam, kDiagParamInfo, Set_diag_param_access_row, Get_diag_param_access_row},
    {kDiagReportsFirst, kDiagReportsLast, Set_diag_reports, Get_diag_reports},
};

int32_t* Cell(O* o, int32_t code) {
  return code >= 181 && code <= 185 ? &o->Diag_argument_cells[code - 181] : nullptr;
}

}  // namespace

const Diag_code_row* Find_diag_code(int32_t code) {
  for (const Diag_code_row& r : kCodes)
    if (code >= r.first && code <= r.last) return &r;
  return nullptr;
}

int32_t Set_diag_parameter(O* o, int32_t code, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 1;
  if (code == 180) {
    d->code = value;
    if (value > kReportsLast) return Set_diag_reinit(o, code, value);
    if (value < kReportsFirst) {
      Reset_diag_cells(o, value);
      return 1;
    }
  } else if (code < 181 || code > 185) {
    return 1;
  }
  // The bounds are compared unsigned here: a negative code counts as above
  // 30910 and leaves 181 to 185 inert.
  if (code != 180 && static_cast<uint32_t>(d->code) > static_cast<uint32_t>(kReportsLast)) return 1;
  const Diag_code_row* r = Find_diag_code(d->code);
  return r != nullptr && r->set != nullptr ? r->set(o, code, value) : 1;
}

int32_t Get_diag_parameter(O* o, int32_t code, int32_t* value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr || value == nullptr) return 1;
  if (code == 180) {
    if (*value > kReportsLast) return Get_diag_reinit(o, code, value);
    if (*value >= kReportsFirst) {
      if (const Diag_code_row* r = Find_diag_code(*value); r != nullptr && r->get != nullptr) r->get(o, code, value);
    }
    *value = d->code;
    return 1;
  }
  if (code < 181 || code > 185) return 1;
  if (static_cast<uint32_t>(d->code) > static_cast<uint32_t>(kReportsLast)) return 1;
  const Diag_code_row* r = Find_diag_code(d->code);
  return r != nullptr && r->get != nullptr ? r->get(o, code, value) : 1;
}

void Reset_diag_cells(O* o, int32_t code) {
  if (code >= kReportsFirst || code == kDiagMarkerCode) return;
  std::fill(o->Diag_argument_cells, o->Diag_argument_cells + kDiagCellCount, 0);
  if (code == kPipelineRows) o->Diag_argument_cells[1] = kPipelineRowsPreset;
}

void Store_diag_arguments(O* o, int32_t code, int32_t value) {
  if (int32_t* c = Cell(o, code)) *c = value;
}

int32_t Get_diag_arguments(O* o, int32_t code, int32_t* value) {
  if (const int32_t* c = Cell(o, code); c != nullptr && value != nullptr) *value = *c;
  return 1;
}

// ---- Code 70: the family option flag ----------------------------------------------------

int32_t Set_diag_option_flag(O* o, int32_t code, int32_t value) {
  Camera_private_block* p = private_block(o);
  Store_diag_arguments(o, code, value);
  if (code == 181 && value == -1) o->Diag_argument_cells[1] = p->family_option;
  if (code == 182 && o->Diag_argument_cells[0] == -1) p->family_option = value != 0 ? 1 : 0;
  return 1;
}

int32_t Get_diag_option_flag(O* o, int32_t code, int32_t* value) { return Get_diag_arguments(o, code, value); }

// ---- Code 21330: the SPR number ------------------------------------------------------------

int32_t Set_diag_spr_number(O* o, int32_t code, int32_t value) {
  Store_diag_arguments(o, code, value);
  if (code == 181) {
    private_block(o)->spr_number = value;
    Apply_spr_option(o);
  }
  return 1;
}

int32_t Get_diag_spr_number(O* o, int32_t code, int32_t* value) { return Get_diag_arguments(o, code, value); }

void Apply_spr_option(O* o) {
  Camera_private_block* p = private_block(o);
  if (p == nullptr) return;
  constexpr int32_t kDaskuType = 28, kDaskuChip = 135;
  if (p->spr_number == kSprDaskuOption9 && o->controller_type == kDaskuType && o->sensor_type == kDaskuChip)
    p->option_mask |= kOptionMaskBit9;
}

// ---- Codes above 30910: act when selected ------------------------------------------------------

int32_t Set_diag_reinit(O* o, int32_t code, int32_t value) {
  if (code == 180 && value == kReinitCamera) {
    Write_reset_register(1, 0, Head_port(o));
    Mark_all_updates_by_type(o);
  }
  return 1;
}

int32_t Get_diag_reinit(O* o, int32_t code, int32_t* value) { return Get_diag_arguments(o, code, value); }
