/*
 * Runs the image side of the renderer: it sets up the instance databases for images and pools,
 * makes the system pools and small default images, and updates the streaming pools. Init creates
 * the databases first, then the default resources made through them, and publishes the system
 * last; Shutdown goes the other way. Two console variables steer the system streaming pool, and
 * fall back to the settings registry while there is no pool. The list of active streaming pools is
 * shared between the database callbacks and Update, under one mutex.
 */
#include <Lumora/RPI.Public/Image/ImageSystem.h>

#include "ImageSystemStartValues.h"

#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetHandler.h>
#include <Lumora/RPI.Reflect/Image/StreamingImagePoolAsset.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <cinttypes>
#include <cstdio>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* SystemStreamingPoolName = "ImageSystem::SystemStreamingImagePool";
        constexpr const char* SystemAttachmentPoolName = "ImageSystem::AttachmentImagePool";

        // Indexed by SystemImage in CreateMissingSystemImages, so the order must follow that enum
        // and there must be a colour for each value below Count.
        const VQ::Color SystemImageColors[] = {
            VQ::Color(1.0f, 1.0f, 1.0f, 1.0f),
            VQ::Color(0.0f, 0.0f, 0.0f, 1.0f),
            VQ::Color(0.5f, 0.5f, 0.5f, 1.0f),
            VQ::Color(1.0f, 0.0f, 1.0f, 1.0f),
        };

        //! Each channel times 255 cut toward zero, red in the lowest byte: grey 0.5 is 127.
        uint32_t PackPixel(const VQ::Color& color)
        {
            const auto channel = [](float value) { return static_cast<uint32_t>(static_cast<int>(value * 255.0f)) & 0xFFu; };
            return channel(color.GetR()) | (channel(color.GetG()) << 8) | (channel(color.GetB()) << 16) | (channel(color.GetA()) << 24);
        }

        // Picks how a system attachment image may be bound from its format alone. Formats with
        // stencil get the combined depth-stencil flag, pure depth formats the depth flag, and both
        // can only be read in shaders. Whatever is not listed counts as colour and can also be
        // written by shaders, so a new depth format needs a case here.
        RHI::ImageBindFlags SystemAttachmentBindFlags(RHI::Format format)
        {
            switch (format)
            {
            case RHI::Format::D32_FLOAT_S8X24_UINT:
            case RHI::Format::D24_UNORM_S8_UINT:
            case RHI::Format::D16_UNORM_S8_UINT:
                return RHI::ImageBindFlags::DepthStencil | RHI::ImageBindFlags::ShaderRead;
            case RHI::Format::D32_FLOAT:
            case RHI::Format::D16_UNORM:
                return RHI::ImageBindFlags::Depth | RHI::ImageBindFlags::ShaderRead;
            default:
                return RHI::ImageBindFlags::Color | RHI::ImageBindFlags::ShaderReadWrite;
            }
        }

        constexpr const char* PoolSizeKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolSize";
        constexpr const char* MipBiasKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolMipBias";

        // The settings key holds the system pool's budget in bytes, as the image system's descriptor does (the pool
        // takes it so); the console variable counts megabytes. A part of a megabyte counts as a whole one, so that a
        // small budget does not read as 0, which is no budget at all.
        uint64_t MegabytesOf(uint64_t bytes)
        {
            // Rounds up by adding one when any of the low 20 bits is set: 1572864 bytes give 1 and
            // a remainder of 524288, hence 2. Zero bytes stay 0, and a single byte gives 1.
            return (bytes >> 20) + ((bytes & ((uint64_t(1) << 20) - 1)) != 0 ? 1 : 0);
        }

        //! False when the megabytes' bytes do not fit 64 bits.
        bool BytesOf(uint64_t megabytes, uint64_t& bytes)
        {
            // The largest value that passes is 17592186044415; one more would shift its only set
            // bit out and leave 0. On refusal the output is not written.
            if (megabytes > (std::numeric_limits<uint64_t>::max() >> 20))
            {
                return false;
            }
            bytes = megabytes << 20;
            return true;
        }

        //! What a settings value holds, for a warning: numbers as written, a text quoted and cut short.
        std::string SettingText(const VQ::SettingsRegistryInterface& settings, const char* key)
        {
            using Type = VQ::SettingsRegistryInterface::Type;
            const VQ::SettingsRegistryInterface::SettingsType type = settings.GetType(key);
            // Room for the longest 64-bit integer, 20 characters, and the shortest exact form of a
            // double, at most 24. std::to_chars writes no terminating zero, so the strings below
            // are built up to the returned end pointer.
            char number[32] = {};
            switch (type.m_type)
            {
            case Type::Integer:
                // Signed and unsigned are read apart, because a value above the signed maximum
                // would not survive a read into s64.
                if (type.m_signedness == VQ::SettingsRegistryInterface::Signedness::Signed)
                {
                    VQ::s64 value = 0;
                    settings.Get(value, key);
                    return std::string(number, std::to_chars(number, number + sizeof number, value).ptr);
                }
                else
                {
                    VQ::u64 value = 0;
                    settings.Get(value, key);
                    return std::string(number, std::to_chars(number, number + sizeof number, value).ptr);
                }
            case Type::FloatingPoint:
            {
                double value = 0.0;
                settings.Get(value, key);
                return std::string(number, std::to_chars(number, number + sizeof number, value).ptr);
            }
            case Type::Boolean:
            {
                bool value = false;
                settings.Get(value, key);
                return value ? "true" : "false";
            }
            case Type::String:
            {
                VQStd::string value;
                settings.Get(value, key);
                constexpr size_t shown = 64;
                if (value.size() <= shown)
                {
                    return "\"" + std::string(value.data(), value.size()) + "\"";
                }
                size_t end = shown;
                // Reading value[end] is in range because the text is longer than 64 bytes here. If
                // a two-byte character fills bytes 63 and 64, byte 64 is a continuation byte, so
                // end drops to 63 and the whole character is left out.
                while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0u) == 0x80u)
                {
                    --end; // not inside a UTF-8 sequence
                }
                return "\"" + std::string(value.data(), end) + "...\"";
            }
            case Type::Null:
                return "null";
            case Type::Array:
                return "an array";
            case Type::Object:
                return "an object";
            case Type::NoType:
                break;
            }
            return "nothing";
        }

        // The message promises a start from 0 but does not set it; the callers return 0 right
        // after.
        void WarnOfBadStart(const VQ::SettingsRegistryInterface& settings, const char* key, const char* wanted, const char* variable)
        {
            VQ_Warning("ImageSystem", false, "The setting %s holds %s, which is not %s; %s starts from 0.", key,
                SettingText(settings, key).c_str(), wanted, variable);
        }
    } // namespace

    namespace ImageSystemStart
    {
        uint64_t PoolBudgetMb(const VQ::SettingsRegistryInterface* settings)
        {
            // A missing key is an ordinary case and gives 0 quietly; only a key that exists but
            // cannot be read as a size reaches the warning below.
            if (!settings || settings->GetType(PoolSizeKey).m_type == VQ::SettingsRegistryInterface::Type::NoType)
            {
                return 0;
            }
            VQ::u64 bytes = 0;
            if (!settings->Get(bytes, PoolSizeKey))
            {
                WarnOfBadStart(*settings, PoolSizeKey, "a size in bytes", "r_streamingImagePoolBudgetMb");
                return 0;
            }
            return MegabytesOf(bytes);
        }

        int16_t MipBias(const VQ::SettingsRegistryInterface* settings)
        {
            if (!settings || settings->GetType(MipBiasKey).m_type == VQ::SettingsRegistryInterface::Type::NoType)
            {
                return 0;
            }
            // Read at 64 bits so that the range check sees the number as written. With 40000 the
            // comparison against 32767 fails it and the variable starts from 0; read straight into
            // 16 bits there would be nothing left to check.
            VQ::s64 value = 0;
            if (!settings->Get(value, MipBiasKey) || value < std::numeric_limits<int16_t>::min() ||
                value > std::numeric_limits<int16_t>::max())
            {
                WarnOfBadStart(*settings, MipBiasKey, "a mip bias from -32768 to 32767", "r_streamingImageMipBias");
                return 0;
            }
            return static_cast<int16_t>(value);
        }
    } // namespace ImageSystemStart

    namespace
    {
        // Gives a borrowed pointer, null while no image system is registered and also when the
        // registered one has no streaming pool. The console callbacks below take null as the sign
        // to write to the settings instead.
        StreamingImagePool* SystemStreamingPool()
        {
            ImageSystemInterface* imageSystem = ImageSystemInterface::Get();
            return imageSystem ? imageSystem->GetSystemStreamingPool().get() : nullptr;
        }

        // Before the image system exists the values wait in the settings, where it and the variables start from.
        void OnPoolBudgetChanged(const uint64_t& budgetInMb)
        {
            // A budget whose bytes do not fit 64 bits is refused like one the pool turns down; shifted, it would wrap
            // to a small budget or to 0, which the pool takes as no budget at all.
            uint64_t budgetInBytes = 0;
            const bool fits = BytesOf(budgetInMb, budgetInBytes);
            StreamingImagePool* pool = SystemStreamingPool();
            // The order of the tests matters: a budget that does not fit never reaches the pool.
            // With a pool, SetMemoryBudget decides whether the change is accepted; without one, a
            // fitting budget goes on to the settings branch.
            if (!fits || (pool && !pool->SetMemoryBudget(budgetInBytes)))
            {
                VQ_Warning("StreamingImagePool", false, "Can't update StreamingImagePool's memory budget to %" PRIu64 "M", budgetInMb);
            }
            else if (auto* settings = pool ? nullptr : VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                // Stored in bytes, the unit PoolBudgetMb reads back: a variable set to 2 is kept
                // as 2097152.
                settings->Set(PoolSizeKey, static_cast<VQ::u64>(budgetInBytes));
            }
        }

        // A live pool takes the bias directly and the settings are left alone. Otherwise the value
        // is stored as a 64-bit integer, the type MipBias reads.
        void OnMipBiasChanged(const int16_t& mipBias)
        {
            if (StreamingImagePool* pool = SystemStreamingPool())
            {
                pool->SetMipBias(mipBias);
            }
            else if (auto* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                settings->Set(MipBiasKey, static_cast<VQ::s64>(mipBias));
            }
        }

        // The start value comes from a function that accepts a null registry, so the variable gets
        // 0 if no settings exist when it is evaluated.
        VQ_CVAR(uint64_t, r_streamingImagePoolBudgetMb, ImageSystemStart::PoolBudgetMb(VQ::Interface<VQ::SettingsRegistryInterface>::Get()),
            &OnPoolBudgetChanged, static_cast<VQ::ConsoleFunctorFlags>(1), "Change gpu memory budget for the RPI system streaming image pool");
        VQ_CVAR(int16_t, r_streamingImageMipBias, ImageSystemStart::MipBias(VQ::Interface<VQ::SettingsRegistryInterface>::Get()),
            &OnMipBiasChanged, static_cast<VQ::ConsoleFunctorFlags>(1), "Set a mipmap bias for all streamable images created from the system streaming image pool");

        // Asks device 0 only. A missing RHI system or device counts as no support, so the
        // attachment pool is then made without the shading rate flag.
        bool FirstDeviceHasShadingRateImages()
        {
            const RHI::RHISystemInterface* rhi = RHI::RHISystemInterface::Get();
            const RHI::Device* device = rhi ? rhi->GetDevice(0) : nullptr;
            return device && device->GetFeatures().m_shadingRateImages;
        }

        // The readiness test lets Shutdown go through its databases without requiring that each
        // one still exists.
        template<class T>
        void DestroyDatabase()
        {
            if (Data::InstanceDatabase<T>::IsReady())
            {
                Data::InstanceDatabase<T>::Destroy();
            }
        }
    } // namespace

    void ImageSystem::Reflect(VQ::ReflectContext* context)
    {
        ImageAsset::Reflect(context);
        ImageMipChainAsset::Reflect(context);
        ImageSystemDescriptor::Reflect(context);
        StreamingImageAsset::Reflect(context);
        StreamingImagePoolAsset::Reflect(context);
        StreamingImageControllerAsset::Reflect(context);
        AttachmentImageAsset::Reflect(context);
    }

    // Each handler is registered first and then handed over to the caller's vector, whose
    // unique_ptr entries own it from there on. The caller must keep the vector for as long as the
    // handlers are needed.
    void ImageSystem::GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers)
    {
        const auto add = [&assetHandlers](auto* handler)
        {
            handler->Register();
            assetHandlers.emplace_back(handler);
        };
        add(new AssetHandler<ImageAsset>());
        add(new AssetHandler<AttachmentImageAsset>());
        add(new ImageMipChainAssetHandler());
        add(new StreamingImageAssetHandler());
        add(new AssetHandler<StreamingImagePoolAsset>());
    }

    // Does nothing for a system that was never initialized, so destroying one that Init refused
    // leaves the running system's databases alone.
    ImageSystem::~ImageSystem()
    {
        Shutdown();
    }

    // Can be called again on a running system, where it only fills in default resources that are
    // missing. On a system that is not running it sets up everything, unless another image system
    // is registered. The order is fixed: the pools need the databases, and the images need the
    // pools.
    void ImageSystem::Init(const ImageSystemDescriptor& descriptor)
    {
        if (m_initialized)
        {
            // A start whose device refused a system pool is started all the same: without this the system would
            // stay without that pool, and without the images made in it, until it is stopped.
            CreateDefaultResources(descriptor);
            return;
        }
        // A system refused because another one runs must not take the running one's databases and pools as its
        // own, or its Shutdown would destroy them under it.
        if (ImageSystemInterface::Get() != nullptr)
        {
            VQ_Error("ImageSystem", false, "Another image system is already running; this one stays uninitialized");
            return;
        }
        Data::InstanceHandler<AttachmentImage> attachmentImages;
        // The create functions downcast without a check. That holds because each database is
        // created with the type id of the very asset class its function casts to.
        attachmentImages.m_createFunction = [](Data::AssetData* asset)
        { return AttachmentImage::CreateInternal(*static_cast<AttachmentImageAsset*>(asset)); };
        Data::InstanceDatabase<AttachmentImage>::Create(VQ::VqTypeInfo<AttachmentImageAsset>::Uuid(), attachmentImages);

        Data::InstanceHandler<AttachmentImagePool> attachmentPools;
        attachmentPools.m_createFunction = [](Data::AssetData* asset)
        { return AttachmentImagePool::CreateInternal(*static_cast<ResourcePoolAsset*>(asset)); };
        Data::InstanceDatabase<AttachmentImagePool>::Create(VQ::VqTypeInfo<ResourcePoolAsset>::Uuid(), attachmentPools);

        Data::InstanceHandler<StreamingImage> streamingImages;
        streamingImages.m_createFunction = [](Data::AssetData* asset)
        { return StreamingImage::CreateInternal(*static_cast<StreamingImageAsset*>(asset)); };
        Data::InstanceDatabase<StreamingImage>::Create(VQ::VqTypeInfo<StreamingImageAsset>::Uuid(), streamingImages);

        Data::InstanceHandler<StreamingImagePool> streamingPools;
        streamingPools.m_createFunction = [this](Data::AssetData* asset)
        {
            Data::Instance<StreamingImagePool> pool = StreamingImagePool::CreateInternal(*static_cast<StreamingImagePoolAsset*>(asset));
            // A pool that could not be created is not listed, so outside an update the list holds
            // no null entries.
            if (pool)
            {
                std::lock_guard<std::mutex> lock(m_activeStreamingPoolMutex);
                // The list borrows the pointer and does not keep the pool alive; the delete
                // function below must take the entry out before the pool is freed.
                m_activeStreamingPools.push_back(pool.get());
            }
            return pool;
        };
        streamingPools.m_deleteFunction = [this](StreamingImagePool* pool)
        {
            // Only the thread that is inside Update matches. Any other thread takes the path below
            // and waits on the mutex until the walk is over, so it cannot free a pool that is
            // being updated.
            if (m_updatingThread.load() == std::this_thread::get_id())
            {
                // Its last image went during its own update, which holds the lock below and is still inside the
                // pool: the walk leaves its entry empty and deletes it once it is over.
                const auto it = std::find(m_activeStreamingPools.begin(), m_activeStreamingPools.end(), pool);
                VQ_Assert(it != m_activeStreamingPools.end(), "Pool must exist in the container.");
                if (it != m_activeStreamingPools.end())
                {
                    *it = nullptr;
                }
                // Needs no lock of its own, as this thread already holds the mutex through Update.
                m_poolsGoneDuringUpdate.push_back(pool);
                return;
            }
            {
                // The inner scope releases the mutex before the delete, so the pool's destructor
                // runs without it.
                std::lock_guard<std::mutex> lock(m_activeStreamingPoolMutex);
                const auto it = std::find(m_activeStreamingPools.begin(), m_activeStreamingPools.end(), pool);
                VQ_Assert(it != m_activeStreamingPools.end(), "Pool must exist in the container.");
                if (it != m_activeStreamingPools.end())
                {
                    m_activeStreamingPools.erase(it);
                }
            }
            delete pool;
        };
        Data::InstanceDatabase<StreamingImagePool>::Create(VQ::VqTypeInfo<StreamingImagePoolAsset>::Uuid(), streamingPools);

        CreateDefaultResources(descriptor);
        // Published only once the default resources have been tried, so nobody finds the system
        // through the interface while it is half built. Until then the console callbacks see no
        // pool and write to the settings.
        VQ::Interface<ImageSystemInterface>::Register(this);
        m_initialized = true;
    }

    // Serves both the first Init and later ones. The streaming pool decides the path: if it
    // exists, only the attachment pool and images that are absent are made; if not, the console
    // variables are brought in line with the descriptor and the streaming pool is built from it.
    void ImageSystem::CreateDefaultResources(const ImageSystemDescriptor& descriptor)
    {
        // Only what is missing is made: the pools and images of an earlier start are kept by those who took them.
        if (m_systemStreamingPool)
        {
            if (!m_systemAttachmentPool)
            {
                CreateSystemAttachmentPool(descriptor);
            }
            CreateMissingSystemImages();
            return;
        }
        if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
        {
            // Both commands fit with room to spare: the longer variable name takes 28 characters
            // and its number at most 14 digits.
            char command[96];
            const auto run = [console, &command]()
            {
                console->PerformCommand(command, static_cast<VQ::ConsoleSilentMode>(1), VQ::ConsoleInvokedFrom::Default,
                    VQ::ConsoleFunctorFlags::Null, VQ::ConsoleFunctorFlags::IsReadOnly);
            };
            // Runs while there is no streaming pool, so the rounded figure can reach the settings
            // but not a pool. A descriptor of 1572864 bytes makes the variable show 2, while the
            // pool built below gets the exact byte count.
            std::snprintf(command, sizeof command, "r_streamingImagePoolBudgetMb %" PRIu64, MegabytesOf(descriptor.m_systemStreamingImagePoolSize));
            run();
            std::snprintf(command, sizeof command, "r_streamingImageMipBias %d", static_cast<int>(descriptor.m_systemStreamingImagePoolMipBias));
            run();
        }
        {
            auto poolDescriptor = std::make_unique<RHI::StreamingImagePoolDescriptor>();
            poolDescriptor->m_budgetInBytes = descriptor.m_systemStreamingImagePoolSize;
            StreamingImagePoolAssetCreator creator;
            // The id is derived from the fixed pool name, so it is the same at each start. The
            // asset is built in memory here rather than loaded.
            creator.Begin(Data::AssetId(VQ::Uuid::CreateName(SystemStreamingPoolName), 0));
            creator.SetPoolDescriptor(std::move(poolDescriptor));
            creator.SetPoolName(SystemStreamingPoolName);
            Data::Asset<StreamingImagePoolAsset> poolAsset;
            const bool built = creator.End(poolAsset);
            VQ_Assert(built, "Failed to build streaming image pool");
            // A failed build leaves the pool null and the system goes on without it; a later Init
            // comes back to this path and tries again.
            m_systemStreamingPool = built ? StreamingImagePool::FindOrCreate(poolAsset) : nullptr;
            if (m_systemStreamingPool)
            {
                // The pool descriptor above is given only the budget, so the bias has to be set on
                // the finished pool.
                m_systemStreamingPool->SetMipBias(descriptor.m_systemStreamingImagePoolMipBias);
            }
        }
        // May already exist if an earlier start got this pool but not the streaming one.
        if (!m_systemAttachmentPool)
        {
            CreateSystemAttachmentPool(descriptor);
        }

        m_systemImages.clear();
        CreateMissingSystemImages();
    }

    void ImageSystem::CreateMissingSystemImages()
    {
        // Grows the list with null entries and keeps those already there. It happens before the
        // pool test, so that without a pool GetSystemImage still finds a valid index and answers
        // with a null image.
        m_systemImages.resize(static_cast<std::size_t>(SystemImage::Count));
        if (!m_systemStreamingPool)
        {
            return;
        }
        for (std::size_t index = 0; index < m_systemImages.size(); ++index)
        {
            // One the device refused is made again at the next Init; one that exists is kept by those who took it.
            if (m_systemImages[index])
            {
                continue;
            }
            // The fourth colour, for example, packs to 0xFFFF00FF: red and blue are 255, green is
            // 0, alpha is 255. The grey one becomes 0xFF7F7F7F.
            const uint32_t pixel = PackPixel(SystemImageColors[index]);
            // The source is one pixel of four bytes, matching the 1x1 size and the format. Each
            // image gets a fresh random id, so a retry does not reuse the id of a failed attempt.
            const Data::Instance<StreamingImage> image = StreamingImage::CreateFromCpuData(*m_systemStreamingPool, RHI::ImageDimension::Image2D,
                RHI::Size(1, 1, 1), RHI::Format::R8G8B8A8_UNORM_SRGB, &pixel, sizeof(pixel), VQ::Uuid::CreateRandom());
            m_systemImages[index] = Data::Instance<Image>(image.get());
        }
    }

    // Builds one pool for colour and depth targets alike, which is why its bind flags combine both
    // with shader and copy access. The member stays null if the asset or the pool cannot be made,
    // and the next Init tries again.
    void ImageSystem::CreateSystemAttachmentPool(const ImageSystemDescriptor& descriptor)
    {
        auto poolDescriptor = std::make_unique<RHI::ImagePoolDescriptor>();
        poolDescriptor->m_budgetInBytes = descriptor.m_systemAttachmentImagePoolSize;
        poolDescriptor->m_bindFlags = RHI::ImageBindFlags::ShaderReadWrite | RHI::ImageBindFlags::Color | RHI::ImageBindFlags::DepthStencil |
            RHI::ImageBindFlags::CopyRead | RHI::ImageBindFlags::CopyWrite;
        // The flag is added only where the device reports the feature, so other devices are not
        // asked for a usage they lack.
        if (FirstDeviceHasShadingRateImages())
        {
            poolDescriptor->m_bindFlags |= RHI::ImageBindFlags::ShadingRate;
        }
        ResourcePoolAssetCreator creator;
        creator.Begin(Data::AssetId(VQ::Uuid::CreateName(SystemAttachmentPoolName), 0));
        creator.SetPoolDescriptor(std::move(poolDescriptor));
        creator.SetPoolName(SystemAttachmentPoolName);
        Data::Asset<ResourcePoolAsset> poolAsset;
        const bool built = creator.End(poolAsset);
        VQ_Assert(built, "Failed to build attachment image pool");
        m_systemAttachmentPool = built ? AttachmentImagePool::FindOrCreate(poolAsset) : nullptr;
    }

    // Releases everything in the reverse sense of Init and clears the flag, after which Init can
    // start the system anew. A second call returns at once.
    void ImageSystem::Shutdown()
    {
        if (!m_initialized)
        {
            return;
        }
        // Withdrawn first, so that a console change made from here on goes to the settings and not
        // to a pool that is about to be released.
        VQ::Interface<ImageSystemInterface>::Unregister(this);
        m_systemImages.clear();
        {
            // Exclusive, because GetSystemAttachmentImage reads the same map under the shared side
            // of this lock.
            std::unique_lock<std::shared_mutex> lock(m_systemAttachmentImagesLock);
            m_systemAttachmentImages.clear();
        }
        m_systemStreamingPool = nullptr;
        m_systemAttachmentPool = nullptr;
        // An image that goes after this finds no system to withdraw its name from: left here, a later run would
        // answer the name with the freed image and refuse it to the image that takes it next.
        m_registeredAttachmentImages.clear();
        // By now the system has dropped its own references to images and pools, so it holds no
        // instance of a database that is being destroyed.
        DestroyDatabase<AttachmentImage>();
        DestroyDatabase<AttachmentImagePool>();
        DestroyDatabase<StreamingImage>();
        DestroyDatabase<StreamingImagePool>();
        {
            std::lock_guard<std::mutex> lock(m_activeStreamingPoolMutex);
            m_activeStreamingPools.clear();
        }
        m_initialized = false;
    }

    // Returns a reference into the list, so it must not be kept across Shutdown, which empties the
    // list. After that each index is out of range, and the shared null instance is returned if the
    // assert lets the call continue.
    const Data::Instance<Image>& ImageSystem::GetSystemImage(SystemImage systemImage) const
    {
        const auto index = static_cast<std::size_t>(systemImage);
        VQ_Assert(index < m_systemImages.size(), "VQStd::fixed_vector<>::at - position is out of range");
        static const Data::Instance<Image> none;
        return index < m_systemImages.size() ? m_systemImages[index] : none;
    }

    // Makes a 1x1 image for a format on first request and serves it from the map afterwards.
    // Lookups of known formats share the lock and do not block each other; only a format not yet
    // in the map needs the exclusive lock.
    const Data::Instance<AttachmentImage>& ImageSystem::GetSystemAttachmentImage(RHI::Format format)
    {
        // Entries are never removed before Shutdown, so a found reference stays valid after the lock.
        const auto cached = [this, format]() -> const Data::Instance<AttachmentImage>*
        {
            const auto found = m_systemAttachmentImages.find(format);
            return found != m_systemAttachmentImages.end() ? &found->second : nullptr;
        };
        {
            std::shared_lock<std::shared_mutex> lock(m_systemAttachmentImagesLock);
            if (const auto* image = cached())
            {
                return *image;
            }
        }
        std::unique_lock<std::shared_mutex> lock(m_systemAttachmentImagesLock);
        // Looked up a second time because another thread may have added the format between the
        // release of the shared lock and this one; without it the image would be created twice.
        if (const auto* image = cached())
        {
            return *image;
        }
        if (!m_systemAttachmentPool)
        {
            // Nothing was tried: remembered as null, the format would stay without its image after the next Init
            // has made the pool.
            static const Data::Instance<AttachmentImage> none;
            return none;
        }
        CreateAttachmentImageRequest request;
        request.m_imageName = VQ::Name("SystemAttachmentImage");
        request.m_imagePool = m_systemAttachmentPool.get();
        request.m_imageDescriptor = RHI::ImageDescriptor::Create2D(SystemAttachmentBindFlags(format), 1, 1, format);
        // Created with the exclusive lock held, so threads asking for the same new format wait and
        // then find this entry.
        const Data::Instance<AttachmentImage> image = AttachmentImage::Create(request);
        // A failed creation is remembered as null, so it is not tried again.
        return m_systemAttachmentImages.emplace(format, image).first->second;
    }

    // Makes an image findable by its attachment id. The first image under a name wins and a later
    // one gets false. The map stores a plain pointer and keeps nothing alive, so an image must be
    // unregistered before it is destroyed.
    bool ImageSystem::RegisterAttachmentImage(AttachmentImage* attachmentImage)
    {
        if (!attachmentImage)
        {
            return false;
        }
        const std::string name(attachmentImage->GetAttachmentId().GetStringView());
        if (m_registeredAttachmentImages.contains(name))
        {
            VQ_Assert(false, "AttachmangeImage with name '%s' was already registered", name.c_str());
            return false;
        }
        m_registeredAttachmentImages.emplace(name, attachmentImage);
        return true;
    }

    // A call for an image that was refused or already withdrawn changes nothing.
    void ImageSystem::UnregisterAttachmentImage(AttachmentImage* attachmentImage)
    {
        if (!attachmentImage)
        {
            return;
        }
        // Only the image's own entry goes: another image registered under the name keeps it.
        const auto found = m_registeredAttachmentImages.find(std::string(attachmentImage->GetAttachmentId().GetStringView()));
        if (found != m_registeredAttachmentImages.end() && found->second == attachmentImage)
        {
            m_registeredAttachmentImages.erase(found);
        }
    }

    // Wraps the stored pointer in a new instance, so the caller shares ownership of the image from
    // here on; an unknown name gives null.
    Data::Instance<AttachmentImage> ImageSystem::FindRegisteredAttachmentImage(const VQ::Name& uniqueName) const
    {
        const auto found = m_registeredAttachmentImages.find(std::string(uniqueName.GetStringView()));
        return found != m_registeredAttachmentImages.end() ? Data::Instance<AttachmentImage>(found->second) : nullptr;
    }

    // Updates the active streaming pools in list order on the calling thread. Pools released by
    // their own update are collected on the way and deleted at the end.
    void ImageSystem::Update()
    {
        VQ_PROFILE_SCOPE(RPI, "ImageSystem: Update");
        std::vector<StreamingImagePool*> gone;
        {
            // Held for the whole walk, so other threads wait to add or remove a pool. The mutex is
            // not recursive: code reached from a pool's Update must not create a streaming pool or
            // ask for the pool count on this thread.
            std::lock_guard<std::mutex> lock(m_activeStreamingPoolMutex);
            // Tells the delete function that this thread already owns the mutex; without the mark
            // it would try to lock it again.
            m_updatingThread = std::this_thread::get_id();
            // By index: a pool that goes meanwhile leaves its entry empty.
            for (std::size_t index = 0; index < m_activeStreamingPools.size(); ++index)
            {
                if (StreamingImagePool* pool = m_activeStreamingPools[index])
                {
                    pool->Update();
                }
            }
            // A default id equals that of no running thread, so later deletions take the ordinary
            // path. It is reset while the mutex is still held.
            m_updatingThread = std::thread::id();
            // Empty entries are removed only after the loop, since erasing during it would shift
            // the indexes and skip a pool.
            std::erase(m_activeStreamingPools, nullptr);
            // Takes the collected pools out under the lock and leaves the member empty for the
            // next update.
            gone.swap(m_poolsGoneDuringUpdate);
        }
        // Outside the lock, as any other pool's deletion is.
        for (StreamingImagePool* pool : gone)
        {
            delete pool;
        }
    }

    // Waits for an update running on another thread, so the count never includes entries emptied
    // midway.
    std::size_t ImageSystem::GetActiveStreamingPoolCount() const
    {
        std::lock_guard<std::mutex> lock(m_activeStreamingPoolMutex);
        return m_activeStreamingPools.size();
    }
} // namespace VQ::RPI
