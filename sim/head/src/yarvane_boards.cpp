#include "sim/yarvane_boards.h"

namespace sim {

namespace {
constexpr uint32_t kRegTgRevision = 514, kRegTgControl = 518, kRegTgAddress = 572, kRegTgData = 574;
constexpr uint32_t kWriteLock = 0x0800, kWriteBusy = 0x8000, kReadBusy = 0x4000;
constexpr uint16_t kLockRevision = 326;
}  // namespace

namespace head_profiles {
HeadProfile yarvane(const YarvaneOptions& y) {
  HeadProfile p;
  p.family = "Yarvane";
  p.head_code = 0x1800;
  p.chip = y.chip;
  p.fpga_id = 0x0150;
  p.fpga_revision = y.fpga_revision;
  p.extra_registers = {{14, 0},       {28, 0},     {30, 0},      {100, 0},   {104, 0},    {106, 0},
                       {512, 0x0B01}, {514, y.tg_revision},      {516, 0},   {518, 0},    {572, 0},
                       {576, 0},      {768, 0x0C01}, {770, y.gpm_revision},  {772, y.gpm_status},
                       {774, 0},      {776, 0},    {848, 0x0D04}, {850, 0x0104}, {852, 0}, {896, 0x0D05},
                       {898, 0x0105}, {900, 0},    {1568, 0},    {1570, 0},  {1572, 0},   {1574, 0},
                       {1576, y.rates_normal},     {1578, 0},    {1580, 0},  {1582, y.rates_em}};
  p.dac_registers = {1572, 1574};
  return p;
}
}  // namespace head_profiles

YarvaneTgMemory::YarvaneTgMemory(std::shared_ptr<CameraHead> head) : head_(std::move(head)) {
  RegisterFile& r = head_->registers();
  auto read_only = [](uint32_t, uint32_t) {};
  for (uint32_t reg : {1576u, 1582u, 512u, 514u, 768u, 770u, 772u}) r.on_write(reg, read_only);
  r.on_write(kRegTgData, [this](uint32_t, uint32_t v) {
    RegisterFile& regs = head_->registers();
    const uint32_t address = regs.peek(kRegTgAddress) & 0x1FFF;
    const bool locked = regs.peek(kRegTgRevision) >= kLockRevision && (regs.peek(kRegTgControl) & kWriteLock) != 0;
    std::lock_guard<std::mutex> g(lock_);
    if (locked) {
      ++refused_;
      return;
    }
    memory_[address] = static_cast<uint8_t>(v);
    write_busy_left_ = write_busy_;
  });
  r.on_write(kRegTgAddress, [this](uint32_t reg, uint32_t v) {
    head_->registers().poke(reg, v);
    std::lock_guard<std::mutex> g(lock_);
    read_busy_left_ = read_busy_;
  });
  r.on_read(kRegTgData, [this](uint32_t, uint32_t) {
    const uint32_t address = head_->registers().peek(kRegTgAddress) & 0x1FFF;
    std::lock_guard<std::mutex> g(lock_);
    uint32_t v = memory_[address];
    if (write_busy_left_ > 0) {
      v |= kWriteBusy;
      if (write_busy_left_ != kStuck) --write_busy_left_;
    }
    if (read_busy_left_ > 0) {
      v |= kReadBusy;
      if (read_busy_left_ != kStuck) --read_busy_left_;
    }
    return v;
  });
}

YarvaneTgMemory::~YarvaneTgMemory() {
  RegisterFile& r = head_->registers();
  r.on_write(kRegTgData, [](uint32_t, uint32_t) {});
  r.on_write(kRegTgAddress, [this](uint32_t reg, uint32_t v) { head_->registers().poke(reg, v); });
  r.on_read(kRegTgData, [](uint32_t, uint32_t stored) { return stored; });
}

std::vector<uint8_t> YarvaneTgMemory::bytes(uint32_t address, uint32_t n) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < n && address + i < kBytes; ++i) out.push_back(memory_[address + i]);
  return out;
}

void YarvaneTgMemory::load(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < bytes.size() && address + i < kBytes; ++i) memory_[address + i] = bytes[i];
}

void YarvaneTgMemory::set_write_busy_reads(uint32_t n) {
  std::lock_guard<std::mutex> g(lock_);
  write_busy_ = n;
}

void YarvaneTgMemory::set_read_busy_reads(uint32_t n) {
  std::lock_guard<std::mutex> g(lock_);
  read_busy_ = n;
}

uint32_t YarvaneTgMemory::refused_writes() const {
  std::lock_guard<std::mutex> g(lock_);
  return refused_;
}

}  // namespace sim
