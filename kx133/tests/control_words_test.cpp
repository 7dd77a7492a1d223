// Control words of registers 64, 78, 80, 88 and 94: the bits of each word
// and the register accesses on the card's log.
#include <gtest/gtest.h>

#include "kx133_fixture.h"

namespace {

// The members stand in the argument order of Register_64_word_KX133, with count before h, because
// the test passes them on one by one.
struct Word64_case {
  int32_t a, b, c, d, e, f, g, count, h;
  uint32_t word;
};

TEST(KX133ControlWords, Register64PacksItsFlagsAndClampsTheCount) {
  // The flags add up independently. In the last row the seven flags a to g give 0x00BF, with a
  // contributing bit 0 because it is clear; count 5 adds 0x0500 and h adds 0x8000, which makes
  // 0x85BF.
  const Word64_case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0001},   // flag A clear sets bit 0
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0000},
      {1, 1, 0, 0, 0, 0, 0, 0, 0, 0x0002},
      {1, 0, 1, 0, 0, 0, 0, 0, 0, 0x0080},
      {1, 0, 0, 1, 0, 0, 0, 0, 0, 0x0004},
      {1, 0, 0, 0, 1, 0, 0, 0, 0, 0x0008},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0x0010},
      {1, 0, 0, 0, 0, 0, 1, 0, 0, 0x0020},
      {1, 0, 0, 0, 0, 0, 0, 0, 1, 0x8000},
      {1, 0, 0, 0, 0, 0, 0, 9, 0, 0x0900},
      {1, 0, 0, 0, 0, 0, 0, 15, 0, 0x0F00},
      {1, 0, 0, 0, 0, 0, 0, 16, 0, 0x0F00},  // above 15 taken as 15
      {1, 0, 0, 0, 0, 0, 0, -3, 0, 0x0000},  // below 0 taken as 0
      {0, 1, 1, 1, 1, 1, 1, 5, 1, 0x85BF},
  };
  for (const Word64_case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Register_64_word_KX133(c.a, c.b, c.c, c.d, c.e, c.f, c.g, c.count, c.h), c.word);
  }
}

struct Word80_case {
  int32_t a, b, o, d, m, count, e;
  uint32_t word;
};

TEST(KX133ControlWords, Register80PacksFlagsSelectionAndTheLow22BitsOfTheCount) {
  // The count is shifted left by 10 and cut to 32 bits rather than clamped as in register 64. So
  // (1 << 22) + 3 keeps just the 3, and 3 << 10 is 0xC00.
  const Word80_case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0x000},
      {1, 0, 0, 0, 0, 0, 0, 0x010},
      {0, 1, 0, 0, 0, 0, 0, 0x020},
      {0, 0, 0, 1, 0, 0, 0, 0x008},
      {0, 0, 0, 0, 0, 0, 1, 0x080},
      {0, 0, 1, 0, 0, 0, 0, 0x100},  // option O alone
      {0, 0, 1, 0, 1, 0, 0, 0x300},  // both
      {0, 0, 0, 0, 1, 0, 0, 0x200},  // mode M alone
      {0, 0, 0, 0, 0, 1, 0, 0x400},
      {0, 0, 0, 0, 0, 0x3FFFFF, 0, 0xFFFFFC00u},
      {0, 0, 0, 0, 0, 1 << 22, 0, 0x000},  // 2^22 leaves bits 10-31 clear
      {0, 0, 0, 0, 0, (1 << 22) + 3, 0, 0xC00},
  };
  for (const Word80_case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Register_80_word_KX133(c.a, c.b, c.o, c.d, c.m, c.count, c.e), c.word);
  }
}

class KX133ControlWordWrites : public KX133SimTest {};

TEST_F(KX133ControlWordWrites, EachWordGoesToItsRegister) {
  Physical_port* p = Open_port();
  int32_t previous = -1;
  // The null cell means no read comes before this write, so the log starts with a plain W. The
  // word is 0x0202: a set leaves bit 0 clear, b gives 0x0002 and count 2 gives 0x0200.
  EXPECT_EQ(Write_register_64_KX133(1, 1, 0, 0, 0, 0, 0, 2, 0, nullptr, p), 1);
  // With a cell the register is read first (the head echoes bit 0 inverted).
  EXPECT_EQ(Write_register_64_KX133(0, 0, 1, 0, 0, 0, 0, 0, 0, &previous, p), 1);
  EXPECT_EQ(previous, 0x0203);
  // Flag a gives 0x010, o gives 0x100 and count 3 gives 0xC00, together the 0x0D10 expected below.
  EXPECT_EQ(Write_register_80_KX133(1, 0, 1, 0, 0, 3, 0, p), 1);
  EXPECT_EQ(Clear_register_88_KX133(p), 1);
  EXPECT_EQ(Write_register_94_KX133(0x1234, p), 1);
  // The first argument lands above bit 0 and the second in bit 0: 5 * 2 + 1 is 0x0B. The next two
  // calls return 0 yet still write their clamped value, 15 * 2 + 0 = 0x1E and 0 * 2 + 1 = 0x01, so
  // a result of 0 does not mean that the register was left alone.
  EXPECT_EQ(Write_register_78_KX133(5, 1, p), 1);
  EXPECT_EQ(Write_register_78_KX133(20, 0, p), 0);  // clamped, reported out of range
  EXPECT_EQ(Write_register_78_KX133(-1, 1, p), 0);
  const Lines expected = {W(64, 0x0202), R(64, 0x0203), W(64, 0x0081), W(80, 0x0D10), W(88, 0),
                          W(94, 0x1234), W(78, 0x0B),   W(78, 0x1E),   W(78, 0x01)};
  EXPECT_EQ(Register_lines(), expected);
}

TEST_F(KX133ControlWordWrites, Register94TakesABufferAsOneBlock) {
  Physical_port* p = Open_port();
  const uint16_t words[2] = {0x0102, 0x0304};
  // The length is 4 for two 16-bit words, so it matches the size in bytes, and the log gains one
  // line for each of the 4.
  EXPECT_EQ(Write_register_94_multiple_KX133(words, 4, p), 1);
  const Lines lines = Register_lines();
  ASSERT_EQ(lines.size(), 4u);
  // rfind with position 0 is a prefix test. It pins the register, 0x5e being 94, but not the
  // values written.
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("W 0x5e=", 0), 0u) << l;
  // A null buffer counts as success and adds nothing to the log, which stays at 4 lines.
  EXPECT_EQ(Write_register_94_multiple_KX133(nullptr, 4, p), 1);
  EXPECT_EQ(Register_lines().size(), 4u);
}

}  // namespace
