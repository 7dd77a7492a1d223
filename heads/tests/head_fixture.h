#pragma once
// A camera-head object on the simulated camera head over the GigE link: the
// head plugged and listed for the device finder, the host folder a fresh
// temporary folder, the diagnostics' switches reset, and the head's register
// log in the form "W 0x8=0x1/2".
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "datacollect/kelda.h"
#include "diag/diag_heads.h"
#include "gige/cy.h"
#include "heads/heads.h"
#include "platform/os.h"
#include "platform/thread.h"
#include "sim/camera_head.h"
#include "sim/gige_device_entry.h"

using Lines = std::vector<std::string>;

inline std::string W(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "W 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}

// The base profile with a family's head code and chip.
inline sim::HeadProfile Profile_with(uint16_t head_code, uint16_t chip) {
  sim::HeadProfile p = sim::head_profiles::base();
  p.head_code = head_code;
  p.chip = chip;
  return p;
}

inline uint32_t Address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A readout region as a host asks for it: rows first, last, group; columns
// first, last, group.
using Host_region = std::array<int32_t, 6>;
constexpr int kAdd_access_rect = 160;
// Sets the regions the way a host does: the old ones cleared (slot 171);
// for each new one the row and column group sizes (slots 156, 158) and its
// rectangle (slot 160: first column, first row, last column, last row); then
// both access-pattern switches on (slots 172, 174). No region leaves the
// switches off: the whole sensor is read. The object's lists own the nodes.
inline void Set_host_regions(Controller_object* o, const std::vector<Host_region>& regions) {
  ASSERT_EQ(call_slot<int32_t>(o, kClear_access_pattern), 1);
  if (regions.empty()) return;
  for (const Host_region& r : regions) {
    ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_y, r[2]), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_x, r[5]), 1);
    const int32_t rect[4] = {r[3], r[0], r[4], r[1]};
    ASSERT_EQ(call_slot<int32_t>(o, kAdd_access_rect, rect), 1);
  }
  ASSERT_EQ(call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1}), 1);
}

class HeadTest : public ::testing::Test {
 protected:
  explicit HeadTest(sim::HeadProfile profile = sim::head_profiles::base()) : profile_(std::move(profile)) {}

  void SetUp() override {
    os::use_virtual_clock(true, 0);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    char folder[] = "/tmp/heads_testXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    os::set_host_folder(folder_);
    if (Get_chip_database() == nullptr) {
      ASSERT_EQ(Bind_chip_database(), 1);
    }
    Reset_register_log();
    Register_diag() = Register_diag_switches{};
    Clear_configured_registers();
    Clear_software_register_record();
    Shown_diag_messages().clear();
    threads_before_ = os::running_threads();
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-27]";
    id.ip_address = "[192.0.2.27]";
    id.adapter_id = "{adapter-1}";
    id.access_mode = 3;
    head = sim::CameraHead::plug(profile_, id);
    sim::Publish_gige_head(id);
  }

  void TearDown() override {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    o = nullptr;
    for (auto it = saved_rows_.rbegin(); it != saved_rows_.rend(); ++it) *Head_family(it->first) = it->second;
    saved_rows_.clear();
    EXPECT_EQ(os::running_threads(), threads_before_);
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    head.reset();
    sim::GigeHead::unplug_all();
    Set_gige_device_table(nullptr, 0);
    Register_diag() = Register_diag_switches{};
    Clear_configured_registers();
    Clear_software_register_record();
    os::set_ui_sink({});
    std::system(("rm -rf " + folder_).c_str());
    os::use_virtual_clock(false);
  }

  // Puts a row with nothing of its own on a type (the base steps and
  // defaults, as a family that adds no routine) for the base tests; the
  // family's row comes back in TearDown once the object is gone.
  void Use_plain_family(int32_t type, int32_t head_code, int32_t chip, uint32_t hw_mark_all = 0xC5F3D) {
    Head_family_row* row = Head_family(type);
    saved_rows_.emplace_back(type, *row);
    Head_family_row r{};
    r.type = type;
    r.family_word = row->family_word;
    r.head_code = head_code;
    r.has_mark_all = true;
    r.hw_mark_all = hw_mark_all;
    r.readout_mark_all = 0x3F;
    r.default_chip = chip;
    r.ext_record_bytes = 64;
    r.program = Base_program_steps();
    r.check_controller = Check_controller_Family;
    *row = r;
  }
  // A new object of the type (not opened).
  Controller_object* Create(int32_t type) {
    o = type == kFirstHeadType ? Create_controller_Common(type) : Create_controller_Family(type);
    EXPECT_NE(o, nullptr);
    return o;
  }
  // An object of the type opened on the simulated head (GigE camera 1).
  Controller_object* Open(int32_t type = kFirstHeadType) {
    Create(type);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    log().clear();
    return o;
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  Camera_private_block* P() { return private_block(o); }
  Physical_port* Port() { return Head_port(o); }
  sim::AccessLog& log() { return head->registers().log(); }
  // Register writes only, in order.
  Lines Writes() { return log().lines(sim::Access::Write); }
  // A register log without its header, column line and rule.
  std::string Log_body(const std::string& name) {
    const std::string s = Host_file(name);
    const std::string rule = "\n" + std::string(60, '-') + "\n";
    const size_t p = s.find(rule);
    return p == std::string::npos ? s : s.substr(p + rule.size());
  }
  std::string Host_file(const std::string& name) {
    std::ifstream f(folder_ + "/" + name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Write_host_file(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name) << text;
  }
  Diag_block* Diag() { return Get_diag_block(o); }
  // Moves virtual time on until the head reports a new frame (the grab
  // thread copies it into the host's buffer meanwhile).
  void Wait_for_frame() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((Call<int32_t>(kCheck_data) & kStatusNewFrame) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "no frame";
      os::advance_clock(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  // Waits for the next frame and locks it (the caller unlocks it).
  void Lock_next_frame(const uint8_t** frame, int32_t* bytes) {
    Call<int32_t>(kClear_frame_status);
    ASSERT_NO_FATAL_FAILURE(Wait_for_frame());
    void* f = nullptr;
    ASSERT_EQ(Call<int32_t>(kLock_frame_data, &f, bytes), 1);
    *frame = static_cast<const uint8_t*>(f);
  }

  sim::HeadProfile profile_;
  std::shared_ptr<sim::CameraHead> head;
  Controller_object* o = nullptr;
  std::string folder_;
  int threads_before_ = 0;
  std::vector<std::pair<int32_t, Head_family_row>> saved_rows_;
};
