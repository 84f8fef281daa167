#pragma once
// The shared output buffer of the renderer's skinning feature, into which the
// skinning shader writes every skinned instance's deformed vertices, and the
// counted allocations of it that instances reserve. The manager belongs to the
// skinning feature, outside this library; it is one process-wide object found
// through VQ::Interface. An allocation lives as long as its last reference:
// its release gives the space back, and the manager then signals that space
// was freed unless the allocation was told not to.

#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstddef>
#include <cstdint>

namespace VQ::Render
{
    class SkinnedMeshOutputStreamAllocation : public VQStd::intrusive_base
    {
    public:
        explicit SkinnedMeshOutputStreamAllocation(uint64_t byteOffset)
            : m_byteOffset(byteOffset)
        {
        }

        //! Where the allocation starts in the output buffer; a multiple of the element size of the stream it holds.
        uint64_t GetByteOffset() const { return m_byteOffset; }
        void SetSuppressSignalOnDeallocate() { m_suppressSignalOnDeallocate = true; }
        bool GetSuppressSignalOnDeallocate() const { return m_suppressSignalOnDeallocate; }

    protected:
        ~SkinnedMeshOutputStreamAllocation() override = default;

    private:
        uint64_t m_byteOffset = 0;
        bool m_suppressSignalOnDeallocate = false;
    };

    class SkinnedMeshOutputStreamManagerInterface
    {
    public:
        VQ_RTTI(SkinnedMeshOutputStreamManagerInterface, "{3E8B5D27-1C4A-4F96-A0B3-7D2E9C6F1A58}")

        static SkinnedMeshOutputStreamManagerInterface* Get() { return VQ::Interface<SkinnedMeshOutputStreamManagerInterface>::Get(); }

        virtual ~SkinnedMeshOutputStreamManagerInterface() = default;

        virtual VQ::Data::Asset<VQ::RPI::BufferAsset> GetOutputBufferAsset() = 0;
        //! Null when the pool cannot hold the bytes.
        virtual VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation> AllocateOutputSpace(size_t byteCount) = 0;
    };
} // namespace VQ::Render
