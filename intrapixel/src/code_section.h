#pragma once
// The code section of a data file: a record count and the routine records,
// searched by routine id. Records are expected in rising id order; a wanted id
// not above the one before starts the search again at the section's start.
#include <cstdint>

#include "data_file.h"

namespace brisk {

// What precedes a record's code: the element counts and, in the byte-code
// layout, the time pairs.
struct RecordHead {
  int32_t code_count = 0;   // code elements (words or bytes)
  int32_t run_count = 0;    // run-table words
  bool has_time = false;    // time numerator and divisor
  int32_t time_num = 0, time_div = 0;
  bool has_idle = false;    // idle routine's time pair (byte-code version 0)
  int32_t idle_num = 0, idle_div = 0;
};

// Reads the head of one record after its id; false for a short or broken head.
using HeadReader = bool (*)(DataFile& file, int version, RecordHead& head);
bool read_platform_head(DataFile& file, int version, RecordHead& head);
bool read_bytecode_head(DataFile& file, int version, RecordHead& head);

class CodeSection {
 public:
  CodeSection(DataFile& file, int64_t start_byte, HeadReader reader, int version, int element_bytes)
      : file_(file), start_(start_byte), reader_(reader), version_(version), element_bytes_(element_bytes) {}

  // Positions the file at the code of the record with `id`. Result: BRISK_OK,
  // BRISK_ERR_NO_ROUTINE or BRISK_ERR_MALFORMED.
  int find(int16_t id, RecordHead& head);

 private:
  DataFile& file_;
  int64_t start_;
  HeadReader reader_;
  int version_;
  int element_bytes_;
  bool started_ = false;
  int32_t remaining_ = 0;
  int32_t previous_ = 0;
};

}  // namespace brisk
