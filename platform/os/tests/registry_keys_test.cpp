// Registry keys by handle: open only what exists, create writes the key, set
// a 32-bit value through a handle, close, failure injection, and the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os.h"
#include "platform/registry_keys.h"
#include "test_folder.h"

namespace {

// Written without a trailing backslash because the tests build the expected section header of the
// file directly from it.
const char kKey[] = "SYSTEM\\CurrentControlSet\\Services\\Pro1000\\Parameters\\00-11-1C-00-00-01";

class RegistryKeysTest : public ::testing::Test {
 protected:
  // Each test gets its own empty folder, so VxRegistry.txt does not exist until a key is created.
  void SetUp() override {
    os::set_host_folder(folder_.path);
    os::registry_reset_keys();
  }
  void TearDown() override {
    // Counted before the keys are reset, so that the reset cannot hide a handle the test forgot to
    // close.
    EXPECT_EQ(os::registry_open_key_count(), 0) << "a key left open";
    os::registry_reset_keys();
    os::set_host_folder("");
  }
  // Returns the whole registry file as text, or an empty string if it does not exist. It is
  // reopened on each call and so shows what has been written so far; a line longer than the buffer
  // arrives in pieces that are joined again.
  std::string file() {
    std::string text;
    FILE* f = fopen(folder_.file("VxRegistry.txt").c_str(), "r");
    if (!f) return text;
    char buf[256];
    while (fgets(buf, sizeof buf, f)) text += buf;
    fclose(f);
    return text;
  }
  TempFolder folder_;
};

TEST_F(RegistryKeysTest, OpenFindsOnlyExistingKeysAndCreateWritesThem) {
  // Starts at a non-zero value so that the check for 0 proves a failed open clears the output.
  os::RegistryKey key = 77;
  EXPECT_EQ(os::registry_open_key(os::kHkeyLocalMachine, kKey, os::kKeyAllAccess, &key), os::kRegFileNotFound);
  EXPECT_EQ(key, 0u);
  uint32_t disposition = 0;
  ASSERT_EQ(os::registry_create_key(os::kHkeyLocalMachine, kKey, os::kRegOptionNonVolatile, os::kKeyAllAccess,
                                    &key, &disposition),
            os::kRegSuccess);
  EXPECT_EQ(disposition, os::kRegCreatedNewKey);
  EXPECT_EQ(os::registry_open_key_count(), 1);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  EXPECT_EQ(os::registry_close_key(key), os::kRegInvalidHandle) << "closed twice";
  // Compares the complete file: creating a key writes one section line, and neither opening nor
  // closing adds to it.
  EXPECT_EQ(file(), std::string("[HKEY_LOCAL_MACHINE\\") + kKey + "]\n");

  // Now it opens, and so does its parent (a key with a key below it).
  ASSERT_EQ(os::registry_open_key(os::kHkeyLocalMachine, kKey, os::kKeyAllAccess, &key), os::kRegSuccess);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  // Only the longer key was created, so this parent exists solely through the key below it. The
  // lower-case spelling also shows that paths match without regard to case.
  ASSERT_EQ(os::registry_open_key(os::kHkeyLocalMachine, "system\\currentcontrolset\\services\\pro1000",
                                  os::kKeyAllAccess, &key),
            os::kRegSuccess);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  // A name's prefix is no parent; another root is another tree.
  EXPECT_EQ(os::registry_open_key(os::kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Pro",
                                  os::kKeyAllAccess, &key),
            os::kRegFileNotFound);
  EXPECT_EQ(os::registry_open_key(os::kHkeyCurrentUser, kKey, os::kKeyAllAccess, &key), os::kRegFileNotFound);

  // Creating it again opens the existing key and writes nothing more.
  ASSERT_EQ(os::registry_create_key(os::kHkeyLocalMachine, kKey, os::kRegOptionNonVolatile, os::kKeyAllAccess,
                                    &key, &disposition),
            os::kRegSuccess);
  EXPECT_EQ(disposition, os::kRegOpenedExistingKey);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  EXPECT_EQ(file(), std::string("[HKEY_LOCAL_MACHINE\\") + kKey + "]\n");
}

TEST_F(RegistryKeysTest, SetsADwordThroughTheHandle) {
  os::RegistryKey key = 0;
  ASSERT_EQ(os::registry_create_key(os::kHkeyLocalMachine, kKey, os::kRegOptionNonVolatile, os::kKeyAllAccess,
                                    &key, nullptr),
            os::kRegSuccess);
  const uint32_t zero = 0, big = 0x12345678;
  // A non-zero value goes in first, so the zero written next has to replace it. The file check
  // below expects a single line, which rules out an appended duplicate.
  EXPECT_EQ(os::registry_set_value(key, "DeviceSharing", os::kRegDword, &big, 4), os::kRegSuccess);
  EXPECT_EQ(os::registry_set_value(key, "DeviceSharing", os::kRegDword, &zero, 4), os::kRegSuccess);
  // Three refusals follow, each with one thing wrong: the type, the size of 2 instead of 4, and
  // the missing name. The final file text has no \"Other\" line, so none of them wrote anything.
  EXPECT_EQ(os::registry_set_value(key, "Other", 1, &zero, 4), os::kRegInvalidParameter) << "not a dword";
  EXPECT_EQ(os::registry_set_value(key, "Other", os::kRegDword, &zero, 2), os::kRegInvalidParameter);
  EXPECT_EQ(os::registry_set_value(key, nullptr, os::kRegDword, &zero, 4), os::kRegInvalidParameter);
  uint32_t v = 9;
  // Reads by root and path instead of by handle, which shows that both ways reach the same stored
  // value.
  EXPECT_TRUE(os::registry_read_dword(os::kHkeyLocalMachine, kKey, "DeviceSharing", &v));
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  // All other arguments are valid, so the error can only come from the closed handle.
  EXPECT_EQ(os::registry_set_value(key, "DeviceSharing", os::kRegDword, &zero, 4), os::kRegInvalidHandle)
      << "a closed handle";
  EXPECT_EQ(file(), std::string("[HKEY_LOCAL_MACHINE\\") + kKey + "]\n\"DeviceSharing\"=dword:00000000\n");

  // A key opened only for reading takes no value.
  ASSERT_EQ(os::registry_open_key(os::kHkeyLocalMachine, kKey, os::kKeyQueryValue, &key), os::kRegSuccess);
  // The right belongs to the handle and not to the key: the same key accepted this value earlier
  // through a handle opened with full access.
  EXPECT_EQ(os::registry_set_value(key, "DeviceSharing", os::kRegDword, &big, 4), os::kRegAccessDenied);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
}

TEST_F(RegistryKeysTest, InjectedFailuresAndRefusedArguments) {
  os::RegistryKey key = 0;
  // The first number is how many calls fail and the second how many pass before that, the reverse
  // of the order in heap_fail. Here creating A passes and creating B is denied.
  os::registry_fail(os::RegistryCall::kCreate, 1, 1);
  EXPECT_EQ(os::registry_create_key(os::kHkeyLocalMachine, "A", 0, os::kKeyAllAccess, &key, nullptr),
            os::kRegSuccess) << "skipped";
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);
  EXPECT_EQ(os::registry_create_key(os::kHkeyLocalMachine, "B", 0, os::kKeyAllAccess, &key, nullptr),
            os::kRegAccessDenied);
  // The variable still held A's closed handle before the call, so a denied create clears its
  // output as well.
  EXPECT_EQ(key, 0u);
  EXPECT_FALSE(os::registry_key_exists(os::kHkeyLocalMachine, "B")) << "a failed create writes nothing";
  // With no skip count the next two opens fail at once. The third succeeds, since the injection is
  // used up by then. Failures are set per kind of call, so this one concerns opens alone.
  os::registry_fail(os::RegistryCall::kOpen, 2);
  EXPECT_EQ(os::registry_open_key(os::kHkeyLocalMachine, "A", os::kKeyAllAccess, &key), os::kRegAccessDenied);
  EXPECT_EQ(os::registry_open_key(os::kHkeyLocalMachine, "A", os::kKeyAllAccess, &key), os::kRegAccessDenied);
  ASSERT_EQ(os::registry_open_key(os::kHkeyLocalMachine, "A", os::kKeyAllAccess, &key), os::kRegSuccess);
  EXPECT_EQ(os::registry_close_key(key), os::kRegSuccess);

  EXPECT_EQ(os::registry_create_key(os::kHkeyLocalMachine, "V", 1, os::kKeyAllAccess, &key, nullptr),
            os::kRegInvalidParameter) << "volatile keys are not kept";
  // A closing bracket inside the name would end the section header early when the file is read
  // back.
  EXPECT_EQ(os::registry_create_key(os::kHkeyLocalMachine, "a]b", 0, os::kKeyAllAccess, &key, nullptr),
            os::kRegInvalidParameter);
  // An unknown root counts as a bad handle, while a missing path under a valid root counts as a
  // bad parameter.
  EXPECT_EQ(os::registry_open_key(0x1234, "A", os::kKeyAllAccess, &key), os::kRegInvalidHandle);
  EXPECT_EQ(os::registry_open_key(os::kHkeyLocalMachine, nullptr, os::kKeyAllAccess, &key), os::kRegInvalidParameter);
}

}  // namespace
