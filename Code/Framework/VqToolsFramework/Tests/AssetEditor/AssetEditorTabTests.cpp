// One asset editor tab on its own: its header, what reloads do to it, the
// document property editor mode, and the two roads of saving (a direct save
// through Save As, and a source-control save with check-out and validation).

#include "AssetEditor/AssetEditorFixture.h"

#include "Console/ConsoleFixture.h"
#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/FilteredDPE.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Serialization/EditContext.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include "Common/TempFolder.h"
#include "Editor/AnswerModal.h"
#include "Editor/HostileNames.h"
#include <Tests/Support/BoundedFileSize.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QMetaMethod>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetEditor;
    using namespace VqAssetEditorTest;
    namespace Dpe = VQ::DocumentPropertyEditor;

    // Reads the whole file through stream iterators into one string. A file that can't be opened
    // gives an empty string, so the callers' searches for a word then fail as ordinary
    // expectations.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // The cast is unchecked and the data pointer is followed at once, so the tab must already hold
    // a working NoteAsset. The text is returned as a copy, which later edits of the asset do not
    // change.
    std::string TextOf(const AssetEditorTab* tab)
    {
        return static_cast<const NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text.c_str();
    }

    class AssetEditorTabTest : public AssetEditorWidgetTest
    {
    protected:
        // Takes the first eliding label found below the tab. The placeholder text turns an absent
        // label into a readable mismatch instead of a null dereference.
        QString HeaderText(AssetEditorTab* tab)
        {
            auto* label = tab->findChild<VqQtComponents::ElidingLabel*>();
            return label ? label->text() : QStringLiteral("<no label>");
        }
        // Events already queued are handled first, so a status text that was posted rather than
        // set directly has reached the label when it is read.
        QString StatusAfterEvents()
        {
            QCoreApplication::processEvents();
            return m_window->GetStatusLabel()->text();
        }

        //! A clean tab bound to a source file that the catalog and the asset processor both know.
        AssetEditorTab* OpenBoundNote(const char* text)
        {
            // The opened asset is left in m_ready, whose id the next line binds. The source file
            // is deliberately not created here, which lets tests take its existence as proof that
            // a save wrote it.
            AssetEditorTab* tab = OpenReadyNote(text);
            // The two entries meet in the same relative path: "notes/kept.note" leads to the
            // asset's id here and is reached from the full path of m_sourceFile below. A save
            // starts from the id and needs both links to get to the full path; dropping either one
            // makes it fail, as two later tests do on purpose.
            m_catalog.m_ids["notes/kept.note"] = m_ready.GetId();
            m_processor.m_relativePaths[m_sourceFile.string()] = "notes/kept.note";
            return tab;
        }

        // Gives the note's text an edit description, through which the property editors get a row
        // to show. The tests that work with rows call it before they open their tab.
        void ReflectNoteForEditing()
        {
            VQ::EditContext* edit = m_app.Serialize().CreateEditContext();
            edit->Class<NoteAsset>("Note", "")->DataElement(VQ::Crc32(), &NoteAsset::m_text, "Text", "");
        }

        VqTest::RecordingTrace m_trace;
        VqTest::TempFolder m_folder;
        // Initialised from m_folder, so it must stay declared after it: members are initialised in
        // declaration order. This is a path only; no file exists there until a test or a save
        // makes one.
        std::filesystem::path m_sourceFile = m_folder.Path() / "kept.note";
        VqSliceTest::CatalogStandIn m_catalog;
        VqSliceTest::AssetProcessorStandIn m_processor;
    };

    // Checks the header in two states, a new asset without a file and an asset with a catalog
    // path. The shown part is the path up to its last slash, so "notes/deep/kept.note" gives
    // "notes/deep".
    TEST_F(AssetEditorTabTest, TheHeaderShowsTheFolderOfTheCatalogPathOrUnsaved)
    {
        // Parented to the tab widget but not added to it as a page, so the tab the window creates
        // next is still the one at index 0. As a local it is destroyed before the window and takes
        // itself off its parent then.
        AssetEditorTab fresh(m_window->GetTabWidget());
        EXPECT_TRUE(fresh.IsDirty()) << "a tab is dirty until an asset is loaded or created in it";

        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        EXPECT_EQ(HeaderText(TabAt(0)), QStringLiteral("<b>Asset location: </b>Unsaved"));

        // Pairs the exact markup with the text a reader sees, because the label renders rich text
        // and the path must be escaped in it.
        struct Case
        {
            const char* m_catalogPath;
            const char* m_shown;
            const char* m_read; //!< what the reader sees
        };
        // The second path has no folder, so nothing follows the label. The third has characters
        // with a meaning in markup: "<b>" must become "&lt;b&gt;", and the ampersand of "&amp;" is
        // escaped itself, giving "&amp;amp;", which is rendered as the original "&amp;".
        const Case cases[] = {
            { "notes/deep/kept.note", "<b>Asset location: </b>notes/deep", "Asset location: notes/deep" },
            { "kept.note", "<b>Asset location: </b>", "Asset location: " },
            { "a<b>c/R&amp;D/kept.note", "<b>Asset location: </b>a&lt;b&gt;c/R&amp;amp;D", "Asset location: a<b>c/R&amp;D" },
        };
        for (const Case& c : cases)
        {
            // The catalog is left with one entry per round, so the header can come only from the
            // path of the current case.
            m_catalog.m_ids.clear();
            const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
            m_catalog.m_ids[c.m_catalogPath] = id;
            VQ::Data::Asset<VQ::Data::AssetData> ready =
                VQ::Data::AssetManager::Instance().CreateAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
            // The request comes first and the ready event after it, in the order of a real load:
            // the tab has to be waiting for this id when the answer is sent.
            AssetEditorTab* tab = m_window->MakeNewTab(QStringLiteral("note"));
            tab->LoadAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("note"));
            VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetReady, ready);
            // Compares the raw markup, which would still pass if both the code and the expected
            // string were escaped wrongly in the same way; the rendered text is compared below for
            // that reason.
            EXPECT_EQ(HeaderText(tab), QString::fromUtf8(c.m_shown)) << c.m_catalogPath;
            auto* header = tab->findChild<VqQtComponents::ElidingLabel*>();
            ASSERT_TRUE(header);
            EXPECT_EQ(VqTest::ShownText(header->text()).toStdString(), c.m_read);
        }
    }

    TEST_F(AssetEditorTabTest, ItsSignalsAndSlotsKeepTheirOrderNamesAndParameterNames)
    {
        // Hosts connect to these by name; the window relies on the order of the first five.
        const char* const expected[] = {
            "OnAssetSavedSignal()",
            "OnAssetSaveFailedSignal(VQStd::string) error",
            "OnAssetRevertedSignal()",
            "OnAssetRevertFailedSignal(VQStd::string) error",
            "OnAssetOpenedSignal(VQ::Data::Asset<VQ::Data::AssetData>) asset",
            "SaveAsset()",
            "SaveAsDialog()",
            "SaveAssetToPath(VQStd::string_view) assetPath",
            "ExpandAll()",
            "CollapseAll()",
            "ApplyStatusText(QString) newStatus",
            "OnDocumentPropertyChanged(VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo) changeInfo",
        };
        // The meta object counts inherited methods too. methodOffset() is the index of the first
        // method the class declares itself, so the subtraction leaves just the tab's own signals,
        // slots and invokables.
        const QMetaObject& meta = AssetEditorTab::staticMetaObject;
        // Asserted before the loop, so that an added or removed method stops the test here and the
        // loop does not ask for indexes that don't exist.
        ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(std::size(expected)));
        for (int i = 0; i < static_cast<int>(std::size(expected)); ++i)
        {
            const QMetaMethod method = meta.method(meta.methodOffset() + i);
            // Signature and parameter names are joined into one string, for example
            // "ApplyStatusText(QString)" and "newStatus" into "ApplyStatusText(QString)
            // newStatus". A method without parameters stays at its bare signature.
            QByteArray shown = method.methodSignature();
            for (const QByteArray& name : method.parameterNames())
            {
                shown += " " + name;
            }
            EXPECT_EQ(shown.toStdString(), expected[i]) << i;
        }
    }

    // Covers both sides of one decision: a reload event counts as the awaited answer while the tab
    // still waits, and is ignored once the tab has its asset, because taking it then would throw
    // away the user's edits.
    TEST_F(AssetEditorTabTest, AReloadAfterTheAssetArrivedIsIgnoredButOneWhileWaitingIsTakenAsReady)
    {
        // Three texts tell the objects apart: "first" was loaded, "edited" is put into the tab's
        // working clone, and "reloaded" is put into the loaded asset. The working text can stay
        // "edited" only if the event copies nothing over.
        AssetEditorTab* received = OpenReadyNote("first");
        static_cast<NoteAsset*>(received->GetWorkingAsset().GetData())->m_text = "edited";
        received->DirtyAsset();
        static_cast<NoteAsset*>(m_ready.GetData())->m_text = "reloaded";
        VQ::Data::AssetBus::Event(m_ready.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, m_ready);
        EXPECT_EQ(TextOf(received), "edited");
        EXPECT_TRUE(received->IsDirty());

        // This asset gets no ready event at all; the reload is the first and only answer the tab
        // receives.
        const VQ::Data::AssetId waitedFor(VQ::Uuid::CreateRandom(), 0);
        VQ::Data::Asset<VQ::Data::AssetData> reloaded =
            VQ::Data::AssetManager::Instance().CreateAsset(waitedFor, VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
        static_cast<NoteAsset*>(reloaded.GetData())->m_text = "from the reload";
        AssetEditorTab* waiting = m_window->MakeNewTab(QStringLiteral("waiting"));
        waiting->LoadAsset(waitedFor, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("waiting"));
        // A disabled editor is the sign that the tab is still waiting. It must be seen before the
        // event, or the enabled state afterwards would prove nothing.
        EXPECT_FALSE(EditorOf(waiting)->isEnabled());
        VQ::Data::AssetBus::Event(waitedFor, &VQ::Data::AssetEvents::OnAssetReloaded, reloaded);
        EXPECT_TRUE(EditorOf(waiting)->isEnabled());
        EXPECT_FALSE(waiting->IsDirty());
        EXPECT_EQ(TextOf(waiting), "from the reload");
        EXPECT_NE(waiting->GetWorkingAsset().GetId(), waitedFor) << "a clone, never the loaded asset";
    }

    // Opening another asset while the first is still on its way replaces the request: the first one's answer, which
    // may come at any time after, is no longer the tab's, or it would edit that asset under the other one's id and
    // save it over the other one's file.
    TEST_F(AssetEditorTabTest, OnlyTheLastAssetAskedForIsEditedWhenAnEarlierOneArrivesLate)
    {
        // Makes an asset with a recognisable text under a given id. The returned reference is kept
        // by the test for all rounds, so the data is still there when the late event is sent.
        const auto note = [](const VQ::Data::AssetId& id, const char* text)
        {
            VQ::Data::Asset<VQ::Data::AssetData> asset =
                VQ::Data::AssetManager::Instance().CreateAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
            static_cast<NoteAsset*>(asset.GetData())->m_text = text;
            return asset;
        };
        const VQ::Data::AssetId firstId(VQ::Uuid::CreateRandom(), 0);
        const VQ::Data::AssetId lastId(VQ::Uuid::CreateRandom(), 0);
        VQ::Data::Asset<VQ::Data::AssetData> first = note(firstId, "first");
        VQ::Data::Asset<VQ::Data::AssetData> last = note(lastId, "last");
        // A case names the asset that answers first and the event by which the other one answers.
        // The member function pointer lets a single loop send either a ready or a reloaded event.
        struct Case
        {
            const char* m_name;
            VQ::Data::Asset<VQ::Data::AssetData>* m_arrivesFirst;
            void (VQ::Data::AssetEvents::*m_lateEvent)(VQ::Data::Asset<VQ::Data::AssetData>);
        };
        const Case cases[] = {
            { "the first arrives before the last", &first, &VQ::Data::AssetEvents::OnAssetReady },
            { "the first arrives after the last", &last, &VQ::Data::AssetEvents::OnAssetReady },
            { "the first is reloaded after the last arrived", &last, &VQ::Data::AssetEvents::OnAssetReloaded },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            AssetEditorTab* tab = m_window->MakeNewTab(QStringLiteral("note"));
            // Both requests go to the same tab, one right after the other and with no event
            // between them, so the second must take the place of a request that is still open.
            tab->LoadAsset(firstId, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("first"));
            tab->LoadAsset(lastId, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("last"));
            ASSERT_FALSE(EditorOf(tab)->isEnabled()) << "waiting for the asset";
            // Picks the asset that has not arrived yet. In the first case "first" arrives, so
            // other is "last"; in the other two "last" arrives, so other is "first" and its event
            // comes too late.
            VQ::Data::Asset<VQ::Data::AssetData>& other = c.m_arrivesFirst == &first ? last : first;
            VQ::Data::AssetBus::Event(c.m_arrivesFirst->GetId(), &VQ::Data::AssetEvents::OnAssetReady, *c.m_arrivesFirst);
            // Checked between the two events, since the final state would look right even if the
            // tab had taken the first asset for a moment.
            if (c.m_arrivesFirst == &first)
            {
                EXPECT_FALSE(EditorOf(tab)->isEnabled()) << "the first one's answer is not the tab's any more";
                const auto* shown = static_cast<const NoteAsset*>(tab->GetWorkingAsset().GetData());
                // The tab may hold no working asset at this point, or one that isn't the first
                // note; both are accepted, hence the null check before the text is read.
                EXPECT_TRUE(!shown || shown->m_text != "first") << "the first asset edited as the last one";
            }
            VQ::Data::AssetBus::Event(other.GetId(), c.m_lateEvent, other);
            // Id, text, enabled state and name are checked together because a mix is the real
            // danger: the text of one asset under the id of the other would be saved into the
            // wrong file.
            EXPECT_EQ(tab->GetAssetId(), lastId);
            EXPECT_EQ(TextOf(tab), "last");
            EXPECT_TRUE(EditorOf(tab)->isEnabled());
            EXPECT_EQ(tab->GetAssetName(), QStringLiteral("last"));
        }
    }

    // Starting a new asset while another is still on its way replaces the request too: the late answer must not take
    // the place of the new asset the user has begun to fill in.
    TEST_F(AssetEditorTabTest, ANewAssetStartedWhileAnotherIsOnItsWayIsKeptWhenThatOneArrives)
    {
        using LateEvent = void (VQ::Data::AssetEvents::*)(VQ::Data::Asset<VQ::Data::AssetData>);
        // The late answer may come as either event, and the tab has to ignore both once a new
        // asset was started.
        const std::pair<const char*, LateEvent> cases[] = {
            { "ready", &VQ::Data::AssetEvents::OnAssetReady },
            { "reloaded", &VQ::Data::AssetEvents::OnAssetReloaded },
        };
        for (const auto& [name, lateEvent] : cases)
        {
            SCOPED_TRACE(name);
            // A new id for each round keeps the second event away from the tab of the first round,
            // which is still open.
            const VQ::Data::AssetId waitedFor(VQ::Uuid::CreateRandom(), 0);
            VQ::Data::Asset<VQ::Data::AssetData> late =
                VQ::Data::AssetManager::Instance().CreateAsset(waitedFor, VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
            static_cast<NoteAsset*>(late.GetData())->m_text = "late";
            AssetEditorTab* tab = m_window->MakeNewTab(QStringLiteral("note"));
            tab->LoadAsset(waitedFor, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("late"));
            ASSERT_FALSE(EditorOf(tab)->isEnabled()) << "waiting for the asset";

            // Same tab, still waiting: the new asset is created in place of the pending request,
            // not in a tab of its own.
            tab->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("new"), VQ::Uuid());
            // Kept so that the test can tell an untouched asset from one that was replaced. The
            // working asset has an id of its own, while GetAssetId() stays invalid until the asset
            // is bound to a file.
            const VQ::Data::AssetId created = tab->GetWorkingAsset().GetId();
            static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "typed";

            VQ::Data::AssetBus::Event(waitedFor, lateEvent, late);
            EXPECT_EQ(tab->GetWorkingAsset().GetId(), created);
            EXPECT_EQ(TextOf(tab), "typed");
            EXPECT_TRUE(tab->IsDirty()) << "a new asset stays unsaved";
            EXPECT_FALSE(tab->GetAssetId().IsValid());
            EXPECT_EQ(tab->GetAssetName(), QStringLiteral("new"));
        }
    }

    //! The first property editor node of a document, depth first.
    const VQ::Dom::Value* FindPropertyEditor(const VQ::Dom::Value& node)
    {
        // The node itself is tested before its children, so an outer property editor wins over one
        // nested inside it. The result points into the document passed in and is valid only as
        // long as that document lives.
        if (node.IsNode() && node.GetNodeName().GetStringView() == Dpe::Nodes::PropertyEditor::Name)
        {
            return &node;
        }
        // Nodes and arrays are the values searched for children; anything else ends its branch,
        // and a tree without a property editor gives null.
        if (node.IsNode() || node.IsArray())
        {
            for (const VQ::Dom::Value& child : node.GetArray())
            {
                if (const VQ::Dom::Value* found = FindPropertyEditor(child))
                {
                    return found;
                }
            }
        }
        return nullptr;
    }

    // Follows one edit through the document editor: the variable picks the editor when the tab
    // opens, an edit in progress changes the asset but not the dirty state, a finished edit
    // changes both, and the result is then filtered and saved.
    TEST_F(AssetEditorTabTest, TheConsoleVariableSwitchesToTheDocumentEditorWhereOnlyFinishedEditsMakeTheTabDirty)
    {
        ReflectNoteForEditing();
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        // The variable has to be on while the tab is being opened, since that is when the choice
        // between the two editors is made. The later switch back to false does not change the tab
        // that exists.
        console->PerformCommand("ed_enableDPEAssetEditor true");
        AssetEditorTab* tab = OpenReadyNote("before");
        console->PerformCommand("ed_enableDPEAssetEditor false"); // the variable outlives the console
        // Destroyed before the first assertion below, so a failing ASSERT, which returns from the
        // test, can't leave the console registered for the tests that follow.
        VqTests::DestroyRegisteredConsole(console);

        ASSERT_TRUE(tab->UsesDocumentEditor());
        // A tab has one of the two editors. With the document editor in use the classic one is
        // null, and the object name looked up below belongs to the document editor.
        EXPECT_EQ(tab->GetPropertyEditor(), nullptr);
        VqToolsFramework::FilteredDPE* editor = tab->GetFilteredDocumentEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(tab->findChild<QWidget*>(QStringLiteral("AssetEditorWidgetPropertyEditor")), editor);
        EXPECT_TRUE(editor->isEnabled());

        Dpe::DocumentAdapterPtr adapter = editor->GetDPE()->GetAdapter();
        ASSERT_TRUE(adapter);
        // Held in a local because the pointer found next leads into it; searching a temporary
        // would leave that pointer dangling.
        const VQ::Dom::Value contents = adapter->GetContents();
        const VQ::Dom::Value* text = FindPropertyEditor(contents);
        ASSERT_NE(text, nullptr) << "the note's text is shown for editing";

        // What the text field's handler sends while the user types, and when they leave the field.
        (void)Dpe::Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(
            *text, VQ::Dom::Value("typing", true), Dpe::Nodes::ValueChangeType::InProgressEdit);
        // The text is already in the working asset while the user types, yet the tab stays clean:
        // the dirty mark waits for the edit to be finished.
        EXPECT_EQ(TextOf(tab), "typing");
        EXPECT_FALSE(tab->IsDirty());
        (void)Dpe::Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(
            *text, VQ::Dom::Value("typed", true), Dpe::Nodes::ValueChangeType::FinishedEdit);
        EXPECT_EQ(TextOf(tab), "typed");
        EXPECT_TRUE(tab->IsDirty());
        // The star after the name shows the dirty state in the tab bar.
        EXPECT_EQ(Tabs().tabText(Tabs().indexOf(tab)), QStringLiteral("ready*"));

        // The search box above the rows narrows them to the matching values.
        QTest::keyClicks(editor->GetSearchBox(), QStringLiteral("nothing like it"));
        QCoreApplication::processEvents();
        // The adapter is asked for again here and below, not taken from the earlier local, so that
        // the check searches what the editor shows now. The pointer is only compared with null, so
        // it doesn't matter that the document is a temporary.
        EXPECT_EQ(FindPropertyEditor(editor->GetDPE()->GetAdapter()->GetContents()), nullptr);
        // Emptied first, or the next keys would be appended to the old search. "type" is part of
        // the current value "typed", so the row has to come back.
        editor->GetSearchBox()->clear();
        QTest::keyClicks(editor->GetSearchBox(), QStringLiteral("type"));
        QCoreApplication::processEvents();
        EXPECT_NE(FindPropertyEditor(editor->GetDPE()->GetAdapter()->GetContents()), nullptr);

        // No outcome is checked for these two; they must simply run with the document editor,
        // where the classic property editor is null.
        tab->ExpandAll();
        tab->CollapseAll();
        // The path string is a temporary that lives until the call has returned, long enough for
        // the string view parameter.
        ASSERT_TRUE(tab->SaveAssetToPath((m_folder.Path() / "dpe.note").string().c_str()));
        EXPECT_NE(ReadFile(m_folder.Path() / "dpe.note").find("typed"), std::string::npos);
    }

    // Runs the same request twice against the same value "edited": compared with "edited" there is
    // no difference and no menu, compared with "original" there is a menu whose single entry
    // writes the compared value back.
    TEST_F(AssetEditorTabTest, ResetValueIsOfferedOnlyForAPropertyThatDiffersFromItsComparison)
    {
        ReflectNoteForEditing();
        AssetEditorTab* tab = OpenReadyNote("edited");
        // A reference into the tab's live working asset, so a reset made through the node is
        // visible to TextOf().
        NoteAsset& target = *static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData());
        NoteAsset reference;
        // The property editor hands a right-clicked row to its notify target, which the tab is privately.
        auto* notify = (VqToolsFramework::IPropertyEditorNotify*)tab;

        // The order matters: the round with "original" resets the text, so it has to come last.
        // After it the value would no longer be equal to "edited".
        for (const char* compared : { "edited", "original" })
        {
            reference.m_text = compared;
            VqToolsFramework::InstanceDataHierarchy hierarchy;
            // The hierarchy needs its root and comparison instances before Build() makes the
            // nodes, and RefreshComparisonData() afterwards to mark the ones that differ. Without
            // that last step no node would count as changed.
            hierarchy.AddRootInstance(&target, VQ::VqTypeInfo<NoteAsset>::Uuid());
            hierarchy.AddComparisonInstance(&reference, VQ::VqTypeInfo<NoteAsset>::Uuid());
            hierarchy.Build(&m_app.Serialize(), 0);
            hierarchy.RefreshComparisonData(0, {});
            // The note has one described element, its text, so the front child taken below is that
            // row.
            ASSERT_EQ(hierarchy.GetChildren().size(), 1u);
            VqToolsFramework::InstanceDataNode& text = hierarchy.GetChildren().front();

            // Stays empty if no popup appears, which is how the round with equal values is
            // recognised.
            QStringList offered;
            VqTest::AnswerNextPopup(
                [&](QWidget* popup) {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    ASSERT_NE(menu, nullptr);
                    for (QAction* action : menu->actions())
                    {
                        offered << action->text();
                    }
                    // A real click in the middle of the first entry, so the action is triggered
                    // the way a user would trigger it and the menu closes itself.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
                },
                std::string(compared) == "edited" ? 0 : 500);
            notify->RequestPropertyContextMenu(&text, QPoint(20, 20));
            QCoreApplication::processEvents();
            if (std::string(compared) == "edited")
            {
                EXPECT_TRUE(offered.isEmpty()) << "the same value: no menu";
                EXPECT_EQ(TextOf(tab), "edited");
            }
            else
            {
                EXPECT_EQ(offered, QStringList{ QStringLiteral("Reset value") });
                EXPECT_EQ(TextOf(tab), "original") << "reset to the compared value";
            }
        }
    }

    // Between opening the menu and picking the entry, the rows and their nodes may be rebuilt. The
    // action must then notice that its node is gone and do nothing, while without a rebuild the
    // same click still resets the value.
    TEST_F(AssetEditorTabTest, AResetPickedAfterTheEditorRebuiltItsRowsTouchesNoDestroyedNode)
    {
        ReflectNoteForEditing();
        AssetEditorTab* tab = OpenReadyNote("edited");
        NoteAsset& target = *static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData());
        NoteAsset reference;
        reference.m_text = "original";
        VqToolsFramework::ReflectedPropertyEditor* editor = tab->GetPropertyEditor();
        ASSERT_NE(editor, nullptr);
        // Puts the working asset back into the editor, this time with a comparison instance, and
        // rebuilds. Only then do the rows have nodes that differ from something.
        editor->ClearInstances();
        editor->AddInstance(&target, VQ::VqTypeInfo<NoteAsset>::Uuid(), nullptr, &reference);
        editor->InvalidateAll();
        // Searches the current rows on every call, because a rebuild replaces the nodes and a
        // pointer from an earlier round would be stale. Rows without a node are skipped.
        auto differingNode = [tab]() -> VqToolsFramework::InstanceDataNode*
        {
            for (const VqToolsFramework::PropertyRowWidget* row : tab->findChildren<VqToolsFramework::PropertyRowWidget*>())
            {
                if (row->GetNode() && row->GetNode()->IsDifferentVersusComparison())
                {
                    return row->GetNode();
                }
            }
            return nullptr;
        };

        // Set up before the rounds begin, so the nodes that a rebuild frees are freed while it is
        // in force.
        VqTest::ScopedFreedMemoryPoison poison;
        auto* notify = (VqToolsFramework::IPropertyEditorNotify*)tab;
        // While the menu is open the editor may rebuild its rows, and with them the node the menu was opened on.
        for (const bool rebuilt : { true, false })
        {
            // The rebuilt round goes first since it leaves the text at "edited", so a differing
            // node still exists for the second round. In the other order the reset to "original"
            // would remove the difference and this assertion would stop the test.
            VqToolsFramework::InstanceDataNode* differing = differingNode();
            ASSERT_NE(differing, nullptr);
            // In the rebuilt round an unchanged text is the expected outcome, and a menu that did
            // not open would leave the text unchanged too. The flag tells these two apart.
            bool answered = false;
            VqTest::AnswerNextPopup(
                [&](QWidget* popup) {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    ASSERT_NE(menu, nullptr);
                    if (rebuilt)
                    {
                        // Happens with the menu open and before the click: the menu was made for a
                        // node that no longer exists when the entry is picked.
                        editor->InvalidateAll();
                    }
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
                    answered = true;
                });
            notify->RequestPropertyContextMenu(differing, QPoint(20, 20));
            QCoreApplication::processEvents();
            EXPECT_TRUE(answered);
            EXPECT_EQ(TextOf(tab), rebuilt ? "edited" : "original") << (rebuilt ? "the row picked is gone: nothing to reset" : "reset");
        }
    }

    // First cancels the dialog for two types and reads the filter offered, then confirms it for
    // the note. A type with an extension of its own gets a filter built from it, the nameless type
    // falls back to all files.
    TEST_F(AssetEditorTabTest, SaveAsOffersTheTypesExtensionsAndWritesWhereTheUserPoints)
    {
        struct Case
        {
            VQ::Uuid m_type;
            const char* m_filter;
        };
        const Case cases[] = {
            { VQ::VqTypeInfo<NoteAsset>::Uuid(), "Note (*.note)" },
            { VQ::VqTypeInfo<NamelessAsset>::Uuid(), "All Files (*.*)" },
        };
        for (const Case& c : cases)
        {
            // The recent file itself need not exist. Its folder is what counts, as the start
            // folder of the dialog.
            m_window->AddRecentPath(c.m_type, (m_folder.Path() / "recent.note").string().c_str());
            m_window->CreateAsset(c.m_type, VQ::Uuid());
            AssetEditorTab* tab = qobject_cast<AssetEditorTab*>(Tabs().currentWidget());
            QStringList filters;
            VqTest::AnswerNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                filters = dialog->nameFilters();
                // Cancelling must make the save return false and leave the tab dirty, as nothing
                // was written.
                dialog->reject();
            });
            EXPECT_FALSE(tab->SaveAsset()) << "cancelled";
            EXPECT_TRUE(tab->IsDirty());
            EXPECT_EQ(filters, QStringList{ QString::fromUtf8(c.m_filter) });
        }

        // The note from the first round is still open at index 0, with the nameless asset's tab
        // after it.
        AssetEditorTab* note = TabAt(0);
        static_cast<NoteAsset*>(note->GetWorkingAsset().GetData())->m_text = "picked";
        const std::filesystem::path target = m_folder.Path() / "Picked.note";
        QString startFolder;
        VqTest::AnswerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // Read before selectFile(), because selecting a full path moves the dialog to that
            // file's folder and would hide a wrong start folder.
            startFolder = dialog->directory().absolutePath();
            dialog->selectFile(QString::fromStdString(target.string()));
            // Called by name through the meta object because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_TRUE(note->SaveAsDialog());
        EXPECT_EQ(startFolder, QString::fromStdString(m_folder.Path().string())) << "the type's recent folder";
        EXPECT_NE(ReadFile(target).find("picked"), std::string::npos);
        EXPECT_FALSE(note->IsDirty());
        // The tab takes the chosen file name over with its capital letter, and the star is gone
        // with the dirty state.
        EXPECT_EQ(Tabs().tabText(0), QStringLiteral("Picked.note"));
        EXPECT_EQ(StatusAfterEvents(), QStringLiteral("Picked.note - Asset created!"));
    }

    TEST_F(AssetEditorTabTest, SaveAsWhoseStartFolderCannotBeMadeReportsItAndOpensNoDialog)
    {
        // The remembered folder lies under a plain file, so it can be neither found nor made.
        { std::ofstream(m_folder.Path() / "plain"); }
        // "plain" is a regular file, so a folder below it can't be created, whatever rights the
        // user has.
        const std::string blocked = (m_folder.Path() / "plain" / "folder").string();
        m_window->AddRecentPath(VQ::VqTypeInfo<NoteAsset>::Uuid(), blocked + "/recent.note");
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = TabAt(0);
        // Starts as true, so the later check for false shows that the call ran and returned false.
        bool result = true;
        EXPECT_FALSE(VqTest::OpensModal([&]() { result = tab->SaveAsDialog(); }));
        EXPECT_FALSE(result);
        // Compares the whole list, so a second error would fail the test as well as a wrong text.
        // The reported path is the folder, without the file name that was remembered.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Zurodi Vuroda: Failed to make new folder: " + blocked });
        EXPECT_TRUE(tab->IsDirty());
    }

    TEST_F(AssetEditorTabTest, ATypeThatIsNotAGenericAssetTypeIsRefusedAndLeavesTheTabEmpty)
    {
        // The refusal comes after the window has opened a tab, so one tab is there and it is
        // empty: no working data, no id and no name.
        m_window->CreateAsset(VQ::VqTypeInfo<HiddenAsset>::Uuid(), VQ::Uuid());
        ASSERT_EQ(Tabs().count(), 1);
        AssetEditorTab* tab = TabAt(0);
        EXPECT_TRUE(m_trace.HasAssert("The AssetEditorTab only supports Generic Asset Types, make sure your type has a handler that "
                                      "implements GenericAssetHandler"));
        EXPECT_EQ(tab->GetWorkingAsset().GetData(), nullptr);
        EXPECT_FALSE(tab->GetAssetId().IsValid());
        EXPECT_TRUE(tab->GetAssetName().isEmpty());

        // The next new asset of an editable type still works in its own tab.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        // The empty tab is not used again; the new note is found at index 1.
        ASSERT_EQ(Tabs().count(), 2);
        EXPECT_NE(TabAt(1)->GetWorkingAsset().GetData(), nullptr);
    }

    // With no edits there is nothing to ask or to write. Saving leaves the status text alone, and
    // closing runs the callback at once without a question.
    TEST_F(AssetEditorTabTest, SavingOrClosingACleanBoundTabDoesNothing)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        AssetEditorTab* tab = OpenBoundNote("clean");
        // Taken after the events of opening the tab, so that a leftover message from the load
        // isn't mistaken for one from the save.
        const QString status = StatusAfterEvents();
        tab->SaveAsset();
        EXPECT_EQ(StatusAfterEvents(), status);
        bool closed = false;
        EXPECT_FALSE(VqTest::OpensModal([&]() { EXPECT_TRUE(tab->TrySaveAsset([&closed]() { closed = true; })); }));
        EXPECT_TRUE(closed);
        // Two signs that no save was started: source control got no request and the file was not
        // made.
        EXPECT_TRUE(sourceControl.m_editRequests.empty());
        EXPECT_FALSE(std::filesystem::exists(m_sourceFile));
    }

    // Two saves overlap on one checkout. The second finds the first still waiting, so it replaces
    // the bytes to be written and starts no request of its own: one checkout, one write holding
    // "second", one saved signal.
    TEST_F(AssetEditorTabTest, ASaveRequestedWhileTheCheckoutIsPendingOnlyRefreshesTheBytesThatAreWritten)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        sourceControl.m_hold = true;
        AssetEditorTab* tab = OpenBoundNote("old");
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "first";
        tab->DirtyAsset();
        int saved = 0;
        QObject::connect(tab, &AssetEditorTab::OnAssetSavedSignal, [&saved]() { ++saved; });

        bool closed = false;
        // Starts as true, so the test fails if the timer's function is never run.
        bool writtenBeforeRelease = true;
        // Runs inside the tab's wait for source control, as the user's next commands would.
        QTimer::singleShot(0, [&]() {
            // The tab is already clean while it waits, because the bytes to be written were taken
            // when the save began. That is why the edit below has to mark it dirty again.
            EXPECT_TRUE(tab->WaitingToSave());
            EXPECT_FALSE(tab->IsDirty());
            static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "second";
            tab->DirtyAsset();
            tab->SaveAsset();
            EXPECT_FALSE(tab->IsDirty());
            EXPECT_TRUE(tab->TrySaveAsset([&closed]() { closed = true; }));
            // Read before the answer is released: no byte may reach the file while the checkout is
            // open.
            writtenBeforeRelease = std::filesystem::exists(m_sourceFile);
            sourceControl.ReleaseHeld();
        });
        // Returns only after the wait, during which the events are handled and the timer above
        // fires. The timer therefore has to be queued before this call.
        tab->SaveAsset();

        EXPECT_FALSE(writtenBeforeRelease);
        // A single entry although SaveAsset() was called twice.
        EXPECT_EQ(sourceControl.m_editRequests, std::vector<std::string>{ m_sourceFile.string() + " multi" });
        EXPECT_NE(ReadFile(m_sourceFile).find("second"), std::string::npos);
        EXPECT_EQ(saved, 1);
        EXPECT_FALSE(closed) << "the prompt during the pending save drops its callback";
        EXPECT_FALSE(tab->WaitingToSave());
        EXPECT_FALSE(tab->IsDirty());
        EXPECT_EQ(StatusAfterEvents(), QStringLiteral("ready - Asset saved!"));
    }

    // If the provider goes away, nobody is left to answer the request. The save must notice this,
    // end as a failed checkout and leave the edits unsaved, and an answer that still comes later
    // must have no effect.
    TEST_F(AssetEditorTabTest, AProviderThatLeavesWithTheCheckoutUnansweredEndsTheSaveAsFailed)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        sourceControl.m_hold = true;
        AssetEditorTab* tab = OpenBoundNote("old");
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "edited";
        tab->DirtyAsset();
        std::vector<std::string> failures;
        QObject::connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string& e) { failures.emplace_back(e.c_str()); });
        int saved = 0;
        QObject::connect(tab, &AssetEditorTab::OnAssetSavedSignal, [&saved]() { ++saved; });

        // As a provider deactivated while the request waits in its queue: it leaves and drops the request.
        std::vector<std::function<void()>> dropped;
        QObject timers; // what is still waiting goes with the test
        QTimer::singleShot(0, &timers, [&]() {
            // The callbacks are moved out before the provider leaves, so none is run now and each
            // can still be called after the save has given up.
            dropped = std::move(sourceControl.m_held);
            // From here on no source control provider is connected, so the wait has to end by
            // itself.
            sourceControl.BusDisconnect();
        });
        // Ends a wait that would otherwise never end, so that the test fails instead of hanging.
        bool stuck = false;
        QTimer::singleShot(3000, &timers, [&]() {
            stuck = true;
            for (auto& answer : dropped)
            {
                answer();
            }
        });
        tab->SaveAsset();
        EXPECT_FALSE(stuck) << "the save waited for an answer that could not come";
        // An assertion and not an expectation, because the next line reads the first element.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], "Could not check out asset file: " + m_sourceFile.string() + ".");
        EXPECT_TRUE(tab->IsDirty());
        EXPECT_FALSE(tab->WaitingToSave());
        EXPECT_FALSE(std::filesystem::exists(m_sourceFile));

        // An answer the provider still delivers after the save gave up changes nothing.
        for (auto& answer : dropped)
        {
            // Runs the old callbacks after the save has ended. They must neither write the file
            // nor send a second signal, which the checks below compare with the state from before.
            answer();
        }
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(saved, 0);
        EXPECT_FALSE(std::filesystem::exists(m_sourceFile));
        EXPECT_TRUE(tab->IsDirty());
    }

    // The answer Yes starts a save that waits for source control, and the close callback has to
    // wait with it.
    TEST_F(AssetEditorTabTest, YesInThePromptClosesOnlyAfterTheFileWasWritten)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        sourceControl.m_hold = true;
        AssetEditorTab* tab = OpenBoundNote("yes");
        tab->DirtyAsset();
        bool closed = false;
        // Starts as true, so a timer that did not fire would fail the check.
        bool closedBeforeRelease = true;
        VqTest::AnswerNextModal([&](QWidget* modal) {
            // Queued before the click, so it is pending when the save begins to wait. It notes
            // whether the callback has run already and only then lets the checkout go through.
            QTimer::singleShot(0, [&]() {
                closedBeforeRelease = closed;
                sourceControl.ReleaseHeld();
            });
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(tab->TrySaveAsset([&closed]() { closed = true; }));
        EXPECT_FALSE(closedBeforeRelease);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(std::filesystem::exists(m_sourceFile));
    }

    // Closing a dirty tab and answering Yes saves it and then closes it from inside the save:
    // the save ends without touching the tab it has just closed.
    TEST_F(AssetEditorTabTest, YesOnClosingADirtyTabSavesItAndClosesIt)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        VqSliceTest::SourceControlStandIn sourceControl;
        const std::filesystem::path picked = m_folder.Path() / "Picked.note";
        // The two roads of saving: a bound tab writes its known source file through source
        // control, a tab without a file first asks for one in the file dialog.
        struct Case
        {
            const char* m_name;
            bool m_bound;
            std::filesystem::path m_written;
        };
        const Case cases[] = { { "bound", true, m_sourceFile }, { "never saved", false, picked } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            AssetEditorTab* tab = nullptr;
            if (c.m_bound)
            {
                tab = OpenBoundNote("kept");
                tab->DirtyAsset();
            }
            else
            {
                m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
                tab = qobject_cast<AssetEditorTab*>(Tabs().currentWidget());
            }
            ASSERT_NE(tab, nullptr);
            // Becomes null when the tab is destroyed, so it can be asked afterwards when the plain
            // pointer may no longer be used.
            const QPointer<AssetEditorTab> watched(tab);
            VqTest::AnswerNextModal([&](QWidget* modal) {
                // The answer for the file dialog is set up inside the answer to the question and
                // before the click on Yes, because that click leads to the dialog.
                if (!c.m_bound)
                {
                    VqTest::AnswerNextModal([&](QWidget* dialog) {
                        qobject_cast<QFileDialog*>(dialog)->selectFile(QString::fromStdString(c.m_written.string()));
                        QMetaObject::invokeMethod(dialog, "accept");
                    });
                }
                qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
            });
            // Sends the signal the tab bar's close button sends, so the whole road through the
            // window is taken. When it returns, the tab must already be gone.
            Q_EMIT Tabs().tabCloseRequested(Tabs().indexOf(tab));
            EXPECT_TRUE(watched.isNull());
            EXPECT_EQ(Tabs().count(), 0);
            EXPECT_TRUE(std::filesystem::exists(c.m_written));
        }
    }

    TEST_F(AssetEditorTabTest, ATabClosedUnderItsSaveQuestionSavesNothingAndOnlyACancelStopsTheCaller)
    {
        // The window takes the tab down while the question is up; the user then answers it. There is nothing left
        // to save: the caller goes on (and is told the tab is handled) unless the answer was Cancel.
        const struct
        {
            QMessageBox::StandardButton answer;
            bool goesOn;
        } cases[] = {
            { QMessageBox::Yes, true },
            { QMessageBox::No, true },
            { QMessageBox::Cancel, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.answer);
            AssetEditorTab* tab = OpenBoundNote("gone");
            tab->DirtyAsset();
            QPointer<AssetEditorTab> watched = tab;
            bool handled = false;
            VqTest::AnswerNextModal(
                [&](QWidget* modal)
                {
                    // The tab dies while its own TrySaveAsset() is still waiting for the question.
                    // What runs after the click must not use the tab's members any more.
                    delete tab;
                    qobject_cast<QMessageBox*>(modal)->button(c.answer)->click();
                });
            // Return value and callback agree: Yes and No give true and run the callback, Cancel
            // gives false and doesn't. From here on the test asks watched, not the deleted tab.
            EXPECT_EQ(tab->TrySaveAsset([&handled]() { handled = true; }), c.goesOn);
            EXPECT_TRUE(watched.isNull());
            EXPECT_EQ(handled, c.goesOn);
            EXPECT_FALSE(std::filesystem::exists(m_sourceFile));
        }
    }

    TEST_F(AssetEditorTabTest, ATabClosedUnderItsSaveAsDialogWritesNothing)
    {
        // The window takes a never-saved tab down while the user picks its file, through the save command or
        // the question before closing; the user then confirms the dialog.
        VqTest::ScopedFreedMemoryPoison poison;
        const std::filesystem::path picked = m_folder.Path() / "Gone.note";
        // The dialog is reached by two ways, directly from the save command and through Yes in the
        // question; the tab is deleted at the same moment in both.
        for (const bool fromQuestion : { false, true })
        {
            SCOPED_TRACE(fromQuestion ? "question" : "save command");
            m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
            AssetEditorTab* tab = qobject_cast<AssetEditorTab*>(Tabs().currentWidget());
            ASSERT_NE(tab, nullptr);
            const QPointer<AssetEditorTab> watched(tab);
            // The order is the point: the file is chosen, the tab disappears, and then the dialog
            // is confirmed. The dialog thus returns a valid path to a save whose tab no longer
            // exists.
            const auto answerDialog = [&](QWidget* dialog)
            {
                qobject_cast<QFileDialog*>(dialog)->selectFile(QString::fromStdString(picked.string()));
                delete tab;
                QMetaObject::invokeMethod(dialog, "accept");
            };
            if (fromQuestion)
            {
                VqTest::AnswerNextModal([&](QWidget* modal) {
                    // Set up before Yes is clicked, as the file dialog opens as a result of that
                    // click.
                    VqTest::AnswerNextModal(answerDialog);
                    qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
                });
                tab->TrySaveAsset({});
            }
            else
            {
                VqTest::AnswerNextModal(answerDialog);
                EXPECT_FALSE(tab->SaveAsset());
            }
            EXPECT_TRUE(watched.isNull());
            EXPECT_FALSE(std::filesystem::exists(picked));
        }
    }

    TEST_F(AssetEditorTabTest, ASaveWhoseBytesDoNotAllReachTheFileFailsAndKeepsTheTabDirty)
    {
        // A full disk takes the open but not the bytes: the edits are not saved and must not be taken for saved.
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = qobject_cast<AssetEditorTab*>(Tabs().currentWidget());
        ASSERT_NE(tab, nullptr);
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = "kept";
        // On Linux this device can be opened for writing, but writes to it fail as on a full disk.
        // The failure thus shows up only when the bytes are written or flushed, not at the open.
        EXPECT_FALSE(tab->SaveAssetToPath("/dev/full"));
        EXPECT_TRUE(tab->IsDirty());
        // A failed first save must not bind the tab to the path.
        EXPECT_FALSE(tab->GetAssetId().IsValid());
        EXPECT_EQ(StatusAfterEvents(), tab->GetAssetName() + QStringLiteral(" - Failed to save asset due to validation error, check the log!"));
    }

    // A save whose write is refused part-way (a full disk, a size limit) fails and keeps the file saved before whole.
    TEST_F(AssetEditorTabTest, ASaveCutShortKeepsTheFileSavedBefore)
    {
        m_window->CreateAsset(VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Uuid());
        AssetEditorTab* tab = qobject_cast<AssetEditorTab*>(Tabs().currentWidget());
        ASSERT_NE(tab, nullptr);
        // Three sizes make the case: 300 bytes are on disk, the new text alone has 1000, and a
        // file may grow to 16. The write is therefore sure to be cut short, and any truncated or
        // mixed file differs from the 300 old bytes.
        const std::string saved(300, 'o');
        // The stream is a temporary and closes at the end of the statement, so the old content is
        // on disk before the save starts.
        std::ofstream(m_sourceFile, std::ios::binary) << saved;
        static_cast<NoteAsset*>(tab->GetWorkingAsset().GetData())->m_text = std::string(1000, 'n').c_str();
        // The inner result is negated, so true means that the save reported its failure. An empty
        // optional means there is no result to judge, which the assertion below sorts out first.
        const std::optional<bool> reported = VqTest::RunWithFileSizeBound(16, [&] { return !tab->SaveAssetToPath(m_sourceFile.string()); });
        ASSERT_TRUE(reported.has_value());
        EXPECT_TRUE(*reported) << "the save cut short is reported as a failure";
        std::ifstream onDisk(m_sourceFile, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(onDisk), {}), saved);
        // Counts the entries of the folder. One is the source file; a temporary file left behind
        // by the save would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the file";
    }

    TEST_F(AssetEditorTabTest, AFailedCheckoutLeavesTheFileUnwrittenAndTheTabDirtyWithTheReason)
    {
        // Two reasons for the same outcome: source control does not make the file writable, or the
        // asset processor doesn't know the source file, so no full path is found to check out.
        struct Case
        {
            bool m_sourceKnown;
            bool m_writable;
            std::string m_errorStart;
        };
        const std::string full = m_sourceFile.string();
        const Case cases[] = {
            { true, false, "Could not check out asset file: " + full + "." },
            { false, true, "Could not resolve path name for asset {" },
        };
        for (const Case& c : cases)
        {
            VqSliceTest::SourceControlStandIn sourceControl;
            sourceControl.m_writable = c.m_writable;
            AssetEditorTab* tab = OpenBoundNote("kept");
            if (!c.m_sourceKnown)
            {
                // Cuts the link from the relative path to the full path after the tab was opened,
                // while the catalog still knows the asset.
                m_processor.m_relativePaths.clear();
            }
            tab->DirtyAsset();
            std::vector<std::string> failures;
            QObject::connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string& e) { failures.emplace_back(e.c_str()); });
            tab->SaveAsset();
            ASSERT_EQ(failures.size(), 1u);
            // Compares just the beginning, because the second message goes on with the asset's id
            // after the brace, and that text isn't fixed.
            EXPECT_EQ(failures[0].substr(0, c.m_errorStart.size()), c.m_errorStart);
            EXPECT_TRUE(tab->IsDirty());
            EXPECT_FALSE(tab->WaitingToSave());
            EXPECT_FALSE(std::filesystem::exists(m_sourceFile));
            EXPECT_EQ(StatusAfterEvents(), QStringLiteral("ready - Failed to save asset due to validation error, check the log!"));
        }
    }

    TEST_F(AssetEditorTabTest, ASourceFileThatCannotBeWrittenAfterTheCheckoutFailsWithTheReason)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        AssetEditorTab* tab = OpenBoundNote("kept");
        // A folder where the source file should be: checked out, but never writable as a file.
        std::filesystem::create_directories(m_sourceFile);
        // By now the checkout will succeed and the write will fail, since a folder can't be opened
        // as a file. This separates a write failure from the checkout failures tested above.
        tab->DirtyAsset();
        std::vector<std::string> failures;
        int saved = 0;
        QObject::connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string& e) { failures.emplace_back(e.c_str()); });
        QObject::connect(tab, &AssetEditorTab::OnAssetSavedSignal, [&saved]() { ++saved; });
        bool closed = false;
        VqTest::AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
        // True means that the question was dealt with, not that the file was saved. The outcome is
        // told by the failure signal and by the callback that was not run.
        EXPECT_TRUE(tab->TrySaveAsset([&closed]() { closed = true; }));

        EXPECT_EQ(failures, std::vector<std::string>{ "Could not write asset file: " + m_sourceFile.string() + "." });
        EXPECT_EQ(saved, 0);
        EXPECT_FALSE(closed) << "the close callback runs only after a successful write";
        EXPECT_TRUE(tab->IsDirty());
        EXPECT_FALSE(tab->WaitingToSave());
        EXPECT_TRUE(std::filesystem::is_directory(m_sourceFile));
        EXPECT_EQ(StatusAfterEvents(), QStringLiteral("ready - Failed to save asset due to validation error, check the log!"));
    }

    TEST_F(AssetEditorTabTest, AListenerOfAFailedSaveMayCloseTheTab)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        AssetEditorTab* tab = OpenBoundNote("kept");
        std::filesystem::create_directories(m_sourceFile);
        tab->DirtyAsset();
        const QPointer<AssetEditorTab> watched(tab);
        int failures = 0;
        QObject::connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string&) {
            ++failures;
            // Closes the tab while it is still sending the signal, so the save must not touch the
            // tab after the signal returns.
            m_window->CloseTab(watched);
        });
        tab->SaveAsset();
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(Tabs().count(), 0);
    }

    // Three dirty tabs at 0, 1 and 2: when the first is closed during its save, the others move to
    // 0 and 1. A walk that simply went on with index 1 would skip the second tab.
    TEST_F(AssetEditorTabTest, SaveAllSavesEveryDirtyTabWhenAFailedSaveClosesItsTab)
    {
        // The first tab's file is a folder: its save fails, and a listener of the failure closes the tab, as a
        // host may. The tabs after it move up while the walk goes on.
        VqSliceTest::SourceControlStandIn sourceControl;
        std::vector<std::filesystem::path> files;
        std::vector<QPointer<AssetEditorTab>> tabs;
        for (int i = 0; i < 3; ++i)
        {
            AssetEditorTab* tab = OpenReadyNote("kept");
            const std::string relative = "notes/n" + std::to_string(i) + ".note";
            files.push_back(m_folder.Path() / ("n" + std::to_string(i) + ".note"));
            // m_ready holds the asset opened last, so its id has to be recorded in each round
            // before the next note replaces it.
            m_catalog.m_ids[relative] = m_ready.GetId();
            m_processor.m_relativePaths[files.back().string()] = relative;
            tab->DirtyAsset();
            tabs.emplace_back(tab);
        }
        std::filesystem::create_directories(files[0]);
        QObject::connect(tabs[0], &AssetEditorTab::OnAssetSaveFailedSignal, [&](const VQStd::string&) { m_window->CloseTab(tabs[0]); });
        m_window->SaveAll();
        EXPECT_TRUE(tabs[0].isNull());
        for (int i = 1; i < 3; ++i)
        {
            // Asks for a regular file, not for mere existence, because the failing entry exists as
            // well, as a folder.
            EXPECT_TRUE(std::filesystem::is_regular_file(files[i])) << files[i];
            ASSERT_FALSE(tabs[i].isNull());
            EXPECT_FALSE(tabs[i]->IsDirty()) << i;
        }
    }

    TEST_F(AssetEditorTabTest, ABoundAssetWithoutCatalogPathStaysDirtyAndCanBeSavedLater)
    {
        VqSliceTest::SourceControlStandIn sourceControl;
        AssetEditorTab* tab = OpenBoundNote("lost");
        // Removes the path of the asset while the asset processor still knows the file, so the
        // save fails at its first step, before any checkout.
        m_catalog.m_ids.clear();
        tab->DirtyAsset();
        tab->SaveAsset();
        EXPECT_TRUE(m_trace.HasAssert("A valid path needs to be resolved, if this failed, the provided asset path is not a valid asset."));
        // The failed save must leave neither a clean tab nor a pending state behind; with either
        // one, the second save below would have nothing to do.
        EXPECT_TRUE(tab->IsDirty()) << "nothing was written: the edits are still unsaved";
        EXPECT_FALSE(tab->WaitingToSave());
        EXPECT_EQ(StatusAfterEvents(), QStringLiteral("ready - Failed to save asset due to validation error, check the log!"));

        // Only the catalog entry is put back. The same tab then saves the same edits without being
        // opened or marked dirty again.
        m_catalog.m_ids["notes/kept.note"] = m_ready.GetId();
        tab->SaveAsset();
        EXPECT_FALSE(tab->IsDirty());
        EXPECT_TRUE(std::filesystem::exists(m_sourceFile));
    }
} // namespace
