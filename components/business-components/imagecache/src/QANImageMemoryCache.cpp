#include "KestromImageCache/QANImageMemoryCache.h"

QANImageMemoryCache::QANImageMemoryCache(size_t totalCostLimit, size_t countLimit)
    : totalCostLimit_(totalCostLimit), countLimit_(countLimit) {}

size_t QANImageMemoryCache::costOf(const QImage& image) {
    return static_cast<size_t>(image.sizeInBytes());
}

std::optional<QImage> QANImageMemoryCache::image(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

void QANImageMemoryCache::setImage(const QImage& image, const std::string& key) {
    const size_t cost = costOf(image);
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
        totalCost_ -= found->second->cost;
        entries_.erase(found->second);
        index_.erase(found);
    }
    if (image.isNull() || (totalCostLimit_ > 0 && cost > totalCostLimit_)) return;
    entries_.push_front({key, image, cost});
    index_[key] = entries_.begin();
    totalCost_ += cost;
    evictBeyondLimits();
}

void QANImageMemoryCache::evictBeyondLimits() {
    while (!entries_.empty() && ((countLimit_ > 0 && entries_.size() > countLimit_) ||
                                 (totalCostLimit_ > 0 && totalCost_ > totalCostLimit_))) {
        totalCost_ -= entries_.back().cost;
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

void QANImageMemoryCache::removeImage(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    totalCost_ -= found->second->cost;
    entries_.erase(found->second);
    index_.erase(found);
}

void QANImageMemoryCache::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
    totalCost_ = 0;
}

size_t QANImageMemoryCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

size_t QANImageMemoryCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
}
