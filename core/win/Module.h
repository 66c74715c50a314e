#pragma once
// Owner of a loaded library (FreeLibrary in its destructor), and where optional system
// libraries are taken from.
#include <windows.h>

#include <string>

namespace zel {

class TModule {
 public:
  TModule() = default;
  explicit TModule(HMODULE module);
  ~TModule() { Free(); }
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;
  TModule(TModule&& other) noexcept;
  TModule& operator=(TModule&& other) noexcept;

  // The library of this name in the system folder, by full path and never by a bare name: a
  // bare name would let a DLL planted beside the program (or in the current folder) take the
  // system's place. LOAD_WITH_ALTERED_SEARCH_PATH keeps the library's own dependencies to the
  // system folder as well. Empty on failure, with the error in GetLastError().
  static TModule LoadFromSystemFolder(const std::wstring& name);

  bool IsLoaded() const { return FModule != nullptr; }
  HMODULE Get() const { return FModule; }
  // GetProcAddress; null when the entry is missing or nothing is loaded.
  FARPROC Entry(const char* name) const;
  // Full path of the loaded file; empty when nothing is loaded.
  std::wstring FileName() const;
  void Free();
  // Gives up ownership: the library stays loaded for as long as the process runs.
  HMODULE Detach();

 private:
  HMODULE FModule = nullptr;
};

// A kernel32 function that not every supported Windows has (newer than XP SP3, or only on
// 64-bit systems), by name; null where the system lacks it. kernel32 is always loaded, so
// nothing is loaded here, and it cannot be delay-linked: this is its one way in. The callers
// are listed with the other optional libraries in core/README.md.
template <class T>
T KernelEntry(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel == nullptr
             ? nullptr
             : reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

// GetSystemDirectoryW; empty when the system does not give it.
std::wstring SystemFolder();
// The program's own file (or the given module's), of any length; empty on failure.
std::wstring ModuleFileName(HMODULE module = nullptr);
// True when the file's folder is the system folder itself (letter case ignored).
bool IsInSystemFolder(const std::wstring& fileName);

}  // namespace zel
