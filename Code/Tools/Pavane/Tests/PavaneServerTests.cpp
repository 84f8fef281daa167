/*
 * Checks that a server gives back its sockets and files, and that a file handle works only for the
 * connection that opened it. The servers run inside the test process, without ConnectToPavane, so
 * the sockets and files they open belong to this process. The first test drives a server directly
 * against a socket that listens but never accepts. The other two use ServedPeer: it listens, its
 * server connects to it and serves on a second thread, and answers are matched to requests by
 * serial. Two such peers share one file service, so one can name a handle the other was given.
 */
#include "PavaneProject.h"

#include <AssetDatabaseWriter.h>
#include <AssetStatusResolver.h>
#include <FileService.h>
#include <PavaneServer.h>
#include <ProductCatalog.h>
#include <ServedFolders.h>

#include <VqFramework/Asset/FileAccessMessages.h>

#include <Tests/Support/FreePort.h>
#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/OpenDescriptors.h>
#include <Tests/Support/WaitFor.h>

#include <VqCore/Socket/VqSocket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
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
            // Paired with Cleanup in the destructor, which runs after the socket is closed.
            VQ::VqSock::Startup();
            m_socket = VQ::VqSock::Socket();
            VQ::VqSock::VqSocketAddress address;
            // The loopback address with port 0 lets the system pick a free port, so there is no
            // gap between finding a port and holding it.
            address.SetAddress(0x7F000001u, 0);
            if (VQ::VqSock::Bind(m_socket, address) == 0 && VQ::VqSock::Listen(m_socket, 1) == 0)
            {
                VQ::VqSock::VqSocketAddress bound;
                // The chosen port is known only after the bind, so it is read back from the
                // socket. If the bind or the listen fails, m_port stays 0, which the test checks
                // before it uses the port.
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
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        const fs::path root = fs::temp_directory_path() / ("pavane_server_" + std::to_string(getpid()));
        fs::create_directories(root / "Project");

        // A label for the failure output and the calls to make on a fresh server. The calls only
        // check their own results; the loop below does the descriptor count, so a new case gets
        // that check without more code.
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
                    // Taken while the held port is still listening, so the two ports differ and
                    // the second listen can succeed on the same server after the first was
                    // refused.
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
                    // The same port is asked for again, and the call must fail while the server
                    // stays alive with its first socket. The count after the case then shows that
                    // neither call left a socket behind.
                    EXPECT_FALSE(server.Listen(free, error));
                    EXPECT_FALSE(error.empty());
                } },
            { "a connect nobody answers, then one that is answered",
                [&](Pavane::PavaneServer& server, const HeldPort& held)
                {
                    std::string error;
                    EXPECT_FALSE(server.Connect(VqFrameworkTest::FreeLoopbackPort(), identity, error));
                    EXPECT_FALSE(error.empty());
                    // The same server is used after a refused connect, so a failure must leave it
                    // able to connect again. The held socket never accepts, but the system
                    // completes the connection from its listen queue.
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
            // Counted once the held socket is open, so that socket is in both counts and only what
            // the case opens can make a difference.
            const long before = VqTest::OpenDescriptors();
            {
                const Pavane::AssetStatusResolver resolver(root / "Project");
                const Pavane::ServedFolders folders({ root / "Project", root / "Cache" });
                Pavane::FileService files(folders);
                Pavane::ProductCatalog catalog(root / "Cache");
                Pavane::AssetDatabaseWriter database(root / "Cache", root / "Project");
                // Declared last and so destroyed first, while the resolver, files, catalog and
                // database it was given still exist. The closing brace ends them all before the
                // second count, which therefore sees only what outlived the server.
                Pavane::PavaneServer server(resolver, files, catalog, database);
                c.calls(server, held);
            }
            EXPECT_EQ(VqTest::OpenDescriptors(), before) << "a socket outlived the server";
        }
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(root, ignored);
    }

    using namespace VqFramework::AssetSystem;
    using VQ::IO::HandleType;

    //! What the servers of one project share: the file service above all.
    struct SharedService
    {
        // The order of the members matters, because they are initialised in the order they are
        // declared: m_files is built from m_folders, and m_database asks m_resolver for the
        // project root. Moving either above what it needs would use an object not yet constructed.
        explicit SharedService(const fs::path& project, const fs::path& cache)
            : m_resolver(project)
            , m_folders({ project, cache })
            , m_files(m_folders)
            , m_catalog(cache)
            , m_database(cache, m_resolver.ProjectRoot())
        {
        }
        Pavane::AssetStatusResolver m_resolver;
        Pavane::ServedFolders m_folders;
        Pavane::FileService m_files;
        Pavane::ProductCatalog m_catalog;
        Pavane::AssetDatabaseWriter m_database;
    };

    //! One peer of a server on the shared service: the peer listens, its server connects to it and serves it on a
    //! thread of its own until the peer leaves. Requests go over the connection as any peer sends them.
    class ServedPeer
    {
    public:
        explicit ServedPeer(SharedService& shared)
            : m_peer([this](VqFrameworkTest::LoopbackPeer&, const VqFrameworkTest::LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                  {
                      // Answers arrive apart from the test thread that waits in Ask, so both sides
                      // take this lock around the map.
                      std::lock_guard<std::mutex> lock(m_answerLock);
                      m_answers[header.m_serial] = payload;
                  })
            , m_server(shared.m_resolver, shared.m_files, shared.m_catalog, shared.m_database, std::chrono::seconds(20))
        {
            std::string error;
            EXPECT_TRUE(m_server.Connect(m_peer.Port(), Pavane::ProjectIdentity(), error)) << error;
            // The async policy forces a thread of its own. With a deferred one Serve would not
            // start until Leave calls get(), and each Ask before that would wait in vain.
            m_served = std::async(std::launch::async, [this]() { return m_server.Serve(); });
            // Requests wait until the peer holds the connection, since Send has nobody to write to
            // before that.
            EXPECT_TRUE(VqFrameworkTest::WaitFor([this]() { return m_peer.HasPeer(); }));
        }
        // Also covers a test that never called Leave. The future from std::async would otherwise
        // block in its destructor until Serve returned, with the peer still connected.
        ~ServedPeer() { Leave(); }

        //! The server's answer, or nothing when none came.
        template<class Response>
        std::optional<Response> Ask(const BaseDazazIredizireMessage& request)
        {
            // Counting starts at 1, which leaves 0 to Tell. The first request goes out as 1 and
            // its answer is looked up under 1 with ResponseFlag set, so answers may arrive in any
            // order.
            const VQ::u32 serial = ++m_serial;
            Send(request, serial);
            const VQ::u32 answerSerial = serial | VqFramework::MessageFrame::ResponseFlag;
            std::vector<VQ::u8> payload;
            const bool answered = VqFrameworkTest::WaitFor(
                [&]()
                {
                    std::lock_guard<std::mutex> lock(m_answerLock);
                    const auto found = m_answers.find(answerSerial);
                    if (found == m_answers.end())
                    {
                        return false;
                    }
                    // Copied while the lock is held, so it can be unpacked afterwards without
                    // holding up later answers.
                    payload = found->second;
                    return true;
                });
            Response response;
            // A payload that does not unpack as the expected type counts as no answer. Without an
            // answer the first condition stops the unpacking of an empty payload.
            if (!answered || !UnpackMessage(payload.data(), payload.size(), response))
            {
                ADD_FAILURE() << "no answer to " << request.RTTI_GetTypeName();
                return std::nullopt;
            }
            return response;
        }

        //! A request sent alone, which nothing answers.
        void Tell(const BaseDazazIredizireMessage& request) { Send(request, 0); }

        // A refusal is recorded as a failure but does not stop the test, so callers that depend on
        // the handle compare it with InvalidHandle themselves.
        HandleType Open(const char* path, VQ::IO::OpenMode mode)
        {
            const std::optional<FileOpenResponse> opened = Ask<FileOpenResponse>(FileOpenRequest(path, static_cast<VQ::u32>(mode)));
            EXPECT_TRUE(opened && opened->m_resultCode == 0) << path;
            return opened ? opened->m_fileHandle : VQ::IO::InvalidHandle;
        }

        //! Where the handle stands, or nothing when it is refused.
        std::optional<VQ::u64> Position(HandleType handle)
        {
            // Nothing comes back in two cases: a refused handle, which is quiet, and a missing
            // answer, for which Ask has already recorded a failure.
            const std::optional<FileTellResponse> told = Ask<FileTellResponse>(FileTellRequest(handle));
            return told && told->m_resultCode == 0 ? std::optional<VQ::u64>(told->m_offset) : std::nullopt;
        }

        //! Leaves, and waits until its server has seen it go.
        void Leave()
        {
            // Closing comes first because it is what makes Serve return; get() before it would
            // wait forever. get() also empties the future, so a second call, such as the
            // destructor's after an explicit Leave, skips the wait.
            m_peer.Close();
            if (m_served.valid())
            {
                EXPECT_EQ(m_served.get(), 0);
            }
        }

    private:
        void Send(const BaseDazazIredizireMessage& request, VQ::u32 serial)
        {
            VQStd::vector<VQ::u8> bytes;
            // Leaves only Send when packing fails. Ask still waits for its answer and then adds
            // its own failure.
            ASSERT_TRUE(PackMessage(request, bytes));
            m_peer.Send(request.GetMessageType(), serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
        }

        // The lock and the map stand before m_peer, whose callback uses them. Members are
        // destroyed in reverse order, so both outlast the peer and any answer it still delivers.
        std::mutex m_answerLock;
        std::map<VQ::u32, std::vector<VQ::u8>> m_answers;
        VQ::u32 m_serial = 0;
        VqFrameworkTest::LoopbackPeer m_peer;
        Pavane::PavaneServer m_server;
        std::future<int> m_served;
    };

    constexpr VQ::u32 s_unknownHandle = static_cast<VQ::u32>(VQ::IO::ResultCode::Error_HandleInvalid);

    //! Every request on a handle, sent by a peer; each gives the code of its answer.
    struct HandleRequest
    {
        const char* m_what;
        std::function<VQ::u32(ServedPeer& peer, HandleType handle)> m_code;
    };

    std::vector<HandleRequest> HandleRequests()
    {
        // Static, so the lambdas can use it after this function returns; codeOf is a local and is
        // copied into each of them instead. The write request sends sizeof(stolen), 7 bytes with
        // the terminating zero.
        static const char stolen[] = "stolen";
        const auto codeOf = [](const auto& answer) { return answer ? answer->m_resultCode : ~0u; };
        return {
            { "read", [=](ServedPeer& p, HandleType h) { return codeOf(p.Ask<FileReadResponse>(FileReadRequest(h, 3, false))); } },
            { "write", [=](ServedPeer& p, HandleType h) { return codeOf(p.Ask<FileWriteResponse>(FileWriteRequest(h, stolen, sizeof(stolen)))); } },
            { "tell", [=](ServedPeer& p, HandleType h) { return codeOf(p.Ask<FileTellResponse>(FileTellRequest(h))); } },
            { "seek", [=](ServedPeer& p, HandleType h) { return codeOf(p.Ask<FileSeekResponse>(FileSeekRequest(h, 0, 1))); } },
            { "flush", [=](ServedPeer& p, HandleType h) { return codeOf(p.Ask<FileFlushResponse>(FileFlushRequest(h))); } },
            { "close",
                [=](ServedPeer& p, HandleType h)
                {
                    // A close gets no answer, so its own result cannot be seen. The tell sent
                    // after it on the same connection gives the code and also shows that the close
                    // has been dealt with.
                    p.Tell(FileCloseRequest(h));
                    return codeOf(p.Ask<FileTellResponse>(FileTellRequest(h))); // answered once the close was served
                } },
        };
    }

    using PavaneTest::PavaneProject;

    // Two peers served by one file service: neither reaches a file the other opened, whatever handle it names. A
    // handle of another peer is answered as one that was never opened.
    TEST_F(PavaneProject, AFileHandleActsForThePeerThatOpenedItAlone)
    {
        // Declared before the peers and so destroyed after them, as their servers use its members
        // until they stop.
        SharedService shared(m_project, m_cache);
        ServedPeer owner(shared);
        ServedPeer other(shared);
        const HandleType read = owner.Open("Assets/Importer/notes.txt", VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary);
        const HandleType written = owner.Open("Assets/Importer/written.txt", VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary);
        ASSERT_NE(read, VQ::IO::InvalidHandle);
        ASSERT_NE(written, VQ::IO::InvalidHandle);
        // Moves the position to 3 of the file's 10 bytes, so that a handle rewound or opened anew,
        // standing at 0, would be noticed.
        ASSERT_TRUE(owner.Ask<FileReadResponse>(FileReadRequest(read, 3, true)));
        for (const HandleRequest& request : HandleRequests())
        {
            for (const HandleType handle : { read, written })
            {
                SCOPED_TRACE(std::string(request.m_what) + (handle == read ? " on a file opened for reading" : " on a file opened for writing"));
                const std::optional<VQ::u64> before = owner.Position(handle);
                EXPECT_EQ(request.m_code(other, handle), s_unknownHandle);
                // For "close" the code above comes from a tell, which the other peer is refused
                // either way. Only this comparison shows that the close did not act on the owner's
                // file.
                EXPECT_EQ(owner.Position(handle), before) << "the owner's file was moved or closed";
            }
        }
        // The comparisons in the loop would also hold if both positions were missing. The fixed
        // values 3 and 0 rule that out and show that both handles still work.
        EXPECT_EQ(owner.Position(read), std::optional<VQ::u64>(3u));
        EXPECT_EQ(owner.Position(written), std::optional<VQ::u64>(0u));
        owner.Leave();
        EXPECT_EQ(Read(m_project / "Assets/Importer/written.txt"), "");
    }

    // The files a peer leaves open are closed when it goes, and its handles then act for nobody; another peer's stay.
    TEST_F(PavaneProject, APeerThatLeavesLeavesNoFileOpen)
    {
        SharedService shared(m_project, m_cache);
        ServedPeer owner(shared);
        ServedPeer other(shared);
        const HandleType read = owner.Open("Assets/Importer/notes.txt", VQ::IO::OpenMode::Read);
        // The handle is not kept, because only the number of open descriptors on this file matters
        // below.
        owner.Open("Assets/Importer/written.txt", VQ::IO::OpenMode::Write);
        const HandleType kept = other.Open("Assets/Importer/good.usda", VQ::IO::OpenMode::Read);
        // Without these two checks, a count of 0 after the peer has left could just mean that the
        // file was never opened.
        ASSERT_EQ(VqTest::OpenDescriptorsOn(m_project / "Assets/Importer/notes.txt"), 1);
        ASSERT_EQ(VqTest::OpenDescriptorsOn(m_project / "Assets/Importer/written.txt"), 1);

        // Returns only after Serve has ended, so the counts below can be taken at once, without
        // polling.
        owner.Leave();
        for (const char* file : { "notes.txt", "written.txt" })
        {
            EXPECT_EQ(VqTest::OpenDescriptorsOn(m_project / "Assets/Importer" / file), 0) << file << " was left open";
        }
        for (const HandleRequest& request : HandleRequests())
        {
            SCOPED_TRACE(std::string(request.m_what) + " on a handle of a peer that left");
            // The other peer has to ask, as the owner's connection is gone. It reaches the same
            // file service, so a handle left behind there could still be found.
            EXPECT_EQ(request.m_code(other, read), s_unknownHandle);
        }
        // Nothing was read through this handle, so it stands at 0. With the descriptor count
        // below, this shows that the cleanup took only the files of the peer that left.
        EXPECT_EQ(other.Position(kept), std::optional<VQ::u64>(0u));
        EXPECT_EQ(VqTest::OpenDescriptorsOn(m_project / "Assets/Importer/good.usda"), 1);
    }
} // namespace
