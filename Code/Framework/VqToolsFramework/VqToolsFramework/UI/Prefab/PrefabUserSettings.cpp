/*
 * Describes the per-user prefab settings to the serialize context under their base class, so that
 * both members are stored and read back by field name; other kinds of reflect context are left
 * alone.
 */
#include <VqToolsFramework/UI/Prefab/PrefabUserSettings.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab
{
    void PrefabUserSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PrefabUserSettings, VQ::UserSettings>()
                ->Version(1)
                ->Field("m_saveLocation", &PrefabUserSettings::m_saveLocation)
                ->Field("m_autoNumber", &PrefabUserSettings::m_autoNumber);
        }
    }
} // namespace VqToolsFramework::Prefab
