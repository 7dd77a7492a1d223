// Version texts of the library and versions of the data files.
#include <gtest/gtest.h>

#include <cstring>

#include "test_files.h"

namespace {

TEST(LibraryVersion, SelectorFourGivesTheTextAndItsNumber) {
  char buf[20];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(Brisk_Get_DLLVersionString(4, buf), 8);
  EXPECT_STREQ(buf, "2.6.24.0");
  int32_t number = -1;
  EXPECT_EQ(Brisk_Get_DLLVersion(4, &number), 8);
  EXPECT_EQ(number, 2062400);
}

TEST(LibraryVersion, OtherSelectorsAreNotThisLibrarys) {
  for (int selector : {0, 1, 3, 5, 16, 29, -4}) {
    char buf[20] = "untouched";
    EXPECT_EQ(Brisk_Get_DLLVersionString(selector, buf), 0) << selector;
    EXPECT_STREQ(buf, "untouched");
    int32_t number = -1;
    EXPECT_EQ(Brisk_Get_DLLVersion(selector, &number), 0);
    EXPECT_EQ(number, 0);
  }
  EXPECT_EQ(Brisk_Get_DLLVersionString(4, nullptr), 0);
  EXPECT_EQ(Brisk_Get_DLLVersion(4, nullptr), 0);
}

struct FileVersion {
  const char* name;
  int major;
  int minor;
};

class DataFileVersion : public testing::TestWithParam<FileVersion> {};

// The files of the build, asked by any case of their names as the controller
// manager does for its selectors 5, 16 and 29.
TEST_P(DataFileVersion, IsReadFromTheFileBesideTheLibrary) {
  int32_t major = -1, minor = -1;
  EXPECT_EQ(Brisk_Get_DataFileVersion(GetParam().name, &major, &minor), 1);
  EXPECT_EQ(major, GetParam().major);
  EXPECT_EQ(minor, GetParam().minor);
}

INSTANTIATE_TEST_SUITE_P(
    BuildFiles, DataFileVersion,
    testing::Values(FileVersion{"BRISKB.DAT", 3, 2}, FileVersion{"BRISKB5.DAT", 3, 1},
                    FileVersion{"BRISKB2.DAT", 3, 0}, FileVersion{"neltob.dat", 2, 0},
                    FileVersion{"gultab.dat", 1, 4}, FileVersion{"dk2b.dat", 2, 1},
                    FileVersion{"DaskuHSb.dat", 1, 2}, FileVersion{"yarvane3b.dat", 3, 0},
                    FileVersion{"gv10pb.dat", 1, 0}, FileVersion{"zorvb.dat", 1, 1},
                    FileVersion{"zor1db.dat", 1, 0}, FileVersion{"skvlnb.dat", 2, 0}));

TEST(DataFileVersionEdges, HeaderWordsAndFailures) {
  DataFolder folder;
  int32_t major = -1, minor = -1;
  // Minus the major version, then the minor version.
  EXPECT_EQ(Brisk_Get_DataFileVersion(folder.write_words("v.dat", {-3, 7, 12}).c_str(), &major, &minor), 1);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 7);
  // An unversioned byte-code file: both 0.
  EXPECT_EQ(Brisk_Get_DataFileVersion(folder.write_words("u.dat", {6, 7, 1}).c_str(), &major, &minor), 1);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  // Missing, unnamed and too short to hold the header: result 0, both 0.
  for (std::string name : {std::string("nosuch.dat"), std::string(""),
                           folder.write_words("short.dat", {-3, 7})}) {
    major = minor = -1;
    EXPECT_EQ(Brisk_Get_DataFileVersion(name.c_str(), &major, &minor), 0) << name;
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
  }
  EXPECT_EQ(Brisk_Get_DataFileVersion(nullptr, &major, &minor), 0);
  EXPECT_EQ(Brisk_Get_DataFileVersion("gultab.dat", nullptr, nullptr), 1);
}

// Files are looked up beside the library, whatever the host folder is.
TEST(DataFileLocation, IsTheLibrarysFolderNotTheHostFolder) {
  DataFolder host;
  host.write_words("gultab.dat", {-9, 9, 15, 0});
  std::string saved = os::host_folder();
  os::set_host_folder(host.path());
  int32_t major = 0, minor = 0;
  EXPECT_EQ(Brisk_Get_DataFileVersion("gultab.dat", &major, &minor), 1);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 4);
  os::set_host_folder(saved);
}

}  // namespace
