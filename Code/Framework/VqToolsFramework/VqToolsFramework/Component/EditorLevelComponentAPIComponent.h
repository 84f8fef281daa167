#pragma once
// The editor host's system component that answers EditorLevelComponentAPIBus:
// each request asks the host for the level entity afresh and forwards to the
// editor component API with that id, so answers follow whichever level is
// loaded. It reports nothing itself; without a level its failures are outcome
// texts and default answers. Main thread only.

#include <VqToolsFramework/Component/EditorLevelComponentAPIBus.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework::Components
{
    class EditorLevelComponentAPIComponent
        : public VQ::Component
        , public EditorLevelComponentAPIBus::Handler
    {
    public:
        VQ_COMPONENT(EditorLevelComponentAPIComponent, "{F3A07F35-9679-4A88-B123-85474ECFEC21}", VQ::Component)

        ~EditorLevelComponentAPIComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        AddComponentsOutcome AddComponentsOfType(const VQ::ComponentTypeList& componentTypeIds) override;
        bool HasComponentOfType(VQ::Uuid componentTypeId) override;
        size_t CountComponentsOfType(VQ::Uuid componentTypeId) override;
        GetComponentOutcome GetComponentOfType(VQ::Uuid componentTypeId) override;
        AddComponentsOutcome GetComponentsOfType(VQ::Uuid componentTypeId) override;
    };
} // namespace VqToolsFramework::Components
