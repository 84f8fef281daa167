/*
 * Runs a standalone tool from start to exit code. Run works out whether this process is the first
 * instance, starts the component application, connects the two buses and activates the system
 * entity; it then loads the application entity, broadcasts the tool's main call and takes
 * everything down in the reverse direction. The order is tight: the file path needs the
 * application name, which is answered only while the bus is connected, and components can be added
 * only to an entity that has not been initialised. m_applicationEntity steers most methods here:
 * while it is null, component requests go to the system entity, and saving or destroying does
 * nothing.
 */
#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkApplication.h>

#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/Trace.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSharedMemory>

#include <cstring>

namespace LegacyFramework
{
    namespace
    {
        constexpr const char* SaveWindow = "ComponentApplication";
        constexpr const char* FrameworkWindow = "EditorFramework";

        //! The first group of the id as it is written, for the short form in warnings.
        unsigned LeadingBits(const VQ::Uuid& id)
        {
            // Bytes 12 34 56 78 (hex) give 0x12345678, whatever the byte order of the machine. The
            // casts come before the shifts because a byte of 0x80 or more, promoted to int and
            // shifted by 24, would run into the sign bit.
            return (unsigned(id.m_data[0]) << 24) | (unsigned(id.m_data[1]) << 16) | (unsigned(id.m_data[2]) << 8) | unsigned(id.m_data[3]);
        }

        VQStd::string TypeName(VQ::Component* component)
        {
            // Null gives an empty string, so callers can pass the result of a failed lookup
            // straight into a message.
            return component ? VQStd::string(component->RTTI_GetTypeName()) : VQStd::string();
        }

        void CopyName(char (&target)[1024], const char* name)
        {
            // A longer name is cut to what the buffer holds, always terminated.
            const char* source = name ? name : "";
            // The scan stops after 1023 characters, so a 2000 character name gives length 1023 and
            // the terminator lands in the last byte, target[1023].
            const std::size_t length = strnlen(source, sizeof(target) - 1);
            std::memcpy(target, source, length);
            target[length] = '\0';
        }
    } // namespace

    ApplicationDesc::ApplicationDesc(const char* name, int argc, char** argv)
        : m_argc(argc)
        , m_argv(argv)
    {
        CopyName(m_applicationName, name);
    }

    // The in-class initialisers fill the members first, so the assignment below works on a fully
    // initialised object.
    ApplicationDesc::ApplicationDesc(const ApplicationDesc& other)
    {
        *this = other;
    }

    // Copies member by member, so a new field has to be added here as well; otherwise copies,
    // including the one Run keeps, silently hold its default.
    ApplicationDesc& ApplicationDesc::operator=(const ApplicationDesc& other)
    {
        // CopyName uses memcpy, which must not be given overlapping buffers, as would happen with
        // source and target the same object.
        if (this == &other)
        {
            return *this;
        }
        m_mainModule = other.m_mainModule;
        m_enableGUI = other.m_enableGUI;
        m_enableGridManager = other.m_enableGridManager;
        m_enableProjectManager = other.m_enableProjectManager;
        m_shouldRunDazazIredizire = other.m_shouldRunDazazIredizire;
        m_saveUserSettings = other.m_saveUserSettings;
        m_argc = other.m_argc;
        // Only the pointer is copied: the argument array still belongs to the caller and has to
        // outlive every copy.
        m_argv = other.m_argv;
        CopyName(m_applicationName, other.m_applicationName);
        return *this;
    }

    Application::Application()
        : Application(0, nullptr)
    {
    }

    Application::Application(int argc, char** argv)
        : VQ::ComponentApplication(argc, argv)
    {
    }

    Application::Application(VQ::ComponentApplicationSettings settings)
        : VQ::ComponentApplication(0, nullptr, settings)
    {
    }

    Application::Application(int argc, char** argv, VQ::ComponentApplicationSettings settings)
        : VQ::ComponentApplication(argc, argv, settings)
    {
    }

    Application::~Application()
    {
        // Leaving the buses comes first, so that no broadcast reaches an object that is already
        // being taken apart.
        CoreMessagesBus::Handler::BusDisconnect();
        FrameworkApplicationMessagesBus::Handler::BusDisconnect();
        delete m_instanceMarker;
        m_instanceMarker = nullptr;
        // After a completed Run the component application is already destroyed; this covers one
        // that was started and not yet brought down.
        if (IsStarted())
        {
            Destroy();
        }
    }

    int Application::Run(const ApplicationDesc& desc)
    {
        // Asked for again by a handler of the run: a second start would destroy the component application, the
        // entities and the handlers the running tool is still inside of.
        if (m_running)
        {
            VQ_Assert(false, "The application is already running.");
            return -1;
        }
        m_running = true;
        // The application name alone identifies the tool: "Foo" gives the key "Foo_GLOBALMUTEX",
        // and two programs that use the same name count as instances of each other.
        const QString key = QStringLiteral("%1_GLOBALMUTEX").arg(QString::fromUtf8(desc.m_applicationName));
        {
            // Attaching and detaching releases a segment that a crashed instance left behind.
            QSharedMemory stale(key);
            stale.attach(QSharedMemory::ReadWrite);
        }
        // A marker left from an earlier Run on this object would still hold the segment, and the
        // create below would then fail against our own process.
        delete m_instanceMarker;
        m_instanceMarker = new QSharedMemory(key);
        if (QCoreApplication* qtApplication = QCoreApplication::instance())
        {
            // Qt may delete the marker when its application quits, before this object is
            // destroyed. The second connection clears the pointer at that moment, so neither the
            // destructor nor a later Run deletes it twice. Without a Qt application, those two are
            // the only places that free it.
            QObject::connect(qtApplication, &QCoreApplication::aboutToQuit, m_instanceMarker, &QObject::deleteLater);
            QObject::connect(m_instanceMarker, &QObject::destroyed, [this] { m_instanceMarker = nullptr; });
        }
        // Creating fails when the segment exists, which is how a second instance is recognised.
        // Any other failure to create it also makes this instance a secondary one.
        m_isPrimary = m_instanceMarker->create(1, QSharedMemory::ReadWrite);

        // The bus getters read name and flags from this copy, so it has to be filled before the
        // bus is connected.
        m_desc = desc;
        m_systemEntity = Create(Descriptor(), StartupParameters());
        VQ::Debug::Trace::HandleExceptions(false);

        // From here on appName() and the other free functions get an answer. ApplicationFilePath
        // relies on that, so the application entity cannot be created any earlier.
        FrameworkApplicationMessagesBus::Handler::BusConnect();
        CoreMessagesBus::Handler::BusConnect();

        if (!GetSerializeContext())
        {
            CreateReflectionManager();
        }

        // Has to precede Init: EnsureComponentCreated refuses an entity that has left the
        // Constructed state.
        CreateSystemComponents();
        if (m_systemEntity)
        {
            m_systemEntity->Init();
            m_systemEntity->Activate();
        }

        // The forcestart switch sends a secondary instance down the full path, including the save
        // at the end, while m_isPrimary stays false for whoever asks.
        if (m_isPrimary || GetCommandLine().HasSwitch("forcestart"))
        {
            CreateApplicationComponent();
            CoreMessagesBus::Broadcast(&CoreMessages::Run);
            // Does nothing if a handler already called TeardownApplicationComponent during the
            // run, since that saved the entity and cleared the pointer.
            SaveApplicationEntity();
        }
        else
        {
            CreateApplicationComponent();
            CoreMessagesBus::Broadcast(&CoreMessages::RunAsAnotherInstance);
        }

        // Done while the buses are still connected, so components being deactivated can still ask
        // the application for its name or state.
        DestroyApplicationEntity();

        // Work queued during the run or the teardown gets its last chance here, with the system
        // entity still active but the application entity gone. A queued function must therefore
        // not assume that its component still exists.
        VQ::SystemTickBus::ExecuteQueuedEvents();
        VQ::TickBus::ExecuteQueuedEvents();

        // After this the free functions answer null or false again, so system components cannot
        // count on them while they deactivate below.
        CoreMessagesBus::Handler::BusDisconnect();
        FrameworkApplicationMessagesBus::Handler::BusDisconnect();

        if (m_systemEntity && m_systemEntity->GetState() == VQ::Entity::State::Active)
        {
            m_systemEntity->Deactivate();
        }
        Destroy();
        // The entity went away with the component application; a pointer kept here would mislead
        // EnsureComponentCreated and EnsureComponentRemoved after the run.
        m_systemEntity = nullptr;
        m_running = false;
        return GetDesiredExitCode();
    }

    // Executable folder "/opt/tool" and name "Foo" give "/opt/tool/Foo_app.xml". The name is asked
    // for over the bus, so the result is right only while the application is connected.
    VQStd::string Application::ApplicationFilePath() const
    {
        VQStd::string path = GetExecutableFolder();
        // An empty folder gets no slash, as that would turn a relative file name into one at the
        // root.
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
        {
            path += '/';
        }
        const char* name = appName();
        path += name ? name : "";
        path += "_app.xml";
        return path;
    }

    // Can be called repeatedly: an existing entity is kept. After TeardownApplicationComponent a
    // new call builds the entity again from the file that was saved.
    void Application::CreateApplicationComponent()
    {
        if (m_applicationEntity)
        {
            return;
        }
        if (VQ::Debug::Trace::GetAssertVerbosityLevel() >= 3)
        {
            VQ_Printf(FrameworkWindow, "Application::OnProjectSet -- Creating Application Entity.\n");
        }

        const VQStd::string path = ApplicationFilePath();
        // The longest path that fits has 1023 characters, leaving one byte for the terminator.
        // Beyond that CopyName cuts the stored path.
        VQ_Assert(path.size() < sizeof(m_applicationFilePath), "Application path longer than expected");
        CopyName(m_applicationFilePath, path.c_str());

        VQ::SerializeContext* context = GetSerializeContext();
        VQ::IO::SystemFileStream stream;
        if (context && stream.Open(m_applicationFilePath, VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary))
        {
            stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            m_applicationEntity = VQ::Utils::LoadObjectFromStream<VQ::Entity>(
                stream, context, VQ::ObjectStream::FilterDescriptor(&VQ::Data::AssetFilterNoAssetLoading));
        }

        // No serialize context, no file and a failed load all end here, so the steps below can
        // rely on having an entity.
        if (!m_applicationEntity)
        {
            m_applicationEntity = new VQ::Entity("StandaloneToolsApplicationEntity");
        }

        // The entity is still only constructed at this point, so an override can call
        // EnsureComponentCreated, which now targets this entity. The components may have changed
        // since loading, hence the dependencies are invalidated before Init and Activate use them.
        CreateApplicationComponents();
        m_applicationEntity->InvalidateDependencies();
        m_applicationEntity->Init();
        m_applicationEntity->Activate();
        OnApplicationEntityActivated();
    }

    // Has to run before DestroyApplicationEntity, and while the bus is connected, because the path
    // is worked out afresh from the application name.
    void Application::SaveApplicationEntity()
    {
        if (!m_applicationEntity)
        {
            return;
        }
        const VQStd::string path = ApplicationFilePath();
        // A file that is hidden or read-only is left as it is, without a warning; one that does
        // not exist yet is created.
        if (VQ::IO::SystemFile::Exists(path.c_str()))
        {
            const QFileInfo info(QString::fromUtf8(path.c_str()));
            if (info.isHidden() || !VQ::IO::SystemFile::IsWritable(path.c_str()))
            {
                return;
            }
        }

        // The temporary file sits in the same folder, so the final rename stays within one volume.
        const VQStd::string tempPath = path + ".tmp";
        VQ::IO::SystemFileStream file;
        if (!file.Open(tempPath.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary))
        {
            return;
        }
        VQ::SerializeContext* context = GetSerializeContext();
        VQ_Assert(context, "ComponentApplication::m_serializeContext is NULL!");
        if (!context)
        {
            return;
        }

        VQ::ObjectStream* objectStream = VQ::ObjectStream::Create(&file, *context, VQ::ObjectStream::StreamXml);
        const bool written = objectStream && objectStream->WriteClass(m_applicationEntity);
        VQ_Warning(SaveWindow, written, "Failed to write application entity to application file %s!", path.c_str());
        const bool finalized = objectStream && objectStream->Finalize();
        VQ_Warning(SaveWindow, finalized, "Failed finalizing application file %s!", path.c_str());
        // The file has to be closed before the rename: its content must be complete, and Windows
        // does not normally rename a file that is still open.
        file.Close();
        // Both steps must have succeeded. Otherwise the previous application file stays untouched
        // and only the temporary one is affected.
        if (finalized && written)
        {
            const bool renamed = VQ::IO::SystemFile::Rename(tempPath.c_str(), path.c_str(), true);
            VQ_Warning(SaveWindow, renamed, "Failed to rename %s to %s.", tempPath.c_str(), path.c_str());
        }
    }

    void Application::DestroyApplicationEntity()
    {
        if (!m_applicationEntity)
        {
            return;
        }
        if (m_applicationEntity->GetState() == VQ::Entity::State::Active)
        {
            m_applicationEntity->Deactivate();
        }
        delete m_applicationEntity;
        // The null pointer makes a second call harmless and lets CreateApplicationComponent build
        // a new entity.
        m_applicationEntity = nullptr;
    }

    // Saving comes first because the entity is deleted right after. The save and destroy steps at
    // the end of Run then find nothing left to do.
    void Application::TeardownApplicationComponent()
    {
        SaveApplicationEntity();
        DestroyApplicationEntity();
    }

    void Application::OnProjectSet(const char* projectName)
    {
        (void)projectName;
        // Has an effect only when there is no application entity, for instance after a teardown;
        // otherwise the running one is kept.
        CreateApplicationComponent();
    }

    VQStd::string Application::GetApplicationGlobalStoragePath()
    {
        return VQStd::string(VQ::Utils::GetProjectUserPath().c_str());
    }

    bool Application::IsAppConfigWritable()
    {
        // A file that does not exist counts as writable, since a save would create it.
        return !VQ::IO::SystemFile::Exists(m_applicationFilePath) || VQ::IO::SystemFile::IsWritable(m_applicationFilePath);
    }

    // Once an application entity exists it is the only one that can gain components; the system
    // entity is then just searched for a duplicate. Before that, requests go to the system entity,
    // as they do from CreateSystemComponents.
    bool Application::EnsureComponentCreated(VQ::Uuid typeId)
    {
        if (m_applicationEntity)
        {
            if (VQ::Component* existing = m_systemEntity ? m_systemEntity->FindComponent(typeId) : nullptr)
            {
                // Still a success for the caller: the component is available, only on the other
                // entity.
                VQ_Warning(FrameworkWindow, false, "Attempt to add a component that already exists on the system entity: %s\n",
                    TypeName(existing).c_str());
                return true;
            }
            if (m_applicationEntity->FindComponent(typeId))
            {
                return true;
            }
            if (m_applicationEntity->GetState() != VQ::Entity::State::Constructed)
            {
                VQ_Warning(FrameworkWindow, false,
                    "Attempt to add a component 0x%08x to the application entity when the application entity has already been activated\n",
                    LeadingBits(typeId));
                return false;
            }
            m_applicationEntity->CreateComponent(typeId);
            return true;
        }

        // Neither entity exists before Run has created the component application or after it has
        // ended.
        if (!m_systemEntity)
        {
            return false;
        }
        if (m_systemEntity->GetState() != VQ::Entity::State::Constructed)
        {
            VQ_Warning(FrameworkWindow, false,
                "Attempt to add a component 0x%08x to the system entity when the system entity has already been activated\n",
                LeadingBits(typeId));
            return false;
        }
        if (!m_systemEntity->FindComponent(typeId))
        {
            m_systemEntity->CreateComponent(typeId);
        }
        return true;
    }

    bool Application::EnsureComponentRemoved(VQ::Uuid typeId)
    {
        // Only one entity is searched: with an application entity present, a component that sits
        // on the system entity counts as absent.
        VQ::Entity* target = m_applicationEntity ? m_applicationEntity : m_systemEntity;
        VQ::Component* component = target ? target->FindComponent(typeId) : nullptr;
        if (!component)
        {
            return false;
        }
        if (target->GetState() == VQ::Entity::State::Constructed)
        {
            // Removing only detaches the component from the entity, so it has to be deleted here.
            target->RemoveComponent(component);
            delete component;
            return true;
        }
        if (m_applicationEntity)
        {
            VQ_Warning(FrameworkWindow, false,
                "Attempt to remove a component %s (0x%08x) from the application entity when the application entity has already been activated\n",
                TypeName(component).c_str(), LeadingBits(typeId));
        }
        else
        {
            VQ_Warning(FrameworkWindow, false,
                "Attempt to remove a component %s (0x%08x) from the system entity when the entity entity has already been activated\n",
                TypeName(component).c_str(), LeadingBits(typeId));
        }
        // The component stays where it was: a caller told it is gone would act on a removal that never happened.
        return false;
    }

    void Application::CreateSystemComponents()
    {
        VQ_Assert(!m_desc.m_enableProjectManager || m_desc.m_enableGUI,
            "Enabling the project manager in the application settings requires enabling the GUI as well.");
        // Run calls this before there is an application entity, so the framework component lands
        // on the system entity. An override should keep this step, as that component runs the
        // event loop inside the Run broadcast.
        EnsureComponentCreated(VqToolsFramework::Framework::RTTI_Type());
    }

    void Application::CreateReflectionManager()
    {
        VQ::ComponentApplication::CreateReflectionManager();
        // The edit context is added only when missing, so one that is already there keeps its
        // contents.
        if (VQ::SerializeContext* context = GetSerializeContext(); context && !context->GetEditContext())
        {
            context->CreateEditContext();
        }
    }

    void Application::SetSettingsRegistrySpecializations(VQ::SettingsRegistryInterface::Specializations& specializations)
    {
        VQ::ComponentApplication::SetSettingsRegistrySpecializations(specializations);
        specializations.Append("legacy");
        specializations.Append("tools");
    }

    void Application::RegisterCoreComponents()
    {
        // The component application releases every descriptor when it is destroyed.
        if (VQ::ComponentDescriptor* descriptor = VqToolsFramework::Framework::CreateDescriptor())
        {
            // CreateSystemComponents asks for the framework component by type id alone, which
            // takes a registered descriptor to create it.
            RegisterComponentDescriptor(descriptor);
        }
    }
} // namespace LegacyFramework
