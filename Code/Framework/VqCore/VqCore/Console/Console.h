#pragma once
// The process console. Functors are kept per lower-cased name, in registration
// order, and on an intrusive list (newest first) so that the console can hand
// them all back to the deferred list when it is destroyed.

#include <VqCore/Console/IConsole.h>

#include <deque>

namespace VQ
{
    class Console final : public IConsole
    {
    public:
        Console();
        ~Console() override;

        PerformCommandResult PerformCommand(const char* command, ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) override;
        PerformCommandResult PerformCommand(const ConsoleCommandContainer& commandAndArgs,
            ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) override;
        PerformCommandResult PerformCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments,
            ConsoleSilentMode silentMode = ConsoleSilentMode::NotSilent,
            ConsoleInvokedFrom invokedFrom = ConsoleInvokedFrom::Default,
            ConsoleFunctorFlags requiredSet = ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags requiredClear = ConsoleFunctorFlags::Null) override;

        bool ExecuteDeferredConsoleCommands() override;
        void ClearDeferredConsoleCommands() override;

        bool HasCommand(VQStd::string_view command, ConsoleFunctorFlags ignoreAnyFlags = ConsoleFunctorFlags::IsInvisible) override;
        ConsoleFunctorBase* FindCommand(VQStd::string_view command,
            ConsoleFunctorFlags ignoreAnyFlags = ConsoleFunctorFlags::IsInvisible) override;
        VQStd::string AutoCompleteCommand(VQStd::string_view command, VQStd::vector<VQStd::string>* matches = nullptr) override;
        void VisitRegisteredFunctors(const FunctorVisitor& visitor) override;

        void RegisterFunctor(ConsoleFunctorBase* functor) override;
        void UnregisterFunctor(ConsoleFunctorBase* functor) override;
        void LinkDeferredFunctors(ConsoleFunctorBase*& deferredHead) override;

    private:
        struct DeferredCommand
        {
            VQStd::string m_command;
            VQStd::vector<VQStd::string> m_arguments;
            ConsoleSilentMode m_silentMode;
            ConsoleInvokedFrom m_invokedFrom;
            ConsoleFunctorFlags m_requiredSet;
            ConsoleFunctorFlags m_requiredClear;
        };

        //! Runs every functor of the name that passes the flag checks; true when one ran.
        bool DispatchCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments, ConsoleSilentMode silentMode,
            ConsoleInvokedFrom invokedFrom, ConsoleFunctorFlags requiredSet, ConsoleFunctorFlags requiredClear);
        //! Hands every registered functor to the given list and empties the registry.
        void MoveFunctorsToDeferredHead(ConsoleFunctorBase*& deferredHead);

        using FunctorList = VQStd::vector<ConsoleFunctorBase*>;
        using CommandMap = VQStd::unordered_map<CVarFixedString, FunctorList>;

        ConsoleFunctorBase* m_head = nullptr;
        CommandMap m_commands;
        std::deque<DeferredCommand> m_deferredCommands;
    };
} // namespace VQ
