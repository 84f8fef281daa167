#pragma once
// The system component that owns the process's IO streamer. Activation picks
// a stack profile (cl_streamerProfile, else "DevMode" when cl_streamerDevMode
// is set, else the profile the hardware recommends), reads it from
// "/Vantor/VqCore/Streamer/Profiles/<name>" (falling back to "Generic", then
// to a single storage drive), builds the stack from the bottom up, starts the
// streamer's scheduler thread and registers it as IStreamer; deactivation
// unregisters and destroys it. The stack is built once per activation.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    class Scheduler;
    class Streamer;
} // namespace VQ::IO

namespace VQ
{
    class StreamerComponent
        : public Component
        , public TickBus::Handler
    {
    public:
        VQ_COMPONENT(StreamerComponent, "{DA47D715-2710-49E2-BC94-EF81C311D89C}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(ComponentDescriptor::DependencyArrayType& required);

        StreamerComponent();
        ~StreamerComponent() override;

        StreamerComponent(const StreamerComponent&) = delete;
        StreamerComponent& operator=(const StreamerComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        // TickEvents
        void OnTick(float deltaTime, ScriptTimePoint time) override;

        //! The stack of the named profile; an empty name takes the hardware's profile.
        static VQStd::unique_ptr<IO::Scheduler> CreateStreamerStack(VQStd::string_view profile = {});
        //! A single storage drive.
        static VQStd::unique_ptr<IO::Scheduler> CreateSimpleStreamerStack();

        IO::Streamer* GetStreamer() const { return m_streamer.get(); }

    private:
        void ReportFileLocks(const ConsoleCommandContainer& arguments);
        void FlushCaches(const ConsoleCommandContainer& arguments);

        ConsoleFunctor<StreamerComponent, false> m_reportFileLocksCommand;
        ConsoleFunctor<StreamerComponent, false> m_flushCachesCommand;
        VQStd::unique_ptr<IO::Streamer> m_streamer;
        s32 m_streamerThreadCpuId = -1;
        s32 m_streamerThreadPriority = -100000;
    };
} // namespace VQ
