#include "ui/widgets/Picture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "core/DebugLog.h"
#include "core/win/Com.h"
#include "core/win/File.h"

namespace zel::ui {

namespace gp = Gdiplus::DllExports;

// A picture the program shows is an icon or a banner; a file of this size is no picture of ours.
constexpr uint64_t kMaxPictureFileBytes = 64u << 20;

struct TPicture::TData {
  TDib Dib;  // Bitmap null while released
  int Width = 0;
  int Height = 0;
  // A picture of the program's own resources: its bytes in the mapped program file, from which
  // it is decoded again after a release. Null for a picture read from a file or memory.
  const void* Bytes = nullptr;
  size_t Size = 0;

  TData() = default;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;
  ~TData();
};

namespace {

// The resource pictures alive, for ReleaseResourcePictures. Pictures are made on the main
// thread and by page builders; the list is locked for either.
class TRegistry {
 public:
  static TRegistry& Get() {
    static TRegistry* registry = new TRegistry;  // outlives pictures in static objects
    return *registry;
  }
  void Add(TPicture::TData* d) {
    TLock lock(FSection);
    FList.push_back(d);
  }
  void Remove(TPicture::TData* d) {
    TLock lock(FSection);
    for (size_t i = 0; i < FList.size(); ++i)
      if (FList[i] == d) {
        FList[i] = FList.back();
        FList.pop_back();
        return;
      }
  }
  template <typename F>
  void ForEach(F f) {
    TLock lock(FSection);
    for (TPicture::TData* d : FList) f(*d);
  }

 private:
  struct TLock {
    explicit TLock(CRITICAL_SECTION& s) : S(s) { EnterCriticalSection(&S); }
    ~TLock() { LeaveCriticalSection(&S); }
    CRITICAL_SECTION& S;
  };
  TRegistry() { InitializeCriticalSection(&FSection); }
  CRITICAL_SECTION FSection;
  std::vector<TPicture::TData*> FList;
};

// GDI+ into a premultiplied DIB; an invalid one on failure.
TDib DecodeDib(const void* data, size_t size) {
  if (!data || size == 0 || !EnsureGdiplus()) return {};
  // GDI+ reads the stream lazily, so the bytes live in memory the stream owns.
  TComPtr<IStream> stream;
  if (CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()) != S_OK) return {};
  ULONG written = 0;
  const LARGE_INTEGER start{};
  if (size > ULONG(-1) || stream->Write(data, static_cast<ULONG>(size), &written) != S_OK ||
      written != size || stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK)
    return {};
  TDib result;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromStream(stream.Get(), &bitmap) == Gdiplus::Ok && bitmap) {
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(bitmap, &w);
    gp::GdipGetImageHeight(bitmap, &h);
    TDib dib = CreateDib(static_cast<int>(w), static_cast<int>(h));
    if (dib.Bits) {
      Gdiplus::Rect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
      Gdiplus::BitmapData data{};
      data.Width = w;
      data.Height = h;
      data.Stride = static_cast<INT>(w * 4);
      data.PixelFormat = PixelFormat32bppPARGB;
      data.Scan0 = dib.Bits;
      if (gp::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                 PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
        gp::GdipBitmapUnlockBits(bitmap, &data);
        result = std::move(dib);
      }
    }
    gp::GdipDisposeImage(bitmap);
  }
  return result;
}

std::unique_ptr<TPicture::TData> DataFrom(TDib dib) {
  if (!dib.Bitmap.IsValid()) return nullptr;
  auto d = std::make_unique<TPicture::TData>();
  d->Width = dib.Width;
  d->Height = dib.Height;
  d->Dib = std::move(dib);
  return d;
}

}  // namespace

TPicture::TData::~TData() {
  if (Bytes) TRegistry::Get().Remove(this);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;
TPicture::TPicture(TPicture&&) noexcept = default;
TPicture& TPicture::operator=(TPicture&&) noexcept = default;

int TPicture::Width() const { return F ? F->Width : 0; }
int TPicture::Height() const { return F ? F->Height : 0; }
bool TPicture::Decoded() const { return F && F->Dib.Bitmap.IsValid(); }

const TPicture::TData* TPicture::Decode() const {
  if (!F) return nullptr;
  // The same bytes decode to the same size; anything else leaves the picture undrawn.
  if (!F->Dib.Bitmap.IsValid() && F->Bytes) {
    TDib dib = DecodeDib(F->Bytes, F->Size);
    if (dib.Width == F->Width && dib.Height == F->Height) F->Dib = std::move(dib);
  }
  return F->Dib.Bitmap.IsValid() ? F.get() : nullptr;
}

HBITMAP TPicture::Bitmap() const {
  const TData* d = Decode();
  return d ? d->Dib.Bitmap.Bitmap() : nullptr;
}

DWORD TPicture::Pixel(int x, int y) const {
  if (Empty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const TData* d = Decode();
  return d ? static_cast<const DWORD*>(d->Dib.Bits)[y * Width() + x] : 0;
}

void TPicture::Draw(HDC dc, int x, int y, int w, int h) const {
  if (Empty() || w <= 0 || h <= 0) return;
  const TData* d = Decode();
  if (!d) return;
  TMemoryDC mem(dc);
  TSelectObject select(mem.Get(), d->Dib.Bitmap.Get());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, w, h, mem.Get(), 0, 0, Width(), Height(), blend);
}

TPicture TPicture::FromBytes(const void* data, size_t size) {
  TPicture picture;
  picture.F = DataFrom(DecodeDib(data, size));
  return picture;
}

void ReleaseResourcePictures() {
  TRegistry::Get().ForEach([](TPicture::TData& d) { d.Dib = TDib(); });
}

size_t DecodedResourcePictureBytes() {
  size_t bytes = 0;
  TRegistry::Get().ForEach([&](TPicture::TData& d) {
    if (d.Dib.Bitmap.IsValid()) bytes += static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height) * 4;
  });
  return bytes;
}

namespace {

// The loader finds a named resource by a binary search over upper-cased names, but GNU ld sorts
// the names it merges from several resource objects with '_' below the letters: a few names then
// lie where the search never looks. This walks the module's resource directory for RCDATA
// linearly instead, comparing names without case as the loader does.
const void* FindRcDataLinear(HMODULE module, const std::wstring& name, DWORD& size) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  if (!dir.VirtualAddress) return nullptr;
  const BYTE* root = base + dir.VirtualAddress;
  auto entries = [](const BYTE* d, DWORD& count) {
    auto* header = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(d);
    count = header->NumberOfNamedEntries + header->NumberOfIdEntries;
    return reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(header + 1);
  };
  DWORD count = 0;
  const IMAGE_RESOURCE_DIRECTORY_ENTRY* types = entries(root, count);
  for (DWORD t = 0; t < count; ++t) {
    if (types[t].NameIsString || types[t].Id != 10 || !types[t].DataIsDirectory) continue;
    DWORD names = 0;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* named = entries(root + types[t].OffsetToDirectory, names);
    for (DWORD n = 0; n < names; ++n) {
      if (!named[n].NameIsString || !named[n].DataIsDirectory) continue;
      auto* s = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(root + named[n].NameOffset);
      if (s->Length != name.size() ||
          CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, s->NameString, s->Length, name.c_str(),
                         static_cast<int>(name.size())) != CSTR_EQUAL)
        continue;
      DWORD languages = 0;
      const IMAGE_RESOURCE_DIRECTORY_ENTRY* lang = entries(root + named[n].OffsetToDirectory, languages);
      if (languages == 0 || lang[0].DataIsDirectory) return nullptr;
      auto* data = reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + lang[0].OffsetToData);
      size = data->Size;
      return base + data->OffsetToData;
    }
  }
  return nullptr;
}

}  // namespace

TPicture LoadResourcePicture(const std::wstring& name, HMODULE module);  // a friend of TPicture

TPicture LoadResourcePicture(const std::wstring& name, HMODULE module) {
  HMODULE program = GetModuleHandleW(nullptr);
  if (!module) module = program;
  HRSRC info = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = bytes ? SizeofResource(module, info) : 0;
  if (!bytes) bytes = FindRcDataLinear(module, name, size);
  if (!bytes) {
    DebugLog(L"Resource " + name + L" not found");
    return {};
  }
  TPicture picture = TPicture::FromBytes(bytes, size);
  if (picture.Empty()) DebugLog(L"Resource " + name + L" is not a picture");
  // Only the program's own file stays mapped for as long as the picture may live.
  else if (module == program) {
    picture.F->Bytes = bytes;
    picture.F->Size = size;
    TRegistry::Get().Add(picture.F.get());
  }
  return picture;
}

TPicture LoadPngResource(const std::wstring& name, HMODULE module) {
  return LoadResourcePicture(name, module);
}

TPicture LoadGifResource(const std::wstring& name, HMODULE module) {
  return LoadResourcePicture(name, module);
}

TPicture LoadPictureFile(const std::wstring& path) {
  std::string bytes;
  if (ReadWholeFile(path, kMaxPictureFileBytes, bytes, FILE_SHARE_READ) != TReadWhole::Ok) return {};
  return TPicture::FromBytes(bytes.data(), bytes.size());
}

}  // namespace zel::ui
