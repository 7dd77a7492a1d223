#pragma once
// A simulated register-level controller for the PCI card's link: plain
// registers that keep what they are written, the scan memory behind
// registers 32/34, and a camera head behind the mailbox registers 224 (data)
// and 226 (command and status). Deterministic: the head answers a command at
// once, or after a set number of busy reads of register 226.
#include <cstdint>
#include <map>
#include <vector>

#include "sim/base.h"
#include "sim/pci_card.h"

namespace sim {

class GenericController : public ControllerLink {
 public:
  GenericController();

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  // Every register as the controller sees it (values, log, faults by hook).
  RegisterFile& registers() { return regs_; }

  // ---- The head behind the mailbox ---------------------------------------------------
  struct Message {
    uint32_t command, data;
    bool operator==(const Message& o) const { return command == o.command && data == o.data; }
  };
  // A head without a mailbox never sets bit 7 of register 226 and answers 0.
  bool head_has_mailbox = true;
  // Reads of register 226 that answer busy (bit 7 clear) after each command.
  int busy_reads = 0;
  // What command 28 answers for an item number.
  std::map<uint32_t, uint32_t> items;
  // Every command the head took, in order.
  std::vector<Message> messages;
  bool mailbox_on = false;  // commands 29 and 30

  // ---- Scan memory ---------------------------------------------------------------------
  // Register 34 sets the address in 256-byte units; register 32 writes and
  // reads one byte there and moves the address on.
  std::vector<uint8_t> scan_memory;
  uint32_t scan_address = 0;

 private:
  void command(uint32_t command);
  RegisterFile regs_;
  uint32_t status226_ = 0x80;
  int busy_left_ = 0;
};

}  // namespace sim
