// Segment emitters of the scan-control-code writer.
#include "scan/segments.h"

#include <algorithm>

namespace {

inline void A(Scan_op_node** l, int32_t value, uint8_t op, uint8_t flags) { Append_scan_op(l, value, op, flags); }
inline void Soft_start(Scan_op_node** l, int32_t n) { A(l, n, kScanEndSoftware, kScanFlagsRepeat); }
inline void End(Scan_op_node** l, uint8_t op) { A(l, kScanRepeatEnd, op, kScanFlagsRepeat); }
inline bool On(uint32_t options, uint32_t bit) { return (options & bit) != 0; }
constexpr int32_t kMaxCount = 0xFFFF;

}  // namespace

void Set_scan_flag_bits(uint32_t* word, uint32_t bits, int32_t on) {
  if (word == nullptr || bits == 0) return;
  if (on != 0)
    *word |= bits;
  else
    *word &= ~bits;
}

void Emit_dummy_ops(Scan_op_node** list, int32_t n) {
  if (n <= 0) return;
  if (n < 5) {
    for (int32_t i = 0; i < n; ++i) A(list, 0, kPxDummy, 0);
    return;
  }
  Soft_start(list, n);
  A(list, 0, kPxDummy, 0);
  End(list, kScanEndSoftware);
}

namespace {

// One run of n <= 0xFFFF single pixels.
void Pixel_run_single(Scan_op_node** list, uint8_t op, uint8_t flags, int32_t n, int32_t dummies, uint32_t options) {
  if (n < 5) {
    for (int32_t i = 0; i < n; ++i) {
      if (op == kPxNormal && dummies > 0) Emit_dummy_ops(list, dummies);
      A(list, 0, op, flags);
    }
    return;
  }
  uint8_t end_op;
  if (op != kPxNormal) {
    if (On(options, kScanOptHwLoops)) {
      if (On(options, kScanOptSeparateLoops))
        A(list, n, 0x44, flags);
      else
        A(list, n - 1, static_cast<uint8_t>(op | kScanLoopStart), flags);
      end_op = 0x46;
    } else {
      Soft_start(list, n);
      end_op = kScanEndSoftware;
    }
  } else {
    if (On(options, kScanOptSoftwarePixels) || !On(options, kScanOptHwLoops)) {
      Soft_start(list, n);
      end_op = kScanEndSoftware;
    } else {
      A(list, n, 0x44, 0);
      end_op = 0x46;
    }
    Emit_dummy_ops(list, dummies);
  }
  A(list, 0, op, flags);
  End(list, end_op);
}

}  // namespace

void Emit_pixel_run(Scan_op_node** list, uint8_t op, uint8_t flags, int32_t group, int32_t n, int32_t dummies,
                    uint32_t options) {
  if (n <= 0) return;
  if (group <= 1) {
    // Runs longer than one loop count are cut into whole loops.
    while (n > kMaxCount) {
      Pixel_run_single(list, op, flags, kMaxCount, dummies, options);
      n -= kMaxCount;
    }
    Pixel_run_single(list, op, flags, n, dummies, options);
    return;
  }
  uint8_t end_op = kScanEndSoftware;
  if (n >= 2) {
    if (!On(options, kScanOptSoftwarePixels) && On(options, kScanOptHwLoops) && n * group > group + 3) {
      A(list, n, 0x44, kScanFlagsRepeat);
      end_op = 0x46;
    } else {
      Soft_start(list, n);
    }
  }
  if (op == kPxNormal) Emit_dummy_ops(list, dummies);
  if (On(options, kScanOptGroupStart)) {
    A(list, 0, kPxBegGroup, 0);
    for (int32_t i = 0; i < group - 2; ++i) A(list, 0, kPxGroup, 0);
  } else {
    for (int32_t i = 0; i < group - 1; ++i) A(list, 0, kPxGroup, 0);
  }
  A(list, 0, kPxEndGroup, flags);
  if (n >= 2) End(list, end_op);
}

void Open_scan_loop(Scan_op_node** list, int32_t n, uint8_t* end_op, uint32_t options) {
  if (On(options, kScanOptHwLoops)) {
    A(list, n, 0x44, kScanFlagsRepeat);
    *end_op = kScanEndDummy;
  } else {
    Soft_start(list, n);
    *end_op = kScanEndSoftware;
  }
}

void Emit_repeated_op(Scan_op_node** list, uint8_t op, int32_t n, uint8_t last_flags, uint32_t options) {
  if (n <= 0) return;
  const bool s = !On(options, kScanOptSeparateLoops);
  const uint8_t op_start = static_cast<uint8_t>(op | kScanLoopStart);
  if (last_flags != 0) {
    if (n > 1) {
      if (n < 4) {
        for (int32_t i = 0; i < n - 1; ++i) A(list, 0, op, 0);
      } else {
        uint8_t end_op;
        if (On(options, kScanOptHwLoops)) {
          if (s)
            A(list, n - 2, op_start, kScanFlagsRepeat);
          else
            A(list, n - 1, 0x44, kScanFlagsRepeat);
          end_op = 0x46;
        } else {
          Soft_start(list, n - 1);
          end_op = kScanEndSoftware;
        }
        A(list, 0, op, 0);
        End(list, end_op);
      }
    }
    A(list, 0, op, last_flags);
    return;
  }
  if (n < 5) {
    for (int32_t i = 0; i < n; ++i) A(list, 0, op, 0);
    return;
  }
  uint8_t end_op;
  if (On(options, kScanOptHwLoops)) {
    if (s)
      A(list, n - 1, op_start, kScanFlagsRepeat);
    else
      A(list, n, 0x44, kScanFlagsRepeat);
    end_op = 0x46;
  } else {
    Soft_start(list, n);
    end_op = kScanEndSoftware;
  }
  A(list, 0, op, 0);
  End(list, end_op);
}

void Emit_vseol_run(Scan_op_node** list, int32_t n, uint32_t options) {
  if (n <= 0) return;
  if (n < 5) {
    for (int32_t i = 0; i < n; ++i) A(list, 0, kPxVSEOL, 0);
    return;
  }
  if (On(options, kScanOptSeparateLoops))
    A(list, n, 0x44, kScanFlagsRepeat);
  else
    A(list, n - 1, 0xD4, kScanFlagsRepeat);
  A(list, 0, kPxVSEOL, 0);
  End(list, 6);
}

void Emit_line_delay(Scan_op_node** list, uint32_t options, const Scan_code_request* request) {
  if (request == nullptr) return;
  if (!(request->line_delay > 0.0) || !(request->dummy_time > 0.0)) return;
  const double ratio = request->line_delay / request->dummy_time;
  // A delay that no count can hold is cut at the largest count.
  const int32_t n = ratio >= 2147483646.0 ? 2147483647 : static_cast<int32_t>(ratio) + 1;
  Emit_pixel_run(list, kPxDummy, 0, 1, n, 0, options);
}

void Emit_split_count_run(Scan_op_node** list, uint8_t op, uint8_t flags, int32_t count) {
  if (count <= 0) return;
  const int32_t k = count / kMaxCount;
  const uint8_t op_start = static_cast<uint8_t>(op | kScanLoopStart);
  if (k > 0) {
    if (k > 1) Soft_start(list, k);
    A(list, 0xFFFE, op_start, flags);
    A(list, 0, op, flags);
    End(list, 0x46);
    if (k > 1) End(list, kScanEndSoftware);
    count %= kMaxCount;
  }
  if (count < 5) {
    for (int32_t i = 0; i < count; ++i) A(list, 0, op, flags);
    return;
  }
  A(list, count - 1, op_start, flags);
  A(list, 0, op, flags);
  End(list, 0x46);
}

void Emit_grouped_pixels(Scan_op_node** list, int32_t repeat, int32_t group) {
  if (repeat <= 0) return;
  Soft_start(list, repeat);
  if (group >= 2) {
    for (int32_t i = 0; i < group - 1; ++i) A(list, 0, kPxGroup, 0);
    A(list, 0, kPxEndGroup, kScanFlagsVram);
  } else {
    A(list, 0, kPxNormal, kScanFlagsVram);
  }
  End(list, kScanEndSoftware);
}

int32_t Split_pixel_run(int32_t a, int32_t b, int32_t c, int32_t d, int32_t* groups, int32_t* chunk_count,
                        int32_t* chunks, int32_t* last) {
  if (b < 1) b = 1;
  if (c < 1) c = 1;
  *chunk_count = 0;
  if (a <= 0) {
    *groups = 0;
    *last = 0;
    return 0;
  }
  if (static_cast<int64_t>(b) * (c + 1) >= a) {
    if (a % b != 0) {
      *groups = a / b;
      *last = a % b;
      return *groups + 1;
    }
    *groups = a / b - 1;
    *last = b;
    return a / b;
  }
  *groups = c - 1;
  *last = b;
  int32_t e = a - b * c;
  int32_t n = 0;
  auto add = [&](int32_t size) {
    if (size > 0 && n < kScanMaxChunks) chunks[n++] = size;
  };
  if (d > 0) {
    int32_t chunk = d;
    if (e / d >= 16) chunk = e / 15;
    // The last slot takes whatever is left, so the chunks always add up.
    for (int32_t i = 0; i < e / chunk && n < kScanMaxChunks - 1; ++i) add(chunk);
    add(e - n * chunk);
  } else {
    const int32_t q = std::max(b, 2);
    int64_t f = static_cast<int64_t>(b) * q;
    while (q * f < e) {
      e -= static_cast<int32_t>(f);
      f *= q;
    }
    if (f < e) {
      add(e - e / 2);
      add(e / 2);
    } else {
      add(e);
    }
    for (int64_t g = f / q; g > b; g /= q) add(static_cast<int32_t>(g));
  }
  *chunk_count = n;
  return c + n;
}

void Emit_line_program(Scan_op_node** list, int32_t loop_depth, int32_t loop_preference, int32_t count,
                       int32_t line_group, uint8_t line_op, int32_t leading_skip, int32_t pixels,
                       int32_t trailing_skip, int32_t pixel_group, int32_t dummies, uint32_t* options,
                       const Scan_code_request* request) {
  uint8_t end_op = kScanEndSoftware;
  bool hw_line_loop = false;
  if (count >= 2) {
    Set_scan_flag_bits(options, kScanOptHwLoops, loop_depth > 1 || loop_preference != 1);
    Open_scan_loop(list, count, &end_op, *options);
    hw_line_loop = end_op == kScanEndDummy;
  }
  if (line_group > 0) {
    Set_scan_flag_bits(options, kScanOptHwLoops, !(hw_line_loop && count > 1 && loop_depth < 2));
    Emit_repeated_op(list, line_op, line_group, 0, *options);
  }
  Emit_line_delay(list, *options, request);
  Emit_pixel_run(list, kPxSkip, 0, 1, leading_skip, 0, *options);
  Emit_pixel_run(list, kPxNormal, 0, pixel_group, pixels, dummies, *options);
  Emit_pixel_run(list, kPxSkip, 0, 1, trailing_skip, 0, *options);
  if (count >= 2) End(list, end_op);
}

void Emit_line_skip_block(Scan_op_node** list, const Scan_split_settings* s, int32_t lines, uint8_t line_op,
                          int32_t line_length, const Scan_code_request* request, uint32_t* options) {
  if (lines <= 0) return;
  int32_t groups, count, last, chunks[kScanMaxChunks];
  const int32_t b = std::max(s->group_size, 1);
  Split_pixel_run(lines, b, s->group_count, s->chunk_size, &groups, &count, chunks, &last);
  for (int32_t i = 0; i < count; ++i)
    Emit_line_program(list, s->loop_depth, s->loop_preference, 1, chunks[i], line_op, line_length, 0, 0, 1, 0,
                      options, request);
  if (count > 0 || last == b) {
    groups += 1;
    last = 0;
  }
  if (groups > 0)
    Emit_line_program(list, s->loop_depth, s->loop_preference, groups, b, line_op, line_length, 0, 0, 1, 0, options,
                      request);
  if (last > 0)
    Emit_line_program(list, s->loop_depth, s->loop_preference, 1, last, line_op, line_length, 0, 0, 1, 0, options,
                      request);
}

void Emit_skipped_line(Scan_op_node** list, int32_t loop_depth, int32_t loop_preference, int32_t count,
                       int32_t line_group, uint8_t last_flags, int32_t line_length, int32_t skip_count,
                       uint32_t* options) {
  uint8_t end_op = kScanEndSoftware;
  bool hw_line_loop = false;
  if (count >= 2) {
    Set_scan_flag_bits(options, kScanOptHwLoops, loop_depth > 1 || loop_preference != 1);
    Open_scan_loop(list, count, &end_op, *options);
    hw_line_loop = end_op == kScanEndDummy;
  }
  if (line_group > 0) {
    Set_scan_flag_bits(options, kScanOptHwLoops, !(hw_line_loop && count > 1 && loop_depth < 2));
    Emit_repeated_op(list, kPxEOL, line_group, last_flags, *options);
  }
  if (skip_count < line_length) {
    Emit_pixel_run(list, kPxSkip, kScanFlagsVram, 1, skip_count, 0, *options);
    Emit_pixel_run(list, kPxSkip, 0, 1, line_length - skip_count, 0, *options);
  } else {
    const int32_t k = skip_count / kMaxCount;
    if (k > 0) {
      if (k >= 2) Soft_start(list, k);
      Emit_pixel_run(list, kPxSkip, kScanFlagsVram, 1, kMaxCount, 0, *options);
      if (k >= 2) End(list, kScanEndSoftware);
    }
    Emit_pixel_run(list, kPxSkip, kScanFlagsVram, 1, skip_count % kMaxCount, 0, *options);
  }
  if (count >= 2) End(list, end_op);
}

// ---- Four-port readout ---------------------------------------------------------------------
void Emit_four_port_lines(Scan_op_node** list, int32_t type, int32_t n) {
  if (n <= 0) return;
  if (type == 1 || type == 3) {
    if (n < 5) {
      for (int32_t i = 0; i < n; ++i) A(list, 0, kPxEOL, 0);
      return;
    }
    A(list, n - 1, 0x54, kScanFlagsRepeat);
    A(list, 0, kPxEOL, 0);
    End(list, 6);
    return;
  }
  // The other ports shift their line through the serial register first.
  A(list, 3, 0x54, kScanFlagsRepeat);
  A(list, 0, kPxSkip, 0);
  A(list, 0, kPxEOL, 0);
  End(list, 6);
  if (n >= 2) {
    if (n > 2) A(list, n - 1, 0x44, kScanFlagsRepeat);
    for (int i = 0; i < 3; ++i) A(list, 0, kPxBackHorz, 0);
    for (int i = 0; i < 3; ++i) {
      A(list, 0, kPxEOL, 0);
      A(list, 0, kPxSkip, 0);
    }
    A(list, 0, kPxEOL, 0);
    if (n > 2) End(list, 6);
  }
}

void Emit_four_port_skip_lines(Scan_op_node** list, int32_t n, int32_t type, int32_t skip_length) {
  if (n <= 0) return;
  Emit_four_port_lines(list, type, n);
  if (skip_length >= 2) {
    A(list, skip_length - 1, 0x14, kScanFlagsRepeat);
    A(list, 0, kPxSkip, 0);
    End(list, 0x16);
  } else if (skip_length == 1) {
    A(list, 0, kPxSkip, 0);
  }
}

void Emit_four_port_skip_block(Scan_op_node** list, const Scan_split_settings* s, int32_t lines, int32_t type,
                               int32_t skip_length) {
  if (lines <= 0) return;
  int32_t groups, count, last, chunks[kScanMaxChunks];
  const int32_t b = std::max(s->group_size, 1);
  Split_pixel_run(lines, b, s->group_count, s->chunk_size, &groups, &count, chunks, &last);
  for (int32_t i = 0; i < count; ++i) Emit_four_port_skip_lines(list, chunks[i], type, skip_length);
  if (groups >= 2) {
    A(list, groups, 0x44, kScanFlagsRepeat);
    Emit_four_port_skip_lines(list, b, type, skip_length);
    End(list, kScanEndDummy);
  } else if (groups == 1) {
    Emit_four_port_skip_lines(list, b, type, skip_length);
  }
  Emit_four_port_skip_lines(list, last, type, skip_length);
}

void Emit_four_port_window(Scan_op_node** list, int32_t selector, int32_t lead, int32_t lines, int32_t tail,
                           int32_t group) {
  if (lead >= 2) {
    A(list, lead - 1, 0x14, kScanFlagsRepeat);
    A(list, 0, kPxSkip, 0);
    End(list, 6);
  } else if (lead == 1) {
    A(list, 0, kPxSkip, 0);
  }
  if (lines > 1) A(list, lines, 0x44, kScanFlagsRepeat);
  if (selector != 0) {
    if (group <= 1) {
      A(list, 0, kPxNormal, 0);
    } else {
      if (group - 1 >= 5) {
        A(list, group - 1, 0x44, kScanFlagsRepeat);
        A(list, 0, kPxGroup, 0);
        End(list, kScanEndDummy);
      } else {
        for (int32_t i = 0; i < group - 1; ++i) A(list, 0, kPxGroup, 0);
      }
      A(list, 0, kPxEndGroup, 0);
    }
  } else {
    if (group > 1) {
      if (group > 2) Soft_start(list, group - 1);
      for (int i = 0; i < 4; ++i) A(list, 0, kPxBegGroup, 0);
      for (int i = 0; i < 4; ++i) A(list, 0, kPxSkip, 0);
      if (group > 2) End(list, kScanEndSoftware);
    }
    for (int i = 0; i < 4; ++i) A(list, 0, kPxNormal, 0);
  }
  if (lines > 1) End(list, 6);
  if (tail >= 2) {
    A(list, tail - 1, 0x14, kScanFlagsRepeat);
    A(list, 0, kPxSkip, 0);
    End(list, 6);
  } else if (tail == 1) {
    A(list, 0, kPxSkip, 0);
  }
}
