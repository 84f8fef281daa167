#pragma once
// Procedural prefabs are generated, so their entities must not be edited: while
// the prefab that owns an entity of a procedural instance is focused (being
// inspected), that entity answers read-only. Other read-only deciders are
// left alone; this one only ever sets the answer to true.
//
// A prefab service missing at construction is asserted; while one is missing
// the handler finds nothing read-only. User-interface thread only.

#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class PrefabPublicInterface;

    class ProceduralPrefabReadOnlyHandler
        : public ReadOnlyEntityQueryRequestBus::Handler
        , public PrefabFocusNotificationBus::Handler
    {
    public:
        VQ_RTTI(ProceduralPrefabReadOnlyHandler, "{8E2A5C71-3B9D-4F16-A7C4-5D1E9B3F2A68}");

        ProceduralPrefabReadOnlyHandler();
        ~ProceduralPrefabReadOnlyHandler() override;
        ProceduralPrefabReadOnlyHandler(const ProceduralPrefabReadOnlyHandler&) = delete;
        ProceduralPrefabReadOnlyHandler& operator=(const ProceduralPrefabReadOnlyHandler&) = delete;

        void IsReadOnly(const VQ::EntityId& entityId, bool& isReadOnly) override;
        void OnPrefabEditScopeChanged() override;

    private:
        static void RefreshAllReadOnlyStates();

        VQ::Uuid m_editorEntityContextId;
    };
} // namespace VqToolsFramework::Prefab
