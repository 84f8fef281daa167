#pragma once
// Whether the editor offers prefab features that can be switched off. Each
// call reads its source again; nothing is cached.

namespace VqToolsFramework::Prefab
{
    //! The "/ZENO/Preferences/Prefabs/EnableHotReloading" preference; false without a settings registry or the key.
    bool IsHotReloadingEnabled();
    //! The console variable "ed_enableOutlinerOverrideManagement"; true unless it is set to false.
    bool IsOutlinerOverrideManagementEnabled();
    //! The console variable "ed_enableInspectorOverrideManagement"; true unless it is set to false.
    bool IsInspectorOverrideManagementEnabled();
} // namespace VqToolsFramework::Prefab
