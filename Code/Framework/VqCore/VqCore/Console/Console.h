#pragma once
// The process console. Functors are kept per lower-cased name, in registration
// order, and on an intrusive list (newest first) so that the console can hand
// them all back to the deferred list when it is destroyed.

#include <VqCore/Console/IConsole.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <deque>

namespace VQ
{
    class CommandLine;

    //! A console built over a registry must be destroyed before that registry.
    class Console final : public IConsole
    {
    public:
        Console();
        //! Also turns keys below the console-command roots of the registry into commands.
        explicit Console(SettingsRegistryInterface& settingsRegistry);
        ~Console() override;

        //! Performs every command-line entry as a command named by its option with its value as the one argument.
        void ExecuteCommandLine(const CommandLine& commandLine);
        //! ".setreg" and ".setregpatch" files merge into the registry; any other file's lines become console-command keys.
        SettingsRegistryInterface::MergeSettingsResult ExecuteConfigFile(VQStd::string_view configFile);
        void RegisterCommandInvokerWithSettingsRegistry(SettingsRegistryInterface& settingsRegistry);
        //! Splits a configuration assignment; without a value, the key splits at its first blank into command and arguments.
        static SettingsRegistryInterface::CommandLineArgumentSettings::JsonPathValue ConsoleCommandKeyValueDelimiter(VQStd::string_view argument);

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

        //! Runs every functor of the name that passes the flag checks; true when one ran. `refused`, when given,
        //! is set when a functor that ran did not accept the arguments.
        bool DispatchCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments, ConsoleSilentMode silentMode,
            ConsoleInvokedFrom invokedFrom, ConsoleFunctorFlags requiredSet, ConsoleFunctorFlags requiredClear,
            bool* refused = nullptr);
        //! Splits a command text at blanks into `tokens`, keeping at most `room` of them; answers how many the text holds,
        //! so that an overlong line is refused by its true length rather than run on the part that fitted.
        static std::size_t SplitCommandText(VQStd::string_view text, ConsoleCommandContainer& tokens, std::size_t room);
        //! The failure of a command given more arguments than a command takes, also reported as a warning for the
        //! sources (settings keys, configuration files) that have no caller to hand it to.
        static PerformCommandResult RefuseArgumentCount(VQStd::string_view command, std::size_t count);
        //! Hands every registered functor to the given list and empties the registry.
        void MoveFunctorsToDeferredHead(ConsoleFunctorBase*& deferredHead);

        using FunctorList = VQStd::vector<ConsoleFunctorBase*>;
        using CommandMap = VQStd::unordered_map<CVarFixedString, FunctorList>;

        //! Performs the command a changed key below a console-command root names.
        void InvokeSettingsKeyCommand(SettingsRegistryInterface& settingsRegistry, const SettingsRegistryInterface::NotifyEventArgs& args);

        SettingsRegistryInterface* m_settingsRegistry = nullptr;
        SettingsRegistryInterface::NotifyEventHandler m_commandInvokerHandler;
        ConsoleFunctorBase* m_head = nullptr;
        CommandMap m_commands;
        //! Set by the destructor when a functor, visitor or handler destroys the console: the flag of
        //! the innermost call that runs outside code. Each such call passes it on to the one around it.
        bool* m_destroyedInsideACall = nullptr;
        std::deque<DeferredCommand> m_deferredCommands;
        //! Counts the clears of the deferred queue: a replay that sees it change stops and keeps nothing it took out.
        u64 m_deferredClears = 0;
    };
} // namespace VQ
