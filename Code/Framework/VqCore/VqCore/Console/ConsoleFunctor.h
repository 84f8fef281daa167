#pragma once
// Console variables and commands. Every functor is a named, described, flagged
// object that can be invoked with text arguments and report its value as text.
//
// Registration: functors are usually static objects, constructed before any
// console exists, so a functor constructed while no console accepts
// registrations waits on a process-wide deferred list (constant-initialised,
// hence safe to use during static initialisation). The console links the whole
// list when it is created and puts its functors back there when it is
// destroyed, so they register again with the next console.

#include <VqCore/Console/ConsoleTypes.h>
#include <VqCore/Math/Uuid.h>

namespace VQ
{
    class IConsole;
    class Console;

    class ConsoleFunctorBase
    {
    public:
        //! Registers with the console, or waits on the deferred list.
        ConsoleFunctorBase(const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId);
        //! Registers with the given console at once.
        ConsoleFunctorBase(IConsole& console, const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId);
        virtual ~ConsoleFunctorBase();

        ConsoleFunctorBase(const ConsoleFunctorBase&) = delete;
        ConsoleFunctorBase& operator=(const ConsoleFunctorBase&) = delete;
        ConsoleFunctorBase(ConsoleFunctorBase&& other);
        ConsoleFunctorBase& operator=(ConsoleFunctorBase&& other);

        const char* GetName() const { return m_name; }
        const char* GetDesc() const { return m_desc; }
        ConsoleFunctorFlags GetFlags() const { return m_flags; }
        const Uuid& GetTypeId() const { return m_typeId; }
        IConsole* GetConsole() const { return m_console; }

        //! False when the functor refused the arguments (a value whose text does not parse), so that the
        //! caller is not told the command took effect when it changed nothing.
        virtual bool Invoke(const ConsoleCommandContainer& arguments) = 0;
        //! Writes the replication text; false when the functor has no value.
        virtual bool GetNameValueString(CVarFixedString& outString) const = 0;
        virtual GetValueResult GetValueAsString(CVarFixedString& outString) const;

        //! Head of the functors waiting for a console.
        static constinit inline ConsoleFunctorBase* s_deferredHead = nullptr;
        //! True while a console accepts registrations directly.
        static constinit inline bool s_deferredHeadInvoked = false;

    protected:
        //! Signals the console's registration event for a functor that registered itself when constructed;
        //! the most-derived constructor calls it last, once the functor is whole.
        void AnnounceRegistration();
        //! Inserts this functor at the front of the list.
        void Link(ConsoleFunctorBase*& head);
        //! Takes this functor out of the list, if it is on it.
        void Unlink(ConsoleFunctorBase*& head);

    private:
        friend class Console;

        void MoveFrom(ConsoleFunctorBase& other);

        const char* m_name = nullptr;
        const char* m_desc = nullptr;
        ConsoleFunctorFlags m_flags = ConsoleFunctorFlags::Null;
        Uuid m_typeId;
        IConsole* m_console = nullptr;
        ConsoleFunctorBase* m_prev = nullptr;
        ConsoleFunctorBase* m_next = nullptr;
        bool m_isDeferred = true;
        bool m_announcePending = false;
    };

    template<class TargetType, bool HasValue>
    class ConsoleFunctor;

    //! A command around a free function.
    template<>
    class ConsoleFunctor<void, false> final : public ConsoleFunctorBase
    {
    public:
        using FunctorSignature = void (*)(const ConsoleCommandContainer&);

        ConsoleFunctor(const char* name, const char* desc, ConsoleFunctorFlags flags, FunctorSignature function)
            : ConsoleFunctorBase(name, desc, flags, Uuid())
            , m_function(function)
        {
            AnnounceRegistration();
        }
        ConsoleFunctor(IConsole& console, const char* name, const char* desc, ConsoleFunctorFlags flags, FunctorSignature function)
            : ConsoleFunctorBase(console, name, desc, flags, Uuid())
            , m_function(function)
        {
        }
        ConsoleFunctor(ConsoleFunctor&&) = default;
        ConsoleFunctor& operator=(ConsoleFunctor&&) = default;

        bool Invoke(const ConsoleCommandContainer& arguments) override
        {
            if (m_function)
            {
                m_function(arguments);
            }
            return true;
        }
        bool GetNameValueString(CVarFixedString& outString) const override
        {
            outString = GetName();
            return false;
        }

    private:
        FunctorSignature m_function = nullptr;
    };

    //! A functor bound to an object: a command on a class (HasValue false) or a
    //! variable whose value the object holds (HasValue true; the object type
    //! provides GetValueAsString).
    template<class TargetType, bool HasValue>
    class ConsoleFunctor final : public ConsoleFunctorBase
    {
    public:
        using RawFunctorSignature = void (*)(TargetType&, const ConsoleCommandContainer&);
        using MemberFunctorSignature = void (TargetType::*)(const ConsoleCommandContainer&);
        //! A member that answers whether it accepted the arguments (a variable setting its value from text).
        using AcceptingMemberFunctorSignature = bool (TargetType::*)(const ConsoleCommandContainer&);

        ConsoleFunctor(const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId, TargetType& object,
            MemberFunctorSignature function)
            : ConsoleFunctorBase(name, desc, flags, typeId)
            , m_object(&object)
            , m_memberFunction(function)
        {
            AnnounceRegistration();
        }
        ConsoleFunctor(const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId, TargetType& object,
            RawFunctorSignature function)
            : ConsoleFunctorBase(name, desc, flags, typeId)
            , m_object(&object)
            , m_rawFunction(function)
        {
            AnnounceRegistration();
        }
        ConsoleFunctor(const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId, TargetType& object,
            AcceptingMemberFunctorSignature function)
            : ConsoleFunctorBase(name, desc, flags, typeId)
            , m_object(&object)
            , m_acceptingMemberFunction(function)
        {
            AnnounceRegistration();
        }
        ConsoleFunctor(IConsole& console, const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId,
            TargetType& object, MemberFunctorSignature function)
            : ConsoleFunctorBase(console, name, desc, flags, typeId)
            , m_object(&object)
            , m_memberFunction(function)
        {
        }
        ConsoleFunctor(IConsole& console, const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId,
            TargetType& object, RawFunctorSignature function)
            : ConsoleFunctorBase(console, name, desc, flags, typeId)
            , m_object(&object)
            , m_rawFunction(function)
        {
        }
        ConsoleFunctor(ConsoleFunctor&&) = default;
        ConsoleFunctor& operator=(ConsoleFunctor&&) = default;

        bool Invoke(const ConsoleCommandContainer& arguments) override
        {
            if (m_acceptingMemberFunction)
            {
                return (m_object->*m_acceptingMemberFunction)(arguments);
            }
            if (m_memberFunction)
            {
                (m_object->*m_memberFunction)(arguments);
            }
            else if (m_rawFunction)
            {
                m_rawFunction(*m_object, arguments);
            }
            return true;
        }

        bool GetNameValueString(CVarFixedString& outString) const override
        {
            outString = GetName();
            if constexpr (HasValue)
            {
                CVarFixedString value;
                m_object->GetValueAsString(value);
                outString += " ";
                outString += value;
            }
            return HasValue;
        }

        GetValueResult GetValueAsString(CVarFixedString& outString) const override
        {
            if constexpr (HasValue)
            {
                m_object->GetValueAsString(outString);
            }
            return GetValueResult::Success;
        }

    private:
        TargetType* m_object = nullptr;
        MemberFunctorSignature m_memberFunction = nullptr;
        RawFunctorSignature m_rawFunction = nullptr;
        AcceptingMemberFunctorSignature m_acceptingMemberFunction = nullptr;
    };
} // namespace VQ

//! A command around the free function `function`, named after it.
#define VQ_CONSOLEFREEFUNC(function, flags, description) \
    ::VQ::ConsoleFunctor<void, false> function##Functor(#function, description, flags, &function)
