/*
 * Drives a BaseLogView on a ListLogDataModel and checks what a user would see or paste: clipboard
 * text, row heights, grabbed pixels and clicked links. The fixture owns the view and the model,
 * but each test connects the two itself, before or after filling the model. Tests that click or
 * read pixels resize and show the view first, since cell rectangles and painting depend on a
 * laid-out viewport. The last two tests do without the fixture: one works a LogPanelLayout
 * directly, the other needs a moment when no view exists.
 */
#include <VqToolsFramework/UI/Logging/BaseLogView.h>
#include <VqToolsFramework/UI/Logging/LogDataModels.h>
#include <VqToolsFramework/UI/Logging/LogPanelLayout.h>

#include "Common/RecordingTrace.h"
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    namespace LP = VqToolsFramework::LogPanel;

    // Compares the whole label, case included, and returns null when nothing matches. Callers
    // trigger the result directly, so the text must be one that the context menu test lists.
    QAction* ActionNamed(QWidget& widget, const QString& text)
    {
        for (QAction* action : widget.actions())
        {
            if (action->text() == text)
            {
                return action;
            }
        }
        return nullptr;
    }

    class BaseLogViewTest : public VqTest::EditorTest
    {
    protected:
        // Appends the lines and commits once, so a call reaches the view as one batch. The loop
        // variable is a copy: the caller's list is const, and AppendLine may take the text out of
        // the line it is given.
        void Fill(const std::vector<LogLine>& lines)
        {
            for (LogLine line : lines)
            {
                m_model.AppendLine(line);
            }
            m_model.CommitAdd();
        }

        // Clicks the centre of the row's cell in column 1, in viewport coordinates. The view must
        // be shown and the row scrolled into sight, or the rectangle does not lie where the click
        // can land.
        void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            QTableView* table = m_view.GetTableView();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(m_model.index(row, 1)).center());
        }

        // Declared ahead of the model, so it is built first and the lines' icons, which exist only
        // while a view does, are there. Members are destroyed in reverse, so the model goes while
        // the view still stands.
        LP::BaseLogView m_view;
        LP::ListLogDataModel m_model;
    };

    TEST_F(BaseLogViewTest, ContextMenuCopiesTheSelectedRowsAsText)
    {
        EXPECT_EQ(m_view.contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList texts;
        for (QAction* action : m_view.actions())
        {
            texts << action->text();
        }
        // Comparing the lists fixes the order of the menu entries as well as their labels.
        EXPECT_EQ(texts, (QStringList{ "Select All", "Select None", "Copy", "Copy All" }));

        // The second line has an empty window name, to show that its field is kept in the copied
        // text and not dropped with its separators.
        Fill({ LogLine("first", "Asset", LogLine::LogType::Info, 0), LogLine("second", "", LogLine::LogType::Info, 0),
            LogLine("third", "Render", LogLine::LogType::Info, 0) });
        m_view.ConnectModelToView(&m_model);
        m_view.resize(700, 300);
        ASSERT_TRUE(VqTest::ShowExposed(m_view));

        // A known text tells a Copy that leaves the clipboard alone from one that overwrites it
        // with nothing.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        ActionNamed(m_view, "Copy")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched")); // nothing selected

        // The plain click selects row 1 by itself, and the click with Control adds row 2 to it.
        // Row 0 stays out, so "first" must not turn up in the copy.
        ClickRow(1);
        ClickRow(2, Qt::ControlModifier);
        ActionNamed(m_view, "Copy")->trigger();
        // Row 0's time text stands in for the other rows too. That works because the three lines
        // are built with the same last argument, 0, and so show the same time.
        const QString time = m_model.index(0, 1).data().toString();
        ASSERT_FALSE(time.isEmpty());
        // Each row becomes time, window and message joined by " - " and ended by a newline, the
        // last row included. The empty window leaves two spaces between its dashes.
        EXPECT_EQ(QApplication::clipboard()->text(), time + " -  - second\n" + time + " - Render - third\n");

        ActionNamed(m_view, "Select None")->trigger();
        EXPECT_TRUE(m_view.GetTableView()->selectionModel()->selectedRows().isEmpty());
        ActionNamed(m_view, "Select All")->trigger();
        EXPECT_EQ(m_view.GetTableView()->selectionModel()->selectedRows().size(), 3);

        ActionNamed(m_view, "Copy All")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(),
            time + " - Asset - first\n" + time + " -  - second\n" + time + " - Render - third\n");
    }

    // With no rows, CopyAll still writes to the clipboard and replaces "old" with an empty text.
    // Copy with an empty selection behaves differently and leaves the clipboard as it was. The
    // view need not be shown for this.
    TEST_F(BaseLogViewTest, CopyAllOfAnEmptyModelEmptiesTheClipboard)
    {
        m_view.ConnectModelToView(&m_model);
        QApplication::clipboard()->setText(QStringLiteral("old"));
        m_view.CopyAll();
        EXPECT_EQ(QApplication::clipboard()->text(), QString());
    }

    // The icon, time and window columns get their widths as soon as a model is connected, before
    // the view is shown, while the message column stretches over what is left. The second half
    // follows row heights, which depend on whether the view is visible when rows arrive.
    TEST_F(BaseLogViewTest, ColumnsAndRowHeights)
    {
        m_view.ConnectModelToView(&m_model);
        QTableView* table = m_view.GetTableView();
        EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 22);
        EXPECT_EQ(table->horizontalHeader()->sectionSize(1), 132);
        EXPECT_EQ(table->horizontalHeader()->sectionSize(2), 182);
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
        EXPECT_TRUE(table->horizontalHeader()->isHidden());

        // Rows that arrive while the view is hidden keep the default height until it is shown.
        Fill({ LogLine("one\ntwo\nthree\nfour", "w", LogLine::LogType::Info, 0) });
        EXPECT_EQ(table->rowHeight(0), 25);
        m_view.resize(700, 300);
        ASSERT_TRUE(VqTest::ShowExposed(m_view));
        // Showing the view is what fits the waiting row: four lines of text need more than the
        // default 25 pixels.
        EXPECT_GT(table->rowHeight(0), 25);

        Fill({ LogLine("a\nb\nc\nd", "w", LogLine::LogType::Info, 0) });
        EXPECT_GT(table->rowHeight(1), 25); // visible: resized on arrival
    }

    // Recognises the icons by counting coloured pixels inside each cell. The model is filled
    // before it is connected, so the view must also pick up rows that were there already.
    TEST_F(BaseLogViewTest, SeverityIconsAreDrawnInTheIconColumn)
    {
        Fill({ LogLine("bad", "w", LogLine::LogType::Error, 0), LogLine("hm", "w", LogLine::LogType::Warn, 0) });
        m_view.ConnectModelToView(&m_model);
        m_view.resize(700, 300);
        ASSERT_TRUE(VqTest::ShowExposed(m_view));
        QTableView* table = m_view.GetTableView();
        // The grab covers the viewport from its top left corner, so the rectangles from visualRect
        // index the image directly, as long as one logical pixel is one image pixel.
        const QImage image = table->viewport()->grab().toImage();
        // The marks are symbols with a sign on them: their colour fills most of the cell's middle, not
        // its centre pixel alone.
        const auto pixelsLike = [&image](const QRect& cell, auto like) {
            // The loops include bottom() and right(), because QRect counts those as the last
            // pixels inside the rectangle.
            int count = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
            {
                for (int x = cell.left(); x <= cell.right(); ++x)
                {
                    count += like(image.pixelColor(x, y)) ? 1 : 0;
                }
            }
            return count;
        };
        // No pixel can satisfy both tests, since red needs green below 90 and amber needs it above
        // 150. A colour of (220, 60, 60) counts as red and (230, 190, 40) as amber.
        const auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 90; };
        const auto amber = [](const QColor& c) { return c.red() > 180 && c.green() > 150 && c.blue() < 90; };
        const QRect errorCell = table->visualRect(m_model.index(0, 0));
        const QRect warningCell = table->visualRect(m_model.index(1, 0));
        // Each cell must hold plenty of its own colour and none of the other, so swapped icons
        // fail as surely as absent ones.
        EXPECT_GT(pixelsLike(errorCell, red), 40);
        EXPECT_EQ(pixelsLike(errorCell, amber), 0);
        EXPECT_GT(pixelsLike(warningCell, amber), 30);
        EXPECT_EQ(pixelsLike(warningCell, red), 0);
    }

    // Follows a link from the message markup through the editor label to the view's
    // onLinkActivated signal. The second message shows the other side: a bare <b> tag does not
    // make a message rich.
    TEST_F(BaseLogViewTest, ALinkInARichMessageReachesTheView)
    {
        Fill({ LogLine("<a href=\"asset://rock\">rock</a>", "w", LogLine::LogType::Info, 0), LogLine("plain <b>text</b>", "w", LogLine::LogType::Info, 0) });
        m_view.ConnectModelToView(&m_model);
        m_view.resize(700, 300);
        ASSERT_TRUE(VqTest::ShowExposed(m_view));
        QSignalSpy links(&m_view, &LP::BaseLogView::onLinkActivated);
        QTableView* table = m_view.GetTableView();

        QStyleOptionViewItem option;
        option.rect = table->visualRect(m_model.index(1, 3));
        // Asking the delegate directly, with no parent, leaves the widget to the test, hence the
        // unique_ptr. It also keeps this label out of the viewport, where the later findChild must
        // find only the editor opened by edit().
        std::unique_ptr<QWidget> plain(table->itemDelegate()->createEditor(nullptr, option, m_model.index(1, 3)));
        ASSERT_NE(qobject_cast<QLabel*>(plain.get()), nullptr);
        EXPECT_EQ(static_cast<QLabel*>(plain.get())->textFormat(), Qt::PlainText);
        // Only the message column opens an editor. The window column yields null, so nothing is
        // left to free here.
        EXPECT_EQ(table->itemDelegate()->createEditor(nullptr, option, m_model.index(1, 2)), nullptr);

        table->edit(m_model.index(0, 3));
        auto* label = table->viewport()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::RichText);
        // The click lands 8 pixels inside the left margin at half height, on the word "rock",
        // because the link is the label's whole text. QLabel reports a link only when the mouse
        // hits the linked text.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(label->contentsMargins().left() + 8, label->height() / 2));
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("asset://rock"));
    }

    // Row 0 carries a style attribute and must come out in red. Row 1 has only a bare tag, so it
    // is drawn literally, and it serves as the control that ordinary row text is not counted as
    // red.
    TEST_F(BaseLogViewTest, RichMessagesArePaintedAsHtml)
    {
        Fill({ LogLine("<span style=\"color:#ff0000\">WWWWWWWWWWWWWWWW</span>", "w", LogLine::LogType::Info, 0),
            LogLine("<b>WWWWWWWWWWWWWWWW</b>", "w", LogLine::LogType::Info, 0) });
        m_view.ConnectModelToView(&m_model);
        m_view.resize(700, 300);
        ASSERT_TRUE(VqTest::ShowExposed(m_view));
        QTableView* table = m_view.GetTableView();
        const QImage image = table->viewport()->grab().toImage();
        const auto countRed = [&](int row) {
            const QRect cell = table->visualRect(m_model.index(row, 3));
            int red = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
            {
                for (int x = cell.left(); x <= cell.right(); ++x)
                {
                    const QColor pixel = image.pixelColor(x, y);
                    red += (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) ? 1 : 0;
                }
            }
            return red;
        };
        EXPECT_GT(countRed(0), 30); // the span's colour, not the line's own text colour
        EXPECT_EQ(countRed(1), 0);
        // A plain message is drawn as it stands, tags included.
        EXPECT_EQ(m_model.index(1, 3).data().toString(), QStringLiteral("<b>WWWWWWWWWWWWWWWW</b>"));
    }

    // Each markup goes through both ways of rendering it, the painted cell and the editor label,
    // since either could load the picture by itself. The process id in the file name keeps test
    // runs at the same time from sharing a picture.
    TEST_F(BaseLogViewTest, RichMessagesReadNoFilesTheyName)
    {
        // A file named in a message's markup is never read: a FIFO or a device there would hang the
        // panel. A tall red picture shows whether it was.
        const std::string picture = "/tmp/vq-log-picture-" + std::to_string(::getpid()) + ".png";
        // At 300 pixels tall, the picture would push a row or label past the limit of 100 if it
        // were laid out, and its solid red would show in the pixel counts.
        QImage tall(40, 300, QImage::Format_RGB32);
        tall.fill(Qt::red);
        ASSERT_TRUE(tall.save(QString::fromStdString(picture)));
        const QString url = QString::fromStdString(picture);
        // Three ways for markup to name a file: an image element, a CSS background and a table's
        // background attribute.
        const QString cases[] = {
            "<span title=\"m\">image <img src=\"" + url + "\"></span>",
            "<span style=\"background-image: url(" + url + ")\">WWWWWWWWWWWWWWWW</span>",
            "<span title=\"m\"><table background=\"" + url + "\"><tr><td>WWWWWWWWWWWWWWWW</td></tr></table></span>",
        };
        for (const QString& markup : cases)
        {
            // Emptied on each pass so that the case under test is always row 0.
            m_model.Clear();
            Fill({ LogLine(markup.toUtf8().constData(), "w", LogLine::LogType::Info, 0) });
            m_view.ConnectModelToView(&m_model);
            m_view.resize(700, 500);
            ASSERT_TRUE(VqTest::ShowExposed(m_view));
            QTableView* table = m_view.GetTableView();
            const QModelIndex message = m_model.index(0, 3);
            // If the message were taken as plain, its tags would be drawn as text and the checks
            // below would pass without testing anything.
            ASSERT_TRUE(message.data(LogLine::RichTextRole).toBool()) << markup.toStdString();
            // Height gives away the image element only. A background takes no room in the layout,
            // so for the other two cases the count of red pixels is the check that matters.
            EXPECT_LT(table->rowHeight(0), 100) << markup.toStdString();
            const QImage image = table->viewport()->grab().toImage();
            const QRect cell = table->visualRect(message);
            int red = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
            {
                for (int x = cell.left(); x <= cell.right(); ++x)
                {
                    const QColor pixel = image.pixelColor(x, y);
                    red += (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) ? 1 : 0;
                }
            }
            EXPECT_EQ(red, 0) << markup.toStdString();

            table->edit(message);
            auto* label = table->viewport()->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::RichText);
            EXPECT_LT(label->sizeHint().height(), 100) << markup.toStdString();
            const QImage shown = label->grab().toImage();
            int labelRed = 0;
            for (int y = 0; y < shown.height(); ++y)
            {
                for (int x = 0; x < shown.width(); ++x)
                {
                    const QColor pixel = shown.pixelColor(x, y);
                    labelRed += (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) ? 1 : 0;
                }
            }
            EXPECT_EQ(labelRed, 0) << markup.toStdString();
            // The view disposes of a closed editor with a deferred delete, which is posted and not
            // immediate. Flushing it here keeps the next pass's findChild from picking up this
            // pass's label.
            Q_EMIT table->itemDelegate()->closeEditor(label);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::remove(picture.c_str());
    }

    //! A view without a time column.
    class NoTimeView : public LP::BaseLogView
    {
    public:
        VQ_CLASS_ALLOCATOR(NoTimeView, VQ::SystemAllocator)
        int GetTimeColumn() override { return -1; }
    };

    // A column number of -1 means there is nothing to set up, so section 1 keeps the header's own
    // width and Interactive mode. The window column still gets its 182, which shows that one
    // absent column does not stop the rest from being set.
    TEST_F(BaseLogViewTest, AMissingColumnKeepsItsWidthAndMode)
    {
        NoTimeView view;
        view.ConnectModelToView(&m_model);
        QHeaderView* header = view.GetTableView()->horizontalHeader();
        EXPECT_NE(header->sectionSize(1), 132);
        EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);
        EXPECT_EQ(header->sectionSize(2), 182);
    }

    // The layout gives its last item the top right corner at its minimum size and lets the items
    // before it fill the whole area. Calling setGeometry directly makes the result readable
    // without showing the panel.
    TEST(LogPanelLayoutTest, TheLastItemSitsInTheTopRightCorner)
    {
        // There is no fixture here, and Qt needs an application object before the first QWidget is
        // built.
        VqTest::EditorApplication();
        QWidget panel;
        auto* layout = new LP::LogPanelLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fill = new QWidget(&panel);
        auto* corner = new QWidget(&panel);
        corner->setMinimumSize(60, 20);
        layout->addWidget(corner);
        // A lone item is also the last one, so it goes to the corner. The panel covers x from 0 to
        // 299; the item ends at 298 and, being 60 wide, starts at 298 - 60 + 1 = 239.
        layout->setGeometry(QRect(0, 0, 300, 200));
        // Its right edge stays one pixel inside the panel's.
        EXPECT_EQ(corner->geometry(), QRect(QPoint(239, 0), QPoint(298, 19)));

        // Deletes only the layout item. The corner widget still belongs to the panel and is added
        // again below, this time behind the fill widget.
        delete layout->takeAt(0); // the caller owns what it takes
        layout->addWidget(fill);
        layout->addWidget(corner);
        layout->setGeometry(QRect(0, 0, 300, 200));
        EXPECT_EQ(fill->geometry(), QRect(0, 0, 300, 200));
        EXPECT_EQ(corner->geometry().topRight(), QPoint(298, 0));
        EXPECT_EQ(corner->geometry().size(), QSize(60, 20));
        // Positions outside the items, past the end or negative, give null and leave the layout as
        // it was.
        EXPECT_EQ(layout->itemAt(2), nullptr);
        EXPECT_EQ(layout->takeAt(-1), nullptr);
        EXPECT_EQ(layout->minimumSize(), QSize(60, 20));
    }

    // Left out of the fixture on purpose of the check: the fixture's own view would supply the
    // icons. The call must hand back a null icon and raise an assert, which the trace records.
    TEST(BaseLogViewIconsTest, AskingBeforeAnyViewExistsIsReported)
    {
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(LP::BaseLogView::GetErrorIcon().isNull());
        EXPECT_TRUE(trace.HasAssert("Attempt to read an icon before any log views exist."));
    }
} // namespace
