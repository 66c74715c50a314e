// The administrators' work folder and the checked file operations. Wine keeps neither the owner
// nor the access list a folder is made with and shows a link to a folder on its name only, so
// what the system cannot show is said through the seams (TFolderSecurityProbe,
// SetHandleFactsProbe); hard links are real.
#include <gtest/gtest.h>

#include "core/FileUtil.h"
#include "core/win/SafeFile.h"
#include "core/win/WorkRoot.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Put(const std::wstring& path, const std::string& bytes = "x") {
  ForceDirectories(path.substr(0, path.find_last_of(L'\\')));
  test::WriteFileBytes(path, bytes);
}

// Reports the paths a test names as reparse points, whatever the handle says.
class TLinkSeam {
 public:
  explicit TLinkSeam(std::vector<std::wstring> links) : FLinks(std::move(links)) {
    SetHandleFactsProbe([this](const std::wstring& path, THandleFacts& f) {
      for (const std::wstring& l : FLinks)
        if (lstrcmpiW(l.c_str(), path.c_str()) == 0) f.Attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    });
  }
  ~TLinkSeam() { SetHandleFactsProbe(nullptr); }

 private:
  std::vector<std::wstring> FLinks;
};

TEST(WorkRoot, IsUsedAsItIsOnlyWhenProvedOursAndLosesWhatWeDidNotPutThere) {
  struct Case {
    const char* name;
    TFolderSecurity root;
    TFolderSecurity parent;
    bool recreated;
  } cases[] = {
      {"trusted", {true, true, true}, {true, true, true}, false},
      {"another owner", {false, true, true}, {true, true, true}, true},
      {"inherited list", {true, false, true}, {true, true, true}, true},
      {"users may write", {true, true, false}, {true, true, true}, true},
      {"parent of another owner", {true, true, true}, {false, true, true}, true},
  };
  for (const Case& c : cases) {
    test::TTempDir dir;
    const std::wstring parent = dir.Path() + L"\\Zelmarine", root = parent + L"\\work\\";
    for (const wchar_t* d : {L"", L"BinUtils", L"drivers", L"drivers\\unzip",
                             L"drivers\\unzip\\a", L"drivers\\stray"}) {
      CreateDirectoryW(parent.c_str(), nullptr);
      CreateDirectoryW((root + d).c_str(), nullptr);
    }
    for (const wchar_t* f : {L"evil.dll", L"BinUtils\\newdev.dll", L"BinUtils\\devput64.exe",
                             L"drivers\\a.zip", L"drivers\\b.zip.part", L"drivers\\unzip\\a\\d.inf",
                             L"drivers\\stray\\x.dll", L"instreport.txt"})
      Put(root + f);
    TWorkRootResult r = PrepareWorkRoot(root, [&](HANDLE, const std::wstring& path,
                                                  TFolderSecurity& s) {
      s = lstrcmpiW(path.c_str(), parent.c_str()) == 0 ? c.parent : c.root;
      return true;
    });
    ASSERT_TRUE(r.Ok) << c.name;
    EXPECT_EQ(r.Recreated, c.recreated) << c.name;
    // Archives and partial downloads survive only in a folder that was ours.
    EXPECT_EQ(Exists(root + L"drivers\\a.zip"), !c.recreated) << c.name;
    EXPECT_EQ(Exists(root + L"drivers\\b.zip.part"), !c.recreated) << c.name;
    EXPECT_EQ(Exists(root + L"instreport.txt"), !c.recreated) << c.name;
    for (const wchar_t* gone : {L"evil.dll", L"BinUtils\\newdev.dll", L"BinUtils\\devput64.exe",
                                L"drivers\\unzip\\a", L"drivers\\stray"})
      EXPECT_FALSE(Exists(root + gone)) << c.name << " " << Narrow(gone);
    for (const wchar_t* made : {L"BinUtils", L"drivers\\unzip"})
      EXPECT_TRUE(Exists(root + made)) << c.name;
  }
}

// Measured: Wine gives every folder the user as owner and an inherited list, whatever it was
// made with, so without the seam the folder is never proved ours and is made anew every run.
TEST(WorkRoot, WhatWineKeepsIsNeverProvedOurs) {
  test::TTempDir dir;
  const std::wstring root = dir.Path() + L"\\Zelmarine\\work\\";
  ASSERT_TRUE(PrepareWorkRoot(root).Ok);
  Put(root + L"drivers\\a.zip");
  TWorkRootResult again = PrepareWorkRoot(root);
  ASSERT_TRUE(again.Ok) << Narrow(again.Why);
  EXPECT_TRUE(again.Recreated);
  EXPECT_FALSE(Exists(root + L"drivers\\a.zip"));
}

TEST(WorkRoot, ALinkInsideIsRemovedAsItselfAndNeverFollowed) {
  test::TTempDir dir;
  const std::wstring root = dir.Path() + L"\\Zelmarine\\work\\";
  auto trusted = [](HANDLE, const std::wstring&, TFolderSecurity& s) {
    s = {true, true, true};
    return true;
  };
  ASSERT_TRUE(PrepareWorkRoot(root, trusted).Ok);
  // Wine cannot make a junction: a real folder the seam calls one, holding what it "points at".
  const std::wstring link = root + L"drivers\\unzip\\j";
  Put(link + L"\\precious.txt", "keep");
  TLinkSeam seam({link});
  TWorkRootResult r = PrepareWorkRoot(root, trusted);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(test::ReadFileBytes(link + L"\\precious.txt"), "keep");
}

// Unix symbolic links made in the prefix before the run (make-unix-links.sh): Wine shows the
// folder link on its name and in the handle's final path, the file link in the final path only.
TEST(SafeFile, RealLinksAreNeitherFollowedNorWrittenThrough) {
  const std::wstring base = L"C:\\zel-links", target = base + L"\\target";
  if (!Exists(base + L"\\filelink")) GTEST_SKIP() << "no links planted (install.unix_links)";
  const std::wstring dirLink = base + L"\\dirlink", fileLink = base + L"\\filelink";
  auto untouched = [&] {
    EXPECT_EQ(test::ReadFileBytes(target + L"\\precious.txt"), "keep");
    EXPECT_FALSE(Exists(target + L"\\new.txt"));
    EXPECT_FALSE(Exists(target + L"\\work"));
  };
  EXPECT_FALSE(DeleteNoFollow(dirLink));
  EXPECT_FALSE(CreateChecked(base, dirLink + L"\\new.txt", GENERIC_WRITE, 0).IsValid());
  EXPECT_FALSE(ForceFoldersChecked(base, dirLink + L"\\work"));
  EXPECT_FALSE(OpenChecked(base, fileLink, GENERIC_READ, FILE_SHARE_READ, TCheckedKind::File)
                   .IsValid());
  // A work folder whose parent is a link is not made at all.
  EXPECT_FALSE(PrepareWorkRoot(dirLink + L"\\work\\").Ok);
  untouched();
  // Wine says it deleted the file link yet keeps it, so its name cannot be made a file of our
  // own: the write is refused, and what the link points at keeps its bytes.
  THandle made = CreateChecked(base, fileLink, GENERIC_WRITE, 0);
  if (made.IsValid()) {
    DWORD written = 0;
    WriteFile(made.Get(), "new", 3, &written, nullptr);
    made.Close();
    EXPECT_EQ(test::ReadFileBytes(fileLink), "new");
  }
  untouched();
}

TEST(SafeFile, ChecksAreMadeOnTheOpenedHandle) {
  test::TTempDir dir;
  const std::wstring root = dir.Path() + L"\\user";
  CreateDirectoryW(root.c_str(), nullptr);
  const std::wstring outside = dir.Path() + L"\\outside.txt";
  test::WriteFileBytes(outside, "precious");
  // A second name of a file outside the folder, where the report goes.
  const std::wstring report = root + L"\\\\instreport.txt";
  ASSERT_TRUE(CreateHardLinkW((root + L"\\instreport.txt").c_str(), outside.c_str(), nullptr));
  std::wstring why;
  EXPECT_FALSE(OpenChecked(root, report, GENERIC_READ, FILE_SHARE_READ, TCheckedKind::File, &why)
                   .IsValid());
  EXPECT_NE(why.find(L"more than one name"), std::wstring::npos) << Narrow(why);
  THandle made = CreateChecked(root, report, GENERIC_WRITE, 0, &why);
  ASSERT_TRUE(made.IsValid()) << Narrow(why);
  DWORD written = 0;
  WriteFile(made.Get(), "report", 6, &written, nullptr);
  made.Close();
  EXPECT_EQ(test::ReadFileBytes(outside), "precious");
  EXPECT_EQ(test::ReadFileBytes(root + L"\\instreport.txt"), "report");

  // Paths that climb out, and a name the seam reports as a link.
  EXPECT_FALSE(CreateChecked(root, root + L"\\..\\outside.txt", GENERIC_WRITE, 0).IsValid());
  EXPECT_EQ(test::ReadFileBytes(outside), "precious");
  {
    TLinkSeam seam({root + L"\\instreport.txt", root + L"\\sub"});
    EXPECT_FALSE(OpenChecked(root, root + L"\\instreport.txt", GENERIC_READ, FILE_SHARE_READ,
                             TCheckedKind::File)
                     .IsValid());
    EXPECT_FALSE(ForceFoldersChecked(root, root + L"\\sub\\deeper", &why));
    EXPECT_FALSE(Exists(root + L"\\sub\\deeper"));
  }
  EXPECT_TRUE(ForceFoldersChecked(root, root + L"\\sub\\deeper", &why)) << Narrow(why);
}

TEST(SafeFile, DeletingNeverDescendsThroughALink) {
  test::TTempDir dir;
  const std::wstring tree = dir.Path() + L"\\tree";
  Put(tree + L"\\a\\f.txt");
  Put(tree + L"\\link\\target.txt", "keep");
  {
    TLinkSeam seam({tree + L"\\link"});
    DeleteNoFollow(tree);
  }
  EXPECT_FALSE(Exists(tree + L"\\a"));
  EXPECT_EQ(test::ReadFileBytes(tree + L"\\link\\target.txt"), "keep");
  EXPECT_TRUE(DeleteNoFollow(tree));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(DeleteNoFollow(tree));  // nothing there is nothing left
}

}  // namespace
}  // namespace zel
