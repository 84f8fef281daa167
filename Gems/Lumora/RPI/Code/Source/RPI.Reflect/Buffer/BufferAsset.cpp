/*
 * Describes the stored form of a buffer asset and of a view onto one, and lets the view load and
 * drop the buffer it refers to. The view holds an asset reference next to its own view descriptor,
 * so it can exist and be stored while the buffer's data is absent. LoadBufferAsset then fetches
 * the data, and ReleaseBufferAsset gives the reference up.
 */
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetView.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void BufferAsset::Reflect(VQ::ReflectContext* context)
    {
        // Reflection may be run with other kinds of context; the cast gives null for those and
        // nothing is registered.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<CommonBufferPoolType>()
                ->Value("Constant", CommonBufferPoolType::Constant)
                ->Value("StaticInputAssembly", CommonBufferPoolType::StaticInputAssembly)
                ->Value("DynamicInputAssembly", CommonBufferPoolType::DynamicInputAssembly)
                ->Value("ReadBack", CommonBufferPoolType::ReadBack)
                ->Value("ReadWrite", CommonBufferPoolType::ReadWrite)
                ->Value("ReadOnly", CommonBufferPoolType::ReadOnly)
                ->Value("Indirect", CommonBufferPoolType::Indirect)
                ->Value("Invalid", CommonBufferPoolType::Invalid);
            serialize->Class<BufferAsset, Data::AssetData>()
                ->Version(3)
                ->Field("Name", &BufferAsset::m_name)
                ->Field("Buffer", &BufferAsset::m_buffer)
                ->Field("BufferDescriptor", &BufferAsset::m_bufferDescriptor)
                ->Field("BufferViewDescriptor", &BufferAsset::m_bufferViewDescriptor)
                ->Field("BufferPoolAsset", &BufferAsset::m_poolAsset)
                ->Field("CommonBufferPoolType", &BufferAsset::m_poolType);
        }
    }

    BufferAssetView::BufferAssetView(const Data::Asset<BufferAsset>& bufferAsset, const RHI::BufferViewDescriptor& bufferViewDescriptor)
        : m_bufferViewDescriptor(bufferViewDescriptor)
        , m_bufferAsset(bufferAsset)
    {
    }

    void BufferAssetView::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BufferAssetView>()
                ->Version(0)
                ->Field("BufferAsset", &BufferAssetView::m_bufferAsset)
                ->Field("BufferViewDescriptor", &BufferAssetView::m_bufferViewDescriptor);
        }
    }

    // On return the buffer may still be unusable: an invalid id, a manager that isn't ready and a
    // failed load all end in a plain return, so callers have to test the asset themselves.
    void BufferAssetView::LoadBufferAsset()
    {
        if (!m_bufferAsset.GetId().IsValid() || !Data::AssetManager::IsReady())
        {
            return;
        }
        if (!m_bufferAsset.GetData())
        {
            m_bufferAsset = Data::AssetManager::Instance().GetAsset<BufferAsset>(m_bufferAsset.GetId(), m_bufferAsset.GetAutoLoadBehavior());
        }
        if (m_bufferAsset.GetData())
        {
            // An asset that is already ready or has failed has nothing left to wait for.
            if (!m_bufferAsset.IsReady() && !m_bufferAsset.IsError())
            {
                Data::AssetInternal::BlockUntilLoadComplete(m_bufferAsset);
            }
        }
    }

    void BufferAssetView::ReleaseBufferAsset() { m_bufferAsset.Release(); }
} // namespace VQ::RPI
