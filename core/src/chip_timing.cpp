// The readout timing of a chip at a speed code, from its timing row of the
// bound chip database (see core/sensor.h), and the EM serial register of the
// EMCCD sensors.
#include "chipdb/wendel.h"
#include "core/manager.h"
#include "core/sensor.h"

namespace {

// Speed codes 0-5 share class 0; 6 to 10 are classes 1 to 5; 11 and above 6.
int Speed_class(int32_t speed) {
  if (speed <= 5) return 0;
  if (speed >= 11) return 6;
  return speed - 5;
}

constexpr int32_t kHalvingSpeed = 11;

}  // namespace

int32_t Get_chip_timing_values(int32_t chip, int32_t selector, int32_t speed, Chip_timing_values* out) {
  const Chip_database* db = Get_chip_database();
  if (out == nullptr || db == nullptr || db->get_cur_chip_timing_info == nullptr) return 0;
  const Chip_timing_record* t = nullptr;
  if (db->get_cur_chip_timing_info(chip, &t) == 0 || t == nullptr) return 0;
  const int16_t* pair = t->speed_pairs[Speed_class(speed)];
  const bool set_b = selector == 1;
  const int16_t* set = set_b ? t->set_b : t->set_a;
  const bool halved = (t->flags & 1u) != 0 && speed == kHalvingSpeed;
  Chip_timing_values v{};
  v.count_b = pair[0];
  v.count_d = pair[1];
  v.count_e = set[0];
  v.count_f = set[1];
  v.word_e = t->option & 0xFF;
  v.word_f = halved ? t->count / 2 : t->count;
  v.value = set_b ? t->time_b : t->time_a;
  v.time_step = v.value;
  v.time_step_max = 16.0 * v.value;
  v.extra_a = t->extra_time;
  v.extra_b = set_b ? t->time_a : t->time_b;
  v.doubled_y = halved ? 1 : 0;
  *out = v;
  return 1;
}

bool Get_chip_readout_length(int32_t chip, uint16_t* length, uint16_t* predummy) {
  uint16_t l = 0, p = 0;
  switch (chip) {
    case 135: case 144: case 156: case 158: case 159: l = 568, p = 12; break;
    case 136: case 157: case 176: l = 1088, p = 16; break;
    case 151: case 152: case 160: case 161: l = 1664, p = 16; break;
    default: return false;
  }
  if (length != nullptr) *length = l;
  if (predummy != nullptr) *predummy = p;
  return true;
}
