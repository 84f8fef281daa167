#pragma once
// What the editor remembers per user about saving new prefabs: the folder the
// last new prefab went to, and whether suggested prefab names are numbered.
// Kept in the local user-settings provider and saved with the user's settings.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabUserSettings : public VQ::UserSettings
    {
    public:
        VQ_RTTI(PrefabUserSettings, "{E17A6128-E2C3-4501-B1AD-B8BB0D315602}", VQ::UserSettings)
        VQ_CLASS_ALLOCATOR(PrefabUserSettings, VQ::SystemAllocator);

        //! Serialize context only: the settings have no editor of their own.
        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_saveLocation;
        bool m_autoNumber = false;
    };

    //! The id the prefab UI files its settings under: the lower-case CRC-32 of "PrefabUserSettings".
    constexpr VQ::u32 PrefabUserSettingsId = 0xF08F5CA6;
    constexpr VQ::u32 PrefabUserSettingsCategory = VQ::UserSettings::CT_LOCAL;
} // namespace VqToolsFramework::Prefab
