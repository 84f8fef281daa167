#include <VqCore/Console/Console.h>

#include <VqCore/Console/ILogger.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace VQ
{
    namespace
    {
        constexpr const char* CommandDelimiters = " \t\n\r";

        //! The lookup key of a name: lower-cased. A name too long for the key has none: taken as
        //! the empty name, every overlong name would answer for every other and for the empty command.
        std::optional<CVarFixedString> MakeKey(VQStd::string_view name)
        {
            if (name.size() > MaxCVarStringLength)
            {
                VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", name.size(), MaxCVarStringLength);
                return std::nullopt;
            }
            CVarFixedString key(name);
            for (char& c : key)
            {
                c = VQ::StringFunc::Ascii::ToLower(c);
            }
            return key;
        }

        VQStd::string Join(const ConsoleCommandContainer& parts)
        {
            VQStd::string joined;
            for (const VQStd::string_view part : parts)
            {
                if (!joined.empty())
                {
                    joined += ' ';
                }
                joined.append(part);
            }
            return joined;
        }

        //! The logger when it takes messages of this level.
        ILogger* LoggerFor(LogLevel level)
        {
            ILogger* logger = ILogger::Find();
            return logger && logger->GetLogLevel() <= level ? logger : nullptr;
        }
    } // namespace

    Console::Console()
    {
        m_commands.max_load_factor(4.0f);
    }

    Console::~Console()
    {
        if (m_destroyedInsideACall)
        {
            *m_destroyedInsideACall = true;
        }
        ConsoleFunctorBase::s_deferredHeadInvoked = true;
        MoveFunctorsToDeferredHead(ConsoleFunctorBase::s_deferredHead);
        m_deferredCommands.clear();
    }

    PerformCommandResult Console::PerformCommand(const char* command, ConsoleSilentMode silentMode, ConsoleInvokedFrom invokedFrom,
        ConsoleFunctorFlags requiredSet, ConsoleFunctorFlags requiredClear)
    {
        ConsoleCommandContainer commandAndArgs;
        const std::size_t tokens = SplitCommandText(command ? command : "", commandAndArgs, MaxConsoleCommandPlusArgs + 1);
        if (tokens > MaxConsoleCommandPlusArgs + 1)
        {
            return RefuseArgumentCount(commandAndArgs.front(), tokens - 1);
        }

        const VQStd::string_view commandName = commandAndArgs.empty() ? VQStd::string_view() : commandAndArgs.front();
        const ConsoleCommandContainer arguments(
            commandAndArgs.empty() ? commandAndArgs.end() : commandAndArgs.begin() + 1, commandAndArgs.end());
        return PerformCommand(commandName, arguments, silentMode, invokedFrom, requiredSet, requiredClear);
    }

    PerformCommandResult Console::PerformCommand(const ConsoleCommandContainer& commandAndArgs, ConsoleSilentMode silentMode,
        ConsoleInvokedFrom invokedFrom, ConsoleFunctorFlags requiredSet, ConsoleFunctorFlags requiredClear)
    {
        if (commandAndArgs.empty())
        {
            return PerformCommandResult::Failure("CommandAndArgs is empty.");
        }
        const ConsoleCommandContainer arguments(commandAndArgs.begin() + 1, commandAndArgs.end());
        return PerformCommand(commandAndArgs.front(), arguments, silentMode, invokedFrom, requiredSet, requiredClear);
    }

    PerformCommandResult Console::PerformCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments,
        ConsoleSilentMode silentMode, ConsoleInvokedFrom invokedFrom, ConsoleFunctorFlags requiredSet,
        ConsoleFunctorFlags requiredClear)
    {
        if (arguments.size() > MaxConsoleCommandPlusArgs)
        {
            return RefuseArgumentCount(command, arguments.size());
        }
        // A listener of the command events may destroy the console: nothing is queued on it then.
        bool destroyed = false;
        bool* const outer = m_destroyedInsideACall;
        m_destroyedInsideACall = &destroyed;
        bool refused = false;
        const bool ran = DispatchCommand(command, arguments, silentMode, invokedFrom, requiredSet, requiredClear, &refused);
        // A value that kept its old value because the text did not parse is no success, but it was found: it
        // is not deferred, as a retry would be refused the same way.
        const auto refusal = [&command]
        {
            return PerformCommandResult::Failure("Command \"" + VQStd::string(command) + "\" did not accept its arguments.");
        };
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            if (ran)
            {
                return refused ? refusal() : PerformCommandResult::Success();
            }
            return PerformCommandResult::Failure("Command \"" + VQStd::string(command) + "\" was not found; the console is gone.");
        }
        m_destroyedInsideACall = outer;
        if (ran)
        {
            return refused ? refusal() : PerformCommandResult::Success();
        }

        DeferredCommand deferred{ VQStd::string(command), {}, silentMode, invokedFrom, requiredSet, requiredClear };
        deferred.m_arguments.reserve(arguments.size());
        for (const VQStd::string_view argument : arguments)
        {
            deferred.m_arguments.emplace_back(argument);
        }
        m_deferredCommands.push_back(std::move(deferred));

        const std::optional<CVarFixedString> key = MakeKey(command);
        VQStd::string error = "Command \"";
        if (key)
        {
            error += *key;
        }
        error += "\" is not yet registered. Deferring to attempt execution later.";
        return PerformCommandResult::Failure(std::move(error));
    }

    std::size_t Console::SplitCommandText(VQStd::string_view text, ConsoleCommandContainer& tokens, std::size_t room)
    {
        std::size_t count = 0;
        StringFunc::TokenizeVisitor(
            text,
            [&tokens, &count, room](VQStd::string_view token)
            {
                if (tokens.size() < room)
                {
                    tokens.push_back(token);
                }
                ++count;
            },
            CommandDelimiters);
        return count;
    }

    PerformCommandResult Console::RefuseArgumentCount(VQStd::string_view command, std::size_t count)
    {
        // Not deferred: a retry would be refused the same way.
        const auto number = [](std::size_t value)
        {
            char digits[24];
            return VQStd::string(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
        };
        VQStd::string error = "Command \"" + VQStd::string(command) + "\" has " + number(count) + " arguments, more than the " +
            number(MaxConsoleCommandPlusArgs) + " a command takes; it is not run.";
        VQ_Warning("Console", false, "%s", error.c_str());
        return PerformCommandResult::Failure(std::move(error));
    }

    bool Console::DispatchCommand(VQStd::string_view command, const ConsoleCommandContainer& arguments, ConsoleSilentMode silentMode,
        ConsoleInvokedFrom invokedFrom, ConsoleFunctorFlags requiredSet, ConsoleFunctorFlags requiredClear, bool* refused)
    {
        // Numbers in commands and their output use a decimal point whatever the user's locale.
        const Locale::ScopedSerializationLocale serializationLocale;
        // A functor may destroy the console (a "quit" command): then nothing of it is touched again,
        // here or in the calls around this one, and the command counts as run.
        bool destroyed = false;
        bool* const outer = m_destroyedInsideACall;
        m_destroyedInsideACall = &destroyed;
        const auto gone = [&destroyed, outer]
        {
            if (destroyed && outer)
            {
                *outer = true;
            }
            return destroyed;
        };
        bool anyRan = false;
        ConsoleFunctorFlags firstFlags = ConsoleFunctorFlags::Null;

        const std::optional<CVarFixedString> key = MakeKey(command);
        // A functor may unregister, or destroy, itself or others while it runs (a command whose
        // owner shuts down): the walk goes over a copy, and a functor that is no longer
        // registered is neither run nor asked for anything afterwards.
        const auto isRegistered = [this, &key](const ConsoleFunctorBase* functor)
        {
            const auto current = m_commands.find(*key);
            return current != m_commands.end() && std::find(current->second.begin(), current->second.end(), functor) != current->second.end();
        };
        const auto entry = key ? m_commands.find(*key) : m_commands.end();
        if (entry != m_commands.end())
        {
            const FunctorList functors = entry->second;
            for (ConsoleFunctorBase* functor : functors)
            {
                if (!isRegistered(functor))
                {
                    continue;
                }
                const ConsoleFunctorFlags flags = functor->GetFlags();
                if (!HasAllFlags(flags, requiredSet))
                {
                    if (ILogger* logger = LoggerFor(LogLevel::Warn))
                    {
                        logger->LogFormatted(LogLevel::Warn, "%s failed required set flag check", __FILE__, "DispatchCommand", __LINE__,
                            functor->GetName());
                    }
                    continue;
                }
                if (HasAnyFlag(flags, requiredClear))
                {
                    if (ILogger* logger = LoggerFor(LogLevel::Warn))
                    {
                        logger->LogFormatted(LogLevel::Warn, "%s failed required clear flag check", __FILE__, "DispatchCommand",
                            __LINE__, functor->GetName());
                    }
                    continue;
                }
                if (ILogger* logger = LoggerFor(LogLevel::Warn))
                {
                    if (HasAnyFlag(flags, ConsoleFunctorFlags::IsCheat))
                    {
                        logger->LogFormatted(LogLevel::Warn, "%s is marked as a cheat", __FILE__, "DispatchCommand", __LINE__,
                            functor->GetName());
                    }
                    if (HasAnyFlag(flags, ConsoleFunctorFlags::IsDeprecated))
                    {
                        logger->LogFormatted(LogLevel::Warn, "%s is marked as deprecated", __FILE__, "DispatchCommand", __LINE__,
                            functor->GetName());
                    }
                    if (HasAnyFlag(flags, ConsoleFunctorFlags::NeedsReload))
                    {
                        logger->LogFormatted(LogLevel::Warn, "Changes to %s will only take effect after level reload", __FILE__,
                            "DispatchCommand", __LINE__, functor->GetName());
                    }
                }

                const bool accepted = functor->Invoke(arguments);
                if (!accepted && refused)
                {
                    // Written before the check below: the caller's flag outlives a console its functor destroyed.
                    *refused = true;
                }
                if (gone())
                {
                    return true;
                }

                if (anyRan)
                {
                    continue;
                }
                anyRan = true;
                firstFlags = flags;
                if (silentMode == ConsoleSilentMode::NotSilent && !HasAnyFlag(flags, ConsoleFunctorFlags::IsInvisible))
                {
                    // A functor gone with its own call is echoed under the name it was called by.
                    const bool stillRegistered = isRegistered(functor);
                    const VQStd::string calledName = stillRegistered ? VQStd::string() : VQStd::string(command);
                    const char* const name = stillRegistered ? functor->GetName() : calledName.c_str();
                    VQStd::string echo;
                    CVarFixedString valueText;
                    if (stillRegistered && functor->GetValueAsString(valueText) == GetValueResult::Success)
                    {
                        ConsoleCommandContainer tokens;
                        StringFunc::TokenizeVisitor(valueText, [&tokens](VQStd::string_view token) { tokens.push_back(token); }, " ");
                        echo = Join(tokens);
                    }
                    if (echo.empty())
                    {
                        echo = Join(arguments);
                    }
                    if (ILogger* logger = LoggerFor(LogLevel::Info))
                    {
                        logger->LogFormatted(LogLevel::Info, "> %s : %s", __FILE__, "DispatchCommand", __LINE__, name,
                            echo.empty() ? "<no-args>" : echo.c_str());
                    }
                }
            }
        }

        // The listeners may destroy the console too; the flag stays armed for them.
        if (anyRan)
        {
            m_consoleCommandInvokedEvent.Signal(command, arguments, firstFlags, invokedFrom);
        }
        else
        {
            m_consoleCommandNotFoundEvent.Signal(command, arguments, invokedFrom);
        }
        if (!gone())
        {
            m_destroyedInsideACall = outer;
        }
        return anyRan;
    }

    bool Console::ExecuteDeferredConsoleCommands()
    {
        bool anyRan = false;
        // Only the queue as it was is walked, taken out of the console first: the commands run
        // from here may defer new ones, and may replay the queue themselves (a command that
        // loads a module whose functors then get their deferred commands).
        std::deque<DeferredCommand> pending;
        pending.swap(m_deferredCommands);
        std::deque<DeferredCommand> remaining;
        bool destroyed = false;
        bool* const outer = m_destroyedInsideACall;
        m_destroyedInsideACall = &destroyed;
        const u64 clears = m_deferredClears;
        for (DeferredCommand& deferred : pending)
        {
            const ConsoleCommandContainer arguments(deferred.m_arguments.begin(), deferred.m_arguments.end());
            const bool ran = DispatchCommand(deferred.m_command, arguments, deferred.m_silentMode, deferred.m_invokedFrom,
                deferred.m_requiredSet, deferred.m_requiredClear);
            anyRan = anyRan || ran;
            if (destroyed)
            {
                // A command, or a listener of it, destroyed the console: the rest of the queue goes with it.
                if (outer)
                {
                    *outer = true;
                }
                return anyRan;
            }
            if (!ran)
            {
                remaining.push_back(std::move(deferred));
            }
            if (m_deferredClears != clears)
            {
                // A command cleared the queue: what this replay still holds was cleared with it.
                break;
            }
        }
        m_destroyedInsideACall = outer;
        if (m_deferredClears != clears)
        {
            return anyRan;
        }
        // Kept commands stay ahead of any deferred while running.
        for (auto it = remaining.rbegin(); it != remaining.rend(); ++it)
        {
            m_deferredCommands.push_front(std::move(*it));
        }
        return anyRan;
    }

    void Console::ClearDeferredConsoleCommands()
    {
        // A replay running further out holds the rest of the queue: it drops that too.
        ++m_deferredClears;
        m_deferredCommands.clear();
    }

    bool Console::HasCommand(VQStd::string_view command, ConsoleFunctorFlags ignoreAnyFlags)
    {
        return FindCommand(command, ignoreAnyFlags) != nullptr;
    }

    ConsoleFunctorBase* Console::FindCommand(VQStd::string_view command, ConsoleFunctorFlags ignoreAnyFlags)
    {
        const std::optional<CVarFixedString> key = MakeKey(command);
        const auto entry = key ? m_commands.find(*key) : m_commands.end();
        if (entry == m_commands.end())
        {
            return nullptr;
        }
        for (ConsoleFunctorBase* functor : entry->second)
        {
            if (!HasAnyFlag(functor->GetFlags(), ignoreAnyFlags))
            {
                return functor;
            }
        }
        return nullptr;
    }

    VQStd::string Console::AutoCompleteCommand(VQStd::string_view command, VQStd::vector<VQStd::string>* matches)
    {
        if (command.empty())
        {
            return {};
        }

        VQStd::vector<VQStd::string_view> candidates;
        for (const auto& [key, functors] : m_commands)
        {
            if (functors.empty())
            {
                continue;
            }
            const ConsoleFunctorBase* functor = functors.front();
            if (HasAnyFlag(functor->GetFlags(), ConsoleFunctorFlags::IsInvisible) ||
                !StringFunc::StartsWith(functor->GetName(), command, false))
            {
                continue;
            }
            if (ILogger* logger = LoggerFor(LogLevel::Info))
            {
                logger->LogFormatted(LogLevel::Info, "- %s : %s", __FILE__, "AutoCompleteCommand", __LINE__, functor->GetName(),
                    functor->GetDesc() ? functor->GetDesc() : "");
            }
            if (candidates.size() < MaxConsoleCommandPlusArgs)
            {
                candidates.push_back(functor->GetName());
            }
            if (matches)
            {
                matches->emplace_back(functor->GetName());
            }
        }

        VQStd::string result(command);
        if (candidates.empty())
        {
            return result;
        }
        const auto countStartingWith = [&candidates](VQStd::string_view prefix)
        {
            return std::count_if(candidates.begin(), candidates.end(),
                [prefix](VQStd::string_view candidate) { return StringFunc::StartsWith(candidate, prefix, false); });
        };
        const auto required = countStartingWith(result);
        const VQStd::string_view first = candidates.front();
        for (std::size_t position = result.size(); position < first.size(); ++position)
        {
            VQStd::string extended = result + first[position];
            if (countStartingWith(extended) < required)
            {
                break;
            }
            result = std::move(extended);
        }
        return result;
    }

    void Console::VisitRegisteredFunctors(const FunctorVisitor& visitor)
    {
        // A visitor may register or unregister functors (a module loaded or a system torn down
        // by what it visits), visit again or destroy the console. The walk goes over the names
        // registered when it began, each looked up again: a name gone since is skipped, a name
        // added since waits for the next walk.
        VQStd::vector<CVarFixedString> keys;
        keys.reserve(m_commands.size());
        for (const auto& entry : m_commands)
        {
            keys.push_back(entry.first);
        }
        bool destroyed = false;
        bool* const outer = m_destroyedInsideACall;
        m_destroyedInsideACall = &destroyed;
        for (const CVarFixedString& key : keys)
        {
            const auto entry = m_commands.find(key);
            if (entry == m_commands.end() || entry->second.empty())
            {
                continue;
            }
            visitor(entry->second.front());
            if (destroyed)
            {
                // The console is gone: so is every visit of it, down to the outermost.
                if (outer)
                {
                    *outer = true;
                }
                return;
            }
        }
        m_destroyedInsideACall = outer;
    }

    void Console::RegisterFunctor(ConsoleFunctorBase* functor)
    {
        if (functor->m_console && functor->m_console != this)
        {
            VQ_Assert(false, "Functor is already registered to a console");
            return;
        }

        const std::optional<CVarFixedString> key = MakeKey(functor->GetName());
        if (!key)
        {
            // No command can ever reach it; a functor bound ahead of registration is unbound again.
            functor->m_console = nullptr;
            return;
        }
        const auto entry = m_commands.find(*key);
        if (entry != m_commands.end() && !entry->second.empty())
        {
            FunctorList& functors = entry->second;
            if (std::find(functors.begin(), functors.end(), functor) != functors.end())
            {
                VQ_Assert(false, "Duplicate functor registered to the console");
                return;
            }
            const ConsoleFunctorBase* first = functors.front();
            // A functor bound ahead of registration is unbound again when refused.
            if (first->GetFlags() != functor->GetFlags() || first->GetTypeId() != functor->GetTypeId())
            {
                VQ_Assert(false, "Mismatched console functor types registered under the same name");
                functor->m_console = nullptr;
                return;
            }
            if (HasAnyFlag(functor->GetFlags(), ConsoleFunctorFlags::DontDuplicate))
            {
                functor->m_console = nullptr;
                return;
            }
        }

        m_commands[*key].push_back(functor);
        functor->Link(m_head);
        functor->m_console = this;
    }

    void Console::UnregisterFunctor(ConsoleFunctorBase* functor)
    {
        if (functor->m_console != this)
        {
            VQ_Assert(false, "Unregistering a functor bound to a different console");
            return;
        }

        const std::optional<CVarFixedString> key = MakeKey(functor->GetName());
        const auto entry = key ? m_commands.find(*key) : m_commands.end();
        if (entry != m_commands.end())
        {
            FunctorList& functors = entry->second;
            functors.erase(std::remove(functors.begin(), functors.end(), functor), functors.end());
            if (functors.empty())
            {
                m_commands.erase(entry);
            }
        }
        functor->Unlink(m_head);
        functor->m_console = nullptr;
    }

    void Console::LinkDeferredFunctors(ConsoleFunctorBase*& deferredHead)
    {
        while (ConsoleFunctorBase* functor = deferredHead)
        {
            functor->Unlink(deferredHead);
            RegisterFunctor(functor);
            functor->m_isDeferred = false;
        }
        deferredHead = nullptr;
    }

    void Console::MoveFunctorsToDeferredHead(ConsoleFunctorBase*& deferredHead)
    {
        m_commands.clear();

        for (ConsoleFunctorBase* functor = m_head; functor; functor = functor->m_next)
        {
            functor->m_console = nullptr;
            functor->m_isDeferred = true;
        }

        if (m_head)
        {
            if (!deferredHead)
            {
                deferredHead = m_head;
            }
            else
            {
                ConsoleFunctorBase* tail = deferredHead;
                while (tail->m_next)
                {
                    tail = tail->m_next;
                }
                tail->m_next = m_head;
                m_head->m_prev = tail;
            }
        }
        ConsoleFunctorBase::s_deferredHeadInvoked = false;
        m_head = nullptr;
    }
} // namespace VQ
