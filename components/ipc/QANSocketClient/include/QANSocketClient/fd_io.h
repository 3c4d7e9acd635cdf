#pragma once
// Whole-buffer reads and writes on a socket descriptor, so a frame is never left half written
// by a short write nor taken as broken by a short read.
//
//   if (!piplet::writeAll(fd, piplet::encodeFrame(payload), 3000)) closeAndReconnect();

#include <cstddef>
#include <string_view>

namespace piplet {

// Writes every byte, without SIGPIPE. On a would-block it waits for writability, at most
// `timeoutMs` in all (negative: no limit); false on failure or time-out (errno tells which,
// ETIMEDOUT for the latter).
bool writeAll(int fd, std::string_view bytes, int timeoutMs);
// Reads exactly `size` bytes from a blocking descriptor; false on end of stream (errno 0) or
// failure.
bool readAll(int fd, void* buffer, std::size_t size);

}  // namespace piplet
