#pragma once
// The buffer part of the renderer pipeline's start-up. Between Init and
// Shutdown it holds the Buffer and BufferPool instance databases, is the
// registered BufferSystemInterface, and owns one hardware pool per common pool
// type, each made the first time it is asked for. It also makes buffers that
// have no asset on disk: a buffer asset built in memory, then the shared
// runtime buffer of it.
//
// No lock of its own: Init and Shutdown run on the thread that starts and
// stops the renderer, and the pool slots are filled on first use, so callers
// that may ask for a pool not made yet do so from one thread at a time.

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <array>
#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class BufferSystem final : public BufferSystemInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(BufferSystem, VQ::SystemAllocator);

        //! The number of common pool types that have a pool (Invalid has none).
        static constexpr size_t CommonPoolCount = 8;

        //! Reflects the buffer asset and the buffer asset view.
        static void Reflect(VQ::ReflectContext* context);

        using AssetHandlerList = VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>>;
        //! Registers the buffer asset handler with the asset manager, which must be ready, and appends it; the list owns it.
        static void GetAssetHandlers(AssetHandlerList& handlers);

        BufferSystem() = default;
        //! Shuts an initialised system down.
        ~BufferSystem() override;
        BufferSystem(const BufferSystem&) = delete;
        BufferSystem& operator=(const BufferSystem&) = delete;

        //! Creates the two databases and registers the interface; no pool is made here.
        void Init();
        //! Releases the pools, unregisters and destroys the databases; nothing without Init.
        void Shutdown();

        VQ::RHI::Ptr<VQ::RHI::BufferPool> GetCommonBufferPool(CommonBufferPoolType poolType) override;
        VQ::Data::Instance<Buffer> CreateBufferFromCommonPool(const CommonBufferDescriptor& descriptor) override;
        VQ::Data::Instance<Buffer> FindCommonBuffer(std::string_view uniqueBufferName) override;

    private:
        bool CreateCommonBufferPool(CommonBufferPoolType poolType);

        std::array<VQ::RHI::Ptr<VQ::RHI::BufferPool>, CommonPoolCount> m_commonPools;
        bool m_initialized = false;
    };
} // namespace VQ::RPI
