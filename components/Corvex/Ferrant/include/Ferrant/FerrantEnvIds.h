#pragma once
// Environment ids of the configuration service.

inline constexpr const char* FerrantReleaseEnvId = "";
inline constexpr const char* FerrantTestEnvId = "1";
