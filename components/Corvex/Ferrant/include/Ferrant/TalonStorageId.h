#pragma once
// A stable key-value store name for any identity texts: "<prefix>_<16 hex digits>".
//
//   auto id = talonStorageId("ferrant", {appId, envId, guid});

#include <initializer_list>
#include <string>
#include <string_view>

std::string talonStorageId(std::string_view prefix, std::initializer_list<std::string_view> parts);
