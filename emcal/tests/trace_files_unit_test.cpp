// Open_trace_files in a scratch directory: the control file's keys, the
// files created or deleted, the shutter disabled first, and camera names
// that must not reach outside the current directory.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lorq/lorq.h"
#include "plugin_fixture.h"

namespace {

namespace fs = std::filesystem;

// The order of these prefixes is shared by the test cases: Existing and the files columns use the
// same index, so entry 3 is the verify file in each of them. The camera name is appended directly,
// as in "emc_verify_Dasku1".
const char* const kPrefixes[] = {"emc_intensity_search_", "emc_led_search_", "emc_calibration_data_",
                                 "emc_verify_"};

void Write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

class Trace_files_test : public Plugin_test {
 protected:
  // Opens the traces of camera 0 and closes them again.
  calvette::Trace_switches Open_and_close() {
    calvette::Trace_files files{};
    // Both switches start as true so that a case expecting false proves Open_trace_files wrote the
    // value and did not just leave it alone.
    calvette::Trace_switches switches{true, true};
    EXPECT_EQ(calvette::Open_trace_files(0, &files, &switches), C90_SUCCESS);
    calvette::Close_trace_files(&files);
    return switches;
  }
  // Returns one flag per prefix, in kPrefixes order, so a whole case is compared with a single
  // vector.
  std::vector<bool> Existing(const std::string& name) {
    std::vector<bool> e;
    for (const char* p : kPrefixes) e.push_back(fs::exists(std::string(p) + name));
    return e;
  }
};

TEST_F(Trace_files_test, ControlFileKeysSelectTheFiles) {
  struct Key_case {
    const char* what;
    const char* control;  // null: no "emc_trace"
    bool characterize;
    bool verify_only;
    std::vector<bool> files;  // after the call
  };
  // The verify file follows its own key: it appears for 1 and 2 but not for 0 or a missing key,
  // and only 2 also sets verify_only. The other three files exist whenever there is a control
  // file, even an empty one. For characterize, 3 counts as on just like 1.
  const Key_case cases[] = {
      {"no control file deletes all four", nullptr, false, false, {false, false, false, false}},
      {"empty control file", "", false, false, {true, true, true, false}},
      {"verify 2 only", " verify = 2\n", false, true, {true, true, true, true}},
      {"verify 1 only", "verify = 1\n", false, false, {true, true, true, true}},
      {"both keys 1", " characterize = 1\n verify = 1\n", true, false, {true, true, true, true}},
      {"characterize 0, verify 0", "characterize = 0\nverify = 0\n", false, false, {true, true, true, false}},
      {"characterize 3", "characterize = 3\n", true, false, {true, true, true, false}},
  };
  for (const Key_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_lorq::reset();
    fake_lorq::add_camera("Dasku1");
    // Non-empty leftovers make both outcomes visible: deletion removes them, and opening must cut
    // them to zero bytes.
    for (const char* p : kPrefixes) Write_file(std::string(p) + "Dasku1", "earlier run\n");
    // This file must outlive each case, which shows that deletion is limited to the name of the
    // opened camera.
    Write_file("emc_verify_Dasku2", "another camera\n");
    // The cases share one scratch directory, so a control file from the previous case has to go
    // before this one is set up.
    fs::remove("emc_trace");
    if (c.control != nullptr) Write_file("emc_trace", c.control);
    const calvette::Trace_switches s = Open_and_close();
    EXPECT_EQ(s.characterize, c.characterize);
    EXPECT_EQ(s.verify_only, c.verify_only);
    EXPECT_EQ(Existing("Dasku1"), c.files);
    for (int i = 0; i < 4; ++i)
      if (c.files[i]) {
        // Nothing is traced between open and close, so any remaining byte would be the "earlier
        // run" text.
        EXPECT_EQ(fs::file_size(std::string(kPrefixes[i]) + "Dasku1"), 0u) << i;
      }
    EXPECT_TRUE(fs::exists("emc_verify_Dasku2"));
  }
}

TEST_F(Trace_files_test, ShutterIsDisabledFirstAndItsFailureOpensNothing) {
  fake_lorq::add_camera("Dasku1");
  Write_file("emc_trace", " characterize = 1\n");
  Open_and_close();
  // An assertion that stops the test, because the next two lines index into the recorded calls.
  ASSERT_GE(fake_lorq::library().calls.size(), 2u);
  EXPECT_EQ(fake_lorq::library().calls[0], "SetParam 0x09020209/0=0");
  EXPECT_EQ(fake_lorq::library().calls[1], "GetCameraName");

  struct Fail_case {
    const char* call;
  };
  for (const Fail_case& c : {Fail_case{"SetParam"}, Fail_case{"GetCameraName"}}) {
    SCOPED_TRACE(c.call);
    // The successful open above, or an earlier case, may have left files here; without removing
    // them the check after the call could not tell old files from new ones. The control file stays
    // in place, so an open that went on after the failure would create some.
    for (const char* p : kPrefixes) fs::remove(std::string(p) + "Dasku1");
    fake_lorq::fail_next(c.call);
    calvette::Trace_files files{};
    calvette::Trace_switches switches{};
    EXPECT_EQ(calvette::Open_trace_files(0, &files, &switches), C90_UNKNOWN_ERROR);
    for (std::FILE* f : files.file) EXPECT_EQ(f, nullptr);
    EXPECT_EQ(Existing("Dasku1"), std::vector<bool>(4, false));
  }
}

// Only characterize is set, so the verify slot stays null. Trace and Flush_trace must accept that
// slot and do nothing, and Close_trace_files must leave all the slots null.
TEST_F(Trace_files_test, TracesWriteOnlyToOpenFiles) {
  fake_lorq::add_camera("Dasku1");
  Write_file("emc_trace", " characterize = 1\n");
  calvette::Trace_files files{};
  calvette::Trace_switches switches{};
  ASSERT_EQ(calvette::Open_trace_files(0, &files, &switches), C90_SUCCESS);
  // "%4i" pads 100 to four characters and "%8.2f" pads 2.50 to eight, which with the space between
  // gives the " 100     2.50" expected below.
  calvette::Trace(&files, calvette::kTraceCalibrationData, "%4i %8.2f\n", 100, 2.5);
  calvette::Trace(&files, calvette::kTraceVerify, "not open\n");
  calvette::Flush_trace(&files, calvette::kTraceCalibrationData);
  calvette::Flush_trace(&files, calvette::kTraceVerify);
  calvette::Close_trace_files(&files);
  for (std::FILE* f : files.file) EXPECT_EQ(f, nullptr);
  std::ifstream in("emc_calibration_data_Dasku1");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, " 100     2.50\n");
  EXPECT_FALSE(fs::exists("emc_verify_Dasku1"));
}

// A camera name with a path separator or drive colon stays a file name in the
// current directory, for the files written and for the files deleted.
TEST_F(Trace_files_test, CameraNamesCannotLeaveTheCurrentDirectory) {
  struct Name_case {
    const char* camera;
    const char* kept;  // the file name used
  };
  // Each slash, backslash and colon becomes one underscore while dots are kept, so "c:\d" yields
  // two underscores in a row.
  const Name_case cases[] = {
      {"../x", ".._x"},
      {"a/b", "a_b"},
      {"c:\\d", "c__d"},
  };
  fs::create_directory("sub");
  // Working one level down keeps the parent directory, which "../x" points at, inside the scratch
  // area.
  fs::current_path("sub");
  for (const Name_case& c : cases) {
    SCOPED_TRACE(c.camera);
    fake_lorq::reset();
    fake_lorq::add_camera(c.camera);
    // Files the unchanged names would reach: in the parent and in folders.
    Write_file("../emc_verify_x", "outside\n");
    // The folder makes "emc_verify_a/b" a reachable path. Without it, an unchanged name would
    // simply fail to open and the test would prove nothing. On later rounds the folder exists
    // already, which create_directory accepts.
    fs::create_directory("emc_verify_a");
    Write_file("emc_verify_a/b", "in a folder\n");
    fs::create_directory("emc_verify_..");
    Write_file("emc_verify_../x", "in a folder\n");

    // The first open, with a control file, exercises the names used for writing; the second,
    // without one, exercises the names used for deleting.
    Write_file("emc_trace", " verify = 1\n");
    Open_and_close();
    EXPECT_EQ(Existing(c.kept), std::vector<bool>(4, true));
    fs::remove("emc_trace");
    Open_and_close();
    EXPECT_EQ(Existing(c.kept), std::vector<bool>(4, false));

    EXPECT_TRUE(fs::exists("../emc_verify_x"));
    EXPECT_TRUE(fs::exists("emc_verify_a/b"));
    EXPECT_TRUE(fs::exists("emc_verify_../x"));
    EXPECT_FALSE(fs::exists("../emc_intensity_search_x"));
  }
  // The 31-character name after a 21-character prefix needs 53 bytes with the terminator, and no
  // prefix in kPrefixes is longer than this one.
  char name[calvette::kTraceNameBytes];
  calvette::Trace_file_name(calvette::kTraceIntensitySearch, "0123456789012345678901234567890", name);
  EXPECT_EQ(std::string(name), "emc_intensity_search_0123456789012345678901234567890");
}

}  // namespace
