#pragma once
// What other editor code may read of the component mode in progress, found in
// the interface registry.

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class ComponentModeCollectionInterface
    {
    public:
        VQ_RTTI(ComponentModeCollectionInterface, "{DFAA4450-BBCD-47C0-9B91-FEA2DBD9B152}")

        virtual ~ComponentModeCollectionInterface() = default;

        //! The component types taking part, in order of first addition; empty unless component mode is on.
        virtual VQStd::vector<VQ::Uuid> GetComponentTypes() const = 0;
        //! Every pair added, duplicates included, in order, with its component type.
        virtual void EnumerateActiveComponents(
            const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& enumerationCallback) const = 0;
    };
} // namespace VqToolsFramework
