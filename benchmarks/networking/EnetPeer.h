#pragma once
// ENet's reliable packets between two hosts on loopback, both serviced by the
// calling thread as our interfaces are by the networking tick.

#include "Link.h"

#include <memory>

namespace VqBenchmark
{
    std::unique_ptr<Link> CreateEnetLink();
} // namespace VqBenchmark
