/*
 * Makes settings registries usable from scripts. Scripts hold proxies instead of the registry
 * itself: one proxy wraps a registry together with an event that repeats its change notifications,
 * another owns a set of specializations. The free functions in the unnamed namespace are what
 * scripts call; they take the proxy by pointer, look up its registry first and answer false, null
 * or no value when there is none. The reflection functions at the end bind them by name, types
 * before the functions that use them. The type ids and names at the top identify the registry's
 * format type and the event type to the type system.
 */
#include <VqCore/Settings/SettingsRegistryScriptUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<SettingsRegistryInterface::Format>)
    {
        // The text is parsed on the first call only; later calls return the stored id.
        static const Uuid s_id = Uuid::CreateString("{F59DA5FA-07E1-42B9-A9C9-0E917A1E0367}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<SettingsRegistryInterface::Format>)
    {
        return TypeNameString("SettingsRegistryInterface::Format");
    }

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<Event<VQStd::string_view>>)
    {
        static const Uuid s_id = Uuid::CreateString("{B7388760-18BF-486A-BE96-D5765791C53C}");
        return s_id;
    }

    // The id of the instance is computed from the template's id above and the id of its argument,
    // so a change to either one also changes this id.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Event<VQStd::string_view>>)
    {
        static const Uuid s_id =
            Internal::TemplateInstanceTypeId(GetZenoClassTemplateId(Adl{}, VQStd::type_identity<Event<VQStd::string_view>>{}),
                { VqTypeInfo<VQStd::string_view>::Uuid() });
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Event<VQStd::string_view>>)
    {
        return Internal::TemplateInstanceTypeName("VQ::Event<", { VqTypeInfo<VQStd::string_view>::Name() });
    }
} // namespace VQ

namespace VQ::SettingsRegistryScriptUtils
{
    namespace Internal
    {
        using Format = SettingsRegistryInterface::Format;
        using Specializations = SettingsRegistryInterface::Specializations;

        // The event holder is created even for a null registry. Such a proxy has an event object
        // but no registration, so no registry change reaches it.
        SettingsRegistryScriptProxy::SettingsRegistryScriptProxy(VQStd::shared_ptr<SettingsRegistryInterface> settingsRegistry)
            : m_settingsRegistry(std::move(settingsRegistry))
            , m_notifyEventProxy(VQStd::make_shared<NotifyEventProxy>())
        {
            if (m_settingsRegistry)
            {
                // The holder outlives the registration it keeps, so the raw pointer stays good.
                NotifyEventProxy* holder = m_notifyEventProxy.get();
                // Only the key path is passed on to scripts. A script that wants the new value has
                // to read it back with that path.
                m_notifyEventProxy->m_settingsRegistryNotifier = m_settingsRegistry->RegisterNotifier(
                    [holder](const SettingsRegistryInterface::NotifyEventArgs& args) { holder->m_scriptNotifyEvent.Signal(args.m_jsonKeyPath); });
            }
        }

        // For a registry owned elsewhere: the deleter does nothing, so dropping the last proxy
        // leaves the registry alive, and the owner must keep it alive for as long as a proxy uses
        // it. A null pointer is allowed; the shared pointer then tests false and the delegated
        // constructor registers nothing.
        SettingsRegistryScriptProxy::SettingsRegistryScriptProxy(SettingsRegistryInterface* settingsRegistry)
            : SettingsRegistryScriptProxy(VQStd::shared_ptr<SettingsRegistryInterface>(settingsRegistry, [](SettingsRegistryInterface*) {}))
        {
        }

        SpecializationsProxy::SpecializationsProxy()
            : m_specializations(new Specializations())
        {
        }

        // Copies the set itself, not the pointer. Each proxy deletes its own set, so two proxies
        // sharing one pointer would delete it twice.
        SpecializationsProxy::SpecializationsProxy(const SpecializationsProxy& other)
            : m_specializations(new Specializations(*other.m_specializations))
        {
        }

        // Copies into the set this proxy already owns, so the pointer stays the same and nothing
        // has to be freed here.
        SpecializationsProxy& SpecializationsProxy::operator=(const SpecializationsProxy& other)
        {
            if (this != &other)
            {
                *m_specializations = *other.m_specializations;
            }
            return *this;
        }

        SpecializationsProxy::~SpecializationsProxy() { delete m_specializations; }
    } // namespace Internal

    namespace
    {
        using Internal::Format;
        using Internal::SettingsRegistryScriptProxy;
        using Internal::SpecializationsProxy;
        using ScriptNotifyEvent = SettingsRegistryScriptProxy::ScriptNotifyEvent;

        //! The registry of a valid proxy, else null.
        SettingsRegistryInterface* RegistryOf(const SettingsRegistryScriptProxy* proxy)
        {
            // Covers both a null proxy and a proxy without a registry, such as the one
            // GlobalSettingsRegistry returns when none is registered.
            return proxy ? proxy->m_settingsRegistry.get() : nullptr;
        }

        // Runs on every read of the script property, and each successful read builds a new proxy
        // with its own event and registration. A handler connected through one read is therefore
        // not connected to the event of the next; the script should keep the proxy it connected
        // through.
        SettingsRegistryScriptProxy GlobalSettingsRegistry()
        {
            SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get();
            if (!registry)
            {
                VQ_Warning("SettingsRegistryScriptUtils", false, "There is currently no Global Settings Registry registered with an VQ Interface<T>");
                // An empty proxy and not an error: the script can still call IsValid on it and
                // gets false.
                return SettingsRegistryScriptProxy();
            }
            return SettingsRegistryScriptProxy(registry);
        }

        // Unlike the global proxy, this one owns its registry, which is freed when the last shared
        // pointer to it goes.
        SettingsRegistryScriptProxy NewSettingsRegistry()
        {
            return SettingsRegistryScriptProxy(VQStd::shared_ptr<SettingsRegistryInterface>(VQStd::make_shared<SettingsRegistryImpl>()));
        }

        Format JsonPatchFormat() { return Format::JsonPatch; }
        Format JsonMergePatchFormat() { return Format::JsonMergePatch; }

        bool IsValid(const SettingsRegistryScriptProxy* proxy) { return RegistryOf(proxy) != nullptr; }

        // The cast reduces the merge result to success or failure; whatever else the result
        // carries does not reach the script.
        bool MergeSettings(SettingsRegistryScriptProxy* proxy, VQStd::string_view data, Format format)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            return registry && static_cast<bool>(registry->MergeSettings(data, format, ""));
        }

        bool MergeSettingsFile(SettingsRegistryScriptProxy* proxy, VQStd::string_view path, VQStd::string_view rootKey, Format format)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            return registry && static_cast<bool>(registry->MergeSettingsFile(path, format, rootKey, nullptr));
        }

        // The root key is fixed to the empty string here, while MergeSettingsFile lets the script
        // choose one.
        bool MergeSettingsFolder(
            SettingsRegistryScriptProxy* proxy, VQStd::string_view path, const SpecializationsProxy& specializations, VQStd::string_view platform)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            return registry && static_cast<bool>(registry->MergeSettingsFolder(path, *specializations.m_specializations, platform, "", nullptr));
        }

        // The type is picked where the method is bound, for example s64 for SetInt. Strings are
        // set from a view but read as an owning string, because GetValue needs a local object to
        // read into and return.
        template<class T>
        bool SetValue(SettingsRegistryScriptProxy* proxy, VQStd::string_view path, T value)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            return registry && registry->Set(path, value);
        }

        // An empty result keeps a failed read apart from a stored zero: a key holding 0 gives 0
        // through GetInt, a key that cannot be read as that type gives no value.
        template<class T>
        std::optional<T> GetValue(SettingsRegistryScriptProxy* proxy, VQStd::string_view path)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            T value{};
            if (registry && registry->Get(value, path))
            {
                return value;
            }
            return std::nullopt;
        }

        std::optional<VQStd::string> DumpSettings(SettingsRegistryScriptProxy* proxy, VQStd::string_view path)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            if (!registry)
            {
                return std::nullopt;
            }
            VQStd::vector<char> buffer;
            // The stream writes through a pointer to the buffer, so the buffer is declared first
            // and outlives it.
            IO::BasicByteContainerStream<VQStd::vector<char>> stream(&buffer);
            SettingsRegistryMergeUtils::DumperSettings settings;
            settings.m_prettify = true;
            if (!SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(*registry, path, stream, settings))
            {
                return std::nullopt;
            }
            // The length is passed explicitly, so the text does not depend on a terminating zero
            // in the buffer.
            return VQStd::string(buffer.data(), buffer.size());
        }

        bool RemoveKey(SettingsRegistryScriptProxy* proxy, VQStd::string_view path)
        {
            SettingsRegistryInterface* registry = RegistryOf(proxy);
            return registry && registry->Remove(path);
        }

        ScriptNotifyEvent* GetNotifyEvent(SettingsRegistryScriptProxy* proxy)
        {
            // RegistryOf comes first because it rules out a null proxy before the proxy is
            // dereferenced. The returned pointer refers into the event holder and is good only
            // while that holder lives, so the script must keep the proxy as long as it uses the
            // event.
            return RegistryOf(proxy) && proxy->m_notifyEventProxy ? &proxy->m_notifyEventProxy->m_scriptNotifyEvent : nullptr;
        }

        // These five functions share one rule: a null proxy answers false, 0 or an empty view. The
        // set behind a proxy is not checked, since both constructors above allocate it.
        bool AppendSpecialization(SpecializationsProxy* proxy, VQStd::string_view tag) { return proxy && proxy->m_specializations->Append(tag); }
        bool ContainsSpecialization(SpecializationsProxy* proxy, VQStd::string_view tag) { return proxy && proxy->m_specializations->Contains(tag); }
        std::size_t SpecializationPriority(SpecializationsProxy* proxy, VQStd::string_view tag)
        {
            return proxy ? proxy->m_specializations->GetPriority(tag) : 0;
        }
        std::size_t SpecializationCount(SpecializationsProxy* proxy) { return proxy ? proxy->m_specializations->GetCount() : 0; }
        VQStd::string_view SpecializationAt(SpecializationsProxy* proxy, std::size_t index)
        {
            return proxy ? proxy->m_specializations->GetSpecialization(index) : VQStd::string_view();
        }

        //! Scope of both script hosts, module and category of the registry.
        template<class Builder>
        void AddCommonAttributes(Builder& builder)
        {
            // The casts make the literals plain pointers; without them the argument would be a
            // character array whose type varies with the length of the text.
            builder->Attribute(Script::Attributes::Scope, Script::Attributes::ScopeFlags::Common)
                ->Attribute(Script::Attributes::Module, static_cast<const char*>("settingsregistry"))
                ->Attribute(Script::Attributes::Category, static_cast<const char*>("SettingsRegistry"));
        }
    } // namespace

    void ReflectSettingsRegistryToBehaviorContext(BehaviorContext& context)
    {
        // Types before their users, so that a script context bound already can convert them:
        // the format travels through scripts as a value of its own type.
        {
            auto format = context.Class<Format>();
            AddCommonAttributes(format);
        }
        {
            auto specializations = context.Class<SpecializationsProxy>("Specializations");
            AddCommonAttributes(specializations);
            specializations->Method("Append", &AppendSpecialization)
                ->Method("Contains", &ContainsSpecialization)
                ->Method("GetPriority", &SpecializationPriority)
                ->Method("GetCount", &SpecializationCount)
                ->Method("GetSpecialization", &SpecializationAt);
        }
        {
            // Scripts see the proxy under the name of the interface, so the C++ name of the proxy
            // does not appear in this binding.
            auto proxy = context.Class<SettingsRegistryScriptProxy>("SettingsRegistryInterface");
            AddCommonAttributes(proxy);
            BehaviorVqEventDescription notifyDescription;
            notifyDescription.m_eventName = "SettingsRegistry Notify Event";
            notifyDescription.m_parameterNames = { "Json Path" };
            // The defaults fill the trailing parameters. MergeSettingsFile called with just a path
            // uses an empty root key and the merge patch format; MergeSettingsFolder called with
            // just a path uses an empty specialization set and an empty platform.
            proxy->Method("IsValid", &IsValid)
                ->Method("MergeSettings", &MergeSettings, nullptr, BehaviorMakeDefaultValues(Format::JsonMergePatch))
                ->Method("MergeSettingsFile", &MergeSettingsFile, nullptr, BehaviorMakeDefaultValues(VQStd::string_view(), Format::JsonMergePatch))
                ->Method("MergeSettingsFolder", &MergeSettingsFolder, nullptr,
                    BehaviorMakeDefaultValues(SpecializationsProxy(), VQStd::string_view()))
                ->Method("SetBool", &SetValue<bool>)
                ->Method("SetInt", &SetValue<s64>)
                ->Method("SetUInt", &SetValue<u64>)
                ->Method("SetFloat", &SetValue<double>)
                ->Method("SetString", &SetValue<VQStd::string_view>)
                ->Method("DumpSettings", &DumpSettings)
                ->Method("GetBool", &GetValue<bool>)
                ->Method("GetInt", &GetValue<s64>)
                ->Method("GetUInt", &GetValue<u64>)
                ->Method("GetFloat", &GetValue<double>)
                ->Method("GetString", &GetValue<VQStd::string>)
                ->Method("RemoveKey", &RemoveKey)
                ->Method("GetNotifyEvent", &GetNotifyEvent)
                ->Attribute(BehaviorVqEventDescriptionAttributeId, notifyDescription);
        }
        {
            // The null setter makes the property read-only. Binding the getter instead of a proxy
            // means the global registry is looked up at each read, so it may be registered after
            // this reflection has run.
            auto global = context.Property("g_SettingsRegistry", &GlobalSettingsRegistry, nullptr);
            AddCommonAttributes(global);
        }
        {
            auto method = context.Method("SettingsRegistry", &NewSettingsRegistry);
            AddCommonAttributes(method);
        }
        {
            auto jsonPatch = context.Property("JsonPatch", &JsonPatchFormat, nullptr);
            AddCommonAttributes(jsonPatch);
            auto jsonMergePatch = context.Property("JsonMergePatch", &JsonMergePatchFormat, nullptr);
            AddCommonAttributes(jsonMergePatch);
        }
    }

    // Meant to be called once per context: each call serves the one kind it is given, and a
    // context of another kind is left untouched.
    void ReflectSettingsRegistry(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Only the type is registered, with no fields, so none of the proxy's contents are
            // described for serialization.
            serialize->Class<SettingsRegistryScriptProxy>();
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            ReflectSettingsRegistryToBehaviorContext(*behavior);
        }
    }
} // namespace VQ::SettingsRegistryScriptUtils
