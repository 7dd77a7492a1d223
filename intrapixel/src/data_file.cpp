/*
 * Wraps a stdio stream whose length is measured once at open, and tests reads and seeks against
 * that length before touching the stream. word and words end in bytes, and skip ends in seek, so
 * after open only those two advance the tracked position.
 */
#include "data_file.h"

namespace brisk {

DataFile::~DataFile() { close(); }

bool DataFile::open(const std::string& path) {
  close();
  file_ = fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  if (fseek(file_, 0, SEEK_END) != 0) {
    close();
    return false;
  }
  long end = ftell(file_);
  if (end < 0 || fseek(file_, 0, SEEK_SET) != 0) {
    close();
    return false;
  }
  size_ = end;
  pos_ = 0;
  return true;
}

void DataFile::close() {
  if (file_ != nullptr) fclose(file_);
  file_ = nullptr;
  size_ = 0;
  pos_ = 0;
}

bool DataFile::bytes(uint8_t* out, int64_t count) {
  if (file_ == nullptr || count < 0 || count > size_ - pos_) return false;
  if (count == 0) return true;
  if (fread(out, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count)) return false;
  pos_ += count;
  return true;
}

bool DataFile::word(int16_t& out) {
  uint8_t b[2];
  if (!bytes(b, 2)) return false;
  // Low byte first: the bytes FE FF give 0xFFFE, which is -2.
  out = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return true;
}

bool DataFile::words(int16_t* out, int64_t count) {
  // With 5 bytes left, a request for 3 words fails here, before out is touched.
  if (count < 0 || count > (size_ - pos_) / 2) return false;
  for (int64_t i = 0; i < count; ++i) {
    if (!word(out[i])) return false;
  }
  return true;
}

bool DataFile::seek(int64_t position) {
  // The end itself is a valid position, so skipping a last block succeeds.
  if (file_ == nullptr || position < 0 || position > size_) return false;
  if (fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
  pos_ = position;
  return true;
}

bool DataFile::skip(int64_t byte_count) { return seek(pos_ + byte_count); }

}  // namespace brisk
