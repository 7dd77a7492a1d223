#pragma once
// Read-only access to an intrapixel data file: 16-bit little-endian words,
// bytes and seeks, every one checked against the file's end so that counts
// read from a damaged file can never move a read past it.
#include <cstdint>
#include <cstdio>
#include <string>

namespace brisk {

class DataFile {
 public:
  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  bool open(const std::string& path);  // read-only, binary
  void close();
  bool is_open() const { return file_ != nullptr; }

  bool word(int16_t& out);
  bool words(int16_t* out, int64_t count);
  bool bytes(uint8_t* out, int64_t count);
  // Positions in bytes from the start; a seek outside the file fails.
  bool seek(int64_t position);
  bool skip(int64_t byte_count);
  bool skip_words(int64_t count) { return skip(2 * count); }
  int64_t position() const { return pos_; }
  int64_t size() const { return size_; }

 private:
  FILE* file_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

}  // namespace brisk
