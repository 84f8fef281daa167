#pragma once
// A buffer product made in memory, as a model's position or index stream is
// stored: the bytes, one view of elements of the given size over all of
// them, in the common static input-assembly pool. For the model product
// tests and the renderer pipeline's benchmarks alike.

#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>

#include <cstddef>
#include <cstdint>

namespace RpiTest
{
    //! A ready buffer asset of the bytes; empty when the creator refuses them.
    inline VQ::Data::Asset<VQ::RPI::BufferAsset> MakeInputAssemblyBuffer(
        const VQ::Data::AssetId& id, const void* data, std::size_t bytes, uint32_t elementSize)
    {
        VQ::RHI::BufferDescriptor descriptor;
        descriptor.m_byteCount = bytes;
        VQ::RHI::BufferViewDescriptor view;
        view.m_elementSize = elementSize;
        view.m_elementCount = static_cast<uint32_t>(bytes / elementSize);
        VQ::RPI::BufferAssetCreator creator;
        creator.Begin(id);
        creator.SetBuffer(data, bytes, descriptor);
        creator.SetBufferViewDescriptor(view);
        creator.SetUseCommonPool(VQ::RPI::CommonBufferPoolType::StaticInputAssembly);
        VQ::Data::Asset<VQ::RPI::BufferAsset> result;
        creator.End(result);
        return result;
    }
} // namespace RpiTest
