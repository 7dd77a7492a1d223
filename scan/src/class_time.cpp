// The readout-time estimate by chip class (controller type 3).
#include "scan/class_time.h"

#include "controllers/register_controller.h"
#include "scan/readout_block.h"

namespace {

// Estimates the readout time of controller type 3 by chip class. The sensor id is mapped to a
// class, the class and a variant select a timing record, and the ADC speed code picks one group of
// four times from it: pixel, skip, line shift and serial shift, in microseconds. These are
// multiplied by the region counts and the lengths of the readout block to give milliseconds. A
// step that finds nothing returns 0 or null, and the next one turns that into a 0 result.
struct Class_of_chips {
  int32_t chip_class;
  int32_t first, last;  // chip ids first..last
};
// The ranges do not overlap, so their order does not affect the result. An id in a gap, such as 10
// or 16, has no class.
const Class_of_chips kChipClasses[] = {
    {101, 1, 4},   {101, 25, 26}, {101, 29, 31}, {101, 45, 47}, {101, 50, 50}, {101, 94, 94}, {101, 103, 103},
    {201, 5, 5},   {202, 6, 7},   {202, 36, 36}, {203, 8, 9},   {401, 12, 13}, {401, 49, 49}, {301, 14, 15},
    {301, 17, 18}, {501, 19, 19}, {501, 37, 37}, {506, 20, 20}, {506, 22, 22}, {506, 35, 35}, {506, 38, 38},
    {503, 21, 21}, {503, 34, 34}, {503, 48, 48}, {601, 24, 24}, {601, 54, 56}, {504, 40, 41},
};

// Value of sensorMode for which the shift into the storage area is added to the parallel time.
constexpr int32_t kFrameTransferMode = 2;

}  // namespace

// Group 0 serves the speed codes outside 6..11; groups 1..6 the codes 6
// (100 kHz) to 11 (1 MHz). Pixel time = 1 / ADC frequency, a skip a fifth
// of it, the line shift by class, the serial shift 0.4 us below 500 kHz.
const Class_timing_record Class_timing_table[17] = {
    {601, 3, {{1, 0.2, 20, 0.2}, {10, 2, 20, 0.4}, {6.667, 1.333, 20, 0.4}, {5, 1, 20, 0.4}, {2.326, 0.465, 20, 0.4}, {2, 0.4, 20, 0.2}, {1, 0.2, 20, 0.2}}},
    {301, 3, {{1, 0.2, 12, 0.2}, {10, 2, 12, 0.4}, {6.667, 1.333, 12, 0.4}, {5, 1, 12, 0.4}, {2.326, 0.465, 12, 0.4}, {2, 0.4, 12, 0.2}, {1, 0.2, 12, 0.2}}},
    {101, 1, {{1, 0.2, 16, 0.2}, {10, 2, 16, 0.4}, {6.667, 1.333, 16, 0.4}, {5, 1, 16, 0.4}, {2.326, 0.465, 16, 0.4}, {2, 0.4, 16, 0.2}, {1, 0.2, 16, 0.2}}},
    {101, 2, {{1, 0.2, 8, 0.2}, {10, 2, 8, 0.4}, {6.667, 1.333, 8, 0.4}, {5, 1, 8, 0.4}, {2.326, 0.465, 8, 0.4}, {2, 0.4, 8, 0.2}, {1, 0.2, 8, 0.2}}},
    {506, 3, {{1, 0.2, 24, 0.2}, {10, 2, 24, 0.4}, {6.667, 1.333, 24, 0.4}, {5, 1, 24, 0.4}, {2.326, 0.465, 24, 0.4}, {2, 0.4, 24, 0.2}, {1, 0.2, 24, 0.2}}},
    {501, 3, {{1, 0.2, 10, 0.2}, {10, 2, 10, 0.4}, {6.667, 1.333, 10, 0.4}, {5, 1, 10, 0.4}, {2.326, 0.465, 10, 0.4}, {2, 0.4, 10, 0.2}, {1, 0.2, 10, 0.2}}},
    {503, 3, {{1, 0.2, 14, 0.2}, {10, 2, 14, 0.4}, {6.667, 1.333, 14, 0.4}, {5, 1, 14, 0.4}, {2.326, 0.465, 14, 0.4}, {2, 0.4, 14, 0.2}, {1, 0.2, 14, 0.2}}},
    {504, 3, {{1, 0.2, 18, 0.2}, {10, 2, 18, 0.4}, {6.667, 1.333, 18, 0.4}, {5, 1, 18, 0.4}, {2.326, 0.465, 18, 0.4}, {2, 0.4, 18, 0.2}, {1, 0.2, 18, 0.2}}},
    {505, 3, {{1, 0.2, 6, 0.2}, {10, 2, 6, 0.4}, {6.667, 1.333, 6, 0.4}, {5, 1, 6, 0.4}, {2.326, 0.465, 6, 0.4}, {2, 0.4, 6, 0.2}, {1, 0.2, 6, 0.2}}},
    {201, 1, {{1, 0.2, 32, 0.2}, {10, 2, 32, 0.4}, {6.667, 1.333, 32, 0.4}, {5, 1, 32, 0.4}, {2.326, 0.465, 32, 0.4}, {2, 0.4, 32, 0.2}, {1, 0.2, 32, 0.2}}},
    {201, 2, {{1, 0.2, 16, 0.2}, {10, 2, 16, 0.4}, {6.667, 1.333, 16, 0.4}, {5, 1, 16, 0.4}, {2.326, 0.465, 16, 0.4}, {2, 0.4, 16, 0.2}, {1, 0.2, 16, 0.2}}},
    {202, 1, {{1, 0.2, 40, 0.2}, {10, 2, 40, 0.4}, {6.667, 1.333, 40, 0.4}, {5, 1, 40, 0.4}, {2.326, 0.465, 40, 0.4}, {2, 0.4, 40, 0.2}, {1, 0.2, 40, 0.2}}},
    {202, 2, {{1, 0.2, 20, 0.2}, {10, 2, 20, 0.4}, {6.667, 1.333, 20, 0.4}, {5, 1, 20, 0.4}, {2.326, 0.465, 20, 0.4}, {2, 0.4, 20, 0.2}, {1, 0.2, 20, 0.2}}},
    {203, 3, {{1, 0.2, 48, 0.2}, {10, 2, 48, 0.4}, {6.667, 1.333, 48, 0.4}, {5, 1, 48, 0.4}, {2.326, 0.465, 48, 0.4}, {2, 0.4, 48, 0.2}, {1, 0.2, 48, 0.2}}},
    {401, 1, {{1, 0.2, 4, 0.2}, {10, 2, 4, 0.4}, {6.667, 1.333, 4, 0.4}, {5, 1, 4, 0.4}, {2.326, 0.465, 4, 0.4}, {2, 0.4, 4, 0.2}, {1, 0.2, 4, 0.2}}},
    {401, 2, {{1, 0.2, 2, 0.2}, {10, 2, 2, 0.4}, {6.667, 1.333, 2, 0.4}, {5, 1, 2, 0.4}, {2.326, 0.465, 2, 0.4}, {2, 0.4, 2, 0.2}, {1, 0.2, 2, 0.2}}},    {kClassTimingEnd, 0, {}},
};

int32_t Chip_timing_class(int32_t chip) {
  for (const Class_of_chips& c : kChipClasses)
    if (chip >= c.first && chip <= c.last) return c.chip_class;
  return 0;
}

// Takes the first record of the class whose variant matches or is the wildcard. When neither turns
// up, the first record of the class is the fallback, so class 101 then gets its 16 us line shift
// and not the 8 us one. Null means that the class is not in the table.
const Class_timing_record* Find_class_timing_record(const Class_timing_record* table, int32_t chip_class,
                                                    int32_t variant) {
  if (table == nullptr) return nullptr;
  const Class_timing_record* first = nullptr;
  // The scan has no length to go by, so a table passed in by the caller must end with a
  // kClassTimingEnd record.
  for (const Class_timing_record* r = table; r->chip_class != kClassTimingEnd; ++r) {
    if (r->chip_class != chip_class) continue;
    if (r->variant == variant || r->variant == kClassTimingAnyVariant) return r;
    if (first == nullptr) first = r;
  }
  return first;
}

// Copies four values, so times must have room for four doubles; on a 0 result it is left
// untouched.
int32_t Select_class_timing_group(const Class_timing_record* record, int32_t speed_code, double* times) {
  if (record == nullptr || times == nullptr) return 0;
  // Code 8 gives group 3 with a 5 us pixel; code 5 or 12 falls back to group 0 with a 1 us pixel.
  const int32_t group = speed_code >= 6 && speed_code <= 11 ? speed_code - 5 : 0;
  for (int k = 0; k < 4; ++k) times[k] = record->groups[group][k];
  return 1;
}

int32_t Compute_class_readout_time(const Controller_object* o, const double* times, const Class_region_counts* n,
                                   Class_readout_times* out) {
  if (o == nullptr || times == nullptr || n == nullptr || out == nullptr) return 0;
  const Scan_readout_block* b = Readout_block(o);
  const double pixel = times[0], skip = times[1], line = times[2], serial = times[3];
  const double a = n->converted_pixels, bb = n->skipped_pixels, c = n->converted_lines, d = n->skipped_lines;
  // Built in a local and copied at the end, so a rejected call leaves *out as it was.
  Class_readout_times t{};
  // The first term is cast so that the sum is formed in double and cannot overflow an integer.
  // With a 16 us line shift, 1000 rows take 16 ms.
  t.parallel = (static_cast<double>(b->x_pre_count) + b->sensor_x_length + b->x_post_count) * line / 1000.0;
  if (o->sensorMode == kFrameTransferMode) {
    t.frame_transfer = (static_cast<double>(b->sensor_x_length) + b->storage_x_length) * line / 1000.0;
    // The transfer is reported on its own and is also part of parallel, which is why the total
    // below does not add it again.
    t.parallel += t.frame_transfer;
  }
  // Converted and skipped lines alike pay for the serial shift over the full register length.
  t.serial = (c + d) * (static_cast<double>(b->y_pre_count) + b->sensor_y_length + b->y_post_count) * serial / 1000.0;
  t.conversion = c * a * pixel / 1000.0;
  // Everything not converted is skipped: all pixels of all lines less c * a. With a = 100, bb =
  // 924, c = 10 and d = 246 that is 262144 - 1000 = 261144 pixels, or 52.2288 ms at 0.2 us.
  t.skip = ((c + d) * (a + bb) - c * a) * skip / 1000.0;
  t.total = t.parallel + t.serial + t.conversion + t.skip;
  *out = t;
  return 1;
}

int32_t Estimate_readout_time_type3(Controller_object* o, const Class_region_counts* counts, Class_readout_times* out,
                                    const Class_timing_record* table) {
  if (o == nullptr || o->controller_type != 3) return 0;
  const int32_t chip_class = Chip_timing_class(o->sensor_type);
  if (chip_class == 0) return 0;
  // The converter type serves as the variant. A null table or an absent class gives a null record,
  // which the group selection below rejects.
  const Class_timing_record* r = Find_class_timing_record(table, chip_class, get_word(o, kWConverterType));
  double times[4];
  if (Select_class_timing_group(r, o->controller_speed, times) == 0) return 0;
  return Compute_class_readout_time(o, times, counts, out);
}
