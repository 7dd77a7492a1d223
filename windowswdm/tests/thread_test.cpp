// The card writes frames on a thread of its own while the camera access
// library polls the image-data status and the frame counters on another:
// interrupts, DPCs and requests meet under the kernel layer's lock, and every
// frame arrives whole.
#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"
#include "platform/os.h"
#include "platform/thread.h"

namespace kvtest {
namespace {

class Threads : public CardRig {};

struct CardThread {
  sim::KvCard* card;
  uint32_t frames;
  std::atomic<bool> done{false};
};

uint32_t run_card(void* arg) {
  auto* t = static_cast<CardThread*>(arg);
  for (uint32_t i = 0; i < t->frames; ++i) t->card->run_frames(1);
  t->done = true;
  return 0;
}

TEST_F(Threads, FramesFromTheCardsThreadMeetTheLibrarysPolling) {
  open();
  os::use_virtual_clock(false);
  const uint32_t frame = card(c_).frame_bytes(), slots = 64, frames = 40;
  GuardedBuffer buf(frame * slots);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  ASSERT_TRUE(split(h_, frame, buf.size(), true, 2).ok);
  CardThread t{&card(c_), frames};
  os::ThreadHandle th = os::create_thread(run_card, &t);
  ASSERT_NE(th, 0u);
  uint32_t seen = 0, polls = 0;
  const uint32_t deadline = os::tick_count() + 60000;
  while (seen < frames && os::tick_count() < deadline) {
    Answer s = status(h_);
    Answer counters = ioctl(h_, 0xFB8, {}, 8);
    ASSERT_TRUE(s.ok && counters.ok);
    EXPECT_EQ(s.word(0), 100u);
    EXPECT_GE(counters.word(0), seen);  // counts only grow
    seen = counters.word(0);
    polls++;
    // Let the card's thread take the kernel lock between polls (an unfair
    // lock under a serialising scheduler would otherwise starve it).
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(seen, frames);
  EXPECT_EQ(os::wait_for_thread(th, 60000), 0u);
  os::close_thread(th);
  EXPECT_TRUE(t.done);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t i = 0; i < frame; ++i)
      ASSERT_EQ(buf.data()[f * frame + i], sim::KvCard::pattern(card(c_).config().width, f, i)) << f << " " << i;
  EXPECT_TRUE(ioctl(h_, 0xFA1).ok);
  os::use_virtual_clock(true, 1000);
}

}  // namespace
}  // namespace kvtest
