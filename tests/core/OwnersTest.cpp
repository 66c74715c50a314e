#include <gtest/gtest.h>

#include <objidl.h>

#include <utility>

#include "core/win/Com.h"
#include "core/win/Crypt.h"
#include "core/win/Icon.h"
#include "core/win/ImageList.h"
#include "core/win/LiveCount.h"
#include "core/win/Module.h"
#include "core/win/Registry.h"

namespace zel {
namespace {

HICON MakeIcon() {
  BYTE andBits[16 * 2], xorBits[16 * 2] = {};
  std::fill(std::begin(andBits), std::end(andBits), BYTE(0xFF));
  return CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andBits, xorBits);
}

// Each owner counts its handle in once, keeps the count through moves (construction and
// assignment over a held handle) and counts it out once, whichever owner releases it.
TEST(Owners, CountThemselvesInAndOutThroughMoves) {
  const LONG icons0 = LiveCount(TLiveKind::Icon);
  const LONG crypt0 = LiveCount(TLiveKind::CryptContext);
  {
    const LONG base = LiveCount(TLiveKind::RegKey);
    TRegKey a, b;
    ASSERT_TRUE(a.Open(HKEY_CURRENT_USER, L"Software"));
    ASSERT_TRUE(b.Open(HKEY_CURRENT_USER, L"Software"));
    EXPECT_EQ(LiveCount(TLiveKind::RegKey), base + 2);
    b = std::move(a);  // b's own key is closed
    TRegKey c(std::move(b));
    EXPECT_EQ(LiveCount(TLiveKind::RegKey), base + 1);
    c.Close();
    EXPECT_EQ(LiveCount(TLiveKind::RegKey), base);
  }
  {
    const LONG base = LiveCount(TLiveKind::CryptContext);
    TCryptProv a = TCryptProv::VerifyContext();
    TCryptProv b = TCryptProv::VerifyContext();
    b = std::move(a);
    EXPECT_EQ(LiveCount(TLiveKind::CryptContext), base + 1);
    TCryptProv c(std::move(b));
    EXPECT_EQ(LiveCount(TLiveKind::CryptContext), base + 1);
  }
  {
    const LONG base = LiveCount(TLiveKind::Module);
    TModule a = TModule::LoadFromSystemFolder(L"version.dll");
    ASSERT_TRUE(a.IsLoaded());
    EXPECT_TRUE(IsInSystemFolder(a.FileName()));
    TModule b = TModule::LoadFromSystemFolder(L"no-such-library-here.dll");
    EXPECT_FALSE(b.IsLoaded());
    b = std::move(a);
    EXPECT_EQ(LiveCount(TLiveKind::Module), base + 1);
    b.Free();
    EXPECT_EQ(LiveCount(TLiveKind::Module), base);
  }
  {
    // An interface filled through Out() is counted once the owner sees it, also when it is
    // moved on first.
    const LONG base = LiveCount(TLiveKind::ComObject);
    TComPtr<IStream> a;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, a.Out()), S_OK);
    TComPtr<IStream> b(std::move(a));
    EXPECT_EQ(LiveCount(TLiveKind::ComObject), base + 1);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, a.Out()), S_OK);
    b = std::move(a);
    EXPECT_EQ(LiveCount(TLiveKind::ComObject), base + 1);
    b.Release();
    EXPECT_EQ(LiveCount(TLiveKind::ComObject), base);
  }
  {
    const LONG icons = LiveCount(TLiveKind::Icon);
    const LONG lists = LiveCount(TLiveKind::ImageList);
    TIcon a(MakeIcon()), b(MakeIcon());
    ASSERT_TRUE(a);
    b = std::move(a);
    TImageList l(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    ASSERT_TRUE(l);
    int released = 0;
    TImageList own(ImageList_Create(16, 16, ILC_COLOR32, 1, 1), [&](HIMAGELIST list) {
      ++released;
      ImageList_Destroy(list);
    });
    l = std::move(own);  // the first list goes with ImageList_Destroy, the second with its call
    EXPECT_EQ(LiveCount(TLiveKind::Icon), icons + 1);
    EXPECT_EQ(LiveCount(TLiveKind::ImageList), lists + 1);
    l.Destroy();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(LiveCount(TLiveKind::ImageList), lists);
  }
  // What the blocks left to their destructors is counted out too.
  EXPECT_EQ(LiveCount(TLiveKind::Icon), icons0);
  EXPECT_EQ(LiveCount(TLiveKind::CryptContext), crypt0);
}

}  // namespace
}  // namespace zel
