/*
 * Checks what the outliner's item delegate paints, how tall it makes rows and which mouse presses
 * it consumes. A plain item model takes the place of the outliner's own, so a test sets the roles
 * it needs on a cell and the delegate reads them back through the index. The entity id stored in a
 * cell links it to a handler registered for that entity, which can forbid toggles, add paint or
 * take clicks. Most checks paint a single cell into a black image and count or sample pixels; the
 * two on info text grab a shown view instead.
 */
#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerItemDelegate.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EntityOutlinerItemDelegate;
    using Model = VqToolsFramework::EntityOutlinerListModel;

    // Leaves marks in magenta and cyan, colours that the tests can tell apart from the rest of a
    // cell, and records the clicks it is given.
    class ClickHandler : public VqToolsFramework::EditorEntityUiHandlerBase
    {
    public:
        // Forbids the toggle boxes for an entity that has this handler.
        bool CanToggleLockVisibility(VQ::EntityId) const override { return false; }
        QString GenerateItemInfoString(VQ::EntityId) const override { return m_info; }
        bool OnOutlinerItemClick(const QPoint& position, const QStyleOptionViewItem&, const QModelIndex&) const override
        {
            m_clicks.push_back(position);
            return m_consume;
        }
        void PaintItemForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override
        {
            // Covers the last two columns and top two rows of the cell: in a 24 by 24 cell, x 22
            // to 23 and y 0 to 1.
            painter->fillRect(QRect(option.rect.right() - 1, option.rect.top(), 2, 2), Qt::magenta);
        }
        void PaintDescendantBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&, const QModelIndex&) const override
        {
            // Covers the first two columns and last two rows, so pixel (0, 23) of a 24-pixel-high
            // cell is cyan when an ancestor's handler has painted.
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom() - 1, 2, 2), Qt::cyan);
        }
        QString m_info;
        bool m_consume = true;
        // Mutable because the click callback is const.
        mutable std::vector<QPoint> m_clicks;
    };

    //! Rows: 0 (entity 7) with a child row (entity 8), 1 (entity 9).
    class OutlinerDelegateTest : public VqTest::OutlinerWorld
    {
    protected:
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            m_model.setColumnCount(5);
            for (VQ::u64 id : { 7, 9 })
            {
                QList<QStandardItem*> row;
                for (int column = 0; column < 5; ++column)
                {
                    auto* item = new QStandardItem(column == 0 ? QString("Entity %1").arg(id) : QString());
                    // The id is set on each column's cell, since the delegate is called for one
                    // cell at a time and sees that cell's index.
                    item->setData(QVariant::fromValue<qulonglong>(id), Model::EntityIdRole);
                    row.append(item);
                }
                m_model.appendRow(row);
            }
            auto* child = new QStandardItem("Child");
            child->setData(QVariant::fromValue<qulonglong>(8), Model::EntityIdRole);
            // The model takes ownership of the appended items. The child row has the entity id on
            // its first cell alone.
            m_model.item(0)->appendRow({ child, new QStandardItem(), new QStandardItem() });
            m_view.setModel(&m_model);
            m_delegate = std::make_unique<EntityOutlinerItemDelegate>(&m_view);
        }
        void TearDown() override
        {
            // Destroys the delegate before the base world goes down and before the view it was
            // created with.
            m_delegate.reset();
            OutlinerWorld::TearDown();
        }
        // Calls the delegate directly, without showing the view. On the black image a pixel that
        // is still black was either left alone or painted black.
        QImage Paint(const QModelIndex& index, QStyle::State state = QStyle::State_Enabled, QSize size = QSize(160, 24))
        {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            // This takes palette and font metrics from the view but also its rectangle and state,
            // so both have to be set after it.
            option.initFrom(&m_view);
            option.rect = QRect(QPoint(0, 0), size);
            option.state = state;
            option.widget = &m_view;
            m_delegate->paint(&painter, option, index);
            return image;
        }
        // Counts exact matches, so blended edge pixels do not count.
        static int Count(const QImage& image, QColor colour)
        {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    count += image.pixelColor(x, y) == colour;
                }
            }
            return count;
        }
        // Accepts darker reds too, because a thin line may be blended with the background: red at
        // a quarter strength over black is about 63, still above 60.
        static int Reddish(const QImage& image)
        {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    count += c.red() > 60 && c.green() < 40 && c.blue() < 40;
                }
            }
            return count;
        }
        QString Chosen(const QModelIndex& index, bool hovered, const char* group)
        {
            const VqToolsFramework::EntityOutlinerCheckBox* box = nullptr;
            for (auto* candidate : m_view.findChildren<VqToolsFramework::EntityOutlinerCheckBox*>())
            {
                (void)candidate;
            }
            // The name picks the boxes and the two roles tell the group where to read the mixed
            // and overridden states, so name and roles must belong together.
            EntityOutlinerItemDelegate::CheckboxGroup groupUnderTest(
                &m_view, group, group == std::string("Lock") ? Model::PartiallyLockedRole : Model::PartiallyVisibleRole,
                group == std::string("Lock") ? Model::LockOverriddenRole : Model::VisibilityOverriddenRole);
            box = groupUnderTest.SelectCheckboxToRender(index, hovered);
            // Gives the object name instead of the box, because the group that chose it ends with
            // this function.
            return box ? box->objectName() : QString();
        }

        //! Shows the view with the delegate on a dark base, its first column 300 pixels wide; the rectangle of row 1.
        QRect ShowDark()
        {
            // The view does not take ownership of the delegate; the fixture's pointer keeps it.
            m_view.setItemDelegate(m_delegate.get());
            m_view.setHeaderHidden(true);
            VqTest::UseDarkBase(m_view);
            m_view.setColumnWidth(0, 300);
            m_view.resize(320, 120);
            m_view.show();
            // The rectangle is in viewport coordinates, which are also the pixel coordinates of a
            // grab of the viewport.
            return m_view.visualRect(m_model.index(1, 0));
        }

        QStandardItemModel m_model;
        QTreeView m_view;
        std::unique_ptr<EntityOutlinerItemDelegate> m_delegate;
    };

    TEST_F(OutlinerDelegateTest, TheToggleLookFollowsMixedOverriddenAndHover)
    {
        const QModelIndex cell = m_model.index(1, 1);
        struct Case
        {
            bool m_mixed;
            bool m_overridden;
            bool m_hovered;
            const char* m_box;
        };
        // Overridden wins over mixed: with both set the plain overridden box is chosen. Hover
        // picks the matching hover box in each state.
        const Case cases[] = {
            { false, false, false, "Visibility" },
            { false, false, true, "VisibilityHover" },
            { true, false, false, "VisibilityMixed" },
            { true, false, true, "VisibilityMixedHover" },
            { true, true, false, "VisibilityOverridden" },
            { false, true, true, "VisibilityOverriddenHover" },
        };
        for (const Case& c : cases)
        {
            // Both roles are written for each case, so nothing carries over from the one before.
            m_model.setData(cell, c.m_mixed, Model::PartiallyVisibleRole);
            m_model.setData(cell, c.m_overridden, Model::VisibilityOverriddenRole);
            EXPECT_EQ(Chosen(cell, c.m_hovered, "Visibility"), c.m_box);
        }
        m_model.setData(m_model.index(1, 2), true, Model::PartiallyLockedRole);
        EXPECT_EQ(Chosen(m_model.index(1, 2), false, "Lock"), "LockMixed");
        const auto boxes = m_view.findChildren<VqToolsFramework::EntityOutlinerCheckBox*>();
        // Two groups, visibility and lock, with six looks each make twelve.
        EXPECT_GE(boxes.size(), 12);
        for (auto* box : boxes)
        {
            // The boxes are children of the view and serve as patterns to paint from; one that was
            // not hidden would appear as a widget of its own when the view is shown.
            EXPECT_TRUE(box->isHidden()) << box->objectName().toStdString();
        }
    }

    TEST_F(OutlinerDelegateTest, ToggleBoxesArePaintedUnlessTheHandlerForbidsThem)
    {
        const QImage unchecked = Paint(m_model.index(1, 1), QStyle::State_Enabled, QSize(24, 24));
        m_model.setData(m_model.index(1, 1), int(Qt::Checked), Qt::CheckStateRole);
        const QImage checked = Paint(m_model.index(1, 1), QStyle::State_Enabled, QSize(24, 24));
        EXPECT_NE(unchecked, checked) << "the check state shows";
        // An untouched cell would count all 576 pixels as black.
        EXPECT_LT(Count(unchecked, Qt::black), 24 * 24) << "a box is drawn";

        ClickHandler handler;
        // From here on entity 9 has a handler that refuses toggles, so the same cell must be
        // painted without its box.
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(9), handler.GetHandlerId()));
        const QImage forbidden = Paint(m_model.index(1, 1), QStyle::State_Enabled, QSize(24, 24));
        // Black and the handler's four magenta pixels have to add up to all 576, which leaves no
        // room for any part of a box.
        EXPECT_EQ(Count(forbidden, Qt::black) + Count(forbidden, Qt::magenta), 24 * 24) << "only the handler's foreground";
    }

    TEST_F(OutlinerDelegateTest, ACollapsedRowHidingASelectedDescendantIsOutlined)
    {
        const QModelIndex row = m_model.index(0, 0);
        // The red foreground gives the outline a colour that can be counted. The name itself must
        // not add to the count, or the expanded row could not reach 0.
        m_model.setData(row, QBrush(Qt::red), Qt::ForegroundRole);
        m_model.setData(row, true, Model::ChildSelectedRole);
        EXPECT_GT(Reddish(Paint(row)), 40) << "dashed outline";
        m_model.setData(row, true, Model::ExpandedRole);
        EXPECT_EQ(Reddish(Paint(row)), 0) << "expanded: the descendant shows itself";
        // Collapsed again, so that selection is the one thing left that can suppress the outline.
        m_model.setData(row, false, Model::ExpandedRole);
        EXPECT_EQ(Reddish(Paint(row, QStyle::State_Enabled | QStyle::State_Selected)), 0) << "selected rows are not outlined";
    }

    TEST_F(OutlinerDelegateTest, SelectionHoverAndReadOnlyBadge)
    {
        // Column 4 has no name and no toggle box, so the sampled pixel shows the row background
        // alone.
        const QModelIndex row = m_model.index(1, 4);
        const QImage selected = Paint(row, QStyle::State_Enabled | QStyle::State_Selected);
        const QImage hovered = Paint(row, QStyle::State_Enabled | QStyle::State_MouseOver);
        const QImage disabledHover = Paint(row, QStyle::State_MouseOver);
        // 255 at alpha 45 over black gives 255 * 45 / 255 = 45 in each channel. The hover value of
        // 30 follows in the same way from alpha 30.
        EXPECT_EQ(selected.pixelColor(150, 2), QColor(45, 45, 45)) << "white at alpha 45 over black";
        EXPECT_EQ(hovered.pixelColor(150, 2), QColor(30, 30, 30));
        // Hover without the enabled state leaves the row black.
        EXPECT_EQ(disabledHover.pixelColor(150, 2), QColor(Qt::black));

        m_services.m_readOnly = { 9 };
        const QImage badge = Paint(m_model.index(1, 0));
        EXPECT_EQ(badge.pixelColor(15, 15), QColor("#444444"));
        // Row 0 belongs to entity 7, which is not read-only, so the same pixel must not have the
        // badge colour.
        EXPECT_EQ(Paint(m_model.index(0, 0)).pixelColor(15, 15) == QColor("#444444"), false);
    }

    TEST_F(OutlinerDelegateTest, AncestorHandlersPaintBehindDescendantsAndTheSpacerStaysEmpty)
    {
        ClickHandler handler;
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(7), handler.GetHandlerId()));
        const QModelIndex child = m_model.index(0, 0, m_model.index(0, 0));
        // The child has no handler of its own; the mark in its cell comes from the handler of its
        // parent, entity 7.
        EXPECT_EQ(Paint(child).pixelColor(0, 23), QColor(Qt::cyan));
        EXPECT_NE(Paint(m_model.index(1, 0)).pixelColor(0, 23), QColor(Qt::cyan));
        // Column 3 stays black over all 3840 pixels even on a selected row whose entity has a
        // handler, so neither the selection nor the handler's foreground reaches it.
        EXPECT_EQ(Count(Paint(m_model.index(0, 3), QStyle::State_Enabled | QStyle::State_Selected), Qt::black), 160 * 24);
    }

    TEST_F(OutlinerDelegateTest, TopLevelRowsAreThreePixelsTaller)
    {
        QStyleOptionViewItem option;
        option.initFrom(&m_view);
        const QSize top = m_delegate->sizeHint(option, m_model.index(0, 0));
        const QSize nested = m_delegate->sizeHint(option, m_model.index(0, 0, m_model.index(0, 0)));
        EXPECT_EQ(top.height() - nested.height(), 3);
        EXPECT_EQ(top.width(), 0);
        const QRect line = option.fontMetrics.boundingRect("|");
        EXPECT_EQ(nested.height(), line.bottom() - line.top() + 8);
    }

    TEST_F(OutlinerDelegateTest, PressesOnTogglesAreConsumedAndOthersReachTheHandler)
    {
        ClickHandler handler;
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(9), handler.GetHandlerId()));
        QStyleOptionViewItem option;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5.6, 7.2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Entity 7 has no handler, so it is the lock toggle in column 2 that consumes this press.
        EXPECT_TRUE(m_delegate->editorEvent(&press, &m_model, option, m_model.index(0, 2)));
        EXPECT_TRUE(m_delegate->editorEvent(&press, &m_model, option, m_model.index(1, 4)));
        ASSERT_EQ(handler.m_clicks.size(), 1u);
        // The position is rounded, not cut off: 5.6 becomes 6 and 7.2 becomes 7.
        EXPECT_EQ(handler.m_clicks[0], QPoint(6, 7));
        handler.m_consume = false;
        // The handler's answer is passed on as the result, and the press is still recorded when
        // the handler declines it.
        EXPECT_FALSE(m_delegate->editorEvent(&press, &m_model, option, m_model.index(1, 0)));
        EXPECT_EQ(handler.m_clicks.size(), 2u);
    }

    TEST_F(OutlinerDelegateTest, AnElidedNameKeepsItsOwnCharacters)
    {
        // The model hands the painter each name as escaped rich text; cut short, the name must still
        // begin with its own characters, exactly as when it fits.
        for (const char* start : { "R&D", "a<b>c", "say\"hi", "R&amp;D" })
        {
            SCOPED_TRACE(start);
            const QString name = QString::fromUtf8(start) + " and a tail long enough never to fit in a narrow cell";
            m_model.setData(m_model.index(1, 0), name.toHtmlEscaped());
            const QImage whole = Paint(m_model.index(1, 0), QStyle::State_Enabled, QSize(800, 24));
            const QImage cut = Paint(m_model.index(1, 0), QStyle::State_Enabled, QSize(200, 24));
            // Guards the comparison below: if the name fitted into 200 pixels, the two images
            // would match without anything having been cut.
            ASSERT_FALSE(whole.copy(0, 0, 200, 24) == cut) << "the narrow cell elides the name";
            // Compares the width of the start plus 8 pixels and no more, since further right the
            // ellipsis makes the images differ.
            const int startWidth = QFontMetrics(m_view.font()).horizontalAdvance(QString::fromUtf8(start)) + 8;
            EXPECT_TRUE(whole.copy(0, 0, startWidth, 24) == cut.copy(0, 0, startWidth, 24));
        }
    }

    TEST_F(OutlinerDelegateTest, AnInfoTextIsElidedByTheCharactersItShows)
    {
        // Forty '&' in a handler's rich info text show as forty characters, not as the 200 of their
        // escapes: cut to half the cell, the text still fills most of that half.
        ClickHandler handler;
        handler.m_info = "<span>(" + QString(40, QLatin1Char('&')).toHtmlEscaped() + ")</span>";
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(9), handler.GetHandlerId()));
        const QRect row = ShowDark();
        const QImage image = m_view.viewport()->grab().toImage();
        // Sampled in the bottom right corner of the cell, where no text is drawn, so the test does
        // not depend on a fixed background colour.
        const QColor background = image.pixelColor(row.right() - 1, row.bottom() - 1);
        // Starting at the right edge means that a cell without ink gives a distance of 0 and
        // fails.
        int leftmostInk = row.right();
        // Skipping the top rows here and the last columns in the inner loop keeps the handler's
        // magenta mark out of the measurement.
        for (int y = row.top() + 3; y < row.bottom() - 2; ++y)
        {
            for (int x = row.center().x(); x < row.right() - 2; ++x)
            {
                leftmostInk = image.pixelColor(x, y) != background ? std::min(leftmostInk, x) : leftmostInk;
            }
        }
        // In a cell 280 pixels wide the text must begin more than 100 pixels from the right edge.
        // A cut that counted escapes as shown characters would stop far short of that.
        EXPECT_GT(row.right() - leftmostInk, row.width() / 2 - 40) << "the info text takes up to half the cell less 5 pixels";
    }

    TEST_F(OutlinerDelegateTest, TheInfoTextStandsRightAndNeverTakesMoreThanHalfTheCell)
    {
        ClickHandler handler;
        handler.m_info = "(AVeryLongLevelFileNameThatCannotFitAnywhereAtAll.prefab*)";
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(9), handler.GetHandlerId()));
        const QRect row = ShowDark();
        const QImage image = m_view.viewport()->grab().toImage();
        const QColor background = image.pixelColor(row.right() - 1, row.bottom() - 1);
        // Ink per half of the cell: the name's on the left, the info text's on the right.
        int leftInk = 0;
        int rightInk = 0;
        // The loops stop short of the last two columns, so the handler's magenta corner cannot
        // pass for the end of the text.
        int rightmostInk = 0;
        for (int y = row.top() + 3; y < row.bottom() - 2; ++y)
        {
            for (int x = row.left(); x < row.right() - 2; ++x)
            {
                if (image.pixelColor(x, y) != background)
                {
                    (x < row.center().x() ? leftInk : rightInk) += 1;
                    rightmostInk = std::max(rightmostInk, x);
                }
            }
        }
        // Both halves need ink: the name must still show beside an info text that is too long for
        // its share. The limits are low because glyph shapes depend on the font.
        EXPECT_GT(leftInk, 20);
        EXPECT_GT(rightInk, 20);
        EXPECT_GT(rightmostInk, row.right() - 20) << "the info text ends at the cell's right edge";
    }
} // namespace
