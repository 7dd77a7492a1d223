// The Yarvane timing-generator board: its 8192-byte memory behind the
// address/data register pair, the NVRAM tables kept there, the items of
// table 371 and the EM constants read from it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "diag/report_files.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "yarvane/yarvane.h"

namespace {

using O = Controller_object;

// Subtracting count from the size, rather than adding it to the address, keeps the test free of
// overflow. With 8192 bytes, address 8190 takes a count of 2 (8190 <= 8190) but not 3 (8190 <=
// 8189). A count above 8192 makes the right side negative, so no address passes, while a count of
// 0 passes even at 8192.
bool Valid_range(int32_t address, int32_t count) {
  return address >= 0 && count >= 0 && address <= kTgMemoryBytes - count;
}

// Waits while the busy bit shows; false when all reads showed it.
bool Wait_not_busy(uint32_t bit, Physical_port* port, int32_t* last) {
  // The wait is bounded by a number of reads, not by time, so its length depends on how long a
  // register read takes.
  for (int32_t i = 0; i < kTgPollReads; ++i) {
    *last = Read_camera_register(kRegTgData, 0, port);
    if ((*last & static_cast<int32_t>(bit)) == 0) return true;
  }
  return false;
}

// The write and fill loop: one byte value or the data bytes.
int32_t Write_bytes(O* o, int32_t address, const uint8_t* data, int32_t count, uint8_t fill) {
  // A null data pointer selects the fill value, which is how the fill and the write share this
  // loop. A count of 0 passes the range test and returns 1 without touching the address or data
  // register.
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr || !Valid_range(address, count)) return 0;
  Physical_port* port = Head_port(o);
  const bool enable = x->tg_write_enable != 0;
  // Bracketing the whole block, rather than each byte, costs one pair of control register updates
  // however long the block is.
  if (enable) Set_tg_write_enable_Yarvane(o, 1);
  int32_t result = 1;
  for (int32_t i = 0; i < count && result != 0; ++i) {
    // Each byte gets its own address write; the loop does not count on the board advancing the
    // address by itself.
    Write_camera_register(kRegTgAddress, static_cast<uint32_t>(address + i), port);
    result = Write_camera_register(kRegTgData, data != nullptr ? data[i] : fill, port);
    int32_t last = 0;
    // A byte that stays busy for all the polls turns the result to 0 and ends the loop. Bytes
    // written before it stay in the board memory, so a failed call can leave a partly written
    // block.
    if (result != 0 && x->tg_write_poll != 0 && !Wait_not_busy(kTgWriteBusy, port, &last)) result = 0;
  }
  // Failures inside the loop end it through its condition instead of returning, so this line runs
  // on those paths too and the lock is requested again.
  if (enable) Set_tg_write_enable_Yarvane(o, 0);
  return result;
}

// Items go through the object's NVRAM slot with a table number and an offset, not a board address.
// The bytes are copied as the host holds them, so item layout follows the host's byte order.
int32_t Write_item(O* o, int32_t offset, const void* data, int32_t n) {
  return call_slot<int32_t>(o, kWrite_nvram, kTgTableDefaults, offset, data, n);
}
int32_t Read_item(O* o, int32_t offset, void* data, int32_t n) {
  return call_slot<int32_t>(o, kRead_nvram, kTgTableDefaults, offset, data, n);
}

// The fixed EM constants of a missing or invalid block.
void Set_em_fallback(Yarvane_ext_record* x, Yarvane_csc_record* c) {
  x->em_gain_law = 1;
  x->em_magnitude[0] = kEmDefaultMagnitude;
  x->em_offset[0] = kEmDefaultOffset;
  c->split_ratio = kEmDefaultSplitRatio;
}

}  // namespace

// ---- Tables ---------------------------------------------------------------------------

int32_t Transfer_tg_table_Yarvane(O* o, int32_t, int32_t address, void* data, int32_t count, bool write) {
  // The unnamed table argument is ignored: the address alone says where the transfer goes.
  return write ? Write_tg_memory_Yarvane(o, address, data, count) : Read_tg_memory_Yarvane(o, address, data, count);
}

int32_t Write_nvram_table_Yarvane(O* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  return Write_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Read_nvram_table_Yarvane(O* o, int32_t table, int32_t offset, void* data, int32_t n) {
  return Read_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Erase_nvram_table_Yarvane(O* o, int32_t table) {
  return Erase_nvram_table_by_type(o, table);
}

// ---- Board memory ------------------------------------------------------------------------

int32_t Write_tg_memory_Yarvane(O* o, int32_t address, const void* data, int32_t count) {
  // Write_bytes takes null as a request to fill, so without this test a missing buffer would
  // overwrite the range with zeros.
  if (data == nullptr) return 0;
  return Write_bytes(o, address, static_cast<const uint8_t*>(data), count, 0);
}

int32_t Fill_tg_memory_Yarvane(O* o, int32_t address, int32_t count, uint8_t value) {
  return Write_bytes(o, address, nullptr, count, value);
}

int32_t Read_tg_memory_Yarvane(O* o, int32_t address, void* buffer, int32_t count) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr || buffer == nullptr || !Valid_range(address, count)) return 0;
  Physical_port* port = Head_port(o);
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t result = 1;
  // Bytes land in the buffer as they arrive. When an address write fails the loop stops with 0,
  // and the rest of the buffer keeps its former content.
  for (int32_t i = 0; i < count; ++i) {
    result = Write_camera_register(kRegTgAddress, static_cast<uint32_t>(address + i), port);
    if (result == 0) break;
    int32_t last = Read_camera_register(kRegTgData, 0, port);
    if (x->tg_read_poll != 0 && (last & static_cast<int32_t>(kTgReadBusy)) != 0) {
      // 511 more reads: 512 in all.
      bool clear = false;
      for (int32_t k = 1; k < kTgPollReads && !clear; ++k) {
        last = Read_camera_register(kRegTgData, 0, port);
        clear = (last & static_cast<int32_t>(kTgReadBusy)) == 0;
      }
      // A byte still busy after the last poll is delivered as 0xFF and the loop goes on. The
      // return value reports the address writes only, so it does not tell such a byte from a
      // stored 0xFF.
      if (!clear) last = 0xFF;
    }
    out[i] = static_cast<uint8_t>(last & 0xFF);
  }
  return result;
}

int32_t Set_tg_write_enable_Yarvane(O* o, int32_t flag) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  // Boards below this revision have no lock bit to change, so the request counts as done without a
  // register access.
  if (x->tg_board_revision < kTgRevisionWithLock) return 1;
  const int32_t v = Read_camera_register(kRegTgControl, 0, Head_port(o));
  // A failed read gives nothing to write back.
  if (v < 0) return 0;
  // The bit is a lock, so enabling writes clears it and disabling sets it. The other control bits
  // are carried over from the word just read, since the same register also serves other functions.
  const uint32_t word = flag != 0 ? (static_cast<uint32_t>(v) & ~kTgWriteLock) : (static_cast<uint32_t>(v) | kTgWriteLock);
  return Write_camera_register(kRegTgControl, word, Head_port(o));
}

int32_t Clear_tg_table_Yarvane(O* o, int32_t table) {
  // Table 0 stands for the whole memory here and needs no address lookup.
  if (table == 0) return Fill_tg_memory_Yarvane(o, 0, kTgMemoryBytes, 0);
  int32_t address = 0;
  if (table < 371 || table > 376 || Map_nvram_table_id_Yarvane(table, &address) == 0) return 0;
  return Fill_tg_memory_Yarvane(o, address, table == kTgTableDefaults ? 4096 : 1024, 0);
}

// ---- Items of table 371 ---------------------------------------------------------------------

int32_t Write_tg_word_Yarvane(O* o, int32_t offset, uint16_t value) { return Write_item(o, offset, &value, 2); }

int32_t Read_tg_word_Yarvane(O* o, int32_t offset, uint16_t* value) {
  // Reading into a local keeps the caller's variable unchanged when the read fails. A null pointer
  // is accepted and merely drops the value.
  uint16_t v = 0;
  const int32_t r = Read_item(o, offset, &v, 2);
  if (r != 0 && value != nullptr) *value = v;
  return r;
}

int32_t Write_tg_qword_Yarvane(O* o, int32_t offset, double value) { return Write_item(o, offset, &value, 8); }

int32_t Read_tg_qword_Yarvane(O* o, int32_t offset, double* value) {
  double v = 0.0;
  const int32_t r = Read_item(o, offset, &v, 8);
  if (r != 0 && value != nullptr) *value = v;
  return r;
}

int32_t Write_tg_gpm_marker_Yarvane(O* o, uint16_t value) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  // Just the hold marker and 0 change the flag and rewrite the board control word; another value
  // is stored in the table and leaves both alone. The returned result is that of the table write.
  if (x != nullptr && (value == kGpmMarkerHold || value == 0)) {
    x->gpm_marker_set = value == kGpmMarkerHold ? 1 : 0;
    Write_gpm_board_ctrl_Yarvane(o);
  }
  return Write_tg_word_Yarvane(o, kTgItemGpmMarker, value);
}

int32_t Write_tg_diag_word_Yarvane(O* o, uint16_t value) { return Write_tg_word_Yarvane(o, kTgItemDiagWord, value); }
int32_t Write_tg_flags_Yarvane(O* o, uint16_t value) { return Write_tg_word_Yarvane(o, kTgItemFlags, value); }
int32_t Read_tg_flags_Yarvane(O* o, uint16_t* value) { return Read_tg_word_Yarvane(o, kTgItemFlags, value); }
int32_t Write_tg_marker_word_Yarvane(O* o, uint16_t value) { return Write_tg_word_Yarvane(o, kTgItemMarker, value); }
int32_t Write_tg_scan_time_Yarvane(O* o, double value) { return Write_tg_qword_Yarvane(o, kTgItemScanTime, value); }
int32_t Read_tg_state_word_Yarvane(O* o, uint16_t* value) { return Read_tg_word_Yarvane(o, kTgItemState, value); }

int32_t Write_tg_dif_flag_Yarvane(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  uint16_t state = 0;
  if (Read_tg_state_word_Yarvane(o, &state) == 0) state = 0;
  // Only the one bit follows dif_from_file; the other bits of the word just read go back as they
  // were.
  state = x->dif_from_file != 0 ? static_cast<uint16_t>(state | kTgStateDifFromFile)
                                : static_cast<uint16_t>(state & ~kTgStateDifFromFile);
  return Write_tg_word_Yarvane(o, kTgItemState, state);
}

int32_t Write_tg_poll_flags_Yarvane(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  // Bit 0 is the write poll and bit 1 the read poll, so both switched on store 3.
  const uint16_t flags = static_cast<uint16_t>((x->tg_write_poll != 0 ? 1 : 0) | (x->tg_read_poll != 0 ? 2 : 0));
  return Write_tg_word_Yarvane(o, kTgItemPollFlags, flags);
}

int32_t Read_dif_delay_width_Yarvane(O* o, double* delay, double* width) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  // The file holds two raw 8-byte doubles, delay first and width second, and replaces the table
  // items completely: a missing file fails the call instead of falling back to them. In both
  // branches the delay is handed over before the width is read, so after a 0 the delay may already
  // have changed.
  if (x->dif_from_file != 0) {
    FILE* f = Open_app_file("YARVANE_DIF.bin", "rb");
    if (f == nullptr) return 0;
    double d = 0.0, w = 0.0;
    int32_t result = 0;
    if (std::fread(&d, 8, 1, f) == 1) {
      if (delay != nullptr) *delay = d;
      if (std::fread(&w, 8, 1, f) == 1) {
        if (width != nullptr) *width = w;
        result = 1;
      }
    }
    std::fclose(f);
    return result;
  }
  double d = 0.0, w = 0.0;
  if (Read_tg_qword_Yarvane(o, kTgItemDifDelay, &d) == 0) return 0;
  if (delay != nullptr) *delay = d;
  if (Read_tg_qword_Yarvane(o, kTgItemDifWidth, &w) == 0) return 0;
  if (width != nullptr) *width = w;
  return 1;
}

int32_t Load_em_constants_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (x == nullptr || c == nullptr) return 0;
  // Law and count start at 1 because older blocks lack them: version 1 has neither, version 2 adds
  // the law, version 3 the count and further points.
  uint16_t version = 0, law = 1, count = 1;
  double magnitude = 0.0, offset = 0.0, split = 0.0;
  bool ok = Read_tg_word_Yarvane(o, kTgItemEmVersion, &version) != 0 && version >= 1 && version <= 3;
  ok = ok && Read_tg_qword_Yarvane(o, kTgItemEmMagnitude, &magnitude) != 0;
  ok = ok && Read_tg_qword_Yarvane(o, kTgItemEmOffset, &offset) != 0;
  ok = ok && Read_tg_qword_Yarvane(o, kTgItemSplitRatio, &split) != 0;
  if (ok && version >= 2) ok = Read_tg_word_Yarvane(o, kTgItemEmLaw, &law) != 0;
  if (ok && version >= 3) ok = Read_tg_word_Yarvane(o, kTgItemEmCount, &count) != 0;
  // A bad block is not an error for the caller: the fixed constants are set and the result is 1.
  // Only missing records give 0.
  if (!ok) {
    Set_em_fallback(x, c);
    return 1;
  }
  x->em_constants_version = static_cast<int16_t>(version);
  x->em_gain_law = static_cast<int16_t>(law);
  // A ratio outside (0, 1) would split the gain wrongly: the default then.
  c->split_ratio = std::isfinite(split) && split > 0.0 && split < 1.0 ? split : kEmDefaultSplitRatio;
  x->em_magnitude[0] = magnitude;
  x->em_offset[0] = offset;
  if (version == 3) {
    // The record holds four points; a larger count reads no more.
    const int32_t points = count > kEmPoints ? kEmPoints : static_cast<int32_t>(count);
    // Point 0 came from the two single items, so a count of 4 reads three pairs, at byte offsets
    // 0, 16 and 32 from kTgItemEmPoints, into entries 1 to 3. A count of 0 or 1 reads none. A pair
    // is stored only when both halves were read, and the first failure ends the loop with the
    // earlier pairs kept.
    for (int32_t i = 0; i + 1 < points; ++i) {
      double m = 0.0, f = 0.0;
      if (Read_tg_qword_Yarvane(o, kTgItemEmPoints + 16 * i, &m) == 0 ||
          Read_tg_qword_Yarvane(o, kTgItemEmPoints + 8 + 16 * i, &f) == 0)
        break;
      x->em_magnitude[i + 1] = m;
      x->em_offset[i + 1] = f;
    }
  }
  return 1;
}
