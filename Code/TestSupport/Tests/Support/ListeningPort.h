#pragma once
// Whether a socket of this machine listens on a TCP port, read from the
// kernel's table so that nobody's server is disturbed by a probe. Tests that
// need the asset processor's fixed port skip when someone else holds it.

#include <VqCore/base.h>

#include <fstream>
#include <sstream>
#include <string>

namespace VqFrameworkTest
{
    inline bool PortIsListenedOn(VQ::u16 port)
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line); // the column titles
        while (std::getline(table, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.find(':');
            if (state == "0A" && colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VqFrameworkTest
