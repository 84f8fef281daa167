#pragma once
// User settings: small reflected objects (panel layouts, preferences,
// remembered choices) that components keep per user between runs. Each object
// derives from UserSettings and is filed under a 32-bit id in a provider; the
// provider, addressed by its id (Local or Global) over UserSettingsBus, keeps
// its objects in a UserSettingsContainer and stores it as one object-stream
// file. Providers are used from the main thread.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;

    class UserSettings
    {
    public:
        VQ_RTTI(VQ::UserSettings, "{CCA8EFE4-C4D6-49AD-80A1-70700118A9ED}")

        using pointer_type = VQStd::intrusive_ptr<UserSettings>;

        //! The provider id.
        enum ContainerType : u32
        {
            CT_LOCAL = 0,
            CT_GLOBAL = 1,
        };

        UserSettings() = default;
        UserSettings(const UserSettings&) = delete;
        UserSettings& operator=(const UserSettings&) = delete;
        virtual ~UserSettings() = default;

        void add_ref() { ++m_refCount; }
        //! The last release deletes the object.
        void release();

        //! Saves the provider's settings to `settingsPath`; false when no provider has that id.
        static bool Save(u32 providerId, const char* settingsPath, SerializeContext* serializeContext);

        //! A class without fields, so that derived settings classes can name it as their base.
        static void Reflect(ReflectContext* context);

        //! The settings of type T under `id` in a provider; null when there are none. Settings of
        //! another type under that id are reported as an assertion and give null as well.
        template<class T>
        static VQStd::intrusive_ptr<T> Find(u32 id, u32 providerId);
        //! As Find, but settings that do not exist yet are made (default-constructed) and filed.
        template<class T>
        static VQStd::intrusive_ptr<T> CreateFind(u32 id, u32 providerId);

    private:
        s64 m_refCount = 0; // the count is a plain counter: settings belong to the main thread
    };

    // The provider id is stored and shown as the unsigned 32-bit integer it is.
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<UserSettings::ContainerType>) { return VqTypeInfo<u32>::Uuid(); }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<UserSettings::ContainerType>) { return TypeNameString("ContainerType"); }

    class UserSettingsContainer
    {
    public:
        VQ_TYPE_INFO(UserSettingsContainer, "{42C087CF-4F19-4DAF-B2B1-2927D94AA295}")

        using MapType = VQStd::unordered_map<u32, UserSettings::pointer_type>;

        //! Version 3; version 2 data (settings stored by value) is converted, older data refused.
        static void Reflect(ReflectContext* context);

        MapType m_map;
    };

    //! The provider at an id: one handler per id.
    class UserSettingsMessages : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = u32;

        virtual ~UserSettingsMessages() = default;

        virtual UserSettings::pointer_type FindUserSettings(u32 id) = 0;
        virtual void AddUserSettings(u32 id, UserSettings* settings) = 0;
        virtual bool Save(const char* settingsPath, SerializeContext* serializeContext) = 0;
    };
    using UserSettingsBus = EBus<UserSettingsMessages>;

    class UserSettingsNotifications : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = u32;

        virtual ~UserSettingsNotifications() = default;

        virtual void OnProviderActivated() {}
    };
    using UserSettingsNotificationBus = EBus<UserSettingsNotifications>;

    class UserSettingsComponentRequests : public EBusTraits
    {
    public:
        virtual ~UserSettingsComponentRequests() = default;

        virtual void Load() = 0;
        virtual void Save() = 0;
        virtual void Finalize() = 0;
        virtual void DisableSaveOnFinalize() = 0;
    };
    using UserSettingsComponentRequestBus = EBus<UserSettingsComponentRequests>;

    //! Where the settings file of a provider lives; the application answers.
    class UserSettingsFileLocator : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        virtual ~UserSettingsFileLocator() = default;

        virtual VQStd::string ResolveFilePath(u32 providerId) = 0;
    };
    using UserSettingsFileLocatorBus = EBus<UserSettingsFileLocator>;

    namespace UserSettingsInternal
    {
        //! Null when no provider has that id or it holds nothing under the settings id.
        UserSettings::pointer_type FindSettings(u32 settingsId, u32 providerId);
        //! Warns when no provider has that id: the settings are then not tracked.
        void AddSettings(UserSettings* settings, u32 settingsId, u32 providerId);
        //! Reports the failed cast as an assertion.
        void ReportTypeMismatch(u32 settingsId, const char* storedType, const char* wantedType);
    } // namespace UserSettingsInternal

    template<class T>
    VQStd::intrusive_ptr<T> UserSettings::Find(u32 id, u32 providerId)
    {
        UserSettings::pointer_type found = UserSettingsInternal::FindSettings(id, providerId);
        if (!found)
        {
            return {};
        }
        T* typed = RttiCast<T>(found.get());
        if (typed == nullptr)
        {
            UserSettingsInternal::ReportTypeMismatch(id, found->RTTI_GetTypeName(), T::RTTI_TypeName());
        }
        return VQStd::intrusive_ptr<T>(typed);
    }

    template<class T>
    VQStd::intrusive_ptr<T> UserSettings::CreateFind(u32 id, u32 providerId)
    {
        if (UserSettingsInternal::FindSettings(id, providerId))
        {
            return Find<T>(id, providerId);
        }
        VQStd::intrusive_ptr<T> created(new T());
        UserSettingsInternal::AddSettings(created.get(), id, providerId);
        return created;
    }
} // namespace VQ
