#pragma once
// Selects upload candidates by creation time.
//
//   GHLogUploadFileTimeFilter filter(start, end);          // both ends included
//   auto files = GHLogUploadFileFinder::searchFile(filter, dir);
//
// A filter of 0 to 0 matches every path.

#include <ctime>
#include <string>

class GHLogUploadFileTimeFilter {
  public:
    GHLogUploadFileTimeFilter(double startTime, double endTime)
        : startTime_(startTime), endTime_(endTime) {}

    // False when the path's creation date cannot be read (unless the filter matches all).
    bool matchesPath(const std::string& path) const;
    bool matchesCreationTime(double creationTime) const;

    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }

  private:
    double startTime_;
    double endTime_;
};
