// Writes the file image of a description: header, group section and code
// section, all 16-bit little-endian words (code bytes in the byte-code layout).
#include <string>

#include "briskgen/briskgen.h"

namespace briskgen {

namespace {

struct Sizes {
  bool bytecode;
  int type;
  int major;
  int row_words;
  int data_words;
};

constexpr Sizes kSizes[] = {
    {false, 11, 1, 12, 9},  {false, 11, 2, 14, 9},  {false, 12, 1, 11, 10}, {false, 12, 2, 12, 10},
    {false, 12, 3, 12, 11}, {false, 13, 1, 13, 9},  {false, 14, 1, 3, 5},   {false, 15, 1, 14, 9},
    {false, 16, 1, 5, 0},   {false, 17, 1, 3, 5},   {false, 17, 2, 4, 5},   {false, 18, 1, 14, 10},
    {true, 1, 0, 6, 14},    {true, 1, 2, 7, 14},    {true, 1, 3, 7, 19},    {true, 2, 3, 7, 19},
    {true, 5, 2, 8, 13},    {true, 5, 3, 8, 16},
};

struct Writer {
  std::vector<uint8_t>& out;
  void word(int v) {
    uint16_t u = static_cast<uint16_t>(v);
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  void byte(int v) { out.push_back(static_cast<uint8_t>(v)); }
};

bool check_routine(const Description& d, const Routine& r, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = "routine " + std::to_string(r.id) + " (line " + std::to_string(r.line) + "): " + what;
    return false;
  };
  if (r.code.size() > 32767 || r.runs.size() > 32767) return fail("code too long");
  if (!d.bytecode) {
    if (r.has_time || r.has_idle) return fail("\"time\" and \"idle\" belong to the byte-code layout");
    if (r.extras.size() > 32767) return fail("too many extra words");
    return true;
  }
  if (!r.extras.empty()) return fail("\"extra\" belongs to the platform layouts");
  for (int v : r.code) {
    if (v < 0 || v > 255) return fail("byte-code values are 0 to 255");
  }
  if (d.major == 0) {
    if (!r.has_time) return fail("version 0 records need \"time\"");
    if (r.has_idle && (r.time_num < 1 || r.time_num > 32767))
      return fail("with \"idle\" the time numerator is 1 to 32767");
    if (!r.has_idle && (r.time_num < 0 || r.time_num > 32767)) return fail("time numerator is 0 to 32767");
  } else {
    if (r.has_idle) return fail("\"idle\" belongs to version 0 files");
    if (r.has_time && (r.time_num < 1 || r.time_num > 32768)) return fail("time numerator is 1 to 32768");
  }
  return true;
}

}  // namespace

bool layout_sizes(bool bytecode, int type, int major, int& row_words, int& data_words) {
  for (const Sizes& s : kSizes) {
    if (s.bytecode == bytecode && s.type == type && s.major == major) {
      row_words = s.row_words;
      data_words = s.data_words;
      return true;
    }
  }
  return false;
}

bool encode(const Description& d, std::vector<uint8_t>& out, std::string& error) {
  int row_words = 0, data_words = 0;
  if (!layout_sizes(d.bytecode, d.type, d.major, row_words, data_words)) {
    error = std::string("no ") + (d.bytecode ? "byte-code" : "platform") + " layout of type " +
            std::to_string(d.type) + " version " + std::to_string(d.major);
    return false;
  }
  if (d.bytecode && d.major == 0 && d.minor != 0) {
    error = "an unversioned byte-code file has no minor version";
    return false;
  }
  if (d.groups.size() > 32767 || d.routines.size() > 32767) {
    error = "too many groups or routines";
    return false;
  }
  for (size_t g = 0; g < d.groups.size(); ++g) {
    const Group& grp = d.groups[g];
    std::string where = "group " + std::to_string(g + 1) + ": ";
    if (grp.sensors.size() > 32767 || grp.schemes.size() > 32767) {
      error = where + "too many sensors or schemes";
      return false;
    }
    for (const Scheme& s : grp.schemes) {
      if (static_cast<int>(s.row.size()) != row_words) {
        error = where + "scheme " + std::to_string(s.rate) + " has " + std::to_string(s.row.size()) +
                " row words, the layout has " + std::to_string(row_words);
        return false;
      }
    }
    if (static_cast<int>(grp.data.size()) != data_words) {
      error = where + "has " + std::to_string(grp.data.size()) + " data words, the layout has " +
              std::to_string(data_words);
      return false;
    }
  }
  for (const Routine& r : d.routines) {
    if (!check_routine(d, r, error)) return false;
  }

  out.clear();
  Writer w{out};
  const bool unversioned = d.bytecode && d.major == 0;
  const int header_bytes = unversioned ? 2 : 8;
  if (unversioned) {
    w.word(0);  // offset, filled in below
  } else {
    w.word(-d.major);
    w.word(d.minor);
    w.word(d.type);
    w.word(0);  // offset, filled in below
  }
  w.word(static_cast<int>(d.groups.size()));
  for (const Group& grp : d.groups) {
    w.word(static_cast<int>(grp.sensors.size()));
    for (int id : grp.sensors) w.word(id);
    w.word(static_cast<int>(grp.schemes.size()));
    for (const Scheme& s : grp.schemes) {
      w.word(s.rate);
      for (int v : s.row) w.word(v);
    }
    for (int v : grp.data) w.word(v);
  }
  size_t code_start = out.size();
  long offset = static_cast<long>(code_start) - header_bytes;
  if (offset > 32767) {
    error = "group section too large for the offset word";
    return false;
  }
  size_t offset_at = unversioned ? 0 : 6;
  out[offset_at] = static_cast<uint8_t>(offset & 0xFF);
  out[offset_at + 1] = static_cast<uint8_t>((offset >> 8) & 0xFF);

  w.word(static_cast<int>(d.routines.size()));
  for (const Routine& r : d.routines) {
    w.word(r.id);
    const int code_count = static_cast<int>(r.code.size());
    const int run_count = static_cast<int>(r.runs.size());
    if (!d.bytecode) {
      if (!r.extras.empty()) {
        w.word(-static_cast<int>(r.extras.size()));
        for (int v : r.extras) w.word(v);
      }
      w.word(code_count);
      w.word(run_count);
      for (int v : r.code) w.word(v);
    } else {
      if (unversioned) {
        w.word(r.has_idle ? -r.time_num : r.time_num);
        w.word(r.time_div);
        if (r.has_idle) {
          w.word(r.idle_num);
          w.word(r.idle_div);
        }
      } else if (r.has_time) {
        w.word(-r.time_num);
        w.word(r.time_div);
      }
      w.word(code_count);
      w.word(run_count);
      for (int v : r.code) w.byte(v);
    }
    for (int v : r.runs) w.word(v);
  }
  return true;
}

}  // namespace briskgen
