// The simulated KX138: register answers, the pattern bracket and the frame
// walk of the patterns it was sent.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "sim/kx138_controller.h"

namespace {

using Words = std::vector<uint16_t>;

// Plays a host's download: the write of 46 opens the bracket, each word goes out high byte first,
// and the read of 46 turns the bytes into a block. Without that last read the controller would
// keep its former pattern.
void Send(sim::Kx138Controller& c, const Words& x, const Words& y) {
  c.write_register(46, 0, 2);
  for (uint16_t w : x) {
    c.write_register(32, w >> 8, 2);
    c.write_register(32, w & 0xFF, 2);
  }
  for (uint16_t w : y) {
    c.write_register(34, w >> 8, 2);
    c.write_register(34, w & 0xFF, 2);
  }
  c.read_register(46, 2);
}

TEST(SimKx138, RegisterAnswers) {
  sim::Kx138Controller c;
  c.options = 0x1D;
  c.version = 46;
  EXPECT_EQ(c.read_register(32, 2), 0x1Du);
  EXPECT_EQ(c.read_register(34, 2), 0u) << "version only while 48 holds 0xFF";
  c.write_register(48, 0xFF, 2);
  EXPECT_EQ(c.read_register(34, 2), 46u);
  // The ninth bit is set to show that the answer is cut to a byte.
  c.aux_input = 0x1A5;
  EXPECT_EQ(c.read_register(8, 2), 0xA5u);
  c.write_register(8, 3, 2);
  EXPECT_EQ(c.aux_writes, std::vector<uint32_t>{3});
  for (uint32_t strobe : {0u, 2u, 36u, 46u}) EXPECT_EQ(c.read_register(strobe, 2), 0u);
  c.write_register(38, 0x31, 2);
  // Register 99 is not an image register, so the list below must not contain it; the same goes for
  // the write of 8.
  c.write_register(99, 7, 2);
  EXPECT_EQ(c.image(38), 0x31u);
  EXPECT_EQ(c.image_writes, (std::vector<sim::Kx138Controller::Write>{{48, 0xFF}, {38, 0x31}}));
}

TEST(SimKx138, BracketsAssembleWordsHighByteFirst) {
  sim::Kx138Controller c;
  c.write_register(46, 0, 2);
  c.read_register(46, 2);
  EXPECT_TRUE(c.blocks.empty()) << "a bracket without bytes is no block";
  // 0xC002 and 0x8003 carry end flags, but assembling ignores the flags and stores the words as
  // sent.
  Send(c, {0x4001, 0xC002}, {0x8003});
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.x_pattern(), (Words{0x4001, 0xC002}));
  EXPECT_EQ(c.y_pattern(), (Words{0x8003}));
  EXPECT_EQ(c.blocks[0].x_bytes, 4u);
  EXPECT_EQ(c.blocks[0].y_bytes, 2u);
  c.write_register(32, 0x12, 2);
  EXPECT_EQ(c.blocks.size(), 1u) << "bytes outside a bracket are no pattern";
}

// Skips and kinetics words shift without reading; the frame ends at the
// first x word with 0x8000 and without 0x1000, even when words follow.
TEST(SimKx138, FrameWalk) {
  sim::Kx138Controller c;
  // Line shifts add up to 3, 5 and 9 without a read, then 11, 14 and 15 with one. 0x9002 has the
  // end flag but is a kinetics word, so the walk continues; 0xC001 reads and ends, leaving the
  // last word unused.
  Send(c, {0x1003, 0x9002, 0x0004, 0x4002, 0x4003, 0xC001, 0x4001},
       {0x0005, 0x4002, 0x0001, 0xC003, 0x4001});
  const sim::Kx138Controller::Frame f = c.make_frame();
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.lines, 3u);
  EXPECT_EQ(f.per_line, 2u);
  using K = sim::Kx138Controller;
  // Within a line the y pattern shifts to 5, reads at 7, shifts to 8 and reads at 11, where 0xC003
  // ends it. Each of the three lines repeats these two pixels.
  EXPECT_EQ(f.pixels, (Words{K::pixel_value(11, 7), K::pixel_value(11, 11), K::pixel_value(14, 7),
                             K::pixel_value(14, 11), K::pixel_value(15, 7), K::pixel_value(15, 11)}));
  // Bit 0x8000 is missing from the only x word, so the walk runs off the end of the pattern after
  // reading its line.
  Send(c, {0x4001}, {0x8001});
  EXPECT_FALSE(c.make_frame().ok) << "an x pattern without its end word";
  Send(c, {0xC001}, {0x4001});
  EXPECT_FALSE(c.make_frame().ok) << "a y pattern without its end word";
}

// Started, the controller makes one frame per exposure period plus the
// readout time; stopped, none (without a card nothing is delivered).
TEST(SimKx138, PeriodFromTheCounterAndTimeBase) {
  // This switches the clock for everything in the process, so the test turns it off again at its
  // end. The checks in between are EXPECTs, which do not leave the test early.
  os::use_virtual_clock(true, 0);
  sim::Kx138Controller c;
  // In 24 bits this is 0xFFFF9A, sent as 0x9A, 0xFF and 0xFF to registers 40, 42 and 44.
  const uint32_t e = static_cast<uint32_t>(-100 - 2);  // 100 ticks
  c.write_register(40, e & 0xFF, 2);
  c.write_register(42, (e >> 8) & 0xFF, 2);
  c.write_register(44, (e >> 16) & 0xFF, 2);
  // Bit 0x01 is clear, so a tick is 5 ms: 100 ticks make 500 ms, and the readout adds 10.
  c.write_register(38, 0x30, 2);
  EXPECT_DOUBLE_EQ(c.exposure_ms(), 500.0);
  EXPECT_EQ(c.period_ms(), 510u);
  // With bit 0x01 set a tick is 0.0002 ms. The 0.02 ms exposure rounds up to 1 ms, giving a period
  // of 11.
  c.write_register(38, 0x31, 2);
  EXPECT_NEAR(c.exposure_ms(), 0.02, 1e-12);
  EXPECT_EQ(c.period_ms(), 11u);
  c.write_register(2, 0, 2);
  EXPECT_TRUE(c.running());
  c.read_register(2, 2);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.starts, 1u);
  EXPECT_EQ(c.stops, 1u);
  os::use_virtual_clock(false);
}

// Register 26 selects the table's mode; register 24 stores or answers and
// moves on only in its mode.
TEST(SimKx138, LookUpTableModes) {
  sim::Kx138Controller c;
  c.write_register(26, 0x30, 2);
  c.write_register(24, 9, 2);
  EXPECT_EQ(c.lut_writes, 0u) << "reset alone stores nothing";
  c.write_register(26, 0x20, 2);
  for (uint32_t v : {0x11u, 0x122u, 0x33u}) c.write_register(24, v, 2);
  EXPECT_EQ(c.lut_writes, 3u);
  EXPECT_EQ(c.lut[0], 0x11);
  EXPECT_EQ(c.lut[1], 0x22) << "8-bit entries";
  // This read must not move the address either, or the table position would depend on stray reads.
  EXPECT_EQ(c.read_register(24, 2), 0u) << "no answers in write mode";
  c.write_register(26, 0x00, 2);
  c.write_register(24, 0x44, 2);
  EXPECT_EQ(c.lut_writes, 3u);
  // 0xB8 contains both 0x10 and 0x20 and rewinds the table; 0x98 contains only 0x10 and selects
  // reading. Without the rewind the reads would start at entry 3, behind the values stored above.
  c.write_register(26, 0xB8, 2);
  c.write_register(26, 0x98, 2);
  EXPECT_EQ(c.read_register(24, 2), 0x11u);
  EXPECT_EQ(c.read_register(24, 2), 0x22u);
  EXPECT_EQ(c.read_register(24, 2), 0x33u);
  EXPECT_EQ(c.reg26_writes, (std::vector<uint32_t>{0x30, 0x20, 0x00, 0xB8, 0x98}));
}

TEST(SimKx138, CountersLatchOnTheFallingBit) {
  sim::Kx138Controller c;
  c.counter_a = 0x1234;
  c.counter_b = 0xABCD;
  c.write_register(28, 0x04, 2);
  // Changed while the bit is still high: the 0x99 bytes read later show that the counters are
  // taken at the fall and not at the rise.
  c.counter_a = 0x9999;
  EXPECT_EQ(c.read_register(28, 2), 0u) << "nothing latched yet";
  c.write_register(28, 0x00, 2);
  // Changed after the latch, so it must stay out of the next four reads and appear only after the
  // second latch.
  c.counter_a = 0x5555;
  EXPECT_EQ(c.read_register(28, 2), 0x99u) << "low byte first";
  EXPECT_EQ(c.read_register(28, 2), 0x99u);
  EXPECT_EQ(c.read_register(28, 2), 0xCDu);
  EXPECT_EQ(c.read_register(28, 2), 0xABu);
  // Bit 0x02 stays set through the falling edge, because the byte order follows the last value
  // written.
  c.write_register(28, 0x06, 2);
  c.write_register(28, 0x02, 2);
  EXPECT_EQ(c.read_register(28, 2), 0x55u) << "high byte first with 0x02";
  EXPECT_EQ(c.read_register(28, 2), 0x55u);
  EXPECT_EQ(c.read_register(28, 2), 0xABu);
  EXPECT_EQ(c.read_register(28, 2), 0xCDu);
}

TEST(SimKx138, NibbleStrobes) {
  sim::Kx138Controller c;
  // 0xA3 raises 0x80 with 0x20 and sets address 3; 0x8B then gives value 0xB. 0x87 gives 7 at the
  // same address, and its repeat adds nothing since 0x80 never fell.
  for (uint32_t v : {0x23u, 0xA3u, 0x23u, 0x0Bu, 0x8Bu, 0x0Bu, 0x07u, 0x87u, 0x87u, 0x07u}) c.write_register(8, v, 2);
  EXPECT_EQ(c.nibbles, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0xB}, {3, 7}})) << "one pair per rising strobe";
  EXPECT_EQ(c.aux_writes.size(), 10u);
}

TEST(SimKx138, AccumulatorBoard) {
  sim::Kx138Controller c;
  c.write_register(16, 0x5A, 2);
  EXPECT_EQ(c.read_register(16, 2), 0u) << "no board";
  c.board = true;
  c.board_word = 0x1234;
  // Puts the byte pointer at the low byte, so the two reads give 0x34 and then 0x12.
  c.read_register(18, 2);
  EXPECT_EQ(c.read_register(16, 2), 0x34u);
  EXPECT_EQ(c.read_register(16, 2), 0x12u);
  c.read_register(18, 2);
  c.write_register(16, 0xEF, 2);
  c.write_register(16, 0xBE, 2);
  EXPECT_EQ(c.board_word, 0xBEEF);
  // A stray first count byte: had the read of 64 not restarted the sequence, it would become the
  // low byte of the count and shift the others up.
  c.write_register(68, 1, 2);
  c.read_register(64, 2);  // restarts the count bytes
  for (uint32_t v : {0x56u, 0x34u, 0x12u, 0u}) c.write_register(68, v, 2);
  EXPECT_EQ(c.board_counts, std::vector<uint32_t>{0x123456});
  c.board_status = 0x1A5;
  c.board_state = 6;
  EXPECT_EQ(c.read_register(64, 2), 0xA5u);
  EXPECT_EQ(c.read_register(66, 2), 6u);
  c.write_register(66, 4, 2);
  c.write_register(70, 0x1FF, 2);
  EXPECT_EQ(c.board_commands, std::vector<uint32_t>{4});
  EXPECT_EQ(c.board_data, std::vector<uint8_t>{0xFF});
  c.reg40_input = 0x77;
  EXPECT_EQ(c.read_register(40, 2), 0x77u);
  EXPECT_EQ(c.reg40_reads, 1u);
}

TEST(SimKx138, TrailerPixelsFollowRegister26) {
  sim::Kx138Controller c;
  Send(c, {0xC001}, {0xC001});
  using K = sim::Kx138Controller;
  const struct {
    uint32_t reg26;
    Words pixels;
  } cases[] = {{0x00, {K::pixel_value(1, 1)}},
               {0x02, {K::pixel_value(1, 1), K::kTrailerBit1}},
               {0x04, {K::pixel_value(1, 1), K::kTrailerBit2, K::kTrailerBit2 + 1}},
               {0x06, {K::pixel_value(1, 1), K::kTrailerBit1, K::kTrailerBit2, K::kTrailerBit2 + 1}}};
  // The pattern is sent just once, because make_frame looks up register 26 anew on each call.
  for (const auto& t : cases) {
    c.write_register(26, t.reg26, 2);
    const K::Frame f = c.make_frame();
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.pixels, t.pixels) << t.reg26;
  }
}

}  // namespace
