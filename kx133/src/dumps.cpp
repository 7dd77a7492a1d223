// Listings of the KX133 scan memory for service work: the whole 32 KB
// memory ("ScanCode.lst") and one 512-byte block of it ("DumpSCC.lst"),
// appended beside the host program; the Nelto head's whole NVRAM.
#include <cstdio>
#include <new>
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

namespace {

// The Nelto head's NVRAM, location by location: every EEPROM page once.
struct Nelto_location {
  int32_t id;
  int32_t bytes;
};
constexpr Nelto_location kNeltoLocations[] = {
    {1, kHeadEepromBytes}, {2, kHeadEepromBytes}, {1001, kHeadEepromBytes}, {1007, 1300},
    {1006, 500},           {1008, 248},           {3002, kHeadEepromBytes}, {kNvramTableNeltoDac, kNeltoDacTableBytes},
};
constexpr int32_t kDumpHexPerLine = 16;
// Result numbers of the diagnostics.
constexpr int32_t kDumpNoMemory = 1;
constexpr int32_t kDumpCreateFailed = 21;
constexpr int32_t kDumpReadFailed = 102;

}  // namespace

int32_t Dump_nvram_contents_NELTO(O* o) {
  int32_t total = 0;
  for (const Nelto_location& l : kNeltoLocations) total += l.bytes;
  std::vector<uint8_t> image;
  try {
    image.assign(static_cast<size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    return kDumpNoMemory;
  }
  int32_t at = 0;
  for (const Nelto_location& l : kNeltoLocations) {
    if (call_slot<int32_t>(o, kRead_nvram, l.id, int32_t{0}, image.data() + at, l.bytes) == 0) return kDumpReadFailed;
    at += l.bytes;
  }
  FILE* bin = os::open_host_file(kNeltoDumpBinary, "wb");
  if (bin == nullptr) return kDumpCreateFailed;
  const bool written = std::fwrite(image.data(), 1, image.size(), bin) == image.size();
  std::fclose(bin);
  FILE* text = os::open_host_file(kNeltoDumpText, "w");
  if (!written || text == nullptr) {
    if (text != nullptr) std::fclose(text);
    return kDumpCreateFailed;
  }
  std::fprintf(text, "NELTO head NVRAM (%d bytes)\n", total);
  at = 0;
  for (const Nelto_location& l : kNeltoLocations) {
    std::fprintf(text, "\nLocation %d: %d bytes\n", l.id, l.bytes);
    for (int32_t offset = 0; offset < l.bytes; offset += kDumpHexPerLine) {
      std::fprintf(text, "%04X:", static_cast<unsigned>(offset));
      for (int32_t i = offset; i < offset + kDumpHexPerLine && i < l.bytes; ++i)
        std::fprintf(text, " %02X", image[static_cast<size_t>(at + i)]);
      std::fprintf(text, "\n");
    }
    at += l.bytes;
  }
  std::fclose(text);
  return 0;
}
