/*
 * All messages share one message id, so the id only says that a message belongs to script
 * debugging. A receiver finds out which one it holds from its run-time type and, for a
 * ScriptDebugRequest, from the code in m_request. The replies derive straight from
 * RemoteToolsMessage and have no common reply base to test for. Lists in the replies hold the
 * ScriptUser records by value, so one message carries a whole answer. Members not set by a
 * constructor are filled in by the sender before the message goes out.
 */
#pragma once
// The vocabulary between a remote script debugger and the script debug agent:
// one request class carrying a code, two requests carrying data, and the
// replies. They travel through the remote-tools transport, which writes them
// with the serialize context, so the type ids, field names and field types
// below are the wire format.

#include <VqFramework/Network/IRemoteTools.h>

#include <VqCore/Script/ScriptContextDebug.h>

namespace VQ
{
    // Declared only by name, since the reflection function at the end takes just a pointer to it.
    // Its full definition is needed in the source file alone.
    class ReflectContext;
}

namespace VqFramework
{
    //! The message id every script debug message carries.
    inline constexpr VQ::u64 ScriptDebugMessageId = 0xF8AB685E;

    namespace ScriptDebugRequests
    {
        // These numbers are sent as they stand in ScriptDebugRequest::m_request and named again in
        // ScriptDebugAck::m_request, so both ends must hold the same values. None of them is 0,
        // which leaves 0 to mean that no request has been set.
        inline constexpr VQ::u32 Attach = 0x6590FF36;
        inline constexpr VQ::u32 Detach = 0x88A2EE04;
        inline constexpr VQ::u32 EnumContexts = 0xBDB959BA;
        // Adding and removing a breakpoint need a line as well as a module name, so these two
        // codes go with ScriptDebugBreakpointRequest.
        inline constexpr VQ::u32 AddBreakpoint = 0xBA71DAA4;
        inline constexpr VQ::u32 RemoveBreakpoint = 0x90ADE500;
        inline constexpr VQ::u32 Continue = 0x13E32ADF;
        inline constexpr VQ::u32 StepOver = 0x6B89BF41;
        inline constexpr VQ::u32 StepIn = 0x761A6B13;
        inline constexpr VQ::u32 StepOut = 0xAC19B635;
        inline constexpr VQ::u32 GetCallstack = 0x343B24F3;
        inline constexpr VQ::u32 EnumLocals = 0x4AA29DCF;
        inline constexpr VQ::u32 GetValue = 0x2D64F577;
        //! Only in acknowledgements; values are set with ScriptDebugSetValue.
        inline constexpr VQ::u32 SetValue = 0xD595CAA6;
        inline constexpr VQ::u32 ExecuteScript = 0xC35E01E7;
        inline constexpr VQ::u32 EnumRegisteredGlobals = 0x80D1E6AF;
        inline constexpr VQ::u32 EnumRegisteredClasses = 0xED6B8070;
        inline constexpr VQ::u32 EnumRegisteredEBuses = 0x8237BDE7;
    } // namespace ScriptDebugRequests

    namespace ScriptDebugAckCodes
    {
        // An outcome is sent in ScriptDebugAck::m_ackCode beside the code of the request it
        // answers. As with the requests, 0 is not among the values, so a default-built
        // acknowledgement reports no outcome.
        inline constexpr VQ::u32 Ack = 0x22E4F8B1;
        inline constexpr VQ::u32 IllegalOperation = 0x437DC900;
        inline constexpr VQ::u32 InvalidCommand = 0x926ABD27;
        inline constexpr VQ::u32 AccessDenied = 0xDE72CE21;
        //! The id of the ScriptDebugAckBreakpoint sent when execution stops.
        inline constexpr VQ::u32 BreakpointHit = 0xF1A38E0B;
    } // namespace ScriptDebugAckCodes

    // The ScriptUser records are stored by value in lists and need only plain type information.
    // The messages are handled through pointers to their base and therefore use VQ_RTTI instead.
    struct ScriptUserMethodInfo
    {
        VQ_TYPE_INFO(ScriptUserMethodInfo, "{32FE4B43-2C23-4AB4-9374-3D13CF050002}");
        VQStd::string m_name;
        VQStd::string m_info;
    };

    // The two flags are independent and both start false. A read-only property has m_isRead true
    // and m_isWrite false.
    struct ScriptUserPropertyInfo
    {
        VQ_TYPE_INFO(ScriptUserPropertyInfo, "{6CD9F5BE-B2CD-41BB-9DA5-1B053548CF56}");
        VQStd::string m_name;
        bool m_isRead = false;
        bool m_isWrite = false;
    };

    struct ScriptUserClassInfo
    {
        VQ_TYPE_INFO(ScriptUserClassInfo, "{08B32F99-2EA2-4ABE-A05F-1AA32EF44B15}");
        VQStd::string m_name;
        // Written under the field name "type", not under a name made from the member's.
        VQ::Uuid m_typeId;
        VQStd::vector<ScriptUserMethodInfo> m_methods;
        VQStd::vector<ScriptUserPropertyInfo> m_properties;
    };

    // Keep these in a list of their own type, as m_events does. Copied into a
    // ScriptUserMethodList, an entry would be cut down to its base and lose m_category.
    struct ScriptUserEBusMethodInfo : public ScriptUserMethodInfo
    {
        VQ_TYPE_INFO(ScriptUserEBusMethodInfo, "{FD805F6C-8612-41CF-85FE-3B97683C98F2}");
        VQStd::string m_category;
    };

    struct ScriptUserEBusInfo
    {
        VQ_TYPE_INFO(ScriptUserEBusInfo, "{2376407E-1621-4D7F-B4AD-DE04A81A2616}");
        VQStd::string m_name;
        VQStd::vector<ScriptUserEBusMethodInfo> m_events;
        bool m_canBroadcast = false;
        bool m_canQueue = false;
        bool m_hasHandler = false;
    };

    using ScriptUserMethodList = VQStd::vector<ScriptUserMethodInfo>;
    using ScriptUserPropertyList = VQStd::vector<ScriptUserPropertyInfo>;
    using ScriptUserClassList = VQStd::vector<ScriptUserClassInfo>;
    using ScriptUserEBusList = VQStd::vector<ScriptUserEBusInfo>;

// Gives a message class its type id, its link to the base for run-time casts, and allocation
// through OSAllocator. The last line has no semicolon, so the place of use supplies it. The macro
// is undefined again after the last message and does not reach files that include this header.
#define VQ_SCRIPT_DEBUG_MESSAGE(ClassName, UuidString, BaseName) \
    VQ_RTTI(ClassName, UuidString, BaseName);                    \
    VQ_CLASS_ALLOCATOR(ClassName, ::VQ::OSAllocator)

    class ScriptDebugRequest : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugRequest, "{2137E01A-F2AE-4137-A17E-6B82F3B7E4DE}", RemoteToolsMessage);
        ScriptDebugRequest()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }
        // The context has a default, so a request without an argument needs only its code, as in
        // ScriptDebugRequest(ScriptDebugRequests::Detach). Since the constructor is not explicit,
        // a bare u32 also converts to a request.
        ScriptDebugRequest(VQ::u32 request, const char* context = "")
            : RemoteToolsMessage(ScriptDebugMessageId)
            , m_request(request)
            , m_context(context)
        {
        }

        VQ::u32 m_request = 0;
        //! The context name, value name or debug name, depending on the code.
        VQStd::string m_context;
    };

    // Being a ScriptDebugRequest too, it also passes a cast to that base. Code that needs the line
    // has to cast on to this class.
    class ScriptDebugBreakpointRequest : public ScriptDebugRequest
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugBreakpointRequest, "{707F97AB-1CA0-4191-82E0-FFE9C9D0F788}", ScriptDebugRequest);
        // The shared message id is still set here, through the base's default constructor.
        ScriptDebugBreakpointRequest() = default;
        // The module name is handed to the base and ends up in m_context.
        ScriptDebugBreakpointRequest(VQ::u32 request, const char* moduleName, VQ::u32 line)
            : ScriptDebugRequest(request, moduleName)
            , m_line(line)
        {
        }

        VQ::u32 m_line = 0;
    };

    // Holds a whole value where a ScriptDebugRequest has only a text. It does not derive from that
    // class and has no request code, so a receiver must recognise it by type and not by m_request.
    class ScriptDebugSetValue : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugSetValue, "{11E0E012-BD54-457D-A44B-FDDA55736ED3}", RemoteToolsMessage);
        ScriptDebugSetValue()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        VQ::ScriptContextDebug::DebugValue m_value;
    };

    // The general answer, for when an outcome is all there is to tell. Repeating the request code
    // lets the debugger match the two: a refused attach is
    // ScriptDebugAck(ScriptDebugRequests::Attach, ScriptDebugAckCodes::AccessDenied).
    class ScriptDebugAck : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugAck, "{0CA1671A-BAFD-499C-B2CD-7B7E3DD5E2A8}", RemoteToolsMessage);
        ScriptDebugAck()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }
        ScriptDebugAck(VQ::u32 request, VQ::u32 ackCode)
            : RemoteToolsMessage(ScriptDebugMessageId)
            , m_request(request)
            , m_ackCode(ackCode)
        {
        }

        VQ::u32 m_request = 0;
        VQ::u32 m_ackCode = 0;
    };

    // In spite of its name it is no ScriptDebugAck, so a cast to that class fails and a receiver
    // has to test for this type separately.
    class ScriptDebugAckBreakpoint : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugAckBreakpoint, "{D9644B8A-92FD-43B6-A579-77E123A72EC2}", RemoteToolsMessage);
        ScriptDebugAckBreakpoint()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }
        ScriptDebugAckBreakpoint(VQ::u32 id, const char* moduleName, VQ::u32 line)
            : RemoteToolsMessage(ScriptDebugMessageId)
            , m_id(id)
            , m_moduleName(moduleName)
            , m_line(line)
        {
        }

        VQ::u32 m_id = 0;
        VQStd::string m_moduleName;
        VQ::u32 m_line = 0;
    };

    class ScriptDebugAckExecute : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugAckExecute, "{F5B24F7E-85DA-4FE8-B720-AABE35CE631D}", RemoteToolsMessage);
        ScriptDebugAckExecute()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }
        ScriptDebugAckExecute(const char* moduleName, bool result)
            : RemoteToolsMessage(ScriptDebugMessageId)
            , m_moduleName(moduleName)
            , m_result(result)
        {
        }

        VQStd::string m_moduleName;
        // Starts false, so a reply whose result was not filled in reads as a failure.
        bool m_result = false;
    };

    class ScriptDebugEnumLocalsResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugEnumLocalsResult, "{201701DD-0B74-4886-AB84-93BDB338A8DD}", RemoteToolsMessage);
        ScriptDebugEnumLocalsResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        VQStd::vector<VQStd::string> m_names;
    };

    // Has the same single field as ScriptDebugEnumLocalsResult, so only the type tells a list of
    // contexts from a list of locals.
    class ScriptDebugEnumContextsResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugEnumContextsResult, "{8CE74569-9B7D-4993-AFE8-38BB8CE419F5}", RemoteToolsMessage);
        ScriptDebugEnumContextsResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        VQStd::vector<VQStd::string> m_names;
    };

    class ScriptDebugGetValueResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugGetValueResult, "{B10720F1-B8FE-476F-A39D-6E80711580FD}", RemoteToolsMessage);
        ScriptDebugGetValueResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        VQ::ScriptContextDebug::DebugValue m_value;
    };

    // Names the value along with the result, so the debugger can tell which of several settings is
    // being answered. Both members are set after construction.
    class ScriptDebugSetValueResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugSetValueResult, "{2E2BD168-1805-43D6-8602-FDE14CED8E53}", RemoteToolsMessage);
        ScriptDebugSetValueResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        VQStd::string m_name;
        bool m_result = false;
    };

    class ScriptDebugCallStackResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugCallStackResult, "{B2606AC6-F966-4991-8144-BA6117F4A54E}", RemoteToolsMessage);
        ScriptDebugCallStackResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }
        // Explicit because it takes a single string, which would otherwise turn into a message
        // wherever one is expected.
        explicit ScriptDebugCallStackResult(const char* callstack)
            : RemoteToolsMessage(ScriptDebugMessageId)
            , m_callstack(callstack)
        {
        }

        VQStd::string m_callstack;
    };

    class ScriptDebugRegisteredGlobalsResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugRegisteredGlobalsResult, "{CEE4E889-0249-4D59-9D56-CD4BD159E411}", RemoteToolsMessage);
        ScriptDebugRegisteredGlobalsResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        ScriptUserMethodList m_methods;
        ScriptUserPropertyList m_properties;
    };

    // Each entry brings its own method and property lists, so the reply grows with the members of
    // the classes as well as with their number.
    class ScriptDebugRegisteredClassesResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugRegisteredClassesResult, "{7DF455AB-9AB1-4A95-B906-5DB1D1087EBB}", RemoteToolsMessage);
        ScriptDebugRegisteredClassesResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        ScriptUserClassList m_classes;
    };

    class ScriptDebugRegisteredEBusesResult : public RemoteToolsMessage
    {
    public:
        VQ_SCRIPT_DEBUG_MESSAGE(ScriptDebugRegisteredEBusesResult, "{D2B5D77C-09F3-476D-A611-49B0A1B9EDFB}", RemoteToolsMessage);
        ScriptDebugRegisteredEBusesResult()
            : RemoteToolsMessage(ScriptDebugMessageId)
        {
        }

        ScriptUserEBusList m_ebusList;
    };

#undef VQ_SCRIPT_DEBUG_MESSAGE

    //! Reflects the messages and the records they hold to a serialize context.
    void ReflectScriptDebugClasses(VQ::ReflectContext* reflection);
} // namespace VqFramework
