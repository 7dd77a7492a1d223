#pragma once
// A register bus straight onto the simulated flash, with a log of every
// access (for the tests of the protocols and of the units above them).
#include <cstdint>
#include <string>
#include <vector>

#include "heads/nvram_protocol.h"
#include "sim/nvram_flash.h"

struct Flash_access {
  char op;  // 'w' or 'r'
  uint32_t reg;
  int32_t value;
  bool operator==(const Flash_access&) const = default;
};

struct Flash_bus {
  sim::NvramFlash flash;
  std::vector<Flash_access> log;
  int32_t stamps[6] = {};
  bool logging = true;

  Nvram_bus bus() {
    return Nvram_bus{this,
                     [](void* c, uint32_t reg, uint32_t value) -> int32_t {
                       auto* self = static_cast<Flash_bus*>(c);
                       if (self->logging) self->log.push_back({'w', reg, static_cast<int32_t>(value)});
                       self->flash.write_register(reg, value);
                       return 1;
                     },
                     [](void* c, uint32_t reg) -> int32_t {
                       auto* self = static_cast<Flash_bus*>(c);
                       const int32_t v = self->flash.read_register(reg);
                       if (self->logging) self->log.push_back({'r', reg, v});
                       return v;
                     },
                     stamps};
  }
  // The register writes of the log, in order.
  std::vector<int32_t> writes_to(uint32_t reg) const {
    std::vector<int32_t> out;
    for (const auto& a : log)
      if (a.op == 'w' && a.reg == reg) out.push_back(a.value);
    return out;
  }
};
