#pragma once
// A KX138 object on the simulated PCI card (interface 11) with the
// simulated KX138 controller, the chip database bound, the host's message
// callback captured and a tap on the object's register slots 316/317 that
// logs every register access the routines make ("W 36=0x82", "R 34=0x24").
#include <gtest/gtest.h>

#include "controllers/kx138.h"
#include "register_tap.h"
#include "core/errors.h"
#include "core/manager.h"
#include "platform/os.h"
#include "sim/kx138_controller.h"
#include "sim/pci_card.h"

using Kx138_tap = Register_tap;

class Kx138Test : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(1024);
    sys.card(0).attach(&ctl);
    Bind_chip_database();
    Vantix_Initialize_Error_CallBacks(&Kx138_tap::On_message, nullptr, nullptr);
    Kx138_tap::lines().clear();
    Kx138_tap::messages().clear();
  }
  void TearDown() override {
    if (o != nullptr) Destroy_KX138(o);
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    os::use_virtual_clock(false);
  }
  // A fresh object, optionally bound to an interface and attached to card 1,
  // with the tap in its register slots.
  Controller_object* Open(int32_t interface_type = 11, bool attach = true) {
    o = Create_controller_KX138();
    EXPECT_NE(o, nullptr);
    set_slot(o, kWrite_port_register, &Kx138_tap::Write);
    set_slot(o, kRead_port_register, &Kx138_tap::Read);
    if (interface_type != 0) call_slot<int32_t>(o, kSet_interface_type, interface_type, uint32_t{0});
    if (attach) call_slot<int32_t>(o, kAttach_port, int32_t{1});
    Kx138_tap::lines().clear();
    return o;
  }
  // Open, check and pick a sensor: the object as a host has it after set-up.
  Controller_object* Open_checked(int32_t chip = 1) {
    Open();
    EXPECT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
    if (chip != 0) {
      EXPECT_EQ(call_slot<int32_t>(o, kSet_sensor_type, chip), 1);
    }
    Kx138_tap::lines().clear();
    return o;
  }
  Kx138_private_block* p() { return Kx138_private(o); }
  Lines& lines() { return Kx138_tap::lines(); }
  std::vector<int32_t>& messages() { return Kx138_tap::messages(); }

  sim::SimPciSystem sys{1};
  sim::Kx138Controller ctl{&sys, 0};
  Controller_object* o = nullptr;
};
