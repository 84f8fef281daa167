#pragma once
// Makes the view bookmark services available while it is active: it owns the
// one LocalViewBookmarkLoader and registers it as ViewBookmarkInterface and
// ViewBookmarkPersistInterface on activation, unregistering it on deactivation.

#include <VqToolsFramework/Viewport/LocalViewBookmarkLoader.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework
{
    class ViewBookmarkSystemComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(ViewBookmarkSystemComponent, "{FDD852BA-5F9E-4676-B121-D4B2FDEA7F55}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);

        void Activate() override;
        void Deactivate() override;

    private:
        LocalViewBookmarkLoader m_viewBookmarkLoader;
    };
} // namespace VqToolsFramework
