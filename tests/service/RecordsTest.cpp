// The service formats applied to the shared device records.
#include <gtest/gtest.h>

#include <sstream>

#include "core/StreamCipher.h"
#include "core/text/Convert.h"
#include "scan/AnswerMerge.h"
#include "service/DevListFile.h"
#include "service/Digest.h"
#include "service/RegList.h"
#include "service/RequestMessages.h"
#include "service/WebPages.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Both rank fields are filled so that the saved-list test can show they are dropped.
TDrvRec Device(const std::wstring& uid, const std::wstring& className) {
  TDrvRec rec;
  rec.DeviceUID = uid;
  rec.ClassName = className;
  rec.DevName = L"Device " + uid;
  rec.DrvInstRankInt = L"4294967295";
  rec.DrvInstRankHex = L"FFFFFFFF";
  return rec;
}

// Builds one answer entry. Its id picks a device by the list's 1-based position, as the asserts
// show: id 2 lands in list[2], which is device B.
std::wstring Item(int id, const std::wstring& date, const std::wstring& url) {
  return L"<dev><id>" + std::to_wstring(id) + L"</id><date>" + date +
         L"</date><vers>2.0</vers><vendor>V</vendor><iddrv>7</iddrv><hwid>H" +
         std::to_wstring(id) + L"</hwid><inffile>a.inf</inffile><url>" + url +
         L"</url><fsize>10</fsize><fhash>0CC175B9C0F1B6A831C399E269772661</fhash>"
         L"<rank>R</rank><sorder>1</sorder><iorder>2</iorder></dev>";
}

TEST(Records, AnswerItemsLandInTheirDevicesAndMarkTheirClass) {
  TDrvList list;
  list.Add(Device(L"A", L"Network adapters"));
  list.Add(Device(L"B", L"Display adapters"));
  list.Add(Device(L"C", L"Sound"));
  TGUIDList classes;
  for (const wchar_t* name : {L"display adapters", L"Network adapters", L"Sound"}) {
    TGUIDRec cls;
    cls.ClassName = name;
    classes.Add(cls);
  }
  TCounters settings;
  // Item 3 has no date and no URL; item 4 matches no device, since the list holds only three.
  const std::wstring answer = L"<errcode>0</errcode>" + Item(2, L"2016-11-05", L"u2") +
                              Item(3, L"", L"") + Item(4, L"2016-11-05", L"u4");
  EXPECT_EQ(MergeAnswerItems(answer, list, classes, settings), 2);
  EXPECT_FALSE(settings.IsSysUpdated);

  // The merge counts 2 of the three entries and leaves list[1], which no entry names, without a
  // new date.
  EXPECT_EQ(list[1].nDriverDate, L"");
  EXPECT_EQ(list[2].nDriverDate, L"2016-11-05");
  EXPECT_NE(list[2].FriendlynDriverDate, L"");
  EXPECT_NE(list[2].FriendlynDriverDate, L"unknown");
  EXPECT_EQ(list[2].URL, L"u2");
  EXPECT_EQ(list[2].RemHWID, L"H2");
  EXPECT_EQ(list[2].RemInstOrder, L"2");
  EXPECT_EQ(list[2].DevName, L"Device B");  // the installed side stays
  // An entry without a date shows its friendly date as "unknown".
  EXPECT_EQ(list[3].FriendlynDriverDate, L"unknown");
  EXPECT_EQ(list.Count(), 3);
  // Class names match without regard to case; Network adapters gets no mark because no entry names
  // device A.
  EXPECT_TRUE(classes[1].HasNew);   // "display adapters" matches "Display adapters"
  EXPECT_FALSE(classes[2].HasNew);
  EXPECT_TRUE(classes[3].HasNew);

  // After an answer with an entry for device A alone, IsSysUpdated is set.
  EXPECT_EQ(MergeAnswerItems(Item(1, L"2016-11-05", L"u1"), list, classes, settings), 1);
  EXPECT_TRUE(settings.IsSysUpdated);
}

TEST(Records, SavedListKeepsTheOffersAndAllTheirFields) {
  test::TTempDir dir;
  TDrvList list;
  TDrvRec offered = Device(L"PCI\\A&1", L"Net & <more>");
  offered.nDriverDate = L"2016-11-05";
  offered.URL = L"http://127.0.0.1:8642/files/a.zip";
  offered.RemInfSection = L"Sect";
  offered.RemFnHash = L"0CC175B9C0F1B6A831C399E269772661";
  list.Add(Device(L"PCI\\B", L"Net"));
  list.Add(offered);

  // With true, only records that carry offer data such as a date and URL are saved, so device B is
  // dropped; with false, both are kept.
  SaveDevListXML(list, true, dir.File(L"devlist.xml"));
  std::vector<TDrvRec> loaded = LoadDevListXML(dir.File(L"devlist.xml"));
  ASSERT_EQ(loaded.size(), 1u);
  TDrvRec expected = offered;
  expected.DrvInstRankInt.clear();  // the rank fields are not saved
  expected.DrvInstRankHex.clear();
  EXPECT_EQ(ToDevListRecord(loaded[0]), ToDevListRecord(expected));
  EXPECT_EQ(loaded[0].DrvInstRankInt, L"");
  // The & and < in the class name survive the XML round trip.
  EXPECT_EQ(loaded[0].ClassName, L"Net & <more>");

  SaveDevListXML(list, false, dir.File(L"all.xml"));
  EXPECT_EQ(LoadDevListXML(dir.File(L"all.xml")).size(), 2u);
  TDrvList none;
  none.Add(Device(L"X", L"Y"));
  // A list with no offers saves to a file that loads empty.
  SaveDevListXML(none, true, dir.File(L"none.xml"));
  EXPECT_TRUE(LoadDevListXML(dir.File(L"none.xml")).empty());
}

TEST(Records, InstalledListIsEncipheredWithTheProgramNamePhrase) {
  TConstants settings;
  settings.AppSettingsKey = L"Software\\ZelmarineTests\\Records";
  TSysVars vars;
  vars.AppName = L"zelmarine";
  const TRegListEnv env = InstalledListEnv(settings, vars);
  // The row is stored, enciphered, under idevuids in the settings key.
  RegList1_AddUniqItem(env, L"PCI\\A", L"2016-11-05", L"R", 0, L"ok");
  EXPECT_NE(RegList1_FindItem(env, L"PCI\\A"), L"");

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, settings.AppSettingsKey.c_str(), 0, KEY_READ, &key),
            0);
  BYTE buf[512];
  DWORD len = sizeof(buf);
  EXPECT_EQ(RegQueryValueExW(key, L"idevuids", nullptr, nullptr, buf, &len), 0);
  RegCloseKey(key);
  const std::string stored(reinterpret_cast<char*>(buf), len);
  // The stored bytes must not contain the device id in readable form.
  EXPECT_EQ(stored.find("PCI"), std::string::npos);
  // The cipher keeps the length, so the stored value is the row plus a two-byte CRLF: a
  // 30-character row is stored as 32 bytes.
  EXPECT_EQ(stored.size(), RegList1_FindItem(env, L"PCI\\A").size() + 2);
  // The stored form is the platform's own: the base provider's RC4 keyed by the SHA-1 text of
  // the program's name, both through CryptoAPI here.
  std::istringstream sealed(stored);
  std::ostringstream plain;
  const std::string phrase = Sha1HexUpper("zelmarine");
  StreamDecipher(sealed, plain, std::wstring(phrase.begin(), phrase.end()), kCipherProvFlags,
                 kCipherProvType, kCipherAlg, kCipherHashAlg, kCipherChunk);
  EXPECT_EQ(plain.str(), WideToAnsi(RegList1_FindItem(env, L"PCI\\A")) + "\r\n");

  // Another program name is another key: the rows do not read back.
  vars.AppName = L"other";
  // The key phrase comes from the program name, so with another name the row is not found.
  EXPECT_EQ(RegList1_FindItem(InstalledListEnv(settings, vars), L"PCI\\A"), L"");
  RegDeleteKeyW(HKEY_CURRENT_USER, settings.AppSettingsKey.c_str());
}

TEST(DevListFile, SavesAndLoadsThroughTheDisk) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"devlist.xml");
  // The longer old content checks that saving truncates the file rather than writing over its
  // start.
  test::WriteFileBytes(file, "older and longer content that must be replaced entirely");
  TDevListRecord rec{};
  rec[0] = L"ROOT\\NET\\0000";
  std::vector<TDevListRecord> recs = {rec};
  recs[0][1] = L"A & B <c>";
  SaveDevListFile(recs, file);
  // The file starts with the UTF-16LE byte order mark.
  EXPECT_EQ(test::ReadFileBytes(file).substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(LoadDevListFile(file), recs);
  // A missing file throws rather than loading as empty.
  EXPECT_ANY_THROW(LoadDevListFile(dir.File(L"missing.xml")));
}

TEST(RequestMessages, PhoneSupportDigestsOfTheImagesHeld) {
  test::TTempDir dir;
  // An empty folder still gives the enclosing tags.
  EXPECT_EQ(BuildPhSuppMD5List(dir.Path()), L"<phsuppmd5list></phsuppmd5list>\r\n");
  test::WriteFileBytes(dir.File(L"phsp2.png"), "abc");
  EXPECT_EQ(BuildPhSuppMD5List(dir.Path()),
            L"<phsuppmd5list>#900150983CD24FB0D6963F7D28E17F72</phsuppmd5list>\r\n");
  test::WriteFileBytes(dir.File(L"phsp1.png"), "");
  // Each digest is prefixed with '#'. phsp1.png, though written later, is listed first, and the
  // folder path works with or without a trailing backslash.
  EXPECT_EQ(BuildPhSuppMD5List(dir.Path() + L"\\"),
            L"<phsuppmd5list>#D41D8CD98F00B204E9800998ECF8427E"
            L"#900150983CD24FB0D6963F7D28E17F72</phsuppmd5list>\r\n");
}

TEST(RequestMessages, InstallReportLinesAndRequestDate) {
  test::TTempDir dir;
  // A missing report gives no value at all, rather than an empty list.
  EXPECT_FALSE(ReadInstallReport(dir.File(L"instrep.txt")).has_value());
  test::WriteFileBytes(dir.File(L"instrep.txt"), "a\r\nb\r\n\r\nc");
  // Lines are split on CRLF; the empty line is kept, and so is the last line, which has no
  // terminator.
  EXPECT_EQ(*ReadInstallReport(dir.File(L"instrep.txt")),
            (std::vector<std::wstring>{L"a", L"b", L"", L"c"}));
  const std::wstring date = LocalReqDate();
  // The request date is 19 characters of local time, with '-' after the four-digit year and a
  // space between date and time.
  ASSERT_EQ(date.size(), 19u) << date;
  EXPECT_EQ(date[4], L'-');
  EXPECT_EQ(date[10], L' ');
  EXPECT_GE(ScreenScale(), 1);
}

TEST(RequestMessages, InternetProblemPageCarriesTheErrorText) {
  TApiUrlInputs in;
  in.ProjURL = L"http://127.0.0.1:8642/site/";
  in.LVers = L"1.2.3";
  // IDLang 3 appears in the page address as setlang=de. The error text travels Base64-encoded,
  // with '=' escaped as %3D.
  in.IDLang = 3;
  // "Network error - 64" in the ANSI code page, then Base64 and URL encoding.
  EXPECT_EQ(InternetProblemPageURL(in, 60000, false, L"Network error - 64>"),
            L"http://127.0.0.1:8642/site/?setlang=de&redir=/support/internet_issue/?pv=1.2.3"
            L"&sc=1&ecode=60000&fr=0&em=TmV0d29yayBlcnJvciAtIDY0Pg%3D%3D");
}

}  // namespace
}  // namespace zel
