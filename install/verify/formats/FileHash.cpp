#include "install/verify/formats/FileHash.h"

#include <vector>

#include "install/verify/formats/Sha.h"

namespace zel {
namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Feeds [from, to) of the source into both digests in bounded pieces.
bool HashRange(TZipSource& s, uint64_t from, uint64_t to, TBothHashes& h) {
  std::vector<uint8_t> buf(64 * 1024);
  while (from < to) {
    size_t n = static_cast<size_t>(to - from < buf.size() ? to - from : buf.size());
    if (!s.ReadAt(from, buf.data(), n)) return false;
    h.Update(buf.data(), n);
    from += n;
  }
  return true;
}

}  // namespace

bool ReadPeLayout(TZipSource& s, TPeLayout& layout) {
  uint64_t size = s.Size();
  uint8_t dos[64];
  if (size < sizeof dos || !s.ReadAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return false;
  uint64_t pe = Le32(dos + 60);
  // Signature, file header (20 bytes) and the optional header's start.
  uint8_t head[24 + 2];
  if (pe > size || size - pe < sizeof head || !s.ReadAt(pe, head, sizeof head)) return false;
  if (head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0) return false;
  uint32_t optSize = head[20] | head[21] << 8;
  uint32_t magic = head[24] | head[25] << 8;
  // Data directories start at 96 (PE32) or 112 (PE32+) into the optional header; the count
  // of them sits just before.
  uint32_t dirs;
  if (magic == 0x10b) dirs = 96;
  else if (magic == 0x20b) dirs = 112;
  else return false;
  if (optSize < dirs + 5 * 8) return false;
  uint64_t opt = pe + 24;
  if (size - opt < dirs + 5 * 8) return false;
  uint8_t count[4];
  if (!s.ReadAt(opt + dirs - 4, count, 4) || Le32(count) < 5) return false;
  uint8_t entry[8];
  layout.ChecksumOffset = opt + 64;
  layout.CertEntryOffset = opt + dirs + 4 * 8;
  if (!s.ReadAt(layout.CertEntryOffset, entry, 8)) return false;
  layout.CertTableOffset = Le32(entry);
  layout.CertTableSize = Le32(entry + 4);
  if (layout.CertTableSize == 0) {
    layout.CertTableOffset = 0;
    return true;
  }
  // The table must lie after the headers we hash around and inside the file.
  return layout.CertTableOffset >= layout.CertEntryOffset + 8 &&
         layout.CertTableOffset <= size && layout.CertTableSize <= size - layout.CertTableOffset;
}

TMemberDigests MemberDigests(TZipSource& s) {
  TMemberDigests d;
  TBothHashes h;
  uint64_t size = s.Size();
  TPeLayout pe;
  if (ReadPeLayout(s, pe)) {
    d.PeImage = true;
    uint64_t tableEnd = pe.CertTableOffset + pe.CertTableSize;
    // An unsigned image is hashed as if padded with zeros to 8 bytes, as signing would pad
    // it: the hash a catalog records must not change when the file is signed later.
    d.Read = HashRange(s, 0, pe.ChecksumOffset, h) &&
             HashRange(s, pe.ChecksumOffset + 4, pe.CertEntryOffset, h) &&
             (pe.CertTableSize == 0
                  ? HashRange(s, pe.CertEntryOffset + 8, size, h)
                  : HashRange(s, pe.CertEntryOffset + 8, pe.CertTableOffset, h) &&
                        HashRange(s, tableEnd, size, h));
    if (pe.CertTableSize == 0 && size % 8 != 0) {
      const uint8_t zeros[8] = {};
      h.Update(zeros, static_cast<size_t>(8 - size % 8));
    }
  } else {
    d.Read = HashRange(s, 0, size, h);
  }
  d.Sha1 = h.Sha1.Final();
  d.Sha256 = h.Sha256.Final();
  return d;
}

}  // namespace zel
