#pragma once
// Shared helpers of the scan tests: operation lists from tables, a zeroed
// controller object with its readout block, a byte-code interpreter that
// counts how often each operation runs, and a listing capture.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/memory.h"
#include "scan/bytecode.h"
#include "scan/readout_block.h"

namespace scantest {

using Bytes = std::vector<uint8_t>;
using Node = std::tuple<int32_t, int, int>;  // value, op, flags
using Nodes = std::vector<Node>;

// A list with its sentinel, freed at the end of the scope.
struct OpList {
  Scan_op_node* head = New_scan_op_list();
  Scan_op_node* last = head;
  OpList() = default;
  explicit OpList(const Nodes& nodes) {
    for (auto& [v, op, f] : nodes) Append_scan_op(&last, v, static_cast<uint8_t>(op), static_cast<uint8_t>(f));
  }
  ~OpList() { Free_scan_op_list(head); }
  OpList(const OpList&) = delete;
  OpList& operator=(const OpList&) = delete;
  Nodes nodes() const {
    Nodes out;
    for (Scan_op_node* n = head->next; n != nullptr; n = n->next) out.emplace_back(n->value, n->op, n->flags);
    return out;
  }
  // Emits into a buffer of `limit` bytes (plus a guard area that must stay untouched).
  Bytes emit(int16_t depth, int32_t limit = 0x8000, uint8_t separate = 0, int32_t* count = nullptr,
             Scan_listing_fn listing = nullptr, uint8_t format = 2) const {
    std::vector<uint8_t> buf(static_cast<size_t>(limit) + 16, 0xEE);
    uint8_t* out = buf.data();
    const int32_t n = Emit_scan_program(head->next, &out, format, separate, depth, limit, 0, 0, listing);
    if (count != nullptr) *count = n;
    for (size_t i = static_cast<size_t>(limit); i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "written past the limit";
    buf.resize(static_cast<size_t>(std::min(n, limit)));
    return buf;
  }
};

// Runs a program as the controller would and counts the executions of each
// operation (byte & 0xF1: without loop marks and VRAM flag). A loop-start
// byte runs once, the body up to and including the loop-end byte count + 1
// times. Stops behind the first 0x78 at the top level. False when the loops
// do not balance.
inline bool Execute(const Bytes& p, std::map<int, long long>* runs) {
  auto find_end = [&](size_t pos, size_t* end) {
    int depth = 0;
    for (size_t i = pos; i < p.size(); ++i) {
      if ((p[i] & 6) == 4) {
        ++depth;
      } else if ((p[i] & 6) == 6) {
        if (depth == 0) {
          *end = i;
          return i + 2 < p.size();
        }
        --depth;
        i += 2;
      }
    }
    return false;
  };
  std::function<bool(size_t, size_t, long long)> run = [&](size_t pos, size_t stop, long long times) -> bool {
    while (pos < stop) {
      const uint8_t b = p[pos];
      (*runs)[b & 0xF1] += times;
      if ((b & 6) == 4) {
        size_t e;
        if (!find_end(pos + 1, &e)) return false;
        const long long n = (p[e + 1] | (p[e + 2] << 8)) + 1;
        if (!run(pos + 1, e + 1, times * n)) return false;
        pos = e + 3;
        continue;
      }
      if ((b & 6) == 6) return pos + 1 == stop;  // only a loop's own end closes it
      ++pos;
      if (b == 0x78 && stop == p.size()) return true;
    }
    return true;
  };
  return run(0, p.size(), 1);
}

// A zeroed controller object from the memory manager.
struct Object {
  Controller_object* o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
  std::vector<Access_rect_node*> regions;
  Object() {
    Readout_block(o)->loop_depth = 2;
    Readout_block(o)->loop_preference = 2;
    Set_scan_program_kind(o, 1);
  }
  ~Object() {
    for (Access_rect_node* r : regions) Free_memory(r);
    Free_memory(o);
  }
  Scan_readout_block* rb() { return Readout_block(o); }
  void sensor(int32_t lines, int32_t pixels) {
    rb()->sensor_x_length = lines;
    rb()->sensor_y_length = pixels;
  }
  // Regions as x start, x end, y start, y end, x group, y group; linked in the given order.
  void set_regions(const std::vector<std::array<int32_t, 6>>& list) {
    for (Access_rect_node* r : regions) Free_memory(r);
    regions.clear();
    for (const auto& a : list) {
      auto* n = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
      n->x_start = a[0];
      n->x_end = a[1];
      n->y_start = a[2];
      n->y_end = a[3];
      n->group_x = a[4];
      n->group_y = a[5];
      if (!regions.empty()) regions.back()->x_next = n;
      regions.push_back(n);
    }
    o->regions_by_x = regions.empty() ? nullptr : regions.front();
    rb()->regions_flag = 1;
  }
};

// Collects what a listing function writes.
inline std::string& Listing_text() {
  static std::string text;
  return text;
}
inline void Capture_listing(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Listing_text() += buffer;
}

inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02X ", v);
    s += t;
  }
  if (!s.empty()) s.pop_back();
  return s;
}
inline Bytes Parse_hex(const std::string& s) {
  Bytes b;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    b.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return b;
}

}  // namespace scantest
