#pragma once
// The prefab UI's stand-in images (":/Entity/prefab*.svg", the override badges,
// ":/Notifications/...") are built into this static library; code that shows
// them calls this first. A host's own images under the same paths take their place.

namespace VqToolsFramework
{
    //! Registers the images once; later calls do nothing.
    void InitPrefabUiResources();
} // namespace VqToolsFramework
