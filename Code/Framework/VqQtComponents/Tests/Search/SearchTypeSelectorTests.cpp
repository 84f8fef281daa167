#include "SearchFilterFixtures.h"

#include <VqQtComponents/Components/Search/SearchTypeSelector.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;

    using SearchTest::filter;

    // Two rows that every search keeps, as the entity outliner's selector has.
    class FixedRowsSelector : public SearchTypeSelector
    {
    public:
        using SearchTypeSelector::SearchTypeSelector;
        bool filterItemOut(const QModelIndex& sourceIndex, bool filteredByBase) override
        {
            return sourceIndex.data().toString().startsWith("Fixed") ? false : filteredByBase;
        }
        int GetNumFixedItems() override { return 2; }
    };

    class SearchTypeSelectorTest : public VqTest::EditorTest
    {
    protected:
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
        static void type(SearchTypeSelector& selector, const QString& text)
        {
            selector.searchField()->setText(text);
            QCoreApplication::processEvents();
        }
        const SearchTypeFilterList filters{ filter("B", "Mesh", true), filter("A", "Light"), filter("B", "Material") };
    };

    TEST_F(SearchTypeSelectorTest, RowsGroupUnderCategoriesInOrderOfFirstAppearance)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Mesh", "  Material", "A", "  Light" }));
        EXPECT_EQ(selector.model()->item(0)->child(0)->checkState(), Qt::Checked);
        EXPECT_EQ(SearchTypeSelector::getUnfilteredDataIndex(selector.model()->item(0)->child(1)), 2);
        EXPECT_EQ(SearchTypeSelector::getUnfilteredDataIndex(selector.model()->item(0)), -1);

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
        type(selector, "M*l");
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Material" }));
        type(selector, "zzz");
        EXPECT_EQ(visibleRows(selector), QStringList({ "<i>No result found.</i>" }));
        type(selector, "mesh");
        EXPECT_EQ(visibleRows(selector), QStringList({ "B", "  Mesh" }));
        EXPECT_EQ(selector.filterString(), "mesh");
    }

    TEST_F(SearchTypeSelectorTest, FixedRowsAreNoSearchResults)
    {
        FixedRowsSelector selector;
        selector.Setup({ filter("", "Fixed one"), filter("", "Fixed two"), filter("", "Mesh") });
        type(selector, "nothing");
        EXPECT_EQ(visibleRows(selector), QStringList({ "Fixed one", "Fixed two", "<i>No result found.</i>" }));
    }

    TEST_F(SearchTypeSelectorTest, TogglesAreReportedButSetupIsNot)
    {
        SearchTypeSelector selector;
        QSignalSpy toggled(&selector, &SearchTypeSelector::TypeToggled);
        selector.Setup(filters);
        EXPECT_EQ(toggled.count(), 0);
        EXPECT_EQ(selector.fixedWidth(), selector.fontMetrics().horizontalAdvance("Material") + 100);

        selector.model()->item(1)->child(0)->setCheckState(Qt::Checked);
        ASSERT_EQ(toggled.count(), 1);
        EXPECT_EQ(toggled.at(0).at(0).toInt(), 1);
        EXPECT_TRUE(toggled.at(0).at(1).toBool());
    }

    TEST_F(SearchTypeSelectorTest, ArrowKeysMoveBetweenFieldAndRows)
    {
        SearchTypeSelector selector;
        selector.Setup(filters);
        selector.show();
        QApplication::setActiveWindow(&selector);
        selector.searchField()->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(selector.searchField(), Qt::Key_Down);
        EXPECT_TRUE(selector.GetTree()->hasFocus());
        EXPECT_EQ(selector.GetTree()->currentIndex().data().toString(), "B");
        QTest::keyClick(selector.GetTree(), Qt::Key_Up);
        EXPECT_TRUE(selector.searchField()->hasFocus());
        EXPECT_TRUE(selector.GetTree()->selectionModel()->selectedIndexes().isEmpty());
        selector.hide();
    }

    TEST_F(SearchTypeSelectorTest, TheSearchFieldCanBeHidden)
    {
        SearchTypeSelector selector;
        selector.setSearchLayoutMargin(6);
        auto* searchLayout = selector.findChild<QVBoxLayout*>("searchLayout");
        ASSERT_NE(searchLayout, nullptr);
        EXPECT_EQ(searchLayout->contentsMargins(), QMargins(6, 6, 6, 6));
        selector.setLineEditSearchVisible(false);
        EXPECT_EQ(searchLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_TRUE(selector.searchField()->isHidden());
        selector.setHeightEstimatePadding(0);
        selector.Setup({});
        selector.maximizeGeometryToFitScreen();
        EXPECT_EQ(selector.minimumHeight(), 0) << "no field, no rows, no padding";
    }

    TEST_F(SearchTypeSelectorTest, OpensAboveAButtonNearTheScreenBottom)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        struct Case
        {
            int buttonTop;
            bool above;
        };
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
                EXPECT_EQ(selector.y() + selector.minimumHeight(), buttonBottom - button.height());
            }
            else
            {
                EXPECT_EQ(selector.y(), buttonBottom);
            }
            EXPECT_EQ(selector.minimumWidth(), selector.fixedWidth());
        }
    }
} // namespace
