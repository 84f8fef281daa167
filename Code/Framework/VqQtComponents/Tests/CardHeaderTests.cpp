/*
 * Drives CardHeader through its setters and through simulated mouse and keyboard input, then
 * judges it by the visibility of child widgets found by object name, by rendered pixels and by
 * signal counts. Headers are shown before a part is expected to be visible, since Qt reports a
 * child of an unshown window as invisible. The tests build their own headers, but the icon size is
 * static, so the fixture puts it back after every test. The help test also collects the addresses
 * that reach the desktop.
 */
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Editor/ShowWidget.h>

#include "OpenedUrls.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    using VqQtComponents::CardHeader;

    // With leftHalfOnly the colour covers columns 0 to 15 of 32 and the rest stays transparent, so
    // an icon drawn beneath shows through on the right.
    QIcon solidIcon(const QColor& color, bool leftHalfOnly = false)
    {
        QPixmap pixmap(32, 32);
        // A new QPixmap has undefined pixels, and the half that is not painted must be truly
        // transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.fillRect(leftHalfOnly ? QRect(0, 0, 16, 32) : pixmap.rect(), color);
        return QIcon(pixmap);
    }

    class CardHeaderTest : public VqTest::EditorTest
    {
    protected:
        // The static size outlives the header that a test used, so without this a changed size
        // would leak into later tests of the same process.
        void TearDown() override { CardHeader::setIconSize(CardHeader::defaultIconSize()); }
        // The search goes through all descendants and gives null when none bears the name, so the
        // strings in these tests must match the object names that the header sets.
        static QWidget* child(CardHeader& header, const char* name) { return header.findChild<QWidget*>(name); }
    };

    TEST_F(CardHeaderTest, AFreshHeaderShowsOnlyTheCheckedExpander)
    {
        CardHeader header;
        header.show();
        auto* expander = header.findChild<QCheckBox*>("Expander");
        ASSERT_NE(expander, nullptr);
        EXPECT_TRUE(expander->isVisible());
        EXPECT_TRUE(expander->isChecked());
        // These parts exist from the start and are merely hidden: child has to find each of them
        // before its visibility can be asked.
        for (const char* hidden : { "Icon", "Title", "WarningIcon", "Help", "ContextMenu", "UnderlineRectangle" })
        {
            EXPECT_FALSE(child(header, hidden)->isVisible()) << hidden;
        }
        header.setTitle("Transform");
        EXPECT_TRUE(child(header, "Title")->isVisible());
        // Visibility follows the text, so an empty title hides the label again.
        header.setTitle("");
        EXPECT_FALSE(child(header, "Title")->isVisible());
        header.setHasContextMenu(true);
        EXPECT_TRUE(child(header, "ContextMenu")->isVisible());
        header.setContextMenuIcon(CardHeader::ContextMenuIcon::Plus);
        EXPECT_NE(child(header, "ContextMenuPlusIcon"), nullptr);
    }

    TEST_F(CardHeaderTest, ATitleShowsAsItIs)
    {
        // Titles are the names of components and palette files.
        for (const char* name : VqTest::HostileNames)
        {
            CardHeader header;
            // A wide header leaves the title room, so that eliding does not shorten the names
            // under test.
            header.resize(600, 40);
            header.setTitle(QString::fromUtf8(name));
            ASSERT_TRUE(VqTest::ShowExposed(header));
            auto* title = header.findChild<VqQtComponents::ElidingLabel*>("Title");
            ASSERT_NE(title, nullptr);
            // The header lays the title out after it is shown: wait until the title fits whole.
            EXPECT_TRUE(QTest::qWaitFor([title]() { return title->elidedText() == title->text(); }, 5000)) << name;
            // Both sides are UTF-8, fromUtf8 on the way in and toStdString on the way out, so the
            // comparison covers every byte of the name.
            EXPECT_EQ(VqTest::LabelShows(*title).toStdString(), name);
        }
    }

    TEST_F(CardHeaderTest, StatesEmitOnceAndShowTheirWidgets)
    {
        CardHeader header;
        header.show();
        QSignalSpy warning(&header, &CardHeader::warningChanged);
        header.setWarning(true);
        // Setting the value it already has must not emit again, which keeps the count at 1.
        header.setWarning(true);
        EXPECT_EQ(warning.count(), 1);
        EXPECT_TRUE(child(header, "WarningIcon")->isVisible());
        header.setWarning(false);
        EXPECT_FALSE(child(header, "WarningIcon")->isVisible());

        QSignalSpy readOnly(&header, &CardHeader::readOnlyChanged);
        // setProperty returns true only for a declared property; a misspelt name would create a
        // dynamic one and return false.
        ASSERT_TRUE(header.setProperty("readOnly", true));
        EXPECT_TRUE(header.isReadOnly());
        EXPECT_EQ(readOnly.count(), 1);

        header.setHelpURL("https://example.org/help");
        EXPECT_TRUE(child(header, "Help")->isVisible());
        header.setHelpURL("");
        EXPECT_FALSE(child(header, "Help")->isVisible());
        // The address is set again first, so that clearHelpURL starts from a visible button and
        // has something to hide.
        header.setHelpURL("x");
        header.clearHelpURL();
        EXPECT_FALSE(child(header, "Help")->isVisible());
        EXPECT_TRUE(header.helpURL().isEmpty());

        // Alpha 0 means no underline, even though the red channel is 255.
        header.setUnderlineColor(QColor(255, 0, 0, 0));
        EXPECT_FALSE(child(header, "UnderlineRectangle")->isVisible());
        header.setUnderlineColor(Qt::red);
        EXPECT_TRUE(child(header, "UnderlineRectangle")->isVisible());
        const QWidget* underline = child(header, "UnderlineRectangle");
        EXPECT_EQ(underline->height(), 2);
        // The underline's centre is used directly as a position in the header's image, which holds
        // while the underline is a direct child of the header.
        EXPECT_EQ(header.grab().toImage().pixelColor(underline->geometry().center()), QColor(Qt::red));
    }

    TEST_F(CardHeaderTest, IconsRenderAtTheSharedSizeWithTheirOverlay)
    {
        CardHeader header;
        header.show();
        auto* icon = header.findChild<QLabel*>("Icon");
        // An overlay alone shows nothing, but it is kept: the icon set two lines later appears
        // with it, so the two setters may come in this order.
        header.setIconOverlay(solidIcon(Qt::blue, true));
        EXPECT_FALSE(icon->isVisible());
        header.setIcon(solidIcon(Qt::red));
        ASSERT_TRUE(icon->isVisible());
        QImage image = icon->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        // Scaled from 32 to 16 pixels, the overlay covers columns 0 to 7. Column 2 is therefore
        // blue, and column 13 shows the red icon underneath.
        EXPECT_EQ(image.pixelColor(2, 8), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(13, 8), QColor(Qt::red));

        // The static setter does not touch headers that already exist: the pixmap stays at 16
        // until configSettingsChanged renders it anew at 24.
        CardHeader::setIconSize(24);
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
        header.configSettingsChanged();
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
    }

    TEST_F(CardHeaderTest, DoubleClicksToggleOnlyAnExpandableHeader)
    {
        CardHeader header;
        header.resize(200, 24);
        header.show();
        QSignalSpy expander(&header, &CardHeader::expanderChanged);
        QTest::mouseDClick(&header, Qt::LeftButton, {}, QPoint(150, 5));
        EXPECT_FALSE(header.isExpanded());
        // One double click folds the header once, yet two emissions are counted, so listeners must
        // cope with hearing the same change again.
        EXPECT_EQ(expander.count(), 2);
        header.setExpandable(false);
        QTest::mouseDClick(&header, Qt::LeftButton, {}, QPoint(150, 5));
        EXPECT_FALSE(header.isExpanded());
        // The count still stands at 2, so neither setExpandable nor the ignored double click
        // emitted anything.
        EXPECT_EQ(expander.count(), 2);
    }

    TEST_F(CardHeaderTest, AListenerMayDeleteTheHeaderOrItsCardWhenTheExpanderChanges)
    {
        // A double click on a header may close its card, say: whoever hears of the change may delete the header.
        struct Gesture
        {
            const char* name;
            std::function<void(CardHeader&)> perform;
        };
        // The change can start in the header's own double click handler or in the checkbox, by
        // mouse or by key. In each case the deletion happens while that handler is still on the
        // call stack.
        const Gesture gestures[] = {
            { "double click on the header", [](CardHeader& header) { QTest::mouseDClick(&header, Qt::LeftButton, {}, QPoint(150, 5)); } },
            { "click on the expander", [](CardHeader& header) { QTest::mouseClick(header.findChild<QCheckBox*>("Expander"), Qt::LeftButton); } },
            { "space on the expander", [](CardHeader& header) { QTest::keyClick(header.findChild<QCheckBox*>("Expander"), Qt::Key_Space); } },
        };
        for (const Gesture& gesture : gestures)
        {
            for (const bool deleteCard : { false, true })
            {
                auto* card = new VqQtComponents::Card();
                // Turns null if the card dies. The delete at the end of the round then does
                // nothing, and it frees the card when only the header was the victim.
                const QPointer<VqQtComponents::Card> cardLeft(card);
                CardHeader* header = card->header();
                card->resize(200, 100);
                card->show();
                const QPointer<QWidget> victim = deleteCard ? static_cast<QWidget*>(card) : header;
                std::vector<bool> heard;
                // The victim is the context object, so the connection ends with it. The captured
                // locals outlive the gesture, which runs synchronously.
                QObject::connect(header, &CardHeader::expanderChanged, victim.data(),
                    [&heard, &victim](bool expanded)
                    {
                        heard.push_back(expanded);
                        // From here on the header is gone, so code that runs after the emission
                        // must not touch its members.
                        delete victim.data();
                    });
                gesture.perform(*header);
                EXPECT_TRUE(victim.isNull()) << gesture.name << (deleteCard ? ", card deleted" : ", header deleted");
                // Only the first emission is heard, because the deletion ends the connection
                // before a second one could arrive.
                EXPECT_EQ(heard, std::vector<bool>{ false }) << gesture.name << (deleteCard ? ", card deleted" : ", header deleted");
                delete cardLeft.data();
            }
        }
    }

    TEST_F(CardHeaderTest, ClicksOnTheIconAreReportedOnlyWhenClickable)
    {
        // Counts the releases that reach the header itself. Qt passes a mouse event that a child
        // ignores on to its parent, so the count tells whether the icon let the click through or
        // kept it.
        class ReleaseCounter : public CardHeader
        {
        public:
            int releases = 0;

        protected:
            void mouseReleaseEvent(QMouseEvent* event) override
            {
                ++releases;
                CardHeader::mouseReleaseEvent(event);
            }
        };
        ReleaseCounter header;
        header.setIcon(solidIcon(Qt::green));
        header.show();
        QWidget* icon = child(header, "Icon");
        QSignalSpy clicked(&header, &CardHeader::iconLabelClicked);
        QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_EQ(header.releases, 1);
        header.setIconClickable(true);
        QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toPoint(), icon->mapToGlobal(QPoint(4, 4)));
        // Still 1 from the first click: a clickable icon keeps the release to itself.
        EXPECT_EQ(header.releases, 1);

        QSignalSpy menu(&header, &CardHeader::contextMenuRequested);
        header.setHasContextMenu(true);
        auto* button = header.findChild<QPushButton*>("ContextMenu");
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(menu.count(), 1);
        // The requested position is the button's bottom left corner in global coordinates, so a
        // menu opened there drops down below the button.
        EXPECT_EQ(menu.at(0).at(0).toPoint(), button->mapToGlobal(QPoint(0, button->height())));
    }
    TEST_F(CardHeaderTest, HelpOpensOnlyWebAddresses)
    {
        // The help address comes with the component that the card shows; any other scheme would hand
        // a local program or a foreign handler to the desktop to run.
        struct Case
        {
            const char* url;
            bool opened;
        };
        const Case cases[] = {
            { "https://example.org/help", true },
            { "http://example.org/help", true },
            { "file:///usr/bin/xterm", false },
            { "vqtest:run", false },
            { "/usr/bin/xterm", false },
        };
        for (const Case& c : cases)
        {
            // A new collector for each case keeps an address opened by one case out of the count
            // of the next.
            VqTest::OpenedUrls opened({ "http", "https", "file", "vqtest" });
            CardHeader header;
            header.setHelpURL(c.url);
            header.show();
            auto* help = qobject_cast<QPushButton*>(child(header, "Help"));
            ASSERT_TRUE(help);
            // click works on a hidden button too, so the expectation does not depend on whether a
            // refused address hides the button.
            help->click();
            EXPECT_EQ(opened.m_urls.size(), c.opened ? 1 : 0) << c.url;
        }
    }
} // namespace

#include "moc_OpenedUrls.cpp"
