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

    bool ScriptDebugAgent::ProcessRequest(const RemoteToolsMessagePointer& message, const RemoteToolsEndpointInfo& sender, VQ::ScriptContextDebug* debug)
    {
        using namespace ScriptDebugRequests;
        using namespace ScriptDebugAckCodes;
        auto* request = VQ::RttiCast<ScriptDebugRequest>(message.get());
        // Only the attached debugger drives the context; an unknown sender never is it.
        const bool fromDebugger = m_executionState.load() != Detached && sender.IsValid() && sender.IsSame(m_debugger);
        if (!fromDebugger && !(request && (request->m_request == EnumContexts || request->m_request == ScriptDebugRequests::Attach)))
        {
            const VQ::u32 code = request ? request->m_request : SetValue;
            Print("Rejecting msg 0x%x (%s is not the attached debugger)\n", code, sender.m_displayName.c_str());
            Send(sender, ScriptDebugAck(code, AccessDenied));
            return true;
        }

        if (auto* breakpointRequest = VQ::RttiCast<ScriptDebugBreakpointRequest>(message.get()))
        {
            VQ::ScriptContextDebug::Breakpoint breakpoint;
            breakpoint.m_sourceName = breakpointRequest->m_context;
            breakpoint.m_lineNumber = static_cast<int>(breakpointRequest->m_line);
            if (debug && breakpointRequest->m_request == RemoveBreakpoint)
            {
                Print("Removing breakpoint %s:%d\n", breakpoint.m_sourceName.c_str(), breakpoint.m_lineNumber);
                debug->RemoveBreakpoint(breakpoint);
            }
            else if (debug && breakpointRequest->m_request == AddBreakpoint)
            {
                Print("Adding breakpoint %s:%d\n", breakpoint.m_sourceName.c_str(), breakpoint.m_lineNumber);
                debug->AddBreakpoint(breakpoint);
            }
            Send(sender, ScriptDebugAckBreakpoint(breakpointRequest->m_request, breakpointRequest->m_context.c_str(), breakpointRequest->m_line));
            return true;
        }
        if (auto* setValue = VQ::RttiCast<ScriptDebugSetValue>(message.get()))
        {
            if (m_executionState.load() == Stopped && debug)
            {
                ScriptDebugSetValueResult result;
                result.m_name = setValue->m_value.m_name;
                result.m_result = debug->SetValue(setValue->m_value);
                Send(sender, result);
            }
            else
            {
                Print("Command rejected. 'SetValue' can only be issued while on a breakpoint.\n");
                Send(sender, ScriptDebugAck(SetValue, IllegalOperation));
            }
            return true;
        }
        if (!request)
        {
            VQ_Assert(false, "ScriptDebugAgent received a message that is not of any recognized types!");
            return true;
        }

        const VQ::u32 code = request->m_request;
        const bool stopped = m_executionState.load() == Stopped && debug;
        auto reject = [&](const char* command, const char* condition) {
            Print("Command rejected. '%s' %s.\n", command, condition);
            Send(sender, ScriptDebugAck(code, IllegalOperation));
        };
        auto step = [&](const char* command, void (VQ::ScriptContextDebug::*operation)()) {
            if (!stopped)
            {
                reject(command, "can only be issued while on a breakpoint");
                return;
            }
            if (operation)
            {
                (debug->*operation)();
            }
            m_executionState = Running;
            Send(sender, ScriptDebugAck(code, Ack));
        };
        switch (code)
        {
        case Continue:
            step("Continue", nullptr);
            return true;
        case StepOver:
            step("StepOver", &VQ::ScriptContextDebug::StepOver);
            return true;
        case StepIn:
            step("StepIn", &VQ::ScriptContextDebug::StepInto);
            return true;
        case StepOut:
            step("StepOut", &VQ::ScriptContextDebug::StepOut);
            return true;
        case GetCallstack:
            if (!stopped)
            {
                reject("GetCallstack", "can only be issued while on a breakpoint");
                return true;
            }
            {
                char buffer[CallstackBufferSize];
                debug->StackTrace(buffer, sizeof(buffer));
                Send(sender, ScriptDebugCallStackResult(buffer));
            }
            return true;
        case EnumLocals:
            if (!stopped)
            {
                reject("EnumLocals", "can only be issued while on a breakpoint");
                return true;
            }
            {
                ScriptDebugEnumLocalsResult result;
                VQ::ScriptContextDebug::EnumLocalCallback collect = [&result](const char* name, VQ::ScriptDataContext&) {
                    result.m_names.push_back(name);
                    return true;
                };
                debug->EnumLocals(collect);
                Send(sender, result);
            }
            return true;
        case GetValue:
        {
            ScriptDebugGetValueResult result;
            result.m_value.m_name = request->m_context;
            if (debug)
            {
                debug->GetValue(result.m_value);
            }
            Send(sender, result);
            return true;
        }
        case EnumRegisteredGlobals:
        {
            ScriptDebugRegisteredGlobalsResult result;
            if (debug)
            {
                debug->EnumRegisteredGlobals(&ScriptDebugAgentInternal::EnumGlobalMethod, &ScriptDebugAgentInternal::EnumGlobalProperty, &result);
            }
            Send(sender, result);
            return true;
        }
        case EnumRegisteredClasses:
        {
            ScriptDebugRegisteredClassesResult result;
            if (debug)
            {
                debug->EnumRegisteredClasses(&ScriptDebugAgentInternal::EnumClass, &ScriptDebugAgentInternal::EnumClassMethod,
                    &ScriptDebugAgentInternal::EnumClassProperty, &result);
            }
            Send(sender, result);
            return true;
        }
        case EnumRegisteredEBuses:
        {
            ScriptDebugRegisteredEBusesResult result;
            if (debug)
            {
                debug->EnumRegisteredEBuses(&ScriptDebugAgentInternal::EnumEBus, &ScriptDebugAgentInternal::EnumEBusSender, &result);
            }
            Send(sender, result);
            return true;
        }
        case EnumContexts:
        {
            Print("Received EnumContexts request\n");
            ScriptDebugEnumContextsResult result;
            for (const ContextRecord& record : m_availableContexts)
            {
                result.m_names.push_back(record.m_name);
            }
            Send(sender, result);
            return true;
        }
        case ScriptDebugRequests::Attach:
            if (m_executionState.load() == Detached)
            {
                this->Attach(sender, request->m_context.c_str());
            }
            else if (sender.m_networkId != m_debugger.m_networkId)
            {
                Print("Received connection from %s while still connected to %s! Detaching from %s.\n", sender.m_displayName.c_str(),
                    m_debugger.m_displayName.c_str(), m_debugger.m_displayName.c_str());
                Print("Force disconnecting debugger %s from context 0x%p.\n", m_debugger.m_displayName.c_str(), static_cast<void*>(m_curContext));
                {
                    std::lock_guard<std::mutex> lock(m_msgMutex);
                    m_msgQueue.push_front(message);
                }
                m_executionState = DetachRequested;
            }
            return false;
        case Detach:
            if (m_executionState.load() != Detached)
            {
                m_executionState = DetachRequested;
            }
            return false;
        case ExecuteScript:
            if (m_executionState.load() == Running && m_curContext && sender.m_networkId == RemoteToolsEndpointInfo::LocalNetworkId &&
                m_debugger.m_networkId == RemoteToolsEndpointInfo::LocalNetworkId)
            {
                const void* script = message->GetCustomBlob();
                VQ_Assert(script, "ScriptDebugAgent was asked to execute a script but script is missing!");
                bool executed = false;
                if (script)
                {
                    // The block is not terminated: its size bounds the text.
                    executed = m_curContext->Execute(static_cast<const char*>(script), request->m_context.c_str(), message->GetCustomBlobSize());
                }
                Send(sender, ScriptDebugAckExecute(request->m_context.c_str(), executed));
            }
            else
            {
                reject("ExecuteScript", "cannot be issued while on a breakpoint or remotely");
            }
            return true;
        default:
            Print("Received invalid command 0x%x.\n", code);
            Send(sender, ScriptDebugAck(code, InvalidCommand));
            return true;
        }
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
            std::this_thread::yield();
        }
        InputSystemCursorRequestBus::Event(InputDeviceMouse::Id, &InputSystemCursorRequests::SetSystemCursorState, savedCursor);
    }
} // namespace VqFramework
