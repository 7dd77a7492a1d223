// The head's bit-driven buses: I2C (the head EEPROMs and the analog board's
// small devices) and the 3-wire pre-amplifier bus, driven line by line
// through registers 38 (board and bus select) and 40 (the lines).
#include "core/registers.h"
#include "kx133/kx133.h"

namespace {

// Polls of a busy EEPROM after a page write before the write is given up.
constexpr int kWriteCyclePolls = 64;

// Holds one bus selected for the lifetime of the object. The constructor selects board and bus and
// brings the lines to idle; the destructor deselects, so each early return in the functions below
// also frees the bus.
class Bus {
 public:
  Bus(Physical_port* port, int32_t select, int32_t bus_argument) : port_(port) {
    // The board select goes into the low byte and the bus argument into the next one: select 3
    // with argument 1 writes 0x0103.
    Write_register(port_, kHeadBusSelectRegister,
                   (static_cast<uint32_t>(select) & 0xFFu) | (static_cast<uint32_t>(bus_argument) & 0xFFu) << 8);
    Lines(true, true);
  }
  ~Bus() { Write_register(port_, kHeadBusSelectRegister, 0); }

  // The I2C start condition: data falls while the clock is high. The first step raises both lines,
  // so the call also works as a repeated start in the middle of a transfer.
  void Start() {
    Lines(true, true);
    Lines(false, true);
    Lines(false, false);
  }
  // The I2C stop condition: data rises while the clock is high. Data is first brought low with the
  // clock low, so that no false start or stop appears on the way.
  void Stop() {
    Lines(false, false);
    Lines(false, true);
    Lines(true, true);
  }
  // True when the device acknowledged.
  bool Put(uint8_t byte) {
    // Sends the most significant bit first, as I2C requires.
    for (int bit = 7; bit >= 0; --bit) Clock_bit((byte >> bit) & 1);
    // Releases the data line for the ninth clock so that the device can pull it low; it must be
    // sampled while the clock is high.
    Lines(true, false);
    Lines(true, true);
    const bool ack = (Read_register(port_, kHeadBusLineRegister) & kHeadBusData) == 0;
    Lines(true, false);
    return ack;
  }
  // Leaves data released, gives eight clocks and then takes the whole byte from the low eight bits
  // of the line register. The ninth clock sends the answer: low to ask for another byte, high to
  // end the read.
  uint8_t Get(bool ack) {
    Lines(true, false);
    for (int bit = 0; bit < 8; ++bit) {
      Lines(true, true);
      Lines(true, false);
    }
    const uint8_t byte = static_cast<uint8_t>(Read_register(port_, kHeadBusLineRegister) & 0xFFu);
    Clock_bit(ack ? 0 : 1);
    Lines(true, false);
    return byte;
  }
  // 3-wire: the word shifted out while the strobe is low, latched as it rises.
  void Shift_word(uint32_t word, int32_t bits) {
    Lines(true, false, true);
    Lines(true, false, false);
    // Sends the low `bits` bits from the top down: word 5 with 3 bits goes out as 1, 0, 1. Each
    // level is set before the clock rises and held until it has fallen again.
    for (int32_t bit = bits - 1; bit >= 0; --bit) {
      const bool level = ((word >> bit) & 1u) != 0;
      Lines(level, false, false);
      Lines(level, true, false);
      Lines(level, false, false);
    }
    Lines(true, false, true);
  }

 private:
  void Clock_bit(int level) {
    Lines(level != 0, false);
    Lines(level != 0, true);
    Lines(level != 0, false);
  }
  void Lines(bool data, bool clock, bool strobe = true) {
    Write_register(port_, kHeadBusLineRegister,
                   (data ? kHeadBusData : 0u) | (clock ? kHeadBusClock : 0u) | (strobe ? kHeadBusStrobe : 0u));
  }
  Physical_port* port_;
};

// Offset bits 8 to 10 travel in the device byte, because the address byte that follows holds just
// eight bits. Base 0xA0 with offset 0x123 gives 0xA2 for writing and 0xA3 for reading.
uint8_t Device_byte(int32_t base, int32_t offset, bool read) {
  return static_cast<uint8_t>((base & 0xF0) | ((offset >> 8) & 7) << 1 | (read ? 1 : 0));
}

// The part of a transfer that lies inside the device.
bool Clip(int32_t offset, int32_t* length) {
  // A bad start or a negative length is refused, but a transfer running past the end is shortened.
  // The callers then move the shorter part and still return 1.
  if (offset < 0 || offset >= kHeadEepromBytes || *length < 0) return false;
  if (*length > kHeadEepromBytes - offset) *length = kHeadEepromBytes - offset;
  return true;
}

}  // namespace

int32_t Write_i2c_eeprom(Physical_port* port, int32_t device_base, int32_t select, int32_t offset,
                         const uint8_t* bytes, int32_t length, int32_t bus_argument) {
  if (port == nullptr || (bytes == nullptr && length > 0) || !Clip(offset, &length)) return 0;
  Bus bus(port, select, bus_argument);
  int32_t done = 0;
  while (done < length) {
    const int32_t at = offset + done;
    // A chunk ends at the page boundary, since an I2C EEPROM wraps within its page and would
    // overwrite the start of it.
    int32_t chunk = kHeadEepromPageBytes - at % kHeadEepromPageBytes;
    if (chunk > length - done) chunk = length - done;
    // A device still programming the previous page refuses its selection.
    bool selected = false;
    for (int poll = 0; poll < kWriteCyclePolls && !selected; ++poll) {
      bus.Start();
      selected = bus.Put(Device_byte(device_base, at, false));
      if (!selected) bus.Stop();
    }
    if (!selected) return 0;
    bool ok = bus.Put(static_cast<uint8_t>(at & 0xFF));
    for (int32_t k = 0; k < chunk && ok; ++k) ok = bus.Put(bytes[done + k]);
    bus.Stop();
    // A refused byte ends the write after the stop; pages sent earlier stay written.
    if (!ok) return 0;
    done += chunk;
  }
  return 1;
}

int32_t Read_i2c_eeprom(Physical_port* port, int32_t device_base, int32_t select, int32_t offset, uint8_t* bytes,
                        int32_t length, int32_t bus_argument) {
  if (port == nullptr || (bytes == nullptr && length > 0) || !Clip(offset, &length)) return 0;
  Bus bus(port, select, bus_argument);
  int32_t done = 0;
  // One sequence per 256-byte block: each block has its own device byte.
  while (done < length) {
    const int32_t at = offset + done;
    // Example: 20 bytes from offset 250 are read as 6 bytes up to 255, then 14 from 256 under the
    // next device byte.
    int32_t chunk = 256 - at % 256;
    if (chunk > length - done) chunk = length - done;
    bool selected = false;
    for (int poll = 0; poll < kWriteCyclePolls && !selected; ++poll) {
      bus.Start();
      selected = bus.Put(Device_byte(device_base, at, false));
      if (!selected) bus.Stop();
    }
    if (!selected || !bus.Put(static_cast<uint8_t>(at & 0xFF))) {
      bus.Stop();
      return 0;
    }
    // A repeated start turns the bus around for reading while keeping the address just set.
    bus.Start();
    if (!bus.Put(Device_byte(device_base, at, true))) {
      bus.Stop();
      return 0;
    }
    // The last byte of the chunk is not acknowledged, which tells the device to let go of the data
    // line before the stop.
    for (int32_t k = 0; k < chunk; ++k) bytes[done + k] = bus.Get(k + 1 < chunk);
    bus.Stop();
    done += chunk;
  }
  return 1;
}

// Writes one byte in a single sequence of device, register and value. The && chain stops at the
// first refusal, and the stop is sent in either case.
int32_t Write_i2c_register(Physical_port* port, int32_t device, int32_t select, int32_t reg, uint8_t value,
                           int32_t bus_argument) {
  if (port == nullptr) return 0;
  Bus bus(port, select, bus_argument);
  bus.Start();
  const bool ok = bus.Put(static_cast<uint8_t>(device & 0xFE)) && bus.Put(static_cast<uint8_t>(reg)) && bus.Put(value);
  bus.Stop();
  return ok ? 1 : 0;
}

int32_t Read_i2c_register(Physical_port* port, int32_t device, int32_t select, int32_t reg, uint8_t* value,
                          int32_t bus_argument) {
  if (port == nullptr || value == nullptr) return 0;
  Bus bus(port, select, bus_argument);
  bus.Start();
  bool ok = bus.Put(static_cast<uint8_t>(device & 0xFE)) && bus.Put(static_cast<uint8_t>(reg));
  if (ok) {
    bus.Start();
    ok = bus.Put(static_cast<uint8_t>((device & 0xFE) | 1));
    // The output is written only when the device has answered both selections; on failure the
    // caller's value stays as it was.
    if (ok) *value = bus.Get(false);
  }
  bus.Stop();
  return ok ? 1 : 0;
}

// This bus gives no acknowledge, so 1 means that the word was shifted out, not that a device took
// it.
int32_t Write_3wire_word(Physical_port* port, int32_t select, uint32_t word, int32_t bits, int32_t bus_argument) {
  if (port == nullptr || bits < 1 || bits > 32) return 0;
  Bus bus(port, select, bus_argument);
  bus.Shift_word(word, bits);
  return 1;
}
