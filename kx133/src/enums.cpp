// The KX133 family's enumerations (slot 22 of type 10): item `index` of an
// enumerated parameter, 0 first; an index past the list answers 0.
#include <vector>

#include "core/manager.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_params.h"
#include "kx133/kx133_program.h"
#include "kx133/kx133_registers.h"
#include "params_internal.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

bool Pick(const std::vector<int32_t>& items, int32_t index, int32_t* out) {
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return false;
  *out = items[static_cast<size_t>(index)];
  return true;
}

}  // namespace

bool Special_analog_mode_KX133(Controller_object* o) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  return h.special_mode == 1 && h.analog_board_mode == 1;
}

std::vector<int32_t> Output_port_items_KX133(Controller_object* o) {
  KX133_private_block* p = KX133_private(o);
  const bool option_bit1 = (p->params.head_option_bits & 0x2) != 0 && o->controller_type != kTypeKX133_5MHz;
  if (option_bit1 || o->sensorMode == 8) {
    if (p->preamp_model == 583 && o->sensorMode == 8) return {30, 29};
    return {1, 23, 24, 25};
  }
  if (o->sensorMode == 3) {
    if (Special_analog_mode_KX133(o)) return {21, 22};
    return {20, 21, 22};
  }
  if (Special_analog_mode_KX133(o)) return {26};
  return {1, 3, 26};
}

std::vector<int32_t> Gain_path_items_KX133(Controller_object* o) {
  const KX133_params_fields& q = KX133_private(o)->params;
  const int32_t path = q.path_2mhz;
  if (q.amp_available[0] != 0 && path == 1) return {1, 2, 3, 4};
  std::vector<int32_t> items{path < 2 ? q.gain_path : 1};
  for (int32_t v = 2; v <= path && v <= 4; ++v) items.push_back(v);
  return items;
}

std::vector<int32_t> Kinetics_items_KX133(Controller_object* o) {
  std::vector<int32_t> items;
  for (const Loop_factor_record& r : Kinetics_loop_factors_KX133(o)) items.push_back(r.block);
  return items;
}

std::vector<int32_t> Enum_items_KX133(Controller_object* o, int32_t code, bool* known) {
  KX133_private_block* p = KX133_private(o);
  const KX133_params_fields& q = p->params;
  *known = true;
  switch (code) {
    case 24:
      if (q.amp_available[0] != 0) return {1, 2, 4, 0};
      if (o->param24_30[0] == 1 || o->param24_30[0] == 2 || o->param24_30[0] == 4) return {o->param24_30[0]};
      return {};
    case 48:
    case 66: return {0, 1};
    case 85: {
      std::vector<int32_t> items;
      const int32_t n = Selection_count_KX133(o);
      for (int32_t i = 0; i < n; ++i) {
        int32_t s = 0;
        if (Selection_item_KX133(o, i, &s)) items.push_back(s);
      }
      return items;
    }
    case 86: return {1, 4, 2, 3, 5, 6};
    case 93: return {o->adc_resolution};
    case 94:
      // The speed option is probed before its first use.
      if (p->speed_option == -1) call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, int32_t{1});
      if (p->speed_option_enabled != 0) return {1, 9};
      return Gain_path_items_KX133(o);
    case 95: {
      std::vector<int32_t> items;
      if (o->speed_word_b != 0) items.push_back(o->speed_word_b);
      if (o->speed_word_a != 0) items.push_back(o->speed_word_a);
      return items;
    }
    case 96: {
      std::vector<int32_t> items;
      if (o->speed_word_b != 0) items.push_back(9);
      if (o->speed_word_a != 0) items.push_back(8);
      return items;
    }
    case 99:
      return {11, 15, 20, Get_os_platform() == 2 ? 22 : 2, 22};
    case 106:
      if (Is_parameter_user_owned_KX133(o, 106) == 1) return {p->shutter_control};
      return {2, 3};
    case 107: return {1, 2, 3};
    case 122: return Output_port_items_KX133(o);
    case 125: return {0, 2, 3, 1};
    case 169: return {2, 3};
    case 170: return {1, 2, 3};
    case 171: return {1, 2, 3, 4, 5, 6, 7, 8, 9};
    case 217:
      if (p->preamp_model == 583 && o->sensorMode == 8) return {1, 2};
      return {0, 2, 1};
    case 219:
    case 247: return {1, 2};
    case 220: return Gain_path_items_KX133(o);
    case 221: return {1, 2, 4, 8, 16, 32};
    case 224: case 225: case 226: case 227: case 229: return {1, 2};
    case 228: return {2, 1};
    case 255: return Kinetics_items_KX133(o);
    case 277: return {0, 1, 2};
    case 283:
      if (q.analog_board_word == 1) return {1, 2, 1001, 1007, 1006, 1008};
      return {1, 2, 1001};
    case 312: return {4, 6, 8, 10, 11, 12};
    case 326: return {0, 1, 2, 3};
    default: *known = false; return {};
  }
}

int32_t Get_enum_list_KX133(Controller_object* o, int32_t code, int32_t index, int32_t* out) {
  if (out == nullptr) return 0;
  bool known = false;
  const std::vector<int32_t> items = Enum_items_KX133(o, code, &known);
  return known && Pick(items, index, out) ? 1 : 0;
}

int32_t Get_enum_item_KX133(Controller_object* o, int32_t code, int32_t index, int32_t* out) {
  return Get_enum_list_KX133(o, code, index, out);
}
