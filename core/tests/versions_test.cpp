// Version texts and numbers by system-wide selector: Vantix32's own texts,
// the ones it asks the other libraries for, the intrapixel data files, the
// selectors nobody answers, and the dotted-number rule.
#include <cstring>
#include <string>

#include "datacollect/kelda.h"
#include "intrapixel/brisk.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"
#include "stubs/manager_fixture.h"
#include "texts/vantixtxt.h"

using namespace vx_test;

// Murrel and Kelda version functions are wrapped because the case table stores plain int32_t
// (*)(int32_t, char*) pointers and Kelda's returns uint32_t. Taking F as a template argument gives
// each library its own ordinary function of that type, which a capturing lambda could not.
template <auto F>
int32_t Forward(int32_t selector, char* buffer) {
  return static_cast<int32_t>(F(selector, buffer));
}

class VersionsTest : public ManagerFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first: it destroys any manager left over and points the chip database
    // at the complete stub. The manager must be created after that to bind the stub. A failed
    // assertion in Create_manager makes gtest skip the test body.
    ManagerFixture::SetUp();
    Create_manager();  // binds the stub chip database ("9.8.7.6")
  }
};

struct AnsweredCase {
  int32_t selector;
  const char* text;
};

TEST_F(VersionsTest, AnsweredSelectorsGiveTheirTextAndNumber) {
  for (const AnsweredCase& c : {AnsweredCase{1, "2.6.24.0"}, AnsweredCase{2, "2.6.24.0"},
                                AnsweredCase{25, "9.8.7.6"}, AnsweredCase{26, "9.8.7.6"}}) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Get_DLLVersionString_export(c.selector, buffer), static_cast<int32_t>(std::strlen(c.text))) << c.selector;
    EXPECT_STREQ(buffer, c.text);
    uint32_t number = 123;
    EXPECT_EQ(Get_DLLVersion_export(c.selector, &number), static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(number, Fold_version_text(c.text));
  }
  uint32_t number = 0;
  Get_DLLVersion_export(1, &number);
  EXPECT_EQ(number, 2062400u);
  Get_DLLVersion_export(26, &number);
  EXPECT_EQ(number, 9080706u);
}

// The selectors of the linked libraries give what the library itself gives.
TEST_F(VersionsTest, ForwardedSelectorsGiveTheOwningLibrarysText) {
  struct Case {
    int32_t selector;
    int32_t (*own)(int32_t, char*);
  };
  // The lambda captures nothing, so the unary plus in the table can turn it into the plain
  // function pointer that Case holds.
  auto dorvik = [](int32_t s, char* b) { return static_cast<int32_t>(Dorvik_Get_DLLVersionString(s, b)); };
  for (const Case& c : {Case{3, VantixTXT_Get_DLLVersionString}, Case{4, Brisk_Get_DLLVersionString},
                        Case{10, +dorvik}, Case{11, +dorvik}, Case{14, Forward<Murrel_Get_DLLVersionString>},
                        Case{15, Forward<Murrel_Get_DLLVersionString>}, Case{6, Forward<Kelda_Get_DLLVersionString>},
                        Case{7, Forward<Kelda_Get_DLLVersionString>}}) {
    char expected[32] = {}, buffer[32] = {};
    int32_t own = c.own(c.selector, expected);
    // Without this check a library that answers nothing would pass unnoticed, since both lengths
    // would be 0 and both zeroed buffers would compare as equal empty strings.
    ASSERT_GT(own, 0) << c.selector;
    EXPECT_EQ(Get_DLLVersionString_export(c.selector, buffer), own) << c.selector;
    EXPECT_STREQ(buffer, expected);
    uint32_t number = 123;
    EXPECT_EQ(Get_DLLVersion_export(c.selector, &number), own);
    EXPECT_EQ(number, Fold_version_text(expected));
    EXPECT_GT(number, 0u);
  }
}

// 5, 16 and 29: "major.minor" of the intrapixel data files, "N.A." and 0
// when a file is missing or unversioned.
TEST_F(VersionsTest, DataFileSelectorsGiveTheFileVersion) {
  const struct {
    int32_t selector;
    const char* file;
  } cases[] = {{5, "BRISKB.DAT"}, {16, "BRISKB5.DAT"}, {29, "BRISKB2.DAT"}};
  for (const auto& c : cases) {
    int32_t major = 0, minor = 0;
    // A file that reads successfully but reports 0.0 counts as unversioned, just like one that
    // cannot be read. Major 1 with minor 12 would give "1.12", without padding.
    bool versioned = Brisk_Get_DataFileVersion(c.file, &major, &minor) != 0 && (major != 0 || minor != 0);
    std::string expected = versioned ? std::to_string(major) + "." + std::to_string(minor) : "N.A.";
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    int32_t result = Get_DLLVersionString_export(c.selector, buffer);
    EXPECT_EQ(buffer, expected) << c.file;
    // "N.A." is written to the buffer although the result is 0, so here a zero result does not
    // mean an untouched buffer, unlike the unanswered selectors below.
    EXPECT_EQ(result, versioned ? static_cast<int32_t>(expected.size()) : 0) << c.file;
  }
}

// 22: the outside NVRAM library beside this one, bound by ordinal.
TEST_F(VersionsTest, NvramSelectorGivesTheNvramLibrarysText) {
  // The address of Fold_version_text picks the module whose folder is searched, so the path does
  // not depend on the working directory.
  std::string path = os::module_folder(reinterpret_cast<const void*>(&Fold_version_text)) + "/libnvram.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto own = reinterpret_cast<int32_t (*)(char*, int32_t)>(dlsym(library, "Nvram_GetVersionString"));
  ASSERT_NE(own, nullptr);
  // The library is told 20 characters, and the 21st byte leaves room for a terminator.
  char expected[21] = {}, buffer[21] = {};
  int32_t length = own(expected, 20);
  ASSERT_GT(length, 0);
  EXPECT_EQ(Get_DLLVersionString_export(22, buffer), length);
  EXPECT_STREQ(buffer, expected);
  uint32_t number = 0;
  EXPECT_EQ(Get_DLLVersion_export(22, &number), length);
  EXPECT_EQ(number, Fold_version_text(expected));
  dlclose(library);
}

TEST_F(VersionsTest, UnansweredSelectorsLeaveTheBuffer) {
  for (int32_t selector : {0, 8, 9, 12, 13, 17, 18, 19, 20, 21, 23, 24, 27, 28, 30, 31, -1, 1000}) {
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Get_DLLVersionString_export(selector, buffer), 0) << selector;
    EXPECT_EQ(buffer[0], '#') << selector;
    // The two exports differ on an unanswered selector: the text buffer keeps its filler, but the
    // number is overwritten with 0. Starting from 123 makes that write visible.
    uint32_t number = 123;
    EXPECT_EQ(Get_DLLVersion_export(selector, &number), 0);
    EXPECT_EQ(number, 0u);
  }
}

// Selector 1 is answered when a buffer is given, so the 0 here can come only from the null
// pointer.
TEST_F(VersionsTest, NullBuffersAreRefused) {
  EXPECT_EQ(Get_DLLVersionString_export(1, nullptr), 0);
  EXPECT_EQ(Get_DLLVersion_export(1, nullptr), 0);
}

TEST(VersionNumberTest, EachDottedPartAddsTwoDigits) {
  // Each part that counts multiplies the running number by 100 and adds its own value. In "2.x.3"
  // the middle part still shifts: 2, 200, 20003. In "1..2" the empty part does not shift either,
  // so 1 goes straight to 102. "4.12b.1" keeps the digits before the letter: 4, 412, 41201. Commas
  // separate like dots.
  const struct {
    const char* text;
    uint32_t number;
  } cases[] = {
      {"2.6.24.0", 2062400u},
      {"2,6,24,0", 2062400u},
      {"2.5.22.1", 2052201u},
      {"7", 7u},
      {"3.7", 307u},
      {"", 0u},
      {"1..2", 102u},     // an empty part adds nothing
      {"2.x.3", 20003u},  // a part without digits counts 0
      {"4.12b.1", 41201u},
      {"1.2.3.4.5", 1020304u * 100u + 5u},  // wraps at 32 bits as the number does
  };
  for (const auto& c : cases) EXPECT_EQ(Fold_version_text(c.text), c.number) << c.text;
}
