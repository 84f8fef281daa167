// The asset system against the real stand-in asset processor: started on a
// free port by the test, and started by the asset system itself the way the
// batch tool does it.

#include "PavaneProject.h"

#include <AssetDatabaseWriter.h>
#include <AssetStatusResolver.h>
#include <FileService.h>
#include <PavaneServer.h>
#include <ProductCatalog.h>
#include <ServedFolders.h>

#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Asset/FileAccessMessages.h>
#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>
#include <VqFramework/IO/NetworkFileIO.h>
#include <VqFramework/IO/RemoteFileIO.h>
#include <VqFramework/IO/RemoteStorageDrive.h>
#include <VqFramework/Network/DazazIredizireConnection.h>
#include <VqFramework/Network/MessageFrame.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/RemoteStreamer.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace VqFramework::AssetSystem;
    namespace fs = std::filesystem;

    using PavaneTest::PavaneProject;

    // Sends a row of compile requests over one connection, which also shows that a failed or
    // refused stage leaves the processor ready for the next one. The peer then leaves, and the
    // processor's exit code is checked.
    TEST_F(PavaneProject, CompilesStagesInsideItsProjectOnly)
    {
        // A fatal assertion inside a helper only returns from the helper. The macro around the
        // call ends the test as well, so that nothing below runs without a connection.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());

        struct Case
        {
            std::string m_path;
            AssetStatus m_status;
        };
        // What counts is where a path leads, not how it is spelled: the second case steps out of a
        // folder and back into it and still compiles. The absolute path is refused although it
        // lies inside the project, which sets compile requests apart from file requests, where
        // such a path is opened.
        const Case cases[] = {
            { "Assets/Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/../Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/bad.usda", AssetStatus_Failed }, // does not parse
            { "Assets/Importer/missing.usda", AssetStatus_Failed },
            { "Assets/Importer/notes.txt", AssetStatus_Failed }, // not a stage
            { "../outside.usda", AssetStatus_Failed }, // climbs out of the project
            { "Assets/Importer/link.usda", AssetStatus_Failed }, // links out of the project
            { (m_project / "Assets/Importer/good.usda").string(), AssetStatus_Failed }, // absolute
            { "", AssetStatus_Failed },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            // Set anew for each case to a value that no case expects, so a request that brings no
            // answer fails the check instead of passing with the status of the case before.
            AssetStatus status = AssetStatus_Unknown;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(c.m_path.c_str()));
            EXPECT_EQ(status, c.m_status);
        }

        // The asset processor ends when its peer leaves.
        m_component.Deactivate();
        // 99 is not an exit code the tests expect, so a wait that runs out cannot look like a
        // processor that ended well with 0.
        VQ::u32 exitCode = 99;
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(m_pavane, &exitCode); }));
        EXPECT_EQ(exitCode, 0u);
        // Undoes the Deactivate above, so the fixture's component is active again when the test
        // ends.
        m_component.Activate();
    }

    // Takes the framework's network file IO through reading, writing, folder work and refusals, in
    // that order. The steps build on each other: the handles opened first are used for the
    // position checks, the written file is renamed, listed and removed with its folder, and the
    // refusals at the end are followed by a look at the disk.
    TEST_F(PavaneProject, ServesProjectFilesAndRefusesEverythingOutside)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQ::IO::NetworkFileIO io;

        // Reading keeps a position per handle on the program's side.
        VQ::IO::HandleType notes = VQ::IO::InvalidHandle;
        // Two files are held open at once, so that the checks below can tell a position kept for
        // each handle from one shared by all.
        VQ::IO::HandleType good = VQ::IO::InvalidHandle;
        ASSERT_TRUE(io.Open("Assets/Importer/notes.txt", VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary, notes));
        ASSERT_TRUE(io.Open((m_project / "Assets/Importer/good.usda").c_str(), VQ::IO::OpenMode::Read, good)); // absolute, inside
        EXPECT_NE(notes, VQ::IO::InvalidHandle);
        EXPECT_NE(notes, good);
        char text[16] = {};
        VQ::u64 bytesRead = 0;
        EXPECT_TRUE(io.Read(notes, text, 5, true, &bytesRead));
        EXPECT_EQ(std::string(text, bytesRead), "#usda");
        // Moves the position of the other handle only. With a shared position, the Tell below
        // would give 7 instead of 5.
        EXPECT_TRUE(io.Read(good, text, 2, true));
        VQ::u64 offset = 0;
        EXPECT_TRUE(io.Tell(notes, offset));
        EXPECT_EQ(offset, 5u);
        // The file holds "#usda 1.0" and a line end, ten bytes. Four back from the end is offset
        // 6, just past the space, so "1.0" and the line end are what is left to read.
        EXPECT_TRUE(io.Seek(notes, -4, VQ::IO::SeekType::SeekFromEnd));
        // Sixteen bytes are asked for, and with the fourth argument set a shorter read counts as a
        // failure. The four bytes that were there are delivered and counted all the same, so a
        // caller has to look at the count even when the call fails.
        EXPECT_FALSE(io.Read(notes, text, sizeof(text), true, &bytesRead)); // only four bytes are left
        EXPECT_EQ(std::string(text, bytesRead), "1.0\n");
        EXPECT_TRUE(io.Eof(notes));
        VQ::u64 size = 0;
        EXPECT_TRUE(io.Size(notes, size));
        EXPECT_EQ(size, 10u);
        EXPECT_TRUE(io.Close(notes));
        EXPECT_TRUE(io.Close(good));

        // Writing, in a folder the open creates, then renaming and listing.
        VQ::IO::HandleType written = VQ::IO::InvalidHandle;
        ASSERT_TRUE(io.Open("Assets/New/robot.txt", VQ::IO::OpenMode::Write | VQ::IO::OpenMode::CreatePath, written));
        VQ::u64 bytesWritten = 0;
        EXPECT_TRUE(io.Write(written, "hello ", 6, &bytesWritten));
        EXPECT_EQ(bytesWritten, 6u);
        // Without a pointer for the count, no answer is waited for, so the result says only that
        // the request went out. Whether the bytes arrived shows in the file's content, which is
        // compared after the close.
        EXPECT_TRUE(io.Write(written, "robot", 5)); // sent alone
        EXPECT_TRUE(io.Flush(written));
        // A handle opened for writing cannot read: what it would read is there, so that is no end of the file.
        EXPECT_TRUE(io.Seek(written, 0, VQ::IO::SeekType::SeekFromStart));
        // A short read would be allowed here, since the fourth argument is false, so the failure
        // is that of the handle. The count still holds 4 from the read further up; the 0 expected
        // next shows that a failed read sets it too.
        EXPECT_FALSE(io.Read(written, text, 5, false, &bytesRead));
        EXPECT_EQ(bytesRead, 0u);
        EXPECT_TRUE(io.Seek(written, 0, VQ::IO::SeekType::SeekFromEnd));
        EXPECT_TRUE(io.Close(written));
        EXPECT_TRUE(io.Exists("Assets/New/robot.txt")); // the close was served before this answer
        EXPECT_EQ(Read(m_project / "Assets/New/robot.txt"), "hello robot");
        EXPECT_TRUE(io.Rename("Assets/New/robot.txt", "Assets/New/renamed.txt"));
        EXPECT_TRUE(fs::exists(m_project / "Assets/New/renamed.txt"));
        std::vector<std::string> found;
        EXPECT_TRUE(io.FindFiles("Assets/New", "*.txt", [&found](const char* file) { found.emplace_back(fs::path(file).filename()); return true; }));
        EXPECT_EQ(found, std::vector<std::string>{ "renamed.txt" });
        EXPECT_TRUE(io.IsDirectory("Assets"));
        // Zero is the answer for a file that cannot be seen, as the refused paths below show, so
        // any other value means that the file was found.
        EXPECT_NE(io.ModificationTime("Assets/Importer/good.usda"), 0u);
        // The folder still holds renamed.txt, so this has to remove what is inside as well as the
        // folder.
        EXPECT_TRUE(io.DestroyPath("Assets/New"));
        EXPECT_FALSE(fs::exists(m_project / "Assets/New"));

        // Nothing outside the project or the cache is read, written or even seen; a backslash separates as the file
        // IO takes it.
        const std::string outside = (m_root / "outside.usda").string();
        // The file these paths lead to does exist, so a false answer comes from the refusal and
        // not from a missing file. The mixed spellings count levels: "Assets/../../outside.usda"
        // goes down one and up two, and the last one goes down two and up three, so both end
        // beside the project.
        const char* refused[] = { "../outside.usda", outside.c_str(), "Assets/Importer/link.usda", "Assets/../../outside.usda",
            "..\\outside.usda", "Assets\\..\\..\\outside.usda", "Assets/Importer\\..\\..\\..\\outside.usda" };
        // A backslash is no reason for a refusal by itself: this path stays in the project and is
        // served. It is the place a path leads to that refuses the ones in the list.
        EXPECT_TRUE(io.Exists("Assets\\Importer\\notes.txt"));
        for (const char* path : refused)
        {
            SCOPED_TRACE(path);
            VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
            EXPECT_FALSE(io.Open(path, VQ::IO::OpenMode::Read, handle));
            // An open for writing that got through would empty the file outside, which the
            // comparison after the loop would show.
            EXPECT_FALSE(io.Open(path, VQ::IO::OpenMode::Write, handle));
            EXPECT_EQ(handle, VQ::IO::InvalidHandle);
            EXPECT_FALSE(io.Exists(path));
            EXPECT_FALSE(io.Size(path, size));
            EXPECT_EQ(io.ModificationTime(path), 0u);
            EXPECT_FALSE(io.Remove(path));
            // The source is a file the processor serves, so the target alone can be the reason for
            // the refusal. The rename requests after the loop are built the same way.
            EXPECT_FALSE(io.Copy("Assets/Importer/good.usda", path));
        }
        EXPECT_EQ(Read(m_root / "outside.usda"), "#usda 1.0\n");
        EXPECT_FALSE(io.Rename("Assets/Importer/good.usda", "../moved.usda"));
        EXPECT_FALSE(io.Rename("Assets/Importer/good.usda", "Assets\\..\\..\\moved.usda"));
        EXPECT_FALSE(io.CreatePath("../made"));
        EXPECT_FALSE(io.CreatePath("Assets\\..\\..\\made"));
        EXPECT_FALSE(io.FindFiles("..", "*", [](const char*) { return true; }));
        // This path leads to a served folder itself, for which ServedFolders::Resolve gives an
        // empty path unless its caller sets allowRoot.
        EXPECT_FALSE(io.DestroyPath("Assets/..")); // the project itself
        EXPECT_FALSE(fs::exists(m_root / "moved.usda"));
        EXPECT_FALSE(fs::exists(m_root / "made"));
        // The refused renames named this file as their source, so it also shows that a refused
        // rename leaves the source in its place.
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/good.usda"));
    }

    // Both links point to places inside the project, so following them would not be refused. That
    // is the case ServedFolders::ResolveLink is there for: Resolve would give the target's path,
    // and a removal would then take good.usda or the whole Importer folder instead of the link.
    TEST_F(PavaneProject, AFileRequestOnALinkInTheProjectRemovesOrRenamesTheLinkItself)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        fs::create_symlink(m_project / "Assets/Importer/good.usda", m_project / "Assets/Importer/alias.usda");
        fs::create_directory_symlink(m_project / "Assets/Importer", m_project / "Assets/Folder");
        VQ::IO::NetworkFileIO io;
        EXPECT_TRUE(io.Rename("Assets/Importer/alias.usda", "Assets/renamed.usda"));
        // symlink_status looks at the name itself. A plain status call would follow the link and
        // report a regular file, the same as if good.usda had been moved here.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_project / "Assets/renamed.usda")));
        EXPECT_TRUE(io.Remove("Assets/renamed.usda"));
        // DestroyPath removes a folder with its contents. Carried out on the link's target, it
        // would empty Assets/Importer, which is why bad.usda, a file no request here names, is
        // checked at the end.
        EXPECT_TRUE(io.DestroyPath("Assets/Folder"));
        // Asked through symlink_status, because exists on the path alone follows links: a link
        // left behind with its target gone would be reported as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_project / "Assets/renamed.usda")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_project / "Assets/Folder")));
        // What the links named is still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_project / "Assets/Importer/good.usda")));
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/bad.usda"));
    }

    // Opening a named pipe waits for its other end: a peer asking for one must not stall the processor.
    TEST_F(PavaneProject, RefusesToOpenWhatIsNoRegularFile)
    {
        // The pipe lies inside the project and carries a stage's extension, so neither its place
        // nor its name gives a reason to refuse it. Only its file type does.
        const fs::path pipe = m_project / "Assets/Importer/pipe.usda";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQ::IO::NetworkFileIO io;
        const char* pipePath = "Assets/Importer/pipe.usda";
        // Makes the call for a mode without running it: the outer lambda fixes the mode, and the
        // inner one runs later on another thread. The inner one holds io by reference, so each
        // call has to be over before the test leaves this scope.
        const auto open = [&io, pipePath](VQ::IO::OpenMode mode)
        {
            return [&io, pipePath, mode]()
            {
                VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
                // A true result and a handle that was set both count as opened, so an open that
                // fails but leaves a handle behind does not pass as a refusal.
                const bool opened = static_cast<bool>(io.Open(pipePath, mode, handle)) || handle != VQ::IO::InvalidHandle;
                if (handle != VQ::IO::InvalidHandle)
                {
                    io.Close(handle); // a pipe kept open would hold up the cases after this one
                }
                return opened;
            };
        };
        struct Case
        {
            const char* m_name;
            std::function<bool()> m_call;
            int m_otherEnd; //!< the end of the pipe that lets a stuck call go
        };
        // The released end is the opposite of what the call does with the pipe. Opening for
        // reading and copying from it wait for a writer and are let go with O_WRONLY; opening for
        // writing or appending and copying onto it wait for a reader and are let go with O_RDONLY.
        const Case cases[] = {
            { "open for reading", open(VQ::IO::OpenMode::Read), O_WRONLY },
            { "open for writing", open(VQ::IO::OpenMode::Write), O_RDONLY },
            { "open for appending", open(VQ::IO::OpenMode::Append), O_RDONLY },
            { "copy from it", [&io, pipePath]() { return static_cast<bool>(io.Copy(pipePath, "Assets/Importer/copy.txt")); }, O_WRONLY },
            { "copy onto it", [&io, pipePath]() { return static_cast<bool>(io.Copy("Assets/Importer/good.usda", pipePath)); }, O_RDONLY },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The call gets a thread of its own so that this one can stop waiting after five
            // seconds. The future of std::async waits for its call when it is destroyed, so a call
            // that is still stuck would hang the test at the end of the loop body unless it is
            // released first.
            std::future<bool> done = std::async(std::launch::async, c.m_call);
            const bool answered = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            EXPECT_TRUE(answered) << "the processor is stuck";
            if (!answered)
            {
                // Opening the other end lets the stuck call go, so that the processor and the test can end: a writer
                // goes at once (the reader then sees the end), a reader stays until the writing is done.
                const int other = ::open(pipe.c_str(), c.m_otherEnd | O_NONBLOCK);
                // O_NONBLOCK keeps this open from waiting in its turn. Opened for writing, it
                // fails with a negative result when no reader holds the pipe, so the descriptor is
                // tested before it is closed.
                if (other >= 0 && c.m_otherEnd == O_WRONLY)
                {
                    ::close(other);
                }
                // Has to come between the two closes: a read end that was closed before the stuck
                // call had done its writing would take the reader away from it again.
                done.wait();
                if (other >= 0 && c.m_otherEnd != O_WRONLY)
                {
                    ::close(other);
                }
            }
            // Reached by answered and released calls alike. A call that had to be released fails
            // the test through the check above, and this one adds that it should not have
            // succeeded either.
            EXPECT_FALSE(done.get());
        }
        // A file it may create is still made.
        VQ::IO::HandleType created = VQ::IO::InvalidHandle;
        // fresh.txt does not exist yet, so a check for regular files has to let a missing name
        // pass when the open may create it.
        EXPECT_TRUE(io.Open("Assets/Importer/fresh.txt", VQ::IO::OpenMode::Write, created));
        EXPECT_TRUE(io.Close(created));
    }

    // Takes the place of the framework's catalog as the receiver of asset notifications and keeps
    // the product paths they carry. The calls arrive while a test's own thread waits for an
    // answer, so the lists are guarded by the mutex. A test registers it before connecting, to
    // miss nothing, and unregisters it before it goes out of scope, since the interface is given
    // its plain address.
    struct RecordingCatalog : NetworkAssetUpdateInterface
    {
        void AssetChanged(const VQStd::vector<AssetNotificationMessage>& messages, bool) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const AssetNotificationMessage& message : messages)
            {
                // The paths of all calls go into one list, which keeps their order but not which
                // call brought them. That is enough where a test asks what was announced and how
                // often.
                m_changed.emplace_back(message.m_data.c_str());
            }
        }
        void AssetRemoved(const VQStd::vector<AssetNotificationMessage>& messages) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The list is added before the messages are looked at, so a call without messages
            // leaves an empty list behind and the outer size is the number of calls.
            std::vector<std::string>& removed = m_removed.emplace_back();
            for (const AssetNotificationMessage& message : messages)
            {
                removed.emplace_back(message.m_data.c_str());
            }
        }
        // Gives a copy made under the lock, so a test can compare it while further notifications
        // arrive.
        std::vector<std::vector<std::string>> Removed()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_removed;
        }
        // Guards both lists. The tests read m_changed directly and therefore take this lock
        // themselves, while m_removed is read through Removed, which takes it; calling Removed
        // with the lock held would lock the mutex twice.
        std::mutex m_mutex;
        std::vector<std::string> m_changed;
        //! One list per call: a bulk notification arrives as one list.
        std::vector<std::vector<std::string>> m_removed;
    };

    // Follows one good and one bad stage from the compile to the files in the cache: the
    // announcement first, then the saved catalog, then the copy of the stage that the catalog's
    // record leads to.
    TEST_F(PavaneProject, ListsCompiledStagesInTheCatalogOfTheCacheRoot)
    {
        RecordingCatalog announced;
        // Registered before the connection is made, so that an announcement cannot arrive before
        // there is someone to record it.
        ASSERT_TRUE(VQ::Interface<NetworkAssetUpdateInterface>::Register(&announced).IsSuccess());
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        const fs::path catalogFile = m_cache / "pc" / "assetcatalog.xml"; // the asset platform of the settings
        EXPECT_TRUE(fs::exists(catalogFile)); // written on connection, before anything is compiled

        AssetStatus status = AssetStatus_Unknown;
        for (const char* path : { "Assets/Importer/good.usda", "Assets/Importer/bad.usda" })
        {
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(path));
        }
        bool saved = false;
        AssetSystemRequestBus::BroadcastResult(saved, &AssetSystemRequests::SaveCatalog);
        EXPECT_TRUE(saved);
        {
            // The announcement came before the compile's answer.
            std::lock_guard<std::mutex> lock(announced.m_mutex);
            // One entry for two compiles: the stage that does not parse is not announced. The path
            // is the product's, in lower case, not the source path that was sent.
            EXPECT_EQ(announced.m_changed, std::vector<std::string>{ "assets/importer/good.usda" });
        }
        VQ::Interface<NetworkAssetUpdateInterface>::Unregister(&announced);

        // The catalog file is one registry, as the framework's catalog reads it.
        VqFramework::AssetRegistry::ReflectSerialize(&m_context.Get());
        const std::string bytes = Read(catalogFile);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], '\0'); // the binary form, whatever the name says
        // The stream reads from the buffer of bytes, which therefore has to stay unchanged until
        // the registry is loaded.
        VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
        VqFramework::AssetRegistry registry;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &m_context.Get(), VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), &registry));
        // bad.usda has left no record, so the good stage is the one entry.
        ASSERT_EQ(registry.m_assetIdToInfo.size(), 1u);
        // Asked for in the spelling of the source while the record holds lower case, so the
        // registry's path lookup has to ignore case. The check of the id below keeps the call to
        // at from being made with an id that is not there.
        const VQ::Data::AssetId id = registry.GetAssetIdByPath("Assets/Importer/good.usda");
        ASSERT_TRUE(id.IsValid());
        const VQ::Data::AssetInfo& info = registry.m_assetIdToInfo.at(id);
        EXPECT_EQ(std::string(info.m_relativePath.c_str()), "assets/importer/good.usda");
        // The product lies in the cache root under the path the catalog gives.
        EXPECT_EQ(Read(m_cache / "pc" / info.m_relativePath.c_str()), Read(m_project / "Assets/Importer/good.usda"));
        // The product is a plain copy of the stage, so the size in its record equals the size of
        // the source.
        EXPECT_EQ(info.m_sizeBytes, fs::file_size(m_project / "Assets/Importer/good.usda"));
    }

    // The engine finds products through the saved catalog: a compile whose catalog cannot be saved has not given the
    // caller a product it can load, and the next compile that saves it lists what came before.
    TEST_F(PavaneProject, ACompileWhoseCatalogCannotBeSavedHasFailed)
    {
        // Blocks the place of the catalog file, compiles, clears the place and compiles again. The
        // same stage is used both times, so the different results come from the catalog alone.
        RecordingCatalog announced;
        ASSERT_TRUE(VQ::Interface<NetworkAssetUpdateInterface>::Register(&announced).IsSuccess());
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        const fs::path catalogFile = m_cache / "pc" / "assetcatalog.xml";
        // Also shows that the file was there: remove gives false for a missing one, and the test
        // would end here.
        ASSERT_TRUE(fs::remove(catalogFile));
        fs::create_directories(catalogFile / "blocked"); // nothing can take the place of a folder that holds something

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
        {
            std::lock_guard<std::mutex> lock(announced.m_mutex);
            // No announcement goes out with the failed compile, since it would name a product that
            // the saved catalog does not list.
            EXPECT_TRUE(announced.m_changed.empty());
        }

        fs::remove_all(catalogFile);
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        EXPECT_TRUE(fs::is_regular_file(catalogFile));
        {
            std::lock_guard<std::mutex> lock(announced.m_mutex);
            // Exactly one entry after two attempts: the second compile announces its product, and
            // nothing from the failed one is sent late.
            EXPECT_EQ(announced.m_changed, std::vector<std::string>{ "assets/importer/good.usda" });
        }
        VQ::Interface<NetworkAssetUpdateInterface>::Unregister(&announced);
    }

    // Lays links at two kinds of places in the cache. A link at the name of a file that is to be
    // written is replaced by a regular file, and its target keeps its content. A link in place of
    // a folder on the way there is refused, and the compile fails, because writing below it would
    // land outside the cache.
    TEST_F(PavaneProject, AProductIsNeverWrittenThroughALinkInTheCache)
    {
        const fs::path outside = m_root / "outside";
        fs::create_directories(outside);
        { std::ofstream(outside / "kept.usda") << "kept"; }
        fs::create_directories(m_cache / "pc/assets/importer");
        // Made before the first compile, so the processor meets the link the very first time it
        // writes this product.
        fs::create_symlink(outside / "kept.usda", m_cache / "pc/assets/importer/good.usda");
        // So is a link at the catalog's name, which is written from the negotiation on.
        { std::ofstream(outside / "kept.xml") << "kept"; }
        fs::create_symlink(outside / "kept.xml", m_cache / "pc/assetcatalog.xml");
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(Read(outside / "kept.usda"), "kept") << "a link at the product's name is replaced";
        EXPECT_FALSE(fs::is_symlink(m_cache / "pc/assets/importer/good.usda"));
        EXPECT_EQ(Read(m_cache / "pc/assets/importer/good.usda"), Read(m_project / "Assets/Importer/good.usda"));
        EXPECT_EQ(Read(outside / "kept.xml"), "kept") << "a link at the catalog's name is replaced";
        EXPECT_FALSE(fs::is_symlink(m_cache / "pc/assetcatalog.xml"));
        EXPECT_TRUE(fs::is_regular_file(m_cache / "pc/assetcatalog.xml"));

        // The first compile has left a real folder here. It has to go before a link can take its
        // name.
        fs::remove_all(m_cache / "pc/assets/importer");
        fs::create_directory_symlink(outside, m_cache / "pc/assets/importer");
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        // The folder outside holds only the two kept files, so a good.usda in it could have come
        // only from a product written through the link.
        EXPECT_FALSE(fs::exists(outside / "good.usda")) << "a linked folder of the cache is refused";
        EXPECT_EQ(status, AssetStatus_Failed) << "a stage that opens but leaves no product has not compiled";
    }

    // "linked" is a plain folder name, so it is not the name that stands in the way, as in the
    // next test, but what lies in the cache under it.
    TEST_F(PavaneProject, AnAssetPlatformWhoseFolderIsALinkGetsNoCatalog)
    {
        // The folder of the platform's cache root links out of the cache: nothing is written through it.
        const fs::path outside = m_root / "outside";
        fs::create_directories(outside);
        fs::create_directories(m_cache);
        fs::create_directory_symlink(outside, m_cache / "linked");
        // The negotiation succeeds even with such a platform. The refusal shows later, when a
        // compile has no cache root to put its product in.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane("linked"));
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
        // Covers the catalog as well as the product: neither the connection nor the compile has
        // left a file behind the link.
        EXPECT_TRUE(fs::is_empty(outside));
    }

    TEST_F(PavaneProject, AnAssetPlatformThatIsNoFolderNameGetsNoCatalog)
    {
        // The platform names a folder of the cache, so one that climbs out is refused.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane("../Escaped"));
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Failed); // it opens, but no product can be made without a cache root
        // Starts as true, so that only an answer can turn it into the false expected below.
        bool saved = true;
        AssetSystemRequestBus::BroadcastResult(saved, &AssetSystemRequests::SaveCatalog);
        EXPECT_FALSE(saved);
        // Where the platform's folder would have been made if its name had simply been joined to
        // the cache folder.
        EXPECT_FALSE(fs::exists(m_root / "Escaped"));
        // The cache holds the asset database of every platform, and nothing of this one.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_cache))
        {
            // rfind with position 0 tests how the name begins, so files that SQLite puts beside
            // the database, such as "assetdb.sqlite-journal", are allowed too.
            EXPECT_EQ(entry.path().filename().string().rfind("assetdb.sqlite", 0), 0u) << entry.path();
        }
    }

    // Writes raw frames to a socket, since the framework's own connection would first negotiate
    // properly. Every case ends the processor it talks to, so each one starts its own on a fresh
    // port. The outcome is read from the exit code and from a file that the stream also asks to
    // remove.
    TEST_F(PavaneProject, HostileStreamEndsTheProcessor)
    {
        // A header announcing more than any message needs, and a negotiation, a jobs request and a
        // database location request that do not parse.
        const VQ::u32 hugeSize = 0x7FFFFFF0u;
        const std::string garbage = "not an object stream";
        struct Case
        {
            VQ::u32 m_type;
            VQ::u32 m_size;
            std::string m_payload;
        };
        // The first case announces a huge payload and sends none of it, so the size in the header
        // has to be enough for the refusal: a processor that waited for the bytes would not end.
        // In the others the size is true and the payload is what cannot be read.
        const Case cases[] = {
            { 0x63146187u, hugeSize, "" },
            { 0x141EBC28u, static_cast<VQ::u32>(garbage.size()), garbage },
            { 0xBD18DE74u, static_cast<VQ::u32>(garbage.size()), garbage },
            { 0xB3AA4931u, static_cast<VQ::u32>(garbage.size()), garbage },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_type);
            // Written again for each case, so that the check at the end speaks of this case's
            // removal request and not of an earlier one.
            Write(m_project / "Assets/Importer/notes.txt", "#usda 1.0\n");
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            int pavane = -1;
            const std::string projectArgument = "--project-path=" + m_project.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, projectArgument.c_str(), portArgument.c_str() }, true, &pavane));

            VQ::VqSock::Startup();
            int sock = -1;
            VQ::VqSock::VqSocketAddress address;
            address.SetAddress(0x7F000001u, port);
            // A fresh socket per attempt until the program listens.
            ASSERT_TRUE(VqFrameworkTest::WaitFor(
                [&]()
                {
                    sock = VQ::VqSock::Socket();
                    if (VQ::VqSock::Connect(sock, address) == 0)
                    {
                        return true;
                    }
                    // Each failed attempt closes its own socket, which leaves just the connected
                    // one for the close at the end of the case.
                    VQ::VqSock::CloseSocket(sock);
                    return false;
                }));
            // The hostile frame and a removal behind it go out as one write, so they arrive together: once the
            // stream is found hostile, nothing that follows in it may still be carried out.
            VQStd::vector<VQ::u8> bytes(VqFramework::MessageFrame::HeaderSize);
            // The header fills the first HeaderSize bytes, for which the vector was sized when it
            // was made. The payload and the second frame are appended behind them.
            VqFramework::MessageFrame::WriteHeader({ c.m_type, c.m_size, VqFramework::MessageFrame::NegotiationSerial }, bytes.data());
            bytes.insert(bytes.end(), c.m_payload.begin(), c.m_payload.end());
            VQStd::vector<VQ::u8> removal;
            // The removal is well formed and names a file inside the project, so it would succeed
            // if it were served. Only then does the file's survival prove that the processor
            // stopped at the frame before it.
            ASSERT_TRUE(PackMessage(FileRemoveRequest("Assets/Importer/notes.txt"), removal));
            const VQStd::vector<VQ::u8> removalFrame =
                VqFramework::MessageFrame::Build(FileRemoveRequest::MessageType, 0, removal.data(), static_cast<VQ::u32>(removal.size()));
            bytes.insert(bytes.end(), removalFrame.begin(), removalFrame.end());
            VQ::VqSock::Send(sock, reinterpret_cast<const char*>(bytes.data()), static_cast<VQ::s32>(bytes.size()), 0);
            VQ::u32 exitCode = 0;
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
            // A stream that cannot be read ends the processor with 1, while a peer that leaves
            // ends it with 0.
            EXPECT_EQ(exitCode, 1u);
            EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/notes.txt"));
            // The socket stays open until the processor is gone. Closed any earlier, it could be
            // the peer's leaving that ended the processor instead of the hostile frame.
            VQ::VqSock::CloseSocket(sock);
            VQ::VqSock::Cleanup();
        }
    }

    // Runs the server inside the test instead of starting the program, so that Listen can be
    // called twice on the same object. The parts it works with are declared before it and are
    // therefore destroyed after it.
    TEST_F(PavaneProject, ASecondListenIsRefusedAndTheFirstIsServed)
    {
        const Pavane::AssetStatusResolver resolver(m_project);
        // The project comes first, because ServedFolders takes relative paths against its first
        // folder.
        const Pavane::ServedFolders folders({ m_project, m_cache });
        Pavane::FileService files(folders);
        Pavane::ProductCatalog catalog(m_cache);
        Pavane::AssetDatabaseWriter database(m_cache, resolver.ProjectRoot());
        Pavane::PavaneServer server(resolver, files, catalog, database, std::chrono::seconds(10));
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        std::string error;
        ASSERT_TRUE(server.Listen(port, error)) << error;
        // The same object and the same port as a moment ago. The refusal must not disturb the
        // first listen, which is the one that serves the peer below.
        EXPECT_FALSE(server.Listen(port, error));
        EXPECT_FALSE(error.empty());
        // One whose listen failed (the port is taken) can listen elsewhere.
        Pavane::PavaneServer other(resolver, files, catalog, database, std::chrono::seconds(1));
        EXPECT_FALSE(other.Listen(port, error));
        EXPECT_TRUE(other.Listen(VqFrameworkTest::FreeLoopbackPort(), error)) << error;

        // Serve returns only once the peer has come and left, so it runs on another thread while
        // this one plays the peer.
        std::future<int> served = std::async(std::launch::async, [&server]() { return server.Serve(); });
        ConnectionSettings settings = Settings();
        settings.processorPort = port;
        // Without this, a failed connect could be answered by launching a processor, and the test
        // would no longer speak of the server made here.
        settings.launchOnFailedConnect = false;
        settings.connectTimeout = 10.0f;
        EXPECT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        m_component.StartDisconnectingDazazIredizire();
        EXPECT_TRUE(m_component.WaitUntilDazazIredizireDisconnected(10.0f));
        // Waits for Serve to return, which the disconnect above brings about.
        EXPECT_EQ(served.get(), 0); // the peer came and left
    }

    TEST_F(PavaneProject, AnAnswerTooLargeForThePeerIsRefusedAndTheConnectionStays)
    {
        // Names as long as a folder takes, deep enough that the listing of the tree outgrows any frame the peer accepts.
        const std::string name(200, 'n');
        fs::path deep = m_project / "Deep";
        // A file's path below the project comes to about 3,650 characters: 17 folder names of just
        // over 200 and the file's own name. For 5,000 files that is some 18 MB. Each single name
        // stays below the 255 bytes that common file systems allow, so the tree can be made at
        // all.
        for (int level = 0; level < 17; ++level)
        {
            deep /= name + std::to_string(level);
        }
        fs::create_directories(deep);
        for (int file = 0; file < 5000; ++file)
        {
            // The unnamed stream creates an empty file and closes it at the end of the statement,
            // so the files are not all held open together.
            std::ofstream(deep / (std::to_string(file) + name));
        }
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());

        FileTreeResponse tree;
        EXPECT_FALSE(SendRequest(FileTreeRequest(), tree)); // an empty answer: refused
        // The refusal concerns one answer, not the stream. That differs from a frame the processor
        // cannot read, after which it ends.
        EXPECT_TRUE(m_component.ConnectedWithDazazIredizire());
        Compile("Assets/Importer/good.usda"); // and served as before
    }

    // Asks for conversions in both directions: from a full path to the product path and the
    // relative source path, then from a product path back to the source. Refused paths are mixed
    // in, and for them the answer has to be marked unresolved and carry an empty path.
    TEST_F(PavaneProject, AnswersPathConversionsFromItsProjectAndCache)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        // The processor answers with its folders resolved, so the expected strings are built from
        // the resolved folders too. Otherwise they would differ wherever the temporary folder lies
        // behind a link.
        const fs::path project = fs::canonical(m_project);
        const std::string source = (project / "Assets/Importer/good.usda").string();
        const std::string product = (fs::canonical(m_cache) / "pc/assets/importer/good.usda").string();
        const std::string outside = (m_root / "outside.usda").string();

        struct ProductCase
        {
            std::string m_path;
            bool m_resolved;
            std::string m_relative;
        };
        // The first two are different files, the stage and its copy in the cache, and give the
        // same product path: one is taken relative to the project, the other relative to the
        // platform's cache root. "Later.usda" also shows the change to lower case.
        const ProductCase products[] = {
            { source, true, "assets/importer/good.usda" },
            { product, true, "assets/importer/good.usda" }, // a product path is already one
            { (project / "Assets/Importer/Later.usda").string(), true, "assets/importer/later.usda" }, // need not exist yet
            { outside, false, "" },
            { (project / "Assets/Importer/link.usda").string(), false, "" }, // links out of the project
        };
        for (const ProductCase& c : products)
        {
            SCOPED_TRACE(c.m_path);
            const auto answer = Ask<GetRelativeProductPathFromFullSourceOrProductPathResponse>(
                GetRelativeProductPathFromFullSourceOrProductPathRequest(VQStd::string(c.m_path.c_str())));
            EXPECT_EQ(answer.m_resolved, c.m_resolved);
            EXPECT_EQ(std::string(answer.m_relativeProductPath.c_str()), c.m_relative);
        }

        auto relativeSource = Ask<GenerateRelativeSourcePathResponse>(GenerateRelativeSourcePathRequest(VQStd::string(source.c_str())));
        EXPECT_TRUE(relativeSource.m_resolved);
        // The source path keeps its case, unlike the product path above. Together with the root
        // folder checked next, it gives back the full path that was asked about.
        EXPECT_EQ(std::string(relativeSource.m_relativeSourcePath.c_str()), "Assets/Importer/good.usda");
        EXPECT_EQ(std::string(relativeSource.m_rootFolder.c_str()), project.string());
        relativeSource = Ask<GenerateRelativeSourcePathResponse>(GenerateRelativeSourcePathRequest(VQStd::string(outside.c_str())));
        EXPECT_FALSE(relativeSource.m_resolved);
        EXPECT_TRUE(relativeSource.m_rootFolder.empty());

        // Products are named in lower case; the source keeps its own case.
        Write(m_project / "Assets/Importer/Mixed.usda", "#usda 1.0\n");
        // On a file system that tells case apart, joining "assets/importer/mixed.usda" to the
        // project finds nothing, so the spelling on disk has to be looked up. Mixed.usda has not
        // been compiled either, so the catalog cannot supply the answer.
        const std::pair<const char*, std::string> sources[] = {
            { "assets/importer/good.usda", source },
            { "assets/importer/mixed.usda", (project / "Assets/Importer/Mixed.usda").string() },
            { "assets/importer/missing.usda", "" },
            { "assets/importer/link.usda", "" },
            { "../outside.usda", "" },
            { "", "" },
        };
        for (const auto& [productPath, expected] : sources)
        {
            SCOPED_TRACE(productPath);
            const auto answer = Ask<GetFullSourcePathFromRelativeProductPathResponse>(GetFullSourcePathFromRelativeProductPathRequest(productPath));
            // An empty expected path stands for an unresolved request, so one column of the table
            // serves both checks.
            EXPECT_EQ(answer.m_resolved, !expected.empty());
            EXPECT_EQ(std::string(answer.m_fullSourcePath.c_str()), expected);
        }
    }

    // Asks for the record of a product and of its source, each by path and by id, and then for
    // what cannot be found. The types of sources come from a registration that the test makes and
    // withdraws, so the order of those requests matters.
    TEST_F(PavaneProject, AnswersSourceAndProductRecords)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        const VQ::Data::AssetId id = ProductId("assets/importer/good.usda");
        const VQ::u64 size = fs::file_size(m_project / "Assets/Importer/good.usda");

        // Products: by id and by path, in any case, for the negotiated platform only.
        for (AssetInfoRequest request : { AssetInfoRequest(id), AssetInfoRequest("Assets/Importer/Good.usda") })
        {
            request.m_platformName = "pc";
            const auto answer = Ask<AssetInfoResponse>(request);
            EXPECT_TRUE(answer.m_found);
            EXPECT_EQ(answer.m_assetInfo.m_assetId, id);
            EXPECT_EQ(std::string(answer.m_assetInfo.m_relativePath.c_str()), "assets/importer/good.usda");
            EXPECT_EQ(answer.m_assetInfo.m_sizeBytes, size);
            // The root folder of a product is the cache root of its platform, so joined with the
            // relative path it gives the product's file.
            EXPECT_EQ(std::string(answer.m_rootFolder.c_str()), (fs::canonical(m_cache) / "pc").string());
        }
        AssetInfoRequest otherPlatform(id);
        otherPlatform.m_platformName = "ios";
        // Each of these fails for a reason of its own: the first id is listed, but for another
        // platform than the one negotiated; bad.usda exists as a source but was not compiled; and
        // the last id belongs to no product.
        for (const AssetInfoRequest& request : { otherPlatform, AssetInfoRequest("assets/importer/bad.usda"), AssetInfoRequest(ProductId("nothing")) })
        {
            const auto answer = Ask<AssetInfoResponse>(request);
            EXPECT_FALSE(answer.m_found);
            // An answer that finds nothing has no valid id in it, so a caller cannot go on with
            // the id of something else.
            EXPECT_FALSE(answer.m_assetInfo.m_assetId.IsValid());
        }

        // Sources: by path and by the uuid their products carry; a registered type names them.
        const VQ::Data::AssetType stageType = VQ::Uuid::CreateString("{7A2B5C14-3D6E-4F80-9A1B-2C3D4E5F6071}");
        ASSERT_TRUE(SendRequest(RegisterSourceAssetRequest(stageType, "*.usda")));
        // The second request gives a product's id and no type. It can be answered because the guid
        // of a product's id is its source's uuid, as ProductCatalog::SourceUuidOf has it.
        for (const SourceAssetInfoRequest& request : { SourceAssetInfoRequest("Assets/Importer/good.usda"), SourceAssetInfoRequest(id, VQ::Data::AssetType()) })
        {
            const auto answer = Ask<SourceAssetInfoResponse>(request);
            EXPECT_TRUE(answer.m_found);
            EXPECT_EQ(std::string(answer.m_watchFolder.c_str()), fs::canonical(m_project).string());
            EXPECT_EQ(std::string(answer.m_assetInfo.m_relativePath.c_str()), "Assets/Importer/good.usda");
            // Only the guid is compared, since it is the part that a source and its products
            // share.
            EXPECT_EQ(answer.m_assetInfo.m_assetId.m_guid, id.m_guid);
            EXPECT_EQ(answer.m_assetInfo.m_sizeBytes, size);
            EXPECT_EQ(answer.m_assetInfo.m_assetType, stageType);
        }
        ASSERT_TRUE(SendRequest(UnregisterSourceAssetRequest(stageType)));
        EXPECT_TRUE(Ask<SourceAssetInfoResponse>(SourceAssetInfoRequest("Assets/Importer/notes.txt")).m_assetInfo.m_assetType.IsNull());
        // The same source had the type a moment ago, so the type is looked up for each request and
        // goes away with its registration.
        EXPECT_TRUE(Ask<SourceAssetInfoResponse>(SourceAssetInfoRequest("Assets/Importer/good.usda")).m_assetInfo.m_assetType.IsNull());
        // The last of these exists and lies in the project, but it is a folder, which is not a
        // source.
        for (const char* path : { "Assets/Importer/missing.usda", "../outside.usda", "Assets/Importer/link.usda", "Assets/Importer" })
        {
            SCOPED_TRACE(path);
            EXPECT_FALSE(Ask<SourceAssetInfoResponse>(SourceAssetInfoRequest(path)).m_found);
        }
        EXPECT_FALSE(Ask<SourceAssetInfoResponse>(SourceAssetInfoRequest(ProductId("nothing"), VQ::Data::AssetType())).m_found);

        // Requests sent alone are taken without an answer; the connection goes on.
        EXPECT_TRUE(SendRequest(ShowDazazIredizireRequest()));
        EXPECT_TRUE(SendRequest(RequestEscalateAsset("Assets/Importer/good.usda")));
        // The two requests before this one bring nothing back, so their results say only that they
        // were sent. That this one is answered shows the connection is still being served after
        // them.
        EXPECT_TRUE(Ask<ResponseDazazIredizireStatus>(RequestDazazIredizireStatus()).m_isDazazIredizireReady);
    }

    // Writes a catalog by hand, lets the processor read it and compares the dependency walks. No
    // stage is compiled here, so what the answers say comes from that file.
    TEST_F(PavaneProject, WalksTheDependenciesOfTheCatalogItWasLeft)
    {
        // A catalog from an earlier run: a preloads b, b depends on c without loading it, and a names d, which is not listed.
        const VQ::Data::AssetId a = ProductId("a.usda"), b = ProductId("b.usda"), c = ProductId("c.usda"), d = ProductId("d.usda");
        VqFramework::AssetRegistry earlier;
        // d is missing from this list on purpose, though a names it below. It is the one
        // dependency that cannot be resolved.
        for (const auto& [id, path] : { std::pair(a, "a.usda"), std::pair(b, "b.usda"), std::pair(c, "c.usda") })
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_relativePath = path;
            earlier.RegisterAsset(id, info);
        }
        using VQ::Data::AssetLoadBehavior;
        using VQ::Data::ProductDependencyInfo::CreateFlags;
        // The flags carry how a dependency is loaded, which the third kind of query below sorts
        // by. The other two kinds report a dependency whatever its flags are.
        earlier.SetAssetDependencies(a, { { b, CreateFlags(AssetLoadBehavior::PreLoad) }, { d, CreateFlags(AssetLoadBehavior::QueueLoad) } });
        earlier.SetAssetDependencies(b, { { c, CreateFlags(AssetLoadBehavior::NoLoad) } });
        VqFramework::AssetRegistry::ReflectSerialize(&m_context.Get());
        fs::create_directories(m_cache / "pc");
        // Saved before the connection is made: the processor reads the catalog it finds when the
        // platform is chosen, and a file written later would not be seen.
        ASSERT_TRUE(VqFramework::AssetCatalog::SaveCatalog((m_cache / "pc/assetcatalog.xml").c_str(), &earlier));
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());

        using Type = AssetDependencyInfoRequest::DependencyType;
        // Takes the ids out in the order they came and drops the flags. The vectors are then
        // compared element by element, so the order of the walk is checked as well.
        const auto ids = [](const VQStd::vector<VQ::Data::ProductDependency>& dependencies)
        {
            std::vector<VQ::Data::AssetId> result;
            for (const VQ::Data::ProductDependency& dependency : dependencies)
            {
                result.push_back(dependency.m_assetId);
            }
            return result;
        };
        auto answer = Ask<AssetDependencyInfoResponse>(AssetDependencyInfoRequest(a, Type::DirectDependencies));
        EXPECT_TRUE(answer.m_found);
        // d is reported although it is not listed: a direct query gives what a's entry names.
        EXPECT_EQ(ids(answer.m_dependencies), (std::vector<VQ::Data::AssetId>{ b, d }));
        answer = Ask<AssetDependencyInfoResponse>(AssetDependencyInfoRequest(a, Type::AllDependencies));
        EXPECT_TRUE(answer.m_found);
        // The walk goes level by level: first b and d, which a names itself, then c, which b
        // names. Going down each branch first would give b, c, d.
        EXPECT_EQ(ids(answer.m_dependencies), (std::vector<VQ::Data::AssetId>{ b, d, c }));
        answer = Ask<AssetDependencyInfoResponse>(AssetDependencyInfoRequest(a, Type::LoadBehaviorDependencies));
        EXPECT_TRUE(answer.m_found);
        EXPECT_EQ(ids(answer.m_dependencies), (std::vector<VQ::Data::AssetId>{ b, d }));
        // c is reached only through a dependency that is not to be loaded, so this query puts it
        // into a set of its own instead of among the dependencies.
        EXPECT_EQ(answer.m_noloadSet, (VQStd::unordered_set<VQ::Data::AssetId>{ c }));
        // Ends the test when a has no entry, because the call to at below would throw.
        ASSERT_EQ(answer.m_preloadAssetList.count(a), 1u);
        EXPECT_EQ(answer.m_preloadAssetList.at(a), (VQStd::unordered_set<VQ::Data::AssetId>{ b }));
        // A product listed without dependencies has none; one that is not listed is an error.
        answer = Ask<AssetDependencyInfoResponse>(AssetDependencyInfoRequest(c, Type::DirectDependencies));
        EXPECT_TRUE(answer.m_found);
        EXPECT_TRUE(answer.m_dependencies.empty());
        answer = Ask<AssetDependencyInfoResponse>(AssetDependencyInfoRequest(d, Type::AllDependencies));
        EXPECT_FALSE(answer.m_found);
        EXPECT_FALSE(answer.m_errorString.empty());

        // Only d cannot be resolved, through the asset system's own request.
        VQ::u32 byId = 99, byPath = 99;
        // Both counts start at 99, so a broadcast that nobody answers cannot pass for a count of 0
        // or 1.
        AssetSystemRequestBus::Broadcast(&AssetSystemRequests::GetUnresolvedProductReferences, a, byId, byPath);
        EXPECT_EQ(byId, 1u);
        EXPECT_EQ(byPath, 0u);
        // b names only c. That c is not to be loaded does not matter here: it is listed, so it is
        // resolved.
        AssetSystemRequestBus::Broadcast(&AssetSystemRequests::GetUnresolvedProductReferences, b, byId, byPath);
        EXPECT_EQ(byId, 0u);
    }

    // Goes from refusals through a check to a real move and a real deletion, on two compiled
    // stages. The order is part of the test: the move takes one product away, and the deletion of
    // the folder then has just the other one left to announce.
    TEST_F(PavaneProject, MovesAndDeletesSourcesAndAnnouncesTheProductsThatGo)
    {
        RecordingCatalog announced;
        ASSERT_TRUE(VQ::Interface<NetworkAssetUpdateInterface>::Register(&announced).IsSuccess());
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        // A second stage gives the deletion of the folder a product to remove after good.usda has
        // been moved away.
        Write(m_project / "Assets/Importer/second.usda", "#usda 1.0\n");
        Compile("Assets/Importer/good.usda");
        Compile("Assets/Importer/second.usda");
        using ChangeType = AssetChangeReportRequest::ChangeType;
        const auto report = [](const char* from, const char* to, ChangeType type, bool folder)
        { return Ask<AssetChangeReportResponse>(AssetChangeReportRequest(from, to, type, folder)); };
        const auto lines = [](const AssetChangeReportResponse& answer)
        {
            std::vector<std::string> result;
            for (const VQStd::string& line : answer.m_lines)
            {
                result.emplace_back(line.c_str());
            }
            return result;
        };

        // What cannot be done is refused before anything changes.
        struct Refusal
        {
            const char* m_from;
            const char* m_to;
            ChangeType m_type;
            bool m_folder;
        };
        const Refusal refusals[] = {
            { "Assets/Importer/good.usda", "../moved.usda", ChangeType::Move, false },
            { "Assets/Importer/good.usda", "Assets/Importer/bad.usda", ChangeType::CheckMove, false }, // exists
            { "../outside.usda", "", ChangeType::Delete, false },
            { "Assets/Importer/missing.usda", "", ChangeType::CheckDelete, false },
            { "Assets/Importer/good.usda", "", ChangeType::Delete, true }, // no folder
            { "Assets/Importer/*", "Assets/Importer/Inner/Moved", ChangeType::CheckMove, true }, // into itself
            { "Assets/Importer/*", "Assets/Importer/Inner/Moved", ChangeType::Move, true },
        };
        for (const Refusal& r : refusals)
        {
            SCOPED_TRACE(r.m_from);
            const auto answer = report(r.m_from, r.m_to, r.m_type, r.m_folder);
            EXPECT_FALSE(answer.m_success);
            // A refusal brings one line, and so does a successful check that concerns one product.
            // The number of lines therefore does not tell the two apart; m_success does.
            EXPECT_EQ(answer.m_lines.size(), 1u);
        }
        EXPECT_TRUE(fs::exists(m_root / "outside.usda"));
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/good.usda"));
        EXPECT_FALSE(fs::exists(m_root / "moved.usda"));
        // The refused move into the folder itself has not even made the target's parent.
        EXPECT_FALSE(fs::exists(m_project / "Assets/Importer/Inner"));

        // A check names the products and changes nothing.
        auto answer = report("Assets/Importer/*", "", ChangeType::CheckDelete, true);
        EXPECT_TRUE(answer.m_success);
        // One line for each product, not for each file: bad.usda and notes.txt lie in the same
        // folder but have no product to lose.
        EXPECT_EQ(lines(answer), (std::vector<std::string>{ "The product assets/importer/good.usda is removed",
                                     "The product assets/importer/second.usda is removed" }));
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/good.usda"));
        EXPECT_TRUE(announced.Removed().empty());

        // A move takes the source along and drops its stale product.
        answer = report("Assets/Importer/good.usda", "Assets/Moved/good.usda", ChangeType::Move, false);
        EXPECT_TRUE(answer.m_success);
        EXPECT_TRUE(fs::exists(m_project / "Assets/Moved/good.usda"));
        EXPECT_FALSE(fs::exists(m_cache / "pc/assets/importer/good.usda"));
        // The product is gone from the processor's list as well as from the cache, so a peer is
        // not sent to a file that no longer exists.
        EXPECT_FALSE(Ask<AssetInfoResponse>(AssetInfoRequest("assets/importer/good.usda")).m_found);

        // Deleting the folder removes the rest, announced in one bulk notification before the answer.
        answer = report("Assets/Importer/*", "", ChangeType::Delete, true);
        EXPECT_TRUE(answer.m_success);
        EXPECT_FALSE(fs::exists(m_project / "Assets/Importer"));
        EXPECT_FALSE(fs::exists(m_cache / "pc/assets/importer/second.usda"));
        // One inner list for each notification call, the move's first and the deletion's second.
        // good.usda does not appear again in the second, because it was off the list by then.
        EXPECT_EQ(announced.Removed(), (std::vector<std::vector<std::string>>{ { "assets/importer/good.usda" }, { "assets/importer/second.usda" } }));
        VQ::Interface<NetworkAssetUpdateInterface>::Unregister(&announced);

        VqFramework::AssetRegistry::ReflectSerialize(&m_context.Get());
        const std::string bytes = Read(m_cache / "pc/assetcatalog.xml");
        VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
        VqFramework::AssetRegistry saved;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &m_context.Get(), VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), &saved));
        // Empty although Assets/Moved/good.usda is still there: a move drops the old product and
        // does not compile the source at its new place.
        EXPECT_TRUE(saved.m_assetIdToInfo.empty());
    }

    // The counterpart for change reports of the test on file requests and links. Here the product
    // matters too: deleting or moving a link must not take away the product of the stage the link
    // points to.
    TEST_F(PavaneProject, ALinkInTheProjectIsDeletedOrMovedItselfAndWhatItNamesStays)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        // Gives good.usda a product before the links are touched, so that there is something to
        // lose if a link were taken for its target.
        Compile("Assets/Importer/good.usda");
        using ChangeType = AssetChangeReportRequest::ChangeType;
        fs::create_symlink(m_project / "Assets/Importer/good.usda", m_project / "Assets/Importer/alias.usda");
        fs::create_directory_symlink(m_project / "Assets/Importer", m_project / "Assets/Folder");

        const auto checked = Ask<AssetChangeReportResponse>(
            AssetChangeReportRequest("Assets/Importer/alias.usda", "Assets/Moved/alias.usda", ChangeType::CheckMove, false));
        EXPECT_TRUE(checked.m_success);
        // A check on good.usda itself would name its product. For the link the list has to stay
        // empty, which shows that the check does not follow it.
        EXPECT_TRUE(checked.m_lines.empty()) << "no product goes with a link";
        const auto moved = Ask<AssetChangeReportResponse>(
            AssetChangeReportRequest("Assets/Importer/alias.usda", "Assets/Moved/alias.usda", ChangeType::Move, false));
        EXPECT_TRUE(moved.m_success);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_project / "Assets/Moved/alias.usda")));
        EXPECT_TRUE(Ask<AssetChangeReportResponse>(AssetChangeReportRequest("Assets/Moved/alias.usda", "", ChangeType::Delete, false)).m_success);
        // The link is named in the form for folders, and still the link alone goes. Taken as the
        // folder's contents, the request would delete everything in Assets/Importer.
        EXPECT_TRUE(Ask<AssetChangeReportResponse>(AssetChangeReportRequest("Assets/Folder/*", "", ChangeType::Delete, true)).m_success);
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_project / "Assets/Moved/alias.usda")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_project / "Assets/Folder")));
        // What the links named, its product and its job, are all still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_project / "Assets/Importer/good.usda")));
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/bad.usda"));
        EXPECT_TRUE(fs::exists(m_cache / "pc/assets/importer/good.usda"));
        // The record in the catalog is checked besides the file, since a product can be dropped
        // from either.
        EXPECT_TRUE(Ask<AssetInfoResponse>(AssetInfoRequest("assets/importer/good.usda")).m_found);
    }

    TEST_F(PavaneProject, TheConnectionNegotiatesItsRequestsAndNoticesAndSeesThePeerGo)
    {
        // The connection alone, without the asset system component.
        m_component.Deactivate();
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        const std::string projectArgument = "--project-path=" + m_project.string();
        const std::string cacheArgument = "--project-cache-path=" + m_cache.string();
        const std::string portArgument = "--port=" + std::to_string(port);
        // The process id goes into the fixture's own member, which the kill further down uses.
        ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, projectArgument.c_str(), cacheArgument.c_str(), portArgument.c_str() }, true, &m_pavane));

        DazazIredizireConnection connection;
        // The last name is the project's. There is no project.json in this test, so the processor
        // knows its project by the folder's name, and the two have to agree for the negotiation to
        // succeed.
        connection.Configure("0xABCDEF01", "pc", "Importer", "Robots");
        std::mutex mutex;
        std::vector<std::string> notified;
        // Added before Connect, so that no notification can arrive without a handler. It runs on
        // the connection's receive thread, hence the lock around the list.
        connection.AddMessageHandler(AssetNotificationMessage::MessageType,
            [&](VQ::u32, VQ::u32 serial, const void* data, VQ::u32 size)
            {
                AssetNotificationMessage message;
                std::lock_guard<std::mutex> lock(mutex);
                // A notification answers no request, so its serial has to be 0. One that cannot be
                // unpacked and one with another serial are both recorded as "unreadable", which
                // makes the comparison below fail.
                notified.push_back(UnpackMessage(data, size, message) && serial == 0 ? message.m_data.c_str() : "unreadable");
            });
        connection.Connect("127.0.0.1", port);
        // Connect returns before the connection stands, and the processor may still be starting,
        // so the state is polled for up to thirty seconds.
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() { return connection.IsConnected(); }, std::chrono::seconds(30)));
        EXPECT_FALSE(connection.NegotiationFailed());

        ResponsePing pong;
        EXPECT_TRUE(SendRequestToConnection(RequestPing(), pong, &connection));
        ResponseAssetStatus status;
        ASSERT_TRUE(SendRequestToConnection(RequestAssetStatus("Assets/Importer/good.usda", false), status, &connection));
        EXPECT_EQ(status.m_assetStatus, AssetStatus_Compiled);
        {
            // Announced before the answer, on the receive thread.
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(notified, std::vector<std::string>{ "assets/importer/good.usda" });
        }
        // A type the processor does not know gets an empty answer, which holds no response.
        struct Unknown : RequestPing
        {
            // Everything but the type is that of a ping, so the type number alone is what the
            // processor cannot place.
            VQ::u32 GetMessageType() const override { return 0x0BADF00Du; }
        };
        EXPECT_FALSE(SendRequestToConnection(Unknown(), pong, &connection));
        // An unknown type costs only its own request. A known type with a payload that cannot be
        // read ends the processor instead, as the test of the hostile stream shows.
        EXPECT_TRUE(connection.IsConnected());

        // The processor dying releases the connection; requests are refused, never left waiting.
        ASSERT_EQ(kill(m_pavane, SIGKILL), 0);
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return !connection.IsConnected(); }));
        EXPECT_FALSE(SendRequestToConnection(RequestPing(), pong, &connection));
        // The handler refers to the mutex and the list, which are declared after the connection
        // and so are destroyed before it. Disconnecting here ends the connection while both still
        // exist.
        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
        m_component.Activate();
    }

    // Turns the roles round: the test listens, and the processor is told the port, connects and
    // sends its own identity first. One case agrees with that identity and the other does not, and
    // each outcome is checked on both sides.
    TEST_F(PavaneProject, ConnectsToAListeningConnectionAndSpeaksFirst)
    {
        // The listen direction: the process waits, the processor connects and negotiates first.
        m_component.Deactivate();
        Write(m_project / "project.json", R"({ "project_name": "Walkers" })"); // the name the processor gives, not the folder's
        const std::string engine = (m_root / "Engine").string();
        VQStd::string branchToken;
        // IdentifyProject computes the token from the engine path with the same call, so the
        // listening side and the processor arrive at the same one.
        VQ::StringFunc::AssetPath::CalculateBranchToken(engine.c_str(), branchToken);
        const std::string projectArgument = "--project-path=" + m_project.string();
        const std::string cacheArgument = "--project-cache-path=" + m_cache.string();
        const std::string engineArgument = "--engine-path=" + engine;

        struct Case
        {
            const char* m_project;
            bool m_accepted;
        };
        // "walkers" is accepted for "Walkers", so names are compared without regard to case.
        // "Robots" is the folder's name, which IdentifyProject would give only if the manifest
        // held no name.
        for (const Case& c : { Case{ "walkers", true }, Case{ "Robots", false } })
        {
            SCOPED_TRACE(c.m_project);
            DazazIredizireConnection connection;
            connection.Configure(branchToken.c_str(), "pc", "Importer", c.m_project);
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            connection.Listen(port);
            // The processor is started only once the port is open. Started earlier, it could try
            // to connect while nobody listens there yet.
            ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() { return connection.GetConnectionState() == VqFramework::SocketConnection::ConnectionState::Listening; }));
            const std::string connectArgument = "--connect-port=" + std::to_string(port);
            int pavane = -1;
            ASSERT_TRUE(StartDazazIredizireProcess(
                { VQ_PAVANE_PATH, projectArgument.c_str(), cacheArgument.c_str(), engineArgument.c_str(), connectArgument.c_str() }, true, &pavane));
            VQ::u32 exitCode = 99;
            if (c.m_accepted)
            {
                ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() { return connection.IsConnected(); }, std::chrono::seconds(30)));
                ResponseAssetStatus status;
                ASSERT_TRUE(SendRequestToConnection(RequestAssetStatus("Assets/Importer/good.usda", false), status, &connection));
                EXPECT_EQ(status.m_assetStatus, AssetStatus_Compiled);
                EXPECT_TRUE(fs::exists(m_cache / "pc/assetcatalog.xml")) << "the platform of our answer chose the cache root";
                // The processor ends when its peer leaves, so the connection has to be closed
                // before the wait for its exit, which would otherwise run out.
                connection.Disconnect(true);
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
                EXPECT_EQ(exitCode, 0u);
            }
            else
            {
                // Both sides see the other's project is not theirs: the process refuses, the processor ends.
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return connection.NegotiationFailed(); }, std::chrono::seconds(30)));
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
                // A refused negotiation ends the processor with 1, so whoever started it can tell
                // this from a peer that came and left.
                EXPECT_EQ(exitCode, 1u);
                EXPECT_FALSE(connection.IsConnected());
                connection.Disconnect(true);
            }
        }
        m_component.Activate();
    }

    // Uses the file IO that keeps a read cache on this side. What matters is that the caller never
    // notices the cache: content, position and end of file have to be those of the file itself.
    TEST_F(PavaneProject, TheRemoteFileIOReadsAheadAndWritesThroughTheProcessor)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        std::string content(300000, '\0');
        for (std::size_t index = 0; index < content.size(); ++index)
        {
            // The run of letters shifts by one every 251 bytes, so the text repeats only after 13
            // * 251 = 3263 bytes. A cached block put in the wrong place would therefore show up as
            // different content, which a plain alphabet, repeating every 26 bytes, could hide.
            content[index] = static_cast<char>('a' + (index * 7 + index / 251) % 26);
        }
        std::ofstream(m_project / "Assets/big.bin", std::ios::binary) << content;

        // Small reads across the read cache's refills give the file as it is on disk.
        VQ::IO::RemoteFileIO io;
        VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
        ASSERT_TRUE(io.Open("Assets/big.bin", VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary, handle));
        std::string read;
        char chunk[1000];
        VQ::u64 bytesRead = 0;
        // The file is exactly 300 chunks long, so the last full read gives no hint of the end. One
        // more read brings 0 bytes, and the second condition ends the loop on it.
        while (io.Read(handle, chunk, sizeof(chunk), false, &bytesRead) && bytesRead > 0)
        {
            read.append(chunk, bytesRead);
        }
        EXPECT_EQ(read.size(), content.size());
        // Compared as a bool, so that a failure does not print both texts of 300,000 bytes.
        EXPECT_TRUE(read == content);
        EXPECT_TRUE(io.Eof(handle));
        ASSERT_TRUE(io.Seek(handle, 262140, VQ::IO::SeekType::SeekFromStart)); // across the first cached block's end
        ASSERT_TRUE(io.Read(handle, chunk, 10, true));
        EXPECT_EQ(std::string(chunk, 10), content.substr(262140, 10));
        VQ::u64 offset = 0;
        EXPECT_TRUE(io.Tell(handle, offset));
        // Ten bytes from 262140 end at 262150. The position is the caller's own, not how far the
        // cache has read ahead.
        EXPECT_EQ(offset, 262150u);
        EXPECT_TRUE(io.Close(handle));

        ASSERT_TRUE(io.Open("Assets/written.bin", VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary, handle));
        VQ::u64 written = 0;
        EXPECT_TRUE(io.Write(handle, content.data(), 70000, &written));
        EXPECT_EQ(written, 70000u);
        VQ::u64 size = 0;
        EXPECT_TRUE(io.Size(handle, size));
        // Asked while the file is still open for writing, so the bytes just written have to be
        // counted already.
        EXPECT_EQ(size, 70000u);
        EXPECT_TRUE(io.Close(handle));
        EXPECT_TRUE(Read(m_project / "Assets/written.bin") == content.substr(0, 70000));
        // The refusal of paths outside holds for this file IO too, since the processor decides it
        // and not the class on this side.
        EXPECT_FALSE(io.Open("../outside.usda", VQ::IO::OpenMode::Read, handle));
    }

    // Puts a drive that reads through the processor on top of the local one and reads one file
    // through each. Both files exist on disk, so what is tested is that the path is served by some
    // drive of the stack and that the bytes are right.
    TEST_F(PavaneProject, TheStreamerReadsProjectFilesThroughTheProcessorAndTheRestFromDisk)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQ::TaskExecutor executor(2);
        VQ::TaskExecutor::SetInstance(&executor);
        // Set before the stack is built. The name checked below shows that the remote drive is the
        // one on top.
        ASSERT_TRUE(m_registry->Set("/Vantor/VqCore/Bootstrap/remote_filesystem", VQ::s64(1)));
        VQStd::shared_ptr<VQ::IO::StreamStackEntry> stack = VqFrameworkTest::MakeRemoteOverLocalStack();
        ASSERT_EQ(stack->GetName(), "Storage drive(VFS)");
        auto streamer = VqFrameworkTest::MakeStreamer(stack);

        // Relative to the project, a path only the processor can serve; outside it, one it refuses and the local drive serves.
        const std::pair<std::string, fs::path> cases[] = {
            { "Assets/Importer/good.usda", m_project / "Assets/Importer/good.usda" },
            { (m_root / "outside.usda").string(), m_root / "outside.usda" },
        };
        for (const auto& [path, file] : cases)
        {
            SCOPED_TRACE(path);
            // The reads start at offset 2 and take 6 bytes: of "#usda 1.0" that is "sda 1.". A
            // read that ignored its offset would give "#usda " and fail.
            const std::string expected = Read(file).substr(2, 6);
            // The streamer writes into this buffer from its own side, so the buffer has to live
            // until the request is finished, which QueueAndWait sees to.
            std::vector<char> buffer(6, '\0');
            VQ::IO::FileRequestPtr read = streamer->Read(path, buffer.data(), buffer.size(), buffer.size(), VQ::IO::IStreamerTypes::s_noDeadline, 0, 2);
            const auto status = VqFrameworkTest::QueueAndWait(*streamer, read);
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(*status, VQ::IO::IStreamerTypes::RequestStatus::Completed);
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
        }
        // The streamer goes first, while the executor is still set. The instance is then cleared,
        // because the executor is a local object and the global pointer would outlive it.
        streamer.reset();
        VQ::TaskExecutor::SetInstance(nullptr);
    }

    // With the cache below the project, a product lies in both served folders. The test goes
    // through the path conversions, the source records, the change reports and the file requests,
    // and each has to treat such a file as a product or refuse it as a source.
    TEST_F(PavaneProject, ACacheInsideTheProjectHoldsNoSources)
    {
        // Set before the connection is made, since the processor gets its cache folder when it
        // starts.
        m_cache = m_project / "Cache"; // where a project's cache lies when nothing says otherwise
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        const fs::path product = fs::canonical(m_cache) / "pc/assets/importer/good.usda";
        ASSERT_TRUE(fs::exists(product));

        // The path fits both folders, so the cache has to be considered before the project. Taken
        // as a source, it would give "cache/pc/assets/importer/good.usda".
        const auto relative = Ask<GetRelativeProductPathFromFullSourceOrProductPathResponse>(
            GetRelativeProductPathFromFullSourceOrProductPathRequest(VQStd::string(product.c_str())));
        EXPECT_TRUE(relative.m_resolved);
        EXPECT_EQ(std::string(relative.m_relativeProductPath.c_str()), "assets/importer/good.usda") << "a product, not a source under Cache/";
        EXPECT_FALSE(Ask<GenerateRelativeSourcePathResponse>(GenerateRelativeSourcePathRequest(VQStd::string(product.c_str()))).m_resolved);
        EXPECT_FALSE(Ask<SourceAssetInfoResponse>(SourceAssetInfoRequest("Cache/pc/assets/importer/good.usda")).m_found);
        // Product paths are matched to sources without regard to case, so "cache" would find the
        // folder Cache if the search were not kept out of it.
        EXPECT_FALSE(Ask<GetFullSourcePathFromRelativeProductPathResponse>(
            GetFullSourcePathFromRelativeProductPathRequest("cache/pc/assets/importer/good.usda")).m_resolved);
        const auto removal = Ask<AssetChangeReportResponse>(AssetChangeReportRequest("Cache/*", "", AssetChangeReportRequest::ChangeType::Delete, true));
        EXPECT_FALSE(removal.m_success);
        EXPECT_TRUE(fs::exists(product));
        // The cache is refused as a target too, so a source cannot be moved in among the products.
        EXPECT_FALSE(Ask<AssetChangeReportResponse>(
            AssetChangeReportRequest("Assets/Importer/good.usda", "Cache/good.usda", AssetChangeReportRequest::ChangeType::Move, false)).m_success);
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/good.usda"));

        // The cache is a served folder of its own, though it lies in the project: no file request removes or renames it.
        VQ::IO::NetworkFileIO io;
        const std::string absoluteCache = fs::canonical(m_cache).string();
        // The same folder in three spellings: relative, by way of another folder, and absolute.
        // ServedFolders::Resolve finds it inside the project, where it is not the root, and so the
        // first test lets it pass. Then it sees that the cache, a served folder, lies at that very
        // path, and gives an empty path.
        for (const char* cache : { "Cache", "Assets/../Cache", absoluteCache.c_str() })
        {
            SCOPED_TRACE(cache);
            // The target is a free name inside the project, so the refusal can only be due to the
            // source.
            EXPECT_FALSE(io.Rename(cache, "Moved"));
            EXPECT_FALSE(io.DestroyPath(cache));
            EXPECT_TRUE(fs::exists(product));
        }
        EXPECT_FALSE(fs::exists(m_project / "Moved"));
    }

    // The cache lies one level deeper here, so the folder that is named is not the cache but
    // contains it. Deleting or moving Build would take the cache along just the same.
    TEST_F(PavaneProject, AFolderOfTheProjectThatHoldsTheCacheIsNeitherDeletedNorMoved)
    {
        m_cache = m_project / "Build/Cache";
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        const fs::path product = m_cache / "pc/assets/importer/good.usda";
        ASSERT_TRUE(fs::exists(product));
        using ChangeType = AssetChangeReportRequest::ChangeType;
        // The two checks are asked as well as the real changes, since a check that said yes would
        // promise something the change then refuses.
        for (const ChangeType type : { ChangeType::Delete, ChangeType::Move, ChangeType::CheckDelete, ChangeType::CheckMove })
        {
            SCOPED_TRACE(static_cast<int>(type));
            const bool isMove = type == ChangeType::Move || type == ChangeType::CheckMove;
            EXPECT_FALSE(Ask<AssetChangeReportResponse>(AssetChangeReportRequest("Build/*", isMove ? "Moved" : "", type, true)).m_success);
            EXPECT_TRUE(fs::exists(product));
        }
        // A refused move has not made its target either.
        EXPECT_FALSE(fs::exists(m_project / "Moved"));
    }

    // Run by its own serial test entry: it uses the asset processor's fixed port 45663.
    TEST_F(PavaneProject, DISABLED_LaunchesTheProcessorWhenNobodyAnswers)
    {
        if (VqFrameworkTest::PortIsListenedOn(45663))
        {
            // The port is the machine's, not the test's: someone else's asset processor there leaves nothing to launch.
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        // The test starts no processor and passes no --project-path itself, so the project is put
        // into the settings before the asset system connects and launches one.
        m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", m_project.c_str());
        ConnectionSettings settings = Settings();
        settings.launchTimeout = 60.0f;
        std::vector<std::string> progress;
        // The text arrives as a view, which need not last beyond the call, so it is copied into a
        // string. The callback holds the list by reference, and the list outlives the connecting
        // below.
        settings.progressCallback = [&progress](VQStd::string_view text) { progress.emplace_back(text); };
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        // Ends the test when fewer messages came, because the next line reads the second one.
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress[1].rfind("用时 ", 0), 0u); // the time the launch took

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));
        // The failing stage shows that the launched processor judges each stage and does not
        // simply answer that everything has compiled.
        EXPECT_EQ(status, AssetStatus_Failed);
    }
} // namespace
