#include <gtest/gtest.h>

#include <fstream>

#include "platform/os.h"
#include "test_folder.h"

namespace {

struct HostFolder : ::testing::Test {
  TempFolder dir;
  std::string saved;
  void SetUp() override {
    saved = os::host_folder();
    os::set_host_folder(dir.path);
  }
  void TearDown() override { os::set_host_folder(saved); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir.file(name)) << text; }
};

TEST_F(HostFolder, ExistingFilesMatchWithoutRegardToCase) {
  write("QuellDiag.INI", "x");
  EXPECT_TRUE(os::host_file_exists("quelldiag.ini"));
  EXPECT_EQ(os::host_path("QUELLDIAG.ini"), dir.file("QuellDiag.INI"));
  // A new file keeps its name as given.
  EXPECT_EQ(os::host_path("New.txt"), dir.file("New.txt"));
  FILE* f = os::open_host_file("New.txt", "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(os::host_file_exists("new.TXT"));
  EXPECT_FALSE(os::host_file_exists(""));
}

TEST_F(HostFolder, IniReadsFollowTheOriginalRules) {
  write("t.ini",
        "; comment\r\n[Diag]\r\n  Version = 3 \r\nName=\"quoted value\"\r\nNeg=-5\r\nText=abc\r\n"
        "[Other]\r\nVersion=9\r\n");
  struct Case {
    const char* section;
    const char* key;
    int32_t def;
    uint32_t want;
  } cases[] = {
      {"diag", "VERSION", 7, 3}, {"Diag", "Missing", 7, 7}, {"Nope", "Version", 7, 7},
      {"Diag", "Neg", 0, static_cast<uint32_t>(-5)}, {"Diag", "Text", 7, 0}, {"other", "version", 0, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::ini_get_int(c.section, c.key, c.def, "t.ini"), c.want) << c.section << "/" << c.key;
  EXPECT_EQ(os::ini_get_int("Diag", "Version", 11, "absent.ini"), 11u);

  char buf[8];
  EXPECT_EQ(os::ini_get_string("Diag", "Name", "d", buf, sizeof buf, "t.ini"), 7u);
  EXPECT_STREQ(buf, "quoted ");  // cut to the buffer, terminated
  EXPECT_EQ(os::ini_get_string("Diag", "None", "dflt", buf, sizeof buf, "t.ini"), 4u);
  EXPECT_STREQ(buf, "dflt");
}

TEST_F(HostFolder, IniWriteAddsAndReplaces) {
  ASSERT_TRUE(os::ini_write_string("A", "k", "1", "w.ini"));
  ASSERT_TRUE(os::ini_write_string("B", "k", "2", "w.ini"));
  ASSERT_TRUE(os::ini_write_string("a", "K", "3", "w.ini"));
  ASSERT_TRUE(os::ini_write_string("A", "j", "4", "w.ini"));
  EXPECT_EQ(os::ini_get_int("A", "k", 0, "w.ini"), 3u);
  EXPECT_EQ(os::ini_get_int("A", "j", 0, "w.ini"), 4u);
  EXPECT_EQ(os::ini_get_int("B", "k", 0, "w.ini"), 2u);
}

}  // namespace
