#pragma once
// The type of the editor's non-uniform scale component. The transform component
// adds one on request by this type alone; the component itself, with the
// component mode it brings, belongs to the viewport editing built on top.

namespace VqToolsFramework::Components
{
    inline constexpr const char* EditorNonUniformScaleComponentUuid = "{2933FB4F-B3DA-4CD1-8106-F37300730777}";
} // namespace VqToolsFramework::Components
