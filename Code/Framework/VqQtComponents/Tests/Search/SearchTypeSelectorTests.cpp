/*
 * Drives a type selector popup the way its owner and a user do, and checks the rows it shows, the
 * toggles it reports and the place where it opens. The tests fill a selector through Setup, run
 * the event loop so that waiting work gets done, and then compare the tree's rows as a flat list
 * of strings. The toggle tests call back into the selector from its own TypeToggled signal, where
 * a rebuild has to wait until the toggle has ended. The last tests compare painted pixels and
 * screen geometry, so they need widgets that are really laid out.
 */
#include "SearchFilterFixtures.h"

#include <VqQtComponents/Components/Search/FilteredSearchItemDelegate.h>
#include <VqQtComponents/Components/Search/SearchTypeSelector.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>
#include <Tests/Support/CallbackMatrix.h>

#include <QApplication>
#include <QTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    using namespace VqQtComponents;

    using SearchTest::filter;

    // Two rows that every search keeps, as the entity outliner's selector has.
    class FixedRowsSelector : public SearchTypeSelector
    {
    public:
        using SearchTypeSelector::SearchTypeSelector;
        // Overrules the base class for rows whose text starts with "Fixed", in that exact case,
        // and passes its verdict through for other rows.
        bool filterItemOut(const QModelIndex& sourceIndex, bool filteredByBase) override
        {
            return sourceIndex.data().toString().startsWith("Fixed") ? false : filteredByBase;
        }
        // Has to agree with the number of "Fixed" rows the test sets up: these rows stay visible,
        // and this count is what tells the selector that they are not search results.
        int GetNumFixedItems() override { return 2; }
    };

    class SearchTypeSelectorTest : public VqTest::EditorTest
    {
    protected:
        // Walks the model the tree displays, not selector.model(), so rows removed by the search
        // are absent from the result. Each level of recursion puts two more spaces before a child,
        // which lets one flat list show both order and nesting: Mesh under B comes out as "B", "
        // Mesh".
        static QStringList visibleRows(const SearchTypeSelector& selector, const QModelIndex& parent = QModelIndex())
        {
            QStringList rows;
            const QAbstractItemModel* model = selector.GetTree()->model();
            for (int row = 0; row < model->rowCount(parent); ++row)
            {
                const QModelIndex index = model->index(row, 0, parent);
                rows << index.data().toString();
                for (const QString& child : visibleRows(selector, index))
                {
                    rows << "  " + child;
                }
            }
            return rows;
        }
        //! Ticks the "Light" row with the space key, as a person does in the open popup.
        static void TickLight(SearchTypeSelector& selector)
        {
            // Expects the rows made from the unfiltered fixture list, where A is the second
            // top-level row and Light its first child. The assertion below leaves only this helper
            // when it fails; the calling test carries on.
            QTreeView* tree = selector.GetTree();
            tree->setFocus();
            const QModelIndex light = tree->model()->index(0, 0, tree->model()->index(1, 0));
            ASSERT_EQ(light.data().toString(), "Light");
            // The space key acts on the current index, so Light has to be made current before the
            // key is sent.
            tree->setCurrentIndex(light);
            QTest::keyClick(tree, Qt::Key_Space);
        }
        static void type(SearchTypeSelector& selector, const QString& text)
        {
            // Setting the text emits the field's change signal; the events are then run so that
            // filtering which waits for the event loop is done before the caller reads the rows.
            selector.searchField()->setText(text);
            QCoreApplication::processEvents();
        }
        // The order matters: Mesh is 0, Light is 1, Material is 2. B comes before A, and its two
        // entries are not adjacent, so sorting the categories or grouping only neighbours would
        // show up in the expected rows. Tests also use 1 as Light's id and "Material" as the
        // widest name.
        const SearchTypeFilterList filters{ filter("B", "Mesh", true), filter("A", "Light"), filter("B", "Material") };
    };

    TEST_F(SearchTypeSelectorTest, RowsGroupUnderCategoriesInOrderOfFirstAppearance)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Mesh", "  Material", "A", "  Light" }));
        EXPECT_EQ(selector.model()->item(0)->child(0)->checkState(), Qt::Checked);
        // The stored index is the position in the list given to Setup, not the row: Material is
        // child 1 of B but entry 2 of the list. A category row stands for no filter and yields -1.
        EXPECT_EQ(SearchTypeSelector::getUnfilteredDataIndex(selector.model()->item(0)->child(1)), 2);
        EXPECT_EQ(SearchTypeSelector::getUnfilteredDataIndex(selector.model()->item(0)), -1);

        // A second Setup replaces the earlier rows instead of adding to them.
        selector.Setup({ filter("", "Mesh"), filter("", "Light") });
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleRows(selector), QStringList({ "Mesh", "Light" }));
    }

    TEST_F(SearchTypeSelectorTest, SearchingNarrowsRowsAndShowsNoResult)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        type(selector, "lig");
        EXPECT_EQ(visibleRows(selector), QStringList({ "A", "  Light" })) << "a category stays for its matching row";
        // The star is a wildcard: "M*l" covers "Material" and not "Mesh", which has no l. Read as
        // a regular expression it would also match the l in "Light", which is expected to be gone.
        type(selector, "M*l");
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Material" }));
        type(selector, "zzz");
        EXPECT_EQ(visibleRows(selector), QStringList({ "<i>No result found.</i>" }));
        // Searching again after a miss has to remove the placeholder row as well as bring back the
        // match, which is found although the case differs.
        type(selector, "mesh");
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Mesh" }));
        EXPECT_EQ(selector.filterString(), "mesh");
    }

    TEST_F(SearchTypeSelectorTest, AnEmptyListOfFiltersSaysThereIsNoResult)
    {
        SearchTypeSelector selector;
        selector.Setup({});
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleRows(selector), QStringList({ "<i>No result found.</i>" })) << "a popup with nothing in it";
        // Real filters after an empty list must leave no placeholder behind.
        selector.Setup(filters);
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Mesh", "  Material", "A", "  Light" }));
    }

    TEST_F(SearchTypeSelectorTest, FixedRowsAreNoSearchResults)
    {
        FixedRowsSelector selector;
        selector.Setup({ filter("", "Fixed one"), filter("", "Fixed two"), filter("", "Mesh") });
        // The text matches none of the three names. The two fixed rows remain, yet the placeholder
        // still appears after them, because they don't count as hits.
        type(selector, "nothing");
        EXPECT_EQ(visibleRows(selector), QStringList({ "Fixed one", "Fixed two", "<i>No result found.</i>" }));
    }

    TEST_F(SearchTypeSelectorTest, TogglesAreReportedButSetupIsNot)
    {
        SearchTypeSelector selector;
        // Connected before Setup, so a signal sent while the rows are being built, for instance
        // for Mesh, which starts out checked, would be counted.
        QSignalSpy toggled(&selector, &SearchTypeSelector::TypeToggled);
        selector.Setup(filters);
        EXPECT_EQ(toggled.count(), 0);
        // The width follows the widest filter name, measured in the selector's own font, plus a
        // constant 100.
        EXPECT_EQ(selector.fixedWidth(), selector.fontMetrics().horizontalAdvance("Material") + 100);

        selector.model()->item(1)->child(0)->setCheckState(Qt::Checked);
        ASSERT_EQ(toggled.count(), 1);
        // The id is the position in the filter list: Light is row 0 under A but entry 1 of the
        // list.
        EXPECT_EQ(toggled.at(0).at(0).toInt(), 1);
        EXPECT_TRUE(toggled.at(0).at(1).toBool());
    }

    TEST_F(SearchTypeSelectorTest, ATogglesListenerMayRebuildTheRows)
    {
        // The owner answers a tick by rebuilding the rows from its updated filters, from inside the toggle.
        SearchTypeSelector selector;
        selector.Setup(filters);
        SearchTypeFilterList updated = filters;
        int toggles = 0;
        QObject::connect(&selector, &SearchTypeSelector::TypeToggled, &selector,
            [&](int id, bool enabled)
            {
                ++toggles;
                updated[id].enabled = enabled;
                // Runs while the toggle is still being reported, so the item whose change led here
                // must survive this call.
                selector.Setup(updated);
            });
        selector.show();
        QApplication::setActiveWindow(&selector);
        TickLight(selector);
        QCoreApplication::processEvents();
        // Exactly one: rebuilding with Light already checked must not report a toggle, or the
        // listener would call Setup again in answer to its own rebuild.
        EXPECT_EQ(toggles, 1);
        EXPECT_TRUE(updated[1].enabled);
        EXPECT_EQ(selector.model()->item(1)->child(0)->checkState(), Qt::Checked);
        selector.hide();
    }

    TEST_F(SearchTypeSelectorTest, ARebuildPutOffByAToggleYieldsToALaterOne)
    {
        // The listener's rebuild waits for the toggle to end; the owner's own rebuild right after is newer.
        SearchTypeSelector selector;
        selector.Setup(filters);
        SearchTypeFilterList updated = filters;
        QObject::connect(&selector, &SearchTypeSelector::TypeToggled, &selector,
            [&](int id, bool enabled)
            {
                updated[id].enabled = enabled;
                selector.Setup(updated);
            });
        // Has no categories, so the final rows show which rebuild came last. Had the listener's
        // won, B and A would be back.
        const SearchTypeFilterList later{ filter("", "Mesh"), filter("", "Light") };
        const std::vector<std::pair<const char*, std::function<void()>>> laterRebuilds{
            { "Setup", [&] { selector.Setup(later); } },
            { "RepopulateDataModel", [&] { selector.RepopulateDataModel(later); } },
        };
        for (const auto& [name, rebuild] : laterRebuilds)
        {
            SCOPED_TRACE(name);
            // Each round needs the grouped rows again. The previous round leaves two rows without
            // children, where item(1)->child(0) would be null.
            selector.Setup(filters);
            QCoreApplication::processEvents();
            selector.model()->item(1)->child(0)->setCheckState(Qt::Checked);
            // Called after the toggle has ended but before the event loop has run, so the
            // listener's rebuild is still waiting and has to be dropped.
            rebuild();
            QCoreApplication::processEvents();
            EXPECT_EQ(visibleRows(selector), QStringList({ "Mesh", "Light" }));
        }
    }

    //! Counts the timer events and queued calls (a zero-delay timer is one) that reach one object meanwhile.
    class DeferredCallCounter : public QObject
    {
    public:
        explicit DeferredCallCounter(QObject* receiver)
            : m_receiver(receiver)
        {
            // A filter on the application object sees events on their way to other objects too,
            // which is why eventFilter compares the receiver.
            QCoreApplication::instance()->installEventFilter(this);
        }
        ~DeferredCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
        int m_count = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const bool deferred = event->type() == QEvent::Timer || event->type() == QEvent::MetaCall;
            // Only counts: the base class returns false, so the event still reaches its receiver.
            m_count += watched == m_receiver && deferred ? 1 : 0;
            return QObject::eventFilter(watched, event);
        }

    private:
        // Compared by address only and never dereferenced.
        QObject* m_receiver;
    };

    TEST_F(SearchTypeSelectorTest, ARebuildPutOffByAToggleWaitsQuietlyThroughTheOwnersQuestion)
    {
        // The owner answers a tick by rebuilding the rows and then asks the user something: the rebuild waits for
        // the tick to end, through the question's event loop, without spinning in it, and happens once it is over;
        // a selector deleted before then is not rebuilt.
        VqTest::ScopedFreedMemoryPoison poison;
        enum class Rebuild { BySetup, ByRepopulating, BySetupThenTheSelectorGoes };
        for (const Rebuild rebuild : { Rebuild::BySetup, Rebuild::ByRepopulating, Rebuild::BySetupThenTheSelectorGoes })
        {
            SCOPED_TRACE(static_cast<int>(rebuild));
            // Held by pointer because the last case destroys the selector while its rebuild is
            // still waiting.
            auto selector = std::make_unique<SearchTypeSelector>();
            selector->Setup(filters);
            const QStringList before = visibleRows(*selector);
            const SearchTypeFilterList updated{ filter("", "Mesh"), filter("", "Light") };
            // Starts at -1, so a listener that never ran fails the check for 0 below instead of
            // passing unnoticed.
            int callsDuringQuestion = -1;
            QStringList rowsDuringQuestion;
            QObject::connect(selector.get(), &SearchTypeSelector::TypeToggled, selector.get(),
                [&]
                {
                    rebuild == Rebuild::ByRepopulating ? selector->RepopulateDataModel(updated) : selector->Setup(updated);
                    // Created after the rebuild was requested and read when the question closes,
                    // so it covers the nested loop alone. The timer that ends the question is
                    // aimed at another object and isn't counted.
                    DeferredCallCounter counter(selector.get());
                    QEventLoop question;
                    QTimer::singleShot(20, &question, &QEventLoop::quit);
                    question.exec();
                    callsDuringQuestion = counter.m_count;
                    rowsDuringQuestion = visibleRows(*selector);
                });
            selector->show();
            QApplication::setActiveWindow(selector.get());
            // The tick arrives from the editor's event loop, as a user's does.
            QEventLoop editor;
            QTimer::singleShot(0, &editor,
                [&]
                {
                    TickLight(*selector);
                    if (rebuild == Rebuild::BySetupThenTheSelectorGoes)
                    {
                        // The tick has returned, but control hasn't yet gone back to the editor's
                        // loop, so the put-off rebuild is still due when its selector goes.
                        selector.reset();
                    }
                    editor.quit();
                });
            editor.exec();
            EXPECT_EQ(callsDuringQuestion, 0) << "the put-off rebuild spun in the question's event loop";
            EXPECT_EQ(rowsDuringQuestion, before) << "the rows were rebuilt under the tick";
            // Sent by type because plain event processing outside exec() can leave deferred
            // deletions waiting. The processEvents call after it gives a put-off rebuild its
            // chance to run, or, in the last case, to show that it was dropped.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (selector)
            {
                EXPECT_EQ(visibleRows(*selector), QStringList({ "Mesh", "Light" })) << "the put-off rebuild never came";
                selector->hide();
            }
        }
    }

    TEST_F(SearchTypeSelectorTest, WhoeverHearsATickMayTickAgainAskRebuildOrCloseTheSelector)
    {
        // The owner may answer a tick with a question, and its window may close the selector in that
        // question's loop, under the tree's own key press and the model's change.
        using HostedSelector = VqTest::HostedWidget<SearchTypeSelector>;
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            VqTest::CallbackCalls<HostedSelector> calls;
            // The matrix gets its steps as functions: make builds a fresh selector in its host,
            // subscribe attaches a listener, trigger ticks a row, and ask and clear are things
            // done to the selector by a listener. The closing mode is captured by value, the
            // fixture by pointer for its filters.
            calls.make = [this, closing]
            {
                return std::make_unique<HostedSelector>(closing,
                    [this](QWidget* window)
                    {
                        // Parented to the host's window, so closing that window can take the
                        // selector with it.
                        auto* selector = new SearchTypeSelector(window);
                        selector->Setup(filters);
                        return selector;
                    });
            };
            calls.subscribe = [](HostedSelector& hosted, std::function<void()> callback) -> VqTest::CallbackCalls<HostedSelector>::Token
            {
                // Stands for the subscription: the connection lasts as long as this object, so
                // dropping the last copy of the returned token disconnects the callback without
                // touching the selector, which may already be gone.
                auto* context = new QObject;
                QObject::connect(&hosted.Widget(), &SearchTypeSelector::TypeToggled, context, [callback] { callback(); });
                return std::shared_ptr<QObject>(context);
            };
            calls.trigger = [](HostedSelector& hosted)
            {
                hosted.Widget().show();
                TickLight(hosted.Widget());
            };
            // The selector has to say that it is still inside the toggle for as long as listeners
            // run.
            calls.ask = [](HostedSelector& hosted) { EXPECT_TRUE(hosted.Widget().isReportingToggle()); };
            // An empty rebuild from inside the toggle, which would take away the very row being
            // ticked if it weren't put off.
            calls.clear = [](HostedSelector& hosted) { hosted.Widget().Setup({}); };
            VqTest::RunCallbackMatrix(calls);
            // Queued work first, since it may itself request deletions; those are then carried out
            // before the surviving widgets are counted.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(VqTest::OpenWindowsOf<SearchTypeSelector>(), 0) << "a selector closed during a tick outlived its window";
            EXPECT_EQ(VqTest::OpenWindowsOf<QTreeView>(), 0) << "the tree of a selector closed during a tick outlived it";
        }
    }

    TEST_F(SearchTypeSelectorTest, ArrowKeysMoveBetweenFieldAndRows)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        selector.show();
        // hasFocus() is true only in the active window, so the focus checks below depend on this.
        QApplication::setActiveWindow(&selector);
        selector.searchField()->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(selector.searchField(), Qt::Key_Down);
        EXPECT_TRUE(selector.GetTree()->hasFocus());
        // Down from the field lands on the first row, even though that is a category and not a
        // filter.
        EXPECT_EQ(selector.GetTree()->currentIndex().data().toString(), "B");
        QTest::keyClick(selector.GetTree(), Qt::Key_Up);
        EXPECT_TRUE(selector.searchField()->hasFocus());
        // Going back up must also drop the selection, so no row looks chosen while the user is
        // typing.
        EXPECT_TRUE(selector.GetTree()->selectionModel()->selectedIndexes().isEmpty());
        selector.hide();
    }

    TEST_F(SearchTypeSelectorTest, TheSearchFieldCanBeHidden)
    {
        SearchTypeSelector selector;
        selector.setSearchLayoutMargin(6);
        // Found by its object name, so renaming the layout in the selector breaks this test.
        auto* searchLayout = selector.findChild<QVBoxLayout*>("searchLayout");
        ASSERT_NE(searchLayout, nullptr);
        EXPECT_EQ(searchLayout->contentsMargins(), QMargins(6, 6, 6, 6));
        selector.setLineEditSearchVisible(false);
        // Hiding the field also takes back the 6 pixel margins, which would otherwise leave an
        // empty band above the rows.
        EXPECT_EQ(searchLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        // isHidden() reports an explicit hide. The selector was never shown, so isVisible() would
        // be false in either case and prove nothing.
        EXPECT_TRUE(selector.searchField()->isHidden());
        selector.setHeightEstimatePadding(0);
        selector.Setup({});
        selector.maximizeGeometryToFitScreen();
        EXPECT_EQ(selector.minimumHeight(), 0) << "no field, no rows, no padding";
    }

    TEST_F(SearchTypeSelectorTest, EachCheckBoxStandsLevelWithItsLabel)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        selector.resize(selector.fixedWidth(), 200);
        ASSERT_TRUE(VqTest::ShowExposed(selector));
        QTreeView* tree = selector.GetTree();
        // The search widget's painter of these rows.
        tree->setItemDelegate(new FilteredSearchItemDelegate(tree));
        // A row under a collapsed category has no visual rectangle, and the pixels below are read
        // from Mesh's rectangle.
        tree->expandAll();
        QCoreApplication::processEvents();
        const QModelIndex mesh = tree->model()->index(0, 0, tree->model()->index(0, 0));
        ASSERT_EQ(mesh.data().toString(), QStringLiteral("Mesh"));
        const QRect row = tree->visualRect(mesh);
        const QImage image = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Columns with ink, left to right, split where at least three columns stay blank: the first
        // run is the check box, the rest the label. Each run's ink spans some rows; their middles must meet.
        const QRgb background = image.pixel(row.right() - 1, row.center().y());
        struct Run
        {
            // Inverted limits mean "no ink yet": the first inked pixel replaces both, and a column
            // whose top is still INT_MAX is blank.
            int top = INT_MAX;
            int bottom = INT_MIN;
        };
        std::vector<Run> runs;
        // Starts at the splitting width so that the first inked column opens a run; runs.back()
        // would otherwise be called on an empty vector.
        int blank = 3;
        for (int x = row.left(); x <= row.right(); ++x)
        {
            Run column;
            for (int y = row.top(); y <= row.bottom(); ++y)
            {
                // Ink is a grey level more than 40 away from the background, lighter or darker, so
                // faint antialiased edges don't stretch a run. On a background of 50, levels from
                // 10 to 90 count as blank.
                if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40)
                {
                    column.top = std::min(column.top, y);
                    column.bottom = std::max(column.bottom, y);
                }
            }
            if (column.top == INT_MAX)
            {
                ++blank;
                continue;
            }
            // With ink in columns 4 to 16 and again from 21, four blank columns lie between and a
            // second run begins. A gap of one or two columns, as between letters, stays inside its
            // run.
            if (blank >= 3)
            {
                runs.emplace_back();
            }
            blank = 0;
            runs.back().top = std::min(runs.back().top, column.top);
            runs.back().bottom = std::max(runs.back().bottom, column.bottom);
        }
        ASSERT_GE(runs.size(), 2u) << "a check box and a label";
        // Dividing by 2.0 keeps half rows: ink from row 4 to 17 has its middle at 10.5.
        const double box = (runs[0].top + runs[0].bottom) / 2.0;
        Run label;
        // Wide gaps between letters can split the label into several runs, so all runs after the
        // first are merged into one span.
        for (std::size_t i = 1; i < runs.size(); ++i)
        {
            label.top = std::min(label.top, runs[i].top);
            label.bottom = std::max(label.bottom, runs[i].bottom);
        }
        // Up to two rows of difference are allowed: middles of 10.5 and 12.5 still pass.
        EXPECT_LE(std::abs(box - (label.top + label.bottom) / 2.0), 2.0) << "box rows " << runs[0].top << "-" << runs[0].bottom
                                                                         << ", label rows " << label.top << "-" << label.bottom;
    }

    TEST_F(SearchTypeSelectorTest, OpensInsideTheWindowOfAButtonAtItsRightEdge)
    {
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 500, 300);
        auto* button = new QPushButton("Types", &window);
        // The right end is flush with the window's: 440 + 60 = 500. A list wider than the button
        // has to shift left to stay inside.
        button->setGeometry(440, 10, 60, 24);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        SearchTypeSelector selector(button);
        selector.Setup(filters);
        selector.maximizeGeometryToFitScreen();
        // QRect::right() is the last column inside, 599 for a window at 100 that is 500 wide, so
        // the end of the list may be at most 600.
        EXPECT_LE(selector.x() + selector.fixedWidth(), window.frameGeometry().right() + 1);
        EXPECT_GE(selector.x(), window.frameGeometry().left());
        // The list starts on the button's last pixel row, so the two overlap by one row.
        EXPECT_EQ(selector.y(), button->mapToGlobal(QPoint(0, button->height() - 1)).y());
    }

    TEST_F(SearchTypeSelectorTest, OpensAboveAButtonNearTheScreenBottom)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        struct Case
        {
            int buttonTop;
            bool above;
        };
        // The first button has free space below it. The second, 30 high and starting 40 above the
        // last row, leaves about ten rows, too few for the list.
        const Case cases[] = { { area.top() + 50, false }, { area.bottom() - 40, true } };
        for (const Case& c : cases)
        {
            QPushButton button("Types");
            button.setWindowFlags(Qt::FramelessWindowHint);
            button.setGeometry(100, c.buttonTop, 80, 30);
            button.show();
            QCoreApplication::processEvents();
            SearchTypeSelector selector(&button);
            selector.Setup(filters);
            selector.maximizeGeometryToFitScreen();
            const int buttonBottom = button.mapToGlobal(QPoint(0, button.height() - 1)).y();
            if (c.above)
            {
                // Opened upwards, the list ends just above the button. With the button's top at
                // 1000, buttonBottom is 1029 and the list's y plus height is 999. The minimum
                // height is used because the selector is sized but never shown.
                EXPECT_EQ(selector.y() + selector.minimumHeight(), buttonBottom - button.height());
            }
            else
            {
                EXPECT_EQ(selector.y(), buttonBottom);
            }
            EXPECT_EQ(selector.minimumWidth(), selector.fixedWidth());
        }
    }

    TEST_F(SearchTypeSelectorTest, OpensWithinTheScreensFreeAreaNarrowedWhenWiderThanIt)
    {
        // One button and one list for every case, in this order: a list narrowed once opens at its full
        // width again the next time.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // One past the last column, because QRect::right() is left + width - 1.
        const int end = area.right() + 1;
        QToolButton button;
        button.setWindowFlags(Qt::FramelessWindowHint);
        button.setPopupMode(QToolButton::InstantPopup);
        button.resize(80, 30);
        // Declared after the button so that it is destroyed first, as a stack object with a Qt
        // parent must be. setMenu below doesn't take ownership either.
        SearchTypeSelector selector(&button);
        selector.Setup(filters);
        button.setMenu(&selector);
        struct Case
        {
            const char* what;
            int buttonLeft;
            int width;
            int left;
            int shownWidth;
        };
        // For an area covering columns 0 to 1919, a 300 wide list under a button at 1820 would end
        // at 2120, so it is moved to 1620. A 2220 wide list can't fit wherever it is put, so it
        // opens at 0 with a width of 1920. The cases of exactly the area's width and of ending on
        // the last column guard against being one pixel off.
        const Case cases[] = {
            { "wider than the area", area.left() + 100, area.width() + 300, area.left(), area.width() },
            { "as wide as the area, at its left edge", area.left(), area.width(), area.left(), area.width() },
            { "as wide as the area, right of its left edge", area.left() + 100, area.width(), area.left(), area.width() },
            { "ending on the area's last column", end - 300, 300, end - 300, 300 },
            { "past the right edge", end - 100, 300, end - 300, 300 },
            { "past the left edge", area.left() - 40, 300, area.left(), 300 },
            { "well inside", area.left() + 100, 300, area.left() + 100, 300 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            button.move(c.buttonLeft, area.top() + 50);
            button.show();
            QCoreApplication::processEvents();
            // Sets the stored width anew for each case; the check at the end of the loop makes
            // sure that opening the list left it alone.
            selector.setFixedWidth(c.width);
            QRect shown;
            // Arranged before the click, because an instant popup menu runs its own event loop and
            // the click returns only once the menu has closed. The geometry has to be read while
            // the list is still open.
            const VqTest::AnswerCount opened = VqTest::AnswerNextPopup(
                [&](QWidget* popup)
                {
                    shown = popup->geometry();
                    popup->close();
                });
            QTest::mouseClick(&button, Qt::LeftButton);
            ASSERT_EQ(*opened, 1) << "the list never opened";
            EXPECT_EQ(shown.left(), c.left);
            EXPECT_EQ(shown.width(), c.shownWidth);
            // Covers top and bottom as well, which the table doesn't list.
            EXPECT_TRUE(area.contains(shown)) << shown.left() << "," << shown.top() << " " << shown.width() << "x" << shown.height();
            EXPECT_EQ(selector.fixedWidth(), c.width) << "narrowing is for one opening, not the stored width";
        }
    }
} // namespace
