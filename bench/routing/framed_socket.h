#pragma once
// Blocking framed I/O on Unix stream sockets for the routing benchmark: a 4-byte big-endian
// length, then the payload (the IPC's frame).

#include <string>

namespace routing_bench {

// A connected socket, or -1.
int connectUnix(const std::string& path);
// A listening socket bound at `path`, or -1.
int listenUnix(const std::string& path);
bool writeFrame(int fd, const std::string& payload);
// False when the peer closed or an error ended the read.
bool readFrame(int fd, std::string& payload);

}  // namespace routing_bench
