#pragma once
// An older controller on the simulated KX133 (type 10, or the Nelto when
// asked), a fresh host folder of its own, the shared code reset, and the
// dispatcher driven directly; a second object may be made in `other`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "diag/diag_kx133.h"
#include "kx133_fixture.h"

class KX133DiagTest : public KX133SimTest {
 protected:
  explicit KX133DiagTest(bool nelto = false) : nelto_(nelto) {}
  void SetUp() override {
    KX133SimTest::SetUp();
    if (nelto_) {
      o = Create_controller_NELTO();
      ASSERT_NE(o, nullptr);
      ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, int32_t{0}), 1);
    } else {
      Open_object();
    }
    folder_ = std::filesystem::temp_directory_path() /
              ("diag_kx133_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    os::set_host_folder(folder_.string());
    Set_old_diag_code(0);
  }
  void TearDown() override {
    if (other != nullptr) Destroy_KX133(other);
    KX133SimTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  int32_t Set(Controller_object* x, int32_t p, int32_t v) { return Set_diag_parameter_KX133(x, p, v); }
  int32_t Get(Controller_object* x, int32_t p, int32_t initial = -99) {
    int32_t v = initial;
    EXPECT_EQ(Get_diag_parameter_KX133(x, p, &v), 1);
    return v;
  }
  std::filesystem::path folder_;
  Controller_object* other = nullptr;
  bool nelto_;
};
