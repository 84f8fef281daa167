#pragma once
// The kinds of prefab override a link can hold at a path.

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
} // namespace VqToolsFramework::Prefab
