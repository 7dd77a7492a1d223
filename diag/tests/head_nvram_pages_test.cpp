// Diagnostic codes 50 and 51 and the page files on the simulated head:
// erase times on the virtual clock, page files saved and loaded back, cell
// clamping, test patterns as bytes in the NVRAM, verify, and the raw dump
// with its translation into doubles.
#include "nvram_tools_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPage2 = 0x20000, kPage3 = 0x30000;

Bytes Ramp(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

Bytes Page_file(uint32_t count, const Bytes& data) {
  Bytes b(4 + data.size());
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
  for (size_t i = 0; i < data.size(); ++i) b[4 + i] = data[i];
  return b;
}

class NvramPages : public NvramToolsTest {
 protected:
  void SetUp() override {
    NvramToolsTest::SetUp();
    Open_head(32, 98);
  }
};

TEST_F(NvramPages, CellClamping) {
  Run(50, {{183, 70000}});
  EXPECT_EQ(Cells()[2], 70000);  // no page-file operation yet: kept as it is
  Set(181, 2);
  EXPECT_EQ(Cells()[2], 2048);
  Set(183, 70000);
  EXPECT_EQ(Cells()[2], 2048);
  Set(183, 0);
  EXPECT_EQ(Cells()[2], 2048);
  Set(183, 4096);
  EXPECT_EQ(Cells()[2], 4096);
  Set(183, 0x10000);
  EXPECT_EQ(Cells()[2], 0x10000);
  // Page 8 written before the operation is set back to 0 ...
  Run(50, {{182, 8}, {181, 3}});
  EXPECT_EQ(Cells()[1], 0);
  // ... written after it, it is refused when the operation runs.
  Set(182, 8);
  Set(185, 0);
  EXPECT_EQ(Cells()[4], 105);
  Run(50, {{181, 2}, {182, -1}, {185, 0}});
  EXPECT_EQ(Cells()[4], 105);
  // 184 is a plain store; 185 of another operation keeps the value.
  Run(50, {{181, 7}, {184, 12}, {185, 34}});
  EXPECT_EQ(Cells(), (std::vector<int32_t>{7, 0, 0, 12, 34}));
  // The erase sets the page to 0.
  Run(50, {{182, 5}, {181, 1}});
  EXPECT_EQ(Cells()[1], 0);
}

TEST_F(NvramPages, EraseTimes) {
  flash().load(kPage3, Bytes(16, 0x12));
  flash().load(0x50000, Bytes(16, 0x34));
  Run(50, {{181, 1}, {182, 3}, {185, 0}});
  EXPECT_EQ(Nvram(kPage3, 16), Bytes(16, 0xFF));
  EXPECT_EQ(Nvram(0x50000, 1)[0], 0x34);
  // The sector erase, then the page info entry cleared: a read of the
  // table and its write, which erases page 6 and is recorded again.
  EXPECT_EQ(Cells()[4], 600 + 1 + (600 + 1) + 1 + (600 + 1));
  Run(50, {{181, 1}, {182, 9}, {185, 0}});
  EXPECT_EQ(flash().bulk_erases(), 1u);
  EXPECT_EQ(Cells()[4], 4321);
  EXPECT_EQ(Nvram(0x50000, 1)[0], 0xFF);
  // Taken unsigned, -1 is above 7: the whole NVRAM (once the flash has
  // finished the last one: a write polls its status).
  Run(51, {{181, 93}, {183, 1}, {184, 1}});
  Run(50, {{181, 1}, {182, -1}, {185, 0}});
  EXPECT_EQ(flash().bulk_erases(), 2u);
}

TEST_F(NvramPages, APageIsSavedAndLoadedBackByteForByte) {
  const Bytes data = Ramp(100);
  flash().load(kPage2, data);
  Run(50, {{181, 2}, {182, 2}, {183, 0x10000}, {185, 0}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Cells()[3], 100);
  EXPECT_EQ(Host_bytes("@@NVRAM2.BIN"), Page_file(100, data));
  Run(50, {{181, 1}, {182, 2}, {185, 0}});
  ASSERT_EQ(Nvram(kPage2, 1)[0], 0xFF);
  Run(50, {{181, 3}, {182, 2}, {185, 0}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Cells()[3], 100);
  EXPECT_EQ(Nvram(kPage2, 101), [&] {
    Bytes b = data;
    b.push_back(0xFF);
    return b;
  }());
  // A page that ends in a byte other than 0xFF keeps every byte asked for.
  flash().load(kPage3, Bytes(8, 0x00));
  Run(50, {{181, 2}, {182, 3}, {183, 8}, {185, 0}});
  EXPECT_EQ(Host_bytes("@@NVRAM3.BIN"), Page_file(8, Bytes(8, 0)));
}

TEST_F(NvramPages, PageFileCases) {
  struct Case {
    const char* what;
    bool file;
    Bytes contents;
    int32_t result;
  };
  const Case cases[] = {
      {"no file", false, {}, 22},
      {"no count", true, {1, 0}, 24},
      {"a count of 0", true, Page_file(0, {}), 25},
      {"fewer bytes than the count", true, Page_file(100, Ramp(50)), 24},
      {"a count above one page", true, Page_file(0x10001, Ramp(64)), 108},
      {"a count of 2^31 and more", true, Page_file(0xFFFFFFF0u, Ramp(8)), 108},
  };
  flash().load(kPage3, Bytes(4, 0x5A));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((folder_ + "/@@NVRAM3.BIN").c_str());
    if (c.file) Write_host_bytes("@@NVRAM3.BIN", c.contents);
    flash().clear_counts();
    Run(50, {{181, 3}, {182, 3}, {185, 0}});
    EXPECT_EQ(Cells()[4], c.result);
    EXPECT_EQ(Cells()[3], 0);
    EXPECT_EQ(flash().sector_erases(), 0u);
    EXPECT_EQ(Nvram(kPage3, 5), (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0xFF}));
  }
  // An erased page gives no file.
  Run(50, {{181, 2}, {182, 4}, {183, 0x10000}, {185, 0}});
  EXPECT_EQ(Cells()[4], 104);
  EXPECT_FALSE(Host_file_exists("@@NVRAM4.BIN"));
  // A failing read or write.
  flash().faults().no_complete = true;
  Run(50, {{181, 2}, {182, 3}, {183, 16}, {185, 0}});
  EXPECT_EQ(Cells()[4], 102);
  flash().faults() = {};
  Write_host_bytes("@@NVRAM3.BIN", Page_file(4, {1, 2, 3, 4}));
  flash().faults().stall_command = 0x02;
  Run(50, {{181, 3}, {182, 3}, {185, 0}});
  EXPECT_EQ(Cells()[4], 101);
}

TEST_F(NvramPages, FillAndRegionDump) {
  Run(52, {{181, 93}, {182, 0x10}});  // the region cells of page 3 (code 52 only keeps them)
  EXPECT_EQ(Write_nvram_fill_pattern(o, 0x3C), 0);
  EXPECT_EQ(Nvram(kPage3, 0x10), Bytes(0x10, 0xFF));  // the write erased the page first
  EXPECT_EQ(Nvram(kPage3 + 0x10, 256), Bytes(256, 0x3C));
  EXPECT_EQ(Nvram(kPage3 + 0x110, 1)[0], 0xFF);
  o->Diag_argument_cells[2] = 3;
  EXPECT_EQ(Read_nvram_dump(o, "@@Region.txt"), 0);
  const std::string dump = Host_file("@@Region.txt");
  EXPECT_NE(dump.find(" Location:   93 (0x005D)\n   Offset:   16 (0x0010)\n Buf Size:    3 (0x0003)\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find(" 00000000: 3C 3C 3C"), std::string::npos);
  o->Diag_argument_cells[2] = -1;  // larger than the NVRAM: refused before anything is allocated
  EXPECT_EQ(Write_nvram_fill_pattern(o, 0), 3);
  EXPECT_EQ(Read_nvram_dump(o, "@@Region.txt"), 3);
  o->Diag_argument_cells[0] = 99;  // no such table
  o->Diag_argument_cells[2] = 4;
  EXPECT_EQ(Write_nvram_fill_pattern(o, 0), 101);
  EXPECT_EQ(Read_nvram_dump(o, "@@Region.txt"), 102);
}

// ---- Code 51 ---------------------------------------------------------------------------

Bytes Doubles(int n) {
  Bytes b;
  for (int k = 1; k <= n; ++k) {
    const double d = k;
    uint8_t e[8];
    std::memcpy(e, &d, 8);
    b.insert(b.end(), e, e + 8);
  }
  return b;
}

TEST_F(NvramPages, PatternsAsBytesInTheNvram) {
  struct Case {
    int32_t value;
    int32_t count;
    Bytes bytes;
    int32_t result;
  };
  const Case cases[] = {
      {-1, 0, Ramp(256), 0},  {-2, 300, Ramp(300), 0},      {-3, 20, Doubles(2), 0},
      {-4, 24, Doubles(3), 0}, {0x1A5, 5, Bytes(5, 0xA5), 0}, {7, 2, Bytes(2, 7), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Run(51, {{181, 93}, {182, 0x40}, {183, c.count}, {184, c.value}});
    EXPECT_EQ(Cells()[3], c.result);
    EXPECT_EQ(Nvram(kPage3 + 0x40, static_cast<uint32_t>(c.bytes.size())), c.bytes);
    EXPECT_EQ(Nvram(kPage3 + 0x40 + static_cast<uint32_t>(c.bytes.size()), 1)[0], 0xFF);
  }
  // Fewer than 8 bytes hold no double: nothing is written.
  flash().clear_counts();
  Run(51, {{181, 93}, {183, 7}, {184, -3}});
  EXPECT_EQ(Cells()[3], 3);
  EXPECT_EQ(flash().sector_erases(), 0u);
  // Any table the slots take: the DAC table at an offset.
  Run(51, {{181, 5}, {182, 2}, {183, 2}, {184, 0x42}});
  EXPECT_EQ(Nvram(0x40000, 4), (Bytes{0xFF, 0xFF, 0x42, 0x42}));
}

TEST_F(NvramPages, VerifyAndAccessFailures) {
  corrupt_reads = true;
  Run(51, {{181, 93}, {183, 16}, {184, -2}});
  EXPECT_EQ(Cells()[3], 103);
  Set(184, -4);
  EXPECT_EQ(Cells()[3], 103);
  Set(184, -1);  // no verify
  EXPECT_EQ(Cells()[3], 0);
  corrupt_reads = false;
  Set(184, -2);
  EXPECT_EQ(Cells()[3], 0);
  flash().faults().stall_command = 0x02;
  Set(184, -1);
  EXPECT_EQ(Cells()[3], 101);
  flash().faults() = {};
  flash().faults().no_complete = true;
  Set(185, 0);
  EXPECT_EQ(Cells()[4], 102);
  flash().faults() = {};
  Set(183, -1);
  Set(184, -1);
  EXPECT_EQ(Cells()[3], 3);
}

TEST_F(NvramPages, RawDumpTranslatesDoubles) {
  Run(51, {{181, 93}, {182, 8}, {183, 20}, {184, -3}, {185, -3}});
  EXPECT_EQ(Cells()[3], 0);
  EXPECT_EQ(Cells()[4], 0);
  const std::string text = Host_file("@@RB_NVRAM.txt");
  EXPECT_NE(text.find(" Location:   93 (0x005D)\n   Offset:    8 (0x0008)\n Buf Size:   20 (0x0014)\n"),
            std::string::npos);
  const std::string translation = "\n\n" + Rule('=', 81) +
                                  "\nTranslate: ----- Bytes read ------  = Value in DOUBLE\n" + Rule('-', 81) +
                                  "\n        1: 00 00 00 00 00 00 F0 3F  =   1.0000\n"
                                  "        2: 00 00 00 00 00 00 00 40  =   2.0000\n" +
                                  Rule('=', 81) + "\n";
  ASSERT_GE(text.size(), translation.size());
  EXPECT_EQ(text.substr(text.size() - translation.size()), translation);
  // Another value: the dump without translation.
  Set(185, 0);
  EXPECT_EQ(Host_file("@@RB_NVRAM.txt").find("Translate"), std::string::npos);
  EXPECT_NE(Host_file("@@RB_NVRAM.txt").find(" 00000000: 00 00 00 00 00 00 F0 3F  00 00 00 00 00 00 00 40 : "),
            std::string::npos);
}

}  // namespace
