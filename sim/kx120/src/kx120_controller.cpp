// The simulated KX120/KX121: registers, the mask stream and its decoder,
// frames of the pixels the decoded mask reads.
#include "sim/kx120_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os.h"
#include "sim/dma_frames.h"

namespace sim {

namespace {
constexpr int32_t kArrayPixels[14] = {129, 257, 513, 1025, 2049, 129, 257, 513, 1025, 2049, 257, 513, 129, 257};
constexpr int32_t kArrayRows[14] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1};
constexpr uint32_t kKx121StreamBytes = 4097;
constexpr uint32_t kT1Trailer = 0x80;
constexpr uint32_t kPixelUs = 10;
}  // namespace

bool Kx120Controller::Array_geometry(int32_t array, int32_t* pixels, int32_t* rows) {
  if (array < 1001 || array > 1014) return false;
  *pixels = kArrayPixels[array - 1001];
  *rows = kArrayRows[array - 1001];
  return true;
}

Kx120Controller::Kx120Controller(SimPciSystem* system, int card, Variant variant, int32_t array)
    : system_(system), card_(card), variant_(variant) {
  Array_geometry(array, &pixels_, &rows_);
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

Kx120Controller::~Kx120Controller() { os::remove_clock_observer(observer_); }

void Kx120Controller::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  regs_.write(reg, value, width);
  value &= 0xFF;
  switch (reg) {
    case 0:
      if (variant_ == Variant::KX121) {
        if (select_ == 0x18) {
          std::memset(bytes_, 0, sizeof bytes_);
        } else if (select_ == 0x10 || select_ == 0x08 || select_ == 0x00) {
          bytes_[select_ == 0x10 ? 0 : select_ == 0x08 ? 1 : 2] = static_cast<uint8_t>(value);
        }
        const uint32_t c = static_cast<uint32_t>(bytes_[0]) << 16 | static_cast<uint32_t>(bytes_[1]) << 8 | bytes_[2];
        exposure_count = ~c & 0xFFFFFFu;
      } else {
        low_ = value;
        exposure_count = (high_ << 8 | low_) + 1;
      }
      break;
    case 2:
      if (variant_ != Variant::KX121) {
        high_ = value;
        exposure_count = (high_ << 8 | low_) + 1;
      }
      break;
    case 4:
      select_ = value;
      mode = value;
      break;
    case 8:
      if (open_) {
        mask_stream.push_back(value);
        if (variant_ == Variant::T1 && value == kT1Trailer) close_stream();
      }
      break;
    case 10: cleanscans = ~value & 0xFF; break;
    case 12:
      if (value == 0 && !running_) {
        running_ = true;
        ++starts;
        next_at_ = os::tick_count() + period_ms();
      }
      break;
    case 16: aux_writes.push_back(value); break;
    default: break;
  }
}

uint32_t Kx120Controller::read_register(uint32_t reg, uint32_t width) {
  uint32_t value = 0;
  const uint32_t count = count_reply >= 0 ? static_cast<uint32_t>(count_reply) : static_cast<uint32_t>(pixels_ + 3);
  switch (reg) {
    case 0: value = count & 0xFF; break;
    case 2: value = (count >> 8) & 0xFF; break;
    case 4:
      open_ = true;
      mask_stream.clear();
      value = mode;
      break;
    case 6:
      if (open_ && variant_ != Variant::T1) close_stream();
      break;
    case 14: running_ = false; break;
    case 16: value = aux_writes.empty() ? 0 : aux_writes.back(); break;
    default: return regs_.read(reg, width);
  }
  regs_.log().add(Access::Read, reg, value, width);
  return value;
}

void Kx120Controller::close_stream() {
  open_ = false;
  read[0].clear();
  read[1].clear();
  mask_error.clear();
  if (!decode(mask_stream)) {
    read[0].clear();
    read[1].clear();
  }
}

namespace {
// One row of mask bytes for pixels 2 .. pixels-1 and the trailing 0 from
// s[at]; the row's transfers (pixel 1 given).
bool Row_of(const std::vector<uint32_t>& s, size_t at, int32_t pixels, bool first_read, std::vector<bool>* row,
            std::string* error) {
  row->assign(static_cast<size_t>(pixels) + 1, false);
  for (int32_t p = 2; p <= pixels - 1; ++p) {
    const uint32_t b = s[at + static_cast<size_t>(p) - 2];
    if (b > 1) {
      *error = "mask byte " + std::to_string(b) + " for pixel " + std::to_string(p);
      return false;
    }
    (*row)[static_cast<size_t>(p)] = b == 0;
  }
  if (s[at + static_cast<size_t>(pixels) - 2] != 0) {
    *error = "no 0 after the row";
    return false;
  }
  (*row)[static_cast<size_t>(pixels)] = true;
  (*row)[1] = first_read || (pixels > 2 && (*row)[2]);
  return true;
}
}  // namespace

bool Kx120Controller::decode(const std::vector<uint32_t>& s) {
  if (pixels_ < 3) {
    mask_error = "no array fitted";
    return false;
  }
  const size_t row_bytes = static_cast<size_t>(pixels_) - 1;  // pixels 2..pixels-1 and a 0
  size_t at = 0;
  bool lead = false;
  if (variant_ == Variant::KX121) {
    if (s.empty() || s[0] != 1) return mask_error = "no leading 1", false;
    at = 1;
  }
  if (variant_ != Variant::T1) {
    if (s.size() <= at || s[at] != 0) return mask_error = "no leading 0", false;
    ++at;
    lead = true;
  }
  size_t need = at + row_bytes + (rows_ == 2 ? 4 + row_bytes : 0) + (variant_ == Variant::T1 ? 1 : 0);
  // The KX121 pads to 4097 bytes from the leading 0 (a longer mask is not padded).
  if (variant_ == Variant::KX121) need = std::max<size_t>(need, kKx121StreamBytes + 1);
  if (s.size() != need) {
    mask_error = "stream of " + std::to_string(s.size()) + " bytes, framing wants " + std::to_string(need);
    return false;
  }
  if (!Row_of(s, at, pixels_, lead, &read[0], &mask_error)) return false;
  at += row_bytes;
  if (rows_ == 2) {
    for (int i = 0; i < 4; ++i)
      if (s[at++] != 0) return mask_error = "no four zeros between the rows", false;
    if (!Row_of(s, at, pixels_, false, &read[1], &mask_error)) return false;
    at += row_bytes;
  }
  if (variant_ == Variant::T1 && s[at] != kT1Trailer) return mask_error = "no 0x80 at the end", false;
  for (size_t i = at; variant_ == Variant::KX121 && i < s.size(); ++i)
    if (s[i] != 0) return mask_error = "padding not zero", false;
  return true;
}

std::vector<uint32_t> Kx120Controller::make_frame() const {
  std::vector<uint32_t> rows[2];
  for (int r = 0; r < rows_ && r < 2; ++r)
    for (int32_t p = 1; p < static_cast<int32_t>(read[r].size()); ++p)
      if (read[r][static_cast<size_t>(p)]) rows[r].push_back(pixel_value(r + 1, p, pixel_bytes));
  const size_t per_row = rows[0].size();
  std::vector<uint32_t> frame;
  if (rows_ == 2) {
    frame = rows[1];
    frame.resize(per_row, 0);
  }
  frame.insert(frame.end(), rows[0].begin(), rows[0].end());
  return frame;
}

uint32_t Kx120Controller::period_ms() const {
  double ms = exposure_count;
  if (variant_ != Variant::KX121) ms = exposure_count * (pixels_ - 1.0) * rows_ * kPixelUs / 1000.0;
  const uint32_t p = static_cast<uint32_t>(std::ceil(ms));
  return p == 0 ? 1 : p;
}

void Kx120Controller::on_clock(uint32_t now) {
  while (running_ && static_cast<int32_t>(now - next_at_) >= 0) {
    next_at_ += period_ms();
    if (system_ == nullptr || !(system_->card(card_).dma_control() & 1) || !mask_error.empty()) continue;
    const std::vector<uint32_t> f = make_frame();
    if (pixel_bytes == 4) {
      std::vector<uint8_t> bytes(f.size() * 4);
      for (size_t i = 0; i < f.size(); ++i) std::memcpy(&bytes[4 * i], &f[i], 4);
      system_->deliver(card_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else {
      std::vector<uint16_t> px(f.begin(), f.end());
      Deliver_pixel_frame(*system_, card_, px);
    }
    ++frames_sent;
  }
}

}  // namespace sim
