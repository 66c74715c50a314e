#pragma once
// The fixed tables keyed by setup class GUIDs: the classes the inventory leaves out, and the
// classes the program carries a picture for. Pure C++.
#include <string>
#include <vector>

namespace zel {

// Storage volumes, legacy drivers, volume shadow copies: braced upper case, in this order.
void GetExcludedClassGUIDs(std::vector<std::wstring>& list, int& count);

// The 66 classes with a picture: 32 upper-case hexadecimal digits each.
const std::vector<std::wstring>& ClassPictureGUIDs();
// Resource name of a class's 32 x 32 picture: the GUID without "{", "}" and "-", then "_ICO32".
std::wstring ClassPictureName(const std::wstring& classGuid);
// Whether the program carries a picture for the class (letter case ignored, as resource names).
bool HasClassPicture(const std::wstring& classGuid);

// The Other devices class: its description and icon stand in for devices without a class.
extern const wchar_t* const kOtherDevicesClassGUID;
extern const wchar_t* const kNoClassGUID;
extern const wchar_t* const kSystemDevicesClassGUID;

}  // namespace zel
