// Error reporting: what the host's callbacks receive for a rejected value, a
// failed operation and a fatal error, the fallback boxes behind the
// message-box switch, and the bounded message texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "platform/os.h"

namespace {

// One record shape serves all three callbacks, and a field that a callback does not receive holds
// 0 or an empty text. Only On_id samples the watched object; it stores -1 when no object is
// watched.
struct Call {
  int32_t severity;
  int32_t number;
  std::string text;
  int32_t object_message;  // error_message of the watched object while the callback runs
};

// The callbacks are plain function pointers without a context argument, so what they receive must
// land in globals. SetUp clears the lists so that no test counts the calls of an earlier one.
std::vector<Call> g_id_calls, g_text_calls, g_fatal_calls;
Controller_object* g_watched = nullptr;

// The results 77, 55 and 9 differ from the 0 and 1 that the reporters return themselves, so a test
// can tell whether a callback's result was passed on.
int32_t On_id(int32_t severity, int32_t number) {
  g_id_calls.push_back({severity, number, "", g_watched ? g_watched->error_message : -1});
  return 77;
}
int32_t On_text(int32_t severity, const char* text) {
  g_text_calls.push_back({severity, 0, text, 0});
  return 55;
}
int32_t On_fatal(const char* text) {
  g_fatal_calls.push_back({0, 0, text, 0});
  return 9;
}

// The sink fills this record by position, so the member order has to follow the sink's parameters:
// event, text, caption, flags.
struct UiRecord {
  os::UiEvent event;
  std::string text, caption;
  unsigned flags;
};

class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = std::make_unique<Controller_object>();
    g_watched = object_.get();
    g_id_calls.clear();
    g_text_calls.clear();
    g_fatal_calls.clear();
    // With the sink in place a box or a fatal exit is only recorded, and the test runs on. It
    // captures the fixture, so TearDown must remove it before ui_ is destroyed.
    os::set_ui_sink([this](os::UiEvent e, const std::string& t, const std::string& c, unsigned f) {
      ui_.push_back({e, t, c, f});
      return static_cast<int>(os::kIdOk);
    });
    // Callbacks and switch outlive a single test. Every test therefore starts with no callback and
    // the switch at 0, and registers just what it needs.
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_message_box_switch(0);
  }
  void TearDown() override {
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_message_box_switch(0);
    os::set_ui_sink(nullptr);
    g_watched = nullptr;
  }
  // The usual pattern of a routine that rejects its argument.
  int32_t Reject(int32_t category, int32_t number) {
    // The report comes before the status is written, so a callback already finds the new
    // error_message but still the old status.
    Report_routine_error(object_.get(), category, number);
    object_->status = kObjStatusInvalidValue;
    return 0;
  }
  // The usual pattern of a failed operation.
  int32_t Fail(int32_t number) {
    Set_controller_error(object_.get(), number);
    object_->status = kObjStatusFailure;
    return 0;
  }
  std::unique_ptr<Controller_object> object_;
  std::vector<UiRecord> ui_;
};

TEST_F(ErrorsTest, RejectedValueReachesTheCallbackWithTheRoutinesNumberNeverTheCategory) {
  Vantix_Initialize_Error_CallBacks(&On_id, &On_text, &On_fatal);
  // Switch value 1 is the telling case: it would allow a box, yet the registered callback must
  // keep the box away.
  for (int32_t box_switch : {0, 1}) {
    SCOPED_TRACE(box_switch);
    Set_message_box_switch(box_switch);
    g_id_calls.clear();
    ui_.clear();
    EXPECT_EQ(Reject(kCategoryOutOfRange, 80), 0);
    ASSERT_EQ(g_id_calls.size(), 1u);
    EXPECT_EQ(g_id_calls[0].severity, 3);
    EXPECT_EQ(g_id_calls[0].number, 80);
    // On_id copied this value while it ran. Reading the object afterwards could not show whether
    // the number was stored before or after the call.
    EXPECT_EQ(g_id_calls[0].object_message, 80) << "recorded before the callback runs";
    EXPECT_EQ(object_->error_severity, 3);
    EXPECT_EQ(object_->error_message, 80);
    EXPECT_EQ(object_->status, 8);
    EXPECT_TRUE(ui_.empty()) << "a callback replaces the box";
  }
  EXPECT_TRUE(g_text_calls.empty());
  EXPECT_TRUE(g_fatal_calls.empty());
}

TEST_F(ErrorsTest, FailedOperationRecordsAndReports) {
  Vantix_Initialize_Error_CallBacks(&On_id, nullptr, nullptr);
  // An earlier status is planted so that the 32 below proves that nothing of it survives.
  object_->status = kObjStatusRunning;
  EXPECT_EQ(Fail(135), 0);
  ASSERT_EQ(g_id_calls.size(), 1u);
  EXPECT_EQ(g_id_calls[0].severity, 3);
  EXPECT_EQ(g_id_calls[0].number, 135);
  EXPECT_EQ(object_->error_message, 135);
  EXPECT_EQ(object_->status, 32) << "written over the whole word";
}

TEST_F(ErrorsTest, WithoutCallbackTheBoxAppearsOnlyWhileTheSwitchIsOne) {
  // The values 2 and -1 show that the switch is compared with exactly 1 and not taken as any
  // nonzero value.
  struct Case {
    int32_t box_switch;
    size_t boxes;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box_switch);
    Set_message_box_switch(c.box_switch);
    ui_.clear();
    EXPECT_EQ(Reject(kCategoryOutOfRange, 80), 0);
    // The error is recorded on the object even when neither a callback nor a box tells the host.
    EXPECT_EQ(object_->error_message, 80);
    EXPECT_EQ(object_->status, 8);
    ASSERT_EQ(ui_.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(ui_[0].event, os::UiEvent::MessageBox);
      EXPECT_EQ(ui_[0].text, "Set_sequentials_Generic");
      EXPECT_EQ(ui_[0].caption, "Vantix DLL");
      EXPECT_EQ(ui_[0].flags, static_cast<unsigned>(os::kMbOk | os::kMbIconWarning));
    }
  }
}

TEST_F(ErrorsTest, ReportResultIsTheCallbacksResult) {
  Vantix_Initialize_Error_CallBacks(&On_id, &On_text, nullptr);
  EXPECT_EQ(Report_message_id(3, 98), 77);
  EXPECT_EQ(Show_message_text(2, "abc"), 55);
  ASSERT_EQ(g_text_calls.size(), 1u);
  EXPECT_EQ(g_text_calls[0].severity, 2);
  EXPECT_EQ(g_text_calls[0].text, "abc");
  // Reporting always succeeds for the reporter.
  EXPECT_EQ(Set_controller_error(object_.get(), 98), 1);
  // On_id answers 77 here as well, but the reporters that take an object discard it and return 1.
  EXPECT_EQ(Report_routine_error(object_.get(), kCategoryGenericCalled, 138), 1);
}

TEST_F(ErrorsTest, NullObjectReportsNothing) {
  Vantix_Initialize_Error_CallBacks(&On_id, nullptr, nullptr);
  // Without an object there is nowhere to record the error, and the callback stays silent too,
  // although the result is still 1.
  EXPECT_EQ(Set_controller_error(nullptr, 80), 1);
  EXPECT_EQ(Report_routine_error(nullptr, kCategoryOutOfRange, 80), 1);
  EXPECT_TRUE(g_id_calls.empty());
}

TEST_F(ErrorsTest, TextMessagesGoToTheTextCallbackOrTheBox) {
  Set_message_box_switch(1);
  EXPECT_EQ(Show_error_text("Port failed"), 1);
  ASSERT_EQ(ui_.size(), 1u);
  EXPECT_EQ(ui_[0].text, "Port failed");
  EXPECT_EQ(ui_[0].caption, "Vantix DLL");

  Vantix_Initialize_Error_CallBacks(nullptr, &On_text, nullptr);
  EXPECT_EQ(Show_error_text2("first ", "second"), 1);
  ASSERT_EQ(g_text_calls.size(), 1u);
  EXPECT_EQ(g_text_calls[0].severity, 3);
  EXPECT_EQ(g_text_calls[0].text, "first second");
  // The switch is still 1, so an unchanged count of one box shows that the text callback took the
  // second message alone.
  EXPECT_EQ(ui_.size(), 1u);

  Show_internal_error();
  EXPECT_EQ(g_text_calls.back().text, "Vantix DLL INTERNAL ERROR: ");
}

TEST_F(ErrorsTest, JoinedTextsAreCutAt199Characters) {
  Vantix_Initialize_Error_CallBacks(nullptr, &On_text, nullptr);
  // The two parts make 300 characters. The cut at 199 keeps all 150 of the first and 49 of the
  // second.
  const std::string a(150, 'a'), b(150, 'b');
  Show_error_text2(a.c_str(), b.c_str());
  ASSERT_EQ(g_text_calls.size(), 1u);
  EXPECT_EQ(g_text_calls[0].text, a + std::string(49, 'b'));
  // A null first part counts as empty text, and the second part is still shown.
  Show_error_text2(nullptr, "x");
  EXPECT_EQ(g_text_calls.back().text, "x");
}

TEST_F(ErrorsTest, FatalGoesToTheCallbackElseEndsTheProcess) {
  // With a callback: it takes the text and the caller carries on.
  Vantix_Initialize_Error_CallBacks(&On_id, &On_text, &On_fatal);
  // The two fatal reporters have fixed results, 1 by number and 0 by text; the 9 from On_fatal is
  // dropped.
  EXPECT_EQ(Fatal_message_id(159), 1);
  EXPECT_EQ(Fatal_message_text("boom"), 0);
  ASSERT_EQ(g_fatal_calls.size(), 2u);
  EXPECT_EQ(g_fatal_calls[0].text, "Xfree:WRONG MEM POINTER");
  EXPECT_EQ(g_fatal_calls[1].text, "boom");
  EXPECT_TRUE(g_id_calls.empty());
  EXPECT_TRUE(ui_.empty());

  // Without: the platform's fatal exit, whatever the switch says.
  for (int32_t box_switch : {0, 1}) {
    Set_message_box_switch(box_switch);
    // The other two callbacks stay registered on purpose: neither of them may stand in for the
    // missing fatal callback.
    Vantix_Initialize_Error_CallBacks(&On_id, &On_text, nullptr);
    ui_.clear();
    EXPECT_EQ(Fatal_message_id(160), 1);
    ASSERT_EQ(ui_.size(), 1u);
    EXPECT_EQ(ui_[0].event, os::UiEvent::FatalExit);
    EXPECT_EQ(ui_[0].text, "Xshow_freemem:can not evaluate free memory");
  }
}

TEST_F(ErrorsTest, NullCallbacksRestoreTheFallback) {
  Vantix_Initialize_Error_CallBacks(&On_id, &On_text, &On_fatal);
  Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
  Set_message_box_switch(1);
  Report_message_id(3, 76);
  Fatal_message_text("end");
  EXPECT_TRUE(g_id_calls.empty());
  EXPECT_TRUE(g_fatal_calls.empty());
  ASSERT_EQ(ui_.size(), 2u);
  EXPECT_EQ(ui_[0].text, "Set_async_sequentials_Generic");
  EXPECT_EQ(ui_[1].event, os::UiEvent::FatalExit);
}

TEST_F(ErrorsTest, MessageTextsAreCutToTheirBufferNeverOverrun) {
  struct Case {
    int32_t number;
    size_t size;
    std::string expected;
  } cases[] = {
      {80, 100, "Set_sequentials_Generic"},
      {80, 8, "Set_seq"},
      {80, 1, ""},
      {159, 24, "Xfree:WRONG MEM POINTER"},
      {159, 23, "Xfree:WRONG MEM POINTE"},
      {999999, 50, ""},  // no such text: empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SCOPED_TRACE(c.size);
    // Sixteen guard bytes follow the stated size, and any that is no longer '#' betrays a write
    // past the end.
    std::vector<char> buf(c.size + 16, '#');
    EXPECT_EQ(Load_message_text(c.number, buf.data(), c.size), buf.data());
    EXPECT_EQ(std::string(buf.data()), c.expected);
    for (size_t i = c.size; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "written past the buffer at " << i;
  }
  // With size 0 not even a terminator may be written, so a single byte is enough to check it.
  char untouched = '#';
  EXPECT_EQ(Load_message_text(80, &untouched, 0), &untouched);
  EXPECT_EQ(untouched, '#');
}

TEST_F(ErrorsTest, MemoryManagersBoxIsTitledWithItsText) {
  // The result is 0 with and without a box, so a caller cannot learn from it whether anything was
  // shown.
  EXPECT_EQ(Show_error_report("Physical memory runs short!"), 0);
  EXPECT_TRUE(ui_.empty());
  Set_message_box_switch(1);
  EXPECT_EQ(Show_error_report("Physical memory runs short!"), 0);
  ASSERT_EQ(ui_.size(), 1u);
  EXPECT_EQ(ui_[0].text, "Error_report");
  EXPECT_EQ(ui_[0].caption, "Physical memory runs short!");
  EXPECT_EQ(ui_[0].flags, static_cast<unsigned>(os::kMbOk));
}

}  // namespace
