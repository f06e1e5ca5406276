// The program's fixed identity; the identifier also names its per-user folders and its bus name.
#pragma once

namespace ozm {

inline constexpr const char* kProductName = "OZM Reader";
inline constexpr const char* kVersion = "0.3.1";
inline constexpr const char* kIdentifier = "com.ozm.reader";
inline constexpr const char* kCompany = "OZM";

}  // namespace ozm
