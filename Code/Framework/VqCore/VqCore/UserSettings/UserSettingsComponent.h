#pragma once
// The system component that owns one user-settings provider: it loads the
// provider's file when it activates and saves it when the application
// finalises (unless told not to). The file's path comes from the
// UserSettingsFileLocatorBus.

#include <VqCore/Component/Component.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

namespace VQ
{
    class UserSettingsComponent
        : public Component
        , public UserSettingsComponentRequestBus::Handler
    {
    public:
        VQ_COMPONENT(UserSettingsComponent, "{A316662A-6C3E-43E6-BC61-4B375D0D83B4}", Component)

        explicit UserSettingsComponent(u32 providerId = UserSettings::CT_GLOBAL);
        ~UserSettingsComponent() override = default;

        void Activate() override;
        void Deactivate() override;

        void Load() override;
        void Save() override;
        void Finalize() override;
        void DisableSaveOnFinalize() override { m_saveOnFinalize = false; }

        u32 GetProviderId() const { return m_providerId; }

        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void Reflect(ReflectContext* context);

    private:
        //! The settings file of the provider and the application's serialize context; false, warning, without the context.
        bool ResolveFileAndContext(VQStd::string& path, SerializeContext*& serializeContext, const char* missingContextWarning) const;

        UserSettingsProvider m_provider;
        u32 m_providerId;
        bool m_saveOnFinalize = true;
    };
} // namespace VQ
