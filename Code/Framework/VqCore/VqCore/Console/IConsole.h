#pragma once
// The process console: keeps every console variable and command by
// case-insensitive name, runs commands given as text or as a command plus
// arguments, defers commands whose functor is not registered yet and signals
// what ran. The console has no lock: it belongs to the thread that owns it.

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <type_traits>

namespace VQ
{
    using ConsoleFunctorRegisteredEvent = Event<ConsoleFunctorBase*>;
    using ConsoleCommandInvokedEvent =
        Event<VQStd::string_view, const ConsoleCommandContainer&, ConsoleFunctorFlags, ConsoleInvokedFrom>;
    using ConsoleCommandNotFoundEvent = Event<VQStd::string_view, const ConsoleCommandContainer&, ConsoleInvokedFrom>;

    class IConsole
    {
    public:
        using FunctorVisitor = VQStd::function<void(ConsoleFunctorBase*)>;

        VQ_TYPE_INFO(IConsole, "{2A8E6C14-93B7-4F5D-A0C2-7E1B9D36F458}")

        IConsole() = default;
        virtual ~IConsole() = default;
        IConsole(const IConsole&) = delete;
        IConsole& operator=(const IConsole&) = delete;

        //! Splits the text at blanks, tabs and line breaks; the first token is the command.
        virtual PerformCommandResult PerformCommand(const char* command,
            ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) = 0;
        //! The first element is the command, the others its arguments.
        virtual PerformCommandResult PerformCommand(const ConsoleCommandContainer& commandAndArgs,
            ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) = 0;
        //! Runs the command, or defers it when no functor ran.
        virtual PerformCommandResult PerformCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments,
            ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) = 0;

        //! Runs the deferred commands whose functor exists now; true when one ran.
        virtual bool ExecuteDeferredConsoleCommands() = 0;
        virtual void ClearDeferredConsoleCommands() = 0;

        virtual bool HasCommand(VQStd::string_view command, ConsoleFunctorFlags ignoreAnyFlags = ConsoleFunctorFlags::IsInvisible) = 0;
        //! The first functor of the name whose flags share no bit with ignoreAnyFlags.
        virtual ConsoleFunctorBase* FindCommand(VQStd::string_view command,
            ConsoleFunctorFlags ignoreAnyFlags = ConsoleFunctorFlags::IsInvisible) = 0;
        //! Completes the partial name to the longest common prefix of the visible matches.
        virtual VQStd::string AutoCompleteCommand(VQStd::string_view command, VQStd::vector<VQStd::string>* matches = nullptr) = 0;
        //! Visits the first functor of every name.
        virtual void VisitRegisteredFunctors(const FunctorVisitor& visitor) = 0;

        virtual void RegisterFunctor(ConsoleFunctorBase* functor) = 0;
        virtual void UnregisterFunctor(ConsoleFunctorBase* functor) = 0;
        //! Registers every functor of the list and leaves the list empty.
        virtual void LinkDeferredFunctors(ConsoleFunctorBase*& deferredHead) = 0;

        //! Reads a functor's value text as a T.
        template<class T>
        GetValueResult GetValueAs(VQStd::string_view command, T& outValue)
        {
            const ConsoleFunctorBase* functor = FindCommand(command, ConsoleFunctorFlags::IsInvisible);
            if (!functor)
            {
                return GetValueResult::ConsoleVarNotFound;
            }
            CVarFixedString text;
            const GetValueResult result = functor->GetValueAsString(text);
            if (result != GetValueResult::Success)
            {
                return result;
            }
            if constexpr (std::is_same_v<T, CVarFixedString>)
            {
                // Split and joined again, a text would lose its runs of blanks and its blanks at either end,
                // and an empty one would not read at all.
                outValue = text;
                return GetValueResult::Success;
            }
            ConsoleCommandContainer arguments;
            StringFunc::TokenizeVisitor(text, [&arguments](VQStd::string_view token) { arguments.push_back(token); }, " ");
            T value = outValue;
            if (!ConsoleTypeHelpers::StringSetToValue(value, arguments))
            {
                return GetValueResult::TypeNotConvertible;
            }
            outValue = value;
            return GetValueResult::Success;
        }

        ConsoleFunctorRegisteredEvent& GetConsoleFunctorRegisteredEvent() { return m_consoleFunctorRegisteredEvent; }
        ConsoleCommandInvokedEvent& GetConsoleCommandInvokedEvent() { return m_consoleCommandInvokedEvent; }
        ConsoleCommandNotFoundEvent& GetConsoleCommandNotFoundEvent() { return m_consoleCommandNotFoundEvent; }

    protected:
        ConsoleFunctorRegisteredEvent m_consoleFunctorRegisteredEvent;
        ConsoleCommandInvokedEvent m_consoleCommandInvokedEvent;
        ConsoleCommandNotFoundEvent m_consoleCommandNotFoundEvent;
    };
} // namespace VQ
