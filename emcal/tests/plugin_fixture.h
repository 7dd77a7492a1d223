#pragma once
// The plug-in over the stand-in library, in a scratch directory of its own
// (trace files land in the current directory).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "calvette/calvette.h"
#include "calvette_internal.h"
#include "fake_lorq.h"

class Plugin_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_lorq::reset();
    calvette::g_state = {};
    std::string pattern = (std::filesystem::temp_directory_path() / "calvette_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(scratch_);
  }
  // Initialises the plug-in and opens the stand-in camera `name`.
  int16_t Open(const std::string& name) {
    int16_t handle = 0;
    EXPECT_EQ(lq_emc_cam_open(name.c_str(), &handle), 1) << lq_emc_error_code();
    return handle;
  }
  void Init() { ASSERT_EQ(lq_emc_init_plugin(), 1); }

  std::filesystem::path scratch_;
  std::filesystem::path old_dir_;
};
