/*
 * Owns the common buffer pools and the instance databases of buffers and buffer pools, and makes
 * buffers out of the common pools. Init has to run first: it registers the system and creates the
 * databases, and until then the creating and finding calls return null or false. A pool is made
 * the first time its type is asked for and is then kept until Shutdown. A new buffer is first
 * described as an in-memory BufferAsset, which the database then turns into an instance, so it
 * takes the same path as a buffer loaded from an asset.
 */
#include <Lumora/RPI.Public/Buffer/BufferSystem.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Buffer/BufferPool.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetView.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Debug/Report.h>

#include <cstdio>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* SystemWindow = "BufferSystem";

        // What sets one common pool apart from another. The other descriptor fields are the same
        // for all of them and are filled in by CreateCommonBufferPool.
        struct CommonPoolRow
        {
            VQ::RHI::BufferBindFlags m_bindFlags;
            VQ::RHI::HeapMemoryLevel m_heapMemoryLevel;
            VQ::RHI::HostMemoryAccess m_hostMemoryAccess;
        };

        //! The descriptor of each common pool, indexed by its type.
        constexpr CommonPoolRow CommonPoolRows[BufferSystem::CommonPoolCount] = {
            { VQ::RHI::BufferBindFlags::Constant, VQ::RHI::HeapMemoryLevel::Device, VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::InputAssembly | VQ::RHI::BufferBindFlags::ShaderRead, VQ::RHI::HeapMemoryLevel::Device,
                VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::DynamicInputAssembly | VQ::RHI::BufferBindFlags::ShaderRead, VQ::RHI::HeapMemoryLevel::Host,
                VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::CopyWrite, VQ::RHI::HeapMemoryLevel::Host, VQ::RHI::HostMemoryAccess::Read },
            { VQ::RHI::BufferBindFlags::CopyRead, VQ::RHI::HeapMemoryLevel::Host, VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::ShaderReadWrite | VQ::RHI::BufferBindFlags::CopyRead, VQ::RHI::HeapMemoryLevel::Device,
                VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::ShaderRead, VQ::RHI::HeapMemoryLevel::Device, VQ::RHI::HostMemoryAccess::Write },
            { VQ::RHI::BufferBindFlags::ShaderReadWrite | VQ::RHI::BufferBindFlags::CopyRead | VQ::RHI::BufferBindFlags::CopyWrite |
                    VQ::RHI::BufferBindFlags::Indirect,
                VQ::RHI::HeapMemoryLevel::Device, VQ::RHI::HostMemoryAccess::Write },
        };

        // Creates the instance database for T and ties it to the type id of AssetT. The database
        // works with untyped AssetData, so the handler casts down to AssetT before it calls the
        // typed create function; an asset of another type gives a null instance instead of
        // reaching that function.
        template<class T, class AssetT>
        void CreateDatabase(VQ::Data::Instance<T> (*create)(AssetT&), void (*destroy)(T*))
        {
            VQ::Data::InstanceHandler<T> handler;
            handler.m_createFunction = [create](VQ::Data::AssetData* assetData) -> VQ::Data::Instance<T>
            {
                auto* asset = VQ::RttiCast<AssetT>(assetData);
                return asset ? create(*asset) : nullptr;
            };
            handler.m_deleteFunction = destroy;
            VQ::Data::InstanceDatabase<T>::Create(VQ::VqTypeInfo<AssetT>::Uuid(), handler, true);
        }
    } // namespace

    // Covers only the buffer asset and its view; the pool asset is not reflected here.
    void BufferSystem::Reflect(VQ::ReflectContext* context)
    {
        BufferAsset::Reflect(context);
        BufferAssetView::Reflect(context);
    }

    void BufferSystem::GetAssetHandlers(AssetHandlerList& handlers)
    {
        auto handler = std::make_unique<BufferAssetHandler>();
        // Registered before it is moved into the list, since the local pointer is empty after the
        // move.
        handler->Register();
        handlers.emplace_back(std::move(handler));
    }

    BufferSystem::~BufferSystem()
    {
        // A system destroyed while registered would leave the registry and its databases pointing at nothing.
        Shutdown();
        for (auto& pool : m_commonPools)
        {
            pool = nullptr;
        }
    }

    void BufferSystem::Init()
    {
        // A second Init on a running system does nothing, so the databases are created once for
        // each Init and Shutdown pair.
        if (m_initialized)
        {
            return;
        }
        // Registered first: a system refused because another one runs must not take the running one's databases
        // as its own, or its Shutdown would destroy them under it.
        const auto registered = VQ::Interface<BufferSystemInterface>::Register(this);
        // On refusal m_initialized stays false, which also turns the later Shutdown, and the one
        // in the destructor, into a no-op.
        if (!registered.IsSuccess())
        {
            VQ_Error(SystemWindow, false, "%s", registered.GetError().c_str());
            return;
        }
        // The databases delete instances through these functions, which matches the plain new in
        // BufferPool::CreateInternal.
        CreateDatabase<Buffer, BufferAsset>(&Buffer::CreateInternal, [](Buffer* buffer) { delete buffer; });
        CreateDatabase<BufferPool, ResourcePoolAsset>(&BufferPool::CreateInternal, [](BufferPool* pool) { delete pool; });
        m_initialized = true;
    }

    void BufferSystem::Shutdown()
    {
        // Makes Shutdown repeatable: an explicit call followed by the destructor tears things down
        // once.
        if (!m_initialized)
        {
            return;
        }
        for (auto& pool : m_commonPools)
        {
            pool = nullptr;
        }
        // Unregistered before the databases go, so that nobody can reach the system through the
        // interface while they are being destroyed.
        VQ::Interface<BufferSystemInterface>::Unregister(this);
        VQ::Data::InstanceDatabase<Buffer>::Destroy();
        VQ::Data::InstanceDatabase<BufferPool>::Destroy();
        m_initialized = false;
    }

    // Builds the pool of the given type from its row in CommonPoolRows and stores it in the slot
    // with the same index. A failure at any step leaves the slot unchanged, so a later request can
    // try again.
    bool BufferSystem::CreateCommonBufferPool(CommonBufferPoolType poolType)
    {
        if (!m_initialized)
        {
            return false;
        }
        // A negative enum value becomes a very large size_t, so the single upper bound check below
        // refuses it as well.
        const auto index = static_cast<size_t>(poolType);
        if (index >= CommonPoolCount)
        {
            VQ_Error(SystemWindow, false, "Unknown common buffer pool type: %d", static_cast<int>(poolType));
            return false;
        }
        VQ::RHI::Ptr<VQ::RHI::BufferPool> pool(new VQ::RHI::BufferPool());
        VQ::RHI::BufferPoolDescriptor descriptor;
        descriptor.m_budgetInBytes = 0;
        descriptor.m_deviceMask = VQ::RHI::MultiDevice::AllDevices;
        descriptor.m_largestPooledAllocationSizeInBytes = 0;
        descriptor.m_sharedQueueMask = VQ::RHI::HardwareQueueClassMask::All;
        descriptor.m_bindFlags = CommonPoolRows[index].m_bindFlags;
        descriptor.m_heapMemoryLevel = CommonPoolRows[index].m_heapMemoryLevel;
        descriptor.m_hostMemoryAccess = CommonPoolRows[index].m_hostMemoryAccess;

        char name[64];
        // The type number in the name tells the common pools apart; 64 characters hold the prefix
        // and any int.
        std::snprintf(name, sizeof(name), "RPI::CommonBufferPool_%i", static_cast<int>(poolType));
        pool->SetName(VQ::Name(name));
        if (pool->Init(descriptor) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(SystemWindow, false, "Failed to create buffer pool: %d", static_cast<int>(poolType));
            return false;
        }
        // Stored last, after Init has succeeded, so a filled slot always means an initialized
        // pool.
        m_commonPools[index] = pool;
        return true;
    }

    // Returns the stored pool, or creates it on first request. After Shutdown the slots are empty
    // and creation refuses, so the result is null.
    VQ::RHI::Ptr<VQ::RHI::BufferPool> BufferSystem::GetCommonBufferPool(CommonBufferPoolType poolType)
    {
        const auto index = static_cast<size_t>(poolType);
        // An out-of-range type also goes to CreateCommonBufferPool, which reports it and returns
        // false; the array is therefore never indexed with it.
        if (index >= CommonPoolCount || !m_commonPools[index])
        {
            if (!CreateCommonBufferPool(poolType))
            {
                return nullptr;
            }
        }
        return m_commonPools[index];
    }

    // Makes a buffer in the common pool of the requested type. The steps are: settle the id, get
    // the pool, check that the view can count the elements, describe buffer and view, build the
    // asset, and have the database create the instance. Each failing step returns null before an
    // instance exists.
    VQ::Data::Instance<Buffer> BufferSystem::CreateBufferFromCommonPool(const CommonBufferDescriptor& descriptor)
    {
        if (!m_initialized)
        {
            return nullptr;
        }
        auto& database = VQ::Data::InstanceDatabase<Buffer>::Instance();
        VQ::Uuid uuid;
        if (descriptor.m_isUniqueName)
        {
            // The id is derived from the name, so the same name gives the same id each time. That
            // is how a duplicate is noticed here and how FindCommonBuffer gets back to the buffer.
            uuid = VQ::Uuid::CreateName(std::string_view(descriptor.m_bufferName.c_str(), descriptor.m_bufferName.size()));
            // An empty name makes no identity: the database would refuse the null id without a word.
            if (uuid.IsNull())
            {
                VQ_Error(SystemWindow, false, "A buffer with a unique name needs a name");
                return nullptr;
            }
            if (database.Find(VQ::Data::InstanceId::CreateUuid(uuid)))
            {
                VQ_Error(SystemWindow, false, "Buffer with same name '%s' already exist", descriptor.m_bufferName.c_str());
                return nullptr;
            }
        }
        else
        {
            // With a random id, many buffers can carry the same name, but none of them can be
            // found by it.
            uuid = VQ::Uuid::CreateRandom();
        }

        VQ::RHI::Ptr<VQ::RHI::BufferPool> pool = GetCommonBufferPool(descriptor.m_poolType);
        if (!pool)
        {
            VQ_Error(SystemWindow, false, "Common buffer pool type %d doesn't exist", static_cast<int>(descriptor.m_poolType));
            return nullptr;
        }

        // The view stores its element count in 32 bits: a larger count would wrap to a view over a sliver of the buffer.
        if (descriptor.m_elementSize != 0 && descriptor.m_byteCount / descriptor.m_elementSize > std::numeric_limits<uint32_t>::max())
        {
            VQ_Error(SystemWindow, false, "Buffer '%s' of %llu bytes has more elements of %u bytes than a buffer view can count",
                descriptor.m_bufferName.c_str(), static_cast<unsigned long long>(descriptor.m_byteCount), descriptor.m_elementSize);
            return nullptr;
        }
        VQ::RHI::BufferDescriptor bufferDescriptor;
        bufferDescriptor.m_byteCount = descriptor.m_byteCount;
        bufferDescriptor.m_alignment = descriptor.m_elementSize;
        // Taken from the pool, so the buffer's bind flags agree with those of the pool it is
        // placed in.
        bufferDescriptor.m_bindFlags = pool->GetDescriptor().m_bindFlags;
        bufferDescriptor.m_sharedQueueMask = VQ::RHI::HardwareQueueClassMask::All;
        bufferDescriptor.m_ownerDeviceIndex = descriptor.m_ownerDeviceIndex;

        // A zero element size gives an empty view rather than a division by zero.
        const uint32_t elementCount =
            descriptor.m_elementSize != 0 ? static_cast<uint32_t>(descriptor.m_byteCount / descriptor.m_elementSize) : 0;
        // A known format gives a typed view, whose element layout comes from the format; otherwise
        // the view is structured and takes its stride from the element size.
        const VQ::RHI::BufferViewDescriptor viewDescriptor = descriptor.m_elementFormat != VQ::RHI::Format::Unknown
            ? VQ::RHI::BufferViewDescriptor::CreateTyped(0, elementCount, descriptor.m_elementFormat)
            : VQ::RHI::BufferViewDescriptor::CreateStructured(0, elementCount, descriptor.m_elementSize);

        BufferAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(uuid, 0));
        creator.SetBufferName(std::string_view(descriptor.m_bufferName.c_str(), descriptor.m_bufferName.size()));
        // Without initial data the size passed is 0, while bufferDescriptor still carries the full
        // byte count.
        creator.SetBuffer(descriptor.m_bufferData, descriptor.m_bufferData ? descriptor.m_byteCount : 0, bufferDescriptor);
        creator.SetUseCommonPool(descriptor.m_poolType);
        creator.SetBufferViewDescriptor(viewDescriptor);
        VQ::Data::Asset<BufferAsset> asset;
        if (!creator.End(asset))
        {
            return nullptr;
        }
        // Uses the same uuid as the duplicate check above. A different id here would put the
        // buffer where neither that check nor FindCommonBuffer looks.
        return database.FindOrCreate(VQ::Data::InstanceId::CreateUuid(uuid), VQ::Data::Asset<VQ::Data::AssetData>(asset.GetId(), asset.GetData(), asset.GetAutoLoadBehavior()));
    }

    // Finds a buffer that was created with m_isUniqueName set, by deriving its id from the name
    // again. It never creates one, and gives null when the name is not in the database.
    VQ::Data::Instance<Buffer> BufferSystem::FindCommonBuffer(std::string_view uniqueBufferName)
    {
        if (!m_initialized)
        {
            return nullptr;
        }
        return VQ::Data::InstanceDatabase<Buffer>::Instance().Find(VQ::Data::InstanceId::CreateUuid(VQ::Uuid::CreateName(uniqueBufferName)));
    }
} // namespace VQ::RPI
