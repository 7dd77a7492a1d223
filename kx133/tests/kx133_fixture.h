#pragma once
// A KX133 object on the simulated PCI card with the simulated KX133
// controller and head, and the card's register log in the form
// "W 0x40=0x83/2".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/manager.h"
#include "kx133/kx133.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"

using Lines = std::vector<std::string>;

inline std::string W(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "W 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}
inline std::string R(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "R 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}

class KX133SimTest : public ::testing::Test {
 protected:
  explicit KX133SimTest(const sim::Kx133HeadVariant& head = sim::kx133_heads::standard()) : ctl(head) {}
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.card(0).attach(&ctl);
  }
  void TearDown() override {
    if (o != nullptr) Destroy_KX133(o);
    if (port != nullptr) Dorvik_Destroy(port);
    os::use_virtual_clock(false);
  }
  // A bare port on the card, for the routines that take one.
  Physical_port* Open_port() {
    port = Dorvik_Create_physical_port(kPortPci);
    EXPECT_NE(port, nullptr);
    log().clear();
    return port;
  }
  // A type-10 object bound to the card through its interface slot.
  Controller_object* Open_object(int32_t interface_type = 11) {
    o = Create_controller_KX133();
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, interface_type, 0), 1);
    log().clear();
    return o;
  }
  // A type-10 object on the card, attached and checked, with the chip at
  // speed 11 (the chip database bound); the log is cleared.
  void Open_checked_object(int32_t chip) {
    ASSERT_EQ(Bind_chip_database(), 1);
    Open_object();
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, chip), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 11), 1);
    log().clear();
  }
  Physical_port* Object_port() { return static_cast<Physical_port*>(o->port); }
  sim::AccessLog& log() { return sys.card(0).mailbox().log(); }
  // The controller-register accesses only (the card's own registers from 0x100 are left out).
  Lines Register_lines() {
    Lines out;
    for (const sim::LogEntry& e : log().entries())
      if (e.address < 0x100 && e.kind != sim::Access::Request) out.push_back(sim::format(e));
    return out;
  }

  sim::SimPciSystem sys{1};
  sim::Kx133Controller ctl;
  Physical_port* port = nullptr;
  Controller_object* o = nullptr;
};
