#pragma once
// Decoded images kept in memory under a key, within a cost limit (the images' bytes) and a
// count limit; the least recently used go first.
//
//   QANImageMemoryCache cache(64 << 20, 200);
//   cache.setImage(image, url);
//   if (auto hit = cache.image(url)) show(*hit);
//
// An image costing more than the whole limit is not kept. Any thread may call.

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <QImage>

class QANImageMemoryCache {
  public:
    // A limit of 0 means none.
    QANImageMemoryCache(size_t totalCostLimit, size_t countLimit);

    std::optional<QImage> image(const std::string& key);
    void setImage(const QImage& image, const std::string& key);
    void removeImage(const std::string& key);
    void removeAll();

    size_t count() const;
    size_t totalCost() const;
    static size_t costOf(const QImage& image);

  private:
    struct Entry {
        std::string key;
        QImage image;
        size_t cost;
    };
    void evictBeyondLimits();

    const size_t totalCostLimit_;
    const size_t countLimit_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    size_t totalCost_ = 0;
};
