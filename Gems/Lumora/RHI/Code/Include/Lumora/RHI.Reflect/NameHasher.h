#pragma once
// The hardware interface's name for the framework's hasher of name-keyed maps.

#include <VqCore/Name/NameHash.h>

namespace VQ::RHI
{
    using NameHasher = VQ::NameHash;
} // namespace VQ::RHI
