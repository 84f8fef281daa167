#pragma once
// The command line the framework launches the asset processor with
// ("--start-hidden" and the engine, project and cache paths), plus the port
// to listen on, or the port of a listening process to connect to instead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pavane
{
    struct Options
    {
        std::string m_projectPath;
        std::string m_enginePath;
        //! The project's asset cache; each asset platform has its cache root below it.
        std::string m_cachePath;
        std::uint16_t m_port = 45663;
        //! Not 0: connect to this loopback port, where the framework listens, instead of listening.
        std::uint16_t m_connectPort = 0;
    };

    //! The options, or the text of what is wrong with the arguments.
    std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);
} // namespace Pavane
