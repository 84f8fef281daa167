#pragma once
// What the editor remembers per user about making new slices: the folder the
// last new slice was saved in, and whether suggested slice names are numbered.
// Lives in the user-settings store (provider category 0) and is saved with it.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        class SliceUserSettings : public VQ::UserSettings
        {
        public:
            VQ_RTTI(SliceUserSettings, "{56EC1A8F-1ADB-4CC7-A3C3-3F462750C31F}", VQ::UserSettings)

            //! Registers the class with a serialize context; other contexts are left alone.
            static void Reflect(VQ::ReflectContext* context);

            VQStd::string m_saveLocation;
            bool m_autoNumber = false;
        };

        //! The id under which the suggested-name generator reads the numbering
        //! preference: the lower-case CRC-32 of "SliceUserSettings".
        constexpr VQ::u32 SliceUserSettingsId = 0x055B32EB;
        //! The user-settings provider that keeps slice settings.
        constexpr VQ::u32 SliceUserSettingsCategory = VQ::UserSettings::CT_LOCAL;
    } // namespace SliceUtilities
} // namespace VqToolsFramework
