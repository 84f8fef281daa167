#pragma once
// The editor's persistent viewport and manipulator preferences. Each lives at
// one key of the settings registry and is read on every call (manipulator
// views call the getters on every draw), so a change in the registry shows at
// once. Without a registry, or without a value of the right type at the key,
// a getter answers its default; without a registry a setter does nothing.

namespace VqToolsFramework
{
    bool FlipManipulatorAxesTowardsView();
    void SetFlipManipulatorAxesTowardsView(bool enabled);

    float LinearManipulatorAxisLength();
    void SetLinearManipulatorAxisLength(float length);

    float PlanarManipulatorAxisLength();
    void SetPlanarManipulatorAxisLength(float length);

    float SurfaceManipulatorRadius();
    void SetSurfaceManipulatorRadius(float radius);

    float SurfaceManipulatorOpacity();
    void SetSurfaceManipulatorOpacity(float opacity);

    float LinearManipulatorConeLength();
    void SetLinearManipulatorConeLength(float length);

    float LinearManipulatorConeRadius();
    void SetLinearManipulatorConeRadius(float radius);

    float ScaleManipulatorBoxHalfExtent();
    void SetScaleManipulatorBoxHalfExtent(float halfExtent);

    float RotationManipulatorRadius();
    void SetRotationManipulatorRadius(float radius);

    float ManipulatorViewBaseScale();
    void SetManipulatorViewBaseScale(float scale);

    bool IconsVisible();
    void SetIconsVisible(bool visible);

    bool HelpersVisible();
    void SetHelpersVisible(bool visible);

    bool OnlyShowHelpersForSelectedEntities();
    void SetOnlyShowHelpersForSelectedEntities(bool visible);

    //! Read only: the editor's settings file decides it.
    bool ComponentSwitcherEnabled();

    bool PrefabEditModeEffectEnabled();
    void SetPrefabEditModeEffectEnabled(bool enabled);
} // namespace VqToolsFramework
