#pragma once
// The hasher of hash maps keyed by names: the name's dictionary hash, which
// is unique per text, so equal names hash alike without reading the text.

#include <VqCore/Name/Name.h>

#include <cstddef>

namespace VQ
{
    struct NameHash
    {
        std::size_t operator()(const Name& name) const { return static_cast<std::size_t>(name.GetHash()); }
    };

    //! Orders names by that hash (not by their text), for ordered maps and bus addresses keyed by names.
    struct NameHashLess
    {
        bool operator()(const Name& left, const Name& right) const { return left.GetHash() < right.GetHash(); }
    };
} // namespace VQ
