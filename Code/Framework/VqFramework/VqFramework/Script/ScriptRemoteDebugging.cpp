#include <VqFramework/Script/ScriptRemoteDebugging.h>

#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>
#include <VqFramework/Script/ScriptRemoteDebuggingMessages.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <VqNetworking/Framework/INetworking.h>

#include <strings.h>

#include <thread>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;
        constexpr VQ::u32 CategoryAttribute = 0x064C19C1;
        constexpr VQ::u32 ScriptDebugService = 0x5B0C3898;
        constexpr VQ::u32 ScriptService = 0x787235AB;
        constexpr std::size_t CallstackBufferSize = 4096;

        template<class... Args>
        void Print(const char* format, Args... args)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
            {
                VQ_Printf("LUA", format, args...);
            }
        }
    } // namespace

    namespace ScriptDebugAgentInternal
    {
        bool EnumClass(const char* name, const VQ::Uuid& typeId, void* userData)
        {
            auto* result = static_cast<ScriptDebugRegisteredClassesResult*>(userData);
            result->m_classes.emplace_back();
            result->m_classes.back().m_name = name;
            result->m_classes.back().m_typeId = typeId;
            return true;
        }

        ScriptUserClassInfo* FindClass(ScriptDebugRegisteredClassesResult* result, const VQ::Uuid* typeId)
        {
            for (ScriptUserClassInfo& info : result->m_classes)
            {
                if (typeId && info.m_typeId == *typeId)
                {
                    return &info;
                }
            }
            return nullptr;
        }

        bool EnumClassMethod(const VQ::Uuid* classTypeId, const char* name, const char* dbgParamInfo, void* userData)
        {
            ScriptUserClassInfo* info = FindClass(static_cast<ScriptDebugRegisteredClassesResult*>(userData), classTypeId);
            if (!info)
            {
                VQ_Assert(false, "Received enumeration of a class method for a class we have not enumerated yet!");
                return true;
            }
            info->m_methods.push_back({ name, dbgParamInfo ? dbgParamInfo : "null" });
            return true;
        }

        bool EnumClassProperty(const VQ::Uuid* classTypeId, const char* name, bool canRead, bool canWrite, void* userData)
        {
            ScriptUserClassInfo* info = FindClass(static_cast<ScriptDebugRegisteredClassesResult*>(userData), classTypeId);
            if (!info)
            {
                VQ_Assert(false, "Received enumeration of a class property for a class we have not enumerated yet!");
                return true;
            }
            info->m_properties.push_back({ name, canRead, canWrite });
            return true;
        }

        bool EnumGlobalMethod(const VQ::Uuid*, const char* name, const char* dbgParamInfo, void* userData)
        {
            static_cast<ScriptDebugRegisteredGlobalsResult*>(userData)->m_methods.push_back({ name, dbgParamInfo ? dbgParamInfo : "null" });
            return true;
        }

        bool EnumGlobalProperty(const VQ::Uuid*, const char* name, bool canRead, bool canWrite, void* userData)
        {
            static_cast<ScriptDebugRegisteredGlobalsResult*>(userData)->m_properties.push_back({ name, canRead, canWrite });
            return true;
        }

        bool EnumEBus(const VQStd::string& name, bool canBroadcast, bool canQueue, bool hasHandler, void* userData)
        {
            auto* result = static_cast<ScriptDebugRegisteredEBusesResult*>(userData);
            for (const ScriptUserEBusInfo& info : result->m_ebusList)
            {
                if (info.m_name == name)
                {
                    VQ_Warning("ScriptRemoteDebugging", false, "Ebus (%s) already enumerated", name.c_str());
                    return true;
                }
            }
            ScriptUserEBusInfo info;
            info.m_name = name;
            info.m_canBroadcast = canBroadcast;
            info.m_canQueue = canQueue;
            info.m_hasHandler = hasHandler;
            result->m_ebusList.push_back(std::move(info));
            return true;
        }

        bool EnumEBusSender(const VQStd::string& ebusName, const VQStd::string& senderName, const VQStd::string& dbgParamInfo,
            const VQStd::string& category, void* userData)
        {
            auto* result = static_cast<ScriptDebugRegisteredEBusesResult*>(userData);
            for (ScriptUserEBusInfo& info : result->m_ebusList)
            {
                if (info.m_name == ebusName)
                {
                    ScriptUserEBusMethodInfo event;
                    event.m_name = senderName;
                    event.m_info = dbgParamInfo;
                    event.m_category = category;
                    info.m_events.push_back(std::move(event));
                    return true;
                }
            }
            VQ_Assert(false, "Received an enumeration of an eBus sender method for an eBus we have not enumerated yet!");
            return true;
        }
    } // namespace ScriptDebugAgentInternal

    void ScriptDebugAgent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ScriptDebugAgent, VQ::Component>()->Version(1);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ScriptDebugAgent>("Script Debug Agent", "Provides remote debugging services for script contexts")
                    ->ClassElement(EditorDataElement, "")
                    ->Attribute(CategoryAttribute, "Profiling");
            }
        }
        ReflectScriptDebugClasses(context);
    }

    void ScriptDebugAgent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided) { provided.push_back(VQ::Crc32(ScriptDebugService)); }

    void ScriptDebugAgent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(ScriptDebugService));
    }

    void ScriptDebugAgent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent) { dependent.push_back(VQ::Crc32(ScriptService)); }

    VQ::ComponentDescriptor* CreateScriptDebugAgentFactory() { return ScriptDebugAgent::CreateDescriptor(); }

    void ScriptDebugAgent::Activate()
    {
        if (ScriptDebugAgentBus::Handler::BusIsConnected())
        {
            // Active: starting over would drop an attached debugger's session while its context stays hooked.
            return;
        }
        m_executionState = Detached;
        m_curContext = nullptr;
        const std::pair<VQ::ScriptContextId, const char*> contexts[] = { { VQ::DefaultScriptContextId, "Default" },
            { VQ::UnboundScriptContextId, "Quill" } };
        for (const auto& [id, name] : contexts)
        {
            VQ::ScriptContext* context = nullptr;
            VQ::ScriptSystemRequestBus::BroadcastResult(context, &VQ::ScriptSystemRequests::GetContext, id);
            if (context)
            {
                RegisterContext(context, name);
            }
        }
        ScriptDebugAgentBus::Handler::BusConnect();
        VQ::SystemTickBus::Handler::BusConnect();
    }

    void ScriptDebugAgent::Deactivate()
    {
        VQ::SystemTickBus::Handler::BusDisconnect();
        ScriptDebugAgentBus::Handler::BusDisconnect();
        if (m_executionState.load() != Detached)
        {
            DetachDebugger();
        }
        m_availableContexts.clear();
        std::lock_guard<std::mutex> lock(m_msgMutex);
        m_msgQueue.clear();
    }

    void ScriptDebugAgent::RegisterContext(VQ::ScriptContext* sc, const char* name)
    {
        for (const ContextRecord& record : m_availableContexts)
        {
            if (record.m_context == sc)
            {
                VQ_Assert(false, "ScriptContext 0x%p is already registered as %s! New registration ignored.", static_cast<void*>(sc),
                    record.m_name.c_str());
                return;
            }
        }
        m_availableContexts.push_back({ sc, name ? name : "" });
    }

    void ScriptDebugAgent::UnregisterContext(VQ::ScriptContext* sc)
    {
        for (auto it = m_availableContexts.begin(); it != m_availableContexts.end(); ++it)
        {
            if (it->m_context == sc)
            {
                if (sc == m_curContext)
                {
                    DetachDebugger();
                }
                m_availableContexts.erase(it);
                return;
            }
        }
    }

    void ScriptDebugAgent::OnSystemTick()
    {
        PullMessages();
        if (m_executionState.load() == Detached)
        {
            Process();
        }
    }

    void ScriptDebugAgent::PullMessages()
    {
        IRemoteTools* tools = VQ::Interface<IRemoteTools>::Get();
        if (!tools)
        {
            return;
        }
        if (const ReceivedRemoteToolsMessages* messages = tools->GetReceivedMessages(LuaToolsKey))
        {
            for (const RemoteToolsMessagePointer& message : *messages)
            {
                std::lock_guard<std::mutex> lock(m_msgMutex);
                m_msgQueue.push_back(message);
            }
            tools->ClearReceivedMessages(LuaToolsKey);
        }
    }

    void ScriptDebugAgent::Send(const RemoteToolsEndpointInfo& target, const RemoteToolsMessage& message)
    {
        if (IRemoteTools* tools = VQ::Interface<IRemoteTools>::Get())
        {
            tools->SendRemoteToolsMessage(target, message);
        }
    }

    void ScriptDebugAgent::Process()
    {
        IRemoteTools* tools = VQ::Interface<IRemoteTools>::Get();
        for (;;)
        {
            VQ::ScriptContextDebug* debug = m_curContext ? m_curContext->GetDebugContext() : nullptr;
            RemoteToolsMessagePointer message;
            {
                std::lock_guard<std::mutex> lock(m_msgMutex);
                if (m_msgQueue.empty())
                {
                    break;
                }
                message = m_msgQueue.front();
                m_msgQueue.pop_front();
            }
            if (!message)
            {
                VQ_Assert(false, "We received a NULL message in the script debug agent's message queue!");
                continue;
            }
            const RemoteToolsEndpointInfo sender = tools ? tools->GetEndpointInfo(LuaToolsKey, message->GetSenderTargetId()) : RemoteToolsEndpointInfo();
            if (!ProcessRequest(message, sender, debug))
            {
                return;
            }
        }
        if (m_executionState.load() != Detached && (!tools || !tools->IsEndpointOnline(LuaToolsKey, m_debugger.m_persistentId)))
        {
            m_executionState = DetachRequested;
        }
    }

    //! The answers to the attached debugger's requests: a handler per request code, found in one table, and
    //! the two requests that carry data (breakpoints and values), which are answered by their type. A handler
    //! returns false when the pass over the queue must end because the agent attached or detached.
    class ScriptDebugRequestHandlers
    {
    public:
        //! One request being answered: what came, from whom, and the attached context's debugger.
        struct Call
        {
            ScriptDebugAgent& m_agent;
            const RemoteToolsMessagePointer& m_message;
            const ScriptDebugRequest& m_request;
            const RemoteToolsEndpointInfo& m_sender;
            VQ::ScriptContextDebug* m_debug;
            //! Stopped at a breakpoint, with a debugger to ask; taken before the handler runs.
            bool m_stopped;

            void Reply(const RemoteToolsMessage& message) const { m_agent.Send(m_sender, message); }
            void Acknowledge(VQ::u32 ackCode) const { Reply(ScriptDebugAck(m_request.m_request, ackCode)); }
            void Reject(const char* command, const char* condition) const
            {
                Print("Command rejected. '%s' %s.\n", command, condition);
                Acknowledge(ScriptDebugAckCodes::IllegalOperation);
            }
        };
        using Handler = bool (*)(const Call&);

        //! The handler of a request code, or null for a code no handler knows.
        static Handler Find(VQ::u32 code)
        {
            namespace Requests = ScriptDebugRequests;
            static constexpr std::pair<VQ::u32, Handler> handlers[] = {
                { Requests::Continue, &Continue },
                { Requests::StepOver, &StepOver },
                { Requests::StepIn, &StepIn },
                { Requests::StepOut, &StepOut },
                { Requests::GetCallstack, &GetCallstack },
                { Requests::EnumLocals, &EnumLocals },
                { Requests::GetValue, &GetValue },
                { Requests::EnumRegisteredGlobals, &EnumRegisteredGlobals },
                { Requests::EnumRegisteredClasses, &EnumRegisteredClasses },
                { Requests::EnumRegisteredEBuses, &EnumRegisteredEBuses },
                { Requests::EnumContexts, &EnumContexts },
                { Requests::Attach, &Attach },
                { Requests::Detach, &Detach },
                { Requests::ExecuteScript, &ExecuteScript },
            };
            for (const auto& [handled, handler] : handlers)
            {
                if (handled == code)
                {
                    return handler;
                }
            }
            return nullptr;
        }

        //! Anyone but the attached debugger may only list the contexts and attach.
        static bool MayAsk(const ScriptDebugRequest* request, bool fromDebugger)
        {
            return fromDebugger ||
                (request && (request->m_request == ScriptDebugRequests::EnumContexts || request->m_request == ScriptDebugRequests::Attach));
        }

        static bool DenyAccess(ScriptDebugAgent& agent, const ScriptDebugRequest* request, const RemoteToolsEndpointInfo& sender)
        {
            const VQ::u32 code = request ? request->m_request : ScriptDebugRequests::SetValue;
            Print("Rejecting msg 0x%x (%s is not the attached debugger)\n", code, sender.m_displayName.c_str());
            agent.Send(sender, ScriptDebugAck(code, ScriptDebugAckCodes::AccessDenied));
            return true;
        }

        //! Adds or removes the breakpoint and echoes the request, whatever its code.
        static bool Breakpoint(ScriptDebugAgent& agent, const ScriptDebugBreakpointRequest& request, const RemoteToolsEndpointInfo& sender,
            VQ::ScriptContextDebug* debug)
        {
            VQ::ScriptContextDebug::Breakpoint breakpoint;
            breakpoint.m_sourceName = request.m_context;
            breakpoint.m_lineNumber = static_cast<int>(request.m_line);
            if (debug && request.m_request == ScriptDebugRequests::RemoveBreakpoint)
            {
                Print("Removing breakpoint %s:%d\n", breakpoint.m_sourceName.c_str(), breakpoint.m_lineNumber);
                debug->RemoveBreakpoint(breakpoint);
            }
            else if (debug && request.m_request == ScriptDebugRequests::AddBreakpoint)
            {
                Print("Adding breakpoint %s:%d\n", breakpoint.m_sourceName.c_str(), breakpoint.m_lineNumber);
                debug->AddBreakpoint(breakpoint);
            }
            agent.Send(sender, ScriptDebugAckBreakpoint(request.m_request, request.m_context.c_str(), request.m_line));
            return true;
        }

        static bool SetValue(ScriptDebugAgent& agent, const ScriptDebugSetValue& request, const RemoteToolsEndpointInfo& sender,
            VQ::ScriptContextDebug* debug)
        {
            if (agent.m_executionState.load() == ScriptDebugAgent::Stopped && debug)
            {
                ScriptDebugSetValueResult result;
                result.m_name = request.m_value.m_name;
                result.m_result = debug->SetValue(request.m_value);
                agent.Send(sender, result);
            }
            else
            {
                Print("Command rejected. 'SetValue' can only be issued while on a breakpoint.\n");
                agent.Send(sender, ScriptDebugAck(ScriptDebugRequests::SetValue, ScriptDebugAckCodes::IllegalOperation));
            }
            return true;
        }

        static bool InvalidCommand(const Call& call)
        {
            Print("Received invalid command 0x%x.\n", call.m_request.m_request);
            call.Acknowledge(ScriptDebugAckCodes::InvalidCommand);
            return true;
        }

    private:
        //! Lets the stopped script go on, after the debugger's step when there is one.
        static bool Step(const Call& call, const char* command, void (VQ::ScriptContextDebug::*operation)())
        {
            if (!call.m_stopped)
            {
                call.Reject(command, "can only be issued while on a breakpoint");
                return true;
            }
            if (operation)
            {
                (call.m_debug->*operation)();
            }
            call.m_agent.m_executionState = ScriptDebugAgent::Running;
            call.Acknowledge(ScriptDebugAckCodes::Ack);
            return true;
        }
        static bool Continue(const Call& call) { return Step(call, "Continue", nullptr); }
        static bool StepOver(const Call& call) { return Step(call, "StepOver", &VQ::ScriptContextDebug::StepOver); }
        static bool StepIn(const Call& call) { return Step(call, "StepIn", &VQ::ScriptContextDebug::StepInto); }
        static bool StepOut(const Call& call) { return Step(call, "StepOut", &VQ::ScriptContextDebug::StepOut); }

        static bool GetCallstack(const Call& call)
        {
            if (!call.m_stopped)
            {
                call.Reject("GetCallstack", "can only be issued while on a breakpoint");
                return true;
            }
            char buffer[CallstackBufferSize];
            call.m_debug->StackTrace(buffer, sizeof(buffer));
            call.Reply(ScriptDebugCallStackResult(buffer));
            return true;
        }

        static bool EnumLocals(const Call& call)
        {
            if (!call.m_stopped)
            {
                call.Reject("EnumLocals", "can only be issued while on a breakpoint");
                return true;
            }
            ScriptDebugEnumLocalsResult result;
            VQ::ScriptContextDebug::EnumLocalCallback collect = [&result](const char* name, VQ::ScriptDataContext&) {
                result.m_names.push_back(name);
                return true;
            };
            call.m_debug->EnumLocals(collect);
            call.Reply(result);
            return true;
        }

        static bool GetValue(const Call& call)
        {
            ScriptDebugGetValueResult result;
            result.m_value.m_name = call.m_request.m_context;
            if (call.m_debug)
            {
                call.m_debug->GetValue(result.m_value);
            }
            call.Reply(result);
            return true;
        }

        static bool EnumRegisteredGlobals(const Call& call)
        {
            ScriptDebugRegisteredGlobalsResult result;
            if (call.m_debug)
            {
                call.m_debug->EnumRegisteredGlobals(&ScriptDebugAgentInternal::EnumGlobalMethod, &ScriptDebugAgentInternal::EnumGlobalProperty, &result);
            }
            call.Reply(result);
            return true;
        }

        static bool EnumRegisteredClasses(const Call& call)
        {
            ScriptDebugRegisteredClassesResult result;
            if (call.m_debug)
            {
                call.m_debug->EnumRegisteredClasses(&ScriptDebugAgentInternal::EnumClass, &ScriptDebugAgentInternal::EnumClassMethod,
                    &ScriptDebugAgentInternal::EnumClassProperty, &result);
            }
            call.Reply(result);
            return true;
        }

        static bool EnumRegisteredEBuses(const Call& call)
        {
            ScriptDebugRegisteredEBusesResult result;
            if (call.m_debug)
            {
                call.m_debug->EnumRegisteredEBuses(&ScriptDebugAgentInternal::EnumEBus, &ScriptDebugAgentInternal::EnumEBusSender, &result);
            }
            call.Reply(result);
            return true;
        }

        static bool EnumContexts(const Call& call)
        {
            Print("Received EnumContexts request\n");
            ScriptDebugEnumContextsResult result;
            for (const ScriptDebugAgent::ContextRecord& record : call.m_agent.m_availableContexts)
            {
                result.m_names.push_back(record.m_name);
            }
            call.Reply(result);
            return true;
        }

        //! Attaches when nobody is; a debugger from another network takes over at the next pass, after the detach;
        //! another one from the attached debugger's own network is refused.
        static bool Attach(const Call& call)
        {
            ScriptDebugAgent& agent = call.m_agent;
            if (agent.m_executionState.load() == ScriptDebugAgent::Detached)
            {
                agent.Attach(call.m_sender, call.m_request.m_context.c_str());
            }
            else if (call.m_sender.m_networkId != agent.m_debugger.m_networkId)
            {
                Print("Received connection from %s while still connected to %s! Detaching from %s.\n", call.m_sender.m_displayName.c_str(),
                    agent.m_debugger.m_displayName.c_str(), agent.m_debugger.m_displayName.c_str());
                Print("Force disconnecting debugger %s from context 0x%p.\n", agent.m_debugger.m_displayName.c_str(),
                    static_cast<void*>(agent.m_curContext));
                {
                    std::lock_guard<std::mutex> lock(agent.m_msgMutex);
                    agent.m_msgQueue.push_front(call.m_message);
                }
                agent.m_executionState = ScriptDebugAgent::DetachRequested;
            }
            else if (!call.m_sender.IsSame(agent.m_debugger))
            {
                // Every local endpoint shares one network id, so a second local debugger lands here: it does not take
                // over, and without an answer it would wait for one forever.
                call.Reject("Attach", "cannot be issued while another debugger of the same network is attached");
            }
            else if (agent.IsAttachedTo(call.m_request.m_context.c_str()))
            {
                // The debugger asks again, as one does whose first answer was lost: it is attached, so it is told so
                // instead of waiting for an answer that would never come.
                call.Acknowledge(ScriptDebugAckCodes::Ack);
            }
            else
            {
                call.Reject("Attach", "cannot name another context while attached; detach first");
            }
            return false;
        }

        static bool Detach(const Call& call)
        {
            if (call.m_agent.m_executionState.load() != ScriptDebugAgent::Detached)
            {
                call.m_agent.m_executionState = ScriptDebugAgent::DetachRequested;
            }
            return false;
        }

        //! Runs a script text, only for a debugger in this process and only while the script runs.
        static bool ExecuteScript(const Call& call)
        {
            const ScriptDebugAgent& agent = call.m_agent;
            if (agent.m_executionState.load() == ScriptDebugAgent::Running && agent.m_curContext &&
                call.m_sender.m_networkId == RemoteToolsEndpointInfo::LocalNetworkId &&
                agent.m_debugger.m_networkId == RemoteToolsEndpointInfo::LocalNetworkId)
            {
                const void* script = call.m_message->GetCustomBlob();
                VQ_Assert(script, "ScriptDebugAgent was asked to execute a script but script is missing!");
                bool executed = false;
                if (script)
                {
                    // The block is not terminated: its size bounds the text.
                    executed = agent.m_curContext->Execute(static_cast<const char*>(script), call.m_request.m_context.c_str(),
                        call.m_message->GetCustomBlobSize());
                }
                call.Reply(ScriptDebugAckExecute(call.m_request.m_context.c_str(), executed));
            }
            else
            {
                call.Reject("ExecuteScript", "cannot be issued while on a breakpoint or remotely");
            }
            return true;
        }
    };

    bool ScriptDebugAgent::ProcessRequest(const RemoteToolsMessagePointer& message, const RemoteToolsEndpointInfo& sender, VQ::ScriptContextDebug* debug)
    {
        using Handlers = ScriptDebugRequestHandlers;
        auto* request = VQ::RttiCast<ScriptDebugRequest>(message.get());
        // Only the attached debugger drives the context; an unknown sender never is it.
        const bool fromDebugger = m_executionState.load() != Detached && sender.IsValid() && sender.IsSame(m_debugger);
        if (!Handlers::MayAsk(request, fromDebugger))
        {
            return Handlers::DenyAccess(*this, request, sender);
        }
        if (auto* breakpointRequest = VQ::RttiCast<ScriptDebugBreakpointRequest>(message.get()))
        {
            return Handlers::Breakpoint(*this, *breakpointRequest, sender, debug);
        }
        if (auto* setValue = VQ::RttiCast<ScriptDebugSetValue>(message.get()))
        {
            return Handlers::SetValue(*this, *setValue, sender, debug);
        }
        if (!request)
        {
            VQ_Assert(false, "ScriptDebugAgent received a message that is not of any recognized types!");
            return true;
        }
        const Handlers::Call call{ *this, message, *request, sender, debug, m_executionState.load() == Stopped && debug };
        const Handlers::Handler handler = Handlers::Find(request->m_request);
        return handler ? handler(call) : Handlers::InvalidCommand(call);
    }

    bool ScriptDebugAgent::IsAttachedTo(const char* scriptContextName) const
    {
        for (const ContextRecord& record : m_availableContexts)
        {
            if (record.m_context == m_curContext && strcasecmp(record.m_name.c_str(), scriptContextName) == 0)
            {
                return m_curContext != nullptr;
            }
        }
        return false;
    }

    void ScriptDebugAgent::Attach(const RemoteToolsEndpointInfo& ti, const char* scriptContextName)
    {
        for (const ContextRecord& record : m_availableContexts)
        {
            if (strcasecmp(record.m_name.c_str(), scriptContextName) != 0)
            {
                continue;
            }
            if (!record.m_context)
            {
                VQ_Assert(false, "How did we end up with a NULL in the available contexts map?");
                continue;
            }
            m_debugger = ti;
            m_curContext = record.m_context;
            m_curContext->EnableDebug();
            VQ::ScriptContextDebug* debug = m_curContext->GetDebugContext();
            debug->SetRecordCallstack(true);
            VQ::ScriptContextDebug::BreakpointCallback onBreak = [this](VQ::ScriptContextDebug* context, const VQ::ScriptContextDebug::Breakpoint* breakpoint) {
                BreakpointCallback(context, breakpoint);
            };
            debug->EnableBreakpoints(onBreak);
            debug->SetDebugCommandCallback([this](VQ::ScriptContextDebug* context) { DebugCommandCallback(context); });
            Send(ti, ScriptDebugAck(ScriptDebugRequests::Attach, ScriptDebugAckCodes::Ack));
            Print("Remote debugger %s has attached to context %s.\n", ti.m_displayName.c_str(), record.m_name.c_str());
            m_executionState = Running;
            return;
        }
        Send(ti, ScriptDebugAck(ScriptDebugRequests::Attach, ScriptDebugAckCodes::IllegalOperation));
    }

    void ScriptDebugAgent::DetachDebugger()
    {
        Send(m_debugger, ScriptDebugAck(ScriptDebugRequests::Detach, ScriptDebugAckCodes::Ack));
        if (m_curContext)
        {
            if (VQ::ScriptContextDebug* debug = m_curContext->GetDebugContext())
            {
                debug->DisableBreakpoints();
                debug->SetRecordCallstack(false);
                debug->ClearCallstack();
                debug->SetDebugCommandCallback(nullptr);
            }
            m_curContext->DisableDebug();
        }
        Print("Remote debugger %s has detached from context 0x%p.\n", m_debugger.m_displayName.c_str(), static_cast<void*>(m_curContext));
        m_debugger = RemoteToolsEndpointInfo();
        m_curContext = nullptr;
        m_executionState = Detached;
    }

    void ScriptDebugAgent::DebugCommandCallback(VQ::ScriptContextDebug* debugContext)
    {
        VQ_Assert(m_curContext, "We are debugging without a script context!");
        VQ_Assert(!m_curContext || m_curContext->GetDebugContext() == debugContext, "Context mismatch. Are we attached to the correct script context?");
        switch (m_executionState.load())
        {
        case Detached:
            return;
        case DetachRequested:
            Print("Disabling debugging for script context(0x%p).\n", static_cast<void*>(m_curContext));
            DetachDebugger();
            return;
        default:
            Process();
            return;
        }
    }

    void ScriptDebugAgent::BreakpointCallback(VQ::ScriptContextDebug* debugContext, const VQ::ScriptContextDebug::Breakpoint* breakpoint)
    {
        VQ_Assert(m_curContext, "We are debugging without a script context!");
        VQ_Assert(!m_curContext || m_curContext->GetDebugContext() == debugContext, "Context mismatch. Are we attached to the correct script context?");
        if (m_executionState.load() != Running)
        {
            return;
        }
        m_executionState = Stopped;
        // The user needs the cursor in the debugger while the script is stopped.
        SystemCursorState savedCursor = SystemCursorState::Unknown;
        InputSystemCursorRequestBus::EventResult(savedCursor, InputDeviceMouse::Id, &InputSystemCursorRequests::GetSystemCursorState);
        InputSystemCursorRequestBus::Event(InputDeviceMouse::Id, &InputSystemCursorRequests::SetSystemCursorState, SystemCursorState::UnconstrainedAndVisible);
        Send(m_debugger, ScriptDebugAckBreakpoint(ScriptDebugAckCodes::BreakpointHit, breakpoint->m_sourceName.c_str(),
                             static_cast<VQ::u32>(breakpoint->m_lineNumber)));
        // The script's thread stays here until a command lets it go on.
        while (m_executionState.load() == Stopped)
        {
            PullMessages();
            Process();
            // This thread ticks the network interfaces too: without this, every connection would fall silent
            // until the script goes on.
            if (VqNetworking::INetworking* networking = VQ::Interface<VqNetworking::INetworking>::Get())
            {
                networking->UpdateInterfaces();
            }
            std::this_thread::yield();
        }
        InputSystemCursorRequestBus::Event(InputDeviceMouse::Id, &InputSystemCursorRequests::SetSystemCursorState, savedCursor);
    }
} // namespace VqFramework
