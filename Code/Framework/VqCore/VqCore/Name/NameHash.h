#pragma once
// The hasher of hash maps keyed by names: the name's dictionary hash, which
// is unique per text within one dictionary, so equal names hash alike
// without reading the text; the maps still compare names by text.

#include <VqCore/Name/Name.h>

#include <cstddef>

namespace VQ
{
    struct NameHash
    {
        std::size_t operator()(const Name& name) const { return static_cast<std::size_t>(name.GetHash()); }
    };

    //! Orders names by that hash, for ordered maps and bus addresses keyed by names. Names of different
    //! dictionaries (or literals still waiting for one) may share a hash: their texts break the tie.
    struct NameHashLess
    {
        bool operator()(const Name& left, const Name& right) const
        {
            if (left.GetHash() != right.GetHash())
            {
                return left.GetHash() < right.GetHash();
            }
            return left.GetStringView() < right.GetStringView();
        }
    };
} // namespace VQ
