#pragma once
// The script debug agent: a system component through which a remote script
// debugger attaches to one of the process's script contexts and drives it
// (breakpoints, stepping, call stack, locals and values, the script-visible
// classes, globals and buses, running a script text). It talks only through
// the remote-tools transport under the Lua debugger's key and does everything
// inside Lua through the context's debugger. While a script is stopped at a
// breakpoint the script's thread stays in the agent's loop until the debugger
// continues, steps or goes away.

#include <VqFramework/Network/IRemoteTools.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Script/ScriptContextDebug.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace VQ
{
    class ScriptContext;
}

namespace VqFramework
{
    //! The remote-tools key of the Lua debugger: the Crc32 of "LuaRemoteTools".
    inline constexpr VQ::u32 LuaToolsKey = 0x3A1E3B6A;

    class ScriptDebugAgentEvents : public VQ::EBusTraits
    {
    public:
        virtual ~ScriptDebugAgentEvents() = default;

        //! Offers a context to remote debuggers under a name; a second registration is ignored.
        virtual void RegisterContext(VQ::ScriptContext* sc, const char* name) = 0;
        //! Withdraws the context, detaching a debugger attached to it first.
        virtual void UnregisterContext(VQ::ScriptContext* sc) = 0;
    };
    using ScriptDebugAgentBus = VQ::EBus<ScriptDebugAgentEvents>;

    class ScriptDebugAgent
        : public VQ::Component
        , public ScriptDebugAgentBus::Handler
        , public VQ::SystemTickBus::Handler
    {
    public:
        VQ_COMPONENT(ScriptDebugAgent, "{624A7BE2-3C7E-4119-AEE2-1DB2BDB6CC89}", VQ::Component);

        enum ExecutionState : int
        {
            Detached = 0,
            Running = 1,
            Stopped = 2,
            DetachRequested = 3,
        };

        struct ContextRecord
        {
            VQ::ScriptContext* m_context = nullptr;
            VQStd::string m_name;
        };

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // SystemTickEvents
        void OnSystemTick() override;

        // ScriptDebugAgentEvents
        void RegisterContext(VQ::ScriptContext* sc, const char* name) override;
        void UnregisterContext(VQ::ScriptContext* sc) override;

        int GetExecutionState() const { return m_executionState.load(); }
        const VQStd::vector<ContextRecord>& GetAvailableContexts() const { return m_availableContexts; }

    private:
        // The answers to the requests, one handler per request code (in the source file).
        friend class ScriptDebugRequestHandlers;

        void BreakpointCallback(VQ::ScriptContextDebug* debugContext, const VQ::ScriptContextDebug::Breakpoint* breakpoint);
        void DebugCommandCallback(VQ::ScriptContextDebug* debugContext);
        void PullMessages();
        void Process();
        //! False when the pass must end (an attach or detach happened).
        bool ProcessRequest(const RemoteToolsMessagePointer& message, const RemoteToolsEndpointInfo& sender, VQ::ScriptContextDebug* debug);
        void Attach(const RemoteToolsEndpointInfo& ti, const char* scriptContextName);
        //! Whether the attached context is the one registered under this name (any case).
        bool IsAttachedTo(const char* scriptContextName) const;
        void DetachDebugger();
        void Send(const RemoteToolsEndpointInfo& target, const RemoteToolsMessage& message);

        RemoteToolsEndpointInfo m_debugger;
        std::deque<RemoteToolsMessagePointer> m_msgQueue;
        std::mutex m_msgMutex;
        VQ::ScriptContext* m_curContext = nullptr;
        VQStd::vector<ContextRecord> m_availableContexts;
        std::atomic<int> m_executionState{ Detached };
    };

    VQ::ComponentDescriptor* CreateScriptDebugAgentFactory();
} // namespace VqFramework
