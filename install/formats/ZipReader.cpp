#include "install/formats/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "install/formats/SafeNames.h"

namespace zel {
namespace {

constexpr uint32_t kEocdSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kZip64EocdSig = 0x06064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr size_t kEocdSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kChunk = 256 * 1024;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

[[noreturn]] void Fail(const std::string& what) { throw EZipError(what); }

void Read(TZipSource& src, uint64_t offset, void* buf, size_t size, const char* what) {
  uint64_t total = src.Size();
  if (offset > total || size > total - offset || !src.ReadAt(offset, buf, size))
    Fail(std::string("cannot read ") + what);
}

std::wstring Utf8Name(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;
    } else {
      cp = len == 1 ? c : c & (0x7F >> len);
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        uint8_t cc = static_cast<uint8_t>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      i += ok ? len : 1;
    }
    if (cp >= 0x10000 && sizeof(wchar_t) == 2) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

// Reads the zip64 extra field (id 1): only the values whose 32-bit field was saturated are
// present, in this order.
void ApplyZip64Extra(const uint8_t* extra, size_t size, TZipEntry& e, bool needSize,
                     bool needComp, bool needOffset) {
  size_t pos = 0;
  while (pos + 4 <= size) {
    uint16_t id = Get16(extra + pos);
    uint16_t len = Get16(extra + pos + 2);
    if (pos + 4 + len > size) break;
    if (id == 1) {
      const uint8_t* p = extra + pos + 4;
      size_t left = len;
      auto take = [&](uint64_t& v) {
        if (left < 8) Fail("zip64 field too short: " + e.RawName);
        v = Get64(p);
        p += 8;
        left -= 8;
      };
      if (needSize) take(e.Size);
      if (needComp) take(e.CompressedSize);
      if (needOffset) take(e.LocalHeaderOffset);
      return;
    }
    pos += 4 + len;
  }
  if (needSize || needComp || needOffset) Fail("zip64 field missing: " + e.RawName);
}

}  // namespace

bool TZipMemorySource::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (offset > FSize || size > FSize - offset) return false;
  if (size > 0) std::memcpy(buffer, FData + offset, size);
  return true;
}

std::wstring Cp437ToWide(const std::string& bytes) {
  static const wchar_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
      0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
      0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
      0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
      0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
      0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
      0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
      0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
      0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
      0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
      0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::wstring out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    uint8_t c = static_cast<uint8_t>(ch);
    out += c < 0x80 ? static_cast<wchar_t>(c) : kHigh[c - 0x80];
  }
  return out;
}

void TZipReader::Load(TZipSource& source) {
  FSource = &source;
  FEntries.clear();
  uint64_t fileSize = source.Size();
  if (fileSize < kEocdSize) Fail("not a zip archive (too short)");

  // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 65535 bytes).
  size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize, 65535 + kEocdSize));
  std::vector<uint8_t> buf(tail);
  Read(source, fileSize - tail, buf.data(), tail, "the end of the archive");
  size_t eocd = std::string::npos;
  for (size_t i = tail - kEocdSize + 1; i-- > 0;) {
    if (Get32(&buf[i]) == kEocdSig && i + kEocdSize + Get16(&buf[i + 20]) <= tail) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) Fail("not a zip archive (no end record)");
  const uint8_t* e = &buf[eocd];
  uint64_t eocdOffset = fileSize - tail + eocd;
  if (Get16(e + 4) != 0 || Get16(e + 6) != 0) Fail("archives split over disks are not read");
  uint64_t count = Get16(e + 10);
  uint64_t cdSize = Get32(e + 12);
  uint64_t cdOffset = Get32(e + 16);

  if ((count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && eocdOffset >= 20) {
    uint8_t loc[20];
    Read(source, eocdOffset - 20, loc, 20, "the zip64 locator");
    if (Get32(loc) == kZip64LocatorSig) {
      uint64_t rec = Get64(loc + 8);
      uint8_t z[56];
      Read(source, rec, z, sizeof(z), "the zip64 end record");
      if (Get32(z) != kZip64EocdSig) Fail("damaged zip64 end record");
      count = Get64(z + 32);
      cdSize = Get64(z + 40);
      cdOffset = Get64(z + 48);
    }
  }
  if (cdOffset > fileSize || cdSize > fileSize - cdOffset) Fail("central directory out of range");
  // Every entry needs at least its fixed part: a count beyond that is a lie.
  if (count > cdSize / kCentralSize) Fail("entry count does not fit the central directory");

  std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
  if (cdSize > 0) Read(source, cdOffset, cd.data(), cd.size(), "the central directory");
  size_t pos = 0;
  FEntries.reserve(static_cast<size_t>(count));
  for (uint64_t n = 0; n < count; ++n) {
    if (pos + kCentralSize > cd.size() || Get32(&cd[pos]) != kCentralSig)
      Fail("damaged central directory");
    const uint8_t* h = &cd[pos];
    TZipEntry entry;
    entry.Flags = Get16(h + 8);
    entry.Method = Get16(h + 10);
    entry.Crc = Get32(h + 16);
    entry.CompressedSize = Get32(h + 20);
    entry.Size = Get32(h + 24);
    size_t nameLen = Get16(h + 28);
    size_t extraLen = Get16(h + 30);
    size_t commentLen = Get16(h + 32);
    entry.LocalHeaderOffset = Get32(h + 42);
    if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size())
      Fail("damaged central directory");
    entry.RawName.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
    ApplyZip64Extra(h + kCentralSize + nameLen, extraLen, entry, entry.Size == 0xFFFFFFFF,
                    entry.CompressedSize == 0xFFFFFFFF, entry.LocalHeaderOffset == 0xFFFFFFFF);
    entry.Name = (entry.Flags & 0x0800) ? Utf8Name(entry.RawName) : Cp437ToWide(entry.RawName);
    entry.IsFolder = !entry.Name.empty() && (entry.Name.back() == L'/' || entry.Name.back() == L'\\');
    if (!NormalizeRelativePath(entry.Name, entry.Path)) entry.Path.clear();
    FEntries.push_back(std::move(entry));
    pos += kCentralSize + nameLen + extraLen + commentLen;
  }
}

uint64_t TZipReader::TotalUnpackedSize() const {
  uint64_t sum = 0;
  for (const TZipEntry& e : FEntries) {
    if (e.Size > std::numeric_limits<uint64_t>::max() - sum)
      return std::numeric_limits<uint64_t>::max();
    sum += e.Size;
  }
  return sum;
}

void TZipReader::Report(uint64_t entryDone, uint64_t entrySize) {
  if (!OnProgress) return;
  int cur = entrySize == 0 ? 100 : static_cast<int>(entryDone * 100.0 / entrySize);
  int tot = FTotal == 0 ? 100 : static_cast<int>(std::min<uint64_t>(FDone, FTotal) * 100.0 / FTotal);
  if (!OnProgress(cur, tot)) throw EZipAbort();
}

void TZipReader::ExtractAll(TZipSink& sink) {
  if (FSource == nullptr) Fail("no archive loaded");
  for (const TZipEntry& e : FEntries) {
    if (e.Path.empty() && !(e.IsFolder && (e.Name == L"/" || e.Name == L"./")))
      Fail("entry outside the archive's folder: " + e.RawName);
    if (!e.IsFolder && e.Method != 0 && e.Method != 8)
      Fail("unsupported compression method " + std::to_string(e.Method) + ": " + e.RawName);
    if (e.Flags & 0x0001) Fail("encrypted entry: " + e.RawName);
  }
  FTotal = TotalUnpackedSize();
  FDone = 0;
  Report(0, 0);
  for (const TZipEntry& e : FEntries) {
    if (e.IsFolder) {
      if (!e.Path.empty()) sink.MakeFolder(e.Path);
      continue;
    }
    ExtractEntry(e, sink);
  }
}

void TZipReader::ExtractEntry(const TZipEntry& e, TZipSink& sink) {
  TZipSource& src = *FSource;
  uint8_t lh[kLocalSize];
  Read(src, e.LocalHeaderOffset, lh, kLocalSize, "a local header");
  if (Get32(lh) != kLocalSig) Fail("damaged local header: " + e.RawName);
  uint64_t dataStart = e.LocalHeaderOffset + kLocalSize + Get16(lh + 26) + Get16(lh + 28);
  uint64_t fileSize = src.Size();
  if (dataStart > fileSize || e.CompressedSize > fileSize - dataStart)
    Fail("entry data out of range: " + e.RawName);
  if (e.Method == 0 && e.CompressedSize != e.Size) Fail("stored entry size mismatch: " + e.RawName);

  sink.BeginFile(e.Path, e.Size);
  try {
    std::vector<uint8_t> in(std::min<uint64_t>(e.CompressedSize, kChunk) + 1);
    std::vector<uint8_t> out(kChunk);
    uint64_t readPos = 0;
    uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    auto emit = [&](const uint8_t* data, size_t n) {
      if (n > e.Size - produced) Fail("entry inflates past its declared size: " + e.RawName);
      produced += n;
      FDone += n;
      crc = crc32(crc, data, static_cast<uInt>(n));
      sink.Write(data, n);
      Report(produced, e.Size);
    };
    if (e.Method == 0) {
      while (readPos < e.CompressedSize) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, e.CompressedSize - readPos));
        Read(src, dataStart + readPos, in.data(), n, "entry data");
        readPos += n;
        emit(in.data(), n);
      }
    } else {
      z_stream zs{};
      if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) Fail("inflate cannot start");
      std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
      int rc = Z_OK;
      while (rc != Z_STREAM_END) {
        // With the input used up inflate may still hold output that did not fit the last
        // buffer: it is called again without new input, and only a call that makes no
        // progress at all means the entry's data ended early.
        if (zs.avail_in == 0 && readPos < e.CompressedSize) {
          size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, e.CompressedSize - readPos));
          Read(src, dataStart + readPos, in.data(), n, "entry data");
          readPos += n;
          zs.next_in = in.data();
          zs.avail_in = static_cast<uInt>(n);
        }
        const uInt inBefore = zs.avail_in;
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          Fail("damaged deflate data: " + e.RawName);
        size_t got = out.size() - zs.avail_out;
        if (got > 0) {
          emit(out.data(), got);
        } else if (rc != Z_STREAM_END && zs.avail_in == inBefore) {
          if (zs.avail_in == 0) Fail("entry data ends early: " + e.RawName);
          Fail("damaged deflate data: " + e.RawName);
        }
      }
    }
    if (produced != e.Size) Fail("entry is shorter than its declared size: " + e.RawName);
    if (static_cast<uint32_t>(crc) != e.Crc) Fail("CRC mismatch: " + e.RawName);
    sink.EndFile();
  } catch (...) {
    sink.AbandonFile();
    throw;
  }
}

}  // namespace zel
