#pragma once
// Component types that are on their way out: whoever knows of one adds it to
// the list, saying whether the type is hidden from the lists the user adds
// components from and what its name carries as a suffix there. A broadcast
// collects every handler's entries; without handlers the list stays empty.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::Components
{
    struct DeprecatedInfo
    {
        //! Not offered any more.
        bool m_hidden = true;
        //! Appended to the type's name where it is still offered (UTF-8).
        VQStd::string m_nameSuffix;
    };
    using DeprecatedComponentsList = VQStd::unordered_map<VQ::Uuid, DeprecatedInfo>;

    class DeprecatedComponentsRequests : public VQ::EBusTraits
    {
    public:
        virtual ~DeprecatedComponentsRequests() = default;

        virtual void CollectDeprecatedComponents(DeprecatedComponentsList& list) = 0;
    };
    using DeprecatedComponentsRequestBus = VQ::EBus<DeprecatedComponentsRequests>;
} // namespace VqFramework::Components
