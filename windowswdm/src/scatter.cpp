// The scatter list in the common buffer: start, append, frame split, copy,
// and the page locks of the acquisition's buffers.
#include <cstring>

#include "control_codes.h"
#include "kvwdm2k.h"

namespace kvwdm2k {
namespace {

uint32_t get32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

void give_list_to_card(Device_extension* ext) { write_range(ext, 2, static_cast<uint32_t>(ext->common_bus)); }

// Locks the request's buffer for as long as the acquisition runs: the
// request's own lock ends when it completes, the card's writes do not.
kn::Mdl* lock_for_acquisition(kn::Mdl* request_mdl) {
  kn::Mdl* own = kn::allocate_mdl(kn::mdl_virtual_address(request_mdl), kn::mdl_byte_count(request_mdl));
  if (!own) return nullptr;
  if (!kn::succeeded(kn::probe_and_lock_pages(own, kn::kUserMode, kn::kIoWriteAccess))) {
    kn::free_mdl(own);
    return nullptr;
  }
  return own;
}

void unlock_all(kn::Mdl* chain) {
  while (chain) {
    kn::Mdl* next = chain->next;
    kn::unlock_pages(chain);
    kn::free_mdl(chain);
    chain = next;
  }
}

bool valid_buffer(kn::Mdl* mdl) {
  uint32_t n = kn::mdl_byte_count(mdl);
  return n > 0 && n <= kMaxBufferBytes;
}

}  // namespace

void release_acquisition(Device_extension* ext) {
  if (!ext->acquisition_locks) return;
  if (ext->common_buffer) {
    ext->common_buffer[0] = Scatter_entry{kMarkEnd, 0};
    ext->entry_count = 0;
    give_list_to_card(ext);
  }
  unlock_all(ext->acquisition_locks);
  ext->acquisition_locks = nullptr;
}

uint32_t Append_buffer_pages(Device_extension* ext, kn::Mdl* mdl, uint32_t index) {
  auto* va = static_cast<uint8_t*>(kn::mdl_virtual_address(mdl));
  uint32_t remaining = kn::mdl_byte_count(mdl);
  while (remaining > 0 && index < kMaxStartEntries) {
    uint32_t run = remaining;
    uint32_t bus = static_cast<uint32_t>(kn::map_transfer(ext->adapter, mdl, nullptr, va, &run, false));
    if (run == 0) break;
    ext->common_buffer[index] = Scatter_entry{bus, (bus == 0 || run <= 3) ? 0u : run};
    va += run;
    remaining -= run;
    index++;
  }
  ext->common_buffer[index] = Scatter_entry{kMarkEnd, 0};
  return index;
}

kn::Status Start_acquisition(Device_extension* ext, Control_request& r) {
  uint32_t count = get32(r.in);
  if (count == 0 || !ext->adapter || !valid_buffer(r.mdl)) return kn::kUnsuccessful;
  kn::Mdl* own = lock_for_acquisition(r.mdl);
  if (!own) return kn::kUnsuccessful;
  release_acquisition(ext);
  ext->total_bytes = count;
  ext->bytes_done = ext->dma_position = ext->frame_counter = 0;
  ext->frame_size = ext->frames_per_buffer = 0;
  ext->frame_counter1 = ext->frame_counter2 = 0;
  ext->split_mode = 0;
  ext->entry_count = 0;
  ext->printed_frame_count = -1;
  uint32_t n = Append_buffer_pages(ext, own, 0);
  if (n >= kMaxStartEntries) {
    ext->common_buffer[0] = Scatter_entry{kMarkEnd, 0};
    unlock_all(own);
    return kn::kUnsuccessful;
  }
  ext->entry_count = n;
  ext->acquisition_locks = own;
  ext->acquisition_state = kStateRunning;
  ext->card_status = 0;
  ext->mailbox_state = 1;
  give_list_to_card(ext);
  return kn::kSuccess;
}

kn::Status Append_buffer(Device_extension* ext, Control_request& r) {
  if (!ext->adapter || !valid_buffer(r.mdl)) return kn::kUnsuccessful;
  kn::Mdl* own = lock_for_acquisition(r.mdl);
  if (!own) return kn::kUnsuccessful;
  uint32_t at = ext->entry_count;
  uint32_t n = Append_buffer_pages(ext, own, at);
  if (n >= kMaxStartEntries) {
    // The list goes back to what it was: its end entry where it stood.
    ext->common_buffer[at] = Scatter_entry{kMarkEnd, 0};
    unlock_all(own);
    return kn::kUnsuccessful;
  }
  ext->total_bytes += kn::mdl_byte_count(own);
  ext->entry_count = n;
  own->next = ext->acquisition_locks;
  ext->acquisition_locks = own;
  return kn::kSuccess;
}

namespace {

struct Split_walk {
  const Scatter_entry* source;
  uint32_t source_count;
  uint32_t next_source = 0;
  uint32_t address = 0;
  uint32_t left = 0;  // bytes of the current source entry not yet given out
  Scatter_entry* out;
  uint32_t out_count = 0;
  bool full = false;  // the new list had no room for an entry

  bool next_run() {
    while (left == 0) {
      if (next_source >= source_count) return false;
      const Scatter_entry& e = source[next_source++];
      address = e.address;
      left = e.length;
    }
    return true;
  }
  bool room(uint32_t entries) const { return out_count + entries + 1 <= kMaxSplitEntries; }
  bool emit(uint32_t a, uint32_t l) {
    if (!room(1)) {
      full = true;
      return false;
    }
    out[out_count++] = Scatter_entry{a, l};
    return true;
  }
  // Gives out `bytes` of the frame; answers false when the sources or the
  // room ran out. `last` is the length of the part taken from the last entry.
  bool take(uint32_t bytes, uint32_t* last) {
    while (bytes > 0) {
      if (!next_run()) return false;
      uint32_t part = bytes < left ? bytes : left;
      if (!emit(address, part)) return false;
      address += part;
      left -= part;
      bytes -= part;
      *last = part;
    }
    return true;
  }
};

}  // namespace

kn::Status Split_scatter_list(Device_extension* ext, Control_request& r) {
  uint32_t frame = get32(r.in);
  uint32_t total = get32(r.in + 4);
  bool ring_end = r.in[8] != 0;
  uint32_t mode = get32(r.in + 12);
  uint64_t padded = (frame % 4) ? static_cast<uint64_t>(frame) + 2 : frame;
  uint32_t frames = padded ? static_cast<uint32_t>(total / padded) : 0;

  Scatter_entry* source = nullptr;
  Scatter_entry* work = nullptr;
  uint32_t source_count = ext->entry_count;
  if (mode != 0) {
    source = static_cast<Scatter_entry*>(kn::allocate_pool(kn::kNonPagedPool, 8u * (source_count + 1), 0x746C7053u));
    work = static_cast<Scatter_entry*>(kn::allocate_pool(kn::kNonPagedPool, kCommonBufferBytes, 0x6B726F57u));
    if (!source || !work) {
      kn::free_pool(source);
      kn::free_pool(work);
      return kn::kUnsuccessful;
    }
  }
  ext->frame_size = frame;
  ext->frames_per_buffer = frames;
  ext->split_mode = mode;
  ext->split_toggle = (mode == 1 || mode == 3) ? 1 : 0;
  if (mode == 0) return kn::kSuccess;

  memcpy(source, ext->common_buffer, 8u * source_count);
  bool header = mode == 1 || mode == 3;
  bool end_mark = mode == 2 || mode == 3;
  Split_walk w{source, source_count};
  w.out = work;
  for (uint32_t f = 0; f < frames; ++f) {
    uint32_t frame_start = w.out_count;
    uint32_t owed = frame, last = 0;
    bool whole = true;
    if (header) {
      uint32_t head = owed < 4 ? owed : 4;
      whole = w.take(head, &last) && w.emit(kMarkFrame, 0);
      owed -= head;
    }
    whole = whole && w.take(owed, &last);
    if (whole && w.left > 0 && last % 4 != 0) {
      uint32_t skip = w.left < 2 ? w.left : 2;
      w.address += skip;
      w.left -= skip;
    }
    if (whole && end_mark) whole = w.emit(kMarkFrame, 0);
    if (!whole) {
      // Out of room: the frame's entries go; out of sources: what was given stays.
      if (w.full) w.out_count = frame_start;
      break;
    }
  }
  w.out[w.out_count] = Scatter_entry{ring_end ? kMarkRing : kMarkEnd, 0};
  memcpy(ext->common_buffer, work, 8u * (w.out_count + 1));
  ext->entry_count = w.out_count;
  kn::free_pool(source);
  kn::free_pool(work);
  give_list_to_card(ext);
  return kn::kSuccess;
}

kn::Status Copy_scatter_list(Device_extension* ext, Control_request& r) {
  // The list as the card walks it: the entries and the end entry.
  uint32_t entries = ext->entry_count + 1;
  uint32_t fit = r.out_length / 8;
  if (entries > fit) entries = fit;
  if (entries) memcpy(r.out, ext->common_buffer, 8u * entries);
  r.information = 8u * entries;
  return kn::kSuccess;
}

uint32_t entries_before_position(Device_extension* ext, uint32_t position, bool* beyond) {
  *beyond = false;
  uint32_t base = static_cast<uint32_t>(ext->common_bus);
  if (position < base || (position - base) / 8 > ext->entry_count) {
    *beyond = true;
    return 0;
  }
  uint32_t index = (position - base) / 8;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < index; ++i) sum += ext->common_buffer[i].length;
  return static_cast<uint32_t>(sum);
}

}  // namespace kvwdm2k
