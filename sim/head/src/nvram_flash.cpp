// The simulated serial flash of a newer camera head (see nvram_flash.h).
#include "sim/nvram_flash.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint8_t kRead = 0x03, kProgram = 0x02, kWriteEnable = 0x06, kWriteDisable = 0x04, kStatus = 0x05,
                  kSectorErase = 0xD8, kBulkErase = 0xC7;
// The three address bytes follow the opcode, high byte first, so callers must have at least four
// bytes. The mask wraps an address past the end, which works only while kBytes is a power of two.
uint32_t address_of(const std::vector<uint8_t>& c) {
  return ((uint32_t{c[1]} << 16) | (uint32_t{c[2]} << 8) | c[3]) & (NvramFlash::kBytes - 1);
}
}  // namespace

NvramFlash::NvramFlash() : memory_(kBytes, 0xFF) {}

bool NvramFlash::owns(uint32_t reg) {
  return reg == kCommandRegister || reg == kBlockStatus || reg == kBlockPage || reg == kBlockAddress ||
         reg == kBlockData;
}

// The opcode byte itself still completes under stall_command; the stall begins with the second
// byte. A negative stall_command matches nothing.
bool NvramFlash::stalled() const {
  if (faults_.no_complete) return true;
  return faults_.stall_command >= 0 && command_.size() > 1 && command_[0] == faults_.stall_command;
}

// Each call exchanges one byte: it joins command_ and the flash's answer comes back. The first
// byte is the opcode and is answered with 0xFF. Programs and erases are only collected here and
// run in release().
uint8_t NvramFlash::shift(uint8_t out) {
  command_.push_back(out);
  const uint8_t cmd = command_[0];
  if (command_.size() == 1) {
    // While a program or erase runs the flash answers only status reads.
    if (busy() && cmd != kStatus) return 0xFF;
    if (cmd == kWriteEnable) write_enabled_ = true;
    if (cmd == kWriteDisable) write_enabled_ = false;
    return 0xFF;
  }
  if (cmd == kStatus) {
    // Bit 0 is busy, bit 1 write enabled. Busy time is counted in polls, not in clock time: each
    // status byte takes one off after its answer was formed, so the last busy poll still reads
    // busy.
    const uint8_t status = static_cast<uint8_t>((busy() ? 1 : 0) | (write_enabled_ ? 2 : 0));
    if (busy_left_ > 0) --busy_left_;
    return status;
  }
  if (cmd == kRead && command_.size() > 4 && !busy()) {
    // The fifth byte exchanged brings the first data byte, hence the minus 5; later bytes walk
    // upward and wrap at the end of the memory.
    const uint32_t a = (address_of(command_) + static_cast<uint32_t>(command_.size() - 5)) & (kBytes - 1);
    return memory_[a];
  }
  return 0xFF;
}

void NvramFlash::release() {
  // A program or erase without a prior write enable, or during a busy period, is dropped without
  // an error. One that runs uses up the write enable, so the next needs its own.
  if (!command_.empty() && !busy() && write_enabled_) {
    const uint8_t cmd = command_[0];
    if (cmd == kProgram && command_.size() > 4) {
      const uint32_t a = address_of(command_);
      const uint32_t page = a & ~(kProgramPageBytes - 1);
      for (size_t i = 4; i < command_.size(); ++i) {
        // Data running past the page end wraps to the start of the same page: if the address is
        // the page's last byte, the second data byte lands on its first.
        const uint32_t at = page | ((a + static_cast<uint32_t>(i - 4)) & (kProgramPageBytes - 1));
        // Programming can only clear bits: 0xF0 written over 0x3C leaves 0x30. Only an erase
        // brings ones back.
        memory_[at] &= command_[i];
      }
      write_enabled_ = false;
      busy_left_ = busy_reads_;
    } else if (cmd == kSectorErase && command_.size() == 4) {
      // Any address within a sector erases the whole of it.
      const uint32_t a = address_of(command_) & ~(kSectorBytes - 1);
      std::fill(memory_.begin() + a, memory_.begin() + a + kSectorBytes, 0xFF);
      write_enabled_ = false;
      busy_left_ = busy_reads_;
      ++sector_erases_;
    } else if (cmd == kBulkErase && command_.size() == 1) {
      std::fill(memory_.begin(), memory_.end(), 0xFF);
      write_enabled_ = false;
      busy_left_ = busy_reads_;
      ++bulk_erases_;
    }
  }
  command_.clear();
  selected_ = false;
}

void NvramFlash::write_register(uint32_t reg, uint32_t value) {
  std::lock_guard<std::mutex> hold(lock_);
  ++writes_[reg];
  value &= 0xFFFF;
  switch (reg) {
    case kCommandRegister:
      // Bit 15 sends the low byte; a plain 0 ends the command. Other values change nothing but the
      // write count.
      if (value & 0x8000) {
        selected_ = true;
        byte_in_ = shift(static_cast<uint8_t>(value));
        complete_ = !stalled();
      } else if (value == 0) {
        release();
        complete_ = false;
      }
      break;
    case kBlockPage:
      block_page_ = value;
      break;
    case kBlockAddress:
      block_word_ = value;
      break;
    case kBlockData:
      block_loaded_.push_back(static_cast<uint16_t>(value));
      break;
    case kBlockStatus: {
      const uint32_t base = (block_page_ & 7) * kSectorBytes;
      if (value == 0x4000 || value == 0x6000) {
        if (block_page_ < 8) std::fill(memory_.begin() + base, memory_.begin() + base + kSectorBytes, 0xFF);
        block_busy_bits_ = 0x4000;
        block_busy_left_ = block_busy_reads_;
        ++sector_erases_;
      } else if (value & 0x8000) {
        // The low 15 bits are the word count: 0x8003 programs three words. Words beyond those
        // loaded count as 0xFFFF, which leaves the memory unchanged under the AND.
        const uint32_t n = value & 0x7FFF;
        for (uint32_t k = 0; k < n; ++k) {
          const uint16_t w = k < block_loaded_.size() ? block_loaded_[k] : 0xFFFF;
          // block_word_ counts 16-bit words, so it is doubled to a byte offset; the mask keeps the
          // run inside its sector.
          const uint32_t at = base + (((block_word_ + k) * 2) & (kSectorBytes - 1));
          memory_[at] &= static_cast<uint8_t>(w);
          memory_[at + 1] &= static_cast<uint8_t>(w >> 8);
        }
        block_loaded_.clear();
        block_busy_bits_ = 0x8000;
        block_busy_left_ = block_busy_reads_;
      } else {
        // Any other value is a read of that many words. They are copied now, so later changes to
        // the memory don't reach them, and unread words of an earlier read are lost.
        block_out_.clear();
        for (uint32_t k = 0; k < value; ++k) {
          const uint32_t at = base + (((block_word_ + k) * 2) & (kSectorBytes - 1));
          block_out_.push_back(static_cast<uint16_t>(memory_[at] | (memory_[at + 1] << 8)));
        }
      }
      break;
    }
    default:
      break;
  }
}

int32_t NvramFlash::read_register(uint32_t reg) {
  std::lock_guard<std::mutex> hold(lock_);
  ++reads_[reg];
  if (faults_.reads_fail) return -1;
  switch (reg) {
    case kCommandRegister: {
      // Bit 15 reports a finished byte once: after 0x5A arrives the first read gives 0x805A, the
      // next 0x005A.
      const int32_t v = byte_in_ | (complete_ ? 0x8000 : 0);
      complete_ = false;
      return v;
    }
    case kBlockPage:
      return static_cast<int32_t>(block_page_);
    case kBlockAddress:
      return static_cast<int32_t>(block_word_);
    case kBlockData: {
      if (block_out_.empty()) return 0xFFFF;
      const uint16_t w = block_out_.front();
      block_out_.pop_front();
      return w;
    }
    case kBlockStatus: {
      if (faults_.block_busy_stuck) return 0xC000;
      int32_t v = 0;
      if (block_busy_left_ > 0) {
        v |= static_cast<int32_t>(block_busy_bits_);
        --block_busy_left_;
      }
      // Data ready stays set until the last word has been taken from kBlockData.
      if (!block_out_.empty() && !faults_.block_no_data) v |= 0x1000;
      return v;
    }
    default:
      return 0;
  }
}

std::vector<uint8_t> NvramFlash::bytes(uint32_t address, uint32_t n) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(memory_[(address + i) & (kBytes - 1)]);
  return out;
}

void NvramFlash::load(uint32_t address, const std::vector<uint8_t>& data) {
  std::lock_guard<std::mutex> hold(lock_);
  // Bytes are stored as they are, without the AND of a program, and no write enable or busy period
  // is involved.
  for (size_t i = 0; i < data.size(); ++i) memory_[(address + i) & (kBytes - 1)] = data[i];
}

void NvramFlash::erase_all() {
  std::lock_guard<std::mutex> hold(lock_);
  std::fill(memory_.begin(), memory_.end(), 0xFF);
}

void NvramFlash::set_busy_reads(uint32_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  // Takes effect with the next program or erase; one already running keeps its remaining count.
  busy_reads_ = n;
}

void NvramFlash::set_block_busy_reads(uint32_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  block_busy_reads_ = n;
}

uint32_t NvramFlash::reads(uint32_t reg) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = reads_.find(reg);
  return it == reads_.end() ? 0 : it->second;
}

uint32_t NvramFlash::writes(uint32_t reg) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = writes_.find(reg);
  return it == writes_.end() ? 0 : it->second;
}

uint32_t NvramFlash::accesses() const {
  std::lock_guard<std::mutex> hold(lock_);
  uint32_t n = 0;
  for (const auto& [r, c] : reads_) n += c;
  for (const auto& [r, c] : writes_) n += c;
  return n;
}

void NvramFlash::clear_counts() {
  std::lock_guard<std::mutex> hold(lock_);
  reads_.clear();
  writes_.clear();
  sector_erases_ = bulk_erases_ = 0;
}

}  // namespace sim
