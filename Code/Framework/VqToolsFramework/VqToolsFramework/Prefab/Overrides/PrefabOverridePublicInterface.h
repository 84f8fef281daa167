#pragma once
// Prefab overrides of entities and components, relative to the prefab the
// editor is focused on: only entities of instances nested below the focus can
// carry overrides, stored in the link of the nested instance right below the
// focus. Reached through the interface registry or the request bus.

#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideTypes.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <optional>

namespace VqToolsFramework::Prefab
{
    class PrefabOverridePublicInterface
    {
    public:
        VQ_RTTI(PrefabOverridePublicInterface, "{19F080A2-BF23-4BD0-8BC7-4DEB8C1D8F5C}");
        virtual ~PrefabOverridePublicInterface() = default;

        //! Overrides at the entity, or at the path below it when one is given.
        virtual bool AreOverridesPresent(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity = {}) = 0;
        virtual bool AreComponentOverridesPresent(VQ::EntityComponentIdPair entityComponentIdPair) = 0;
        virtual std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId entityId) = 0;
        virtual std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair& entityComponentIdPair) = 0;

        //! Throws away the overrides at the entity, or at the path below it when one is given.
        virtual bool RevertOverrides(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity = {}) = 0;
        virtual bool RevertComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair) = 0;
        //! Pushes the component's overrides one level down, towards the prefab that owns the entity.
        virtual bool ApplyComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair) = 0;
    };

    class PrefabOverridePublicRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
    };
    using PrefabOverridePublicRequestBus = VQ::EBus<PrefabOverridePublicInterface, PrefabOverridePublicRequests>;
} // namespace VqToolsFramework::Prefab
