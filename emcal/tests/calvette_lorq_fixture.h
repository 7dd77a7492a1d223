#pragma once
// The plug-in on libLorq32 and simulated Dasku heads: the library's fixture
// (host folder, virtual clock, test control), the folder also the current
// directory (trace files), the library open and the plug-in's state fresh.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "calvette/calvette.h"
#include "calvette_internal.h"
#include "lorq_fixture.h"
#include "sim/camera_head.h"

class CalvetteLorqTest : public LorqTest {
 protected:
  void SetUp() override {
    LorqTest::SetUp();
    calvette::g_state = {};
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    if (calvette::g_state.initialised) lq_emc_uninit_plugin();
    std::filesystem::current_path(old_dir_);
    LorqTest::TearDown();
  }
  // Dasku heads of these (type, chip) under "lorq.ini" entries "dasku<i>".
  void Install_heads(std::initializer_list<std::pair<int32_t, uint16_t>> heads) {
    sim::InstallDescription d;
    int i = 0;
    for (const auto& [type, chip] : heads) {
      sim::InstallDaskuHead h;
      h.type = type;
      h.chip = chip;
      h.serial = "DK-" + std::to_string(i);
      d.dasku.push_back(h);
      d.cameras.push_back({.name = "dasku" + std::to_string(i), .type = type, .driver = "zygige", .id = h.serial});
      ++i;
    }
    Install(d);
    ASSERT_EQ(Lorq_OpenLibrary(), 1);
  }
  int16_t Plugin_open(const char* name) {
    int16_t h = -1;
    EXPECT_EQ(lq_emc_cam_open(name, &h), 1) << name << ": " << lq_emc_error_code() << ", library "
                                            << Lorq_GetErrorCode();
    return h;
  }
  // Writes the head saw of one register since the log was last cleared.
  std::vector<uint32_t> Writes(int head, uint32_t reg) {
    std::vector<uint32_t> v;
    for (const sim::LogEntry& e : Head(head)->registers().log().entries())
      if (e.kind == sim::Access::Write && e.address == reg) v.push_back(e.value);
    return v;
  }

  std::filesystem::path old_dir_;
};
