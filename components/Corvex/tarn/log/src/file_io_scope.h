#pragma once
// Marks the calling thread as inside an appender's file output (its file lock held). A log
// call made from there, such as an error record of the file code itself, must not write: it
// would take the file lock again on the same thread.

namespace tarn::log {

inline thread_local int t_file_io_depth = 0;

class FileIoScope {
  public:
    FileIoScope() { ++t_file_io_depth; }
    ~FileIoScope() { --t_file_io_depth; }
    FileIoScope(const FileIoScope&) = delete;
    FileIoScope& operator=(const FileIoScope&) = delete;

    static bool Active() { return t_file_io_depth > 0; }
};

}  // namespace tarn::log
