#pragma once
// The frame a scan page makes on the simulated head, derived from the page
// words alone (the road tests check the frames the head sent against it).
#include <cstdint>
#include <vector>

namespace road {

using Words = std::vector<uint16_t>;
using Frame = std::vector<Words>;

// What a head's selectors do beyond the generic ones.
struct Walk_profile {
  bool frame_transfer = false;  // only storage shifts (VS_S, VS_IS) reach the register
  // Non-null: FRAME_INFO sends the next of these words and PAD_DD a 0
  // (neither shifts); null: both are dummies.
  const Words* info = nullptr;
  bool dg_shifts = false;  // the _DG forms 0x11-0x13 of VS_I, VS_S, VS_IS shift rows too
  // Two outputs: each line also comes through the right output, from the
  // mirror positions of the register (2 T + 1 - p in a line of T shifts),
  // sent after the left output's pixels in column order.
  bool halves = false;
  // Non-zero: this vertical selector ends a frame; the next pass counts its
  // rows from 0 and its pixels carry pass_flag (every second pass).
  uint16_t frame_end = 0;
  uint16_t pass_flag = 0;
  uint32_t row_bits = 8;  // the low bits of the row count a conversion carries
};

// The frames of a page: each H_EN runs the next line program (the same ones
// again on every pass of a vertical loop); a conversion is (rows shifted into
// the serial register since the frame began, mod 2^row_bits) << 8 | (pixels
// shifted since the line began mod 256). Image shifts reach the register
// unless the mode is frame transfer, where only storage shifts (VS_S, VS_IS)
// do.
inline std::vector<Frame> Walk_frames(const Words& v, const Words& h, const Walk_profile& profile) {
  // A loop: the JMP_MARK word runs once, the words after it through the
  // JMP_EXEC word run count times in all (the count word is no instruction).
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] & 0x0400) ++i;
    else if ((h[i] & 0x8000) && i + 1 < h.size()) starts.push_back(i + 1);
  }
  std::vector<Frame> frames(1);
  uint32_t rows = 0, pass = 0;
  size_t next_info = 0;
  const bool frame_transfer = profile.frame_transfer;
  const uint32_t row_mask = profile.row_bits >= 8 ? 0xFFu : (1u << profile.row_bits) - 1u;
  auto pixel = [&](uint32_t column) {
    return static_cast<uint16_t>(((rows & row_mask) << 8) | (column & 0xFF) | (pass % 2 ? profile.pass_flag : 0));
  };
  auto run_line = [&](size_t from) {
    Words line;
    std::vector<uint32_t> converted;
    uint32_t pixels = 0;
    size_t body = 0, passes = 0;
    for (size_t i = from; i < h.size(); ++i) {
      const uint16_t w = h[i], sel = w & 0xFF;
      if (w & 0x0800) {
        body = i + 1;
        passes = 1;
      }
      if (profile.info != nullptr && (sel == 8 || sel == 9)) {
        const Words& info = *profile.info;
        line.push_back(sel == 9 || info.empty() ? 0 : info[next_info++ % info.size()]);
      } else {
        const bool dummy = sel == 0 || sel == 0x18 || sel == 8 || sel == 9;
        if (!dummy) ++pixels;
        if (sel == 2 || sel == 5) {
          line.push_back(pixel(pixels));
          converted.push_back(pixels);
        }
      }
      if (w & 0x0400) {
        if (passes < h[i + 1]) {
          ++passes;
          i = body - 1;
        } else {
          ++i;
        }
        continue;
      }
      if (w & 0x8000) break;
    }
    if (profile.halves)
      for (auto p = converted.rbegin(); p != converted.rend(); ++p) line.push_back(pixel(2 * pixels + 1 - *p));
    if (!line.empty()) frames.back().push_back(line);
  };
  size_t next_line = 0, line_at_mark = 0, body = 0, passes = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const uint16_t w = v[i], sel = w & 0xFF;
    if (w & 0x0800) {
      body = i + 1;
      passes = 1;
      line_at_mark = next_line;
    }
    if (sel == 0x80) {
      if (next_line < starts.size()) run_line(starts[next_line++]);
    } else if (profile.frame_end != 0 && sel == profile.frame_end) {
      if (!frames.back().empty()) frames.emplace_back();
      rows = 0;
      ++pass;
    } else if (sel == 2 || sel == 3 || (sel == 1 && !frame_transfer) ||
               (profile.dg_shifts && sel >= 0x11 && sel <= 0x13)) {
      ++rows;
    }
    if (w & 0x0400) {
      if (passes < v[i + 1]) {
        ++passes;
        i = body - 1;
        next_line = line_at_mark;
      } else {
        ++i;
      }
      continue;
    }
    if (w & 0x8000) break;
  }
  if (frames.back().empty()) frames.pop_back();
  return frames;
}

// All frames of a page as one.
inline Frame Walk_page(const Words& v, const Words& h, const Walk_profile& profile) {
  Frame all;
  for (const Frame& f : Walk_frames(v, h, profile)) all.insert(all.end(), f.begin(), f.end());
  return all;
}

inline Frame Walk_page(const Words& v, const Words& h, bool frame_transfer) {
  Walk_profile profile;
  profile.frame_transfer = frame_transfer;
  return Walk_page(v, h, profile);
}

}  // namespace road
