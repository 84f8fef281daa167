/*
 * Constructing the object puts it behind VQ::Interface and destroying it takes it away again, so
 * code that asks for the image system reaches the pools the test handed in. The registry maps an
 * attachment image's id to a plain pointer: registering fills it, finding wraps the pointer in an
 * instance, and unregistering removes it. Two empty instances answer the requests for system
 * images.
 */
#pragma once
// An image system for the runtime image tests: the system attachment pool and
// streaming pool it is given, and a registry of unique names. It has no
// system images; it is the registered image system while it lives.

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>

#include <map>
#include <string>

namespace RpiTest
{
    class TestImageSystem final : public VQ::RPI::ImageSystemInterface
    {
    public:
        explicit TestImageSystem(VQ::Data::Instance<VQ::RPI::AttachmentImagePool> attachmentPool,
            VQ::Data::Instance<VQ::RPI::StreamingImagePool> streamingPool = nullptr)
            : m_attachmentPool(std::move(attachmentPool))
            , m_streamingPool(std::move(streamingPool))
        {
            // The members are already initialized when the constructor body runs, so whoever finds
            // the interface from here on sees both pools.
            VQ::Interface<VQ::RPI::ImageSystemInterface>::Register(this);
        }
        // Runs before the members are destroyed, so the interface does not hand out a system whose
        // pools are gone.
        ~TestImageSystem() override { VQ::Interface<VQ::RPI::ImageSystemInterface>::Unregister(this); }

        // The result is a reference, so the empty answer has to be a member and not a temporary.
        const VQ::Data::Instance<VQ::RPI::Image>& GetSystemImage(VQ::RPI::SystemImage) const override { return m_noImage; }
        const VQ::Data::Instance<VQ::RPI::AttachmentImage>& GetSystemAttachmentImage(VQ::RHI::Format) override { return m_noAttachment; }
        const VQ::Data::Instance<VQ::RPI::StreamingImagePool>& GetSystemStreamingPool() const override { return m_streamingPool; }
        const VQ::Data::Instance<VQ::RPI::AttachmentImagePool>& GetSystemAttachmentPool() const override { return m_attachmentPool; }
        bool RegisterAttachmentImage(VQ::RPI::AttachmentImage* image) override
        {
            // emplace keeps an existing entry: a second image with the same id gets false and the
            // first stays registered.
            return m_registry.emplace(image->GetAttachmentId().GetStringView(), image).second;
        }
        void UnregisterAttachmentImage(VQ::RPI::AttachmentImage* image) override
        {
            const auto it = m_registry.find(std::string(image->GetAttachmentId().GetStringView()));
            // The pointer is compared as well as the name. If A and B share an id and B was
            // refused, unregistering B must leave A's entry in place.
            if (it != m_registry.end() && it->second == image)
            {
                m_registry.erase(it);
            }
        }
        VQ::Data::Instance<VQ::RPI::AttachmentImage> FindRegisteredAttachmentImage(const VQ::Name& name) const override
        {
            const auto it = m_registry.find(std::string(name.GetStringView()));
            // An unknown name gives a null instance, not an error.
            return it != m_registry.end() ? VQ::Data::Instance<VQ::RPI::AttachmentImage>(it->second) : nullptr;
        }
        void Update() override {}

        std::size_t RegisteredCount() const { return m_registry.size(); }

    private:
        VQ::Data::Instance<VQ::RPI::AttachmentImagePool> m_attachmentPool;
        VQ::Data::Instance<VQ::RPI::StreamingImagePool> m_streamingPool;
        VQ::Data::Instance<VQ::RPI::Image> m_noImage;
        VQ::Data::Instance<VQ::RPI::AttachmentImage> m_noAttachment;
        // The raw pointers do not keep images alive, so an image has to be unregistered before it
        // is destroyed.
        std::map<std::string, VQ::RPI::AttachmentImage*> m_registry;
    };
} // namespace RpiTest
