#pragma once
// The kinds of prefab override a link can hold at a path, and what they mean
// for an entity or a component.

#include <cstdint>

namespace VqToolsFramework::Prefab
{
    enum class PatchType : std::uint8_t
    {
        Add = 0,
        Remove = 1,
        //! A "replace" at the path, or overrides only below it.
        Edit = 2,
    };

    enum class OverrideType : std::uint8_t
    {
        AddEntity = 0,
        RemoveEntity = 1,
        EditEntity = 2,
        AddComponent = 3,
        RemoveComponent = 4,
        EditComponent = 5,
    };
} // namespace VqToolsFramework::Prefab
