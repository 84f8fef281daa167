// The settings registry names a member "signals": it comes before any Qt header.
#include <Support/ScopedSettingsRegistry.h>

#include "../Thumbnails/ThumbnailTestSupport.h"
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>
#include <VqToolsFramework/AssetBrowser/Views/TableViewDelegate.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Settings/SettingsTempFolder.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqToolsFramework::Thumbnailer::SharedThumbnail;
    using VqToolsFramework::Thumbnailer::Thumbnail;

    // Shows the entries of a small tree in a plain QStandardItemModel painted by the delegate
    // under test, so a test picks its rows by calling Add() and needs no real browser model. Row 0
    // is the source a.png and row 1 its product, both at top level. Most checks read pixels:
    // visualRect() tells where a row lies, and a grab of the viewport gives the picture to look at
    // there.
    class EntryDelegateTest : public VqTest::EditorTest
    {
    protected:
        EntryDelegateTest()
        {
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "a.png");
            m_world.Source(10, 1, m_guid);
            m_world.Product(m_guid, 1, "pc/a.png.img");
            // The source can be looked up only once the world has recorded its file and its uuid,
            // and its first child exists only after the product is recorded, hence the order of
            // the calls.
            m_source = SourceAssetBrowserEntry::GetSourceByUuid(m_guid);
            m_product = m_source->GetChild(0);
            Add(m_source);
            Add(m_product);
            m_view.setModel(&m_model);
            m_view.setItemDelegate(&m_delegate);
            m_view.setHeaderHidden(true);
            // The view can't take the keyboard focus, so the pictures don't depend on it. The test
            // about an editor losing its focus turns this back to Qt::StrongFocus.
            m_view.setFocusPolicy(Qt::NoFocus);
            m_view.resize(300, 100);
            m_view.show();
            // Lets the show and resize events run, so that the rows have their final places before
            // a test asks for rectangles or pixels.
            QApplication::processEvents();
        }
        // Appends one row that carries nothing but the entry pointer: no text, so a test that
        // opens an editor sets the text itself. The parameter type matters, as QVariant keeps the
        // static type of what it is given: a source pointer becomes a const AssetBrowserEntry*
        // here before it is stored. The model owns the item, not the entry, so one entry may fill
        // several rows.
        void Add(const AssetBrowserEntry* entry)
        {
            auto* item = new QStandardItem();
            item->setData(QVariant::fromValue(entry), EntryDelegate::EntryRole);
            m_model.appendRow(item);
        }
        //! The first column of the row's middle line brighter than the grey background.
        int FirstTextColumn(int row)
        {
            // The result counts from the row's own left edge, which in a tree view lies to the
            // right of the indentation, so it can be compared with the delegate's paddings
            // directly.
            const QRect rect = m_view.visualRect(m_model.index(row, 0));
            const QImage image = m_view.viewport()->grab().toImage();
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                {
                    // The flat background has a grey value of 51, so 150 lies well above it and
                    // leaves out the faintest edge pixels of a glyph. Each column is searched over
                    // the row's whole height, as a letter may be bright in a few lines only.
                    if (qGray(image.pixel(x, y)) > 150)
                    {
                        return x - rect.left();
                    }
                }
            }
            // Nothing bright in the row; callers check for a result of at least 0 before they
            // compute with it.
            return -1;
        }

        // Random for each test, since GetSourceByUuid() is a static lookup that gets nothing but
        // the uuid to tell sources apart.
        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_source = nullptr;
        const AssetBrowserEntry* m_product = nullptr;
        QStandardItemModel m_model;
        EntryDelegate m_delegate;
        // Declared last and so destroyed first: the model and the delegate, which the view uses
        // but doesn't own, outlive it.
        QTreeView m_view;
    };

    TEST_F(EntryDelegateTest, TopLevelRowsGetTheFlatGreyAndHeightsFitTheIcon)
    {
        const QRect rect = m_view.visualRect(m_model.index(0, 0));
        const QImage image = m_view.viewport()->grab().toImage();
        // Two pixels in from the right edge, at half height, the short name doesn't reach, so the
        // pixel shows the background alone.
        EXPECT_EQ(QColor(image.pixel(rect.right() - 2, rect.center().y())), QColor(51, 51, 51));
        const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        // sizeHint() is called here without the view, so the option is given the view's font and
        // the metrics that go with it by hand.
        QStyleOptionViewItem option;
        option.font = m_view.font();
        option.fontMetrics = QFontMetrics(option.font);
        EXPECT_GE(m_delegate.sizeHint(option, m_model.index(0, 0)).height(), icon);
    }

    TEST_F(EntryDelegateTest, WithBadgesOnlySourcesShowAPictureAndAFailedBadgeTakesNoRoom)
    {
        // Stands for a badge whose picture could not be made. It has to exist before the rows are
        // painted with badges turned on.
        VqTest::FixedThumbnailer failed(SharedThumbnail(new VqTest::FixedThumbnail(nullptr, QPixmap(), Thumbnail::State::Failed)));
        m_delegate.SetShowSourceControlIcons(true);
        m_view.viewport()->update();
        const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        const int sourceText = FirstTextColumn(0);
        const int productText = FirstTextColumn(1);
        ASSERT_GE(sourceText, 0);
        ASSERT_GE(productText, 0);
        // Text starts 10 pixels after the picture's width (plus the glyph's own margin).
        EXPECT_GE(sourceText, 10);
        EXPECT_LT(sourceText, 10 + icon) << "the failed badge takes no width";
        // Both names start with the same letter, so its margin cancels out and only the picture's
        // room is left. With an icon size of 16, a source text at column 11 passes the checks
        // above, and the product text must then start at column 27.
        EXPECT_EQ(productText - sourceText, icon) << "a product keeps the room of its missing picture";
    }

    TEST_F(EntryDelegateTest, FinishingARenameEmitsTheTextEvenWhenUnchanged)
    {
        QSignalSpy renamed(&m_delegate, &EntryDelegate::RenameEntry);
        // The row holds only an entry so far; this gives the editor a text to open with, which
        // Return then hands back unchanged.
        m_model.item(0)->setText("a.png");
        m_view.edit(m_model.index(0, 0));
        auto* editor = m_view.findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Counted without processing events first, so the signal must come while the key press is
        // being handled.
        ASSERT_EQ(renamed.count(), 1);
        EXPECT_EQ(renamed.at(0).at(0).toString(), "a.png");
    }

    TEST_F(EntryDelegateTest, OneFinishedEditAsksForOneRenameThoughTheEditorAlsoLosesItsFocus)
    {
        // Return finishes the edit, and the editor's loss of focus as the view closes it reports that again.
        QTableView table;
        TableViewDelegate tableDelegate;
        QStandardItemModel tableModel;
        tableModel.appendRow(new QStandardItem("x.png"));
        table.setModel(&tableModel);
        table.setItemDelegate(&tableDelegate);
        table.show();
        m_view.setFocusPolicy(Qt::StrongFocus);
        QSignalSpy treeRenames(&m_delegate, &EntryDelegate::RenameEntry);
        QSignalSpy tableRenames(&tableDelegate, &TableViewDelegate::renameTableEntry);
        struct Case
        {
            QAbstractItemView* m_view;
            QModelIndex m_index;
            QSignalSpy* m_renames;
        };
        m_model.item(0)->setText("a.png");
        for (const Case& c : { Case{ &m_view, m_model.index(0, 0), &treeRenames }, Case{ &table, tableModel.index(0, 0), &tableRenames } })
        {
            // Only a widget in the active window can have the focus, so each view's window is
            // activated, and the events processed, before its editor opens.
            c.m_view->activateWindow();
            QApplication::setActiveWindow(c.m_view);
            QApplication::processEvents();
            c.m_view->setFocus();
            c.m_view->edit(c.m_index);
            auto* editor = c.m_view->findChild<QLineEdit*>();
            ASSERT_TRUE(editor);
            editor->setFocus();
            QApplication::processEvents();
            // Without the focus the editor could not lose it on closing, and the test would pass
            // without meeting the second report it is about.
            ASSERT_TRUE(editor->hasFocus()) << c.m_view->metaObject()->className();
            QTest::keyClicks(editor, "b");
            QTest::keyClick(editor, Qt::Key_Return);
            // Lets the closing of the editor and its loss of focus run to their end, so that a
            // second rename would be counted below.
            QApplication::processEvents();
            ASSERT_EQ(c.m_renames->count(), 1) << c.m_view->metaObject()->className();
            // Only the end is compared, as the typed letter may replace a selected text or follow
            // it: "b" and "a.pngb" both pass.
            EXPECT_TRUE(c.m_renames->at(0).at(0).toString().endsWith("b"));
        }
    }

    TEST_F(EntryDelegateTest, NamesShowAsTheyAreWhetherOrNotASearchRuns)
    {
        // A search text that matches no name marks nothing, so every row must look as it does
        // without a search: the name's own characters, never mark-up made of them.
        VQ::s64 id = 20;
        for (const char* hostile : VqTest::HostileNames)
        {
            m_world.File(id, 1, (std::string(hostile) + ".png").c_str());
            const VQ::Uuid guid = VQ::Uuid::CreateRandom();
            m_world.Source(id, id, guid);
            Add(SourceAssetBrowserEntry::GetSourceByUuid(guid));
            ++id;
        }
        // Makes room for the added rows. A copy taken outside the grabbed picture has blank pixels
        // both times and would compare equal without showing anything.
        m_view.resize(300, 600);
        QApplication::processEvents();
        const auto paint = [this](const char* search)
        {
            m_delegate.SetSearchString(search);
            m_view.viewport()->update();
            return m_view.viewport()->grab().toImage();
        };
        const QImage plain = paint("");
        const QImage searched = paint("\u00A7\u00A7");
        // Rows 0 and 1 are the fixture's source and product, so the first of these names is in row
        // 2, which is why the index below is row - 2.
        for (int row = 2; row < m_model.rowCount(); ++row)
        {
            SCOPED_TRACE(VqTest::HostileNames[row - 2]);
            const QRect rect = m_view.visualRect(m_model.index(row, 0));
            ASSERT_FALSE(rect.isEmpty());
            EXPECT_TRUE(plain.copy(rect) == searched.copy(rect));
        }
    }

    TEST_F(EntryDelegateTest, TheTableShowsNamesAsTheyAreWhetherOrNotASearchRuns)
    {
        // The table's name column gives the plain name without a search and rich text with one;
        // a search that matches nothing must leave every row looking as it does without one.
        QStandardItemModel table;
        VQ::s64 id = 20;
        for (const char* hostile : VqTest::HostileNames)
        {
            m_world.File(id, 1, (std::string(hostile) + ".png").c_str());
            const VQ::Uuid guid = VQ::Uuid::CreateRandom();
            m_world.Source(id, id, guid);
            auto* item = new QStandardItem();
            // The variable's type turns the source pointer into a pointer to the base class, so
            // that QVariant stores it as const AssetBrowserEntry*.
            const AssetBrowserEntry* entry = SourceAssetBrowserEntry::GetSourceByUuid(guid);
            item->setData(QVariant::fromValue(entry), AssetBrowserModel::EntryRole);
            table.appendRow(item);
            ++id;
        }
        TableViewDelegate delegate;
        QTableView view;
        view.setModel(&table);
        view.setItemDelegate(&delegate);
        VqTest::UseDarkBase(view);
        view.setColumnWidth(0, 280);
        view.resize(300, 600);
        view.show();
        const auto paint = [&](const QString& search)
        {
            // Plays the part of the model: only the display text changes between the two pictures,
            // while the entry in each row stays. This table has no fixture rows, so row and name
            // share one index.
            for (int row = 0; row < table.rowCount(); ++row)
            {
                const QString name = QString::fromUtf8(VqTest::HostileNames[row]) + ".png";
                table.item(row)->setData(search.isEmpty() ? name : VqToolsFramework::RichTextHighlighter::HighlightText(name, search), Qt::DisplayRole);
            }
            QApplication::processEvents();
            return view.viewport()->grab().toImage();
        };
        const QImage plain = paint("");
        const QImage searched = paint("\u00A7\u00A7");
        for (int row = 0; row < table.rowCount(); ++row)
        {
            SCOPED_TRACE(VqTest::HostileNames[row]);
            const QRect rect = view.visualRect(table.index(row, 0));
            ASSERT_FALSE(rect.isEmpty());
            EXPECT_TRUE(plain.copy(rect) == searched.copy(rect));
        }
    }

    TEST_F(EntryDelegateTest, AnIndexWithoutEntryIsNotPaintedAtAll)
    {
        // An item with a text but no entry, which becomes row 2 after the fixture's two.
        m_model.appendRow(new QStandardItem("plain"));
        QApplication::processEvents();
        const QRect rect = m_view.visualRect(m_model.index(2, 0));
        const QImage image = m_view.viewport()->grab().toImage();
        EXPECT_NE(QColor(image.pixel(rect.right() - 2, rect.center().y())), QColor(51, 51, 51));
    }
} // namespace

#include <VqToolsFramework/AssetBrowser/Views/SearchEntryDelegate.h>

namespace
{
    using VqToolsFramework::AssetBrowser::EntryBranchType;
    using VqToolsFramework::AssetBrowser::SearchEntryDelegate;

    // The flags tell, in this order, whether the row above is a source, whether the row below is
    // one, and whether this is the last row. Being last counts like a source below: { true, false,
    // true } gives OneChild just as { true, true, false } does, and { false, false, true } gives
    // Last. All three can't be true, as nothing follows the last row.
    TEST(SearchEntryDelegate, BranchesTieProductsToTheSourceAbove)
    {
        // Rows: source, product x3 gives First, Middle, Last; source, product gives OneChild; a last row under its source OneChild.
        struct Case { bool previous; bool next; bool last; EntryBranchType branch; };
        for (const Case& c : { Case{ true, false, false, EntryBranchType::First }, Case{ false, false, false, EntryBranchType::Middle },
                               Case{ false, true, false, EntryBranchType::Last }, Case{ true, true, false, EntryBranchType::OneChild },
                               Case{ true, false, true, EntryBranchType::OneChild }, Case{ false, false, true, EntryBranchType::Last } })
        {
            EXPECT_EQ(SearchEntryDelegate::ChooseBranch(c.previous, c.next, c.last), c.branch) << c.previous << c.next << c.last;
        }
    }

    TEST_F(EntryDelegateTest, SearchResultsGetTheStylePanelInsteadOfTheFlatGrey)
    {
        SearchEntryDelegate search;
        m_view.setItemDelegate(&search);
        QApplication::processEvents();
        const QRect rect = m_view.visualRect(m_model.index(0, 0));
        const QImage image = m_view.viewport()->grab().toImage();
        EXPECT_NE(QColor(image.pixel(rect.right() - 2, rect.center().y())), QColor(51, 51, 51));
        // The view doesn't own its delegate, so the fixture's one goes back in before the local
        // one is destroyed. The other tests that swap the delegate end the same way.
        m_view.setItemDelegate(&m_delegate);
    }
} // namespace

#include "EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>


namespace
{
    //! Whether the row's first cell shows the highlight background (#707070). A marked run of even
    //! three letters covers hundreds of pixels; a few anti-aliased glyph pixels may share the colour.
    bool ShowsMark(QTreeView& view, const QModelIndex& index)
    {
        const QRect rect = view.visualRect(index);
        // The grab paints the view anew, so a search text set just before the call already shows,
        // with no event processing in between.
        const QImage image = view.viewport()->grab().toImage();
        int count = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
        {
            for (int y = rect.top(); y <= rect.bottom(); ++y)
            {
                // Only the exact colour counts, so blended pixels at the edges of the mark are
                // left out.
                count += QColor(image.pixel(x, y)) == QColor(0x70, 0x70, 0x70) ? 1 : 0;
            }
        }
        return count > 50;
    }

    TEST_F(EntryDelegateTest, TheSearchTextIsMarkedInTheElidedNameOnly)
    {
        // Far too long for the view, which shrinks to 160 pixels below, so the end of the name is
        // cut off in row 2. "abc" stands at its start and is still found, whereas "tail" is in the
        // full name but not in the text that is painted.
        m_world.File(11, 1, "abcdefghijklmnopqrstuvwxyz_abcdefghijklmnopqrstuvwxyz_tail.png");
        const VQ::Uuid longGuid = VQ::Uuid::CreateRandom();
        m_world.Source(11, 2, longGuid);
        Add(SourceAssetBrowserEntry::GetSourceByUuid(longGuid));
        m_view.resize(160, 100);
        QApplication::processEvents();

        struct Case { const char* search; int row; bool marked; };
        for (const Case& c : { Case{ "png", 0, true }, Case{ "abc", 2, true }, Case{ "tail", 2, false }, Case{ "", 0, false } })
        {
            m_delegate.SetSearchString(c.search);
            EXPECT_EQ(ShowsMark(m_view, m_model.index(c.row, 0)), c.marked) << c.search << " in row " << c.row;
        }
    }

    TEST_F(EntryDelegateTest, SearchResultsMarkTheFilterModelsTextNotTheirOwn)
    {
        SearchEntryDelegate search;
        m_view.setItemDelegate(&search);
        search.SetSearchString("png");
        // The view shows a plain item model and no browser is set up yet, so this Init() finds no
        // filter model and reports it.
        search.Init();
        EXPECT_TRUE(m_trace.Saw("Failed to get filebrowser model"));
        EXPECT_FALSE(ShowsMark(m_view, m_model.index(0, 0))) << "the delegate's own search string is not used";

        AssetBrowserModel model;
        AssetBrowserFilterModel filterModel;
        filterModel.setSourceModel(&model);
        model.SetFilterModel(&filterModel);
        auto text = QSharedPointer<StringFilter>::create();
        text->SetFilterString("png");
        // The text filter sits two levels deep, in an OR group inside the AND root, and the
        // delegate has to find it there.
        auto textGroup = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
        textGroup->AddFilter(text);
        auto root = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        root->AddFilter(textGroup);
        VqTest::ReadyBrowser browser(&model);
        filterModel.SetFilter(root);
        filterModel.FilterUpdatedSlotImmediate();
        search.Init();
        // The rows still come from the fixture's own model; only the text to mark comes from the
        // filter model.
        EXPECT_TRUE(ShowsMark(m_view, m_model.index(0, 0)));

        // The test shares this filter object with the filter model. Neither Init() nor a filter
        // update follows, so the delegate must read the text when it paints instead of keeping a
        // copy from Init().
        text->SetFilterString("");
        EXPECT_FALSE(ShowsMark(m_view, m_model.index(0, 0))) << "an empty filter text marks nothing";
        m_view.setItemDelegate(&m_delegate);
    }

    TEST_F(EntryDelegateTest, SearchResultsDrawTheBranchThatTiesEachProductToItsSource)
    {
        VqTest::SettingsTempFolder engine;
        // One plain colour for each picture, so that a single pixel tells which one was drawn.
        const std::pair<const char*, const char*> branches[] = {
            { "First", "#ff0000" }, { "Middle", "#00ff00" }, { "Last", "#0000ff" }, { "OneChild", "#ffff00" } };
        for (const auto& [name, colour] : branches)
        {
            engine.Write(std::string("Assets/Editor/Icons/AssetBrowser/TreeBranch_") + name + ".svg",
                std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\" fill=\"") +
                    colour + "\"/></svg>");
        }
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Must be set before the delegate is made, as its constructor loads the pictures from
        // below this folder.
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", engine.Path().c_str());
        SearchEntryDelegate search;
        EXPECT_FALSE(m_trace.Saw("Error loading Branch Icons in SearchEntryDelegate"));

        // Rows: source, product, source, product x3, source, product (the last row).
        m_model.clear();
        for (const AssetBrowserEntry* entry : { m_source, m_product, m_source, m_product, m_product, m_product, m_source, m_product })
        {
            Add(entry);
        }
        // Without the root decoration the rows start at column 0 of the viewport, so the column
        // computed below can be used on the picture as it is.
        m_view.setRootIsDecorated(false);
        m_view.setItemDelegate(&search);
        m_view.resize(300, 300);
        QApplication::processEvents();

        const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        // A column inside the branch picture, found from the icon size: for 16 it is 18 / 2 - 2 +
        // 8 = 15.
        const int branchCentre = (icon + 2) / 2 - 2 + icon / 2;
        const QImage image = m_view.viewport()->grab().toImage();
        const QColor none;
        // An invalid colour marks a source row. Row 1 has a source on both sides and row 7 is last
        // below a source, so both are OneChild; rows 3 to 5 are the First, Middle and Last of one
        // source.
        const QColor expected[] = { none, QColor("#ffff00"), none, QColor("#ff0000"), QColor("#00ff00"), QColor("#0000ff"), none,
                                    QColor("#ffff00") };
        for (int row = 0; row < m_model.rowCount(); ++row)
        {
            const QColor shown(image.pixel(branchCentre, m_view.visualRect(m_model.index(row, 0)).center().y()));
            if (expected[row].isValid())
            {
                EXPECT_EQ(shown, expected[row]) << "row " << row;
            }
            else
            {
                // What a source row shows at this place is left open; it just must not be one of
                // the four branch colours.
                for (const auto& [name, colour] : branches)
                {
                    EXPECT_NE(shown, QColor(colour)) << "a source row has no branch, row " << row;
                }
            }
        }
        m_view.setItemDelegate(&m_delegate);
    }

    TEST(SearchEntryDelegate, MissingBranchPicturesAreReportedAndLeaveNullPictures)
    {
        // This test has no fixture, and QPixmap needs the application object to exist before the
        // first picture is made.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder emptyEngine;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", emptyEngine.Path().c_str());
        SearchEntryDelegate search;
        // One report for each of the four branch pictures, all made by the constructor.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Error loading Branch Icons in SearchEntryDelegate"));
        QPixmap canvas(16, 16);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        search.DrawBranchPixMap(EntryBranchType::First, &painter, QPoint(0, 0), QSize(16, 16));
        painter.end();
        // Drawing a null picture changes nothing, so the canvas keeps its black.
        EXPECT_EQ(QColor(canvas.toImage().pixel(8, 8)), QColor(Qt::black));
    }

    TEST(SearchEntryDelegate, TheEnginesOwnPicturesAreShippedAndLoad)
    {
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        // This file lies five folders below the engine root.
        QDir engine = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
        // From AssetBrowser up through Tests, VqToolsFramework, Framework and Code to the root; a
        // move of this file to another depth changes the count. The check for engine.json below
        // catches a wrong one.
        for (int up = 0; up < 5; ++up)
        {
            ASSERT_TRUE(engine.cdUp());
        }
        ASSERT_TRUE(engine.exists("engine.json")) << engine.absolutePath().toStdString();
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", engine.absolutePath().toUtf8().constData());
        SearchEntryDelegate search;
        EXPECT_FALSE(trace.Saw("Error loading Branch Icons in SearchEntryDelegate"));
        for (EntryBranchType branch : { EntryBranchType::First, EntryBranchType::Middle, EntryBranchType::Last, EntryBranchType::OneChild })
        {
            QPixmap canvas(16, 16);
            canvas.fill(Qt::black);
            QPainter painter(&canvas);
            search.DrawBranchPixMap(branch, &painter, QPoint(0, 0), QSize(16, 16));
            painter.end();
            // The canvas starts black, so another colour in the middle column, a quarter of the
            // way down, proves that the picture was loaded and drawn.
            EXPECT_NE(QColor(canvas.toImage().pixel(8, 4)), QColor(Qt::black)) << "branch " << int(branch);
        }
        // The pictures the thumbnails and presentation helpers name under the engine root.
        for (const char* picture : { "Default_16.svg", "Folder_80.svg", "GemFolder_80.svg" })
        {
            // A QPixmap is null both when the file is missing and when it can't be decoded, so
            // this covers the two cases at once.
            EXPECT_FALSE(QPixmap(engine.absoluteFilePath(QString("Assets/Editor/Icons/AssetBrowser/") + picture)).isNull()) << picture;
        }
    }
} // namespace
