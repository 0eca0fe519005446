#pragma once

// The program's version record and the title its message boxes carry.
namespace version {

inline constexpr const char* kApplicationTitle = "Bukvomes v2.3";
inline constexpr const char* kApplicationName = "bukvomes";
inline constexpr const char* kFileVersion = "1.0.0.0";
inline constexpr const char* kProductVersion = "2.3";
inline constexpr const char* kDescription = "Game \"Bukvomes\"";

}  // namespace version
