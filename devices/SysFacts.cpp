/*
 * Fills the machine facts from five WMI queries, each with its own fallback, then replaces
 * placeholder vendor texts. It also holds the byte-level pieces: the model and serial read out of
 * a storage descriptor, the decoding of a hex-encoded disk serial, and the memory and battery
 * figures.
 */
#include "devices/SysFacts.h"

#include <cmath>
#include <cstring>

#include "devices/DevText.h"
#include "devices/Wmi.h"

namespace zel {
namespace {

// Runs one query inside its own guard: a failure gives that query's fallback and leaves the
// other queries alone.
template <class OnRow, class OnError>
void Guarded(TWmiQuery* wmi, const wchar_t* wql, std::vector<std::wstring> props, OnRow onRow,
             OnError onError) {
  try {
    if (!wmi) {
      onError();
      return;
    }
    // Every row overwrites the fields, so with several rows, such as several processors, the last
    // one wins. An exception after some rows still ends in the fallback.
    for (const auto& row : wmi->Select(wql, props)) onRow(row);
  } catch (...) {
    onError();
  }
}

void RemoveAll(std::wstring& s, const std::wstring& what) {
  for (size_t p; (p = s.find(what)) != std::wstring::npos;) s.erase(p, what.size());
}

}  // namespace

void QueryWMIFacts(TSysInfo& info, TWmiQuery* wmi) {
  const std::wstring undefined = L"Undefined";
  Guarded(
      wmi, L"SELECT Manufacturer, Model FROM Win32_ComputerSystem", {L"Manufacturer", L"Model"},
      [&](const std::vector<std::wstring>& r) {
        info.CompManuf = r[0];
        info.CompModel = r[1];
      },
      [&] { info.CompManuf = info.CompModel = undefined; });
  Guarded(
      wmi, L"SELECT Name, ProcessorId, SystemName FROM Win32_Processor",
      {L"Name", L"ProcessorId", L"SystemName"},
      [&](const std::vector<std::wstring>& r) {
        info.CPUName = r[0];
        info.CPUSerial = r[1];
        info.SysUserName = r[2];
      },
      [&] { info.CPUName = info.CPUSerial = info.SysUserName = undefined; });
  // Unlike the other queries, a failure here leaves the system drive empty rather than
  // "Undefined".
  Guarded(
      wmi, L"SELECT SystemDrive FROM Win32_OperatingSystem", {L"SystemDrive"},
      [&](const std::vector<std::wstring>& r) { info.SysDriveLetter = r[0]; },
      [&] { info.SysDriveLetter.clear(); });
  Guarded(
      wmi, L"SELECT Manufacturer, Product, SerialNumber FROM Win32_BaseBoard",
      {L"Manufacturer", L"Product", L"SerialNumber"},
      [&](const std::vector<std::wstring>& r) {
        info.MBManuf = r[0];
        info.MBProdName = r[1];
        info.MBSerial = r[2];
      },
      [&] { info.MBManuf = info.MBProdName = info.MBSerial = undefined; });
  Guarded(
      wmi, L"SELECT Caption, SerialNumber FROM Win32_BIOS", {L"Caption", L"SerialNumber"},
      [&](const std::vector<std::wstring>& r) {
        // Example: Caption "BIOS 1.2 " with an empty serial gives "BIOS 1.2".
        info.BIOSVersion = TrimText(TrimText(r[0]) + L" " + TrimText(r[1]));
      },
      [&] { info.BIOSVersion = undefined; });

  if (info.CompManuf == L"System manufacturer") info.CompManuf = L"No name";
  if (info.CompModel == L"System Product Name") info.CompModel = L"No name";
  // Removes the placeholder serial text wherever it appears, then trims the spaces it leaves.
  RemoveAll(info.BIOSVersion, L"System Serial Number");
  info.BIOSVersion = TrimText(info.BIOSVersion);
}

bool ParseStorageDescriptor(const unsigned char* data, size_t size, std::string& model,
                            std::string& rawSerial) {
  model.clear();
  rawSerial.clear();
  // Offsets 16 and 24 are the descriptor's ProductIdOffset and SerialNumberOffset, so 28 bytes are
  // needed to read both.
  if (size < 28) return false;
  auto offsetAt = [&](size_t pos) {
    uint32_t v;
    std::memcpy(&v, data + pos, 4);  // little-endian, as Windows writes it
    return v;
  };
  auto text = [&](uint32_t offset, size_t limit, bool printableOnly) {
    std::string out;
    if (offset == 0 || offset >= size) return out;
    for (size_t i = offset; i < size && i < offset + limit && data[i] != 0; ++i)
      if (!printableOnly || data[i] >= 32) out += static_cast<char>(data[i]);
    return out;
  };
  // The model keeps at most 40 bytes and drops control bytes. The serial keeps up to 127 bytes as
  // they are, for the decoder.
  model = text(offsetAt(16), 40, true);
  rawSerial = text(offsetAt(24), 127, false);
  return true;
}

std::string DecodeDiskSerial(const std::string& raw, size_t n) {
  const std::string t = TrimText(raw);
  // A serial shorter than n characters after trimming is taken as plain text.
  if (t.size() < n) return t;
  std::string out(65, ' ');
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  // Each ATA word holds two characters with its bytes swapped.
  for (size_t k = 1; 2 * k <= n && 2 * k <= raw.size(); ++k) {
    int hi = hex(raw[2 * k - 2]), lo = hex(raw[2 * k - 1]);
    if (hi < 0 || lo < 0) return t;
    // Swaps each pair of decoded characters: the first goes to position 2 and the second to
    // position 1, so hex "3132" decodes to "21". Any pair that is not hex returns the trimmed text
    // undecoded.
    size_t pos = k % 2 ? k + 1 : k - 1;  // positions count from 1
    out[pos - 1] = static_cast<char>(hi * 16 + lo);
  }
  return TrimText(out);
}

uint32_t RoundHalfEven(double value) {
  double r = std::nearbyint(value);  // the default rounding mode: to nearest, ties to even
  return r < 0 ? 0 : static_cast<uint32_t>(r);
}

std::wstring PhysMemText(uint32_t mb) {
  // Up to 1 GB is shown in megabytes: 1024 gives "1024 MB". 2560 gives 2.5, which rounds to even
  // as "2 GB", and 3584 gives "4 GB".
  if (mb / 1024.0 <= 1) return std::to_wstring(mb) + L" MB";
  return std::to_wstring(RoundHalfEven(mb / 1024.0)) + L" GB";
}

// 128 is the power status flag for no system battery; any other value, including unknown, counts
// as a laptop.
bool IsLaptopBatteryFlag(uint8_t batteryFlag) { return batteryFlag != 128; }

}  // namespace zel
