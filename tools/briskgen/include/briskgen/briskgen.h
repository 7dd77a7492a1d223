#pragma once
// briskgen: writes intrapixel data files from a readable text description.
//
// A description holds one file, one statement per line, '#' to the end of a
// line is a comment, numbers are decimal or 0x-hexadecimal:
//
//   layout platform 15          # or: layout bytecode 1 (types 1, 2, 5)
//   version 2 0                 # major, minor; "version 0": unversioned byte code
//   group
//     sensors 135 144           # the sensor (chip) ids of the group
//     scheme 13 : 1 2 3 ...     # ADC rate code, then the row words
//     data : 0 0 5 ...          # the group data words
//   end
//   routine 3                   # one routine record, by id
//     time 5 2                  # byte code: time numerator and divisor
//     idle 3 4                  # byte code version 0: the idle routine's pair
//     extra 1 2                 # platform: extra words before the code count
//     code 0x10*3 (0x20 0x30*4)*2
//   end
//
// Code is a list of elements "value" or "value*count"; "( ... )*R" makes the
// elements inside a group repeated R times. The run table is written exactly
// as the code is written. Row and group-data word counts are checked against
// the layout's sizes.
#include <cstdint>
#include <string>
#include <vector>

namespace briskgen {

struct Scheme {
  int rate = 0;
  std::vector<int> row;
};

struct Group {
  std::vector<int> sensors;
  std::vector<Scheme> schemes;
  std::vector<int> data;
  bool has_data = false;
};

struct Routine {
  int id = 0;
  int line = 0;
  bool has_time = false;
  int time_num = 0, time_div = 0;
  bool has_idle = false;
  int idle_num = 0, idle_div = 0;
  std::vector<int> extras;
  std::vector<int> code;  // code elements
  std::vector<int> runs;  // run table
};

struct Description {
  bool bytecode = false;
  int type = 0;
  int major = -1;
  int minor = 0;
  std::vector<Group> groups;
  std::vector<Routine> routines;
};

// Parses a description; on failure error reads "line N: what".
bool parse(const std::string& text, Description& out, std::string& error);
// Parses the code of a routine into its elements and run table.
bool parse_code(const std::string& text, std::vector<int>& code, std::vector<int>& runs, std::string& error);
// Writes the file image of a parsed description.
bool encode(const Description& desc, std::vector<uint8_t>& out, std::string& error);
// Both steps.
bool generate(const std::string& text, std::vector<uint8_t>& out, std::string& error);

// Row words and group-data words of a layout; false for an unknown layout.
bool layout_sizes(bool bytecode, int type, int major, int& row_words, int& data_words);

}  // namespace briskgen
