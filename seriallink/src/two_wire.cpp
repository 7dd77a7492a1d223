// Kind 3: a two-wire serial EEPROM of up to 2048 bytes reached by driving two
// bits of one port register. Every line change is one port output and every
// sample one port input; the sequence has no delays of its own.
#include <initializer_list>

#include "murrel_internal.h"
#include "port/dorvik.h"

namespace {

constexpr int32_t kEepromSize = 2048;
constexpr int kSelectAttempts = 20;

// Line values: bit 0 the data line, bit 1 the clock line.
class Bus {
 public:
  Bus(Physical_port* port, uint16_t reg) : port_(port), reg_(reg) {}

  void lines(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) Dorvik_Output(port_, reg_, v);
  }
  void start() { lines({1, 3, 2, 0, 1}); }  // data falls while the clock is high
  void stop() { lines({0, 2, 3, 1}); }      // data rises while the clock is high
  // Most significant bit first, then the data line is released.
  void send(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      uint32_t b = (byte >> i) & 1u;
      lines({b, b + 2, b});
    }
    lines({1});
  }
  bool read_ack() {
    lines({1, 3, 1});
    return (Dorvik_Input(port_, reg_) & 1u) == 0;
  }
  void master_ack() { lines({0, 2, 0, 1}); }
  void master_nack() { lines({1, 3, 1}); }
  // Eight clocks with the data line released; the port's input then holds
  // the byte in its low 8 bits.
  uint8_t receive() {
    send(0xFF);
    return static_cast<uint8_t>(Dorvik_Input(port_, reg_));
  }

  // Start and device byte until acknowledged (this also waits out the
  // EEPROM's write cycle), then the address byte.
  bool select_for_writing(uint8_t device, uint8_t address) {
    bool acked = false;
    for (int i = 0; i < kSelectAttempts && !acked; ++i) {
      start();
      send(device);
      acked = read_ack();
    }
    if (!acked) return false;
    send(address);
    return read_ack();
  }

 private:
  Physical_port* port_;
  uint16_t reg_;
};

uint8_t device_byte(uint8_t base, uint16_t address) {
  return static_cast<uint8_t>(base + ((address >> 8) & 7) * 2);
}

// Mode 1: raw write of the bytes as given, on the register named by the address.
int32_t raw_write(Physical_port* port, uint16_t reg, const uint8_t* data, int32_t length) {
  if (length < 2 || data == nullptr) return 0;
  Bus bus(port, reg);
  bus.stop();
  for (int i = 0; i < kSelectAttempts; ++i) {
    bus.start();
    bus.send(data[0]);
    if (bus.read_ack()) break;
  }
  bool ok = true;
  for (int32_t i = 1; i < length && ok; ++i) {
    bus.send(data[i]);
    ok = bus.read_ack();
  }
  bus.stop();
  return ok ? 1 : 0;
}

// Mode 2: random read of length bytes from the address.
int32_t random_read(Physical_port* port, uint16_t reg, uint8_t base, uint16_t address, uint8_t* data,
                    int32_t length) {
  if (length < 1 || data == nullptr) return 0;
  Bus bus(port, reg);
  uint8_t device = device_byte(base, address);
  bool ok = bus.select_for_writing(device, static_cast<uint8_t>(address));
  if (ok) {
    bus.start();
    bus.send(static_cast<uint8_t>(device + 1));
    ok = bus.read_ack();
  }
  int32_t at = 0;
  if (ok) {
    for (; at < length - 1; ++at) {
      data[at] = bus.receive();
      bus.master_ack();
    }
  }
  // The last byte (or the first, when the selection failed) ends the read.
  data[at] = bus.receive();
  bus.master_nack();
  bus.stop();
  return ok ? 1 : 0;
}

// Mode 4: one write cycle per byte.
int32_t write_bytes(Physical_port* port, uint16_t reg, uint8_t base, uint16_t address, const uint8_t* data,
                    int32_t length) {
  if (length < 0 || (length > 0 && data == nullptr)) return 0;
  Bus bus(port, reg);
  bus.stop();
  if (static_cast<int64_t>(address) + length > kEepromSize) return 0;
  for (int32_t i = 0; i < length; ++i) {
    uint16_t at = static_cast<uint16_t>(address + i);
    bool ok = bus.select_for_writing(device_byte(base, at), static_cast<uint8_t>(at));
    if (ok) {
      bus.send(data[i]);
      ok = bus.read_ack();
    }
    bus.stop();
    if (!ok) return 0;
  }
  return 1;
}

// Operation 6 of kind 3. The data register names the port register of the
// two lines and the status register carries the device select code.
int32_t two_wire_eeprom(Physical_port* port, uint16_t data_register, uint16_t status_register,
                        uint16_t address, int32_t mode, uint8_t* data, int32_t length, int32_t* error) {
  *error = 0;
  uint8_t base = static_cast<uint8_t>(status_register);
  switch (mode) {
    case 1: return raw_write(port, address, data, length);
    case 2: return random_read(port, data_register, base, address, data, length);
    case 4: return write_bytes(port, data_register, base, address, data, length);
    default: return 0;
  }
}

}  // namespace

namespace murrel {

void install_two_wire(Communication_object* object) {
  install_idle(object);
  object->slot[5] = two_wire_eeprom;
}

}  // namespace murrel
