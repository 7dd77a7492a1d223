// libLorq32's memory blocks, error cell and texts, and the test control
// that the plug-in's tests rely on: failures injected per operation with a
// chosen code, chosen answers, call counts, failing allocations.
#include <cstring>
#include <string>

#include "lorq_fixture.h"

namespace {

// ---- Memory blocks ---------------------------------------------------------------------------

TEST_F(LorqTest, BlocksAreCountedUntilFreed) {
  // The two blocks count alike although one has no bytes. Counts are compared with blocks_before_,
  // taken in SetUp, so blocks that were open before the test do not matter.
  void* a = Lorq_Allocate(100, 0);
  void* b = Lorq_Allocate(0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr) << "an empty block is still a block";
  EXPECT_EQ(Lorq_open_blocks(), blocks_before_ + 2);
  const auto* bytes = static_cast<const uint8_t*>(a);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << "zeroed";
  ASSERT_EQ(Lorq_Free(a, 0), 1);
  // Nothing reads through the pointer any more; its value is merely looked up and refused. The
  // refusal must not lower the count, or the last check would come out one short.
  EXPECT_EQ(Lorq_Free(a, 0), 0) << "freed twice";
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadBlock);
  ASSERT_EQ(Lorq_Free(b, 0), 1);
  EXPECT_EQ(Lorq_open_blocks(), blocks_before_);
}

TEST_F(LorqTest, TheNthAllocationFails) {
  // The number counts from 1: with 2 the first allocation succeeds, the second fails and the third
  // succeeds again.
  Lorq_fail_allocation(2);
  void* first = Lorq_Allocate(8, 0);
  ASSERT_NE(first, nullptr);
  // Empties the cell, so the code read after the next call must come from the failing allocation.
  Lorq_SetErrorCode(0);
  EXPECT_EQ(Lorq_Allocate(8, 0), nullptr);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoMemory);
  void* third = Lorq_Allocate(8, 0);
  EXPECT_NE(third, nullptr) << "only that one";
  // Three calls gave two blocks: the failed one adds nothing to the count. Both must be freed
  // here, because TearDown expects the count of SetUp again.
  EXPECT_EQ(Lorq_open_blocks(), blocks_before_ + 2);
  Lorq_Free(first, 0);
  Lorq_Free(third, 0);
}

// ---- Error cell and texts ------------------------------------------------------------------------

TEST_F(LorqTest, ASavedCodePutBackStaysUntilTheNextFailure) {
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t h = -1;
  ASSERT_EQ(Lorq_OpenCamera("missing", &h, 0), 0);
  const int16_t saved = Lorq_GetErrorCode();
  EXPECT_EQ(saved, kLorqErrNoCamera);
  // The address of a local variable never came from Lorq_Allocate, so the free is refused and its
  // code replaces the one from the failed open. That is why a caller saves the code before
  // cleaning up.
  EXPECT_EQ(Lorq_Free(&h, 0), 0) << "a clean-up that fails";
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadBlock);
  ASSERT_EQ(Lorq_SetErrorCode(saved), 1);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoCamera);
  // Because successful calls do not reset the cell, a code in it says something about a call only
  // when that call has returned 0.
  int16_t count = 0;
  ASSERT_EQ(Lorq_GetCameraCount(&count), 1);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoCamera) << "a success leaves the cell";
}

TEST_F(LorqTest, EveryCodeHasItsText) {
  // The index is the error code, so the order here must follow the codes from 0 to kLorqErrLast.
  // The loop reads texts[code] without a bound of its own: a code added at the end needs its text
  // here too.
  const char* const texts[] = {
      "No error",
      "The camera access library is not open",
      "No camera of that name or number",
      "The camera could not be opened",
      "Not the handle of an open camera",
      "A pointer argument is null",
      "The camera has no such parameter",
      "The parameter has no such attribute",
      "The parameter cannot be written",
      "The camera refused the value",
      "The camera does not offer the parameter",
      "The region does not fit the sensor",
      "No sequence is set up",
      "The camera failed to take the frames",
      "Out of memory",
      "Not a block of this library",
      "No such error code",
      "The camera failed the request",
      "Failure injected by a test",
  };
  for (int16_t code = 0; code <= kLorqErrLast; ++code) {
    char text[256];
    // With no zero byte in the buffer beforehand, the comparison passes only if the call writes
    // both the text and its terminator.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(Lorq_GetErrorText(code, text), 1) << code;
    EXPECT_STREQ(text, texts[code]);
  }
  // One below the first code, one just past the last and one far off. The buffer starts as "kept",
  // so the empty string proves that the failing call still writes to it.
  for (int16_t code : {int16_t{-1}, static_cast<int16_t>(kLorqErrLast + 1), int16_t{9000}}) {
    char text[256] = "kept";
    EXPECT_EQ(Lorq_GetErrorText(code, text), 0) << code;
    EXPECT_STREQ(text, "") << "no text for an unknown code";
    EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadCode);
  }
}

// ---- Injected failures and chosen answers ------------------------------------------------------------

TEST_F(LorqTest, AnOperationFailsWithTheChosenCodeAndChangesNothing) {
  Install_dasku({28});
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  // The third argument is the number of calls let through first: open 1 succeeds, open 2 fails
  // with 1234 and open 3 succeeds. 1234 has no text in the library, so the code is passed on as
  // given.
  Lorq_fail(Lorq_op::OpenCamera, 1234, 1);  // the second open fails
  int16_t h = -1;
  ASSERT_EQ(Lorq_OpenCamera("dasku0", &h, 0), 1);
  ASSERT_EQ(Lorq_CloseCamera(h), 1);
  // Back to -1, so that a failed open that stored a handle would show.
  h = -1;
  EXPECT_EQ(Lorq_OpenCamera("dasku0", &h, 0), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), 1234);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(Lorq_open_cameras(), 0) << "a failed call opens nothing";
  EXPECT_EQ(Lorq_OpenCamera("dasku0", &h, 0), 1) << "once only";
  // The failed call is counted as well: success, failure, success make three.
  EXPECT_EQ(Lorq_calls(Lorq_op::OpenCamera), 3);
}

TEST_F(LorqTest, EveryOperationCanBeFailed) {
  Install_dasku({28});
  const int16_t h = Open("dasku0");
  int16_t word = 0;
  uint32_t size = 0;
  char text[256];
  void* object = nullptr;
  // Columns 0 to 63 and rows 0 to 15, unbinned: this fits the sensor, so the set-up below can fail
  // only through the injection. Two frames of it would take 64 x 16 x 2 x 2 = 4096 bytes.
  const Lorq_region r{0, 63, 1, 0, 15, 1};
  // One signature serves every row, so lambdas without captures convert to plain function pointers
  // and use just the arguments they need. The result is true on success, whether the library
  // reports it as a number or as a pointer.
  struct Op_call {
    Lorq_op op;
    bool (*call)(int16_t, int16_t*, uint32_t*, char*, void**, const Lorq_region*);
  };
  const Op_call calls[] = {
      {Lorq_op::StartSequencing, [](int16_t, int16_t*, uint32_t*, char*, void**, const Lorq_region*) {
         return Lorq_StartSequencing() != 0;
       }},
      {Lorq_op::CameraCount,
       [](int16_t, int16_t* w, uint32_t*, char*, void**, const Lorq_region*) { return Lorq_GetCameraCount(w) != 0; }},
      {Lorq_op::CameraName,
       [](int16_t, int16_t*, uint32_t*, char* t, void**, const Lorq_region*) { return Lorq_GetCameraName(0, t) != 0; }},
      {Lorq_op::ErrorText,
       [](int16_t, int16_t*, uint32_t*, char* t, void**, const Lorq_region*) { return Lorq_GetErrorText(0, t) != 0; }},
      {Lorq_op::SetErrorCode,
       [](int16_t, int16_t*, uint32_t*, char*, void**, const Lorq_region*) { return Lorq_SetErrorCode(0) != 0; }},
      {Lorq_op::Allocate,
       [](int16_t, int16_t*, uint32_t*, char*, void**, const Lorq_region*) { return Lorq_Allocate(4, 0) != nullptr; }},
      {Lorq_op::GetParam,
       [](int16_t x, int16_t* w, uint32_t*, char*, void**, const Lorq_region*) {
         return Lorq_GetParam(x, kLorqParamEmGain, 0, w) != 0;
       }},
      {Lorq_op::SetParam,
       [](int16_t x, int16_t*, uint32_t*, char*, void**, const Lorq_region*) {
         const uint16_t gain = 2;
         return Lorq_SetParam(x, kLorqParamEmGain, &gain) != 0;
       }},
      {Lorq_op::SetupSequence,
       [](int16_t x, int16_t*, uint32_t* s, char*, void**, const Lorq_region* reg) {
         return Lorq_SetupSequence(x, 2, 1, reg, 5, 0, s) != 0;
       }},
      {Lorq_op::SequenceStatus,
       [](int16_t x, int16_t* w, uint32_t* s, char*, void**, const Lorq_region*) {
         // Without a running sequence this call and the abort below normally return 1, so a
         // failure here comes from the injection and not from the missing sequence.
         return Lorq_GetSequenceStatus(x, w, s) != 0;
       }},
      {Lorq_op::AbortSequence,
       [](int16_t x, int16_t*, uint32_t*, char*, void**, const Lorq_region*) { return Lorq_AbortSequence(x, 1) != 0; }},
      {Lorq_op::Capability,
       [](int16_t x, int16_t* w, uint32_t*, char*, void**, const Lorq_region*) {
         return Lorq_GetCapability(x, w) != 0;
       }},
      {Lorq_op::CameraObject,
       [](int16_t x, int16_t*, uint32_t*, char*, void** ob, const Lorq_region*) {
         return Lorq_GetCameraObject(x, ob) != 0;
       }},
      {Lorq_op::CloseCamera,
       [](int16_t x, int16_t*, uint32_t*, char*, void**, const Lorq_region*) { return Lorq_CloseCamera(x) != 0; }},
  };
  for (const Op_call& c : calls) {
    SCOPED_TRACE(static_cast<int>(c.op));
    // Armed right before its own call and used up by it, so no failure carries over into the next
    // row.
    Lorq_fail(c.op, kLorqErrInjected);
    EXPECT_FALSE(c.call(h, &word, &size, text, &object, &r));
    // For the SetErrorCode row this also shows that the failed call did not store its 0 in the
    // cell.
    EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrInjected);
  }
  EXPECT_EQ(Lorq_open_cameras(), 1) << "the failed close left the camera open";
  EXPECT_EQ(Lorq_open_blocks(), blocks_before_) << "the failed allocation gave nothing";
}

TEST_F(LorqTest, AFailureCanLastSeveralCallsOrForEver) {
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t count = 0;
  // No call is let through and the next two fail; the third works again.
  Lorq_fail(Lorq_op::CameraCount, 77, 0, 2);
  EXPECT_EQ(Lorq_GetCameraCount(&count), 0);
  EXPECT_EQ(Lorq_GetCameraCount(&count), 0);
  EXPECT_EQ(Lorq_GetCameraCount(&count), 1);
  // One call is let through, then -1 sets no end to the failures. Such a failure never runs out by
  // itself, so it takes the reset below to lift it.
  Lorq_fail(Lorq_op::CameraCount, 78, 1, -1);
  EXPECT_EQ(Lorq_GetCameraCount(&count), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Lorq_GetCameraCount(&count), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), 78);
  Lorq_reset_control();
  EXPECT_EQ(Lorq_GetCameraCount(&count), 1);
}

TEST_F(LorqTest, ChosenAnswers) {
  Install_dasku({28});
  const int16_t h = Open("dasku0");
  // A chosen answer replaces the value handed out while the call still returns 1, unlike an
  // injected failure.
  Lorq_answer(Lorq_op::Capability, 0);
  // The installation has one camera, so 300 can only be the chosen answer.
  Lorq_answer(Lorq_op::CameraCount, 300);
  Lorq_answer_param(kLorqParamEmGain, kLorqAttrAvailable, 0);
  Lorq_answer_param(kLorqParamPixelRate, kLorqAttrCurrent, 49);
  Lorq_answer_param(kLorqParamExposure, kLorqAttrMaximum, 70000);
  int16_t word = -1;
  ASSERT_EQ(Lorq_GetCapability(h, &word), 1);
  EXPECT_EQ(word, 0);
  ASSERT_EQ(Lorq_GetCameraCount(&word), 1);
  EXPECT_EQ(word, 300);
  uint8_t out[8];
  // The chosen value is 0, so the buffer must start as something else to show that two bytes were
  // written and the third was not.
  std::memset(out, 0xAA, sizeof out);
  ASSERT_EQ(Lorq_GetParam(h, kLorqParamEmGain, kLorqAttrAvailable, out), 1);
  EXPECT_EQ(out[0] | (out[1] << 8), 0);
  EXPECT_EQ(out[2], 0xAA) << "with the attribute's width";
  ASSERT_EQ(Lorq_GetParam(h, kLorqParamPixelRate, kLorqAttrCurrent, &word), 1);
  EXPECT_EQ(word, 49);
  uint32_t maximum = 0;
  ASSERT_EQ(Lorq_GetParam(h, kLorqParamExposure, kLorqAttrMaximum, &maximum), 1);
  EXPECT_EQ(maximum, 70000u);
  // No camera is open under 42; a chosen answer is given without a valid handle.
  EXPECT_EQ(Lorq_GetParam(42, kLorqParamPixelRate, kLorqAttrCurrent, &word), 1) << "camera or no camera";
  ASSERT_EQ(Lorq_GetParam(h, kLorqParamSpeedIndex, kLorqAttrCurrent, &word), 1);
  EXPECT_EQ(word, 1) << "other parameters answer as ever";

  const Lorq_region r{0, 63, 1, 0, 15, 1};
  uint32_t size = 0, bytes = 0;
  // The set-up still runs in full and must succeed, because the answer is put over the computed
  // 4096 bytes at its very end. The sequence itself keeps its real frame size.
  Lorq_answer(Lorq_op::SetupSequence, 0);
  ASSERT_EQ(Lorq_SetupSequence(h, 2, 1, &r, 5, 0, &size), 1);
  EXPECT_EQ(size, 0u);
  // The sequence was never started. The answer changes what the caller is told, not the status
  // kept in the sequence.
  Lorq_answer(Lorq_op::SequenceStatus, kLorqStatusFailed);
  int16_t status = 0;
  ASSERT_EQ(Lorq_GetSequenceStatus(h, &status, &bytes), 1);
  EXPECT_EQ(status, kLorqStatusFailed);
}

}  // namespace
