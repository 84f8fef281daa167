#include <VqCore/UserSettings/UserSettingsComponent.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    UserSettingsComponent::UserSettingsComponent(u32 providerId)
        : m_providerId(providerId)
    {
    }

    void UserSettingsComponent::Activate()
    {
        // Active already: loading again would put the file's settings in place of every one made since. The
        // provider tells, not the request bus: Finalize lets the settings go and stays on that bus, and an
        // activation after it has to take the file's settings up again.
        if (m_provider.BusIsConnected())
        {
            return;
        }
        // Loading first lets settings added after activation join the loaded ones.
        Load();
        m_provider.Activate(m_providerId);
        UserSettingsComponentRequestBus::Handler::BusConnect();
    }

    void UserSettingsComponent::Deactivate()
    {
        UserSettingsComponentRequestBus::Handler::BusDisconnect();
        m_provider.Deactivate();
    }

    bool UserSettingsComponent::ResolveFileAndContext(VQStd::string& path, SerializeContext*& serializeContext, const char* missingContextWarning) const
    {
        UserSettingsFileLocatorBus::BroadcastResult(path, &UserSettingsFileLocator::ResolveFilePath, m_providerId);
        serializeContext = nullptr;
        ComponentApplicationBus::BroadcastResult(serializeContext, &ComponentApplicationRequests::GetSerializeContext);
        VQ_Warning("UserSettings", serializeContext != nullptr, "%s", missingContextWarning);
        return serializeContext != nullptr && !path.empty();
    }

    void UserSettingsComponent::Load()
    {
        VQStd::string path;
        SerializeContext* serializeContext = nullptr;
        if (ResolveFileAndContext(path, serializeContext, "Failed to retrieve the serialization context. User settings cannot be loaded."))
        {
            m_provider.Load(path.c_str(), serializeContext);
        }
    }

    void UserSettingsComponent::Save()
    {
        VQStd::string path;
        SerializeContext* serializeContext = nullptr;
        // Before activation, and once Finalize has let the settings go, the provider holds none of the
        // file's settings: saving it would replace the file with an empty one.
        if (ResolveFileAndContext(path, serializeContext, "Failed to retrieve the serialization context. User settings cannot be stored.") &&
            m_provider.BusIsConnected())
        {
            m_provider.Save(path.c_str(), serializeContext);
        }
    }

    void UserSettingsComponent::Finalize()
    {
        if (m_saveOnFinalize)
        {
            Save();
        }
        m_provider.Deactivate();
    }

    void UserSettingsComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("UserSettingsService"));
    }

    void UserSettingsComponent::Reflect(ReflectContext* context)
    {
        UserSettings::Reflect(context);
        UserSettingsContainer::Reflect(context);
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<UserSettingsComponent, Component>()->Version(3)->Field("ProviderId", &UserSettingsComponent::m_providerId);
            if (EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<UserSettingsComponent>("User Settings", "Provides userdata storage for all system components")
                    ->ClassElement(Crc32("EditorData"), "")
                    ->Attribute(Crc32("Category"), "Editor")
                    ->DataElement(Crc32("ComboBox"), &UserSettingsComponent::m_providerId, "ProviderId",
                        "The settings group this provider with handle.")
                    ->EnumAttribute(UserSettings::CT_LOCAL, "Local")
                    ->EnumAttribute(UserSettings::CT_GLOBAL, "Global");
            }
        }
    }
} // namespace VQ
