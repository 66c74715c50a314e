#pragma once
// The partner tools page's download: one installer fetched from the driver service into the
// private temporary folder, then checked against the size and MD5 the constants carry.
#include <cstdint>
#include <functional>
#include <string>

#include "core/worker/Worker.h"
#include "service/HttpProxy.h"

namespace zel::ui {

struct TToolFile {
  std::wstring Url;
  std::wstring FileName;  // where the installer goes
  std::wstring Size;      // decimal bytes, from the constants
  std::wstring MD5;       // 32 hexadecimal digits, from the constants
  THTTPProxy Proxy;
};

enum class TToolOutcome { Verified, NetworkError, Mismatch, NoCheckValues, WriteError };

// "<name>" of ".../name" (the last path segment, query dropped), or empty when it is not a
// plain file name (letters, digits, '.', '-', '_' only; no leading dot).
std::wstring ToolFileNameOf(const std::wstring& uri);
// The file has exactly that size and MD5 (digits compared without regard to letter case).
// False when either value is missing or malformed: nothing unchecked is ever started.
bool ToolFileMatches(const std::wstring& path, const std::wstring& size, const std::wstring& md5);
// The tool's uninstall entry exists (per user or per machine, either registry view).
bool ToolInstalled(const std::wstring& guid);

class TToolDownload : public TWorkerThread {
 public:
  explicit TToolDownload(TToolFile file) : FFile(std::move(file)) {}
  // On the main thread, with 0..100.
  std::function<void(int percent)> OnProgress;
  TToolOutcome Outcome = TToolOutcome::NetworkError;
  std::wstring Detail;  // for the log
  const TToolFile& File() const { return FFile; }

 protected:
  void Execute() override;

 private:
  TToolFile FFile;
};

}  // namespace zel::ui
