#include "QANSocketClient/frame_format.h"

namespace piplet {

std::string encodeFrameHeader(uint32_t payloadBytes) {
    return {static_cast<char>(payloadBytes >> 24), static_cast<char>(payloadBytes >> 16),
            static_cast<char>(payloadBytes >> 8), static_cast<char>(payloadBytes)};
}

std::string encodeFrame(std::string_view payload) {
    std::string frame = encodeFrameHeader(static_cast<uint32_t>(payload.size()));
    frame.append(payload);
    return frame;
}

uint32_t decodeFrameLength(const unsigned char header[kFrameHeaderBytes]) {
    return (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) |
           uint32_t{header[3]};
}

}  // namespace piplet
