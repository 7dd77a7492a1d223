// Listings of the KX133 scan memory for service work: the whole 32 KB
// memory ("ScanCode.lst") and one 512-byte block of it ("DumpSCC.lst"),
// appended beside the host program.
#include <cstdio>
#include <vector>

#include "kx133/kx133.h"
#include "kx133/kx133_registers.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

constexpr int kBytesPerLine = 32;

Physical_port* Port(O* o) { return static_cast<Physical_port*>(o->port); }

}  // namespace

int32_t Dump_scan_memory_KX133(O* o) {
  FILE* f = os::open_host_file("ScanCode.lst", "a");
  if (f == nullptr) return 1;
  std::vector<uint8_t> memory(kKX133ScanMemoryBytes, 0);
  Physical_port* port = Port(o);
  if (port != nullptr) {
    // The listing starts at address 0 whatever the last access left.
    Write_register_34(port, 0, 1);
    Read_register_32_framed(port, memory.data(), kKX133ScanMemoryBytes);
  }
  for (int32_t offset = 0; offset < kKX133ScanMemoryBytes; offset += kBytesPerLine) {
    std::fprintf(f, "\n%04X;%5d: ", static_cast<unsigned>(offset), offset);
    for (int i = 0; i < kBytesPerLine; ++i) std::fprintf(f, " %02X", memory[offset + i]);
  }
  std::fclose(f);
  return 0;
}

int32_t Dump_scan_code_block_KX133(O* o, int32_t address) {
  FILE* f = os::open_host_file("DumpSCC.lst", "a");
  const int32_t block = address & 0x7E00;
  uint8_t bytes[kKX133ScanCodeBlockBytes] = {};
  Physical_port* port = Port(o);
  if (port != nullptr) {
    KX133_private_block* p = KX133_private(o);
    Set_register_48_state(port, &p->register48_state, 1, 0);
    Write_register_34(port, static_cast<uint32_t>(block), 1);
    Read_register_32_multiple(port, bytes, kKX133ScanCodeBlockBytes);
    Set_register_48_state(port, &p->register48_state, 2, 0);
  }
  if (f == nullptr) return 1;
  for (int32_t offset = 0; offset < kKX133ScanCodeBlockBytes; offset += kBytesPerLine) {
    std::fprintf(f, "\n%04X:%5d; ", static_cast<unsigned>(block + offset), offset);
    for (int i = 0; i < kBytesPerLine; ++i) std::fprintf(f, " %02X", bytes[offset + i]);
  }
  std::fprintf(f, "\n");
  std::fclose(f);
  return 0;
}
