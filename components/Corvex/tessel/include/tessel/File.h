#pragma once
// A file descriptor with its path and open flags; closed on destruction. Opens always set
// close-on-exec and create files with mode 0700.
//
//   tessel::File file(path, tessel::OpenFlag::ReadWrite | tessel::OpenFlag::Create);
//   if (file.isFileValid()) { size_t size = file.getActualFileSize(); }

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessel {

enum class OpenFlag : uint32_t {
    ReadOnly = 1 << 0,
    WriteOnly = 1 << 1,
    ReadWrite = ReadOnly | WriteOnly,
    Create = 1 << 2,
    Exclusive = 1 << 3,
    Truncate = 1 << 4,
};

constexpr OpenFlag operator|(OpenFlag a, OpenFlag b) {
    return static_cast<OpenFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasFlag(OpenFlag set, OpenFlag flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

class File {
  public:
    // Opens at once.
    File(std::string path, OpenFlag flag);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Succeeds at once when already open.
    bool open();
    void close();

    bool isFileValid() const { return m_fd >= 0; }
    int getFd() const { return m_fd; }
    const std::string& getPath() const { return m_path; }
    // The size of the file; when closed, through a descriptor opened just for this. 0 when the
    // file cannot be opened.
    size_t getActualFileSize() const;

  private:
    std::string m_path;
    int m_fd = -1;
    OpenFlag m_flag;
};

// The size of an open descriptor by seeking to its end and back; false leaves `size` alone.
bool getFileSize(int fd, size_t& size);

// The system page size.
size_t getPageSize();

}  // namespace tessel
