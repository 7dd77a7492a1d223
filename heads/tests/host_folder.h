/*
 * Points the os layer's host folder at a temporary directory while one object lives, then puts the
 * saved setting back and deletes the directory.
 */
#pragma once
// A fresh folder beside the "host program" for one test, with helpers to
// write and read its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os.h"

class Host_folder {
 public:
  Host_folder() {
    // Null outside a running test, so construct this only in a test or its fixture.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("vx_heads_") + info->test_suite_name() + "_" + info->name());
    // Clears leftovers of a run that ended before the destructor.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    saved_ = os::host_folder();
    os::set_host_folder(folder_.string());
  }
  ~Host_folder() {
    os::set_host_folder(saved_);
    std::filesystem::remove_all(folder_);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  // A missing file also reads as an empty string; exists() tells the two apart.
  std::string read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
  void remove(const std::string& name) const { std::filesystem::remove(folder_ / name); }

 private:
  std::filesystem::path folder_;
  std::string saved_;
};
