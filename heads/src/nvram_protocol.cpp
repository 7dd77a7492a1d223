// Byte-level protocols of the camera heads' serial flash (see nvram_protocol.h).
#include "heads/nvram_protocol.h"

#include <atomic>

#include "platform/os.h"

namespace {

constexpr uint32_t kShift = 0x8000;
constexpr uint32_t kCmdRead = 0x03, kCmdProgram = 0x02, kCmdWriteEnable = 0x06, kCmdWriteDisable = 0x04,
                   kCmdStatus = 0x05, kCmdSectorErase = 0xD8, kCmdBulkErase = 0xC7;

std::atomic<int32_t> g_poll_count{10000};

void set_error(int32_t* cell, int32_t code) {
  if (cell != nullptr) *cell = code;
}

void stamp(const Nvram_bus& bus, int which) { Nvram_stamp(bus.stamps, which); }

void put(const Nvram_bus& bus, uint32_t reg, uint32_t value) { bus.write(bus.context, reg, value); }

enum class Wait { Ready, RanOut, ReadFailed };

Wait ready_wait(const Nvram_bus& bus) {
  for (int32_t left = kNvramReadyReads + 1; --left > 0;) {
    const int32_t v = bus.read(bus.context, kNvramCommandRegister);
    if (v == -1) return Wait::ReadFailed;
    if (v & 0x8000) return Wait::Ready;
  }
  return Wait::RanOut;
}

bool ready(const Nvram_bus& bus) { return ready_wait(bus) == Wait::Ready; }

// Polls the flash's status byte until its busy bit clears. Both loops are
// bounded; the command is always closed.
bool status_wait(const Nvram_bus& bus) {
  for (int32_t poll = 0; poll < kNvramStatusPolls; ++poll) {
    put(bus, kNvramCommandRegister, kShift | kCmdStatus);
    if (!ready(bus)) break;
    put(bus, kNvramCommandRegister, kShift);
    int32_t v = 0;
    int32_t reads = 0;
    do {
      v = bus.read(bus.context, kNvramCommandRegister);
    } while (v != -1 && (v & 0x8000) && ++reads < kNvramByteReads);
    put(bus, kNvramCommandRegister, 0);
    if (v == -1 || (v & 0x8000)) return false;
    if ((v & 1) == 0) return true;
  }
  put(bus, kNvramCommandRegister, 0);
  return false;
}

bool page_address(int32_t page, uint32_t* address) {
  if (page >= 0 && page <= 7) {
    *address = static_cast<uint32_t>(page) << 16;
    return true;
  }
  if (page >= 0 && static_cast<uint32_t>(page) < kNvramBytes && (page & 0xFFFF) == 0) {
    *address = static_cast<uint32_t>(page);
    return true;
  }
  return false;
}

bool inside_one_page(uint32_t address, int32_t count) {
  return address < kNvramBytes && count >= 0 && (address & 0xFFFF) + static_cast<uint32_t>(count) <= kNvramFlashPageBytes;
}

bool block_wait_clear(const Nvram_bus& bus, uint32_t bits) {
  const int32_t polls = g_poll_count.load() + 1;
  for (int32_t i = 0; i < polls; ++i) {
    const int32_t v = bus.read(bus.context, kNvramBlockStatus);
    if (v == -1) return false;
    if ((static_cast<uint32_t>(v) & bits) == 0) return true;
  }
  return false;
}

// Bursts of at most 256 bytes from the word address of a byte address,
// each moving on by the words moved; the access is stamped around them.
template <typename Burst>
int32_t run_bursts(const Nvram_bus& bus, uint32_t address, int32_t count, Burst burst) {
  stamp(bus, 0);
  uint32_t word = (address & 0xFFFF) >> 1;
  for (int32_t done = 0; done < count;) {
    const int32_t n = burst(word, done);
    if (n <= 0) {
      stamp(bus, 1);
      return 0;
    }
    done += n;
    word += static_cast<uint32_t>((n + 1) >> 1);
  }
  stamp(bus, 1);
  return 1;
}

// The block method works on words of one page.
bool block_transfer_fits(uint32_t address, int32_t count, const void* bytes, int32_t* error) {
  if (inside_one_page(address, count) && (address & 1) == 0 && (count == 0 || bytes != nullptr)) return true;
  set_error(error, kNvramErrPage);
  return false;
}

}  // namespace

void Nvram_stamp(int32_t* stamps, int which) {
  if (stamps == nullptr) return;
  const uint32_t t = os::tick_count();
  stamps[which * 3] = static_cast<int32_t>(t / 1000);
  stamps[which * 3 + 1] = static_cast<int32_t>(t % 1000);
  stamps[which * 3 + 2] = 0;
}

int32_t Nvram_elapsed_ms(const int32_t* stamps) {
  if (stamps == nullptr) return 0;
  return (stamps[3] - stamps[0]) * 1000 + (stamps[4] - stamps[1]);
}

int32_t Wait_nvram_ready(const Nvram_bus& bus, int32_t mode, int32_t* error) {
  const bool ok = mode == 2 ? status_wait(bus) : ready(bus);
  set_error(error, ok ? 0 : kNvramErrReady);
  return ok ? 1 : 0;
}

int32_t Send_nvram_address(const Nvram_bus& bus, uint32_t address, int32_t mode, int32_t* error) {
  bool ok = true;
  put(bus, kNvramCommandRegister, kShift | ((address >> 16) & 0xFF));
  ok = ready(bus) && ok;
  put(bus, kNvramCommandRegister, kShift | ((address >> 8) & 0xFF));
  ok = ready(bus) && ok;
  put(bus, kNvramCommandRegister, kShift | (address & 0xFF));
  ok = Wait_nvram_ready(bus, mode, nullptr) && ok;
  set_error(error, ok ? 0 : kNvramErrReady);
  return ok ? 1 : 0;
}

int32_t Program_nvram_page(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                           int32_t* error) {
  set_error(error, 0);
  const int32_t room = static_cast<int32_t>(kNvramProgramPageBytes - (address & 0xFF));
  const int32_t n = count < room ? count : room;
  if (n <= 0 || data == nullptr) return 0;
  auto fail = [&]() {
    put(bus, kNvramCommandRegister, 0);
    set_error(error, kNvramErrReady);
    return 0;
  };
  put(bus, kNvramCommandRegister, kShift | kCmdWriteEnable);
  if (!ready(bus)) return fail();
  put(bus, kNvramCommandRegister, 0);
  put(bus, kNvramCommandRegister, kShift | kCmdProgram);
  if (!ready(bus)) return fail();
  if (!Send_nvram_address(bus, address, 1, nullptr)) return fail();
  for (int32_t i = 0; i < n; ++i) {
    put(bus, kNvramCommandRegister, kShift | data[i]);
    if (!ready(bus)) return fail();
  }
  put(bus, kNvramCommandRegister, 0);
  if (!status_wait(bus)) {
    set_error(error, kNvramErrReady);
    return 0;
  }
  return n;
}

int32_t Nvram_command_read(const Nvram_bus& bus, uint32_t address, uint8_t* buffer, int32_t count,
                           int32_t* error) {
  set_error(error, 0);
  if (count < 0 || (count > 0 && buffer == nullptr)) return 0;
  stamp(bus, 0);
  put(bus, kNvramCommandRegister, 0);
  put(bus, kNvramCommandRegister, kShift | kCmdRead);
  int32_t code = 0;
  const Wait w = ready_wait(bus);
  if (w != Wait::Ready) code = kNvramErrReady;
  // A failed register read is never taken for "ready": it ends the read.
  if (w == Wait::ReadFailed || !Send_nvram_address(bus, address, 1, nullptr)) code = kNvramErrReady;
  if (w == Wait::ReadFailed) {
    put(bus, kNvramCommandRegister, 0);
    set_error(error, kNvramErrReady);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    put(bus, kNvramCommandRegister, kShift);
    int32_t v = 0;
    bool got = false;
    for (int32_t r = 0; r < kNvramByteReads; ++r) {
      v = bus.read(bus.context, kNvramCommandRegister);
      if (v == -1) break;
      if (v & 0x8000) {
        got = true;
        break;
      }
    }
    if (!got) {
      put(bus, kNvramCommandRegister, 0);
      stamp(bus, 1);
      set_error(error, kNvramErrNoData);
      return 0;
    }
    buffer[i] = static_cast<uint8_t>(v);
  }
  put(bus, kNvramCommandRegister, 0);
  stamp(bus, 1);
  set_error(error, code);
  return 1;
}

int32_t Nvram_command_erase(const Nvram_bus& bus, int32_t page, int32_t* error) {
  set_error(error, 0);
  uint32_t address = 0;
  const bool bulk = page == -1;
  if (!bulk && !page_address(page, &address)) {
    set_error(error, kNvramErrPage);
    return 0;
  }
  auto fail = [&]() {
    put(bus, kNvramCommandRegister, 0);
    stamp(bus, 1);
    set_error(error, kNvramErrReady);
    return 0;
  };
  stamp(bus, 0);
  put(bus, kNvramCommandRegister, 0);
  put(bus, kNvramCommandRegister, kShift | kCmdWriteEnable);
  if (!ready(bus)) return fail();
  put(bus, kNvramCommandRegister, 0);
  if (bulk) {
    put(bus, kNvramCommandRegister, kShift | kCmdBulkErase);
    if (!ready(bus)) return fail();
    put(bus, kNvramCommandRegister, 0);
    stamp(bus, 1);
    return 1;
  }
  put(bus, kNvramCommandRegister, kShift | kCmdSectorErase);
  if (!ready(bus)) return fail();
  if (!Send_nvram_address(bus, address, 1, nullptr)) return fail();
  put(bus, kNvramCommandRegister, 0);
  if (!status_wait(bus)) return fail();
  stamp(bus, 1);
  return 1;
}

int32_t Nvram_command_write(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                            int32_t* error) {
  set_error(error, 0);
  // Every write rewrites its page from scratch, so a write that runs past
  // the page's end would land on the next page unerased and break the table
  // there: refused before anything is erased.
  if (!inside_one_page(address, count) || (count > 0 && data == nullptr)) {
    set_error(error, kNvramErrPage);
    return 0;
  }
  if (!Nvram_command_erase(bus, static_cast<int32_t>(address & 0xF0000), error)) {
    set_error(error, kNvramErrReady);
    return 0;
  }
  stamp(bus, 0);
  int32_t done = 0;
  while (done < count) {
    int32_t code = 0;
    const int32_t n = Program_nvram_page(bus, address + static_cast<uint32_t>(done), data + done, count - done, &code);
    if (n <= 0 || code != 0) {
      stamp(bus, 1);
      set_error(error, kNvramErrReady);
      return 0;
    }
    done += n;
  }
  put(bus, kNvramCommandRegister, kShift | kCmdWriteDisable);
  const bool disabled = ready(bus);
  put(bus, kNvramCommandRegister, 0);
  stamp(bus, 1);
  set_error(error, disabled ? 0 : kNvramErrReady);
  return 1;
}

int32_t Set_nvram_poll_count(int32_t count) {
  if (count > 0) g_poll_count.store(count);
  return g_poll_count.load();
}

int32_t Nvram_block_erase(const Nvram_bus& bus, int32_t page, int32_t flag, int32_t* error) {
  set_error(error, 0);
  if (page < 0 || page >= 8) {
    set_error(error, kNvramErrPage);
    return 0;
  }
  stamp(bus, 0);
  put(bus, kNvramBlockPage, static_cast<uint32_t>(page));
  put(bus, kNvramBlockAddress, 0);
  put(bus, kNvramBlockStatus, flag == 1 ? 0x6000 : 0x4000);
  const bool clear = block_wait_clear(bus, 0x4000);
  stamp(bus, 1);
  if (!clear) {
    set_error(error, kNvramErrEraseBusy);
    return 0;
  }
  return 1;
}

int32_t Write_nvram_burst(const Nvram_bus& bus, uint32_t word_address, const uint8_t* data, int32_t count,
                          int32_t* error) {
  set_error(error, 0);
  const int32_t n = count < 256 ? count : 256;
  if (n <= 0 || data == nullptr) return 0;
  const int32_t words = (n + 1) >> 1;
  put(bus, kNvramBlockAddress, word_address & 0xFFFF);
  for (int32_t k = 0; k < words; ++k) {
    // An odd last byte goes alone in bits 0-7; bits 8-15 stay all ones so
    // that the byte after it in the flash keeps its value.
    uint32_t w = data[2 * k] | 0xFF00u;
    if (2 * k + 1 < n) w = data[2 * k] | (static_cast<uint32_t>(data[2 * k + 1]) << 8);
    put(bus, kNvramBlockData, w);
  }
  put(bus, kNvramBlockStatus, 0x8000 | static_cast<uint32_t>(words));
  if (!block_wait_clear(bus, 0x8000)) {
    set_error(error, kNvramErrWriteBusy);
    return 0;
  }
  return n;
}

int32_t Read_nvram_burst(const Nvram_bus& bus, uint32_t word_address, uint8_t* buffer, int32_t count,
                         int32_t* error) {
  set_error(error, 0);
  const int32_t n = count < 256 ? count : 256;
  if (n <= 0 || buffer == nullptr) return 0;
  const int32_t words = (n + 1) >> 1;
  put(bus, kNvramBlockAddress, word_address & 0xFFFF);
  put(bus, kNvramBlockStatus, static_cast<uint32_t>(words));
  const int32_t polls = g_poll_count.load() + 1;
  bool ready_bit = false;
  for (int32_t i = 0; i < polls && !ready_bit; ++i) {
    const int32_t v = bus.read(bus.context, kNvramBlockStatus);
    if (v == -1) break;
    ready_bit = (v & 0x1000) != 0;
  }
  if (!ready_bit) {
    set_error(error, kNvramErrNoData);
    return 0;
  }
  for (int32_t k = 0; k < words; ++k) {
    const int32_t v = bus.read(bus.context, kNvramBlockData);
    if (v == -1) {
      set_error(error, kNvramErrNoData);
      return 0;
    }
    buffer[2 * k] = static_cast<uint8_t>(v);
    if (2 * k + 1 < n) buffer[2 * k + 1] = static_cast<uint8_t>(v >> 8);
  }
  return n;
}

int32_t Nvram_block_write(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                          int32_t* error) {
  set_error(error, 0);
  if (!block_transfer_fits(address, count, data, error)) return 0;
  if (!Nvram_block_erase(bus, static_cast<int32_t>((address >> 16) & 0xFF), 1, error)) return 0;
  return run_bursts(bus, address, count, [&](uint32_t word, int32_t done) {
    return Write_nvram_burst(bus, word, data + done, count - done, error);
  });
}

int32_t Nvram_block_read(const Nvram_bus& bus, uint32_t address, uint8_t* buffer, int32_t count,
                         bool skip_busy_check, int32_t* error) {
  set_error(error, 0);
  if (!block_transfer_fits(address, count, buffer, error)) return 0;
  if (!skip_busy_check && !block_wait_clear(bus, 0xF000)) {
    set_error(error, kNvramErrBusy);
    return 0;
  }
  put(bus, kNvramBlockPage, (address >> 16) & 0xFF);
  return run_bursts(bus, address, count, [&](uint32_t word, int32_t done) {
    return Read_nvram_burst(bus, word, buffer + done, count - done, error);
  });
}
