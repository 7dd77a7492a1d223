// The Dasku EM gain: the table of gain curves (table 205) loaded into the
// extension record, the conversion of the requested gain into the EM gain
// DAC value and the update that writes it (register 0x602).
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/memory.h"
#include "dasku/dasku.h"
#include "dasku/emgain_block.h"
#include "diag/diag_heads.h"

namespace {

using O = Controller_object;
namespace blk = emgain_block;
using blk::Get_f64;
using blk::Get_u16;
using blk::Get_u32;
using blk::In_block;

// The table number and register address are defined in both headers: reads go by the Dasku
// constant while offsets come from the block's layout, so the build stops if the two drift apart.
static_assert(kDaskuEmgainTable == blk::kTableId && kDaskuEmgainAddress == blk::kPageAddress,
              "the family's table 205 is the block's page");
// Read_curve copies table bytes straight into an array of this struct, so any padding or field
// change that moves gain would garble each curve.
static_assert(sizeof(Emgain_curve_point) == blk::kPointBytes &&
                  offsetof(Emgain_curve_point, gain) == blk::kPointGainOffset,
              "a curve point is read as stored");

constexpr double kDefaultMaxGain = 1000.0;
// The line from DAC 0 at gain 1 to DAC 4095 at gain 1000. It is the default table's only curve,
// curve 0 of layout B, and the pair Compute_emgain_dac_Dasku starts from when no loaded curve
// applies.
constexpr Emgain_curve_point kBuiltIn[2] = {{0, 1.0}, {4095, 1000.0}};

// Reads n bytes of the table at offset; nothing outside the 64 KB page.
bool Read_table(O* o, int32_t offset, void* data, int32_t n) {
  // Tested before the call because offsets grow by counts read from the table itself. A range
  // ending exactly at the page end is accepted.
  if (offset < 0 || n < 0 || offset + n > blk::kPageBytes) return false;
  if (n == 0) return true;
  return call_slot<int32_t>(o, kRead_nvram, kDaskuEmgainTable, offset, data, n) != 0;
}

// Passing no output array makes List_adc_rates only count. Without a record the count is 0, which
// the loader treats as a failure.
int32_t Em_speed_count(O* o) {
  const Dasku_csc_record* c = Dasku_csc(o);
  return c != nullptr ? List_adc_rates(c->rates_em, nullptr) : 0;
}

// Allocates the curve arrays for count curves (zeroed).
bool Alloc_curves(Dasku_ext_record* x, int32_t count) {
  // On a failure one array may already be allocated and stays in the record; the callers release
  // it through Free_emgain_table_Dasku. curve_count is set last, so that cleanup does not walk
  // pointers that were not yet zeroed.
  x->point_counts = static_cast<uint16_t*>(Alloc_memory(sizeof(uint16_t) * static_cast<size_t>(count)));
  x->curves = static_cast<Emgain_curve_point**>(Alloc_memory(sizeof(Emgain_curve_point*) * static_cast<size_t>(count)));
  if (x->point_counts == nullptr || x->curves == nullptr) return false;
  std::memset(x->point_counts, 0, sizeof(uint16_t) * static_cast<size_t>(count));
  std::memset(x->curves, 0, sizeof(Emgain_curve_point*) * static_cast<size_t>(count));
  x->curve_count = static_cast<uint16_t>(count);
  return true;
}

Emgain_curve_point* Copy_built_in() {
  auto* p = static_cast<Emgain_curve_point*>(Alloc_memory(sizeof kBuiltIn));
  if (p != nullptr) std::memcpy(p, kBuiltIn, sizeof kBuiltIn);
  return p;
}

// Reads n points at offset into curve i; false on an allocation failure or a
// count that leaves the page.
enum class Curve_read { Ok, Memory, Outside };
Curve_read Read_curve(O* o, Dasku_ext_record* x, int32_t i, int32_t n, int32_t offset) {
  // Checked before allocating, so an impossible count costs no memory. A count of 0 is valid and
  // leaves the curve null, which the conversion reports as -1.
  if (offset + blk::kPointBytes * n > blk::kPageBytes) return Curve_read::Outside;
  if (n == 0) return Curve_read::Ok;
  const size_t bytes = blk::kPointBytes * static_cast<size_t>(n);
  auto* points = static_cast<Emgain_curve_point*>(Alloc_memory(bytes));
  if (points == nullptr) return Curve_read::Memory;
  // Zeroed because the read's result is ignored: points the read does not fill then hold DAC 0 and
  // gain 0 instead of random memory.
  std::memset(points, 0, bytes);
  x->curves[i] = points;
  x->point_counts[i] = static_cast<uint16_t>(n);
  // The read's own result does not count: the points stay as read.
  Read_table(o, offset, points, blk::kPointBytes * n);
  return Curve_read::Ok;
}

int32_t Clamp_dac(uint16_t dac) { return dac > 4095 ? 4095 : dac; }

// Interpolates between two points; a span of zero or less gives the upper DAC.
int32_t Interpolate(Emgain_curve_point lo, Emgain_curve_point hi, double g) {
  // On the built-in line a gain of 100 gives 4095 * 99 / 999 = 405.81; adding 0.5 and truncating
  // rounds it to 406.
  const double span = hi.gain - lo.gain;
  double v;
  if (!(span > 0.0)) v = hi.dac;
  else v = lo.dac + (static_cast<double>(hi.dac) - lo.dac) * (g - lo.gain) / span + 0.5;
  // Written as a negated test so that NaN also becomes 0, since converting NaN to an integer is
  // undefined. Gains below the lower point can give negative values, which end here too.
  if (!(v >= 0.0)) v = 0.0;
  if (v > 4095.0) v = 4095.0;
  return static_cast<int32_t>(v) & 0xFFF;
}

}  // namespace

void Free_emgain_table_Dasku(O* o) {
  Dasku_ext_record* x = Dasku_ext(o);
  if (x == nullptr) return;
  // The curves go before the array that holds their pointers. The fields are reset afterwards, so
  // a second call does nothing and the conversion uses the built-in line until a new table is
  // installed.
  if (x->curves != nullptr) {
    for (int32_t i = 0; i < x->curve_count; ++i)
      if (x->curves[i] != nullptr) Free_memory(x->curves[i]);
    Free_memory(x->curves);
  }
  if (x->point_counts != nullptr) Free_memory(x->point_counts);
  x->curves = nullptr;
  x->point_counts = nullptr;
  x->curve_count = 0;
}

void Install_default_emgain_table_Dasku(O* o) {
  Dasku_ext_record* x = Dasku_ext(o);
  if (x == nullptr) return;
  Free_emgain_table_Dasku(o);
  x->max_gain = kDefaultMaxGain;
  x->table_value = 0;
  x->table_double = 0.0;
  if (!Alloc_curves(x, 1)) {
    // Without memory the conversion falls back on the built-in line.
    Free_emgain_table_Dasku(o);
    return;
  }
  // The count is 2 only when the copy exists, so the conversion does not index a null curve.
  x->curves[0] = Copy_built_in();
  x->point_counts[0] = x->curves[0] != nullptr ? 2 : 0;
}

// Returns 1 with the stored table installed, or 0 with the default one. The first failed step sets
// failure, and all failures leave through the same exit. A stored curve count equal to the number
// of EM speeds selects layout A; any other value is read as layout B, whose fields lie at other
// offsets.
int32_t Load_emgain_table_Dasku(O* o) {
  Dasku_ext_record* x = Dasku_ext(o);
  if (x == nullptr) return 0;
  Free_emgain_table_Dasku(o);
  const char* failure = nullptr;
  uint8_t header[blk::kHeaderBytes];
  uint8_t block[blk::kBlockBytes];
  const int32_t em_speeds = Em_speed_count(o);
  if (!Read_table(o, blk::kHeaderOffset, header, blk::kHeaderBytes)) {
    failure = "EMG_TABLE_LOAD_FAILED: Read NVRAM for the table";
  } else if (Get_u16(header + blk::kHeaderFormat) == 0xFFFF || Get_u16(header + blk::kHeaderReserved) == 0xFFFF ||
             Get_u16(header + blk::kHeaderType) == 0xFFFF || Get_u16(header + blk::kHeaderSensor) == 0xFFFF) {
    failure = "EMG_TABLE_LOAD_FAILED: Verification of the Table Header";
  } else if (!Read_table(o, blk::kBlockOffset, block, blk::kBlockBytes)) {
    failure = "EMG_TABLE_LOAD_FAILED: Read NVRAM for the table ";
  } else if (em_speeds < 1) {
    // This test must precede the layout choice: with no EM speeds, a stored count of 0 would match
    // and pass as a valid layout A table.
    failure = "EMG_TABLE_LOAD_FAILED: no ADC speed for EM port ";
  } else if (Get_u16(block + In_block(blk::kCurveCountOffset)) == em_speeds) {
    // Layout A: one curve per EM-port speed, in the order of the rate list.
    x->table_value = Get_u32(block + In_block(blk::kDateOffset));
    x->table_double = Get_f64(block + In_block(blk::kSetpointOffset));
    x->max_gain = Get_f64(block + In_block(blk::kCeilingOffset));
    if (!Alloc_curves(x, em_speeds)) {
      failure = "EMG_TABLE_LOAD_FAILED: memory alloc for the table";
    } else {
      // Curves are packed back to back, each a count followed by its points, so where one starts
      // depends on the counts of those before it.
      int32_t at = blk::kCurvesOffset;
      for (int32_t i = 0; i < em_speeds && failure == nullptr; ++i) {
        uint8_t count[blk::kCountBytes];
        if (!Read_table(o, at, count, blk::kCountBytes)) continue;  // the curve stays empty
        at += blk::kCountBytes;
        const Curve_read r = Read_curve(o, x, i, Get_u16(count), at);
        if (r == Curve_read::Memory) failure = "EMG_TABLE_LOAD_FAILED: memory alloc for the table";
        else if (r == Curve_read::Outside) failure = "EMG_TABLE_LOAD_FAILED: point count beyond the table";
        at += blk::kPointBytes * Get_u16(count);
      }
    }
  } else {
    // Layout B: one calibrated curve after the built-in one.
    const int32_t n = Get_u16(block + In_block(blk::kSinglePointCountOffset));
    x->max_gain = Get_f64(block + In_block(blk::kSingleMaxGainOffset));
    x->table_value = Get_u32(block + In_block(blk::kSingleValueOffset));
    x->table_double = Get_f64(block + In_block(blk::kSingleDoubleOffset));
    if (!Alloc_curves(x, 2) || (x->curves[0] = Copy_built_in()) == nullptr) {
      failure = "EMG_TABLE_LOAD_FAILED: memory alloc for the table";
    } else {
      // The conversion picks a curve by rate index: the first EM rate gets this built-in line, the
      // second the calibrated curve, and an index of 2 or more falls back on the built-in points.
      x->point_counts[0] = 2;
      const Curve_read r = Read_curve(o, x, 1, n, blk::kCurvesOffset);
      if (r == Curve_read::Memory) failure = "EMG_TABLE_LOAD_FAILED: memory alloc for the table";
      else if (r == Curve_read::Outside) failure = "EMG_TABLE_LOAD_FAILED: point count beyond the table";
    }
  }
  // A maximum below 1 leaves no gain to set (and NaN none to compare).
  if (failure == nullptr && !(x->max_gain >= 1.0)) failure = "EMG_TABLE_LOAD_FAILED: maximum EM gain below 1";
  if (failure == nullptr) return 1;
  // Frees whatever a partly read table left behind and resets the maximum gain and both stored
  // values, so nothing of the rejected table stays in use.
  Install_default_emgain_table_Dasku(o);
  Show_diag_message(o, 5, failure);
  return 0;
}

// Returns a DAC value from 0 to 4095, or -1 when a record is absent or the chosen curve is empty.
int32_t Compute_emgain_dac_Dasku(O* o) {
  Dasku_csc_record* c = Dasku_csc(o);
  const Dasku_ext_record* x = Dasku_ext(o);
  if (c == nullptr || x == nullptr) return -1;
  double g = c->em_gain;
  if (g > x->max_gain) g = x->max_gain;
  int32_t k = 0;
  // A single-curve table serves all rates. With more curves the index comes from the EM rate list,
  // and a rate not found there uses curve 1.
  if (x->curve_count > 1) {
    k = Find_adc_rate_index(c->rates_em, c->rate_em);
    if (k < 0) k = 1;
  }
  Emgain_curve_point lo = kBuiltIn[0], hi = kBuiltIn[1];
  if (x->curves != nullptr && x->point_counts != nullptr && k < x->curve_count) {
    const Emgain_curve_point* points = x->curves[k];
    const int32_t n = points != nullptr ? x->point_counts[k] : 0;
    if (n == 0) return -1;
    // The walk relies on gains rising through the curve: it stops at the first point above g, and
    // an equal gain returns its stored DAC without interpolation.
    int32_t i = 0;
    for (; i < n; ++i) {
      if (points[i].gain == g) return Clamp_dac(points[i].dac);
      if (points[i].gain > g) break;
    }
    // Above the last point: the last point's DAC.
    if (i == n) return Clamp_dac(points[n - 1].dac);
    hi = points[i];
    // Below the first point the line starts at DAC 0, gain 1. With a first point of DAC 100 at
    // gain 5, a gain of 3 gives 50.
    lo = i > 0 ? points[i - 1] : kBuiltIn[0];
  }
  return Interpolate(lo, hi, g);
}

int32_t Update_emgain_Dasku(O* o) {
  // The conversion comes first, so an unusable curve leaves the camera untouched. The DAC register
  // is written only after the camera control update succeeds.
  const int32_t v = Compute_emgain_dac_Dasku(o);
  if (v < 0) return 0;
  const Dasku_product* p = Dasku_product_of(o);
  const int32_t control = p != nullptr && p->hs ? Update_camctrl_DaskuHS(o) : Update_camctrl_Dasku(o);
  if (control == 0) return 0;
  return Write_emgain_dac_Dasku(v, Head_port(o));
}

int32_t Write_emgain_dac_Dasku(int32_t value, Physical_port* port) {
  return Write_camera_register(kDaskuRegEmgainDac, static_cast<uint32_t>(value) & 0xFFF, port);
}
