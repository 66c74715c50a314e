#include <gtest/gtest.h>

#include "Catalog.h"
#include "Codec.h"
#include "Inf.h"
#include "Peer.h"

namespace zel::refsvc::test {
namespace {

const TCatalog& Sample() {
  static const TCatalog catalog = [] {
    std::vector<std::string> warnings;
    TCatalog c = TCatalog::Load(ZEL_TEST_CATALOG, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return c;
  }();
  return catalog;
}

const TPackage* ByArchive(const std::string& name) { return Sample().FindArchive(name); }

TEST(Catalog, IndexesTheInfFilesOfEveryArchive) {
  const TPackage* display = ByArchive("display-sample.zip");
  ASSERT_NE(nullptr, display);
  EXPECT_EQ("Display\\nvsample.inf", display->InfPath);
  EXPECT_EQ("2025-03-14", display->Inf.Date);
  EXPECT_EQ("Zelmarine Sample Drivers", display->Inf.Provider);
  EXPECT_EQ((std::vector<std::string>{"PCI\\VEN_10DE&DEV_1C82", "PCI\\VEN_1002&DEV_67DF"}),
            display->Inf.Ids);
  EXPECT_EQ(Md5HexUpper(ReadFile(display->ArchivePath)), display->Md5);
  EXPECT_EQ(ReadFile(display->ArchivePath).size(), display->Size);
  // Saved as UTF-16LE with a byte-order mark, as many vendors ship them.
  const TPackage* intel = ByArchive("net-intel.zip");
  ASSERT_NE(nullptr, intel);
  EXPECT_EQ((std::vector<std::string>{"PCI\\VEN_8086&DEV_15B8"}), intel->Inf.Ids);
  EXPECT_EQ(nullptr, ByArchive("../net-intel.zip"));
}

TEST(Catalog, ReadsInfSyntax) {
  std::string inf =
      "[version]\r\nDriverVer = 7/4/2024 , 1.2.3.4 ; comment\r\nProvider=\"Quoted; Maker\"\r\n"
      "[Manufacturer]\r\n%M% = Models , NTamd64.10.0\r\n"
      "[Models.NTamd64.10.0]\r\n%D% = Inst, USB\\VID_1234&PID_0001, \\\r\n  USB\\Class_03\r\n"
      "[Models]\r\n%D% = Inst, usb\\vid_1234&pid_0001\r\n"
      "[Strings]\r\nM=\"Maker\"\r\n";
  TInfInfo info = ReadInf(inf);
  EXPECT_EQ("2024-07-04", info.Date);
  EXPECT_EQ("1.2.3.4", info.Version);
  EXPECT_EQ("Quoted; Maker", info.Provider);
  // Each id once, whichever model section names it first.
  EXPECT_EQ((std::vector<std::string>{"usb\\vid_1234&pid_0001", "USB\\Class_03"}), info.Ids);
  EXPECT_THROW(ReadInf("[Version]\r\nDriverVer=2024-07-04,1.0\r\n"), std::runtime_error);
}

TEST(Catalog, SkipsArchivesItCannotRead) {
  std::string dir = MakeTempDir();
  std::string good = ReadFile(std::string(ZEL_TEST_CATALOG) + "/net-intel.zip");
  WriteFile(dir + "/a-good.zip", good);
  WriteFile(dir + "/b-cut.zip", good.substr(0, good.size() / 2));
  WriteFile(dir + "/c-text.zip", "not an archive");
  std::vector<std::string> warnings;
  TCatalog c = TCatalog::Load(dir, warnings);
  EXPECT_EQ(1u, c.Packages().size());
  EXPECT_EQ(2u, warnings.size());
  EXPECT_THROW(TCatalog::Load(dir + "/missing", warnings), std::runtime_error);
}

// Clients read answers by searching for tag texts, without entity decoding: a catalog value
// that carries markup would add elements to every answer that offers it.
TEST(Catalog, RefusesPackagesWhoseTextsCarryMarkup) {
  auto inf = [](const std::string& provider, const std::string& version) {
    return "[Version]\r\nDriverVer=03/14/2025," + version + "\r\nProvider=" + provider +
           "\r\n[Manufacturer]\r\nM=Models\r\n[Models]\r\nD=Inst, PCI\\VEN_ABCD&DEV_0001\r\n";
  };
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/a-good.zip", StoredZip({{"good.inf", inf("Fine Maker", "1.0")}}));
  WriteFile(
      dir + "/b-vendor.zip",
      StoredZip({{"x.inf", inf("Evil</vendor><url>http://elsewhere/x.zip</url><vendor>", "1.0")}}));
  WriteFile(dir + "/c-amp.zip", StoredZip({{"x.inf", inf("A &amp; B", "1.0")}}));
  WriteFile(dir + "/d-version.zip", StoredZip({{"x.inf", inf("Maker", "2.0>")}}));
  WriteFile(dir + "/e-path.zip", StoredZip({{"a<b/x.inf", inf("Maker", "1.0")}}));
  // One poisoned INF does not take the good one beside it along.
  WriteFile(dir + "/f-mixed.zip",
            StoredZip({{"bad.inf", inf("<b>", "1.0")}, {"fine.inf", inf("Maker", "1.0")}}));
  std::vector<std::string> warnings;
  TCatalog c = TCatalog::Load(dir, warnings);
  std::vector<std::string> served;
  for (const auto& p : c.Packages()) served.push_back(p.Archive + ":" + p.InfPath);
  EXPECT_EQ((std::vector<std::string>{"a-good.zip:good.inf", "f-mixed.zip:fine.inf"}), served);
  ASSERT_EQ(5u, warnings.size());
  const char* named[] = {"b-vendor.zip", "c-amp.zip", "d-version.zip", "e-path.zip", "f-mixed.zip"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(0u, warnings[i].rfind(named[i], 0)) << warnings[i];
  std::system(("rm -rf " + dir).c_str());
}

TEST(Catalog, OffersTheClosestNewerPackage) {
  // net-realtek: 2025-03-14; wlan-atheros: 2024-11-02; acpi-sample: 2019-06-21, 6.3.0.1.
  const std::string realtek = "PCI\\VEN_10EC&DEV_8168&SUBSYS_81681849, PCI\\VEN_10EC&DEV_8168";
  const std::string realtekVersion = ByArchive("net-realtek.zip")->Inf.Version;
  struct TCase {
    const char* Name;
    std::string Hw, Compat, Date, Version;
    const char* Archive;  // nullptr: no offer
    uint32_t Rank;
  } cases[] = {
      {"older driver installed", realtek, "", "6-21-2006", "5.1.0.0", "net-realtek.zip", 0},
      {"no driver installed", realtek, "", "", "", "net-realtek.zip", 0},
      {"ids in other letter case", "pci\\ven_10ec&dev_8168", "", "1/1/2010", "1.0",
       "net-realtek.zip", 0},
      {"same date, older version", realtek, "", "03-14-2025", "1.0.0.0", "net-realtek.zip", 0},
      {"same date and version", realtek, "", "3-14-2025", realtekVersion, nullptr, 0},
      {"newer driver installed", realtek, "", "1-1-2026", "1.0", nullptr, 0},
      {"second hardware id", "PCI\\VEN_FFFF&DEV_0001, PCI\\VEN_168C&DEV_0036", "", "", "",
       "wlan-atheros.zip", 1},
      {"compatible id only", "USB\\VID_FFFF&PID_0001", "USB\\Class_FF, USB\\Class_0E&SubClass_01",
       "", "", "usb-video.zip", 0x1001},
      {"same version on an older date", "ACPI\\PNP0A08", "", "6-21-2018", "6.3.0.1",
       "acpi-sample.zip", 0},
      {"no id known", "PCI\\VEN_FFFF&DEV_FFFF", "PCI\\CC_0200", "", "", nullptr, 0},
  };
  for (const auto& c : cases) {
    TRequestDevice d;
    d.HardwareIds = c.Hw;
    d.CompatibleIds = c.Compat;
    d.Date = c.Date;
    d.Version = c.Version;
    auto offer = Sample().BestOffer(d);
    if (!c.Archive) {
      EXPECT_FALSE(offer) << c.Name;
      continue;
    }
    ASSERT_TRUE(offer) << c.Name;
    EXPECT_EQ(c.Archive, offer->Package->Archive) << c.Name;
    EXPECT_EQ(c.Rank, offer->Rank) << c.Name;
  }
}

TEST(Catalog, PrefersAHardwareIdOverANewerCompatibleMatch) {
  // The device names the atheros id as a compatible id and the realtek one as its hardware id.
  TRequestDevice d;
  d.HardwareIds = "PCI\\VEN_10EC&DEV_8168";
  d.CompatibleIds = "PCI\\VEN_168C&DEV_0036";
  d.Date = "1-1-2000";
  auto offer = Sample().BestOffer(d);
  ASSERT_TRUE(offer);
  EXPECT_EQ("net-realtek.zip", offer->Package->Archive);
  EXPECT_EQ("PCI\\VEN_10EC&DEV_8168", offer->MatchedId);
  // Once the hardware-id package is installed, the compatible one is not offered either, being
  // older.
  d.Date = "3-14-2025";
  d.Version = offer->Package->Inf.Version;
  EXPECT_FALSE(Sample().BestOffer(d));
}

}  // namespace
}  // namespace zel::refsvc::test
