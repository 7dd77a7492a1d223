// Rights per event handle: duplicates that grant less, and the checks of set,
// reset and wait.
#include <gtest/gtest.h>

#include "platform/object_rights.h"
#include "platform/os.h"
#include "platform/sync.h"

namespace {

TEST(ObjectRights, DuplicateGrantsOnlyItsRightsOverTheSameEvent) {
  int before = os::open_event_handles();
  // Manual reset matters here: the successful wait further down must leave the signal set for
  // later checks.
  os::EventHandle full = os::create_event(true, false, nullptr);
  EXPECT_EQ(os::event_rights(full), static_cast<uint32_t>(os::kEventAllAccess));
  os::EventHandle wait_only = os::duplicate_event(full, os::kEventSynchronize);
  os::EventHandle set_only = os::duplicate_event(full, os::kEventModifyState);
  ASSERT_NE(wait_only, 0u);
  ASSERT_NE(set_only, 0u);
  EXPECT_EQ(os::event_rights(wait_only), static_cast<uint32_t>(os::kEventSynchronize));

  // A refused set must also change nothing, so the state is read back through the full handle.
  EXPECT_FALSE(os::set_event(wait_only));
  EXPECT_FALSE(os::event_signalled(full));
  // The event is unsignalled at this point. A wait that ignored the rights would report a timeout,
  // so kWaitFailed shows that the missing synchronize right was noticed first.
  EXPECT_EQ(os::wait_for_event(set_only, 0), os::kWaitFailed);
  EXPECT_TRUE(os::set_event(set_only));
  EXPECT_TRUE(os::event_signalled(wait_only));  // one object behind all three handles
  EXPECT_FALSE(os::reset_event(wait_only));
  // Succeeds only because the refused reset on the line before left the signal in place.
  EXPECT_EQ(os::wait_for_event(wait_only, 0), os::kWaitObject0);

  // The event lives while any handle is open.
  EXPECT_TRUE(os::close_event(full));
  EXPECT_TRUE(os::reset_event(set_only));
  EXPECT_FALSE(os::event_signalled(wait_only));
  EXPECT_TRUE(os::close_event(wait_only));
  EXPECT_TRUE(os::close_event(set_only));
  // A closed handle reports no rights and cannot be the source of a new duplicate.
  EXPECT_EQ(os::event_rights(set_only), 0u);
  EXPECT_EQ(os::duplicate_event(set_only, os::kEventAllAccess), 0u);
  EXPECT_EQ(os::open_event_handles(), before);
}

TEST(ObjectRights, StateIsReadWithoutTakingAnAutomaticSignal) {
  os::EventHandle e = os::create_event(false, true, nullptr);
  EXPECT_TRUE(os::event_signalled(e));
  // Read twice on purpose: had the first read consumed the signal, this one would find the event
  // reset.
  EXPECT_TRUE(os::event_signalled(e));
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
  EXPECT_FALSE(os::event_signalled(e));
  EXPECT_TRUE(os::close_event(e));
  EXPECT_FALSE(os::event_signalled(e));
}

TEST(ObjectRights, DeviceHandlesAreKnownAsOpen) {
  EXPECT_FALSE(os::device_handle_open(os::kInvalidDeviceHandle));
  EXPECT_FALSE(os::device_handle_open(0x100));
}

}  // namespace
