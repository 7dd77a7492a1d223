// Communication objects: creation, the current object, destruction and the
// version exports.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/os.h"
#include "seriallink/murrel.h"

namespace {

TEST(MurrelObject, KindsFillAllSixSlotsOfAZeroedBlock) {
  // Besides 0 to 3 the loop tries 77, well outside that run, and expects the same completely
  // filled object rather than a null answer.
  for (uint32_t kind : {0u, 1u, 2u, 3u, 77u}) {
    Communication_object* o = Murrel_CreateCommunicationObject(kind);
    ASSERT_NE(o, nullptr) << kind;
    EXPECT_EQ(os::global_size(o), sizeof(Communication_object));
    for (Murrel_slot s : o->slot) EXPECT_NE(s, nullptr) << kind;
    EXPECT_EQ(Murrel_DestroyCommunicationObject(o), 1);
  }
}

TEST(MurrelObject, CurrentObjectIsTheLastCreatedAndClearedByAnyDestroy) {
  // Taken before both creations, so the comparison at the end shows that the two destroys gave
  // back everything the creations allocated.
  long blocks = os::heap_live_blocks();
  Communication_object* a = Murrel_CreateCommunicationObject(1);
  Communication_object* b = Murrel_CreateCommunicationObject(3);
  EXPECT_EQ(Murrel_Get_Handle(), b);
  // Destroying a clears the current object although b held that place. b itself stays valid and
  // still has to be destroyed through its own pointer.
  EXPECT_EQ(Murrel_DestroyCommunicationObject(a), 1);  // not the current one
  EXPECT_EQ(Murrel_Get_Handle(), nullptr);
  EXPECT_EQ(Murrel_DestroyCommunicationObject(nullptr), 0);
  EXPECT_EQ(Murrel_DestroyCommunicationObject(b), 1);
  EXPECT_EQ(os::heap_live_blocks(), blocks);
}

TEST(MurrelObject, CreationWithoutMemoryAnswersNullAndKeepsTheCurrentObject) {
  Communication_object* a = Murrel_CreateCommunicationObject(1);
  // The forced failure is meant for the next creation alone and is lifted straight after it.
  os::heap_fail(0, 1);
  EXPECT_EQ(Murrel_CreateCommunicationObject(1), nullptr);
  os::heap_fail(0, 0);
  EXPECT_EQ(Murrel_Get_Handle(), a);
  // A caller that keeps the missing object gets failures, not a crash.
  int32_t error = 0;
  uint8_t data = 0;
  EXPECT_EQ(Murrel_Communicate(nullptr, nullptr, 2, 42, 44, 0, 1, &data, 1, &error), 0);
  EXPECT_EQ(Murrel_DestroyCommunicationObject(nullptr), 0);
  Murrel_DestroyCommunicationObject(a);
}

TEST(MurrelVersion, SelectorsFourteenAndFifteenGiveTheText) {
  for (uint32_t selector : {14u, 15u}) {
    char buffer[20];
    // The filler leaves no zero byte behind, so the string comparison passes only if the call
    // writes the terminator itself.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Murrel_Get_DLLVersionString(selector, buffer), 8);
    EXPECT_STREQ(buffer, "2.5.22.1");
    uint32_t number = 1;
    EXPECT_EQ(Murrel_Get_DLLVersion(selector, &number), 8);
    // Each part after the first takes two decimal digits: 2, 05, 22, 01 gives 2052201.
    EXPECT_EQ(number, 2052201u);
  }
}

TEST(MurrelVersion, OtherSelectorsAndNullCellsAnswerZero) {
  char buffer[20] = "untouched";
  // 13 and 16 are the direct neighbours of the two accepted selectors.
  for (uint32_t selector : {0u, 10u, 13u, 16u}) {
    EXPECT_EQ(Murrel_Get_DLLVersionString(selector, buffer), 0);
    // Starts at 7 to show that a refused selector still stores 0 here, whereas the text buffer is
    // left as it was.
    uint32_t number = 7;
    EXPECT_EQ(Murrel_Get_DLLVersion(selector, &number), 0);
    EXPECT_EQ(number, 0u);
  }
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(Murrel_Get_DLLVersionString(14, nullptr), 0);
  EXPECT_EQ(Murrel_Get_DLLVersion(14, nullptr), 0);
}

}  // namespace
