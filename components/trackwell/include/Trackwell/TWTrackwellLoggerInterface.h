#pragma once
// Where the exposure SDK writes its log lines; levels run from 0 (verbose) to 5 (error).

#include <string>

class TWTrackwellLoggerInterface {
  public:
    virtual ~TWTrackwellLoggerInterface() = default;
    virtual void logLevel(int level, const std::string& str) = 0;
};
