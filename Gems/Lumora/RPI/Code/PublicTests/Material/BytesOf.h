#pragma once

// The bytes of a value as a shader parameter buffer holds them: the material
// tests compare what was written into a parameter with these.

#include <cstdint>
#include <cstring>
#include <vector>

namespace MaterialTestBytes
{
    template<class T>
    std::vector<uint8_t> BytesOf(const T& value)
    {
        std::vector<uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }
}
