// The Dasku table of the simulated camera head and its flash images.
#include "sim/dasku_head.h"

#include <cstring>

namespace sim {

namespace {

// Low byte first, so 0x1234 is stored as 34 12. The other Put helpers keep this order.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
// memcpy takes the bit pattern of the double without breaking the aliasing rules.
void Put64(std::vector<uint8_t>& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
// Writes ten bytes per point and no count; the caller has to put the count in front.
void Put_points(std::vector<uint8_t>& b, const dasku_images::EmgainCurve& c) {
  for (const auto& p : c) {
    Put16(b, p.first);
    Put64(b, p.second);
  }
}
void Put_header(std::vector<uint8_t>& b, const int16_t h[4]) {
  for (int i = 0; i < 4; ++i) Put16(b, static_cast<uint16_t>(h[i]));
}

// A legacy page item: id and size, value high byte first.
void Item(std::vector<uint8_t>& p, int32_t id, const std::vector<uint8_t>& value) {
  p.push_back(static_cast<uint8_t>(id >> 8));
  p.push_back(static_cast<uint8_t>(id));
  // The length has a single byte, so a value may be at most 255 bytes long.
  p.push_back(static_cast<uint8_t>(value.size()));
  p.insert(p.end(), value.begin(), value.end());
}
// High byte first, the reverse of Put64(): 1.0 becomes 3F F0 and six zero bytes.
std::vector<uint8_t> Real(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::vector<uint8_t> b;
  for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}

}  // namespace

namespace head_profiles {

HeadProfile dasku(const DaskuFixture& f) {
  // Type 35 selects another head code and other default rates.
  const bool hs = f.type == 35;
  HeadProfile p;
  p.family = "Dasku";
  p.head_code = hs ? 0x4800 : 0x1000;
  p.chip = f.chip;
  p.fpga_revision = f.revision;
  p.adc_rates = 0;
  // A negative rate in the fixture means the default for the type, while 0 is taken literally as
  // no rates.
  const auto em = static_cast<uint16_t>(f.rates_em >= 0 ? f.rates_em : (hs ? 0x1480 : 0x3400));
  const auto normal = static_cast<uint16_t>(f.rates_normal >= 0 ? f.rates_normal : (hs ? 0x0410 : 0x1480));
  p.extra_registers = {{0x600, 0},    {0x602, 0},    {0x604, 0},  {0x606, em},   {0x608, normal}, {0x60A, 0},
                       {0x60C, 0},    {0x60E, 0},    {0x610, 0},  {0x612, 0},    {0x616, f.reg616}, {0x61E, 0},
                       {0x1C, 0},     {0x1E, 0},     {0x62, 0},   {0x64, 0},     {0x68, 0},       {0x6A, 0}};
  for (uint32_t r = 0x700; r <= 0x726; r += 2) p.extra_registers[r] = 0;
  // Writes to these registers are logged in order, so port_writes() can show the whole sequence
  // and not just the last value.
  p.kept_registers = {kDaskuRegPbcValue, kDaskuRegOffset100, kDaskuRegOffset106, kDaskuRegEmGainDac,
                      kDaskuRegLightLevel, kDaskuRegLightSwitch, kDaskuRegPbcControl};
  // CameraHead loads this image at flash address 0, so the page sits at the very start.
  p.nvram = f.legacy_page;
  p.scan_tables = Dasku_scan_tables();
  p.frames_from_scan = true;
  return p;
}

ScanTables Dasku_scan_tables() {
  // The generic selectors cover VS_I, VS_S, VS_IS, VS_SETUP, the _DG shifts
  // and VS_END_DG, SKIP, NORMAL, the groups, IDLE and B_GROUP_SKIP; the PBC words are bias
  // pixels (converted for the head, not in the frame). FRAME_INFO, PAD_DD
  // and EXSQ_DN send no pixel of the sensor; DH_REG dumps the serial
  // register pixel by pixel without converting.
  ScanTables t = Generic_scan_tables();
  t.vertical.erase(5);  // no return shift on these heads
  t.vertical[0xFF] = VerticalAction::Dummy;
  t.horizontal[8] = HorizontalAction::Dummy;
  t.horizontal[9] = HorizontalAction::Dummy;
  t.horizontal[0x20] = HorizontalAction::Skip;
  return t;
}

}  // namespace head_profiles

namespace dasku_images {

// The items are appended behind an eight-byte header whose sum and length are filled in at the
// end. Without the option and with a three-character serial the page is 8 + 11 + 11 + 6 = 36
// bytes; the option adds 7. serial must be a terminated string.
std::vector<uint8_t> Legacy_page(bool has_option, int32_t option, double setpoint, const char* serial) {
  std::vector<uint8_t> p(8, 0);
  p[0] = p[1] = 'Z';
  p[3] = 1;
  if (has_option)
    Item(p, 0x808E, {static_cast<uint8_t>(option >> 24), static_cast<uint8_t>(option >> 16),
                     static_cast<uint8_t>(option >> 8), static_cast<uint8_t>(option)});
  Item(p, 0x2038, Real(setpoint));
  Item(p, 0x20C6, Real(0.0));
  Item(p, 0xE006, std::vector<uint8_t>(serial, serial + std::strlen(serial)));
  uint16_t sum = 0;
  // The sum covers the bytes after the header, modulo 65536, so it has to be taken once the last
  // item is in place.
  for (size_t i = 8; i < p.size(); ++i) sum = static_cast<uint16_t>(sum + p[i]);
  p[4] = static_cast<uint8_t>(sum >> 8);
  p[5] = static_cast<uint8_t>(sum);
  // The stored length includes the header and, like the sum, has its high byte first.
  p[6] = static_cast<uint8_t>(p.size() >> 8);
  p[7] = static_cast<uint8_t>(p.size());
  return p;
}

// The first list holds the rows per group, the second the words per row. Three speeds give type 35
// the rows 9, 9, 12, 18 and 6; for other types the fifth group is empty.
DacShape Dac_shape(int32_t type, int32_t speeds, int32_t delays) {
  const uint16_t s = static_cast<uint16_t>(speeds);
  if (type == 35)
    return {{static_cast<uint16_t>(s * 3), static_cast<uint16_t>(s * 3), 12, static_cast<uint16_t>(2 * s * 3),
             static_cast<uint16_t>(2 * s)},
            {2, 6, 8, 16, static_cast<uint16_t>(delays)}};
  return {{static_cast<uint16_t>(s * 3), static_cast<uint16_t>(s * 3), 12, static_cast<uint16_t>(2 * s * 3), 0},
          {4, 6, 9, 15, 0}};
}

std::vector<uint8_t> Dac_offsets_image(int32_t type, const DacShape& shape) {
  // Only type 35 has the fifth group in its header, so its entries begin at byte 28, those of
  // other types at byte 24.
  const int groups = type == 35 ? 5 : 4;
  std::vector<uint16_t> w = {1, 0, static_cast<uint16_t>(type), 1};
  for (int g = 0; g < groups; ++g) w.insert(w.end(), {shape.rows[g], shape.sizes[g]});
  // Groups are numbered from 1 in the entries, although the shape arrays start at 0.
  for (int g = 0; g < groups; ++g)
    for (int i = 0; i < shape.rows[g] * shape.sizes[g]; ++i) w.push_back(Dac_entry(g + 1, i));
  std::vector<uint8_t> b;
  for (uint16_t v : w) Put16(b, v);
  return b;
}

// The curves start at byte 30, each with its own count. A count_override of 0 or more replaces the
// count of the first curve only; its points are still written in full, so count and data can be
// made to disagree.
std::vector<uint8_t> Emgain_image_A(const int16_t header[4], uint32_t date, double setpoint, double ceiling,
                                    const std::vector<EmgainCurve>& curves, int32_t count_override) {
  std::vector<uint8_t> b;
  Put_header(b, header);
  Put32(b, date);
  Put64(b, setpoint);
  Put64(b, ceiling);
  Put16(b, static_cast<uint16_t>(curves.size()));
  for (size_t i = 0; i < curves.size(); ++i) {
    Put16(b, static_cast<uint16_t>(count_override >= 0 && i == 0 ? count_override : curves[i].size()));
    Put_points(b, curves[i]);
  }
  return b;
}

// Holds one curve, with the count ahead of the ceiling and the points again from byte 30. A
// negative count_override writes the true count.
std::vector<uint8_t> Emgain_image_B(const int16_t header[4], double ceiling, uint32_t value, double value2,
                                    const EmgainCurve& curve, int32_t count_override) {
  std::vector<uint8_t> b;
  Put_header(b, header);
  Put16(b, static_cast<uint16_t>(count_override >= 0 ? count_override : curve.size()));
  Put64(b, ceiling);
  Put32(b, value);
  Put64(b, value2);
  Put_points(b, curve);
  return b;
}

}  // namespace dasku_images

}  // namespace sim
