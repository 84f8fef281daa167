#pragma once
// The action updaters that the prefab integration registers: the events it
// hears re-evaluate the prefab actions added to them.

namespace VqToolsFramework::Prefab
{
    inline constexpr const char* LevelLoadedUpdater = "zeno.updater.onLevelLoaded";
    inline constexpr const char* ComponentSelectionChangedUpdater = "zeno.updater.onComponentSelectionChanged";
    inline constexpr const char* FocusChangedUpdater = "zeno.updater.onPrefabFocusChanged";
    inline constexpr const char* PropagationEndUpdater = "zeno.updater.onPrefabInstancePropagationEnd";
    inline constexpr const char* UnsavedStateChangedUpdater = "zeno.updater.onPrefabUnsavedStateChanged";
} // namespace VqToolsFramework::Prefab
