#pragma once
// One imported version of the porting toolkit's graphics libraries, as a component folder of
// the Windows engine's data.

#include <string>

struct QANGPTKComponent {
    std::string componentId;
    std::string displayName;
    std::string version;
    std::string installPath;

    bool operator==(const QANGPTKComponent&) const = default;
};
