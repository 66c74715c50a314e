#pragma once
// devlist.xml and its siblings on disk.
#include <string>
#include <vector>

#include "service/formats/DevListXml.h"

namespace zel {

// Replaces fileName. Raises EOSError when it cannot be written.
void SaveDevListFile(const std::vector<TDevListRecord>& records, const std::wstring& fileName);
// Raises EOSError when the file cannot be read, EDevListFormat when it is malformed.
std::vector<TDevListRecord> LoadDevListFile(const std::wstring& fileName);

}  // namespace zel
