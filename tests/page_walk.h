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
};

// The frame of a page: each H_EN runs the next line program (the same ones
// again on every pass of a vertical loop); a conversion is (rows shifted into
// the serial register mod 256) << 8 | (pixels shifted since the line began
// mod 256). Image shifts reach the register unless the mode is frame
// transfer, where only storage shifts (VS_S, VS_IS) do.
inline Frame Walk_page(const Words& v, const Words& h, const Walk_profile& profile) {
  // A loop: the JMP_MARK word runs once, the words after it through the
  // JMP_EXEC word run count times in all (the count word is no instruction).
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] & 0x0400) ++i;
    else if ((h[i] & 0x8000) && i + 1 < h.size()) starts.push_back(i + 1);
  }
  Frame frame;
  uint32_t rows = 0;
  size_t next_info = 0;
  const bool frame_transfer = profile.frame_transfer;
  auto run_line = [&](size_t from) {
    Words line;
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
        if (sel == 2 || sel == 5) line.push_back(static_cast<uint16_t>(((rows & 0xFF) << 8) | (pixels & 0xFF)));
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
    if (!line.empty()) frame.push_back(line);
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
  return frame;
}

inline Frame Walk_page(const Words& v, const Words& h, bool frame_transfer) {
  Walk_profile profile;
  profile.frame_transfer = frame_transfer;
  return Walk_page(v, h, profile);
}

}  // namespace road
