#pragma once
// A file name that does not collide with names already used: "a.log", then "a(1).log",
// "a(2).log", ...; a name without extension becomes "a(1)", "a(2)", ...
//
//   auto name = GHUniqueFileName::make("a.log", [&](const std::string& n) { return used.count(n);
//   });

#include <functional>
#include <string>

class GHUniqueFileName {
  public:
    static std::string make(const std::string& name,
                            const std::function<bool(const std::string&)>& isTaken);
};
