#include "tessel/TesselBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tessel {
namespace {

void* allocateOrThrow(size_t length) {
    void* ptr = std::malloc(length);
    if (ptr == nullptr) {
        throw std::runtime_error(std::strerror(errno));
    }
    return ptr;
}

}  // namespace

TesselBuffer::TesselBuffer(size_t length) : m_small{} {
    if (length > SmallBufferSize) {
        m_type = Type::Normal;
        m_normal.noCopy = false;
        m_normal.size = length;
        m_normal.ptr = allocateOrThrow(length);
    } else {
        m_small.length = static_cast<uint8_t>(length);
    }
}

TesselBuffer::TesselBuffer(const void* source, size_t length, TesselBufferCopyFlag flag)
    : m_small{} {
    if (flag == TesselBufferNoCopy) {
        m_type = Type::Normal;
        m_normal.noCopy = true;
        m_normal.size = length;
        m_normal.ptr = const_cast<void*>(source);
        return;
    }
    if (length > SmallBufferSize) {
        m_type = Type::Normal;
        m_normal.noCopy = false;
        m_normal.size = length;
        m_normal.ptr = allocateOrThrow(length);
        std::memcpy(m_normal.ptr, source, length);
    } else {
        m_small.length = static_cast<uint8_t>(length);
        if (length > 0) {
            std::memcpy(m_small.bytes, source, length);
        }
    }
}

TesselBuffer::TesselBuffer(TesselBuffer&& other) noexcept : m_small{} { takeFrom(other); }

TesselBuffer::TesselBuffer(TesselBuffer&& other, size_t length) noexcept : m_small{} {
    takeFrom(other);
    if (isSmall()) {
        m_small.length = static_cast<uint8_t>(std::min<size_t>(m_small.length, length));
    } else {
        m_normal.size = std::min(m_normal.size, length);
    }
}

TesselBuffer& TesselBuffer::operator=(TesselBuffer&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    if (!isSmall() && !other.isSmall()) {
        std::swap(m_normal, other.m_normal);
        return *this;
    }
    release();
    takeFrom(other);
    return *this;
}

bool TesselBuffer::operator==(const TesselBuffer& other) const {
    return length() == other.length() &&
           (length() == 0 || std::memcmp(getPtr(), other.getPtr(), length()) == 0);
}

void* TesselBuffer::getPtr() const {
    return isSmall() ? const_cast<uint8_t*>(m_small.bytes) : m_normal.ptr;
}

void TesselBuffer::detach() noexcept {
    m_type = Type::Small;
    m_small = {};
}

void TesselBuffer::release() noexcept {
    if (!isSmall() && !m_normal.noCopy) {
        std::free(m_normal.ptr);
    }
    detach();
}

void TesselBuffer::takeFrom(TesselBuffer& other) noexcept {
    m_type = other.m_type;
    if (isSmall()) {
        m_small = other.m_small;
    } else {
        m_normal = other.m_normal;
    }
    other.detach();
}

}  // namespace tessel
