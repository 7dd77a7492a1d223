// Codes 21 and 22 (custom counters), 20823 and 20824 (indirect parameter
// access, shared with the older controllers' dispatcher) and 1000/1001
// (sensor type).
#include "diag/diag_counters.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/controller_object.h"
#include "core/generic.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

int32_t& Cell(O* o, int32_t parameter) { return o->Diag_argument_cells[parameter - 181]; }
bool Is_cell(int32_t parameter) { return parameter >= 181 && parameter <= 185; }

// Register 10's bits as the nine counter flags: 0x01..0x08 enable counters
// 1 to 4, 0x10..0x80 make them 16-bit, 0x4000 the counter option.
void Copy_counter_flags(Camera_private_block* p, uint32_t reg10) {
  for (int i = 0; i < 4; ++i) {
    p->counter_enable[i] = (reg10 >> i) & 1u;
    p->counter_16bit[i] = (reg10 >> (4 + i)) & 1u;
  }
  p->counter_option = (reg10 & 0x4000u) != 0 ? 1 : 0;
}

// One field of a description, by its number 1 to 8; false for another number.
bool Info_field(const Parameter_info& info, int32_t field, int32_t* out) {
  switch (field) {
    case 1: *out = info.count; return true;
    case 2: *out = info.value_type; return true;
    case 3: *out = Clamp_to_int32(info.minimum); return true;
    case 4: *out = Clamp_to_int32(info.maximum); return true;
    case 5: *out = Clamp_to_int32(info.default_value); return true;
    case 6: *out = Clamp_to_int32(info.current); return true;
    case 7: *out = Clamp_to_int32(info.increment); return true;
    case 8: *out = info.access; return true;
    default: return false;
  }
}

}  // namespace

// ---- Codes 21 and 22 --------------------------------------------------------------------

int32_t Set_diag_counters(O* o, int32_t parameter, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr || !Is_cell(parameter)) return 1;
  Camera_private_block* p = private_block(o);
  Physical_port* port = Head_port(o);
  if (d->code == kDiagCounterValues) {
    Cell(o, parameter) = parameter == 181 ? Clear_register_12(port) : value;
    return 1;
  }
  switch (parameter) {
    case 181:
      Cell(o, 181) = value;
      Write_register_10(value, port);
      break;
    case 182: {
      const int32_t reg10 = Read_register_10(port);
      Cell(o, 182) = reg10;
      Copy_counter_flags(p, static_cast<uint32_t>(reg10));
      break;
    }
    case 183:
      p->counter_register78 = static_cast<int16_t>(value);
      Write_register_78(value, port);
      break;
    case 184: Cell(o, 184) = value; break;
    case 185: {
      // A pulse of the control bits, the other bits as read.
      const uint32_t reg10 = static_cast<uint32_t>(Read_register_10(port));
      Write_register_10(static_cast<int32_t>(reg10 | kCounterPulseBits), port);
      Write_register_10(static_cast<int32_t>(reg10 & ~kCounterPulseBits), port);
      break;
    }
    default: break;
  }
  return 1;
}

int32_t Get_diag_counters(O* o, int32_t parameter, int32_t* value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr || value == nullptr || !Is_cell(parameter)) return 1;
  if (d->code == kDiagCounterValues) {
    if (parameter != 181) return Get_diag_arguments(o, parameter, value);
    int32_t c[4] = {-1, -1, -1, -1};
    Read_counter_registers(o, &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; ++i) Cell(o, 182 + i) = c[i];
    return 1;
  }
  if (parameter == 182) {
    *value = Read_register_10(Head_port(o));
  } else if (parameter == 183) {
    *value = Read_register_78(Head_port(o));
  } else {
    *value = Cell(o, parameter);
  }
  return 1;
}

// ---- Codes 20823 and 20824 ---------------------------------------------------------------

int32_t Clamp_to_int32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t Set_diag_long_param(O* o, int32_t parameter, int32_t value) {
  if (!Is_cell(parameter)) return 1;
  Cell(o, parameter) = value;
  if (parameter != 182) return 1;
  const int32_t target = Cell(o, 181);
  Cell(o, 183) = target == 182 ? 0 : call_slot<int32_t>(o, kSetLongParam, target, value);
  return 1;
}

int32_t Get_diag_long_param(O* o, int32_t parameter, int32_t* value) {
  if (!Is_cell(parameter) || value == nullptr) return 1;
  if (parameter == 184) {
    const int32_t target = Cell(o, 181);
    if (target == 184) {
      Cell(o, 185) = 0;
    } else {
      int32_t read = Cell(o, 184);
      const int32_t result = call_slot<int32_t>(o, kGetLongParam, target, &read);
      Cell(o, 184) = read;
      Cell(o, 185) = result;
    }
  }
  *value = Cell(o, parameter);
  return 1;
}

int32_t Set_diag_param_info(O* o, int32_t parameter, int32_t value) {
  if (!Is_cell(parameter)) return 1;
  if (parameter != 183) {
    Cell(o, parameter) = value;
    return 1;
  }
  Parameter_info info{};
  Cell(o, 183) = call_slot<int32_t>(o, kIsAvail, Cell(o, 181), &info);
  int32_t field = 0;
  if (Info_field(info, Cell(o, 182), &field)) Cell(o, 184) = field;
  return 1;
}

int32_t Get_diag_param_info(O* o, int32_t parameter, int32_t* value) {
  if (Is_cell(parameter) && value != nullptr) *value = Cell(o, parameter);
  return 1;
}

int32_t Set_diag_param_access(O* o, int32_t code, int32_t parameter, int32_t value) {
  if (code == kDiagLongParam) return Set_diag_long_param(o, parameter, value);
  if (code == kDiagParamInfo) return Set_diag_param_info(o, parameter, value);
  return 1;
}

int32_t Get_diag_param_access(O* o, int32_t code, int32_t parameter, int32_t* value) {
  if (code == kDiagLongParam) return Get_diag_long_param(o, parameter, value);
  if (code == kDiagParamInfo) return Get_diag_param_info(o, parameter, value);
  return 1;
}

// ---- Codes 1000 and 1001 -----------------------------------------------------------------

int32_t Set_diag_sensor_select(O* o, int32_t parameter, int32_t value) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || d->code != kDiagSensorSelect || !Is_cell(parameter)) return 1;
  Cell(o, parameter) = value;
  if (parameter == 181 && value == 1) Cell(o, 182) = o->sensor_type;
  if (parameter == 185 && Cell(o, 181) == 1) {
    if (call_slot<int32_t>(o, kSet_sensor_type, value) != 0) {
      Cell(o, 185) = 0;
      Cell(o, 182) = o->sensor_type;
    } else {
      Cell(o, 185) = kDiagErrorSensorRefused;
    }
  }
  return 1;
}

int32_t Get_diag_sensor_select(O* o, int32_t parameter, int32_t* value) {
  return Get_diag_arguments(o, parameter, value);
}
