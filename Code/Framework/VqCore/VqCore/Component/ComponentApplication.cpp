/*
 * Starts, runs and shuts down an application built from modules, entities and a settings registry.
 * Construction brings up the parts that must exist first (clocks, name dictionary, settings
 * registry, lifecycle events, module manager, console). Create then merges the settings files,
 * makes the system entity, builds the reflection contexts and loads the modules. Tick and
 * TickSystem run queued events and broadcast time from two separate clocks, while entities sit in
 * one map by id whose changes are announced through events. Destroy takes down what Create built,
 * and the destructor calls it when the application is still started. Several applications may live
 * in one process: the first to register serves the global interfaces, and a later one keeps its
 * objects private.
 */
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Math/VertexContainer.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Component/ReflectionEnvironment.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/Console.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/PolygonPrism.h>
#include <VqCore/Math/Sfmt.h>
#include <VqCore/Math/SplineReflection.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/AllocatorManager.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Module/VqCoreModule.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/NativeUI/NativeUIRequests.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/ReflectionManager.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/SettingsRegistryScriptUtils.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/Time/TimeSystem.h>
#include <VqCore/UserSettings/UserSettings.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

namespace VQ
{
    namespace
    {
        constexpr const char* EngineRootKey = "/ZENO/Runtime/FilePaths/EngineRootFolder";
        constexpr const char* Platform = "Linux";
        // InitializeLifecyleEvents registers these names with the settings registry before the
        // first signal goes out. A new event signalled by this class belongs in the list too.
        constexpr const char* LifecycleEvents[] = { "SystemAllocatorCreated", "SystemAllocatorPendingDestruction",
            "SettingsRegistryAvailable", "SettingsRegistryUnavailable", "ConsoleAvailable", "ConsoleUnavailable",
            "ReflectionManagerAvailable", "ReflectionManagerUnavailable", "GemsLoaded", "GemsUnloaded", "SystemComponentsActivated",
            "SystemComponentsDeactivated", "CriticalAssetsCompiled" };
        constexpr VQStd::string_view ProjectPathKey = "/Vantor/VqCore/Bootstrap/project_path";
        constexpr VQStd::string_view ProjectNameKey = "/ZENO/Runtime/Manifest/Project/project_name";
        constexpr VQStd::string_view CommandLineChangedKey = "/ZENO/Runtime/CommandLineChanged";
        constexpr VQStd::string_view SpecializationsRootKey = "/ZENO/Settings/Specializations";

        void PrintEntityName(const ConsoleCommandContainer& arguments)
        {
            // Without an argument there is no id to look up, and front() on an empty container
            // would be undefined.
            if (arguments.empty())
            {
                return;
            }
            // Leading digits that do not fit 64 bits name no entity: they read as the largest
            // value, never as the lower bits that wrapping them would leave.
            const VQStd::string_view text = arguments.front();
            // Zero stays in place when the text does not start with a digit, because from_chars
            // leaves its output untouched then. "42abc" gives 42, "abc" and "-5" give 0, and
            // 99999999999999999999 is out of range and gives 18446744073709551615.
            u64 id = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc::result_out_of_range)
            {
                id = std::numeric_limits<u64>::max();
            }
            VQStd::string name;
            // Without a registered application the name stays empty and the line is still printed.
            if (ComponentApplicationRequests* application = ::VQ::Interface<ComponentApplicationRequests>::Get())
            {
                name = application->GetEntityName(EntityId(id));
            }
            VQ_Printf("Entity Debug", "EntityId: %llu, Entity Name: %s", static_cast<unsigned long long>(id), name.c_str());
        }

        // Built during static initialisation, before an application has made its console. It waits
        // in the deferred list until InitializeConsole links that list.
        ConsoleFunctor<void, false> s_printEntityNameCommand("PrintEntityName",
            "Parameter: EntityId value, Prints the name of the entity to the console", ConsoleFunctorFlags::DontDuplicate, &PrintEntityName);

        // The command line is merged again after each settings file it must override: once in
        // InitializeSettingsRegistry and, with the settings registry enabled, four more times in
        // Create. Setting and removing keys can be repeated without harm, so dump and set-file
        // commands are left out of these passes.
        SettingsRegistryMergeUtils::CommandsToParse SetAndRemoveOnly()
        {
            SettingsRegistryMergeUtils::CommandsToParse commands;
            commands.m_parseDumpCommands = false;
            commands.m_parseSetCommands = true;
            commands.m_parseRemoveCommands = true;
            commands.m_parseSetFileCommands = false;
            return commands;
        }

        //! Whether a module path from the gems' list names the library an application descriptor gives:
        //! the given text must make up the path's whole file name, with or without the "lib" prefix and
        //! ".so" suffix the loader adds. A mere substring would take "Foo" for "Foo.Editor" and never load it.
        bool NamesSameLibrary(VQStd::string_view listed, VQStd::string_view given)
        {
            constexpr VQStd::string_view prefix = "lib";
            constexpr VQStd::string_view suffix = ".so";
            // An entry without a path matches whatever is listed, so it adds nothing once the list
            // holds a module.
            if (given.empty())
            {
                return true;
            }
            // The text can also occur earlier in the path, so the search goes on after a failed
            // match. For "Foo/libFoo.so" and "Foo", the hit at 0 fails because "/libFoo.so"
            // follows it. The hit at 7 succeeds, with "Foo/lib" before it and ".so" after it.
            for (std::size_t at = listed.find(given); at != VQStd::string_view::npos; at = listed.find(given, at + 1))
            {
                const VQStd::string_view before = listed.substr(0, at);
                const VQStd::string_view after = listed.substr(at + given.size());
                // The match must begin the file name, directly or after a "lib" that itself begins
                // it. In "bin/libFoo.so" the text before "Foo" is "bin/lib", 7 characters long,
                // and the one at index 3 is '/', so it counts. In "bin/mylibFoo.so" that place
                // holds 'y', so it does not.
                const bool startsName = before.empty() || before.back() == '/' ||
                    (before.ends_with(prefix) && (before.size() == prefix.size() || before[before.size() - prefix.size() - 1] == '/'));
                if (startsName && (after.empty() || after == suffix))
                {
                    return true;
                }
            }
            return false;
        }

        //! Refuses every later load into the descriptor, whose application is going.
        void DetachDescriptorFactory(const ComponentApplication::Descriptor* descriptor);

        //! The name dictionary an application makes serves every application of the process: destroyed with the
        //! one that made it, it left a second one still running without any, its names no longer found by hash.
        //! It goes with the last application that uses it; one made by someone else stays theirs.
        struct ApplicationNameDictionary
        {
            // Guards the two members below. Testing for a dictionary, creating it and counting its
            // user must be one step, or two applications starting together could both create one.
            std::mutex m_mutex;
            // Applications that got true from AcquireApplicationNameDictionary and have not
            // released it yet.
            int m_users = 0;
            bool m_madeByApplications = false;
        };

        ApplicationNameDictionary& GetApplicationNameDictionary()
        {
            // A function-local static is built on first use, so an application constructed during
            // static initialisation of another source file finds the mutex ready.
            static ApplicationNameDictionary s_dictionary;
            return s_dictionary;
        }

        //! True when the application shares the dictionary applications made, and must release it.
        bool AcquireApplicationNameDictionary()
        {
            ApplicationNameDictionary& shared = GetApplicationNameDictionary();
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            if (!NameDictionary::IsReady())
            {
                NameDictionary::Create();
                shared.m_madeByApplications = true;
            }
            // Somebody else made the dictionary: the count stays as it is, and the caller must not
            // release.
            if (!shared.m_madeByApplications)
            {
                return false;
            }
            ++shared.m_users;
            return true;
        }

        // Call it once for each Acquire that returned true; a surplus call would push the count
        // below zero and upset the sharing.
        void ReleaseApplicationNameDictionary()
        {
            ApplicationNameDictionary& shared = GetApplicationNameDictionary();
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            if (--shared.m_users == 0 && shared.m_madeByApplications)
            {
                NameDictionary::Destroy();
                // Cleared so that an application constructed later creates a dictionary of its own
                // and counts it from the start.
                shared.m_madeByApplications = false;
            }
        }
    } // namespace

    ComponentApplication::ComponentApplication()
        : ComponentApplication(0, nullptr, {})
    {
    }

    ComponentApplication::ComponentApplication(ComponentApplicationSettings settings)
        : ComponentApplication(0, nullptr, settings)
    {
    }

    ComponentApplication::ComponentApplication(int argC, char** argV)
        : ComponentApplication(argC, argV, {})
    {
    }

    // The other constructors delegate here, so there is a single start-up path. Zero arguments
    // with a null argV stands for "no command line".
    ComponentApplication::ComponentApplication(int argC, char** argV, ComponentApplicationSettings settings)
    {
        Construct(argC, argV, settings);
    }

    // The order matters: the command line is parsed before the registry stores it, the registry
    // exists before lifecycle events are registered in it, and those events are registered before
    // InitializeConsole signals one of them.
    void ComponentApplication::Construct(int argC, char** argV, const ComponentApplicationSettings& settings)
    {
        // The first time system is the process's time interface; the system tick's
        // clock is the application's own, so it does not compete for that role.
        m_tickTime = std::make_unique<TimeSystem>();
        m_systemTickTime = std::make_unique<TimeSystem>(nullptr, TimeSystem::Registration::Private);
        if (::VQ::Interface<ComponentApplicationRequests>::Get() == nullptr)
        {
            ::VQ::Interface<ComponentApplicationRequests>::Register(this);
        }
        // The code further on reads m_argC and m_argV as an ordinary argument list, so a null argV
        // is replaced by a list of one placeholder program name, held in a member so that it lives
        // as long as the application.
        if (argV == nullptr)
        {
            std::strcpy(m_argVText, "no_argv_supplied");
            argC = 1;
            argV = &m_argVTextAddress;
        }
        m_argC = argC;
        m_argV = argV;
        // Taken from the allocator manager before tracking is configured, so that this first
        // configuration uses the mode already chosen there. Create repeats the step with the
        // caller's descriptor.
        m_descriptor.m_recordingMode = static_cast<u32>(AllocatorManager::Instance().m_defaultTrackingRecordMode);
        Debug::ITrace::Instance().Init();
        ConfigureSystemAllocatorTracking();
        m_commandLine.Parse(m_argC, m_argV);

        // The result is remembered because the destructor may release only what was really
        // acquired.
        m_ownsNameDictionary = AcquireApplicationNameDictionary();
        InitializeSettingsRegistry(settings);
        InitializeEventLoggerFactory();
        InitializeLifecyleEvents(*m_registry);
        m_moduleManager = std::make_unique<ModuleManager>();
        InitializeConsole(*m_registry);
    }

    // Each global interface is given up only if it still points at this application's own object,
    // so ending a second application leaves the first one's registrations alone. The registry goes
    // after the console and the tracker, because both were built on it and Signal writes its
    // events there.
    ComponentApplication::~ComponentApplication()
    {
        // The entities Destroy deletes find the application through the interface to announce their
        // deactivation and removal: it stays registered until they are gone, as after an explicit Destroy.
        if (m_started)
        {
            Destroy();
        }
        if (::VQ::Interface<ComponentApplicationRequests>::Get() == this)
        {
            ::VQ::Interface<ComponentApplicationRequests>::Unregister(this);
        }
        // The handlers hold references to the registry or to this object, so they are disconnected
        // while both still exist.
        m_commandLineWatcher.Disconnect();
        m_projectNameWatcher.Disconnect();
        m_projectPathWatcher.Disconnect();
        // The commands are bound to the registry and the tracker; they go with the console.
        m_originConsoleCommands.clear();
        m_registryConsoleCommands.clear();
        // Only the console that serves the process announces its end. A private one was not
        // announced as available either.
        if (m_console && ::VQ::Interface<IConsole>::Get() == m_console.get())
        {
            ::VQ::Interface<IConsole>::Unregister(m_console.get());
            Signal("ConsoleUnavailable");
        }
        m_console.reset();
        m_moduleManager.reset();
        if (m_originTracker && ::VQ::Interface<SettingsRegistryOriginTracker>::Get() == m_originTracker.get())
        {
            ::VQ::Interface<SettingsRegistryOriginTracker>::Unregister(m_originTracker.get());
        }
        m_originTracker.reset();
        if (m_registry && ::VQ::Interface<SettingsRegistryInterface>::Get() == m_registry.get())
        {
            ::VQ::Interface<SettingsRegistryInterface>::Unregister(m_registry.get());
            // Signal reaches the registry through m_registry and not through the interface, so
            // these events still go out after the unregistration above. They must come before the
            // reset.
            Signal("SettingsRegistryUnavailable");
            Signal("SystemAllocatorPendingDestruction");
        }
        m_registry.reset();
        if (m_ownsNameDictionary)
        {
            ReleaseApplicationNameDictionary();
        }
        if (m_loggerFactory && ::VQ::Interface<Metrics::IEventLoggerFactory>::Get() == m_loggerFactory.get())
        {
            ::VQ::Interface<Metrics::IEventLoggerFactory>::Unregister(m_loggerFactory.get());
        }
        m_loggerFactory.reset();
        m_commandLine = CommandLine();
        m_entityAddedEvent.DisconnectAllHandlers();
        m_entityRemovedEvent.DisconnectAllHandlers();
        m_entityActivatedEvent.DisconnectAllHandlers();
        m_entityDeactivatedEvent.DisconnectAllHandlers();
        // Serialize contexts may outlive this object. From here on their factory returns null
        // instead of the address of a descriptor that is about to vanish.
        DetachDescriptorFactory(&m_descriptor);
        Debug::ITrace::Instance().Destroy();
    }

    // Called from Construct with the default recording mode and again from Create once the
    // caller's descriptor has been copied in, so the later values replace the earlier ones. When
    // the allocator keeps no records there is nothing to configure.
    void ComponentApplication::ConfigureSystemAllocatorTracking()
    {
        if (Debug::AllocationRecords* records = AllocatorInstance<SystemAllocator>::Get().GetRecords())
        {
            records->SetMode(static_cast<Debug::AllocationRecordMode>(m_descriptor.m_recordingMode));
            records->AutoIntegrityCheck(m_descriptor.m_autoIntegrityCheck);
            records->MarkUallocatedMemory(m_descriptor.m_markUnallocatedMemory);
            records->SetSaveNames(m_descriptor.m_allocationRecordsSaveNames);
            records->SetDecodeImmediately(m_descriptor.m_allocationRecordsAttemptDecodeImmediately);
        }
    }

    void ComponentApplication::InitializeEventLoggerFactory()
    {
        // Another application's factory keeps serving the process; this one then stays private.
        m_loggerFactory = std::make_unique<Metrics::EventLoggerFactoryImpl>();
        if (::VQ::Interface<Metrics::IEventLoggerFactory>::Get() == nullptr)
        {
            ::VQ::Interface<Metrics::IEventLoggerFactory>::Register(m_loggerFactory.get());
        }
    }

    // The start-up text goes in first, then the command line is stored, the user registry merged
    // and the command line applied over it. The runtime file paths come last because they are
    // derived from the values the earlier steps left behind.
    void ComponentApplication::InitializeSettingsRegistry(const ComponentApplicationSettings& settings)
    {
        SettingsRegistryMergeUtils::ParseCommandLine(m_commandLine);
        m_registry = std::make_unique<SettingsRegistryImpl>();
        m_registry->MergeSettings(settings.m_registryText, settings.m_registryFormat, "");
        if (::VQ::Interface<SettingsRegistryInterface>::Get() == nullptr)
        {
            ::VQ::Interface<SettingsRegistryInterface>::Register(m_registry.get());
        }
        // Created before anything is merged, so that every file that sets a key is recorded.
        m_originTracker = std::make_unique<SettingsRegistryOriginTracker>(*m_registry);
        if (::VQ::Interface<SettingsRegistryOriginTracker>::Get() == nullptr)
        {
            ::VQ::Interface<SettingsRegistryOriginTracker>::Register(m_originTracker.get());
        }
        // Done before the watchers are registered, so this application's own watchers do not react
        // to it.
        SettingsRegistryMergeUtils::StoreCommandLineToRegistry(*m_registry, m_commandLine);
        // Registered before the merges that follow, so that a project path or project name
        // arriving with them is noticed.
        RegisterRegistryWatchers();
        // No specializations are known at this stage. Create merges the user registry again with
        // the full set.
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_ZenoUserRegistry(*m_registry, Platform, {}, nullptr);
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_CommandLine(*m_registry, m_commandLine, SetAndRemoveOnly());
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(*m_registry);
    }

    // The three handlers are members and must stay connected for as long as the registry should
    // react. The first two each remember the last value they acted on, which filters out
    // notifications that change nothing.
    void ComponentApplication::RegisterRegistryWatchers()
    {
        using NotifyEventArgs = SettingsRegistryInterface::NotifyEventArgs;
        using FixedValueString = SettingsRegistryInterface::FixedValueString;
        SettingsRegistryInterface& registry = *m_registry;

        m_projectPathWatcher = SettingsRegistryInterface::NotifyEventHandler(
            [&registry, remembered = FixedValueString()](const NotifyEventArgs& args) mutable
            {
                // A change to an enclosing object, such as "/Vantor/VqCore/Bootstrap", can replace
                // the project path without naming its key, so related paths count as well as the
                // exact one.
                if (!SettingsRegistryMergeUtils::IsPathAncestorDescendantOrEqual(ProjectPathKey, args.m_jsonKeyPath))
                {
                    return;
                }
                FixedValueString projectPath;
                // Compared as paths and not as text, so that only a different location triggers
                // the derivation of the file paths.
                if (registry.Get(projectPath, ProjectPathKey) &&
                    IO::PathView(VQStd::string_view(projectPath.data(), projectPath.size()), IO::PosixPathSeparator) !=
                        IO::PathView(VQStd::string_view(remembered.data(), remembered.size()), IO::PosixPathSeparator))
                {
                    // Remembered before the paths are added: that call writes to the registry and
                    // may bring this handler in again, which then finds the path unchanged and
                    // stops.
                    remembered = projectPath;
                    SettingsRegistryMergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(registry);
                }
            });
        registry.RegisterNotifier(m_projectPathWatcher);

        // Keeps the project's name present as a specialization. When the name changes from "Alpha"
        // to "Beta", the key ending in "/Alpha" is removed and the one ending in "/Beta" is set to
        // true, so settings for the old project no longer apply.
        m_projectNameWatcher = SettingsRegistryInterface::NotifyEventHandler(
            [&registry, remembered = VQStd::string()](const NotifyEventArgs& args) mutable
            {
                if (!SettingsRegistryMergeUtils::IsPathAncestorDescendantOrEqual(ProjectNameKey, args.m_jsonKeyPath))
                {
                    return;
                }
                VQStd::string projectName;
                // A notification without a readable name, or with the name already handled, leaves
                // the specializations as they are.
                if (!registry.Get(projectName, ProjectNameKey) || projectName == remembered)
                {
                    return;
                }
                // The name comes from the project's files: it is one member of the object, so a
                // '/' or '~' in it is escaped instead of reaching other keys.
                VQStd::string oldKey(SpecializationsRootKey);
                // The key to remove needs the previous name, so it is built before remembered is
                // overwritten. In a JSON pointer a name such as "a/b" is written "a~1b" and stays
                // a single member.
                SettingsInternal::AppendJsonPointerToken(oldKey, remembered);
                registry.Remove(oldKey);
                remembered = projectName;
                VQStd::string newKey(SpecializationsRootKey);
                SettingsInternal::AppendJsonPointerToken(newKey, projectName);
                registry.Set(newKey, true);
            });
        registry.RegisterNotifier(m_projectNameWatcher);

        m_commandLineWatcher = SettingsRegistryInterface::NotifyEventHandler(
            [this](const NotifyEventArgs& args)
            {
                // An exact match is enough here, since this key serves as a signal: when it is
                // touched, the command line is read back from the registry into m_commandLine,
                // which later merges and ExecuteCommandLine use.
                if (args.m_jsonKeyPath == CommandLineChangedKey)
                {
                    SettingsRegistryMergeUtils::GetCommandLineFromRegistry(*m_registry, m_commandLine);
                }
            });
        registry.RegisterNotifier(m_commandLineWatcher);
    }

    void ComponentApplication::InitializeLifecyleEvents(SettingsRegistryInterface& registry)
    {
        // Registration of the whole list comes first, so the two signals below and those sent
        // later refer to known events.
        for (const char* eventName : LifecycleEvents)
        {
            ComponentApplicationLifecycle::RegisterEvent(registry, eventName);
        }
        // Both things already exist at this point. Their events are signalled late because the
        // registry that carries them had to be built first.
        ComponentApplicationLifecycle::SignalEvent(registry, "SystemAllocatorCreated", "{}");
        ComponentApplicationLifecycle::SignalEvent(registry, "SettingsRegistryAvailable", "{}");
    }

    // Every application gets a console, but only the one that becomes the process's console takes
    // over the deferred functors and the registry commands. With another console registered, the
    // two command holders stay empty and ConsoleAvailable is not signalled.
    void ComponentApplication::InitializeConsole(SettingsRegistryInterface& registry)
    {
        m_console = std::make_unique<Console>(registry);
        if (::VQ::Interface<IConsole>::Get() != nullptr)
        {
            return;
        }
        ::VQ::Interface<IConsole>::Register(m_console.get());
        // Set before the linking, so that the flag already tells functors the deferred list has
        // been taken over.
        ConsoleFunctorBase::s_deferredHeadInvoked = true;
        m_console->LinkDeferredFunctors(ConsoleFunctorBase::s_deferredHead);
        m_registryConsoleCommands = SettingsRegistryConsoleUtils::RegisterVqConsoleCommands(registry, *m_console);
        m_originConsoleCommands = SettingsRegistryConsoleUtils::RegisterVqConsoleCommands(*m_originTracker, *m_console);
        ComponentApplicationLifecycle::SignalEvent(registry, "ConsoleAvailable", "{}");
    }

    // Does nothing without a registry, so it can be called at any point of the teardown.
    void ComponentApplication::Signal(VQStd::string_view eventName)
    {
        if (m_registry)
        {
            ComponentApplicationLifecycle::SignalEvent(*m_registry, eventName, "{}");
        }
    }

    // Returns this application's own registry, which differs from the one behind the global
    // interface when another application registered first. The application keeps ownership.
    SettingsRegistryInterface* ComponentApplication::GetSettingsRegistry() const
    {
        return m_registry.get();
    }

    // User settings are merged at both ends. The resulting order is user, build dependencies,
    // engine, gems, project and user again, so the last pass puts the user's and the command
    // line's values above those of the project.
    void ComponentApplication::MergeSettingsToRegistry(SettingsRegistryInterface& registry)
    {
        if (!m_startupParameters.m_withSettingsRegistry)
        {
            return;
        }
        SettingsRegistryInterface::Specializations specializations;
        SetSettingsRegistrySpecializations(specializations);
        // One buffer is handed through the whole chain of merges, so they can reuse its memory.
        VQStd::vector<char> scratchBuffer;
        MergeSharedSettings(registry, specializations, scratchBuffer);
        MergeUserSettings(registry, specializations, scratchBuffer);
    }

    void ComponentApplication::SetSettingsRegistrySpecializations(SettingsRegistryInterface::Specializations& specializations)
    {
        if (!m_startupParameters.m_withSettingsRegistry)
        {
            return;
        }
        // The fixed "release" entry goes in ahead of the ones the registry supplies, among them
        // the project name that m_projectNameWatcher maintains.
        specializations.Append("release");
        SettingsRegistryMergeUtils::QuerySpecializationsFromRegistry(*m_registry, specializations);
    }

    // The command line is applied again after each of the two user files, so neither file has the
    // last word over a value given there. Runtime file paths are derived at the end, from the
    // values that won.
    void ComponentApplication::MergeUserSettings(SettingsRegistryInterface& registry,
        const SettingsRegistryInterface::Specializations& specializations, VQStd::vector<char>& scratchBuffer)
    {
        using namespace SettingsRegistryMergeUtils;
        MergeSettingsToRegistry_ZenoUserRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_CommandLine(registry, m_commandLine, SetAndRemoveOnly());
        MergeSettingsToRegistry_ProjectUserRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_CommandLine(registry, m_commandLine, SetAndRemoveOnly());
        MergeSettingsToRegistry_AddRuntimeFilePaths(registry);
    }

    void ComponentApplication::MergeSharedSettings(SettingsRegistryInterface& registry,
        const SettingsRegistryInterface::Specializations& specializations, VQStd::vector<char>& scratchBuffer)
    {
        using namespace SettingsRegistryMergeUtils;
        // Run ahead of the other registries because engine, project and similar paths may be set
        // in the user's files or on the command line, and those paths tell where the rest is
        // found.
        MergeUserSettings(registry, specializations, scratchBuffer);
        MergeSettingsToRegistry_TargetBuildDependencyRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_EngineRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_GemRegistries(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_ProjectRegistry(registry, Platform, specializations, &scratchBuffer);
    }

    Entity* ComponentApplication::Create(const Descriptor& descriptor)
    {
        return Create(descriptor, StartupParameters());
    }

    // Returns the system entity, which the application keeps owning and which Destroy frees. A
    // null result means that the engine root is unknown and nothing was started. After Destroy the
    // application may be created again.
    Entity* ComponentApplication::Create(const Descriptor& descriptor, const StartupParameters& startupParameters)
    {
        if (m_started)
        {
            // Going on would replace the running system entity and load every module a second time.
            VQ_Assert(false, "Component application already started!");
            return m_systemEntity.get();
        }
        if (m_startupParameters.m_withSettingsRegistry && m_registry->GetType(EngineRootKey).m_type == SettingsRegistryInterface::Type::NoType)
        {
            ReportBadEngineRoot();
            return nullptr;
        }
        // Stored before the merge, because MergeSettingsToRegistry and the functions it calls read
        // m_withSettingsRegistry from this member.
        m_startupParameters = startupParameters;
        // The values are copied into the existing member, so its address stays the same; the
        // factory from AttachDescriptorFactory loads into that address.
        m_descriptor = descriptor;
        ConfigureSystemAllocatorTracking();
        MergeSettingsToRegistry(*m_registry);

        m_systemEntity = std::make_unique<Entity>(EntityId(SystemEntityId), "SystemEntity");
        CreateCommon();
        VQ_Assert(m_systemEntity != nullptr, "SystemEntity failed to initialize!");
        // Comes after CreateCommon because the component descriptors it looks up may be supplied
        // by modules that have just been loaded.
        AddRequiredSystemComponents(m_systemEntity.get());
        // Set last: until then the destructor does not call Destroy.
        m_started = true;
        return m_systemEntity.get();
    }

    void ComponentApplication::ReportBadEngineRoot()
    {
        VQStd::string message = "Unable to determine a valid path to the engine.\n"
                                "Check parameters such as --project-path and --engine-path and make sure they are valid.\n";
        if (SettingsRegistryInterface* registry = ::VQ::Interface<SettingsRegistryInterface>::Get())
        {
            VQStd::string errorText;
            // The detail is optional. Without it the general message stands alone and has no empty
            // "Additional Info" heading.
            if (registry->Get(errorText, "/ZENO/Runtime/FilePaths/ErrorText") && !errorText.empty())
            {
                message += "Additional Info:\n";
                message += errorText;
            }
        }
        // The trace always hears of it: a native UI whose dialogs are off shows nothing.
        VQ_Error("ComponentApplication", false, "MORVA Fatal Error: %s\n", message.c_str());
        if (const NativeUI::NativeUIRequests* nativeUI = ::VQ::Interface<NativeUI::NativeUIRequests>::Get())
        {
            nativeUI->DisplayOkDialog("MORVA Fatal Error", message, false);
        }
    }

    // Reflection comes before the modules, so that component descriptors can be reflected as
    // modules register them. The request buses are connected before loading too, which lets module
    // code reach the application while it starts.
    void ComponentApplication::CreateCommon()
    {
        Sfmt::Create();
        CreateReflectionManager();
        if (m_startupParameters.m_withEditContext)
        {
            if (SerializeContext* serialize = GetSerializeContext())
            {
                // Must exist before Reflect runs: Descriptor::Reflect adds its editor entries only
                // when the serialize context already has an edit context.
                serialize->CreateEditContext();
            }
        }
        if (ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager())
        {
            // Registered under the application's own type id. The lambda passes each context on to
            // the member Reflect, which needs this object to point descriptor loads at
            // m_descriptor.
            manager->Reflect(RTTI_GetType(), [this](ReflectContext* context) { Reflect(context); });
        }
        RegisterCoreComponents();
        Signal("ReflectionManagerAvailable");
        // Opens both tick queues for the running application. Destroy drains and closes them
        // again.
        TickBus::AllowFunctionQueuing(true);
        SystemTickBus::AllowFunctionQueuing(true);
        RegisterCoreEventLogger();

        ComponentApplicationBus::Handler::BusConnect();
        TickRequestBus::Handler::BusConnect();
        // The hook runs after the buses are connected and before the first module is loaded.
        OnModulesLoading();
        LoadModules();
        Signal("GemsLoaded");

        if (m_startupParameters.m_withSettingsRegistry)
        {
            VQStd::string cacheRoot;
            m_registry->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder");
            IO::Path userConfig(VQStd::string_view(cacheRoot), IO::PosixPathSeparator);
            userConfig /= "user.cfg";
            m_console->ExecuteConfigFile(userConfig.Native());
        }
        // Runs after user.cfg, so a console value given on the command line replaces the one from
        // the file.
        m_console->ExecuteCommandLine(m_commandLine);
    }

    // The manager owns the contexts, while the registry only receives pointers to two of them.
    // DestroyReflectionManager has to undo that link first.
    void ComponentApplication::CreateReflectionManager()
    {
        ReflectionEnvironment::Init();
        ReflectionManager& manager = *ReflectionEnvironment::GetReflectionManager();
        manager.AddReflectContext(std::make_unique<SerializeContext>(true, false));
        manager.AddReflectContext(std::make_unique<BehaviorContext>());
        manager.AddReflectContext(std::make_unique<JsonRegistrationContext>());
        // Object reads of the registry (the streamer's profiles among them) load through these contexts.
        if (m_registry)
        {
            m_registry->SetContext(manager.GetReflectContext<SerializeContext>());
            m_registry->SetContext(manager.GetReflectContext<JsonRegistrationContext>());
        }
    }

    void ComponentApplication::DestroyReflectionManager()
    {
        if (m_registry)
        {
            // The registry lets go of both contexts before Clear destroys them, otherwise its next
            // object read would use freed memory. The casts pick the overload, since a bare
            // nullptr would fit both.
            m_registry->SetContext(static_cast<SerializeContext*>(nullptr));
            m_registry->SetContext(static_cast<JsonRegistrationContext*>(nullptr));
        }
        if (ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager())
        {
            manager->Clear();
        }
        ReflectionEnvironment::Reset();
    }

    // Called for a context of any kind; the calls below receive it as it is, and
    // Descriptor::Reflect, for one, skips a context that is not a SerializeContext.
    void ComponentApplication::Reflect(ReflectContext* context)
    {
        Entity::Reflect(context);
        ModuleManager::Reflect(context);
        // Passing the application makes a loaded descriptor land in its m_descriptor instead of in
        // a new object.
        Descriptor::Reflect(context, this);
        VertexContainerReflect(context);
        Internal::ReflectSplines(context);
        PolygonPrismReflect(context);
        Name::Reflect(context);
        IO::PathReflect(context);
        SettingsRegistryScriptUtils::ReflectSettingsRegistry(context);
    }

    namespace
    {
        //! Loads into one application's own descriptor instead of allocating one; without an application (or once
        //! it has gone) a load is refused.
        class DescriptorFactory : public Serialize::IObjectFactory
        {
        public:
            explicit DescriptorFactory(ComponentApplication::Descriptor* descriptor)
                : m_descriptor(descriptor)
            {
            }
            void* Create(const char* name) override
            {
                VQ_UNUSED(name);
                // The address of the application's own member, or null once the application has
                // gone, which refuses the load.
                return m_descriptor.load();
            }
            // Nothing to free: the descriptor is a member of its application and ends with it.
            // CreatesOwnedInstances returns false for the same reason.
            void Destroy(void* instance) override { VQ_UNUSED(instance); }
            bool CreatesOwnedInstances() const override { return false; }

            // Atomic because Create reads it without the mutex, possibly on a loading thread,
            // while DetachDescriptorFactory clears it.
            std::atomic<ComponentApplication::Descriptor*> m_descriptor;
        };

        //! Each application's contexts share its own factory: one factory for all would load into whichever
        //! application reflected last. A context keeps its factory however long it lives, so no factory is ever
        //! freed; an application's destructor only detaches its own, which stays behind, refusing.
        struct DescriptorFactories
        {
            // Guards the two lists. The refusing factory needs no lock, since its pointer is null
            // from the start and does not change.
            std::mutex m_mutex;
            std::vector<DescriptorFactory*> m_attached;
            // Factories of applications that have ended. Holding them here keeps them reachable
            // for the life of the process.
            std::vector<DescriptorFactory*> m_detached;
            DescriptorFactory m_refusing{ nullptr };
        };

        DescriptorFactories& GetDescriptorFactories()
        {
            // Never destroyed: contexts that outlive the statics may still ask their factory.
            static DescriptorFactories* factories = new DescriptorFactories();
            return *factories;
        }

        // Finds the factory by the descriptor's address, so reflecting the same application into
        // another context, or again after a second Create, gives the same factory instead of a new
        // one.
        DescriptorFactory* AttachDescriptorFactory(ComponentApplication::Descriptor* descriptor)
        {
            DescriptorFactories& factories = GetDescriptorFactories();
            if (descriptor == nullptr)
            {
                return &factories.m_refusing;
            }
            std::lock_guard<std::mutex> lock(factories.m_mutex);
            for (DescriptorFactory* factory : factories.m_attached)
            {
                if (factory->m_descriptor.load() == descriptor)
                {
                    return factory;
                }
            }
            // Ownership goes to the list, and the pointer stays valid when the vector grows
            // because only pointers are moved.
            factories.m_attached.push_back(new DescriptorFactory(descriptor));
            return factories.m_attached.back();
        }

        void DetachDescriptorFactory(const ComponentApplication::Descriptor* descriptor)
        {
            DescriptorFactories& factories = GetDescriptorFactories();
            std::lock_guard<std::mutex> lock(factories.m_mutex);
            const auto found = std::find_if(factories.m_attached.begin(), factories.m_attached.end(),
                [descriptor](const DescriptorFactory* factory) { return factory->m_descriptor.load() == descriptor; });
            // An application that was never reflected into a serialize context has no factory,
            // which is not an error.
            if (found == factories.m_attached.end())
            {
                return;
            }
            // The entry leaves the attached list and its pointer is cleared. If a new application
            // is later built at the same address it gets a fresh factory, and contexts of the old
            // one go on being refused.
            DescriptorFactory* factory = *found;
            factories.m_attached.erase(found);
            factory->m_descriptor.store(nullptr);
            factories.m_detached.push_back(factory);
        }

        //! The value of an element stored as any integer type; false when it holds none.
        bool ReadStoredInteger(Serialize::DataElementNode& element, u64& value)
        {
            const auto readAs = [&element, &value](auto typed)
            {
                using Stored = decltype(typed);
                Stored stored{};
                if (element.GetId() != VqTypeInfo<Stored>::Uuid() || !element.GetData(stored))
                {
                    return false;
                }
                // Negative values are sign-extended and survive a later narrowing: an s32 of -1
                // becomes 0xFFFFFFFFFFFFFFFF here, and the cast to u32 in ConvertDescriptor gives
                // 0xFFFFFFFF, the same 32 bits.
                value = static_cast<u64>(stored);
                return true;
            };
            return readAs(u32{}) || readAs(s32{}) || readAs(u64{}) || readAs(s64{}) || readAs(u16{}) || readAs(s16{}) || readAs(u8{}) ||
                readAs(s8{});
        }

        // Brings descriptors stored before version 2 to the integer types the fields have now.
        // Elements are recognised by the hash of their name, and others pass through untouched. It
        // returns true in every case, so an element that cannot be converted does not reject the
        // whole descriptor.
        bool ConvertDescriptor(SerializeContext& context, Serialize::DataElementNode& node)
        {
            if (node.GetVersion() >= 2)
            {
                return true;
            }
            // Converting an element clears what it holds: the stored value is read first and written back.
            for (int i = 0; i < node.GetNumSubElements(); ++i)
            {
                Serialize::DataElementNode& element = node.GetSubElement(i);
                u64 value = 0;
                if (element.GetName() == 0x764C147A)
                {
                    const bool stored = ReadStoredInteger(element, value);
                    // The value is written back only if one was read. Otherwise the converted
                    // element keeps what Convert left in it, and no invented zero is stored.
                    if (element.Convert(context, "recordingMode", VqTypeInfo<u32>::Uuid()) && stored)
                    {
                        element.SetData(context, static_cast<u32>(value));
                    }
                }
                else if (element.GetName() == 0xF8492566)
                {
                    const bool stored = ReadStoredInteger(element, value);
                    if (element.Convert<u64>(context) && stored)
                    {
                        element.SetData(context, value);
                    }
                }
            }
            return true;
        }
    } // namespace

    // The field names are what stored descriptors are matched by, so renaming one cuts off the
    // data saved under it. With a null application the class is still described, but loads through
    // the refusing factory yield nothing.
    void ComponentApplication::Descriptor::Reflect(ReflectContext* context, ComponentApplication* application)
    {
        DynamicModuleDescriptor::Reflect(context);
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Descriptor>(AttachDescriptorFactory(application ? &application->m_descriptor : nullptr))
                ->Version(2, &ConvertDescriptor)
                ->Field("useExistingAllocator", &Descriptor::m_useExistingAllocator)
                ->Field("allocationRecordsSaveNames", &Descriptor::m_allocationRecordsSaveNames)
                ->Field("allocationRecordsAttemptDecodeImmediately", &Descriptor::m_allocationRecordsAttemptDecodeImmediately)
                ->Field("recordingMode", &Descriptor::m_recordingMode)
                ->Field("autoIntegrityCheck", &Descriptor::m_autoIntegrityCheck)
                ->Field("markUnallocatedMemory", &Descriptor::m_markUnallocatedMemory)
                ->Field("doNotUsePools", &Descriptor::m_doNotUsePools)
                ->Field("enableScriptReflection", &Descriptor::m_enableScriptReflection)
                ->Field("blockSize", &Descriptor::m_blockSize)
                ->Field("modules", &Descriptor::m_modules);
            // Without an edit context only the stored form is described. The existing-allocator
            // flag, script reflection and the module list are stored but get no entry in the
            // editor.
            if (EditContext* edit = serialize->GetEditContext())
            {
                const Crc32 checkBox("CheckBox");
                edit->Class<Descriptor>("System memory settings", "Settings for managing application memory usage")
                    ->ClassElement(Crc32("EditorData"), "")
                    ->Attribute(Crc32("AutoExpand"), true)
                    ->DataElement(checkBox, &Descriptor::m_allocationRecordsSaveNames, "Record allocations with name saving",
                        "Saves names/filenames information on each allocation made, useful for tracking down leaks in dynamic modules "
                        "(ignored in Release builds)")
                    ->DataElement(checkBox, &Descriptor::m_allocationRecordsAttemptDecodeImmediately,
                        "Record allocations and attempt immediate decode",
                        "Decode callstacks for each allocation when they occur, used for tracking allocations that fail decoding. Very "
                        "expensive. (ignored in Release builds)")
                    ->DataElement(Crc32("ComboBox"), &Descriptor::m_recordingMode, "Stack recording mode",
                        "Stack record mode. (Ignored in final builds)")
                    ->DataElement(checkBox, &Descriptor::m_autoIntegrityCheck, "Validate allocations",
                        "Check allocations for integrity on each allocation/free (ignored in Release builds)")
                    ->DataElement(checkBox, &Descriptor::m_markUnallocatedMemory, "Mark freed memory",
                        "Set memory to 0xcd when a block is freed for debugging (ignored in Release builds)")
                    ->DataElement(checkBox, &Descriptor::m_doNotUsePools, "Don't pool allocations",
                        "Pipe pool allocations in system/tree heap (ignored in Release builds)")
                    ->DataElement(Crc32("SpinBox"), &Descriptor::m_blockSize, "Block size",
                        "Memory block size in bytes (must be multiple of the page size)");
            }
        }
    }

    // The caller's modules come first and the core module is appended after them, so it is present
    // even when no callback was given. The application keeps no pointer to the objects in the
    // list.
    void ComponentApplication::CreateStaticModules(VQStd::vector<Module*>& outModules)
    {
        if (m_startupParameters.m_onCreateStaticModules)
        {
            m_startupParameters.m_onCreateStaticModules(outModules);
        }
        outModules.push_back(new VqCoreModule());
    }

    // Static modules go first, so what they register is there when the dynamic ones start. Either
    // half can be switched off in the startup parameters.
    void ComponentApplication::LoadModules()
    {
        if (m_startupParameters.m_withStaticModules)
        {
            LoadStaticModules();
        }
        if (m_startupParameters.m_withDynamicModules)
        {
            LoadDynamicModules();
        }
    }

    void ComponentApplication::LoadStaticModules()
    {
        ModuleManagerRequests::LoadModulesResult results;
        // The module manager calls the lambda to obtain the list, so CreateStaticModules runs
        // inside this broadcast.
        ModuleManagerRequestBus::BroadcastResult(results, &ModuleManagerRequests::LoadStaticModules,
            [this](VQStd::vector<Module*>& modules) { CreateStaticModules(modules); }, ModuleInitializationSteps::DescriptorsRegistered);
    }

    // Collects modules from the registry under "/ZENO/Gems/<gem>/Targets/<target>", adds those of
    // the application descriptor that are not yet listed, and passes the result to the module
    // manager. Targets marked not to load automatically are left out.
    void ComponentApplication::LoadDynamicModules()
    {
        // One record per target name, kept in the order of first appearance, which also becomes
        // the load order.
        struct Target
        {
            VQStd::string m_name;
            VQStd::vector<VQStd::string> m_modules;
            bool m_autoLoad = true;
        };
        VQStd::vector<Target> targets;
        using VisitArgs = SettingsRegistryInterface::VisitArgs;
        using VisitResponse = SettingsRegistryInterface::VisitResponse;
        SettingsRegistryVisitorUtils::VisitObject(*m_registry,
            [this, &targets](const VisitArgs& gem)
            {
                VQStd::string targetsKey(gem.m_jsonKeyPath);
                targetsKey += "/Targets";
                SettingsRegistryVisitorUtils::VisitObject(*m_registry,
                    [this, &targets](const VisitArgs& target)
                    {
                        // Two gems may name the same target. They then share one record: its
                        // modules add up, and an AutoLoad of false in either switches the target
                        // off for both.
                        auto found = std::find_if(
                            targets.begin(), targets.end(), [&target](const Target& record) { return record.m_name == target.m_fieldName; });
                        if (found == targets.end())
                        {
                            found = targets.insert(targets.end(), Target{ VQStd::string(target.m_fieldName), {}, true });
                        }
                        VQStd::string key(target.m_jsonKeyPath);
                        bool autoLoad = true;
                        // A missing or unreadable AutoLoad leaves the target enabled; only an
                        // explicit false turns it off.
                        if (m_registry->Get(autoLoad, key + "/AutoLoad") && !autoLoad)
                        {
                            found->m_autoLoad = false;
                        }
                        // The iterator found stays valid through this visit, because the inner
                        // callback adds to the record's modules and not to targets.
                        SettingsRegistryVisitorUtils::VisitArray(*m_registry,
                            [this, &found](const VisitArgs& module)
                            {
                                VQStd::string name;
                                // Array entries that are not strings are passed over.
                                if (module.m_type.m_type == SettingsRegistryInterface::Type::String && m_registry->Get(name, module.m_jsonKeyPath))
                                {
                                    found->m_modules.push_back(name);
                                }
                                // Skip keeps the visitor from descending into the entry, whose
                                // contents are read here by key where needed.
                                return VisitResponse::Skip;
                            },
                            key + "/Modules");
                        return VisitResponse::Skip;
                    },
                    targetsKey);
                return VisitResponse::Skip;
            },
            "/ZENO/Gems");

        VQStd::vector<DynamicModuleDescriptor> modules;
        for (const Target& target : targets)
        {
            if (!target.m_autoLoad)
            {
                continue;
            }
            for (const VQStd::string& module : target.m_modules)
            {
                // The same library may be listed by several targets and must appear once.
                // Comparing as paths recognises it independently of how the text is spelled.
                const bool known = std::any_of(modules.begin(), modules.end(),
                    [&module](const DynamicModuleDescriptor& descriptor)
                    {
                        return IO::PathView(descriptor.m_dynamicLibraryPath, IO::PosixPathSeparator) == IO::PathView(module, IO::PosixPathSeparator);
                    });
                if (!known)
                {
                    modules.push_back(DynamicModuleDescriptor{ module });
                }
            }
        }
        // Descriptor entries may be bare names, hence the looser test. With "libFoo.so" listed by
        // a gem, an extra "Foo" is dropped, while "Bar" is added at the end. A module whose target
        // has AutoLoad off is not in the list, so naming it here still loads it.
        for (const DynamicModuleDescriptor& extra : m_descriptor.m_modules)
        {
            const bool known = std::any_of(modules.begin(), modules.end(),
                [&extra](const DynamicModuleDescriptor& descriptor)
                { return NamesSameLibrary(descriptor.m_dynamicLibraryPath, extra.m_dynamicLibraryPath); });
            if (!known)
            {
                modules.push_back(extra);
            }
        }
        if (modules.empty())
        {
            return;
        }
        // The whole list goes through one step before the next begins, so every library has had
        // its turn at loading before a module is created, and every module its turn at creation
        // before descriptors are registered.
        for (ModuleInitializationSteps step :
            { ModuleInitializationSteps::LibraryLoaded, ModuleInitializationSteps::ModuleCreated, ModuleInitializationSteps::DescriptorsRegistered })
        {
            ModuleManagerRequests::LoadModulesResult results;
            ModuleManagerRequestBus::BroadcastResult(results, &ModuleManagerRequests::LoadDynamicModules, modules, step, true);
            for (const ModuleManagerRequests::LoadModuleOutcome& outcome : results)
            {
                // Reports one error for each failed module and carries on with the others. The
                // conditional keeps GetError from being called on an outcome that succeeded.
                VQ_Error("ComponentApplication", outcome.IsSuccess(), "%s", outcome.IsSuccess() ? "" : outcome.GetError().c_str());
            }
        }
    }

    // Adds the required components that the system entity does not have yet; one already present
    // keeps its place and settings. A missing descriptor is reported and skipped, so the remaining
    // components are still added.
    void ComponentApplication::AddRequiredSystemComponents(Entity* systemEntity)
    {
        if (systemEntity == nullptr)
        {
            return;
        }
        for (const Uuid& typeId : GetRequiredSystemComponents())
        {
            ComponentDescriptor* descriptor = FindComponentDescriptor(typeId);
            if (descriptor == nullptr)
            {
                VQ_Error("Module", false, "Failed to add system component required by application. No component descriptor found for: %s",
                    typeId.ToString().c_str());
                continue;
            }
            if (ShouldAddSystemComponent(descriptor) && systemEntity->FindComponent(typeId) == nullptr)
            {
                Component* component = descriptor->CreateComponent();
                if (!systemEntity->AddComponent(component))
                {
                    // A refused component was not taken over by the entity, so it is freed here.
                    delete component;
                }
            }
        }
    }

    // Without tags each required component is accepted. With tags, the component's reflected class
    // data decides, which is why it must have been reflected to the serialize context first; a
    // missing class gives a warning. The descriptor must not be null.
    bool ComponentApplication::ShouldAddSystemComponent(const ComponentDescriptor* descriptor)
    {
        const VQStd::vector<Crc32>& tags = m_moduleManager->GetSystemComponentTags();
        if (tags.empty())
        {
            return true;
        }
        const SerializeContext* serialize = GetSerializeContext();
        const Serialize::ClassData* classData = serialize ? serialize->FindClassData(descriptor->GetUuid()) : nullptr;
        VQ_Warning("ComponentApplication", classData != nullptr, "Component type %s not reflected to SerializeContext!", descriptor->GetName());
        return Edit::SystemComponentTagsMatchesAtLeastOneTag(classData, tags, true);
    }

    // Undoes Create in an order where each step still finds what it needs: pending events, then
    // entities, then reflection, then modules. Reflection has to go before the modules because its
    // contexts can refer to functions and types inside their libraries.
    void ComponentApplication::Destroy()
    {
        // One last system tick lets listeners finish their work. Both queues are then emptied
        // before being closed, so that calls already queued are still carried out.
        SystemTickBus::Broadcast(&SystemTickEvents::OnSystemTick);
        TickBus::ExecuteQueuedEvents();
        TickBus::AllowFunctionQueuing(false);
        SystemTickBus::ExecuteQueuedEvents();
        SystemTickBus::AllowFunctionQueuing(false);
        // Sent while the entities still exist, since the components that answer it live on them.
        UserSettingsComponentRequestBus::Broadcast(&UserSettingsComponentRequests::Finalize);

        // Deleting an entity may remove or add others, so the loop takes the first entry afresh
        // each time instead of holding an iterator across the deletion.
        while (!m_entities.empty())
        {
            auto first = m_entities.begin();
            Entity* entity = first->second;
            const bool isSystem = static_cast<u64>(first->first) == SystemEntityId;
            // The entry leaves the map before the entity is deleted, so a lookup made during the
            // deletion does not return an object that is being destroyed.
            m_entities.erase(first);
            if (!isSystem)
            {
                delete entity;
            }
            else
            {
                // The system entity is owned by m_systemEntity and is freed further down; deleting
                // it here would free it twice.
                VQ_Assert(entity == m_systemEntity.get(), "Activated system entity does not match the system entity created in Create().");
            }
        }

        ScriptSystemRequestBus::Broadcast(&ScriptSystemRequests::GarbageCollect);
        // Entities of the modules are deactivated first, while the system entity they may depend
        // on is still active.
        m_moduleManager->DeactivateEntities();
        if (m_systemEntity && m_systemEntity->GetState() == Entity::State::Active)
        {
            m_systemEntity->Deactivate();
        }
        m_entities.clear();
        m_entities.rehash(0);

        DestroyReflectionManager();
        Signal("ReflectionManagerUnavailable");
        // Handlers and merge events registered by module code would point into unloaded libraries,
        // so they are dropped before UnloadModules.
        m_registry->ClearNotifiers();
        m_registry->ClearMergeEvents();
        GetGlobalSerializeContextModule().Cleanup();
        m_moduleManager->UnloadModules();
        Signal("GemsUnloaded");
        m_systemEntity.reset();
        Sfmt::Destroy();

        ComponentDescriptorBus::Broadcast(&ComponentDescriptor::ReleaseEveryUse);
        // Disconnected near the end, so that code running during the teardown can still reach the
        // application over the bus.
        ComponentApplicationBus::Handler::BusDisconnect();
        TickRequestBus::Handler::BusDisconnect();
        // Back to default values at the same address. The descriptor's factory stays attached
        // until the destructor runs, so a further Create can use it.
        m_descriptor = Descriptor();
        m_started = false;
    }

    void ComponentApplication::Tick()
    {
        // Queued calls run before OnTick, so listeners see their effects within the same tick.
        RecordFrameTime();
        TickBus::ExecuteQueuedEvents();
        // The clock counts in microseconds and listeners get seconds: 16667 becomes about 0.0167.
        // The clock is advanced exactly once per tick, and GetTickDeltaTime only reads it.
        const float deltaTime = static_cast<float>(static_cast<s64>(m_tickTime->AdvanceTickDeltaTimes())) / 1000000.0f;
        TickBus::Broadcast(&TickEvents::OnTick, deltaTime, GetTimeAtCurrentTick());
        // The limiter runs after the broadcast, so the time spent by the listeners counts as part
        // of the tick.
        m_tickTime->ApplyTickRateLimiterIfNeeded();
    }

    // Uses a clock of its own, so calling it between two ticks does not shorten the delta time
    // that Tick hands out. Listeners get the version with the delta first and the plain one after
    // it.
    void ComponentApplication::TickSystem()
    {
        SystemTickBus::ExecuteQueuedEvents();
        const float deltaTime = static_cast<float>(static_cast<s64>(m_systemTickTime->AdvanceTickDeltaTimes())) / 1000000.0f;
        SystemTickBus::Broadcast(&SystemTickEvents::OnSystemTickDelta, deltaTime);
        SystemTickBus::Broadcast(&SystemTickEvents::OnSystemTick);
        m_systemTickTime->ApplyTickRateLimiterIfNeeded();
    }

    float ComponentApplication::GetTickDeltaTime()
    {
        return static_cast<float>(static_cast<s64>(m_tickTime->GetSimulationTickDeltaTimeUs())) / 1000000.0f;
    }

    ScriptTimePoint ComponentApplication::GetTimeAtCurrentTick()
    {
        // Microseconds are turned into nanoseconds: 2500000 becomes 2500000000, which is 2.5
        // seconds. The value belongs to the latest tick, so repeated calls within one tick agree.
        return ScriptTimePoint(std::chrono::nanoseconds(static_cast<s64>(m_tickTime->GetLastSimulationTickTime()) * 1000));
    }

    // The component's type id is the key under which UnregisterComponentDescriptor later takes the
    // reflection back. Before the reflection manager exists and after Destroy both calls do
    // nothing.
    void ComponentApplication::RegisterComponentDescriptor(const ComponentDescriptor* descriptor)
    {
        if (ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager())
        {
            manager->Reflect(descriptor->GetUuid(), [descriptor](ReflectContext* context) { descriptor->Reflect(context); });
        }
    }

    void ComponentApplication::UnregisterComponentDescriptor(const ComponentDescriptor* descriptor)
    {
        if (ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager())
        {
            manager->Unreflect(descriptor->GetUuid());
        }
    }

    // Returns false for a null entity or a taken id, and the caller then still has to deal with
    // the entity. One that is registered and remains so until Destroy is deleted there, except for
    // the system entity.
    bool ComponentApplication::AddEntity(Entity* entity)
    {
        if (entity == nullptr)
        {
            VQ_Error("ComponentApplication", false, "Input entity is null, cannot add entity");
            return false;
        }
        // Listeners hear of an entity only once it is registered: a second entity under a taken id is refused
        // without a word to them, and a listener that looks the entity up finds it.
        if (!m_entities.emplace(entity->GetId(), entity).second)
        {
            return false;
        }
        m_entityAddedEvent.Signal(entity);
        return true;
    }

    // Takes the entity out of the map without deleting it, so the object stays with the caller.
    // Listeners are told while it is still registered and can look it up. A second request for the
    // same entity from inside such a listener returns false.
    bool ComponentApplication::RemoveEntity(Entity* entity)
    {
        if (entity == nullptr)
        {
            VQ_Error("ComponentApplication", false, "Input entity is null, cannot remove entity");
            return false;
        }
        // Only the registered entity leaves: another under the same id (one whose AddEntity was refused) must not
        // take the registered one's entry with it, nor be announced as removed.
        const EntityId id = entity->GetId();
        const auto found = m_entities.find(id);
        if (found == m_entities.end() || found->second != entity || IsBeingRemoved(entity))
        {
            return false;
        }
        SignalRemoval(entity);
        // A listener may have removed or replaced the entry meanwhile: look it up again.
        const auto current = m_entities.find(id);
        if (current != m_entities.end() && current->second == entity)
        {
            m_entities.erase(current);
        }
        return true;
    }

    // Announces the removal, drops the entry and frees the entity; false means that nothing was
    // deleted. After a true result pointers to the entity are dangling.
    bool ComponentApplication::DeleteEntity(const EntityId& id)
    {
        Entity* entity = FindEntity(id);
        if (entity == nullptr)
        {
            return false;
        }
        // The system entity belongs to the application, which deactivates and destroys it in
        // Destroy; deleting it on request would leave the application holding freed memory.
        if (entity == m_systemEntity.get())
        {
            return false;
        }
        // Deleting an entity whose removal is being announced would free it under that announcement's caller.
        if (IsBeingRemoved(entity))
        {
            return false;
        }
        // The entity is still registered and whole while listeners hear of it. Only when they have
        // returned does its entry go and the memory with it.
        SignalRemoval(entity);
        // An entity that was added without being initialised does not remove itself when it
        // goes, so its entry leaves here; an initialised one still signals its removal again.
        if (auto found = m_entities.find(id); found != m_entities.end() && found->second == entity)
        {
            m_entities.erase(found);
        }
        delete entity;
        return true;
    }

    // A linear search is enough, as the list holds just the removals whose announcements are
    // running at this moment, nested one inside another.
    bool ComponentApplication::IsBeingRemoved(const Entity* entity) const
    {
        return std::find(m_entitiesBeingRemoved.begin(), m_entitiesBeingRemoved.end(), entity) != m_entitiesBeingRemoved.end();
    }

    // RemoveEntity and DeleteEntity both announce through here, so either one refuses an entity
    // the other is busy with.
    void ComponentApplication::SignalRemoval(Entity* entity)
    {
        // A listener asking for this removal again would announce it again from inside, without end.
        m_entitiesBeingRemoved.push_back(entity);
        m_entityRemovedEvent.Signal(entity);
        // Looked up again by value because the list may have changed during the signal: a listener
        // for A that deletes B makes it [A, B] for a while, and B is gone again when A's turn
        // comes.
        m_entitiesBeingRemoved.erase(std::find(m_entitiesBeingRemoved.begin(), m_entitiesBeingRemoved.end(), entity));
    }

    Entity* ComponentApplication::FindEntity(const EntityId& id)
    {
        auto found = m_entities.find(id);
        return found == m_entities.end() ? nullptr : found->second;
    }

    // An unknown id gives an empty name, the same as an entity whose name is empty. FindEntity
    // tells the two apart.
    VQStd::string ComponentApplication::GetEntityName(const EntityId& id)
    {
        Entity* entity = FindEntity(id);
        return entity ? entity->GetName() : VQStd::string();
    }

    bool ComponentApplication::SetEntityName(const EntityId& id, VQStd::string_view name)
    {
        Entity* entity = FindEntity(id);
        if (entity == nullptr)
        {
            return false;
        }
        entity->SetName(name);
        return true;
    }

    void ComponentApplication::EnumerateEntities(const EntityCallback& callback)
    {
        // The callback may delete or add entities, which would free or rehash the node the walk stands on: the walk
        // goes over the entities registered when it began, each only while it is still the one registered.
        const VQStd::vector<std::pair<EntityId, Entity*>> walked(m_entities.begin(), m_entities.end());
        for (const auto& [id, entity] : walked)
        {
            const auto found = m_entities.find(id);
            if (found != m_entities.end() && found->second == entity)
            {
                callback(entity);
            }
        }
    }

    // Null before Create has built the reflection manager and after Destroy, as with the two
    // getters below. The contexts belong to the manager, so a pointer kept across Destroy would
    // dangle.
    SerializeContext* ComponentApplication::GetSerializeContext()
    {
        ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager();
        return manager ? manager->GetReflectContext<SerializeContext>() : nullptr;
    }

    BehaviorContext* ComponentApplication::GetBehaviorContext()
    {
        ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager();
        return manager ? manager->GetReflectContext<BehaviorContext>() : nullptr;
    }

    JsonRegistrationContext* ComponentApplication::GetJsonRegistrationContext()
    {
        ReflectionManager* manager = ReflectionEnvironment::GetReflectionManager();
        return manager ? manager->GetReflectContext<JsonRegistrationContext>() : nullptr;
    }

    // The text is kept per thread: the folders are asked for from any thread, and one buffer shared by all
    // had a caller's text emptied or rewritten by another thread's call while it was being read. A pointer
    // stays valid until the same thread asks again.
    const char* ComponentApplication::GetEngineRoot() const
    {
        // One buffer per thread for the function, not per application: asking a second application
        // on the same thread rewrites the text returned by the first.
        thread_local VQStd::string engineRoot;
        // Emptied first, so a missing key or registry gives an empty text and not the answer of an
        // earlier call. The result is never null.
        engineRoot.clear();
        if (m_registry)
        {
            m_registry->Get(engineRoot, EngineRootKey);
        }
        return engineRoot.c_str();
    }

    const char* ComponentApplication::GetExecutableFolder() const
    {
        // Has its own buffer, so the texts from GetEngineRoot and from here can be held side by
        // side on one thread.
        thread_local VQStd::string executableFolder;
        executableFolder.clear();
        if (m_registry)
        {
            m_registry->Get(executableFolder, "/ZENO/Runtime/FilePaths/BinaryFolder");
        }
        return executableFolder.c_str();
    }
} // namespace VQ
