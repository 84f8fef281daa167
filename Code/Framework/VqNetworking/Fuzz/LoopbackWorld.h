#pragma once
// What the networking fuzzers that run the real transports need around them:
// the console the networking variables live in, a quiet trace, plain loopback
// sockets for the peer's side, and bounded waits. Everything is made once per
// process and kept, as a long-lived server keeps it.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqNetworking/Utilities/IpAddress.h>

#include <VqCore/Console/Console.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Time/TimeSystem.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace VqFuzz
{
    //! The console, clock and trace of the process, set up as the application start-up does.
    inline void SetUpNetworkingProcess()
    {
        static QuietTrace trace;
        // The transports stamp packets and time connections out by the registered clock.
        static VQ::TimeSystem time;
        if (!VQ::NameDictionary::IsReady())
        {
            VQ::NameDictionary::Create();
        }
        static VQ::Console console;
        (void)VQ::Interface<VQ::IConsole>::Register(&console);
        VQ::ConsoleFunctorBase::s_deferredHeadInvoked = true;
        console.LinkDeferredFunctors(VQ::ConsoleFunctorBase::s_deferredHead);
    }

    inline VqNetworking::IpAddress Loopback(VQ::u16 port) { return VqNetworking::IpAddress(VqNetworking::ByteOrder::Host, 0x7F000001u, port); }

    inline sockaddr_in LoopbackAddress(VQ::u16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    //! The port the system gave a socket bound to port 0.
    inline VQ::u16 BoundPort(int socketFd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return 0;
        }
        return ntohs(address.sin_port);
    }

    //! A port of the given socket type that nothing was bound to a moment ago.
    inline VQ::u16 FreePort(int type)
    {
        const int probe = ::socket(AF_INET, type, 0);
        sockaddr_in address = LoopbackAddress(0);
        VQ::u16 port = 0;
        if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            port = BoundPort(probe);
        }
        if (probe >= 0)
        {
            ::close(probe);
        }
        return port;
    }

    //! Calls step until done() holds or two seconds have passed; false on the time-out.
    template<class Step, class Done>
    bool StepUntil(Step step, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            step();
            if (done())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return false;
    }

    //! A set-up step that cannot fail on a working machine; stops the run when it does.
    inline void Require(bool condition, const char* what)
    {
        if (!condition)
        {
            std::fprintf(stderr, "fuzzer set-up failed: %s\n", what);
            std::exit(2);
        }
    }
} // namespace VqFuzz
