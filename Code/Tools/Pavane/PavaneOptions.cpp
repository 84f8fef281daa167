/*
 * Turns the launch arguments into Options, or into no value and an error text. One pass matches
 * each argument against the known prefixes through TakeValue and stops at the first unknown
 * argument or bad port. The project path is checked and the cache path filled in after the pass,
 * so arguments may come in any order.
 */
#include <PavaneOptions.h>

#include <charconv>

namespace Pavane
{
    namespace
    {
        // The option text includes its "=", so "--port=80" leaves "80". An empty value still
        // matches, and on a mismatch value keeps what it held.
        bool TakeValue(const std::string& argument, const char* option, std::string& value)
        {
            const std::string prefix(option);
            if (argument.compare(0, prefix.size(), prefix) != 0)
            {
                return false;
            }
            value = argument.substr(prefix.size());
            return true;
        }
    } // namespace

    std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error)
    {
        Options options;
        for (const std::string& argument : arguments)
        {
            std::string value;
            if (argument == "--start-hidden")
            {
                continue; // there is no window to hide
            }
            // The project user path is accepted but goes to the scratch value and is dropped.
            if (TakeValue(argument, "--project-path=", options.m_projectPath) || TakeValue(argument, "--engine-path=", options.m_enginePath) ||
                TakeValue(argument, "--project-cache-path=", options.m_cachePath) || TakeValue(argument, "--project-user-path=", value))
            {
                continue;
            }
            const bool listenPort = TakeValue(argument, "--port=", value);
            if (listenPort || TakeValue(argument, "--connect-port=", value))
            {
                unsigned port = 0;
                const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), port);
                // The end check refuses trailing text such as "80x", and the upper bound keeps the
                // cast to 16 bits lossless. Port 0 is refused because m_connectPort uses it for
                // "listen instead".
                if (code != std::errc() || end != value.data() + value.size() || port == 0 || port > 65535)
                {
                    error = "invalid port: " + value;
                    return std::nullopt;
                }
                (listenPort ? options.m_port : options.m_connectPort) = static_cast<std::uint16_t>(port);
                continue;
            }
            error = "unknown argument: " + argument;
            return std::nullopt;
        }
        if (options.m_projectPath.empty())
        {
            error = "no project: pass --project-path=<folder>";
            return std::nullopt;
        }
        if (options.m_cachePath.empty())
        {
            // Where the framework puts a project's cache when nothing says otherwise.
            options.m_cachePath = options.m_projectPath + "/Cache";
        }
        return options;
    }
} // namespace Pavane
