// The KX138 look-up table: the page settings, the computed and the caller's
// table loaded through registers 26 and 24, the read-back, the flag bits of
// register 26 and the two counters latched in register 28.
#include <cmath>

#include "controllers/kx138.h"
#include "controllers/lut_curve.h"
#include "core/errors.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

constexpr uint8_t kReg26Modes = 0x07;
constexpr uint8_t kReg26Bit0 = 0x01, kReg26Bit1 = 0x02, kReg26Bit2 = 0x04;
constexpr uint8_t kReg26Page = 0x08;
constexpr uint8_t kReg26Reset = 0x10, kReg26Write = 0x20;
constexpr uint8_t kReg26FreeRun = 0x40, kReg26Scaling = 0x80;
constexpr uint8_t kReg28Latch = 0x04, kReg28HighFirst = 0x02;
constexpr int32_t kMsgIllegalScaling = 285;
constexpr int32_t kMsgIllegalPage = 286;

// Zero-based index into the per-page arrays; callers of the page slots see 1 and 2.
int Page(O* o) { return (Kx138_private(o)->reg26_image & kReg26Page) != 0 ? 1 : 0; }

// Clears before it sets, so a bit in both masks ends up set. The register is marked pending, not
// written.
void Set_reg26_bits(O* o, uint8_t set, uint8_t clear) {
  uint8_t& r = Kx138_private(o)->reg26_image;
  r = static_cast<uint8_t>((r & ~clear) | set);
  Mark_hw(o, kKx138HwReg26);
}

// ---- Curves: D = E - S and the slopes in single precision, ln, exp and sqrt in double.
float Span(const Lut_range& r) { return static_cast<float>(r.end - r.start); }
// Number of output levels, both ends included: 16 to 241 gives 226.
float Levels(const Lut_range& r) { return static_cast<float>(r.high - r.low + 1); }
// Truncates, keeps the low 8 bits and then adds the low level, so 256 comes out as the low level
// itself.
int32_t Byte_plus_low(double v, const Lut_range& r) { return (static_cast<int32_t>(v) & 0xFF) + r.low; }

// Slope in c[0] and intercept in c[1], for a line through (start, low) and (end, high). With 0 to
// 65535 and 16 to 241, index 32768 gives about 128.5, stored as 128. A span of 0.1 or less has
// slope 0 and stays at low.
void Prepare_rising(const Lut_range& r, float* c) {
  const float d = Span(r);
  c[0] = d > 0.1f ? static_cast<float>(r.high - r.low) / d : 0.0f;
  c[1] = static_cast<float>(r.low) - static_cast<float>(r.start) * c[0];
}
// The same line mirrored, from high at start to low at end; an empty span stays at high.
void Prepare_falling(const Lut_range& r, float* c) {
  const float d = Span(r);
  c[0] = d > 0.1f ? static_cast<float>(r.low - r.high) / d : 0.0f;
  c[1] = static_cast<float>(r.high) - static_cast<float>(r.start) * c[0];
}
int32_t Linear(const Lut_range&, const float* c, int32_t i) {
  return static_cast<int32_t>(static_cast<float>(i) * c[0] + c[1]);
}
// Scales the logarithm so that ln(d + 1) at the end of the range maps to the full number of
// levels. The rising and falling curves share this factor.
void Prepare_log(const Lut_range& r, float* c) {
  const float d = Span(r);
  c[0] = d >= 0.1f ? static_cast<float>(Levels(r) / std::log(static_cast<double>(d) + 1.0)) : 0.0f;
}
int32_t Log_rising(const Lut_range& r, const float* c, int32_t i) {
  return Byte_plus_low(std::log(static_cast<double>(i - r.start + 1)) * c[0], r);
}
int32_t Log_falling(const Lut_range& r, const float* c, int32_t i) {
  return Byte_plus_low(Levels(r) - std::log(static_cast<double>(i - r.start + 1)) * c[0], r);
}
// e - 1 is what exp(x) - 1 reaches at x = 1, the end of the range, so the product there equals the
// number of levels.
void Prepare_exp(const Lut_range& r, float* c) { c[0] = static_cast<float>(Levels(r) / (std::exp(1.0) - 1.0)); }
int32_t Exponential(const Lut_range& r, const float* c, int32_t i) {
  const double x = static_cast<double>(i - r.start) / static_cast<double>(r.end - r.start);
  return Byte_plus_low((std::exp(x) - 1.0) * c[0], r);
}
// Needs no prepared coefficients. Halfway through the range t is 0.5, so 226 levels above 16 give
// 56.5, cut to 56, plus 16, which is 72.
int32_t Square(const Lut_range& r, const float*, int32_t i) {
  const float d = Span(r);
  const float t = d >= 0.1f ? static_cast<float>(i - r.start) / d : 0.0f;
  return Byte_plus_low(Levels(r) * t * t, r);
}
// Scales the root to reach the number of levels at the end; a quarter of the way in, the curve has
// already climbed about half of them.
void Prepare_root(const Lut_range& r, float* c) {
  const float d = Span(r);
  c[0] = d > 0.1f ? static_cast<float>(Levels(r) / std::sqrt(static_cast<double>(d))) : 0.0f;
}
int32_t Root(const Lut_range& r, const float* c, int32_t i) {
  return Byte_plus_low(std::sqrt(static_cast<double>(i - r.start)) * c[0], r);
}
// Constant value for kinds 8 and 9, which differ only in the second level of their rows.
int32_t Window(const Lut_range&, const float*, int32_t) { return 1; }

using L = Lut_level;
// Rows hold the kind, two levels, an optional preparation and the point function. The kinds must
// cover the range 1 to 9 that Set_scaling_type_KX138 accepts.
const Lut_curve_row kCurves[] = {
    {1, L::Low, L::High, &Prepare_rising, &Linear},   {2, L::High, L::Low, &Prepare_falling, &Linear},
    {3, L::Low, L::High, &Prepare_log, &Log_rising},  {4, L::High, L::Low, &Prepare_log, &Log_falling},
    {5, L::Low, L::High, &Prepare_exp, &Exponential}, {6, L::Low, L::High, nullptr, &Square},
    {7, L::Low, L::High, &Prepare_root, &Root},       {8, L::Zero, L::Zero, nullptr, &Window},
    {9, L::Zero, L::One, nullptr, &Window},
};

// Callback for Walk_lut_curve; the context is the controller that Load_lut_KX138 passes as last
// argument.
void Write_entry(void* context, int32_t value) { Write_register(static_cast<O*>(context), 24, value); }

// Register 28 with the latch bit set and then cleared.
void Latch_counters(O* o) {
  // The latch bit is pulsed on a copy, so the image of register 28 does not change.
  const uint8_t r = Kx138_private(o)->reg28_image;
  Write_register(o, 28, r | kReg28Latch);
  Write_register(o, 28, r & ~kReg28Latch);
}
int32_t Read_counter_bytes(O* o) {
  // Successive reads of one register deliver successive bytes. Separate initialisers fix the
  // order, which a single combined expression would not guarantee.
  const int32_t first = Read_register(o, 28) & 0xFF, second = Read_register(o, 28) & 0xFF;
  // Bytes 0x12 then 0x34 give 0x1234 with the order bit set and 0x3412 without it.
  if ((Kx138_private(o)->reg28_image & kReg28HighFirst) != 0) return first << 8 | second;
  return second << 8 | first;
}

}  // namespace

// ---- Page settings ---------------------------------------------------------------------
#define KX138_PAGE_SETTING(Name, field, narrow)                     \
  int32_t Set_##Name##_KX138(O* o, int32_t value) {                 \
    Kx138_private(o)->field[Page(o)] = narrow(value);               \
    Mark_hw(o, kKx138HwLut);                                        \
    return 1;                                                       \
  }                                                                 \
  int32_t Get_##Name##_KX138(O* o) { return Kx138_private(o)->field[Page(o)]; }
#define KX138_BYTE(v) static_cast<uint8_t>(v)
#define KX138_WORD(v) (v)
// Each setter acts on the page selected at that moment, so choose the page first. The two levels
// are cut to a byte (256 is stored as 0), while start and end are kept uncut.
KX138_PAGE_SETTING(lut_high, lut_high, KX138_BYTE)
KX138_PAGE_SETTING(lut_low, lut_low, KX138_BYTE)
KX138_PAGE_SETTING(lut_end, lut_end, KX138_WORD)
KX138_PAGE_SETTING(lut_start, lut_start, KX138_WORD)
#undef KX138_PAGE_SETTING
#undef KX138_BYTE
#undef KX138_WORD

int32_t Set_scaling_type_KX138(O* o, int32_t kind) {
  // An unknown kind is refused before the page changes, so the stored kind stays one that has a
  // row in kCurves.
  if (kind < 1 || kind > 9) {
    Set_controller_error(o, kMsgIllegalScaling);
    return 0;
  }
  Kx138_private(o)->scaling_type[Page(o)] = kind;
  Mark_hw(o, kKx138HwLut);
  return 1;
}
int32_t Get_scaling_type_KX138(O* o) { return Kx138_private(o)->scaling_type[Page(o)]; }

int32_t Set_lut_page_KX138(O* o, int32_t page) {
  if (page != 1 && page != 2) {
    Set_controller_error(o, kMsgIllegalPage);
    return 0;
  }
  // Marks register 26 pending, but not the table itself.
  Set_reg26_bits(o, page == 2 ? kReg26Page : 0, page == 2 ? 0 : kReg26Page);
  return 1;
}
int32_t Get_lut_page_KX138(O* o) { return Page(o) + 1; }

int32_t Set_lut_enable_KX138(O* o, int32_t value) {
  // Lut_in_use_KX138 reads this back through slot 235 and counts only the value 1 as enabled.
  o->slot234_word = value;
  return 1;
}
int32_t Get_lut_enable_KX138(O* o) { return o->slot234_word; }

// ---- Register-26 flags ------------------------------------------------------------------
int32_t Set_scaling_flag_KX138(O* o, int32_t on) {
  Set_reg26_bits(o, on != 0 ? kReg26Scaling : 0, on != 0 ? 0 : kReg26Scaling);
  return 1;
}
int32_t Get_scaling_flag_KX138(O* o) { return (Kx138_private(o)->reg26_image & kReg26Scaling) != 0 ? 1 : 0; }

// Changes the image without marking register 26; the bit goes out with the next write of that
// image. Start_run_KX138 and Stop_run_KX138 choose their road by this flag.
int32_t Set_free_run_KX138(O* o, int32_t on) {
  uint8_t& r = Kx138_private(o)->reg26_image;
  r = static_cast<uint8_t>(on != 0 ? (r | kReg26FreeRun) : (r & ~kReg26FreeRun));
  set_word(o, kWKx138FreeRun, on != 0 ? 1 : 0);
  o->slot248_word = 0;
  return 1;
}
int32_t Get_free_run_KX138(O* o) { return (Kx138_private(o)->reg26_image & kReg26FreeRun) != 0 ? 1 : 0; }

int32_t Set_lut_bit0_KX138(O* o, int32_t value) {
  // Bit 0 excludes bits 1 and 2, so setting it drops both. Values other than 1 clear bit 0 and
  // leave the others.
  if (value == 1) Set_reg26_bits(o, kReg26Bit0, kReg26Bit1 | kReg26Bit2);
  else Set_reg26_bits(o, 0, kReg26Bit0);
  return 1;
}
int32_t Get_lut_bit0_KX138(O* o) { return Kx138_private(o)->reg26_image & kReg26Bit0; }
int32_t Set_lut_bit1_KX138(O* o, int32_t on) {
  // Bits 1 and 2 may stand together, but either one drops bit 0.
  if (on != 0) Set_reg26_bits(o, kReg26Bit1, kReg26Bit0);
  else Set_reg26_bits(o, 0, kReg26Bit1);
  return 1;
}
// Returns the masked bit, so a set flag reads as 2, not 1; the getter for bit 2 likewise gives 4.
int32_t Get_lut_bit1_KX138(O* o) { return Kx138_private(o)->reg26_image & kReg26Bit1; }
int32_t Set_lut_bit2_KX138(O* o, int32_t on) {
  if (on != 0) Set_reg26_bits(o, kReg26Bit2, kReg26Bit0);
  else Set_reg26_bits(o, 0, kReg26Bit2);
  return 1;
}
int32_t Get_lut_bit2_KX138(O* o) { return Kx138_private(o)->reg26_image & kReg26Bit2; }

int32_t Trailer_pixels_KX138(O* o) {
  const uint8_t r = Kx138_private(o)->reg26_image;
  // Bit 1 counts one pixel and bit 2 counts two, so both together give 3.
  return ((r & kReg26Bit1) != 0 ? 1 : 0) + ((r & kReg26Bit2) != 0 ? 2 : 0);
}
static_assert((kReg26Bit0 | kReg26Bit1 | kReg26Bit2) == kReg26Modes, "the three mode bits");

// ---- Load and read back -------------------------------------------------------------------
bool Lut_in_use_KX138(O* o) {
  return call_slot<int32_t>(o, 235) == 1 || call_slot<int32_t>(o, 247) != 0;
}

// Loads the current page: a null table means the computed curve, otherwise the caller's table must
// hold one byte per pixel value, 4096 for resolution code 1.
O* Load_lut_KX138(O* o, const uint8_t* table) {
  P* p = Kx138_private(o);
  const int32_t m = Max_pixel_value_KX138(o->adc_resolution);
  // The control bits live in this local copy, so the image never carries them into a later write
  // of register 26.
  const uint8_t c = p->reg26_image | kReg26Reset | kReg26Write;
  Write_register(o, 26, c);
  // The reset bit falls while the write bit stays up; the entries then go through register 24 in
  // index order.
  Write_register(o, 26, c & ~kReg26Reset);
  if (table != nullptr) {
    for (int32_t i = 0; i <= m; ++i) Write_register(o, 24, table[i]);
  } else {
    const int page = Page(o);
    Walk_lut_curve(kCurves, sizeof kCurves / sizeof kCurves[0], p->scaling_type[page], p->lut_start[page],
                   p->lut_end[page], p->lut_low[page], p->lut_high[page], m, m, &Write_entry, o);
  }
  Write_register(o, 26, c & ~(kReg26Reset | kReg26Write));
  // The load satisfies the pending request, so the next programming does not repeat it.
  o->Hw_update_mask &= ~kKx138HwLut;
  return o;
}

// The buffer must hold kKx138LutBytes bytes whatever the converter resolution is.
uint8_t* Read_lut_KX138(O* o, uint8_t* buffer) {
  if (buffer == nullptr) return nullptr;
  const uint8_t c = Kx138_private(o)->reg26_image | kReg26Reset | kReg26Write;
  Write_register(o, 26, c);
  // For reading, the write bit falls and bit 0x10 stays up until the last byte is in.
  Write_register(o, 26, c & ~kReg26Write);
  for (int32_t i = 0; i < kKx138LutBytes; ++i) buffer[i] = static_cast<uint8_t>(Read_register(o, 24));
  Write_register(o, 26, c & ~(kReg26Reset | kReg26Write));
  return buffer;
}

// ---- Register-28 counters -------------------------------------------------------------------
int32_t Read_counter_a_KX138(O* o) {
  Latch_counters(o);
  return Read_counter_bytes(o);
}
int32_t Read_counter_b_KX138(O* o) {
  Latch_counters(o);
  // The first two bytes after the latch belong to counter a and are discarded to reach counter b.
  Read_register(o, 28);
  Read_register(o, 28);
  return Read_counter_bytes(o);
}
