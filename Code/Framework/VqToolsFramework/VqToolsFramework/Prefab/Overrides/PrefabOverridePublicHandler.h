#pragma once
// Answers prefab override questions about entities and components: finds,
// relative to the focused prefab, the link and the path at which an entity's
// overrides are stored, and asks the override worker about them. Registered
// and connected for its whole life. Main thread only.

#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideHandler.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/DOM/DomPath.h>

#include <utility>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class InstanceToTemplateInterface;
    class PrefabFocusInterface;
    class PrefabSystemComponentInterface;

    class PrefabOverridePublicHandler : private PrefabOverridePublicRequestBus::Handler
    {
    public:
        using PathAndLinkId = std::pair<VQ::Dom::Path, LinkId>;

        PrefabOverridePublicHandler();
        ~PrefabOverridePublicHandler() override;
        PrefabOverridePublicHandler(const PrefabOverridePublicHandler&) = delete;
        PrefabOverridePublicHandler& operator=(const PrefabOverridePublicHandler&) = delete;

        static void Reflect(VQ::ReflectContext* context);

        bool AreOverridesPresent(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity = {}) override;
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair entityComponentIdPair) override;
        std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId entityId) override;
        std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair& entityComponentIdPair) override;
        bool RevertOverrides(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity = {}) override;
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair) override;
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair) override;

        //! The entity's path in the link of the instance right below the focus, and that link;
        //! an empty path and InvalidLinkId when the entity can carry no overrides.
        PathAndLinkId GetEntityPathAndLinkIdFromFocusedPrefab(VQ::EntityId entityId);
        //! The same for one component (pending and disabled ones included), under "Components".
        PathAndLinkId GetComponentPathAndLinkIdFromFocusedPrefab(const VQ::EntityComponentIdPair& entityComponentIdPair);

    private:
        //! The entity's location with the path below it appended, when one is given.
        PathAndLinkId EntityLocationWithRelativePath(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity);
        //! The kind of override at the location, counted from the first kind of the entity or component group.
        std::optional<OverrideType> OverrideTypeAt(const PathAndLinkId& location, OverrideType firstOfKind) const;

        PrefabOverrideHandler m_prefabOverrideHandler;
        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        PrefabFocusInterface* m_prefabFocusInterface = nullptr;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
