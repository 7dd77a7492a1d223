/*
 * Turns a head profile into a simulated camera head whose behaviour lives in register callbacks.
 * Profile builders describe IDs, start values, write rules, flash contents and readout selectors;
 * the constructor loads the flash, hooks the registers and then sets the power-up values. From
 * then on, register writes fill the scan RAM, exposure and counter state, and a control write with
 * bit 0 set replays the scan RAM into a ScanRun from which frames can be made before the base
 * class handles that write. One non-recursive mutex, lock_, guards the state shared by callbacks
 * and accessors, so code holding it must not call a method that takes it again.
 */
#include "sim/camera_head.h"

#include <cmath>

#include "platform/os.h"

namespace sim {

namespace {
constexpr uint32_t kRegSystemId = 0, kRegFpgaId = 2, kRegFpgaRevision = 4, kRegReset = 6, kRegRun = 8;
constexpr uint32_t kRegCounterControl = 10, kRegCounterData = 12;
constexpr uint32_t kRegVData = 32, kRegVAddress = 34, kRegHData = 36, kRegHAddress = 38;
constexpr uint32_t kRegIpxData = 40, kRegIpxAddress = 42, kRegGuard = 48;
constexpr uint32_t kRegMantissa = 50, kRegExposure = 52, kRegAdcRates = 66, kRegSetpoint = 72, kRegMeasured = 74;
constexpr uint32_t kCounterUnlock = 0x8D00;
constexpr uint32_t kRegPolled = 98, kRegDacFirst = 1540, kRegDacLast = 1548;
// First byte of a three-byte command item; the other two bytes carry a 16-bit value, low byte
// first.
constexpr uint8_t kItemSelect = 1, kItemWrite = 2, kItemRead = 3;

// The result has n words whatever the RAM holds, because cells without an entry read as 0. With
// only cells 5 and 7 written, address 5 and n = 3 give the two stored words with a 0 between them.
std::vector<uint16_t> Read_from(const std::map<uint32_t, uint16_t>& ram, uint32_t address, size_t n) {
  std::vector<uint16_t> out(n, 0);
  for (size_t i = 0; i < n; ++i) {
    auto it = ram.find(address + static_cast<uint32_t>(i));
    if (it != ram.end()) out[i] = it->second;
  }
  return out;
}
}  // namespace

namespace head_profiles {
HeadProfile base() {
  HeadProfile p;
  p.family = "Common";
  p.head_code = 0;
  p.chip = 0;
  p.adc_rates = 0x1480;  // bits 7, 10, 12: 100 kHz, 1 MHz, 5 MHz
  return p;
}
HeadProfile gulta(uint16_t chip) {
  HeadProfile p;
  p.family = "Gulta";
  p.head_code = 0x3000;
  p.chip = chip;
  p.adc_rates = 0;
  // Listing 0x6A6 and 0x6A8 here also makes them read-only, since install() drops writes to these
  // two when the profile contains them.
  p.extra_registers = {{0x6A6, 0x0468},  // bits 3, 5, 6, 10
                       {0x6A8, 0x2480},  // bits 7, 10, 13
                       {0x6A0, 0}, {0x6A2, 0}, {0x6A4, 0}, {0x6AA, 0}, {0x6AC, 0}, {0x6AE, 0}, {0x6B0, 0},
                       {0x1E, 0},  {0x62, 0},  {0x64, 0}};
  p.dac_registers = {0x6A4, 0x6AA, 0x6AC, 0x6AE};
  p.scan_tables = Gulta_scan_tables();
  p.frames_from_scan = true;
  return p;
}

ScanTables Gulta_scan_tables() {
  // The generic selectors cover VS_SETUP, VS_REV, IDLE, B_GROUP_SKIP and the
  // PBC words (bias pixels, which do not reach the frame); FRAME_INFO,
  // PAD_DD and EXSQ_DN send no pixel of the sensor.
  ScanTables t = Generic_scan_tables();
  t.horizontal[8] = HorizontalAction::Dummy;
  t.horizontal[9] = HorizontalAction::Dummy;
  t.vertical[0xFF] = VerticalAction::Dummy;
  return t;
}
HeadProfile zor1d(uint16_t chip, uint16_t rates, uint32_t divisor) {
  HeadProfile p;
  p.family = "Zor1D";
  p.head_code = 0x3800;
  p.chip = chip;
  p.extra_registers = {{0x6C8, rates}, {0x6CE, 0},  {14, 0x5},   {0x6C0, 0}, {0x6C2, 0}, {0x6C6, 0}, {0x6CA, 0},
                       {0x6D0, 0},     {0x1C, 0},   {0x1E, 0},   {0x62, 0},  {0x64, 0}};
  // Host writes to these two are dropped, so they keep the values from extra_registers.
  p.read_only_registers = {0x6C8, 14};
  p.scan_tables = Zor1D_scan_tables(divisor);
  p.frames_from_scan = true;
  return p;
}

HeadProfile karvok(uint16_t chip, uint16_t revision, uint16_t rates) {
  HeadProfile p;
  p.family = "Gv10P";
  p.head_code = 0x2800;
  p.chip = chip;
  p.fpga_revision = revision;
  p.extra_registers = {{0x648, rates}, {0x640, 0}, {0x642, 0}, {0x644, 0}, {0x646, 0}, {0x64A, 0},
                       {0x64C, 0},     {0x64E, 0}, {0x1E, 0},  {0x62, 0},  {0x64, 0}};
  p.read_only_registers = {0x648};
  p.dac_registers = {0x642, 0x644, 0x646};
  // This assignment has to precede the next two lines: the shared table marks selectors 8 and 9 as
  // Dummy, and this head replaces both.
  p.scan_tables = Gulta_scan_tables();
  p.scan_tables.horizontal[8] = HorizontalAction::Info;  // FRAME_INFO: the custom counters
  p.scan_tables.horizontal[9] = HorizontalAction::Pad;   // PAD_DD: 0 to the line's end
  p.frames_from_scan = true;
  return p;
}

ScanTables Zor1D_scan_tables(uint32_t divisor) {
  ScanTables t = Generic_scan_tables();
  t.vertical[2] = VerticalAction::Dummy;  // FSYNC: the line is read where it stands
  t.vertical[0xFF] = VerticalAction::Dummy;
  t.horizontal[3] = HorizontalAction::Convert;
  t.horizontal[4] = HorizontalAction::Convert;
  t.horizontal[8] = HorizontalAction::Dummy;
  t.horizontal[9] = HorizontalAction::Dummy;
  t.convert_width = divisor;
  return t;
}

// A DAC offsets table (version 1.3) at 0x40000 of an NVRAM image erased to
// 0xFF: the header, (rows, entry size) per group, then the entries, each
// word naming itself (group << 12 | index).
namespace {
// Entry indexes restart at 0 in each group, so group 2, index 5 is stored as 0x2005. A group may
// hold at most 4096 entries, or the index would run into the group bits. For the groups {3,2},
// {3,8}, {3,8}, {1,8} that is 4 + 8 header words and 62 entries, or 148 bytes after the erased
// area.
std::vector<uint8_t> Dac_table_image(uint16_t type, uint16_t chip,
                                     const std::vector<std::pair<uint16_t, uint16_t>>& groups) {
  std::vector<uint16_t> w = {1, 3, type, chip};
  for (const auto& [rows, size] : groups) w.insert(w.end(), {rows, size});
  for (size_t g = 0; g < groups.size(); ++g)
    for (int i = 0; i < groups[g].first * groups[g].second; ++i)
      w.push_back(static_cast<uint16_t>(((g + 1) << 12) | static_cast<uint32_t>(i)));
  std::vector<uint8_t> image(0x40000, 0xFF);
  // Words go out low byte first.
  for (uint16_t v : w) image.insert(image.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return image;
}
}  // namespace

ScanTables Oskavel_scan_tables() {
  ScanTables t = Generic_scan_tables();
  t.vertical[2] = VerticalAction::Dummy;  // FSYNC
  t.vertical[0xFF] = VerticalAction::Dummy;
  t.horizontal[3] = HorizontalAction::Convert;
  t.horizontal[4] = HorizontalAction::Convert;
  t.horizontal[8] = HorizontalAction::Dummy;
  t.horizontal[9] = HorizontalAction::Dummy;
  return t;
}

HeadProfile oskavel_ln(uint16_t chip, uint16_t rates, bool range_bit) {
  HeadProfile p;
  p.family = "SkvLN";
  p.head_code = 0x4000;
  p.chip = chip;
  p.extra_registers = {{1776, rates}, {1780, static_cast<uint16_t>(range_bit ? 4 : 0)}, {1762, 0}, {1764, 0},
                       {1782, 0},     {1760, 0}, {1770, 0}, {1772, 0}, {1774, 0}, {1778, 0}, {1872, 0},
                       {28, 0},       {30, 0}};
  for (uint32_t reg : {1882u, 1884u, 1886u, 1888u, 1890u, 1892u, 1894u, 1896u, 1850u, 1852u})
    p.extra_registers[reg] = 0;
  // Register 1776 is fixed as a whole, while in 1780 only bit 2 is held and the other bits stay
  // writable.
  p.fixed_bits = {{1776, 0xFFFF}, {1780, 0x4}};
  // Groups by the entry positions: a two-word pair, an eight-word block and
  // eight DAC words per rate (three rates), and the eight shutter DAC words.
  p.nvram = Dac_table_image(34, chip, {{3, 2}, {3, 8}, {3, 8}, {1, 8}});
  p.dac_registers = {1772};
  p.scan_tables = Oskavel_scan_tables();
  p.scan_tables.row_per_line = chip == 180;
  return p;
}

HeadProfile zor_v(uint16_t head_code, uint16_t chip, uint16_t rates) {
  HeadProfile p;
  p.family = "Zor_V";
  p.head_code = head_code;
  p.chip = chip;
  p.extra_registers = {{1680, rates}, {1676, 0}, {1678, 0}, {1682, 0}, {1664, 0}, {28, 0}, {30, 0}};
  // A full mask keeps the rates as they are: a write is accepted but changes no bit.
  p.fixed_bits = {{1680, 0xFFFF}};
  // One entry per rate and analog gain (three rates, two gains) in every group.
  p.nvram = Dac_table_image(head_code == 0x2000 ? 31 : 36, chip, {{6, 2}, {6, 8}, {6, 8}, {6, 1}});
  p.dac_registers = {1676};
  p.scan_tables = Oskavel_scan_tables();
  return p;
}
}  // namespace head_profiles

// install() walks the register lists in profile_, so the profile must be in place before it runs.
// A profile without vertical selectors leaves the default scan_tables_ untouched.
CameraHead::CameraHead(HeadProfile profile, gige::HeadIdentity identity)
    : GigeHead(std::move(identity)), profile_(std::move(profile)) {
  flash_.load(0, profile_.nvram);
  if (!profile_.scan_tables.vertical.empty()) scan_tables_ = profile_.scan_tables;
  scan_frames_ = profile_.frames_from_scan;
  install();
  power_up();
}

// The same object goes to plug_head() and back to the caller, who can inspect it or inject
// refusals while it is in use.
std::shared_ptr<CameraHead> CameraHead::plug(HeadProfile profile, gige::HeadIdentity identity) {
  auto head = std::make_shared<CameraHead>(std::move(profile), std::move(identity));
  plug_head(head);
  return head;
}

// Resets register values, the write log, the configured flag and the temperature. Scan RAM, DAC
// channels, exposure, counters, guard states and pending refusals are not touched here.
void CameraHead::power_up() {
  RegisterFile& r = registers();
  // The chip number fills the low 11 bits under the head code: 0x4000 with chip 180 gives 0x40B4.
  r.poke(kRegSystemId, static_cast<uint32_t>(profile_.head_code | (profile_.chip & 0x7FF)));
  r.poke(kRegFpgaId, profile_.fpga_id);
  r.poke(kRegFpgaRevision, profile_.fpga_revision);
  r.poke(kRegAdcRates, profile_.adc_rates);
  r.poke(kRegSetpoint, kAmbientCounts);  // the cooler holds the ambient temperature until told otherwise
  r.poke(kRegPolled, 0);
  for (uint32_t reg = kRegDacFirst; reg <= kRegDacLast; reg += 2) r.poke(reg, 0);
  // Runs after the common registers, so a profile entry for one of those addresses wins.
  for (const auto& [reg, value] : profile_.extra_registers) r.poke(reg, value);
  std::lock_guard<std::mutex> g(lock_);
  port_writes_.clear();
  configured_ = false;
  measured_ = kAmbientCounts;
  measured_tick_ = os::tick_count();
}

bool CameraHead::configured() const {
  std::lock_guard<std::mutex> g(lock_);
  return configured_;
}

// The write callbacks store a value themselves with poke() where it should be kept. poke() does
// not run the callbacks, otherwise a handler that pokes its own register would call itself without
// end.
void CameraHead::install() {
  RegisterFile& r = registers();
  for (uint32_t reg : {NvramFlash::kCommandRegister, NvramFlash::kBlockStatus, NvramFlash::kBlockPage,
                       NvramFlash::kBlockAddress, NvramFlash::kBlockData}) {
    r.on_write(reg, [this](uint32_t a, uint32_t v) { flash_.write_register(a, v); });
    r.on_read(reg, [this](uint32_t a, uint32_t) { return static_cast<uint32_t>(flash_.read_register(a)) & 0xFFFFu; });
  }
  // Doing nothing is enough to protect a register, because a hooked write reaches the register
  // file only if its handler pokes it.
  auto read_only = [](uint32_t, uint32_t) {};
  for (uint32_t reg : {kRegSystemId, kRegFpgaId, kRegFpgaRevision, kRegAdcRates, kRegMeasured}) r.on_write(reg, read_only);
  r.on_write(kRegReset, [this](uint32_t, uint32_t v) {
    registers().poke(kRegReset, v);
    if (v & 1) {
      std::lock_guard<std::mutex> g(lock_);
      configured_ = false;
    }
  });
  // Only bits 0 and 1 come from the stored word; bit 5 follows configured_. After 0x21 is written
  // it reads 0x21, and after a reset 0x01, plus whatever run_status_bits_ adds.
  r.on_read(kRegRun, [this](uint32_t, uint32_t stored) {
    std::lock_guard<std::mutex> g(lock_);
    return (stored & 0x3u) | (configured_ ? 0x20u : 0u) | run_status_bits_;
  });
  for (uint32_t reg : profile_.dac_registers) {
    r.on_write(reg, [this](uint32_t a, uint32_t v) {
      registers().poke(a, v);
      std::lock_guard<std::mutex> g(lock_);
      std::vector<uint16_t>& channels = dac_channels_[a];
      // Nine slots let channels 1 to 8 be indexed by their own number; slot 0 stays 0.
      channels.resize(9, 0);
      const uint32_t channel = (v >> 12) & 0xF;
      // Bits 12 to 15 pick the channel and bits 0 to 11 are its value, so 0x3ABC sets channel 3 to
      // 0xABC. Other channel numbers change the register but no channel.
      if (channel >= 1 && channel <= 8) channels[channel] = static_cast<uint16_t>(v & 0xFFF);
    });
  }
  for (uint32_t reg : {0x6A6u, 0x6A8u})
    if (profile_.extra_registers.count(reg) != 0) r.on_write(reg, read_only);
  for (uint32_t reg : profile_.read_only_registers) r.on_write(reg, read_only);
  for (const auto& [reg, mask] : profile_.fixed_bits) {
    // A lambda cannot capture a structured binding before C++20, hence the plain copy.
    const uint32_t keep = mask;
    r.on_write(reg, [this, keep](uint32_t a, uint32_t v) {
      // Masked bits come from the stored word, the rest from the write. With mask 0x4 and 0x0004
      // stored, writing 0x0003 leaves 0x0007.
      registers().poke(a, (registers().peek(a) & keep) | (v & ~keep & 0xFFFFu));
    });
  }
  r.on_write(kRegCounterControl, [this](uint32_t, uint32_t v) {
    // The unlock word leaves the stored control value, the flags and the position in the answers
    // as they were.
    if (v == kCounterUnlock) return;
    registers().poke(kRegCounterControl, v);
    std::lock_guard<std::mutex> g(lock_);
    counter_flags_ = v;
    // The cached answers were built from the old flags, so they are dropped and the next read
    // starts again at the first word.
    counter_answers_.clear();
    counter_next_ = 0;
  });
  r.on_read(kRegCounterData, [this](uint32_t, uint32_t) { return counter_read(); });
  // The written value is ignored; the write only rewinds the counter readout.
  r.on_write(kRegCounterData, [this](uint32_t, uint32_t) {
    std::lock_guard<std::mutex> g(lock_);
    counter_next_ = 0;
    counter_answers_.clear();
  });
  // Scan RAM and intrapixel memory: an address register and a data port.
  struct Port {
    uint32_t address_reg, data_reg;
    std::map<uint32_t, uint16_t> CameraHead::*ram;
    uint32_t CameraHead::*cursor;
  };
  const Port ports[] = {{kRegVAddress, kRegVData, &CameraHead::vertical_ram_, &CameraHead::vertical_cursor_},
                        {kRegHAddress, kRegHData, &CameraHead::horizontal_ram_, &CameraHead::horizontal_cursor_},
                        {kRegIpxAddress, kRegIpxData, &CameraHead::intrapixel_, &CameraHead::intrapixel_cursor_}};
  for (const Port& p : ports) {
    // p is captured by value because ports[] is gone once install() returns, while the callbacks
    // live on.
    r.on_write(p.address_reg, [this, p](uint32_t reg, uint32_t v) {
      registers().poke(reg, v);
      std::lock_guard<std::mutex> g(lock_);
      this->*p.cursor = v;
    });
    r.on_write(p.data_reg, [this, p](uint32_t, uint32_t v) {
      std::lock_guard<std::mutex> g(lock_);
      (this->*p.ram)[(this->*p.cursor)++] = static_cast<uint16_t>(v);
    });
    // Reads and writes move the same cursor, so checking what was just written needs a new address
    // write first. find() keeps a read of an unwritten cell from creating it.
    r.on_read(p.data_reg, [this, p](uint32_t, uint32_t) {
      std::lock_guard<std::mutex> g(lock_);
      auto it = (this->*p.ram).find((this->*p.cursor)++);
      return it != (this->*p.ram).end() ? static_cast<uint32_t>(it->second) : 0u;
    });
  }
  // The register holds only the last value, while port_writes_ keeps the sequence in order until
  // the next power_up().
  auto keep = [this](uint32_t reg, uint32_t v) {
    registers().poke(reg, v);
    std::lock_guard<std::mutex> g(lock_);
    port_writes_[reg].push_back(static_cast<uint16_t>(v));
  };
  r.on_write(kRegPolled, keep);
  for (uint32_t reg = kRegDacFirst; reg <= kRegDacLast; reg += 2) r.on_write(reg, keep);
  for (uint32_t reg : profile_.kept_registers) r.on_write(reg, keep);
  // Unlike port_writes_, this log is not cleared by power_up().
  r.on_write(kRegGuard, [this](uint32_t reg, uint32_t v) {
    registers().poke(reg, v);
    std::lock_guard<std::mutex> g(lock_);
    guard_.push_back(static_cast<uint16_t>(v));
  });
  r.on_write(kRegMantissa, [this](uint32_t reg, uint32_t v) {
    registers().poke(reg, v);
    std::lock_guard<std::mutex> g(lock_);
    mantissa_ = v & 0x3FF;
  });
  r.on_write(kRegExposure, [this](uint32_t reg, uint32_t v) {
    registers().poke(reg, v);
    set_exposure_register(v);
  });
  r.on_write(kRegSetpoint, [this](uint32_t reg, uint32_t v) {
    // The lock covers both steps, so a temperature read cannot fall between settling the old
    // motion and storing the new target.
    std::lock_guard<std::mutex> g(lock_);
    measured_locked();  // the temperature so far moved toward the old set point
    registers().poke(reg, v);
  });
  r.on_read(kRegSetpoint, [](uint32_t, uint32_t stored) { return stored & 0xFFFu; });
  r.on_read(kRegMeasured, [this](uint32_t, uint32_t) {
    std::lock_guard<std::mutex> g(lock_);
    return measured_locked();
  });
}

void CameraHead::set_exposure_register(uint32_t value) {
  std::lock_guard<std::mutex> g(lock_);
  exposure_word_ = value;
}

// The exposure is mantissa × 2^(low seven bits) × base, where bit 7 picks a base of 100 ns instead
// of 1 ms. Mantissa 500 gives 1 s with word 0x01 and 0.1 ms with word 0x81.
double CameraHead::exposure_seconds() const {
  std::lock_guard<std::mutex> g(lock_);
  const double base = (exposure_word_ & 0x80) ? 1e-7 : 1e-3;
  return std::ldexp(static_cast<double>(mantissa_), static_cast<int>(exposure_word_ & 0x7F)) * base;
}

// With bit 0 set, the frame period and frame sequence are prepared before the base class gets the
// value, so it starts with data that matches this run.
void CameraHead::control_written(uint32_t value) {
  if (value & 1) {
    // Frames follow each other at the exposure time (at least 1 ms).
    const double ms = exposure_seconds() * 1000.0;
    // Mantissa 1000 with word 0x84 is 1.6 ms and becomes a period of 2; anything below 1 ms
    // becomes 1.
    set_frame_period(ms < 1.0 ? 1u : static_cast<uint32_t>(std::lround(ms)));
  }
  if (value & 1) {
    // The page is replayed even when scan frames are off, so that last_scan() can report it.
    ScanRun run = run_readout_page();
    bool scan_frames = false;
    {
      // The flag is copied in a scope of its own because the frame model called below may use
      // accessors such as exposure_seconds(), which take lock_ and would deadlock if it were still
      // held.
      std::lock_guard<std::mutex> g(lock_);
      scan_frames = scan_frames_;
    }
    if (scan_frames && profile_.frame_pixels) {
      // One frame a run, made by the profile's model of the sensor.
      std::vector<std::vector<uint16_t>> frames;
      if (run.ok) frames.push_back(profile_.frame_pixels(*this, run));
      // A failed run and a model that returns no pixels both end up as an empty sequence.
      if (!frames.empty() && frames.front().empty()) frames.clear();
      set_frame_sequence(std::move(frames), profile_.frame_stamp_mask, profile_.frame_stamp_shift);
    } else if (scan_frames) {
      set_frame_sequence(run.frames(), profile_.frame_stamp_mask, profile_.frame_stamp_shift);
    }
    std::lock_guard<std::mutex> g(lock_);
    // run is moved from only here, after both branches above have finished reading it.
    last_scan_ = std::move(run);
  }
  GigeHead::control_written(value);
  std::lock_guard<std::mutex> g(lock_);
  if (value & 0x20) configured_ = true;
}

// Collects words from the given address up to the first gap. With cells 0, 1, 2 and 5 written,
// address 0 yields three words, and an unwritten start address yields none.
std::vector<uint16_t> CameraHead::scan_page(bool vertical, uint32_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  const auto& ram = vertical ? vertical_ram_ : horizontal_ram_;
  std::vector<uint16_t> out;
  for (auto it = ram.find(address); it != ram.end() && it->first == address + out.size(); ++it)
    out.push_back(it->second);
  return out;
}

void CameraHead::set_scan_tables(ScanTables tables) {
  std::lock_guard<std::mutex> g(lock_);
  scan_tables_ = std::move(tables);
}

// Works on copies of the RAM and the tables, so the replay runs without the lock and register
// writes can go on meanwhile.
ScanRun CameraHead::run_readout_page() const {
  const std::vector<uint16_t> v = scan_page(true, 0), h = scan_page(false, 0);
  ScanTables t;
  {
    std::lock_guard<std::mutex> g(lock_);
    t = scan_tables_;
    // The frame information: each enabled counter, a 32-bit one high half first.
    t.info_words.clear();
    for (int i = 0; i < 4; ++i) {
      // Bit i enables counter i and bit i + 4 cuts it to its low half. Flags 0x23 give both halves
      // of the first counter and the low half of the second, three words in all.
      if ((counter_flags_ & (1u << i)) == 0) continue;
      if ((counter_flags_ & (0x10u << i)) == 0) t.info_words.push_back(static_cast<uint16_t>(counters_[i] >> 16));
      t.info_words.push_back(static_cast<uint16_t>(counters_[i]));
    }
  }
  // Without a halves bit in the profile, the two_halves setting of the tables stands.
  if (profile_.halves_bit != 0)
    t.two_halves = (registers().peek(profile_.halves_register) & profile_.halves_bit) != 0;
  return Run_scan_page(t, v, h);
}

// Switching on takes effect at the next control write with bit 0 set; switching off returns to
// pattern frames at once.
void CameraHead::send_scan_frames(bool on) {
  {
    std::lock_guard<std::mutex> g(lock_);
    scan_frames_ = on;
  }
  if (!on) use_pattern_frames();
}

ScanRun CameraHead::last_scan() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_scan_;
}

// nth counts from the writes seen so far: after five writes, nth = 2 refuses the seventh. Zero
// means the same as one, the next write.
void CameraHead::refuse_write(uint32_t reg, uint32_t nth) {
  std::lock_guard<std::mutex> g(lock_);
  refusals_.push_back({reg, write_counts_[reg] + (nth == 0 ? 1 : nth)});
}

void CameraHead::clear_refusals() {
  std::lock_guard<std::mutex> g(lock_);
  refusals_.clear();
}

// Writes inside a refused command count too, since serial_send() counts them before it refuses.
uint32_t CameraHead::write_count(uint32_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = write_counts_.find(reg);
  return it != write_counts_.end() ? it->second : 0;
}

std::vector<uint16_t> CameraHead::port_writes(uint32_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = port_writes_.find(reg);
  return it != port_writes_.end() ? it->second : std::vector<uint16_t>{};
}

bool CameraHead::serial_send(uint32_t port, const uint8_t* bytes, uint32_t length) {
  if (port == kCommandPort && link_up() && bytes != nullptr) {
    // Count the writes this command carries, register by register as the
    // command channel moves on; a command holding a refused write is
    // refused before any of it is carried out.
    bool refused = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      uint32_t reg = 0;
      // A trailing piece shorter than three bytes is not looked at.
      for (uint32_t i = 0; i + 3 <= length; i += 3) {
        const uint32_t value = bytes[i + 1] | (static_cast<uint32_t>(bytes[i + 2]) << 8);
        if (bytes[i] == kItemSelect) {
          reg = value;
          continue;
        }
        if (bytes[i] == kItemWrite) {
          const uint32_t n = ++write_counts_[reg];
          for (auto it = refusals_.begin(); it != refusals_.end(); ++it)
            if (it->reg == reg && it->at_count == n) {
              // A refusal works once. The break is needed because erase() invalidates the
              // iterator; the outer loop still counts the writes that follow.
              refusals_.erase(it);
              refused = true;
              break;
            }
        }
        // Reads and writes both step to the next register, except at data ports. After selecting
        // 50, two writes count for 50 and 52; after selecting 32, both count for 32.
        if ((bytes[i] == kItemWrite || bytes[i] == kItemRead) && !fifo_register(reg)) reg += 2;
      }
    }
    if (refused) return false;
  }
  return GigeHead::serial_send(port, bytes, length);
}

// These ports take a stream of words at one address, so the register number must stay put while a
// command fills or reads them.
bool CameraHead::fifo_register(uint32_t reg) const {
  return reg == kRegVData || reg == kRegHData || reg == kRegIpxData || reg == kRegCounterData;
}

void CameraHead::set_counters(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  std::lock_guard<std::mutex> g(lock_);
  counters_[0] = c1;
  counters_[1] = c2;
  counters_[2] = c3;
  counters_[3] = c4;
  // Without this, reads would go on returning words cached from the old counter values.
  counter_answers_.clear();
  counter_next_ = 0;
}

// The first read after a change freezes the enabled counters into a word list, and later reads
// cycle through it. A single 32-bit counter of 0x00012345 answers 0x0001, 0x2345, 0x0001 and so
// on; with no counter enabled the answer is 0.
uint32_t CameraHead::counter_read() {
  std::lock_guard<std::mutex> g(lock_);
  if (counter_answers_.empty()) {
    for (int i = 0; i < 4; ++i) {
      if ((counter_flags_ & (1u << i)) == 0) continue;
      if (counter_flags_ & (0x10u << i)) {
        counter_answers_.push_back(static_cast<uint16_t>(counters_[i]));
      } else {
        counter_answers_.push_back(static_cast<uint16_t>(counters_[i] >> 16));
        counter_answers_.push_back(static_cast<uint16_t>(counters_[i]));
      }
    }
  }
  if (counter_answers_.empty()) return 0;
  const uint16_t v = counter_answers_[counter_next_ % counter_answers_.size()];
  ++counter_next_;
  return v;
}

// Looks at the RAM directly, so unlike a read through the data port it does not move the cursor.
std::vector<uint16_t> CameraHead::vertical_ram(uint32_t address, size_t n) const {
  std::lock_guard<std::mutex> g(lock_);
  return Read_from(vertical_ram_, address, n);
}
std::vector<uint16_t> CameraHead::horizontal_ram(uint32_t address, size_t n) const {
  std::lock_guard<std::mutex> g(lock_);
  return Read_from(horizontal_ram_, address, n);
}
std::vector<uint16_t> CameraHead::intrapixel_memory(uint32_t address, size_t n) const {
  std::lock_guard<std::mutex> g(lock_);
  return Read_from(intrapixel_, address, n);
}
// A register with no DAC write yet gives nine zeros, the same shape as one that was written.
std::vector<uint16_t> CameraHead::dac_channels(uint32_t reg) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = dac_channels_.find(reg);
  return it != dac_channels_.end() ? it->second : std::vector<uint16_t>(9, 0);
}

void CameraHead::set_run_status_bits(uint16_t bits) {
  std::lock_guard<std::mutex> g(lock_);
  run_status_bits_ = bits;
}

std::vector<uint16_t> CameraHead::guard_states() const {
  std::lock_guard<std::mutex> g(lock_);
  return guard_;
}

// The caller must hold lock_. The temperature is not driven by a timer: each call moves it toward
// the set point by the time passed since the last counted step.
uint32_t CameraHead::measured_locked() {
  const uint32_t now = os::tick_count();
  const uint32_t target = registers().peek(kRegSetpoint) & 0xFFF;
  // The 64-bit product cannot overflow. At 100 counts per second, 250 ms give a step of 25.
  const uint64_t step = static_cast<uint64_t>(now - measured_tick_) * cooling_rate_ / 1000;
  // The tick advances only with a step of at least one count, so frequent polling does not swallow
  // short intervals. It also advances at the target, so time spent there is not credited to a
  // later move.
  if (step > 0) {
    measured_tick_ = now;
    // Both directions stop at the target. Going down, measured_ is compared with step first,
    // because the unsigned subtraction would otherwise wrap.
    if (measured_ < target) measured_ = static_cast<uint32_t>(std::min<uint64_t>(target, measured_ + step));
    else if (measured_ > target) measured_ = measured_ > step ? std::max<uint32_t>(target, measured_ - static_cast<uint32_t>(step)) : target;
  }
  return measured_;
}

uint32_t CameraHead::measured_counts() {
  std::lock_guard<std::mutex> g(lock_);
  return measured_locked();
}

void CameraHead::set_cooling_rate(uint32_t counts_per_second) {
  std::lock_guard<std::mutex> g(lock_);
  // Time already passed is settled at the old rate before the new one applies.
  measured_locked();
  cooling_rate_ = counts_per_second;
}

}  // namespace sim
