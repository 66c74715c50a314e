// The zip reader and the safe names, on archives built in memory. Runs under Wine and natively
// with the sanitizers.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <vector>

#include "install/formats/SafeNames.h"
#include "install/formats/ZipReader.h"
#include "tests/install/DeflateFixtures.h"
#include "tests/install/ZipBuilder.h"

namespace zel {
namespace {

using test::BuildZip;
using test::TZipItem;

class TMemorySink : public TZipSink {
 public:
  std::map<std::wstring, std::string> Files;
  std::vector<std::wstring> Folders;
  int Abandoned = 0;
  void MakeFolder(const std::wstring& p) override { Folders.push_back(p); }
  void BeginFile(const std::wstring& p, uint64_t) override {
    FCur = p;
    Files[p].clear();
  }
  void Write(const void* d, size_t n) override {
    Files[FCur].append(static_cast<const char*>(d), n);
  }
  void EndFile() override {}
  void AbandonFile() override {
    Files.erase(FCur);
    ++Abandoned;
  }

 private:
  std::wstring FCur;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 300) & 0xFF);
  return s;
}

void Extract(const std::string& zip, TMemorySink& sink, TZipReader& r) {
  TZipMemorySource src(zip.data(), zip.size());
  r.Load(src);
  r.ExtractAll(sink);
}

TEST(ZipReader, ExtractsStoredDeflatedFoldersAndZip64) {
  std::string big = Pattern(700 * 1024);  // several inflate chunks
  std::string inf = "[Version]\r\nSignature=\"$WINDOWS NT$\"\r\n";
  std::string zip = BuildZip({
      {"drv/", "", false},
      {"drv/x86/drv.inf", inf, true},
      {"drv/x86/drv.sys", big, true},
      {"readme.txt", "stored text", false},
      {"big64.bin", big.substr(0, 1000), true, -1, -1, true},
      {"\xc3\xa9t\xc3\xa9.txt", "utf8 name", false},
  });
  TZipReader r;
  int lastTotal = -1;
  int calls = 0;
  r.OnProgress = [&](int cur, int tot) {
    EXPECT_GE(tot, lastTotal);
    EXPECT_LE(cur, 100);
    lastTotal = tot;
    ++calls;
    return true;
  };
  TMemorySink sink;
  Extract(zip, sink, r);
  EXPECT_EQ(r.Entries().size(), 6u);
  EXPECT_EQ(r.TotalUnpackedSize(), big.size() + 1000 + 11 + 9 + inf.size());
  EXPECT_EQ(sink.Folders, std::vector<std::wstring>{L"drv"});
  EXPECT_EQ(sink.Files[L"drv\\x86\\drv.sys"], big);
  EXPECT_EQ(sink.Files[L"readme.txt"], "stored text");
  EXPECT_EQ(sink.Files[L"big64.bin"], big.substr(0, 1000));
  EXPECT_EQ(sink.Files[L"\u00e9t\u00e9.txt"], "utf8 name");
  EXPECT_EQ(lastTotal, 100);
  EXPECT_GT(calls, 3);
}

// True when inflate, fed the whole stream and 256 KiB of room per call (as the reader does),
// uses up its input while a full buffer of output is still pending.
bool InputEndsBeforeOutput(const std::string& stream) {
  std::vector<unsigned char> in(stream.begin(), stream.end()), out(256 * 1024);
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = in.data();
  zs.avail_in = static_cast<uInt>(in.size());
  bool met = false;
  for (int rc = Z_OK; rc == Z_OK;) {
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out == 0) met = true;
  }
  inflateEnd(&zs);
  return met;
}

// Streams from another deflater, sized around the reader's output buffer: in some the input
// runs out while inflate still holds a full buffer of output.
TEST(ZipReader, InflatesStreamsWhoseInputEndsBeforeTheirOutput) {
  int inputEndsFirst = 0;
  for (const test::TDeflateFixture& f : test::kDeflateFixtures) {
    bool endsFirst = InputEndsBeforeOutput(f.Stream);
    inputEndsFirst += endsFirst ? 1 : 0;
    std::string pattern = f.Pattern;
    SCOPED_TRACE(pattern.substr(0, 10) + " x " + std::to_string(f.Size) + " level " +
                 std::to_string(f.Level) + (endsFirst ? " (input ends first)" : ""));
    std::string data;
    while (data.size() < f.Size) data += pattern;
    data.resize(f.Size);
    TZipItem item{"drv.sys", data};
    item.Deflated = f.Stream;
    TZipReader r;
    TMemorySink sink;
    EXPECT_NO_THROW(Extract(BuildZip({item}), sink, r));
    const std::string& got = sink.Files[L"drv.sys"];
    EXPECT_EQ(got.size(), data.size());
    if (got.size() == data.size()) {
      EXPECT_TRUE(got == data) << "first difference at "
                               << std::mismatch(got.begin(), got.end(), data.begin()).first -
                                      got.begin();
    }
  }
  // The table must keep holding the case, whatever zlib this was built with.
  EXPECT_GE(inputEndsFirst, 3);
}

// Each of these archives is refused whole: nothing may be written for any of its entries.
TEST(ZipReader, RefusesNamesThatLeaveTheFolderBeforeWritingAnything) {
  const char* names[] = {"../evil.inf",  "drv/../../evil.inf", "/etc/evil", "\\windows\\evil",
                         "C:/evil.inf",  "C:evil.inf",         "drv/a.inf:stream",
                         "drv/con/x.inf", "drv/evil. ",        "..\\evil"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string zip = BuildZip({{"good.inf", "first entry is fine"}, {name, "payload"}});
    TZipReader r;
    TMemorySink sink;
    EXPECT_THROW(Extract(zip, sink, r), EZipError);
    EXPECT_TRUE(sink.Files.empty());
  }
}

TEST(ZipReader, RefusesDamagedAndLyingArchives) {
  std::string data = Pattern(200 * 1024);
  std::string good = BuildZip({{"a.bin", data}});
  struct TCase {
    const char* What;
    std::string Zip;
  } cases[] = {
      {"inflates past its declared size", BuildZip({{"a.bin", data, true, 1000}})},
      {"stored past its declared size", BuildZip({{"a.bin", data, false, 1000}})},
      {"shorter than declared", BuildZip({{"a.bin", data, true, 300 * 1024}})},
      {"wrong CRC", BuildZip({{"a.bin", data, true, -1, 0x12345678}})},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"empty file", ""},
      {"not a zip", std::string(5000, 'x')},
      {"damaged deflate data", [&] {
         std::string z = good;
         for (size_t i = 40; i < 400; ++i) z[i] = static_cast<char>(z[i] ^ 0x5A);
         return z;
       }()},
      {"entry count beyond the directory", [&] {
         std::string z = good;
         z[z.size() - 22 + 10] = static_cast<char>(0xFF);  // entries in total
         return z;
       }()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TZipReader r;
    TMemorySink sink;
    EXPECT_THROW(Extract(c.Zip, sink, r), EZipError);
    // A file that failed on the way is dropped, never left looking complete.
    for (const auto& f : sink.Files) EXPECT_EQ(f.second, data) << "partial file left";
  }
}

TEST(ZipReader, CancelFromProgressAbortsAndAbandonsTheFile) {
  std::string zip = BuildZip({{"a.bin", Pattern(600 * 1024)}, {"b.bin", "b"}});
  TZipReader r;
  int calls = 0;
  r.OnProgress = [&](int, int) { return ++calls < 3; };
  TMemorySink sink;
  EXPECT_THROW(Extract(zip, sink, r), EZipAbort);
  EXPECT_EQ(sink.Abandoned, 1);
  EXPECT_TRUE(sink.Files.empty());
}

TEST(SafeNames, LocalNamesAreAlwaysPlainAndSafe) {
  struct {
    std::wstring In, Out;
  } cases[] = {
      {L"driver.zip", L"driver.zip"},
      {L"", L"archive"},
      {L"..", L"archive"},
      {L"a\\..\\..\\b.zip", L"a_.._.._b.zip"},
      {L"c:evil.zip", L"c_evil.zip"},
      {L"get.php?id=5", L"get.php_id=5"},
      {L"con", L"_con"},
      {L"NUL.zip", L"_NUL.zip"},
      {L"lpt1.cab", L"_lpt1.cab"},
      {L"x.zip.part", L"x.zip.part_"},
      {L"trail.zip. . ", L"trail.zip"},
      {L"tab\tname.zip", L"tab_name.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeLocalName(c.In), c.Out) << c.In;
  std::wstring longName = SafeLocalName(std::wstring(300, L'a') + L".zip");
  EXPECT_EQ(longName.size(), 120u);
  EXPECT_EQ(longName.substr(116), L".zip");
}

TEST(SafeNames, UniqueNamesAndUnpackFolders) {
  EXPECT_EQ(UniqueName(L"a.zip", {}), L"a.zip");
  EXPECT_EQ(UniqueName(L"A.ZIP", {L"a.zip"}), L"A~2.ZIP");
  EXPECT_EQ(UniqueName(L"a.zip", {L"a.zip", L"a~2.zip"}), L"a~3.zip");
  EXPECT_EQ(UniqueName(L"noext", {L"NOEXT"}), L"noext~2");
  EXPECT_EQ(UnpackDirName(L"drv.pack.zip"), L"drv.pack");
  EXPECT_EQ(UnpackDirName(L"noext"), L"noext");
  EXPECT_EQ(UnpackDirName(L".zip"), L".zip");
  EXPECT_EQ(UnpackDirName(L"aux.zip"), L"_aux");
}

// NTFS compares names through its upper-case table of UTF-16 code units: names that differ only
// in case are one file, whatever the script.
TEST(SafeNames, LetterCaseIsFoldedAsTheFileSystemDoes) {
  struct {
    const wchar_t* A;
    const wchar_t* B;
    bool Same;
  } cases[] = {
      {L"\u0434.zip", L"\u0414.ZIP", true},                      // Cyrillic de
      {L"\u03c3\u03c4.zip", L"\u03a3\u03a4.zip", true},         // Greek
      {L"\u0151\u0107.cab", L"\u0150\u0106.cab", true},         // Latin Extended-A
      {L"\u00ff.zip", L"\u0178.zip", true},                      // y with diaeresis
      {L"\u0561.zip", L"\u0531.zip", true},                      // Armenian
      {L"\uff41.zip", L"\uff21.zip", true},                      // fullwidth a
      {L"\u00df.zip", L"\u1e9e.zip", false},                     // sharp s has no upper case
      {L"k.zip", L"\u212a.zip", false},                          // Kelvin sign is its own
      {L"\u00e9.zip", L"e.zip", false},                          // accents are not folded
      {L"\u0434.zip", L"\u0434.zip.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameNameNoCase(c.A, c.B), c.Same) << c.B;
    EXPECT_EQ(UniqueName(c.A, {c.B}) != c.A, c.Same) << c.B;
  }
  EXPECT_EQ(UniqueName(L"\u0434.zip", {L"\u0414.zip"}), L"\u0434~2.zip");
  EXPECT_EQ(UnpackDirName(UniqueName(L"\u0434.zip", {L"\u0414.zip", L"\u0434~2.ZIP"})),
            L"\u0434~3");
}

TEST(SafeNames, RelativePaths) {
  std::wstring out;
  EXPECT_TRUE(NormalizeRelativePath(L"drv/./x86\\a.inf", out));
  EXPECT_EQ(out, L"drv\\x86\\a.inf");
  for (const wchar_t* bad : {L"", L"/", L"..", L"a/../b", L"\\a", L"c:\\a", L"a|b", L"a/ /b.inf",
                             L"a/b.", L"prn.inf", L"a\x01.inf"})
    EXPECT_FALSE(NormalizeRelativePath(bad, out)) << bad;
}

}  // namespace
}  // namespace zel
