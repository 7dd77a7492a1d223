// The KX133 family's parameter descriptions (slot 20 of type 10). A row
// whose condition fails answers 0 and the generic description applies.
#include <cmath>

#include "chipdb/wendel.h"
#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_params.h"
#include "kx133/kx133_registers.h"
#include "params_internal.h"

namespace {

using O = Controller_object;

constexpr double kLongestTime = 8355.84;
constexpr int32_t kAccessAction = 3;

// Fills the record in the order of the tables: kind, type, minimum, maximum,
// default, increment, current, access.
int32_t Fill(Parameter_info* info, int32_t kind, int32_t type, double minimum, double maximum, double def,
             double increment, double current, int32_t access) {
  *info = Parameter_info{kind, type, minimum, maximum, def, current, increment, access};
  return 1;
}

int32_t Flag(Parameter_info* info, double current, int32_t access, double def = 0.0) {
  return Fill(info, 1, kValueTypeBool, 0, 0, def, 0, current, access);
}

int32_t Action(Parameter_info* info, double current = 0.0) {
  return Fill(info, 1, kValueTypeAction, 0, 0, 0, 0, current, kAccessAction);
}

// Geometry item n of the sensor's chip for the sensor mode (0 without a chip).
int32_t Geometry_item(O* o, int n) {
  const int32_t item = Get_chip_info_item(o->sensor_type, o->sensorMode, n);
  return item > 0 ? item : 0;
}

int32_t Readout_class(O* o) { return Sensor_class_KX133(o->sensor_type); }

bool Sensor_in(O* o, std::initializer_list<int32_t> sensors) {
  for (int32_t s : sensors)
    if (s == o->sensor_type) return true;
  return false;
}

bool Excluded_from_219(O* o) {
  return Sensor_in(o, {94, 27, 102, 104, 118, 114, 98, 67, 128, 127, 99, 75, 130, 129, 101, 79, 182, 138, 145,
                       146, 147, 148});
}

int32_t Item_count(O* o, int32_t code) {
  bool known = false;
  return static_cast<int32_t>(Enum_items_KX133(o, code, &known).size());
}

int32_t User_owned(O* o, int32_t code) { return Is_parameter_user_owned_KX133(o, code); }

double Exposure_in_seconds(O* o) {
  const int32_t unit = o->expoTUnit;
  o->expoTUnit = 3;
  const double t = call_slot<double>(o, kGet_exposuretime);
  o->expoTUnit = unit;
  return t;
}

int32_t Describe_219(O* o, Parameter_info* info) {
  const KX133_params_fields& q = KX133_private(o)->params;
  if (Excluded_from_219(o)) return 0;
  if (q.amp_channel == 0 && q.amp_available[0] == 0 && q.amp_available[1] == 0) return 0;
  return Fill(info, 2, kValueTypeEnum, 0, 2, 2, 1, q.amp_channel, o->sensor_type == 54 ? 1 : 2);
}

int32_t Describe_228(O* o, Parameter_info* info) {
  const KX133_params_fields& q = KX133_private(o)->params;
  if (Sensor_in(o, {94, 27, 102, 104})) return 0;
  if (q.amp_output == 0 && q.amp_available[0] == 0 && q.amp_available[1] == 0) return 0;
  return Fill(info, 2, kValueTypeEnum, 0, 2, 1, 1, q.amp_output, 2);
}

int32_t Describe_220(O* o, Parameter_info* info) {
  const KX133_params_fields& q = KX133_private(o)->params;
  const int32_t path = q.path_2mhz;
  if (q.amp_available[0] == 0 && !(path >= 1 && path <= 4)) return 0;
  const int32_t count = static_cast<int32_t>(Gain_path_items_KX133(o).size());
  const int32_t access = path == 1 && q.amp_available[0] == 0 ? 1 : 2;
  return Fill(info, count, kValueTypeEnum, 0, count, 1, 0, q.gain_path, access);
}

int32_t Describe_139(O* o, Parameter_info* info, int32_t access) {
  const KX133_private_block* p = KX133_private(o);
  return Fill(info, 1, kValueTypeDouble, kKX133TemperatureMin, kKX133TemperatureMax, p->head.setpoint_default, 0.5,
              call_slot<double>(o, kGet_temperature_setpoint), access);
}

// Parameter 545's time in nanoseconds for a serial count, truncated.
double Serial_ns(O* o, int32_t count) { return std::trunc(Serial_time_ns_KX133(o, count)); }

}  // namespace

int32_t Describe_parameter_KX133(Controller_object* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  KX133_private_block* p = KX133_private(o);
  const KX133_params_fields& q = p->params;
  const KX133_headinfo_fields& h = p->head;
  const int32_t type = o->controller_type;
  const int32_t cls = Readout_class(o);
  const bool dual = Dual_readout_capable_KX133(o);
  const bool geometry_from_head = o->custom_geometry != 0;
  switch (code) {
    case 24: {
      const int32_t outputs = o->param24_30[0];
      if (q.amp_available[0] != 0) return Fill(info, 4, kValueTypeEnum, 0, 3, 1, 1, outputs, 2);
      if (outputs == 1 || outputs == 2 || outputs == 4) return Fill(info, 1, kValueTypeEnum, 0, 0, outputs, 1, outputs, 1);
      return 0;
    }
    case 41:
    case 166: {
      const bool mode8 = o->sensorMode == 8;
      return Fill(info, 1, kValueTypeLong, 0, mode8 ? 508 : 254, 0, mode8 ? 2 : 1, p->vertical_shift, 2);
    }
    case 48: return Fill(info, 2, kValueTypeEnum, 0, 2, 1, 1, 0, 2);
    case 50:
    case 51: {
      if (type == kTypeKX133_5MHz) return 0;
      const int32_t current = code == 50 ? p->parallel_clock_count : p->serial_clock_count;
      return Fill(info, 1, kValueTypeLong, kKX133ClockByteMin, kKX133ClockByteMax, current, 1, current,
                  o->param88 != 0 ? 2 : 1);
    }
    case 53: case 54: case 55: case 56: case 57: case 58: {
      static const int kItems[] = {1, 2, 4, 5, 7, 8};
      static const int kWords[] = {kWColPreDummy, kWColPostDummy, kWRowPreDummy, kWRowPostDummy, kWSensorRows,
                                   kWSensorColumns};
      return Fill(info, 1, kValueTypeGeometry, 1, 30000, Geometry_item(o, kItems[code - 53]), 1,
                  get_word(o, kWords[code - 53]), geometry_from_head ? 2 : 1);
    }
    case 59:
      if ((q.head_option_bits & 0x4) == 0) return 0;
      return Fill(info, 1, kValueTypeGeometry, 1, 30000, Geometry_item(o, 9), 1, o->param59,
                  geometry_from_head ? 2 : 1);
    case 60:
      if (cls == 3) return Fill(info, 1, kValueTypeLong, 1, 1, 1, 1, 1, 2);
      return Fill(info, 1, kValueTypeLong, 1, o->sensor_rows, 2, 1, o->param60, 2);
    case 61:
      if (cls == 3) return Fill(info, 1, kValueTypeLong, 1, o->sensor_columns, 1, 1, o->param61, 2);
      return Fill(info, 1, kValueTypeLong, 1, o->sensor_rows, 5, 1, o->param61, 2);
    case 66:
      if (p->preamp_model == 227) return 0;
      return Fill(info, 2, kValueTypeEnum, 0, 2, 1, 1, q.register48_mode == 0 ? 1 : 0, 2);
    case 85: {
      const int32_t n = Item_count(o, 85);
      return Fill(info, n, kValueTypeEnum, 0, n, 1, 1, o->sensorMode, 2);
    }
    case 86:
      if (cls == 3) return 0;
      return Fill(info, 6, kValueTypeEnum, 0, 6, 4, 1, call_slot<int32_t>(o, kGet_shutter_type), User_owned(o, 86));
    case 87: return Flag(info, o->custom_geometry, 2);
    case 88:
      if (cls == 3 || type == kTypeKX133_5MHz) return 0;
      return Flag(info, o->param88, 2);
    case 89: return Fill(info, 1, kValueTypeLong, 1, 5, 5, 1, o->controller_version, 2);
    case 91:
      return Fill(info, 1, 7, 0, 255, 0, 1, call_slot<int32_t>(o, kRead_aux_port) & 0xFF, 2);
    case 93: return Fill(info, 1, kValueTypeEnum, 0, 1, o->adc_resolution, 1, o->adc_resolution, 1);
    case 94:
      if (p->speed_option == -1) call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, int32_t{1});
      if (p->speed_option_enabled != 0) return Fill(info, 2, kValueTypeEnum, 0, 1, 1, 1, p->speed_option, 2);
      return Describe_220(o, info);
    case 95: {
      const int32_t n = Item_count(o, 95);
      return Fill(info, n, kValueTypeEnum, 0, n, o->controller_speed, 1, o->controller_speed, 2);
    }
    case 96: {
      const int32_t n = Item_count(o, 96);
      return Fill(info, n, kValueTypeEnum, 0, n, o->speed_word_a != 0 ? 8 : 9, 1,
                  p->converter_kind == kConverterKindFast ? 8 : 9, 2);
    }
    case 97: return Fill(info, 1, kValueTypeLong, 0, 7, 1, 1, o->cleanscans, 2);
    case 98: {
      const int32_t rows = o->sensor_rows;
      const double current = call_slot<int32_t>(o, kGet_parameter_98);
      if (cls == 3) return Fill(info, 1, kValueTypeLong, rows, rows, rows, 1, current, 2);
      return Fill(info, 1, kValueTypeLong, 1, rows, rows, 1, current, 2);
    }
    case 99: {
      const int32_t n = (Get_os_platform() == 2 ? 3 : 4) + (q.amp_available[0] != 0 ? 1 : 0);
      return Fill(info, n, kValueTypeEnum, 0, n, 11, 1, o->interface_type, 2);
    }
    case 104:
    case 105: return Action(info);
    case 106: {
      const int32_t owned = User_owned(o, 106);
      const int32_t n = owned == 2 ? 2 : 1;
      return Fill(info, n, kValueTypeEnum, 0, n, 3, 1, p->shutter_control, owned);
    }
    case 107:
      if (cls == 3) return 0;
      return Fill(info, 3, kValueTypeEnum, 0, 3, 1, 1, o->timing_mode, User_owned(o, 107));
    case 108:
      if (!dual) return 0;
      return Flag(info, p->dual_readout, 2);
    case 109: case 113: case 116: case 117: case 167:
      if (!dual) return 0;
      return Action(info, code == 167 ? 1.0 : 0.0);
    case 111:
      if (!dual) return 0;
      return Fill(info, 1, kValueTypeLong, 0, 6, 5, 1, p->gain, 2);
    case 112:
      if (!dual) return 0;
      return Fill(info, 1, kValueTypeLong, 0, 99, 20, 1, call_slot<int32_t>(o, kGet_head_register_82_code), 2);
    case 114:
      if (!dual || (p->readout_timing_kind != 2 && p->readout_timing_kind != 3)) return 0;
      return Action(info);
    case 115:
      if (!dual || p->readout_timing_kind != 3) return 0;
      return Action(info);
    case 119:
      if (h.output_port_code != 3 || cls == 3 || Special_analog_mode_KX133(o)) return 0;
      return Flag(info, h.output_port_selection, 2);
    case 121:
    case 540: {
      const bool port_ok = h.output_port_code == 3 ||
                           ((h.output_port_code == 21 || h.output_port_code == 22) && o->controller_version >= 5);
      if (cls == 3 || o->sensorMode == 2 || !port_ok) return 0;
      return Flag(info, h.two_port_flag, code == 121 ? User_owned(o, 121) : 2);
    }
    case 122: {
      const std::vector<int32_t> items = Output_port_items_KX133(o);
      const int32_t n = static_cast<int32_t>(items.size());
      // The default is the list's own: 30, 1, 22, 20, 26 or 1.
      int32_t def = items.front();
      if (items.size() == 2 && items[0] == 21) def = 22;
      return Fill(info, n, kValueTypeEnum, 0, n, def, 1, h.output_port_code, User_owned(o, 122));
    }
    case 125: return Fill(info, 4, kValueTypeEnum, 0, 4, 0, 1, get_word(o, kWParam125), 2);
    case 126:
      if (o->sensorMode != 3) return 0;
      return Fill(info, 1, kValueTypeLong, 0, o->sensor_rows, 1, 1, o->param126, 2);
    case 127: {
      const double minimum = Sensor_in(o, {95, 96, 122, 125, 126}) ? 2e-05 : 0.0;
      double increment = 0.001;
      if ((q.head_option_bits & 0x4) != 0 && type != kTypeKX133_5MHz) increment = 2e-07;
      else if ((Sensor_in(o, {71, 68}) && o->sensorMode == 1) || q.byte246 != 0) increment = 1e-07;
      return Fill(info, 1, kValueTypeDouble, minimum, kLongestTime, 0.5, increment, Exposure_in_seconds(o),
                  User_owned(o, 127));
    }
    case 139: return Describe_139(o, info, 2);
    case 333: return Describe_139(o, info, 1);
    case 151:
      if (type == kTypeKX133_5MHz) return 0;
      return Fill(info, 1, kValueTypeLong, 1, 16, o->timing_count_b, 1, o->timing_count_e,
                  o->param88 != 0 || o->sensorMode == 2 || o->sensorMode == 3 ? 2 : 1);
    case 152:
      if (type == kTypeKX133_5MHz) return 0;
      return Fill(info, 1, kValueTypeLong, 1, 16, o->timing_count_d, 1, o->timing_count_f, o->param88 != 0 ? 2 : 1);
    case 168:
      return Flag(info, o->interface_type == kDemoInterfaceType ? 1 : Check_head_alive_KX133(o), 1);
    case 179:
      return Fill(info, 1, kValueTypeDouble, 0, kLongestTime, p->program.total_time, 0.001, p->program.total_time, 1);
    case 194:
    case 519: {
      const bool model583 = p->preamp_model == 583;
      return Fill(info, 1, kValueTypeLong, 0, model583 ? 31 : 30, 8, model583 ? 1 : 2, o->shutter_compensation, 2);
    }
    case 215: return Flag(info, q.analog_board_word, 1);
    case 216:
      if (q.analog_board_word != 1 && o->sensor_type != 28) return 0;
      return Fill(info, 1, kValueTypeLong, 0, 255, 0, 1, h.analog_level, 2);
    case 217: {
      if (q.analog_board_word != 1) return 0;
      const bool special = p->preamp_model == 583 && o->sensorMode == 8;
      const int32_t n = special ? 1 : 3;
      return Fill(info, n, kValueTypeEnum, 0, n, special ? 1 : 0, 1, h.analog_board_mode, 2);
    }
    case 218:
      return Flag(info, o->interface_type == kDemoInterfaceType ? 1 : Get_head_kind_class_KX133(o), 1);
    case 219: return Describe_219(o, info);
    case 220: return Describe_220(o, info);
    case 221: return Fill(info, 6, kValueTypeEnum, 0, 6, 0, 1, q.head_option_bits, 2);
    case 224: case 225: case 226: case 227: case 229: {
      const uint8_t byte = q.preamp_setting[code - 223];
      if (byte == 0 && q.amp_available[0] == 0) return 0;
      return Fill(info, 2, kValueTypeEnum, 0, 2, code == 225 ? 2 : 1, 1, byte, 2);
    }
    case 228: return Describe_228(o, info);
    case 233:
      if (h.analog_board_mode != 1) return 0;
      return Fill(info, 1, kValueTypeBool, 0, 1, 0, 1, h.analog_flag, 2);
    case 247: {
      if (Describe_219(o, info) != 0) return 1;
      if (Describe_228(o, info) == 0) return 0;
      info->default_value = 2;
      info->current = info->current == 2 ? 1 : info->current == 1 ? 2 : info->current;
      return 1;
    }
    case 253: {
      int32_t bit = 0;
      for (int32_t b = 0; b < 8; ++b)
        if (q.option_mask == (1u << b)) bit = b + 1;
      return Fill(info, 1, kValueTypeLong, 1, 8, 1, 1, bit, 2);
    }
    case 254: {
      const Chip_database* db = Get_chip_database();
      if (db == nullptr || db->check_high_spd_pos == nullptr || db->check_high_spd_pos(o->sensor_type) == 0) return 0;
      return Fill(info, 2, kValueTypeBool, 0, 1, 0, 1, o->readout_scheme == 4 ? 1 : 0, 2);
    }
    case 255:
    case 256: {
      const Chip_database* db = Get_chip_database();
      if (db == nullptr || db->check_high_spd_pos == nullptr || db->check_high_spd_pos(o->sensor_type) == 0) return 0;
      if (o->readout_scheme != 4) return 0;
      if (code == 256)
        return Fill(info, 1, kValueTypeLong, 1, o->sensor_columns, o->sensor_columns, 1, q.kinetics_second, 2);
      const std::vector<int32_t> items = Kinetics_items_KX133(o);
      if (items.empty()) return 0;
      const int32_t n = static_cast<int32_t>(items.size());
      const int32_t sel = q.loop_selection >= 0 && q.loop_selection < n ? q.loop_selection : 0;
      return Fill(info, n, kValueTypeEnum, items.front(), items.back(), items.front(), 1,
                  items[static_cast<size_t>(sel)], 2);
    }
    case 258: return Fill(info, 4, kValueTypeEnum, 0, 4, 0, 1, o->readout_scheme, 2);
    case 263: return Fill(info, 1, kValueTypeLong, 0, 255, 0, 0, 0, 2);
    case 267:
      if (o->controller_version < 2) return 0;
      return Action(info);
    case 277:
      if (o->controller_version < 2) return 0;
      return Fill(info, 3, kValueTypeEnum, 0, 3, 0, 1, p->program.frame_splitting, 2);
    case 269:
      if (q.analog_board_word == 0 && q.amp_available[0] == 0) return 0;
      return Fill(info, 1, kValueTypeLong, 0, 0, 3, 0, q.path_2mhz, 2);
    case 274: return Fill(info, 1, kValueTypeLong, 0, 255, 0, 1, o->param274, 2);
    case 279:
      if (h.special_mode == 0) return 0;
      return Flag(info, q.output_amplifier, 2);
    case 283: {
      int32_t n = p->preamp_model == 326 || type == kTypeNelto ? 3 : 2;
      if (Get_head_kind_class_KX133(o) != 0) n += 3;
      return Fill(info, n, kValueTypeEnum, 0, n, 0, 1, n, 1);
    }
    case 300:
      if (o->controller_version < 5 || q.output_select == 0) return 0;
      return Flag(info, q.output_select, 2);
    case 301: return Flag(info, call_slot<int32_t>(o, kGet_temperature_locked) == 0 ? 1 : 0, 1);
    case 302:
      if (!Sensor_in(o, {68, 71, 94, 27, 104})) return 0;
      return Flag(info, 1, 1, 1);
    case 312:
      if (q.override_available == 0) return 0;
      return Fill(info, 6, kValueTypeEnum, 0, 6, 11, 1, o->controller_speed, 2);
    case 317:
      if (q.preamp_word_byte == 0) return 0;
      return Flag(info, q.preamp_word_byte, 2, 1);
    case 318:
    case 319:
      if (q.preamp_word_byte == 0) return 0;
      return Fill(info, 1, kValueTypeGeometry, 0, 4095, 1000, 1, q.preamp_offset, 2);
    case 326:
      if (!Sensor_in(o, {94, 27, 102, 104})) return 0;
      return Fill(info, 4, kValueTypeEnum, 0, 4, 3, 1, q.exposure_program, 2);
    case 328:
      if (o->sensor_type != 33) return 0;
      return Fill(info, 1, 7, 0, 4, 0, 1, q.word328, 2);
    case 329: {
      double line = 0.0;
      Get_double_parameter_KX133(o, 329, &line);
      return Fill(info, 1, kValueTypeDouble, 0, 10000, 1, 0.001, line, 1);
    }
    case 330:
      if (!geometry_from_head) return 0;
      return Flag(info, q.preamp_clock_flag, 2);
    case 331: return Fill(info, 1, kValueTypeDouble, 0, kLongestTime, 0, 0.001, p->total_readout_time, 2);
    case 353:
      if (h.analog_board_mode != 1) return 0;
      return Fill(info, 1, kValueTypeEnum, 0, 1, 1, 1, 1, 1);
    case 512: {
      Parameter_info about94{};
      if (call_slot<int32_t>(o, kIsAvail, int32_t{94}, &about94) == 0) return 0;
      int32_t current = 0;
      call_slot<int32_t>(o, kGetLongParam, int32_t{512}, &current);
      return Fill(info, 1, kValueTypeLong, 1, Item_count(o, 94), 1, 1, current, 2);
    }
    case 525:
    case 526: {
      if (Describe_139(o, info, 2) == 0) return 0;
      info->value_type = kValueTypeLong;
      info->minimum *= 100;
      info->maximum *= 100;
      info->default_value *= 100;
      info->increment *= 100;
      if (code == 525) {
        info->current = std::trunc(call_slot<double>(o, kRead_temperature) * 100.0);
        info->access = 1;
      } else {
        info->current = info->current * 100.0;
      }
      return 1;
    }
    case 536: return Fill(info, 1, kValueTypeCount, 1, 2147483647.0, cls == 3 ? 1 : 5, 1, q.word536, 2);
    case 545: {
      if (type == kTypeKX133_5MHz) return 0;
      const double step = p->serial_clock_count * p->pixel_time * 1000.0;
      return Fill(info, 1, kValueTypeCount, Serial_ns(o, 1), Serial_ns(o, 16), Serial_ns(o, o->timing_count_b), step,
                  Serial_ns(o, o->timing_count_e), 2);
    }
    case 546: {
      if (type == kTypeKX133_5MHz) return 0;
      return Fill(info, 1, kValueTypeCount, Parallel_time_KX133(o, 1), Parallel_time_KX133(o, 16),
                  Parallel_time_KX133(o, o->timing_count_d), Parallel_time_KX133(o, 1),
                  std::trunc(Parallel_time_KX133(o, o->timing_count_f)), 2);
    }
    default: return 0;
  }
}

int32_t Get_parameter_info_KX133(Controller_object* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  KX133_private_block* p = KX133_private(o);
  if (code == 127 && o->sensor_type == 59)
    return Fill(info, 1, kValueTypeDouble, 0, 8.388, 0.1, 1e-06, Exposure_in_seconds(o), 2);
  if (code == 169 || code == 170 || code == 171) {
    if (o->controller_version < 5) return 0;
    static const double kMax[] = {3, 3, 9};
    static const double kDefault[] = {2, 1, 5};
    const int32_t current[] = {p->readout_timing_kind, p->readout_timing_subkind, p->readout_timing_speed};
    const int i = code - 169;
    return Fill(info, 3, kValueTypeEnum, 0, kMax[i], kDefault[i], 1, current[i], 2);
  }
  if (code == 296) return Fill(info, 1, kValueTypeBool, 0, 0, 0, 0, p->params.byte296, 2);
  return Describe_parameter_KX133(o, code, info);
}

void Install_methods_KX133_describe(Controller_object* o) {
  set_slot(o, kGet_parameter_info, &Get_parameter_info_KX133);
  set_slot(o, kGet_enum_item, &Get_enum_item_KX133);
}
