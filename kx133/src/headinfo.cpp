// The KX133 head information read from the head's "ZZ" NVRAM pages when a
// controller is opened (slot 395): identity texts, options, sensor id,
// layout kind, factory defaults, the ADC list and offset table, and the
// head revision from page 3001 or 3002.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/generic.h"
#include "core/registers.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_params.h"

namespace {

using O = Controller_object;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr int32_t kTextBytes = 100;

// Attribute ids.
enum : int32_t {
  kAttrSetpointDefault = 8248,
  kAttrClockRatio = 8384,
  kAttrNeltoA = 8390,
  kAttrOutA = 16385,
  kAttrSensorMode = 16392,
  kAttrOlder220 = 16405,
  kAttrAdcOffset = 16439,
  kAttrTimingOption = 16460,
  kAttrParam269 = 24697,
  kAttrNeltoUpper = 24775,
  kAttrNeltoLower = 24776,
  kAttrOptionBits = 32847,
  kAttrSelectionMask = 32910,
  kAttrParam304 = 32948,
  kAttrParam271 = 49229,
  kAttrShortExposure = 49285,
  kAttrParam293 = 49296,
  kAttrModeByte = 49297,
  kAttrParam300 = 49323,
  kAttrSensorFallback = 49333,
  kAttrDualGain = 49335,
  kAttrNeltoOption = 49349,
  kAttrIdOlder2 = 57350,
  kAttrSensorOlder = 57360,
  kAttrRevisionOlder = 57361,
  kAttrPreampRevision = 57408,
  kAttrIdOlder1 = 57460,
  kAttrSensorNewer = 61587,
  kAttrRevisionNewer = 61588,
  kAttrIdNewer1 = 61610,
};

constexpr int32_t kIdTextChars = 21;
constexpr int32_t kParamSensorId = 235;
constexpr int32_t kParamTemperature = 139;
constexpr int32_t kParamNeltoRange = 333;
constexpr int32_t kParamSpeeds = 95;

// Returns 0 when the slot leaves v untouched, so a result of 0 can mean either a zero parameter or
// one that was not delivered.
int32_t Get_long(O* o, int32_t code) {
  int32_t v = 0;
  call_slot<int32_t>(o, kGetLongParam, code, &v);
  return v;
}
void Set_long(O* o, int32_t code, int32_t value) { call_slot<int32_t>(o, kSetLongParam, code, value); }

// The info is cleared before the call so that a caller never reads leftover stack contents from
// it.
bool Range_of(O* o, int32_t code, Parameter_info* info) {
  std::memset(info, 0, sizeof(*info));
  return call_slot<int32_t>(o, kIsAvail, code, info) != 0;
}

// Reads one number of an attribute; index picks the entry when an id holds several, as the ADC
// offsets do.
bool Number(const uint8_t* page, int32_t id, int32_t* value, int32_t index = 0) {
  return Nvram_get_number(id, value, index, page, nullptr) != 0;
}

// For these sensors page 1001 is read whatever the controller type is.
bool Is_sensor_with_page_1001(int32_t id) { return id == 326 || id == 522 || id == 555; }

// Copies at most kIdTextChars characters into a field of `size` bytes.
void Copy_id_text(char* field, size_t size, const char* text) {
  // Clearing the field and copying at most size - 1 characters keeps it terminated, which strncpy
  // alone does not ensure.
  std::memset(field, 0, size);
  std::strncpy(field, text, std::min<size_t>(kIdTextChars, size - 1));
}

// Text is scratch space of kTextBytes supplied by the caller. A missing attribute leaves its field
// in the controller object as it was.
void Read_id_texts(O* o, const uint8_t* page, char* text) {
  if (Nvram_get_text_either(kAttrIdNewer1, kAttrIdOlder1, text, kTextBytes, page, nullptr) != 0)
    Copy_id_text(o->serial_number_text, sizeof(o->serial_number_text), text);
  if (Nvram_get_text(kAttrIdOlder2, text, kTextBytes, 0, page, nullptr) != 0)
    Copy_id_text(o->head_id_text, sizeof(o->head_id_text), text);
}

// The defaults rule: the attribute's value (0 when missing) replaces the
// parameter when that is still 0 or force is set. True when it was set.
bool Apply_rule(O* o, bool found, int32_t value, int32_t param, int32_t force) {
  // Example: a parameter already at 5 is kept when force is 0. With force set and the attribute
  // missing, it becomes 0.
  if (Get_long(o, param) != 0 && force == 0) return false;
  Set_long(o, param, found ? value : 0);
  return true;
}

}  // namespace

// Accepts a text whose last four characters are all digits: "HD-0326" gives 326, while "12A4" and
// texts shorter than four fail. On failure the number is left alone.
bool Number_in_last_four(const char* text, int32_t* number) {
  if (text == nullptr) return false;
  const size_t n = std::strlen(text);
  if (n < 4) return false;
  int32_t v = 0;
  for (size_t i = n - 4; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *number = v;
  return true;
}

// Never returns 0, so a layout of 0 in the callers means that no stamp was taken from page 1001.
// Stamp 18 gives 6 even for kTypeNelto; only an unlisted stamp depends on the type.
int32_t Layout_kind_from_stamp(int32_t stamp, int32_t type) {
  switch (stamp) {
    case 1003: return 1;
    case 1004: return 2;
    case 1005: return 3;
    case 18: return 6;
    default: return type == kTypeNelto ? 5 : 6;
  }
}

int32_t Load_head_nvram(O* o, int32_t page, uint8_t* buffer, int32_t* error) {
  return Read_head_nvram_page(o, page, buffer, error);
}

// Fills config only after the slot is present, the read succeeded and the block starts with the
// letters PE. In other cases it returns 0 and leaves config untouched.
int32_t Load_preamp_epld_config(O* o, Preamp_epld_config* config) {
  uint8_t bytes[kPreampEpldBytes] = {};
  if (config == nullptr || !slot_installed(o, kRead_nvram)) return 0;
  if (call_slot<int32_t>(o, kRead_nvram, kPreampEpldPage, int32_t{0}, bytes, kPreampEpldBytes) == 0) return 0;
  if (bytes[0] != 'P' || bytes[1] != 'E') return 0;
  std::memcpy(config->config, bytes + 2, kKX133PreampConfigBytes);
  config->two_port = bytes[8];
  config->gain_count = bytes[9];
  config->extra[0] = bytes[10];
  config->extra[1] = bytes[11];
  // Stored high byte first and signed: 0xFF 0xFE is read as -2.
  config->value = static_cast<int16_t>((bytes[12] << 8) | bytes[13]);
  return 1;
}

// Works on whichever page it is given and is run for page 1 and again for page 1001. A setpoint
// missing from the page keeps its earlier value, but the clock ratio restarts from 0.5 on each
// call.
int32_t Read_head_double_attributes_KX133(O* o, const uint8_t* page) {
  KX133_headinfo_fields& h = KX133_private(o)->head;
  Parameter_info range333;
  const bool have333 = Range_of(o, kParamNeltoRange, &range333);
  double v = 0.0;
  if (Nvram_get_double(kAttrSetpointDefault, &v, 0, page, nullptr) != 0) h.setpoint_default = v;
  // Rounded to five decimals: only 0.50000 and 0.62000 are ratios.
  h.clock_ratio = 0.5;
  // 0.620004 rounds to 62000 and counts as 0.62; 0.62001 gives 62001 and stays at 0.5. The finite
  // and size tests come first so that NaN or huge values never reach the rounding.
  if (Nvram_get_double(kAttrClockRatio, &v, 0, page, nullptr) != 0 && std::isfinite(v) && std::fabs(v) < 1e6 &&
      std::floor(v * 100000.0 + 0.5) == 62000.0)
    h.clock_ratio = 0.62;
  if (o->controller_type == kTypeNelto) {
    if (Nvram_get_double(kAttrNeltoA, &v, 0, page, nullptr) != 0) h.nelto_value_a = v;
    // Without a range for parameter 333 both bounds are 0, and both limits below come out as 0.
    const double lo = have333 ? range333.minimum : 0.0;
    const double hi = have333 ? range333.maximum : 0.0;
    int32_t n = 0;
    if (Number(page, kAttrNeltoUpper, &n)) {
      // The 16-bit cast restores the sign: a stored 65526 becomes -10.
      const double x = static_cast<int16_t>(n);
      // A value outside the range is replaced by the upper bound, not by the nearer one: in a
      // range of 0 to 100, -5 gives 100. The lower limit does the reverse, so 150 gives 0.
      h.nelto_upper = x < lo || x > hi ? hi : x;
    } else {
      h.nelto_upper = hi;
    }
    if (Number(page, kAttrNeltoLower, &n)) {
      const double x = static_cast<int16_t>(n);
      h.nelto_lower = x < lo || x > hi ? lo : x;
    } else {
      h.nelto_lower = lo;
    }
  }
  Parameter_info range139;
  if (Range_of(o, kParamTemperature, &range139)) {
    // The default is brought into the range first, because it may be written to the parameter a
    // few lines further down.
    if (h.setpoint_default > range139.maximum) h.setpoint_default = range139.maximum;
    if (h.setpoint_default < range139.minimum) h.setpoint_default = range139.minimum;
    double current = 0.0;
    call_slot<int32_t>(o, kGetDoubleParam, kParamTemperature, &current);
    // A current setpoint inside the range is left alone; one outside it is replaced by the
    // default.
    if (current < range139.minimum || current > range139.maximum)
      call_slot<int32_t>(o, kSetDoubleParam, kParamTemperature, h.setpoint_default);
  }
  return 1;
}

// Applies the attributes of one page to parameters and head fields. Most parameters follow
// Apply_rule and keep a nonzero value unless force is set, but some, such as 269 and 271, are
// written regardless of force.
int32_t Apply_head_defaults_KX133(O* o, const uint8_t* page, int32_t force, int32_t* option_bits) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  int32_t v = 0;
  bool found = false;
  // The bits are added to what the caller already collected; a null pointer skips them.
  if (Number(page, kAttrOptionBits, &v) && option_bits != nullptr) *option_bits |= v;
  // Pairs of attribute id and the parameter it supplies.
  static const int32_t kPlain[][2] = {{49256, 224}, {49257, 225}, {49259, 226}, {49260, 227}};
  for (const auto& item : kPlain) {
    found = Number(page, item[0], &v);
    Apply_rule(o, found, v, item[1], force);
  }
  found = Number(page, kAttrParam293, &v);
  // Parameter 304 depends on 293. It takes its attribute only when 293 has just been set to a
  // nonzero value, and is 1 in all other cases.
  if (Apply_rule(o, found, v, 293, force)) {
    const int32_t set = found ? v : 0;
    int32_t v304 = 1;
    if (set != 0 && !Number(page, kAttrParam304, &v304)) v304 = 1;
    Set_long(o, 304, set == 0 ? 1 : v304);
  } else {
    Set_long(o, 304, 1);
  }
  if (Number(page, kAttrModeByte, &v)) h.mode_byte = static_cast<uint8_t>(v);
  if (Number(page, kAttrParam269, &v)) Set_long(o, 269, v > 4 ? 4 : v);
  found = Nvram_get_number_either(49271, kAttrOlder220, &v, page, nullptr) != 0;
  Apply_rule(o, found, v, 220, force);
  found = Number(page, 49263, &v);
  // When 219 is taken from the page, 247 gets the same value.
  if (Apply_rule(o, found, v, 219, force) && found) Set_long(o, 247, v);
  found = Number(page, 49262, &v);
  // Runs after the step for 219 because it may overwrite 247, with the values crossed: 2 gives 1,
  // and 1 gives 2. Other values leave 247 as it is.
  if (Apply_rule(o, found, v, 228, force) && found) {
    if (v == 2) Set_long(o, 247, 1);
    if (v == 1) Set_long(o, 247, 2);
  }
  found = Number(page, 49264, &v);
  Apply_rule(o, found, v, 229, force);
  found = Number(page, kAttrParam271, &v);
  // No rule applies here: a missing attribute resets the parameter to 0.
  Set_long(o, 271, found ? v : 0);
  double d = 0.0;
  if (Nvram_get_double(kAttrSetpointDefault, &d, 0, page, nullptr) != 0) h.setpoint_default = d;
  char text[kTextBytes] = {};
  Read_id_texts(o, page, text);
  if (o->sensor_type == 56) h.sensor56_flag = 0;
  // Stored as 0 or 2. A value that is already nonzero stays unless force is set.
  if (Number(page, kAttrDualGain, &v) && (h.dual_gain == 0 || force != 0)) h.dual_gain = v != 0 ? 2 : 0;
  found = Number(page, kAttrParam300, &v);
  // A missing or zero attribute clears parameter 300. A nonzero one only raises it from 0 to 2, so
  // another setting already in place is kept.
  if (!found || v == 0)
    Set_long(o, 300, 0);
  else if (Get_long(o, 300) == 0)
    Set_long(o, 300, 2);

  // The ADC offset table: what the head gives, spread over the expected
  // ports x speeds x gains x 2 cells, never beyond the table's 96 cells.
  int16_t read[kKX133AdcOffsetCells] = {};
  // Counts the entries read in a row; the loop ends at the first missing index or when the table
  // is full.
  int32_t n = 0;
  while (n < kKX133AdcOffsetCells && Number(page, kAttrAdcOffset, &v, n)) read[n++] = static_cast<int16_t>(v);
  const int32_t ports = h.two_port != 0 ? 2 : 1;
  Parameter_info speeds_info;
  // With no speed range the expected count is 0, so nothing is spread and the table stays as read.
  const int32_t speeds = Range_of(o, kParamSpeeds, &speeds_info) ? speeds_info.count : 0;
  const int32_t gains = h.gain_count != 0 ? h.gain_count : 1;
  // Computed in 64 bits so that large counts cannot overflow before the limit to the table size.
  const int64_t expected = static_cast<int64_t>(ports) * speeds * gains * 2;
  const int32_t cells = static_cast<int32_t>(std::min<int64_t>(expected, kKX133AdcOffsetCells));
  // Copies the whole array, so cells that were not read become 0 rather than keeping old offsets.
  std::memcpy(h.adc_offsets, read, sizeof(read));
  if (n != expected && n > 0) {
    // Which cell read feeds target cell i.
    int kind = 0;  // 0 as read, 1 one cell, 2 doubled, 3 copied behind, 4 doubled and copied
    // Example: 2 ports, 3 speeds and 4 gains expect 48 cells. With 12 read, kind 4 applies: cells
    // 0 and 1 take entry 0, cell 23 takes entry 11, and cell 24 starts again at entry 0. With 24
    // read, kind 3 repeats them for the second port. A count that fits no case keeps the table as
    // read.
    if (n == 1)
      kind = 1;
    else if (n * 2 == expected)
      kind = ports == 1 ? 2 : 3;
    else if (n * 4 == expected)
      kind = 4;
    for (int32_t i = 0; kind != 0 && i < cells; ++i) {
      int32_t src = 0;
      switch (kind) {
        case 1: src = 0; break;
        case 2: src = i / 2; break;
        case 3: src = i % n; break;
        case 4: src = (i % (2 * n)) / 2; break;
      }
      h.adc_offsets[i] = read[src];
    }
  }
  return 1;
}

// Reads page 1, settles the sensor id, then uses page 1001 where sensor or type calls for it, and
// the preamp block when no layout was found. Only a failed page 1 returns 0. The output pointers
// may be null; apart from sensor id and layout kind, an output whose attribute is missing keeps
// the caller's value.
int32_t Read_head_nvram_info_KX133(O* o, int32_t* out_a, int32_t* out_option_bits, int32_t* out_sensor_id,
                                   int32_t* out_layout_kind, int32_t* out_timing_option, int32_t* out_sensor_mode,
                                   int32_t force, int32_t* error) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  int32_t unused = 0;
  int32_t& err = error != nullptr ? *error : unused;
  std::vector<uint8_t> page(kNvramPageBytes, 0);
  char text[kTextBytes] = {};
  Physical_port* port = Port(o);
  if (port != nullptr) Set_register_48_state(port, &p->register48_state, 1, 0);
  // Puts register 48 back to state 2 on each way out, including the early return. The port is
  // fetched again at that moment and may be null.
  struct Restore {
    O* o;
    ~Restore() {
      if (Physical_port* pp = Port(o)) Set_register_48_state(pp, &KX133_private(o)->register48_state, 2, 0);
    }
  } restore{o};

  if (Read_head_nvram_page(o, 1, page.data(), &err) == 0) return 0;
  const uint8_t* pg = page.data();
  int32_t v = 0;

  // The ADC list, bounded by the cells that hold it.
  if (o->controller_type == kTypeKX133) {
    int32_t count = 0;
    int16_t entry = 0;
    while (count < kKX133AdcCodeCells && Nvram_get_adc_entry(&entry, count, pg, nullptr) != 0)
      p->adc_codes[count++] = entry;
    p->adc_code_count = count;
    // Runs only with a list present, since it follows from the codes just stored.
    if (count > 0) Adc_options_from_nvram_KX133(o);
  }

  if (Number(pg, kAttrOutA, &v) && out_a != nullptr) *out_a = v;
  if (Number(pg, kAttrTimingOption, &v) && out_timing_option != nullptr) *out_timing_option = v;
  Read_head_double_attributes_KX133(o, pg);
  if (Number(pg, kAttrSensorMode, &v) && out_sensor_mode != nullptr) *out_sensor_mode = v;
  // A head without the attribute gets mask 7, the three low bits.
  h.selection_mask = Number(pg, kAttrSelectionMask, &v) ? v : 7;
  if (Number(pg, kAttrOptionBits, &v) && out_option_bits != nullptr) *out_option_bits = v;
  Read_id_texts(o, pg, text);

  // The sensor id: the number in the last four characters of the text.
  int32_t sensor = 0;
  // Both conditions must hold: a sensor text that does not end in four digits counts as no name
  // and leads to the fallback.
  const bool named = Nvram_get_text_either(kAttrSensorNewer, kAttrSensorOlder, text, kTextBytes, pg, nullptr) != 0 &&
                     Number_in_last_four(text, &sensor);
  if (!named) {
    if (o->controller_type == kTypeNelto)
      sensor = 624;
    else
      sensor = Number(pg, kAttrSensorFallback, &v) && v != 0 ? 326 : 0;
  }
  h.sensor_id = sensor;
  // Read_head_version_KX133 later tests this copy, so it has to be set before that call.
  p->preamp_model = sensor;
  if (out_sensor_id != nullptr) *out_sensor_id = sensor;
  // An unknown sensor leaves parameter 235 as it was.
  if (sensor != 0) Set_long(o, kParamSensorId, sensor);

  int32_t layout = 0;
  if (Is_sensor_with_page_1001(sensor) || o->controller_type == kTypeKX133_5MHz || o->controller_type == kTypeNelto) {
    // Page 1001 has its own error variable, so its failure does not change the code reported to
    // the caller; the layout then stays 0.
    int32_t page_error = 0;
    // The page is loaded into the same buffer, so from here on pg refers to page 1001 and the
    // attributes of page 1 are gone.
    if (Read_head_nvram_page(o, 1001, page.data(), &page_error) != 0) {
      // The stamp is stored high byte first: 0x03 0xEB is 1003 and gives layout 1.
      layout = Layout_kind_from_stamp((pg[2] << 8) | pg[3], o->controller_type);
      // Mask and sensor mode of page 1001 replace those of page 1, whereas the option bits are
      // added to them.
      if (Number(pg, kAttrSelectionMask, &v)) h.selection_mask = v;
      if (Number(pg, kAttrSensorMode, &v) && out_sensor_mode != nullptr) *out_sensor_mode = v;
      if (Number(pg, kAttrOptionBits, &v) && out_option_bits != nullptr) *out_option_bits |= v;
      Apply_head_defaults_KX133(o, pg, force, out_option_bits);
      if (layout == 1) {
        // Page 1006 has a buffer of its own: a failed read leaves page 1001 intact.
        std::vector<uint8_t> page1006(kNvramPageBytes, 0);
        if (Read_head_nvram_page(o, 1006, page1006.data(), &page_error) != 0) {
          // Comes after Apply_head_defaults_KX133 because it overrides the 271 set there; without
          // the attribute on page 1006 it becomes 0.
          Set_long(o, 271, Number(page1006.data(), kAttrParam271, &v) ? v : 0);
          if (Number(page1006.data(), kAttrShortExposure, &v)) h.short_exposure_allowed = static_cast<uint8_t>(v);
          Use_short_exposure_KX133(o);
        }
      }
      if (o->controller_type == kTypeKX133_5MHz) {
        int32_t revision = 0;
        // A missing text, or one that does not end in four digits, gives revision 0.
        if (Nvram_get_text(kAttrPreampRevision, text, kTextBytes, 0, pg, nullptr) == 0 ||
            !Number_in_last_four(text, &revision))
          revision = 0;
        h.preamp_revision = revision;
      }
      if (o->controller_type == kTypeNelto && Number(pg, kAttrNeltoOption, &v) && v != 0) h.nelto_option = 1;
      Read_head_double_attributes_KX133(o, pg);
    }
  }
  h.layout_kind = layout;
  if (out_layout_kind != nullptr) *out_layout_kind = layout;

  Preamp_epld_config config;
  // The preamp block counts only when page 1001 supplied no layout.
  if (layout == 0 && Load_preamp_epld_config(o, &config) != 0) {
    std::memcpy(h.preamp_config, config.config, sizeof(h.preamp_config));
    h.two_port = config.two_port;
    h.two_port_work = config.two_port;
    h.gain_count = config.gain_count;
    h.preamp_extra[0] = config.extra[0];
    h.preamp_extra[1] = config.extra[1];
    h.preamp_value = config.value;
    // Configuration byte 4 can override the working port count, crosswise: 2 gives 1, and 1 gives
    // 2. The field two_port keeps the value as read.
    if (h.preamp_config[4] == 2) h.two_port_work = 1;
    if (h.preamp_config[4] == 1) h.two_port_work = 2;
    h.preamp_callback = 0;
    h.preamp_flag = 0;
  }
  return 1;
}

// Returns 1 as soon as page 1 can be read; a failure on page 1001 does not change that. Local
// variables collect the outputs of Read_head_nvram_info_KX133, and some are then passed on to the
// controller.
int32_t Read_nvram_info_KX133(O* o, int32_t* error) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  int32_t unused = 0;
  int32_t& err = error != nullptr ? *error : unused;
  Physical_port* port = Port(o);
  if (port != nullptr) Set_register_48_state(port, &p->register48_state, 1, 0);
  int32_t result = 0;
  std::vector<uint8_t> page(kNvramPageBytes, 0);
  if (Load_head_nvram(o, 1, page.data(), &err) != 0) {
    int32_t out_a = 0, option_bits = 0, sensor = 0, layout = 0, timing = 0, sensor_mode = 0;
    Read_head_nvram_info_KX133(o, &out_a, &option_bits, &sensor, &layout, &timing, &sensor_mode, h.force_defaults,
                               &err);
    if (Is_sensor_with_page_1001(sensor) || o->controller_type == kTypeNelto) {
      int32_t page_error = 0;
      if (Load_head_nvram(o, 1001, page.data(), &page_error) != 0) {
        // The merge must come first, because the next line tests bit 2 in the combined option
        // bits: when set, it fixes the timing option at 1 whatever the page gave.
        o->option_bits |= option_bits;
        h.timing_option = (o->option_bits & 4) != 0 ? 1 : timing;
        h.layout_kind = layout;
        call_slot<int32_t>(o, kSet_ContSetup_sensorMode, sensor_mode);
      } else {
        h.layout_kind = 0;
      }
    }
    // Must follow the page reads above: it tests the preamp model stored there and may clear a bit
    // of the selection mask they set.
    Read_head_version_KX133(o);
    result = 1;
  }
  if (Physical_port* pp = Port(o)) Set_register_48_state(pp, &p->register48_state, 2, 0);
  return result;
}

// Digits anywhere in the text build one number, and the last letter wins, in either case. "C12"
// gives 12 and 3, not late; "D" alone is not late, but "D1" and "E" are. A null text gives zeros.
void Parse_head_revision_KX133(const char* text, uint8_t* number, uint8_t* letter, int32_t* late) {
  uint8_t n = 0, l = 0;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c >= '0' && *c <= '9')
      n = static_cast<uint8_t>(n * 10 + (*c - '0'));
    else if (*c >= 'A' && *c <= 'Z')
      l = static_cast<uint8_t>(*c - 'A' + 1);
    else if (*c >= 'a' && *c <= 'z')
      l = static_cast<uint8_t>(*c - 'a' + 1);
  }
  *number = n;
  *letter = l;
  *late = l > 4 || (l == 4 && n != 0) ? 1 : 0;
}

// Returns which page decided: 1 for page 3001, 2 for page 3002, 0 for neither. Page 3002 is tried
// only when 3001 cannot be read and the type is kTypeKX133.
int32_t Read_head_version_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  std::vector<uint8_t> page(kNvramPageBytes, 0);
  int32_t err = 0;
  uint8_t source = 0;
  if (Read_head_nvram_page(o, 3001, page.data(), &err) != 0) {
    source = 1;
    char text[kTextBytes] = {};
    // Without a revision text the earlier number, letter and late flag remain, although the source
    // is still 1.
    if (Nvram_get_text_either(kAttrRevisionNewer, kAttrRevisionOlder, text, kTextBytes, page.data(), nullptr) != 0)
      Parse_head_revision_KX133(text, &h.revision_number, &h.revision_letter, &h.late_revision);
  } else {
    if (o->controller_type == kTypeKX133 && Read_head_nvram_page(o, 3002, page.data(), &err) != 0) {
      source = 2;
      h.page3002_flag = 1;
      // The output-port code of these heads; the readout code follows it.
      h.output_port_code = 26;
      const int32_t code = Get_readout_code_KX133(o);
      // The update flag is raised only when the code really changes, so reading the same head
      // again requests no new readout update.
      if (code != h.readout_code) {
        h.readout_code = code;
        o->Readout_update_mask |= kKX133ReadoutCodeChanged;
      }
    }
    // Reached only without page 3001: this model then loses bit 4 of the selection mask, and the
    // other bits stay.
    if (p->preamp_model == 583) h.selection_mask &= ~0x10;
  }
  h.revision_source = source;
  return source;
}
