// The whole-road fixture of a controller on the simulated PCI card: the
// manager on the virtual clock, card 0's link to the simulated controller,
// the object's slots, and readout regions in sensor coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "platform/os.h"
#include "sim/pci_card.h"

// A readout region in sensor coordinates: columns c1..c2, rows r1..r2.
struct Road_region {
  int32_t c1, r1, c2, r2;
};

class PciRoadTest : public ::testing::Test {
 protected:
  explicit PciRoadTest(uint32_t buffer_pages = 4096) : buffer_pages_(buffer_pages) {}
  // The simulated controller on card 0's link.
  virtual sim::ControllerLink* Controller_link() = 0;

  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(buffer_pages_);
    sys.card(0).attach(Controller_link());
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    os::use_virtual_clock(false);
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  // The regions (orientation 0) with the access patterns on.
  void Set_regions(const std::vector<Road_region>& list) {
    for (const Road_region& r : list) {
      int32_t rect[4] = {r.c1, r.r1, r.c2, r.r2};
      ASSERT_EQ(Call<int32_t>(kSet_image_access_rect, rect, int32_t{0}), 1);
    }
    Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
    Call<int32_t>(kSet_use_accesspattern_y, int32_t{1});
  }
  // The same with the binning given.
  void Set_regions(const std::vector<Road_region>& list, int32_t column_group, int32_t row_group) {
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, column_group), 1);
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_y, row_group), 1);
    Set_regions(list);
  }

  sim::SimPciSystem sys{1};
  Controller_object* o = nullptr;

 private:
  uint32_t buffer_pages_;
};
