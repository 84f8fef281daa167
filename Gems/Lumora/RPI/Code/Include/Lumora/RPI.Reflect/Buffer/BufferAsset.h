#pragma once
// The product of a GPU buffer: its name, initial bytes, buffer and view
// descriptors, and the pool it lives in (a resource pool asset or one of the
// common pools).

#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace VQ::RPI
{
    //! The named child of the system allocator that buffer assets come from; one instance in the process
    //! environment, shared by every module.
    VQ_CHILD_ALLOCATOR_WITH_NAME(BufferAssetAllocator, "Lumora::BufferAssetAllocator", ::VQ::SystemAllocator);

    //! The pools the buffer system keeps for everyone.
    enum class CommonBufferPoolType : uint8_t
    {
        Constant = 0,
        StaticInputAssembly = 1,
        DynamicInputAssembly = 2,
        ReadBack = 3,
        //! A runtime-only pool for copy sources on the host heap; stored assets never name it.
        Staging = 4,
        ReadWrite = 5,
        ReadOnly = 6,
        Indirect = 7,
        Invalid = 8
    };
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<CommonBufferPoolType>)
    {
        return VQ::Uuid::CreateString("{E3FD19DF-4395-46FD-8092-D27BC73A3688}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<CommonBufferPoolType>)
    {
        return VQ::TypeNameString("CommonBufferPoolType");
    }

    class BufferAsset final : public Data::AssetData
    {
        friend class BufferAssetCreator;
        friend class ModelLodAsset;

    public:
        VQ_RTTI(BufferAsset, "{F6C5EA8A-1DB3-456E-B970-B6E2AB262AED}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(BufferAsset, BufferAssetAllocator);

        static constexpr const char* DisplayName = "BufferAsset";
        static constexpr const char* Group = "Buffer";
        static constexpr const char* Extension = "vqbuffer";

        static void Reflect(VQ::ReflectContext* context);

        BufferAsset() = default;
        ~BufferAsset() override = default;

        const VQStd::string& GetName() const { return m_name; }
        std::span<const uint8_t> GetBuffer() const { return { m_buffer.data(), m_buffer.size() }; }
        const RHI::BufferDescriptor& GetBufferDescriptor() const { return m_bufferDescriptor; }
        const RHI::BufferViewDescriptor& GetBufferViewDescriptor() const { return m_bufferViewDescriptor; }
        const Data::Asset<ResourcePoolAsset>& GetPoolAsset() const { return m_poolAsset; }
        CommonBufferPoolType GetCommonPoolType() const { return m_poolType; }
        //! Counts the times the bytes were replaced after creation: readers that keep views into them (the model
        //! kd-tree) tell from it that what they indexed is gone.
        uint64_t GetDataRevision() const { return m_dataRevision; }

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

        bool HandleAutoReload() const override { return false; }

    private:
        VQStd::string m_name;
        VQStd::vector<uint8_t> m_buffer;
        RHI::BufferDescriptor m_bufferDescriptor;
        RHI::BufferViewDescriptor m_bufferViewDescriptor;
        Data::Asset<ResourcePoolAsset> m_poolAsset{ Data::AssetLoadBehavior::PreLoad };
        CommonBufferPoolType m_poolType = CommonBufferPoolType::Invalid;
        uint64_t m_dataRevision = 0;
    };
} // namespace VQ::RPI
