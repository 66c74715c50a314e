#pragma once
// File and folder helpers shared by the subsystems.
#include <windows.h>

#include <cstdint>
#include <string>

namespace zel {

// Creates a folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::wstring& path);

// Writes the RCDATA resource `name` of the program to folder + "\" + name + ext, replacing the
// file and creating the folder first. Raises EOSError when the resource is missing
// (ERROR_RESOURCE_NAME_NOT_FOUND) or the file cannot be written. Returns the file's path.
std::wstring WriteResourceToFile(const std::wstring& name, const std::wstring& ext,
                                 const std::wstring& folder, HMODULE module = nullptr);

// Replaces the file with the text as one line in the ANSI code page, CR LF at the end.
// 0 on success, 1 when the file cannot be written; never raises.
int WriteTextFile(const std::wstring& fileName, const std::wstring& text);

// Size from the file's attributes; -1 when they cannot be read.
int64_t GetFileSizeByName(const std::wstring& fileName);

// The volume's total free bytes (not the caller's quota) in MiB, rounded to the nearest whole
// number. Raises EOSError when the volume cannot be queried.
int64_t GetFreeDiskSpaceMB(const std::wstring& path);

// The shell's folder chooser (new style, file-system folders only); empty when cancelled.
std::wstring BrowseForFolder(const std::wstring& title, HWND owner = nullptr);

// The printing system's printer-driver and print-processor folders (local machine, default
// environment); raises EOSError when the spooler does not answer.
std::wstring GetPrinterDriverDir();
std::wstring GetPrintProcessorDir();

}  // namespace zel
