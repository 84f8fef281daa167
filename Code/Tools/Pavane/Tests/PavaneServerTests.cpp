#include <AssetDatabaseWriter.h>
#include <AssetStatusResolver.h>
#include <FileService.h>
#include <PavaneServer.h>
#include <ProductCatalog.h>
#include <ServedFolders.h>

#include <Tests/Support/FreePort.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/OpenDescriptors.h>

#include <VqCore/Socket/VqSocket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    //! A socket that listens on a free loopback port until it goes: a port nobody else can take.
    struct HeldPort
    {
        HeldPort()
        {
            VQ::VqSock::Startup();
            m_socket = VQ::VqSock::Socket();
            VQ::VqSock::VqSocketAddress address;
            address.SetAddress(0x7F000001u, 0);
            if (VQ::VqSock::Bind(m_socket, address) == 0 && VQ::VqSock::Listen(m_socket, 1) == 0)
            {
                VQ::VqSock::VqSocketAddress bound;
                VQ::VqSock::GetSockName(m_socket, bound);
                m_port = bound.GetAddrPort();
            }
        }
        ~HeldPort()
        {
            VQ::VqSock::CloseSocket(m_socket);
            VQ::VqSock::Cleanup();
        }
        int m_socket = -1;
        std::uint16_t m_port = 0;
    };

    // A refused or repeated Listen or Connect loses no socket: the server closes what it made and did not keep,
    // and a second call while it holds a socket is refused with that one kept.
    TEST(PavaneServer, RepeatedOrFailedListensAndConnectsLoseNoSocket)
    {
        const VqFrameworkTest::MessageContext messages; // a connect speaks first
        const fs::path root = fs::temp_directory_path() / ("pavane_server_" + std::to_string(getpid()));
        fs::create_directories(root / "Project");

        struct Case
        {
            const char* what;
            std::function<void(Pavane::PavaneServer&, const HeldPort&)> calls;
        };
        const Pavane::ProjectIdentity identity;
        const Case cases[] = {
            { "a listen on a port in use, then one on a free port",
                [&](Pavane::PavaneServer& server, const HeldPort& held)
                {
                    std::string error;
                    const std::uint16_t free = VqFrameworkTest::FreeLoopbackPort();
                    EXPECT_FALSE(server.Listen(held.m_port, error));
                    EXPECT_FALSE(error.empty());
                    EXPECT_TRUE(server.Listen(free, error)) << error;
                } },
            { "a listen twice",
                [&](Pavane::PavaneServer& server, const HeldPort&)
                {
                    std::string error;
                    const std::uint16_t free = VqFrameworkTest::FreeLoopbackPort();
                    EXPECT_TRUE(server.Listen(free, error)) << error;
                    EXPECT_FALSE(server.Listen(free, error));
                    EXPECT_FALSE(error.empty());
                } },
            { "a connect nobody answers, then one that is answered",
                [&](Pavane::PavaneServer& server, const HeldPort& held)
                {
                    std::string error;
                    EXPECT_FALSE(server.Connect(VqFrameworkTest::FreeLoopbackPort(), identity, error));
                    EXPECT_FALSE(error.empty());
                    EXPECT_TRUE(server.Connect(held.m_port, identity, error)) << error;
                } },
            { "a connect twice",
                [&](Pavane::PavaneServer& server, const HeldPort& held)
                {
                    std::string error;
                    EXPECT_TRUE(server.Connect(held.m_port, identity, error)) << error;
                    EXPECT_FALSE(server.Connect(held.m_port, identity, error));
                    EXPECT_FALSE(error.empty());
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const HeldPort held; // listens, and never accepts: each case's connections wait in a queue of their own
            ASSERT_NE(held.m_port, 0);
            const long before = VqTest::OpenDescriptors();
            {
                const Pavane::AssetStatusResolver resolver(root / "Project");
                const Pavane::ServedFolders folders({ root / "Project", root / "Cache" });
                Pavane::FileService files(folders);
                Pavane::ProductCatalog catalog(root / "Cache");
                Pavane::AssetDatabaseWriter database(root / "Cache", root / "Project");
                Pavane::PavaneServer server(resolver, files, catalog, database);
                c.calls(server, held);
            }
            EXPECT_EQ(VqTest::OpenDescriptors(), before) << "a socket outlived the server";
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
} // namespace
