#include "Servalo/SocketWriteErrors.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace servalo {
namespace {

// A Wine connection is taken for a zombie only on these; any other failure (no buffer space, a
// message too large, an I/O error) must not send its requests into recovery.
TEST(SocketWriteErrors, OnlyAGoneConnectionCountsAsBroken) {
    const struct {
        int error;
        bool broken;
    } cases[] = {
        {EPIPE, true},    {ECONNRESET, true}, {ENOTCONN, true},  {EBADF, true},
        {ENOBUFS, false}, {ENOMEM, false},    {EMSGSIZE, false}, {EINVAL, false},
        {EAGAIN, false},  {EINTR, false},     {EIO, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isBrokenConnectionError(c.error), c.broken) << std::strerror(c.error);
    }
}

}  // namespace
}  // namespace servalo
