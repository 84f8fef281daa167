#pragma once
// The native handler through which scripts handle a reflected bus: a class
// that is at once a handler of the bus and a BehaviorEBusHandler forwards
// every event it receives to the hook installed for that event. Each
// forwarded event carries its parameter list (the result, then the
// arguments); a generic hook receives the event's arguments as behavior
// arguments, a typed function the user data and the native arguments.
// Without a hook an event is dropped and a result keeps its value.

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <type_traits>

namespace VQ
{
    class BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(BehaviorEBusHandler, "{10FBCB9D-8A0D-47E9-8A51-CBD9BFBBF60D}")

        using GenericHookType = void (*)(void* userData, const char* eventName, int eventIndex, BehaviorArgument* result, int numArgs,
            BehaviorArgument* arguments);

        struct BusForwarderEvent
        {
            //! The first parameter describes a result other than void.
            bool HasResult() const;

            const char* m_name = nullptr;
            Crc32 m_eventId;
            void* m_function = nullptr;
            bool m_isFunctionGeneric = false;
            void* m_userData = nullptr;
            //! The result, then the arguments.
            VQStd::vector<BehaviorParameter> m_parameters;
            VQStd::vector<BehaviorParameterMetadata> m_metadataParameters;
        };
        using EventArray = VQStd::vector<BusForwarderEvent>;

        virtual ~BehaviorEBusHandler() = default;

        virtual int GetFunctionIndex(const char* functionName) const = 0;
        //! False when the handler could not connect (an address argument of the wrong type).
        virtual bool Connect(BehaviorArgument* id = nullptr) = 0;
        virtual void Disconnect(BehaviorArgument* id = nullptr) = 0;
        virtual bool IsConnected() = 0;
        virtual bool IsConnectedId(BehaviorArgument* id) = 0;

        const EventArray& GetEvents() const { return m_events; }
        //! False for the index -1; the hook replaces whatever the event had.
        bool InstallGenericHook(int index, GenericHookType hook, void* userData);
        //! False for a name the handler does not have.
        bool InstallGenericHook(const char* name, GenericHookType hook, void* userData);
        const VQStd::string& GetScriptPath() const { return m_scriptPath; }
        void SetScriptPath(const char* path) { m_scriptPath = path ? path : ""; }

    protected:
        //! The index of the event named exactly so (case-sensitive); -1 for none.
        int FindEventIndex(const char* name) const;

        //! The address argument as a T, or null when there is none or it does not convert.
        template<class T>
        static const T* AddressAs(BehaviorArgument* argument)
        {
            if (!argument || !argument->ConvertTo(VqTypeInfo<T>::Uuid()))
            {
                return nullptr;
            }
            return static_cast<const T*>(argument->GetValueAddress());
        }
        //! As AddressAs, with the behavior context's warning when there is no such address.
        template<class T>
        static const T* AddressOrWarn(BehaviorArgument* argument)
        {
            const T* address = AddressAs<T>(argument);
            if (!address)
            {
                WarnInvalidId();
            }
            return address;
        }
        static void WarnInvalidId();
        //! The behavior context's warning for an id asked of a handler of a bus without ids.
        static void WarnConnectedWithoutId();

        //! Registers the event at the index with the parameters of a handler returning R and taking Args.
        template<class R, class... Args>
        void SetEvent(int index, const char* name);

        //! Forwards an event without a result.
        template<class... Args>
        void Call(int index, Args&&... args) const;
        //! Forwards an event whose result the hook assigns into result.
        template<class R, class... Args>
        void CallResult(R& result, int index, Args&&... args) const;

        EventArray m_events;
        VQStd::string m_scriptPath;

    private:
        //! One argument per native value, referring to it.
        template<class... Args>
        static void DescribeArguments(BehaviorArgument* arguments, Args&... args)
        {
            int i = 0;
            ((arguments[i].Set(Internal::DescribeBehaviorParameter<std::decay_t<Args>>()),
                 arguments[i].m_value = const_cast<void*>(static_cast<const void*>(&args)), ++i),
                ...);
        }

        void Forward(int index, BehaviorArgument* result, BehaviorArgument* arguments, int count) const;
    };

    template<class R, class... Args>
    void BehaviorEBusHandler::SetEvent(int index, const char* name)
    {
        BusForwarderEvent& event = m_events[static_cast<std::size_t>(index)];
        event.m_name = name;
        event.m_eventId = Crc32(name, std::char_traits<char>::length(name), true);
        event.m_parameters.clear();
        if constexpr (std::is_void_v<R>)
        {
            BehaviorParameter none;
            none.m_name = "void";
            none.m_typeId = VqTypeInfo<void>::Uuid();
            event.m_parameters.push_back(none);
        }
        else
        {
            event.m_parameters.push_back(Internal::DescribeBehaviorParameter<R>());
        }
        (event.m_parameters.push_back(Internal::DescribeBehaviorParameter<Args>()), ...);
        event.m_metadataParameters.clear();
        event.m_metadataParameters.resize(event.m_parameters.size());
    }

    template<class... Args>
    void BehaviorEBusHandler::Call(int index, Args&&... args) const
    {
        const BusForwarderEvent& event = m_events[static_cast<std::size_t>(index)];
        if (!event.m_function)
        {
            return;
        }
        if (!event.m_isFunctionGeneric)
        {
            reinterpret_cast<void (*)(void*, Args...)>(event.m_function)(event.m_userData, std::forward<Args>(args)...);
            return;
        }
        BehaviorArgument arguments[sizeof...(Args) + 1];
        DescribeArguments(arguments, args...);
        Forward(index, nullptr, arguments, static_cast<int>(sizeof...(Args)));
    }

    template<class R, class... Args>
    void BehaviorEBusHandler::CallResult(R& result, int index, Args&&... args) const
    {
        const BusForwarderEvent& event = m_events[static_cast<std::size_t>(index)];
        if (!event.m_function)
        {
            return;
        }
        if (!event.m_isFunctionGeneric)
        {
            result = reinterpret_cast<R (*)(void*, Args...)>(event.m_function)(event.m_userData, std::forward<Args>(args)...);
            return;
        }
        BehaviorArgument arguments[sizeof...(Args) + 1];
        DescribeArguments(arguments, args...);
        BehaviorArgument resultArgument;
        static_cast<BehaviorParameter&>(resultArgument) = Internal::DescribeBehaviorParameter<R>();
        resultArgument.m_value = &result;
        Forward(index, &resultArgument, arguments, static_cast<int>(sizeof...(Args)));
        // A hook may point the result elsewhere instead of writing into it.
        if ((resultArgument.m_traits & BehaviorParameter::Pointer) == 0 && resultArgument.m_value && resultArgument.m_value != &result)
        {
            if constexpr (std::is_copy_assignable_v<R>)
            {
                result = *static_cast<const R*>(resultArgument.m_value);
            }
        }
    }
} // namespace VQ
