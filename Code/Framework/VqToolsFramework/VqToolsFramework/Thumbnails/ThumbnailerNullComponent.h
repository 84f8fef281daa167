/*
 * Takes the place of ThumbnailerComponent on the thumbnailer request bus: between Activate and
 * Deactivate it is connected as a handler and answers at once, keeping no record of providers or
 * keys.
 */
#pragma once
// A thumbnailer for hosts that show no pictures: it accepts nothing and
// answers null thumbnails, which every caller must accept.

#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailerNullComponent
        : public VQ::Component
        , public ThumbnailerRequestBus::Handler
    {
    public:
        VQ_COMPONENT(ThumbnailerNullComponent, "{8009D651-3FAA-9815-B99E-AF174A3B29D4}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);

        void Activate() override { ThumbnailerRequestBus::Handler::BusConnect(); }
        void Deactivate() override { ThumbnailerRequestBus::Handler::BusDisconnect(); }

        void RegisterThumbnailProvider(SharedThumbnailProvider) override {}
        void UnregisterThumbnailProvider(const char*) override {}
        SharedThumbnail GetThumbnail(SharedThumbnailKey) override { return m_nullThumbnail; }
        // Agrees with the null from GetThumbnail: no load starts here, so a caller that polls for
        // the end of loading stops at once.
        bool IsLoading(SharedThumbnailKey) override { return false; }

    private:
        // Nothing assigns it, so it stays null for each GetThumbnail call.
        SharedThumbnail m_nullThumbnail;
    };
} // namespace VqToolsFramework::Thumbnailer
