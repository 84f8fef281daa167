#pragma once
// The provider of one group of user settings: the handler of UserSettingsBus
// at its id while active, and the container it loads from and saves to one XML
// object-stream file. A save writes "<file>.tmp" first and renames it over the
// file, so an interrupted save never leaves a half-written settings file.

#include <VqCore/Math/Uuid.h>
#include <VqCore/UserSettings/UserSettings.h>

namespace VQ
{
    class UserSettingsProvider : public UserSettingsBus::Handler
    {
    public:
        UserSettingsProvider() = default;
        ~UserSettingsProvider() override = default;

        //! Connects at `providerId` and tells the provider's listeners.
        void Activate(u32 providerId);
        //! Disconnects and releases every settings object.
        void Deactivate();

        UserSettings::pointer_type FindUserSettings(u32 id) override;
        //! An id already present keeps its object; the new one's reference is released.
        void AddUserSettings(u32 id, UserSettings* settings) override;
        bool Save(const char* settingsPath, SerializeContext* serializeContext) override;

        //! False without a report when the file does not exist; classes the context does not know are skipped.
        bool Load(const char* settingsPath, SerializeContext* serializeContext);

    protected:
        //! Takes over the loaded container's settings and destroys the loaded container.
        void OnSettingLoaded(void* classPtr, const Uuid& classId, SerializeContext* serializeContext);

        UserSettingsContainer m_settings;
    };
} // namespace VQ
