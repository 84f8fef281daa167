/*
 * Registers the user's slice settings for serialization, so that both values can be stored and
 * read back.
 */
#include <VqToolsFramework/Slice/SliceUserSettings.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::SliceUtilities
{
    void SliceUserSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The strings name the stored values; changing one disconnects it from settings
            // already saved.
            serialize->Class<SliceUserSettings, VQ::UserSettings>()
                ->Version(1)
                ->Field("m_saveLocation", &SliceUserSettings::m_saveLocation)
                ->Field("m_autoNumber", &SliceUserSettings::m_autoNumber);
        }
    }
} // namespace VqToolsFramework::SliceUtilities
