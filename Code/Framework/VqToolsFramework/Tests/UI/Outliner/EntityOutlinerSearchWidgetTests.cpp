/*
 * Checks the outliner's search widget: its fixed state filters, the selector that lists and
 * searches the filters, the criteria buttons for ticked ones, and how the selector's delegate
 * paints rows. The fixture adds two component filters; a test that looks at the selector's rows
 * first passes the filter list to Setup, then types and lets events run before reading. Items are
 * found in the selector's source model, but the tree and its delegate work on the filter model, so
 * indexes are mapped across first. The painting tests render rows into images and compare or count
 * pixels.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QHBoxLayout>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EntityOutlinerSearchWidget;
    using VqToolsFramework::OutlinerCriteriaButton;

    class OutlinerSearchWidgetTest : public VqTest::EditorTest
    {
    protected:
        OutlinerSearchWidgetTest()
        {
            // These two follow the five entries the widget brings itself and so take positions 5
            // and 6: 5 + 2 gives the 7 filters the first test expects.
            m_widget.AddTypeFilter({ "Components", "Mesh" });
            m_widget.AddTypeFilter({ "Components", "Light" });
            m_widget.resize(400, 30);
            m_widget.show();
        }
        VqQtComponents::SearchTypeSelector& Selector() { return *m_widget.filterTypeSelector(); }

        //! The texts of the selector's rows that show, leaves only, in order.
        QStringList ShownEntries()
        {
            QStringList shown;
            QAbstractItemModel* model = Selector().GetTree()->model();
            // A std::function and not auto, because the lambda calls itself by name to go down the
            // tree.
            const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent)
            {
                for (int row = 0; row < model->rowCount(parent); ++row)
                {
                    const QModelIndex index = model->index(row, 0, parent);
                    // Having no children is not enough: the valid filter index leaves out a
                    // childless row that stands for no filter.
                    if (model->rowCount(index) == 0 && index.data(VqQtComponents::SearchTypeSelector::FilterIndexRole).isValid())
                    {
                        shown << index.data().toString();
                    }
                    visit(index);
                }
            };
            // An invalid index stands for the root, so the walk takes in the whole tree.
            visit(QModelIndex());
            return shown;
        }

        //! The criteria buttons shown for the ticked filters, by text.
        OutlinerCriteriaButton* CriteriaButton(const QString& text)
        {
            // The search goes through all nested children and gives the first button with that
            // text. Without a match the result is null, so callers assert it before use.
            for (auto* button : m_widget.findChildren<OutlinerCriteriaButton*>())
            {
                if (button->text() == text)
                {
                    return button;
                }
            }
            return nullptr;
        }

        EntityOutlinerSearchWidget m_widget;
    };

    TEST_F(OutlinerSearchWidgetTest, FiveFixedStateEntriesComeFirst)
    {
        // An ASSERT, since the loop below indexes the first five filters.
        ASSERT_EQ(m_widget.GetTypeFilterCount(), 7);
        const char* names[] = { "Unlocked", "Locked", "Visible", "Hidden", "--------" };
        for (int i = 0; i < 5; ++i)
        {
            const VqQtComponents::SearchTypeFilter& filter = m_widget.typeFilters()[i];
            EXPECT_EQ(filter.category, "Global Settings");
            EXPECT_EQ(filter.displayName, names[i]);
            // The value of a fixed entry is its position: "Unlocked" is 0 and "Hidden" 3, the
            // number a later test looks for in the active filters.
            EXPECT_EQ(filter.filterValue, i);
            EXPECT_FALSE(filter.enabled);
            EXPECT_FALSE(filter.metadata.value<VQ::Uuid>().IsNull());
        }
        // The identifiers in the metadata are made per widget: the same first entry carries
        // another one in a second widget.
        EntityOutlinerSearchWidget other;
        EXPECT_NE(other.typeFilters()[0].metadata.value<VQ::Uuid>(), m_widget.typeFilters()[0].metadata.value<VQ::Uuid>());
        EXPECT_EQ(m_widget.filterLineEdit()->styleSheet(), "#textSearch { font-size: 14px; }");
    }

    TEST_F(OutlinerSearchWidgetTest, TypingInTheSelectorNeverHidesTheFixedEntries)
    {
        Selector().Setup(m_widget.typeFilters());
        EXPECT_EQ(ShownEntries(), (QStringList{ "Unlocked", "Locked", "Visible", "Hidden", "--------", "Mesh", "Light" }));
        QTest::keyClicks(Selector().searchField(), "lock");
        QCoreApplication::processEvents();
        // "lock" is found in "Unlocked" and "Locked", but the other three fixed entries stay as
        // well, while "Mesh" and "Light" go.
        EXPECT_EQ(ShownEntries(), (QStringList{ "Unlocked", "Locked", "Visible", "Hidden", "--------" }));
        // Without clearing, the next keys would be added to "lock" and make a text that matches no
        // component.
        Selector().searchField()->clear();
        // Capitals, to show that the search ignores case: "LIG" keeps "Light".
        QTest::keyClicks(Selector().searchField(), "LIG");
        QCoreApplication::processEvents();
        EXPECT_EQ(ShownEntries(), (QStringList{ "Unlocked", "Locked", "Visible", "Hidden", "--------", "Light" }));
    }

    TEST_F(OutlinerSearchWidgetTest, TheSeparatorIsALineWithoutACheckBox)
    {
        Selector().Setup(m_widget.typeFilters());
        // The entries sit beneath their category rows, so the search has to be recursive to reach
        // them.
        const QList<QStandardItem*> found = Selector().model()->findItems("--------", Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        EXPECT_FALSE(found[0]->isCheckable());
        // The delegate is asked about rows of the tree's model, so the source index is translated
        // first.
        const QModelIndex separator = Selector().filterModel()->mapFromSource(found[0]->index());
        EXPECT_EQ(Selector().GetTree()->itemDelegate()->sizeHint(QStyleOptionViewItem(), separator), QSize(0, 6));
        EXPECT_TRUE(found[0]->data(Qt::DecorationRole).value<QIcon>().isNull()) << "no icon for the separator";
        // The contrast to the line above: an ordinary state entry does have an icon.
        EXPECT_FALSE(Selector().model()->findItems("Hidden", Qt::MatchRecursive)[0]->data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    TEST_F(OutlinerSearchWidgetTest, AComponentNamedWithDashesIsARowNotASeparator)
    {
        // Only the fixed separator entry is drawn as a line: a component type whose name holds a run of dashes
        // stays a row that shows, and can be ticked, like every other.
        m_widget.AddTypeFilter({ "Components", "Split-------Mesh" });
        Selector().Setup(m_widget.typeFilters());
        const QList<QStandardItem*> found = Selector().model()->findItems("Split-------Mesh", Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0]->isCheckable());
        const QModelIndex row = Selector().filterModel()->mapFromSource(found[0]->index());
        const QSize size = Selector().GetTree()->itemDelegate()->sizeHint(QStyleOptionViewItem(), row);
        // The separator's size hint is 0 wide and 6 high, so a row mistaken for one would fail
        // both of these checks.
        EXPECT_GT(size.height(), 6);
        EXPECT_GT(size.width(), 0);
    }

    TEST_F(OutlinerSearchWidgetTest, StateCriteriaButtonsShowTheirIconBeforeTheText)
    {
        QSignalSpy changed(&m_widget, &VqQtComponents::FilteredSearchWidget::TypeFilterChanged);
        m_widget.SetFilterState("Global Settings", "Hidden", true);
        m_widget.SetFilterState("Components", "Mesh", true);
        // A lower bound, since the number of emissions per change is not what is tested; the last
        // one must carry both ticked filters.
        ASSERT_GE(changed.count(), 2);
        const auto active = changed.last()[0].value<VqQtComponents::SearchTypeFilterList>();
        ASSERT_EQ(active.size(), 2);
        EXPECT_EQ(active[0].filterValue, 3) << "the hidden state filter";

        OutlinerCriteriaButton* hidden = CriteriaButton("Hidden");
        ASSERT_TRUE(hidden);
        // The first item of the button's layout is the icon; the label with the text is the one
        // named "tagText".
        auto* icon = qobject_cast<QLabel*>(hidden->layout()->itemAt(0)->widget());
        ASSERT_TRUE(icon);
        EXPECT_NE(icon->objectName(), "tagText");
        ASSERT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(10, 10));
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).toImage(), QIcon(":Icons/visb_hidden.svg").pixmap(10, 10).toImage()) << "the hidden-eye picture";

        OutlinerCriteriaButton* mesh = CriteriaButton("Mesh");
        ASSERT_TRUE(mesh);
        // The single label is the text, so a second one would mean an icon had been added.
        EXPECT_EQ(mesh->findChildren<QLabel*>().size(), 1) << "component criteria have no icon";
    }

    //! The selector's delegate, with the option set-up of its base open to the test.
    class OpenSearchDelegate : public VqToolsFramework::EntityOutlinerSearchItemDelegate
    {
    public:
        using EntityOutlinerSearchItemDelegate::EntityOutlinerSearchItemDelegate;
        using EntityOutlinerSearchItemDelegate::initStyleOption;
    };

    // Names with characters that mean something in HTML must appear letter for letter. Each listed
    // row is painted twice, by the delegate from the model and by hand from escaped text, and the
    // two images must be equal in every pixel.
    TEST_F(OutlinerSearchWidgetTest, EntryNamesArePaintedAsTheyAreWithOrWithoutASearch)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            m_widget.AddTypeFilter({ "Components", QString::fromUtf8(hostile) });
        }
        Selector().Setup(m_widget.typeFilters());
        QTreeView* tree = Selector().GetTree();
        tree->resize(300, 300);
        OpenSearchDelegate delegate(tree);
        // This delegate is the test's own and not the tree's, so it must be given the selector
        // whose search text it marks.
        delegate.SetSelector(&Selector());
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = QRect(0, 0, 300, 24);
        option.widget = tree;
        const auto canvas = []()
        {
            QImage image(300, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            return image;
        };
        const QString mark = VqQtComponents::FilteredSearchWidget::GetBackgroundColor();
        int compared = 0;
        for (const char* search : { "", "<", "&" })
        {
            Selector().searchField()->setText(QString::fromUtf8(search));
            QCoreApplication::processEvents();
            for (const char* hostile : VqTest::HostileNames)
            {
                const QString name = QString::fromUtf8(hostile);
                const QList<QStandardItem*> found = Selector().model()->findItems(name, Qt::MatchRecursive | Qt::MatchExactly);
                // A row the search hides maps to an invalid index, as does a name not found
                // exactly once; both are skipped below.
                const QModelIndex index = found.size() == 1 ? Selector().filterModel()->mapFromSource(found[0]->index()) : QModelIndex();
                if (!index.isValid())
                {
                    continue; // not listed for this search
                }
                SCOPED_TRACE(std::string(hostile) + " searched for '" + search + "'");
                QImage painted = canvas();
                QPainter toPainted(&painted);
                delegate.paint(&toPainted, option, index);
                toPainted.end();

                // The same row with the name given to the rich-text painter as escaped text, the
                // searched characters on the marking colour.
                QImage expected = canvas();
                QPainter toExpected(&expected);
                QStyleOptionViewItem row = option;
                delegate.initStyleOption(&row, index);
                // With the text removed, the style draws the rest of the row, and the text is then
                // added by PaintRichText alone.
                row.text.clear();
                tree->style()->drawControl(QStyle::CE_ItemViewItem, &row, &toExpected, tree);
                const QString searched = QString::fromUtf8(search);
                QStringList pieces;
                // The name is split first and escaped afterwards. For "a<b" searched for "<" the
                // pieces are "a" and "b", joined by a marked "&lt;". Escaping first would let a
                // search for "&" hit the "&" of "&lt;". An empty search text is kept from split,
                // which would cut the name between all its letters.
                for (const QString& piece : searched.isEmpty() ? QStringList{ name } : name.split(searched))
                {
                    pieces.push_back(piece.toHtmlEscaped());
                }
                QString html = pieces.join(QStringLiteral("<span style=\"background-color: %1\">%2</span>").arg(mark, searched.toHtmlEscaped()));
                delegate.PaintRichText(&toExpected, row, html);
                toExpected.end();
                EXPECT_TRUE(painted == expected);
                ++compared;
            }
        }
        // Guards against passing through skipped rows: 11 + 3 + 2 = 16 comparisons must have taken
        // place.
        EXPECT_EQ(compared, 11 + 3 + 2) << "every name, then the three with '<' and the two with '&'";
    }

    TEST_F(OutlinerSearchWidgetTest, TheSelectorSearchTextIsMarkedInCheckableRowsWithoutAnIcon)
    {
        Selector().Setup(m_widget.typeFilters());
        Selector().GetTree()->resize(300, 300);
        // Mixed case on purpose: "eS" has to mark the "es" in "Mesh".
        QTest::keyClicks(Selector().searchField(), "eS");
        QCoreApplication::processEvents();
        const QColor mark(VqQtComponents::FilteredSearchWidget::GetBackgroundColor());
        const QList<QStandardItem*> mesh = Selector().model()->findItems("Mesh", Qt::MatchRecursive);
        ASSERT_EQ(mesh.size(), 1);
        const QModelIndex index = Selector().filterModel()->mapFromSource(mesh[0]->index());
        // Paint the row as the selector's tree does.
        const auto count = [&](const QModelIndex& row)
        {
            QImage image(200, 24, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(Selector().GetTree());
            option.rect = QRect(0, 0, 200, 24);
            option.widget = Selector().GetTree();
            Selector().GetTree()->itemDelegate()->paint(&painter, option, row);
            painter.end();
            int marked = 0;
            for (int x = 0; x < image.width(); ++x)
            {
                for (int y = 0; y < image.height(); ++y)
                {
                    // Only pixels of exactly the marking colour count, so those blended with the
                    // edges of letters are left out.
                    marked += image.pixelColor(x, y) == mark;
                }
            }
            return marked;
        };
        const int marked = count(index);
        const QList<QStandardItem*> hidden = Selector().model()->findItems("Hidden", Qt::MatchRecursive);
        EXPECT_EQ(count(Selector().filterModel()->mapFromSource(hidden[0]->index())), 0) << "rows with an icon are not marked";
        // The area depends on the font, so the check is a lower bound and not an exact number.
        EXPECT_GT(marked, 10) << "the matched letters stand on the marking colour";
    }
} // namespace
