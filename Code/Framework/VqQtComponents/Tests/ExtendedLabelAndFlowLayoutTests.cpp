#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>
#include <VqQtComponents/Components/Widgets/FlowLayout.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    using VqQtComponents::ExtendedLabel;

    QPixmap square(int width, int height)
    {
        QPixmap pixmap(width, height);
        pixmap.fill(Qt::green);
        return pixmap;
    }

    //! The two ways of giving the label its pixmap, by the mode each switches to.
    const std::vector<std::pair<const char*, void (ExtendedLabel::*)(const QPixmap&)>> PixmapModes = {
        { "fitting", &ExtendedLabel::setPixmap },
        { "aspect", &ExtendedLabel::setPixmapKeepAspectRatio },
    };

    class FixedItem : public QWidgetItem
    {
    public:
        FixedItem(QWidget* widget, QSize size)
            : QWidgetItem(widget)
            , m_size(size)
        {
        }
        QSize sizeHint() const override { return m_size; }
        QSize minimumSize() const override { return m_size; }

    private:
        QSize m_size;
    };

    class ExtendedLabelTest : public VqTest::EditorTest
    {
    };

    TEST_F(ExtendedLabelTest, PixmapsFitTheLabelOrFillItKeepingTheirAspect)
    {
        ExtendedLabel label;
        label.resize(100, 50);
        label.show();
        label.setPixmap(square(200, 200));
        EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(50, 50));
        EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
        label.setProperty("pixmapSize", QSize(40, 40));
        label.resize(100, 51);
        EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(40, 40));

        ExtendedLabel aspect;
        aspect.resize(100, 50);
        aspect.show();
        aspect.setPixmapKeepAspectRatio(square(10, 10));
        EXPECT_EQ(aspect.pixmap(Qt::ReturnByValue).size(), QSize(50, 50));
        aspect.setPixmapKeepAspectRatio(square(200, 200));
        EXPECT_EQ(aspect.pixmap(Qt::ReturnByValue).size(), QSize(200, 200));
        aspect.resize(100, 51);
        EXPECT_EQ(aspect.pixmap(Qt::ReturnByValue).size(), QSize(51, 51));

        aspect.setText("gone");
        aspect.resize(120, 60);
        EXPECT_TRUE(aspect.pixmap(Qt::ReturnByValue).isNull());
    }

    TEST_F(ExtendedLabelTest, HeightFollowsThePixmapAndPressesClick)
    {
        ExtendedLabel label;
        label.setPixmap(square(200, 100));
        EXPECT_EQ(label.heightForWidth(100), 50);
        label.setText("text");
        label.setWordWrap(true);
        QLabel plain("text");
        plain.setWordWrap(true);
        EXPECT_EQ(label.heightForWidth(100), plain.heightForWidth(100));
        EXPECT_EQ(ExtendedLabel::aspectRatio(3, 2), 1.5);

        QSignalSpy clicked(&label, &ExtendedLabel::clicked);
        label.show();
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::mousePress(&label, Qt::RightButton);
        EXPECT_EQ(clicked.count(), 2);
    }

    // A tall, thin picture asked about a wide label needs more height than an int holds: the
    // answer is the tallest a widget can be, never a wrapped or negative height.
    TEST_F(ExtendedLabelTest, HeightForAWidthBeyondWhatTheIntHoldsIsTheLargestWidgetHeight)
    {
        ExtendedLabel label;
        label.setPixmap(square(1, 2000));
        const struct
        {
            int width;
            int height;
        } cases[] = { { 8000, 16000000 }, { 8389, QWIDGETSIZE_MAX }, { 2000000, QWIDGETSIZE_MAX }, { QWIDGETSIZE_MAX, QWIDGETSIZE_MAX } };
        for (const auto& c : cases)
        {
            EXPECT_EQ(label.heightForWidth(c.width), c.height) << "width " << c.width;
        }
    }

    // The label scales its pixmap to whatever room it gets: a window that grew must be able
    // to shrink again, in either mode.
    TEST_F(ExtendedLabelTest, ALabelThatGrewWithItsWindowShrinksWithItAgain)
    {
        for (const auto& [name, setter] : PixmapModes)
        {
            SCOPED_TRACE(name);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* label = new ExtendedLabel(&window);
            layout->addWidget(label);
            window.resize(100, 100);
            window.show();
            (label->*setter)(square(10, 10));
            window.resize(400, 400);
            QApplication::processEvents();
            ASSERT_GT(label->pixmap(Qt::ReturnByValue).width(), 100);

            window.resize(100, 100);
            QApplication::processEvents();
            EXPECT_EQ(window.size(), QSize(100, 100));
            EXPECT_LE(label->width(), 100);
            EXPECT_LE(label->pixmap(Qt::ReturnByValue).width(), 100);
        }
    }

    // A preview taken away by setting an empty pixmap leaves the label blank in either mode, at once and after a
    // resize: the image set before must not stay on screen.
    TEST_F(ExtendedLabelTest, AnEmptyPixmapClearsThePictureShown)
    {
        for (const auto& [name, setter] : PixmapModes)
        {
            SCOPED_TRACE(name);
            ExtendedLabel label;
            label.resize(60, 60);
            ASSERT_TRUE(VqTest::ShowExposed(label));
            (label.*setter)(square(20, 20));
            const QPoint centre(30, 30);
            ASSERT_EQ(label.grab().toImage().pixelColor(centre), QColor(Qt::green));

            (label.*setter)(QPixmap());
            EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull());
            EXPECT_NE(label.grab().toImage().pixelColor(centre), QColor(Qt::green));
            label.resize(80, 80);
            QApplication::processEvents();
            EXPECT_NE(label.grab().toImage().pixelColor(centre), QColor(Qt::green));
        }
    }

    class FlowLayoutTest : public VqTest::EditorTest
    {
    };

    TEST_F(FlowLayoutTest, ItemsWrapWhenTheNextWouldNotFit)
    {
        QWidget host;
        auto* layout = new FlowLayout(&host, 0, 10, 5);
        QWidget* widgets[4];
        const QSize sizes[] = { QSize(40, 20), QSize(40, 20), QSize(40, 20), QSize(150, 30) };
        for (int i = 0; i < 4; ++i)
        {
            widgets[i] = new QWidget(&host);
            layout->addItem(new FixedItem(widgets[i], sizes[i]));
        }
        layout->setGeometry(QRect(0, 0, 100, 200));
        EXPECT_EQ(widgets[0]->geometry(), QRect(0, 0, 40, 20));
        EXPECT_EQ(widgets[1]->geometry(), QRect(50, 0, 40, 20));
        EXPECT_EQ(widgets[2]->geometry(), QRect(0, 25, 40, 20));
        // Wider than the layout: alone on its row.
        EXPECT_EQ(widgets[3]->geometry(), QRect(0, 50, 150, 30));
        EXPECT_EQ(layout->heightForWidth(100), 80);
        EXPECT_EQ(layout->minimumSize(), QSize(150, 30));
        EXPECT_EQ(layout->count(), 4);
        EXPECT_EQ(layout->itemAt(9), nullptr);
        EXPECT_EQ(layout->takeAt(-1), nullptr);
        delete layout->takeAt(3);
        EXPECT_EQ(layout->heightForWidth(100), 45);
    }

    // The minimum holds the widest and tallest item inside the margins on each side, whether or
    // not the four margins are alike.
    TEST_F(FlowLayoutTest, TheMinimumSizeAddsEachSidesOwnMargin)
    {
        const struct
        {
            QMargins margins;
            QSize minimum;
        } cases[] = { { QMargins(3, 3, 3, 3), QSize(46, 36) }, { QMargins(2, 4, 6, 8), QSize(48, 42) } };
        for (const auto& c : cases)
        {
            QWidget host;
            auto* layout = new FlowLayout(&host, 0, 0, 0);
            layout->setContentsMargins(c.margins);
            layout->addItem(new FixedItem(new QWidget(&host), QSize(40, 10)));
            layout->addItem(new FixedItem(new QWidget(&host), QSize(20, 30)));
            EXPECT_EQ(layout->minimumSize(), c.minimum) << c.margins.left() << "," << c.margins.top();
            EXPECT_EQ(layout->sizeHint(), c.minimum);
        }
    }

    // A row is as wide as the layout: items that end on its last pixel column share the row.
    TEST_F(FlowLayoutTest, ItemsThatFillTheRowExactlyShareIt)
    {
        struct Case
        {
            int secondWidth;
            QPoint secondAt;
        };
        const Case cases[] = { { 49, QPoint(50, 0) }, { 50, QPoint(50, 0) }, { 51, QPoint(0, 25) } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.secondWidth);
            QWidget host;
            auto* layout = new FlowLayout(&host, 2, 0, 5);
            auto* first = new QWidget(&host);
            auto* second = new QWidget(&host);
            layout->addItem(new FixedItem(first, QSize(50, 20)));
            layout->addItem(new FixedItem(second, QSize(c.secondWidth, 20)));
            layout->setGeometry(QRect(10, 10, 104, 100)); // 100 wide inside the margins
            EXPECT_EQ(second->pos(), c.secondAt + QPoint(12, 12));
            EXPECT_EQ(layout->heightForWidth(104), c.secondAt.y() + 20 + 4);
        }
    }

    TEST_F(FlowLayoutTest, EmptyLayoutsAndSpacersNeedOnlyTheirMargins)
    {
        FlowLayout empty(4, -1, -1);
        EXPECT_EQ(empty.heightForWidth(100), 8);
        EXPECT_TRUE(empty.hasHeightForWidth());
        // A spacer has no widget of its own to ask for a gap.
        FlowLayout spacers(0, -1, -1);
        spacers.addItem(new QSpacerItem(30, 10));
        spacers.addItem(new QSpacerItem(30, 10));
        EXPECT_EQ(spacers.heightForWidth(200), 10);
    }
} // namespace
