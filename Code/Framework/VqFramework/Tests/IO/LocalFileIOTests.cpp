/*
 * Tests LocalFileIO against a real Linux file system: handles and reads, copying and destroying,
 * listing with filters, and the translation between aliased and real paths. Each test builds its
 * own file IO, mostly with a temporary folder, and checks the outcome with the standard library or
 * system calls, so the class is not used to judge itself. Calls that could block on a pipe run on
 * another thread with a time limit, and the deepest tree is destroyed in a child process so that a
 * stack overflow cannot end the test program. Path tests mostly need no files: they set aliases,
 * resolve or convert a text and compare the result. The rules they share are that what lies in the
 * @products@ folder is lower-cased, that writes there are reported, and that a path that does not
 * fit is refused instead of cut.
 */
#include <VqFramework/Archive/ResourceList.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Common/SmallStack.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/BoundedFileSize.h>
#include <Tests/Support/WorkingFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFileIOTests
{
    using VQ::u64;
    using VQ::IO::FixedMaxPath;
    using VQ::IO::HandleType;
    using VQ::IO::LocalFileIO;
    using VQ::IO::OpenMode;
    using VQ::IO::ResultCode;

    // Returns the text left in the buffer whether or not the path was resolved, so a test can also
    // check what a refused path leaves behind. The success flag is passed out only when asked for.
    std::string Resolve(const LocalFileIO& fileIO, const char* path, bool* resolved = nullptr)
    {
        char buffer[VQ::IO::MaxPathLength];
        const bool result = fileIO.ResolvePath(path, buffer, sizeof(buffer));
        if (resolved)
        {
            *resolved = result;
        }
        return buffer;
    }

    // Reads past the class under test, in binary. A missing file gives the same empty string as an
    // empty one.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TEST(LocalFileIO, HandlesStartAtOneMillionAndFailedOpensStillConsumeANumber)
    {
        VqTest::SettingsTempFolder temp;
        LocalFileIO fileIO;
        // A value no open has given, to show that a failed open sets the handle to 0 instead of
        // leaving it alone.
        HandleType missing = 77;
        EXPECT_EQ(fileIO.Open(temp.Path("missing.txt").c_str(), OpenMode::Read, missing), ResultCode::Error);
        EXPECT_EQ(missing, 0u);

        HandleType handle = 0;
        ASSERT_EQ(fileIO.Open(temp.Path("a.bin").c_str(), OpenMode::Write | OpenMode::Binary, handle), ResultCode::Success);
        // The failed open above used up FirstHandle, so the first successful one gets the number
        // after it.
        EXPECT_EQ(handle, LocalFileIO::FirstHandle + 1);
        u64 written = 0;
        EXPECT_EQ(fileIO.Write(handle, "hello", 5, &written), ResultCode::Success);
        EXPECT_EQ(written, 5u);
        char name[VQ::IO::MaxPathLength] = {};
        EXPECT_TRUE(fileIO.GetFilename(handle, name, sizeof(name)));
        EXPECT_EQ(std::string(name), temp.Path("a.bin"));
        EXPECT_EQ(fileIO.Close(handle), ResultCode::Success);
        // A closed handle is unknown from then on; closing it again is reported instead of passing
        // for a success.
        EXPECT_EQ(fileIO.Close(handle), ResultCode::Error_HandleInvalid);
        EXPECT_EQ(ReadFile(temp.Path("a.bin")), "hello");
    }

    // Any thread may open, use and close handles: each gets numbers of its own and finds its own file by them.
    TEST(LocalFileIO, ThreadsOpeningAndClosingAtOnceGetHandlesOfTheirOwn)
    {
        VqTest::SettingsTempFolder temp;
        LocalFileIO fileIO;
        constexpr int Threads = 4;
        constexpr int Rounds = 100;
        // Both vectors get their full size before a thread starts, and each thread touches only
        // the element of its own index, so the test itself needs no lock.
        std::vector<std::vector<HandleType>> handles(Threads);
        std::vector<int> failures(Threads, 0);
        std::vector<std::thread> workers;
        for (int thread = 0; thread < Threads; ++thread)
        {
            workers.emplace_back(
                [&, thread]()
                {
                    // One file for each thread: if a handle led to the file of another thread, the
                    // name comparison below would show it.
                    const std::string path = temp.Path("t" + std::to_string(thread) + ".bin");
                    for (int round = 0; round < Rounds; ++round)
                    {
                        HandleType handle = 0;
                        if (fileIO.Open(path.c_str(), OpenMode::Write | OpenMode::Binary, handle) != ResultCode::Success)
                        {
                            ++failures[thread];
                            // A failed open gave no handle, so there is nothing to use or close in
                            // this round.
                            continue;
                        }
                        handles[thread].push_back(handle);
                        char name[VQ::IO::MaxPathLength] = {};
                        u64 written = 0;
                        if (!fileIO.GetFilename(handle, name, sizeof(name)) || path != name ||
                            fileIO.Write(handle, &round, sizeof(round), &written) != ResultCode::Success ||
                            fileIO.Close(handle) != ResultCode::Success)
                        {
                            ++failures[thread];
                        }
                    }
                });
        }
        // The results may be read only after the threads have ended; a std::thread destroyed
        // without a join would also terminate the program.
        for (std::thread& worker : workers)
        {
            worker.join();
        }
        std::vector<HandleType> all;
        for (int thread = 0; thread < Threads; ++thread)
        {
            EXPECT_EQ(failures[thread], 0) << thread;
            all.insert(all.end(), handles[thread].begin(), handles[thread].end());
        }
        // Sorting brings equal numbers together, which is what adjacent_find looks for. With 4
        // threads and 100 rounds, 400 different handles are expected.
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle was given out twice";
        EXPECT_EQ(all.size(), static_cast<std::size_t>(Threads * Rounds));
    }

    TEST(LocalFileIO, ReadSeekTellAndShortReads)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("data.txt", "0123456789");
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        HandleType handle = 0;
        ASSERT_EQ(fileIO.Open(temp.Path("data.txt").c_str(), OpenMode::Read, handle), ResultCode::Success);
        // From position 4 of "0123456789" three bytes are "456", and the position afterwards is 4
        // + 3 = 7.
        EXPECT_EQ(fileIO.Seek(handle, 4, VQ::IO::SeekType::SeekFromStart), ResultCode::Success);
        char buffer[16] = {};
        u64 bytesRead = 0;
        EXPECT_EQ(fileIO.Read(handle, buffer, 3, true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(std::string(buffer, bytesRead), "456");
        u64 position = 0;
        EXPECT_EQ(fileIO.Tell(handle, position), ResultCode::Success);
        EXPECT_EQ(position, 7u);

        // Past the end: the fail flag decides; no assert when the file is at its end.
        EXPECT_EQ(fileIO.Read(handle, buffer, 10, false, &bytesRead), ResultCode::Success);
        // Ten bytes were asked for at position 7, and only "789" was left. With the fail flag off
        // this is a success, and the caller learns the true length from the count.
        EXPECT_EQ(bytesRead, 3u);
        EXPECT_TRUE(trace.Asserts().empty());
        // Two bytes before the end is position 8. The same short read is now an error because the
        // fail flag is on, yet the count still tells that 2 bytes arrived.
        fileIO.Seek(handle, -2, VQ::IO::SeekType::SeekFromEnd);
        EXPECT_EQ(fileIO.Read(handle, buffer, 10, true, &bytesRead), ResultCode::Error);
        EXPECT_EQ(bytesRead, 2u);
        u64 size = 0;
        EXPECT_EQ(fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(size, 10u);
        // A position past the end is at the end as well: the read is short, not failed.
        EXPECT_EQ(fileIO.Seek(handle, 20, VQ::IO::SeekType::SeekFromStart), ResultCode::Success);
        EXPECT_EQ(fileIO.Read(handle, buffer, 4, false, &bytesRead), ResultCode::Success);
        EXPECT_EQ(bytesRead, 0u);
        EXPECT_TRUE(trace.Asserts().empty());
        fileIO.Close(handle);

        // A short read before the end is a failed read, whatever the fail flag says: here the handle cannot read.
        ASSERT_EQ(fileIO.Open(temp.Path("written.txt").c_str(), OpenMode::Write, handle), ResultCode::Success);
        EXPECT_EQ(fileIO.Write(handle, "hello", 5), ResultCode::Success);
        EXPECT_EQ(fileIO.Seek(handle, 0, VQ::IO::SeekType::SeekFromStart), ResultCode::Success);
        EXPECT_EQ(fileIO.Read(handle, buffer, 3, false, &bytesRead), ResultCode::Error);
        EXPECT_EQ(bytesRead, 0u);
        fileIO.Close(handle);

        // A number that no open gave out: the read names the handle as invalid, and Eof answers
        // false.
        EXPECT_EQ(fileIO.Read(12345, buffer, 1, false, &bytesRead), ResultCode::Error_HandleInvalid);
        EXPECT_FALSE(fileIO.Eof(12345));
    }

    TEST(LocalFileIO, SizeOfEmptyAndMissingFiles)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("empty", "");
        LocalFileIO fileIO;
        // 99 is a marker showing that the size is written in both cases. An empty and a missing
        // file both give 0, so only the result code tells them apart.
        u64 size = 99;
        EXPECT_EQ(fileIO.Size(temp.Path("empty").c_str(), size), ResultCode::Success);
        EXPECT_EQ(size, 0u);
        size = 99;
        EXPECT_EQ(fileIO.Size(temp.Path("missing").c_str(), size), ResultCode::Error);
        EXPECT_EQ(size, 0u);
    }

    TEST(LocalFileIO, CreateCopyRenameRemoveAndDestroyPath)
    {
        VqTest::SettingsTempFolder temp;
        LocalFileIO fileIO;
        const std::string deep = temp.Path("a/b/c");
        // None of the three folders exists yet; one call makes the parents as well.
        EXPECT_EQ(fileIO.CreatePath(deep.c_str()), ResultCode::Success);
        EXPECT_TRUE(fileIO.IsDirectory(deep.c_str()));

        temp.Write("a/b/c/file.txt", "payload");
        EXPECT_EQ(fileIO.Copy(temp.Path("a/b/c/file.txt").c_str(), temp.Path("a/copy.txt").c_str()), ResultCode::Success);
        EXPECT_EQ(ReadFile(temp.Path("a/copy.txt")), "payload");
        EXPECT_EQ(fileIO.Copy(temp.Path("nothing").c_str(), temp.Path("a/x").c_str()), ResultCode::Error);
        EXPECT_EQ(fileIO.Rename(temp.Path("a/copy.txt").c_str(), temp.Path("a/moved.txt").c_str()), ResultCode::Success);
        EXPECT_FALSE(fileIO.Exists(temp.Path("a/copy.txt").c_str()));
        EXPECT_EQ(fileIO.Remove(temp.Path("a/b").c_str()), ResultCode::Error) << "a folder is not removed as a file";
        // The path exists, but as a file, so there is no folder to report as made.
        EXPECT_EQ(fileIO.CreatePath(temp.Path("a/moved.txt").c_str()), ResultCode::Error);

        // DestroyPath is for folders and leaves a file alone, the counterpart of Remove refusing a
        // folder above.
        EXPECT_EQ(fileIO.DestroyPath(temp.Path("a/moved.txt").c_str()), ResultCode::Error);
        EXPECT_EQ(fileIO.DestroyPath(temp.Path("a").c_str()), ResultCode::Success);
        EXPECT_FALSE(std::filesystem::exists(temp.Path("a")));
        // Destroying a folder that is already gone is a success, because the state asked for
        // holds.
        EXPECT_EQ(fileIO.DestroyPath(temp.Path("a").c_str()), ResultCode::Success);
    }

    TEST(LocalFileIO, ACopyThatCannotWriteFailsAndACopyOntoItselfKeepsTheFile)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("dir/a.txt", "precious");
        temp.Write("empty.txt", "");
        LocalFileIO fileIO;
        fileIO.SetAlias("@dir@", temp.Path("dir").c_str());
        struct Case
        {
            std::string m_source;
            std::string m_destination;
            ResultCode m_result;
        };
        // The first three cases name one file in different ways: the same text, a detour through
        // "..", and an alias. A comparison of the given texts alone would miss the last two, and
        // opening the destination for writing would then empty the source before it was read.
        const Case cases[] = {
            { temp.Path("dir/a.txt"), temp.Path("dir/a.txt"), ResultCode::Error },
            { temp.Path("dir/a.txt"), temp.Path("dir/../dir/a.txt"), ResultCode::Error },
            { "@dir@/a.txt", temp.Path("dir/a.txt"), ResultCode::Error },
            { temp.Path("dir/a.txt"), "/dev/full", ResultCode::Error }, // every write fails: no space left
            { temp.Path("empty.txt"), temp.Path("copied-empty.txt"), ResultCode::Success },
            { temp.Path("dir/a.txt"), temp.Path("copied.txt"), ResultCode::Success },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(fileIO.Copy(c.m_source.c_str(), c.m_destination.c_str()), c.m_result) << c.m_source << " -> " << c.m_destination;
            // Checked after each case, since a source damaged early would spoil the cases that
            // follow.
            EXPECT_EQ(ReadFile(temp.Path("dir/a.txt")), "precious") << c.m_source << " -> " << c.m_destination;
        }
        EXPECT_EQ(ReadFile(temp.Path("copied.txt")), "precious");
        // Existence is asked for here because ReadFile would give an empty string for a missing
        // copy too.
        EXPECT_TRUE(std::filesystem::exists(temp.Path("copied-empty.txt")));
    }

    // A pipe opens for reading only once something writes to it, and then never ends: a copy from one would
    // wait for good, or fill the disk. Only a regular file is copied.
    TEST(LocalFileIO, ACopyFromAPipeIsRefusedNotWaitedOn)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("kept.txt", "kept");
        const std::string pipe = temp.Path("pipe");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        LocalFileIO fileIO;
        // std::launch::async forces a thread of its own. With a deferred call wait_for would not
        // start the copy, and without a thread a blocked copy would hold the whole test run.
        std::future<VQ::IO::Result> copied =
            std::async(std::launch::async, [&] { return fileIO.Copy(pipe.c_str(), temp.Path("kept.txt").c_str()); });
        if (copied.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the copy waits on the pipe";
            // Opening the writing end lets a blocked reader go on, and closing it gives that
            // reader the end of the data. Without this the get below would wait for good.
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            close(writer);
        }
        EXPECT_EQ(copied.get(), ResultCode::Error);
        EXPECT_EQ(ReadFile(temp.Path("kept.txt")), "kept");
    }

    //! Opens path in mode on another thread. An open still waiting on a pipe there after five seconds fails the
    //! test and is let go by a peer of each kind.
    VQ::IO::Result OpenBesidePipe(LocalFileIO& fileIO, const std::string& path, OpenMode mode, HandleType& handle)
    {
        std::future<VQ::IO::Result> opened = std::async(std::launch::async, [&] { return fileIO.Open(path.c_str(), mode, handle); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the open waits on the pipe, mode " << static_cast<int>(mode);
            // The reader comes first: a non-blocking open for reading succeeds on a pipe without a
            // peer, while one for writing fails as long as nobody reads.
            const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            // Both ends stay open until the blocked open has returned, otherwise it could miss its
            // peer and go on waiting.
            opened.wait();
            close(writer);
            close(reader);
        }
        return opened.get();
    }

    // A pipe opens for reading only once something writes to it, and for writing only once something reads it:
    // an open of one, for a path that came from outside, would wait for good. Only files are opened.
    TEST(LocalFileIO, APipeIsNotOpenedInAnyModeNorWaitedOn)
    {
        VqTest::SettingsTempFolder temp;
        const std::string pipe = temp.Path("pipe");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // Reading, writing, appending and updating are each tried, because a pipe blocks readers
        // and writers for different reasons.
        const OpenMode modes[] = { OpenMode::Read, OpenMode::Read | OpenMode::Binary, OpenMode::Write, OpenMode::Append,
                                   OpenMode::Read | OpenMode::Update };
        LocalFileIO fileIO;
        for (const OpenMode mode : modes)
        {
            // A marker: the refused open has to replace it with InvalidHandle, so that a caller
            // who ignores the result holds no number that looks usable.
            HandleType handle = 12345;
            EXPECT_EQ(OpenBesidePipe(fileIO, pipe, mode, handle), ResultCode::Error) << static_cast<int>(mode);
            EXPECT_EQ(handle, VQ::IO::InvalidHandle) << static_cast<int>(mode);
            fileIO.Close(handle);
        }
        // The refusal leaves the pipe itself in place, also after the modes that create or empty a
        // file.
        EXPECT_TRUE(fileIO.Exists(pipe.c_str()));
    }

    // A pipe reached by a link or through an alias is a pipe all the same: refused, not waited on; one inside a
    // tree that is destroyed is removed as any entry is, without being opened.
    TEST(LocalFileIO, APipeReachedByALinkOrAnAliasIsRefusedAndOneInADestroyedTreeGoes)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("tree/file.txt", "x");
        const std::string pipe = temp.Path("tree/pipe");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // The link lies outside the tree, so it is still there, leading nowhere, once the tree is
        // destroyed.
        std::filesystem::create_symlink(pipe, temp.Path("link"));
        LocalFileIO fileIO;
        fileIO.SetAlias("@tree@", temp.Path("tree").c_str());
        for (const std::string& path : { temp.Path("link"), std::string("@tree@/pipe") })
        {
            HandleType handle = 12345;
            std::future<VQ::IO::Result> opened =
                std::async(std::launch::async, [&] { return fileIO.Open(path.c_str(), OpenMode::Read, handle); });
            if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                ADD_FAILURE() << "the open waits on the pipe behind " << path;
                // Only reading is tried here, so a writer is the one peer that could release a
                // blocked open.
                const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                opened.wait();
                close(writer);
            }
            EXPECT_EQ(opened.get(), ResultCode::Error) << path;
            EXPECT_EQ(handle, VQ::IO::InvalidHandle) << path;
        }
        std::future<VQ::IO::Result> destroyed = std::async(std::launch::async, [&] { return fileIO.DestroyPath(temp.Path("tree").c_str()); });
        ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the destruction waits on the pipe";
        // Opening the pipe was refused above, but removing it takes only its name out of the
        // folder and needs no peer.
        EXPECT_EQ(destroyed.get(), ResultCode::Success);
        EXPECT_FALSE(std::filesystem::exists(temp.Path("tree")));
    }

    // What is opened is what is checked: a file that becomes a pipe after the open has looked at its path (here
    // while the write into the cache is reported, between that look and the system's open) still does not hold
    // the caller.
    TEST(LocalFileIO, AFileReplacedByAPipeDuringTheOpenIsRefusedNotWaitedOn)
    {
        VqTest::SettingsTempFolder temp;
        const std::string path = temp.Path("cache/f.txt");
        LocalFileIO fileIO;
        // Makes the folder of the file the asset cache. An open that may write there is reported,
        // and that report is the moment at which the file is swapped.
        fileIO.SetAlias("@products@", temp.Path("cache").c_str());
        for (const OpenMode mode : { OpenMode::Write, OpenMode::Append, OpenMode::Read | OpenMode::Update })
        {
            // Written anew for each mode, because the round before ended with the pipe in its
            // place and then removed it.
            temp.Write("cache/f.txt", "file");
            VqTest::RecordingTrace trace;
            // Runs inside the open, at the time of the report. The path named a regular file until
            // now and names a pipe afterwards, so a check made on the path earlier no longer holds
            // for what the system opens.
            trace.m_onReport = [&path](const VqTest::RecordingTrace::Report&)
            {
                std::filesystem::remove(path);
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
            };
            HandleType handle = 12345;
            EXPECT_EQ(OpenBesidePipe(fileIO, path, mode, handle), ResultCode::Error) << static_cast<int>(mode);
            EXPECT_EQ(handle, VQ::IO::InvalidHandle) << static_cast<int>(mode);
            EXPECT_EQ(trace.Errors().size(), 1u) << static_cast<int>(mode); // the report that swapped the file
            fileIO.Close(handle);
            std::filesystem::remove(path);
        }
    }

    TEST(LocalFileIO, ACopyCutShortKeepsTheFileItWasToReplace)
    {
        namespace fs = std::filesystem;
        VqTest::SettingsTempFolder temp;
        // 64 bytes against a bound of 16: the copy begins normally and fails part of the way
        // through, after some data has been written.
        temp.Write("dir/source.txt", std::string(64, 's'));
        temp.Write("dir/kept.txt", "precious");
        // Set to a known value so that the check at the end can tell kept permissions from those a
        // new file would get.
        fs::permissions(temp.Path("dir/kept.txt"), fs::perms::owner_read | fs::perms::owner_write);
        // The target is relative and is looked up from the folder of the link, so the link leads
        // to dir/kept.txt.
        fs::create_symlink("kept.txt", temp.Path("dir/link.txt"));
        LocalFileIO fileIO;
        const std::string source = temp.Path("dir/source.txt");
        for (const char* destination : { "dir/kept.txt", "dir/link.txt" })
        {
            const std::string target = temp.Path(destination);
            // Past 16 bytes every write fails, as on a full disk.
            const std::optional<bool> failed =
                VqTest::RunWithFileSizeBound(16, [&] { return fileIO.Copy(source.c_str(), target.c_str()) == ResultCode::Error; });
            // An empty optional means the bounded run brought no answer, which is kept apart from
            // an answer of false, a copy that succeeded.
            ASSERT_TRUE(failed.has_value());
            EXPECT_TRUE(*failed) << destination;
            EXPECT_EQ(ReadFile(temp.Path("dir/kept.txt")), "precious") << destination;
        }
        // The folder is listed as a whole because the name of a leftover partial copy would not be
        // known here.
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.Path("dir")))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{ "kept.txt", "link.txt", "source.txt" })) << "no partial copy left beside";

        // A whole copy replaces the file a link leads to, and the replaced file's permissions stay.
        EXPECT_EQ(fileIO.Copy(source.c_str(), temp.Path("dir/link.txt").c_str()), ResultCode::Success);
        // Replacing the link itself would leave kept.txt with its old content and put a plain file
        // in the place of the link.
        EXPECT_TRUE(fs::is_symlink(temp.Path("dir/link.txt")));
        EXPECT_EQ(ReadFile(temp.Path("dir/kept.txt")), std::string(64, 's'));
        EXPECT_EQ(fs::status(temp.Path("dir/kept.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }

    TEST(LocalFileIO, DestroyPathRemovesALinkToAFolderButNothingItPointsAt)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("outside/keep.txt", "keep");
        temp.Write("tree/inner/file.txt", "x");
        // One link directly in the tree and one a folder deeper, so that both the first level and
        // the levels below have to remove the link and not follow it.
        std::filesystem::create_directory_symlink(temp.Path("outside"), temp.Path("tree/link"));
        std::filesystem::create_directory_symlink(temp.Path("outside"), temp.Path("tree/inner/deeper"));
        LocalFileIO fileIO;
        EXPECT_EQ(fileIO.DestroyPath(temp.Path("tree").c_str()), ResultCode::Success);
        // symlink_status does not follow links, so a link left under this name would be noticed
        // too.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp.Path("tree"))));
        EXPECT_EQ(ReadFile(temp.Path("outside/keep.txt")), "keep");
    }

    // A folder whose path nearly fills a path can hold entries whose full path does not fit: they are not
    // reported (least of all as the folder itself), the listing fails, and destroying the tree stops there.
    TEST(LocalFileIO, EntriesTooLongForAPathAreNotReportedAsTheirFolder)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder temp;
        std::string folder = temp.Path();
        // Builds a path of about MaxPathLength - 24 characters from parts of at most 200, since
        // Linux limits a single name to 255 bytes. In what is left "/s" fits with its 2
        // characters, while a separator and a name of 40 need 41 and do not.
        while (folder.size() < VQ::IO::MaxPathLength - 24)
        {
            folder += "/" + std::string(std::min<std::size_t>(200, VQ::IO::MaxPathLength - 24 - folder.size()), 'd');
        }
        std::filesystem::create_directories(folder);
        const std::string shortFile = folder + "/s";
        const std::string longFile = folder + "/" + std::string(40, 'f');
        const std::string longFolder = folder + "/" + std::string(40, 'g');
        std::ofstream(shortFile) << "s";
        std::ofstream(longFile) << "f";
        std::filesystem::create_directories(longFolder);

        LocalFileIO fileIO;
        std::vector<std::string> found;
        const auto listed = fileIO.FindFiles(folder.c_str(), "*",
            [&found](const char* path)
            {
                found.emplace_back(path);
                return true;
            });
        EXPECT_EQ(listed, ResultCode::Error);
        // The entry that fits is still reported, although the listing as a whole fails.
        EXPECT_EQ(found, std::vector<std::string>{ shortFile });

        EXPECT_EQ(fileIO.DestroyPath(folder.c_str()), ResultCode::Error);
        // The two entries whose paths do not fit could not be named, so they stay, and the error
        // above tells the caller that the tree is not gone.
        EXPECT_TRUE(std::filesystem::exists(longFile));
        EXPECT_TRUE(std::filesystem::exists(longFolder));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    // An empty path names no file. Resolved as a relative one it would be the working folder, or the asset
    // cache with @products@ set, and destroying or renaming "" would take the whole of that folder.
    //! A chain of nested folders "d" under root, depth deep; returns the deepest.
    std::string MakeNestedFolders(const std::string& root, int depth)
    {
        std::string leaf = root;
        // mkdir makes one folder at a time, so root is made first and a depth of 2 then gives
        // root/d/d. Root must not exist beforehand, or this check fails.
        EXPECT_EQ(::mkdir(root.c_str(), 0775), 0) << root;
        for (int level = 0; level < depth; ++level)
        {
            leaf += "/d";
            EXPECT_EQ(::mkdir(leaf.c_str(), 0775), 0) << leaf;
        }
        return leaf;
    }

    // Linux names folders far deeper than 64 parts within a path's length, and CreatePath makes them.
    TEST(LocalFileIO, AFolderOfMoreThanSixtyFourPartsIsListedAndDestroyed)
    {
        VqTest::SettingsTempFolder temp;
        VqTest::RecordingTrace trace;
        const std::string root = temp.Path("deep");
        // 70 levels, a little more than 64, so a walk with room for only 64 parts would fail here.
        const std::string leaf = MakeNestedFolders(root, 70);
        ASSERT_TRUE(std::ofstream(leaf + "/f.txt").good());

        LocalFileIO fileIO;
        std::vector<std::string> found;
        EXPECT_EQ(fileIO.FindFiles(leaf.c_str(), "*", [&found](const char* path) { found.emplace_back(path); return true; }),
            VQ::IO::ResultCode::Success);
        EXPECT_EQ(found, (std::vector<std::string>{ leaf + "/f.txt" }));
        // Adds two more folders below the deepest one, so making folders is checked at that depth
        // as well.
        EXPECT_EQ(fileIO.CreatePath((leaf + "/e/e").c_str()), VQ::IO::ResultCode::Success);
        EXPECT_TRUE(std::filesystem::is_directory(leaf + "/e/e"));
        EXPECT_EQ(fileIO.DestroyPath(root.c_str()), VQ::IO::ResultCode::Success);
        EXPECT_FALSE(std::filesystem::exists(root));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // Destroying a tree takes no stack in proportion to its depth: at several kilobytes a level, a tree as deep as
    // a path can name (about 500 levels) overflowed a default engine thread, and one half as deep a thread of
    // half that stack.
    TEST(LocalFileIO, ATreeDeeperThanAThreadsStackCouldWalkIsDestroyed)
    {
        VqTest::SettingsTempFolder temp;
        const std::string root = temp.Path("deep");
        const std::string leaf = MakeNestedFolders(root, 260);
        ASSERT_TRUE(std::ofstream(leaf + "/f.txt").good());

        // EXPECT_EXIT runs the statement in a child process. A stack overflow there ends the child
        // with a signal, which counts as a failed expectation, and the other tests go on.
        EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                        [&]()
                        {
                            LocalFileIO fileIO;
                            if (fileIO.DestroyPath(root.c_str()) != VQ::IO::ResultCode::Success)
                            {
                                // Leaves at once with a code other than the 0 expected, so a
                                // destruction that reports failure is told from one that worked.
                                std::_Exit(1);
                            }
                        }),
            ::testing::ExitedWithCode(0), "")
            << "the stack ran out, or the tree was not destroyed";
        // The parent can check this because the child worked on the same disk; only its memory was
        // separate.
        EXPECT_FALSE(std::filesystem::exists(root));
    }

    TEST(LocalFileIO, AnEmptyPathIsNeitherDestroyedNorRenamed)
    {
        for (const bool withProducts : { false, true })
        {
            VqTest::SettingsTempFolder temp;
            temp.Write("folder/kept.txt", "kept");
            const std::string folder = temp.Path("folder");
            // Puts the folder at risk where an empty path would lead: the working folder itself
            // without @products@, or the cache with it. In the second round the working folder is
            // a different one, so only the alias could lead there.
            VqFrameworkTest::WorkingFolder working(withProducts ? temp.Path() : folder);
            LocalFileIO fileIO;
            if (withProducts)
            {
                fileIO.SetAlias("@products@", folder.c_str());
            }
            EXPECT_EQ(fileIO.DestroyPath(""), ResultCode::Error) << withProducts;
            EXPECT_EQ(fileIO.Rename("", temp.Path("moved").c_str()), ResultCode::Error) << withProducts;
            EXPECT_EQ(temp.Read("folder/kept.txt"), "kept") << withProducts;
        }
        // Nor is anything moved onto what "" would stand for: an empty cache or working folder would be replaced.
        for (const bool withProducts : { false, true })
        {
            VqTest::SettingsTempFolder temp;
            temp.Write("source/moved.txt", "moved");
            // The target has to be empty: POSIX rename lets a folder replace an empty folder, so a
            // wrongly resolved "" would succeed here instead of failing by luck.
            std::filesystem::create_directories(temp.Path("empty"));
            VqFrameworkTest::WorkingFolder working(withProducts ? temp.Path() : temp.Path("empty"));
            LocalFileIO fileIO;
            if (withProducts)
            {
                fileIO.SetAlias("@products@", temp.Path("empty").c_str());
            }
            EXPECT_EQ(fileIO.Rename(temp.Path("source").c_str(), ""), ResultCode::Error) << withProducts;
            EXPECT_EQ(temp.Read("source/moved.txt"), "moved") << withProducts;
        }
    }

    // A path too long to resolve leaves nothing to look at, which is not the same as nothing being there: a
    // tree that exists under such a path is reported as not destroyed, and stays whole.
    TEST(LocalFileIO, AFolderTooLongToResolveIsNotReportedDestroyed)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder temp;
        std::string relative;
        // Parts of 200 characters joined by separators until the text alone is longer than a path
        // may be. Each part is a valid name, so the folder can exist on disk.
        while (relative.size() < VQ::IO::MaxPathLength + 10)
        {
            relative += (relative.empty() ? "" : "/") + std::string(200, 'r');
        }
        struct Case
        {
            const char* m_name;
            bool m_withProducts;
            std::string m_path;
        };
        const Case cases[] = {
            { "absolute", false, temp.PathOfLength(VQ::IO::MaxPathLength + 80) },
            { "relative to the asset cache", true, relative },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Where the tree really lies: an absolute path as it is, the relative one below the
            // folder that @products@ is set to in that case.
            const std::string onDisk = c.m_path.front() == '/' ? c.m_path : temp.Path() + "/" + c.m_path;
            std::filesystem::create_directories(onDisk);
            std::ofstream(onDisk + "/kept.txt") << "kept";
            LocalFileIO fileIO;
            if (c.m_withProducts)
            {
                fileIO.SetAlias("@products@", temp.Path().c_str());
            }
            EXPECT_EQ(fileIO.DestroyPath(c.m_path.c_str()), ResultCode::Error);
            // The file inside shows that nothing was removed before the error was returned.
            EXPECT_EQ(ReadFile(onDisk + "/kept.txt"), "kept");
        }
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(LocalFileIO, AFilterOfManyStarsIsMatchedWithoutTryingEverySplit)
    {
        VqTest::SettingsTempFolder temp;
        const std::string name = std::string(60, 'a') + ".txt";
        temp.Write(name, "x");
        LocalFileIO fileIO;
        struct Case
        {
            std::string m_filter;
            bool m_matches;
        };
        // The name is 60 times "a" and ".txt". The first filter asks for a final "b" that the name
        // lacks, so a matcher trying each way to share the letters among the stars would run
        // through a vast number of splits before giving up. The others do match: one ignoring
        // case, and two with "?" standing for exactly one character.
        const Case cases[] = {
            { "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", false },
            { "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*.TXT", true },
            { "a*?*a*t", true },
            { "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*?", true },
        };
        for (const Case& c : cases)
        {
            int found = 0;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(fileIO.FindFiles(temp.Path().c_str(), c.m_filter.c_str(),
                          [&found](const char*)
                          {
                              ++found;
                              return true;
                          }),
                ResultCode::Success);
            EXPECT_EQ(found, c.m_matches ? 1 : 0) << c.m_filter;
            // The bound is generous for a matcher that goes back only to the latest star, and far
            // too short for one that tries the splits.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.m_filter;
        }
    }

    TEST(LocalFileIO, FindFilesMatchesIgnoringCaseAndStopsWhenAsked)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("a.log", "");
        temp.Write("b.LOG", "");
        temp.Write("c.txt", "");
        LocalFileIO fileIO;
        std::vector<std::string> found;
        EXPECT_EQ(fileIO.FindFiles(temp.Path().c_str(), "*.LOG",
                      [&found](const char* path)
                      {
                          found.emplace_back(path);
                          return true;
                      }),
            ResultCode::Success);
        // A folder is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{ temp.Path("a.log"), temp.Path("b.LOG") }));

        int calls = 0;
        // The callback returns false on its first call, as 1 < 1 does not hold. Three files match
        // "*", so a count of 1 shows that the listing stopped on that answer.
        fileIO.FindFiles(temp.Path().c_str(), "*", [&calls](const char*) { return ++calls < 1; });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(fileIO.FindFiles(temp.Path("nope").c_str(), "*", [](const char*) { return true; }), ResultCode::Error);
    }

    TEST(LocalFileIO, ResolvesAbsoluteAndAliasedPaths)
    {
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        bool resolved = false;
        // A doubled separator becomes one and a backslash becomes a slash; outside the cache the
        // case is kept.
        EXPECT_EQ(Resolve(fileIO, "/abs//dir\\file", &resolved), "/abs/dir/file");
        EXPECT_TRUE(resolved);

        fileIO.SetAlias("@products@", "/cache/pc");
        // With @products@ set, a relative path is taken as one inside the cache and lower-cased.
        EXPECT_EQ(Resolve(fileIO, "Foo/Bar.TXT", &resolved), "/cache/pc/foo/bar.txt");
        EXPECT_TRUE(resolved);
        EXPECT_EQ(Resolve(fileIO, "@products@"), "/cache/pc");
        // An absolute path that lies in the cache is treated like an aliased one: what follows the
        // folder is lower-cased.
        EXPECT_EQ(Resolve(fileIO, "/cache/pc/Upper"), "/cache/pc/upper");

        fileIO.SetAlias("@user@", "/home/u/Project/user");
        EXPECT_EQ(Resolve(fileIO, "@user@\\Log\\A.txt"), "/home/u/Project/user/Log/A.txt") << "only the cache is lower-cased";

        // The alias name has to be followed by a separator or the end. Here an "x" follows, so the
        // text comes back unchanged with a false result and a warning.
        EXPECT_EQ(Resolve(fileIO, "@products@x/y", &resolved), "@products@x/y");
        EXPECT_FALSE(resolved);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "LocalFileIO::ResolveAlias: Failed to resolve an alias: @products@x/y" }));

        FixedMaxPath fixed;
        EXPECT_TRUE(fileIO.ResolvePath(fixed, "@user@/x"));
        EXPECT_EQ(std::string(fixed.c_str()), "/home/u/Project/user/x");
        EXPECT_EQ(std::string(fileIO.ResolvePath(VQ::IO::PathView("@products@/A")).value().c_str()), "/cache/pc/a");
    }

    // The asset cache holds its files under lower-cased names: under a process locale whose tolower keeps 'I' (a host
    // that adopted a Turkish user's locale) a path into it must still name those files.
    TEST(LocalFileIO, CachePathsAreLowerCasedByAToZWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        // If the locale could not be set up, "I" would be lowered as usual and the cases below
        // would show nothing.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        LocalFileIO fileIO;
        fileIO.SetAlias("@products@", "/cache/pi");
        fileIO.SetAlias("@icons@", "/home/u/Icons");
        // Each path holds a capital "I", the letter at stake. In the last case the cache folder is
        // recognised ignoring case but left as the caller spelt it; only the part behind it is
        // lower-cased.
        const std::pair<const char*, const char*> cases[] = {
            { "Images/ICON.dds", "/cache/pi/images/icon.dds" },
            { "@products@/Images/ICON.dds", "/cache/pi/images/icon.dds" },
            { "/cache/pi/Images/ICON.dds", "/cache/pi/images/icon.dds" },
            { "/CACHE/PI/Images/ICON.dds", "/CACHE/PI/images/icon.dds" },
        };
        for (const auto& [path, expected] : cases)
        {
            EXPECT_EQ(Resolve(fileIO, path), expected) << path;
        }
        FixedMaxPath replaced;
        // "@ICONS@" has to find "@icons@" although the locale would not turn "I" into "i". The
        // file name keeps its case, as the folder is not in the cache.
        ASSERT_TRUE(fileIO.ReplaceAlias(replaced, VQ::IO::PathView("@ICONS@/Info.png")));
        EXPECT_EQ(std::string(replaced.c_str()), "/home/u/Icons/Info.png") << "alias names match without A to Z case";
    }

    // Only what lies inside the asset cache is lower-cased: a folder beside it whose name merely begins like
    // the cache's is not the cache, and lower-cased its path would name other files.
    TEST(LocalFileIO, AFolderBesideTheCacheNamedLikeItKeepsItsCase)
    {
        LocalFileIO fileIO;
        fileIO.SetAlias("@products@", "/p/Cache/pc");
        fileIO.SetAlias("@root@", "/p");
        // "pcOld" and "pc_2" begin with "pc" but are different folder names, so a comparison of
        // the leading characters alone would take them for the cache. The last case is inside it,
        // because the folder itself is compared ignoring case.
        const struct
        {
            const char* m_path;
            const char* m_resolved;
        } cases[] = {
            { "/p/Cache/pcOld/Robot.XML", "/p/Cache/pcOld/Robot.XML" },
            { "@root@/Cache/pc_2/Robot.XML", "/p/Cache/pc_2/Robot.XML" },
            { "/p/Cache/pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "@root@/Cache/pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/P/cache/PC/Robot.XML", "/P/cache/PC/robot.xml" },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(Resolve(fileIO, c.m_path), c.m_resolved) << c.m_path;
        }
    }

    // A path resolves with its separators normalised; whether it lies in the cache, and so is lower-cased, is
    // asked of that same normalised form, or one spelling of a cache file would name another.
    TEST(LocalFileIO, ACachePathSpeltWithOtherSeparatorsIsLowerCasedAllTheSame)
    {
        struct Case
        {
            const char* m_products;
            const char* m_path;
            const char* m_resolved;
        };
        // The repeated or reversed separators stand in the path, behind an alias, or in the folder
        // set for @products@ itself. The "pcOld" case makes sure that normalising does not widen
        // the match. In the last case an alias leads into the cache: its folder keeps the spelling
        // "Deep", and only what follows the alias is lower-cased.
        const Case cases[] = {
            { "/p/Cache/pc", "/p//Cache/pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p/Cache/pc", "/p/Cache\\pc\\Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p/Cache/pc", "@root@//Cache/pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p/Cache/pc", "@root@\\Cache\\pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p//Cache/pc", "/p/Cache/pc/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p//Cache/pc", "@products@/Robot.XML", "/p/Cache/pc/robot.xml" },
            { "/p/Cache/pc", "@root@//Cache/pcOld/Robot.XML", "/p/Cache/pcOld/Robot.XML" },
            { "/p/Cache/pc", "@deep@/Robot.XML", "/p/Cache/pc/Deep/robot.xml" },
        };
        for (const Case& c : cases)
        {
            // A new instance for each case, because the folder of @products@ differs between them.
            LocalFileIO fileIO;
            fileIO.SetAlias("@products@", c.m_products);
            fileIO.SetAlias("@root@", "/p");
            fileIO.SetAlias("@deep@", "/p/Cache/pc/Deep");
            EXPECT_EQ(Resolve(fileIO, c.m_path), c.m_resolved) << c.m_products << " " << c.m_path;
        }
    }

    TEST(LocalFileIO, AGemRootPathLongerThanTheBufferIsRefusedNotCut)
    {
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        // The alias is resolved with the help of the registered settings, so the registry has to
        // be registered before the first resolve. It is a local object and is unregistered again
        // before the test ends.
        VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry);
        registry.Set("/XELT/DistributionLayout", true);
        registry.Set("/Vantor/VqCore/Bootstrap/engine_path", "/opt/engine");
        LocalFileIO fileIO;
        const std::string path = "@gemroot:T@/textures/stone.png";
        // The engine root is found by scanning up from the program when it lies below one.
        const std::string expected = std::string(VQ::SettingsRegistryMergeUtils::FindEngineRoot(registry).c_str()) + "/Gems/textures/stone.png";
        // The test rests on this: were the result not longer than the input, a size check on the
        // input alone would be enough and the case below would prove nothing.
        EXPECT_GT(expected.size(), path.size()) << "the resolved path is the longer one";
        // One byte more than the text, for the terminator: the smallest buffer that is accepted.
        std::vector<char> buffer(expected.size() + 1, 'x');
        EXPECT_TRUE(fileIO.ResolvePath(path.c_str(), buffer.data(), buffer.size()));
        EXPECT_EQ(std::string(buffer.data()), expected);
        // One byte short: cut, the result would name another file, stone.pn.
        buffer.assign(expected.size(), 'x');
        EXPECT_FALSE(fileIO.ResolvePath(path.c_str(), buffer.data(), buffer.size()));
        // A refused call may leave the buffer without a terminator, so strnlen bounds the search.
        // What is left must not be the expected path without its last letter.
        EXPECT_NE(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())), expected.substr(0, expected.size() - 1));
        EXPECT_TRUE(trace.Saw("Resolved path size " + std::to_string(expected.size()) + " not large enough. It needs to be " +
            std::to_string(expected.size() + 1)))
            << ::testing::PrintToString(trace.Asserts());
        VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry);
    }

    // A long alias name for a short folder: the path only begins with the name, so it is copied as it is,
    // and that copy needs more room than the aliased form would have.
    TEST(LocalFileIO, APathOnlyBeginningWithAnAliasNameNeverWritesPastTheBuffer)
    {
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        const std::string name = "@averyveryverylongaliasname@";
        fileIO.SetAlias(name.c_str(), "/");
        const std::string path = name + "tail";
        // For "tail" this gives 4 + 2 = 6 bytes, just enough for the aliased form "/tail" and its
        // terminator. The name has 28 characters, so the path copied as it stands has 32 and needs
        // 33 bytes.
        const std::size_t size = path.size() - name.size() + 2;
        // The real buffer has 40 bytes, of which only 6 are offered. A write past them lands in
        // memory the test owns, where it replaces a "#" and can be seen.
        std::vector<char> buffer(path.size() + 8, '#');
        EXPECT_FALSE(fileIO.ResolvePath(path.c_str(), buffer.data(), size));
        EXPECT_EQ(std::string(buffer.begin() + size, buffer.end()), std::string(buffer.size() - size, '#'))
            << "written past the " << size << " bytes given";
        EXPECT_TRUE(trace.Saw("Resolved path size " + std::to_string(size) + " not large enough. It needs to be " +
            std::to_string(path.size() + 1)))
            << ::testing::PrintToString(trace.Asserts());
    }

    // A path too long to resolve is refused: never resolved as the empty path, which names the products folder.
    TEST(LocalFileIO, PathsTooLongToResolveAreRefusedAndNameNoOtherFolder)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder temp;
        // The witness: if the long path were resolved as an empty one, the search below would list
        // the products folder and report this file.
        temp.Write("cached.txt", "");
        LocalFileIO fileIO;
        fileIO.SetAlias("@products@", temp.Path().c_str());
        const std::string tooLong(VQ::IO::MaxPathLength + 10, 'd');

        FixedMaxPath fixed;
        EXPECT_FALSE(fileIO.ResolvePath(fixed, tooLong.c_str()));
        EXPECT_TRUE(fixed.empty());
        EXPECT_FALSE(fileIO.ResolvePath(VQ::IO::PathView(tooLong.c_str())).has_value());
        // Starts as true so that the check below shows the call has set it.
        bool resolved = true;
        EXPECT_EQ(Resolve(fileIO, tooLong.c_str(), &resolved), "");
        EXPECT_FALSE(resolved);
        std::vector<std::string> found;
        EXPECT_EQ(fileIO.FindFiles(tooLong.c_str(), "*",
                      [&found](const char* path)
                      {
                          found.emplace_back(path);
                          return true;
                      }),
            ResultCode::Error);
        EXPECT_TRUE(found.empty()) << found.front();
    }

    // A path given with its length may hold a NUL; resolved as the text before it, it would name another file or
    // folder (a line of a resource list, a folder to create). Such a path is refused.
    TEST(LocalFileIO, APathHoldingANulIsRefusedNotCutAtIt)
    {
        VqTest::SettingsTempFolder temp;
        LocalFileIO fileIO;
        // The text is "made", a NUL and "/deeper". Read as a C string it would end at "made" and
        // name a different folder.
        const std::string withNul = temp.Path("made") + std::string(1, '\0') + "/deeper";
        // Built from pointer and length, since a view made from the pointer alone would stop at
        // the NUL.
        const VQ::IO::PathView view(VQStd::string_view(withNul.data(), withNul.size()));
        FixedMaxPath fixed;
        EXPECT_FALSE(fileIO.ResolvePath(fixed, view));
        EXPECT_TRUE(fixed.empty()) << fixed.c_str();
        EXPECT_FALSE(fileIO.ResolvePath(view).has_value());

        // Installed for the resource list, which is given no file IO of its own, and cleared again
        // below before fileIO is destroyed.
        VQ::IO::FileIOBase::SetDirectInstance(&fileIO);
        VQ::IO::CResourceList list;
        VqTest::RecordingTrace trace;
        list.Add(VQStd::string_view(withNul.data(), withNul.size()));
        // The refused line adds no entry, so the list has no first one.
        EXPECT_EQ(list.GetFirst(), nullptr) << list.GetFirst();
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
    }

    TEST(LocalFileIO, RelativePathWithoutProductsIsMadeAbsoluteButNotResolved)
    {
        LocalFileIO fileIO;
        bool resolved = true;
        // With no @products@ folder to put it in, the path is completed from the working folder.
        // The false result tells the caller that no alias stood behind it.
        const std::string result = Resolve(fileIO, "some/relative.txt", &resolved);
        EXPECT_FALSE(resolved);
        EXPECT_EQ(result, (std::filesystem::current_path() / "some/relative.txt").string());
    }

    TEST(LocalFileIO, ConvertToAliasPrefersTheLongestFolder)
    {
        LocalFileIO fileIO;
        fileIO.SetAlias("@projectroot@", "/p");
        fileIO.SetAlias("@products@", "/p/Cache");
        struct Case
        {
            const char* m_input;
            const char* m_expected;
        };
        // "/p/Cache/x" lies in both folders and takes the alias of the longer one. "/p" itself
        // becomes the bare alias, and "/pp/file" stays as it is, because it shares only leading
        // characters with "/p" and not a whole part.
        const Case cases[] = {
            { "/p/Cache/x", "@products@/x" },
            { "/p/src", "@projectroot@/src" },
            { "/p", "@projectroot@" },
            { "/elsewhere/file", "/elsewhere/file" },
            { "/pp/file", "/pp/file" },
        };
        for (const Case& c : cases)
        {
            // The conversion happens in the buffer and can lengthen the text, so the buffer is
            // larger than the input: the 2 characters of "/p" become the 13 of "@projectroot@".
            char buffer[VQ::IO::MaxPathLength];
            std::strcpy(buffer, c.m_input);
            ASSERT_TRUE(fileIO.ConvertToAlias(buffer, sizeof(buffer)).has_value()) << c.m_input;
            EXPECT_STREQ(buffer, c.m_expected);
            EXPECT_EQ(std::string(fileIO.ConvertToAlias(VQ::IO::PathView(c.m_input)).value().c_str()), c.m_expected);
        }
    }

    TEST(LocalFileIO, ConvertToAliasKeepsTheRestWhereSeparatorsRepeat)
    {
        // The folder is matched part by part, so it may be spelt with more separators on either side than the
        // other has: what follows it must still be the input's own remainder, whole.
        struct Case
        {
            const char* m_folder;
            const char* m_input;
            const char* m_expected;
        };
        // Only the matched folder is replaced. In "/p/Cache//x" both separators belong to the
        // remainder and stay, giving "@products@//x", and a trailing separator stays as well. In
        // "/p/x/../Cache/y" the detour is part of the matched folder and goes. With "/" as the
        // folder its separator still has to appear between the alias and "x".
        const Case cases[] = {
            { "/p/Cache", "/p//Cache/x", "@products@/x" },
            { "/p/Cache", "//p/Cache/x/y", "@products@/x/y" },
            { "/p/Cache", "/p/Cache//x", "@products@//x" },
            { "/p//Cache", "/p/Cache/x", "@products@/x" },
            { "/p/Cache/", "/p//Cache/x", "@products@/x" },
            { "/p/Cache", "/p//Cache", "@products@" },
            { "/p/Cache", "/p/./Cache/x", "@products@/x" },
            { "/p/Cache", "/p/x/../Cache/y", "@products@/y" },
            { "/p/Cache/", "/p/Cache/x", "@products@/x" },
            { "/p/Cache", "/p/Cache/x/", "@products@/x/" },
            { "/", "/x", "@products@/x" },
        };
        for (const Case& c : cases)
        {
            LocalFileIO fileIO;
            fileIO.SetAlias("@products@", c.m_folder);
            // Both forms of ConvertToAlias, in a buffer and into a returned path, have to agree on
            // each case.
            char buffer[VQ::IO::MaxPathLength];
            std::strcpy(buffer, c.m_input);
            ASSERT_TRUE(fileIO.ConvertToAlias(buffer, sizeof(buffer)).has_value()) << c.m_input;
            EXPECT_STREQ(buffer, c.m_expected) << c.m_folder << " " << c.m_input;
            const std::optional<FixedMaxPath> converted = fileIO.ConvertToAlias(VQ::IO::PathView(c.m_input));
            ASSERT_TRUE(converted.has_value()) << c.m_input;
            EXPECT_STREQ(converted->c_str(), c.m_expected) << c.m_folder << " " << c.m_input;
        }
    }

    // A path is inside a folder by its parts, however many it has: one 70 folders down in the cache is still there.
    TEST(LocalFileIO, APathOfMoreThanSixtyFourPartsIsKnownToLieInTheCache)
    {
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        fileIO.SetAlias("@products@", "/p/Cache");
        std::string rest;
        // With "p", "Cache" and the file name the path has 73 parts.
        for (int level = 0; level < 70; ++level)
        {
            rest += "/d";
        }
        rest += "/f.txt";
        const std::string path = "/p/Cache" + rest;

        const std::optional<FixedMaxPath> converted = fileIO.ConvertToAlias(VQ::IO::PathView(path.c_str()));
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(std::string(converted->c_str()), "@products@" + rest);

        // The file does not exist, so the removal fails in any case. What matters is the error
        // reported with it, which shows that the path was recognised as lying in the cache.
        EXPECT_EQ(fileIO.Remove(path.c_str()), ResultCode::Error);
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("You may not alter data inside the asset cache."), std::string::npos);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // "." and ".." parts take the lexical form, and that form is no shorter for them: a folder reached through one
    // and 70 folders down is listed, still lies in the cache, and its rest is still the input's own.
    TEST(LocalFileIO, APathOfMoreThanSixtyFourPartsWithDotPartsIsListedAndKnownToLieInTheCache)
    {
        VqTest::SettingsTempFolder temp;
        VqTest::RecordingTrace trace;
        const std::string root = temp.Path("deep");
        const std::string leaf = MakeNestedFolders(root, 70);
        ASSERT_TRUE(std::ofstream(leaf + "/f.txt").good());
        std::string deep;
        for (int level = 0; level < 70; ++level)
        {
            deep += "/d";
        }
        LocalFileIO fileIO;
        // For a root of "r" these are "r/./d/d...", "r/d/../d/d..." and "r/d/d.../.": a dot part
        // in front, a step in and out again, and a dot part at the end. All three name the same
        // deepest folder.
        for (const std::string& spelt : { root + "/." + deep, root + "/d/.." + deep, root + deep + "/." })
        {
            std::vector<std::string> found;
            EXPECT_EQ(fileIO.FindFiles(spelt.c_str(), "*", [&found](const char* path) { found.emplace_back(path); return true; }),
                ResultCode::Success) << spelt;
            // Entries are reported under the plain path, without the dot parts of the folder that
            // was asked for.
            EXPECT_EQ(found, (std::vector<std::string>{ leaf + "/f.txt" })) << spelt;
        }
        // Destroys the deepest folder only; the levels above it stay, so it is the leaf that is
        // checked and not the root.
        EXPECT_EQ(fileIO.DestroyPath((root + "/." + deep).c_str()), ResultCode::Success);
        EXPECT_FALSE(std::filesystem::exists(leaf));

        fileIO.SetAlias("@products@", "/p/Cache");
        const std::string path = "/p/Cache/." + deep + "/f.txt";
        const std::optional<FixedMaxPath> converted = fileIO.ConvertToAlias(VQ::IO::PathView(path.c_str()));
        ASSERT_TRUE(converted.has_value());
        // The remainder keeps its "/." as written: the lexical form serves to find the folder, not
        // to rewrite what follows it.
        EXPECT_EQ(std::string(converted->c_str()), "@products@/." + deep + "/f.txt");
        EXPECT_EQ(fileIO.Remove(path.c_str()), ResultCode::Error);
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("You may not alter data inside the asset cache."), std::string::npos);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(LocalFileIO, TheLexicalFormOfAPathOfAnyDepthDropsDotPartsAndKeepsLeadingParentParts)
    {
        // 600 parent steps take only 3 characters each, which makes the number of parts, not the
        // length of a name, the limit that is met.
        std::string manyParents;
        for (int step = 0; step < 600; ++step)
        {
            manyParents += "../";
        }
        struct Case
        {
            std::string m_path;
            bool m_valid;
            std::string m_joined;
        };
        // A ".." removes the part before it, so in "a/../../x" the first one cancels "a" and the
        // second stays. At the root there is nothing to go up to, and "/../x" becomes "/x". A
        // relative path that cancels out completely is valid and empty, so an empty result must be
        // told from a refused one by IsValid.
        const Case cases[] = {
            { "/a/./b/../c", true, "/a/c" },
            { "../../x", true, "../../x" },
            { "a/../../x", true, "../x" },
            { "/../x", true, "/x" },
            { "a/..", true, "" },
            { "", true, "" },
            { "/", true, "/" },
            { "a//b/", true, "a/b" },
            { "\\a\\.\\b", true, "/a/b" },
            { manyParents + "x", false, "" }, // more parts than a path of the longest length has
        };
        for (const Case& c : cases)
        {
            const VQ::IO::LexicalParts parts(c.m_path);
            EXPECT_EQ(parts.IsValid(), c.m_valid) << c.m_path.substr(0, 40);
            EXPECT_EQ(std::string(parts.Joined().c_str()), c.m_joined) << c.m_path.substr(0, 40);
        }
    }

    TEST(LocalFileIO, DeprecatedAliasesRedirectAndReportCycles)
    {
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        fileIO.SetAlias("@new@", "/new/folder");
        // The old name holds no folder of its own but leads to the new one. It can still be used,
        // and the use is reported as an error that names the replacement.
        fileIO.SetDeprecatedAlias("@old@", "@new@");
        const char* folder = fileIO.GetAlias("@old@");
        ASSERT_NE(folder, nullptr);
        EXPECT_STREQ(folder, "/new/folder");
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FileIO: Alias \"@old@\" is deprecated. Please use alias \"@new@\" instead" }));

        // Two names leading to each other would be followed without end; the lookup notices the
        // return to a name already seen and gives null.
        fileIO.SetDeprecatedAlias("@a@", "@b@");
        fileIO.SetDeprecatedAlias("@b@", "@a@");
        EXPECT_EQ(fileIO.GetAlias("@a@"), nullptr);
        EXPECT_NE(trace.Errors().back().find("Cycle found with for alias @b@ when trying to resolve deprecated alias @a@"), std::string::npos);

        // Makes ten redirections from @s0@ to @s10@. There is no cycle, but the chain is longer
        // than the 8 steps that are followed.
        for (int step = 0; step < 10; ++step)
        {
            fileIO.SetDeprecatedAlias("@s" + std::to_string(step) + "@", "@s" + std::to_string(step + 1) + "@");
        }
        EXPECT_EQ(fileIO.GetAlias("@s0@"), nullptr);
        EXPECT_EQ(trace.Errors().back(), "FileIO: Unable to resolve path to deprecated alias @s0@ within 8 steps");
        EXPECT_EQ(fileIO.GetAlias("@unknown@"), nullptr);
    }

    TEST(LocalFileIO, WritesIntoTheAssetCacheAreReportedButDone)
    {
        VqTest::SettingsTempFolder temp;
        VqTest::RecordingTrace trace;
        LocalFileIO fileIO;
        fileIO.SetAlias("@products@", temp.Path("cache").c_str());
        fileIO.CreatePath("@products@");
        HandleType handle = 0;
        EXPECT_EQ(fileIO.Open("@products@/out.txt", OpenMode::Write, handle), ResultCode::Success);
        fileIO.Close(handle);
        // One error for the open alone: creating the cache folder before it added none. The report
        // does not stop the write, as the file exists afterwards.
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("You may not alter data inside the asset cache."), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(temp.Path("cache/out.txt")));

        fileIO.Open(temp.Path("outside.txt").c_str(), OpenMode::Write, handle);
        fileIO.Close(handle);
        // The count is unchanged, so a write outside the cache is not reported.
        EXPECT_EQ(trace.Errors().size(), 1u);
    }

    TEST(LocalFileIO, TrailingSlashHelpers)
    {
        EXPECT_EQ(std::string(LocalFileIO::CheckForTrailingSlash("a\\").c_str()), "a/");
        // An empty text stays empty: with a slash added it would name the root folder.
        EXPECT_EQ(std::string(LocalFileIO::CheckForTrailingSlash("").c_str()), "");
        EXPECT_EQ(std::string(LocalFileIO::CheckForTrailingSlash("a").c_str()), "a/");
        EXPECT_EQ(std::string(LocalFileIO::RemoveTrailingSlash("a/").c_str()), "a");
    }
} // namespace LocalFileIOTests
