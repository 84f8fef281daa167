/*
 * Checks how the expansion of property rows is attached, keyed, recorded and carried through a
 * save and load of the user settings. The fixture activates a settings provider under
 * Saved::ProviderId; the tests attach states by number, build bare rows with Row, record them and
 * look the result up by path key. A state holds two sets of keys, the rows that were recorded and
 * those that were last seen expanded. The save test swaps the fixture's provider for a second one
 * under the same id, so it must hand an active provider back to TearDown.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VqToolsFramework;
    namespace Saved = VqToolsFramework::SavedExpansion;

    // A settings type unrelated to the expansion state. It occupies a key so that Attach finds
    // something of the wrong class there.
    class ForeignSettings : public VQ::UserSettings
    {
    public:
        VQ_RTTI(ForeignSettings, "{0F7B2D3C-4E5A-4B6C-8D9E-1F2A3B4C5D6E}", VQ::UserSettings)
    };

    class ReflectedPropertyEditorStateTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override { m_provider.Activate(Saved::ProviderId); }
        void TearDown() override { m_provider.Deactivate(); }

        // m_rows owns the rows through pointers, so a returned reference stays valid when later
        // calls grow the vector.
        PropertyRowWidget& Row(const char* name, PropertyRowWidget* parent)
        {
            m_rows.push_back(std::make_unique<PropertyRowWidget>(nullptr));
            m_rows.back()->Initialize(name, parent, parent ? 1 : 0, 100);
            return *m_rows.back();
        }

        VqTest::RecordingTrace m_trace;
        VQ::UserSettingsProvider m_provider;
        std::vector<std::unique_ptr<PropertyRowWidget>> m_rows;
    };

    TEST_F(ReflectedPropertyEditorStateTest, AttachingFindsOneStatePerKeyAndNoneForZeroOrAForeignSetting)
    {
        EXPECT_FALSE(Saved::Attach(0));
        auto first = Saved::Attach(42);
        ASSERT_TRUE(first);
        // Inserted directly, so that finding 7 through the second handle shows both handles share
        // one state.
        first->m_savedElements.insert(7);
        auto again = Saved::Attach(42);
        EXPECT_EQ(again.get(), first.get());
        EXPECT_TRUE(Saved::HasSavedState(again.get(), 7));

        VQ::UserSettingsInternal::AddSettings(new ForeignSettings(), 43, Saved::ProviderId);
        EXPECT_FALSE(Saved::Attach(43));
        EXPECT_FALSE(m_trace.Asserts().empty());
        EXPECT_FALSE(Saved::HasSavedState(nullptr, 7));
        EXPECT_FALSE(Saved::IsSavedExpanded(nullptr, 7));
    }

    TEST_F(ReflectedPropertyEditorStateTest, PathKeysChainTheNamesAndEmptyTopRowsAreNeverRecorded)
    {
        PropertyRowWidget& top = Row("Transform", nullptr);
        PropertyRowWidget& child = Row("Value", &top);
        EXPECT_EQ(Saved::RowPathKey(&top), VQ::u32(VQ::Crc32("transform")));
        const VQ::u32 parentKey = Saved::RowPathKey(&top);
        std::string bytes = "value";
        // A child's key covers its lower-case name followed by the four bytes of the parent's key,
        // lowest byte first: a parent key of 0x11223344 would append 44 33 22 11.
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<char>((parentKey >> shift) & 0xff));
        }
        EXPECT_EQ(Saved::RowPathKey(&child), VQ::u32(VQ::Crc32(bytes.data(), bytes.size())));
        EXPECT_EQ(Saved::RowPathKey(nullptr), 0u);

        PropertyRowWidget& unnamed = Row("", nullptr);
        PropertyRowWidget& below = Row("Value", &unnamed);
        // The unnamed parent has key 0, yet its four zero bytes are still hashed. The explicit
        // count is needed because a zero byte would end an ordinary string literal.
        const std::string zeroParent = std::string("value") + std::string(4, '\0');
        EXPECT_EQ(Saved::RowPathKey(&below), VQ::u32(VQ::Crc32(zeroParent.data(), zeroParent.size())));

        auto state = Saved::Attach(5);
        Saved::Record(*state, unnamed);
        EXPECT_TRUE(state->m_savedElements.empty());
    }

    TEST_F(ReflectedPropertyEditorStateTest, RecordingKeepsTheLastStateAndSurvivesASaveAndLoad)
    {
        PropertyRowWidget& collapsed = Row("Collapsed", nullptr);
        PropertyRowWidget& toggled = Row("Toggled", nullptr);
        PropertyRowWidget& open = Row("Open", nullptr);
        auto state = Saved::Attach(9);
        Saved::Record(*state, collapsed);
        toggled.SetExpanded(true);
        Saved::Record(*state, toggled);
        toggled.SetExpanded(false);
        // The second recording has to take the row out of the expanded set but leave it in the
        // saved one; the loop below checks both halves.
        Saved::Record(*state, toggled);
        open.SetExpanded(true);
        Saved::Record(*state, open);

        for (PropertyRowWidget* row : { &collapsed, &toggled })
        {
            EXPECT_TRUE(Saved::HasSavedState(state.get(), Saved::RowPathKey(row)));
            EXPECT_FALSE(Saved::IsSavedExpanded(state.get(), Saved::RowPathKey(row)));
        }
        EXPECT_TRUE(Saved::IsSavedExpanded(state.get(), Saved::RowPathKey(&open)));

        VQ::SerializeContext context;
        VQ::UserSettings::Reflect(&context);
        VQ::UserSettingsContainer::Reflect(&context);
        ReflectedPropertyEditorState::Reflect(&context);
        QTemporaryDir folder;
        const std::string path = folder.filePath("settings.xml").toStdString();
        ASSERT_TRUE(m_provider.Save(path.c_str(), &context));
        // The test lets go of its own handle before the provider is shut down, so that the state
        // found later is the one read from the file.
        state.reset();
        m_provider.Deactivate();

        VQ::UserSettingsProvider loaded;
        loaded.Activate(Saved::ProviderId);
        ASSERT_TRUE(loaded.Load(path.c_str(), &context));
        auto back = VQ::UserSettings::Find<ReflectedPropertyEditorState>(9, Saved::ProviderId);
        ASSERT_TRUE(back);
        // All three rows were recorded, but just one of them was open at its last recording.
        EXPECT_EQ(back->m_savedElements.size(), 3u);
        EXPECT_EQ(back->m_expandedElements, (VQStd::unordered_set<VQ::u32>{ Saved::RowPathKey(&open) }));
        back.reset();
        loaded.Deactivate();
        // TearDown deactivates this provider, so it is activated again to keep the calls paired.
        m_provider.Activate(Saved::ProviderId);
    }
} // namespace
