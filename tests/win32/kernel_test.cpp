#include "platform/win32/win32.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {
// Milliseconds of the monotonic clock, which the tick is read against.
double MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
}  // namespace

// Over a span that crosses a whole second, in sleeps of the lengths the game asks
// for: the tick never goes back, counts the milliseconds that passed around it (a busy
// machine only makes the span longer) and every sleep lasts at least as long as asked.
TEST(Kernel, TickIsMonotonicAndSleepWaits) {
  const double before = MonotonicMs();
  const DWORD start = GetTickCount();
  const double after = MonotonicMs();
  DWORD last = start;
  double lastBefore = after, lastAfter = after;
  for (DWORD n = 0; lastAfter - before < 1100; ++n) {
    const DWORD asked = 10u << (n % 4);  // 10, 20, 40 and 80 ms
    Sleep(asked);
    lastBefore = MonotonicMs();
    ASSERT_GE(lastBefore - lastAfter, asked - 0.01) << "Sleep(" << asked << ") came back early";
    const DWORD now = GetTickCount();
    lastAfter = MonotonicMs();
    ASSERT_LT(now - last, 0x80000000u) << "the tick went back from " << last << " to " << now;  // wrap-safe
    last = now;
  }
  // Whole milliseconds, each reading cut down: one more or less at either end.
  EXPECT_GE(last - start + 1.0, lastBefore - after) << "the tick runs slow";
  EXPECT_LE(last - start - 1.0, lastAfter - before) << "the tick runs fast";
}

TEST(Kernel, StatusCodesHaveTheirWin32Values) {
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_EQ(static_cast<DWORD>(E_FAIL), 0x80004005u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(GUID), 16u);
}

TEST(Kernel, MessageBoxNeverBlocksUnderTest) {
  setenv("VANTOREL_NO_DIALOGS", "1", 1);
  ASSERT_TRUE(Win32IsHeadless());
  EXPECT_EQ(MessageBoxA(nullptr, "text", "Warning", MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "question", "Vantorel", MB_YESNO), IDNO);
}
