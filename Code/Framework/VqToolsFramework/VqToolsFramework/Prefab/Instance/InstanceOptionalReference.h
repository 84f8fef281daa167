#pragma once
// Optional references to live prefab instances: empty when there is none.

#include <functional>
#include <optional>

namespace VqToolsFramework::Prefab
{
    class Instance;
    using InstanceOptionalReference = std::optional<std::reference_wrapper<Instance>>;
    using InstanceOptionalConstReference = std::optional<std::reference_wrapper<const Instance>>;
} // namespace VqToolsFramework::Prefab
