/*
 * Drives the memory through its registers and checks it by accessors and by read-back, first
 * around a strobed address and then at the end of the memory.
 */
#include "sim/scan_memory.h"

#include <gtest/gtest.h>

namespace {

using sim::ScanMemory;

void Address(ScanMemory& m, uint32_t units) {
  m.write_register(ScanMemory::kRegAddress, units, 2);
  m.write_register(ScanMemory::kRegStrobe, 1, 2);
}

TEST(ScanMemory, WritesAndReadsFromTheStrobedAddress) {
  ScanMemory m;
  m.write_register(ScanMemory::kRegAddress, 2, 2);
  m.write_register(ScanMemory::kRegData, 0x11, 1);  // no strobe yet: address 0
  EXPECT_EQ(m.memory()[0], 0x11);
  m.write_register(ScanMemory::kRegStrobe, 1, 2);
  EXPECT_EQ(m.address(), 512u);
  m.write_register(ScanMemory::kRegData, 0x1AB, 1);  // one byte per access
  m.write_register(ScanMemory::kRegData, 0xCD, 1);
  EXPECT_EQ(m.memory()[512], 0xAB);
  EXPECT_EQ(m.memory()[513], 0xCD);
  EXPECT_EQ(m.bytes_written(), 3u);
  // The two writes left the address at 514; a new strobe takes it back to 512 for the read-back.
  Address(m, 2);
  EXPECT_EQ(m.read_register(ScanMemory::kRegData, 1), 0xABu);
  EXPECT_EQ(m.read_register(ScanMemory::kRegData, 1), 0xCDu);
  EXPECT_EQ(m.address(), 514u);
}

TEST(ScanMemory, NeverWrapsPastTheEnd) {
  ScanMemory m;
  Address(m, 127);  // the last 256 bytes
  // 127 * 256 = 32512 leaves room for 256 bytes, so 300 - 256 = 44 are refused.
  for (int i = 0; i < 300; ++i) m.write_register(ScanMemory::kRegData, 0x5A, 1);
  EXPECT_EQ(m.overflows(), 44u);
  EXPECT_EQ(m.memory()[0], 0) << "nothing wrapped to the start";
  EXPECT_EQ(m.memory()[ScanMemory::kBytes - 1], 0x5A);
  EXPECT_EQ(m.read_register(ScanMemory::kRegData, 1), 0xFFu) << "reads beyond the end answer all ones";
  // 200 * 256 = 51200 lies past the end, so one more byte is refused; the read before it counted
  // nothing.
  Address(m, 200);  // an address beyond the memory
  m.write_register(ScanMemory::kRegData, 1, 1);
  EXPECT_EQ(m.overflows(), 45u);
}

}  // namespace
