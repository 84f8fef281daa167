#pragma once
// Ids and names shared by every part of the prefab system. Template and link
// ids are drawn from counters of the prefab system component and never reused;
// the all-bits-set value marks "no template" and "no link".

#include <VqCore/std/string/string.h>

#include <cstdint>
#include <limits>

namespace VqToolsFramework::Prefab
{
    using TemplateId = std::uint64_t;
    using LinkId = std::uint64_t;

    inline constexpr TemplateId InvalidTemplateId = std::numeric_limits<TemplateId>::max();
    inline constexpr LinkId InvalidLinkId = std::numeric_limits<LinkId>::max();

    //! The id as printf's %llu takes it.
    inline unsigned long long IdForPrint(std::uint64_t id)
    {
        return static_cast<unsigned long long>(id);
    }

    //! Name of a nested instance inside its parent instance.
    using InstanceAlias = VQStd::string;
    //! Name of an entity inside its instance.
    using EntityAlias = VQStd::string;
} // namespace VqToolsFramework::Prefab
