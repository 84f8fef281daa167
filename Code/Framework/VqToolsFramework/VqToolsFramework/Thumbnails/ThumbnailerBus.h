#pragma once
// The thumbnailer's request bus: providers register here and views ask for the
// thumbnail of a key. One address, no mutex: UI thread only.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>

namespace VqToolsFramework::Thumbnailer
{
    //! The service both thumbnailer components provide (the CRC of "thumbnailerservice").
    inline constexpr VQ::u32 ThumbnailerService = 0x65422B97;

    class ThumbnailerRequests : public VQ::EBusTraits
    {
    public:
        virtual ~ThumbnailerRequests() = default;

        //! Refused with an error when a provider of the same name (ignoring case) is registered.
        virtual void RegisterThumbnailProvider(SharedThumbnailProvider provider) = 0;
        //! Removes every provider of that name, ignoring case.
        virtual void UnregisterThumbnailProvider(const char* providerName) = 0;
        //! Never waits: answers the thumbnail when ready, else a loading or missing placeholder.
        virtual SharedThumbnail GetThumbnail(SharedThumbnailKey thumbnailKey) = 0;
        //! True while the key's thumbnail is unloaded or loading.
        virtual bool IsLoading(SharedThumbnailKey thumbnailKey) = 0;
    };
    using ThumbnailerRequestBus = VQ::EBus<ThumbnailerRequests>;

    //! Reserved for a renderer that pictures asset content; addressed by the asset type.
    class ThumbnailerRendererRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;
        virtual ~ThumbnailerRendererRequests() = default;
    };
    using ThumbnailerRendererRequestBus = VQ::EBus<ThumbnailerRendererRequests>;

    class ThumbnailerRendererNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;
        virtual ~ThumbnailerRendererNotifications() = default;
    };
    using ThumbnailerRendererNotificationBus = VQ::EBus<ThumbnailerRendererNotifications>;
} // namespace VqToolsFramework::Thumbnailer
