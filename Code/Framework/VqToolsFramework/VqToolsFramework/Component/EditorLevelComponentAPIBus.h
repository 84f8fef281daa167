#pragma once
// The component operations of the editor component API applied to the level
// entity, so a script can reach the level's components without knowing the
// level entity's id. One address, one handler, no mutex: main thread only.

#include <VqToolsFramework/Component/EditorComponentAPIBus.h>

namespace VqToolsFramework
{
    class EditorLevelComponentAPIRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        using AddComponentsOutcome = EditorComponentAPIRequests::AddComponentsOutcome;
        using GetComponentOutcome = EditorComponentAPIRequests::GetComponentOutcome;

        virtual AddComponentsOutcome AddComponentsOfType(const VQ::ComponentTypeList& componentTypeIds) = 0;
        virtual bool HasComponentOfType(VQ::Uuid componentTypeId) = 0;
        virtual size_t CountComponentsOfType(VQ::Uuid componentTypeId) = 0;
        virtual GetComponentOutcome GetComponentOfType(VQ::Uuid componentTypeId) = 0;
        virtual AddComponentsOutcome GetComponentsOfType(VQ::Uuid componentTypeId) = 0;

        virtual ~EditorLevelComponentAPIRequests() = default;
    };
    using EditorLevelComponentAPIBus = VQ::EBus<EditorLevelComponentAPIRequests>;
} // namespace VqToolsFramework
