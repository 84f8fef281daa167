#pragma once
// How the entity outliner orders sibling rows and which conveniences it offers;
// chosen in the outliner's display-options menu and read by its model and view.

#include <cstdint>

namespace VqToolsFramework::EntityOutliner
{
    enum class DisplaySortMode : std::uint8_t
    {
        Manually = 0, //!< the order the user arranged by drag and drop
        AtoZ = 1,
        ZtoA = 2,
    };

    enum class DisplayOption : std::uint8_t
    {
        AutoScroll = 0, //!< scroll to the selection when it changes
        AutoExpand = 1, //!< expand the ancestors of newly selected entities
    };
} // namespace VqToolsFramework::EntityOutliner
