#pragma once
// A Tessmar object on the IEEE 1394 interface (23) with the simulated
// Tessmar head behind the simulated 1394 camera, the chip database bound
// and the virtual clock on. The camera's access log holds every quadlet the
// port moved, block data included.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "controllers/tessmar.h"
#include "core/manager.h"
#include "platform/os.h"
#include "platform/setupapi_devices.h"
#include "sim/ieee1394_camera.h"
#include "sim/tessmar_head.h"

using Quadlets = std::vector<std::pair<uint32_t, uint32_t>>;  // (address, value)

class TessmarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    setupapi::clear_device_interfaces();
    camera = sim::Ieee1394Camera::attach("\\\\?\\1394#tessmar&unit#{9677da88-be40-4461-875b-c337e1b03e70}");
    camera->set_head(&head);
    Bind_chip_database();
  }
  void TearDown() override {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    camera->set_head(nullptr);
    camera->detach();
    os::use_virtual_clock(false);
  }
  // A fresh object on the 1394 interface, attached, with the log cleared.
  Controller_object* Open() {
    o = Create_controller_Tessmar();
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{23}, uint32_t{0}), 1);
    call_slot<int32_t>(o, kAttach_port, int32_t{1});
    o->status = 0;
    Log().clear();
    return o;
  }
  Tessmar_private_block* p() { return Tessmar_private(o); }
  sim::AccessLog& Log() { return camera->registers().log(); }
  Quadlets Accesses(sim::Access kind) {
    Quadlets out;
    for (const sim::LogEntry& e : Log().entries())
      if (e.kind == kind) out.emplace_back(e.address, e.value);
    return out;
  }
  Quadlets Writes() { return Accesses(sim::Access::Write); }
  Quadlets Reads() { return Accesses(sim::Access::Read); }
  // The registers written in order; a run of scan-memory quadlets is one
  // entry (its first address).
  std::vector<uint32_t> Written_registers() {
    std::vector<uint32_t> out;
    uint32_t next_scan = 0;
    for (const auto& [address, value] : Writes()) {
      const bool scan = address >= tessmar_head::kScanMemory &&
                        address < tessmar_head::kScanMemory + tessmar_head::kScanMemoryBytes;
      if (scan && address == next_scan) {
        next_scan += 4;
        continue;
      }
      out.push_back(address);
      next_scan = scan ? address + 4 : 0;
    }
    return out;
  }
  bool Wrote(uint32_t address) {
    for (const auto& w : Writes())
      if (w.first == address) return true;
    return false;
  }
  uint32_t Last_written(uint32_t address) {
    uint32_t v = 0xDEADBEEF;
    for (const auto& w : Writes())
      if (w.first == address) v = w.second;
    return v;
  }

  sim::TessmarHead head{2048, 2048};
  std::shared_ptr<sim::Ieee1394Camera> camera;
  Controller_object* o = nullptr;
};
