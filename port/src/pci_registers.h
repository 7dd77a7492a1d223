#pragma once
// The register window of the PCI initiator card. Registers below 0x100 are
// the controller's own (forwarded over the card's link); 0x100 and up are the
// card's. Card registers are 32 bits wide.
#include <cstdint>

namespace dorvik {

enum Pci_register : uint32_t {
  kPciInterfaceControl = 0x100,  // interface control (controllers write 0, 3 or 7)
  kPciInterfaceOption = 0x101,
  kPciCardId = 0x200,            // identification word, read only
  kPciStatus = 0x204,            // bits 0-7 event flags, write 1 to clear; bits 16-31 read as ones
  kPciDmaControl = 0x208,        // bit 0 DMA on, bit 1 overwrite the ring
  kPciIrqEnable = 0x20C,         // interrupt enable mask
  kPciRingIndex = 0x210,         // next descriptor the card fills; written to restart
  kPciLastGroup = 0x214,         // ring group the card finished last, read only
  kPciDescSelect = 0x220,        // descriptor that the next three registers address
  kPciDescAddress = 0x224,
  kPciDescLength = 0x228,
  kPciDescFlags = 0x22C,         // write: flags; read: flags | 1 once the transfer completed
  kPciWpFirst = 0x230,           // write protection: first descriptor, count, command (1 set, 0 clear)
  kPciWpCount = 0x234,
  kPciWpCommand = 0x238,
  kPciSpecialOutput = 0x240,     // write: one special output to the controller, selector << 16 | value
};

enum : uint32_t {
  kPciStatusLinkError = 0x01,
  kPciStatusNewFrame = 0x02,
  kPciStatusOverrun = 0x10,
  kPciStatusFlagMask = 0xFF,
  kPciStatusIdle = 0xFFFF0000u,  // the status word with no flag raised
  kPciDmaEnable = 0x01,
  kPciDmaOverwrite = 0x02,
  kPciNoGroup = 0xFFFFFFFFu,
};

}  // namespace dorvik
