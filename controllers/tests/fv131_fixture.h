#pragma once
// What the FV131 tests share: a controller of plain registers and the
// head's bit-driven bus that keeps the special outputs it is sent, and the
// controller-register writes of the card's access log.
#include <utility>
#include <vector>

#include "sim/kx133_controller.h"
#include "sim/pci_card.h"

using Fv131_writes = std::vector<std::pair<uint32_t, uint32_t>>;

class Special_output_controller : public sim::Kx133Controller {
 public:
  void special_output(uint32_t selector, uint32_t value) override { specials.emplace_back(selector, value); }
  Fv131_writes specials;
};

// The controller-register writes since the last call, (register, value);
// the log is cleared.
inline Fv131_writes Take_register_writes(sim::AccessLog& log) {
  Fv131_writes out;
  for (const sim::LogEntry& e : log.entries())
    if (e.address < 0x100 && e.kind == sim::Access::Write) out.emplace_back(e.address, e.value & 0xFFFFu);
  log.clear();
  return out;
}
