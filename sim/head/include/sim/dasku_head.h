#pragma once
// The Dasku table of the simulated camera head (types 28 and 35) and the
// images its flash may hold: the legacy page, a DAC offsets table and the EM
// gain table in its two layouts. The calibration tests build their tables
// with the same image builders.
//
// Registers of the profile, besides the common map:
//   0x600        camera control word, readable; every write is in the access
//                log, so bit 8 can be followed from write to write
//   0x602        EM gain DAC; 0x604, 0x60A, 0x60C the DAC groups (1540,
//                1546, 1548 of the common map: every write kept in
//                port_writes, and in order in the access log)
//   0x606/0x608  the rate words of the EM and the normal port
//   0x60E        vertical prescaler; 0x616 the switch register (reads the
//                fixture's value: 0, 1 or 2)
//   0x610, 0x612, 0x61E plain cells; 0x700-0x726 delays and widths (type 35)
//   0x1C, 0x1E, 0x62, 0x64, 0x68, 0x6A the offset registers
// The registers the calibration drives are stored as written, every write
// kept (port_writes) and in the access log: 30 (0x1E) reads back what was
// written unless a test scripts its reads (registers().script(30, ...):
// the PBC values the head reports), 100 and 106 (0x64, 0x6A), the EM gain
// DAC 1538 (0x602), the calibration light's level 1552 (0x610) and switch
// 1554 (0x612), and 1566 (0x61E), whose bit 0 set switches PBC off; the
// other bits of 1566 stay as written.
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/camera_head.h"

namespace sim {

constexpr uint32_t kDaskuRegPbcValue = 30;
constexpr uint32_t kDaskuRegOffset100 = 100;
constexpr uint32_t kDaskuRegOffset106 = 106;
constexpr uint32_t kDaskuRegEmGainDac = 1538;
constexpr uint32_t kDaskuRegLightLevel = 1552;
constexpr uint32_t kDaskuRegLightSwitch = 1554;
constexpr uint32_t kDaskuRegPbcControl = 1566;

struct DaskuFixture {
  int32_t type = 28;           // 28 or 35
  uint16_t revision = 0x400;   // register 4
  uint16_t chip = 151;
  int32_t rates_em = -1;       // register 0x606 (-1: the product's fixture word)
  int32_t rates_normal = -1;   // register 0x608 (-1: the product's fixture word)
  uint16_t reg616 = 0;         // what 0x616 reads
  std::vector<uint8_t> legacy_page;  // flash address 0 (empty: none)
};

namespace head_profiles {
// The head of a Dasku fixture. Rate words by default: type 28 EM port 10, 5,
// 1 MHz (0x3400), normal port 5, 1 MHz, 100 kHz (0x1480); type 35 EM port 20,
// 10, 5 MHz (0x1480), normal port 10, 1 MHz (0x410).
// Frames come from the readout page the head runs (Dasku_scan_tables).
HeadProfile dasku(const DaskuFixture& f);
// What each selector of the family does: vertical 1-3 and 0x11-0x13 shift,
// 4 sets up, 0x14 (the closing _DG step) and EXSQ_DN are dummies, no return
// shift; horizontal 1 and 0x20 skip, 2 and 5 convert, 3, 4 and 0x19
// accumulate, 0x11 skips a group, 0x18, 8 and 9 are dummies, the PBC words
// 6, 7, 0x13-0x15, 0x17 bias pixels (not in the frame).
ScanTables Dasku_scan_tables();
}  // namespace head_profiles

namespace dasku_images {
constexpr uint32_t kDacTableAddress = 0x40000;
constexpr uint32_t kEmgainAddress = 0x50000;

// A legacy page: the option item 0x808E (when has_option), the set point
// 0x2038, its offset 0x20C6 and the serial text 0xE006.
std::vector<uint8_t> Legacy_page(bool has_option, int32_t option, double setpoint, const char* serial);

// A DAC offsets table (16-bit words, little-endian bytes) whose entries name
// themselves: entry i of group g is (g << 12) | i. Rows per group from the
// head's speeds over both ports (s), the gains (3) and binning: group 1 and
// 2 s x 3 rows, group 3 4 x 3 rows (vertical clock index), group 4
// 2 x s x 3 rows; type 35 adds group 5, 2 x s rows of n words.
struct DacShape {
  uint16_t rows[5];
  uint16_t sizes[5];
};
DacShape Dac_shape(int32_t type, int32_t speeds, int32_t delays = 9);
std::vector<uint8_t> Dac_offsets_image(int32_t type, const DacShape& shape);
inline uint16_t Dac_entry(int group, int index) { return static_cast<uint16_t>((group << 12) | (index & 0xFFF)); }

// EM gain curves: (DAC, gain) points.
using EmgainCurve = std::vector<std::pair<uint16_t, double>>;
// Layout A: header h0..h3 (h3 the sensor), u32 date, double set point,
// double ceiling, u16 curve count, then per curve a u16 count and the points.
// count_override (>= 0) replaces the stored curve count.
std::vector<uint8_t> Emgain_image_A(const int16_t header[4], uint32_t date, double setpoint, double ceiling,
                                    const std::vector<EmgainCurve>& curves, int32_t count_override = -1);
// Layout B: header, u16 point count, double ceiling, u32 value, double
// value, one curve. count_override (>= 0) replaces the stored point count.
std::vector<uint8_t> Emgain_image_B(const int16_t header[4], double ceiling, uint32_t value, double value2,
                                    const EmgainCurve& curve, int32_t count_override = -1);
}  // namespace dasku_images

}  // namespace sim
