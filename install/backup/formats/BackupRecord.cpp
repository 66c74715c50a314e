#include "install/backup/formats/BackupRecord.h"

#include "install/backup/formats/InfText.h"

namespace zel {

const wchar_t kBackupRecordName[] = L"BackupRecord.ini";

namespace {

struct TField {
  const wchar_t* Name;
  std::wstring TBackupRecord::*Member;
};

const TField kFields[] = {
    {L"DeviceUID", &TBackupRecord::DeviceUID}, {L"DevName", &TBackupRecord::DevName},
    {L"HardwareID", &TBackupRecord::HardwareID}, {L"InfName", &TBackupRecord::InfName},
    {L"DriverVer", &TBackupRecord::DriverVer},   {L"Catalog", &TBackupRecord::Catalog},
    {L"Package", &TBackupRecord::Package},       {L"PackageInf", &TBackupRecord::PackageInf},
};

std::wstring OneLine(const std::wstring& v) {
  std::wstring s = v;
  for (wchar_t& c : s)
    if (c == L'\r' || c == L'\n') c = L' ';
  return s;
}

}  // namespace

std::wstring BackupRecordText(const std::vector<TBackupRecord>& devices) {
  std::wstring text = L"; The devices this folder's drivers were backed up from.\r\n";
  int n = 0;
  for (const TBackupRecord& d : devices) {
    text += L"\r\n[Device" + std::to_wstring(++n) + L"]\r\n";
    // Quoted so that blanks at either end and a leading quote survive the reading back.
    for (const TField& f : kFields) text += std::wstring(f.Name) + L"=\"" + OneLine(d.*f.Member) + L"\"\r\n";
  }
  return text;
}

std::vector<TBackupRecord> ParseBackupRecord(const std::wstring& text) {
  std::vector<TBackupRecord> out;
  TInfText ini(text);
  for (const TInfSection& s : ini.Sections()) {
    if (s.Name.size() < 7 || !SameTextNoCase(s.Name.substr(0, 6), L"Device")) continue;
    TBackupRecord r;
    for (const TField& f : kFields) r.*f.Member = ini.Value(s.Name, f.Name);
    if (r.DeviceUID.empty() && r.HardwareID.empty()) continue;
    out.push_back(r);
  }
  return out;
}

std::vector<std::wstring> SplitIds(const std::wstring& joined) {
  std::vector<std::wstring> ids;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t comma = joined.find(L',', start);
    std::wstring part = TrimBlanks(joined.substr(start, comma == std::wstring::npos
                                                            ? std::wstring::npos
                                                            : comma - start));
    if (!part.empty()) ids.push_back(part);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return ids;
}

TRestoreMatch MatchRecordedDevice(const TBackupRecord& rec,
                                  const std::vector<TPresentDevice>& present) {
  TRestoreMatch m;
  const std::vector<std::wstring> recorded = SplitIds(rec.HardwareID);
  auto firstShared = [&](const TPresentDevice& d) -> std::wstring {
    for (const std::wstring& r : recorded)
      for (const std::wstring& h : d.HardwareIDs)
        if (SameTextNoCase(r, h)) return r;
    return L"";
  };
  if (!rec.DeviceUID.empty()) {
    for (size_t i = 0; i < present.size(); ++i) {
      if (!SameTextNoCase(present[i].DeviceUID, rec.DeviceUID)) continue;
      std::wstring id = firstShared(present[i]);
      // The same instance now reporting none of the recorded ids is no longer the same device.
      if (id.empty()) break;
      m.Device = static_cast<int>(i);
      m.ByUID = true;
      m.HardwareID = id;
      return m;
    }
  }
  for (const std::wstring& r : recorded)
    for (size_t i = 0; i < present.size(); ++i)
      for (const std::wstring& h : present[i].HardwareIDs)
        if (SameTextNoCase(r, h)) {
          m.Device = static_cast<int>(i);
          m.HardwareID = r;
          return m;
        }
  return m;
}

std::wstring DriverVerDate(const std::wstring& driverVer) {
  std::wstring date = TrimBlanks(driverVer.substr(0, driverVer.find(L',')));
  // The INF writes "mm/dd/yyyy"; the driver key, which an older record falls back on, "m-d-yyyy".
  size_t a = date.find_first_of(L"/-");
  size_t b = a == std::wstring::npos ? a : date.find_first_of(L"/-", a + 1);
  if (b == std::wstring::npos) return L"";
  std::wstring m = date.substr(0, a), d = date.substr(a + 1, b - a - 1), y = date.substr(b + 1);
  auto digits = [](const std::wstring& s, size_t lo, size_t hi) {
    if (s.size() < lo || s.size() > hi) return false;
    for (wchar_t c : s)
      if (c < L'0' || c > L'9') return false;
    return true;
  };
  if (!digits(m, 1, 2) || !digits(d, 1, 2) || !digits(y, 4, 4)) return L"";
  auto two = [](const std::wstring& s) { return s.size() == 1 ? L"0" + s : s; };
  return y + L"-" + two(m) + L"-" + two(d);
}

}  // namespace zel
