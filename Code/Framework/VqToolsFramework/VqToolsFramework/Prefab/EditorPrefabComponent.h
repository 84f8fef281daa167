#pragma once
// Marks an editor entity as the container entity of a prefab instance. It
// stores nothing: its presence, and its activation announced to the prefab
// editor integration, are what matter. An entity carries at most one.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>

namespace VqToolsFramework::Prefab
{
    class EditorPrefabComponent : public Components::EditorComponentBase
    {
    public:
        VQ_COMPONENT(EditorPrefabComponent, "{756E5F9C-3E08-4F8D-855C-A5AEEFB6FCDD}", Components::EditorComponentBase)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Activate() override;
        void Deactivate() override;
    };
} // namespace VqToolsFramework::Prefab
