/*
 * Builds a buffer asset step by step and hands it out once it is complete. Begin opens the asset,
 * the setters fill it, and End validates the whole, marks it ready and passes it to the caller.
 * The buffer and view setters report bad input without storing it; conditions that span several
 * setters, such as having some pool, are left to ValidateBuffer. Clone runs the same sequence with
 * the values of an existing asset.
 */
#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>

#include <cstring>

namespace VQ::RPI
{
    void BufferAssetCreator::Begin(const Data::AssetId& assetId) { BeginCommon(assetId); }

    void BufferAssetCreator::SetBuffer(const void* initialData, uint64_t initialSizeInBytes, const RHI::BufferDescriptor& descriptor)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (descriptor.m_byteCount == 0)
        {
            ReportError("Size of the buffer in the descriptor was 0");
            return;
        }
        if (descriptor.m_byteCount < initialSizeInBytes)
        {
            ReportError("initialSize is larger than the total size in the descriptor.");
            return;
        }
        // Pointer and size have to agree: both given or both empty. A mismatch in either direction
        // is an error, not a buffer without data.
        if (!initialData && initialSizeInBytes != 0)
        {
            ReportError("Initial buffer data was not provided but the initial size was non-zero.");
            return;
        }
        if (initialData && initialSizeInBytes == 0)
        {
            ReportError("Initial buffer data was not null but the initial size was zero.");
            return;
        }
        auto& bytes = m_asset->m_buffer;
        if (initialData)
        {
            // The stored bytes are sized by the descriptor, not by the initial data, and the rest
            // stays zero: 100 initial bytes under a count of 256 give 256 bytes with 156 zeros at
            // the end. CheckBufferAssetSizes accepts a non-empty buffer only at that full size.
            bytes.assign(static_cast<std::size_t>(descriptor.m_byteCount), 0);
            std::memcpy(bytes.data(), initialData, static_cast<std::size_t>(initialSizeInBytes));
        }
        else
        {
            // Bytes of an earlier SetBuffer were sized for that call's descriptor: kept under this one, the product
            // would be refused on load, or upload more bytes than its buffer holds.
            bytes.clear();
        }
        // Reached only when the checks above have passed, so a refused call leaves the earlier
        // bytes and descriptor in step.
        m_asset->m_bufferDescriptor = descriptor;
    }

    void BufferAssetCreator::SetBufferViewDescriptor(const RHI::BufferViewDescriptor& viewDescriptor)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (viewDescriptor.m_elementCount == 0)
        {
            ReportError("BufferAssetCreator::SetBufferViewDescriptor was given a view descriptor with an element count of 0.");
            return;
        }
        if (viewDescriptor.m_elementSize == 0)
        {
            ReportError("BufferAssetCreator::SetBufferViewDescriptor was given a view descriptor with an element size of 0.");
            return;
        }
        m_asset->m_bufferViewDescriptor = viewDescriptor;
    }

    void BufferAssetCreator::SetPoolAsset(const Data::Asset<ResourcePoolAsset>& poolAsset)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolAsset = poolAsset;
        }
    }

    void BufferAssetCreator::SetUseCommonPool(CommonBufferPoolType poolType)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolType = poolType;
        }
    }

    void BufferAssetCreator::SetBufferName(std::string_view name)
    {
        if (ValidateIsReady())
        {
            m_asset->m_name = name;
        }
    }

    bool BufferAssetCreator::ValidateBuffer()
    {
        const BufferAsset& asset = *m_asset.Get();
        // Either source of a pool is enough, and a pool asset counts once its id has a non-null
        // guid; whether it is loaded isn't asked.
        if (asset.m_poolAsset.GetId().m_guid.IsNull() && asset.m_poolType == CommonBufferPoolType::Invalid)
        {
            ReportError("BufferAssetCreator::ValidateBuffer Failed; need valid pool asset or select a valid common pool.");
            return false;
        }
        // The setters refuse zeros, but one that was never called leaves whatever the asset
        // started with, so the values are tested again.
        if (asset.m_bufferDescriptor.m_byteCount == 0)
        {
            ReportError("BufferAssetCreator::ValidateBuffer Failed; buffer descriptor has a byte count of 0.");
            return false;
        }
        if (asset.m_bufferViewDescriptor.m_elementCount == 0)
        {
            ReportError("BufferAssetCreator::ValidateBuffer Failed; buffer view descirptor has an element count of 0.");
            return false;
        }
        if (asset.m_bufferViewDescriptor.m_elementSize == 0)
        {
            ReportError("BufferAssetCreator::ValidateBuffer Failed; buffer view descriptor has an element size of 0.");
            return false;
        }
        return true;
    }

    bool BufferAssetCreator::End(Data::Asset<BufferAsset>& result)
    {
        if (!ValidateIsReady() || !ValidateBuffer())
        {
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }

    bool BufferAssetCreator::Clone(const Data::Asset<BufferAsset>& source, Data::Asset<BufferAsset>& result, Data::AssetId& lastCreatedAssetId)
    {
        // The caller's id is advanced before anything can fail, so a failed clone uses up a sub id
        // too: 4 becomes 5 either way.
        lastCreatedAssetId.m_subId += 1;
        BufferAssetCreator creator;
        creator.Begin(lastCreatedAssetId);
        const BufferAsset* data = source.Get();
        if (!data)
        {
            creator.ReportError("The buffer asset to clone is not loaded.");
            return creator.End(result);
        }
        creator.SetBufferName(source.GetHint());
        creator.SetUseCommonPool(data->GetCommonPoolType());
        creator.SetPoolAsset(data->GetPoolAsset());
        creator.SetBufferViewDescriptor(data->GetBufferViewDescriptor());
        const std::span<const uint8_t> bytes = data->GetBuffer();
        // An empty span may still carry a non-null pointer, which SetBuffer would refuse next to a
        // size of zero.
        creator.SetBuffer(bytes.empty() ? nullptr : bytes.data(), bytes.size(), data->GetBufferDescriptor());
        return creator.End(result);
    }
} // namespace VQ::RPI
