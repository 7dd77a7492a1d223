// Messages posted from another thread reach the user-interface thread in
// order, and only there touch the controls.
#include <gtest/gtest.h>

#include <atomic>

#include "dialog/dialog.h"
#include "eventually.h"
#include "platform/os.h"
#include "platform/thread.h"

namespace {

using namespace dlg;

const Dialog_template kTemplate{1, "Bar", {{5, Control_kind::Progress_bar, "", true, true}}};

struct Poster {
  Ui* ui;
  Window_id bar;
  std::atomic<int> posted{0};
};

uint32_t post_all(void* arg) {
  auto* p = static_cast<Poster*>(arg);
  for (int pos = 1; pos <= 100; ++pos) {
    p->ui->post_message(p->bar, kMsgSetProgressPos, static_cast<uintptr_t>(pos));
    p->posted.exchange(pos);
  }
  return 0;
}

struct Positions : Observer {
  std::vector<int> seen;
  void control_changed(const Dialog&, const Control_state& c, const char* what) override {
    if (std::string(what) == "position") seen.push_back(c.position);
  }
};

TEST(DialogThreads, PostsFromAWorkerArriveInOrderOnTheUiThread) {
  Ui ui;
  Dialog d{ui, kTemplate};
  Positions observer;
  ui.set_observer(&observer);
  ui.start(d);
  Poster p{&ui, d.item(5)};
  os::ThreadHandle h = os::create_thread(post_all, &p);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(eventually([&] {
    ui.run_until_idle();
    return observer.seen.size() == 100;
  }));
  EXPECT_EQ(os::wait_for_thread(h, os::kInfinite), os::kWaitObject0);
  os::close_thread(h);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(observer.seen[static_cast<size_t>(i)], i + 1);
  EXPECT_EQ(d.control(5)->position, 100);
  ui.set_observer(nullptr);
}

}  // namespace
