/*
 * Drives the editor component that creates and opens Lua scripts through the buses the asset
 * browser uses. The fixture activates the component, broadcasts a request for creators or openers,
 * and then calls the functions returned in those lists. Creators write real files into a temporary
 * folder and announce them on a notification bus, where a recording handler picks them up. For
 * component scripts the tests then play the browser's part: they rename the file on disk, send the
 * notice and read what the component made of it.
 */
#include <VqToolsFramework/Script/LuaEditorSystemComponent.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/EditorSettingsAPIBus.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Script::LuaEditorSystemComponent;
    namespace AssetBrowser = VqToolsFramework::AssetBrowser;

    // Binary mode keeps line ends as written, which the exact size checks below need. A file that
    // cannot be opened reads as an empty string.
    std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    //! The asset browser's side of the creation notices.
    class BrowserNotices : public AssetBrowser::AssetBrowserFileCreationNotificationBus::Handler
    {
    public:
        // The bus is addressed, so this handler hears only notices sent to the browser's address
        // and not the rename notices the tests send to the component.
        BrowserNotices() { BusConnect(VQ::Crc32(AssetBrowser::AssetBrowserFileCreationAddress)); }
        ~BrowserNotices() override { BusDisconnect(); }
        void HandleAssetCreatedInEditor(VQStd::string_view path, const VQ::Crc32& creator, bool initialFilenameChange) override
        {
            m_created.push_back({ std::string(path.data(), path.size()), static_cast<VQ::u32>(creator), initialFilenameChange });
        }
        struct Notice
        {
            std::string m_path;
            VQ::u32 m_creator;
            bool m_rename;
        };
        std::vector<Notice> m_created;
    };

    // Answers for one settings path and fails for others. It is connected only while it exists, so
    // a test without such an object runs with no settings handler of this kind.
    class Settings : public VqToolsFramework::EditorSettingsAPIBus::Handler
    {
    public:
        // Takes a value of any type, so that a test can also supply a setting that is not text.
        explicit Settings(VQStd::any textEditor) : m_textEditor(std::move(textEditor)) { BusConnect(); }
        ~Settings() override { BusDisconnect(); }
        VQStd::vector<VQStd::string> BuildSettingsList() override { return {}; }
        SettingOutcome GetValue(VQStd::string_view path) override
        {
            if (path != "Settings/Editor|TextEditorScript")
            {
                return SettingOutcome::Failure(VQStd::string("unknown"));
            }
            return SettingOutcome::Success(m_textEditor);
        }
        SettingOutcome SetValue(VQStd::string_view, const VQStd::any&) override { return SettingOutcome::Failure(VQStd::string()); }
        int GetConsolePalette() override { return 0; }
        VQ::u64 GetMaxNumberOfItemsShownInSearchView() override { return 50; }
        VQStd::any m_textEditor;
    };

    class LuaEditorSystemComponentTest : public VqTest::EditorTest
    {
    protected:
        // The component answers the broadcasts below only while it is active, so each test runs
        // between these two calls.
        void SetUp() override { m_component.Activate(); }
        void TearDown() override { m_component.Deactivate(); }

        // The list comes back through the broadcast, as the browser would get it. Tests pick
        // creators by position: 0 is the plain script, 1 the component script.
        AssetBrowser::SourceFileCreatorList Creators()
        {
            AssetBrowser::SourceFileCreatorList creators;
            AssetBrowser::AssetBrowserInteractionNotificationBus::Broadcast(
                &AssetBrowser::AssetBrowserInteractionNotifications::AddSourceFileCreators, m_folder.Path().string().c_str(), VQ::Uuid(), creators);
            return creators;
        }
        std::vector<std::string> OpenerIds(const char* file)
        {
            AssetBrowser::SourceFileOpenerList openers;
            AssetBrowser::AssetBrowserInteractionNotificationBus::Broadcast(
                &AssetBrowser::AssetBrowserInteractionNotifications::AddSourceFileOpeners, file, VQ::Uuid(), openers);
            std::vector<std::string> ids;
            for (const auto& opener : openers)
            {
                ids.push_back(opener.m_identifier.c_str());
            }
            return ids;
        }

        VqTest::TempFolder m_folder;
        LuaEditorSystemComponent m_component;
        BrowserNotices m_browser;
    };

    TEST_F(LuaEditorSystemComponentTest, ThePlainCreatorTakesTheFirstFreeNameAndWritesAnEmptyScript)
    {
        const std::filesystem::path folder(m_folder.Path().string().c_str());
        // With the bare name and number 1 taken, the search has to move on to NewScript2.lua. The
        // contents "x" and "y" would show an overwrite.
        std::ofstream(folder / "NewScript.lua") << "x";
        std::ofstream(folder / "NewScript1.lua") << "y";
        const auto creators = Creators();
        ASSERT_EQ(creators.size(), 2u);
        EXPECT_EQ(creators[0].m_identifier, "Lua_creator");
        EXPECT_EQ(creators[1].m_identifier, "LuaComponent_creator");
        creators[0].m_creator(m_folder.Path().string().c_str(), VQ::Uuid());
        EXPECT_EQ(Read(folder / "NewScript2.lua"), "");
        EXPECT_EQ(Read(folder / "NewScript.lua"), "x") << "an existing script is kept";
        ASSERT_EQ(m_browser.m_created.size(), 1u);
        EXPECT_EQ(m_browser.m_created[0].m_path, (folder / "NewScript2.lua").string());
        // The plain creator gives 0, so no one is named to hear about the first rename. The
        // component creator gives its own bus id, because its text depends on the file name.
        EXPECT_EQ(m_browser.m_created[0].m_creator, 0u);
        EXPECT_TRUE(m_browser.m_created[0].m_rename);
    }

    TEST_F(LuaEditorSystemComponentTest, TheComponentScriptFollowsItsFirstNameButOnlyToAnotherLuaName)
    {
        const std::filesystem::path folder(m_folder.Path().string().c_str());
        Creators()[1].m_creator(m_folder.Path().string().c_str(), VQ::Uuid());
        const std::string first = Read(folder / "NewComponent.lua");
        EXPECT_EQ(first.size(), 258u) << "the placeholder and NewComponent are both twelve characters";
        EXPECT_EQ(first.substr(0, first.find('\n')), "-- NewComponent.lua");
        // The text after the last newline is the whole return line, so the script ends without a
        // line break.
        EXPECT_EQ(first.substr(first.rfind('\n') + 1), "return NewComponent");
        ASSERT_EQ(m_browser.m_created.size(), 1u);
        EXPECT_EQ(m_browser.m_created[0].m_creator, LuaEditorSystemComponent::LuaComponentScriptBusId);

        // The file is renamed before the notice goes out, since the component works on the file at
        // the path it is given.
        std::filesystem::rename(folder / "NewComponent.lua", folder / "Mover.txt");
        AssetBrowser::AssetBrowserFileCreationNotificationBus::Event(VQ::Crc32(LuaEditorSystemComponent::LuaComponentScriptBusId),
            &AssetBrowser::AssetBrowserFileCreationNotifications::HandleInitialFilenameChange, (folder / "Mover.txt").string().c_str());
        // A name without the Lua extension leaves the content alone. It does not end the following
        // either, as the next rename shows.
        EXPECT_EQ(Read(folder / "Mover.txt"), first);

        std::filesystem::rename(folder / "Mover.txt", folder / "Mover.lua");
        AssetBrowser::AssetBrowserFileCreationNotificationBus::Event(VQ::Crc32(LuaEditorSystemComponent::LuaComponentScriptBusId),
            &AssetBrowser::AssetBrowserFileCreationNotifications::HandleInitialFilenameChange, (folder / "Mover.lua").string().c_str());
        // The result equals a script generated for "Mover" from the start, so every mention of the
        // old name has to be replaced, not just the table's.
        EXPECT_EQ(Read(folder / "Mover.lua"), LuaEditorSystemComponent::GenerateLuaComponentBoilerplate("Mover").c_str());
        EXPECT_EQ(Read(folder / "Mover.lua").find("NewComponent"), std::string::npos);
    }

    TEST_F(LuaEditorSystemComponentTest, AFirstNameThatIsNoLuaNameStillGivesAScriptThatRunsAsWritten)
    {
        VqTest::RecordingTrace trace;
        const std::filesystem::path folder(m_folder.Path().string().c_str());
        Creators()[1].m_creator(m_folder.Path().string().c_str(), VQ::Uuid());
        std::filesystem::path current = folder / "NewComponent.lua";
        // Each name breaks Lua's rules for identifiers in its own way: a hyphen, a leading digit,
        // a reserved word, code followed by a comment mark, a line break and a non-ASCII letter.
        // The last literal is split because b and e are hex digits and would be read into the
        // escape.
        for (const char* name : { "my-mover", "2fast", "end", "x = error('injected') --", "two\nlines", "\xc3\xbc" "ber" })
        {
            const std::filesystem::path renamed = folder / (std::string(name) + ".lua");
            std::filesystem::rename(current, renamed);
            current = renamed;
            AssetBrowser::AssetBrowserFileCreationNotificationBus::Event(VQ::Crc32(LuaEditorSystemComponent::LuaComponentScriptBusId),
                &AssetBrowser::AssetBrowserFileCreationNotifications::HandleInitialFilenameChange, renamed.string().c_str());
            const std::string script = Read(renamed);
            // No libraries are opened, so the script must run without any global function. If the
            // name with the error call were pasted in as code, the call would fail and the run
            // below with it.
            lua_State* lua = luaL_newstate();
            ASSERT_EQ(luaL_loadbuffer(lua, script.data(), script.size(), name), LUA_OK) << name << "\n" << script;
            // One result is requested, because the script has to return its component table.
            ASSERT_EQ(lua_pcall(lua, 0, 1, 0), LUA_OK) << name << ": " << lua_tostring(lua, -1);
            EXPECT_TRUE(lua_istable(lua, -1)) << name;
            lua_close(lua);
        }
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(LuaEditorSystemComponentTest, TheTemplateReplacesThePlaceholderInAnyCase)
    {
        // Using the placeholder as the name puts it back wherever it was replaced, which shows
        // where the template has it.
        const VQStd::string text = LuaEditorSystemComponent::GenerateLuaComponentBoilerplate("$script_name");
        // An empty name takes out five placeholders of twelve characters each: 258 - 60 leaves
        // 198.
        EXPECT_EQ(LuaEditorSystemComponent::GenerateLuaComponentBoilerplate("").size(), 258u - 5u * 12u);
        EXPECT_NE(text.find("function $script_name:OnActivate()\n    -- Activation Code\nend"), VQStd::string::npos);
    }

    TEST_F(LuaEditorSystemComponentTest, AnUnwritableFolderIsReportedAndAnnouncesNothing)
    {
        VqTest::RecordingTrace trace;
        const std::string missing = (std::filesystem::path(m_folder.Path().string().c_str()) / "missing").string();
        Creators()[0].m_creator(missing.c_str(), VQ::Uuid());
        // The notice has to depend on the write having succeeded, or the browser would offer to
        // rename a file that does not exist.
        EXPECT_TRUE(m_browser.m_created.empty());
        EXPECT_EQ(trace.Errors(),
                  std::vector<std::string>{ "LuaEditorSystemComponent: Failed to open file when writing Lua script: " + missing + "/NewScript.lua" });
    }

    TEST_F(LuaEditorSystemComponentTest, OnlyLuaFilesGetOpenersAndTheExternalOneNeedsATextSetting)
    {
        EXPECT_TRUE(OpenerIds("/project/readme.md").empty());
        // With no settings handler connected there is no external editor to offer, and the
        // built-in opener stands alone.
        EXPECT_EQ(OpenerIds("/project/tool.lua"), std::vector<std::string>{ "ZENO_LUA_Editor" });
        {
            // A number in the setting counts as no editor at all. The scope disconnects this
            // handler before the next one answers for the same path.
            Settings notText(VQStd::any(42));
            EXPECT_EQ(OpenerIds("/project/tool.lua"), std::vector<std::string>{ "ZENO_LUA_Editor" });
        }
        Settings settings(VQStd::any(VQStd::string("/usr/bin/true")));
        // With a text setting the external editor is added, and it comes before the built-in one.
        EXPECT_EQ(OpenerIds("/project/tool.lua"), (std::vector<std::string>{ "ZENO_LUA_External_Editor", "ZENO_LUA_Editor" }));
    }

    TEST_F(LuaEditorSystemComponentTest, TheLuaEditorOpenerAsksTheEditorForThatFile)
    {
        // Stands in for the editor on its request bus; only the call to open the Lua editor leaves
        // a record, the other overrides do nothing or return empty values.
        struct Editor : VqToolsFramework::EditorRequestBus::Handler
        {
            Editor() { BusConnect(); }
            ~Editor() override { BusDisconnect(); }
            void OpenLuaEditor(const char* filePath) override { m_opened.push_back(filePath); }
            void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&,
                const VqToolsFramework::WidgetCreationFunc&) override
            {
            }
            VQStd::string GetDefaultEntityIcon() override { return {}; }
            VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
            std::vector<std::string> m_opened;
        } editor;
        AssetBrowser::SourceFileOpenerList openers;
        m_component.AddSourceFileOpeners("/project/tool.lua", VQ::Uuid(), openers);
        ASSERT_EQ(openers.size(), 1u);
        EXPECT_EQ(openers[0].m_openerKind, 0);
        // Collecting the openers sends nothing yet. The request goes out when the opener is
        // called, and it carries the path given to that call.
        openers[0].m_opener("/project/tool.lua", VQ::Uuid());
        EXPECT_EQ(editor.m_opened, std::vector<std::string>{ "/project/tool.lua" });
    }
} // namespace
