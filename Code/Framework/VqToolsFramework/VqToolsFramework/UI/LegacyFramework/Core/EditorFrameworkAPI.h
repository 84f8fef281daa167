#pragma once
// What code of a tool built on the older application framework asks of the
// running application, without holding a pointer to it. The application is
// the one handler of FrameworkApplicationMessages; the free functions below
// broadcast to it and give null, false or 0 when no application is connected.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SerializeContext;
}

namespace LegacyFramework
{
    class FrameworkApplicationMessages : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~FrameworkApplicationMessages() = default;

        virtual bool IsRunningInGUIMode() = 0;
        virtual void* GetMainModule() = 0;
        virtual const char* GetApplicationName() = 0;
        virtual const char* GetApplicationModule() = 0;
        virtual const char* GetApplicationDirectory() = 0;
        virtual void TeardownApplicationComponent() = 0;
        virtual int GetDesiredExitCode() = 0;
        virtual void SetDesiredExitCode(int code) = 0;
        virtual bool GetAbortRequested() = 0;
        virtual void SetAbortRequested() = 0;
        virtual VQStd::string GetApplicationGlobalStoragePath() = 0;
        //! True only for the first running instance of the tool.
        virtual bool IsPrimary() = 0;
        virtual bool RequiresGameProject() = 0;
        virtual bool IsAppConfigWritable() = 0;
        virtual bool ShouldRunDazazIredizire() = 0;
        virtual void RunDazazIredizire() = 0;
    };
    using FrameworkApplicationMessagesBus = VQ::EBus<FrameworkApplicationMessages>;

    //! The life of a tool on the older framework: the application broadcasts Run (or
    //! RunAsAnotherInstance) and the tools framework component runs the event loop
    //! inside that call; the framework raises the rest around start-up and quitting.
    class CoreMessages : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;

        virtual ~CoreMessages() = default;

        virtual void BootStrapStageOne() {}
        virtual void BootStrapStageTwo() {}
        virtual void Run() {}
        virtual void RunAsAnotherInstance() {}
        virtual void OnProjectSet(const char* projectName) { (void)projectName; }
        //! Answers are combined with AND: one false cancels the quit.
        virtual bool CheckOkayToQuit() { return true; }
        virtual void OnQuitPhaseOne() {}
        virtual void OnQuitPhaseTwo() {}
        //! Asked once per quit attempt, then once per system tick until all answer true.
        virtual bool IsReadyToQuit() { return true; }
        virtual void ApplicationDeactivated() {}
        virtual void ApplicationActivated() {}
        virtual void ShowMainWindow(const VQ::Uuid& windowId) { (void)windowId; }
        virtual void CloseMainWindow(const VQ::Uuid& windowId) { (void)windowId; }
        //! Every open main window answers with ApplicationCensusReply.
        virtual void ApplicationCensus() {}
    };
    using CoreMessagesBus = VQ::EBus<CoreMessages>;

    const char* appName();
    const char* appModule();
    const char* appDir();
    bool IsGUIMode();
    bool appAbortRequested();
    bool isPrimary();
    bool RequiresGameProject();
    bool IsAppConfigWritable();
    bool ShouldRunDazazIredizire();

    //! The component application's serialize context; asserts and gives null without one.
    VQ::SerializeContext* GetSerializeContext();
    //! Appends the folder to the process's PATH, after the platform's list separator.
    void AddToPATH(const char* folder);
} // namespace LegacyFramework
