#pragma once
// The component application of a standalone tool on the older framework. Run
// creates the component application, adds the tools framework component to
// the system entity, loads the tool's own application entity from
// "<name>_app.xml" beside the executable, and broadcasts Run on CoreMessages
// (RunAsAnotherInstance when another process of the same tool holds the
// single-instance marker), which returns when the tool quits. Only the first
// instance writes the entity file back, always through a temporary file so a
// failed save never leaves a half-written file.

#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>

#include <VqCore/Component/ComponentApplication.h>

class QSharedMemory;

namespace LegacyFramework
{
    struct ApplicationDesc
    {
        ApplicationDesc(const char* name = "Application", int argc = 0, char** argv = nullptr);
        ApplicationDesc(const ApplicationDesc& other);
        ApplicationDesc& operator=(const ApplicationDesc& other);

        void* m_mainModule = nullptr;
        bool m_enableGUI = true;
        bool m_enableGridManager = true;
        bool m_enableProjectManager = true;
        bool m_shouldRunDazazIredizire = true;
        bool m_saveUserSettings = true;
        int m_argc = 0;
        char** m_argv = nullptr;
        char m_applicationName[1024] = {};
    };

    class Application
        : public VQ::ComponentApplication
        , public FrameworkApplicationMessagesBus::Handler
        , public CoreMessagesBus::Handler
    {
    public:
        Application();
        Application(int argc, char** argv);
        explicit Application(VQ::ComponentApplicationSettings settings);
        Application(int argc, char** argv, VQ::ComponentApplicationSettings settings);
        ~Application() override;

        //! Runs the tool to its end and returns the exit code it asked for.
        virtual int Run(const ApplicationDesc& desc);

        // FrameworkApplicationMessages
        bool IsRunningInGUIMode() override { return m_desc.m_enableGUI; }
        void* GetMainModule() override { return m_desc.m_mainModule; }
        const char* GetApplicationName() override { return m_desc.m_applicationName; }
        const char* GetApplicationModule() override { return m_applicationModule; }
        const char* GetApplicationDirectory() override { return GetExecutableFolder(); }
        void TeardownApplicationComponent() override;
        int GetDesiredExitCode() override { return m_desiredExitCode; }
        void SetDesiredExitCode(int code) override { m_desiredExitCode = code; }
        bool GetAbortRequested() override { return m_abortRequested; }
        void SetAbortRequested() override { m_abortRequested = true; }
        VQStd::string GetApplicationGlobalStoragePath() override;
        bool IsPrimary() override { return m_isPrimary; }
        bool RequiresGameProject() override { return m_desc.m_enableProjectManager; }
        bool IsAppConfigWritable() override;
        bool ShouldRunDazazIredizire() override { return m_desc.m_shouldRunDazazIredizire; }
        void RunDazazIredizire() override {}

        // CoreMessages
        void OnProjectSet(const char* projectName) override;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return {}; }

        //! Adds the component to the application entity while it is still being set up, or to
        //! the system entity before it activates; true when the component is (now) there.
        bool EnsureComponentCreated(VQ::Uuid typeId);
        //! Removes the component from the entity that is still being set up; false when absent, and
        //! false (with a warning) when that entity has already been initialised, as it then keeps it.
        bool EnsureComponentRemoved(VQ::Uuid typeId);

        VQ::Entity* GetApplicationEntity() const { return m_applicationEntity; }
        const char* GetApplicationFilePath() const { return m_applicationFilePath; }

    protected:
        //! Loads the application entity from its file, or makes a fresh one, and activates it.
        void CreateApplicationComponent();
        void SaveApplicationEntity();

        virtual void CreateSystemComponents();
        //! Hook: add components to the application entity before it is initialised.
        virtual void CreateApplicationComponents() {}
        virtual void OnApplicationEntityActivated() {}

        void CreateReflectionManager() override;
        void SetSettingsRegistrySpecializations(VQ::SettingsRegistryInterface::Specializations& specializations) override;
        void RegisterCoreComponents() override;

    private:
        VQStd::string ApplicationFilePath() const;
        void DestroyApplicationEntity();

        VQ::Entity* m_systemEntity = nullptr;
        VQ::Entity* m_applicationEntity = nullptr;
        char m_applicationModule[1024] = {};
        int m_desiredExitCode = 0;
        bool m_isPrimary = true;
        bool m_abortRequested = false;
        //! Set from the start of Run to its end.
        bool m_running = false;
        char m_applicationFilePath[1024] = {};
        ApplicationDesc m_desc;
        QSharedMemory* m_instanceMarker = nullptr;
    };
} // namespace LegacyFramework
