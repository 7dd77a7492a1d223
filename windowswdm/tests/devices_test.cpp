// Devices, links and plug and play: names, the eleventh card, starts over a
// lower driver that succeeds, fails or pends, port ranges, start failures,
// and what stop and remove give back.
#include <dlfcn.h>

#include "fixture.h"
#include "platform/os.h"

namespace kvtest {
namespace {

using Devices = Rig;

// The path starts from the folder of the module that holds kn::live_mdls, so the working directory
// does not matter. dlsym on a handle also searches the library's dependencies, so a name exported
// by one of those would fail the loop too.
TEST(DriverLibrary, ExportsOnlyDriverEntry) {
  std::string path = os::module_folder(reinterpret_cast<const void*>(&kn::live_mdls)) + "/libkvwdm2k.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "DriverEntry"), nullptr);
  for (const char* name : {"Add_device", "Dispatch_pnp", "Dispatch_device_control", "Dispatch_read",
                           "Dispatch_write", "Interrupt_service", "QvPciDpcRoutine", "Dispatch_create_close"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

TEST_F(Devices, CardsGetNamesAndLinksInTheOrderTheyAreAdded) {
  int a = add_card(), b = add_card();
  // The indexes must be certain before ext(1) and pnp_[0] are used: a refused card gives -1 and
  // leaves no slot to look at.
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_TRUE(kn::device_name_exists("\\Device\\KvCamera0"));
  EXPECT_TRUE(kn::device_name_exists("\\Device\\KvCamera1"));
  EXPECT_TRUE(kn::symbolic_link_exists("\\DosDevices\\KvCamera0"));
  EXPECT_TRUE(os::device_registered("\\\\.\\KvCamera1"));
  EXPECT_STREQ(ext(1).link_text, "\\DosDevices\\KvCamera1");
  kn::DeviceObject* d = kn::card_device(pnp_[0]);
  // The device type is the upper half of a control code: 0x22 << 16 is the 0x220000 that code()
  // starts from.
  EXPECT_EQ(d->type, 0x22u);
  EXPECT_TRUE(d->flags & kn::kDoBufferedIo);
  // Windows refuses opens while this flag is set, so the driver has to clear it once the device is
  // ready to be opened.
  EXPECT_FALSE(d->flags & kn::kDoDeviceInitializing);
  EXPECT_FALSE(d->flags & kn::kDoExclusive);
  for (auto* e : ext(0).user_events) EXPECT_EQ(e, nullptr);
  // Create and close succeed with no data, started or not.
  os::DeviceHandle h = open_card(0);
  ASSERT_NE(h, os::kInvalidDeviceHandle);
  EXPECT_EQ(kn::last_status(), kn::kSuccess);
}

// At most one card is present at a time here, so the last refusal can only come from the count of
// cards ever added.
TEST_F(Devices, TheEleventhCardIsRefusedAndNamesAreNeverGivenTwice) {
  for (int i = 0; i < 10; ++i) {
    int c = add_card();
    ASSERT_EQ(c, i);
    // Read before the removal, because ext() goes through the pnp_ slot that remove() sets to
    // null.
    EXPECT_EQ(ext(c).link_text, "\\DosDevices\\KvCamera" + std::to_string(i));
    // Removing a card does not give its number back.
    EXPECT_EQ(remove(c), kn::kSuccess);
    EXPECT_FALSE(os::device_registered("\\\\.\\KvCamera" + std::to_string(i)));
  }
  EXPECT_EQ(add_card(), -1);
  EXPECT_EQ(kn::last_status(), kn::kInsufficientResources);
  EXPECT_FALSE(kn::device_name_exists("\\Device\\KvCamera10"));
}

TEST_F(Devices, StartWaitsForTheLowerDriver) {
  struct Case {
    kn::LowerMode mode;
    kn::Status expect;
    int connected;
  } cases[] = {
      {kn::LowerMode::Succeed, kn::kSuccess, 1},
      {kn::LowerMode::Fail, static_cast<kn::Status>(0xC0000010u), 0},
      {kn::LowerMode::Pend, kn::kSuccess, 1},
  };
  for (const Case& c : cases) {
    sim::KvCard::Config config;
    // All three cards stay until tear-down, so each case takes its own vector (30, 31, 32) and the
    // interrupt count below covers this card alone.
    config.vector = 30 + static_cast<uint32_t>(&c - cases);
    int i = add_card(config, kn::LowerDriver{c.mode, static_cast<kn::Status>(0xC0000010u)});
    ASSERT_GE(i, 0);
    // A pending lower driver must still yield the final status here: the start request may not
    // return before the lower driver has completed it.
    EXPECT_EQ(start(i), c.expect);
    EXPECT_EQ(kn::connected_interrupts(config.vector), c.connected);
    EXPECT_EQ(ext(i).started, c.connected);
    EXPECT_EQ(ext(i).common_buffer != nullptr, c.connected == 1);
  }
  // The cards that started, over Succeed and Pend, each still hold an adapter; the failed one
  // holds none.
  EXPECT_EQ(kn::live_dma_adapters(), 2);
}

TEST_F(Devices, PortRangesAreTakenInOrderAndOnlyTheFirstFour) {
  sim::KvCard::Config config;
  config.port_ranges = 5;
  int i = add_card(config);
  ASSERT_EQ(start(i), kn::kSuccess);
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(ext(i).port_base[r], card(i).range_base(r));
  EXPECT_EQ(ext(i).map_registers, 32u);
  // The interrupt goes in shared, as the resource now says.
  int other = kn::connect_foreign_interrupt(config.vector, [] { return false; });
  // A second routine can join the vector only if the driver connected its own as shared; a nonzero
  // id means it joined.
  EXPECT_NE(other, 0);
  kn::disconnect_foreign_interrupt(other);
  // Two ranges: the registers still answer.
  sim::KvCard::Config two;
  two.port_ranges = 2;
  two.vector = 18;
  int j = add_card(two);
  ASSERT_EQ(start(j, 2), kn::kSuccess);
  EXPECT_EQ(ext(j).port_base[1], card(j).range_base(1));
  // A range that was not handed over leaves its base at zero.
  EXPECT_EQ(ext(j).port_base[2], 0u);
  Answer id = ioctl(open_card(j), 0xFAF, {}, 6);
  EXPECT_TRUE(id.ok);
}

// Each case makes one step of the start fail, and whatever was taken by then must be given back.
TEST_F(Devices, AStartThatCannotHaveItsResourcesFailsAndKeepsNothing) {
  struct Case {
    const char* what;
    void (*arm)();
    kn::Status expect;
  } cases[] = {
      {"adapter", [] { kn::fail_dma_adapter(1); }, kn::kInsufficientResources},
      {"common buffer", [] { kn::fail_common_buffer(1); }, kn::kInsufficientResources},
      {"interrupt", [] { kn::fail_connect_interrupt(static_cast<kn::Status>(0xC0000182u)); },
       static_cast<kn::Status>(0xC0000182u)},
  };
  for (const Case& c : cases) {
    int i = add_card();
    // Armed after the card is added, so that the failure falls on the start.
    c.arm();
    EXPECT_EQ(start(i), c.expect) << c.what;
    EXPECT_EQ(kn::connected_interrupts(card(i).config().vector), 0) << c.what;
    // The adapter and buffer counts cover all cards, so zero also shows that the earlier cases
    // left nothing behind.
    EXPECT_EQ(kn::live_dma_adapters(), 0) << c.what;
    EXPECT_EQ(kn::live_common_buffers(), 0) << c.what;
    // Not started: every request is refused and the card is not touched.
    os::DeviceHandle h = open_card(i);
    EXPECT_EQ(ioctl(h, 0xFAF, {}, 6).status, kn::kDeviceNotReady);
    EXPECT_TRUE(card(i).register_writes().empty());
    EXPECT_EQ(remove(i), kn::kSuccess);
  }
}

TEST_F(Devices, ADeviceNotStartedOrStoppedRefusesEveryRequestAndTouchesNothing) {
  int i = add_card();
  os::DeviceHandle h = open_card(i);
  auto refuse_all = [&](const char* when) {
    for (uint32_t f = 0xFA0; f <= 0xFBE; ++f) {
      GuardedBuffer buf(64);
      // The low two bits of a control code give the transfer method. Function 0xFA7 becomes
      // 0x223E9D, whose low bits are 1, so it goes out as a direct request; a code with 0 there is
      // buffered.
      Answer a = (code(f) & 3) ? ioctl_direct(h, f, words({64, 0, 0, 0, 0}), buf.data(), 64)
                               : ioctl(h, f, words({0, 0, 0, 0, 0}), 64);
      EXPECT_FALSE(a.ok) << when << std::hex << f;
      EXPECT_EQ(a.status, kn::kDeviceNotReady) << when << std::hex << f;
      EXPECT_EQ(a.bytes, 0u);
    }
    EXPECT_EQ(read(h, 8).status, kn::kDeviceNotReady) << when;
    EXPECT_EQ(write(h, {1, 2, 3, 4}).status, kn::kDeviceNotReady) << when;
    EXPECT_TRUE(card(i).register_writes().empty()) << when;
    EXPECT_TRUE(card(i).commands().empty()) << when;
    EXPECT_TRUE(card(i).messages().empty()) << when;
  };
  refuse_all("before start ");
  ASSERT_EQ(start(i), kn::kSuccess);
  UserEvents ev;
  // The first open answers 0; the same request after the restart below answers 50, because the
  // camera is still open.
  EXPECT_EQ(open_camera(h, ev).half(0), 0);
  ASSERT_EQ(stop(i), kn::kSuccess);
  // The start and the open have left entries in the card's log, and refuse_all expects it empty.
  card(i).clear_log();
  refuse_all("after stop ");
  // Started again, the camera is as it was left: open.
  ASSERT_EQ(start(i), kn::kSuccess);
  EXPECT_EQ(open_camera(h, ev).half(0), 50);
  EXPECT_EQ(ioctl(h, 0xFA1).status, kn::kSuccess);
}

TEST_F(Devices, StopAndRemoveGiveBackWhatStartTook) {
  int i = add_started_card();
  os::DeviceHandle h = open_card(i);
  UserEvents ev;
  ASSERT_EQ(open_camera(h, ev).half(0), 0);
  GuardedBuffer buf(64 * 1024);
  ASSERT_TRUE(start_acquisition(h, buf.data(), buf.size()).ok);
  EXPECT_GT(kn::locked_pages(), 0);
  // Some data has moved, so the stop below interrupts an acquisition under way.
  card(i).transfer(1000);
  EXPECT_EQ(stop(i), kn::kSuccess);
  EXPECT_EQ(kn::locked_pages(), 0);
  EXPECT_EQ(kn::live_common_buffers(), 0);
  EXPECT_EQ(kn::live_dma_adapters(), 0);
  EXPECT_EQ(kn::connected_interrupts(card(i).config().vector), 0);
  // The card was given the empty list before the pages went: it writes nothing more.
  EXPECT_EQ(card(i).transfer(4096), 0u);
  EXPECT_TRUE(kn::stray_accesses().empty());
  // A stop keeps the references to the four user events taken by the open; they go only with the
  // removal below.
  EXPECT_EQ(kn::live_object_references(), 4);
  // Another PnP request goes down to the lower driver unchanged.
  EXPECT_EQ(kn::send_pnp(pnp_[i], kn::kMnQueryCapabilities), kn::kNotSupported);
  ASSERT_EQ(start(i), kn::kSuccess);
  // No second open is needed, since the camera stayed open across the stop. The removal that
  // follows finds an acquisition running and has to end it without a stop request before it.
  ASSERT_TRUE(start_acquisition(h, buf.data(), buf.size()).ok);
  EXPECT_EQ(remove(i), kn::kSuccess);
  // The simulated card belongs to the rig and outlives the device, so it can still be asked to
  // transfer.
  EXPECT_EQ(card(i).transfer(4096), 0u);
  EXPECT_EQ(kn::live_object_references(), 0);
  EXPECT_FALSE(kn::symbolic_link_exists("\\DosDevices\\KvCamera0"));
  EXPECT_FALSE(kn::device_name_exists("\\Device\\KvCamera0"));
  // A handle still open on a removed device gets nothing.
  EXPECT_FALSE(ioctl(h, 0xFAF, {}, 6).ok);
  EXPECT_TRUE(buf.guards_intact());
}

}  // namespace
}  // namespace kvtest
