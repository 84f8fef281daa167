#pragma once
// A readable dump of a memory range: optional header, offset column,
// hexadecimal column and character column.

#include <VqCore/std/string/string.h>

namespace VQStd::MemoryToASCII
{
    enum Options : unsigned
    {
        Header = 1,
        Offset = 2,
        Binary = 4,
        ASCII = 8,
        Info = 16,
    };

    //! Shows at most maxShowSize of the dataSize bytes at address, rowWidth bytes a row
    //! (at least 3). Empty for a null address, no data or no options.
    string ToString(const void* address, std::size_t dataSize, std::size_t maxShowSize, std::size_t rowWidth, unsigned options);
} // namespace VQStd::MemoryToASCII
