/*
 * Checks the tree view's static functions by calling them directly on small Qt widgets and
 * comparing what comes back: return values, indentation, pixels of painted images and child
 * objects. Some tests pass the fixture's style and config by hand, while the scroll-bar test goes
 * through a whole framework style to show that polishing reaches the view that way too. The
 * watcher behind the polishing is shared static state, so a test that starts it also stops it, and
 * the lifetime test relies on that balance.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/BranchDelegate.h>
#include <VqQtComponents/Components/Widgets/StyledTreeView.h>
#include <VqQtComponents/Components/Widgets/TableView.h>
#include <VqQtComponents/Components/Widgets/TreeView.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include <QDrag>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::BranchDelegate;
    using VqQtComponents::StyledTreeView;
    using VqQtComponents::TreeView;

    // GoogleTest builds a new fixture for each test, so a test may change config, as the branch
    // line test does with its colour, without the next one seeing it.
    class TreeViewTest : public VqTest::EditorTest
    {
    protected:
        QProxyStyle style{ "Fusion" };
        TreeView::Config config = TreeView::defaultConfig();
        VqQtComponents::ScrollBar::Config scrollBarConfig = VqQtComponents::ScrollBar::defaultConfig();
    };

    TEST_F(TreeViewTest, TreeViewsArePolishedButTableViewsAreLeftAlone)
    {
        // Paired with the uninitializeWatcher call at the end of the test. Without that call a
        // watcher would stay alive and fail the first check of OneWatcherLivesWhileAnyStyleDoes
        // when both run in one process.
        TreeView::initializeWatcher();
        // Made here: a style keeps the watchers alive while it lives.
        VqQtComponents::Style framework{ QStyleFactory::create(QStringLiteral("Fusion")) };
        QTreeView tree;
        EXPECT_TRUE(TreeView::polish(&framework, &tree, scrollBarConfig, config));
        EXPECT_EQ(tree.indentation(), 20);
        VqQtComponents::TableView table;
        // Read before the two refused calls, so the later comparison proves that returning false
        // also means the table was not touched.
        const int indentation = table.indentation();
        EXPECT_FALSE(TreeView::polish(&framework, &table, scrollBarConfig, config));
        EXPECT_FALSE(TreeView::unpolish(&framework, &table, scrollBarConfig, config));
        EXPECT_EQ(table.indentation(), indentation);
        EXPECT_TRUE(TreeView::unpolish(&framework, &tree, scrollBarConfig, config));

        // The watcher repolishes on a property change; the switch itself reads back.
        TreeView::setBranchLinesEnabled(&tree, true);
        EXPECT_TRUE(TreeView::isBranchLinesEnabled(&tree));
        TreeView::uninitializeWatcher();
    }

    TEST_F(TreeViewTest, TheStyleGivesATreeViewTheFrameworksScrollBarsToo)
    {
        // The style stops at the tree-view hook, so the scroll bars must be polished there.
        VqQtComponents::Style framework{ QStyleFactory::create(QStringLiteral("Fusion")) };
        // Declared after the style so that the view is destroyed first: setStyle takes no
        // ownership, and a view must not outlive the style it points to.
        QTreeView tree;
        tree.setStyle(&framework);
        // The view is not shown in this test, so Qt would not polish it by itself; this call
        // forces the style's polish to run now.
        tree.ensurePolished();
        EXPECT_EQ(tree.indentation(), 20);
        // Checked before the value is read, because value() on an invalid variant gives a
        // default-constructed mode, which could match the expected one by accident.
        ASSERT_TRUE(tree.property("ScrollBarMode").isValid()) << "the scroll-bar watcher took the view";
        EXPECT_EQ(tree.property("ScrollBarMode").value<VqQtComponents::ScrollBar::ScrollBarMode>(), scrollBarConfig.defaultMode);
        tree.setStyle(nullptr);
    }

    TEST_F(TreeViewTest, OneWatcherLivesWhileAnyStyleDoes)
    {
        EXPECT_FALSE(TreeView::isWatcherAlive());
        // Starts and stops must balance: after two starts, one stop leaves the watcher alive and
        // the second ends it. The test also needs that no watcher is alive when it begins.
        TreeView::initializeWatcher();
        TreeView::initializeWatcher();
        TreeView::uninitializeWatcher();
        EXPECT_TRUE(TreeView::isWatcherAlive());
        TreeView::uninitializeWatcher();
        EXPECT_FALSE(TreeView::isWatcherAlive());
        TreeView::uninitializeWatcher(); // one too many changes nothing
        EXPECT_FALSE(TreeView::isWatcherAlive());
    }

    // Paints one indicator cell and hands back the picture, with the function's own answer in
    // drawn. The state flags stand in for the row's place in the tree, so no model is needed.
    QImage drawIndicator(const QTreeView& tree, const QStyle& style, const TreeView::Config& config, QStyle::State state,
                         bool* drawn)
    {
        QImage image(20, 20, QImage::Format_RGB32);
        // Gives unpainted pixels a known colour; a new QImage is uninitialised, and the checks for
        // "not red" would otherwise read random data.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 20, 20);
        option.state = state;
        *drawn = TreeView::drawBranchIndicator(&style, &option, &painter, &tree, config);
        return image;
    }

    TEST_F(TreeViewTest, BranchLinesConnectChildrenToTheirParent)
    {
        QTreeView tree;
        // setItemDelegate does not take ownership, so the tree is passed as the parent that
        // deletes the delegate.
        tree.setItemDelegate(new BranchDelegate(&tree));
        config.branchLineColor = Qt::red;
        bool drawn = false;
        // Branch lines are still off here: the delegate alone is enough for the function to report
        // that it handled the indicator.
        drawIndicator(tree, style, config, QStyle::State_Item, &drawn);
        EXPECT_TRUE(drawn);
        TreeView::setBranchLinesEnabled(&tree, true);

        // An item without State_Sibling is the last child. The centre of a 20 by 20 cell is (9, 9)
        // in integer arithmetic, so the vertical line is probed at x 9 and the arm at y 9.
        const QImage last = drawIndicator(tree, style, config, QStyle::State_Item, &drawn);
        EXPECT_EQ(last.pixel(9, 3), qRgb(255, 0, 0)); // down from the top to the middle
        EXPECT_EQ(last.pixel(15, 9), qRgb(255, 0, 0)); // then across to the right
        EXPECT_NE(last.pixel(9, 16), qRgb(255, 0, 0)); // nothing below: the last child

        const QImage middle = drawIndicator(tree, style, config, QStyle::State_Item | QStyle::State_Sibling, &drawn);
        EXPECT_EQ(middle.pixel(9, 16), qRgb(255, 0, 0));
        EXPECT_EQ(middle.pixel(15, 9), qRgb(255, 0, 0));

        // A sibling flag without the item flag is a cell further left, where an ancestor's line
        // passes by: the vertical runs on, but no arm leads to an item.
        const QImage passing = drawIndicator(tree, style, config, QStyle::State_Sibling, &drawn);
        EXPECT_EQ(passing.pixel(9, 16), qRgb(255, 0, 0));
        EXPECT_NE(passing.pixel(15, 9), qRgb(255, 0, 0));

        QTreeView plain; // no branch delegate: the base style draws
        drawIndicator(plain, style, config, QStyle::State_Item, &drawn);
        EXPECT_FALSE(drawn);
    }

    TEST_F(TreeViewTest, ParentsWithVisibleChildrenShiftTheirEditors)
    {
        QStandardItemModel model;
        auto* parent = new QStandardItem("parent");
        parent->appendRow(new QStandardItem("child"));
        model.appendRow(parent);
        model.appendRow(new QStandardItem("leaf"));
        QTreeView tree;
        tree.setModel(&model);
        // Set explicitly so that the expected shift does not depend on the style: a left edge of
        // 10 plus one indentation of 20 gives 30.
        tree.setIndentation(20);
        TreeView::setBranchLinesEnabled(&tree, true);

        QStyleOptionViewItem option;
        option.widget = &tree;
        option.rect = QRect(10, 0, 100, 20);
        const QModelIndex parentIndex = model.index(0, 0);
        EXPECT_EQ(BranchDelegate::shiftedOption(option, parentIndex).rect.left(), 30);
        EXPECT_EQ(BranchDelegate::shiftedOption(option, model.index(1, 0)).rect.left(), 10);
        // The model still has the child, but the view no longer shows it, so the editor must stay
        // at 10. Asking the model for its row count alone would not tell the two apart.
        tree.setRowHidden(0, parentIndex, true);
        EXPECT_EQ(BranchDelegate::shiftedOption(option, parentIndex).rect.left(), 10);
        TreeView::setBranchLinesEnabled(&tree, false);
        // Showing the child again leaves the switched-off branch lines as the one reason for the
        // editor to stay unshifted.
        tree.setRowHidden(0, parentIndex, false);
        EXPECT_EQ(BranchDelegate::shiftedOption(option, parentIndex).rect.left(), 10);
    }

    TEST_F(TreeViewTest, DragImageStacksTheRowsOfTheFirstColumn)
    {
        QStandardItemModel model;
        // The sizes differ so that the result shows how they combine: the width is the widest row,
        // 150, and the height is the sum, 20 + 20 + 24 = 64.
        const QSize sizes[] = { QSize(100, 20), QSize(150, 20), QSize(120, 24) };
        for (int i = 0; i < 3; ++i)
        {
            auto* item = new QStandardItem(QStringLiteral("row %1").arg(i));
            item->setSizeHint(sizes[i]);
            if (i == 1)
            {
                QPixmap red(16, 16);
                red.fill(Qt::red);
                item->setIcon(QIcon(red));
            }
            model.appendRow(item);
        }
        // In icon mode every item's rectangle is its own size hint.
        QListView list;
        list.setViewMode(QListView::IconMode);
        list.setModel(&model);
        list.resize(600, 200);
        list.show();
        for (int i = 0; i < 3; ++i)
        {
            // The image checks below are built on these sizes, so the test stops here if the view
            // lays the items out differently.
            ASSERT_EQ(list.visualRect(model.index(i, 0)).size(), sizes[i]) << i;
        }
        const QImage image = StyledTreeView::CreateDragImage(&list, { model.index(0, 0), model.index(1, 0), model.index(2, 0) });
        EXPECT_EQ(image.size(), QSize(150, 64));
        // The second row covers y 20 to 39, so the probe at (12, 32) falls inside its red icon.
        EXPECT_EQ(QColor(image.pixel(4 + 8, 24 + 8)), QColor(255, 0, 0));
        // The third row starts at y 40 and is 120 wide, so (140, 60) lies to its right. The
        // expected alpha is 0.35 * 255 = 89.25, rounded to 89.
        EXPECT_EQ(qAlpha(image.pixel(140, 60)), qRound(0.35 * 255)); // the dim band where nothing is drawn
    }

    TEST_F(TreeViewTest, DragsCountTheFirstColumnAndNeedMimeData)
    {
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem("name"));
        model.setItem(0, 1, new QStandardItem("type"));
        StyledTreeView tree;
        tree.setModel(&model);
        tree.show();
        // Two indexes but a single row: the image must be one row high, which fails if the second
        // column is stacked as a row of its own.
        const QModelIndexList wholeRow{ model.index(0, 0), model.index(0, 1) };
        const QImage image = StyledTreeView::CreateDragImage(&tree, wholeRow);
        EXPECT_EQ(image.height(), tree.visualRect(model.index(0, 0)).height());

        StyledTreeView::StartCustomDragInternal(&tree, wholeRow, Qt::CopyAction);
        auto* drag = tree.findChild<QDrag*>();
        ASSERT_NE(drag, nullptr);
        EXPECT_TRUE(drag->mimeData()->hasFormat("application/x-qstandarditemmodeldatalist"));
        EXPECT_EQ(model.rowCount(), 1); // nothing is removed afterwards

        // With no mime types the base model's mimeData returns null, which is how this class
        // reaches the path where no drag may be created.
        class NoMimeModel : public QStandardItemModel
        {
        public:
            QStringList mimeTypes() const override { return {}; }
        } silent;
        silent.appendRow(new QStandardItem("quiet"));
        StyledTreeView other;
        other.setModel(&silent);
        StyledTreeView::StartCustomDragInternal(&other, { silent.index(0, 0) }, Qt::CopyAction);
        EXPECT_EQ(other.findChild<QDrag*>(), nullptr);
    }

    TEST_F(TreeViewTest, ConfigurationFile)
    {
        VqTest::TempFolder folder("vqtreeview-");
        const QString path = QString::fromStdString((folder.Path() / "TreeViewConfig.ini").string());
        {
            // The inner block destroys this object, which writes the pending value to the file
            // before the next QSettings reads it.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("TreeView/BranchLineWidth", 2);
        }
        QSettings settings(path, QSettings::IniFormat);
        const TreeView::Config loaded = TreeView::loadConfig(settings);
        EXPECT_EQ(loaded.branchLineWidth, 2);
        // The file holds just the line width, so the colour has to come from the defaults.
        EXPECT_EQ(loaded.branchLineColor, QColor("#878787"));
    }
} // namespace
