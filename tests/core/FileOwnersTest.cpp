// The owners of files, find handles, locks and system memory: what they read and walk, and
// that each counts itself in and out (Wine's handle counters cannot show a leak).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win/File.h"
#include "core/win/FindFile.h"
#include "core/win/Handle.h"
#include "core/win/LiveCount.h"
#include "core/win/Lock.h"
#include "core/win/Memory.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(WholeFileRead, TakesAFileUpToItsCapAndNothingBeyond) {
  test::TTempDir dir;
  struct TCase {
    size_t Size;
    uint64_t Cap;
    TReadWhole Expected;
  };
  // 200000 bytes take several reads of the reader's buffer.
  const TCase cases[] = {{0, 0, TReadWhole::Ok},        {10, 10, TReadWhole::Ok},
                         {11, 10, TReadWhole::TooLarge}, {200000, 200000, TReadWhole::Ok},
                         {200001, 200000, TReadWhole::TooLarge}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + " bytes, cap " + std::to_string(c.Cap));
    const std::wstring path = dir.File(L"f" + std::to_wstring(c.Size));
    test::WriteFileBytes(path, Pattern(c.Size));
    std::string bytes = "left over";
    SetLastError(0);
    EXPECT_EQ(ReadWholeFile(path, c.Cap, bytes), c.Expected);
    if (c.Expected == TReadWhole::Ok) {
      EXPECT_EQ(bytes, Pattern(c.Size));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
      EXPECT_TRUE(bytes.empty());
    }
  }
  std::string bytes = "left over";
  EXPECT_EQ(ReadWholeFile(dir.File(L"missing"), 100, bytes), TReadWhole::NotOpened);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(bytes.empty());
}

// A pipe has no size to look at first: the cap holds on what arrives.
TEST(WholeFileRead, CapsWhatArrivesWhereNoSizeIsKnown) {
  for (const size_t sent : {size_t(50), size_t(51)}) {
    SCOPED_TRACE(sent);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
    THandle reader(readEnd), writer(writeEnd);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer.Get(), Pattern(sent).data(), static_cast<DWORD>(sent), &written,
                          nullptr));
    writer.Close();
    std::string bytes;
    EXPECT_EQ(ReadWhole(reader.Get(), 50, bytes),
              sent <= 50 ? TReadWhole::Ok : TReadWhole::TooLarge);
    EXPECT_EQ(bytes, sent <= 50 ? Pattern(sent) : "");
  }
}

TEST(FindFile, WalksEachEntryOnceAndClosesAtTheEndOrWhenLeft) {
  test::TTempDir dir;
  test::WriteFileBytes(dir.File(L"a.txt"), "12345");
  test::WriteFileBytes(dir.File(L"b.txt"), "");
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"sub").c_str(), nullptr));
  const LONG base = LiveCount(TLiveKind::FindHandle);

  std::vector<std::wstring> seen;
  TFindFile f(dir.Path() + L"\\*");
  EXPECT_EQ(LiveCount(TLiveKind::FindHandle), base + 1);
  for (; f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    seen.push_back(f.Name() + (f.IsFolder() ? L"/" : L" " + std::to_wstring(f.Size())));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"a.txt 5", L"b.txt 0", L"sub/"}));
  EXPECT_EQ(LiveCount(TLiveKind::FindHandle), base) << "closed once the folder is done";
  EXPECT_FALSE(f.Next());

  {
    TFindFile left(dir.Path() + L"\\*");
    ASSERT_TRUE(left.Found());
  }
  EXPECT_EQ(LiveCount(TLiveKind::FindHandle), base) << "closed when left half-way";
  TFindFile none(dir.File(L"no-such-folder") + L"\\*");
  EXPECT_FALSE(none.Found());
  EXPECT_EQ(LiveCount(TLiveKind::FindHandle), base);
}

TEST(Owners, KernelHandlesLocksAndSystemMemoryCountThemselvesInAndOut) {
  const LONG handles = LiveCount(TLiveKind::KernelHandle);
  {
    THandle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    THandle b(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    THandle none(INVALID_HANDLE_VALUE);
    EXPECT_EQ(LiveCount(TLiveKind::KernelHandle), handles + 2);
    b = std::move(a);  // b's own event is closed
    THandle c(std::move(b));
    EXPECT_EQ(LiveCount(TLiveKind::KernelHandle), handles + 1);
    HANDLE raw = c.Detach();  // the caller's from now on
    EXPECT_EQ(LiveCount(TLiveKind::KernelHandle), handles);
    THandle d;
    d.Attach(raw);
    EXPECT_EQ(LiveCount(TLiveKind::KernelHandle), handles + 1);
  }
  EXPECT_EQ(LiveCount(TLiveKind::KernelHandle), handles);

  const LONG locks = LiveCount(TLiveKind::Lock);
  {
    TCriticalSection lock;
    EXPECT_EQ(LiveCount(TLiveKind::Lock), locks + 1);
    TLocked held(lock);
    TLocked again(lock);  // the same thread may enter again
  }
  EXPECT_EQ(LiveCount(TLiveKind::Lock), locks);

  const LONG memory = LiveCount(TLiveKind::LocalMemory);
  const LONG views = LiveCount(TLiveKind::MappedView);
  {
    TLocalMem<char> a(static_cast<char*>(LocalAlloc(LMEM_FIXED, 16)));
    TLocalMem<char> b(static_cast<char*>(LocalAlloc(LMEM_FIXED, 16)));
    b = std::move(a);
    EXPECT_EQ(LiveCount(TLiveKind::LocalMemory), memory + 1);
    THandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr));
    TMappedView view(mapping.Get(), FILE_MAP_WRITE, 64);
    ASSERT_NE(view.Get(), nullptr);
    EXPECT_EQ(LiveCount(TLiveKind::MappedView), views + 1);
  }
  EXPECT_EQ(LiveCount(TLiveKind::LocalMemory), memory);
  EXPECT_EQ(LiveCount(TLiveKind::MappedView), views);
}

}  // namespace
}  // namespace zel
