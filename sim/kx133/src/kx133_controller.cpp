// The simulated KX133 controller and head: registers, scan memory, the
// serial scan-code link, the mailbox and (sim/headbus) the head's bit-driven
// buses.
#include "sim/kx133_controller.h"

#include <algorithm>
#include <cmath>

#include "nvram/nvram_page.h"
#include "platform/os.h"

namespace sim {

namespace kx133_heads {

Kx133HeadVariant standard() {
  Kx133HeadVariant h;
  h.name = "standard";
  h.status66 = 0x80 | 0x40 | 0x04 | 0x01;
  h.has_mailbox = true;
  h.adc_codes = {11, 10};
  h.texts = {{kKx133SerialTextId, "KX133-1001"}, {kKx133HeadIdTextId, "HEAD-0417"}, {kKx133RevisionTextId, "3C"}};
  return h;
}

Kx133HeadVariant slow_only() {
  Kx133HeadVariant h;
  h.name = "slow only";
  h.status66 = 0x08 | 0x10;
  h.has_mailbox = false;
  h.adc_codes = {8, 4};
  h.texts = {{kKx133SerialTextId, "KX133-2002"}};
  return h;
}

// The mailbox keeps its default of true and the texts stay empty, so a caller that needs an
// identity adds it, as five_mhz and two_mhz do.
Kx133HeadVariant nvram_speeds(std::vector<int16_t> codes) {
  Kx133HeadVariant h;
  h.name = "nvram speeds";
  h.status66 = 0x04;
  h.adc_codes = std::move(codes);
  return h;
}

Kx133HeadVariant five_mhz() {
  Kx133HeadVariant h = nvram_speeds({13, 11});
  h.name = "5 MHz";
  h.texts = {{kKx133SerialTextId, "KX5M-0005"}};
  return h;
}

Kx133HeadVariant two_mhz() {
  Kx133HeadVariant h = nvram_speeds({12, 8});
  h.name = "2 MHz";
  h.texts = {{kKx133SerialTextId, "KX2M-0002"}};
  return h;
}

}  // namespace kx133_heads

namespace {
constexpr uint32_t kSelectPage1 = 84, kSelectPage2 = 4, kSelectBoard = 74, kSelectPage3002 = 136;
constexpr uint32_t kBase160 = 160, kBase128 = 128, kBaseNeltoDac = 0xB0;
}  // namespace

Kx133Controller::Kx133Controller(const Kx133HeadVariant& head)
    : status66(head.status66), scan_memory(kScanMemoryBytes, 0), head_(head), link_(42, 44),
      eeprom_link_(kEepromLinkData, kEepromLinkStatus) {
  mailbox_.head_has_mailbox = head.has_mailbox;
  // The array has no initializer, so its values would be indeterminate without this loop.
  for (double& t : op_times_us) t = 1.0;
  // Select code 74 appears with three bases, so an EEPROM is identified by the pair and not by the
  // select code alone.
  for (auto key : {std::pair{kSelectPage1, kBase160}, std::pair{kSelectPage2, kBase160},
                   std::pair{kSelectBoard, kBase160}, std::pair{kSelectBoard, kBase128},
                   std::pair{kSelectPage3002, kBase160}, std::pair{kSelectBoard, kBaseNeltoDac}})
    eeprom(key.first, key.second);
  for (uint32_t device : {40u, 42u, 88u}) i2c_device(kSelectBoard, device);
  load_eeprom(kSelectPage1, kBase160, page1_of(head));
}

// The ADC codes are written first and in the order the head lists them, then the texts.
std::vector<uint8_t> Kx133Controller::page1_of(const Kx133HeadVariant& head) {
  Nvram_page_writer w(1);
  for (int16_t code : head.adc_codes) w.adc(code);
  for (const auto& [id, text] : head.texts) w.text(id, text);
  return w.bytes();
}

// With 5 in register 50, a 3 in register 52 gives 5 x 8 = 40 ms, and 0x83 gives 4 ms. The shift is
// done in floating point, so an exponent up to 31 cannot overflow.
double Kx133Controller::exposure_timer_ms() const {
  const uint32_t mantissa = regs_.peek(50) & 0xFFFFu;
  const uint32_t exponent_word = regs_.peek(52);
  const double count = std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent_word & 0x1F));
  return (exponent_word & 0x80u) != 0 ? count / 10.0 : count;
}

Kx133Controller::Cycle Kx133Controller::frame_cycle(double readout_us) const {
  Cycle c;
  c.readout_ms = readout_us / 1000.0;
  c.short_exposure = (regs_.peek(58) & 0x0800u) != 0;
  c.fast_mode = (word64_ & 0x40u) != 0;
  const double timer = exposure_timer_ms();
  // Short exposure wins when both modes are set, though fast_mode is still reported. For a 30 ms
  // readout and a 20 ms timer, short exposure gives 10 ms in a 30 ms cycle, fast mode 20 ms in 30
  // ms, and neither 20 ms in 50 ms.
  if (c.short_exposure) {
    c.exposure_ms = std::max(0.0, c.readout_ms - timer);
    c.period_ms = c.readout_ms;
  } else {
    c.exposure_ms = timer;
    c.period_ms = c.fast_mode ? std::max(timer, c.readout_ms) : timer + c.readout_ms;
  }
  return c;
}

void Kx133Controller::load_page3001(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& e = eeprom_link_.bridge_eeprom(kPage3001Device);
  // Bytes beyond the device's size are dropped, and a shorter image leaves the rest of the EEPROM
  // as it was.
  for (size_t i = 0; i < bytes.size() && i < e.size(); ++i) e[i] = bytes[i];
}

// The temperature is brought up to date only when asked for; the first call just starts the time.
// From 20 degrees with a set point of -10 and a rate of 1, a call 5000 ms later gives 15.
double Kx133Controller::temperature() {
  const uint32_t now = os::tick_count();
  if (temperature_started_) {
    // The unsigned subtraction read as signed survives a wrap of the tick count, and a clock that
    // went back counts as no time passed.
    const int64_t elapsed = static_cast<int32_t>(now - temperature_tick_);
    const double step = cooling_rate * static_cast<double>(elapsed > 0 ? elapsed : 0) / 1000.0;
    if (temperature_ > setpoint) temperature_ = std::max(setpoint, temperature_ - step);
    else temperature_ = std::min(setpoint, temperature_ + step);
  }
  temperature_started_ = true;
  temperature_tick_ = now;
  return temperature_;
}

namespace {
// Hundredths of a degree as a signed 16-bit register value.
uint32_t Hundredths(double degrees) {
  // The lower limit is -32767 and not -32768, since that would read as 0x8000, the value for no
  // reading. -10 degrees becomes 0xFC18.
  const double v = std::round(degrees * 100.0);
  return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(v, -32767.0, 32767.0))) & 0xFFFFu;
}
}  // namespace

void Kx133Controller::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  take_write(reg, value, width);
  // Runs last so that the callback sees the controller with the write already applied. The test is
  // needed because calling an empty std::function throws.
  if (after_write) after_write(reg, value);
}

void Kx133Controller::take_write(uint32_t reg, uint32_t value, uint32_t width) {
  // Every write is stored here first; this is how registers 50, 52 and 58, which have no case
  // below, reach frame_cycle.
  regs_.write(reg, value, width);
  switch (reg) {
    case 64: word64_ = value; return;
    case kTemperatureRegister:
      temperature();  // the head has moved toward the old set point until now
      // The cast to 16 bits restores the sign: 0xFC18 is -1000, so -10 degrees.
      setpoint = static_cast<int16_t>(value & 0xFFFF) / 100.0;
      return;
    case 66: writes66.push_back(value); return;
    case 34: scan_address_register = value; return;
    case 36:
      // The product is wrapped to the memory size, so a register value of 128 points to byte 0
      // again. Until this strobe, a new value in register 34 does not move the data pointer.
      if (value & 1) scan_address = (scan_address_register * 256) % kScanMemoryBytes;
      return;
    case 32:
    case 72: scan_write(static_cast<uint8_t>(value)); return;
    case 42:
    case 44: link_.write(reg, value); return;
    case kEepromLinkData:
    case kEepromLinkStatus: eeprom_link_.write(reg, value); return;
    case 224:
    case 226: mailbox_.write_register(reg, value, width); return;
    case 38: bus_select(value); return;
    case 40: bus_lines(value); return;
    default: return;
  }
}

uint32_t Kx133Controller::read_register(uint32_t reg, uint32_t width) {
  uint32_t value;
  switch (reg) {
    case 64: value = head_alive ? (word64_ ^ 1u) : dead_value; break;
    case 66: value = status66; break;
    case kTemperatureRegister: {
      // Asked for even when the sensor is off, so the head goes on moving toward its set point and
      // only the reading is withheld.
      const double t = temperature();
      value = temperature_sensor_ok ? Hundredths(t) : kTemperatureInvalid;
      break;
    }
    case 32:
      // Reads and writes share one address, so reading back what was just loaded needs registers
      // 34 and 36 set again first.
      value = scan_memory[scan_address];
      scan_address = (scan_address + 1) % kScanMemoryBytes;
      break;
    case 42:
    case 44: value = link_.read(reg); break;
    case kEepromLinkData:
    case kEepromLinkStatus: value = eeprom_link_.read(reg); break;
    case 224:
    case 226: value = mailbox_.read_register(reg, width); break;
    case 40: value = bus_samples(); break;
    // Returns at once, so the log entry below is made only for registers answered in this switch.
    default: return regs_.read(reg, width);
  }
  regs_.log().add(Access::Read, reg, value, width);
  return value;
}

void Kx133Controller::scan_write(uint8_t byte) {
  // There is no bounds check: the strobe and both advances keep the address below
  // kScanMemoryBytes, and code that sets the public scan_address itself must do the same.
  scan_memory[scan_address] = byte;
  scan_address = (scan_address + 1) % kScanMemoryBytes;
}

}  // namespace sim
