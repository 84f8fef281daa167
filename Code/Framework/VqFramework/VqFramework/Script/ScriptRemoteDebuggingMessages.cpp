/*
 * Lists, for the serialize context, the fields by which the script debug records and messages are
 * written on one end and read back on the other. The plain records come first, then two types
 * owned by the transport, then the messages built from them. A class that inherits names its base
 * in the Class<> call, so the inherited fields travel with its own. Each string is the field's
 * name on the wire and each pointer the member it fills, so a member added to a message has to be
 * added here as well or it stays behind.
 */
#include <VqFramework/Script/ScriptRemoteDebuggingMessages.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    // The C++ member may be renamed freely, since only the quoted name is seen by the other end.
    // Changing a quoted name or a member's type has to happen on the debugger and the agent
    // together.
    void ReflectScriptDebugClasses(VQ::ReflectContext* reflection)
    {
        // The cast yields null for a reflect context of another kind, so the function can be
        // called for such a context and simply registers nothing.
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(reflection);
        if (!serialize)
        {
            return;
        }
        using DebugValue = VQ::ScriptContextDebug::DebugValue;
        // DebugValue is declared by the script debugger's own header, but its fields are described
        // here because ScriptDebugSetValue and ScriptDebugGetValueResult carry one.
        serialize->Class<DebugValue>()
            ->Field("name", &DebugValue::m_name)
            ->Field("value", &DebugValue::m_value)
            ->Field("type", &DebugValue::m_type)
            ->Field("flags", &DebugValue::m_flags)
            ->Field("elements", &DebugValue::m_elements);
        serialize->Class<ScriptUserMethodInfo>()->Field("name", &ScriptUserMethodInfo::m_name)->Field("info", &ScriptUserMethodInfo::m_info);
        serialize->Class<ScriptUserPropertyInfo>()
            ->Field("name", &ScriptUserPropertyInfo::m_name)
            ->Field("isRead", &ScriptUserPropertyInfo::m_isRead)
            ->Field("isWrite", &ScriptUserPropertyInfo::m_isWrite);
        serialize->Class<ScriptUserClassInfo>()
            ->Field("name", &ScriptUserClassInfo::m_name)
            ->Field("type", &ScriptUserClassInfo::m_typeId)
            ->Field("methods", &ScriptUserClassInfo::m_methods)
            ->Field("properties", &ScriptUserClassInfo::m_properties);
        // Only the category is listed, as name and info come from the ScriptUserMethodInfo base
        // given as the second argument. Without that argument a bus event would lose both.
        serialize->Class<ScriptUserEBusMethodInfo, ScriptUserMethodInfo>()->Field("category", &ScriptUserEBusMethodInfo::m_category);
        serialize->Class<ScriptUserEBusInfo>()
            ->Field("name", &ScriptUserEBusInfo::m_name)
            ->Field("events", &ScriptUserEBusInfo::m_events)
            ->Field("canBroadcast", &ScriptUserEBusInfo::m_canBroadcast)
            ->Field("canQueue", &ScriptUserEBusInfo::m_canQueue)
            ->Field("hasHandler", &ScriptUserEBusInfo::m_hasHandler);
        // The base of all the messages below. Its id is listed once here and reaches them through
        // their base argument.
        serialize->Class<RemoteToolsMessage>()->Field("MsgId", &RemoteToolsMessage::m_msgId);
        serialize->Class<RemoteToolsEndpointInfo>()
            ->Field("displayName", &RemoteToolsEndpointInfo::m_displayName)
            ->Field("persistentId", &RemoteToolsEndpointInfo::m_persistentId)
            ->Field("networkId", &RemoteToolsEndpointInfo::m_networkId);

        serialize->Class<ScriptDebugRequest, RemoteToolsMessage>()
            ->Field("request", &ScriptDebugRequest::m_request)
            ->Field("context", &ScriptDebugRequest::m_context);
        serialize->Class<ScriptDebugBreakpointRequest, ScriptDebugRequest>()->Field("line", &ScriptDebugBreakpointRequest::m_line);
        serialize->Class<ScriptDebugSetValue, RemoteToolsMessage>()->Field("value", &ScriptDebugSetValue::m_value);
        serialize->Class<ScriptDebugAck, RemoteToolsMessage>()
            ->Field("request", &ScriptDebugAck::m_request)
            ->Field("ackCode", &ScriptDebugAck::m_ackCode);
        serialize->Class<ScriptDebugAckBreakpoint, RemoteToolsMessage>()
            ->Field("id", &ScriptDebugAckBreakpoint::m_id)
            ->Field("moduleName", &ScriptDebugAckBreakpoint::m_moduleName)
            ->Field("line", &ScriptDebugAckBreakpoint::m_line);
        serialize->Class<ScriptDebugAckExecute, RemoteToolsMessage>()
            ->Field("moduleName", &ScriptDebugAckExecute::m_moduleName)
            ->Field("result", &ScriptDebugAckExecute::m_result);
        serialize->Class<ScriptDebugEnumLocalsResult, RemoteToolsMessage>()->Field("names", &ScriptDebugEnumLocalsResult::m_names);
        serialize->Class<ScriptDebugEnumContextsResult, RemoteToolsMessage>()->Field("names", &ScriptDebugEnumContextsResult::m_names);
        serialize->Class<ScriptDebugGetValueResult, RemoteToolsMessage>()->Field("value", &ScriptDebugGetValueResult::m_value);
        serialize->Class<ScriptDebugSetValueResult, RemoteToolsMessage>()
            ->Field("name", &ScriptDebugSetValueResult::m_name)
            ->Field("result", &ScriptDebugSetValueResult::m_result);
        serialize->Class<ScriptDebugCallStackResult, RemoteToolsMessage>()->Field("callstack", &ScriptDebugCallStackResult::m_callstack);
        serialize->Class<ScriptDebugRegisteredGlobalsResult, RemoteToolsMessage>()
            ->Field("methods", &ScriptDebugRegisteredGlobalsResult::m_methods)
            ->Field("properties", &ScriptDebugRegisteredGlobalsResult::m_properties);
        serialize->Class<ScriptDebugRegisteredClassesResult, RemoteToolsMessage>()->Field("classes", &ScriptDebugRegisteredClassesResult::m_classes);
        // The wire name "EBusses" differs from the member's name and spelling, so it must not be
        // tidied to match.
        serialize->Class<ScriptDebugRegisteredEBusesResult, RemoteToolsMessage>()->Field("EBusses", &ScriptDebugRegisteredEBusesResult::m_ebusList);
    }
} // namespace VqFramework
