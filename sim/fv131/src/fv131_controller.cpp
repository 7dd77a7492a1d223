// The simulated FV131 controller: see fv131_controller.h.
#include "sim/fv131_controller.h"

#include <algorithm>
#include <cmath>

#include "nvram/nvram_page.h"
#include "platform/os.h"
#include "sim/dma_frames.h"

namespace sim {

namespace {
constexpr uint32_t kRegControl = 0, kRegScanAddress = 2, kRegProgramStart = 4, kRegMantissa = 6, kRegExponent = 8,
                   kRegMode = 14, kRegLut = 16, kRegLutRewind = 18, kRegCount = 24, kLastRegister = 26;
constexpr uint32_t kBusSelect = 38, kBusLines = 40;
constexpr uint32_t kSerialTextId = 0xF0AA;
}  // namespace

Fv131ControlWord Fv131ControlWord::decode(uint32_t w) {
  Fv131ControlWord c;
  c.flag01 = (w & 0x01) != 0;
  c.flag02 = (w & 0x02) != 0;
  c.flag04 = (w & 0x04) != 0;
  c.flag08 = (w & 0x08) != 0;
  c.bit20 = (w & 0x20) != 0;
  c.bit40 = (w & 0x40) != 0;
  c.flag80 = (w & 0x80) != 0;
  c.bit400 = (w & 0x400) != 0;
  // The bits stay in place rather than being packed: 0x0678 gives 0x210.
  c.code = w & 0x310;
  return c;
}

Fv131ModeWord Fv131ModeWord::decode(uint32_t w) {
  Fv131ModeWord m;
  m.base = w & 0x1018;
  m.flag01 = (w & 0x01) != 0;
  m.timing02 = (w & 0x02) != 0;
  m.flag04 = (w & 0x04) != 0;
  m.flag20 = (w & 0x20) != 0;
  m.flag40 = (w & 0x40) != 0;
  m.flag80 = (w & 0x80) != 0;
  m.bit100 = (w & 0x100) != 0;
  m.flag2000 = (w & 0x2000) != 0;
  m.field = (w >> 9) & 7;
  return m;
}

Fv131Controller::Fv131Controller(SimPciSystem& system, int card)
    : scan_memory(kScanMemoryBytes, 0), lut(kLutEntries, 0), system_(system), card_(card) {
  for (double& t : op_times_us) t = 1.0;
  load_eeprom(kEepromSelect, kEepromDevice, page1());
  // The observer holds this, so the destructor must remove it before the object goes away.
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

Fv131Controller::~Fv131Controller() { os::remove_clock_observer(observer_); }

std::vector<uint8_t> Fv131Controller::page1(const std::string& serial) {
  Nvram_page_writer w(1);
  w.text(kSerialTextId, serial);
  return w.bytes();
}

// The value is mantissa times two to the exponent's low four bits. Exponent 2 and mantissa 25 give
// 100 ms; 0x88 and 195 give 49920 microseconds, so 49.92 ms.
double Fv131Controller::exposure_registers_ms() const {
  const uint32_t exponent = last[kRegExponent];
  const double units = std::ldexp(static_cast<double>(last[kRegMantissa] & 0xFFu), static_cast<int>(exponent & 0x0F));
  return (exponent & 0x80u) != 0 ? units / 1000.0 : units;
}

void Fv131Controller::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  if (reg > kLastRegister) {
    armed_ = false;
    zeroings_ = 0;
    just_started_ = single_pending_ = false;
    if (reg == kBusSelect) bus_select(value);
    else if (reg == kBusLines) bus_lines(value);
    else others_.write(reg, value, width);
    return;
  }
  value &= 0xFFFFu;
  writes.emplace_back(reg, value);
  last[reg] = value;
  // Leaves before the resets below, so that an exposure written between the arming word and the
  // run word keeps the controller armed.
  if (reg == kRegMantissa || reg == kRegExponent) {
    take_exposure_write(reg, value);
    return;
  }
  zeroings_ = 0;
  // Saved before it is cleared, because only the control word directly after the zeroing may make
  // the run a single exposure.
  const bool single = single_pending_;
  just_started_ = single_pending_ = false;
  if (reg == kRegControl) {
    const Fv131ControlWord c = Fv131ControlWord::decode(value);
    if (single && running_ && c.bit40 && !c.flag08 && counted_left_ == 0) counted_left_ = 1;
    take_control(value);
    return;
  }
  armed_ = false;
  switch (reg) {
    case kRegScanAddress: scan_address = value; break;
    case kRegLutRewind:
      if (value == 0) lut_position = 0;
      break;
    case kRegLut:
      if (lut_position < kLutEntries) lut[lut_position++] = static_cast<uint8_t>(value);
      else ++refused_lut_bytes;
      break;
    case kRegCount:
      // A free run has counted_left_ at 0 and is not stopped by this write.
      if (value == 0 && running_ && counted_left_ != 0) stop();
      break;
    default: break;
  }
}

uint32_t Fv131Controller::read_register(uint32_t reg, uint32_t width) {
  if (reg <= kLastRegister) return 0;
  if (reg == kBusLines) return bus_samples();
  return others_.read(reg, width);
}

void Fv131Controller::special_output(uint32_t selector, uint32_t value) {
  // Other selectors leave before any state changes, so they neither disarm nor break a row of
  // zeroings.
  if (selector != 0) return;
  armed_ = false;
  zeroings_ = 0;
  just_started_ = single_pending_ = false;
  if (scan_address < kScanMemoryBytes) scan_memory[scan_address++] = static_cast<uint8_t>(value);
  else ++refused_scan_bytes;
}

void Fv131Controller::take_exposure_write(uint32_t reg, uint32_t value) {
  // A zeroing is register 8 then register 6 written with 0.
  if (reg == kRegExponent) {
    // Does not touch just_started_, since this write may be the first half of the zeroing that
    // right after a start asks for a single exposure.
    exponent_zero_ = value == 0;
    return;
  }
  if (value == 0 && exponent_zero_) {
    // Any control word resets the count, so a 0 ms exposure set before the start does not count
    // towards the stop.
    if (++zeroings_ >= 2 && running_) stop();
    single_pending_ = just_started_ && running_;
    just_started_ = false;
  } else {
    zeroings_ = 0;
    just_started_ = false;
  }
  exponent_zero_ = false;
}

void Fv131Controller::take_control(uint32_t word) {
  const Fv131ControlWord c = Fv131ControlWord::decode(word);
  // Arming does not stop a run in progress; a later run word then restarts it with a new exposure
  // and due time.
  if (!c.bit20 && !c.bit40) {
    armed_ = true;
    return;
  }
  if (c.bit40 && armed_) {
    armed_ = false;
    start();
    return;
  }
  armed_ = false;
  if (c.bit40 && c.flag08 && running_) {
    // The online change: the next cycles run with the exposure now in 6/8.
    exposure_ms_ = exposure_registers_ms();
  }
}

ScanMode Fv131Controller::scan_mode() const {
  ScanMode mode;
  mode.op_times_us = op_times_us;
  mode.dual = two_half_readout();
  mode.sensor = sensor;
  return mode;
}

ScanFrame Fv131Controller::execute() const {
  return Execute_scan_program(scan_memory, program_start(), kScanMaxOperations, scan_mode());
}

double Fv131Controller::cycle_ms() const {
  const ScanFrame f = execute();
  // The floor of 1 ms makes each cycle move the due time, without which the loop in on_clock()
  // might not end.
  return std::max(1.0, exposure_ms_ + f.time_us / 1000.0);
}

void Fv131Controller::start() {
  running_ = true;
  ++starts;
  // Must come before cycle_ms(), which adds this exposure to the program's time.
  exposure_ms_ = exposure_registers_ms();
  const Fv131ModeWord m = mode();
  // A count of 0 means free running, even with the mode bit set.
  counted_left_ = m.flag40 ? last[kRegCount] : 0;
  next_due_ms_ = static_cast<double>(os::tick_count()) + cycle_ms();
  just_started_ = true;
  single_pending_ = false;
}

void Fv131Controller::stop() {
  running_ = false;
  counted_left_ = 0;
}

bool Fv131Controller::deliver() {
  // A negative result means the program failed: it counts as a failed frame, yet the run goes on.
  const int groups = Deliver_scan_frame(system_, card_, scan_memory, program_start(), scan_mode(), &last_frame);
  if (groups < 0) {
    ++failed_frames;
    return false;
  }
  ++frames;
  return true;
}

void Fv131Controller::on_clock(uint32_t now) {
  // One clock step may cover several cycles, so this catches up frame by frame. The due time grows
  // from the previous due time, not from now, so late calls add no drift.
  while (running_ && static_cast<double>(now) >= next_due_ms_) {
    if ((system_.card(card_).dma_control() & 1u) != 0) deliver();
    next_due_ms_ += std::max(1.0, exposure_ms_ + last_frame.time_us / 1000.0);
    // Cycles count down even while the DMA is off and nothing is delivered. With two frames of 10
    // ms started at tick 0, one is left at tick 15 and the run has stopped by tick 25.
    if (counted_left_ != 0 && --counted_left_ == 0) stop();
  }
}

}  // namespace sim
