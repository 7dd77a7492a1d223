// The sensor slots of the generic base: the sensor (chip) type with its
// geometry from the sensor-chip database, the sensor mode, and the chip
// geometry and timing look-ups.
#include <initializer_list>

#include "chipdb/wendel.h"
#include "core/errors.h"
#include "core/manager.h"
#include "generic_internal.h"

namespace {

using O = Controller_object;

const Chip_info_record* Find_chip(int32_t chip) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr || db->get_cur_chip_info == nullptr) return nullptr;
  const Chip_info_record* record = nullptr;
  if (db->get_cur_chip_info(chip, &record) == 0) return nullptr;
  return record;
}

// Controller types that drive linear diode arrays (sensor numbers 1001 to 1014).
bool Drives_diode_arrays(int32_t type) { return type == 6 || type == 7 || type == 8 || type == 12 || type == 13; }

// Keeps every region inside rows 1..rows after the row count changed.
void Clip_regions_to_rows(O* o, int32_t rows) {
  for (auto* r = static_cast<Access_rect_node*>(o->first_region); r != nullptr; r = r->newer) {
    if (r->y_start > rows) r->y_start = rows;
    if (r->y_end > rows) r->y_end = rows;
  }
  if (o->first_region != nullptr) o->Readout_update_mask |= 0x4;
}

}  // namespace

int32_t Get_diode_array_geometry(int32_t chip, int32_t* pixels, int32_t* rows, double* time1, double* time2,
                                 double* time3, double* time4) {
  // Pixel counts of 1001..1014 and single or dual arrays.
  static const int32_t kPixels[14] = {129, 257, 513, 1025, 2049, 129, 257, 513, 1025, 2049, 257, 513, 129, 257};
  static const int32_t kRows[14] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1};
  if (chip < 1001 || chip > 1014) return 0;
  const int i = chip - 1001;
  if (pixels != nullptr) *pixels = kPixels[i];
  if (rows != nullptr) *rows = kRows[i];
  for (double* t : {time1, time2, time3, time4})
    if (t != nullptr) *t = 0.0;
  return 1;
}

int32_t Set_sensor_type_Generic(O* o, int32_t chip) {
  if (Drives_diode_arrays(o->controller_type)) {
    int32_t pixels = 0, rows = 0;
    if (Get_diode_array_geometry(chip, &pixels, &rows, &o->chip_times[0], &o->chip_times[1], &o->chip_times[2],
                                 &o->chip_times[3])) {
      const bool changed = o->sensor_type != chip;
      o->sensor_type = chip;
      // The pixel count lies on the row axis, the number of arrays on the column axis.
      o->sensor_rows = pixels;
      o->sensor_columns = rows;
      o->col_predummy = o->col_postdummy = o->row_predummy = o->row_postdummy = o->param59 = 0;
      o->image_height = o->image_height2 = pixels;
      o->image_width = o->image_width2 = rows;
      if (changed && slot_installed(o, kClear_access_pattern)) call_slot<int32_t>(o, kClear_access_pattern);
      return 1;
    }
  }
  const Chip_info_record* c = Find_chip(chip);
  if (c == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  const bool changed = o->sensor_type != chip;
  o->sensor_type = chip;
  o->sensor_rows = c->active_lines;
  o->sensor_columns = c->active_pixels;
  o->col_predummy = c->pre_pixels;
  o->col_postdummy = c->post_pixels;
  o->row_predummy = c->pre_lines;
  o->row_postdummy = c->post_lines;
  o->param59 = c->ft_dummies;
  // Parameter 60: the chip's taps along a line (at least 1).
  o->param60 = c->serial_taps > 1 ? c->serial_taps : 1;
  // The four chip values of parameters 62 to 65: the cell size and cell gap.
  o->chip_times[0] = c->cell_x;
  o->chip_times[1] = c->cell_y;
  o->chip_times[2] = c->gap_x;
  o->chip_times[3] = c->gap_y;
  o->serial_length = c->active_pixels + c->pre_pixels + c->post_pixels;
  // Image and frame sizes: the whole sensor.
  o->image_height = o->image_height2 = c->active_lines;
  o->image_width = o->image_width2 = c->active_pixels;
  if (changed && slot_installed(o, kClear_access_pattern)) call_slot<int32_t>(o, kClear_access_pattern);
  return 1;
}

int32_t Get_chip_info_item(int32_t chip, int32_t sensor_mode, int32_t item) {
  const Chip_info_record* c = Find_chip(chip);
  if (c == nullptr) return -1;
  switch (item) {
    case 1: return c->pre_pixels;
    case 2: return c->post_pixels;
    case 3: return c->serial_taps;
    case 4: return c->pre_lines;
    case 5: return c->post_lines;
    case 6: return sensor_mode == 2 ? c->active_lines / 2 : c->active_lines;
    case 7: return c->active_lines;
    case 8: return c->active_pixels;
    case 9: return c->ft_dummies;
    case 10: return c->parallel_taps;
    case 11: return c->reserved1;
    default: return -1;
  }
}

int32_t Set_ContSetup_sensorMode_Generic(O* o, int32_t mode) {
  if (!((mode >= 1 && mode <= 4) || mode == 8)) {
    Report_routine_error(o, kCategoryOutOfRange, 137);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  const int32_t old = o->sensorMode;
  o->sensorMode = mode;
  if (!o->custom_geometry && old != mode) {
    // Frame transfer reads half the rows.
    if (mode == 2) o->sensor_rows /= 2;
    else if (old == 2) o->sensor_rows *= 2;
  }
  Clip_regions_to_rows(o, o->sensor_rows);
  return 1;
}

int32_t Get_ContSetup_sensorMode_Generic(O* o) { return o->sensorMode; }

int32_t Get_chip_geometry_Generic(O*, int32_t chip, int32_t* rows, int32_t* columns) {
  const Chip_info_record* c = Find_chip(chip);
  if (c == nullptr) return 0;
  if (rows != nullptr) *rows = c->active_lines;
  if (columns != nullptr) *columns = c->active_pixels;
  return 1;
}

int32_t Get_chip_timing_Generic(O*, int32_t chip, int32_t, int32_t, double* times) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr || db->get_cur_chip_timing_info == nullptr) return 0;
  const Chip_timing_record* t = nullptr;
  if (db->get_cur_chip_timing_info(chip, &t) == 0 || t == nullptr) return 0;
  if (times != nullptr) {
    times[0] = t->time_a;
    times[1] = t->time_b;
    times[2] = t->extra_time;
  }
  return 1;
}
