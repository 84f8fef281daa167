/*
 * Ties the registration of the bookmark loader to the active lifetime of the component: activation
 * registers the loader it holds by value and deactivation withdraws it, so the two calls must stay
 * paired.
 */
#include <VqToolsFramework/Viewport/ViewBookmarkSystemComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    void ViewBookmarkSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The loader member is not listed as a field, so no bookmark data is serialized with
            // the component.
            serialize->Class<ViewBookmarkSystemComponent, VQ::Component>()->Version(0);
        }
    }

    void ViewBookmarkSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(0x71503363)); // "viewbookmarksystem"
    }

    void ViewBookmarkSystemComponent::Activate()
    {
        m_viewBookmarkLoader.RegisterViewBookmarkInterface();
    }

    void ViewBookmarkSystemComponent::Deactivate()
    {
        m_viewBookmarkLoader.UnregisterViewBookmarkInterface();
    }
} // namespace VqToolsFramework
