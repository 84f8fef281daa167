#pragma once
// The editor-only entity handlers that slice compilation uses: the same ones
// that prefab conversion uses, so both drop editor-only entities alike. The
// world handler re-parents transform children onto the first ancestor that
// stays; the UI handler leaves that to an outside UI system (UiFrameworkBus).

#include <VqToolsFramework/Prefab/Spawnable/EditorOnlyEntityHandler.h>

namespace VqToolsFramework
{
    using EditorOnlyEntityHandler = Prefab::PrefabConversionUtils::EditorOnlyEntityHandler;
    using WorldEditorOnlyEntityHandler = Prefab::PrefabConversionUtils::WorldEditorOnlyEntityHandler;
    using UiEditorOnlyEntityHandler = Prefab::PrefabConversionUtils::UiEditorOnlyEntityHandler;
} // namespace VqToolsFramework
