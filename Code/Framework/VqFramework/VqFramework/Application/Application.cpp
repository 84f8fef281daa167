/*
 * Surrounds the component application with the framework's services and runs its start and stop.
 * The constructor installs file IO, archive, native UI and instance pools where none is present
 * yet, and a non-null member marks a service as this object's own. Start creates the system entity
 * and hands it to StartCommon, which activates it and loads the asset catalog. Stop announces the
 * end and destroys everything Start built; the destructor calls it if needed before removing the
 * services. The remaining methods supply modules, required components and reflection, and answer
 * look-ups.
 */
#include <VqFramework/Application/Application.h>

#include <VqFramework/Application/FileIOAliases.h>
#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ArchiveFileIO.h>
#include <VqFramework/Asset/AssetBundleManifest.h>
#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/Asset/SimpleAsset.h>
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Entity/BehaviorEntity.h>
#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Entity/SliceEntityOwnershipService.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Input/System/InputSystemComponent.h>
#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/IO/RemoteStorageDrive.h>
#include <VqFramework/Metrics/MetricsPlainTextNameRegistration.h>
#include <VqFramework/Physics/Material/MaterialSystemComponent.h>
#include <VqFramework/Physics/HeightfieldProviderBus.h>
#include <VqFramework/Physics/PhysicsReflection.h>
#include <VqFramework/Render/GameIntersectorComponent.h>
#include <VqFramework/Render/ViewportRequestBus.h>
#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqFramework/Script/ConsoleBus.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Spawnable/SpawnableSystemComponent.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>
#include <VqFramework/Viewport/ViewportScreen.h>
#include <VqFramework/Visibility/BoundsBus.h>
#include <VqFramework/Terrain/SurfaceData.h>
#include <VqFramework/Terrain/TerrainDataRequestBus.h>
#include <VqFramework/VqFrameworkModule.h>
#include <VqNetworking/VqNetworkingModule.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/Streamer/StreamerComponent.h>
#include <VqCore/Jobs/JobManagerComponent.h>
#include <VqCore/NativeUI/NativeUISystem.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceSystemComponent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>
#include <VqCore/UserSettings/UserSettingsComponent.h>

namespace VqFramework
{
    namespace
    {
        int ArgumentCount(int* argc)
        {
            // The constructors without arguments pass null, which counts as an empty command line
            // here and in ArgumentVector.
            return argc ? *argc : 0;
        }
        char** ArgumentVector(char*** argv)
        {
            return argv ? *argv : nullptr;
        }
    } // namespace

    Application::Application()
        : Application(nullptr, nullptr, {})
    {
    }

    Application::Application(int* argc, char*** argv)
        : Application(argc, argv, {})
    {
    }

    Application::Application(VQ::ComponentApplicationSettings settings)
        : Application(nullptr, nullptr, std::move(settings))
    {
    }

    // The other constructors all end here. The base class is complete before the body runs, so the
    // body can already use the settings registry.
    Application::Application(int* argc, char*** argv, VQ::ComponentApplicationSettings settings)
        : VQ::ComponentApplication(ArgumentCount(argc), ArgumentVector(argv), std::move(settings))
    {
        // A service that is already installed is kept and the member stays null. The destructor
        // relies on this to remove only what was made here.
        if (VQ::IO::FileIOBase::GetDirectInstance() == nullptr)
        {
            m_directFileIO = std::make_unique<VQ::IO::LocalFileIO>();
            VQ::IO::FileIOBase::SetDirectInstance(m_directFileIO.get());
        }
        if (VQ::Interface<VQ::IO::IArchive>::Get() == nullptr)
        {
            m_archive = std::make_unique<VQ::IO::Archive>();
            VQ::Interface<VQ::IO::IArchive>::Register(m_archive.get());
        }
        if (VQ::IO::FileIOBase::GetInstance() == nullptr)
        {
            // Works on the archive through a plain pointer, so it has to be built after the
            // archive and destroyed before it.
            m_archiveFileIO = std::make_unique<VQ::IO::ArchiveFileIO>(m_archive.get());
            VQ::IO::FileIOBase::SetInstance(m_archiveFileIO.get());
            SetFileIOAliases();
            // The event is registered before it is signalled, and the aliases are set before both,
            // so whoever reacts to the signal finds them in place.
            VQ::ComponentApplicationLifecycle::RegisterEvent(*GetSettingsRegistry(), "FileIOAvailable");
            VQ::ComponentApplicationLifecycle::SignalEvent(*GetSettingsRegistry(), "FileIOAvailable", "{}");
        }
        if (VQ::Interface<VQ::NativeUI::NativeUIRequests>::Get() == nullptr)
        {
            m_nativeUI = std::make_unique<VQ::NativeUI::NativeUISystem>();
            VQ::Interface<VQ::NativeUI::NativeUIRequests>::Register(m_nativeUI.get());
        }
        if (VQ::Interface<VQ::InstancePoolManagerInterface>::Get() == nullptr)
        {
            m_instancePoolManager = std::make_unique<VQ::InstancePoolManager>();
        }
        // Connected last, so that a request arriving over a bus meets an application whose
        // services are already set up.
        ApplicationRequests::Bus::Handler::BusConnect();
        VQ::UserSettingsFileLocatorBus::Handler::BusConnect();
    }

    Application::~Application()
    {
        if (m_started)
        {
            // Comes first because stopping destroys the system entity and the modules, and these
            // may still use the file IO and archive removed below.
            Stop();
        }
        VQ::UserSettingsFileLocatorBus::Handler::BusDisconnect();
        ApplicationRequests::Bus::Handler::BusDisconnect();

        // Ownership alone is not enough: somebody may have registered another service since, and
        // that one must not be removed. The same double check guards the archive and both file IO
        // instances.
        if (m_nativeUI && VQ::Interface<VQ::NativeUI::NativeUIRequests>::Get() == m_nativeUI.get())
        {
            VQ::Interface<VQ::NativeUI::NativeUIRequests>::Unregister(m_nativeUI.get());
        }
        m_nativeUI.reset();
        // The global instance is cleared before the object is deleted, so it never points at freed
        // memory. From here the order is the reverse of the constructor's, with the archive's file
        // IO going before the archive it refers to.
        if (m_archiveFileIO && VQ::IO::FileIOBase::GetInstance() == m_archiveFileIO.get())
        {
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }
        m_archiveFileIO.reset();
        if (m_archive && VQ::Interface<VQ::IO::IArchive>::Get() == m_archive.get())
        {
            VQ::Interface<VQ::IO::IArchive>::Unregister(m_archive.get());
        }
        m_archive.reset();
        if (m_directFileIO && VQ::IO::FileIOBase::GetDirectInstance() == m_directFileIO.get())
        {
            VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        }
        m_directFileIO.reset();
        // Registered here as well, so that a registry without the lifecycle settings still takes the signal.
        VQ::ComponentApplicationLifecycle::RegisterEvent(*GetSettingsRegistry(), "FileIOUnavailable");
        VQ::ComponentApplicationLifecycle::SignalEvent(*GetSettingsRegistry(), "FileIOUnavailable", "{}");
        m_instancePoolManager.reset();
        m_pimpl.reset();
    }

    void Application::Start(const Descriptor& descriptor, const StartupParameters& startupParameters)
    {
        // A second start is refused (and reported) by the component application, which hands back the running
        // system entity: that one is not started again, nor the catalog loaded over what was registered since.
        const bool wasStarted = IsStarted();
        // The earlier state has to be read before this call, because afterwards a first start and
        // a repeated one could look alike.
        VQ::Entity* systemEntity = Create(descriptor, startupParameters);
        if (wasStarted)
        {
            return;
        }
        // The constructor set the aliases from the registry as it stood then. Setting them again
        // picks up values that changed during Create.
        SetFileIOAliases();
        // Without a system entity m_started stays false, so a later Stop does nothing.
        if (systemEntity)
        {
            StartCommon(systemEntity);
        }
    }

    // Expects an entity that has been created but not yet initialised, and leaves the application
    // either fully started or with everything taken down again.
    void Application::StartCommon(VQ::Entity* systemEntity)
    {
        ImplementationFactory* factory = VQ::Interface<ImplementationFactory>::Get();
        // The platform part is optional: with no factory registered the pointer stays null and the
        // start goes on. It is made before the entity is activated, so it exists while the
        // components start.
        m_pimpl = factory ? factory->Create() : nullptr;

        systemEntity->Init();
        systemEntity->Activate();
        // The state is read back because Activate itself reports nothing here. m_started follows
        // what the entity reached, not what was asked of it.
        const bool active = systemEntity->GetState() == VQ::Entity::State::Active;
        VQ_Assert(active, "System Entity failed to activate.");
        m_started = active;
        if (!active)
        {
            // Nothing half-started stays behind: the system entity, the modules and
            // the reflection go now, while the application is still whole.
            m_pimpl.reset();
            // m_started is false by now, so the destructor will not call Stop and destroy all this
            // a second time.
            Destroy();
            return;
        }

        if (m_started && m_startupParameters.m_withAssetCatalog)
        {
            // Comes after the activation, so that components which connect to this bus while
            // activating are reached. With no handler connected the function does not run and no
            // catalog is loaded.
            VQ::Data::AssetCatalogRequestBus::Broadcast(
                [this](VQ::Data::AssetCatalogRequests* catalog)
                {
                    VQStd::string cacheRoot;
                    // If the setting is missing, the catalog is skipped without an error.
                    if (GetSettingsRegistry() && GetSettingsRegistry()->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder"))
                    {
                        // A cache root of "cache/pc" gives "cache/pc/assetcatalog.xml", joined
                        // with a forward slash on every platform.
                        const VQ::IO::FixedMaxPath catalogPath =
                            VQ::IO::FixedMaxPath(VQStd::string_view(cacheRoot), VQ::IO::PosixPathSeparator) / "assetcatalog.xml";
                        catalog->LoadCatalog(catalogPath.c_str());
                    }
                });
        }
    }

    void Application::Stop()
    {
        // A listener of the stopping notice may call Stop again: the outer call does the work once.
        if (!m_started || m_stopping)
        {
            return;
        }
        // Set before the first broadcast. m_started remains true until Destroy has returned, so
        // this flag alone holds back a nested call.
        m_stopping = true;
        // The same parameter as in StartCommon, so monitoring is stopped only where a catalog was
        // asked for.
        if (m_startupParameters.m_withAssetCatalog)
        {
            VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::StopMonitoringAssets);
        }
        // Sent while the system entity and the modules still exist, so listeners can use them for
        // their own clean-up.
        ApplicationLifecycleEventBus::Broadcast(&ApplicationLifecycleEvents::OnApplicationStopping);
        m_pimpl.reset();
        m_commandLine = VQ::CommandLine();
        Destroy();
        // Both flags are cleared only after everything is gone, which lets the application be
        // started again.
        m_started = false;
        m_stopping = false;
    }

    void Application::SetFileIOAliases()
    {
        // Does nothing if somebody else's file IO is in use: m_archiveFileIO is null then, and the
        // aliases are left to its owner.
        if (m_archiveFileIO && GetSettingsRegistry())
        {
            // The qualification is needed: inside the class the bare name finds this method, which
            // takes no arguments, and not the free function.
            VqFramework::SetFileIOAliases(*m_archiveFileIO, *GetSettingsRegistry());
        }
    }

    // VqFrameworkModule names further required components itself, such as the octree and quality
    // systems, so they are not repeated here. The last entry is plain text that no compiler check
    // ties to its type, so it has to change together with that type's id.
    VQStd::vector<VQ::Uuid> Application::GetRequiredSystemComponents() const
    {
        // In the framework's order; the system components that are not part of this program
        // have no place here.
        return {
            VQ::StreamerComponent::RTTI_Type(),
            VQ::AssetManagerComponent::RTTI_Type(),
            VQ::UserSettingsComponent::RTTI_Type(),
            VQ::ScriptSystemComponent::RTTI_Type(),
            VQ::JobManagerComponent::RTTI_Type(),
            VQ::SliceSystemComponent::RTTI_Type(),
            VQ::TaskGraphSystemComponent::RTTI_Type(),
            AssetCatalogComponent::RTTI_Type(),
            CustomAssetTypeComponent::RTTI_Type(),
            FileTag::ExcludeFileComponent::RTTI_Type(),
            SceneSystemComponent::RTTI_Type(),
            VqFrameworkConfigurationSystemComponent::RTTI_Type(),
            GameEntityContextComponent::RTTI_Type(),
            RenderGeometry::GameIntersectorComponent::RTTI_Type(),
            AssetSystem::AssetSystemComponent::RTTI_Type(),
            InputSystemComponent::RTTI_Type(),
            PaintBrushSystemComponent::RTTI_Type(),
            StreamingInstall::StreamingInstallSystemComponent::RTTI_Type(),
            SpawnableSystemComponent::RTTI_Type(),
            Physics::MaterialSystemComponent::RTTI_Type(),
            // Named by its text: the framework lists the script debug agent without depending on its header.
            VQ::Uuid::CreateString("{624a7be2-3c7e-4119-aee2-1db2bdb6cc89}"),
        };
    }

    // Creates and registers no component. It only collects the type ids whose names may be sent as
    // plain text. The list is separate from the required components and also holds ordinary ones
    // such as the transform and script components, so a new component may need an entry in both.
    void Application::RegisterCoreComponents()
    {
        // In the framework's order; the components that are not part of this program have no place here.
        const VQStd::vector<VQ::Uuid> plainTextNames = {
            VQ::StreamerComponent::RTTI_Type(),
            VQ::JobManagerComponent::RTTI_Type(),
            VQ::AssetManagerComponent::RTTI_Type(),
            VQ::SliceComponent::RTTI_Type(),
            VQ::SliceSystemComponent::RTTI_Type(),
            VQ::TaskGraphSystemComponent::RTTI_Type(),
            AssetCatalogComponent::RTTI_Type(),
            CustomAssetTypeComponent::RTTI_Type(),
            FileTag::ExcludeFileComponent::RTTI_Type(),
            TransformComponent::RTTI_Type(),
            SceneSystemComponent::RTTI_Type(),
            VqFrameworkConfigurationSystemComponent::RTTI_Type(),
            GameEntityContextComponent::RTTI_Type(),
            AssetSystem::AssetSystemComponent::RTTI_Type(),
            VQ::ScriptSystemComponent::RTTI_Type(),
            ScriptComponent::RTTI_Type(),
        };
        // If nobody listens on this bus, the list is simply dropped.
        MetricsPlainTextNameRegistrationBus::Broadcast(&MetricsPlainTextNameRegistrationBusTraits::RegisterForNameSending, plainTextNames);
    }

    // The base class's modules come first, then networking, then the framework. The modules are
    // plain pointers that nothing here deletes: ownership passes to whoever receives the list.
    void Application::CreateStaticModules(VQStd::vector<VQ::Module*>& outModules)
    {
        VQ::ComponentApplication::CreateStaticModules(outModules);
        outModules.push_back(new VqNetworking::VqNetworkingModule());
        outModules.push_back(new VqFrameworkModule());
    }

    // The same calls are made whatever kind of context comes in. The base class reflects first, so
    // its types are in place before those of the framework.
    void Application::Reflect(VQ::ReflectContext* context)
    {
        VQ::ComponentApplication::Reflect(context);
        VQ::DataPatch::Reflect(context);
        VQ::EntityUtils::Reflect(context);
        SimpleAssetReferenceBase::Reflect(context);
        ConsoleRequests::Reflect(context);
        ConsoleNotifications::Reflect(context);
        ViewportRequests::Reflect(context);
        RemoteStorageDriveConfig::Reflect(context);
        VQ::NonUniformScaleRequests::Reflect(context);
        BehaviorEntity::Reflect(context);
        EntityContext::Reflect(context);
        SliceEntityOwnershipService::Reflect(context);
        Physics::ReflectionUtils::ReflectPhysicsApi(context);
        SurfaceData::SurfaceTagWeight::Reflect(context);
        SurfaceData::SurfacePoint::Reflect(context);
        Terrain::TerrainDataRequests::Reflect(context);
        Physics::HeightfieldProviderRequests::Reflect(context);
        Physics::ReflectPhysicsTypes(context);
        AssetRegistry::ReflectSerialize(VQ::RttiCast<VQ::SerializeContext>(context));
        AssetBundleManifest::ReflectSerialize(VQ::RttiCast<VQ::SerializeContext>(context));
        ScreenGeometryReflect(context);
        BoundsRequests::Reflect(context);
        // The cast gives null for any other kind of context. CameraState takes a reference, so it
        // can be called only after this check.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            CameraState::Reflect(*serialize);
        }
    }

    // The entity must not be null, as it is used unchecked. A null result means the component
    // could not be added, so callers have to test for it.
    VQ::Component* Application::EnsureComponentAdded(VQ::Entity* entity, const VQ::Uuid& componentTypeId)
    {
        // Looking first makes repeated calls harmless: the second returns the component that the
        // first one created.
        if (VQ::Component* existing = entity->FindComponent(componentTypeId))
        {
            return existing;
        }
        // Asked beforehand, so that an entity which cannot take the component now leads to the
        // report below and not to a failed creation.
        if (entity->IsComponentReadyToAdd(componentTypeId))
        {
            return entity->CreateComponent(componentTypeId);
        }
        VQ_Assert(false, "Failed to add component of type %s because conditions are not met.", componentTypeId.ToFixedString().c_str());
        return nullptr;
    }

    // The parameter is ignored, so every provider id leads to the same settings file.
    VQStd::string Application::ResolveFilePath(VQ::u32)
    {
        VQStd::string userPath;
        if (GetSettingsRegistry())
        {
            // Without a registry or this setting the text stays empty and the result is just
            // "UserSettings.xml", a relative path. A user path of "user" gives that file inside
            // "user".
            GetSettingsRegistry()->Get(userPath, "/ZENO/Runtime/FilePaths/SourceProjectUserPath");
        }
        const VQ::IO::FixedMaxPath settingsFile = VQ::IO::FixedMaxPath(VQStd::string_view(userPath)) / "UserSettings.xml";
        // Copied into a string of its own, because the path object ends with this method.
        return VQStd::string(settingsFile.c_str());
    }

    // Returns the null id both for an unknown entity and for an entity without such a component,
    // so a caller cannot tell the two apart.
    VQ::Uuid Application::GetComponentTypeId(const VQ::EntityId& entityId, VQ::u64 componentId)
    {
        VQ::Entity* entity = nullptr;
        // The variable keeps its null if nobody answers on the bus, which is then treated like an
        // entity that was not found.
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (entity)
        {
            // Looks up one particular component by its number, unlike EnsureComponentAdded, which
            // searches by type.
            if (VQ::Component* component = entity->FindComponent(componentId))
            {
                return component->RTTI_GetType();
            }
        }
        return VQ::Uuid::CreateNull();
    }
} // namespace VqFramework
