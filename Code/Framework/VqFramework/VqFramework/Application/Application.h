#pragma once
// The application the tools run on. main constructs it from argc and argv,
// calls Start, does its work and calls Stop. On top of the component
// application it installs the file IO stack (a local file IO as the direct
// instance, the archive, and the archive file IO over both as the
// process-wide instance), the native UI and the instance pool registry, sets
// the file aliases, lists the framework's static modules and system
// components, loads the asset catalog at start and answers the application
// request bus. It installs only what no other
// object installed before it, and removes only what it installed.

#include <VqFramework/Application/ApplicationAPI.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/UserSettings/UserSettings.h>

#include <atomic>
#include <memory>

namespace VQ
{
    class InstancePoolManager;
    namespace NativeUI
    {
        class NativeUISystem;
    }
} // namespace VQ

namespace VQ::IO
{
    class Archive;
    class ArchiveFileIO;
    class FileIOBase;
    class LocalFileIO;
} // namespace VQ::IO

namespace VqFramework
{
    class Application
        : public VQ::ComponentApplication
        , public ApplicationRequests::Bus::Handler
        , public VQ::UserSettingsFileLocatorBus::Handler
    {
    public:
        VQ_RTTI(Application, "{0BD2388B-F435-461C-9C84-D0A96CAF32E4}", VQ::ComponentApplication)

        //! The platform's event queue and fatal-error handling; none exists on this platform.
        class Implementation
        {
        public:
            virtual ~Implementation() = default;
            virtual void PumpSystemEventLoopOnce() = 0;
            virtual void PumpSystemEventLoopUntilEmpty() = 0;
            virtual void TerminateOnError(int errorCode) = 0;
        };

        //! Registered in the interface registry by a platform that has an implementation.
        class ImplementationFactory
        {
        public:
            VQ_TYPE_INFO(ImplementationFactory, "{D840FD45-97BC-40D6-A92B-C83B607EA9D5}")
            virtual ~ImplementationFactory() = default;
            virtual std::unique_ptr<Implementation> Create() = 0;
        };

        Application();
        //! Null pointers count as no arguments.
        Application(int* argc, char*** argv);
        explicit Application(VQ::ComponentApplicationSettings settings);
        Application(int* argc, char*** argv, VQ::ComponentApplicationSettings settings);
        ~Application() override;

        //! Creates the component application, sets the aliases again from the complete settings and starts the system entity.
        virtual void Start(const Descriptor& descriptor, const StartupParameters& startupParameters);
        //! Only a started application stops; its file IO stays installed.
        virtual void Stop();

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override;
        //! The component of that type on the entity, created when it can be added; null with an assert otherwise.
        VQ::Component* EnsureComponentAdded(VQ::Entity* entity, const VQ::Uuid& componentTypeId);
        //! The project user folder joined with "UserSettings.xml".
        VQStd::string ResolveFilePath(VQ::u32 providerId) override;
        virtual const char* GetCurrentConfigurationName() const { return "Release"; }

        // ApplicationRequests
        void NormalizePath(VQStd::string& path) override;
        void NormalizePathKeepCase(VQStd::string& path) override;
        void MakePathRootRelative(VQStd::string& fullPath) override;
        void MakePathAssetRootRelative(VQStd::string& fullPath) override;
        void MakePathRelative(VQStd::string& fullPath, const char* rootPath) override;
        VQ::CommandLine* AccessCommandLine() override { return &m_commandLine; }
        const VQ::CommandLine* ReadCommandLine() const override { return &m_commandLine; }
        void PumpSystemEventLoopOnce() override;
        void PumpSystemEventLoopUntilEmpty() override;
        void PumpSystemEventLoopWhileDoingWorkInNewThread(
            const std::chrono::milliseconds& eventPumpFrequency, const VQStd::function<void()>& workForNewThread, const char* newThreadName) override;
        void RunMainLoop() override;
        void RequestMainLoopExit() override { m_exitMainLoopRequested = true; }
        bool IsMainLoopExitRequested() const override { return m_exitMainLoopRequested; }
        void TerminateOnError(int errorCode) override;
        void ResolveEnginePath(VQStd::string& engineRelativePath) const override;
        void CalculateBranchTokenForEngineRoot(VQStd::string& token) const override;
        bool IsEditorModeFeedbackEnabled() const override;
        bool IsPrefabSystemEnabled() const override;
        bool ArePrefabWipFeaturesEnabled() const override;
        void SetPrefabSystemEnabled(bool enable) override;
        bool IsPrefabSystemForLevelsEnabled() const override;
        VQ::Uuid GetComponentTypeId(const VQ::EntityId& entityId, VQ::u64 componentId) override;

    protected:
        virtual void StartCommon(VQ::Entity* systemEntity);
        //! Tells a metrics handler which of the framework's component types it may report by name.
        void RegisterCoreComponents() override;
        void CreateStaticModules(VQStd::vector<VQ::Module*>& outModules) override;
        void Reflect(VQ::ReflectContext* context) override;
        //! Sets the aliases on the file IO this application installed; nothing when it installed none.
        void SetFileIOAliases();

    private:
        std::unique_ptr<VQ::IO::LocalFileIO> m_directFileIO;
        std::unique_ptr<VQ::IO::Archive> m_archive;
        std::unique_ptr<VQ::IO::ArchiveFileIO> m_archiveFileIO;
        std::unique_ptr<Implementation> m_pimpl;
        std::unique_ptr<VQ::NativeUI::NativeUISystem> m_nativeUI;
        std::unique_ptr<VQ::InstancePoolManager> m_instancePoolManager;
        //! Atomic: the work that PumpSystemEventLoopWhileDoingWorkInNewThread runs may ask for the exit from its own
        //! thread while the main thread pumps and reads it.
        std::atomic<bool> m_exitMainLoopRequested{ false };
        bool m_stopping = false;
    };
} // namespace VqFramework
