#pragma once
// The image system as images, pools and their creators reach it: the system
// pools and images, and the registry of uniquely named attachment images.
// Get answers the registered image system, or null before it is initialised
// and after it is shut down; every caller tests for null.

#include <Lumora/RHI.Reflect/Format.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>

#include <cstdint>

namespace VQ::RPI
{
    class AttachmentImage;
    class AttachmentImagePool;
    class Image;
    class StreamingImagePool;

    enum class SystemImage : uint32_t
    {
        White = 0,
        Black,
        Grey,
        Magenta,
        Count
    };

    class ImageSystemInterface
    {
    public:
        VQ_RTTI(ImageSystemInterface, "{C05FE364-927F-4669-ADDA-5562E20D5DC1}");

        static ImageSystemInterface* Get() { return VQ::Interface<ImageSystemInterface>::Get(); }

        virtual ~ImageSystemInterface() = default;

        virtual const Data::Instance<Image>& GetSystemImage(SystemImage systemImage) const = 0;
        virtual const Data::Instance<AttachmentImage>& GetSystemAttachmentImage(RHI::Format format) = 0;
        virtual const Data::Instance<StreamingImagePool>& GetSystemStreamingPool() const = 0;
        //! The same pool as GetSystemStreamingPool.
        virtual const Data::Instance<StreamingImagePool>& GetStreamingPool() const { return GetSystemStreamingPool(); }
        virtual const Data::Instance<AttachmentImagePool>& GetSystemAttachmentPool() const = 0;

        //! False when the image has no unique name or another image holds it.
        virtual bool RegisterAttachmentImage(AttachmentImage* attachmentImage) = 0;
        virtual void UnregisterAttachmentImage(AttachmentImage* attachmentImage) = 0;
        //! A new reference to the image registered under the attachment id, or null.
        virtual Data::Instance<AttachmentImage> FindRegisteredAttachmentImage(const VQ::Name& uniqueName) const = 0;

        virtual void Update() = 0;
    };
} // namespace VQ::RPI
