#pragma once
// The owner of everything image-wide in the renderer pipeline: the image
// product handlers, the instance databases of runtime images and pools, the
// system streaming and attachment pools that images without a pool of their
// own fall back to, four 1 x 1 system images, one 1 x 1 system attachment
// image per format (made on first request), the registry of uniquely named
// attachment images and the per-frame update of every streaming pool. The
// pipeline system drives it: Reflect, GetAssetHandlers, Init, Update once per
// system tick, Shutdown. While initialised it is the registered image system.

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Reflect/Image/ImageSystemDescriptor.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <atomic>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace VQ::RPI
{
    class ImageSystem final : public ImageSystemInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(ImageSystem, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);
        //! Appends the five handlers of the image products, each registered with the asset manager.
        static void GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers);

        ImageSystem() = default;
        ~ImageSystem() override;

        void Init(const ImageSystemDescriptor& descriptor);
        void Shutdown();
        bool IsInitialized() const { return m_initialized; }

        const Data::Instance<Image>& GetSystemImage(SystemImage systemImage) const override;
        const Data::Instance<AttachmentImage>& GetSystemAttachmentImage(RHI::Format format) override;
        const Data::Instance<StreamingImagePool>& GetSystemStreamingPool() const override { return m_systemStreamingPool; }
        const Data::Instance<AttachmentImagePool>& GetSystemAttachmentPool() const override { return m_systemAttachmentPool; }
        bool RegisterAttachmentImage(AttachmentImage* attachmentImage) override;
        void UnregisterAttachmentImage(AttachmentImage* attachmentImage) override;
        Data::Instance<AttachmentImage> FindRegisteredAttachmentImage(const VQ::Name& uniqueName) const override;
        void Update() override;

        std::size_t GetActiveStreamingPoolCount() const;

    private:
        void CreateDefaultResources(const ImageSystemDescriptor& descriptor);
        void CreateSystemAttachmentPool(const ImageSystemDescriptor& descriptor);
        //! Fills the system image slots that hold no image, when there is a system streaming pool.
        void CreateMissingSystemImages();

        mutable std::mutex m_activeStreamingPoolMutex;
        std::vector<StreamingImagePool*> m_activeStreamingPools;
        //! The thread walking the pools in Update, and the pools that went during that walk; guarded by the
        //! active pool mutex, the thread also read by the pools' deletion.
        std::atomic<std::thread::id> m_updatingThread;
        std::vector<StreamingImagePool*> m_poolsGoneDuringUpdate;
        Data::Instance<StreamingImagePool> m_systemStreamingPool;
        Data::Instance<AttachmentImagePool> m_systemAttachmentPool;
        VQStd::fixed_vector<Data::Instance<Image>, static_cast<std::size_t>(SystemImage::Count)> m_systemImages;
        std::shared_mutex m_systemAttachmentImagesLock;
        VQStd::unordered_map<RHI::Format, Data::Instance<AttachmentImage>> m_systemAttachmentImages;
        //! By attachment id; not owning: the images leave it themselves.
        std::unordered_map<std::string, AttachmentImage*> m_registeredAttachmentImages;
        bool m_initialized = false;
    };
} // namespace VQ::RPI
