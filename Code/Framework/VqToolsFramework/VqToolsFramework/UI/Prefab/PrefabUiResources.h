#pragma once
// The prefab UI's stand-in images (":/Entity/prefab*.svg", the override badges,
// ":/Notifications/...") are built into this static library; code that shows
// them calls this first. A host's own images under the same paths take their place.

namespace VqToolsFramework
{
    //! Registers the images. Qt keeps one registration however often this is called, so each widget that
    //! shows them calls it, and images a host let go of are there again for the next one.
    void InitPrefabUiResources();
} // namespace VqToolsFramework
