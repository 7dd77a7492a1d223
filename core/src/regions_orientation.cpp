// Orientation of readout regions: the host sees the sensor mirrored and/or
// with its axes swapped as the orientation word says; regions are kept in
// sensor orientation and turned back when the host reads them.
#include "core/regions.h"

namespace {

using O = Controller_object;

// Parameter whose non-zero value toggles the row mirror.
constexpr int32_t kParamRowMirrorToggle = 223;

struct Rect {
  int32_t xs, ys, xe, ye;
};

Rect Load(const int32_t* r) { return Rect{r[0], r[1], r[2], r[3]}; }
void Store(const Rect& r, int32_t* out) {
  out[0] = r.xs;
  out[1] = r.ys;
  out[2] = r.xe;
  out[3] = r.ye;
}

}  // namespace

int32_t Effective_orientation(O* o) {
  int32_t code = o->orientation & 7;
  if (slot_installed(o, kGetLongParam)) {
    int32_t value = 0;
    if (call_slot<int32_t>(o, kGetLongParam, kParamRowMirrorToggle, &value) != 0 && value != 0) code ^= 2;
  }
  return code;
}

void Rect_to_sensor(O* o, const int32_t* in, int32_t* out) {
  const Rect r = Load(in);
  const int32_t w = o->sensor_columns, h = o->sensor_rows;
  Rect s = r;
  switch (Effective_orientation(o)) {
    case 1: s = {w + 1 - r.xe, r.ys, w + 1 - r.xs, r.ye}; break;
    case 2: s = {r.xs, h + 1 - r.ye, r.xe, h + 1 - r.ys}; break;
    case 3: s = {w + 1 - r.xe, h + 1 - r.ye, w + 1 - r.xs, h + 1 - r.ys}; break;
    case 4: s = {r.ys, h + 1 - r.xe, r.ye, h + 1 - r.xs}; break;
    case 5: s = {r.ys, r.xs, r.ye, r.xe}; break;
    case 6: s = {w + 1 - r.ye, h + 1 - r.xe, w + 1 - r.ys, h + 1 - r.xs}; break;
    case 7: s = {w + 1 - r.ye, r.xs, w + 1 - r.ys, r.xe}; break;
    default: break;
  }
  Store(s, out);
}

void Rect_to_host(O* o, const int32_t* in, int32_t* out) {
  const Rect s = Load(in);
  const int32_t w = o->sensor_columns, h = o->sensor_rows;
  Rect r = s;
  switch (Effective_orientation(o)) {
    case 1: r = {w + 1 - s.xe, s.ys, w + 1 - s.xs, s.ye}; break;
    case 2: r = {s.xs, h + 1 - s.ye, s.xe, h + 1 - s.ys}; break;
    case 3: r = {w + 1 - s.xe, h + 1 - s.ye, w + 1 - s.xs, h + 1 - s.ys}; break;
    // The inverses of 4 and 7 take each other's form; 6 swaps the sizes.
    case 4: r = {h + 1 - s.ye, s.xs, h + 1 - s.ys, s.xe}; break;
    case 5: r = {s.ys, s.xs, s.ye, s.xe}; break;
    case 6: r = {h + 1 - s.ye, w + 1 - s.xe, h + 1 - s.ys, w + 1 - s.xs}; break;
    case 7: r = {s.ys, w + 1 - s.xe, s.ye, w + 1 - s.xs}; break;
    default: break;
  }
  Store(r, out);
}

// ---- Orientation bits --------------------------------------------------------------
int32_t Get_orientation_bit1(const O* o) { return (o->orientation & 0x1) ? 1 : 0; }
int32_t Get_orientation_bit2(const O* o) { return (o->orientation & 0x2) ? 1 : 0; }
int32_t Get_orientation_bit4(const O* o) { return (o->orientation & 0x4) ? 1 : 0; }

int32_t Set_orientation_bit2(O* o, int32_t on) {
  if (on != 0)
    o->orientation |= 0x2;
  else
    o->orientation &= ~0x2;
  return 1;
}

namespace {
// The word after data_mode_flag follows bits 0x4 and 0x1: 0 while either is
// set, 1 when both are clear.
int32_t Set_orientation_bit_kept(O* o, int32_t bit, int32_t on) {
  if (on != 0)
    o->orientation |= bit;
  else
    o->orientation &= ~bit;
  o->param126 = (o->orientation & 0x5) != 0 ? 0 : 1;
  return 1;
}
}  // namespace

int32_t Set_orientation_swap(O* o, int32_t on) { return Set_orientation_bit_kept(o, 0x4, on); }
int32_t Set_orientation_mirror_x(O* o, int32_t on) { return Set_orientation_bit_kept(o, 0x1, on); }
