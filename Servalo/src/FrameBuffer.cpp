#include "Servalo/FrameBuffer.h"

#include "QANSocketClient/frame_format.h"

namespace servalo {

bool FrameBuffer::lengthAccepted(uint32_t length, bool registered) {
    if (registered) return length <= kMaxRegisteredPayloadBytes;
    return length != 0 && length <= kMaxUnregisteredPayloadBytes;
}

void FrameBuffer::append(const char* data, std::size_t size) {
    // Moving the unread tail to the front only when it is the smaller part keeps appends
    // amortised linear.
    if (offset_ == data_.size()) {
        data_.clear();
        offset_ = 0;
    } else if (offset_ > 0 && offset_ >= data_.size() / 2) {
        data_.erase(0, offset_);
        offset_ = 0;
    }
    data_.append(data, size);
}

FrameBuffer::Next FrameBuffer::next(bool registered) {
    if (buffered() < piplet::kFrameHeaderBytes) return {Status::Incomplete, {}};
    const auto* header = reinterpret_cast<const unsigned char*>(data_.data() + offset_);
    uint32_t length = piplet::decodeFrameLength(header);
    if (!lengthAccepted(length, registered)) return {Status::Refused, {}, length};
    if (buffered() - piplet::kFrameHeaderBytes < length) {
        return {Status::Incomplete, {}, length};
    }
    std::string_view body(data_.data() + offset_ + piplet::kFrameHeaderBytes, length);
    // The view stays valid until the next append, which is where consumed bytes are dropped.
    offset_ += piplet::kFrameHeaderBytes + length;
    return {Status::Frame, body, length};
}

}  // namespace servalo
