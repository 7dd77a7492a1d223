#pragma once
// Data files for the tests: the generated files of the build lie beside
// libBrisk32.so; a test's own files go into a fresh folder inside that folder,
// named relative to it, and are removed with it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "briskgen/briskgen.h"
#include "intrapixel/brisk.h"
#include "platform/os.h"

inline std::string brisk_folder() {
  return os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
}

class DataFolder {
 public:
  DataFolder() {
    std::string tmpl = brisk_folder() + "/brisk_test_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
    name_ = std::filesystem::path(path_).filename().string();
  }
  ~DataFolder() { std::filesystem::remove_all(path_); }

  // Writes bytes as name; returns the name to hand to the library.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    FILE* f = fopen((path_ + "/" + name).c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return name_ + "/" + name;
  }
  std::string write_words(const std::string& name, const std::vector<int>& words) const {
    std::vector<uint8_t> bytes;
    for (int w : words) {
      bytes.push_back(static_cast<uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    return write(name, bytes);
  }
  // Generates the file from a description.
  std::string generate(const std::string& name, const std::string& description) const {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(briskgen::generate(description, image, error)) << error;
    return write(name, image);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string name_;
};

inline std::vector<uint8_t> generated(const std::string& description) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(briskgen::generate(description, image, error)) << error;
  return image;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return out;
}
