// The PCI initiator card (port types 11, 18 and 19): the controller's
// registers and the card's own DMA, ring and status registers, all reached
// through the card's driver.
#include <cstring>

#include "driver.h"
#include "pci_registers.h"

namespace dorvik {
namespace {

// The card record comes first, so the Physical_port pointer handed to each slot can be cast to
// this type. The record must be allocated with sizeof(Pci_port) bytes, or the two added fields
// would lie outside it.
struct Pci_port {
  Card_port card;
  uint32_t dma_control;     // last value written to the DMA control register
  uint32_t overwrite_mode;  // long parameter 48 as set
};
static_assert(sizeof(void*) != 4 || sizeof(Pci_port) == sizeof(Card_port) + 8, "Pci_port layout");

Pci_port* pci(P p) { return reinterpret_cast<Pci_port*>(p); }

// The driver's width code is a family base, 0 or 3 as select_board sets it, plus the offset for
// the access size.
int16_t word_width(P p) { return static_cast<int16_t>(p->register_width_family + kWidthWord); }
int16_t byte_width(P p) { return static_cast<int16_t>(p->register_width_family + kWidthByte); }
int16_t dword_width(P p) { return static_cast<int16_t>(p->register_width_family + kWidthDword); }

void card_write(P p, uint32_t reg, uint32_t value) { driver_write_register(p, reg, value, dword_width(p)); }
uint32_t card_read(P p, uint32_t reg) { return driver_read_register(p, reg, dword_width(p)); }

// A cleared record holds 0 and select_board stores the invalid value before it opens a device, so
// both count as closed.
bool device_open(P p) {
  return p->device_handle != 0 && p->device_handle != os::kInvalidDeviceHandle;
}

// Opens and closes a device through the family, only to learn that it exists.
bool probe(P p, const char* name) {
  uint32_t h = call<kOpenDevice>(p, name);
  if (h == 0 || h == os::kInvalidDeviceHandle) return false;
  // close_card_device is given only the port, so the probed handle is lent to the record for that
  // call and the selected card's handle is put back afterwards.
  uint32_t keep = p->device_handle;
  p->device_handle = h;
  close_card_device(p);
  p->device_handle = keep;
  return true;
}

struct Vxd_resources {
  uint32_t base[3];
  uint32_t interrupt_line;
  uint32_t device_index;
};
static_assert(sizeof(Vxd_resources) == 20, "20-byte resource block");

// One layout serves as question and answer; in the question only device_index, counted from 0, is
// filled in. False means the driver refused the request.
bool vxd_resources(P p, uint32_t index, Vxd_resources* out) {
  Vxd_resources block{};
  block.device_index = index;
  *out = Vxd_resources{};
  return driver_request(p, kVxdResources, &block, sizeof block, out, sizeof *out);
}

// Counts the cards the driver serves.
uint32_t count_cards(P p) {
  uint32_t count = 0;
  if (card(p)->os_kind == kOsWin9x) {
    Vxd_resources r;
    // The first refused index ends the count: answers for 0 and 1 and a refusal for 2 give 2.
    for (uint32_t i = 0; i < 8 && vxd_resources(p, i, &r); ++i) ++count;
    return count;
  }
  for (const char* name : kPciDeviceNames)
    if (probe(p, name)) ++count;
  // The single-device name is tried only when no numbered name opened, so a card reachable under
  // both is not counted twice.
  if (count == 0 && probe(p, kPciSingleDevice)) count = 1;
  return count;
}

// Selects card `board` (1-based): its device, register window and interrupt
// line. A failed selection keeps the card selected before.
u32 select_board(P p, u32 board) {
  if (board < 1 || board > 8) {
    p->error_code = 5;
    return 0;
  }
  Card_port* c = card(p);
  if (c->os_kind == kOsWin9x) {
    Vxd_resources r;
    if (!vxd_resources(p, board - 1, &r)) {
      p->error_code = 2;
      return 0;
    }
    // Board numbers start at 1 and the driver's at 0, so board 3 sends index 2 with its three
    // bases. The selection in the record is written only after this second request succeeds.
    uint32_t bases[4] = {r.base[0], r.base[1], r.base[2], board - 1};
    uint32_t mapped[4] = {};
    if (!driver_request(p, kVxdMapBases, bases, sizeof bases, mapped, sizeof mapped)) {
      p->error_code = 2;
      return 0;
    }
    p->io_address = mapped[0];
    p->interrupt_line = static_cast<int16_t>(r.interrupt_line);
    p->register_width_family = 0;
    c->selected_board = board;
  } else {
    uint32_t old = p->device_handle;
    uint32_t old_board = c->selected_board;
    // The old handle is set aside, not closed, so that every failure below can put it back
    // together with the old board number.
    p->device_handle = os::kInvalidDeviceHandle;
    bool opened = open_card_device(p, kPciDeviceNames[board - 1]) ||
                  (board == 1 && open_card_device(p, kPciSingleDevice));
    uint32_t answer[6] = {};
    // NT 4 is asked for five words and the others for six. At least the first five must come back,
    // whatever was asked for.
    uint32_t size = c->os_kind == kOsNt4 ? 20u : 24u;
    uint32_t returned = 0;
    if (!opened || !driver_request(p, kKdResources, nullptr, 0, answer, size, &returned) || returned < 20) {
      if (opened) close_card_device(p);
      p->device_handle = old;
      c->selected_board = old_board;
      p->error_code = 2;
      return 0;
    }
    // The old device is closed only once the new one has answered. The handles change places
    // around the call because the close works on the one in the record.
    if (old != 0 && old != os::kInvalidDeviceHandle) {
      uint32_t fresh = p->device_handle;
      p->device_handle = old;
      close_card_device(p);
      p->device_handle = fresh;
    }
    p->io_address = answer[0];
    p->interrupt_line = static_cast<int16_t>(answer[2]);
    // The sixth word counts only if it was really returned: 24 bytes with a non-zero word give
    // family 3, while 20 bytes give family 0.
    p->register_width_family = (returned >= 24 && answer[5] != 0) ? 3 : 0;
    c->selected_board = board;
  }
  // This read has to follow the assignments above, because card_read takes its width from the
  // family just chosen.
  p->type_word[0] = card_read(p, kPciCardId);
  p->type_word[1] = board;
  return 1;
}

const char* classname(P) { return "PCI Initiator PORT"; }

// Does nothing when a device is open and a board selected. Otherwise it selects the last board
// again, or board 1 if there was none, and a failure leaves select_board's error code.
u32 initialize(P p) {
  if (!device_open(p) || card(p)->selected_board == 0) {
    uint32_t board = card(p)->selected_board ? card(p)->selected_board : 1;
    return select_board(p, board);
  }
  return 1;
}

u32 reset_interface(P p) {
  if (!device_open(p)) return 0;
  // The copy is cleared with the register, since enable_dma and the overwrite parameter build
  // their next value from it; a stale copy would bring old bits back.
  pci(p)->dma_control = 0;
  card_write(p, kPciDmaControl, 0);
  card_write(p, kPciIrqEnable, 0);
  // Status flags are cleared by writing ones, so the full mask drops all eight at once.
  card_write(p, kPciStatus, kPciStatusFlagMask);
  return 1;
}

u32 enable_dma(P p) {
  // Adding the bit to the copy keeps an overwrite setting made earlier: 0x02 becomes 0x03.
  pci(p)->dma_control |= kPciDmaEnable;
  card_write(p, kPciDmaControl, pci(p)->dma_control);
  return 1;
}

// Stops DMA and interrupts as a reset does, but leaves the status flags raised so that they can
// still be read.
u32 disable(P p) {
  if (!device_open(p)) return 0;
  pci(p)->dma_control = 0;
  card_write(p, kPciDmaControl, 0);
  card_write(p, kPciIrqEnable, 0);
  return 1;
}

// Controller registers are accessed as 16-bit words or bytes, unlike the card's own registers,
// which card_read and card_write access at 32 bits.
u32 input(P p, u32 reg) { return driver_read_register(p, reg, word_width(p)); }
u32 output(P p, u32 reg, u32 value) { return driver_write_register(p, reg, value, word_width(p)); }
u32 input_byte(P p, u32 reg) { return driver_read_register(p, reg, byte_width(p)); }
u32 output_byte(P p, u32 reg, u32 value) { return driver_write_register(p, reg, value, byte_width(p)); }

// A block is one register access per byte: the controller's block registers
// (scan memory, patterns) are byte-addressed and step on with every access.
u32 input_multiple(P p, u32 reg, void* buffer, u32 count) {
  // A null buffer is accepted only with a count of 0, when nothing is stored.
  if (!buffer && count) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // The register number stays the same and only the low byte of each word is kept: a read of
  // 0x1234 stores 0x34.
  for (u32 i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(input(p, reg));
  return 1;
}

u32 output_multiple(P p, u32 reg, const void* buffer, u32 count) {
  if (!buffer && count) return 0;
  auto* bytes = static_cast<const uint8_t*>(buffer);
  // Each byte goes out as a word with a zero upper half.
  for (u32 i = 0; i < count; ++i) output(p, reg, bytes[i]);
  return 1;
}

// A special output is the controller's own message (the scan-code bytes of
// the FV131): the selector in the high half, the 16-bit value in the low.
u32 special_output(P p, u32 selector, u32 value) {
  if (!device_open(p)) return 0;
  // Both halves are masked so that a large value cannot spill into the selector: selector 0x12
  // with value 0x10034 gives 0x00120034.
  card_write(p, kPciSpecialOutput, (selector & 0xFFFFu) << 16 | (value & 0xFFFFu));
  return 1;
}

u32 set_or_clr_wp(P p, u32 first, u32 count, u32 set) {
  card_write(p, kPciWpFirst, first);
  card_write(p, kPciWpCount, count);
  // The command goes last, when the range it applies to is already in place. Any non-zero `set` is
  // written as 1.
  card_write(p, kPciWpCommand, set ? 1u : 0u);
  return 1;
}

u32 download_phy_add(P p, u32 entry, u32 address, u32 length, u32, uint8_t flags) {
  // The selection must be written first, because the three registers after it address whichever
  // descriptor is selected.
  card_write(p, kPciDescSelect, entry);
  card_write(p, kPciDescAddress, address);
  card_write(p, kPciDescLength, length);
  card_write(p, kPciDescFlags, flags);
  return 1;
}

// All three registers are read whichever results are wanted; a null pointer just drops its value.
// Bit 0 of the status tells that the transfer completed.
u32 upload_phy_add(P p, u32 entry, u32* address, u32* length, u32* status) {
  card_write(p, kPciDescSelect, entry);
  uint32_t a = card_read(p, kPciDescAddress);
  uint32_t l = card_read(p, kPciDescLength);
  uint32_t s = card_read(p, kPciDescFlags);
  if (address) *address = a;
  if (length) *length = l;
  if (status) *status = s;
  return 1;
}

// The first eight cells receive the registers in the order of `regs`, the ninth the selected
// board. A null cell is skipped, though its register is still read.
u32 diagnose(P p, u32* c0, u32* c1, u32* c2, u32* c3, u32* c4, u32* c5, u32* c6, u32* c7, u32* c8) {
  const uint32_t regs[8] = {kPciStatus,    kPciDmaControl, kPciIrqEnable,         kPciRingIndex,
                            kPciLastGroup, kPciCardId,     kPciInterfaceControl, kPciInterfaceOption};
  u32* cells[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
  for (int i = 0; i < 8; ++i) {
    uint32_t v = card_read(p, regs[i]);
    if (cells[i]) *cells[i] = v;
  }
  if (c8) *c8 = card(p)->selected_board;
  return 1;
}

u32 long_set(P p, u32 id, u32 value) {
  switch (id) {
    case kLpPciInterruptEnable: card_write(p, kPciIrqEnable, value); return 1;
    case kLpPciRingIndex:
      card_write(p, kPciRingIndex, value);
      call<kDriverCommand1>(p);  // the driver restarts its frame report with the ring
      return 1;
    case kLpPciOverwrite:
      pci(p)->overwrite_mode = value;
      // Only 2 turns overwriting on; any other value is remembered for long_get but clears the
      // bit. With a copy of 0x01, setting 2 writes 0x03.
      if (value == 2)
        pci(p)->dma_control |= kPciDmaOverwrite;
      else
        pci(p)->dma_control &= ~kPciDmaOverwrite;
      card_write(p, kPciDmaControl, pci(p)->dma_control);
      return 1;
    case kLpPciInterruptCount: call<kDriverCommand2>(p); return 1;
    case kLpPciDmaControl:
      // The value replaces the whole copy, so later DMA and overwrite changes start from it.
      pci(p)->dma_control = value;
      card_write(p, kPciDmaControl, value);
      return 1;
    case kLpPciClearCounterA: call<kDriverCommand3>(p); return 1;
    case kLpPciClearCounterB: call<kDriverCommand4>(p); return 1;
    // Ones clear flags here: writing 0x02 drops the new-frame flag and leaves the others.
    case kLpPciStatusFlags: card_write(p, kPciStatus, value); return 1;
    default: return 0;
  }
}

// Fetches one value through a driver slot. `out` is written only on success and may be null.
template <int S> u32 item(P p, u32* out) {
  uint32_t v = 0;
  if (!call<S>(p, &v)) return 0;
  if (out) *out = v;
  return 1;
}

u32 long_get(P p, u32 id, u32* out) {
  uint32_t v;
  switch (id) {
    case kLpPciInterruptEnable: v = card_read(p, kPciIrqEnable); break;
    case kLpPciRingIndex: v = card_read(p, kPciRingIndex); break;
    // Comes from the record, because the register holds just one bit and could not return other
    // values that were set.
    case kLpPciOverwrite: v = pci(p)->overwrite_mode; break;
    case kLpPciCurrentFrame:
      v = card_read(p, kPciLastGroup);
      if (v == kPciNoGroup) return 0;  // no group finished since the ring started
      break;
    case kLpPciDmaControl: v = card_read(p, kPciDmaControl); break;
    case kLpPciGroupsDone: return item<kDriverInfo1>(p, out);
    case kLpPciError: return item<kDriverInfo2>(p, out);
    case kLpPciOverrun: return item<kDriverInfo3>(p, out);
    case kLpPciReportWord5: return item<kDriverInfo4>(p, out);
    case kLpPciCounterA: return item<kDriverInfo5>(p, out);
    case kLpPciCounterB: return item<kDriverInfo6>(p, out);
    case kLpPciDriverVersion: return item<kDriverVersion>(p, out);
    case kLpPciStatusFlags: v = card_read(p, kPciStatus); break;
    case kLpPciCardCount: v = p->device_count; break;
    default: return 0;
  }
  if (out) *out = v;
  return 1;
}

}  // namespace

// The kOpenDevice slot must be filled by the time the cards are counted, since probe calls through
// it.
Physical_port* create_pci_port() {
  Physical_port* p = create_card_port(sizeof(Pci_port), classname);
  if (!p) return nullptr;
  install<kInitialize>(p, initialize);
  install<kResetInterface>(p, reset_interface);
  install<kEnableDma>(p, enable_dma);
  install<kInput>(p, input);
  install<kOutput>(p, output);
  install<kInputByte>(p, input_byte);
  install<kOutputByte>(p, output_byte);
  install<kDisable>(p, disable);
  // For this port the I/O address is a board number from 1 to 8.
  install<kSetIoAddress>(p, select_board);
  install<kInputMultiple>(p, input_multiple);
  install<kOutputMultiple>(p, output_multiple);
  install<kSpecialOutput>(p, special_output);
  install<kLongSetHook>(p, long_set);
  install<kLongGetHook>(p, long_get);
  install<kSetOrClrWp>(p, set_or_clr_wp);
  install<kDownLoadPhyAdd>(p, download_phy_add);
  install<kUpLoadPhyAdd>(p, upload_phy_add);
  install<kDiagnoseInterface>(p, diagnose);

  // On Windows 9x one virtual driver serves every card.
  if (card(p)->os_kind == kOsWin9x && !open_card_device(p, kPciVxd)) {
    free_port(p);
    return nullptr;
  }
  p->device_count = count_cards(p);
  uint32_t board = 1;
  while (board <= 8 && !select_board(p, board)) ++board;
  // The first board that answers is selected; a value of 9 means that none did.
  if (board > 8) {
    close_card_device(p);
    free_port(p);
    return nullptr;
  }
  // Boards that failed before the selected one left an error code behind, and a successful
  // selection does not clear it.
  p->error_code = 0;
  return p;
}

}  // namespace dorvik
