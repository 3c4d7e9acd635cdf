#pragma once
// The IPC frame: a 4-byte big-endian payload length N, then N bytes of UTF-8 JSON.
// Frames follow each other with no separator.
//
//   std::string bytes = piplet::encodeFrame(payload);           // header + payload
//   uint32_t n = piplet::decodeFrameLength(header);             // header: 4 bytes

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace piplet {

inline constexpr std::size_t kFrameHeaderBytes = 4;
// Largest payload the plain client reads (inclusive); larger ends the connection with -1002.
inline constexpr uint32_t kMaxPlainPayloadBytes = 8u * 1024 * 1024;
// Largest payload the session socket sends or reads (inclusive); 0 is refused too.
inline constexpr uint32_t kMaxSessionPayloadBytes = 1024u * 1024;

std::string encodeFrameHeader(uint32_t payloadBytes);
// The payload must fit 32 bits; callers check their own, smaller limits first.
std::string encodeFrame(std::string_view payload);
uint32_t decodeFrameLength(const unsigned char header[kFrameHeaderBytes]);

}  // namespace piplet
