/*
 * Tests the two steps that show a search match in a name: turning the name into rich text with the
 * matches marked, and painting that text in a cell. The first step is checked by comparing
 * strings. For the second, a list view paints through a small delegate, the view is grabbed as an
 * image, and pixels of exact colours are counted in chosen rectangles. Rows and delegate settings
 * must therefore be in place before the view is shown and grabbed.
 */
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Tests/Support/Deadline.h>

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
    using VqToolsFramework::RichTextHighlighter;

    // The mark-up is compared character for character, and its colour is the one the paint test
    // looks for in the image.
    const std::string Open = "<span style=\"background-color: #707070\">";
    const std::string Close = "</span>";

    TEST(RichTextHighlighterTest, MarksEveryOccurrenceFromTheEndWithoutOverlap)
    {
        struct Case
        {
            const char* m_display;
            const char* m_search;
            std::string m_expected;
        };
        // In "aaa" the search for "aa" begins at the end and takes the last two letters; the one
        // left over is too short for another match, so the mark comes after the first "a".
        // Searching from the front would put it before the last one. Case is ignored, but the
        // marked text keeps the name's own letters. An empty search, or one longer than the name,
        // marks nothing.
        const Case cases[] = {
            { "Box", "box", Open + "Box" + Close },
            { "aaa", "aa", "a" + Open + "aa" + Close },
            { "aaaa", "aa", Open + "aa" + Close + Open + "aa" + Close },
            { "Crate", "box", "Crate" },
            { "my box BOX", "Box", "my " + Open + "box" + Close + " " + Open + "BOX" + Close },
            { "boxer", "box", Open + "box" + Close + "er" },
            { "", "box", "" },
            { "Box", "", "Box" },
            { "Box", "a longer search text", "Box" },
            // The name's own mark-up characters stay text.
            { "a<b & c", "<", "a" + Open + "&lt;" + Close + "b &amp; c" },
            { "R&D", "d", "R&amp;" + Open + "D" + Close },
            { "<b>x</b>", "x", "&lt;b&gt;" + Open + "x" + Close + "&lt;/b&gt;" },
        };
        // The cases with mark-up characters need matching to run on the plain name and escaping to
        // come after it: in an already escaped "a&lt;b &amp; c" the search for "<" would find
        // nothing.
        for (const Case& c : cases)
        {
            EXPECT_EQ(RichTextHighlighter::HighlightText(c.m_display, c.m_search).toStdString(), c.m_expected)
                << "'" << c.m_display << "' searched for '" << c.m_search << "'";
        }
    }

    TEST(RichTextHighlighterTest, ALongNameFullOfMatchesIsMarkedWholeWithoutStalling)
    {
        // Highlighting runs inside the views' paint and data calls, once for every shown row.
        constexpr int Length = 200000;
        // Every letter is a match of its own, the worst case for the number of marks. Inserting
        // marks into one growing string would move its tail 200000 times.
        const QString name(Length, QLatin1Char('a'));
        QString marked;
        {
            VqTest::Deadline deadline("marking every letter of a long name", std::chrono::seconds(4));
            marked = RichTextHighlighter::HighlightText(name, QStringLiteral("A"));
        }
        const QString one = QString::fromStdString(Open + "a" + Close);
        // One marked letter takes 48 characters: 40 to open, the letter, and 7 to close. The
        // result must be 9,600,000 long, and together with the count below that leaves no room for
        // anything else.
        ASSERT_EQ(marked.size(), Length * one.size());
        EXPECT_EQ(marked.count(one), Length);
    }

    //! Paints each name the way the outliner does: the filter marked, on a dark cell.
    class HighlightingDelegate : public QStyledItemDelegate
    {
    public:
        QString m_filter;
        bool m_singleLine = false;
        int m_textWidth = 0; //!< 0: the whole cell

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            QStyleOptionViewItem itemOption(option);
            // Fills in the item's own data, such as its text and font, on a copy, because the
            // option passed in is const.
            initStyleOption(&itemOption, index);
            painter->fillRect(option.rect, Background);
            QRect textRect = option.rect;
            if (m_textWidth > 0)
            {
                // Only the text gets narrower; the whole cell is already filled, so text that ran
                // past its rectangle would show up against the background.
                textRect.setWidth(m_textWidth);
            }
            RichTextHighlighter::PaintHighlightedRichText(RichTextHighlighter::HighlightText(index.data().toString(), m_filter), painter,
                itemOption, textRect, QPoint(0, 0), m_singleLine);
        }
        // A fixed row height lets the tests work out where a row lies without asking the view.
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(400, RowHeight); }

        static constexpr int RowHeight = 90;
        static inline const QColor Background = QColor(0x10, 0x20, 0x60); // no blend of grey text on it is grey
    };

    class RichTextHighlighterPaintTest : public VqTest::EditorTest
    {
    protected:
        // Large bold letters have pixels fully inside their strokes, which carry the exact text
        // colour instead of a blend with the background. Without a frame the first row starts at
        // the top left corner, and the view's height fits two rows.
        void SetUp() override
        {
            QFont font = m_view.font();
            font.setPixelSize(24);
            font.setBold(true);
            m_view.setFont(font);
            m_view.setModel(&m_model);
            m_view.setItemDelegate(&m_delegate);
            m_view.setFrameShape(QFrame::NoFrame);
            m_view.resize(400, 2 * HighlightingDelegate::RowHeight);
        }

        void AddRow(const QString& name, bool enabled)
        {
            auto* item = new QStandardItem(name);
            // The view passes a disabled item to the delegate without the enabled state, which is
            // what the grey text depends on.
            item->setEnabled(enabled);
            m_model.appendRow(item);
        }

        QImage Show()
        {
            // An ASSERT would not compile here, since it returns without a value and this method
            // returns an image.
            EXPECT_TRUE(VqTest::ShowExposed(m_view));
            QImage image = m_view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return image;
        }

        //! Pixels of exactly this colour inside the rectangle.
        static int Count(const QImage& image, QRgb colour, const QRect& area)
        {
            int count = 0;
            // Keeps the pixel reads inside the image. If the two don't overlap, the loops don't
            // run and the count is 0.
            const QRect clipped = area.intersected(image.rect());
            for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            {
                for (int x = clipped.left(); x <= clipped.right(); ++x)
                {
                    // The mask drops the alpha byte, so only red, green and blue are compared.
                    count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
                }
            }
            return count;
        }

        //! Pixels that differ from the cell's background inside the rectangle.
        static int Drawn(const QImage& image, const QRect& area)
        {
            // The area must lie inside the image: pixels beyond its edge aren't counted as
            // background and would come out as drawn.
            return area.width() * area.height() - Count(image, HighlightingDelegate::Background.rgb(), area);
        }

        QRect Row(int row) const { return QRect(0, row * HighlightingDelegate::RowHeight, 400, HighlightingDelegate::RowHeight); }

        // The view is declared last and so destroyed first, while the model and delegate it points
        // to still exist.
        QStandardItemModel m_model;
        HighlightingDelegate m_delegate;
        QListView m_view;
    };

    TEST_F(RichTextHighlighterPaintTest, EnabledNamesAreWhiteDisabledOnesGreyAndTheMatchSitsOnTheHighlight)
    {
        m_delegate.m_filter = "box";
        AddRow("Box crate", true);
        AddRow("Box crate", false);
        const QImage image = Show();

        const QRgb highlight = qRgb(0x70, 0x70, 0x70);
        const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
        const QRgb grey = qRgb(0x7C, 0x7C, 0x7C);
        for (int row = 0; row < 2; ++row)
        {
            SCOPED_TRACE(row == 0 ? "enabled" : "disabled");
            const QRect cell = Row(row);
            EXPECT_GT(Count(image, highlight, cell), 200);
            // The highlight covers the match at the start of the name, not the rest.
            const int highlightRight = [&]
            {
                // Stays at -1 if the colour is nowhere in the row, which makes the check for more
                // than 20 fail.
                int right = -1;
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                {
                    for (int x = 0; x < image.width(); ++x)
                    {
                        if ((image.pixel(x, y) & 0xFFFFFF) == (highlight & 0xFFFFFF))
                        {
                            right = std::max(right, x);
                        }
                    }
                }
                return right;
            }();
            const int textRight = [&]
            {
                int right = -1;
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                {
                    for (int x = 0; x < image.width(); ++x)
                    {
                        const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
                        // Whatever is neither background nor highlight counts as text, including
                        // the blended pixels at the edges of letters.
                        if (pixel != (HighlightingDelegate::Background.rgb() & 0xFFFFFF) && pixel != (highlight & 0xFFFFFF))
                        {
                            right = std::max(right, x);
                        }
                    }
                }
                return right;
            }();
            EXPECT_GT(highlightRight, 20);
            // "Box" is 3 of 9 characters, so its mark must end before half the text width. A mark
            // over the whole name would reach about as far as the text.
            EXPECT_LT(highlightRight * 2, textRight) << "'Box' is about a third of 'Box crate'";
        }
        EXPECT_GT(Count(image, white, Row(0)), 20);
        EXPECT_EQ(Count(image, grey, Row(0)), 0);
        EXPECT_GT(Count(image, grey, Row(1)), 20);
        EXPECT_EQ(Count(image, white, Row(1)), 0);
    }

    TEST_F(RichTextHighlighterPaintTest, OneLineNamesAreCutAtTheRectangleAndCentredWrappedOnesBreakAtItsWidth)
    {
        // The filter matches nothing in the name, so no highlight is painted and the drawn pixels
        // are letters alone.
        m_delegate.m_filter = "zz";
        m_delegate.m_textWidth = 150;
        AddRow("alpha beta gamma delta epsilon", true);

        const QFontMetrics metrics(m_view.font());
        // Wrapped text starts below the document's margin of 4 at the row's top; one line sits in the
        // row's middle.
        const int wrappedTop = 4;
        // With a font height of 28, for example, the single line starts at (90 - 28) / 2 = 31.
        const int centredTop = (HighlightingDelegate::RowHeight - metrics.height()) / 2;
        struct Case
        {
            bool m_singleLine;
            int m_lineTop;
            bool m_secondLineDrawn;
        };
        for (const Case& c : { Case{ true, centredTop, false }, Case{ false, wrappedTop, true } })
        {
            SCOPED_TRACE(c.m_singleLine ? "single line" : "wrapped");
            m_delegate.m_singleLine = c.m_singleLine;
            // Changing the delegate's field tells the view nothing, so a repaint is asked for
            // before the next grab.
            m_view.viewport()->update();
            const QImage image = Show();
            const int firstLineBottom = c.m_lineTop + metrics.height();
            // The bands leave a pixel or so of slack around the line. Wrapped, with a font height
            // of 28, nothing may be drawn in pixel rows 0 to 2, the first line is sought in 3 to
            // 32 and the second in 34 to 89.
            const QRect above(0, 0, 150, c.m_lineTop - 1);
            const QRect firstLine(0, c.m_lineTop - 1, 150, metrics.height() + 2);
            const QRect secondLine(0, firstLineBottom + 2, 150, HighlightingDelegate::RowHeight - firstLineBottom - 2);
            const QRect rightOfText(150, 0, 250, HighlightingDelegate::RowHeight);

            EXPECT_GT(Drawn(image, firstLine), 50);
            EXPECT_EQ(Drawn(image, above), 0) << "nothing above the first line";
            // Checks both ways: wrapped text must draw more than 50 pixels here, a single line at
            // most 50.
            EXPECT_EQ(Drawn(image, secondLine) > 50, c.m_secondLineDrawn);
            EXPECT_EQ(Drawn(image, rightOfText), 0) << "the text is clipped to its rectangle";
            if (c.m_singleLine)
            {
                // Cut, not wrapped: the line runs up to the rectangle's edge.
                EXPECT_GT(Drawn(image, QRect(130, c.m_lineTop, 20, metrics.height())), 5);
            }
        }
    }
} // namespace
