/*
 * Binds handler functions to a settings registry or to its origin tracker as console commands, and
 * hands the resulting functors to the caller. A handler receives the bound object and the argument
 * words, works on the object directly and prints through Output. The handlers that need arguments
 * check for them first and leave the registry alone when they are missing. Dumps are gathered in
 * memory and printed in one piece, while the set, remove and merge handlers print a line after a
 * success. Nothing is remembered here between two commands, so their effects live in the bound
 * object alone.
 */
#include <VqCore/Settings/SettingsRegistryConsoleUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

namespace VQ::SettingsRegistryConsoleUtils
{
    namespace
    {
        constexpr const char* OutputWindow = "SettingsRegistry";
        constexpr const char* ErrorWindow = "SettingsRegistryConsoleUtils";
        // The names held as constants serve both the registration and the handlers' error texts,
        // which keeps the two the same. The commands spelled out at registration have no error
        // text that names them.
        constexpr const char* SetCommand = "sr_regset";
        constexpr const char* RemoveCommand = "sr_regremove";
        constexpr const char* DumpCommand = "sr_regdump";
        constexpr const char* MergeFileCommand = "sr_regset_file";

        //! The arguments from first on, joined with single spaces. It grows as needed: a word left out
        //! would set another value or merge under another anchor.
        VQStd::string Joined(const ConsoleCommandContainer& arguments, size_t first)
        {
            VQStd::string text;
            for (size_t i = first; i < arguments.size(); ++i)
            {
                if (i > first)
                {
                    text += ' ';
                }
                text += arguments[i];
            }
            return text;
        }

        // The view need not end in a terminator, but the trace call takes a C string, hence the
        // copy.
        void Output(VQStd::string_view text)
        {
            const VQStd::string terminated(text);
            Debug::ITrace::Instance().Output(OutputWindow, terminated.c_str());
        }

        // Origins of all requested keys are gathered into one text before printing. The keys are
        // visited in the order given, so a key named twice is listed twice.
        void ConsoleDumpSettingsRegistryOrigin(SettingsRegistryOriginTracker& tracker, const ConsoleCommandContainer& arguments)
        {
            // One empty path stands for the root. Without arguments the loop below runs once over
            // it, where an empty container would run zero times and print no origins.
            static const ConsoleCommandContainer rootOnly{ VQStd::string_view{} };
            VQStd::string text;
            for (VQStd::string_view key : arguments.empty() ? rootOnly : arguments)
            {
                tracker.VisitOrigins(key,
                    [&text](const SettingsRegistryOriginTracker::SettingsRegistryOrigin& origin)
                    {
                        // An origin without a merged value is shown as "<removed>", which sets it
                        // apart from one that holds an empty text.
                        text += "Key: \"" + origin.m_settingsKey + "\" Origin: \"" + VQStd::string(origin.m_originPath.Native()) +
                            "\" Value when Merged: " + (origin.m_mergedValue ? *origin.m_mergedValue : VQStd::string("<removed>")) + "\n";
                        return false;
                    });
            }
            Output(text);
        }

        void ConsoleSetSettingsRegistryValue(SettingsRegistryInterface& registry, const ConsoleCommandContainer& arguments)
        {
            // The key and at least one word of the value are needed; with the key alone there is
            // nothing to put after the "=".
            if (arguments.size() < 2)
            {
                VQ_Error(ErrorWindow, false, "At least two arguments must be supplied to the %s command to set a value", SetCommand);
                return;
            }
            // The words "/Game/Title", "Red" and "Fox" become the assignment "/Game/Title=Red
            // Fox", so a value with blanks needs no quoting to be put together again.
            const VQStd::string assignment = VQStd::string(arguments[0]) + "=" + Joined(arguments, 1);
            if (registry.MergeCommandLineArgument(assignment, "", {}))
            {
                Output("Successfully set value at path \"" + assignment + "\" into the global settings registry\n");
            }
        }

        void ConsoleRemoveSettingsRegistryValue(SettingsRegistryInterface& registry, const ConsoleCommandContainer& arguments)
        {
            if (arguments.empty())
            {
                VQ_Error(ErrorWindow, false, "One or more json paths are required for the %s command. No values will be removed", RemoveCommand);
                return;
            }
            // Each path is removed on its own: one that cannot be removed prints no success line
            // and does not keep the later ones from being tried.
            for (VQStd::string_view path : arguments)
            {
                if (registry.Remove(path))
                {
                    Output(VQStd::string("Successfully removed value at path \"") + VQStd::string(path) + "\" from the global settings registry\n");
                }
            }
        }

        void ConsoleDumpSettingsRegistryValue(SettingsRegistryInterface& registry, const ConsoleCommandContainer& arguments)
        {
            // An empty list is refused here rather than taken as the root; the dump of everything
            // passes an explicit empty path instead.
            if (arguments.empty())
            {
                VQ_Error(ErrorWindow, false, "No json pointer paths supplied to the %s command. No values will be dumped", DumpCommand);
                return;
            }
            IO::ByteContainerStream::Container bytes;
            // The stream writes into bytes, so the container is declared first and outlives it.
            IO::ByteContainerStream stream(&bytes);
            SettingsRegistryMergeUtils::DumperSettings settings;
            settings.m_prettify = true;
            bool dumpedAny = false;
            for (VQStd::string_view path : arguments)
            {
                // The line break goes in front of a dump, and only once an earlier path has
                // succeeded. If the first path is missing, the output therefore does not begin
                // with an empty line.
                if (dumpedAny)
                {
                    stream.Write(1, "\n");
                }
                // The dump call has to stand left of the "||". With the operands swapped, the
                // first success would short-circuit the expression and the later paths would not
                // be dumped.
                dumpedAny = SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(registry, path, stream, settings) || dumpedAny;
            }
            // The bytes carry no terminator, so their size goes along with the pointer and Output
            // adds the terminator in its copy.
            Output(VQStd::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }

        void ConsoleDumpAllSettingsRegistryValues(SettingsRegistryInterface& registry, const ConsoleCommandContainer&)
        {
            // The container holds one empty path, the root. Passing an empty container would end
            // in the "no paths supplied" error; the arguments typed after the command are ignored.
            ConsoleDumpSettingsRegistryValue(registry, ConsoleCommandContainer{ VQStd::string_view{} });
        }

        void ConsoleMergeFileToSettingsRegistry(SettingsRegistryInterface& registry, const ConsoleCommandContainer& arguments)
        {
            if (arguments.empty())
            {
                VQ_Error(ErrorWindow, false, "Command %s requires a <file path> argument to locate json file to merge", MergeFileCommand);
                return;
            }
            const VQStd::string_view filePath = arguments[0];
            // The words after the file path form the anchor. With the path alone this is empty and
            // the file merges at the root.
            const VQStd::string anchor = Joined(arguments, 1);
            const IO::PathView extension = IO::PathView(filePath).Extension();
            // The extension alone picks the format: physics.setregpatch is applied as a JSON
            // Patch, while physics.setreg or a name without an extension is taken as a JSON Merge
            // Patch. The file's content is not looked at for this.
            const auto format = extension.Compare(".setregpatch") == 0 ? SettingsRegistryInterface::Format::JsonPatch
                                                                       : SettingsRegistryInterface::Format::JsonMergePatch;
            const auto result = registry.MergeSettingsFile(filePath, format, anchor, nullptr);
            // Any code other than Failure prints the line, so the message tells that the merge did
            // not fail outright, not that every setting was taken over.
            if (result.GetResultCode() != SettingsRegistryInterface::MergeSettingsReturnCode::Failure)
            {
                Output(VQStd::string("Merged json file \"") + VQStd::string(filePath) + "\" anchored to json path \"" + anchor +
                    "\" into the global settings registry\n");
            }
        }
    } // namespace

    // The type of the first argument selects between this overload and the registry one. The
    // functor refers to the tracker passed in and does not own it.
    OriginTrackerFunctors RegisterVqConsoleCommands(SettingsRegistryOriginTracker& originTracker, IConsole& console)
    {
        OriginTrackerFunctors functors;
        functors.reserve(1);
        functors.emplace_back(console, "sr_dump_origin",
            "Dump the file origin of one or more settings from the global settings registry at the input JSON pointer paths.\n"
            "If no pointer-path argument is supplied, then all file origins for the global settings registry are dumped\n"
            "@param pointer-path - space separate list of JSON key paths whose file origin should be dumped ",
            ConsoleFunctorFlags::Null, Uuid::CreateNull(), originTracker, &ConsoleDumpSettingsRegistryOrigin);
        return functors;
    }

    RegistryFunctors RegisterVqConsoleCommands(SettingsRegistryInterface& registry, IConsole& console)
    {
        RegistryFunctors functors;
        // Room for the five commands below, so that the vector does not reallocate and move
        // functors that are already registered. Raise the number when a command is added.
        functors.reserve(5);
        functors.emplace_back(console, SetCommand,
            "Sets a value within the global settings registry at the JSON pointer path @key with value of @value\n"
            "@param pointer_path - path to the JSON entry to set\n"
            "@param value - JSON value to set at the supplied JSON pointer path",
            ConsoleFunctorFlags::Null, Uuid::CreateNull(), registry, &ConsoleSetSettingsRegistryValue);
        functors.emplace_back(console, RemoveCommand,
            "Removes the value at each provided JSON pointer path from the global settings registry.\n"
            "@param pointer_paths - space separated list of path to the JSON entry to remove",
            ConsoleFunctorFlags::Null, Uuid::CreateNull(), registry, &ConsoleRemoveSettingsRegistryValue);
        functors.emplace_back(console, DumpCommand,
            "Dumps one or more values from the global settings registry at input JSON pointer paths\n"
            "@param pointer_paths - space separated list of paths to the JSON entry to dump\n",
            ConsoleFunctorFlags::Null, Uuid::CreateNull(), registry, &ConsoleDumpSettingsRegistryValue);
        functors.emplace_back(console, "sr_regdumpall", "Dumps all values from the global settings registry\n", ConsoleFunctorFlags::Null,
            Uuid::CreateNull(), registry, &ConsoleDumpAllSettingsRegistryValues);
        functors.emplace_back(console, MergeFileCommand,
            "Merges File into the global settings registry\n"
            "@param file-path - path to JSON formatted file to merge\n"
            "@param anchor-path - JSON path to anchor merge operation. Defaults to \"\"\n",
            ConsoleFunctorFlags::Null, Uuid::CreateNull(), registry, &ConsoleMergeFileToSettingsRegistry);
        return functors;
    }
} // namespace VQ::SettingsRegistryConsoleUtils
