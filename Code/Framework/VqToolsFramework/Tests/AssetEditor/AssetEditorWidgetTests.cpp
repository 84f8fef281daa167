/*
 * Drives the asset editor window and its tabs as a user and the engine would: through menu
 * actions, tab signals, modal answers and bus events. The fixture supplies the window, the widget
 * holding it and a ready asset; small bus handlers defined here stand in for the asset picker, the
 * asset system and validators. Modal questions block the call that opens them, so an answer is
 * armed before that call. Closing the window and updating the status text are finished by the
 * event loop, so tests call processEvents before checking them. Later tests follow a tab through
 * saving, catalog listing, loading and load failure.
 */
#include "AssetEditor/AssetEditorFixture.h"

#include <VqToolsFramework/AssetEditor/AssetEditorTab.h>
#include <VqToolsFramework/AssetEditor/AssetEditorWidget.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetEditor/AssetEditorValidationBus.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/ObjectStream.h>

#include "Common/DecimalCommaLocale.h"
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"
#include "Common/TempFolder.h"
#include "Editor/AnswerModal.h"
#include "Editor/HostileNames.h"
#include "Editor/EditorTestHost.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetEditor;
    using namespace VqAssetEditorTest;

    // Answers the editor's picker request without showing a dialog. It connects to the bus for its
    // own lifetime, so a test only needs one on the stack while it calls OpenAssetWithDialog. The
    // other overrides do nothing or return empty values.
    class PickerHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        PickerHost() { BusConnect(); }
        ~PickerHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        void OpenAssetPicker(VqToolsFramework::AssetBrowser::AssetSelectionModel& selection) override
        {
            // Keeps the filter the window asked for, so that the test can try entries against it
            // after the picker call has returned.
            m_offered = selection.GetSelectionFilter();
            // With no pick set, the results stay empty, which is what a picker closed without a
            // choice leaves behind.
            if (m_pick)
            {
                // Only a raw pointer is handed over; m_pick still owns the entry. Resetting m_pick
                // therefore leaves the pointer in the results dangling, which a later test uses
                // deliberately.
                selection.GetResults().push_back(m_pick.get());
            }
        }
        std::unique_ptr<VqToolsFramework::AssetBrowser::ProductAssetBrowserEntry> m_pick;
        VqToolsFramework::AssetBrowser::FilterConstType m_offered;
    };

    //! A product as the asset browser's tree would hand it to a picker.
    struct PickedProduct : VqToolsFramework::AssetBrowser::ProductAssetBrowserEntry
    {
        // Fills the entry's fields directly, so a product can be made up without building an asset
        // browser tree around it.
        PickedProduct(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType, const char* name, const char* fullPath)
        {
            m_assetId = assetId;
            m_assetType = assetType;
            m_name = name;
            m_fullPath = fullPath;
        }
    };

    TEST_F(AssetEditorWidgetTest, OffersTheEditableTypesAndNamesNewAssetsInTurn)
    {
        const auto& types = m_window->GetGenericAssetTypes();
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(types[0], VQ::VqTypeInfo<NamelessAsset>::Uuid()) << "an empty display name sorts first";
        EXPECT_EQ(types[1], VQ::VqTypeInfo<NoteAsset>::Uuid());
        // HiddenAsset is the counterexample: a type known to the fixture that the window must not
        // accept as editable. The picker test below relies on the same distinction.
        EXPECT_FALSE(m_window->IsValidAssetType(VQ::VqTypeInfo<HiddenAsset>::Uuid()));

        // QList::value gives a null pointer when the menu is empty, so the next check fails
        // cleanly where an index would read out of range.
        QAction* note = FileAction(QStringLiteral("&新建"))->menu()->actions().value(0);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("Note"));
        // Two types are editable but the menu has one entry: the type with the empty display name
        // gets no action, since it would show as a blank line.
        EXPECT_EQ(FileAction(QStringLiteral("&新建"))->menu()->actions().size(), 1);

        for (int i = 0; i < 3; ++i)
        {
            note->trigger();
        }
        ASSERT_EQ(Tabs().count(), 3);
        for (int i = 0; i < 3; ++i)
        {
            // The number counts up with each new asset, so the tabs read "New Asset 1*", "New
            // Asset 2*" and "New Asset 3*". The star marks a tab with unsaved changes, and an
            // asset that was just created has them.
            EXPECT_EQ(Tabs().tabText(i), QStringLiteral("New Asset %1*").arg(i + 1));
            EXPECT_TRUE(TabAt(i)->IsDirty());
        }
        EXPECT_EQ(Tabs().currentIndex(), 2);
        // The label is read after a turn of the event loop, and it then shows the message of the
        // newest tab.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_window->GetStatusLabel()->text(), QStringLiteral("New Asset 3 - Asset created!"));
    }

    // Save follows the current tab alone, while Save All follows the tabs as a whole. The test
    // holds one dirty and one clean tab and switches between them to tell the two rules apart.
    TEST_F(AssetEditorWidgetTest, SaveActionsFollowTheDirtyTabs)
    {
        QAction* save = FileAction(QStringLiteral("&保存"));
        QAction* saveAll = FileAction(QStringLiteral("Save All"));
        QAction* saveAs = FileAction(QStringLiteral("&另存为"));
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(saveAll->isEnabled());

        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* clean = OpenReadyNote("hello");
        ASSERT_FALSE(clean->IsDirty());
        EXPECT_EQ(Tabs().currentWidget(), clean);
        EXPECT_EQ(static_cast<NoteAsset*>(clean->GetWorkingAsset().GetData())->m_text, "hello");
        // The working asset must have its own id: with the id of the opened asset, edits in the
        // tab would reach the shared loaded data before any save.
        EXPECT_NE(clean->GetWorkingAsset().GetId(), m_ready.GetId()) << "the tab edits a clone";
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(saveAs->isEnabled());
        // Save All stays enabled with the clean tab in front, because the created asset in tab 0
        // is still dirty.
        EXPECT_TRUE(saveAll->isEnabled());

        Tabs().setCurrentIndex(0);
        EXPECT_TRUE(save->isEnabled());

        // Removes the only dirty tab. The menu state is then refreshed by an explicit call, after
        // which nothing is left for Save All to do.
        m_window->CloseTab(TabAt(0));
        m_window->UpdateSaveMenuActionsStatus();
        EXPECT_FALSE(saveAll->isEnabled());
    }

    TEST_F(AssetEditorWidgetTest, ClosingADirtyTabAsksAndCancelKeepsIt)
    {
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().count(), 1);
        QString question;
        // The answer is armed first because the message box runs its own event loop inside the
        // signal emitted below; code placed after the emit would run only once the box had closed.
        VqTest::AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // An ASSERT in a lambda returns from the lambda only. The rest of the test goes on,
            // and the failure is still recorded.
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        // Emits the signal that the tab bar sends when its close button is clicked, so the
        // window's own connection is tested along with the handler.
        Q_EMIT Tabs().tabCloseRequested(0);
        EXPECT_EQ(question, QStringLiteral("Would you like to save the changes to New Asset 1 prior to closing?"));
        EXPECT_EQ(Tabs().count(), 1);

        // No discards the changes: the tab closes without a save, where Cancel above left it open.
        VqTest::AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click(); });
        Q_EMIT Tabs().tabCloseRequested(0);
        EXPECT_EQ(Tabs().count(), 0);
    }

    // True means that closing may go on, not that the window has closed. With a clean tab left,
    // the holder stays visible and the caller does the closing; with no tab at all, the call hides
    // the holder itself.
    TEST_F(AssetEditorWidgetTest, SaveAllAndCloseClosesTheHoldingWindow)
    {
        OpenReadyNote("clean");
        EXPECT_TRUE(m_window->SaveAllAndClose());
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_holder->isVisible()) << "only clean tabs: the caller goes on closing";
        EXPECT_EQ(Tabs().count(), 1);

        m_window->CloseTab(TabAt(0));
        EXPECT_TRUE(m_window->SaveAllAndClose());
        EXPECT_FALSE(m_holder->isVisible());
    }

    TEST_F(AssetEditorWidgetTest, SaveAllAndCloseAsksForEachDirtyTabAndClosesOnTheNextTurnOnceAllAreHandled)
    {
        OpenReadyNote("clean");
        // These two tabs are dirty and the first is clean, so exactly two questions are possible,
        // for tabs 2 and 1 in that order.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().count(), 3);

        // The last tab is asked first; cancelling its prompt stops the whole close.
        QStringList asked;
        VqTest::AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked << box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(m_window->SaveAllAndClose());
        // Only one question was asked. "New Asset 2" is the second asset created but sits at tab
        // index 2, since the clean tab holds index 0.
        EXPECT_EQ(asked, QStringList{ QStringLiteral("Would you like to save the changes to New Asset 2 prior to closing?") });
        // Gives any close that was queued before the cancel the chance to run; the tabs and the
        // holder must survive it.
        QCoreApplication::processEvents();
        EXPECT_EQ(Tabs().count(), 3);
        EXPECT_TRUE(m_holder->isVisible());

        // Refusing both saves closes every tab and the holding window, on the next turn of the event loop.
        asked.clear();
        const auto refuse = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked << box->text();
            box->button(QMessageBox::No)->click();
        };
        // An armed answer serves one modal. The outer one refuses the first question and arms the
        // same refusal for the second before it returns, so the second box finds an answer
        // waiting. Both run inside SaveAllAndClose, while the captured locals are still alive.
        VqTest::AnswerNextModal([&](QWidget* modal) {
            refuse(modal);
            VqTest::AnswerNextModal(refuse);
        });
        EXPECT_TRUE(m_window->SaveAllAndClose());
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(Tabs().count(), 3) << "nothing closes before the next turn";
        EXPECT_TRUE(m_holder->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(Tabs().count(), 0);
        EXPECT_FALSE(m_holder->isVisible());
    }

    // Closing a tab in the middle of the questions shifts the indexes of the tabs behind it. A
    // walk that trusts old indexes would skip a tab or ask one twice, so the exact list of
    // questions is compared for each tab that can close.
    TEST_F(AssetEditorWidgetTest, SaveAllAndCloseAsksEachTabLeftOnceWhenATabClosesDuringAQuestion)
    {
        // The last tab is asked first; while its question is open a tab closes, which moves the tabs after it. When
        // the tab closing is the one asked, its answer stands for nothing left to save and the others are asked.
        const struct
        {
            // Indexes as they stand before anything closes. For closing = 0, tab 2 is asked first,
            // tab 0 goes away during that question, and only the former tab 1 is still to be
            // asked.
            int closing;
            std::vector<int> askedAfter;
        } cases[] = {
            { 0, { 1 } },
            { 1, { 0 } },
            { 2, { 1, 0 } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.closing);
            // Clears what an earlier row may have left after a failed check, and the holder is
            // shown again because a finished row hides it.
            while (Tabs().count() > 0)
            {
                m_window->CloseTab(TabAt(0));
            }
            m_holder->show();
            for (int i = 0; i < 3; ++i)
            {
                m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
            }
            ASSERT_EQ(Tabs().count(), 3);
            // The tab text ends in the star for unsaved changes, which the question leaves out:
            // "New Asset 3*" loses one character and becomes "New Asset 3".
            const auto question = [this](int tab) {
                return QStringLiteral("Would you like to save the changes to %1 prior to closing?").arg(Tabs().tabText(tab).chopped(1));
            };
            // The expected texts are built now, while the indexes still match the tabs; once a tab
            // has closed, the same index would name another one. Tab 2, the last, always comes
            // first.
            QStringList expected{ question(2) };
            for (int tab : c.askedAfter)
            {
                expected << question(tab);
            }
            QStringList asked;
            // Answers left waiting once the row is over must not answer the next row's questions.
            const auto rowOver = std::make_shared<bool>(false);
            // The function has to arm itself again, so it needs a handle to itself. That handle is
            // weak: a shared one inside the function would keep the function alive for ever
            // through itself.
            auto answer = std::make_shared<std::function<void(QWidget*)>>();
            *answer = [&, rowOver, weakAnswer = std::weak_ptr<std::function<void(QWidget*)>>(answer)](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (*rowOver || box == nullptr)
                {
                    return;
                }
                asked << box->text();
                // The tab closes during the first question only, when no index has moved yet, so
                // c.closing still names the intended tab.
                if (asked.size() == 1)
                {
                    m_window->CloseTab(TabAt(c.closing));
                }
                // A tab asked again is answered too, at most a few times, so that the fault shows and does not hang.
                if (asked.size() < 4)
                {
                    // The lock succeeds while the row's own shared pointer exists, which covers
                    // the whole SaveAllAndClose call. After that there is nothing left to arm.
                    if (auto next = weakAnswer.lock())
                    {
                        VqTest::AnswerNextModal(*next);
                    }
                }
                box->button(QMessageBox::No)->click();
            };
            VqTest::AnswerNextModal(*answer);
            // No never stops the close, so the result is true whichever tab vanished on the way.
            EXPECT_TRUE(m_window->SaveAllAndClose());
            *rowOver = true;
            // Joined into one text, a mismatch prints both complete lists with their order and any
            // repeats.
            EXPECT_EQ(asked.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
            QCoreApplication::processEvents();
            EXPECT_EQ(Tabs().count(), 0);
            EXPECT_FALSE(m_holder->isVisible());
        }
    }

    TEST_F(AssetEditorWidgetTest, ClosingTheLastTabThroughTheContainerCallClosesTheWindow)
    {
        AssetEditorTab* first = OpenReadyNote("first");
        AssetEditorTab* second = OpenReadyNote("second");
        // The same call is used for both tabs. The first leaves one tab over, so even after the
        // queued events have run the holder must stay.
        m_window->CloseTabAndContainerIfEmpty(first);
        QCoreApplication::processEvents();
        EXPECT_EQ(Tabs().count(), 1);
        EXPECT_TRUE(m_holder->isVisible()) << "a tab is left";
        m_window->CloseTabAndContainerIfEmpty(second);
        // The holder is still visible straight after the last tab closed: hiding it waits for the
        // event loop, which leaves room for an asset opened in the same turn.
        EXPECT_TRUE(m_holder->isVisible());
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_holder->isVisible());
    }

    // The close is carried out later, so it must look again at what is open by then. A decision
    // based only on the moment of the call would take the new asset's tab, or its window, away
    // with the old ones.
    TEST_F(AssetEditorWidgetTest, AnAssetOpenedInTheTurnTheLastTabClosedKeepsTheWindowOpen)
    {
        // Each way of closing the window's tabs, followed at once (before the turn ends) by a new asset.
        const std::vector<std::pair<const char*, std::function<void()>>> closings{
            { "the last tab closed", [this] { m_window->CloseTabAndContainerIfEmpty(OpenReadyNote("last")); } },
            { "every tab answered",
              [this]
              {
                  // A dirty tab is needed here: with no tab open SaveAllAndClose would hide the
                  // holder at once, and with a clean one it would leave the closing to its caller,
                  // so neither would queue anything.
                  m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
                  VqTest::AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click(); });
                  EXPECT_TRUE(m_window->SaveAllAndClose());
              } },
        };
        for (const auto& [name, close] : closings)
        {
            SCOPED_TRACE(name);
            while (Tabs().count() > 0)
            {
                m_window->CloseTab(TabAt(0));
            }
            m_holder->show();
            close();
            m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
            // A new tab goes to the end, so the last index is the new asset even if the old tabs
            // are still waiting to be closed.
            AssetEditorTab* opened = TabAt(Tabs().count() - 1);
            ASSERT_NE(opened, nullptr);
            // QPointer turns null when its object is destroyed. The raw pointer could not show
            // that, and a new tab might even reuse the same address.
            const QPointer<AssetEditorTab> alive(opened);
            QCoreApplication::processEvents();
            EXPECT_TRUE(alive) << "the new asset's tab was closed with the old ones";
            EXPECT_EQ(Tabs().count(), 1);
            EXPECT_EQ(TabAt(0), opened);
            EXPECT_TRUE(m_holder->isVisible());
        }
    }

    TEST_F(AssetEditorWidgetTest, OpeningAPickedAssetTwiceReusesItsTabAndRemembersTheFile)
    {
        PickerHost host;
        AssetEditorTab* ready = OpenReadyNote("picked");
        // A second tab takes the front, so that the later check of the current widget proves the
        // picked asset's tab was brought forward.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().currentIndex(), 1);
        // The pick carries the id of the asset already open in the first tab. That id is what
        // leads to the existing tab; the path only feeds the recent files.
        host.m_pick = std::make_unique<PickedProduct>(m_ready.GetId(), VQ::VqTypeInfo<NoteAsset>::Uuid(), "picked", "/project/Notes/picked.note");
        m_window->OpenAssetWithDialog();
        // The picker is offered the editable types only.
        ASSERT_TRUE(host.m_offered);
        // Two entries that differ in type, used to probe the stored filter: the editable type must
        // match and the hidden one must not.
        const PickedProduct note(VQ::Data::AssetId(), VQ::VqTypeInfo<NoteAsset>::Uuid(), "note", "/note");
        const PickedProduct hidden(VQ::Data::AssetId(), VQ::VqTypeInfo<HiddenAsset>::Uuid(), "hidden", "/hidden");
        EXPECT_TRUE(host.m_offered->Match(&note));
        EXPECT_FALSE(host.m_offered->Match(&hidden));
        EXPECT_EQ(Tabs().count(), 2);
        EXPECT_EQ(Tabs().currentWidget(), ready);
        // The folder is the picked path without its file name: "/project/Notes/picked.note" leaves
        // "/project/Notes".
        EXPECT_EQ(m_window->GetRecentPathForAssetType(VQ::VqTypeInfo<NoteAsset>::Uuid()), QStringLiteral("/project/Notes"));

        // The settings were written: a second window reads them back.
        AssetEditorWidget second(nullptr);
        ASSERT_FALSE(second.GetUserSettings().m_recentFiles.empty());
        EXPECT_EQ(std::string(second.GetUserSettings().m_recentFiles.front().c_str()), "/project/Notes/picked.note");
    }

    TEST_F(AssetEditorWidgetTest, APickedEntryTheTreeDropsWhileItsTabComesForwardIsNotReadAfterwards)
    {
        // The picked entry is the asset browser's, borrowed: whoever hears the tab come forward may have the tree
        // drop it. What the window remembers of the pick is what the entry said before.
        const VqTest::ScopedFreedMemoryPoison poison;
        PickerHost host;
        OpenReadyNote("picked");
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().currentIndex(), 1);
        // A short string is stored inside the string object itself. This one is long enough to
        // need its own allocation, so both the entry and its path text are freed by the drop.
        const std::string longPath = "/project/Notes/a/folder/deep/enough/that/its/path/is/not/kept/inline/picked.note";
        host.m_pick = std::make_unique<PickedProduct>(m_ready.GetId(), VQ::VqTypeInfo<NoteAsset>::Uuid(), "picked", longPath.c_str());
        // Destroys the entry in the middle of OpenAssetWithDialog, at the moment the tab becomes
        // current. The path and type must have been copied out of the entry before that.
        const QMetaObject::Connection dropping = QObject::connect(&Tabs(), &QTabWidget::currentChanged, [&host] { host.m_pick.reset(); });
        m_window->OpenAssetWithDialog();
        // The lambda refers to the local host, so the connection must end before the host does;
        // the tabs outlive it and may change again.
        QObject::disconnect(dropping);
        // A null pick proves that the handler ran. Without this check the test would also pass if
        // the tab had never changed and the entry had stayed alive.
        EXPECT_EQ(host.m_pick, nullptr) << "the tab came forward";
        ASSERT_FALSE(m_window->GetUserSettings().m_recentFiles.empty());
        EXPECT_EQ(std::string(m_window->GetUserSettings().m_recentFiles.front().c_str()), longPath);
        EXPECT_EQ(m_window->GetRecentPathForAssetType(VQ::VqTypeInfo<NoteAsset>::Uuid()).toStdString(), longPath.substr(0, longPath.rfind('/')));
    }

    TEST_F(AssetEditorWidgetTest, ADirectSaveWritesTheFileAndCleansTheTab)
    {
        VqTest::TempFolder folder;
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = TabAt(0);
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "written";
        const std::string path = folder.Path().string() + "/first.note";

        // Two saves that must fail, one without a path and one into a folder that doesn't exist.
        // Both have to leave the tab dirty, or the user could close it without being asked and
        // lose the text.
        EXPECT_FALSE(tab->SaveAssetToPath(""));
        EXPECT_FALSE(tab->SaveAssetToPath((folder.Path().string() + "/missing/dir/x.note").c_str()));
        EXPECT_TRUE(tab->IsDirty());

        ASSERT_TRUE(tab->SaveAssetToPath(path.c_str()));
        EXPECT_FALSE(tab->IsDirty());
        // After the save the tab takes the file's name, and the star is gone along with the
        // unsaved changes.
        EXPECT_EQ(Tabs().tabText(0), QStringLiteral("first.note"));
        std::ifstream file(path);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Searches the file for the text instead of comparing all its bytes, so the check doesn't
        // depend on how the asset is laid out on disk.
        EXPECT_NE(bytes.find("written"), std::string::npos) << bytes;
        EXPECT_EQ(m_window->GetRecentPathForAssetType(VQ::VqTypeInfo<NoteAsset>::Uuid()), QString::fromStdString(folder.Path().string()));
    }

    TEST_F(AssetEditorWidgetTest, SavingTheCurrentTabToAPathNeedsATab)
    {
        VqTest::TempFolder folder;
        // Records the assertion raised by the call below, so the test can require that it was
        // raised.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_window->SaveAssetToPath((folder.Path() / "none.note").string().c_str()));
        EXPECT_FALSE(trace.Asserts().empty()) << "a current tab must exist";
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "none.note"));

        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        // The second asset becomes the current tab. Only its text is changed, and at the end only
        // it may be clean.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        static_cast<NoteAsset*>(TabAt(1)->GetWorkingAsset().GetData())->m_text = "current";
        // The tab's own save comes first; for a never-saved asset that is Save As, cancelled here.
        const VqTest::AnswerCount saveAs = VqTest::AnswerNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
        });
        const std::string path = (folder.Path() / "current.note").string();
        // The result is true although Save As was rejected: the write to the given path is a
        // separate step and decides the outcome.
        EXPECT_TRUE(m_window->SaveAssetToPath(path.c_str()));
        EXPECT_EQ(*saveAs, 1) << "the tab's own save did not come first";
        std::ifstream file(path);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(bytes.find("current"), std::string::npos) << bytes;
        EXPECT_FALSE(TabAt(1)->IsDirty());
        EXPECT_TRUE(TabAt(0)->IsDirty());
    }

    TEST_F(AssetEditorWidgetTest, ASavedFileThatTheCatalogListsBindsTheTabUntilTheCatalogDropsIt)
    {
        VqTest::TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "Notes");
        CatalogStub catalog;
        // The same id goes to CreateAsset and to the listener, which is how the news of the
        // created asset finds the one who asked for it.
        const VQ::Uuid requester = VQ::Uuid::CreateRandom();
        CreationListener listener(requester);
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), requester);
        AssetEditorTab* tab = TabAt(0);
        // Saving alone gives the tab no asset id. It waits for the catalog to list a file that
        // matches the saved path.
        ASSERT_TRUE(tab->SaveAssetToPath((folder.Path().string() + "/Notes/First.note").c_str()));

        const VQ::Data::AssetId listed(VQ::Uuid::CreateRandom(), 0);
        catalog.m_info.m_assetId = listed;
        catalog.m_info.m_assetType = VQ::VqTypeInfo<HiddenAsset>::Uuid();
        // The saved path ends in "Notes/First.note" while the catalog writes "notes/first.note",
        // so the match has to ignore case.
        catalog.m_info.m_relativePath = "notes/first.note";
        // The path fits but the type does not, so the tab must stay unbound; the next broadcast
        // changes nothing except the type.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, listed);
        EXPECT_FALSE(tab->GetAssetId().IsValid()) << "another type is ignored";

        catalog.m_info.m_assetType = VQ::VqTypeInfo<NoteAsset>::Uuid();
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, listed);
        EXPECT_EQ(tab->GetAssetId(), listed);
        // The requester hears of the asset only now, with the id from the catalog, since no such
        // id existed when the file was saved.
        EXPECT_EQ(listener.m_created, listed);

        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetRemoved, listed, catalog.m_info);
        EXPECT_FALSE(tab->GetAssetId().IsValid());
        EXPECT_TRUE(tab->IsDirty());
        // The tab returns to the state of an unsaved asset: no id, dirty, and the plain name "New
        // Asset" without a number.
        EXPECT_EQ(Tabs().tabText(0), QStringLiteral("New Asset*"));
    }

    // A saved file that the catalog drops while the tab still waits for it to load leaves the tab a new asset: the
    // load's late answer must not take the place of what the user goes on to type.
    TEST_F(AssetEditorWidgetTest, AFileDroppedByTheCatalogWhileItLoadsIsNotLoadedOverTheNewAsset)
    {
        VqTest::TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "Notes");
        CatalogStub catalog;
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = TabAt(0);
        ASSERT_TRUE(tab->SaveAssetToPath((folder.Path().string() + "/Notes/First.note").c_str()));
        const VQ::Data::AssetId listed(VQ::Uuid::CreateRandom(), 0);
        catalog.m_info.m_assetId = listed;
        catalog.m_info.m_assetType = VQ::VqTypeInfo<NoteAsset>::Uuid();
        catalog.m_info.m_relativePath = "notes/first.note";
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, listed);
        ASSERT_EQ(tab->GetAssetId(), listed);
        // The disabled editor is the visible sign of waiting: typing is held off while a load
        // could still replace the working asset.
        ASSERT_FALSE(EditorOf(tab)->isEnabled()) << "waiting for the saved file to load";

        // The removal ends the wait. The editor opens again and the text set below is the user's
        // work from then on.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetRemoved, listed, catalog.m_info);
        ASSERT_TRUE(EditorOf(tab)->isEnabled());
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "typed";
        // The database already holds an asset under the listed id (the load asked for it): another carries the answer.
        VQ::Data::Asset<VQ::Data::AssetData> late = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
        ASSERT_NE(late.GetData(), nullptr);
        static_cast<NoteAsset*>(late.GetData())->m_text = "late";
        // The event is addressed to the listed id, the one the tab was waiting on, even though the
        // asset it carries has another id. A tab that still listened would replace "typed" with
        // "late".
        VQ::Data::AssetBus::Event(listed, &VQ::Data::AssetEvents::OnAssetReady, late);
        EXPECT_EQ(std::string(static_cast<const NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text.c_str()), "typed");
        EXPECT_TRUE(tab->IsDirty());
        EXPECT_FALSE(tab->GetAssetId().IsValid());
    }

    // The catalog lists paths lower-cased by A to Z alone: under a process locale whose tolower keeps 'I' (a host that
    // adopted a Turkish user's locale) the saved file must still be recognised when it is listed.
    TEST_F(AssetEditorWidgetTest, ASavedFileIsRecognisedInTheCatalogWhateverTheProcessLocale)
    {
        VqTest::TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "Notes");
        CatalogStub catalog;
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid::CreateRandom());
        AssetEditorTab* tab = TabAt(0);
        // Set before the save and in force until the test ends, so that the saved path and the
        // listed one are both handled under this locale.
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        // The capital 'I' of "Icon" is the letter at stake: lower-casing by locale would not give
        // the plain 'i' of the catalog's "icon", and the two paths would never match.
        ASSERT_TRUE(tab->SaveAssetToPath((folder.Path().string() + "/Notes/Icon.note").c_str()));
        const VQ::Data::AssetId saved(VQ::Uuid::CreateRandom(), 0);
        catalog.m_info.m_assetId = saved;
        catalog.m_info.m_assetType = VQ::VqTypeInfo<NoteAsset>::Uuid();
        catalog.m_info.m_relativePath = "notes/icon.note";
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, saved);
        EXPECT_EQ(tab->GetAssetId(), saved);
    }

    TEST_F(AssetEditorWidgetTest, AListedFileWhosePathIsOnlyPartOfTheSavedOneLeavesTheTabUnbound)
    {
        VqTest::TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "Notes");
        CatalogStub catalog;
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid::CreateRandom());
        AssetEditorTab* tab = TabAt(0);
        ASSERT_TRUE(tab->SaveAssetToPath((folder.Path().string() + "/Notes/BigDoor.note").c_str()));

        catalog.m_info.m_assetType = VQ::VqTypeInfo<NoteAsset>::Uuid();
        // Three near misses against "Notes/BigDoor.note". The first is the end of the file name,
        // the second stops before the extension is complete, and the third begins in the middle of
        // the folder name. A plain substring search would accept them all; a match must cover
        // whole path parts up to the end.
        for (const char* other : { "door.note", "notes/bigdoor.no", "tes/bigdoor.note" })
        {
            SCOPED_TRACE(other);
            catalog.m_info.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0);
            catalog.m_info.m_relativePath = other;
            VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, catalog.m_info.m_assetId);
            EXPECT_FALSE(tab->GetAssetId().IsValid()) << "another file is not the one saved";
        }
        // The true path comes last, on the same tab, which shows that the refused entries did not
        // end its wait.
        const VQ::Data::AssetId saved(VQ::Uuid::CreateRandom(), 0);
        catalog.m_info.m_assetId = saved;
        catalog.m_info.m_relativePath = "notes/bigdoor.note";
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, saved);
        EXPECT_EQ(tab->GetAssetId(), saved);
    }

    TEST_F(AssetEditorWidgetTest, AnAssetThatFailsToLoadIsReportedAndLeavesTheTabClean)
    {
        AssetEditorTab* tab = m_window->MakeNewTab(QStringLiteral("broken"));
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        tab->LoadAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("broken"));
        // A handle with the id but no data, as a failed load would pass it on. The hint supplies
        // the file name for the message.
        VQ::Data::Asset<VQ::Data::AssetData> failed(id, nullptr, VQ::Data::AssetLoadBehavior::QueueLoad);
        failed.SetHint("notes/broken.note");
        QString shown;
        VqTest::AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle() + QStringLiteral("|") + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // The event is sent by hand to the id the tab is waiting for. The error box opens inside
        // this call, so its answer has been armed above.
        VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetError, failed);
        EXPECT_EQ(shown, QStringLiteral("Error!|Failed to load notes/broken.note!"));
        // Nothing was loaded or edited, so there is nothing to save: the tab stays open but would
        // close without a question.
        EXPECT_FALSE(tab->IsDirty());
        EXPECT_EQ(Tabs().count(), 1);
    }

    // Names can contain characters that Qt widgets treat as markup or as mnemonic marks. The test
    // checks what a user would see in the tab, the error box, the status line and the closing
    // question.
    TEST_F(AssetEditorWidgetTest, AssetNamesShowAsTheyAreInTheStatusTheQuestionAndTheLoadError)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString name = QString::fromUtf8(hostile) + ".note";
            SCOPED_TRACE(hostile);
            AssetEditorTab* tab = m_window->MakeNewTab(name);
            // A tab's text treats '&' as a mnemonic mark, so the raw text may differ from the
            // name. The comparison is made on the text as displayed.
            EXPECT_EQ(VqTest::MnemonicShows(Tabs().tabText(Tabs().indexOf(tab))).toStdString(), name.toStdString());
            const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
            tab->LoadAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), name);
            VQ::Data::Asset<VQ::Data::AssetData> failed(id, nullptr, VQ::Data::AssetLoadBehavior::QueueLoad);
            failed.SetHint(("notes/" + name).toStdString());
            QString shown;
            VqTest::AnswerNextMessageBox(QMessageBox::Ok, shown);
            VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetError, failed);
            EXPECT_EQ(shown.toStdString(), ("Failed to load notes/" + name + "!").toStdString());

            tab->SetStatusText(QStringLiteral("Asset saved!"));
            QCoreApplication::processEvents();
            // The status label is likewise compared by what it displays, so a name that looks like
            // rich text must still appear letter for letter.
            EXPECT_EQ(VqTest::LabelShows(*m_window->GetStatusLabel()).toStdString(), (name + " - Asset saved!").toStdString());
            // Closed before the next name, so the tab count checked after the loop starts from
            // zero.
            m_window->CloseTab(tab);
        }

        // A newly created asset is dirty, which is what makes closing ask. The load then gives the
        // tab the name with the tags, and the question must show them as typed.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().count(), 1);
        TabAt(0)->LoadAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("a<b>c.note"));
        QString question;
        VqTest::AnswerNextMessageBox(QMessageBox::Cancel, question);
        Q_EMIT Tabs().tabCloseRequested(0);
        EXPECT_EQ(question.toStdString(), "Would you like to save the changes to a<b>c.note prior to closing?");
    }

    TEST_F(AssetEditorWidgetTest, AValidatorCanRefuseASourceSave)
    {
        // Refuses every save of the one asset whose id it connects with. Its lifetime sets how
        // long the refusal lasts.
        class Refuser : public AssetEditorValidationRequestBus::Handler
        {
        public:
            explicit Refuser(const VQ::Data::AssetId& id) { BusConnect(id); }
            ~Refuser() override { BusDisconnect(); }
            VQ::Outcome<bool, VQStd::string> ValidateAssetForSave(VQ::Data::Asset<VQ::Data::AssetData>&) override
            {
                return VQ::Outcome<bool, VQStd::string>::Failure("text may not be empty");
            }
        };
        // Maps any product path to the file set in m_full, so that a source save ends in the
        // temporary folder.
        class SourceResolver : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
        {
        public:
            SourceResolver() { BusConnect(); }
            ~SourceResolver() override { BusDisconnect(); }
            bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
            bool GetFullSourcePathFromRelativeProductPath(const VQStd::string&, VQStd::string& full) override
            {
                full = m_full;
                return true;
            }
            VQStd::string m_full;
        };
        VqTest::TempFolder folder;
        CatalogStub catalog;
        SourceResolver resolver;
        resolver.m_full = (folder.Path() / "kept.note").string().c_str();
        AssetEditorTab* tab = OpenReadyNote("old");
        catalog.m_info.m_assetId = m_ready.GetId();
        catalog.m_info.m_relativePath = "notes/kept.note";
        // The opened asset is clean, so it is marked dirty to make the effect of the save visible:
        // refused it must stay dirty, written it must become clean.
        tab->DirtyAsset();

        std::vector<std::string> failures;
        QObject::connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string& e) { failures.emplace_back(e.c_str()); });
        {
            // The inner block ends the validator's life before the second save, which can then go
            // through.
            Refuser refuser(m_ready.GetId());
            // The call returns true even though the validator refuses. The refusal arrives through
            // the failure signal, so a caller can't take true as proof that the file was written.
            EXPECT_TRUE(tab->SaveAsset());
        }
        EXPECT_EQ(failures, std::vector<std::string>{ "text may not be empty" });
        EXPECT_TRUE(tab->IsDirty());
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "kept.note"));
        // The refusal must also end the pending save; a tab left waiting would be stuck in a save
        // that never finishes.
        EXPECT_FALSE(tab->WaitingToSave());

        // Without a validator (and with no source-control provider) the writable file is written.
        EXPECT_TRUE(tab->SaveAsset());
        // The count is still the one failure from the refused attempt, so the second save reported
        // none.
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_FALSE(tab->IsDirty());
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "kept.note"));
    }

    // Plays the asset system for the recent menu: a path containing "gone" is unknown, and for
    // others the bare file name serves as the product path.
    class ProductPaths : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        ProductPaths() { BusConnect(); }
        ~ProductPaths() override { BusDisconnect(); }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        bool GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& full, VQStd::string& relative) override
        {
            if (full.find("gone") != VQStd::string::npos)
            {
                return false;
            }
            // For "/p/kept.note" the last slash is at index 2, so the text from index 3 is
            // "kept.note". Without a slash rfind gives npos, and adding one wraps to 0, which
            // keeps the whole string.
            relative = full.substr(full.rfind('/') + 1);
            return true;
        }
    };

    TEST_F(AssetEditorWidgetTest, TheRecentMenuListsOnlyFilesTheAssetSystemStillKnows)
    {
        ProductPaths paths;
        QMenu* recent = FileAction(QStringLiteral("打开最近"))->menu();
        m_window->PopulateRecentMenu();
        EXPECT_FALSE(recent->isEnabled()) << "no recent file yet";
        m_window->AddRecentPath(VQ::VqTypeInfo<NoteAsset>::Uuid(), "/p/kept.note");
        m_window->AddRecentPath(VQ::VqTypeInfo<NoteAsset>::Uuid(), "/p/gone.note");
        // Adding a path enables the menu by itself, before its entries are filled in by the next
        // PopulateRecentMenu call.
        EXPECT_TRUE(recent->isEnabled());
        m_window->PopulateRecentMenu();
        // Only one entry although two paths were added: "gone.note" is the newer but can't be
        // resolved. The menu is filtered each time it is filled, so the file could come back if it
        // became known again.
        ASSERT_EQ(recent->actions().size(), 1);
        EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("kept.note"));
        EXPECT_EQ(m_window->GetUserSettings().m_recentFiles.size(), 2u) << "the unknown file stays in the settings";

        m_window->AddRecentPath(VQ::VqTypeInfo<NoteAsset>::Uuid(), "/p/R&D.note");
        m_window->PopulateRecentMenu();
        ASSERT_EQ(recent->actions().size(), 2);
        // Index 0 is the newest file. The text is compared as shown, because a bare '&' in an
        // action's text would be swallowed and underline the D.
        EXPECT_EQ(VqTest::MnemonicShows(recent->actions()[0]->text()).toStdString(), "R&D.note") << "a file's '&' marks no mnemonic";
    }

    //! Knows one source file, the one whose product the catalog lists as notes/ready.note.
    class SourceFiles : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        SourceFiles() { BusConnect(); }
        ~SourceFiles() override { BusDisconnect(); }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        // Leads from a source file to its asset id, which is the step opening by path depends on.
        // A false result means the file is unknown.
        bool GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& info, VQStd::string&) override
        {
            if (VQStd::string(sourcePath) != m_sourcePath)
            {
                return false;
            }
            info.m_assetId = m_sourceId;
            return true;
        }
        // The opposite direction, from product path to source file, used when an asset is opened
        // by reference and its source path has to be recorded.
        bool GetFullSourcePathFromRelativeProductPath(const VQStd::string& relative, VQStd::string& full) override
        {
            if (relative != "notes/ready.note")
            {
                return false;
            }
            full = m_sourcePath;
            return true;
        }
        VQStd::string m_sourcePath = "/project/Notes/ready.note";
        // Stays invalid until the test sets it, since the id of the ready asset is known only
        // after that asset has been opened.
        VQ::Data::AssetId m_sourceId;
    };

    TEST_F(AssetEditorWidgetTest, OpeningBySourcePathOrByReferenceReusesTheTabOfTheAsset)
    {
        SourceFiles sources;
        CatalogStub catalog;
        AssetEditorTab* ready = OpenReadyNote("opened");
        // Source lookup and catalog must agree on the id of the open asset; with different ids,
        // the two ways of opening would not lead to the same tab.
        sources.m_sourceId = m_ready.GetId();
        catalog.m_info.m_assetId = m_ready.GetId();
        catalog.m_info.m_assetType = VQ::VqTypeInfo<NoteAsset>::Uuid();
        catalog.m_info.m_relativePath = "notes/ready.note";
        // Brings another tab to the front, so that going back to the ready tab can be seen in the
        // checks below.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().currentIndex(), 1);
        // The ready asset has already recorded its own hint.
        const auto recentBefore = m_window->GetUserSettings().m_recentFiles;

        m_window->OpenAssetFromPath("/project/Notes/unknown.note");
        EXPECT_EQ(Tabs().count(), 2) << "a file the asset system does not know opens nothing";
        m_window->OpenAssetFromPath("/project/Notes/ready.note");
        EXPECT_EQ(Tabs().count(), 2);
        EXPECT_EQ(Tabs().currentWidget(), ready);
        EXPECT_EQ(m_window->GetUserSettings().m_recentFiles, recentBefore) << "opening by path records no recent file";

        Tabs().setCurrentIndex(1);
        VQ::Data::Asset<VQ::Data::AssetData> unlisted(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), nullptr, VQ::Data::AssetLoadBehavior::QueueLoad);
        m_window->OpenAsset(unlisted);
        EXPECT_EQ(Tabs().count(), 2) << "an asset the catalog has no path for opens nothing";
        EXPECT_EQ(Tabs().currentIndex(), 1);
        // Opening by reference does record a file, unlike opening by path: the list grows by
        // exactly one entry, the source path found from the product path.
        m_window->OpenAsset(m_ready);
        EXPECT_EQ(Tabs().count(), 2);
        EXPECT_EQ(Tabs().currentWidget(), ready);
        ASSERT_EQ(m_window->GetUserSettings().m_recentFiles.size(), recentBefore.size() + 1);
        EXPECT_EQ(std::string(m_window->GetUserSettings().m_recentFiles.front().c_str()), "/project/Notes/ready.note");
        EXPECT_EQ(m_window->GetRecentPathForAssetType(VQ::VqTypeInfo<NoteAsset>::Uuid()), QStringLiteral("/project/Notes"));

        // Without a tab for it, the asset opens in a new tab named after its file.
        m_window->CloseTab(ready);
        m_window->OpenAssetFromPath("/project/Notes/ready.note");
        ASSERT_EQ(Tabs().count(), 2);
        // Closing the ready tab moved the created asset from index 1 to 0, so the reopened asset
        // takes index 1.
        AssetEditorTab* reopened = TabAt(1);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetAssetId(), m_ready.GetId());
        // "ready.note" has ten characters. Comparing only that many leaves out whatever the tab
        // adds after the name.
        EXPECT_EQ(Tabs().tabText(1).left(10), QStringLiteral("ready.note"));
    }

    TEST_F(AssetEditorWidgetTest, YesOnANeverSavedAssetOpensSaveAsAndClosesWhateverItGave)
    {
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = TabAt(0);
        bool closed = false;
        QString secondTitle;
        // Two modals follow each other. The second answer is armed after the click on Yes but
        // before this handler returns, and the first box has to finish before Save As can open, so
        // the answer is always in place in time.
        VqTest::AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
            VqTest::AnswerNextModal([&](QWidget* dialog) {
                secondTitle = dialog->windowTitle();
                dialog->close();
            });
        });
        // The callback runs although the dialog was closed without a file. Yes settles that the
        // tab may close, so neither the callback nor the result tells whether anything was saved.
        EXPECT_TRUE(tab->TrySaveAsset([&closed]() { closed = true; }));
        EXPECT_EQ(secondTitle, QStringLiteral("Save As..."));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(tab->IsDirty()) << "the cancelled dialog saved nothing";
    }
} // namespace
