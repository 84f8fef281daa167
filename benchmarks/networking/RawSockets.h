#pragma once
// Plain blocking sockets on loopback, the floor our transports are measured
// against: UDP datagrams of at most 32 KiB (bulk sends wait for the far end's
// one-byte acknowledgement after every 32 datagrams, so that nothing is lost
// to a full socket buffer) and a TCP stream with TCP_NODELAY. The far end of
// each runs on its own thread.

#include "Link.h"

#include <memory>

namespace VqBenchmark
{
    std::unique_ptr<Link> CreateRawUdpLink();
    std::unique_ptr<Link> CreateRawTcpLink();
} // namespace VqBenchmark
