// ADC rates of the camera heads: one numbering for every family, listed in
// rising speed, named for listings and turned into the register-80 divider;
// the amplifier names, the sensor-mode options and the base type's own rate
// list and setters.
#include "diag/diag_heads.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

// Keeps one table row per rate code and answers each question about a rate from it: its speed,
// mask bit, label and divider. A head's offer is a bit mask in speed_mask, which List_adc_rates
// turns into codes; the index search and the support check both go through that list. For the base
// type, Build_adc_speed_list_Common fills the mask and the default speed from the head's rate
// word. Set_controller_speed_Common calls the object's list builder when the mask is still empty,
// then checks the code and marks what has to be programmed. The sensor-mode options work the same
// way on option_mask.
struct Adc_rate {
  int32_t code;
  int32_t khz;
  const char* label;
  int32_t bit;       // mask bit number
  int32_t divider;   // register 80; 0: none
  bool first_group;  // the 0x800 flag
};

// In the order List_adc_rates gives them (rising speed).
constexpr Adc_rate kRates[] = {
    {4, 50, " 50 KHz ", 3, 80, false},       {6, 100, "100 KHz ", 5, 160, false},
    {32, 125, "125 KHz ", 24, 192, false},   {8, 200, "200 KHz ", 7, 320, false},
    {31, 250, "250 KHz ", 25, 400, false},   {10, 500, "500 KHz ", 9, 800, false},
    {11, 1000, "  1 MHz ", 10, 16, true},    {12, 2000, "  2 MHz ", 11, 32, true},
    {18, 3000, "  3 MHz ", 22, 48, true},    {28, 3330, "3.33MHz ", 23, 0, false},
    {26, 4000, "  4 MHz ", 20, 64, true},    {13, 5000, "  5 MHz ", 12, 80, true},
    {27, 6670, "6.67MHz ", 21, 112, true},   {25, 8000, "  8 MHz ", 13, 128, true},
    {19, 10000, " 10 MHz ", 14, 160, true},  {29, 13300, "13.3MHz ", 26, 224, true},
    {20, 16000, " 16 MHz ", 15, 256, true},  {21, 20000, " 20 MHz ", 16, 320, true},
    {30, 26600, "26.6MHz ", 27, 432, true},  {22, 30000, " 30 MHz ", 17, 480, true},
    {33, 36000, " 36 MHz ", 28, 576, true},  {23, 40000, " 40 MHz ", 19, 640, true},
};

// Linear search by code. The null for an unknown code is what the callers turn into 0 or the
// question-mark label.
const Adc_rate* Rate(int32_t code) {
  for (const Adc_rate& r : kRates)
    if (r.code == code) return &r;
  return nullptr;
}

// Register 66 of the base type: word bit -> mask bit, and the default rate
// (the fastest offered), fastest first.
struct Base_rate_bit {
  int32_t word_bit;
  // Uses the same bit numbers as kRates: 0x10000 is bit 16, the bit of code 21 there. If the two
  // disagreed, the list would offer another rate than the head reported.
  uint32_t mask;
  int32_t code;
};
// The order matters: Build_adc_speed_list_Common takes the first row that matches as the default.
constexpr Base_rate_bit kBaseRateBits[] = {
    {15, 0x10000, 21}, {14, 0x8000, 20}, {13, 0x4000, 19}, {12, 0x1000, 13}, {11, 0x800, 12},
    {10, 0x400, 11},   {9, 0x200, 10},   {8, 0x80, 8},     {7, 0x20, 6},
};

// The option bits in the order of the sensor modes 1, 2, 3, 4, 8, 9, with
// the bits each needs.
struct Option {
  int32_t mode;
  int32_t needs;
};
// A mode may need more than one bit: with mask 0x09, modes 1 and 3 are both available. The row
// order also fixes the positions that Get_option_code counts.
constexpr Option kOptions[] = {{1, 0x01}, {2, 0x02}, {3, 0x09}, {4, 0x04}, {8, 0x14}, {9, 0x22}};

}  // namespace

// Codes come out by speed and not by bit number: bits 7 and 24 give code 32 (125 kHz) before code
// 8 (200 kHz). A null codes only counts. Otherwise the buffer needs room for all 22 rows of
// kRates, so a new row means larger arrays in the callers below.
int32_t List_adc_rates(uint32_t mask, int32_t* codes) {
  int32_t n = 0;
  for (const Adc_rate& r : kRates)
    if (mask & (1u << r.bit)) {
      if (codes != nullptr) codes[n] = r.code;
      ++n;
    }
  return n;
}

int32_t Get_adc_rate_khz(int32_t code) {
  const Adc_rate* r = Rate(code);
  return r != nullptr ? r->khz : 0;
}

// Gives the bit's number, not a mask. No rate uses bit 0, so 0 can stand for an unknown code.
int32_t Get_adc_rate_bit(int32_t code) {
  const Adc_rate* r = Rate(code);
  return r != nullptr ? r->bit : 0;
}

// The labels and the fallback are all padded to eight characters, which keeps listing columns
// aligned.
const char* Get_adc_rate_name(int32_t code) {
  const Adc_rate* r = Rate(code);
  return r != nullptr ? r->label : "???     ";
}

// An empty mask gives 0, the same as a match in first place; -1 means that rates are offered but
// this one is not among them.
int32_t Find_adc_rate_index(uint32_t mask, int32_t code) {
  int32_t codes[22];
  const int32_t n = List_adc_rates(mask, codes);
  if (n == 0) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (codes[i] == code) return i;
  return -1;
}

int32_t Is_adc_rate_supported(O* o, int32_t code) {
  int32_t codes[22];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  for (int32_t i = 0; i < n; ++i)
    if (codes[i] == code) return 1;
  return 0;
}

// A code without a divider, such as 28, writes nothing and returns 0. The dividers are multiples
// of 16 below 0x800, so the flags never touch their bits: code 12 gives 32 | 0x800 = 0x820, and
// 0x828 with the first flag.
int32_t Write_adc_rate_divider(int32_t code, int32_t flag, int32_t second_flag, Physical_port* port) {
  const Adc_rate* r = Rate(code);
  if (r == nullptr || r->divider == 0) return 0;
  uint32_t w = static_cast<uint32_t>(r->divider);
  if (r->first_group) w |= 0x800;
  if (flag != 0) w |= 8;
  if (second_flag != 0) w |= 0x1000;
  return Write_camera_register(80, w, port);
}

int32_t Read_adc_rates_register(O* o, int32_t port_kind) {
  if (const Diag_block* d = Get_diag_block(o); d != nullptr && d->use_custom_adc_rates != 0) {
    int index = -1;
    if (port_kind == 0) index = 0;
    else if (port_kind == 1 || port_kind == 4) index = 1;
    else if (port_kind == 3 || port_kind == 5) index = 2;
    // A custom word of 0 counts as not set, and the head's family is asked instead.
    if (index >= 0 && d->custom_adc_words[index] != 0) return static_cast<int32_t>(d->custom_adc_words[index]);
  }
  const Head_family_row* row = Head_family_of(o);
  if (row == nullptr || row->read_adc_rates_register == nullptr) return 0;
  return row->read_adc_rates_register(o, port_kind);
}

const char* Get_amplifier_name(int32_t code) {
  switch (code) {
    case 1: return "LowNoise";
    case 2: return "HighCap";
    case 3: return "HighSpeed";
    case 4: return "Normal";
    case 5: return "Reverse";
    case 6: return "LN";
    case 7: return "EM";
    default: return "(n/a)";
  }
}

int32_t Is_option_available(O* o, int32_t sensor_mode) {
  const int32_t mask = private_block(o)->option_mask;
  for (const Option& op : kOptions)
    if (op.mode == sensor_mode) return (mask & op.needs) == op.needs ? 1 : 0;
  return 0;
}

// The index counts available modes only, from 0: with mask 0x09, index 0 is mode 1, index 1 is
// mode 3 and index 2 gives -1.
int32_t Get_option_code(O* o, int32_t index) {
  int32_t n = 0;
  for (const Option& op : kOptions)
    if (Is_option_available(o, op.mode) && n++ == index) return op.mode;
  return -1;
}

int32_t Count_options(O* o) {
  uint32_t mask = static_cast<uint32_t>(private_block(o)->option_mask);
  int32_t n = 0;
  // Each step clears the lowest set bit, so the loop runs once per set bit. The bits are counted
  // as they are, without the needs in kOptions.
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

int32_t Pack_shorts(int32_t a, int32_t b) {
  // Masking b keeps the sign bits of a negative value out of the upper half: 1 and -1 pack to
  // 0x0001FFFF.
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFFu));
}

int32_t Build_adc_speed_list_Common(O* o) {
  // The bare base may read register 66 only from a head on a port: the demo
  // interface has no rate register.
  if (o->port == nullptr || o->interface_type == 15) return 0;
  // Cleared before the read, so a failed read leaves no old rates behind and the next speed change
  // builds the list again.
  o->speed_mask = 0;
  o->controller_speed = 0;
  const int32_t word = Read_supported_adc_word(Head_port(o));
  // Tested before the bits are looked at, because -1 has all of them set and would offer every
  // rate in the table.
  if (word == -1) return 0;  // a failed read is no rate word
  if (word == 0) return 1;
  uint32_t mask = 0;
  int32_t fastest = 0;
  for (const Base_rate_bit& b : kBaseRateBits)
    if (word & (1 << b.word_bit)) {
      mask |= b.mask;
      // Only the first hit sets the default. A word with bits 15 and 8 gives mask 0x10080 and code
      // 21.
      if (fastest == 0) fastest = b.code;
    }
  o->speed_mask = static_cast<int32_t>(mask);
  o->controller_speed = fastest;
  return 1;
}

int32_t Set_controller_speed_Common(O* o, int32_t code) {
  Camera_private_block* p = private_block(o);
  if (p->csc_record == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (o->speed_mask == 0) {
    if (p->build_adc_speed_list == nullptr || p->build_adc_speed_list(o) == 0) return 0;
    // The build may already have picked the requested code as its default. The comparison further
    // down then sees no change, and this line alone marks the speed for programming.
    o->Hw_update_mask |= kHwAdcSpeed;
  }
  // Also catches a build that succeeded with an empty list: no code is supported then.
  if (!Is_adc_rate_supported(o, code)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (o->controller_speed != code) {
    o->controller_speed = code;
    // A new rate also marks both clean patterns for renewal; asking for the current rate marks
    // nothing here.
    o->Hw_update_mask |= kHwAdcSpeed | kHwContCleanPattern | kHwExpoCleanPattern;
  }
  return 1;
}

int32_t Set_controller_ad_converter_Common(O* o, int32_t code) {
  if (code != 8) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = code;
  return 1;
}

int32_t Check_ad_converter_Common(O*, int32_t code) { return code == 8 ? 1 : 0; }
