// Commands from outside the console: the process command line, console
// configuration files and keys of the settings registry below the two
// console-command roots. Values only ever become command arguments.

#include <VqCore/Console/Console.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <cinttypes>
#include <cstdio>

namespace VQ
{
    namespace
    {
        using Registry = SettingsRegistryInterface;
        // ExecuteConfigFile anchors the lines of plain configuration files here. The part of a key
        // below either root is the command name, so
        // "/Vantor/VqCore/Runtime/ConsoleCommands/cl_answer" runs cl_answer.
        constexpr const char* RuntimeCommandsRoot = "/Vantor/VqCore/Runtime/ConsoleCommands";
        constexpr const char* AutoexecCommandsRoot = "/ZENO/Autoexec/ConsoleCommands";
    } // namespace

    Console::Console(SettingsRegistryInterface& settingsRegistry)
        : Console()
    {
        RegisterCommandInvokerWithSettingsRegistry(settingsRegistry);
    }

    void Console::RegisterCommandInvokerWithSettingsRegistry(SettingsRegistryInterface& settingsRegistry)
    {
        // Both roots exist as objects, so that merges below them start from an object.
        settingsRegistry.MergeSettings("{}", Registry::Format::JsonMergePatch, RuntimeCommandsRoot);
        settingsRegistry.MergeSettings("{}", Registry::Format::JsonMergePatch, AutoexecCommandsRoot);
        m_settingsRegistry = &settingsRegistry;
        // The handler goes in after the two root merges, so creating the roots does not reach it.
        // It captures this and the registry by reference, so neither may go away while the handler
        // is registered. A second call overwrites both m_settingsRegistry and this handler.
        m_commandInvokerHandler = settingsRegistry.RegisterNotifier([this, &settingsRegistry](const Registry::NotifyEventArgs& args)
        {
            InvokeSettingsKeyCommand(settingsRegistry, args);
        });
        // Configuration files reach the registry as merges, so their commands run only if merge
        // operations notify as well.
        settingsRegistry.SetNotifyForMergeOperations(true);
    }

    void Console::InvokeSettingsKeyCommand(SettingsRegistryInterface& settingsRegistry, const Registry::NotifyEventArgs& args)
    {
        // A key that reports no type has no value to hand to a command, so nothing runs.
        if (args.m_type.m_type == Registry::Type::NoType)
        {
            return;
        }
        const IO::PathView key(args.m_jsonKeyPath, IO::PosixPathSeparator);
        IO::FixedMaxPath commandName;
        for (const char* root : {RuntimeCommandsRoot, AutoexecCommandsRoot})
        {
            const IO::PathView rootPath(root, IO::PosixPathSeparator);
            // The root itself names no command and is skipped. Matching goes by whole path parts,
            // so a sibling whose name merely begins like the root does not count as below it.
            if (key.Compare(rootPath) != 0 && key.StartsWithPathParts(rootPath))
            {
                commandName = key.RelativeToBase(rootPath);
                break;
            }
        }
        // The notifier also hears of keys elsewhere in the registry; those match neither root and
        // end here.
        if (commandName.empty())
        {
            return;
        }

        // Declared outside the switch because the arguments may refer to this text until
        // PerformCommand returns.
        VQStd::string valueText;
        ConsoleCommandContainer arguments;
        // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so
        // neither snprintf below truncates.
        char number[64];
        switch (args.m_type.m_type)
        {
        case Registry::Type::Boolean:
        {
            bool value = false;
            // If the read fails, the arguments stay empty and the command still runs as a bare
            // name, which for a console variable changes nothing.
            if (settingsRegistry.Get(value, args.m_jsonKeyPath))
            {
                valueText = value ? "true" : "false";
                arguments.push_back(valueText);
            }
            break;
        }
        case Registry::Type::Integer:
        {
            s64 signedValue = 0;
            u64 unsignedValue = 0;
            // The signed read comes first, so -5 arrives as "-5". The unsigned read catches values
            // the signed one refuses, such as 18446744073709551615.
            if (settingsRegistry.Get(signedValue, args.m_jsonKeyPath))
            {
                std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(signedValue));
                valueText = number;
                arguments.push_back(valueText);
            }
            else if (settingsRegistry.Get(unsignedValue, args.m_jsonKeyPath))
            {
                std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(unsignedValue));
                valueText = number;
                arguments.push_back(valueText);
            }
            break;
        }
        case Registry::Type::FloatingPoint:
        {
            double value = 0.0;
            if (settingsRegistry.Get(value, args.m_jsonKeyPath))
            {
                // The command reads the number back: six fixed decimals would turn 1e-7 into 0 and 1e300 into 301 digits.
                valueText = VQStd::string_view(NumberConversion::FormatShortest(value));
                arguments.push_back(valueText);
            }
            break;
        }
        case Registry::Type::String:
            // Read in full, however long: the command gets the whole value, not none of it.
            if (settingsRegistry.Get(valueText, args.m_jsonKeyPath))
            {
                // Unlike the other types, a string can yield several arguments: "1 2 3" gives
                // three. The returned count covers the whole text, including tokens that found no
                // room.
                const std::size_t tokens = SplitCommandText(valueText, arguments, MaxConsoleCommandPlusArgs + 1);
                if (tokens > MaxConsoleCommandPlusArgs)
                {
                    RefuseArgumentCount(commandName.Native(), tokens);
                    return;
                }
            }
            break;
        // Other types, such as objects, add no argument, and the command runs by name alone.
        default:
            break;
        }
        // The result is dropped, since a registry notification has no caller waiting for it.
        PerformCommand(commandName.Native(), arguments, ConsoleSilentMode::NotSilent, ConsoleInvokedFrom::Default, ConsoleFunctorFlags::Null,
            ConsoleFunctorFlags::Null);
    }

    Registry::CommandLineArgumentSettings::JsonPathValue Console::ConsoleCommandKeyValueDelimiter(VQStd::string_view argument)
    {
        Registry::CommandLineArgumentSettings::JsonPathValue pathValue;
        VQStd::string_view rest = argument;
        // "cl_answer=42" and "cl_answer:42" both give the key "cl_answer" and leave "42" in rest.
        // Only the first delimiter splits, so later ones stay in the value.
        const VQStd::string_view key = StringFunc::TokenizeNext(rest, "=:").value_or(VQStd::string_view{});
        pathValue.m_path = StringFunc::StripEnds(key, " ");
        pathValue.m_value = StringFunc::StripEnds(rest, " ");
        // With a value present the key is kept whole, inner blanks included: "a b=c" has the path
        // "a b". An empty key leaves nothing to split.
        if (!pathValue.m_value.empty() || pathValue.m_path.empty())
        {
            return pathValue;
        }
        // For "cl_answer 42" the first pass found no delimiter and the whole text became the path.
        // Splitting it again gives the path "cl_answer" and the value "42"; a single word keeps an
        // empty value.
        VQStd::string_view commandRest = pathValue.m_path;
        const VQStd::string_view command = StringFunc::TokenizeNext(commandRest, " \t").value_or(VQStd::string_view{});
        pathValue.m_path = StringFunc::StripEnds(command, " ");
        pathValue.m_value = StringFunc::StripEnds(commandRest, " ");
        return pathValue;
    }

    Registry::MergeSettingsResult Console::ExecuteConfigFile(VQStd::string_view configFile)
    {
        using ReturnCode = Registry::MergeSettingsReturnCode;
        // The registry this console listens to comes first; the global one serves a console that
        // was never attached to a registry.
        SettingsRegistryInterface* registry = m_settingsRegistry ? m_settingsRegistry : Interface<SettingsRegistryInterface>::Get();
        if (!registry)
        {
            return Registry::MergeSettingsResult(ReturnCode::Failure, "No settings registry to merge the config file into.");
        }
        const IO::PathView extension = IO::PathView(configFile, IO::PosixPathSeparator).Extension();
        if (extension == IO::PathView(".setreg"))
        {
            return registry->MergeSettingsFile(configFile, Registry::Format::JsonMergePatch);
        }
        if (extension == IO::PathView(".setregpatch"))
        {
            // Here the file holds a list of patch operations, whereas a ".setreg" file is an
            // object laid over the existing settings.
            return registry->MergeSettingsFile(configFile, Registry::Format::JsonPatch);
        }
        SettingsRegistryMergeUtils::ConfigParserSettings settings;
        // No command is performed directly here. Each line becomes a key below this root, and
        // InvokeSettingsKeyCommand runs it when the registry notifies this console.
        settings.m_registryAnchorPath = RuntimeCommandsRoot;
        settings.m_argumentSettings.m_delimiterFunc = &Console::ConsoleCommandKeyValueDelimiter;
        // Success speaks for the merge alone; a command that fails while its key is being merged
        // does not show in this result.
        return Registry::MergeSettingsResult(
            SettingsRegistryMergeUtils::MergeSettingsToRegistry_ConfigFile(*registry, configFile, settings) ? ReturnCode::Success : ReturnCode::Failure);
    }

    void Console::ExecuteCommandLine(const CommandLine& commandLine)
    {
        // A command may destroy the console (a "quit" on the command line): the rest goes with it.
        bool destroyed = false;
        // The destructor can reach only the innermost flag, so the previous pointer is saved, to
        // be told of the destruction or put back at the end.
        bool* const outer = m_destroyedInsideACall;
        m_destroyedInsideACall = &destroyed;
        for (const CommandLine::ArgumentEntry& entry : commandLine)
        {
            // The value is not split at blanks, so "hello world" stays one argument.
            const ConsoleCommandContainer arguments{VQStd::string_view(entry.m_value)};
            PerformCommand(entry.m_option, arguments, ConsoleSilentMode::NotSilent, ConsoleInvokedFrom::Default, ConsoleFunctorFlags::Null,
                ConsoleFunctorFlags::Null);
            // Once the flag is set, no member may be touched. That is why this path returns
            // without restoring m_destroyedInsideACall and uses only locals to inform the outer
            // call.
            if (destroyed)
            {
                if (outer)
                {
                    *outer = true;
                }
                return;
            }
        }
        m_destroyedInsideACall = outer;
    }
} // namespace VQ
