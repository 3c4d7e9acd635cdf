#pragma once
// A file mapped shared into memory whose size is always a whole number of pages. A "mayfly"
// file keeps its descriptor open only while it needs it.
//
//   tessel::MemoryFile file(path);                 // created and grown to one page if needed
//   if (file.isFileValid()) {
//       memcpy(file.getMemory(), bytes, n);
//       file.truncate(file.getFileSize() * 2);     // grows, zero-fills, maps again
//       file.msync(tessel::MMAP_SYNC);
//   }

#include <cstddef>
#include <string>

#include "tessel/File.h"

namespace tessel {

class FileLock;

// The growth unit of every mapped file: the page size, set when the library initialises.
extern size_t DEFAULT_MMAP_SIZE;

enum SyncFlag : int {
    MMAP_ASYNC = 0,
    MMAP_SYNC = 1,
};

class MemoryFile {
  public:
    explicit MemoryFile(std::string path, size_t expectedCapacity = 0, bool readOnly = false,
                        bool mayflyFD = false);
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();

    // The mapped size.
    size_t getFileSize() const { return m_size; }
    // The size on disk; 0 for a closed file that is not mayfly.
    size_t getActualFileSize() const;
    void* getMemory() const { return m_ptr; }
    const std::string& getPath() const { return m_diskFile.getPath(); }
    // Opens the descriptor of a closed mayfly file first.
    int getFd();
    bool openIfNeeded();
    // Closes a mayfly descriptor.
    void cleanMayflyFD();
    bool isMayflyFD() const { return m_isMayflyFD; }
    bool isReadOnly() const { return m_readOnly; }
    bool isFileValid() const;

    // Grows or shrinks to `size` raised to whole pages (new bytes zero) and maps again.
    // `fileLock` is a lock held on this descriptor; a mayfly file releases it before closing.
    bool truncate(size_t size, FileLock* fileLock = nullptr);
    bool msync(SyncFlag syncFlag);
    void reloadFromFile(size_t expectedCapacity = 0);
    // Unmaps and closes.
    void clearMemoryCache();

  private:
    bool mmap(FileLock* fileLock);
    size_t currentFileSize();

    File m_diskFile;
    void* m_ptr = nullptr;
    size_t m_size = 0;
    bool m_readOnly;
    bool m_isMayflyFD;
};

}  // namespace tessel
