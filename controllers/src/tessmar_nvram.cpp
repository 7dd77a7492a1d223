// The Tessmar head's NVRAM: pages 11 and 102 through their register
// windows, the commit handshake after a write, and the head information of
// page 11 (slot 395).
#include <algorithm>
#include <cstring>

#include "controllers/register_controller.h"
#include "controllers/tessmar.h"
#include "core/memory.h"
#include "core/registers.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
namespace head = tessmar_head;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

// Each unanswered poll sleeps this long, so with 65535 polls one handshake step can wait at least
// 131 seconds before it gives up.
constexpr uint32_t kPollMs = 2;
constexpr uint32_t kMaxPolls = 65535;
constexpr int kMaxRetries = 5;

constexpr int32_t kAttrHeadOption = 0x6079, kAttrMode220 = 0xC077, kAttrUpperLimit = 0x60C7,
                  kAttrLowerLimit = 0x60C8, kAttrDefaultSetpoint = 0x2038;
constexpr int32_t kParamHeadOption = 269, kParam220 = 220, kParamLimits = 333;
constexpr int32_t kMaxHeadOption = 4;

// One block of a transfer: a window address and its bytes.
struct Window_part {
  uint32_t address;
  int32_t offset;  // into the caller's data
  int32_t count;
};
// Two parts are enough because page 102 is split over two register windows and page 11 lies in
// one. The handshake register goes with the page, not with the window.
struct Window_map {
  Window_part parts[2];
  int count;
  uint32_t handshake;
};

// The windows a transfer of `length` bytes at `offset` of a page covers;
// false for another page or a block that leaves the page (nothing is touched).
bool Map_transfer(int32_t page, int32_t offset, int32_t length, Window_map* map) {
  // With negative values refused here, the range tests below can subtract length from the page
  // size, which avoids the overflow that offset + length could cause.
  if (offset < 0 || length < 0) return false;
  map->count = 0;
  if (page == static_cast<int32_t>(head::kPage11)) {
    if (offset > head::kPage11Bytes - length) return false;
    map->parts[map->count++] = {head::kPage11Window + static_cast<uint32_t>(offset), 0, length};
    map->handshake = head::kPage11Handshake;
    return true;
  }
  if (page == static_cast<int32_t>(head::kPage102)) {
    if (offset > head::kPage102Bytes - length) return false;
    map->handshake = head::kPage102Handshake;
    int32_t done = 0;
    // A block that crosses the boundary is cut in two. If it starts 10 bytes before the end of
    // window A and is 30 long, the first part takes 10 bytes, and the second takes 20 from the
    // start of window B with data offset 10. A block starting beyond window A skips this branch
    // and goes to B whole.
    if (offset < head::kPage102BytesA) {
      const int32_t first = std::min(length, head::kPage102BytesA - offset);
      map->parts[map->count++] = {head::kPage102WindowA + static_cast<uint32_t>(offset), 0, first};
      done = first;
    }
    if (done < length) {
      const int32_t from = offset + done - head::kPage102BytesA;
      map->parts[map->count++] = {head::kPage102WindowB + static_cast<uint32_t>(from), done, length - done};
    }
    return true;
  }
  return false;
}

// Returns 1 on success and 0 on failure. The parts go in order and the first one that fails ends
// the transfer, so a write reaches the commit only after every part was accepted.
int32_t Transfer(O* o, int32_t page, int32_t offset, uint8_t* data, int32_t length, bool write) {
  Window_map map{};
  if (data == nullptr || o->port == nullptr || !Map_transfer(page, offset, length, &map)) return 0;
  // An empty transfer succeeds without any register traffic or commit, but only after its page and
  // offset passed the check.
  if (length == 0) return 1;
  for (int i = 0; i < map.count; ++i) {
    const Window_part& w = map.parts[i];
    const bool ok = write ? Block_write_Tessmar(o, w.address, data + w.offset, w.count)
                          : Dorvik_Input_Multiple(Port_of(o), w.address, data + w.offset,
                                                  static_cast<uint32_t>(w.count)) != 0;
    if (!ok) return 0;
  }
  return write ? Commit_nvram_Tessmar(o, map.handshake) : 1;
}

// Reads the low 16 bits as a signed number: 65526 (0xFFF6) becomes -10.
int16_t Signed16(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

}  // namespace

// Sends three command words in turn to the handshake register and polls that same register for the
// reply to each one before sending the next.
int32_t Commit_nvram_Tessmar(O* o, uint32_t handshake) {
  static const uint16_t kCommands[3] = {head::kCommitStart, head::kCommitWord1, head::kCommitWord2};
  static const uint16_t kReplies[3] = {head::kCommitAck, head::kCommitAck, head::kCommitDone};
  // The retry count covers the whole handshake and is not cleared when the step goes back to 0.
  int step = 0, retries = 0;
  while (step < 3) {
    if (Write_register(o, static_cast<int32_t>(handshake), kCommands[step]) == 0) return 0;
    bool answered = false;
    for (uint32_t poll = 0; poll < kMaxPolls && !answered; ++poll) {
      const uint32_t v = Read_register_Tessmar(o, handshake, 0xFFFF);
      if (v == kReplies[step]) {
        ++step;
        answered = true;
      } else if (v == head::kCommitRetry) {
        // A retry reply at any step restarts the sequence from the first command. Five restarts
        // are allowed; the sixth such reply fails the commit.
        if (++retries > kMaxRetries) return 0;
        step = 0;
        answered = true;
      } else {
        os::sleep_ms(kPollMs);
      }
    }
    if (!answered) return 0;
  }
  return 1;
}

int32_t Write_nvram_Tessmar(O* o, int32_t page, int32_t offset, uint8_t* data, int32_t length) {
  return Transfer(o, page, offset, data, length, true);
}

int32_t Read_nvram_Tessmar(O* o, int32_t page, int32_t offset, uint8_t* data, int32_t length) {
  return Transfer(o, page, offset, data, length, false);
}

// A null status is allowed, since the code then goes to a local. The page buffer is released on
// each path after its allocation.
int32_t Read_nvram_info_Tessmar(O* o, int32_t* status) {
  int32_t unused = 0;
  int32_t& code = status != nullptr ? *status : unused;
  code = 0;
  auto* page = static_cast<uint8_t*>(Alloc_memory(kNvramPageBytes));
  if (page == nullptr) {
    code = kObjStatusFailure;
    return 0;
  }
  // The page reader refuses a length field beyond the 2048-byte buffer and
  // the look-ups are bounded by the buffer, so none reads past it.
  if (Read_head_nvram_page(o, static_cast<int32_t>(head::kPage11), page, &code) == 0) {
    Free_memory(page);
    return 0;
  }
  Tessmar_private_block* p = Tessmar_private(o);
  int32_t v = 0;
  // The stored option is capped at 4, so a 6 is passed on as 4. A missing attribute leaves the
  // parameter alone.
  if (Nvram_get_number(kAttrHeadOption, &v, 0, page, nullptr) != 0)
    call_slot<int32_t>(o, kSetLongParam, kParamHeadOption, std::min(v, kMaxHeadOption));
  const bool mode_found = Nvram_get_number(kAttrMode220, &v, 0, page, nullptr) != 0;
  int32_t current220 = 0;
  call_slot<int32_t>(o, kGetLongParam, kParam220, &current220);
  // A non-zero current value is kept unless the override is set. When a write is due and the page
  // lacks the attribute, 0 is written rather than what v still holds from the look-up before.
  if (current220 == 0 || p->nvram_override != 0) call_slot<int32_t>(o, kSetLongParam, kParam220, mode_found ? v : 0);
  Parameter_info limits{};
  call_slot<int32_t>(o, kIsAvail, kParamLimits, &limits);
  const double lowest = limits.minimum, highest = limits.maximum;
  if (Nvram_get_number(kAttrUpperLimit, &v, 0, page, nullptr) != 0) {
    const double t = Signed16(v);
    // An out-of-range value is replaced by the end that belongs to this limit, not by the nearest
    // one. With a range of -100 to 30, an upper limit of -150 becomes 30, and below, a lower limit
    // of 50 becomes -100.
    p->upper_limit = t > highest || t < lowest ? highest : t;
  } else {
    p->upper_limit = highest;
  }
  if (Nvram_get_number(kAttrLowerLimit, &v, 0, page, nullptr) != 0) {
    const double t = Signed16(v);
    p->lower_limit = t > highest || t < lowest ? lowest : t;
  } else {
    p->lower_limit = lowest;
  }
  double setpoint = 0.0;
  // This must follow the two limits, because the setpoint is tested against the values just
  // stored. If it is missing or outside them, the previous default stays.
  if (Nvram_get_double(kAttrDefaultSetpoint, &setpoint, 0, page, nullptr) != 0 && setpoint >= p->lower_limit &&
      setpoint <= p->upper_limit)
    p->default_setpoint = setpoint;
  Free_memory(page);
  return 1;
}
