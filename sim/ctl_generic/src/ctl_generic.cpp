/*
 * Turns plain register traffic into mailbox and scan memory behaviour through hooks on a register
 * file. The constructor installs the hooks; the public read and write only pass on to the file,
 * which calls them. A write to the command register runs command(), which leaves the reply and
 * status for later reads to pick up.
 */
#include "sim/ctl_generic.h"

namespace sim {

namespace {
constexpr uint32_t kMailboxData = 224;
constexpr uint32_t kMailboxCommand = 226;
constexpr uint32_t kScanData = 32;
constexpr uint32_t kScanAddress = 34;
constexpr uint32_t kProbe = 27;
constexpr uint32_t kReadItem = 28;
constexpr uint32_t kOn = 29;
constexpr uint32_t kOff = 30;
constexpr uint32_t kScanMemoryBytes = 0x8000;
}  // namespace

GenericController::GenericController() : scan_memory(kScanMemoryBytes, 0) {
  // The hooks hold this, so the controller has to stay at its address while regs_ can call them.
  regs_.on_write(kMailboxCommand, [this](uint32_t, uint32_t value) { command(value); });
  regs_.on_read(kMailboxCommand, [this](uint32_t, uint32_t) -> uint32_t {
    if (!head_has_mailbox) return 0;
    if (busy_left_ > 0) {
      --busy_left_;
      return 0;
    }
    return status226_;
  });
  regs_.on_read(kMailboxData, [this](uint32_t, uint32_t stored) -> uint32_t {
    return head_has_mailbox ? stored : 0;
  });
  regs_.on_write(kScanAddress, [this](uint32_t, uint32_t value) {
    regs_.poke(kScanAddress, value);
    scan_address = value * 256u;
  });
  regs_.on_write(kScanData, [this](uint32_t, uint32_t value) {
    // The address wraps only at the access: 0x8000 lands on byte 0 while scan_address goes on
    // counting.
    scan_memory[scan_address % kScanMemoryBytes] = static_cast<uint8_t>(value);
    ++scan_address;
  });
  regs_.on_read(kScanData, [this](uint32_t, uint32_t) -> uint32_t {
    return scan_memory[scan_address++ % kScanMemoryBytes];
  });
}

void GenericController::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  regs_.write(reg, value, width);
}

uint32_t GenericController::read_register(uint32_t reg, uint32_t width) { return regs_.read(reg, width); }

void GenericController::command(uint32_t cmd) {
  if (!head_has_mailbox) return;
  // The data register must be written before the command, since its value is taken here.
  const uint32_t data = regs_.peek(kMailboxData);
  messages.push_back(Message{cmd, data});
  busy_left_ = busy_reads;
  uint32_t reply = data;
  uint32_t answered = cmd;
  if (cmd == kProbe) {
    reply = kProbe;
  } else if (cmd == kReadItem) {
    auto it = items.find(data);
    reply = it != items.end() ? it->second : 0;
    answered = data;  // the answer names the item
  } else if (cmd == kOn) {
    mailbox_on = true;
  } else if (cmd == kOff) {
    mailbox_on = false;
  }
  regs_.poke(kMailboxData, reply);
  // Bit 7 means ready and the rest names what was answered: item 9 gives 137, the probe 155.
  status226_ = (128u + answered) & 0xFFu;
}

}  // namespace sim
