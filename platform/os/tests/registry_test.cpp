// Registry values in their file: read, write, replace, delete, case, and
// what reads as missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os.h"
#include "platform/registry.h"
#include "test_folder.h"

namespace {

// Ends with a backslash, unlike the section headers in the file, so lookups must treat both forms
// as the same key.
const char kKey[] = "SYSTEM\\CurrentControlSet\\Services\\ZYUSB\\Vid_0bd7&Pid_A010\\";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { os::set_host_folder(folder_.path); }
  void TearDown() override { os::set_host_folder(""); }
  // Replaces the whole file. The ASSERT inside leaves only this helper, so after a failed open the
  // calling test would still run on.
  void write_file(const std::string& text) {
    FILE* f = fopen((folder_.path + "/VxRegistry.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  TempFolder folder_;
};

TEST_F(RegistryTest, MissingFileKeyOrValueReadsAsMissing) {
  // The 7 must survive both failed reads: a missing value leaves the output untouched.
  uint32_t v = 7;
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "MaxTransfer", &v));
  // The value name exists here, but under a different key, so a search by value name alone would
  // wrongly find it.
  write_file("[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\n\"MaxTransfer\"=dword:00000010\n");
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "MaxTransfer", &v));
  EXPECT_EQ(v, 7u);
}

TEST_F(RegistryTest, ReadsTheFileFormat) {
  write_file(
      "[hkey_local_machine\\system\\currentcontrolset\\services\\zyusb\\vid_0bd7&pid_a010]\n"
      "\"maxtransfer\"=dword:00010000\n"
      "\"Text\"=sz:not a word\n"
      "\"Long\"=dword:123456789\n"
      "garbage line\n");
  uint32_t v = 0;
  EXPECT_TRUE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "MaxTransfer", &v));
  // The digits are hexadecimal: 00010000 reads as 0x10000, which is 65536. Header and value name
  // match although the file has them in lower case.
  EXPECT_EQ(v, 0x10000u);
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "Text", &v));
  // Nine hex digits do not fit in 32 bits; the value reads as missing and is not cut down to
  // eight.
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "Long", &v)) << "more than 32 bits";
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyCurrentUser, kKey, "MaxTransfer", &v)) << "another root";
  EXPECT_FALSE(os::registry_read_dword(0x1234, kKey, "MaxTransfer", &v));
}

TEST_F(RegistryTest, WriteReplaceAndDelete) {
  EXPECT_TRUE(os::registry_write_dword(os::kHkeyLocalMachine, kKey, "MaxTransfer", 0x8000));
  EXPECT_TRUE(os::registry_write_dword(os::kHkeyLocalMachine, kKey, "Other", 5));
  // Differs from the first write only in case, so it must replace 0x8000 and not add a second
  // entry.
  EXPECT_TRUE(os::registry_write_dword(os::kHkeyLocalMachine, kKey, "MAXTRANSFER", 0x4000));
  uint32_t v = 0;
  EXPECT_TRUE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "maxtransfer", &v));
  EXPECT_EQ(v, 0x4000u);
  EXPECT_TRUE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "Other", &v));
  EXPECT_EQ(v, 5u);
  EXPECT_TRUE(os::registry_delete_value(os::kHkeyLocalMachine, kKey, "MaxTransfer"));
  EXPECT_FALSE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "MaxTransfer", &v));
  // Failing the second time shows that the delete left no entry behind under either spelling.
  EXPECT_FALSE(os::registry_delete_value(os::kHkeyLocalMachine, kKey, "MaxTransfer"));
  // A name that would break the file's form is refused.
  EXPECT_FALSE(os::registry_write_dword(os::kHkeyLocalMachine, kKey, "bad\"name", 1));
  EXPECT_FALSE(os::registry_write_dword(os::kHkeyLocalMachine, "a]b", "x", 1));
}

}  // namespace
