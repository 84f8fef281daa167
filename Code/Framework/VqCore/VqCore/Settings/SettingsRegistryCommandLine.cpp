// The command line in the registry: bootstrap path switches become regset
// assignments, the whole command line is stored and read back, and the
// registry switches set, remove, load and dump keys. Values are data: paths
// are only opened as settings files, never run.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>

#include <cstdio>

namespace VQ::SettingsRegistryMergeUtils
{
    namespace
    {
        using Registry = SettingsRegistryInterface;
        constexpr const char* Window = "SettingsRegistryMergeUtils";
        // StoreCommandLineToRegistry writes its entries below this key and
        // GetCommandLineFromRegistry visits the same one, so a change here moves both together.
        constexpr const char* CommandLineKey = "/ZENO/Runtime/CommandLine";

        // The precision of "%.*s" is read as an int, while size() gives a std::size_t, which must
        // not go through the variable arguments in its place.
        int Length(VQStd::string_view text)
        {
            return static_cast<int>(text.size());
        }

        void DumpToStdout(Registry& registry, VQStd::string_view key)
        {
            IO::StdoutStream stream;
            DumperSettings settings;
            settings.m_prettify = true;
            DumpSettingsRegistryToStream(registry, key, stream, settings);
        }
    } // namespace

    // The dumped tokens are kept and the derived --regset tokens follow them. They reach the
    // registry only when MergeSettingsToRegistry_CommandLine runs on the result with
    // m_parseSetCommands on, so this step has to come first.
    void ParseCommandLine(CommandLine& commandLine)
    {
        struct BootstrapSwitch
        {
            const char* m_switch;
            const char* m_key;
        };
        // project-build-path is the one entry whose key lies outside /Vantor/VqCore/Bootstrap. The
        // loop treats all rows alike, so a further switch needs only a row here.
        static constexpr BootstrapSwitch Switches[] = {
            {"engine-path", "/Vantor/VqCore/Bootstrap/engine_path"},
            {"project-cache-path", "/Vantor/VqCore/Bootstrap/project_cache_path"},
            {"project-user-path", "/Vantor/VqCore/Bootstrap/project_user_path"},
            {"project-log-path", "/Vantor/VqCore/Bootstrap/project_log_path"},
            {"project-build-path", "/Vantor/Project/Settings/Build/project_build_path"},
            {"zeno-manifest-path", "/Vantor/VqCore/Bootstrap/zeno_manifest_path"},
        };
        VQStd::vector<VQStd::string> added;
        for (const BootstrapSwitch& entry : Switches)
        {
            if (commandLine.GetNumSwitchValues(entry.m_switch) > 0)
            {
                // With engine-path set to /opt/my engine this builds
                // --regset="/Vantor/VqCore/Bootstrap/engine_path=/opt/my engine". The quotes
                // enclose key and value together, so blanks in a path stay inside one quoted text.
                added.push_back(VQStd::string("--regset=\"") + entry.m_key + "=" + commandLine.GetSwitchValue(entry.m_switch) + "\"");
            }
        }
        // Without a bootstrap switch the command line stays as it was and is not parsed again.
        if (added.empty())
        {
            return;
        }
        VQStd::vector<VQStd::string> tokens;
        commandLine.Dump(tokens);
        tokens.insert(tokens.end(), added.begin(), added.end());
        commandLine.Parse(tokens);
    }

    void StoreCommandLineToRegistry(SettingsRegistryInterface& registry, const CommandLine& commandLine)
    {
        // Entries of a longer, earlier command line must go first: after five entries, storing
        // three would leave elements 3 and 4 behind, and reading back would return them as
        // arguments.
        registry.Remove(CommandLineKey);
        std::size_t index = 0;
        for (const CommandLine::ArgumentEntry& entry : commandLine)
        {
            // The first entry lands at /ZENO/Runtime/CommandLine/0/Option and /0/Value, the next
            // below /1. Both fields are written even when empty, which lets the reader tell a
            // positional value (empty option) from a switch.
            const VQStd::string element = VQStd::string(CommandLineKey) + "/" + VQStd::string(std::to_string(index++));
            registry.Set(element + "/Option", VQStd::string_view(entry.m_option));
            registry.Set(element + "/Value", VQStd::string_view(entry.m_value));
        }
        // Set after the entries, so that code reacting to this key finds the whole list in place.
        registry.Set("/ZENO/Runtime/CommandLineChanged", true);
    }

    // When the visit fails, the result is false and commandLine is left untouched. Otherwise it is
    // parsed from the rebuilt tokens, even if there are none.
    bool GetCommandLineFromRegistry(SettingsRegistryInterface& registry, CommandLine& commandLine)
    {
        // Each entry becomes one token: a switch carries its value inline ("--name=" and the
        // quoted value, empty included), so a switch stored without a value never takes the
        // positional value stored after it.
        class TokenVisitor : public Registry::Visitor
        {
        public:
            using Registry::Visitor::Visit;
            void Visit(const Registry::VisitArgs& args, VQStd::string_view value) override
            {
                if (args.m_fieldName == "Option")
                {
                    // An option still pending here had no value field; it has to become a token
                    // before the next name overwrites it.
                    Flush();
                    m_option = value;
                    m_hasOption = true;
                }
                else if (args.m_fieldName == "Value")
                {
                    const VQStd::string quoted = "\"" + VQStd::string(value) + "\"";
                    // Option "log" with value "a b" gives --log="a b", while an empty option with
                    // value "a b" gives just "a b" in quotes, a positional argument.
                    m_tokens.push_back(m_option.empty() ? quoted : "--" + m_option + "=" + quoted);
                    m_option.clear();
                    m_hasOption = false;
                }
            }
            //! An option stored without a value field.
            void Flush()
            {
                if (m_hasOption && !m_option.empty())
                {
                    m_tokens.push_back("--" + m_option + "=");
                }
                m_option.clear();
                m_hasOption = false;
            }
            VQStd::vector<VQStd::string> m_tokens;

        private:
            VQStd::string m_option;
            bool m_hasOption = false;
        } visitor;
        if (!registry.Visit(visitor, CommandLineKey))
        {
            return false;
        }
        // The last entry may be an option without a value, and no later option follows to push it
        // out.
        visitor.Flush();
        commandLine.Parse(visitor.m_tokens);
        return true;
    }

    // The command line is taken by value, so the loops walk their own copy even if a merge leads
    // to a change of the caller's object.
    void MergeSettingsToRegistry_CommandLine(SettingsRegistryInterface& registry, CommandLine commandLine, const CommandsToParse& commandsToParse)
    {
        for (const CommandLine::ArgumentEntry& entry : commandLine)
        {
            const VQStd::string& value = entry.m_value;
            if (commandsToParse.m_parseSetCommands && entry.m_option == "regset")
            {
                VQ_Warning(Window, registry.MergeCommandLineArgument(value, "", {}), "Unable to parse argument for --regset with value of %s.",
                    value.c_str());
            }
            else if (commandsToParse.m_parseSetFileCommands && entry.m_option == "regset-file")
            {
                const VQStd::string_view text = value;
                const std::size_t separator = text.find("::");
                // "user.setreg::/Physics" splits into path user.setreg and anchor /Physics.
                // Without "::" the separator is npos, so the whole text is the path and the anchor
                // is empty. The first "::" counts, and both views point into entry.m_value.
                const VQStd::string_view path = text.substr(0, separator);
                const VQStd::string_view anchor = separator == VQStd::string_view::npos ? VQStd::string_view{} : text.substr(separator + 2);
                // A value such as "::/Physics" names no file and is passed over without a warning.
                if (path.empty())
                {
                    continue;
                }
                const bool isPatch = IO::PathView(path, IO::PosixPathSeparator).Extension() == IO::PathView(".setregpatch");
                const auto result = registry.MergeSettingsFile(path, isPatch ? Registry::Format::JsonPatch : Registry::Format::JsonMergePatch, anchor);
                VQ_Warning(Window, static_cast<bool>(result),
                    "Merging of file \"%.*s\" to the Settings Registry has failed at anchor \"%.*s\".\nError message is %s", Length(path), path.data(),
                    Length(anchor), anchor.data(), result.GetMessages().c_str());
            }
            else if (commandsToParse.m_parseRemoveCommands && entry.m_option == "regremove")
            {
                VQ_Warning(Window, registry.Remove(value), "Unable to remove value at JSON Pointer %s for --regremove.", value.c_str());
            }
        }

        // Dumps run after the loop above, so --regdump=/A placed before --regset=/A/x=1 still
        // shows x.
        if (commandsToParse.m_parseDumpCommands)
        {
            const std::size_t dumps = commandLine.GetNumSwitchValues("regdump");
            for (std::size_t index = 0; index < dumps; ++index)
            {
                const VQStd::string& key = commandLine.GetSwitchValue("regdump", index);
                // An empty key would mean the root, which has its own switch, regdumpall; here it
                // is reported and the remaining keys are still dumped.
                if (key.empty())
                {
                    VQ_Warning(Window, false, "Unable to parse argument for --regdump with value of %.*s.", Length(key), key.data());
                    continue;
                }
                DumpToStdout(registry, key);
            }
            if (commandLine.HasSwitch("regdumpall"))
            {
                DumpToStdout(registry, "");
            }
        }
    }
} // namespace VQ::SettingsRegistryMergeUtils
