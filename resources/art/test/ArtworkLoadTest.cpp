// Loads every picture of the artwork the way the program does: by name from the RCDATA
// resources of the running program (linked in through zel_artwork), decoded by GDI+ for PNG and
// GIF, and through the icon routines for the class icons and the program icons.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

struct TExpected {
  std::wstring Name;
  std::string Format;
  UINT Width = 0;
  UINT Height = 0;
};

std::vector<TExpected> ReadNames() {
  std::vector<TExpected> out;
  std::istringstream in(zel::test::ReadFileBytes(zel::test::EnvPath(L"ZEL_ART_NAMES")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, format, w, h;
    std::getline(fields, name, '|');
    std::getline(fields, format, '|');
    std::getline(fields, w, '|');
    std::getline(fields, h, '|');
    out.push_back({std::wstring(name.begin(), name.end()), format,
                   static_cast<UINT>(std::stoul(w)), static_cast<UINT>(std::stoul(h))});
  }
  return out;
}

// The bytes of one RCDATA resource of this program; empty when there is none.
std::string Resource(const std::wstring& name) {
  HRSRC res = FindResourceW(nullptr, name.c_str(), RT_RCDATA);
  if (!res) return {};
  HGLOBAL data = LoadResource(nullptr, res);
  const char* bytes = static_cast<const char*>(LockResource(data));
  return bytes ? std::string(bytes, SizeofResource(nullptr, res)) : std::string();
}

class TGdiPlus {
 public:
  TGdiPlus() {
    GdiplusStartupInput input;
    GdiplusStartup(&FToken, &input, nullptr);
  }
  ~TGdiPlus() { GdiplusShutdown(FToken); }
  TGdiPlus(const TGdiPlus&) = delete;
  TGdiPlus& operator=(const TGdiPlus&) = delete;

 private:
  ULONG_PTR FToken = 0;
};

// Decodes a picture with GDI+ from a stream over a copy of its bytes; false when GDI+ refuses it.
bool DecodedSize(const std::string& bytes, UINT& width, UINT& height) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(mem), bytes.data(), bytes.size());
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(mem, TRUE, &stream) != S_OK) {
    GlobalFree(mem);
    return false;
  }
  GpBitmap* bitmap = nullptr;
  bool ok = GdipCreateBitmapFromStream(stream, &bitmap) == Ok;
  if (ok) {
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    GdipDisposeImage(bitmap);
  }
  stream->Release();
  return ok;
}

TEST(Artwork, EveryNamedPictureLoadsAtItsSize) {
  TGdiPlus gdiplus;
  const auto names = ReadNames();
  ASSERT_GT(names.size(), 0u) << "no names read from ZEL_ART_NAMES";
  for (const auto& e : names) {
    SCOPED_TRACE(std::string(e.Name.begin(), e.Name.end()));
    // Resource names ignore case: the program asks for some in lower and some in upper case.
    std::wstring lower = e.Name;
    CharLowerW(&lower[0]);
    const std::string bytes = Resource(lower);
    if (bytes.empty()) {
      ADD_FAILURE() << "not found";
      continue;
    }
    if (e.Format == "ico") {
      // an .ico file: its one entry is handed to the icon routine as the program would
      if (bytes.size() < 22) {
        ADD_FAILURE() << "too short for an icon";
        continue;
      }
      const BYTE* p = reinterpret_cast<const BYTE*>(bytes.data());
      EXPECT_EQ(1, p[4] | p[5] << 8);
      const DWORD size = *reinterpret_cast<const DWORD*>(p + 14);
      const DWORD offset = *reinterpret_cast<const DWORD*>(p + 18);
      if (offset + size > bytes.size()) {
        ADD_FAILURE() << "icon entry outside the resource";
        continue;
      }
      HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(p + offset), size, TRUE,
                                            0x00030000, 32, 32, 0);
      EXPECT_NE(nullptr, icon);
      if (icon) DestroyIcon(icon);
    } else {
      UINT w = 0, h = 0;
      EXPECT_TRUE(DecodedSize(bytes, w, h)) << "GDI+ cannot decode it";
      EXPECT_EQ(e.Width, w);
      EXPECT_EQ(e.Height, h);
    }
  }
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(IS_INTRESOURCE(name) ? L"#"
                                                                                       : name);
  return TRUE;
}

TEST(Artwork, ProgramAndTrayIconsLoadAtTheSizesWindowsAsksFor) {
  const struct {
    const wchar_t* Group;
    std::vector<int> Sizes;
  } cases[] = {{L"MAINICON", {16, 32, 48, 256}}, {L"TRAYICON", {16, 32}}};
  for (const auto& c : cases) {
    for (int size : c.Sizes) {
      HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), c.Group, IMAGE_ICON, size, size, 0);
      EXPECT_NE(nullptr, icon) << size;
      if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
  }
  // Explorer shows the first icon group of a program file: it must be the program icon
  std::vector<std::wstring> groups;
  EnumResourceNamesW(nullptr, RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(L"MAINICON", groups.front());
}

TEST(Artwork, AMissingNameIsNotFound) {
  EXPECT_TRUE(Resource(L"flag_19").empty());
}

}  // namespace
