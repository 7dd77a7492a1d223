// The scatter list: page placements, start and append refusals, the frame
// split in its modes, the copy, and the acquisition's own page locks.
#include "fixture.h"

namespace kvtest {
namespace {

using Entry = kvwdm2k::Scatter_entry;

class Scatter : public CardRig {
 protected:
  void SetUp() override {
    CardRig::SetUp();
    open();
  }
};

bool is_end(const Entry& e) { return e.address == 0 && e.length == 0; }

TEST_F(Scatter, AOneMegabyteBufferGivesOneEntryPerRunOfPages) {
  struct Case {
    kn::Placement placement;
    uint32_t run;
    size_t entries;
  } cases[] = {
      {kn::Placement::Scattered, 0, 256},
      {kn::Placement::Runs, 4, 64},
      {kn::Placement::Contiguous, 0, 1},
  };
  for (const Case& c : cases) {
    kn::set_page_placement(c.placement, c.run);
    GuardedBuffer buf(1024 * 1024);
    ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
    auto l = list(h_, 300);
    ASSERT_EQ(l.size(), c.entries + 1);
    EXPECT_TRUE(is_end(l.back()));
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < l.size(); ++i) sum += l[i].length;
    EXPECT_EQ(sum, 1024u * 1024u);
    EXPECT_EQ(ext(c_).entry_count, c.entries);
    EXPECT_EQ(ext(c_).acquisition_state, 100u);
    EXPECT_EQ(ext(c_).mailbox_state, 1u);
    EXPECT_EQ(card(c_).list_addresses().back(), static_cast<uint32_t>(ext(c_).common_bus));
    EXPECT_EQ(ioctl(h_, 0xFA1).status, kn::kSuccess);
    EXPECT_EQ(open_camera(h_, events_).half(0), 0);
  }
}

TEST_F(Scatter, RunsAtBusAddressZeroOrOfThreeBytesGetLengthZero) {
  kn::set_page_placement(kn::Placement::ZeroFirst);
  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  auto l = list(h_);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(is_end(l[0]));  // the page at bus address 0
  EXPECT_NE(l[1].address, 0u);
  EXPECT_EQ(l[1].length, 4096u);
  EXPECT_TRUE(is_end(l[2]));
  // The split skips entries of length 0.
  ASSERT_TRUE(split(h_, 4096, 8192, false, 2).ok);
  l = list(h_);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].length, 4096u);
  EXPECT_EQ(l[1].address, 1u);

  struct Case {
    uint32_t bytes, length;
  } cases[] = {{1, 0}, {3, 0}, {4, 4}};
  for (const Case& c : cases) {
    GuardedBuffer small(c.bytes, 100);
    ASSERT_TRUE(start_acquisition(h_, small.data(), small.size()).ok);
    auto e = list(h_);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(e[0].address, 0u);
    EXPECT_EQ(e[0].length, c.length) << c.bytes;
  }
}

TEST_F(Scatter, StartAndAppendRefuseEmptyCountsAndBuffers) {
  GuardedBuffer buf(4096);
  card(c_).clear_log();
  Answer zero = ioctl_direct(h_, 0xFA7, words({0}), buf.data(), buf.size());
  EXPECT_EQ(zero.status, kn::kUnsuccessful);
  EXPECT_TRUE(card(c_).list_addresses().empty());
  EXPECT_EQ(ext(c_).acquisition_state, 0u);
  // A buffer the driver cannot lock for itself (the request's own lock comes first).
  kn::fail_pool(1, 1);
  EXPECT_EQ(start_acquisition(h_, buf.data(), buf.size()).status, kn::kUnsuccessful);
  EXPECT_TRUE(card(c_).list_addresses().empty());
  kn::fail_pool(0, 0);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  kn::fail_pool(1, 1);
  GuardedBuffer more(4096);
  EXPECT_EQ(ioctl_direct(h_, 0xFB0, {}, more.data(), more.size()).status, kn::kUnsuccessful);
  EXPECT_EQ(list(h_).size(), 2u);
  EXPECT_EQ(ext(c_).total_bytes, 4096u);
}

TEST_F(Scatter, AListThatReachesItsLimitFailsAndLeavesTheCardAlone) {
  // 0x7FFFF scattered pages: the list would reach 0x7FFFF entries. The pages
  // are only described and locked, never written, so no memory stands behind them.
  kn::set_page_placement(kn::Placement::Scattered);
  auto* far = reinterpret_cast<uint8_t*>(uintptr_t{0x20000000});
  card(c_).clear_log();
  Answer a = start_acquisition(h_, far, 0x7FFFF000u);
  EXPECT_EQ(a.status, kn::kUnsuccessful);
  EXPECT_TRUE(card(c_).list_addresses().empty());
  EXPECT_EQ(kn::locked_pages(), 0);
  auto l = list(h_);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(is_end(l[0]));
  // A list below the limit takes an append that would reach it: the append fails, the list stays.
  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  EXPECT_EQ(ioctl_direct(h_, 0xFB0, {}, far, 0x7FFFD000u).status, kn::kUnsuccessful);
  l = list(h_);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(is_end(l[2]));
  EXPECT_EQ(ext(c_).total_bytes, 8192u);
  EXPECT_EQ(kn::locked_pages(), 2);
}

TEST_F(Scatter, AppendAddsBehindTheEntriesAndOverTheEndEntry) {
  GuardedBuffer a(8192), b(4096), c(4096);
  ASSERT_TRUE(start_acquisition(h_, a.data(), a.size()).ok);
  ASSERT_TRUE(ioctl_direct(h_, 0xFB0, {}, b.data(), b.size()).ok);
  EXPECT_EQ(ext(c_).total_bytes, 12288u);
  auto l = list(h_);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(is_end(l[3]));
  // After a split the count holds the end entry; an append writes over it all the same.
  ASSERT_TRUE(split(h_, 4096, 12288, false, 2).ok);
  auto s = list(h_);
  ASSERT_EQ(s.size(), 7u);  // three frames, each a run and a mark, and the end
  ASSERT_TRUE(ioctl_direct(h_, 0xFB0, {}, c.data(), c.size()).ok);
  auto after = list(h_);
  ASSERT_EQ(after.size(), 8u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i].address, s[i].address);
  EXPECT_EQ(after[6].length, 4096u);
  EXPECT_TRUE(is_end(after[7]));
  // The copy holds as many entries as its buffer.
  Answer part = ioctl(h_, 0xFB9, {}, 20);
  EXPECT_EQ(part.bytes, 16u);
}

TEST_F(Scatter, SplitModesMarkFrames) {
  kn::set_page_placement(kn::Placement::Scattered);
  GuardedBuffer buf(4 * 4096);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  auto pages = list(h_);
  ASSERT_EQ(pages.size(), 5u);

  // Mode 3, F = 4096 over page-aligned pages: {a, 4}, {1, 0}, {a + 4, 4092}, {1, 0} per frame.
  ASSERT_TRUE(split(h_, 4096, 4 * 4096, false, 3).ok);
  auto l = list(h_);
  ASSERT_EQ(l.size(), 4u * 4 + 1);
  for (size_t f = 0; f < 4; ++f) {
    EXPECT_EQ(l[4 * f].address, pages[f].address);
    EXPECT_EQ(l[4 * f].length, 4u);
    EXPECT_EQ(l[4 * f + 1].address, 1u);
    EXPECT_EQ(l[4 * f + 1].length, 0u);
    EXPECT_EQ(l[4 * f + 2].address, pages[f].address + 4);
    EXPECT_EQ(l[4 * f + 2].length, 4092u);
    EXPECT_EQ(l[4 * f + 3].address, 1u);
  }
  EXPECT_TRUE(is_end(l.back()));
  EXPECT_EQ(ext(c_).frames_per_buffer, 4u);
  EXPECT_EQ(ext(c_).split_toggle, 1u);
  EXPECT_EQ(card(c_).list_addresses().size(), 2u);
}

TEST_F(Scatter, FramesNotAMultipleOfFourStartTwoBytesLater) {
  kn::set_page_placement(kn::Placement::Contiguous);
  GuardedBuffer buf(16384);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  uint32_t base = list(h_)[0].address;
  struct Case {
    uint32_t frame, step, frames;
  } cases[] = {{1000, 1000, 16}, {1002, 1004, 16}, {1001, 1003, 16}};
  for (const Case& c : cases) {
    ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
    ASSERT_TRUE(split(h_, c.frame, 16384, true, 2).ok);
    EXPECT_EQ(ext(c_).frames_per_buffer, c.frames) << c.frame;
    auto l = list(h_, 100);
    ASSERT_EQ(l.size(), 2 * c.frames + 1) << c.frame;
    for (uint32_t f = 0; f < c.frames; ++f) {
      EXPECT_EQ(l[2 * f].address, base + f * c.step) << c.frame << " frame " << f;
      EXPECT_EQ(l[2 * f].length, c.frame);
      EXPECT_EQ(l[2 * f + 1].address, 1u);
    }
    // End marker 2 asked for.
    EXPECT_EQ(l.back().address, 2u);
    EXPECT_EQ(l.back().length, 0u);
  }
}

TEST_F(Scatter, AFrameRunsOnIntoTheNextPage) {
  kn::set_page_placement(kn::Placement::Scattered);
  GuardedBuffer buf(3 * 4096);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  auto pages = list(h_);
  ASSERT_TRUE(split(h_, 3000, 3 * 4096, false, 1).ok);
  auto l = list(h_);
  // Frame 0: header, mark, 2996 bytes; frame 1 starts at 3000 and crosses into page 1.
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[3].address, pages[0].address + 3000);
  EXPECT_EQ(l[3].length, 4u);
  EXPECT_EQ(l[4].address, 1u);
  EXPECT_EQ(l[5].address, pages[0].address + 3004);
  EXPECT_EQ(l[5].length, 4096u - 3004u);
  EXPECT_EQ(l[6].address, pages[1].address);
  EXPECT_EQ(l[6].length, 3000u - 4u - (4096u - 3004u));
}

TEST_F(Scatter, ModeZeroAndNoWholeFrame) {
  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  auto before = list(h_);
  card(c_).clear_log();
  ASSERT_TRUE(split(h_, 1000, 8192, false, 0).ok);
  EXPECT_EQ(ext(c_).frame_size, 1000u);
  EXPECT_EQ(ext(c_).frames_per_buffer, 8u);
  EXPECT_EQ(list(h_).size(), before.size());
  EXPECT_TRUE(card(c_).list_addresses().empty());

  // N = 0 in modes 1 to 3: the list is the end entry alone; F' in 64 bits.
  for (uint32_t frame : {0u, 9000u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
    ASSERT_TRUE(split(h_, frame, 8192, false, 3).ok) << frame;
    EXPECT_EQ(ext(c_).frames_per_buffer, 0u);
    auto l = list(h_);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(is_end(l[0]));
    // The status computes without a frame position and does not divide by zero.
    card(c_).transfer(100);
    Answer s = status(h_);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.word(1), 8192u);  // the card is at the end of the list
  }
}

TEST_F(Scatter, ASplitWithoutWorkAreasKeepsTheOldList) {
  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  auto before = list(h_);
  for (int skip : {0, 1}) {
    kn::fail_pool(skip, 1);
    EXPECT_EQ(split(h_, 1000, 8192, false, 2).status, kn::kUnsuccessful);
    kn::fail_pool(0, 0);
    auto l = list(h_);
    ASSERT_EQ(l.size(), before.size());
    for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].address, before[i].address);
    EXPECT_EQ(ext(c_).split_mode, 0u);
    EXPECT_EQ(ext(c_).frame_size, 0u);
  }
}

TEST_F(Scatter, TheCardNeverWritesIntoABufferLetGo) {
  // After each of these the card is given the end entry alone before the pages go.
  struct Case {
    const char* what;
    int step;
  } cases[] = {{"close", 0}, {"next start", 1}, {"stop", 2}};
  for (const Case& c : cases) {
    GuardedBuffer first(16384), second(4096);
    if (c.step == 2) {
      ASSERT_EQ(start(c_), kn::kSuccess);
    }
    ASSERT_EQ(open_camera(h_, events_).half(0), c.step == 2 ? 0 : 50) << c.what;
    ASSERT_TRUE(start_acquisition(h_, first.data(), first.size()).ok);
    EXPECT_EQ(card(c_).transfer(5000), 5000u);
    if (c.step == 0) {
      EXPECT_TRUE(ioctl(h_, 0xFA1).ok);
    }
    if (c.step == 1) {
      ASSERT_TRUE(start_acquisition(h_, second.data(), second.size()).ok);
    }
    if (c.step == 2) {
      EXPECT_EQ(stop(c_), kn::kSuccess);
    }
    EXPECT_FALSE(kn::page_locked(first.data())) << c.what;
    uint32_t moved = card(c_).transfer(20000);
    EXPECT_EQ(moved, c.step == 1 ? 4096u : 0u) << c.what;
    EXPECT_TRUE(kn::stray_accesses().empty()) << c.what;
    for (uint32_t i = 5000; i < first.size(); ++i) ASSERT_EQ(first.data()[i], GuardedBuffer::kFill) << c.what;
    EXPECT_TRUE(first.guards_intact());
    if (c.step == 1) {
      EXPECT_EQ(second.data()[0], sim::KvCard::pattern(64, 0, 0));
    }
    if (c.step == 0) {
      ASSERT_EQ(open_camera(h_, events_).half(0), 0);
    }
    if (c.step == 1) {
      EXPECT_TRUE(ioctl(h_, 0xFA1).ok);
    }
  }
}

}  // namespace
}  // namespace kvtest
