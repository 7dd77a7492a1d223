/*
 * Describes the simulated Yarvane head and adds the parts that plain registers can't imitate. The
 * profile supplies the register values and scan tables, and Yarvane_table371 builds a 4096-byte
 * table image from its settings. YarvaneTgMemory hooks into the head's register file: a write to
 * 572 sets the address, and 574 then reads or writes the byte there. Its busy periods are counted
 * in register reads, so a polling host sees them end without any clock.
 */
#include "sim/yarvane_boards.h"

#include <cstring>

namespace sim {

namespace {
constexpr uint32_t kRegTgRevision = 514, kRegTgControl = 518, kRegTgAddress = 572, kRegTgData = 574;
constexpr uint32_t kWriteLock = 0x0800, kWriteBusy = 0x8000, kReadBusy = 0x4000;
constexpr uint16_t kLockRevision = 326;
constexpr uint32_t kRegGateStatus = 852, kGateBusy = 0x23;
constexpr uint32_t kRegCameraControl = 1568;
constexpr uint16_t kTwoHalves = 0x8;
}  // namespace

namespace head_profiles {
HeadProfile yarvane(const YarvaneOptions& y) {
  HeadProfile p;
  p.family = "Yarvane";
  p.head_code = 0x1800;
  p.chip = y.chip;
  p.fpga_id = 0x0150;
  p.fpga_revision = y.fpga_revision;
  // Register 574 is not listed, since the handlers of YarvaneTgMemory answer it. The revisions,
  // status and rates come from the options, so one profile serves several board variants.
  p.extra_registers = {{14, 0},       {28, 0},     {30, 0},      {100, 0},   {104, 0},    {106, 0},
                       {512, 0x0B01}, {514, y.tg_revision},      {516, 0},   {518, 0},    {562, 0},   {564, 0},   {566, 0},   {572, 0},
                       {576, 0},      {768, 0x0C01}, {770, y.gpm_revision},  {772, y.gpm_status},
                       {774, 0},      {776, 0},    {848, 0x0D04}, {850, 0x0104}, {852, 0}, {896, 0x0D05},
                       {898, 0x0105}, {900, 0},    {1568, 0},    {1570, 0},  {1572, 0},   {1574, 0},
                       {1576, y.rates_normal},     {1578, 0},    {1580, 0},  {1582, y.rates_em}};
  // The GPM DAC 776 is decoded like them: channel 1 the intensifier gain
  // (0x1000), channel 5 the input voltage (0x5000).
  p.dac_registers = {1572, 1574, 776};
  p.scan_tables = Yarvane_scan_tables();
  p.frames_from_scan = true;
  p.halves_register = kRegCameraControl;
  p.halves_bit = kTwoHalves;
  p.frame_stamp_mask = 0x3;
  p.frame_stamp_shift = 14;
  return p;
}

ScanTables Yarvane_scan_tables() {
  using V = VerticalAction;
  using H = HorizontalAction;
  ScanTables t;
  // A selector missing from these maps makes Run_scan_page fail, so even words without effect need
  // a Dummy entry. Selector 10 ends a frame, which lets one page deliver several.
  t.vertical = {{0, V::Dummy},        {1, V::ShiftImage},  {2, V::ShiftStorage}, {3, V::ShiftBoth},
                {4, V::Setup},        {5, V::Dummy},       {6, V::Dummy},        {7, V::Dummy},
                {8, V::Dummy},        {9, V::Dummy},       {10, V::EndFrame},    {11, V::Dummy},
                {12, V::Dummy},       {13, V::Dummy},      {0x11, V::ShiftImage}, {0x12, V::ShiftStorage},
                {0x13, V::ShiftBoth}, {0x80, V::Dummy},    {0xFF, V::Dummy}};
  t.horizontal = {{0, H::Dummy},     {1, H::Skip},       {2, H::Convert}, {3, H::Accumulate}, {4, H::Accumulate},
                  {5, H::Convert},   {6, H::Bias},       {7, H::Bias},    {8, H::Dummy},      {9, H::Dummy},
                  {0x11, H::GroupSkip}, {0x12, H::Bias}, {0x13, H::Bias}, {0x14, H::Bias},    {0x15, H::Bias},
                  {0x17, H::Bias}};
  // Five row bits fill bits 8 to 12 of a pixel and the pass flag is bit 13. That leaves bits 14
  // and 15 for the frame stamp, which the profile places with mask 3 and shift 14.
  t.row_bits = 5;
  t.pass_flag = 0x2000;
  return t;
}
}  // namespace head_profiles

namespace {
// Low byte first. There is no bounds check, so b must already reach past at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Copies the double's eight bytes in the host's own byte order; memcpy also avoids any alignment
// demand on the offset.
void Put64(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }
}  // namespace

std::vector<uint8_t> Yarvane_table371(const YarvaneTable371& t) {
  std::vector<uint8_t> b(4096, 0);
  Put64(b, 288, t.dif_delay_us);
  Put64(b, 296, t.dif_width_us);
  // Version 0 means no EM block: everything from offset 512 on stays zero.
  if (t.em_version != 0) {
    Put16(b, 512, t.em_version);
    Put16(b, 514, t.em_law);
    Put16(b, 516, static_cast<uint16_t>(t.em_points.size()));
    if (!t.em_points.empty()) {
      Put64(b, 520, t.em_points[0].first);
      Put64(b, 528, t.em_points[0].second);
    }
    Put64(b, 536, t.split_ratio);
    // The first point stands apart at 520, before the split ratio at 536. The others follow from
    // 560 in steps of 16 bytes, so point 2 is at 576 and 584. At most four points are written.
    for (size_t i = 1; i < t.em_points.size() && i < 4; ++i) {
      Put64(b, 560 + 16 * (i - 1), t.em_points[i].first);
      Put64(b, 568 + 16 * (i - 1), t.em_points[i].second);
    }
  }
  return b;
}

YarvaneTgMemory::YarvaneTgMemory(std::shared_ptr<CameraHead> head) : head_(std::move(head)) {
  RegisterFile& r = head_->registers();
  // Drops the value, so a host write can't alter the revision, status and rate registers.
  auto read_only = [](uint32_t, uint32_t) {};
  for (uint32_t reg : {1576u, 1582u, 512u, 514u, 768u, 770u, 772u}) r.on_write(reg, read_only);
  r.on_write(kRegTgData, [this](uint32_t, uint32_t v) {
    RegisterFile& regs = head_->registers();
    // Only 13 address bits count: 0x2005 reaches byte 5. The registers are read before lock_ is
    // taken, so these handlers don't call into the register file while holding it.
    const uint32_t address = regs.peek(kRegTgAddress) & 0x1FFF;
    // The lock bit has an effect only from revision 326 on; older boards take the write
    // regardless.
    const bool locked = regs.peek(kRegTgRevision) >= kLockRevision && (regs.peek(kRegTgControl) & kWriteLock) != 0;
    std::lock_guard<std::mutex> g(lock_);
    if (locked) {
      // A refused write changes no memory and starts no busy period; only this count shows it.
      ++refused_;
      return;
    }
    memory_[address] = static_cast<uint8_t>(v);
    write_busy_left_ = write_busy_;
  });
  r.on_write(kRegTgAddress, [this](uint32_t reg, uint32_t v) {
    // The handler stores the address itself, because the data handlers peek it from the register.
    head_->registers().poke(reg, v);
    std::lock_guard<std::mutex> g(lock_);
    read_busy_left_ = read_busy_;
  });
  r.on_read(kRegGateStatus, [this](uint32_t, uint32_t stored) {
    std::lock_guard<std::mutex> g(lock_);
    // The busy bits are forced off here and on below, whatever the stored value holds. A count of
    // 2 gives two busy reads, then clear ones; kStuck never counts down.
    if (gate_busy_left_ == 0) return stored & ~kGateBusy;
    if (gate_busy_left_ != kStuck) --gate_busy_left_;
    return stored | kGateBusy;
  });
  r.on_read(kRegTgData, [this](uint32_t, uint32_t) {
    const uint32_t address = head_->registers().peek(kRegTgAddress) & 0x1FFF;
    std::lock_guard<std::mutex> g(lock_);
    // The byte sits in the low 8 bits with the busy flags above it: 0x5A reads as 0xC05A while
    // both periods run. Each read shortens both.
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
  r.on_read(kRegGateStatus, [](uint32_t, uint32_t stored) { return stored; });
}

void YarvaneTgMemory::set_gate_busy_reads(uint32_t n) {
  std::lock_guard<std::mutex> g(lock_);
  // Acts at once, unlike the write and read settings below, which set the length of periods
  // started later.
  gate_busy_left_ = n;
}

std::vector<uint8_t> YarvaneTgMemory::bytes(uint32_t address, uint32_t n) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<uint8_t> out;
  // Stops at the end of the memory instead of wrapping, so fewer than n bytes may come back.
  for (uint32_t i = 0; i < n && address + i < kBytes; ++i) out.push_back(memory_[address + i]);
  return out;
}

void YarvaneTgMemory::load(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // Goes straight to the memory, past the write lock and without a busy period; bytes beyond the
  // end are dropped.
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
