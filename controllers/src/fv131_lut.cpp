// The FV131's output look-up table: its curve kinds on the shared engine,
// the table from the private block's settings, and the setting slots.
#include <algorithm>
#include <cmath>

#include "controllers/fv131.h"
#include "fv131_fields.h"
#include "controllers/lut_curve.h"
#include "controllers/register_controller.h"
#include "core/errors.h"

namespace {

using O = Controller_object;

constexpr int32_t kMsgIllegalScalingType = 285;

// The curves are computed in single precision and truncated toward zero; a
// value above the high level's byte (the inverse logarithm's first entry
// reaches high + 1) stays at 255.
int32_t Out(float v) { return std::clamp(static_cast<int32_t>(v), 0, 255); }

float Width(const Lut_range& r) { return static_cast<float>(r.end - r.start + 1); }
float Levels(const Lut_range& r) { return static_cast<float>(r.high - r.low + 1); }
float Offset(const Lut_range& r, int32_t f) { return static_cast<float>(f - r.start); }

int32_t Linear(const Lut_range& r, const float*, int32_t f) {
  const float h = Width(r);
  const float slope = h <= 0.1f ? 0.0f : static_cast<float>(r.high - r.low) / h;
  return Out(static_cast<float>(r.low) + slope * Offset(r, f));
}
int32_t Inverse_linear(const Lut_range& r, const float*, int32_t f) {
  const float slope = static_cast<float>(r.low - r.high) / Width(r);
  return Out(static_cast<float>(r.high) + slope * Offset(r, f));
}
float Log_share(const Lut_range& r, int32_t f) {
  const float h = Width(r);
  if (h < 0.1f) return 0.0f;
  return std::log(Offset(r, f) + 1.0f) * Levels(r) / std::log(h + 1.0f);
}
int32_t Logarithmic(const Lut_range& r, const float*, int32_t f) {
  return Out(static_cast<float>(r.low) + Log_share(r, f));
}
int32_t Inverse_logarithmic(const Lut_range& r, const float*, int32_t f) {
  return Out(static_cast<float>(r.low) + (Levels(r) - Log_share(r, f)));
}
int32_t Square_root(const Lut_range& r, const float*, int32_t f) {
  const float h = Width(r);
  const float slope = h <= 0.1f ? 0.0f : Levels(r) / std::sqrt(h);
  return Out(static_cast<float>(r.low) + std::sqrt(Offset(r, f)) * slope);
}
int32_t One(const Lut_range&, const float*, int32_t) { return 1; }
// Gamma over the input value itself (not its offset from the start).
void Prepare_gamma(const Lut_range& r, float* c) { c[0] = 256.0f / std::pow(32767.0f, r.parameter); }
int32_t Gamma(const Lut_range& r, const float* c, int32_t f) {
  return Out(std::min(255.0f, std::pow(static_cast<float>(f), r.parameter) * c[0]));
}
// Bit ranges: the offset from the start scaled down by 2^shift, 255 from
// the threshold on; they run to the table's end.
template <int Shift>
int32_t Bit_range(const Lut_range& r, const float*, int32_t f) {
  const int32_t offset = f - r.start;
  if (offset >= (256 << Shift)) return 255;
  return Out(static_cast<float>(offset) / static_cast<float>(1 << Shift));
}
bool Is_bit_range(int32_t kind) { return kind >= 11 && kind <= 17; }

using L = Lut_level;
const Lut_curve_row kCurves[] = {
    {1, L::Low, L::High, nullptr, &Linear},
    {2, L::High, L::Low, nullptr, &Inverse_linear},
    {3, L::Low, L::High, nullptr, &Logarithmic},
    {4, L::High, L::Low, nullptr, &Inverse_logarithmic},
    {7, L::Low, L::High, nullptr, &Square_root},
    {8, L::Zero, L::Zero, nullptr, &One},
    {9, L::Zero, L::One, nullptr, &One},
    {10, L::Low, L::Last, &Prepare_gamma, &Gamma},
    {11, L::Zero, L::Zero, nullptr, &Bit_range<1>},
    {12, L::Zero, L::Zero, nullptr, &Bit_range<2>},
    {13, L::Zero, L::Zero, nullptr, &Bit_range<3>},
    {14, L::Zero, L::Zero, nullptr, &Bit_range<4>},
    {15, L::Zero, L::Zero, nullptr, &Bit_range<5>},
    {16, L::Zero, L::Zero, nullptr, &Bit_range<6>},
    {17, L::Zero, L::Zero, nullptr, &Bit_range<7>},
};

// A setting in units of 8 input counts as a table index: the product taken
// as a 32-bit value without overflow; negative means 0, beyond the table
// its end.
int32_t Index_of(int32_t units) {
  const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(units) * 8u);
  return std::clamp(wrapped, 0, kFv131LutEntries);
}

struct Table_sink {
  uint8_t* table;
  int32_t next;
};
void Store(void* context, int32_t value) {
  auto* s = static_cast<Table_sink*>(context);
  s->table[s->next++] = static_cast<uint8_t>(value);
}

}  // namespace

void Lut_bounds_FV131(int32_t start, int32_t end, int32_t* s, int32_t* e) {
  if (s != nullptr) *s = Index_of(start);
  if (e != nullptr) *e = std::min(static_cast<int32_t>(static_cast<uint32_t>(end) * 8u), kFv131LutEntries);
}

void Compute_lut_FV131(const Fv131_private_block& p, uint8_t* table) {
  if (table == nullptr) return;
  int32_t s = 0, e = 0;
  Lut_bounds_FV131(p.lut_start, p.lut_end, &s, &e);
  if (Is_bit_range(p.scaling_type)) e = kFv131LutEntries;
  Table_sink sink{table, 0};
  // A kind without a curve: the low level throughout.
  if (!Walk_lut_curve(kCurves, sizeof kCurves / sizeof kCurves[0], p.scaling_type, s, e, p.lut_low, p.lut_high,
                      kFv131LutEntries - 1, kFv131LutEntries, &Store, &sink, static_cast<float>(p.gamma)))
    std::fill(table, table + kFv131LutEntries, p.lut_low);
}

using B = Fv131_private_block;
int32_t Set_lut_high_FV131(O* o, int32_t value) { return Store_field_FV131<&B::lut_high>(o, value); }
int32_t Get_lut_high_FV131(O* o) { return Load_field_FV131<&B::lut_high>(o); }
int32_t Set_lut_low_FV131(O* o, int32_t value) { return Store_field_FV131<&B::lut_low>(o, value); }
int32_t Get_lut_low_FV131(O* o) { return Load_field_FV131<&B::lut_low>(o); }
int32_t Set_lut_end_FV131(O* o, int32_t value) { return Store_field_FV131<&B::lut_end>(o, value); }
int32_t Get_lut_end_FV131(O* o) { return Load_field_FV131<&B::lut_end>(o); }
int32_t Set_lut_start_FV131(O* o, int32_t value) { return Store_field_FV131<&B::lut_start>(o, value); }
int32_t Get_lut_start_FV131(O* o) { return Load_field_FV131<&B::lut_start>(o); }

int32_t Set_scaling_type_FV131(O* o, int32_t kind) {
  if (kind < 0 || kind > 17 || kind == 5 || kind == 6) {
    Set_controller_error(o, kMsgIllegalScalingType);
    return 0;
  }
  Fv131_private(o)->scaling_type = kind;
  return 1;
}
int32_t Get_scaling_type_FV131(O* o) { return Fv131_private(o)->scaling_type; }
