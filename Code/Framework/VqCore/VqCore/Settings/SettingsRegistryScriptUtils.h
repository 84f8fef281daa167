#pragma once
// The scripts' handle on settings registries: "g_SettingsRegistry" reaches
// the process-wide registry, "SettingsRegistry()" makes a private one, and
// the handle reads, writes, merges, dumps and removes values by JSON pointer
// and offers an event that is signalled with the path of every changed key.
// A handle without a registry answers false, nothing or null.

#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VQ
{
    class BehaviorContext;
    class ReflectContext;

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<SettingsRegistryInterface::Format>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<SettingsRegistryInterface::Format>);
    //! The change event scripts connect to is a VQ::Event over the changed key's path.
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<Event<VQStd::string_view>>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Event<VQStd::string_view>>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Event<VQStd::string_view>>);
} // namespace VQ

namespace VQ::SettingsRegistryScriptUtils
{
    namespace Internal
    {
        struct SettingsRegistryScriptProxy
        {
            VQ_TYPE_INFO(SettingsRegistryScriptProxy, "{795C80A0-D243-473B-972A-C32CA487BAA5}")

            using ScriptNotifyEvent = Event<VQStd::string_view>;

            //! Holder of one proxy's change event and of its registration with the registry.
            struct NotifyEventProxy
            {
                ScriptNotifyEvent m_scriptNotifyEvent;
                //! Declared last so that it disconnects before the event goes.
                SettingsRegistryInterface::NotifyEventHandler m_settingsRegistryNotifier;
            };

            SettingsRegistryScriptProxy() = default;
            SettingsRegistryScriptProxy(std::nullptr_t) {}
            //! Shares ownership of the registry.
            SettingsRegistryScriptProxy(VQStd::shared_ptr<SettingsRegistryInterface> settingsRegistry);
            //! Never destroys the registry; it must outlive every copy of the proxy.
            SettingsRegistryScriptProxy(SettingsRegistryInterface* settingsRegistry);

            bool IsValid() const { return m_settingsRegistry != nullptr; }

            VQStd::shared_ptr<SettingsRegistryInterface> m_settingsRegistry;
            VQStd::shared_ptr<NotifyEventProxy> m_notifyEventProxy;
        };

        //! Owns one set of specialisation tags for a folder merge.
        struct SpecializationsProxy
        {
            VQ_TYPE_INFO(SpecializationsProxy, "{EB6B8ADF-ABAA-4D22-B596-127F9C611740}")

            SpecializationsProxy();
            SpecializationsProxy(const SpecializationsProxy& other);
            SpecializationsProxy& operator=(const SpecializationsProxy& other);
            ~SpecializationsProxy();

            SettingsRegistryInterface::Specializations* m_specializations = nullptr;
        };
    } // namespace Internal

    //! The serialize context learns the proxy as a class without fields; a behavior context gets the script binding.
    void ReflectSettingsRegistry(ReflectContext* context);
    void ReflectSettingsRegistryToBehaviorContext(BehaviorContext& context);
} // namespace VQ::SettingsRegistryScriptUtils
