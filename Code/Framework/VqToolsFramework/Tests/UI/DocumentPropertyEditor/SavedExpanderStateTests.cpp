// Before any Qt header: the settings registry names a parameter "signals", which Qt defines as a keyword.
#include <Support/ScopedSettingsRegistry.h>

#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>

#include <VqCore/IO/Path/PathReflect.h>

#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>

#include <QCheckBox>
#include <QTest>

#include <filesystem>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DPERowWidget;
    using Path = VQ::Dom::Path;

    //! A project with a user folder and a settings registry, where editors keep their expander states between sessions.
    class SavedExpanderStateTest : public DpeViewTest
    {
    protected:
        SavedExpanderStateTest()
        {
            VQ::IO::PathReflect(&m_application.Serialize());
            VQ::IO::PathReflect(&m_application.Registration());
            VQ::DocumentPropertyEditor::ExpanderSettings::Reflect(&m_application.Serialize());
            m_registry->SetContext(&m_application.Serialize());
            m_registry->SetContext(&m_application.Registration());
            m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", VQStd::string_view(m_project.Path().string()));
            m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view((m_project.Path() / "user").string()));
        }
        ~SavedExpanderStateTest() override
        {
            m_application.Registration().EnableRemoveReflection();
            VQ::IO::PathReflect(&m_application.Registration());
        }

        static Value Tree() { return Document({ Row({ Label("outer"), Row({ Label("inner") }) }) }); }

        VqTest::TempFolder m_project;
        VqTest::ReflectionApplicationStub m_application;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
    };

    TEST_F(SavedExpanderStateTest, ARowTheUserCollapsedIsCollapsedAgainInTheNextEditorWithTheSameKey)
    {
        {
            auto editor = Show(Tree());
            editor->SetSavedStateKey(7, "Inspector");
            auto* outer = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Path({ 0 })));
            outer->GetColumnLayout()->setGeometry(outer->rect());
            QCheckBox* expander = outer->GetColumnLayout()->GetExpander();
            ASSERT_NE(expander, nullptr);
            QTest::mouseClick(expander, Qt::LeftButton, {}, QPoint(7, expander->height() / 2));
            ASSERT_FALSE(outer->IsExpanded());
        } // the editor's settings are saved as it goes
        EXPECT_TRUE(std::filesystem::exists(m_project.Path() / "user" / "Registry" / "DocumentPropertyEditor" / "Inspector_settings.setreg"));

        auto next = Show(Tree());
        EXPECT_TRUE(qobject_cast<DPERowWidget*>(next->GetWidgetAtPath(Path({ 0 })))->IsExpanded()) << "no key yet";
        next->SetSavedStateKey(7, "Inspector");
        auto* outer = qobject_cast<DPERowWidget*>(next->GetWidgetAtPath(Path({ 0 })));
        EXPECT_FALSE(outer->IsExpanded()) << "the loaded states are applied at once";
        EXPECT_EQ(outer->GetDomOrderedChildren()[1], nullptr);

        auto otherKey = Show(Tree());
        otherKey->SetSavedStateKey(8, "Inspector");
        EXPECT_TRUE(qobject_cast<DPERowWidget*>(otherKey->GetWidgetAtPath(Path({ 0 })))->IsExpanded());
    }

    // States dropped because their rows are gone stay dropped: the next editor with the same key
    // starts from the default expansion, not from what an earlier session saved.
    TEST_F(SavedExpanderStateTest, StatesCleanedAwayDoNotComeBackFromTheFile)
    {
        {
            auto editor = Show(Tree());
            editor->SetSavedStateKey(7, "Inspector");
            auto* outer = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Path({ 0 })));
            outer->GetColumnLayout()->setGeometry(outer->rect());
            QCheckBox* expander = outer->GetColumnLayout()->GetExpander();
            ASSERT_NE(expander, nullptr);
            QTest::mouseClick(expander, Qt::LeftButton, {}, QPoint(7, expander->height() / 2));
            ASSERT_FALSE(outer->IsExpanded());
        }
        {
            auto empty = Show(Document({}));
            empty->SetSavedStateKey(7, "Inspector");
            ASSERT_TRUE(empty->GetExpanderSettings()->WereSavedStatesLoaded());
        } // the row's state no longer belongs to any row and is cleaned away

        auto next = Show(Tree());
        next->SetSavedStateKey(7, "Inspector");
        EXPECT_FALSE(next->GetExpanderSettings()->HasSavedExpanderStateForRow(Path({ 0 })));
        EXPECT_TRUE(qobject_cast<DPERowWidget*>(next->GetWidgetAtPath(Path({ 0 })))->IsExpanded());
    }

    //! An adapter that says when it is gone.
    class WatchedAdapter : public VQ::DocumentPropertyEditor::BasicAdapter
    {
    public:
        WatchedAdapter(Value document, bool& alive)
            : BasicAdapter(std::move(document))
            , m_alive(alive)
        {
            m_alive = true;
        }
        ~WatchedAdapter() override { m_alive = false; }

    private:
        bool& m_alive;
    };

    // The states are cleaned against the adapter's document when they are saved, so the
    // editor lets go of them before it lets go of the adapter they belong to.
    TEST_F(SavedExpanderStateTest, StatesAreSavedWhileTheirAdapterIsStillAlive)
    {
        const struct
        {
            const char* name;
            bool replaceWithAnother;
        } cases[] = { { "another adapter", true }, { "no adapter", false } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            auto editor = Show(Tree());
            bool alive = false;
            auto watched = std::make_shared<WatchedAdapter>(Tree(), alive);
            editor->SetAdapter(watched);
            editor->SetSavedStateKey(7, "Inspector");
            ASSERT_NE(editor->GetExpanderSettings(), nullptr);
            int cleanings = 0;
            bool cleanedAfterAdapterDied = false;
            editor->GetExpanderSettings()->SetCleanExpanderStateCallback(
                [&](VQ::DocumentPropertyEditor::ExpanderSettings::StateMap&)
                {
                    ++cleanings;
                    cleanedAfterAdapterDied = cleanedAfterAdapterDied || !alive;
                    return false;
                });
            watched.reset(); // the editor holds the only reference now
            ASSERT_TRUE(alive);

            editor->SetAdapter(c.replaceWithAnother ? std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(Tree()) : nullptr);
            EXPECT_FALSE(alive);
            EXPECT_EQ(cleanings, 1);
            EXPECT_FALSE(cleanedAfterAdapterDied);
        }
    }
} // namespace
