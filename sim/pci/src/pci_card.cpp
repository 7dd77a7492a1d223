// The simulated PCI interface card: register window, link mailbox, DMA ring.
#include <algorithm>
#include <cstring>

#include "sim/pci_card.h"

namespace sim {

// A scripted fault or a missing controller stops the access before it is logged, so the mailbox
// log holds only what really went over the link. The mask comes before the log, so the log and the
// controller see the same value.
bool Mailbox::write(uint32_t reg, uint32_t value, uint32_t width) {
  if (faults_.check(reg) != Fault::None || !controller_) return false;
  value &= width_mask(width);
  log_.add(Access::Write, reg, value, width);
  controller_->write_register(reg, value, width);
  return true;
}

bool Mailbox::read(uint32_t reg, uint32_t width, uint32_t* value) {
  if (faults_.check(reg) != Fault::None || !controller_) return false;
  *value = controller_->read_register(reg, width) & width_mask(width);
  log_.add(Access::Read, reg, *value, width);
  return true;
}

// The selector sits in the upper 16 bits of the logged word: selector 3 with value 5 is logged as
// 0x30005. PciCard::write splits the host's word the same way before it calls this.
bool Mailbox::special_output(uint32_t selector, uint32_t value) {
  if (faults_.check(kCardSpecialOutput) != Fault::None || !controller_) return false;
  log_.add(Access::Write, kCardSpecialOutput, selector << 16 | value, 4);
  controller_->special_output(selector, value);
  return true;
}

PciCard::PciCard(uint32_t index) : index_(index) {
  regs_.poke(kCardId, kCardIdentity);
  regs_.poke(kCardStatus, kStatusIdle);
  regs_.poke(kCardLastGroup, 0xFFFFFFFFu);
  regs_.poke(kCardRingIndex, 0);
  // A write handler takes the place of the plain store, so an empty one makes the register
  // read-only to the host. poke still changes it from inside.
  regs_.on_write(kCardId, [](uint32_t, uint32_t) {});
  regs_.on_write(kCardLastGroup, [](uint32_t, uint32_t) {});
  // Writing 1s clears, and only in the low byte: 0x04 clears bit 2 and leaves the rest, and bits
  // from 8 up survive a write of 0xFFFFFFFF.
  regs_.on_write(kCardStatus, [this](uint32_t a, uint32_t v) {
    regs_.poke(a, regs_.peek(a) & ~(v & 0xFFu));
  });
  // Restarts filling at the given descriptor and forgets a half-filled one. Protection stays, so a
  // full ring must still be handed back through kCardWpCommand or described anew.
  regs_.on_write(kCardRingIndex, [this](uint32_t a, uint32_t v) {
    regs_.poke(a, v % kMaxDescriptors);
    regs_.poke(kCardLastGroup, 0xFFFFFFFFu);
    fill_offset_ = 0;
    for (Descriptor& d : desc_) d.done = false;
  });
  // Looked up at the time of each access, so the select register must be written before the
  // address, length or flags.
  auto selected = [this]() -> Descriptor& { return desc_[regs_.peek(kCardDescSelect) % kMaxDescriptors]; };
  regs_.on_write(kCardDescAddress, [this, selected](uint32_t a, uint32_t v) {
    regs_.poke(a, v);
    selected().address = v;
  });
  regs_.on_write(kCardDescLength, [this, selected](uint32_t a, uint32_t v) {
    regs_.poke(a, v);
    selected().length = v;
  });
  // New flags also make the descriptor fillable again, as they drop both its done mark and its
  // protection.
  regs_.on_write(kCardDescFlags, [this, selected](uint32_t a, uint32_t v) {
    regs_.poke(a, v);
    Descriptor& d = selected();
    d.flags = v;
    d.done = false;
    d.protected_ = false;
  });
  regs_.on_read(kCardDescAddress, [selected](uint32_t, uint32_t) { return selected().address; });
  regs_.on_read(kCardDescLength, [selected](uint32_t, uint32_t) { return selected().length; });
  regs_.on_read(kCardDescFlags, [selected](uint32_t, uint32_t) {
    const Descriptor& d = selected();
    return d.flags | (d.done ? kDescDone : 0u);
  });
  // First and count must already be written, because the command acts at once. The range wraps at
  // the end of the table; first 0, count 2, command 0 releases descriptors 0 and 1.
  regs_.on_write(kCardWpCommand, [this](uint32_t a, uint32_t v) {
    regs_.poke(a, v);
    uint32_t first = regs_.peek(kCardWpFirst), count = regs_.peek(kCardWpCount);
    for (uint32_t i = 0; i < count && i < kMaxDescriptors; ++i) {
      Descriptor& d = desc_[(first + i) % kMaxDescriptors];
      d.protected_ = v != 0;
      if (!v) d.done = false;  // handed back: free to be filled again
    }
  });
}

void PciCard::write(uint32_t reg, uint32_t value, uint32_t width) {
  if (reg < kCardInterfaceControl) {
    regs_.log().add(Access::Write, reg, value & width_mask(width), width);
    if (!mailbox_.write(reg, value, width)) raise(kStatusLinkError);
    return;
  }
  if (reg == kCardSpecialOutput) {
    regs_.log().add(Access::Write, reg, value, width);
    if (!mailbox_.special_output(value >> 16, value & 0xFFFFu)) raise(kStatusLinkError);
    return;
  }
  regs_.write(reg, value, width);
}

uint32_t PciCard::read(uint32_t reg, uint32_t width) {
  if (reg < kCardInterfaceControl) {
    uint32_t value = 0;
    if (!mailbox_.read(reg, width, &value)) {
      raise(kStatusLinkError);
      // A dead link reads as all ones in the width asked for, 0xFFFF for two bytes.
      value = width_mask(width);
    }
    regs_.log().add(Access::Read, reg, value, width);
    return value;
  }
  return regs_.read(reg, width);
}

void PciCard::raise(uint32_t flags) { regs_.poke(kCardStatus, regs_.peek(kCardStatus) | flags); }

// Spreads the bytes over the ring and returns how many groups they finished. A descriptor left
// half full is continued by the next call through fill_offset_.
int PciCard::deliver(const uint8_t* data, uint32_t bytes, Memory* memory) {
  uint32_t control = regs_.peek(kCardDmaControl);
  if (!(control & 1)) return 0;
  const bool overwrite = (control & 2) != 0;
  int groups = 0;
  uint32_t ring = regs_.peek(kCardRingIndex) % kMaxDescriptors;
  while (bytes > 0) {
    Descriptor& d = desc_[ring];
    if (d.length == 0) break;  // no ring described
    // Protection is looked at only when a descriptor is begun; one already started is filled to
    // its end.
    if (fill_offset_ == 0) {
      if (d.protected_ && !overwrite) {
        raise(kStatusOverrun);
        overrun = true;
        ++counter_b;
        break;  // the rest of the data is lost
      }
      d.done = false;
    }
    uint32_t n = std::min(bytes, d.length - fill_offset_);
    // Bytes for an address outside known memory are dropped but still counted, so the ring moves
    // on as usual.
    if (uint8_t* host = memory ? memory->host(d.address + fill_offset_, n) : nullptr) memcpy(host, data, n);
    data += n;
    bytes -= n;
    fill_offset_ += n;
    if (fill_offset_ < d.length) break;
    fill_offset_ = 0;
    d.done = true;
    if (!overwrite) d.protected_ = true;
    // The group number is the count of group ends before this descriptor. With flags 0, 6, 0, 134,
    // finishing descriptor 3 finds one earlier end, at 1, and reports group 1.
    if (d.flags & kDescLastOfGroup) {
      uint32_t group = 0;
      for (uint32_t i = 0; i < ring; ++i)
        if (desc_[i].flags & kDescLastOfGroup) ++group;
      regs_.poke(kCardLastGroup, group);
      ++groups_done;
      ++groups_pending;
      ++groups_total;
      ++groups;
      raise(kStatusNewFrame);
      if (interrupt_armed && regs_.peek(kCardIrqEnable) != 0) {
        ++interrupts;
        ++counter_a;
      }
    }
    ring = (d.flags & kDescLastOfRing) ? 0 : (ring + 1) % kMaxDescriptors;
    regs_.poke(kCardRingIndex, ring);
  }
  return groups;
}

}  // namespace sim
