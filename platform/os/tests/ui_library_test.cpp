#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"

namespace {

struct Seen {
  os::UiEvent event;
  std::string text, caption;
  unsigned flags;
};

TEST(Ui, SinkSeesBoxesFatalExitsAndDebugOutput) {
  std::vector<Seen> seen;
  os::set_ui_sink([&](os::UiEvent e, const std::string& t, const std::string& c, unsigned f) {
    seen.push_back({e, t, c, f});
    return os::kIdCancel;
  });
  EXPECT_EQ(os::message_box("text", "caption", os::kMbOkCancel), os::kIdCancel);
  os::fatal_app_exit("the end");  // taken by the sink: the test goes on
  os::debug_output("dbg\n");
  os::set_ui_sink(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].event, os::UiEvent::MessageBox);
  EXPECT_EQ(seen[0].caption, "caption");
  EXPECT_EQ(seen[0].flags, unsigned(os::kMbOkCancel));
  EXPECT_EQ(seen[1].event, os::UiEvent::FatalExit);
  EXPECT_EQ(seen[1].text, "the end");
  EXPECT_EQ(seen[2].event, os::UiEvent::DebugOutput);
}

TEST(Ui, DefaultSinkAnswersOk) { EXPECT_EQ(os::message_box("to stderr", "test", os::kMbOk), os::kIdOk); }

TEST(Library, LoadsOnlyFromTheCallersFolder) {
  // The platform library itself lies in the test program's folder.
  void* self = os::load_library_beside(reinterpret_cast<const void*>(&os::tick_count), "PlatformOs");
  ASSERT_NE(self, nullptr);
  EXPECT_NE(os::find_symbol(self, "_ZN2os10tick_countEv"), nullptr);
  EXPECT_EQ(os::find_symbol(self, "No_such_entry"), nullptr);
  os::free_library(self);
  EXPECT_EQ(os::load_library_beside(reinterpret_cast<const void*>(&os::tick_count), "c"), nullptr)
      << "a system library is not found beside the caller";
  EXPECT_EQ(os::load_library_beside(nullptr, ""), nullptr);
}

}  // namespace
