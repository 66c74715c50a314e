#pragma once
// A zip reader for driver archives: the central directory (zip64 included), stored and
// deflated entries, each CRC checked, with progress and cancel. Pure C++ over zlib's inflate;
// the bytes come from a TZipSource and the files go to a TZipSink, so the same reader serves
// the install engine (files on disk), the tests and the fuzzer (memory).
//
// An archive is refused whole, before anything is written, when an entry's name is absolute,
// carries a drive or climbs out with "..". An entry that inflates past its declared size stops
// the extraction at once (no zip bombs).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel {

// A damaged or refused archive. The message names the fault (and the entry).
class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The progress callback asked to stop.
class EZipAbort : public EZipError {
 public:
  EZipAbort() : EZipError("extraction cancelled") {}
};

class TZipSource {
 public:
  virtual ~TZipSource() = default;
  virtual uint64_t Size() = 0;
  // Exactly size bytes at offset; false when they cannot be read.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t size) = 0;
};

class TZipMemorySource : public TZipSource {
 public:
  TZipMemorySource(const void* data, size_t size)
      : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
  uint64_t Size() override { return FSize; }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override;

 private:
  const uint8_t* FData;
  size_t FSize;
};

// Where the entries go. Paths are relative, already checked, parts joined by "\".
class TZipSink {
 public:
  virtual ~TZipSink() = default;
  virtual void MakeFolder(const std::wstring& relPath) = 0;
  // One file: Begin, any number of Write calls, then End (complete) or Abandon (failed).
  virtual void BeginFile(const std::wstring& relPath, uint64_t size) = 0;
  virtual void Write(const void* data, size_t size) = 0;
  virtual void EndFile() = 0;
  virtual void AbandonFile() = 0;
};

struct TZipEntry {
  std::string RawName;  // as stored
  std::wstring Name;    // decoded (UTF-8 when flagged, else code page 437)
  std::wstring Path;    // checked relative path ("\" between parts); empty when refused
  bool IsFolder = false;
  uint16_t Flags = 0;
  uint16_t Method = 0;  // 0 stored, 8 deflated
  uint32_t Crc = 0;
  uint64_t CompressedSize = 0;
  uint64_t Size = 0;  // declared uncompressed size
  uint64_t LocalHeaderOffset = 0;
};

class TZipReader {
 public:
  // Called during extraction with the current entry's and the whole archive's percentage;
  // returning false cancels (ExtractAll raises EZipAbort).
  std::function<bool(int entryPercent, int totalPercent)> OnProgress;

  // Reads the central directory. Raises EZipError when it is damaged or implausible.
  void Load(TZipSource& source);
  const std::vector<TZipEntry>& Entries() const { return FEntries; }
  // Declared sizes of all entries added up (saturating at the largest 64-bit value).
  uint64_t TotalUnpackedSize() const;

  // Checks every entry's name first (refusing the archive before anything is written), then
  // writes every entry through the sink. Raises EZipError or EZipAbort.
  void ExtractAll(TZipSink& sink);

 private:
  void ExtractEntry(const TZipEntry& e, TZipSink& sink);
  void Report(uint64_t entryDone, uint64_t entrySize);

  TZipSource* FSource = nullptr;
  std::vector<TZipEntry> FEntries;
  uint64_t FTotal = 0;
  uint64_t FDone = 0;
};

// The text of a zip entry name stored without the UTF-8 flag (code page 437).
std::wstring Cp437ToWide(const std::string& bytes);

}  // namespace zel
