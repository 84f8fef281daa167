#pragma once
// The key of a shader resource group's bindless entries: the buffer input
// that receives the indirect buffer of indices, and the bindless slot.

#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace VQ::RHI
{
    using BindlessViewKey = std::pair<ShaderInputBufferIndex, uint32_t>;

    struct BindlessViewKeyHash
    {
        std::size_t operator()(const BindlessViewKey& key) const
        {
            const uint64_t combined = (uint64_t(key.first.GetIndex()) << 32) | key.second;
            return std::hash<uint64_t>()(combined);
        }
    };
} // namespace VQ::RHI
