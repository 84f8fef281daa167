#pragma once
// Hashes names by their interned 32-bit hash, for maps keyed by names.

#include <VqCore/Name/Name.h>

#include <cstddef>

namespace VQ::RHI
{
    struct NameHasher
    {
        std::size_t operator()(const VQ::Name& name) const { return name.GetHash(); }
    };
} // namespace VQ::RHI
