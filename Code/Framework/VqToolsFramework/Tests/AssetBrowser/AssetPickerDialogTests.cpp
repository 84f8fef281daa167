/*
 * Drives the asset picker dialogs with simulated mouse and keyboard input and checks what they
 * leave in the AssetSelectionModel they were built on. The fixture fills a small entry tree, gives
 * its root to a browser model and answers the dialogs' request for that model over a bus. A test
 * makes a selection record, builds a dialog on it, shows it and then looks at or acts on its
 * widgets. Test and dialog share the record, so results can be read while the dialog is open as
 * well as after it closes.
 */
#include "AssetBrowser/NamedAssetType.h"
#include "AssetBrowser/PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialog.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Previewer/EmptyPreviewer.h>
#include <VqToolsFramework/AssetBrowser/Previewer/Previewer.h>
#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeViewDialog.h>
#include <VqToolsFramework/UI/UICore/QWidgetSavedState.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The last test turns this on just while its second dialog is built and shown, so the other tests
// run with the tree view.
VQ_CVAR_EXTERNED(bool, ed_useNewAssetPickerView);
VQ_CVAR_EXTERNED(bool, ed_hideAssetPickerPathColumn);

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;
    using Button = QDialogButtonBox::StandardButton;

    // Logs each entry it is asked to display and draws nothing. The log belongs to the factory, so
    // it stays readable after the preview frame has dropped the previewer.
    class RecordingPreviewer : public Previewer
    {
    public:
        RecordingPreviewer(QWidget* parent, std::vector<const AssetBrowserEntry*>* shown) : Previewer(parent), m_shown(shown) {}
        void Clear() const override {}
        void Display(const AssetBrowserEntry* entry) override { m_shown->push_back(entry); }
        const QString& GetName() const override { return s_name; }
        static inline const QString s_name = QStringLiteral("Recording");
        std::vector<const AssetBrowserEntry*>* m_shown;
    };

    // Serves both as the factory and as the bus handler that is asked for one, and offers itself
    // for every entry. Declare it before the dialog under test: locals are destroyed in reverse
    // order, so the log outlives the previewers that write into it.
    class RecordingPreviews : public PreviewerFactory, public PreviewerRequestBus::Handler
    {
    public:
        RecordingPreviews() { BusConnect(); }
        ~RecordingPreviews() override { BusDisconnect(); }
        Previewer* CreatePreviewer(QWidget* parent) const override { return new RecordingPreviewer(parent, &m_shown); }
        bool IsEntrySupported(const AssetBrowserEntry*) const override { return true; }
        const QString& GetName() const override { return RecordingPreviewer::s_name; }
        const PreviewerFactory* GetPreviewerFactory(const AssetBrowserEntry*) const override { return this; }
        mutable std::vector<const AssetBrowserEntry*> m_shown;
    };

    // Project/a.txt (product a.txt of no type), Project/sub/b.png (no source), Project/sub/c.png and
    // Project/d.png, each with one image product.
    class AssetPickerDialogTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid ImageType = VQ::Uuid::CreateString("{CCCCCCCC-0000-0000-0000-000000000001}");
        static inline const VQ::Uuid CGuid = VQ::Uuid::CreateString("{CCCCCCCC-0000-0000-0000-000000000002}");
        static inline const VQ::Uuid DGuid = VQ::Uuid::CreateString("{CCCCCCCC-0000-0000-0000-000000000003}");

        // File number 13 ties the source to its file and CGuid ties the product to that source, so
        // the calls run from file to source to product. The settings providers are active before a
        // dialog exists, because the dialogs keep their window state there.
        AssetPickerDialogTest()
        {
            m_local.Activate(VQ::UserSettings::CT_LOCAL);
            m_global.Activate(VQ::UserSettings::CT_GLOBAL);
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            VqTest::FillSmallProject(m_world);
            m_world.File(13, 1, "sub/c.png");
            m_world.File(14, 1, "d.png");
            m_world.Source(13, 102, CGuid);
            m_world.Source(14, 103, DGuid);
            m_world.Product(CGuid, 0, "pc/c.streamingimage", ImageType);
            m_world.Product(DGuid, 0, "pc/d.streamingimage", ImageType);
        }
        ~AssetPickerDialogTest() override
        {
            m_global.Deactivate();
            m_local.Deactivate();
        }

        //! Every entry is shown; image products may be picked, or with the scope below, the image products under the picked rows.
        static AssetSelectionModel Images(bool multiselect = false, bool withDescendants = false)
        {
            AssetSelectionModel selection = AssetSelectionModel::EverythingSelection(multiselect);
            auto images = QSharedPointer<CustomFilter>::create(
                [](const AssetBrowserEntry* entry)
                {
                    // The cast gives null for folders and sources, so c.png itself does not match;
                    // c.streamingimage does, and the a.txt product fails on its type.
                    const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(entry);
                    return product && product->GetAssetType() == ImageType;
                });
            if (withDescendants)
            {
                // With this, a row counts for the matches below it: selecting the source d.png
                // yields d.streamingimage instead of nothing.
                images->SetFilterPropagation(AssetBrowserEntryFilter::Down);
            }
            selection.SetSelectionFilter(images);
            selection.SetTitle("Images");
            return selection;
        }

        //! Shows the picker as exec would and lets its first event-loop turn run.
        static void Show(QDialog& picker)
        {
            // A failed ASSERT leaves only this helper, so the calling test still goes on after it.
            ASSERT_TRUE(VqTest::ShowExposed(picker));
            QApplication::processEvents();
        }

        // Sorts the copied names, so an expected list is alphabetical whatever order the rows were
        // picked in. Duplicates stay and show up as a mismatch. The entries are read through their
        // pointers and must still be alive.
        static std::vector<std::string> Names(const VQStd::vector<const AssetBrowserEntry*>& entries)
        {
            std::vector<std::string> names;
            for (const AssetBrowserEntry* entry : entries)
            {
                names.push_back(entry->GetName().c_str());
            }
            std::sort(names.begin(), names.end());
            return names;
        }
        static std::vector<std::string> Results(AssetSelectionModel& selection) { return Names(selection.GetResults()); }
        static bool OkEnabled(QDialog& picker) { return VqTest::PickerButton(&picker, Button::Ok)->isEnabled(); }

        // Searches the whole entry tree, not the rows a dialog shows. The type is needed because
        // a.txt names both a source and its product.
        const AssetBrowserEntry* Entry(const std::string& name, Type type) { return VqTest::FindEntry(*m_world.m_root, name, type); }

        // Members are destroyed from bottom to top. The trace comes first so that it outlasts the
        // others, the world precedes the model that uses its root, and the browser comes last
        // because it is given a pointer to the model.
        VqTest::RecordingTrace m_trace;
        VQ::UserSettingsProvider m_local;
        VQ::UserSettingsProvider m_global;
        VqTest::NamedAssetType m_imageType{ ImageType, "Image", "Image" }; // a lone product shows only when its type is known
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        VqTest::PickerBrowser m_browser{ &m_model };
    };

    // The record is filled as soon as the row is clicked and accepting leaves it alone, so the
    // same result is expected before and after OK.
    TEST_F(AssetPickerDialogTest, TheClickedProductIsPickedAndOkHandsItBack)
    {
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        EXPECT_EQ(picker.windowTitle(), "Pick Images");
        EXPECT_EQ(VqTest::PickerButton(&picker, Button::Ok)->property("class").toString(), "Primary");
        EXPECT_EQ(VqTest::PickerButton(&picker, Button::Cancel)->property("class").toString(), "Secondary");

        VqTest::ClickPickerRow(&picker, "c.streamingimage", Type::Product);
        EXPECT_TRUE(OkEnabled(picker));
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "c.streamingimage" });
        QTest::mouseClick(VqTest::PickerButton(&picker, Button::Ok), Qt::LeftButton);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "c.streamingimage" });
    }

    // A row can be selected and still give no result: c.png is a source and this filter accepts
    // products only. Return must then not get past the disabled OK button. The second half shows
    // that Return does accept once a matching row is selected.
    TEST_F(AssetPickerDialogTest, ASelectionWithoutMatchesKeepsOkOffAndReturnDoesNothing)
    {
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        VqTest::ClickPickerRow(&picker, "c.png", Type::Source);
        EXPECT_FALSE(OkEnabled(picker));
        QTest::keyClick(&picker, Qt::Key_Return);
        // Visibility is checked and not result(), because a dialog that is still open already
        // reports 0, the value of Rejected.
        EXPECT_TRUE(picker.isVisible());
        EXPECT_TRUE(selection.GetResults().empty());

        VqTest::ClickPickerRow(&picker, "d.streamingimage", Type::Product);
        QTest::keyClick(&picker, Qt::Key_Return);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "d.streamingimage" });
    }

    // Control adds a row where a plain click would replace the selection, so three rows end up
    // selected. a.txt has no image product, which leaves two results.
    TEST_F(AssetPickerDialogTest, MultiselectCollectsTheMatchesOfEverySelectedRow)
    {
        AssetSelectionModel selection = Images(true);
        AssetPickerDialog picker(selection);
        Show(picker);
        VqTest::ClickPickerRow(&picker, "c.streamingimage", Type::Product);
        VqTest::ClickPickerRow(&picker, "d.streamingimage", Type::Product, Qt::ControlModifier);
        VqTest::ClickPickerRow(&picker, "a.txt", Type::Source, Qt::ControlModifier);
        EXPECT_EQ(Results(selection), (std::vector<std::string>{ "c.streamingimage", "d.streamingimage" }));
    }

    // The order of selection decides: a.txt yields nothing, d.png yields d.streamingimage, and
    // c.png is then no longer considered. The selection is cleared first so that a row selected on
    // opening cannot come before these.
    TEST_F(AssetPickerDialogTest, ASingleSelectPickerKeepsTheFirstSelectedRowThatHasMatches)
    {
        AssetSelectionModel selection = Images(false, true);
        AssetPickerDialog picker(selection);
        Show(picker);
        auto* tree = VqTest::PickerTree(&picker);
        tree->selectionModel()->clearSelection();
        for (const char* name : { "a.txt", "d.png", "c.png" })
        {
            // Goes to the selection model directly, because the view's selection mode limits what
            // clicks can select but not this call. Select adds to the rows already selected.
            tree->selectionModel()->select(VqTest::PickerRow(&picker, name, Type::Source), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "d.streamingimage" }) << "a.txt has no image; c.png comes later";
    }

    // The click fills the record before the dialog closes, so rejecting has to empty it. Otherwise
    // a caller that looks only at the results would take a cancelled pick for a real one.
    TEST_F(AssetPickerDialogTest, CancelAndEscapeEmptyTheResults)
    {
        for (const bool escape : { false, true })
        {
            AssetSelectionModel selection = Images();
            AssetPickerDialog picker(selection);
            Show(picker);
            VqTest::ClickPickerRow(&picker, "c.streamingimage", Type::Product);
            ASSERT_FALSE(selection.GetResults().empty());
            if (escape)
            {
                QTest::keyClick(&picker, Qt::Key_Escape);
            }
            else
            {
                QTest::mouseClick(VqTest::PickerButton(&picker, Button::Cancel), Qt::LeftButton);
            }
            EXPECT_EQ(picker.result(), QDialog::Rejected);
            EXPECT_TRUE(selection.GetResults().empty()) << "escape " << escape;
        }
    }

    TEST_F(AssetPickerDialogTest, AMatchThatLeavesTheTreeWhileThePickerIsOpenIsNotHandedBack)
    {
        // The picker runs in an event loop of its own, in which the asset database may drop the image product under
        // the selected source; the selection itself does not change, and OK would hand back the freed product.
        VqTest::ScopedFreedMemoryPoison poison;
        // Descendants are in scope so that the selected row is the source d.png, which stays in
        // the tree when its product goes.
        AssetSelectionModel selection = Images(false, true);
        AssetPickerDialog picker(selection);
        Show(picker);
        VqTest::ClickPickerRow(&picker, "d.png", Type::Source);
        ASSERT_EQ(Results(selection), std::vector<std::string>{ "d.streamingimage" });
        // DGuid with sub id 0 is the product that the results point to. The comparison by name has
        // to come before this call, because it reads through that pointer.
        m_world.m_root->RemoveProduct(VQ::Data::AssetId(DGuid, 0));
        QApplication::processEvents();
        QTest::mouseClick(VqTest::PickerButton(&picker, Button::Ok), Qt::LeftButton);
        // The row is still selected but no longer has an image below it, so OK neither closes the
        // dialog nor leaves a result.
        EXPECT_TRUE(picker.isVisible()) << "nothing left to pick";
        EXPECT_NE(picker.result(), QDialog::Accepted);
        EXPECT_TRUE(selection.GetResults().empty());
        EXPECT_FALSE(OkEnabled(picker));
    }

    TEST_F(AssetPickerDialogTest, ADoubleClickOnAMatchAccepts)
    {
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        const QModelIndex row = VqTest::PickerRow(&picker, "d.streamingimage", Type::Product);
        auto* tree = VqTest::PickerTree(&picker);
        const QPoint at = tree->visualRect(row).center();
        // A real double click begins with a plain one, so the row is already selected when the
        // double click arrives.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "d.streamingimage" });
    }

    // An id or a path decides which row is selected on opening; with neither, the default folder
    // does. A list holding only a null id counts as no preselection and ends up at sub.
    TEST_F(AssetPickerDialogTest, PreselectionTakesIdsThenPathsThenTheDefaultFolder)
    {
        const std::string subFolder = Entry("sub", Type::Folder)->GetFullPath().c_str();
        struct Case
        {
            const char* m_what;
            std::vector<VQ::Data::AssetId> m_ids;
            std::vector<std::string> m_paths;
            std::string m_selected;
        };
        const Case cases[] = {
            { "an id", { VQ::Data::AssetId(DGuid, 0) }, {}, "d.streamingimage" },
            { "null ids", { VQ::Data::AssetId() }, {}, "sub" },
            { "a path", {}, { Entry("c.png", Type::Source)->GetFullPath().c_str() }, "c.png" },
            { "nothing", {}, {}, "sub" },
        };
        for (const Case& c : cases)
        {
            AssetSelectionModel selection = AssetSelectionModel::EverythingSelection();
            // Set in every case, so the id and path cases also show that those two take precedence
            // over the folder.
            selection.SetDefaultDirectory(subFolder);
            if (!c.m_paths.empty())
            {
                selection.SetSelectedFilePaths({ c.m_paths.begin(), c.m_paths.end() });
            }
            else if (!c.m_ids.empty())
            {
                selection.SetSelectedAssetIds({ c.m_ids.begin(), c.m_ids.end() });
            }
            AssetPickerDialog picker(selection);
            Show(picker);
            const auto selected = VqTest::PickerTree(&picker)->GetSelectedAssets(true);
            ASSERT_EQ(selected.size(), 1u) << c.m_what;
            EXPECT_EQ(selected[0]->GetName().c_str(), c.m_selected) << c.m_what;
            EXPECT_TRUE(OkEnabled(picker)) << c.m_what;
        }
    }

    // Starts with only Project open, filters, then clears the filter and expects that same state
    // back. The filter opens rows to bring matches into view, so the earlier expansion has to be
    // remembered across it.
    TEST_F(AssetPickerDialogTest, TypingOpensTheTreeAndClearingRestoresItsExpansion)
    {
        AssetSelectionModel selection = AssetSelectionModel::EverythingSelection();
        AssetPickerDialog picker(selection);
        Show(picker);
        auto* tree = VqTest::PickerTree(&picker);
        const QModelIndex project = VqTest::FindRow(*tree->model(), "Project", Type::Folder);
        tree->collapseAll();
        tree->expand(project);
        // Finds the row anew on each call, because a QModelIndex does not stay valid when the
        // filter removes or inserts rows. A row that is filtered out counts as not expanded.
        const auto expanded = [&](const char* name, Type type = Type::Folder)
        { return tree->isExpanded(VqTest::FindRow(*tree->model(), name, type)); };
        ASSERT_FALSE(expanded("sub"));

        // The filter shows its rows some time after the typing, so each wait is for the filtered rows (a.txt
        // gone, or back) as well as for their expansion. Every row opens, sources too, so that the matching
        // products, whose display names are "c (Image)" and "d (Image)", show.
        const auto shown = [&](const char* name, Type type) { return VqTest::FindRow(*tree->model(), name, type).isValid(); };
        auto* search = picker.findChild<SearchWidget*>();
        QTest::keyClicks(search->filterLineEdit(), "image");
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !shown("a.txt", Type::Source) && expanded("c.png", Type::Source); }, 10000));
        EXPECT_TRUE(expanded("sub"));
        EXPECT_TRUE(expanded("d.png", Type::Source));
        search->filterLineEdit()->clear();
        EXPECT_TRUE(QTest::qWaitFor([&]() { return shown("a.txt", Type::Source) && !expanded("sub"); }, 10000));
        EXPECT_TRUE(expanded("Project"));
        EXPECT_FALSE(expanded("c.png", Type::Source));
    }

    // The first run opens at the default 650 by 400 and is resized to 820 by 530. The second has
    // the same filter name and opens at 820 by 530; the third, named Folders, gets the default
    // again. Each run leaves through Cancel, so the size is kept even when nothing is picked.
    TEST_F(AssetPickerDialogTest, TheWindowSizeIsKeptPerDisplayFilterName)
    {
        const auto open = [this](const char* filterName, QSize resizeTo)
        {
            AssetSelectionModel selection = Images();
            auto filter = QSharedPointer<CustomFilter>::create([](const AssetBrowserEntry*) { return true; });
            filter->SetName(filterName);
            selection.SetDisplayFilter(filter);
            AssetPickerDialog picker(selection);
            Show(picker);
            const QSize shown = picker.size();
            // A default QSize is -1 by -1 and thus invalid, which is how a caller asks for no
            // resize.
            if (resizeTo.isValid())
            {
                picker.resize(resizeTo);
            }
            QTest::mouseClick(VqTest::PickerButton(&picker, Button::Cancel), Qt::LeftButton);
            return shown;
        };
        EXPECT_EQ(open("Images", QSize(820, 530)), QSize(650, 400));
        EXPECT_EQ(open("Images", QSize()), QSize(820, 530));
        EXPECT_EQ(open("Folders", QSize()), QSize(650, 400)) << "another kind of picker keeps its own size";

        // The filter's name is the last part of the key, and the checksum of the key is the id of
        // the saved state.
        const QByteArray key = "AssetBrowserTreeView_Dialog_Images";
        EXPECT_NE(VQ::UserSettings::Find<VqToolsFramework::QWidgetSavedState>(VQ::Crc32(key.data(), key.size(), true), VQ::UserSettings::CT_GLOBAL),
            nullptr);
    }

    //! Settings of some other panel that happen to sit under the picker's key.
    class ForeignSettings : public VQ::UserSettings
    {
    public:
        VQ_RTTI(ForeignSettings, "{3C9E1B7A-5D2F-4A8E-9B61-0F4C7D2E8A15}", VQ::UserSettings)
    };

    // An unrelated settings object sits under the id the picker will use before any picker exists.
    // The picker must open at its default size, and closing it must not overwrite the object.
    TEST_F(AssetPickerDialogTest, ASavedStateOfAnotherClassIsReportedAndThePickerRunsWithoutIt)
    {
        const QByteArray key = "AssetBrowserTreeView_Dialog_Images";
        const VQ::u32 id = VQ::Crc32(key.data(), key.size(), true);
        VQ::UserSettingsInternal::AddSettings(new ForeignSettings(), id, VQ::UserSettings::CT_GLOBAL);
        // The second run tells whether the first one saved anything: had 800 by 500 been stored,
        // it would not open at 650 by 400.
        for (int run = 0; run < 2; ++run)
        {
            AssetSelectionModel selection = Images();
            auto filter = QSharedPointer<CustomFilter>::create([](const AssetBrowserEntry*) { return true; });
            filter->SetName("Images");
            selection.SetDisplayFilter(filter);
            AssetPickerDialog picker(selection);
            Show(picker);
            EXPECT_EQ(picker.size(), QSize(650, 400)) << "no saved geometry, run " << run;
            picker.resize(800, 500);
            QTest::mouseClick(VqTest::PickerButton(&picker, Button::Cancel), Qt::LeftButton);
        }
        const std::vector<std::string> asserts = m_trace.Asserts();
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(),
                      "Failed to cast UserSettings pointer to the desired type. Make sure that your type has the proper VQ_RTTI information!"),
            2) << "once per picker";
        EXPECT_NE(VQ::RttiCast<ForeignSettings>(VQ::UserSettingsInternal::FindSettings(id, VQ::UserSettings::CT_GLOBAL).get()), nullptr)
            << "the other panel's settings stay";
    }

    TEST_F(AssetPickerDialogTest, OneSelectedEntryIsPreviewedAndAnyOtherCountClearsThePreview)
    {
        RecordingPreviews previews;
        AssetSelectionModel selection = Images(true);
        AssetPickerDialog picker(selection);
        Show(picker);
        auto* frame = picker.findChild<PreviewerFrame*>();
        previews.m_shown.clear();
        VqTest::ClickPickerRow(&picker, "c.streamingimage", Type::Product);
        ASSERT_FALSE(previews.m_shown.empty());
        // Count and size are equal only if each logged entry is the clicked one, however often it
        // was displayed. An empty log would pass as 0 equals 0, hence the assertion before.
        EXPECT_EQ(std::count(previews.m_shown.begin(), previews.m_shown.end(), Entry("c.streamingimage", Type::Product)),
            static_cast<std::ptrdiff_t>(previews.m_shown.size()));
        EXPECT_EQ(frame->GetPreviewer()->GetName(), RecordingPreviewer::s_name);
        VqTest::ClickPickerRow(&picker, "d.streamingimage", Type::Product, Qt::ControlModifier);
        EXPECT_EQ(frame->GetPreviewer()->GetName(), EmptyPreviewer::Name);
    }

    TEST_F(AssetPickerDialogTest, AResizeReportsTheWidthOfTheTreePane)
    {
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        QSignalSpy sizes(&picker, &AssetPickerDialog::SizeChangedSignal);
        picker.resize(900, 450);
        ASSERT_FALSE(sizes.isEmpty());
        auto* pane = picker.findChild<QWidget*>("m_leftLayout");
        // The last signal is taken, as one resize may report several widths while the layout
        // settles.
        EXPECT_EQ(sizes.last().at(0).toInt(), pane->width());
        EXPECT_GT(pane->width(), 200);
    }

    // This dialog answers through the record's selected file paths and leaves the results empty,
    // so a caller has to read the other field.
    TEST_F(AssetPickerDialogTest, TheTreeViewDialogHandsBackOnePathAndNoEntries)
    {
        AssetSelectionModel selection = AssetSelectionModel::EverythingSelection();
        AssetBrowserTreeViewDialog picker(selection);
        Show(picker);
        VqTest::ClickPickerRow(&picker, "sub", Type::Folder);
        QTest::mouseClick(VqTest::PickerButton(&picker, Button::Ok), Qt::LeftButton);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_TRUE(selection.GetResults().empty());
        ASSERT_EQ(selection.GetSelectedFilePaths().size(), 1u);
        EXPECT_EQ(selection.GetSelectedFilePaths()[0], Entry("sub", Type::Folder)->GetFullPath().c_str());
    }

    // The browser leaves the bus before the dialog is built, so the request for the model goes
    // unanswered. The dialog still has to open, with an empty tree.
    TEST_F(AssetPickerDialogTest, WithoutAnAssetBrowserThePickerSaysSoAndShowsNothing)
    {
        m_browser.BusDisconnect();
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        EXPECT_TRUE(m_trace.Saw("Failed to get asset browser model"));
        EXPECT_EQ(VqTest::PickerTree(&picker)->model()->rowCount(), 0);
        EXPECT_FALSE(OkEnabled(picker));
    }

    TEST_F(AssetPickerDialogTest, TheNewerViewListsTheEntriesInPlaceOfTheTree)
    {
        {
            AssetSelectionModel selection = Images();
            AssetPickerDialog picker(selection);
            Show(picker);
            EXPECT_FALSE(picker.findChild<AssetBrowserListView*>()->isVisible()) << "the list stays hidden by default";
            EXPECT_EQ(picker.findChild<AssetBrowserListView*>()->model(), nullptr);
        }

        ed_useNewAssetPickerView = true;
        AssetSelectionModel selection = Images();
        AssetPickerDialog picker(selection);
        Show(picker);
        // Turned off right after showing, because the variable is shared by the whole process and
        // a failing ASSERT further down would leave it on.
        ed_useNewAssetPickerView = false;
        auto* list = picker.findChild<AssetBrowserListView*>();
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(VqTest::PickerTree(&picker)->isVisible());
        EXPECT_TRUE(list->GetIsAssetBrowserMainView());
        EXPECT_TRUE(list->isColumnHidden(1)) << "the path column is hidden for a clearer view";

        const QModelIndex row = VqTest::FindRow(*list->model(), "d.streamingimage", Type::Product);
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        EXPECT_TRUE(OkEnabled(picker));
        EXPECT_EQ(Results(selection), std::vector<std::string>{ "d.streamingimage" });
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }
} // namespace
