#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/DynamicModuleHandle_UnixLike.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Utils/ExecutablePath.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Handle = VQ::DynamicModuleHandleUnixLike;

    // The tests open bzip2's library, which nothing else in the test program loads
    // (the core itself links zlib and zstd).
    constexpr const char* LibraryNotYetLoaded = "libbz2.so.1";

    // An empty file that stands for a library; it only has to exist.
    class FakeLibraryFile
    {
    public:
        explicit FakeLibraryFile(std::string path)
            : m_path(std::move(path))
        {
            // The temporary stream creates the file and closes it within this statement.
            std::ofstream(m_path) << "";
        }
        // Also clears the way for rmdir in the tests, which removes only empty folders. That is
        // why these objects live in inner scopes.
        ~FakeLibraryFile() { unlink(m_path.c_str()); }

    private:
        std::string m_path;
    };

    std::string UniqueName(const char* stem)
    {
        // The process id keeps test programs that run side by side from seeing each other's files.
        return std::string(stem) + std::to_string(getpid());
    }

    TEST(DynamicModuleHandle, NameCorrectionMakesALibraryFileName)
    {
        // No such files exist, so the corrected name stays as it is and is not made absolute. The
        // prefix goes after the last slash and neither part is doubled: "vqnobin/VqNoSuchFoo.so"
        // gains just "lib". "li" is shorter than the prefix it is tested for, and a path that ends
        // in a slash has no file name to correct.
        const struct
        {
            const char* m_given;
            bool m_correct;
            const char* m_expected;
        } cases[] = {
            {"VqNoSuchFoo", true, "libVqNoSuchFoo.so"},
            {"vqnobin/VqNoSuchFoo.so", true, "vqnobin/libVqNoSuchFoo.so"},
            {"libVqNoSuchFoo.so", true, "libVqNoSuchFoo.so"},
            {"li", true, "libli.so"},
            {"vqnobin/", true, "vqnobin/"},
            {"VqNoSuchFoo", false, "VqNoSuchFoo"},
        };
        for (const auto& c : cases)
        {
            const Handle handle(c.m_given, c.m_correct);
            EXPECT_STREQ(handle.GetFilename(), c.m_expected) << c.m_given;
            EXPECT_FALSE(handle.IsOpen());
        }
    }

    TEST(DynamicModuleHandle, FileInTheCurrentFolderBecomesAbsoluteBeforeTheExecutableFolder)
    {
        const std::string name = UniqueName("VqProbe");
        const std::string exeFolder(VQ::Utils::GetExecutableDirectory().Native());
        // Stays in place for the whole test, so in the second half both folders hold a file of
        // this name and the result shows which one wins.
        FakeLibraryFile besideExecutable(exeFolder + "/lib" + name + ".so");
        EXPECT_EQ(std::string(Handle(name.c_str(), true).GetFilename()), exeFolder + "/lib" + name + ".so");

        // A writable array, because mkdtemp replaces the X characters in place; afterwards it
        // holds the real folder name.
        char pattern[] = "/tmp/vqmoduleXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The working folder belongs to the whole process, so it is saved here and restored below
        // for the tests that follow.
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
        {
            FakeLibraryFile inCurrentFolder(std::string(pattern) + "/lib" + name + ".so");
            EXPECT_EQ(std::string(Handle(name.c_str(), true).GetFilename()), std::string(pattern) + "/lib" + name + ".so");
        }
        ASSERT_EQ(chdir(cwd), 0);
        rmdir(pattern);
    }

    TEST(DynamicModuleHandle, RegistryFoldersAreSearchedAfterTheExecutableFolder)
    {
        char pattern[] = "/tmp/vqmodulebinXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string root = pattern;
        ASSERT_EQ(mkdir((root + "/project").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/bin").c_str(), 0700), 0);
        const std::string inProject = UniqueName("VqInProject");
        const std::string installed = UniqueName("VqInstalled");
        {
            FakeLibraryFile projectLibrary(root + "/project/lib" + inProject + ".so");
            FakeLibraryFile installedLibrary(root + "/bin/lib" + installed + ".so");
            // Without a registry neither folder is known.
            EXPECT_STREQ(Handle(inProject.c_str(), true).GetFilename(), ("lib" + inProject + ".so").c_str());

            // Lives inside the block and is unregistered before the block ends, so the interface
            // does not keep a pointer to a destroyed registry.
            VQ::SettingsRegistryImpl registry;
            ASSERT_TRUE(registry.Set("/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath", VQStd::string_view(root + "/project")));
            ASSERT_TRUE(registry.Set("/ZENO/Runtime/FilePaths/EngineRootFolder", VQStd::string_view(root)));
            // A relative folder is joined to the engine root: "bin" gives root + "/bin". The
            // project's folder above is set as a full path and used as it stands.
            ASSERT_TRUE(registry.Set("/ZENO/Runtime/FilePaths/InstalledBinariesFolder", "bin"));
            ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry));
            EXPECT_EQ(std::string(Handle(inProject.c_str(), true).GetFilename()), root + "/project/lib" + inProject + ".so");
            EXPECT_EQ(std::string(Handle(installed.c_str(), true).GetFilename()), root + "/bin/lib" + installed + ".so");
            // A name found in none of the folders keeps its corrected form without a path.
            EXPECT_STREQ(Handle("VqNowhere", true).GetFilename(), "libVqNowhere.so");
            EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry));
        }
        rmdir((root + "/project").c_str());
        rmdir((root + "/bin").c_str());
        rmdir(root.c_str());
    }

    TEST(DynamicModuleHandle, OpensFindsSymbolsAndCloses)
    {
        VqTest::RecordingTrace trace;
        Handle handle(LibraryNotYetLoaded, false);
        // Fails because nothing has loaded the library yet, and must not load it as a side effect.
        EXPECT_EQ(handle.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadFailure);
        EXPECT_FALSE(handle.IsOpen());

        ASSERT_EQ(handle.OpenLibrary(Handle::None), Handle::LoadStatus::LoadSuccess);
        EXPECT_TRUE(handle.IsOpen());
        EXPECT_NE(handle.FindSymbol("BZ2_bzlibVersion"), nullptr);
        EXPECT_EQ(handle.FindSymbol("vqNoSuchSymbol"), nullptr);

        // A second handle on a library the process has open finds it without loading.
        Handle second(LibraryNotYetLoaded, false);
        EXPECT_EQ(second.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadSuccess);
        // The second handle gives back only its own hold on the library; the first is still open
        // and is closed next.
        EXPECT_TRUE(second.CloseLibrary());

        EXPECT_TRUE(handle.CloseLibrary());
        EXPECT_FALSE(handle.IsOpen());
        // The process does export malloc, so a result here would mean that a closed handle
        // searches the whole process.
        EXPECT_EQ(handle.FindSymbol("malloc"), nullptr);
        EXPECT_FALSE(handle.CloseLibrary());

        const auto printed = trace.Messages("printf");
        // Three attempts to open print two lines each: the attempt and its outcome.
        ASSERT_EQ(printed.size(), 6u);
        EXPECT_EQ(printed[0], "Attempting to load module:libbz2.so.1\n");
        // Only the start is compared, as the rest is the loader's own error text.
        EXPECT_EQ(printed[1].rfind("Failed with error:\n", 0), 0u) << printed[1];
        EXPECT_EQ(printed[2], "Attempting to load module:libbz2.so.1\n");
        EXPECT_EQ(printed[3], "Success!\n");
        EXPECT_EQ(printed[5], "Success! System already had it opened.\n");
        for (const auto& report : trace.Reports())
        {
            EXPECT_EQ(report.m_window, "Module");
        }
    }

    TEST(DynamicModuleHandle, MissingLibraryFailsWhenOpenedAndClosedHandleFindsNothing)
    {
        VqTest::RecordingTrace trace;
        Handle handle("VqNoSuchModule", true);
        // The constructor accepts a missing library; the failure comes when it is opened, and the
        // message names the corrected file.
        EXPECT_EQ(handle.OpenLibrary(Handle::ExportSymbolsGlobally), Handle::LoadStatus::LoadFailure);
        const auto printed = trace.Messages("printf");
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_NE(printed[1].find("libVqNoSuchModule.so"), std::string::npos) << printed[1];
        // With no library open nothing is found, not even what the rest of the process exports.
        EXPECT_EQ(handle.FindSymbol("malloc"), nullptr);
    }

    TEST(DynamicModuleHandle, DestructionClosesAnOpenLibrary)
    {
        {
            Handle handle(LibraryNotYetLoaded, false);
            ASSERT_EQ(handle.OpenLibrary(Handle::None), Handle::LoadStatus::LoadSuccess);
        }
        // If the destroyed handle had kept its hold, the library would still be loaded and this
        // open would succeed.
        Handle probe(LibraryNotYetLoaded, false);
        EXPECT_EQ(probe.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadFailure);
    }

    TEST(DynamicModuleHandle, OverlongNameIsReportedAndLeftEmpty)
    {
        VqTest::RecordingTrace trace;
        // A name that does not fit is dropped as a whole. A shortened one could point to a
        // different file.
        const std::string longName(1100, 'a');
        const Handle handle(longName.c_str(), true);
        EXPECT_STREQ(handle.GetFilename(), "");
        EXPECT_EQ(trace.Messages("assert").size(), 1u);
    }

    TEST(DynamicModuleHandle, AHandleWithoutANameOpensNothing)
    {
        // The loader's answer to an empty name is the main program: opening must not pass for the module.
        VqTest::RecordingTrace trace;
        const std::string longName(1100, 'a');
        // The name is too long with and without correction, so both ways end in a handle with an
        // empty name.
        for (const bool correct : { true, false })
        {
            Handle handle(longName.c_str(), correct);
            EXPECT_EQ(handle.OpenLibrary(Handle::None), Handle::LoadStatus::LoadFailure) << correct;
            EXPECT_FALSE(handle.IsOpen());
            EXPECT_EQ(handle.FindSymbol("malloc"), nullptr);
            EXPECT_FALSE(handle.Load(Handle::None));
            EXPECT_FALSE(handle.CloseLibrary());
        }
    }

    TEST(DynamicModuleHandle, OpeningTwiceIsOneOpenAndOneCloseUnloads)
    {
        Handle handle(LibraryNotYetLoaded, false);
        Handle probe(LibraryNotYetLoaded, false);
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round); // the second round opens again after the close
            ASSERT_EQ(handle.OpenLibrary(Handle::None), Handle::LoadStatus::LoadSuccess);
            // Opening an open handle succeeds without taking another hold on the library.
            // Otherwise the single close below would leave it loaded, and the probe would find it.
            EXPECT_EQ(handle.OpenLibrary(Handle::None), Handle::LoadStatus::LoadSuccess);
            EXPECT_TRUE(handle.Load(Handle::None));
            EXPECT_TRUE(handle.IsOpen());
            EXPECT_TRUE(handle.CloseLibrary());
            EXPECT_FALSE(handle.IsOpen());
            EXPECT_EQ(probe.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadFailure) << "the library stayed loaded";
        }
    }

    // bzip2's library has no initialise entry point. A load that requires one is refused, and its refusal undoes
    // only what it opened itself: a library the handle already had open stays open.
    TEST(DynamicModuleHandle, ALoadRefusedForAMissingEntryPointClosesOnlyWhatItOpened)
    {
        VqTest::RecordingTrace trace;
        Handle handle(LibraryNotYetLoaded, false);
        Handle probe(LibraryNotYetLoaded, false);

        // The library itself loads, but the required entry point is missing, so the load has to
        // close it again before it returns false.
        EXPECT_FALSE(handle.Load(Handle::RequireInitializeEntry));
        EXPECT_FALSE(handle.IsOpen());
        EXPECT_EQ(probe.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadFailure) << "the refused load left the library loaded";

        ASSERT_TRUE(handle.Load(Handle::None));
        // This time the library was open before the call, so the refusal must leave it open and
        // its symbols reachable.
        EXPECT_FALSE(handle.Load(Handle::RequireInitializeEntry));
        EXPECT_TRUE(handle.IsOpen());
        EXPECT_NE(handle.FindSymbol("BZ2_bzlibVersion"), nullptr);
        EXPECT_TRUE(handle.Unload());
        EXPECT_EQ(probe.OpenLibrary(Handle::OnlyIfAlreadyOpen), Handle::LoadStatus::LoadFailure) << "the library stayed loaded";

        const auto errors = trace.Messages("error");
        // One error for each of the two refused loads; the load without the requirement reports
        // none.
        ASSERT_EQ(errors.size(), 2u);
        for (const auto& error : errors)
        {
            EXPECT_NE(error.find("Unable to locate required entry point 'InitializeDynamicModule'"), std::string::npos) << error;
        }
    }
} // namespace
