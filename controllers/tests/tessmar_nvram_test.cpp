// The Tessmar head's NVRAM over the simulated head: page 11 and page 102
// through their windows (bytes in order on the 1394 port), the refused
// windows, the commit handshake (good, retried, six retries, no answer,
// a failed write) and the head information of page 11 with its limits.
#include <algorithm>
#include <numeric>
#include <vector>

#include "core/registers.h"
#include "nvram/nvram_page.h"
#include "tessmar_fixture.h"

namespace {

namespace th = tessmar_head;

// The byte counter wraps after 255, so a long ramp from 7 runs 7 .. 255, 0, 1 and on. Neighbouring
// bytes always differ, which makes a swapped or shifted byte show up in a comparison.
std::vector<uint8_t> Ramp(size_t n, uint8_t from) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

class TessmarNvram : public TessmarTest {
 protected:
  // length is passed apart from the vector's size so that a case can ask for -1 or for a block
  // past the page. For a block the slot accepts, data must hold at least length bytes.
  int32_t Write(int32_t page, int32_t offset, std::vector<uint8_t>& data, int32_t length) {
    return call_slot<int32_t>(o, kWrite_nvram, page, offset, data.data(), length);
  }
  int32_t Read(int32_t page, int32_t offset, std::vector<uint8_t>& data, int32_t length) {
    return call_slot<int32_t>(o, kRead_nvram, page, offset, data.data(), length);
  }
  // Last byte touched from 0x90000000 up to page 11's window, or 0 if nothing was. Log addresses
  // name whole quadlets, hence the 3: a last access at 0x9000007C gives 0x9000007F. Request
  // entries are left out.
  uint32_t Highest_address() {
    uint32_t a = 0;
    for (const auto& e : Log().entries())
      if (e.kind != sim::Access::Request && e.address >= 0x90000000u && e.address < th::kPage11Window)
        a = std::max(a, e.address + 3);
    return a;
  }
  // Clears the page first, so items of a longer page put there before cannot follow the new bytes.
  // The head outlives the objects a test opens, and so does its page.
  void Put_page11(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& page = head.nvram_page(11);
    std::fill(page.begin(), page.end(), 0);
    std::copy(bytes.begin(), bytes.end(), page.begin());
  }
};

// Accepted blocks land in the page in order and read back; refused ones
// touch no register.
TEST_F(TessmarNvram, PageWindowsAndTheirLimits) {
  // Page 11 takes blocks up to byte 2048: 2038 + 10 just fits, 2040 + 10 does not. 0x7FFFFFF0 +
  // 0x20 would overflow an int32_t sum and must still be refused. Page 102 ends at 108, and its
  // rows end at, start at and straddle offset 48.
  struct Case {
    int32_t page, offset, length;
    bool accepted;
  } const cases[] = {
      {11, 0, 16, true},    {11, 2038, 10, true}, {11, 2040, 10, false}, {11, 1, 5, true},
      {11, -1, 4, false},   {11, 0, -1, false},   {11, 0, 2048, true},   {11, 0x7FFFFFF0, 0x20, false},
      {102, 0, 48, true},   {102, 40, 20, true},  {102, 48, 60, true},   {102, 48, 61, false},
      {102, 0, 108, true},  {102, 0, 109, false}, {102, 100, 8, true},   {102, 100, 9, false},
      {102, 47, 2, true},   {5, 0, 4, false},
  };
  for (const Case& c : cases) {
    Open();
    // A length of -1 still gets a valid 4-byte buffer. The spare bytes also keep data longer than
    // any accepted block.
    std::vector<uint8_t> data = Ramp(static_cast<size_t>(std::max(c.length, 0)) + 4, 7);
    // The head counts commits across all cases, so only the difference made by this write can be
    // checked.
    const uint32_t commits = head.commits(static_cast<uint32_t>(c.page));
    EXPECT_EQ(Write(c.page, c.offset, data, c.length), c.accepted ? 1 : 0) << c.page << " " << c.offset;
    if (!c.accepted) {
      EXPECT_TRUE(Writes().empty()) << c.page << " " << c.offset;
      EXPECT_EQ(Read(c.page, c.offset, data, c.length), 0);
      EXPECT_TRUE(Log().entries().empty());
      call_slot<int32_t>(o, kDestroy);
      // TearDown destroys whatever o still points to, so it has to be cleared after each explicit
      // destroy.
      o = nullptr;
      continue;
    }
    const std::vector<uint8_t>& page = head.nvram_page(static_cast<uint32_t>(c.page));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + c.length, page.begin() + c.offset)) << c.offset;
    EXPECT_EQ(head.commits(static_cast<uint32_t>(c.page)), commits + 1);
    if (c.page == 102) {
      EXPECT_LE(Highest_address(), 0x9000007Fu) << c.offset;
    }
    // 0xEE marks the bytes the read must leave alone. With length 5 the block ends inside a
    // quadlet, and byte 5 must still be 0xEE.
    std::vector<uint8_t> back(static_cast<size_t>(c.length) + 4, 0xEE);
    EXPECT_EQ(Read(c.page, c.offset, back, c.length), 1);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.length, data.begin())) << c.offset;
    EXPECT_EQ(back[static_cast<size_t>(c.length)], 0xEE) << "nothing read past the block";
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// The handshake: 0, then the two commit words; the retry value starts over
// (five times at most); no answer ends after 65535 polls 2 ms apart.
TEST_F(TessmarNvram, CommitHandshake) {
  // Each attempt writes three words, so one retry gives 6 writes and five retries give 18. A sixth
  // retry request is not followed: the count stays at 18 and the write fails. A silent head gets
  // the starting 0 and nothing more.
  struct Case {
    int retries;
    bool silent;
    int32_t result;
    size_t handshake_writes;
  } const cases[] = {{0, false, 1, 3}, {1, false, 1, 6}, {5, false, 1, 18}, {6, false, 0, 18}, {0, true, 0, 1}};
  for (const Case& c : cases) {
    Open();
    head.commit_retries(c.retries);
    head.commit_silent(c.silent);
    std::vector<uint8_t> data = Ramp(8, 1);
    const uint32_t start = os::tick_count();
    EXPECT_EQ(Write(11, 0, data, 8), c.result) << c.retries;
    size_t n = 0;
    std::vector<uint32_t> words;
    for (const auto& w : Writes())
      if (w.first == th::kPage11Handshake) {
        ++n;
        words.push_back(w.second);
      }
    EXPECT_EQ(n, c.handshake_writes) << c.retries;
    if (c.result == 1) {
      EXPECT_EQ(words.size() % 3, 0u);
      EXPECT_EQ(words[words.size() - 3], th::kCommitStart);
      EXPECT_EQ(words[words.size() - 2], th::kCommitWord1);
      EXPECT_EQ(words.back(), th::kCommitWord2);
    }
    // 65534 waits of 2 ms are 131068 ms on the virtual clock, so the test itself does not wait
    // that long.
    if (c.silent) {
      EXPECT_GE(os::tick_count() - start, 65534u * 2u);
    }
    // These switches belong to the shared head and would otherwise act on the next case.
    head.commit_silent(false);
    head.commit_retries(0);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
  // A handshake write that fails, and a window write that fails.
  Open();
  std::vector<uint8_t> data = Ramp(8, 1);
  // Taken before the failures: a page 11 block whose window write fails must not be committed.
  const uint32_t commits = head.commits(11);
  head.faults().fail(th::kPage102Handshake);
  EXPECT_EQ(Write(102, 0, data, 8), 0);
  head.faults().fail(th::kPage11Window);
  EXPECT_EQ(Write(11, 0, data, 8), 0);
  EXPECT_EQ(head.commits(11), commits);
}

// Slot 395 over page 11: the head option, parameter 220 and the
// temperature limits with their bounds (-85 .. 43), the default set point.
TEST_F(TessmarNvram, HeadInformationFromPage11) {
  // The five flags choose which items go onto the page; an absent item leaves its default. A limit
  // out of bounds is dropped, not clamped: a lower limit of 50 gives -85, not 43. Limits use their
  // low 16 bits as a signed number, so 0x10019 is 25 and 0x1FFC0 is -64. A set point of 43.0 is
  // taken, 43.5 falls back to -40.
  struct Case {
    bool option, mode, upper, lower, setpoint;
    int32_t option_v, mode_v, upper_v, lower_v;
    double setpoint_v;
    uint8_t override_flag, mode_before;
    int32_t head_option, mode_after;
    double upper_after, lower_after, default_after;
  } const cases[] = {
      {true, true, true, true, true, 2, 3, 30, -50, -20.0, 0, 0, 2, 3, 30, -50, -20},
      {true, false, false, false, false, 9, 0, 0, 0, 0, 0, 0, 4, 0, 43, -85, -40},
      {false, true, true, true, true, 0, 2, 60, -100, -90.0, 0, 0, 0, 2, 43, -85, -40},
      {false, true, false, true, true, 0, 2, 0, 50, 43.5, 0, 3, 0, 3, 43, -85, -40},
      {false, true, true, true, false, 0, 2, 0x10019, 0x1FFC0, 0, 1, 3, 0, 2, 25, -64, -40},  // 16-bit values
      {false, false, false, false, true, 0, 0, 0, 0, 43.0, 1, 3, 0, 0, 43, -85, 43},
  };
  for (const Case& c : cases) {
    Open();
    Nvram_page_writer w(0x0011);
    if (c.option) w.number(0x6079, c.option_v, 1);
    if (c.mode) w.number(0xC077, c.mode_v, 1);
    if (c.upper) w.number(0x60C7, c.upper_v, 4);
    if (c.lower) w.number(0x60C8, c.lower_v, 4);
    if (c.setpoint) w.real(0x2038, c.setpoint_v);
    Put_page11(w.bytes());
    // Without the override a mode already set wins over the page: 3 stays 3 although the page says
    // 2. With it the page decides, and a page without the item turns 3 into 0.
    p()->nvram_override = c.override_flag;
    p()->mode_select = c.mode_before;
    int32_t status = -1;
    EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p()->head_option, c.head_option);
    EXPECT_EQ(p()->mode_select, c.mode_after);
    EXPECT_EQ(p()->upper_limit, c.upper_after);
    EXPECT_EQ(p()->lower_limit, c.lower_after);
    EXPECT_EQ(p()->default_setpoint, c.default_after);
    Parameter_info info{};
    // Parameter 139 must describe the limits just read, since they bound the set points accepted
    // later.
    ASSERT_EQ(call_slot<int32_t>(o, kIsAvail, int32_t{139}, &info), 1);
    EXPECT_EQ(info.minimum, c.lower_after);
    EXPECT_EQ(info.maximum, c.upper_after);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// A page whose length field claims more than the 2048-byte buffer, or that
// is no "ZZ" page, is not looked into.
TEST_F(TessmarNvram, BadPagesAreRefused) {
  Open();
  std::vector<uint8_t> bytes = Nvram_page_writer(0x11).number(0x6079, 2, 1).bytes();
  bytes[6] = 0x10;  // 4096 + ...
  Put_page11(bytes);
  int32_t status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &status), 0);
  EXPECT_EQ(status, kNvramNotAPage);
  // The page does hold a head option of 2, so a 0 here shows that the items were not searched
  // after the length was refused.
  EXPECT_EQ(p()->head_option, 0);
  Put_page11(std::vector<uint8_t>(16, 0));
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &status), 0);
  EXPECT_EQ(status, kNvramNotAPage);
  // Parameter 234 reads it too.
  Put_page11(Nvram_page_writer(0x11).number(0x6079, 3, 1).bytes());
  EXPECT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{234}, int32_t{0}), 1);
  EXPECT_EQ(p()->head_option, 3);
}

}  // namespace
