/*
 * Exercises saving, loading and removing view bookmarks through ViewBookmarkInterface, and checks
 * the returned values, the logged messages and the bookmark file's content. The fixture sets up a
 * minimal level, a settings registry and a running system component, then routes file access into
 * a map of strings, so that a test can plant, alter or inspect a file as text. A bookmark call
 * finds the level's root container entity, takes the file name from the component on it and works
 * on that file, so most tests call OpenLevel first. Tests that need a real disk point the project
 * user path at a temporary folder and restart the system component, which brings the disk
 * functions back.
 */
#include "Prefab/PrefabTestSettings.h"
#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>
#include <VqToolsFramework/Viewport/LocalViewBookmarkLoader.h>
#include <VqToolsFramework/Viewport/ViewBookmarkSystemComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Common/ReflectionApplicationStub.h>
#include <Support/LifecycleMatrix.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace LocalViewBookmarkLoaderTests
{
    using namespace VqToolsFramework;

    //! The open level as the bookmarks see it: a root prefab instance whose container entity the application finds.
    class LevelStandIn : public PrefabEditorEntityOwnershipInterface
    {
    public:
        // Registration spans the object's lifetime, so the code under test finds this level
        // through VQ::Interface with no further wiring.
        LevelStandIn() { VQ::Interface<PrefabEditorEntityOwnershipInterface>::Register(this); }
        ~LevelStandIn() override { VQ::Interface<PrefabEditorEntityOwnershipInterface>::Unregister(this); }

        // Both this and GetRootPrefabInstance follow m_root, so resetting that pointer is how a
        // test closes the level.
        bool IsRootPrefabAssigned() const override { return m_root != nullptr; }
        Prefab::InstanceOptionalReference GetRootPrefabInstance() override
        {
            // The explicit InstanceOptionalReference gives the conditional operator a type that
            // nullopt converts to; a bare *m_root and nullopt share none.
            return m_root ? Prefab::InstanceOptionalReference(*m_root) : std::nullopt;
        }
        // No template stands behind this level. That is why a file name generated for it comes out
        // empty, which AMissingComponentIsAddedAndItsFileCreatedWithTwelveSlots relies on.
        Prefab::TemplateId GetRootPrefabTemplateId() override { return Prefab::InvalidTemplateId; }
        // Levels, play-in-editor and prefab creation do not happen in these tests.
        void CreateNewLevelPrefab(VQStd::string_view, const VQStd::string&) override {}
        void StartPlayInEditor() override {}
        void StopPlayInEditor() override {}
        bool LoadFromStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }
        bool SaveToStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }
        void ConnectGameModeEventHandler(GameModeEvent::Handler&) override {}
        Prefab::InstanceOptionalReference GetInstanceReferenceFromRootAliasPath(VQ::IO::Path) const override { return std::nullopt; }
        bool GetInstancesInRootAliasPath(VQ::IO::Path, const VQStd::function<bool(const Prefab::InstanceOptionalReference)>&) const override
        {
            return false;
        }
        Prefab::InstanceOptionalReference CreatePrefab(const VQStd::vector<VQ::Entity*>&, VQStd::vector<std::unique_ptr<Prefab::Instance>>&&,
            VQ::IO::PathView, Prefab::InstanceOptionalReference) override
        {
            return std::nullopt;
        }
        Prefab::InstanceOptionalReference InstantiatePrefab(VQ::IO::PathView, Prefab::InstanceOptionalReference) override { return std::nullopt; }
        bool BatchInstantiatePrefab(VQ::IO::PathView, Prefab::InstanceOptionalReference, int, VQStd::vector<Prefab::Instance*>&) override
        {
            return false;
        }

        // Null means that no level is open. The container entity is moved into the instance, so a
        // pointer to that entity or its component must not be used after this is reset or
        // replaced.
        std::unique_ptr<Prefab::Instance> m_root;
    };

    // Builds a bookmark on the X axis, with the yaw in the Z part of the rotation: At(3.5f, 90.0f)
    // has position (3.5, 0, 0) and rotation (0, 0, 90). Distinct x values let a test tell the
    // slots apart.
    ViewBookmark At(float x, float yaw = 0.0f)
    {
        ViewBookmark bookmark;
        bookmark.m_position = VQ::Vector3(x, 0.0f, 0.0f);
        bookmark.m_rotation = VQ::Vector3(0.0f, 0.0f, yaw);
        return bookmark;
    }

    // Registry keys and JSON texts in the tests below spell this name out as a literal, so a
    // change here has to be made there too.
    constexpr const char* FileName = "Level_1.setreg";

    // The declaration order of the members matters: they are destroyed in reverse, so m_system
    // goes before the level, the registry and the trace that it works with.
    class LocalViewBookmarkLoaderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The component type is reflected and its descriptor created before OpenLevel builds
            // an entity that carries one.
            LocalViewBookmarkComponent::Reflect(&m_app.Serialize());
            m_descriptor = LocalViewBookmarkComponent::CreateDescriptor();
            // The container is looked up anew on each call, so the answer follows a test that
            // swaps or closes the level. An id other than the current container's yields null.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                VQ::Entity* container = Container();
                return container && container->GetId() == id ? container : nullptr;
            };
            // Activation registers the persistence interface, so the file functions can be
            // replaced only after it.
            m_system.Activate();
            auto* persist = VQ::Interface<ViewBookmarkPersistInterface>::Get();
            // A fatal failure in SetUp keeps the test body from running, so a missing interface
            // ends here instead of in a null dereference.
            ASSERT_NE(persist, nullptr);
            // The third argument, a callback that would write to a stream, is left unused: the
            // content itself is what the tests want to see.
            persist->OverrideStreamWriteFn(
                [this](const VQ::IO::PathView& name, VQStd::string_view content,
                    const VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>&)
                {
                    // Each write replaces the whole text, as rewriting a file does.
                    m_files[std::string(name.Native())] = std::string(content);
                    return true;
                });
            persist->OverrideStreamReadFn(
                [this](const VQ::IO::PathView& name)
                {
                    // Indexing the map adds an empty entry for an unknown name. A mere lookup
                    // therefore leaves a trace, which is why several tests check that contents are
                    // empty and not that the map is.
                    const std::string& text = m_files[std::string(name.Native())];
                    VQStd::vector<char> bytes(text.begin(), text.end());
                    // The buffer ends in a zero so that it can be read as C text; a file that is
                    // not there gives a buffer of that one byte.
                    bytes.push_back('\0');
                    return bytes;
                });
            // A file counts as existing when it has content, so clearing its string is the same as
            // deleting it. The lookup adds an empty entry here as well.
            persist->OverrideFileExistsFn([this](const VQ::IO::PathView& name) { return !m_files[std::string(name.Native())].empty(); });
        }
        void TearDown() override
        {
            // The system stops while the level is still there; the level then goes before the
            // descriptor, because its container can hold a component of the described type.
            m_system.Deactivate();
            m_level.m_root.reset();
            m_descriptor->ReleaseDescriptor();
        }

        //! Opens a level whose container entity already names its bookmark file.
        LocalViewBookmarkComponent* OpenLevel(const char* fileName = FileName)
        {
            auto container = std::make_unique<VQ::Entity>(VQ::EntityId(500), "Level");
            auto* component = new LocalViewBookmarkComponent();
            // The name is set before Init and Activate, so the component starts out already named.
            component->SetLocalBookmarksFileName(fileName);
            container->AddComponent(component);
            container->Init();
            container->Activate();
            // When a level is already open, the new container is built and activated before the
            // old instance is destroyed, and both have id 500. Tests that want the old one gone
            // first reset m_root themselves.
            m_level.m_root = std::make_unique<Prefab::Instance>(std::move(container));
            return component;
        }

        // Turns the optional reference into a pointer, with null for "no level open", so that
        // callers need a single check.
        VQ::Entity* Container()
        {
            auto container = m_level.m_root ? m_level.m_root->GetContainerEntity() : std::nullopt;
            return container ? &container->get() : nullptr;
        }

        // Fetches the interface on each call, so it stays right after a test restarts m_system. It
        // dereferences without a check and is valid only while the system is active.
        ViewBookmarkInterface& Bookmarks() { return *VQ::Interface<ViewBookmarkInterface>::Get(); }

        // Declared first, so it is built before the other members and outlives them: what they log
        // while starting or being destroyed still finds it.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqTest::ScopedSettingsRegistry m_registry;
        VqTest::UndoTestHost m_host;
        LevelStandIn m_level;
        VQ::ComponentDescriptor* m_descriptor = nullptr;
        ViewBookmarkSystemComponent m_system;
        // The disk as the tests see it: file name to whole text, where an empty text means no
        // file.
        std::map<std::string, std::string> m_files;
    };

    TEST(ViewBookmarkSystemComponentTest, ActivateAndDeactivateInEveryOrderLeaveTheBookmarksRegisteredOnceOrNot)
    {
        VqTest::RecordingTrace trace;
        // The matrix is driven by four callbacks: how to make a component, start it, stop it and
        // describe what is registered.
        VqTest::LifecycleCalls<ViewBookmarkSystemComponent> calls;
        calls.make = [] { return std::make_unique<ViewBookmarkSystemComponent>(); };
        calls.start = [](ViewBookmarkSystemComponent& component)
        {
            component.Activate();
            // Start counts as successful when the interface can be found, since Activate itself is
            // not asked for a result.
            return VQ::Interface<ViewBookmarkInterface>::Get() != nullptr;
        };
        calls.stop = [](ViewBookmarkSystemComponent& component) { component.Deactivate(); };
        // The description comes from the global interfaces and not from the component passed in,
        // so a registration left behind by an earlier component shows up too. A started one reads
        // "bookmarks, persistence", a stopped one "no bookmarks, no persistence".
        calls.state = [](ViewBookmarkSystemComponent&)
        {
            return std::string(VQ::Interface<ViewBookmarkInterface>::Get() ? "bookmarks" : "no bookmarks") +
                (VQ::Interface<ViewBookmarkPersistInterface>::Get() ? ", persistence" : ", no persistence");
        };
        VqTest::RunLifecycleMatrix(calls);
        // The row that destroys a started component leaves nothing registered that points into it.
        EXPECT_EQ(VQ::Interface<ViewBookmarkInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<ViewBookmarkPersistInterface>::Get(), nullptr);
    }

    TEST_F(LocalViewBookmarkLoaderTest, WithoutALevelEveryOperationFails)
    {
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1), 0));
        EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(At(1)));
        EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value());
        EXPECT_FALSE(Bookmarks().LoadLastKnownLocation().has_value());
        EXPECT_FALSE(Bookmarks().RemoveBookmarkAtIndex(0));
        // Slots run from 0 to 11, so 12 is the first index past the end.
        EXPECT_FALSE(Bookmarks().RemoveBookmarkAtIndex(12)) << "refused before the lookup, silently";
        // Six calls fail but five messages are expected. The list is compared whole and in order,
        // so a message from the call with index 12 would fail the test.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
            "LocalViewBookmarkLoader: SaveBookmarkAtIndex - Couldn't find or create LocalViewBookmarkComponent.",
            "LocalViewBookmarkLoader: SaveLastKnownLocation - Couldn't find or create LocalViewBookmarkComponent.",
            "LocalViewBookmarkLoader: LoadBookmarkAtIndex - Couldn't find or create LocalViewBookmarkComponent.",
            "LocalViewBookmarkLoader: LoadLastKnownLocation - Couldn't find or create LocalViewBookmarkComponent.",
            "LocalViewBookmarkLoader: RemoveBookmarkAtIndex - Couldn't find or create LocalViewBookmarkComponent.",
        }));
        // The map itself is empty, which is stricter than empty contents: without a level no file
        // was even looked up.
        EXPECT_TRUE(m_files.empty());
    }

    TEST_F(LocalViewBookmarkLoaderTest, WithoutASettingsRegistryNothingIsStoredAndEachFailureIsReported)
    {
        OpenLevel();
        // The registry goes only after the level is open, and comes back below before the checks,
        // so that the rest of the fixture is torn down with it in place.
        VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry.Registry());
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1), 0));
        EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value());
        EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(At(1)));
        EXPECT_FALSE(Bookmarks().LoadLastKnownLocation().has_value());
        VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry.Registry());

        // Four calls give seven messages. The slot save stops at one with a text of its own, while
        // each of the other three reports the missing registry and then its own failure: 1 + 3 * 2
        // = 7.
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "LocalViewBookmarkLoader: Unable to access global settings registry. Editor Preferences cannot be saved",
                "LocalViewBookmarkLoader: Unable to access global settings registry.",
                "LocalViewBookmarkLoader: LoadBookmarkAtIndex - Couldn't find or create LocalViewBookmarkComponent.",
                "LocalViewBookmarkLoader: Unable to access global settings registry.",
                "LocalViewBookmarkLoader: SaveLastKnownLocation - Couldn't find or create LocalViewBookmarkComponent.",
                "LocalViewBookmarkLoader: Unable to access global settings registry.",
                "LocalViewBookmarkLoader: LoadLastKnownLocation - Couldn't find or create LocalViewBookmarkComponent." }));
        // Lookups may have left empty entries in the map, so the contents are checked and not the
        // map's size.
        EXPECT_TRUE(std::all_of(m_files.begin(), m_files.end(), [](const auto& file) { return file.second.empty(); }))
            << "no file is written";
    }

    TEST_F(LocalViewBookmarkLoaderTest, ASavedBookmarkLoadsBackAndTheFileKeepsTwelveSlots)
    {
        OpenLevel();
        ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(3.5f, 90.0f), 3));
        const auto loaded = Bookmarks().LoadBookmarkAtIndex(3);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->m_position, VQ::Vector3(3.5f, 0.0f, 0.0f));
        EXPECT_EQ(loaded->m_rotation, VQ::Vector3(0.0f, 0.0f, 90.0f));
        // Slot 2 was not saved, yet it loads as a zero bookmark: the file is laid out with all
        // twelve slots, and an unused slot within the range has a value.
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(2)->m_position, VQ::Vector3::CreateZero());
        EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(12).has_value());
        EXPECT_FALSE(Bookmarks().LoadLastKnownLocation().has_value()) << "none stored yet";

        ASSERT_TRUE(Bookmarks().SaveLastKnownLocation(At(7.0f)));
        VqToolsFramework::ViewBookmark ignored;
        // The registry holds a working copy of the file under a root key named after it. The copy
        // is gone after the write, so the loads that follow have to come from the file again.
        EXPECT_FALSE(m_registry.Registry().GetObject(ignored, "/Level_1.setreg/LocalBookmarks/0")) << "every write drops the working copy";
        EXPECT_EQ(Bookmarks().LoadLastKnownLocation()->m_position, VQ::Vector3(7.0f, 0.0f, 0.0f));
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(3)->m_position, VQ::Vector3(3.5f, 0.0f, 0.0f)) << "the location keeps the bookmarks";
        // The last slot is still there after a slot save and a location save, so neither shortened
        // the array.
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(11)->m_position, VQ::Vector3::CreateZero());

        // The reference is taken after the last successful write, and at() throws if the file was
        // never stored, where operator[] would quietly add an empty one.
        const std::string& file = m_files.at(FileName);
        // Position 0 means that the text begins with a brace and a line break, which compact JSON
        // would not.
        EXPECT_EQ(file.find("{\n"), 0u) << "pretty-printed: " << file;
        EXPECT_NE(file.find("\"Level_1.setreg\""), std::string::npos);
        EXPECT_NE(file.find("\"LastKnownLocation\""), std::string::npos);
        EXPECT_TRUE(m_registry.Registry().GetObject(ignored, "/Level_1.setreg/LocalBookmarks/0")) << "a read makes it again";
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1), 12));
        // Three bookmark calls were refused: the load of slot 12, the missing location and the
        // save to slot 12. Two messages are expected, so one of the two loads has to stay silent.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "LocalViewBookmarkLoader: Couldn't load View Bookmark from file.",
                                        "LocalViewBookmarkLoader: Attempting to save bookmark at invalid index" }));
    }

    TEST_F(LocalViewBookmarkLoaderTest, ABookmarkOfNoFiniteNumberIsRefusedAndTheFileKeepsWhatItHeld)
    {
        OpenLevel();
        ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(3.5f, 90.0f), 4));
        ASSERT_TRUE(Bookmarks().SaveLastKnownLocation(At(7.0f)));
        // A copy and not a reference, since the map entry is what later writes would change.
        const std::string before = m_files.at(FileName);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        ViewBookmark tilted = At(1.0f);
        // At() sets the X position and the yaw and nothing else, so a bad value in another part of
        // the rotation has to be put in by hand.
        tilted.m_rotation.SetX(nan);
        // The four cases are a NaN position, a negative infinite position, an infinite yaw and a
        // NaN in the rotation's X. Checking only one field, or only for NaN, would let at least
        // one of them through.
        for (const ViewBookmark& bookmark : { At(nan), At(-inf), At(1.0f, inf), tilted })
        {
            m_trace.Clear();
            EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(bookmark, 4));
            EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(bookmark));
            // Two refused saves, two messages; the count is taken before the loads below can add
            // any.
            EXPECT_EQ(m_trace.Errors().size(), 2u);
            EXPECT_EQ(m_files.at(FileName), before);
            // Slot 4 is the very slot the refused save aimed at, so a partial overwrite would show
            // here.
            EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(4)->m_position, VQ::Vector3(3.5f, 0.0f, 0.0f));
            EXPECT_EQ(Bookmarks().LoadLastKnownLocation()->m_position, VQ::Vector3(7.0f, 0.0f, 0.0f));
        }
        EXPECT_TRUE(m_trace.Warnings().empty()) << "nothing reached the writer";
        // A large finite number is a place like any other.
        EXPECT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(1e30f, -1e30f), 5));
        // 1e30 is far below the float limit of about 3.4e38, so it has to come back exactly and
        // not be taken for an infinity.
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(5)->m_position, VQ::Vector3(1e30f, 0.0f, 0.0f));
    }

    TEST_F(LocalViewBookmarkLoaderTest, AFileNameFromTheLevelThatLeavesTheBookmarkFolderIsNeverWritten)
    {
        // Three ways out of the folder: climbing with "..", an absolute path and a subfolder. The
        // last stays below the bookmark folder but is refused as well, since the name must be a
        // plain file name.
        for (const char* name : { "../../escaped.setreg", "/tmp/escaped.setreg", "sub/escaped.setreg" })
        {
            m_files.clear();
            m_trace.Clear();
            OpenLevel(name);
            // The result is left aside here, because the test is about what reaches a file;
            // ASaveWhoseFileIsNotWrittenFails checks the return value.
            Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0);
            for (const auto& [file, content] : m_files)
            {
                EXPECT_TRUE(content.empty()) << name << " wrote " << file;
            }
            const std::vector<std::string> errors = m_trace.Errors();
            // Other messages may come along with the refusal, so the list is searched for the text
            // and not compared whole.
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                [](const std::string& error) { return error.find("Refused to save Local View Bookmark file") != std::string::npos; }))
                << name;
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, TheDiskFunctionsTouchNothingOutsideTheBookmarkFolder)
    {
        // The level names the file: with the disk functions in place, a name that leaves the folder must
        // not create or read anything on the way to finding out that it cannot be used.
        VqTest::TempFolder project;
        // The path is set before the system restarts, so that the disk functions work inside the
        // temporary project from the start.
        m_registry.Registry().Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view((project.Path() / "user").string()));
        // The restart drops the replacements made in SetUp. From here on the test works on real
        // files and m_files plays no part.
        m_system.Deactivate();
        m_system.Activate();
        {
            // The enclosing block closes the stream, so the text is on disk before anything tries
            // to read it. Its member has the same name that the level will ask for, so if the file
            // were read, the bookmark at (7, 7, 7) would load and give the escape away.
            std::ofstream outside(project.Path() / "outside.setreg");
            outside << R"({"../../../outside.setreg": {"LocalBookmarks": [{"Position": [7.0, 7.0, 7.0], "Rotation": [0.0, 0.0, 0.0]}]}})";
        }
        // The bookmark folder is user/Registry/ViewBookmarks, three levels below the project, so
        // three ".." lead back to the project folder. The second name therefore hits the planted
        // outside.setreg, and the first would need a new folder "created" next to it.
        for (const char* name : { "../../../created/escaped.setreg", "../../../outside.setreg" })
        {
            OpenLevel(name);
            EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value()) << name;
            // Whether the save succeeds is not asked: the check on the folder after the loop tells
            // whether it made anything on its way.
            Bookmarks().SaveLastKnownLocation(At(2.0f));
        }
        EXPECT_FALSE(std::filesystem::exists(project.Path() / "created")) << "made outside the bookmark folder";
    }

    //! A FIFO at the bookmark file's name once held the level's opening until a writer came. What is no
    //! regular file holds no bookmarks: the defaults are written in its place. The opening runs in a child
    //! bounded in time, forked where the test stands.
    TEST_F(LocalViewBookmarkLoaderTest, AFifoAtTheBookmarkFileIsReplacedWithoutWaiting)
    {
        VqTest::TempFolder project;
        m_registry.Registry().Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view((project.Path() / "user").string()));
        m_system.Deactivate();
        m_system.Activate();
        const std::filesystem::path folder = project.Path() / "user/Registry/ViewBookmarks";
        // The folder has to exist beforehand, because mkfifo does not create parent folders.
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::mkfifo((folder / FileName).c_str(), 0600), 0);
        // Runs in the child process of EXPECT_EXIT. If the opening blocks on the FIFO, the alarm
        // ends the child by signal after ten seconds, which is not an exit with code 0, so the
        // test fails instead of hanging.
        const auto openAndLoad = [&]
        {
            ::alarm(10);
            OpenLevel();
            // _Exit skips destructors and exit handlers, so the child does not tear down its copy
            // of the fixture or the temporary folder that the parent still looks at. Code 0 stands
            // for "slot 0 loaded".
            std::_Exit(Bookmarks().LoadBookmarkAtIndex(0).has_value() ? 0 : 1);
        };
        EXPECT_EXIT(openAndLoad(), testing::ExitedWithCode(0), "");
        // The level was opened in the child, so the disk is the only thing the parent can judge
        // by. symlink_status looks at the entry itself, so a link to a regular file would not pass
        // either.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / FileName)));
    }

    //! A bookmark file holds twelve bookmarks and a location. One that claims a terabyte (a sparse file, or whatever else
    //! took the name) is no bookmark file: reading it whole would take memory the process does not have.
    TEST_F(LocalViewBookmarkLoaderTest, AFileFarLargerThanBookmarksEverAreIsNotReadWhole)
    {
        VqTest::TempFolder project;
        m_registry.Registry().Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view((project.Path() / "user").string()));
        m_system.Deactivate();
        m_system.Activate();
        const std::filesystem::path folder = project.Path() / "user/Registry/ViewBookmarks";
        std::filesystem::create_directories(folder);
        {
            std::ofstream file(folder / FileName);
            // The text starts as well-formed JSON with a usable slot 0.
            file << R"({"Level_1.setreg":{"LocalBookmarks":[{"Position":[1.0,2.0,3.0]}]}})";
        }
        // Growing a file this way adds zeros without writing them, so where the file system
        // supports holes, the 2^40 bytes (1,099,511,627,776) take up almost no space.
        std::filesystem::resize_file(folder / FileName, std::uintmax_t(1) << 40);
        OpenLevel();
        // Drops what opening the level logged, so that the message searched for below comes from
        // the load or the save.
        m_trace.Clear();
        EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value());
        // A save is refused too: writing without having read would replace a file whose content is
        // unknown.
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 1));
        EXPECT_EQ(std::filesystem::file_size(folder / FileName), std::uintmax_t(1) << 40) << "not written over";
        const auto errors = m_trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "LocalViewBookmarkLoader: Local View Bookmark file \"" + std::string(FileName) + "\" is too large to be one and is not read"),
            errors.end());
    }

    //! The file name is one key part of the registry, whatever characters the level gave it.
    TEST_F(LocalViewBookmarkLoaderTest, FileNamesWithTheKeysSeparatorOrEscapeCharacterLoadBackWhatWasSaved)
    {
        // In JSON Pointer syntax "~0" stands for "~" and "~1" for "/". Put into a key as it is,
        // "a~1b.setreg" would mean "a/b.setreg" and "a~0b.setreg" would mean "a~b.setreg", so the
        // name has to be escaped first.
        for (const char* name : { "a~b.setreg", "a~0b.setreg", "a~1b.setreg", "~", "Level~1.setreg" })
        {
            SCOPED_TRACE(name);
            m_files.clear();
            m_trace.Clear();
            OpenLevel(name);
            ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(2.5f, 45.0f), 2));
            // The second write has to find the slot saved by the first under the same escaped key,
            // or the load of slot 2 below fails.
            ASSERT_TRUE(Bookmarks().SaveLastKnownLocation(At(6.0f)));
            const auto loaded = Bookmarks().LoadBookmarkAtIndex(2);
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->m_position, VQ::Vector3(2.5f, 0.0f, 0.0f));
            EXPECT_EQ(loaded->m_rotation, VQ::Vector3(0.0f, 0.0f, 45.0f));
            ASSERT_TRUE(Bookmarks().LoadLastKnownLocation().has_value());
            EXPECT_EQ(Bookmarks().LoadLastKnownLocation()->m_position, VQ::Vector3(6.0f, 0.0f, 0.0f));
            ASSERT_TRUE(Bookmarks().RemoveBookmarkAtIndex(0));
            // Removing slot 0 moved the bookmark from slot 2 to slot 1.
            EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(1)->m_position, VQ::Vector3(2.5f, 0.0f, 0.0f));
            const std::string& file = m_files[name];
            // The escaping belongs to the registry key alone; in the file the member has the plain
            // name.
            EXPECT_NE(file.find(std::string("\"") + name + "\""), std::string::npos) << "the member is named as the file: " << file;
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, ASaveWhoseFileIsNotWrittenFails)
    {
        // All three changes have to pass the refusal on to the caller and not just log it.
        OpenLevel("sub/escaped.setreg");
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0)) << "a name with a folder in it is refused";
        EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(At(1.0f)));
        EXPECT_FALSE(Bookmarks().RemoveBookmarkAtIndex(0));

        OpenLevel();
        // One good save comes first, so the failing calls below start from an existing file and a
        // valid name, and the write is the only thing left to fail.
        ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0));
        VQ::Interface<ViewBookmarkPersistInterface>::Get()->OverrideStreamWriteFn(
            [](const VQ::IO::PathView&, VQStd::string_view, const VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>&)
            { return false; });
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 1));
        EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(At(1.0f)));
        EXPECT_FALSE(Bookmarks().RemoveBookmarkAtIndex(0));
    }

    TEST_F(LocalViewBookmarkLoaderTest, AFailedWriteIsReportedOnOneLineEndingInANewline)
    {
        OpenLevel();
        VQ::Interface<ViewBookmarkPersistInterface>::Get()->OverrideStreamWriteFn(
            [](const VQ::IO::PathView&, VQStd::string_view, const VQStd::function<bool(VQ::IO::GenericStream&, const VQStd::string&)>&)
            { return false; });
        m_trace.Clear();
        Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0);
        // Without this check the loop below would pass on an empty list.
        ASSERT_FALSE(m_trace.Warnings().empty());
        for (const std::string& warning : m_trace.Warnings())
        {
            // The path in the message is the bare name because the fixture's functions know no
            // folder. The comparison is exact, so a missing or doubled line break fails.
            EXPECT_EQ(warning, "LocalViewBookmarkLoader: Unable to save Local View Bookmark file to path \"Level_1.setreg\"\n");
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, RemovingASlotMovesTheLaterOnesDown)
    {
        OpenLevel();
        for (int slot = 0; slot < 3; ++slot)
        {
            // Slots 0, 1 and 2 get x = 1, 2 and 3.
            ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(static_cast<float>(slot + 1)), slot));
        }
        ASSERT_TRUE(Bookmarks().RemoveBookmarkAtIndex(0));
        // After the removal, slot 0 holds the former slot 1 (x = 2) and slot 1 the former slot 2
        // (x = 3).
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(0)->m_position, VQ::Vector3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(1)->m_position, VQ::Vector3(3.0f, 0.0f, 0.0f));
        // The end is filled up with an empty slot, so the file still holds twelve and index 11
        // stays loadable.
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(11)->m_position, VQ::Vector3::CreateZero());
    }

    // The file is the whole truth about its bookmarks: what an earlier read of it held and the file no longer does
    // (deleted, replaced, edited by hand) must neither load nor be written back by the next save.
    TEST_F(LocalViewBookmarkLoaderTest, WhatTheFileNoLongerHoldsIsNeitherLoadedNorWrittenBack)
    {
        OpenLevel();
        ASSERT_TRUE(Bookmarks().SaveLastKnownLocation(At(7.0f)));
        // This load puts a working copy with the location into the registry, the kind of leftover
        // that must not reach a later load or save.
        ASSERT_TRUE(Bookmarks().LoadLastKnownLocation().has_value());

        struct Case
        {
            const char* label;
            // Edits the stored text directly, behind the back of the bookmark system.
            std::function<void(std::string&)> change;
        };
        const Case cases[] = {
            { "the file deleted", [](std::string& file) { file.clear(); } },
            { "the location taken out by hand",
              [](std::string& file) { file = R"({"Level_1.setreg":{"LocalBookmarks":[{"Position":[1.0,0.0,0.0]}]}})"; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.label);
            // The first case leaves the file without a location, so each round stores it again
            // before the change.
            ASSERT_TRUE(Bookmarks().SaveLastKnownLocation(At(7.0f)));
            c.change(m_files[FileName]);
            EXPECT_FALSE(Bookmarks().LoadLastKnownLocation().has_value());
            // This save rewrites the file, so a location remembered from earlier would be written
            // back here.
            ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(2.0f), 1));
            // Checks the text itself, since a load could fail for other reasons while the old
            // member was still in the file.
            EXPECT_EQ(m_files.at(FileName).find("LastKnownLocation"), std::string::npos) << m_files.at(FileName);
            EXPECT_FALSE(Bookmarks().LoadLastKnownLocation().has_value());
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, AFileHoldsOnlyItsOwnDataNotThatOfNamesItBegins)
    {
        // A working copy whose name begins with this file's name, and a root setting that is a prefix of it.
        ASSERT_TRUE(m_registry.Registry().Set("/Level_1.setreg_b.setreg/LocalBookmarks/0/Position/0", 9.5));
        // Here the relation is the other way round: "Level_1" is the beginning of the file's own
        // name.
        ASSERT_TRUE(m_registry.Registry().Set("/Level_1/Other", VQStd::string_view("unrelated")));
        OpenLevel();
        ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0));
        const std::string& file = m_files.at(FileName);
        // "/Level_1.setreg_b.setreg" begins with the characters of "/Level_1.setreg", so picking
        // the data by string prefix and not by whole key part would pull it into this file.
        EXPECT_EQ(file.find("Level_1.setreg_b.setreg"), std::string::npos) << file;
        // The closing quote is part of the search; without it the file's own "Level_1.setreg"
        // would match.
        EXPECT_EQ(file.find("\"Level_1\""), std::string::npos) << file;
        EXPECT_NE(file.find("\"Level_1.setreg\""), std::string::npos) << file;
        double kept = 0.0;
        // Dropping this file's working copy after the write has to go by whole key parts as well,
        // or the neighbour would go with it.
        EXPECT_TRUE(m_registry.Registry().Get(kept, "/Level_1.setreg_b.setreg/LocalBookmarks/0/Position/0")) << "the other copy stays";
    }

    // The working copy lives at the registry's root under the file's name, which comes from the level: a name that
    // is also that of other settings would have them written into the file and removed with the copy, and a legacy
    // root name would put the copy among the settings of the root it stands for, where no write finds it again.
    TEST_F(LocalViewBookmarkLoaderTest, AFileNamedAsOtherSettingsLeavesThemAsTheyAre)
    {
        ASSERT_TRUE(m_registry.Registry().Set("/Vantor/Engine/Name", VQStd::string_view("kept")));
        ASSERT_TRUE(m_registry.Registry().Set("/Plain", VQStd::string_view("kept")));
        // "Vantor" is a root key with settings below it, "Plain" a root key with a plain value,
        // and "ZENO" the legacy root from the comment above.
        for (const char* name : { "Vantor", "Plain", "ZENO" })
        {
            SCOPED_TRACE(name);
            m_files.clear();
            m_trace.Clear();
            if (VQStd::string_view(name) == "ZENO")
            {
                // Another level's bookmarks read earlier: they live below /ZENO.
                OpenLevel("Other.setreg");
                ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(3.0f), 1));
                // The save dropped the working copy, so this load is what puts Other.setreg into
                // the registry for the check further down.
                ASSERT_TRUE(Bookmarks().LoadBookmarkAtIndex(1).has_value());
                // Clears what the other level wrote, so that any content found below was written
                // under the refused name.
                m_files.clear();
            }
            OpenLevel(name);
            EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 0));
            EXPECT_FALSE(Bookmarks().SaveLastKnownLocation(At(1.0f)));
            EXPECT_FALSE(Bookmarks().RemoveBookmarkAtIndex(0));
            for (const auto& [file, content] : m_files)
            {
                EXPECT_TRUE(content.empty()) << file << " holds " << content;
            }
            for (const char* key : { "/Vantor/Engine/Name", "/Plain" })
            {
                VQStd::string value;
                EXPECT_TRUE(m_registry.Registry().Get(value, key)) << key;
                EXPECT_EQ(std::string(value.c_str()), "kept") << key;
            }
            // A working copy placed under the refused name would have added this key next to the
            // settings already there.
            EXPECT_EQ(m_registry.Registry().GetType("/Vantor/LocalBookmarks").m_type, VQ::SettingsRegistryInterface::Type::NoType);
            if (VQStd::string_view(name) == "ZENO")
            {
                // The other level's copy must outlast the refused calls, which a cleanup of
                // everything below /ZENO would have removed.
                EXPECT_NE(m_registry.Registry().GetType("/ZENO/ViewBookmarks/Other.setreg").m_type, VQ::SettingsRegistryInterface::Type::NoType);
            }
            const std::vector<std::string> errors = m_trace.Errors();
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                [](const std::string& error) { return error.find("Refused to use Local View Bookmark file") != std::string::npos; }));
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, HandEditedFilesLoadWhatTheyCanAndNothingElse)
    {
        struct Case
        {
            const char* label;
            std::string content;
            // Whether slot 0 is expected to load; slot0 is compared only when it is.
            bool loads;
            VQ::Vector3 slot0;
            std::optional<bool> locationLoads = std::nullopt; //!< asked only where given: every load reads the file again
        };
        // One filled slot and eleven empty ones, with the array left open, so that a case can
        // close it with "]" or add more slots first.
        const std::string slots12 = R"([{"Position":[1.0,2.0,3.0],"Rotation":[0.0,0.0,0.0]},{},{},{},{},{},{},{},{},{},{},{})";
        // The case with fourteen slots has to stay last: the assert count after the loop depends
        // on it.
        const Case cases[] = {
            { "not JSON", "{ nope", false, {} },
            { "member named after another file", R"({"Other.setreg":{"LocalBookmarks":)" + slots12 + "]}}", false, {} },
            { "an integer coordinate", R"({"Level_1.setreg":{"LocalBookmarks":[{"Position":[5,2.0,0.0]}]}})", true, VQ::Vector3(5.0f, 2.0f, 0.0f) },
            // Such a coordinate has no float to become: loaded as 0 the camera would go where the file never said.
            { "coordinates past the float range", R"({"Level_1.setreg":{"LocalBookmarks":[{"Position":[1e300,2.0,-3.5e38]}]}})", false, {} },
            { "a last known location", R"({"Level_1.setreg":{"LocalBookmarks":)" + slots12 + R"(],"LastKnownLocation":{"Position":[4.0,5.0,6.0]}}})",
              true, VQ::Vector3(1.0f, 2.0f, 3.0f), true },
            { "a last known location past the float range",
              R"({"Level_1.setreg":{"LocalBookmarks":)" + slots12 + R"(],"LastKnownLocation":{"Rotation":[0.0,1e39,0.0]}}})", true,
              VQ::Vector3(1.0f, 2.0f, 3.0f), false },
            { "fourteen slots", R"({"Level_1.setreg":{"LocalBookmarks":)" + slots12 + R"(,{"Position":[9.0,0.0,0.0]},{"Position":[9.0,0.0,0.0]}]}})",
              true, VQ::Vector3(1.0f, 2.0f, 3.0f) },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.label);
            m_trace.Clear();
            // A file of its own for each case: merged data stays in the registry for the life of the process.
            const std::string name = "Level_" + std::to_string(index++) + "x.setreg";
            std::string content = c.content;
            // Puts the case's own file name in place of the sample one, which is 14 characters
            // long. The "x" in the new name makes the loop end: "Level_1x.setreg" no longer
            // contains "Level_1.setreg", while without it the second case would replace the name
            // by itself forever.
            for (std::size_t at = content.find("Level_1.setreg"); at != std::string::npos; at = content.find("Level_1.setreg"))
            {
                content.replace(at, 14, name);
            }
            m_files[name] = content;
            // Closes the previous case's level first, so that two containers with the same id do
            // not overlap.
            m_level.m_root.reset();
            OpenLevel(name.c_str());
            const auto slot0 = Bookmarks().LoadBookmarkAtIndex(0);
            EXPECT_EQ(slot0.has_value(), c.loads);
            if (c.loads && slot0)
            {
                EXPECT_EQ(slot0->m_position, c.slot0);
            }
            if (c.locationLoads)
            {
                EXPECT_EQ(Bookmarks().LoadLastKnownLocation().has_value(), *c.locationLoads);
            }
            // Two cases have such a label. Where slot 0 loads, the bad coordinate is in the
            // location, which picks the message to expect.
            if (std::string(c.label).ends_with("past the float range"))
            {
                const auto errors = m_trace.Errors();
                const char* expected = c.loads ? "LocalViewBookmarkLoader: The last known location holds a coordinate past the float range and is not loaded."
                                               : "LocalViewBookmarkLoader: View Bookmark 0 holds a coordinate past the float range and is not loaded.";
                // Exactly one message, though the bad slot holds two such coordinates, 1e300 and
                // -3.5e38: the report is for each bookmark and not for each number.
                EXPECT_EQ(std::count(errors.begin(), errors.end(), expected), 1);
            }
        }
        const auto asserts = m_trace.Asserts();
        // Two surplus slots with three position values each give 6. The trace is cleared at the
        // start of each case, so the last one is what is counted, and a second load there would
        // read the file again and raise the number.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "Bookmark index is out of bounds"), 6)
            << "one for each of the three values of slots 12 and 13 of the last case";
    }

    // A coordinate written by hand without a fraction is the same number as with one: read as 0, it would also be
    // written back as 0 by the next save of any slot.
    TEST_F(LocalViewBookmarkLoaderTest, IntegerCoordinatesLoadAsTheirNumberAndAreWrittenBackSo)
    {
        m_files[FileName] = R"({"Level_1.setreg":{"LocalBookmarks":[{"Position":[5,-2,0],"Rotation":[0,0,18446744073709551615]},{},{},{},)"
                            R"({},{},{},{},{},{},{},{}],"LastKnownLocation":{"Position":[7,8,9]}}})";
        OpenLevel();
        const VQ::Vector3 position(5.0f, -2.0f, 0.0f);
        // The file holds 2^64 - 1, which needs more digits than a float has and rounds to 2^64,
        // the value written here. It is also too large for a signed 64-bit integer, so reading it
        // as one would go wrong.
        const VQ::Vector3 rotation(0.0f, 0.0f, 18446744073709551616.0f);
        // The unsaved pass has to run first, because the save in the second rewrites the text that
        // was typed by hand.
        for (const bool afterASave : { false, true })
        {
            SCOPED_TRACE(afterASave ? "after slot 1 was saved" : "as written by hand");
            if (afterASave)
            {
                ASSERT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(1.0f), 1));
                // The 5 of slot 0 is now written with a fraction, although the save was for slot
                // 1: the other slots are rewritten too.
                EXPECT_NE(m_files.at(FileName).find("5.0"), std::string::npos) << m_files.at(FileName);
            }
            const auto slot0 = Bookmarks().LoadBookmarkAtIndex(0);
            ASSERT_TRUE(slot0.has_value());
            EXPECT_EQ(slot0->m_position, position);
            EXPECT_EQ(slot0->m_rotation, rotation);
            const auto location = Bookmarks().LoadLastKnownLocation();
            ASSERT_TRUE(location.has_value());
            EXPECT_EQ(location->m_position, VQ::Vector3(7.0f, 8.0f, 9.0f));
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    // A file whose member carries another name than the file (the file renamed, or the component's name edited)
    // loads nothing for the level, but those bookmarks are the person's still: no change written to the file
    // drops them.
    TEST_F(LocalViewBookmarkLoaderTest, ChangesToAFileKeepItsMembersOfOtherNamesAsTheyWere)
    {
        // Holds more than bookmarks, with integer coordinates and an unknown "Note" member, so
        // that rebuilding it from parsed bookmarks would lose something.
        const std::string other =
            R"({"LocalBookmarks":[{"Position":[1.0,2.0,3.0],"Rotation":[0.0,0.0,0.0]},{"Position":[4,5,6]}],"LastKnownLocation":{"Position":[7.5,8.0,9.0]},"Note":"kept"})";
        const std::string stale = R"({"Position":[9.0,9.0,9.0]})";
        struct Case
        {
            const char* label;
            std::function<bool(ViewBookmarkInterface&)> change;
        };
        const Case cases[] = {
            { "a slot saved", [](ViewBookmarkInterface& b) { return b.SaveBookmarkAtIndex(At(7.0f), 1); } },
            { "the location saved", [](ViewBookmarkInterface& b) { return b.SaveLastKnownLocation(At(8.0f)); } },
            { "a slot removed after a save", [](ViewBookmarkInterface& b) { return b.SaveBookmarkAtIndex(At(7.0f), 1) && b.RemoveBookmarkAtIndex(0); } },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.label);
            const std::string name = "Renamed_" + std::to_string(index++) + ".setreg";
            // Both members have other names than the file, so the level finds nothing of its own
            // in it.
            m_files[name] = R"({"Old.setreg":)" + other + R"(,"Older.setreg":{"LastKnownLocation":)" + stale + "}}";
            m_level.m_root.reset();
            OpenLevel(name.c_str());
            m_trace.Clear();
            EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value()) << "the level's own member is not there";
            ASSERT_TRUE(c.change(Bookmarks()));
            // The first change rewrote the file, so the second starts from one that also has the
            // level's own member; the other two must survive that as well.
            ASSERT_TRUE(c.change(Bookmarks())) << "a second change as well";

            rapidjson::Document written;
            // The result is parsed and compared by value, so spacing and the order of members do
            // not matter.
            written.Parse(m_files.at(name).c_str());
            ASSERT_FALSE(written.HasParseError()) << m_files.at(name);
            ASSERT_TRUE(written.IsObject());
            EXPECT_TRUE(written.HasMember(name.c_str())) << m_files.at(name);
            rapidjson::Document expectedOld;
            expectedOld.Parse(other.c_str());
            rapidjson::Document expectedOlder;
            // The temporary string lives until the end of the statement, and Parse copies what it
            // needs out of it.
            expectedOlder.Parse((R"({"LastKnownLocation":)" + stale + "}").c_str());
            // Checked fatally before the lookups below, because indexing a rapidjson object by a
            // name it lacks is an error.
            ASSERT_TRUE(written.HasMember("Old.setreg") && written.HasMember("Older.setreg")) << m_files.at(name);
            EXPECT_TRUE(written["Old.setreg"] == expectedOld) << m_files.at(name);
            EXPECT_TRUE(written["Older.setreg"] == expectedOlder) << m_files.at(name);
            // The two old members plus the level's own make three, so nothing was added or written
            // twice.
            EXPECT_EQ(written.MemberCount(), 3u) << m_files.at(name);
            EXPECT_TRUE(Bookmarks().LoadBookmarkAtIndex(0).has_value()) << "the level's own member loads now";
        }
    }

    // A slot or location refused for a coordinate past the float range still holds what the person wrote in the
    // file; a save that touches something else writes the file again and must carry it over, not a 0 for it.
    TEST_F(LocalViewBookmarkLoaderTest, ASaveOfAnotherSlotKeepsWhatTheFileHeldForOneRefusedAsPastTheFloatRange)
    {
        struct Case
        {
            const char* label;
            std::function<bool(ViewBookmarkInterface&)> save;
            // False where the save itself replaces the location: the new one is valid and loads,
            // so nothing is left to keep.
            bool locationKept;
        };
        const Case cases[] = {
            { "another slot saved", [](ViewBookmarkInterface& b) { return b.SaveBookmarkAtIndex(At(7.0f), 1); }, true },
            { "the location saved", [](ViewBookmarkInterface& b) { return b.SaveLastKnownLocation(At(8.0f)); }, false },
            { "another slot removed", [](ViewBookmarkInterface& b) { return b.RemoveBookmarkAtIndex(5); }, true },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.label);
            const std::string name = "Kept_" + std::to_string(index++) + ".setreg";
            // Both 1e300 in slot 0 and 1e39 in the location exceed the float limit of about
            // 3.4e38, but a JSON number can hold them.
            m_files[name] = R"({")" + name + R"(":{"LocalBookmarks":[{"Position":[1e300,2.0,0.0],"Rotation":[0.0,0.0,0.0]},{},{},{},{},{},{},{},{},{},{},{}],)" +
                R"("LastKnownLocation":{"Position":[0.0,0.0,0.0],"Rotation":[0.0,1e39,0.0]}}})";
            m_level.m_root.reset();
            OpenLevel(name.c_str());
            // Nothing was loaded before, so the save has to carry the refused values over from the
            // file by itself.
            ASSERT_TRUE(c.save(Bookmarks()));
            m_trace.Clear();
            // Being refused again is the proof that the large number is still in the file: a 0 or
            // an empty slot in its place would load.
            EXPECT_FALSE(Bookmarks().LoadBookmarkAtIndex(0).has_value()) << "slot 0 came back from the file as it was written anew";
            EXPECT_EQ(Bookmarks().LoadLastKnownLocation().has_value(), !c.locationKept);
            const auto errors = m_trace.Errors();
            // The location is loaded as well before this count, and that must not repeat the
            // message about slot 0.
            EXPECT_EQ(std::count(errors.begin(), errors.end(),
                          "LocalViewBookmarkLoader: View Bookmark 0 holds a coordinate past the float range and is not loaded."),
                1);
        }
    }

    // A bookmark file that does not parse (a hand edit that lost a comma) still holds the person's bookmarks: a change
    // written over it, from a working copy made by an earlier read or from nothing, would lose them all.
    TEST_F(LocalViewBookmarkLoaderTest, AChangeToAFileThatDoesNotParseIsRefusedAndTheFileKeptAsItIs)
    {
        struct Case
        {
            const char* label;
            std::function<bool(ViewBookmarkInterface&)> change;
        };
        const Case cases[] = {
            { "a slot saved", [](ViewBookmarkInterface& b) { return b.SaveBookmarkAtIndex(At(7.0f), 1); } },
            { "the location saved", [](ViewBookmarkInterface& b) { return b.SaveLastKnownLocation(At(8.0f)); } },
            { "a slot removed", [](ViewBookmarkInterface& b) { return b.RemoveBookmarkAtIndex(0); } },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            // Each change runs once on a file broken from the start and once on one that broke
            // after a good read, when the registry may still hold a copy to write from.
            for (const bool readBefore : { false, true })
            {
                SCOPED_TRACE(std::string(c.label) + (readBefore ? ", the file read before it broke" : ""));
                const std::string name = "Typo_" + std::to_string(index++) + ".setreg";
                const std::string good = R"({")" + name + R"(":{"LocalBookmarks":[{"Position":[1.5,2.0,3.0],"Rotation":[0.0,0.0,0.0]}]}})";
                // The same text as the good one, without the comma between Position and Rotation.
                const std::string broken = R"({")" + name + R"(":{"LocalBookmarks":[{"Position":[1.5,2.0,3.0] "Rotation":[0.0,0.0,0.0]}]}})";
                m_files[name] = readBefore ? good : broken;
                m_level.m_root.reset();
                OpenLevel(name.c_str());
                if (readBefore)
                {
                    // Proves that the good text loads, so the refusal below is due to the missing
                    // comma alone.
                    ASSERT_TRUE(Bookmarks().LoadBookmarkAtIndex(0).has_value());
                    m_files[name] = broken;
                }
                m_trace.Clear();
                EXPECT_FALSE(c.change(Bookmarks()));
                // The file must be the same byte for byte, not merely still hold the bookmarks.
                EXPECT_EQ(m_files.at(name), broken);
                const auto errors = m_trace.Errors();
                EXPECT_EQ(std::count(errors.begin(), errors.end(),
                              "LocalViewBookmarkLoader: Local View Bookmark file \"" + name + "\" could not be read and is not written over"),
                    1);
                // Once the text is mended, the same running system has to load it without a
                // restart, so the refusal must leave no lasting mark.
                m_files[name] = good;
                const auto mended = Bookmarks().LoadBookmarkAtIndex(0);
                ASSERT_TRUE(mended.has_value()) << "the mended file loads";
                EXPECT_EQ(mended->m_position, VQ::Vector3(1.5f, 2.0f, 3.0f));
            }
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, AMissingComponentIsAddedAndItsFileCreatedWithTwelveSlots)
    {
        auto container = std::make_unique<VQ::Entity>(VQ::EntityId(500), "Level");
        container->Init();
        container->Activate();
        m_level.m_root = std::make_unique<Prefab::Instance>(std::move(container));
        // Without a level template the generated name is empty: nothing can be stored under it.
        EXPECT_FALSE(Bookmarks().SaveBookmarkAtIndex(At(1), 0));
        // The save failed, yet it left the component behind, so a later call finds it and needs
        // just a usable name.
        auto* component = Container()->FindComponent<LocalViewBookmarkComponent>();
        ASSERT_NE(component, nullptr) << "the component is added to the root container entity";
        // Adding the component is recorded as an undo step under this name.
        ASSERT_NE(m_host.m_stack.GetTop(), nullptr);
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "SetupLocalViewBookmarks");
        // The map has no entries at all, so an empty name did not even get as far as a lookup.
        EXPECT_TRUE(m_files.empty()) << "no file without a name";

        // Names the component by hand, in place of the generated name that came out empty.
        component->SetLocalBookmarksFileName("Named.setreg");
        EXPECT_TRUE(Bookmarks().SaveBookmarkAtIndex(At(1), 0));
        EXPECT_NE(m_files["Named.setreg"].find("LocalBookmarks"), std::string::npos) << "the missing file is created before the save";
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(11)->m_position, VQ::Vector3::CreateZero()) << "with twelve slots";
    }

    // The container is stopped only for as long as the component is added to it: one that was not running is left so.
    TEST_F(LocalViewBookmarkLoaderTest, AddingTheComponentLeavesTheContainerInTheStateItWasIn)
    {
        for (const bool initialised : { false, true })
        {
            SCOPED_TRACE(initialised ? "initialised, not active" : "never initialised");
            auto container = std::make_unique<VQ::Entity>(VQ::EntityId(500), "Level");
            if (initialised)
            {
                container->Init();
            }
            // Read before the move below, after which the local pointer is null.
            const VQ::Entity::State before = container->GetState();
            m_level.m_root = std::make_unique<Prefab::Instance>(std::move(container));
            m_trace.Clear();
            // The result is of no interest: the call is made for its side effect of adding the
            // component.
            Bookmarks().SaveBookmarkAtIndex(At(1), 0);
            EXPECT_NE(Container()->FindComponent<LocalViewBookmarkComponent>(), nullptr);
            // The state must match in both cases, so bringing the container up fully after the
            // addition, whatever it was before, would fail here.
            EXPECT_EQ(Container()->GetState(), before);
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        }
    }

    TEST_F(LocalViewBookmarkLoaderTest, ACameraBecomesABookmarkInDegrees)
    {
        OpenLevel();
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(1.0f, 2.0f, 3.0f);
        // Stores the bookmark in slot 4 and also returns it, so the conversion can be checked
        // apart from the storage.
        const auto straight = StoreViewBookmarkFromCameraStateAtIndex(4, camera);
        ASSERT_TRUE(straight.has_value());
        // Only the position was set, so the camera's default axes have to mean no rotation at all.
        EXPECT_EQ(straight->m_rotation, VQ::Vector3::CreateZero());
        EXPECT_EQ(Bookmarks().LoadBookmarkAtIndex(4)->m_position, VQ::Vector3(1.0f, 2.0f, 3.0f));

        // A quarter turn about up: side +Y, forward -X.
        camera.m_side = VQ::Vector3(0.0f, 1.0f, 0.0f);
        // Turning by an angle a about Z gives side (cos a, sin a, 0) and forward (-sin a, cos a,
        // 0); at 90 degrees these are (0, 1, 0) and (-1, 0, 0).
        camera.m_forward = VQ::Vector3(-1.0f, 0.0f, 0.0f);
        const auto turned = StoreViewBookmarkLastKnownLocationFromCameraState(camera);
        ASSERT_TRUE(turned.has_value());
        // In radians the value would be about 1.57. The tolerance allows for rounding in the
        // conversion from axes to angles.
        EXPECT_NEAR(turned->m_rotation.GetZ(), 90.0f, 1e-3f);
        EXPECT_FALSE(StoreViewBookmarkFromActiveCameraAtIndex(0).has_value()) << "no active camera answers";
    }
} // namespace LocalViewBookmarkLoaderTests
