/*
 * Checks the filtered search widget, its type selector, its item delegate and the global wheel
 * filter through the signals they emit and the child widgets they show. The widget keeps a list of
 * type filters, shows a tag for each ticked one and reports the ticked ones in TypeFilterChanged,
 * while text goes out through TextFilterChanged. Several tests let a listener delete the widget,
 * or the panel around it, from inside one of these signals and follow the deletion with a
 * QPointer. The last ones check who owns the tags and favourite buttons once they have moved into
 * a host's frame.
 */
#include "SearchFilterFixtures.h"

#include <VqQtComponents/Components/Search/FilterTags.h>
#include <VqQtComponents/Components/Search/FilteredSearchItemDelegate.h>
#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>
#include <VqQtComponents/Components/Search/GlobalEventFilter.h>
#include <VqQtComponents/Components/Search/SearchTypeSelector.h>
#include <VqQtComponents/Components/Style.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Editor/ShowWidget.h>
#include <Support/ReadBesideFifo.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace
{
    using namespace VqQtComponents;

    using SearchTest::filter;

    // Keeps the order of the list, so comparing the result checks the order as well as the
    // contents.
    QStringList names(const SearchTypeFilterList& filters)
    {
        QStringList result;
        for (const SearchTypeFilter& f : filters)
        {
            result << f.displayName;
        }
        return result;
    }

    // Each test gets a new widget without type filters; a test that needs the three sample filters
    // hands them over itself.
    class FilteredSearchWidgetTest : public VqTest::EditorTest
    {
    protected:
        // Searches the widget's own children, so tags moved into a host's frame are not counted
        // here.
        QList<FilterCriteriaButton*> tags() const { return widget.findChildren<FilterCriteriaButton*>(); }
        FilteredSearchWidget widget;
        // By index: 0 is Mesh, 1 is Light and 2 is Script. Only Light starts ticked, so setting
        // this list yields one tag and a report of Light alone.
        const SearchTypeFilterList filters{ filter("Shapes", "Mesh"), filter("Shapes", "Light", true), filter("Other", "Script") };
    };

    TEST_F(FilteredSearchWidgetTest, SetTextFilterEmitsOnceAndAtOnce)
    {
        // The long pause makes the point: a text set by code has to be reported before the call
        // returns, without waiting for it.
        widget.SetFilterInputInterval(std::chrono::milliseconds(300));
        QSignalSpy text(&widget, &FilteredSearchWidget::TextFilterChanged);
        // The text is empty already, so nothing changes and nothing is reported.
        widget.SetTextFilter("");
        EXPECT_EQ(text.count(), 0);
        widget.SetTextFilter("mesh");
        ASSERT_EQ(text.count(), 1);
        EXPECT_EQ(text.at(0).at(0).toString(), "mesh");
        EXPECT_EQ(widget.textFilter(), "mesh");
        EXPECT_TRUE(widget.hasStringFilter());
    }

    TEST_F(FilteredSearchWidgetTest, TypingWaitsForThePauseButClearingDoesNot)
    {
        widget.SetFilterInputInterval(std::chrono::milliseconds(300));
        widget.show();
        QSignalSpy text(&widget, &FilteredSearchWidget::TextFilterChanged);
        QTest::keyClicks(widget.filterLineEdit(), "abc");
        EXPECT_EQ(text.count(), 0);
        // Half of the 300 ms pause: the typed text must still be held back.
        QTest::qWait(150);
        EXPECT_EQ(text.count(), 0);
        // Waits up to 600 ms, well past the pause. The three key presses then arrive as one report
        // holding the whole text.
        EXPECT_TRUE(text.wait(600));
        ASSERT_EQ(text.count(), 1);
        EXPECT_EQ(text.at(0).at(0).toString(), "abc");

        widget.filterLineEdit()->selectAll();
        // With everything selected, one Backspace empties the field. The check follows with no
        // wait, so the report must come from within the key press.
        QTest::keyClick(widget.filterLineEdit(), Qt::Key_Backspace);
        ASSERT_GE(text.count(), 2);
        EXPECT_EQ(text.last().at(0).toString(), "");
    }

    TEST_F(FilteredSearchWidgetTest, TypeFiltersAddEnableAndClear)
    {
        EXPECT_TRUE(widget.assetTypeSelectorButton()->isHidden());
        // A filter with an empty name adds no entry to the list, but it does bring up the selector
        // button.
        widget.AddTypeFilter(filter("Shapes", ""));
        EXPECT_EQ(widget.GetTypeFilterCount(), 0);
        // The widget is not shown in this test, so isVisible would be false either way; isHidden
        // tells what was asked of the button itself.
        EXPECT_FALSE(widget.assetTypeSelectorButton()->isHidden());

        QSignalSpy types(&widget, &FilteredSearchWidget::TypeFilterChanged);
        widget.SetTypeFilters(filters);
        EXPECT_EQ(widget.GetTypeFilterCount(), 3);
        EXPECT_EQ(tags().size(), 1);
        EXPECT_EQ(names(types.last().at(0).value<SearchTypeFilterList>()), QStringList({ "Light" }));

        // Ticks Script, then sets the same list again. Only the ticks in the new list count, so
        // Script is off and Light is on.
        widget.SetFilterStateByIndex(2, true);
        widget.SetTypeFilters(filters);
        EXPECT_EQ(names(widget.typeFilters()), QStringList({ "Mesh", "Light", "Script" })) << "the list is replaced";
        EXPECT_FALSE(widget.typeFilters()[2].enabled) << "a tick of the replaced list does not carry over";
        EXPECT_TRUE(widget.typeFilters()[1].enabled);
        EXPECT_EQ(tags().size(), 1);

        types.clear();
        widget.SetFilterStateByIndex(0, true);
        // Ticking a filter that is on already still reports, with the same list as before, but
        // adds no second tag: the two tags are Mesh and Light.
        widget.SetFilterStateByIndex(0, true);
        ASSERT_EQ(types.count(), 2);
        EXPECT_EQ(names(types.at(0).at(0).value<SearchTypeFilterList>()), names(types.at(1).at(0).value<SearchTypeFilterList>()));
        EXPECT_EQ(tags().size(), 2);
        // An index past the end is ignored without a report.
        widget.SetFilterStateByIndex(17, true);
        EXPECT_EQ(types.count(), 2);

        widget.ClearTypeFilter();
        // Clearing reports even when nothing is ticked any more, so two clears bring the count
        // from 2 to 4.
        widget.ClearTypeFilter();
        EXPECT_EQ(types.count(), 4);
        EXPECT_TRUE(types.last().at(0).value<SearchTypeFilterList>().isEmpty());
        EXPECT_EQ(widget.GetTypeFilterCount(), 3) << "clearing only unticks";
        EXPECT_TRUE(tags().isEmpty());
        EXPECT_FALSE(widget.IsAnyFilterActive());
    }

    // A host that hands the widget its own list back (to re-apply it) gets the list as it was when handed over.
    TEST_F(FilteredSearchWidgetTest, TheFiltersSetFromItsOwnListKeepTheirTicks)
    {
        widget.SetTypeFilters(filters);
        // The argument comes from the list the call is about to replace. A setter that emptied its
        // list before reading such an argument would end with no filters instead of three.
        widget.SetTypeFilters(widget.typeFilters());
        ASSERT_EQ(widget.GetTypeFilterCount(), 3);
        EXPECT_EQ(names(widget.typeFilters()), QStringList({ "Mesh", "Light", "Script" }));
        EXPECT_FALSE(widget.typeFilters()[0].enabled);
        EXPECT_TRUE(widget.typeFilters()[1].enabled) << "the copy keeps the tick it was handed over with";
        EXPECT_EQ(tags().size(), 1);
        EXPECT_TRUE(widget.IsAnyFilterActive());
    }

    TEST_F(FilteredSearchWidgetTest, TagsThatDoNotFitStartANewRow)
    {
        SearchTypeFilterList many;
        for (const char* name : { "Meshes", "Lights", "Materials", "Textures", "Scripts", "Sounds", "Prefabs", "Levels" })
        {
            many.append(filter("Kinds", name, true));
        }
        widget.SetTypeFilters(many);
        // Narrow on purpose, so that eight tags have to wrap.
        widget.resize(260, 200);
        ASSERT_TRUE(VqTest::ShowExposed(widget));
        // Lets pending layout requests run, so that the positions read below are final.
        QCoreApplication::processEvents();
        const QList<FilterCriteriaButton*> shown = tags();
        ASSERT_EQ(shown.size(), 8);
        QSet<int> rows;
        for (FilterCriteriaButton* tag : shown)
        {
            // Positions are mapped to the widget, as a tag's own y is relative to its direct
            // parent. Tags with the same y stand in one row, so the size of the set is the number
            // of rows.
            rows.insert(tag->mapTo(&widget, QPoint(0, 0)).y());
            // The tag's right edge must stay within the widget, which shows that tags wrap and are
            // not cut off.
            EXPECT_LE(tag->mapTo(&widget, QPoint(tag->width(), 0)).x(), widget.width()) << tag->text().toStdString();
        }
        EXPECT_GT(rows.size(), 1) << "eight tags do not fit one row of 260 pixels";
    }

    TEST_F(FilteredSearchWidgetTest, ClosingATagDisablesItsFilter)
    {
        widget.SetTypeFilters({ filter("A", "Mesh", true), filter("A", "Light", true) });
        widget.show();
        QSignalSpy types(&widget, &FilteredSearchWidget::TypeFilterChanged);
        FilterCriteriaButton* meshTag = nullptr;
        for (FilterCriteriaButton* tag : tags())
        {
            meshTag = tag->text() == "Mesh" ? tag : meshTag;
        }
        ASSERT_NE(meshTag, nullptr);
        // The close button is found by its object name, so renaming it in the tag breaks this
        // lookup.
        QTest::mouseClick(meshTag->findChild<QPushButton*>("closeTag"), Qt::LeftButton);
        ASSERT_EQ(types.count(), 1);
        EXPECT_EQ(names(types.at(0).at(0).value<SearchTypeFilterList>()), QStringList({ "Light" }));
        // A closed tag must be out of the widget by the time the click returns. One that only
        // waited for a deferred delete while still a child would be counted, giving two.
        EXPECT_EQ(tags().size(), 1);
        EXPECT_FALSE(widget.typeFilters()[0].enabled);
    }

    TEST_F(FilteredSearchWidgetTest, AListenerMayDeleteTheWidgetWhenATagIsClosed)
    {
        // The owner answers the changed search by closing the panel, inside the click on a tag's close button.
        struct Case
        {
            const char* name;
            bool textTag;
        };
        for (const Case& c : { Case{ "type tag", false }, Case{ "text tag", true } })
        {
            VqTest::ScopedFreedMemoryPoison poison;
            QPointer<FilteredSearchWidget> doomed = new FilteredSearchWidget;
            // The text tag exists only with favourites in use, so that case switches them on.
            doomed->SetUseFavorites(c.textTag);
            doomed->SetTypeFilters({ filter("A", "Mesh", true) });
            doomed->SetTextFilter("abc");
            doomed->show();
            QWidget* tag = c.textTag ? static_cast<QWidget*>(doomed->findChild<FilterTextButton*>())
                                     : static_cast<QWidget*>(doomed->findChild<FilterCriteriaButton*>());
            ASSERT_NE(tag, nullptr) << c.name;
            // Both signals are connected because either may be the one that a closed tag sends. A
            // second report would find the QPointer null, and deleting null does nothing.
            QObject::connect(doomed, &FilteredSearchWidget::TextFilterChanged, [&doomed] { delete doomed.data(); });
            QObject::connect(doomed, &FilteredSearchWidget::TypeFilterChanged, [&doomed] { delete doomed.data(); });
            QTest::mouseClick(tag->findChild<QPushButton*>("closeTag"), Qt::LeftButton);
            EXPECT_TRUE(doomed.isNull()) << c.name;
            // Runs deferred deletes now, while the poisoning of this case is still in force, so
            // that leftovers of the deleted widget are dealt with here and not in a later case.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Does nothing when the listener has deleted the widget; otherwise it keeps a failed
            // case from leaking it.
            delete doomed.data();
        }
    }

    TEST_F(FilteredSearchWidgetTest, AListenerMayDeleteTheWidgetWhenATypeIsTickedInItsSelector)
    {
        // The owner answers a new type filter by closing the panel the search sits in, inside the tick.
        VqTest::ScopedFreedMemoryPoison poison;
        QPointer<FilteredSearchWidget> doomed = new FilteredSearchWidget;
        doomed->SetTypeFilters(filters);
        doomed->show();
        QObject::connect(doomed, &FilteredSearchWidget::TypeFilterChanged, doomed, [&doomed] { delete doomed.data(); });
        auto* selector = doomed->findChild<SearchTypeSelector*>();
        ASSERT_NE(selector, nullptr);
        // Fills the selector by hand, since the test shows it directly.
        selector->Setup(doomed->typeFilters());
        selector->show();
        // The tree needs keyboard focus for the key press below, and focus works only in the
        // active window.
        QApplication::setActiveWindow(selector);
        QTreeView* tree = selector->GetTree();
        tree->setFocus();
        // Row 1 at the top is the group Other, and its row 0 is Script. The assertion after it
        // guards against ticking another row if the order changes.
        const QModelIndex script = tree->model()->index(0, 0, tree->model()->index(1, 0));
        ASSERT_EQ(script.data().toString(), "Script");
        tree->setCurrentIndex(script);
        // Space toggles the check box of the current row. The listener then deletes the widget
        // while the tree is still handling the key.
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_TRUE(doomed.isNull());
        // Gives events posted before the deletion the chance to arrive, which must not touch the
        // deleted widget.
        QCoreApplication::processEvents();
    }

    TEST_F(FilteredSearchWidgetTest, AListenerMayDeleteTheWidgetWhenTypingAppliesTheText)
    {
        // The owner answers a new text filter by closing the panel the search sits in, under the key press that
        // applied it: a typed character, Return, or clearing the field.
        struct Case
        {
            const char* name;
            int intervalMs;
            QString before; // set without a listener
            std::function<void(QLineEdit*)> type;
        };
        // A pause of 0 applies a typed character at once. With 300 ms, Return must apply the
        // waiting text and emptying the field must skip the pause; otherwise the widget would
        // still be alive at the check.
        const Case cases[] = {
            { "typed character", 0, QString(), [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_A); } },
            { "return", 300, QStringLiteral("mesh"), [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); } },
            { "cleared", 300, QStringLiteral("m"), [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Backspace); } },
        };
        for (const Case& c : cases)
        {
            VqTest::ScopedFreedMemoryPoison poison;
            QPointer<FilteredSearchWidget> doomed = new FilteredSearchWidget;
            doomed->SetFilterInputInterval(std::chrono::milliseconds(c.intervalMs));
            doomed->show();
            QLineEdit* edit = doomed->filterLineEdit();
            edit->setFocus();
            QTest::keyClicks(edit, c.before);
            // Puts the cursor behind the text with nothing selected, so that Backspace removes the
            // single m and leaves the field empty.
            edit->end(false);
            // Connected only now, so typing the starting text cannot delete the widget early.
            QObject::connect(doomed, &FilteredSearchWidget::TextFilterChanged, [&doomed] { delete doomed.data(); });
            c.type(edit);
            EXPECT_TRUE(doomed.isNull()) << c.name;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete doomed.data();
        }
    }

    TEST_F(FilteredSearchWidgetTest, TheFilterRowShowsWhileATypeFilterIsOn)
    {
        widget.SetTypeFilters(filters);
        widget.show();
        // Light is ticked in the sample list, which is enough to show the row.
        EXPECT_TRUE(widget.filteredParent()->isVisible());
        widget.ClearTypeFilter();
        EXPECT_FALSE(widget.filteredParent()->isVisible());
        widget.SetTextFilter("text");
        EXPECT_FALSE(widget.filteredParent()->isVisible()) << "a text alone shows no filter row";
        widget.SetFilterState("Other", "Script", true);
        EXPECT_TRUE(widget.filteredParent()->isVisible());
        // Names are matched with their case: the filter is called Script.
        EXPECT_EQ(widget.FindFilterIndex("Other", "script"), -1);
    }

    TEST_F(FilteredSearchWidgetTest, SettingsRoundTripWithOneEmissionEach)
    {
        VqTest::TempFolder folder;
        QSettings settings(QString::fromStdString((folder.Path() / "search.ini").string()), QSettings::IniFormat);
        widget.SetTypeFilters(filters);
        // Reverses the default ticks, Mesh on and Light off, so that a restore which did nothing
        // would be noticed.
        widget.SetFilterStateByIndex(0, true);
        widget.SetFilterStateByIndex(1, false);
        widget.SetTextFilter("lamp");
        widget.writeSettings(settings, "Outliner");
        // Flushes the values to the file and picks up changes made to it.
        settings.sync();
        EXPECT_EQ(settings.value("Outliner/typeFilters/size").toInt(), 3);
        // QSettings numbers array entries from 1, so entry 1 is the filter with index 0.
        EXPECT_EQ(settings.value("Outliner/typeFilters/1/displayName").toString(), "Mesh");

        FilteredSearchWidget restored;
        // Starts with Light ticked; the stored states have to overrule this and leave Mesh as the
        // only one.
        restored.SetTypeFilters({ filter("Shapes", "Mesh"), filter("Shapes", "Light", true), filter("Other", "Script") });
        QSignalSpy text(&restored, &FilteredSearchWidget::TextFilterChanged);
        QSignalSpy types(&restored, &FilteredSearchWidget::TypeFilterChanged);
        restored.readSettings(settings, "Outliner");
        EXPECT_EQ(text.count(), 1);
        // Several filters change state during the read, yet listeners hear of it once, with the
        // final list.
        EXPECT_EQ(types.count(), 1);
        EXPECT_EQ(restored.textFilter(), "lamp");
        EXPECT_EQ(names(types.at(0).at(0).value<SearchTypeFilterList>()), QStringList({ "Mesh" }));
    }

    // The settings file is outside data: its array size is a number anyone may have edited,
    // and reading it entry by entry once kept the editor busy for hours.
    TEST_F(FilteredSearchWidgetTest, AStoredArraySizeLargerThanItsEntriesReadsOnlyTheEntries)
    {
        VqTest::TempFolder folder;
        QSettings settings(QString::fromStdString((folder.Path() / "search.ini").string()), QSettings::IniFormat);
        widget.SetTypeFilters(filters);
        widget.writeSettings(settings, "Outliner");
        // Entry 3 is Script, as entries count from 1. With Light ticked when the settings were
        // written, the read must yield Light and Script.
        settings.setValue("Outliner/typeFilters/3/enabled", true);
        // Claims 2147483647 entries where only three exist.
        settings.setValue("Outliner/typeFilters/size", std::numeric_limits<int>::max());
        settings.sync();

        QSignalSpy types(&widget, &FilteredSearchWidget::TypeFilterChanged);
        QElapsedTimer clock;
        clock.start();
        widget.readSettings(settings, "Outliner");
        // Five seconds leave room for a slow machine but not for stepping through two billion
        // entries.
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_EQ(types.count(), 1);
        EXPECT_EQ(names(types.at(0).at(0).value<SearchTypeFilterList>()), QStringList({ "Light", "Script" }));
    }

    TEST_F(FilteredSearchWidgetTest, FavouritesReportWhatWouldBeKept)
    {
        // Hosts with favourites show the tags in a frame of their own.
        QFrame host;
        widget.SetUseFavorites(true);
        // Takes the tags and favourite buttons out of the widget, which is why the test shows the
        // host as well.
        widget.UseAlternativeButtonContainer(&host);
        host.show();
        widget.show();
        widget.SetTypeFilters(filters);
        // Unticks Light, so that there is no text, no type and no selection: nothing to keep.
        widget.ClearTypeFilter();
        QSignalSpy entries(&widget, &FilteredSearchWidget::addFavoriteEntriesPressed);
        QSignalSpy search(&widget, &FilteredSearchWidget::addFavoriteSearchPressed);
        QToolButton* add = widget.addFavoriteButton();
        ASSERT_NE(add, nullptr);
        add->click();
        // The sum is zero only if neither signal was sent.
        EXPECT_EQ(entries.count() + search.count(), 0);
        EXPECT_FALSE(add->isEnabled());

        // With both a selection and a search present, the selection wins and the entries are
        // reported. Once the count is back at 0, the same click reports the search.
        widget.SetSelectionCount(2);
        widget.SetTextFilter("lamp");
        EXPECT_TRUE(add->isEnabled());
        add->click();
        EXPECT_EQ(entries.count(), 1);
        EXPECT_EQ(search.count(), 0);
        widget.SetSelectionCount(0);
        add->click();
        EXPECT_EQ(search.count(), 1);
        EXPECT_EQ(widget.textFilterButton()->text(), "lamp");
    }

    // A host set up again (the asset browser's search set up for another panel) asks for
    // favourites again: the search keeps one set of favourite buttons, the one it reports.
    TEST_F(FilteredSearchWidgetTest, FavouritesAskedForAgainKeepOneSetOfButtons)
    {
        QFrame host;
        widget.SetUseFavorites(true);
        widget.SetUseFavorites(true);
        widget.UseAlternativeButtonContainer(&host);
        // Looks in the host's frame, where the buttons have moved. A second set would show up here
        // as a second match.
        const QList<QToolButton*> add = host.findChildren<QToolButton*>("addSearchFavoriteButton");
        EXPECT_EQ(host.findChildren<SelectionCountButton*>().size(), 1);
        ASSERT_EQ(add.size(), 1);
        // The button found must also be the one the widget hands out, or a host would connect to a
        // button that nobody sees.
        EXPECT_EQ(add.front(), widget.addFavoriteButton());
    }

    TEST_F(FilteredSearchWidgetTest, TheSelectorTogglesFiltersAndIsRebuiltOnOpening)
    {
        widget.SetTypeFilters(filters);
        SearchTypeSelector* selector = widget.filterTypeSelector();
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(widget.assetTypeSelectorButton()->menu(), selector);
        // The rebuild hangs on this signal, so sending it by hand fills the model without opening
        // a menu.
        Q_EMIT selector->aboutToShow();
        // Group 0 is Shapes, and its child 1 is Light, the one ticked in the sample list.
        QStandardItem* light = selector->model()->item(0)->child(1);
        EXPECT_EQ(light->checkState(), Qt::Checked);
        // A change made in the selector's model has to reach the widget's own list and remove the
        // tag.
        light->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(widget.typeFilters()[1].enabled);
        EXPECT_TRUE(tags().isEmpty());
    }

    // The result of polish and unpolish says whether the widget was one of theirs. The style
    // pointer may be null here.
    TEST_F(FilteredSearchWidgetTest, PolishGivesTheSearchLookOnlyToSearchWidgets)
    {
        QLabel other;
        EXPECT_FALSE(FilteredSearchWidget::polish(nullptr, &other, FilteredSearchWidget::defaultConfig()));
        EXPECT_TRUE(FilteredSearchWidget::polish(nullptr, &widget, FilteredSearchWidget::defaultConfig()));
        EXPECT_TRUE(widget.filterLineEdit()->property("HasSearchAction").toBool());
        EXPECT_TRUE(FilteredSearchWidget::unpolish(nullptr, &widget, FilteredSearchWidget::defaultConfig()));
        EXPECT_FALSE(widget.filterLineEdit()->property("HasSearchAction").toBool());
    }

    TEST_F(FilteredSearchWidgetTest, TheEditorStyleShowsTheMagnifierWhileItStylesTheWidget)
    {
        // A local style for a widget that outlives it, so the widget is taken off the style before
        // the test ends.
        Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        widget.resize(300, 30);
        widget.show();
        widget.setStyle(&style);
        auto* magnifier = widget.filterLineEdit()->findChild<QToolButton*>(QStringLiteral("SearchToolButton"));
        ASSERT_NE(magnifier, nullptr);
        EXPECT_TRUE(magnifier->isVisible());
        widget.setStyle(nullptr);
        // The magnifier is hidden and not deleted when the style lets go, which is why the pointer
        // may still be used.
        EXPECT_FALSE(magnifier->isVisible());
    }

    TEST(FilteredSearchItemDelegateTest, MatchesAreHighlightedAndSeparatorsAreThin)
    {
        // Comes first, as the drawing and style options below need an application object.
        VqTest::EditorApplication();
        // The search ignores case, but the marked text keeps the case of the name: Ab and ab are
        // both found and shown as written.
        EXPECT_EQ(FilteredSearchItemDelegate::highlightMatches("Abcab", "ab"),
                  "<span style=\"background-color: #565A5B\">Ab</span>c<span style=\"background-color: #565A5B\">ab</span>");
        EXPECT_EQ(FilteredSearchItemDelegate::highlightMatches("Mesh", "zz"), "Mesh");
        // The search runs on the raw name and the pieces are escaped afterwards. Escaping first
        // would turn the sign into &lt; and the search would no longer find it.
        EXPECT_EQ(FilteredSearchItemDelegate::highlightMatches("a<b & c", "<"),
                  "a<span style=\"background-color: #565A5B\">&lt;</span>b &amp; c");
        // An empty search marks nothing, but the name is still escaped.
        EXPECT_EQ(FilteredSearchItemDelegate::highlightMatches("R&D", ""), "R&amp;D");

        QStandardItemModel model;
        // A row made of dashes counts as a separator and gets a fixed height of 6.
        model.appendRow(new QStandardItem("--------"));
        model.appendRow(new QStandardItem("Mesh"));
        FilteredSearchItemDelegate delegate;
        QStyleOptionViewItem option;
        EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(0, 6));
        EXPECT_GT(delegate.sizeHint(option, model.index(1, 0)).height(), 6);

        QImage image(100, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        option.rect = QRect(0, 0, 100, 20);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        // One line from (0, 12) to (99, 13): the centre row 9 plus 3 and 4.
        const QColor onLine = image.pixelColor(50, 12) != QColor(Qt::white) ? image.pixelColor(50, 12) : image.pixelColor(50, 13);
        EXPECT_EQ(onLine, QColor("#606060"));
        // Rows 5 and 16 lie above and below the line. Both being white shows that the separator is
        // thin and that its dashes are not painted as text.
        EXPECT_EQ(image.pixelColor(50, 5), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(50, 16), QColor(Qt::white));
    }

    TEST_F(FilteredSearchWidgetTest, TagsShowTheNamesOfTheirFiltersAsTheyAre)
    {
        VqTest::TempFolder folder;
        const std::filesystem::path fifo = folder.Path() / "pipe.png";
        // Read as rich text, this name would make the label load an image from the pipe's path. As
        // plain text it is only a name.
        const QString image = QStringLiteral("<img src=\"%1\">").arg(QString::fromStdString(fifo.string()));
        VqTest::ReadBesideFifoOnThisThread(fifo,
            [&]
            {
                widget.resize(600, 200);
                EXPECT_TRUE(VqTest::ShowExposed(widget));
                for (const QString& name : { image, QStringLiteral("<b>x</b>") })
                {
                    SCOPED_TRACE(name.toStdString());
                    widget.AddTypeFilter(filter("Names", name));
                    // The filter just added is the last one, and only a ticked filter gets a tag.
                    widget.SetFilterStateByIndex(widget.GetTypeFilterCount() - 1, true);
                    // Renders the widget into a pixmap, so the label really paints its text.
                    widget.grab();
                    int shown = 0;
                    for (const QLabel* label : widget.findChildren<QLabel*>(QStringLiteral("tagText")))
                    {
                        // The tag of the first name is still there in the second round, so only
                        // the label with the current name is counted.
                        if (label->text() == name)
                        {
                            EXPECT_EQ(label->textFormat(), Qt::PlainText);
                            EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), name.toStdString());
                            ++shown;
                        }
                    }
                    EXPECT_EQ(shown, 1) << "the type's tag";
                }
                return 0;
            });
    }

    TEST_F(FilteredSearchWidgetTest, SelectorRowNamesArePaintedAsTheyAre)
    {
        // Two different names never look the same: mark-up read from a name would make each of
        // these pairs paint alike, with or without a search text.
        const std::pair<const char*, const char*> pairs[] = { { "a<b", "a" }, { "R&D", "R&amp;D" }, { "a<b>c", "ac" }, { "<i>it", "it" } };
        for (const auto& [name, lookalike] : pairs)
        {
            widget.AddTypeFilter(filter("Names", name));
            widget.AddTypeFilter(filter("Names", lookalike));
        }
        SearchTypeSelector& selector = *widget.filterTypeSelector();
        selector.Setup(widget.typeFilters());
        QTreeView* tree = selector.GetTree();
        tree->resize(300, 300);
        // Paints one row into an image of its own at a fixed size, so that two rows can be
        // compared pixel by pixel whatever their place in the tree.
        const auto paint = [&](const char* name)
        {
            const QList<QStandardItem*> found = selector.model()->findItems(QString::fromUtf8(name), Qt::MatchRecursive | Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << name;
            QImage image(300, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            // The failure is recorded already; returning the blank image avoids reading found[0]
            // of an empty list.
            if (found.size() != 1)
            {
                return image;
            }
            QPainter painter(&image);
            QStyleOptionViewItem option;
            // Takes palette, font and state from the tree, so the two rows are painted under the
            // same conditions.
            option.initFrom(tree);
            option.rect = QRect(0, 0, 300, 24);
            option.widget = tree;
            // The item belongs to the source model, but the tree shows the filter model, so the
            // index must be mapped first.
            tree->itemDelegate()->paint(&painter, option, selector.filterModel()->mapFromSource(found[0]->index()));
            painter.end();
            return image;
        };
        for (const auto& [name, lookalike] : pairs)
        {
            // Without a search, then with one that both names match (their first character).
            for (const QString& search : { QString(), QString(QString::fromUtf8(lookalike).front()) })
            {
                selector.searchField()->setText(search);
                QCoreApplication::processEvents();
                EXPECT_FALSE(paint(name) == paint(lookalike)) << name << " painted as " << lookalike << " searching '" << search.toStdString() << "'";
            }
        }
    }

    TEST(GlobalEventFilterTest, WheelEventsGoToTheWidgetUnderThePointer)
    {
        VqTest::EditorApplication();
        QScrollArea area;
        // Without a frame the content starts exactly at the geometry given.
        area.setWindowFlags(Qt::FramelessWindowHint);
        auto* content = new QLabel("tall");
        content->setMinimumSize(100, 2000);
        area.setWidget(content);
        area.setGeometry(50, 50, 200, 200);
        area.show();
        QCoreApplication::processEvents();
        // Stands for the widget the event was first sent to. The pointer is not over it.
        QLabel elsewhere("elsewhere");

        GlobalEventFilter filter;
        const QPoint over = content->mapToGlobal(QPoint(20, 20));
        // The local position is left at the origin; the global one decides which widget is meant.
        // An angle delta of -120 is one notch downwards.
        QWheelEvent wheel(QPointF(0, 0), over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // True means the event was consumed: it was passed to the content, and the area scrolled.
        EXPECT_TRUE(filter.eventFilter(&elsewhere, &wheel));
        EXPECT_GT(area.verticalScrollBar()->value(), 0);

        QWheelEvent again(QPointF(0, 0), over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_FALSE(filter.eventFilter(content, &again)) << "the watched object gets its own event";
        // An event in the middle of a phased scroll is left alone even though the pointer is over
        // another widget.
        QWheelEvent moving(QPointF(0, 0), over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        EXPECT_FALSE(filter.eventFilter(&elsewhere, &moving));
    }

    // A widget that takes the wheel away with it: it closes the panel it sits in and leaves the event to others.
    class ClosesItsPanelOnWheel : public QLabel
    {
    public:
        using QLabel::QLabel;
        // Must be a parent of this widget for the deletion to take the widget with it. Left at
        // null, the wheel deletes nothing.
        QWidget* m_panel = nullptr;

    protected:
        void wheelEvent(QWheelEvent* event) override
        {
            // Done before the deletion, because deleting the panel destroys this widget too and
            // nothing of it may be used afterwards.
            event->ignore();
            delete m_panel;
        }
    };

    TEST(GlobalEventFilterTest, TheWidgetUnderThePointerMayCloseItsPanelWhileTheWheelIsPassedUp)
    {
        VqTest::EditorApplication();
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(50, 50, 200, 200);
        auto* panel = new QWidget(&window);
        panel->setGeometry(0, 0, 200, 200);
        auto* leaf = new ClosesItsPanelOnWheel(QStringLiteral("leaf"), panel);
        leaf->setGeometry(0, 0, 200, 200);
        leaf->m_panel = panel;
        window.show();
        QCoreApplication::processEvents();
        QLabel elsewhere("elsewhere");

        GlobalEventFilter filter;
        const QPoint over = leaf->mapToGlobal(QPoint(20, 20));
        // If another window covered the panel, the wheel would go elsewhere and the test would
        // prove nothing, so this is checked first.
        ASSERT_EQ(QApplication::widgetAt(over), leaf);
        const QPointer<QWidget> closed(panel);
        QWheelEvent wheel(QPointF(0, 0), over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The leaf ignored the event, which would normally send it on to its parent, but that
        // parent is the panel just deleted. Passing it up has to notice this and stop.
        EXPECT_FALSE(filter.eventFilter(&elsewhere, &wheel)) << "nobody took it: it goes on as usual";
        EXPECT_TRUE(closed.isNull());
    }

    TEST(FilteredSearchWidgetMenuTest, ARightClickOnTheFilterRowOpensOneMenuAfterTheTagsMoved)
    {
        VqTest::EditorApplication();
        FilteredSearchWidget search;
        QFrame host;
        // Moves the tags into the host but leaves the row itself in the search, where the right
        // click lands.
        search.UseAlternativeButtonContainer(&host);
        search.AddTypeFilter(filter("Types", "Mesh", true));
        ASSERT_TRUE(VqTest::ShowExposed(search));
        auto* row = search.findChild<QFrame*>(QStringLiteral("filteredLayout"));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isVisible()) << "an active filter shows the row";

        int menus = 0;
        // A std::function that captures itself by reference, so that it can register itself again
        // for the next popup.
        std::function<void(QWidget*)> answer = [&](QWidget* menu)
        {
            ++menus;
            EXPECT_EQ(static_cast<QMenu*>(menu)->actions().size(), 1);
            // Listens for a second menu, as the user would see one open when the first closes.
            VqTest::AnswerNextPopup(answer, 30);
            menu->close();
        };
        // Registered before the event is sent, since the menu may keep control until it is closed.
        VqTest::AnswerNextPopup(answer);
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(row, &request);
        // Leaves time for a second menu to open. One right click answered by two handlers would
        // count two.
        QTest::qWait(400);
        EXPECT_EQ(menus, 1);
    }

    TEST(FilteredSearchWidgetMenuTest, TheWidgetMayCloseWhileTheSearchBoxsContextMenuIsOpen)
    {
        // The panel holding the search may close (its host, a timer) while the user looks at the
        // box's cut-and-paste menu: the menu goes with it.
        VqTest::EditorApplication();
        QPointer<FilteredSearchWidget> search = new FilteredSearchWidget;
        ASSERT_TRUE(VqTest::ShowExposed(*search));
        QLineEdit* box = search->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        bool opened = false;
        // Runs while the box's own menu is open, so the deletion takes place inside the handling
        // of the context menu event.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                opened = true;
                delete search;
            });
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &request);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(search.isNull());
    }
    // A panel may close with its search from a filter listener (a pick that closes its popup):
    // each call that reports a filter then ends without touching the deleted widget.
    TEST(FilteredSearchWidgetListenerTest, AListenerMayDeleteTheWidgetFromEveryFilterReport)
    {
        VqTest::EditorApplication();
        VqTest::TempFolder folder;
        QSettings settings(QString::fromStdString((folder.Path() / "search.ini").string()), QSettings::IniFormat);
        // Only a text is stored, so readSettings has a text to report.
        settings.setValue("Outliner/textFilter", "lamp");
        settings.sync();
        struct Case
        {
            const char* name;
            // Tells which of the two signals the call is expected to send, and so which one is
            // connected.
            bool textReport;
            std::function<void(FilteredSearchWidget&)> act;
        };
        const std::vector<Case> cases{
            { "SetTextFilter", true, [](FilteredSearchWidget& w) { w.SetTextFilter("mesh"); } },
            { "AddTypeFilter", false, [](FilteredSearchWidget& w) { w.AddTypeFilter(filter("A", "Mesh", true)); } },
            { "SetTypeFilters", false,
              [](FilteredSearchWidget& w) { w.SetTypeFilters({ filter("A", "Mesh", true), filter("A", "Light", true) }); } },
            { "readSettings", true, [&](FilteredSearchWidget& w) { w.readSettings(settings, "Outliner"); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            QPointer<QWidget> panel = new QWidget;
            // A child of the panel, so deleting the panel destroys the search in the middle of its
            // own call.
            QPointer<FilteredSearchWidget> search = new FilteredSearchWidget(panel);
            // Gives the search its text tag as well, so there is more to update around a report.
            search->SetUseFavorites(true);
            int reports = 0;
            const auto close = [&]
            {
                ++reports;
                delete panel;
            };
            if (c.textReport)
            {
                QObject::connect(search, &FilteredSearchWidget::TextFilterChanged, close);
            }
            else
            {
                QObject::connect(search, &FilteredSearchWidget::TypeFilterChanged, close);
            }
            c.act(*search);
            // Exactly one report: none would mean the case was not exercised, and two would mean
            // the call went on after the widget was gone. SetTypeFilters has two ticked filters to
            // tempt it.
            EXPECT_EQ(reports, 1);
            EXPECT_TRUE(search.isNull());
            // The pointer is null after a report, so this only cleans up when none came.
            delete panel;
        }
    }
    // The favourite buttons belong to the search: a search with no panel around it shows no
    // window of its own, and one inside a panel leaves nothing in it when it goes.
    TEST(FilteredSearchWidgetOwnershipTest, FavouriteButtonsGoWithTheSearch)
    {
        VqTest::EditorApplication();
        for (const bool inPanel : { false, true })
        {
            SCOPED_TRACE(inPanel ? "in a panel" : "no panel");
            // Windows left by other tests may exist, so new ones are told apart by comparing with
            // this list.
            const QWidgetList windowsBefore = QApplication::topLevelWidgets();
            QWidget panel;
            auto* search = new FilteredSearchWidget(inPanel ? &panel : nullptr);
            search->SetUseFavorites(true);
            search->SetSelectionCount(2);
            ASSERT_TRUE(VqTest::ShowExposed(inPanel ? panel : *search));
            for (QWidget* window : QApplication::topLevelWidgets())
            {
                // Leaves only the new visible windows. Without a panel the one allowed is the
                // search itself; a favourite button without a parent would show up here as a
                // window.
                if (window->isVisible() && !windowsBefore.contains(window) && window != &panel)
                {
                    EXPECT_EQ(window, static_cast<QWidget*>(search)) << window->metaObject()->className();
                }
            }
            delete search;
            EXPECT_TRUE(panel.findChildren<QWidget*>().isEmpty());
            // topLevelWidgets lists hidden windows as well, so a button left behind without a
            // parent is found even when it does not show.
            for (QWidget* window : QApplication::topLevelWidgets())
            {
                EXPECT_TRUE(windowsBefore.contains(window) || window == &panel) << window->metaObject()->className();
            }
        }
    }

    // Hosts with favourites move the tag row into a frame of their own. The search deleted first
    // takes its buttons out of that frame; the frame deleted first takes them with it, and the
    // search goes on without them.
    TEST(FilteredSearchWidgetOwnershipTest, TheButtonsLeaveTheHostsFrameWithTheSearch)
    {
        VqTest::EditorApplication();
        QFrame host;
        auto* search = new FilteredSearchWidget;
        // Favourites, a ticked type, a text and a selection together fill the frame with every
        // kind of button the test can ask for.
        search->SetUseFavorites(true);
        search->UseAlternativeButtonContainer(&host);
        search->SetTypeFilters({ filter("Shapes", "Mesh", true) });
        search->SetTextFilter("lamp");
        search->SetSelectionCount(1);
        // Makes sure the buttons really moved into the frame; otherwise the check after the
        // deletion would pass for an empty frame.
        ASSERT_FALSE(host.findChildren<QWidget*>().isEmpty());
        delete search;
        EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());
    }

    TEST(FilteredSearchWidgetOwnershipTest, TheHostsFrameMayGoFirst)
    {
        VqTest::EditorApplication();
        FilteredSearchWidget search;
        auto* host = new QFrame;
        search.SetUseFavorites(true);
        search.UseAlternativeButtonContainer(host);
        search.SetTypeFilters({ filter("Shapes", "Mesh", true), filter("Shapes", "Light") });
        search.SetTextFilter("lamp");
        // The buttons are children of the frame by now and are destroyed with it, while the search
        // lives on.
        delete host;
        // The getters must report null and not hand out pointers to destroyed buttons.
        EXPECT_EQ(search.textFilterButton(), nullptr);
        EXPECT_EQ(search.addFavoriteButton(), nullptr);

        // Every call that touches the buttons, after they went.
        search.SetTextFilter("mesh");
        search.SetSelectionCount(3);
        // Here the filter is given by its index: Light goes on and Mesh goes off, one tag to add
        // and one to remove with no frame left to hold them.
        search.SetFilterState(1, true);
        search.SetFilterState(0, false);
        search.ClearTypeFilter();
        EXPECT_EQ(search.textFilter(), "mesh");
        // The text is still set at this point, so only type filters count as active here.
        EXPECT_FALSE(search.IsAnyFilterActive());
    }
} // namespace
