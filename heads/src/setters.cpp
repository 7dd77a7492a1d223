// The small setters of the camera-head base: sensor, sensor mode, shutter
// type, frame count, parameters 98, 106 and 547, and the chip-database
// questions the sensor setters ask.
#include "core/manager.h"
#include "chipdb/wendel.h"
#include "generic_internal.h"
#include "heads/heads.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;

constexpr int32_t kParamFrameCount = 166;
constexpr int32_t kParam98 = 98;
constexpr int32_t kParam547 = 547;

const Chip_info_record* Chip(int32_t chip) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr || db->get_cur_chip_info == nullptr) return nullptr;
  const Chip_info_record* record = nullptr;
  if (db->get_cur_chip_info(chip, &record) == 0) return nullptr;
  return record;
}

bool Within_description(O* o, int32_t code, int32_t v) {
  Parameter_info info{};
  if (!call_slot<int32_t>(o, kIsAvail, code, &info)) return false;
  return v >= info.minimum && v <= info.maximum;
}

}  // namespace

int32_t Chipdb_IsChipSupportedBy(O*, int32_t type, int32_t chip) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr || db->is_chip_supported_by == nullptr) return 0;
  return db->is_chip_supported_by(type, chip);
}

int32_t Get_chip_flag_code(O*, int32_t chip) {
  const Chip_info_record* c = Chip(chip);
  if (c == nullptr) return 0;
  if (c->readout & 8) return 4;
  if (c->readout & 2) return 2;
  if (c->readout & 1) return 1;
  return 0;
}

int32_t Set_sensor_type_Common(O* o, int32_t chip) {
  if (!Chipdb_IsChipSupportedBy(o, static_cast<int16_t>(o->controller_type), chip)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  Camera_private_block* p = private_block(o);
  if (chip != o->sensor_type && Set_sensor_type_Generic(o, chip)) {
    const int32_t code = Get_chip_flag_code(o, chip);
    o->sensorMode = code;
    p->geometry[kPChipFlagCode - 312] = code;
    o->custom_geometry = 0;
    if (code == 2) {
      o->sensor_rows /= 2;
      p->geometry[kPSensorHalfRows - 312] = o->sensor_rows + o->row_predummy + o->row_postdummy;
    } else {
      p->geometry[kPSensorHalfRows - 312] = 0;
    }
    const int32_t copy[7] = {o->sensor_rows,    o->row_predummy, o->row_postdummy, o->param59,
                             o->sensor_columns, o->col_predummy, o->col_postdummy};
    for (int i = 0; i < 7; ++i) {
      p->geometry[kPSensorCopy - 312 + i] = copy[i];
      p->geometry[kPCustomCopy - 312 + i] = copy[i];
    }
    for (int i = 0; i < 4; ++i) p->geometry[kPSensorCopyB - 312 + i] = copy[i];
    p->pbc_mode = 0;
    p->pbc_counts[0] = p->pbc_counts[1] = p->pbc_counts[2] = 0;
    p->readout_setup[0] = o->param60 = o->sensor_rows;
    p->readout_setup[1] = o->param61 = 1;
    p->readout_setup[2] = o->cleanscans = 1;
    // A chip without a vertical divisor reads every row (divisor 1).
    int16_t divisor = get_half(o, kBVDivisor);
    if (divisor == 0) divisor = 1;
    p->readout_setup[3] = o->param98 = o->sensor_rows / divisor;
    const int32_t serial = o->sensor_columns + o->col_predummy + o->col_postdummy;
    o->serial_length = serial;
    p->readout_constants[1] = p->readout_constants[0] = serial;
    p->readout_constants[2] = 190;
  }
  o->Readout_update_mask |= kRoRoi;
  o->Hw_update_mask |= kHwCleanPatterns | kHwIntrapixel;
  return 1;
}

int32_t Set_ContSetup_sensorMode_Common(O* o, int32_t mode) {
  if (Set_ContSetup_sensorMode_Generic(o, mode)) return 1;
  o->status = kObjStatusInvalidValue;
  return 0;
}

int32_t Set_shutter_type_Common(O* o, int32_t type) {
  if (type != 6) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (o->shutter_type != type) {
    o->shutter_type = type;
    o->Hw_update_mask |= kHwShutterComp;
  }
  return 1;
}

int32_t Set_frame_count_Common(O* o, int32_t n) {
  if (!Within_description(o, kParamFrameCount, n)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (o->frame_count166 != n) {
    o->frame_count166 = n;
    o->Readout_update_mask |= kRoFrameCount;
  }
  return 1;
}

int32_t Get_frame_count_Common(O* o) { return o->frame_count166; }

int32_t Set_parameter_98_Common(O* o, int32_t n) {
  if (!Within_description(o, kParam98, n)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (o->param98 != n) {
    o->param98 = n;
    o->Hw_update_mask |= kHwPreCleanPattern | kHwCleanPattern;
    o->Readout_update_mask |= kRoRoi;
  }
  return 1;
}

int32_t Set_parameter_547_Common(O* o, int32_t v) {
  Parameter_info info{};
  if (!call_slot<int32_t>(o, kIsAvail, kParam547, &info) || info.access != kAccessReadWrite) return 0;
  return call_slot<int32_t>(o, kSetLongParam, kParam547, v & 0xFF);
}

int32_t Set_vertical_clock_index(O* o, int32_t v, uint32_t csc_bits) {
  if (v < 0 || v > 3) return 0;
  if (get_byte(o, kBVClockCurrent) == v) return 1;
  set_byte(o, kBVClockCurrent, static_cast<uint8_t>(v));
  Camera_private_block* p = private_block(o);
  if (p->add_csc_updates != nullptr) p->add_csc_updates(o, csc_bits);
  Compute_readout_time(o);
  o->Readout_update_mask |= kRoRoi;
  o->Hw_update_mask |= kHwPreCleanPattern | kHwCleanPattern | kHwContCleanPattern;
  return 1;
}

void Switch_port_vertical_clock(O* o, uint8_t memory[4], bool to_b, int32_t (*set)(O*, int32_t)) {
  const uint8_t current = get_byte(o, kBVClockCurrent);
  set_byte(o, kBVClockDefault, memory[to_b ? 3 : 2]);
  memory[to_b ? 0 : 1] = current;
  const uint8_t restore = memory[to_b ? 1 : 0];
  if (restore != current) set(o, restore);
}

int32_t Set_parameter_106_Common(O* o, int32_t v) {
  if (v != 2 && v != 3) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  Camera_private_block* p = private_block(o);
  if (p->param106 != v) {
    p->param106 = v;
    o->Readout_update_mask |= kRoTimingMode;
  }
  return 1;
}

int32_t Get_parameter_106_Common(O* o) { return private_block(o)->param106; }
