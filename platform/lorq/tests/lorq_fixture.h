#pragma once
// libLorq32 on a simulated installation: a fresh host folder holding the
// "lorq.ini" the installation writes, the virtual clock, the library's test
// control cleared, and the library closed again after each test (every
// camera closed, every block freed, no thread left running).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lorq/lorq.h"
#include "lorq/lorq_control.h"
#include "platform/os.h"
#include "platform/thread.h"
#include "sim/installation.h"

class LorqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/lorq_testXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    os::set_host_folder(folder_);
    Lorq_reset_control();
    threads_before_ = os::running_threads();
    blocks_before_ = Lorq_open_blocks();
  }

  void TearDown() override {
    Lorq_reset_control();
    Lorq_CloseLibrary();
    EXPECT_EQ(Lorq_open_cameras(), 0);
    EXPECT_EQ(Lorq_open_blocks(), blocks_before_) << "every block freed";
    install_.reset();
    EXPECT_EQ(os::running_threads(), threads_before_);
    os::set_ui_sink({});
    std::system(("rm -rf " + folder_).c_str());
    os::use_virtual_clock(false);
  }

  // The installation; "lorq.ini" names its cameras.
  void Install(const sim::InstallDescription& d) { install_ = std::make_unique<sim::Installation>(d); }
  // Dasku heads of these types, each under a "lorq.ini" entry named
  // "dasku<i>" (sim::Dasku_installation).
  void Install_dasku(std::initializer_list<int32_t> types) { Install(sim::Dasku_installation(types)); }
  // Opens the library and the camera of that name.
  int16_t Open(const char* name) {
    if (Lorq_OpenLibrary() == 0) ADD_FAILURE() << "library open";
    int16_t h = -1;
    EXPECT_EQ(Lorq_OpenCamera(name, &h, 0), 1) << name << ": error " << Lorq_GetErrorCode();
    return h;
  }
  sim::CameraHead* Head(int i = 0) { return install_->dasku_head(i); }

  std::unique_ptr<sim::Installation> install_;
  std::string folder_;
  int threads_before_ = 0;
  int32_t blocks_before_ = 0;
};
