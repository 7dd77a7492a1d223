#pragma once
// A KX120/KX121 or KX130 object on the simulated PCI card (interface 11)
// with a simulated controller on the card's link, the chip database bound,
// the host's message callback captured and a tap on the object's register
// slots 316/317 that logs every register access the routines make
// ("W 4=0x18", "R 14").
#include <gtest/gtest.h>

#include "register_tap.h"
#include "core/errors.h"
#include "core/manager.h"
#include "platform/os.h"
#include "sim/pci_card.h"

using Kx12_tap = Register_tap;

class Kx12Test : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(1024);
    Bind_chip_database();
    Vantix_Initialize_Error_CallBacks(&Kx12_tap::On_message, nullptr, nullptr);
    Kx12_tap::lines().clear();
    Kx12_tap::messages().clear();
  }
  void TearDown() override {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    os::use_virtual_clock(false);
  }
  // The object from `create`, bound to the PCI interface and attached to
  // card 1 with `link` on the card, with the tap in its register slots.
  Controller_object* Open(Controller_object* (*create)(int32_t), int32_t type, sim::ControllerLink* link) {
    sys.card(0).attach(link);
    o = create(type);
    EXPECT_NE(o, nullptr);
    Kx12_tap::Insert(o);
    call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0});
    call_slot<int32_t>(o, kAttach_port, int32_t{1});
    Kx12_tap::lines().clear();
    return o;
  }
  Lines& lines() { return Kx12_tap::lines(); }
  std::vector<int32_t>& messages() { return Kx12_tap::messages(); }

  sim::SimPciSystem sys{1};
  Controller_object* o = nullptr;
};
