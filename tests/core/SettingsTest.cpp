/*
 * Tests for the settings kept under a per-user registry key. ReadSettings fills a TSettings from
 * defaults and stored values, ReadPartnerFile applies aff.txt from the program's folder, and
 * WriteSettings stores everything back and keeps the Run entry. The fixture clears the test key
 * and the Run values used here, before and after each test, and fills FVars for a program placed
 * in a scratch folder. A table of the previous version's names, types and values checks both
 * directions: values written as that version did are read here, and what is written here reads as
 * that version would. TSettingsStore, the partner-text split and the date bytes are tested on
 * their own.
 */
#include <gtest/gtest.h>

#include <wincrypt.h>

#include <cwctype>
#include <functional>
#include <set>

#include "core/Constants.h"
#include "core/Settings.h"
#include "core/SettingsText.h"
#include "core/win/Registry.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// The settings key the code under test works on; MarkersAreTyped checks that the store's Key()
// equals it.
const wchar_t kKey[] = L"Software\\ZelmarineTests\\Core";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each test starts from an empty settings key, a program "installed" in a fresh folder and a
// Run key without entries of ours.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteRegTree(HKEY_CURRENT_USER, kKey);
    CleanRun();
    FillSysVars(FVars, FDir.Path() + L"\\Zelmarine.exe");
  }
  void TearDown() override {
    DeleteRegTree(HKEY_CURRENT_USER, kKey);
    CleanRun();
  }
  static void CleanRun() {
    TRegKey run;
    ASSERT_TRUE(run.Create(HKEY_CURRENT_USER, kRunKey));
    // Removes the current entry, the older names and the foreign OtherTool value that the Run
    // tests write, so that no test sees another's entries.
    for (const wchar_t* name : {L"ZEL", L"Zelmarine", L"OtherTool", L"ZelOld"})
      run.DeleteValue(name);
  }
  static TRegKey Settings() {
    TRegKey k;
    EXPECT_TRUE(k.Create(HKEY_CURRENT_USER, kKey));
    return k;
  }
  static TRegKey Run() {
    TRegKey k;
    EXPECT_TRUE(k.Create(HKEY_CURRENT_USER, kRunKey));
    return k;
  }
  // Start-up as the program does it: read, apply the partner file, write back.
  TSettings Start() {
    TSettings s;
    // Order matters here. The stored values must be read before the partner file so that a stored
    // partner keeps its place. The file must be applied before the write so that its values get
    // stored.
    ReadSettings(s);
    ReadPartnerFile(s, TSettingsStore::Of(s), FVars);
    WriteSettings(s, FVars);
    return s;
  }

  test::TTempDir FDir;
  TSysVars FVars;
};

TEST_F(SettingsStore, FirstStartWritesEveryValueInstallIdAndRunEntry) {
  TSettings s = Start();
  TRegKey k = Settings();
  struct Value {
    const wchar_t* name;
    DWORD type;
  } values[] = {{L"CloseToTray", REG_DWORD},    {L"AutoRun", REG_DWORD},
                {L"LastScanDatei", REG_BINARY}, {L"LastScanSendDatei", REG_BINARY},
                {L"IsSysUpdated", REG_DWORD},   {L"udDrivers", REG_DWORD},
                {L"odDrivers", REG_DWORD},      {L"tDrivers", REG_DWORD},
                {L"IDLang", REG_DWORD},         {L"PhSuppNum", REG_SZ},
                {L"InstallID", REG_SZ},         {L"UseProxy", REG_DWORD},
                {L"ProxyHost", REG_SZ},         {L"ProxyPort", REG_SZ},
                {L"ProxyLogin", REG_SZ},        {L"ProxyPassw", REG_BINARY}};
  // Each value is checked by its registry type, not only by its presence. Flags and numbers are
  // DWORD, texts are strings, and the dates and the password are binary.
  for (const Value& v : values) EXPECT_EQ(k.ValueType(v.name), v.type) << v.name;
  EXPECT_EQ(k.ReadDword(L"AutoRun"), 1u);
  EXPECT_EQ(k.ReadDword(L"CloseToTray"), 1u);
  EXPECT_EQ(k.ReadString(L"PhSuppNum"), L"+1-555-0100");
  // A date is stored as the 8 bytes of a double.
  EXPECT_EQ(k.ReadBinary(L"LastScanDatei")->size(), 8u);
  // No partner file: no partner values.
  EXPECT_FALSE(k.ValueExists(L"Partner"));

  std::wstring id = *k.ReadString(L"InstallID");
  EXPECT_EQ(id, s.InstallID);
  ASSERT_EQ(id.size(), 32u);
  // 32 hex digits with upper-case letters, that is 16 bytes written out in hex.
  for (wchar_t c : id) EXPECT_TRUE(std::iswdigit(c) || (c >= L'A' && c <= L'F')) << id;
  EXPECT_EQ(Run().ReadString(L"ZEL"), L"\"" + FVars.AppExe + L"\" /ot /as /ss");

  // The identifier never changes afterwards.
  EXPECT_EQ(Start().InstallID, id);
}

// The random part must reach the digest: two installations set up on the same day (nothing
// stored, so each read makes a new identifier) never share one.
TEST_F(SettingsStore, InstallIdsMadeOnOneDateDiffer) {
  TSettings a, b;
  ReadSettings(a);
  ReadSettings(b);
  ASSERT_EQ(a.InstallID.size(), 32u);
  // With nothing stored, each read makes a new identifier. Only the random part can tell two
  // identifiers made on one day apart.
  EXPECT_NE(a.InstallID, b.InstallID);
}

TEST_F(SettingsStore, StoredValuesOfOtherTypesOrValuesAreIgnored) {
  {
    TRegKey k = Settings();
    k.WriteDword(L"AutoRun", 2);          // only exactly 1 is true
    k.WriteString(L"CloseToTray", L"0");  // wrong type: default (true) stays
    k.WriteString(L"udDrivers", L"12");   // wrong type: default 0 stays
    k.WriteDword(L"odDrivers", 7);
    k.WriteString(L"PhSuppNum", L"");                    // empty: the constant stays
    k.WriteBinary(L"LastScanDatei", "\x01\x02\x03", 3);  // not 8 bytes: never scanned
    // A well-formed 8-byte date still reads correctly next to the malformed values around it.
    auto when = DateTimeToBytes(42689.5);
    k.WriteBinary(L"LastScanSendDatei", when.data(), when.size());
    // A text setting stored as DWORD is ignored and reads as empty.
    k.WriteDword(L"ProxyHost", 5);
  }
  TSettings s;
  ReadSettings(s);
  EXPECT_FALSE(s.AutoRun);
  EXPECT_TRUE(s.CloseToTray);
  EXPECT_EQ(s.udDrivers, 0);
  EXPECT_EQ(s.odDrivers, 7);
  EXPECT_EQ(s.PhSuppNumber, L"+1-555-0100");
  // 0.0 stands for "never scanned", taken when the stored bytes are not exactly 8.
  EXPECT_EQ(s.LastScanDatei, 0.0);
  EXPECT_EQ(s.LastScanSendDatei, 42689.5);
  EXPECT_EQ(s.ProxyHost, L"");
}

TEST_F(SettingsStore, WrittenValuesReadBackAndPasswordIsNotStoredInClear) {
  TSettings s;
  ReadSettings(s);
  s.AutoRun = false;
  s.CloseToTray = false;
  s.UseProxy = true;
  s.IsSysUpdated = true;
  s.ProxyHost = L"proxy.local";
  s.ProxyPort = L"3128";
  s.ProxyLogin = L"user";
  // The non-ASCII character makes the round trip cover UTF-16 text beyond ASCII.
  s.ProxyPassw = L"s3cret-\u00e9";
  s.PhSuppNumber = L"+1-555-0199";
  s.LastScanDatei = 42689.5;
  s.LastScanSendDatei = 42689.25;
  s.udDrivers = 3;
  s.odDrivers = 4;
  s.tDrivers = 7;
  s.IDLang = 18;
  WriteSettings(s, FVars);

  TSettings r;
  ReadSettings(r);
  EXPECT_EQ(r.AutoRun, false);
  EXPECT_EQ(r.CloseToTray, false);
  EXPECT_EQ(r.UseProxy, true);
  EXPECT_EQ(r.IsSysUpdated, true);
  EXPECT_EQ(r.ProxyHost, s.ProxyHost);
  EXPECT_EQ(r.ProxyPort, s.ProxyPort);
  EXPECT_EQ(r.ProxyLogin, s.ProxyLogin);
  EXPECT_EQ(r.ProxyPassw, s.ProxyPassw);
  EXPECT_EQ(r.PhSuppNumber, s.PhSuppNumber);
  EXPECT_EQ(r.LastScanDatei, 42689.5);
  EXPECT_EQ(r.LastScanSendDatei, 42689.25);
  EXPECT_EQ(r.udDrivers, 3);
  EXPECT_EQ(r.odDrivers, 4);
  EXPECT_EQ(r.tDrivers, 7);
  EXPECT_EQ(r.IDLang, 18);
  EXPECT_EQ(r.InstallID, s.InstallID);

  auto stored = Settings().ReadBinary(L"ProxyPassw");
  ASSERT_TRUE(stored.has_value());
  std::string bytes(stored->begin(), stored->end());
  // Looks for the password's UTF-16LE bytes, each character followed by a zero byte. The length 11
  // is passed because the literal holds zero bytes; "\0003" is a zero byte followed by '3'. The
  // next line rules out the single-byte form as well.
  EXPECT_EQ(bytes.find("s\0003\000c\000r\000e\000t", 0, 11), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
}

// The settings key as the previous version kept it. Names and registry types are those of
// that version's reader and writer; each value differs from its default, so a value read under
// another name or type shows. The partner values are written only from the partner file.
enum class TOldKind { Flag, Number, Text, Date, Secret };

// One row of the previous version's key: the value's name, how it was stored, and its text. Get
// and Set convert the matching TSettings field to and from that text, so every kind is compared as
// a string.
struct TOldValue {
  const wchar_t* Name;
  TOldKind Kind;
  const wchar_t* Value;  // Flag and Number in decimal, Date as days
  std::function<std::wstring(const TSettings&)> Get;
  std::function<void(TSettings&, const std::wstring&)> Set;
  // Partner and Subtrack only ever come from the partner file, so the write test leaves them for
  // aff.txt to set.
  bool FromPartnerFile = false;
};

template <class C>
TOldValue Old(const wchar_t* name, TOldKind kind, const wchar_t* value, bool C::*field) {
  // The overload is chosen by the member's type. A flag renders as "1" or "0", and only exactly
  // "1" sets it.
  return {name, kind, value, [field](const TSettings& s) { return s.*field ? L"1" : L"0"; },
          [field](TSettings& s, const std::wstring& v) { s.*field = v == L"1"; }};
}
template <class C>
TOldValue Old(const wchar_t* name, TOldKind kind, const wchar_t* value, int C::*field) {
  return {name, kind, value, [field](const TSettings& s) { return std::to_wstring(s.*field); },
          [field](TSettings& s, const std::wstring& v) { s.*field = std::stoi(v); }};
}
template <class C>
TOldValue Old(const wchar_t* name, TOldKind kind, const wchar_t* value, double C::*field) {
  // %.17g prints enough digits for any double to read back exactly, while 42689.5 still prints as
  // "42689.5", so values compare as text.
  return {name, kind, value,
          [field](const TSettings& s) {
            wchar_t text[40];
            swprintf(text, 40, L"%.17g", s.*field);
            return std::wstring(text);
          },
          [field](TSettings& s, const std::wstring& v) { s.*field = std::stod(v); }};
}
template <class C>
TOldValue Old(const wchar_t* name, TOldKind kind, const wchar_t* value, std::wstring C::*field) {
  return {name, kind, value, [field](const TSettings& s) { return s.*field; },
          [field](TSettings& s, const std::wstring& v) { s.*field = v; }};
}

std::vector<TOldValue> PreviousVersionValues() {
  using K = TOldKind;
  // Returns a marked copy, so the row stays one brace-initialised value inside the list.
  auto fromPartnerFile = [](TOldValue v) {
    v.FromPartnerFile = true;
    return v;
  };
  return {
      Old(L"CloseToTray", K::Flag, L"0", &TSettings::CloseToTray),
      Old(L"AutoRun", K::Flag, L"0", &TSettings::AutoRun),
      Old(L"LastScanDatei", K::Date, L"42689.5", &TSettings::LastScanDatei),
      Old(L"LastScanSendDatei", K::Date, L"42689.25", &TSettings::LastScanSendDatei),
      Old(L"IsSysUpdated", K::Flag, L"1", &TSettings::IsSysUpdated),
      Old(L"udDrivers", K::Number, L"11", &TSettings::udDrivers),
      Old(L"odDrivers", K::Number, L"4", &TSettings::odDrivers),
      Old(L"tDrivers", K::Number, L"15", &TSettings::tDrivers),
      Old(L"IDLang", K::Number, L"7", &TSettings::IDLang),
      Old(L"PhSuppNum", K::Text, L"+1-555-0177", &TSettings::PhSuppNumber),
      Old(L"InstallID", K::Text, L"0123456789ABCDEF0123456789ABCDEF", &TSettings::InstallID),
      Old(L"UseProxy", K::Flag, L"1", &TSettings::UseProxy),
      Old(L"ProxyHost", K::Text, L"proxy.example", &TSettings::ProxyHost),
      Old(L"ProxyPort", K::Text, L"8080", &TSettings::ProxyPort),
      Old(L"ProxyLogin", K::Text, L"alice", &TSettings::ProxyLogin),
      Old(L"ProxyPassw", K::Secret, L"pa55-\u00e9", &TSettings::ProxyPassw),
      fromPartnerFile(Old(L"Partner", K::Text, L"abc", &TSettings::Partner)),
      fromPartnerFile(Old(L"Subtrack", K::Text, L"def", &TSettings::Subtrack)),
  };
}

// What the previous version's writer stored for a value.
void WriteAsPreviousVersion(TRegKey& key, const TOldValue& v) {
  switch (v.Kind) {
    case TOldKind::Flag:
    case TOldKind::Number:
      // Flags and numbers were both DWORDs, parsed here from their decimal text.
      key.WriteDword(v.Name, static_cast<DWORD>(std::stoul(v.Value)));
      break;
    case TOldKind::Text:
      key.WriteString(v.Name, v.Value);
      break;
    case TOldKind::Date: {
      auto bytes = DateTimeToBytes(std::stod(v.Value));
      key.WriteBinary(v.Name, bytes.data(), bytes.size());
      break;
    }
    case TOldKind::Secret: {
      std::wstring plain = v.Value;
      // The UTF-16 bytes without a terminator are protected for the current user, with an empty
      // description and no prompt. The blob returned by CryptProtectData is freed with LocalFree.
      DATA_BLOB in{static_cast<DWORD>(plain.size() * sizeof(wchar_t)),
                   reinterpret_cast<BYTE*>(&plain[0])};
      DATA_BLOB out{};
      ASSERT_TRUE(
          CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
      key.WriteBinary(v.Name, out.pbData, out.cbData);
      LocalFree(out.pbData);
      break;
    }
  }
}

// What the previous version's reader takes from the key for a value, as text; "(absent)" for
// a missing value or one of another type, which that reader ignored.
std::wstring ReadAsPreviousVersion(const TRegKey& key, const TOldValue& v) {
  const std::wstring absent = L"(absent)";
  switch (v.Kind) {
    case TOldKind::Flag:
    case TOldKind::Number: {
      auto d = key.ReadDword(v.Name);
      // A missing value, or one of another type, reads as absent.
      return d ? std::to_wstring(*d) : absent;
    }
    case TOldKind::Text:
      return key.ReadString(v.Name).value_or(absent);
    case TOldKind::Date: {
      auto b = key.ReadBinary(v.Name);
      // Only exactly 8 bytes form a date; any other length counts as absent.
      if (!b || b->size() != 8) return absent;
      std::array<uint8_t, 8> bytes;
      std::copy(b->begin(), b->end(), bytes.begin());
      wchar_t text[40];
      swprintf(text, 40, L"%.17g", DateTimeFromBytes(bytes));
      return text;
    }
    case TOldKind::Secret: {
      auto b = key.ReadBinary(v.Name);
      if (!b || b->empty()) return absent;
      DATA_BLOB in{static_cast<DWORD>(b->size()), b->data()};
      DATA_BLOB out{};
      if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out))
        return L"(undecipherable)";
      std::wstring plain(reinterpret_cast<const wchar_t*>(out.pbData),
                         out.cbData / sizeof(wchar_t));
      LocalFree(out.pbData);
      return plain;
    }
  }
  return absent;
}

TEST_F(SettingsStore, ValuesOfThePreviousVersionReadFieldByField) {
  const std::vector<TOldValue> values = PreviousVersionValues();
  {
    TRegKey k = Settings();
    for (const TOldValue& v : values) WriteAsPreviousVersion(k, v);
  }
  TSettings s;
  ReadSettings(s);
  // Every field must equal the old text. A value read under the wrong name or type would keep its
  // default, and every table value differs from its default.
  for (const TOldValue& v : values) EXPECT_EQ(v.Get(s), v.Value) << v.Name;
}

TEST_F(SettingsStore, PreviousVersionReadsWhatThisOneWrites) {
  const std::vector<TOldValue> values = PreviousVersionValues();
  TSettings s;
  ReadSettings(s);
  for (const TOldValue& v : values)
    if (!v.FromPartnerFile) v.Set(s, v.Value);
  test::WriteFileBytes(FDir.File(L"aff.txt"), "abc###def");
  ReadPartnerFile(s, TSettingsStore::Of(s), FVars);
  WriteSettings(s, FVars);

  TRegKey k = Settings();
  for (const TOldValue& v : values) EXPECT_EQ(ReadAsPreviousVersion(k, v), v.Value) << v.Name;
  // Nothing besides them: the constants (addresses, the key's own path) are never stored.
  auto lower = [](std::wstring n) {
    for (wchar_t& c : n) c = static_cast<wchar_t>(std::towlower(c));
    return n;
  };
  std::set<std::wstring> expected, stored;
  for (const TOldValue& v : values) expected.insert(lower(v.Name));
  // Names are compared in lower case, since registry value names ignore case.
  for (const std::wstring& name : k.ValueNames()) stored.insert(lower(name));
  EXPECT_EQ(stored, expected);
}

TEST_F(SettingsStore, PlainPasswordOfEarlierVersionIsReadAndStoredProtected) {
  // A plain string, the way an earlier version kept the password.
  Settings().WriteString(L"ProxyPassw", L"old-plain");
  TSettings s = Start();
  EXPECT_EQ(s.ProxyPassw, L"old-plain");
  // One start rewrites it as protected binary data, and it still reads back as the same text.
  EXPECT_EQ(Settings().ValueType(L"ProxyPassw"), static_cast<DWORD>(REG_BINARY));
  TSettings r;
  ReadSettings(r);
  EXPECT_EQ(r.ProxyPassw, L"old-plain");
}

TEST_F(SettingsStore, RunEntryIsRefreshed) {
  const std::wstring expected = L"\"" + FVars.AppExe + L"\" /ot /as /ss";
  {
    TRegKey run = Run();
    // An entry of an earlier version under the program's name, pointing elsewhere.
    run.WriteString(L"Zelmarine", L"\"C:\\Old Place\\Zelmarine.exe\" /ot");
    // An entry under another name whose path names Zelmarine.exe also goes. OtherTool, naming
    // another program, stays untouched.
    run.WriteString(L"ZelOld", L"C:\\Other\\Zelmarine.exe");
    run.WriteString(L"OtherTool", L"C:\\Tools\\other.exe /tray");
  }
  Start();
  TRegKey run = Run();
  EXPECT_EQ(run.ReadString(L"ZEL"), expected);
  EXPECT_FALSE(run.ValueExists(L"Zelmarine"));
  EXPECT_FALSE(run.ValueExists(L"ZelOld"));
  EXPECT_EQ(run.ReadString(L"OtherTool"), L"C:\\Tools\\other.exe /tray");

  // "ZEL" pointing at another folder is replaced by the current path.
  run.WriteString(L"ZEL", L"\"C:\\Elsewhere\\Zelmarine.exe\" /ot /as /ss");
  Start();
  EXPECT_EQ(run.ReadString(L"ZEL"), expected);

  // A value named after the program that does not name the file goes once "ZEL" is in place.
  run.WriteString(L"Zelmarine", L"something");
  Start();
  EXPECT_FALSE(run.ValueExists(L"Zelmarine"));
  EXPECT_EQ(run.ReadString(L"ZEL"), expected);
}

TEST_F(SettingsStore, AutoRunOffLeavesNoRunValue) {
  Start();
  ASSERT_TRUE(Run().ValueExists(L"ZEL"));
  // Only exactly 1 is true, so a stored 0 turns AutoRun off at the next read.
  Settings().WriteDword(L"AutoRun", 0);
  Run().WriteString(L"Zelmarine", L"whatever");
  TSettings s = Start();
  EXPECT_FALSE(s.AutoRun);
  // With AutoRun off, both the current entry and the one under the program's name are removed.
  EXPECT_FALSE(Run().ValueExists(L"ZEL"));
  EXPECT_FALSE(Run().ValueExists(L"Zelmarine"));
}

TEST_F(SettingsStore, FirstPartnerFileWinsForGood) {
  // Leading spaces and the trailing CRLF are trimmed from the content before the split.
  test::WriteFileBytes(FDir.File(L"aff.txt"), "  abc###def\r\n");
  TSettings s = Start();
  EXPECT_EQ(s.Partner, L"abc");
  EXPECT_EQ(s.Subtrack, L"def");
  EXPECT_EQ(Settings().ReadString(L"Partner"), L"abc");
  EXPECT_EQ(Settings().ReadString(L"Subtrack"), L"def");

  // A later file with other values is ignored, because partner values are already stored.
  test::WriteFileBytes(FDir.File(L"aff.txt"), "xyz###uvw");
  s = Start();
  EXPECT_EQ(s.Partner, L"abc");
  EXPECT_EQ(s.Subtrack, L"def");
  EXPECT_EQ(Settings().ReadString(L"Partner"), L"abc");
}

TEST(PartnerText, SplitsAtFirstSeparator) {
  struct Case {
    const wchar_t* content;
    const wchar_t* partner;
    const wchar_t* subtrack;
  } cases[] = {{L"abc###def", L"abc", L"def"},
               {L"\r\n abc###d e f \r\n", L"abc", L"d e f"},
               {L"abc###d###e", L"abc", L"d###e"},
               {L"###def", L"", L"def"},
               {L"abcdef", L"", L""},
               {L"", L"", L""}};
  // The content is trimmed at both ends and split at the first "###" only, so the rest keeps any
  // later separator. Without a separator, both parts are empty.
  for (const Case& c : cases) {
    TPartnerText t = SplitPartnerText(c.content);
    EXPECT_EQ(t.Partner, c.partner) << c.content;
    EXPECT_EQ(t.Subtrack, c.subtrack) << c.content;
  }
}

TEST_F(SettingsStore, MarkersAreTypedAndMissingOnesReadAsAbsent) {
  TSettings s;
  ReadSettings(s);
  const TSettingsStore store = TSettingsStore::Of(s);
  ASSERT_EQ(store.Key(), kKey);
  // -1 and an empty string are what a missing marker reads as.
  EXPECT_EQ(store.ReadFlag(L"dage"), -1);
  EXPECT_EQ(store.ReadFlagStr(L"firstrun"), L"");
  store.WriteFlag(L"dage", 30);
  store.WriteFlagStr(L"firstrun", L"2016-11-15 17:07:57 GMT+3");
  EXPECT_EQ(store.ReadFlag(L"dage"), 30);
  EXPECT_EQ(store.ReadFlagStr(L"firstrun"), L"2016-11-15 17:07:57 GMT+3");
  // A marker named "dage" is stored as the DWORD value "flag_dage".
  EXPECT_EQ(Settings().ReadDword(L"flag_dage"), 30u);
  // Another type than expected reads as missing.
  EXPECT_EQ(store.ReadFlag(L"firstrun"), -1);
  EXPECT_EQ(store.ReadFlagStr(L"dage"), L"");
}

TEST_F(SettingsStore, EachStoreWorksOnItsOwnKeyOnly) {
  // Reading the settings of one program leaves nothing behind that another store would use.
  TSettings s;
  ReadSettings(s);
  const std::wstring otherKey = std::wstring(kKey) + L"Other";
  DeleteRegTree(HKEY_CURRENT_USER, otherKey);
  // A store built on another key name, to show the two never share values.
  TSettingsStore other(otherKey);
  TSettingsStore::Of(s).WriteFlag(L"dage", 30);
  EXPECT_EQ(other.ReadFlag(L"dage"), -1);
  other.WriteFlag(L"dage", 7);
  EXPECT_EQ(TSettingsStore::Of(s).ReadFlag(L"dage"), 30);
  DeleteRegTree(HKEY_CURRENT_USER, otherKey);
  // Without a key nothing is read or written.
  TSettingsStore none;
  // The write is dropped, so the read right after finds nothing.
  none.WriteFlagStr(L"firstrun", L"x");
  EXPECT_EQ(none.ReadFlagStr(L"firstrun"), L"");
  EXPECT_EQ(none.ReadFlag(L"dage"), -1);
}

TEST(SettingsText, DateTimeIsLittleEndianDouble) {
  auto bytes = DateTimeToBytes(42689.5);
  // The expected bytes hold the double in little-endian order, lowest byte first. Reading them
  // back gives exactly the same value.
  const uint8_t expected[8] = {0x00, 0x00, 0x00, 0x00, 0x30, 0xD8, 0xE4, 0x40};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
  EXPECT_EQ(DateTimeFromBytes(bytes), 42689.5);
}

}  // namespace
}  // namespace zel
