#pragma once
// Cuts one connection's received bytes into frames (the frame of QANSocketClient/frame_format.h)
// under the service's limits.
//
//   buffer.append(bytes, n);
//   for (;;) {
//       auto next = buffer.next(connection.isRegistered());
//       if (next.status == FrameBuffer::Status::Incomplete) break;
//       if (next.status == FrameBuffer::Status::Refused) { shutDown(); break; }
//       handle(next.body);          // valid until the next call on the buffer
//   }
//
// The limit is asked per frame, because a registration inside a batch of frames changes it
// for the frames after it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace servalo {

// Before registration: 1 to 1 MiB, both inclusive.
inline constexpr uint32_t kMaxUnregisteredPayloadBytes = 1024u * 1024;
// After registration: up to 8 MiB inclusive, the clients' own limit; 0 is passed on.
inline constexpr uint32_t kMaxRegisteredPayloadBytes = 8u * 1024 * 1024;

class FrameBuffer {
  public:
    enum class Status { Frame, Incomplete, Refused };
    struct Next {
        Status status;
        std::string_view body;
        uint32_t announced = 0;  // the length prefix, when one was read
    };

    static bool lengthAccepted(uint32_t length, bool registered);

    void append(const char* data, std::size_t size);
    Next next(bool registered);
    std::size_t buffered() const { return data_.size() - offset_; }

  private:
    std::string data_;
    std::size_t offset_ = 0;  // start of the bytes not yet cut
};

}  // namespace servalo
