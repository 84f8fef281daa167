/*
 * Connects callers of user settings to the provider that keeps them, and upgrades stored
 * containers. Save, FindSettings and AddSettings hold no state: each sends a UserSettingsBus event
 * to the given provider id and relies on the handler there. The Find and CreateFind templates
 * build on the last two and cast the result to the wanted type.
 */
#include <VqCore/UserSettings/UserSettings.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        constexpr const char* UserSettingsWindow = "UserSettings";

        //! Version 2 kept each settings object by value in the map; version 3 keeps a counted pointer to it.
        bool ConvertUserSettingsContainer(SerializeContext& context, Serialize::DataElementNode& classElement)
        {
            if (classElement.GetVersion() != 2)
            {
                return false;
            }
            Serialize::DataElementNode* map = classElement.FindSubElement(Crc32("Map"));
            if (map == nullptr)
            {
                return true;
            }
            for (int i = 0; i < map->GetNumSubElements(); ++i)
            {
                Serialize::DataElementNode& pair = map->GetSubElement(i);
                const int valueIndex = pair.FindElement(Crc32("value2"));
                if (valueIndex < 0)
                {
                    continue;
                }
                // A copy, because the next line removes the original from the pair.
                Serialize::DataElementNode settings = pair.GetSubElement(valueIndex);
                pair.RemoveElement(valueIndex);
                const int pointerIndex = pair.AddElement<UserSettings::pointer_type>(context, "value2");
                if (pointerIndex < 0)
                {
                    return false;
                }
                // The old value becomes the child of the new pointer element: a pair holding
                // value2 = settings ends as value2 = pointer with the settings inside it, named
                // "element".
                settings.SetName("element");
                pair.GetSubElement(pointerIndex).AddElement(settings);
            }
            return true;
        }
    } // namespace

    // The count starts at 0 and each owning pointer adds one, so going from 1 to 0 ends the
    // object. It must therefore come from new.
    void UserSettings::release()
    {
        VQ_Assert(m_refCount > 0, "m_refCount is already 0!");
        if (--m_refCount == 0)
        {
            delete this;
        }
    }

    bool UserSettings::Save(u32 providerId, const char* settingsPath, SerializeContext* serializeContext)
    {
        bool saved = false;
        UserSettingsBus::EventResult(saved, providerId, &UserSettingsMessages::Save, settingsPath, serializeContext);
        return saved;
    }

    void UserSettings::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<UserSettings>();
        }
    }

    void UserSettingsContainer::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // The converter looks the field up by the name "Map", so the two must change together.
            serialize->Class<UserSettingsContainer>()->Version(3, &ConvertUserSettingsContainer)->Field("Map", &UserSettingsContainer::m_map);
        }
    }

    namespace UserSettingsInternal
    {
        UserSettings::pointer_type FindSettings(u32 settingsId, u32 providerId)
        {
            UserSettings::pointer_type settings;
            UserSettingsBus::EventResult(settings, providerId, &UserSettingsMessages::FindUserSettings, settingsId);
            return settings;
        }

        // Without a handler the event reaches nobody. CreateFind still returns its new object,
        // which then lives only as long as the caller's pointers, and the next CreateFind makes
        // another.
        void AddSettings(UserSettings* settings, u32 settingsId, u32 providerId)
        {
            VQ_Warning(UserSettingsWindow, UserSettingsBus::HasHandlers(providerId),
                "There is no UserSettings handler for group %u, settings %u will not be tracked!", providerId, settingsId);
            UserSettingsBus::Event(providerId, &UserSettingsMessages::AddUserSettings, settingsId, settings);
        }

        // CreateFind ends here too when the id holds another type: it creates settings only for an
        // id that holds none, so the stored object stays in place.
        void ReportTypeMismatch(u32, const char*, const char*)
        {
            VQ_Assert(false, "Failed to cast UserSettings pointer to the desired type. Make sure that your type has the proper VQ_RTTI information!");
        }
    } // namespace UserSettingsInternal
} // namespace VQ
