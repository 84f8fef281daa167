/*
 * Checks how user settings travel between a provider, its bus and an XML file, first on a bare
 * provider through a fixture and then on the component inside a running application. Settings are
 * added to the active provider of a group, saved through a temporary file that is renamed over the
 * real one, and loaded back into a provider. A counter of live panels shows whether objects are
 * released, and a recording trace shows which warnings and errors were raised. In the component
 * tests, activation loads the file and the end of the application saves it, so results are read
 * from the file after the run or in a second run.
 */
#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/UserSettings/UserSettingsComponent.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace
{
    using VQ::UserSettings;
    using VQ::UserSettingsProvider;

    // Number of PanelSettings objects alive, raised by the constructor and lowered by the
    // destructor. It is shared by all tests in this process, so a test that leaks a panel also
    // upsets the counts of the tests after it.
    int g_liveSettings = 0;

    class PanelSettings : public UserSettings
    {
    public:
        VQ_RTTI(PanelSettings, "{6E5B0C11-9A2D-4F3B-8C1E-5D7A2B9C0E41}", UserSettings)
        PanelSettings() { ++g_liveSettings; }
        ~PanelSettings() override { --g_liveSettings; }
        int m_width = 0;
    };

    // Stands for a class that a later program no longer registers. It does not touch
    // g_liveSettings, so the live count covers panels only: a loaded sample has two entries but
    // one live panel.
    class RemovedSettings : public UserSettings
    {
    public:
        VQ_RTTI(RemovedSettings, "{6E5B0C11-9A2D-4F3B-8C1E-5D7A2B9C0E42}", UserSettings)
        int m_gone = 0;
    };

    // Registers the base class and the container before the concrete classes. With withRemoved
    // false the context lacks RemovedSettings, which is how a test loads a file that mentions an
    // unknown class.
    void Reflect(VQ::SerializeContext& context, bool withRemoved)
    {
        UserSettings::Reflect(&context);
        VQ::UserSettingsContainer::Reflect(&context);
        context.Class<PanelSettings, UserSettings>()->Field("Width", &PanelSettings::m_width);
        if (withRemoved)
        {
            context.Class<RemovedSettings, UserSettings>()->Field("Gone", &RemovedSettings::m_gone);
        }
    }

    // Returns the whole file byte for byte. A file that cannot be opened gives an empty string
    // rather than a failure, so callers notice a missing file because their search or comparison
    // fails.
    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    //! A provider that shows its map and the loaded-container hook to the tests.
    class TestProvider : public UserSettingsProvider
    {
    public:
        using UserSettingsProvider::OnSettingLoaded;
        std::size_t Count() const { return m_settings.m_map.size(); }
    };

    // Gives each test its own trace, folder, context and provider. Members are destroyed in
    // reverse order, so the provider goes first, while the context and the trace it may have used
    // still exist.
    class UserSettingsTest : public ::testing::Test
    {
    protected:
        void SetUp() override { Reflect(m_context, true); }
        void TearDown() override
        {
            // Deactivating makes the provider let go of its settings. The test body's own pointers
            // are gone by now, so a panel still counted here has leaked.
            m_provider.Deactivate();
            EXPECT_EQ(g_liveSettings, 0);
        }

        //! Saves one panel (width 640, id 7) and one removed-class entry (id 8) through provider 1.
        std::string SaveSample()
        {
            // The static Save and AddSettings reach a provider through the bus of its group, so
            // the provider must be active before either is called.
            m_provider.Activate(UserSettings::CT_GLOBAL);
            auto* panel = new PanelSettings();
            panel->m_width = 640;
            // The raw pointer is handed over: the provider holds the reference from here on, and
            // the test deletes nothing.
            VQ::UserSettingsInternal::AddSettings(panel, 7, UserSettings::CT_GLOBAL);
            VQ::UserSettingsInternal::AddSettings(new RemovedSettings(), 8, UserSettings::CT_GLOBAL);
            const std::string path = m_folder.Path("UserSettings.xml");
            EXPECT_TRUE(UserSettings::Save(UserSettings::CT_GLOBAL, path.c_str(), &m_context));
            // Leaves the provider empty and off the bus, so whatever a test finds in it afterwards
            // came from its own load or its own additions.
            m_provider.Deactivate();
            return path;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_folder;
        VQ::SerializeContext m_context{ true, false };
        TestProvider m_provider;
    };

    TEST_F(UserSettingsTest, SaveAndLoadRoundTripThroughTheBus)
    {
        const std::string path = SaveSample();
        // A successful save renames the temporary file, so nothing may be left under its name.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        EXPECT_NE(ReadText(path).find("<ObjectStream"), std::string::npos);
        EXPECT_EQ(m_provider.Count(), 0u);

        // Loading does not need the bus. The provider is filled first and activated afterwards,
        // and from then on the lookup by group and id finds it.
        ASSERT_TRUE(m_provider.Load(path.c_str(), &m_context));
        m_provider.Activate(UserSettings::CT_GLOBAL);
        auto found = VQ::UserSettingsInternal::FindSettings(7, UserSettings::CT_GLOBAL);
        ASSERT_NE(found.get(), nullptr);
        // Confirms the concrete class before the static_cast below, which does no check of its
        // own.
        ASSERT_EQ(found->RTTI_GetType(), PanelSettings::RTTI_Type());
        EXPECT_EQ(static_cast<PanelSettings*>(found.get())->m_width, 640);
        // The same id in another group and an unknown id in the right group both give a null
        // pointer, not an error.
        EXPECT_EQ(VQ::UserSettingsInternal::FindSettings(7, UserSettings::CT_LOCAL).get(), nullptr);
        EXPECT_EQ(VQ::UserSettingsInternal::FindSettings(99, UserSettings::CT_GLOBAL).get(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // An empty entry (added without an object) is nothing to keep; it must not cost the other settings their
    // save, nor come back as an entry.
    TEST_F(UserSettingsTest, AnEntryWithoutAnObjectNeitherStopsTheSaveNorComesBack)
    {
        m_provider.Activate(UserSettings::CT_GLOBAL);
        auto* panel = new PanelSettings();
        panel->m_width = 800;
        m_provider.AddUserSettings(3, panel);
        // Id 4 gets an entry with a null object. The file must then hold id 3 alone, so the count
        // after loading is 1 and not 2.
        m_provider.AddUserSettings(4, nullptr);
        const std::string path = m_folder.Path("UserSettings.xml");
        EXPECT_TRUE(m_provider.Save(path.c_str(), &m_context));
        m_provider.Deactivate();

        ASSERT_TRUE(m_provider.Load(path.c_str(), &m_context));
        EXPECT_EQ(m_provider.Count(), 1u);
        auto found = m_provider.FindUserSettings(3);
        ASSERT_NE(found.get(), nullptr);
        EXPECT_EQ(static_cast<PanelSettings*>(found.get())->m_width, 800);
        EXPECT_EQ(m_provider.FindUserSettings(4).get(), nullptr);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    // Load (with Activate) and Deactivate in every order, a load of a missing file among them:
    // the provider holds the file's settings once or nothing, and answers on its bus only while active.
    TEST_F(UserSettingsTest, LoadAndDeactivateInEveryOrderLeaveTheFilesSettingsOnceOrNone)
    {
        const std::string path = SaveSample();
        const std::string missing = m_folder.Path("absent.xml");
        // The matrix needs a fresh provider, a start that succeeds, a start that fails, a stop,
        // and a text describing the state to compare.
        VqTest::LifecycleCalls<TestProvider> calls;
        calls.make = [] { return std::make_unique<TestProvider>(); };
        // A start is a load followed by an activation. Run twice without a stop between them, it
        // must still leave two settings and not four.
        calls.start = [&](TestProvider& provider)
        {
            const bool loaded = provider.Load(path.c_str(), &m_context);
            provider.Activate(UserSettings::CT_GLOBAL);
            return loaded;
        };
        calls.failingStart = [&](TestProvider& provider) { return provider.Load(missing.c_str(), &m_context); };
        calls.stop = [](TestProvider& provider) { provider.Deactivate(); };
        // Joins what the provider holds with what the bus answers. After a start this reads "2
        // settings, the bus answers 640"; after a stop it reads "0 settings, the bus answers
        // nothing". A provider that stayed connected after stopping, or kept its entries, would
        // give a different text.
        calls.state = [](TestProvider& provider)
        {
            // Asks through the bus and not through the provider, since a direct call would answer
            // even when the provider is inactive.
            auto found = VQ::UserSettingsInternal::FindSettings(7, UserSettings::CT_GLOBAL);
            const std::string answer = found ? std::to_string(static_cast<PanelSettings*>(found.get())->m_width) : "nothing";
            return std::to_string(provider.Count()) + " settings, the bus answers " + answer;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(UserSettingsTest, MissingFileAndMissingProvider)
    {
        EXPECT_FALSE(m_provider.Load(m_folder.Path("absent.xml").c_str(), &m_context));
        EXPECT_FALSE(UserSettings::Save(UserSettings::CT_LOCAL, m_folder.Path("x.xml").c_str(), &m_context));
        // No provider is active to take the object, so the test keeps its own reference, which
        // releases the panel before TearDown counts.
        auto orphan = UserSettings::pointer_type(new PanelSettings());
        VQ::UserSettingsInternal::AddSettings(orphan.get(), 3, UserSettings::CT_LOCAL);
        // Comparing the whole list also shows that loading an absent file and saving without a
        // provider fail through their return value alone, with no warning.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "UserSettings: There is no UserSettings handler for group 0, settings 3 will not be tracked!" }));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // A name that is no regular file is no settings file: a pipe would wait for a writer for good, a folder has
    // nothing to load. Either is refused as a file that does not open, and the settings file loads afterwards.
    TEST_F(UserSettingsTest, ANameThatIsNoRegularFileIsRefusedAndTheNextLoadWorks)
    {
        const std::string path = SaveSample();
        const std::string fifo = m_folder.Path("fifo.xml");
        const std::string folder = m_folder.Path("folder.xml");
        std::filesystem::create_directories(folder);
        EXPECT_FALSE(VqTest::ReadBesideFifo(fifo, [&] { return m_provider.Load(fifo.c_str(), &m_context); }));
        EXPECT_FALSE(m_provider.Load(folder.c_str(), &m_context));
        // One warning per refused name, in the order of the calls. These are warnings and not
        // errors, in contrast to a failed save.
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "UserSettings: UserSettingsProvider cannot open " + fifo + ". Settings were not loaded!",
                "UserSettings: UserSettingsProvider cannot open " + folder + ". Settings were not loaded!" }));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(m_provider.Count(), 0u);

        ASSERT_TRUE(m_provider.Load(path.c_str(), &m_context));
        // Both sample entries are back, so the two refusals left the provider usable.
        EXPECT_EQ(m_provider.Count(), 2u);
    }

    // The temporary file is opened for writing: a FIFO left at its name would wait for a reader for good, and,
    // once one came, be renamed over the settings file.
    TEST_F(UserSettingsTest, ATemporaryNameThatIsNoRegularFileIsRefusedAndTheSettingsFileKept)
    {
        const std::string path = SaveSample();
        const std::string saved = ReadText(path);
        m_provider.Activate(UserSettings::CT_GLOBAL);
        // The provider now holds only id 9, so its contents differ from the file. A save that got
        // through in spite of the blocked name would therefore change the text compared below.
        m_provider.AddUserSettings(9, new PanelSettings());
        EXPECT_FALSE(VqTest::ReadBesideFifo(path + ".tmp", [&] { return m_provider.Save(path.c_str(), &m_context); }));
        ASSERT_TRUE(std::filesystem::is_regular_file(path)); // read, a FIFO here would wait for a writer
        EXPECT_EQ(ReadText(path), saved);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "UserSettings: UserSettingsProvider cannot write to temp file " + path +
                                        ".tmp. Settings were not saved!" }));

        // Once the name is free again, saving works.
        std::filesystem::remove(path + ".tmp");
        EXPECT_TRUE(m_provider.Save(path.c_str(), &m_context));
    }

    // A file holding two containers loads the second over the first: the first one's objects are all released.
    TEST_F(UserSettingsTest, ASecondContainerInTheFileReplacesTheFirst)
    {
        const std::string path = SaveSample();
        std::string text = ReadText(path);
        // The range from the first "<Class" up to the closing stream tag is the whole container
        // element. Inserting a copy of it just before that tag gives a stream with two root
        // objects.
        const std::size_t begin = text.find("<Class");
        const std::size_t end = text.rfind("</ObjectStream>");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        std::string second = text.substr(begin, end - begin);
        const std::size_t width = second.find("\"640\"");
        ASSERT_NE(width, std::string::npos) << second;
        // The search text is "640" with its quotes, five characters, replaced by five others. The
        // different width tells which of the two containers survived.
        second.replace(width, 5, "\"320\"");
        text.insert(end, second);
        m_folder.Write("Two.xml", text);

        ASSERT_TRUE(m_provider.Load(m_folder.Path("Two.xml").c_str(), &m_context));
        EXPECT_EQ(m_provider.Count(), 2u);
        // Two panels were read but one is alive: the 640 panel of the first container was released
        // when the second took its place.
        EXPECT_EQ(g_liveSettings, 1);
        auto panel = m_provider.FindUserSettings(7);
        ASSERT_NE(panel.get(), nullptr);
        EXPECT_EQ(static_cast<PanelSettings*>(panel.get())->m_width, 320);
    }

    TEST_F(UserSettingsTest, AddingUnderATakenIdKeepsTheFirst)
    {
        m_provider.Activate(UserSettings::CT_LOCAL);
        // The test holds a reference to both panels, so the refused one stays valid for the
        // comparison and the live count is 2 although the provider has one entry.
        UserSettings::pointer_type first(new PanelSettings());
        UserSettings::pointer_type second(new PanelSettings());
        m_provider.AddUserSettings(1, first.get());
        m_provider.AddUserSettings(1, second.get());
        EXPECT_EQ(m_provider.FindUserSettings(1).get(), first.get());
        EXPECT_EQ(m_provider.Count(), 1u);
        EXPECT_EQ(g_liveSettings, 2);
    }

    TEST_F(UserSettingsTest, ClassesNoLongerKnownAreSkippedAtLoad)
    {
        const std::string path = SaveSample();
        // A second context without RemovedSettings reads a file written with it. The load
        // succeeds, id 8 is skipped and id 7 stays, all without an error.
        VQ::SerializeContext withoutRemoved{ true, false };
        Reflect(withoutRemoved, false);
        ASSERT_TRUE(m_provider.Load(path.c_str(), &withoutRemoved));
        EXPECT_EQ(m_provider.Count(), 1u);
        EXPECT_NE(m_provider.FindUserSettings(7).get(), nullptr);
        EXPECT_EQ(m_provider.FindUserSettings(8).get(), nullptr);
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(UserSettingsTest, ALoadedRootOfAnotherClassLeavesTheProviderAlone)
    {
        // Adding works on a provider that was never activated; only the calls that go through the
        // bus need activation.
        m_provider.AddUserSettings(5, new PanelSettings());
        // Calls the load hook directly with a root object that is not a container. The hook must
        // also release the object it refuses, because nothing else refers to it and TearDown
        // expects no live panels.
        m_provider.OnSettingLoaded(new PanelSettings(), PanelSettings::RTTI_Type(), &m_context);
        EXPECT_TRUE(m_trace.Saw("Bad class Id!, the class passed in is not a UserSettingsContainer!"));
        EXPECT_EQ(m_provider.Count(), 1u);
        EXPECT_NE(m_provider.FindUserSettings(5).get(), nullptr);
    }

    TEST_F(UserSettingsTest, FailedSavesKeepWhatTheyCould)
    {
        m_provider.Activate(UserSettings::CT_LOCAL);
        m_provider.AddUserSettings(1, new PanelSettings());

        // The settings file's name is taken by a folder: the rename fails and the temporary file stays.
        const std::string blocked = m_folder.Path("blocked");
        // Writing a file inside it makes "blocked" a folder that is not empty, and a file cannot
        // be renamed over that.
        m_folder.Write("blocked/keep.txt", "x");
        EXPECT_FALSE(m_provider.Save(blocked.c_str(), &m_context));
        // The settings are not lost when the rename fails: the complete text stays in the
        // temporary file, and the error message names it.
        EXPECT_NE(ReadText(blocked + ".tmp").find("PanelSettings"), std::string::npos);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "UserSettings: UserSettingsProvider cannot write to settings file " + blocked +
                                        ". Settings were saved to temporary file " + blocked + ".tmp." }));

        // The parent folder does not exist, so here even the temporary file cannot be opened and
        // nothing is kept on disk.
        const std::string noFolder = m_folder.Path("missing/UserSettings.xml");
        EXPECT_FALSE(m_provider.Save(noFolder.c_str(), &m_context));
        // The trace still holds the error of the blocked save, so only the latest entry is
        // compared.
        EXPECT_EQ(m_trace.Errors().back(), "UserSettings: UserSettingsProvider cannot write to temp file " + noFolder + ".tmp. Settings were not saved!");

        // A context that does not know the container writes nothing over the settings file.
        VQ::SerializeContext empty{ true, false };
        const std::string path = m_folder.Path("kept.xml");
        // The old text is no valid settings file on purpose: any write to it, even an empty
        // container, would show.
        m_folder.Write("kept.xml", "old");
        EXPECT_FALSE(m_provider.Save(path.c_str(), &empty));
        EXPECT_EQ(ReadText(path), "old");
    }

    // Builds old files by editing the text of a current one, so it depends on the exact layout the
    // writer produces: attribute order, line breaks and field names. A change in that layout
    // breaks the patterns here before it says anything about the conversion.
    TEST_F(UserSettingsTest, VersionTwoContainersConvertAndOlderOnesAreDropped)
    {
        const std::string path = SaveSample();
        const std::string current = ReadText(path);
        // Version 2 held each settings object by value as the pair's second element.
        std::string v2 = std::regex_replace(current, std::regex(R"(<Class name="UserSettingsContainer" version="3")"),
            R"(<Class name="UserSettingsContainer" version="2")");
        // Matches the whole opening line of the pointer wrapper, which is the pair's second
        // element in the current version, so that the object inside can take its place.
        const std::regex pointerOpen(R"([ \t]*<Class name="VQStd::intrusive_ptr[^>]*field="value2"[^>]*>\n)");
        v2 = std::regex_replace(v2, pointerOpen, "");
        // The two test classes' ids differ in the last digit only, so one pattern ending before it
        // catches both objects. Each is renamed from "element" to "value2", and $1 puts the type
        // attribute back unchanged.
        v2 = std::regex_replace(v2, std::regex(R"(field="element"( type="\{6E5B0C11-9A2D-4F3B-8C1E-5D7A2B9C0E4))"), R"(field="value2"$1)");
        // Each removed wrapper closed right after its object: drop one closing tag per wrapper.
        for (int i = 0; i < 2; ++i)
        {
            // The first pass takes the first object in the file. The second searches onward from
            // the removed class's id, past that object's own field attribute, and so takes the
            // object after it. This requires the removed-class entry to be written before the
            // panel's; otherwise nothing is found and the assert below stops the test.
            const auto end = v2.find("</Class>\n", v2.find("field=\"value2\" type=\"{6E5B0C11", i == 0 ? 0 : v2.find("C0E42")));
            ASSERT_NE(end, std::string::npos) << v2;
            // "</Class>" with its newline is nine characters. Skipping nine passes the object's
            // own closing tag, so the next match is the wrapper's, and erasing nine removes
            // exactly that line.
            const auto wrapperClose = v2.find("</Class>\n", end + 9);
            v2.erase(wrapperClose, 9);
        }
        // These two checks make sure the edits really matched. If they had not, the load below
        // would read a current file and pass without any conversion.
        ASSERT_NE(v2, current);
        ASSERT_EQ(v2.find("intrusive_ptr<VQ::UserSettings>\" field=\"value2\""), std::string::npos) << v2;
        m_folder.Write("v2.xml", v2);
        ASSERT_TRUE(m_provider.Load(m_folder.Path("v2.xml").c_str(), &m_context)) << v2;
        auto panel = m_provider.FindUserSettings(7);
        ASSERT_NE(panel.get(), nullptr) << v2;
        EXPECT_EQ(static_cast<PanelSettings*>(panel.get())->m_width, 640);

        // Empties the provider, so the count of zero below is due to the version 1 file and not to
        // an earlier state.
        m_provider.Deactivate();
        const std::string v1 = std::regex_replace(current, std::regex(R"(<Class name="UserSettingsContainer" version="3")"),
            R"(<Class name="UserSettingsContainer" version="1")");
        m_folder.Write("v1.xml", v1);
        // Only the version number was changed, so the entries themselves are readable and must be
        // dropped because of the version. The return value is left open; the test fixes only that
        // nothing is kept.
        m_provider.Load(m_folder.Path("v1.xml").c_str(), &m_context);
        EXPECT_EQ(m_provider.Count(), 0u);
    }

    // Lists the user-settings component as required, which puts it on the system entity that
    // Create returns.
    class UserSettingsApplication : public VQ::ComponentApplication
    {
    public:
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { VQ::UserSettingsComponent::RTTI_Type() }; }
    };

    // Answers the component's question for its file path with a fixed path and records each
    // provider id that asks. It is on the bus from construction to destruction, so it must be
    // created before the application runs and outlive it, because the path is asked for again when
    // saving at the end.
    class FileLocator : public VQ::UserSettingsFileLocatorBus::Handler
    {
    public:
        explicit FileLocator(std::string path)
            : m_path(std::move(path))
        {
            BusConnect();
        }
        ~FileLocator() override { BusDisconnect(); }
        VQStd::string ResolveFilePath(VQ::u32 providerId) override
        {
            // The length of this list tells how often the file was looked for, which lets a test
            // prove that no second load took place.
            m_askedFor.push_back(providerId);
            return VQStd::string(m_path.c_str());
        }
        std::string m_path;
        std::vector<VQ::u32> m_askedFor;
    };

    //! Runs an application whose system entity holds the user-settings component, with `work` while it is active.
    template<class Work>
    void RunApplication(Work&& work)
    {
        // A failed ASSERT inside the work returns from that callable alone, so Destroy still runs
        // and the application is shut down in order. The settings are written during Destroy, so
        // callers may look at the file only after this function has returned.
        UserSettingsApplication application;
        VQ::ComponentApplication::StartupParameters parameters;
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), parameters);
        ASSERT_NE(systemEntity, nullptr);
        VQ::SerializeContext* context = application.GetSerializeContext();
        ASSERT_NE(context, nullptr);
        // PanelSettings must be registered before the entity is activated: activation loads the
        // file, and entries of an unknown class are skipped.
        context->Class<PanelSettings, UserSettings>()->Field("Width", &PanelSettings::m_width);
        systemEntity->Init();
        systemEntity->Activate();
        work(*systemEntity);
        application.Destroy();
    }

    TEST(UserSettingsComponent, LoadsWhenActivatedAndSavesWhenTheApplicationEnds)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder folder;
        FileLocator locator(folder.Path("UserSettings.xml"));
        RunApplication(
            [](VQ::Entity& systemEntity)
            {
                auto* component = systemEntity.FindComponent<VQ::UserSettingsComponent>();
                ASSERT_NE(component, nullptr);
                EXPECT_EQ(component->GetProviderId(), UserSettings::CT_GLOBAL);
                auto* panel = new PanelSettings();
                panel->m_width = 320;
                VQ::UserSettingsInternal::AddSettings(panel, 11, UserSettings::CT_GLOBAL);
            });
        // The path is asked for once to load and once to save, both times for provider 1, the
        // global group. The load found no file yet, and that raised no error.
        EXPECT_EQ(locator.m_askedFor, (std::vector<VQ::u32>{ 1, 1 }));
        EXPECT_NE(ReadText(locator.m_path).find("PanelSettings"), std::string::npos);

        // A second application with a new component: whatever it finds can only have come from the
        // file.
        RunApplication(
            [&folder](VQ::Entity&)
            {
                auto found = VQ::UserSettingsInternal::FindSettings(11, UserSettings::CT_GLOBAL);
                ASSERT_NE(found.get(), nullptr);
                EXPECT_EQ(static_cast<PanelSettings*>(found.get())->m_width, 320);
                // With saving switched off, the file is deleted while the application still runs.
                // If the end of the application saved anyway, the file would be there again
                // afterwards.
                VQ::UserSettingsComponentRequestBus::Broadcast(&VQ::UserSettingsComponentRequests::DisableSaveOnFinalize);
                std::filesystem::remove(std::filesystem::path(folder.Path("UserSettings.xml")));
            });
        EXPECT_FALSE(std::filesystem::exists(folder.Path("UserSettings.xml")));
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_EQ(g_liveSettings, 0);
    }

    // A second Activate of the active component loads nothing again: the file's settings, read at the first,
    // would replace every setting made since, which then would never be saved.
    TEST(UserSettingsComponent, ActivatingAgainKeepsTheSettingsMadeSinceTheFirstActivation)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder folder;
        FileLocator locator(folder.Path("UserSettings.xml"));
        // The first run leaves a file with width 100 for id 21, the value that a wrong second load
        // would bring back.
        RunApplication(
            [](VQ::Entity&)
            {
                auto* panel = new PanelSettings();
                panel->m_width = 100;
                VQ::UserSettingsInternal::AddSettings(panel, 21, UserSettings::CT_GLOBAL);
            });
        RunApplication(
            [&locator](VQ::Entity& systemEntity)
            {
                auto* component = systemEntity.FindComponent<VQ::UserSettingsComponent>();
                ASSERT_NE(component, nullptr);
                auto loaded = VQ::UserSettingsInternal::FindSettings(21, UserSettings::CT_GLOBAL);
                ASSERT_NE(loaded.get(), nullptr);
                // One loaded setting is changed and one new setting is added, because a reload
                // would harm them differently: the change would go back to 100 and id 22 would
                // vanish.
                static_cast<PanelSettings*>(loaded.get())->m_width = 640;
                auto* added = new PanelSettings();
                added->m_width = 50;
                VQ::UserSettingsInternal::AddSettings(added, 22, UserSettings::CT_GLOBAL);
                // Taken just before the second activation, so the comparison does not depend on
                // how often the path was asked for earlier.
                const std::size_t asked = locator.m_askedFor.size();

                component->Activate();
                EXPECT_EQ(locator.m_askedFor.size(), asked) << "the file was looked for again";
                auto changed = VQ::UserSettingsInternal::FindSettings(21, UserSettings::CT_GLOBAL);
                ASSERT_NE(changed.get(), nullptr);
                EXPECT_EQ(static_cast<PanelSettings*>(changed.get())->m_width, 640) << "a change made while active was replaced by the file";
                EXPECT_NE(VQ::UserSettingsInternal::FindSettings(22, UserSettings::CT_GLOBAL).get(), nullptr) << "a setting made while active was lost";
            });
        // Read after the application has ended, so it shows that the changed value was also saved
        // and not merely kept in memory.
        const std::string saved = ReadText(locator.m_path);
        EXPECT_NE(saved.find("640"), std::string::npos);
        EXPECT_TRUE(trace.Errors().empty());
    }

    // Finalize lets the settings go but leaves the component on its request bus; activated after that, the
    // component must take the file's settings up again, or it would run on with none and never save.
    TEST(UserSettingsComponent, ActivatingAfterFinalizeLoadsTheSettingsAgain)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder folder;
        FileLocator locator(folder.Path("UserSettings.xml"));
        RunApplication(
            [](VQ::Entity& systemEntity)
            {
                auto* component = systemEntity.FindComponent<VQ::UserSettingsComponent>();
                ASSERT_NE(component, nullptr);
                auto* panel = new PanelSettings();
                panel->m_width = 480;
                VQ::UserSettingsInternal::AddSettings(panel, 31, UserSettings::CT_GLOBAL);
                // Finalizing writes width 480 to the file and releases the settings, so the lookup
                // that follows finds nothing.
                component->Finalize();
                EXPECT_EQ(VQ::UserSettingsInternal::FindSettings(31, UserSettings::CT_GLOBAL).get(), nullptr);

                component->Activate();
                auto found = VQ::UserSettingsInternal::FindSettings(31, UserSettings::CT_GLOBAL);
                ASSERT_NE(found.get(), nullptr) << "the file's settings were not loaded again";
                EXPECT_EQ(static_cast<PanelSettings*>(found.get())->m_width, 480);
                // Changed after the new activation. The file holds 480 at this point, so 960 can
                // appear in it only if the end of the application saves once more.
                static_cast<PanelSettings*>(found.get())->m_width = 960;
            });
        EXPECT_NE(ReadText(locator.m_path).find("960"), std::string::npos) << "the change after the new activation was not saved";
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_EQ(g_liveSettings, 0);
    }

    // Finalize hands the settings over to the file and lets them go; a provider that holds nothing, after
    // that or before any activation, has nothing to save, and saving it would empty the file.
    TEST(UserSettingsComponent, ASaveWithNothingLoadedLeavesTheFileAlone)
    {
        // Each row is a way to ask for a save while the asked component holds no settings. The
        // label goes into failure messages and the callable runs after a first Finalize has
        // already written the file.
        const struct
        {
            const char* m_row;
            std::function<void()> m_then;
        } rows[] = {
            { "a second finalize",
              [] { VQ::UserSettingsComponentRequestBus::Broadcast(&VQ::UserSettingsComponentRequests::Finalize); } },
            { "a save after finalizing",
              [] { VQ::UserSettingsComponentRequestBus::Broadcast(&VQ::UserSettingsComponentRequests::Save); } },
            { "a component never activated",
              []
              {
                  // This component was never activated and holds nothing, although the locator
                  // would give it the path of the file just written.
                  VQ::UserSettingsComponent idle;
                  idle.Save();
                  idle.Finalize();
              } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            // Trace, folder and locator are made anew for each row, so one row's file or errors
            // cannot affect the next.
            VqTest::RecordingTrace trace;
            VqTest::SettingsTempFolder folder;
            FileLocator locator(folder.Path("UserSettings.xml"));
            RunApplication(
                [&row](VQ::Entity&)
                {
                    auto* panel = new PanelSettings();
                    panel->m_width = 320;
                    VQ::UserSettingsInternal::AddSettings(panel, 11, UserSettings::CT_GLOBAL);
                    // Writes the panel and releases it. The row's action then runs with nothing
                    // left to save, and so does the end of the application after it.
                    VQ::UserSettingsComponentRequestBus::Broadcast(&VQ::UserSettingsComponentRequests::Finalize);
                    row.m_then();
                });
            EXPECT_NE(ReadText(locator.m_path).find("PanelSettings"), std::string::npos) << "the saved settings were emptied";
            // Finding the class name in the text does not prove the file is still loadable, so a
            // second run reads it and checks the value.
            RunApplication(
                [](VQ::Entity&)
                {
                    auto found = VQ::UserSettingsInternal::FindSettings(11, UserSettings::CT_GLOBAL);
                    ASSERT_NE(found.get(), nullptr);
                    EXPECT_EQ(static_cast<PanelSettings*>(found.get())->m_width, 320);
                });
            EXPECT_TRUE(trace.Errors().empty());
            EXPECT_EQ(g_liveSettings, 0);
        }
    }

    TEST(UserSettingsComponent, WarnsWithoutASerializeContextAndProvidesItsService)
    {
        VqTest::RecordingTrace trace;
        VQ::UserSettingsComponent component;
        // No application is running in this test, so there is no serialize context to fetch. Load
        // and Save must each return after one warning, and the exact list shows that neither
        // raises a second one.
        component.Load();
        component.Save();
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{
                                        "UserSettings: Failed to retrieve the serialization context. User settings cannot be loaded.",
                                        "UserSettings: Failed to retrieve the serialization context. User settings cannot be stored." }));
        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::UserSettingsComponent::GetProvidedServices(provided);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xa0eadff5) }));
    }
} // namespace
