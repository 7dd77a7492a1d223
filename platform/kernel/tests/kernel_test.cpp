// The kernel layer: requests through links (buffered and direct), completion
// routines over a pending lower driver, page locks and bus addresses, the
// bus, DPCs, the interrupt controller and object references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/manager.h"
#include "platform/device.h"
#include "platform/object_rights.h"
#include "platform/sync.h"

namespace {

// A driver of the test: one device per card; a control request answers as
// many bytes as its first input byte says, and reports what it saw.
struct Seen {
  uint32_t code = 0, in_length = 0, out_length = 0;
  bool had_mdl = false;
  uint32_t mdl_bytes = 0;
  std::vector<uint8_t> input;
};
// Overwritten by each control request, so a test has to check it before sending the next one.
Seen g_seen;

// Lives in the device's extension. test_add stores the device below, and test_pnp passes requests
// down to it.
struct TestExtension {
  kn::DeviceObject* lower;
};

kn::Status KN_CALL test_control(kn::DeviceObject*, kn::Request* r) {
  kn::StackLocation* s = kn::current_stack(r);
  g_seen.code = s->parameters.control.code;
  g_seen.in_length = s->parameters.control.input_length;
  g_seen.out_length = s->parameters.control.output_length;
  g_seen.had_mdl = r->mdl != nullptr;
  // A request can arrive without an MDL: buffered ones do, and so does a direct one with an empty
  // output buffer.
  g_seen.mdl_bytes = r->mdl ? kn::mdl_byte_count(r->mdl) : 0;
  auto* buf = static_cast<uint8_t*>(r->system_buffer);
  g_seen.input.assign(buf, buf + g_seen.in_length);
  // Buffered requests answer in the system buffer; direct ones have only their input there.
  uint32_t answer = g_seen.in_length && kn::control_method(g_seen.code) == kn::kMethodBuffered ? buf[0] : 0;
  // Writing stops at the output length, but the full answer is reported below. A first byte of 12
  // with room for 2 writes two bytes and claims 12, which is how the test provokes an overlong
  // answer.
  for (uint32_t i = 0; i < answer && i < g_seen.out_length; ++i) buf[i] = static_cast<uint8_t>(0xA0 + i);
  r->io_status.information = answer;
  r->io_status.status = kn::kSuccess;
  kn::complete_request(r, 0);
  return kn::kSuccess;
}

kn::Status KN_CALL test_simple(kn::DeviceObject*, kn::Request* r) {
  r->io_status.status = kn::kSuccess;
  r->io_status.information = 0;
  kn::complete_request(r, 0);
  return kn::kSuccess;
}

// Wakes test_pnp and halts the completion there. The request then belongs to test_pnp again, which
// must complete it a second time.
kn::Status KN_CALL on_lower_done(kn::DeviceObject*, kn::Request*, void* context) {
  kn::set_event(static_cast<kn::Event*>(context), 0, false);
  return kn::kMoreProcessingRequired;
}

// A remove is passed down and the device taken apart; any other minor code goes down first and is
// completed here after the lower driver has finished.
kn::Status KN_CALL test_pnp(kn::DeviceObject* d, kn::Request* r) {
  auto* ext = static_cast<TestExtension*>(d->extension);
  kn::StackLocation* s = kn::current_stack(r);
  if (s->minor == kn::kMnRemoveDevice) {
    // No completion routine is needed on this path, so the lower driver can use this stack
    // location itself.
    kn::skip_current_stack(r);
    kn::Status st = kn::call_driver(ext->lower, r);
    kn::CountedString link;
    kn::init_counted_string(&link, "\\DosDevices\\KnTest0");
    kn::delete_symbolic_link(&link);
    // The extension is part of the device, so ext->lower has to be used before delete_device.
    kn::detach_device(ext->lower);
    kn::delete_device(d);
    return st;
  }
  // Waits for the lower driver the way a start does.
  kn::Event done;
  kn::initialize_event(&done, kn::kNotificationEvent, false);
  // The lower driver needs its own copy of the parameters, because the completion routine is kept
  // with the next stack location. The copy comes first so that it cannot overwrite the routine.
  kn::copy_stack_to_next(r);
  kn::set_completion_routine(r, on_lower_done, &done, true, true, true);
  kn::Status st = kn::call_driver(ext->lower, r);
  if (st == kn::kPending) {
    // The wait runs the bus's deferred completion, which calls on_lower_done. Returning earlier
    // would leave that routine with a pointer to an event on a dead stack frame.
    EXPECT_EQ(kn::wait_for_event(&done), kn::kSuccess);
    // kPending was only the interim answer; the final status is in the request once the event is
    // set.
    st = r->io_status.status;
  }
  r->io_status.status = st;
  kn::complete_request(r, 0);
  return st;
}

kn::Status KN_CALL test_add(kn::DriverObject* drv, kn::DeviceObject* pdo) {
  kn::CountedString name, link;
  kn::init_counted_string(&name, "\\Device\\KnTest0");
  kn::init_counted_string(&link, "\\DosDevices\\KnTest0");
  kn::DeviceObject* d = nullptr;
  kn::Status s = kn::create_device(drv, sizeof(TestExtension), &name, 0x22, 0, false, &d);
  if (!kn::succeeded(s)) return s;
  s = kn::create_symbolic_link(&link, &name);
  // Requests must go to the device that attaching returns, the one directly below at that moment,
  // rather than to pdo by assumption.
  static_cast<TestExtension*>(d->extension)->lower = kn::attach_device_to_stack(d, pdo);
  d->flags &= ~kn::kDoDeviceInitializing;
  return s;
}

kn::Status KN_CALL test_entry(kn::DriverObject* drv, kn::CountedString*) {
  drv->major_function[kn::kMjCreate] = test_simple;
  drv->major_function[kn::kMjClose] = test_simple;
  drv->major_function[kn::kMjDeviceControl] = test_control;
  drv->major_function[kn::kMjPnp] = test_pnp;
  drv->extension->add_device = test_add;
  return kn::kSuccess;
}

// Loads the test driver from its entry routine, without a library, for each test. A test sets
// card_ when it adds a card, and TearDown then removes it.
class Kernel : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = kn::load_driver(test_entry, "kntest");
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    // The card goes before the driver, because removing it still calls the driver's dispatch
    // routine. The counters after that catch any device, MDL, page lock or request that a test
    // left behind.
    if (card_) kn::remove_card(card_);
    kn::unload_driver(driver_);
    EXPECT_EQ(kn::live_device_objects(), 0);
    EXPECT_EQ(kn::live_mdls(), 0);
    EXPECT_EQ(kn::locked_pages(), 0);
    EXPECT_EQ(kn::uncompleted_requests(), 0);
  }
  kn::LoadedDriver* driver_ = nullptr;
  kn::PnpCard* card_ = nullptr;
};

TEST_F(Kernel, BufferedRequestsCopyInAndOutByTheInformationLength) {
  card_ = kn::add_card(driver_);
  ASSERT_NE(card_, nullptr);
  // The driver made its link as KnTest0, so this open also shows that the case of the name does
  // not matter.
  os::DeviceHandle h = os::open_device("\\\\.\\kntest0", os::DeviceOpen{});
  ASSERT_NE(h, os::kInvalidDeviceHandle);
  uint8_t in[3] = {4, 7, 9};
  uint8_t out[8];
  memset(out, 0xCC, sizeof out);
  uint32_t got = 0;
  // The low two bits of a control code choose the transfer method. 0x801 << 2 leaves them 0, which
  // is buffered, and the first input byte asks for an answer of 4 bytes.
  ASSERT_TRUE(os::device_io_control(h, 0x220000 | (0x801 << 2), in, 3, out, 8, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(g_seen.in_length, 3u);
  EXPECT_EQ(g_seen.out_length, 8u);
  EXPECT_EQ(g_seen.input, (std::vector<uint8_t>{4, 7, 9}));
  EXPECT_FALSE(g_seen.had_mdl);
  // Only the 4 reported bytes are copied out. The 0xCC filler shows that the rest of the output
  // buffer was not touched.
  const uint8_t expect[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xCC, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(0, memcmp(out, expect, 8));
  // An answer longer than the output is cut to it, and counted as the driver's fault.
  int overlong = kn::overlong_answers();
  in[0] = 12;
  memset(out, 0xCC, sizeof out);
  ASSERT_TRUE(os::device_io_control(h, 0x220000 | (0x801 << 2), in, 3, out, 2, &got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(out[2], 0xCC);
  EXPECT_EQ(kn::overlong_answers(), overlong + 1);
  // Input direct: the output buffer is locked into an MDL for the request only.
  std::vector<uint8_t> user(10000);
  // The 1 in the low bits selects input direct, so the driver sees the output buffer as an MDL of
  // 10000 bytes. The pages must be unlocked again by the time the call returns.
  ASSERT_TRUE(os::device_io_control(h, 0x220000 | (0x802 << 2) | 1, in, 1, user.data(), 10000, &got));
  EXPECT_TRUE(g_seen.had_mdl);
  EXPECT_EQ(g_seen.mdl_bytes, 10000u);
  EXPECT_FALSE(kn::page_locked(user.data()));
  // With no output there is nothing to lock, so the request carries no MDL.
  ASSERT_TRUE(os::device_io_control(h, 0x220000 | (0x802 << 2) | 1, in, 1, nullptr, 0, &got));
  EXPECT_FALSE(g_seen.had_mdl);
  os::close_device(h);
}

TEST_F(Kernel, ARequestPendedBelowFinishesWhenItsWaiterLetsTheLowerDriverGoOn) {
  card_ = kn::add_card(driver_, kn::LowerDriver{kn::LowerMode::Pend});
  ASSERT_NE(card_, nullptr);
  // Runs the whole pended path on one thread: the bus defers its completion, test_pnp waits, and
  // the wait itself runs the completion with success.
  EXPECT_EQ(kn::start_card(card_, {}), kn::kSuccess);
  kn::set_lower_driver(card_, kn::LowerDriver{kn::LowerMode::Fail, static_cast<kn::Status>(0xC0000010u)});
  // In this mode the bus completes at once with the scripted status, which test_pnp must hand back
  // unchanged.
  EXPECT_EQ(kn::start_card(card_, {}), static_cast<kn::Status>(0xC0000010u));
  EXPECT_EQ(kn::last_status(), static_cast<kn::Status>(0xC0000010u));
  kn::set_lower_driver(card_, kn::LowerDriver{});
  // The bus does not handle this minor code even when it succeeds others, so the kNotSupported set
  // by the sender comes back.
  EXPECT_EQ(kn::send_pnp(card_, kn::kMnQueryCapabilities), kn::kNotSupported);
  // A wait that nothing will end returns instead of hanging.
  kn::Event never;
  kn::initialize_event(&never, kn::kNotificationEvent, false);
  // The deferred queue is empty here, so the wait gives up on its first try.
  EXPECT_EQ(kn::wait_for_event(&never), kn::kUnsuccessful);
}

// Maps the same buffer under three page placements and compares the contiguous runs, then checks
// common buffers and pool failures.
TEST(KernelMemory, LockedPagesGetBusAddressesByPlacementAndMapInRuns) {
  struct Case {
    kn::Placement placement;
    uint32_t run_pages;
    std::vector<uint32_t> runs;  // contiguous bytes from the start of each run
  } cases[] = {
      {kn::Placement::Scattered, 0, {4096 - 100, 4096, 4096, 4096, 100}},
      {kn::Placement::Contiguous, 0, {4 * 4096}},
      {kn::Placement::Runs, 2, {2 * 4096 - 100, 2 * 4096, 100}},
  };
  uint32_t map_registers = 32;
  kn::DeviceDescription desc{};
  desc.master = desc.scatter_gather = 1;
  kn::DmaAdapter* adapter = kn::get_dma_adapter(nullptr, &desc, &map_registers);
  ASSERT_NE(adapter, nullptr);
  std::vector<uint8_t> mem(8 * 4096);
  // Rounds up to a page boundary. That costs at most 4095 of the 8 pages, and the test needs less
  // than 5 pages from there.
  uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem.data()) + 4095) & ~uintptr_t{4095});
  for (const Case& c : cases) {
    kn::set_page_placement(c.placement, c.run_pages);
    kn::Mdl* mdl = kn::allocate_mdl(base + 100, 4 * 4096);
    ASSERT_EQ(kn::probe_and_lock_pages(mdl, kn::kUserMode, kn::kIoWriteAccess), kn::kSuccess);
    EXPECT_EQ(kn::locked_pages(), 5);
    uint8_t* va = base + 100;
    uint32_t left = 4 * 4096;
    std::vector<uint32_t> runs;
    uint32_t first_bus = 0;
    while (left) {
      uint32_t n = left;
      // n goes in as the bytes still wanted and comes back as the bytes that lie together on the
      // bus. The loop moves on by that amount until the buffer is used up.
      uint32_t bus = static_cast<uint32_t>(kn::map_transfer(adapter, mdl, nullptr, va, &n, false));
      if (runs.empty()) first_bus = bus;
      runs.push_back(n);
      va += n;
      left -= n;
    }
    EXPECT_EQ(runs, c.runs);
    // Mapping keeps the offset within the page, here 100.
    EXPECT_EQ(first_bus % 4096, 100u);
    // The bus reaches the locked pages, and nothing else.
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kn::clear_stray_accesses();
    kn::bus_write(first_bus, data, 8);
    EXPECT_EQ(0, memcmp(base + 100, data, 8));
    kn::unlock_pages(mdl);
    // The same address after unlocking: the write must now be recorded as one stray access.
    kn::bus_write(first_bus, data, 8);
    ASSERT_EQ(kn::stray_accesses().size(), 1u);
    EXPECT_EQ(kn::stray_accesses()[0].bus_address, first_bus);
    EXPECT_TRUE(kn::stray_accesses()[0].write);
    kn::free_mdl(mdl);
  }
  kn::clear_stray_accesses();
  // A common buffer lies at a bus address of its own and is reachable there.
  uint64_t bus = 0;
  auto* common = static_cast<uint8_t*>(kn::allocate_common_buffer(adapter, 8192, &bus, false));
  ASSERT_NE(common, nullptr);
  uint32_t word = 0x12345678;
  // Two of the four bytes fall before offset 4096 and two after it.
  kn::bus_write(static_cast<uint32_t>(bus) + 4094, &word, 4);  // across its first page boundary
  EXPECT_EQ(0, memcmp(common + 4094, &word, 4));
  uint32_t back = 0;
  kn::bus_read(static_cast<uint32_t>(bus) + 4094, &back, 4);
  EXPECT_EQ(back, word);
  kn::free_common_buffer(adapter, 8192, bus, common, false);
  // Once freed, the buffer's old bus address reads as zero and counts as a stray access.
  kn::bus_read(static_cast<uint32_t>(bus), &back, 4);
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(kn::stray_accesses().size(), 1u);
  kn::clear_stray_accesses();
  kn::put_dma_adapter(adapter);
  EXPECT_EQ(kn::live_dma_adapters(), 0);
  // Pool failures are injected in order.
  kn::fail_pool(1, 1);
  void* a = kn::allocate_pool(kn::kNonPagedPool, 16, 0);
  void* b = kn::allocate_pool(kn::kNonPagedPool, 16, 0);
  void* c = kn::allocate_pool(kn::kNonPagedPool, 16, 0);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  kn::free_pool(a);
  kn::free_pool(c);
  EXPECT_EQ(kn::live_pool_blocks(), 0);
  // An MDL of zero length is refused with null.
  EXPECT_EQ(kn::allocate_mdl(base, 0), nullptr);
}

// What the service routines and the DPC leave behind. calls holds 1 for each run of isr_no and 2
// for each run of isr_yes, so it shows their order as well.
struct Line {
  std::vector<int> calls;
  kn::Dpc dpc;
  int dpc_runs = 0;
  void* first_argument = nullptr;
};

uint8_t KN_CALL isr_no(kn::Interrupt*, void* context) {
  static_cast<Line*>(context)->calls.push_back(1);
  return 0;
}
uint8_t KN_CALL isr_yes(kn::Interrupt*, void* context) {
  auto* l = static_cast<Line*>(context);
  l->calls.push_back(2);
  // The argument is the number of calls so far, 2 on the first signal and 4 on the second, which
  // tells later which insert supplied it.
  kn::insert_queue_dpc(&l->dpc, reinterpret_cast<void*>(l->calls.size()), nullptr);
  return 1;
}
void KN_CALL count_dpc(kn::Dpc*, void* context, void* a1, void*) {
  auto* l = static_cast<Line*>(context);
  l->dpc_runs++;
  l->first_argument = a1;
}

TEST(KernelInterrupts, ServiceRoutinesRunInOrderUntilOneClaimsAndADpcQueuesOnce) {
  Line line;
  kn::initialize_dpc(&line.dpc, count_dpc, &line);
  kn::Interrupt *first = nullptr, *second = nullptr, *exclusive = nullptr;
  ASSERT_EQ(kn::connect_interrupt(&first, isr_no, &line, 50, 5, 5, kn::kLevelSensitive, true, 1, false), kn::kSuccess);
  // One interrupt is level sensitive and the other latched. They can still share the vector, since
  // only the shared flag is compared.
  ASSERT_EQ(kn::connect_interrupt(&second, isr_yes, &line, 50, 5, 5, kn::kLatched, true, 1, false), kn::kSuccess);
  EXPECT_EQ(kn::connect_interrupt(&exclusive, isr_yes, &line, 50, 5, 5, kn::kLatched, false, 1, false),
            kn::kInvalidParameter);
  kn::signal_interrupt(50);
  EXPECT_EQ(line.calls, (std::vector<int>{1, 2}));
  // Nothing here runs the DPC explicitly: signal_interrupt does so before it returns.
  EXPECT_EQ(line.dpc_runs, 1);
  // Held: two interrupts, one DPC run, with the first interrupt's arguments.
  kn::hold_dpcs(true);
  kn::signal_interrupt(50);
  kn::signal_interrupt(50);
  EXPECT_EQ(kn::queued_dpcs(), 1);
  kn::hold_dpcs(false);
  EXPECT_EQ(kn::run_dpcs(), 1);
  EXPECT_EQ(line.dpc_runs, 2);
  // calls held 2 entries before the DPCs were held, so the first held signal passes 4. The second
  // would pass 6, but its insert is refused.
  EXPECT_EQ(line.first_argument, reinterpret_cast<void*>(4));
  // A removed DPC does not run.
  kn::hold_dpcs(true);
  kn::signal_interrupt(50);
  EXPECT_TRUE(kn::remove_queue_dpc(&line.dpc));
  // The DPC is out of the queue by now, so there is nothing left to remove.
  EXPECT_FALSE(kn::remove_queue_dpc(&line.dpc));
  kn::hold_dpcs(false);
  EXPECT_EQ(kn::run_dpcs(), 0);
  kn::disconnect_interrupt(first);
  kn::disconnect_interrupt(second);
  // The count belongs to the whole process and is never reset, so the test compares against its
  // value here.
  int unclaimed = kn::unclaimed_interrupts();
  kn::signal_interrupt(50);
  EXPECT_EQ(kn::unclaimed_interrupts(), unclaimed + 1);
  EXPECT_EQ(kn::connected_interrupts(50), 0);
}

TEST(KernelObjects, ReferencesCheckTypeAndRightsAndHoldTheEvent) {
  // An automatic event, not signalled. The second handle may only be waited on, which gives the
  // rights check something to refuse.
  os::EventHandle user = os::create_event(false, false, nullptr);
  os::EventHandle wait_only = os::duplicate_event(user, os::kEventSynchronize);
  kn::Event* e = nullptr;
  EXPECT_EQ(kn::reference_object_by_handle(wait_only, kn::kEventModifyState, kn::kEventObject, kn::kUserMode, &e),
            kn::kAccessDenied);
  EXPECT_EQ(e, nullptr);
  // The same handle and the same rights succeed in kernel mode, where the handle's rights are not
  // checked.
  EXPECT_EQ(kn::reference_object_by_handle(wait_only, kn::kEventModifyState, kn::kEventObject, kn::kKernelMode, &e),
            kn::kSuccess);
  kn::dereference_object(e);
  // A number that is no open handle of either kind, so the result is kInvalidHandle and not a type
  // mismatch.
  EXPECT_EQ(kn::reference_object_by_handle(0x7FFFFFF0, kn::kEventModifyState, kn::kEventObject, kn::kUserMode, &e),
            kn::kInvalidHandle);
  ASSERT_EQ(kn::reference_object_by_handle(user, kn::kEventModifyState, kn::kEventObject, kn::kUserMode, &e),
            kn::kSuccess);
  EXPECT_EQ(kn::live_object_references(), 1);
  // The user closes its handles; the reference keeps the event.
  os::close_event(wait_only);
  // Returns the state before the call: 0 for the clear event, then 1 when it is set again.
  EXPECT_EQ(kn::set_event(e, 0, false), 0);
  EXPECT_EQ(kn::set_event(e, 0, false), 1);
  EXPECT_EQ(kn::read_event_state(e), 1);
  kn::clear_event(e);
  EXPECT_EQ(kn::read_event_state(e), 0);
  kn::set_event(e, 0, false);
  EXPECT_EQ(os::wait_for_event(user, 0), os::kWaitObject0);  // an automatic event is taken by its wait
  EXPECT_EQ(kn::read_event_state(e), 0);
  os::close_event(user);
  // Both user handles are closed now, and setting still works through the duplicate that the
  // reference owns.
  kn::set_event(e, 0, false);
  kn::dereference_object(e);
  EXPECT_EQ(kn::live_object_references(), 0);
}

}  // namespace
