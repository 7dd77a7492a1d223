// The simulated TJV-100.
#include "sim/tjv100_controller.h"

#include "platform/os.h"

namespace sim {

Tjv100Controller::Tjv100Controller(RegisterFile& registers) {
  for (int32_t& r : regs_) r = -1;
  for (uint32_t reg = 1; reg <= 32; ++reg)
    registers.on_write(reg, [this](uint32_t address, uint32_t value) {
      on_write(static_cast<int32_t>(address), static_cast<int32_t>(value & 0xFFFF));
    });
  for (uint32_t n = 0; n < 32; ++n)
    registers.on_read(0x80 + n, [this](uint32_t address, uint32_t) {
      return static_cast<uint32_t>(on_read(static_cast<int32_t>(address - 0x80)));
    });
}

int32_t Tjv100Controller::value(int32_t reg) const { return reg >= 1 && reg <= 32 ? regs_[reg] : -1; }
uint8_t Tjv100Controller::bank_a(int32_t address) const {
  auto it = bank_a_.find(address);
  return it == bank_a_.end() ? 0 : it->second;
}
uint8_t Tjv100Controller::bank_b(int32_t address) const {
  auto it = bank_b_.find(address);
  return it == bank_b_.end() ? 0 : it->second;
}

void Tjv100Controller::on_write(int32_t reg, int32_t value) {
  log_.push_back({reg, value, os::tick_count()});
  regs_[reg] = value;
  if (reg == 1) bank_a_[regs_[3]] = static_cast<uint8_t>(value);
  if (reg == 2) bank_b_[regs_[4]] = static_cast<uint8_t>(value);
  if (reg == 7 && value == 0) running_ = false;
  if (reg == 21) {
    running_ = true;
    frames_asked_ = value;
    ++starts_;
  }
}

int32_t Tjv100Controller::on_read(int32_t number) const {
  if (number == 2) return bank_b(regs_[4]);
  if (number == 3) return bank_a(regs_[3]);
  auto it = reads_.find(number);
  return it == reads_.end() ? 0 : it->second;
}

}  // namespace sim
