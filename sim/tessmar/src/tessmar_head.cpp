// The simulated Tessmar head: registers, hand-over, NVRAM windows and their
// commit handshake. The frame side is in tessmar_frame.cpp.
#include "sim/tessmar_head.h"

#include <algorithm>
#include <cmath>

#include "controllers/tessmar_head.h"
#include "nvram/nvram_page.h"
#include "platform/os.h"

namespace sim {
namespace {

namespace th = tessmar_head;

// Registers that write_quadlet and read_quadlet treat specially, plus the two values of the probe.
// Addresses not picked out there are plain storage in regs_.
constexpr uint32_t kControl = 0, kProgramAddress = 136, kProgramControl = 192, kTemperature = 280;
constexpr uint32_t kCommand = 1016, kStop = 1216, kStart = 1224, kReadoutTime = 1240, kStatus = 2040;
constexpr uint32_t kPortConfig = 0x90000028u;
// Taking the window base off the bus address gives the offset in page102_, so
// set_port_configuration and a bus write to 0x90000028 change the same four bytes.
constexpr uint32_t kPortConfigOffset = kPortConfig - th::kPage102WindowA;
constexpr uint32_t kProbeCommand = 128, kProbeControl = 0x82;

// Bytes past the end of the page count as 0, so a quadlet read at the page's last byte still gives
// a value.
uint32_t Le32(const std::vector<uint8_t>& b, uint32_t at) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i)
    if (at + i < b.size()) v |= uint32_t{b[at + i]} << (8 * i);
  return v;
}
void Put_le32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i)
    if (at + i < b.size()) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TessmarHead::TessmarHead(uint32_t rows, uint32_t columns, uint32_t x_divisor, uint32_t y_divisor)
    : rows_(rows),
      columns_(columns),
      x_divisor_(x_divisor),
      y_divisor_(y_divisor),
      scan_(th::kScanMemoryBytes, 0),
      page11_(th::kPage11Bytes, 0),
      page102_(th::kPage102Bytes, 0) {
  // Bits 0-1 start as 3, so the first write that clears both is a falling edge and takes a program
  // over.
  regs_.poke(kProgramControl, 3);
  set_port_configuration(1);
  const std::vector<uint8_t> page = Default_page11();
  std::copy(page.begin(), page.end(), page11_.begin());
}

std::vector<uint8_t> TessmarHead::Default_page11() {
  return Nvram_page_writer(kDefaultPageStamp)
      .number(0x6079, kDefaultHeadOption, 1)
      .number(0xC077, kDefaultModeSelect, 1)
      .number(0x60C7, kDefaultUpperLimit, 2)
      .number(0x60C8, kDefaultLowerLimit, 2)
      .real(0x2038, kDefaultSetPoint)
      .bytes();
}

// Any number other than 11 gives page 102. The reference is to the live page: what a test changes
// here is what the next bus read returns.
std::vector<uint8_t>& TessmarHead::nvram_page(uint32_t page) { return page == th::kPage11 ? page11_ : page102_; }

void TessmarHead::set_port_configuration(uint32_t d) { Put_le32(page102_, kPortConfigOffset, d); }
uint32_t TessmarHead::port_configuration() const { return Le32(page102_, kPortConfigOffset); }

// The page byte a window address names; false outside both windows.
bool TessmarHead::nvram_byte(uint32_t address, uint32_t, std::vector<uint8_t>** page, uint32_t* offset) {
  if (address >= th::kPage11Window && address < th::kPage11Window + th::kPage11Bytes) {
    *page = &page11_;
    *offset = address - th::kPage11Window;
    return true;
  }
  if (address >= th::kPage102WindowA && address < th::kPage102WindowA + th::kPage102BytesA) {
    *page = &page102_;
    *offset = address - th::kPage102WindowA;
    return true;
  }
  // Window B continues page 102 where window A stops, so its offsets start at kPage102BytesA.
  if (address >= th::kPage102WindowB && address < th::kPage102WindowB + th::kPage102BytesB) {
    *page = &page102_;
    *offset = address - th::kPage102WindowB + th::kPage102BytesA;
    return true;
  }
  return false;
}

// The hand-over delay has no timer: the bit is raised by the first status read after the delay has
// passed. The unsigned difference stays right when the tick count wraps. A status write before
// that read clears status_ but leaves the hand-over pending, so the bit still comes.
uint32_t TessmarHead::status_now() {
  if (handover_pending_ && handover_delay_ != kNever && os::tick_count() - handover_at_ >= handover_delay_) {
    handover_pending_ = false;
    status_ |= th::kStatusTakenOver;
  }
  return status_ | (locked_ ? th::kStatusLocked : 0u);
}

void TessmarHead::take_over() {
  ++handovers_;
  // The address is latched here; a later write to register 136 has no effect on frames until the
  // next hand-over.
  taken_address_ = regs_.peek(kProgramAddress);
  // The run below only measures the readout time. Its frame must not be handed out before a write
  // to the start register.
  frame_ready_ = false;
  // The head times the program it takes over.
  readout_ms_ = make_frame() ? readout_ms_ : 0;
  // Poked directly because write_quadlet ignores writes to this register. A program of 1500
  // operations gives 2 ms; one that does not run gives 0.
  regs_.poke(kReadoutTime, readout_ms_);
  handover_pending_ = true;
  handover_at_ = os::tick_count();
  if (inject_error_) status_ |= th::kStatusError;
}

// Answers one word of a page's commit; the port then reads the reply back at the same address. The
// page bytes are already in place from the window writes, so a commit only counts. Each page has
// its own reply, but the retries are shared: with commit_retries(1) the first kCommitWord2 on
// either page gets kCommitRetry, the next kCommitDone.
void TessmarHead::handshake(uint32_t page, uint32_t value) {
  uint32_t& reply = page == th::kPage11 ? handshake11_ : handshake102_;
  const uint16_t v = static_cast<uint16_t>(value);
  if (commit_silent_) {
    // A silent head just reads back the word written, never an acknowledgement, and uses up no
    // retry.
    reply = v;
    return;
  }
  if (v == th::kCommitStart || v == th::kCommitWord1) {
    reply = th::kCommitAck;
  } else if (v == th::kCommitWord2) {
    if (retries_left_ > 0) {
      --retries_left_;
      reply = th::kCommitRetry;
    } else {
      reply = th::kCommitDone;
      ++(page == th::kPage11 ? commits11_ : commits102_);
    }
  } else {
    reply = v;
  }
}

bool TessmarHead::write_quadlet(uint32_t address, uint32_t value) {
  // Checked before anything else, so a failed write changes no state.
  if (faults_.check(address) != Fault::None) return false;
  std::vector<uint8_t>* page = nullptr;
  uint32_t offset = 0;
  if (address >= th::kScanMemory && address + 4 <= th::kScanMemory + th::kScanMemoryBytes) {
    const uint32_t at = address - th::kScanMemory;
    // High byte first: 0x11223344 is stored as 11 22 33 44. The NVRAM windows below store the same
    // value as 44 33 22 11.
    for (uint32_t i = 0; i < 4; ++i) scan_[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return true;
  }
  if (address == th::kPage11Handshake) return handshake(th::kPage11, value), true;
  if (address == th::kPage102Handshake) return handshake(th::kPage102, value), true;
  if (nvram_byte(address, 0, &page, &offset)) {
    // Bytes beyond the window (a block padded to whole quadlets) are dropped.
    const uint32_t end = page == &page11_ ? th::kPage11Bytes
                         : offset < th::kPage102BytesA ? static_cast<uint32_t>(th::kPage102BytesA)
                                                       : static_cast<uint32_t>(th::kPage102Bytes);
    for (uint32_t i = 0; i < 4 && offset + i < end; ++i) (*page)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  switch (address) {
    case kStatus: status_ = 0; return true;  // any write clears it (also the frame acknowledge)
    // The low 16 bits are signed tenths: 0xFE3E is -450, a set point of -45.0. Reads of this
    // address return temperature_ instead.
    case kTemperature: set_point_ = static_cast<int16_t>(value & 0xFFFF); return true;
    case kReadoutTime: return true;          // read only
    default: break;
  }
  // The old value must be fetched before the poke, since the hand-over depends on the change.
  // Writing 0 twice takes over once; bit 0 or 1 has to be set again before the next hand-over.
  const uint32_t before = regs_.peek(address);
  regs_.poke(address, value);
  // The command word has to be in place before the control write; in the other order the probe
  // gets no answer.
  if (address == kControl && value == kProbeControl && regs_.peek(kCommand) == kProbeCommand)
    status_ |= th::kStatusProbe;
  if (address == kProgramControl && (before & 3u) != 0 && (value & 3u) == 0) take_over();
  // The program is run again, so changes to the scan memory or the port configuration since the
  // hand-over show in the frame. If it fails, frame() has nothing to give.
  if (address == kStart) frame_ready_ = make_frame();
  if (address == kStop) frame_ready_ = false;
  return true;
}

bool TessmarHead::read_quadlet(uint32_t address, uint32_t* value) {
  std::vector<uint8_t>* page = nullptr;
  uint32_t offset = 0;
  if (address >= th::kScanMemory && address + 4 <= th::kScanMemory + th::kScanMemoryBytes) {
    const uint32_t at = address - th::kScanMemory;
    *value = (uint32_t{scan_[at]} << 24) | (uint32_t{scan_[at + 1]} << 16) | (uint32_t{scan_[at + 2]} << 8) |
             scan_[at + 3];
    return true;
  }
  if (address == th::kPage11Handshake) return *value = handshake11_, true;
  if (address == th::kPage102Handshake) return *value = handshake102_, true;
  if (nvram_byte(address, 0, &page, &offset)) {
    *value = Le32(*page, offset);
    return true;
  }
  switch (address) {
    case kStatus: *value = status_now(); return true;
    // The cast to 16 bits keeps a negative temperature from filling the upper half: -450 reads as
    // 0x0000FE3E.
    case kTemperature: *value = static_cast<uint16_t>(temperature_); return true;
    default: *value = regs_.peek(address); return true;
  }
}

// The frame stays ready after it is copied, so repeated calls give the same one until a stop, a
// hand-over or a new start. Without one, pixels is left untouched.
bool TessmarHead::frame(std::vector<uint16_t>* pixels) {
  if (!frame_ready_) return false;
  *pixels = frame_;
  return true;
}

}  // namespace sim
