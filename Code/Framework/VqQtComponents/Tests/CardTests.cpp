/*
 * Checks Card as its owners use it: folding, secondary content, notifications, selection, the
 * disabled look, styling and links. Much of it concerns lifetime, as the card owns the widgets
 * handed to it, while those widgets, or the card itself, may be deleted by others at awkward
 * moments. QPointer shows whether an object is gone, and posted events are delivered by hand
 * because no event loop runs between the steps. The static icon size of the headers is shared
 * state, which the fixture restores after every test.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include "OpenedUrls.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Card;
    using VqQtComponents::CardHeader;

    class CardTest : public VqTest::EditorTest
    {
    protected:
        // The size is held by the class and not by a header, so destroying a test's card does not
        // undo a change to it.
        void TearDown() override { CardHeader::setIconSize(CardHeader::defaultIconSize()); }
        // Finds the secondary header by elimination, as the first CardHeader below the card that
        // is not the main one. This relies on the card containing no further headers; null means
        // that there is just the main one.
        static QWidget* secondaryHeader(Card& card)
        {
            for (CardHeader* header : card.findChildren<CardHeader*>())
            {
                if (header != card.header())
                {
                    return header;
                }
            }
            return nullptr;
        }
    };

    TEST_F(CardTest, SecondaryPartsShowOnlyWhileOpenAndPresent)
    {
        Card card;
        card.setTitle("Transform");
        card.show();
        QWidget* separator = card.findChild<QWidget*>("SeparatorContainer");
        // Both parts exist before they are needed, so the checks below are about visibility and
        // may dereference them.
        ASSERT_TRUE(separator && secondaryHeader(card));
        EXPECT_FALSE(separator->isVisible());
        EXPECT_FALSE(secondaryHeader(card)->isVisible());
        card.setSecondaryTitle("More");
        EXPECT_TRUE(separator->isVisible());
        EXPECT_TRUE(secondaryHeader(card)->isVisible());
        card.setSecondaryTitle("");
        EXPECT_FALSE(separator->isVisible());

        auto* secondary = new QLabel("details");
        card.setSecondaryContentWidget(secondary);
        // Content alone is enough to bring the secondary header back, although its title is empty.
        // The content itself stays hidden until the secondary part is opened.
        EXPECT_TRUE(secondaryHeader(card)->isVisible());
        EXPECT_FALSE(secondary->isVisible());
        QSignalSpy secondaryExpanded(&card, &Card::secondaryContentExpandStateChanged);
        card.setSecondaryContentExpanded(true);
        card.setSecondaryContentExpanded(true);
        // Each call emits, even when the value stays the same. The main setExpanded below differs:
        // its repeated call adds nothing, and the count stays at 1.
        EXPECT_EQ(secondaryExpanded.count(), 2);
        EXPECT_TRUE(secondary->isVisible());

        QSignalSpy expanded(&card, &Card::expandStateChanged);
        card.setExpanded(false);
        card.setExpanded(false);
        EXPECT_EQ(expanded.count(), 1);
        EXPECT_FALSE(card.findChild<QWidget*>("contentContainer")->isVisible());
        EXPECT_FALSE(card.header()->isExpanded());
        // The header's expander opens it again.
        card.header()->setExpanded(true);
        EXPECT_TRUE(card.isExpanded());
        // Folding the card did not forget that the secondary part was open, so its content returns
        // without another call.
        EXPECT_TRUE(secondary->isVisible());
    }

    TEST_F(CardTest, ContentWidgetsAndNotificationsAreOwnedByTheCard)
    {
        Card card;
        card.show();
        // Watches the content that the card came with. Setting another widget must delete it,
        // which turns this pointer null.
        QPointer<QWidget> first = card.contentWidget();
        auto* content = new QLabel("content");
        card.setContentWidget(content);
        QApplication::processEvents();
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(card.contentWidget(), content);
        EXPECT_TRUE(content->isVisible());

        card.setExpanded(false);
        QPointer<VqQtComponents::CardNotification> hidden = card.addNotification("Missing <a href=\"x\">asset</a>");
        // A notification added to a folded card is created and counted, but it stays out of sight
        // until the card is opened.
        EXPECT_FALSE(hidden->isVisible());
        QPushButton* fix = hidden->addButtonFeature("Fix");
        // The button is a child of its notification and is destroyed together with it.
        EXPECT_EQ(fix->parentWidget(), hidden.data());
        card.setExpanded(true);
        card.addNotification("Second");
        EXPECT_EQ(card.getNotificationCount(), 2);
        card.clearNotifications();
        EXPECT_EQ(card.getNotificationCount(), 0);
        // No events are processed after clearNotifications, so the notifications must be deleted
        // by the call itself and not later.
        EXPECT_TRUE(hidden.isNull());

        QSignalSpy selected(&card, &Card::selectedChanged);
        card.setSelected(true);
        card.setSelected(true);
        EXPECT_EQ(selected.count(), 1);
        card.setDragging(true);
        EXPECT_TRUE(card.isDragging());
        // Dragging does not clear the selection: the two states can hold at once.
        EXPECT_TRUE(card.property("selected").toBool());
    }

    TEST_F(CardTest, ContentsSetAgainOrDeletedElsewhereAreNeverFreedTwice)
    {
        Card card;
        card.show();
        // Handing the card the widget it already shows keeps that widget.
        QPointer<QWidget> content = card.contentWidget();
        // Old and new content are the same widget here. Deleting the old one as in an ordinary
        // replacement would leave the card with a dangling pointer.
        card.setContentWidget(content);
        auto* secondary = new QLabel("details");
        card.setSecondaryContentWidget(secondary);
        card.setSecondaryContentWidget(secondary);
        QApplication::processEvents();
        ASSERT_FALSE(content.isNull());
        EXPECT_EQ(card.contentWidget(), content.data());
        EXPECT_EQ(card.secondaryContentWidget(), secondary);
        // Main and secondary content share one parent, so neither can be told from the other by
        // its parent alone.
        EXPECT_EQ(content->parentWidget(), secondary->parentWidget());

        // Widgets their owner deleted are no longer the card's to delete.
        delete content.data();
        delete secondary;
        // The getters must report null and not the address of a deleted widget, so the card has to
        // notice deletions that it did not make.
        EXPECT_EQ(card.contentWidget(), nullptr);
        EXPECT_EQ(card.secondaryContentWidget(), nullptr);
        EXPECT_FALSE(card.hasSecondaryContent());
        auto* replacement = new QLabel("replacement");
        // A replacement normally deletes the previous widget; here that widget is already gone and
        // must not be deleted a second time.
        card.setContentWidget(replacement);
        card.setSecondaryContentWidget(new QLabel("more"));
        EXPECT_EQ(card.contentWidget(), replacement);

        // A notification that dismisses itself through its own button leaves the list.
        VqQtComponents::CardNotification* dismissed = card.addNotification("Dismiss me");
        QPushButton* dismiss = dismissed->addButtonFeature("Dismiss");
        // deleteLater is needed because the button is a child of the notification: deleting it at
        // once would destroy the button while it is still handling its click.
        QObject::connect(dismiss, &QPushButton::clicked, dismissed, &QObject::deleteLater);
        card.addNotification("Stays");
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QApplication::processEvents();
        // Deferred deletions are sent explicitly, since processEvents does not deliver them when
        // no event loop is running.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Two notifications were added and one has dismissed itself, so 1 remains without any call
        // that tells the card to remove it.
        EXPECT_EQ(card.getNotificationCount(), 1);
        card.clearNotifications();
        EXPECT_EQ(card.getNotificationCount(), 0);
    }

    // The disabled look must reach a widget that arrives after it was switched on, and it must be
    // lifted from that same widget when it is switched off.
    TEST_F(CardTest, ContentSetIntoADisabledLookingCardIsDisabledToo)
    {
        using Setter = void (VqQtComponents::Card::*)(QWidget*);
        // Both setters have the same signature, so a member pointer runs them through the same
        // steps, each with a card of its own.
        for (const Setter set : { Setter(&VqQtComponents::Card::setContentWidget), Setter(&VqQtComponents::Card::setSecondaryContentWidget) })
        {
            VqQtComponents::Card card;
            card.setSecondaryTitle("More");
            card.show();
            card.mockDisabledState(true);
            // A component's properties are rebuilt into a card that already looks disabled.
            auto* content = new QLabel("properties");
            (card.*set)(content);
            EXPECT_FALSE(content->isEnabled());
            card.mockDisabledState(false);
            EXPECT_TRUE(content->isEnabled());
        }
    }

    TEST_F(CardTest, TheStyleSpacesCardsAndSizesHeaderIcons)
    {
        VqQtComponents::Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        Card card;
        Card::Config config = Card::defaultConfig();
        config.rootLayoutSpacing = 4;
        config.headerIconSizeInPixels = 20;
        config.toolTipPaddingInPixels = 7;
        // The result tells whether the widget was one that Card styles. The card and its header
        // are accepted, while the plain label below gets false from both polish and unpolish.
        ASSERT_TRUE(Card::polish(&style, &card, config));
        EXPECT_EQ(card.layout()->spacing(), 4);
        ASSERT_TRUE(Card::polish(&style, card.header(), config));
        EXPECT_EQ(card.header()->styleSheet(), "QToolTip { padding: 7px; }");
        ASSERT_TRUE(Card::unpolish(&style, &card, config));
        // Unpolishing sets the spacing to 3, not to the 4 of the configuration passed in.
        EXPECT_EQ(card.layout()->spacing(), 3);
        QLabel other;
        EXPECT_FALSE(Card::polish(&style, &other, config));
        EXPECT_FALSE(Card::unpolish(&style, &other, config));

        // Through the style: defaults without a configuration file.
        card.setStyle(&style);
        card.ensurePolished();
        EXPECT_EQ(card.layout()->spacing(), 0);
        // setStyle leaves ownership with the caller, so the card goes back to the application's
        // style before the local one is destroyed.
        card.setStyle(nullptr);
    }

    // generatedIconPixmap decides by icon mode and by widget. A disabled icon in a header is
    // faded, the menu button keeps full opacity, and a null pixmap comes back for the normal mode
    // and for a widget outside a header.
    TEST_F(CardTest, DisabledHeaderIconsFadeWhileMenuButtonsKeepTheirLook)
    {
        VqQtComponents::Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        CardHeader header;
        header.setStyle(&style);
        QWidget* icon = header.findChild<QWidget*>("Icon");
        QWidget* menu = header.findChild<QWidget*>("ContextMenu");
        // Qt does not hand a widget's style on to its children, so the icon and the button need it
        // set one by one.
        icon->setStyle(&style);
        menu->setStyle(&style);
        QPixmap pixmap(4, 4);
        pixmap.fill(QColor(200, 20, 30, 255));
        const Card::Config config = Card::defaultConfig();

        const QImage faded = Card::generatedIconPixmap(QIcon::Disabled, pixmap, nullptr, icon, config).toImage().convertToFormat(QImage::Format_ARGB32);
        // The opaque 255 drops to about a quarter. Stored premultiplied, red 200 becomes 200 * 63
        // / 255, about 49, and reads back as roughly 198, which is why the next check allows a
        // tolerance.
        EXPECT_EQ(qAlpha(faded.pixel(1, 1)), 63);
        // A pixmap keeps premultiplied colours, which rounds the faded channels a little.
        EXPECT_NEAR(qRed(faded.pixel(1, 1)), 200, 4);
        const QImage same = Card::generatedIconPixmap(QIcon::Disabled, pixmap, nullptr, menu, config).toImage();
        EXPECT_EQ(qAlpha(same.pixel(1, 1)), 255);
        EXPECT_TRUE(Card::generatedIconPixmap(QIcon::Normal, pixmap, nullptr, icon, config).isNull());
        QLabel plain;
        EXPECT_TRUE(Card::generatedIconPixmap(QIcon::Disabled, pixmap, nullptr, &plain, config).isNull());
        // The children are detached as well as the header, because each of them was given the
        // local style separately.
        icon->setStyle(nullptr);
        menu->setStyle(nullptr);
        header.setStyle(nullptr);
    }
    TEST_F(CardTest, NotificationLinksOpenOnlyWebAddresses)
    {
        // The message is outside text; a link of another scheme would have the desktop run a local
        // program or a foreign handler.
        struct Case
        {
            const char* url;
            bool opened;
        };
        const Case cases[] = {
            { "https://example.org/fix", true },
            { "file:///usr/bin/xterm", false },
            { "vqtest:run", false },
        };
        for (const Case& c : cases)
        {
            // The schemes include the refused ones, so that an attempt to open such an address is
            // recorded and makes the count differ from 0.
            VqTest::OpenedUrls opened({ "https", "file", "vqtest" });
            Card card;
            card.resize(400, 200);
            card.setExpanded(true);
            // The long run of wide letters makes the link broad enough to be hit whatever font is
            // in use.
            VqQtComponents::CardNotification* notification =
                card.addNotification(QStringLiteral("<a href=\"%1\">WWWWWWWWWWWWWWWWWWWW</a>").arg(c.url));
            card.show();
            // The label needs its final geometry before a position inside it can be computed.
            QApplication::processEvents();
            auto* title = notification->findChild<QLabel*>("Title");
            ASSERT_TRUE(title && title->isVisible());
            // Ten pixels in from the left edge of the contents and at half height, the point falls
            // on the first letters of the link.
            const QPoint onLink(title->contentsRect().left() + 10, title->height() / 2);
            QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, onLink);
            EXPECT_EQ(opened.m_urls.size(), c.opened ? 1 : 0) << c.url;
        }
    }

    // Folding a card may lead its owner to close it: on the spot, or in a question's event loop where the deferred
    // delete is delivered, while the header still handles the click.
    TEST_F(CardTest, WhoeverHearsACardFoldMayCloseIt)
    {
        // Declared outside both loops, so it stays in force for all four combinations and for
        // every card deleted in them.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool twice : { false, true })
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(twice ? "double click on the header" : "click on the expander");
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            QPointer<VqQtComponents::Card> card = new VqQtComponents::Card;
            card->setContentWidget(new QLabel("content"));
            card->resize(300, 200);
            ASSERT_TRUE(VqTest::ShowActive(*card));
            int heard = 0;
            // There is no context object, so the connection lasts as long as the card. The lambda
            // refers to locals of this round, and the card is gone before they are.
            QObject::connect(card, &VqQtComponents::Card::expandStateChanged, [&] {
                ++heard;
                if (deferred)
                {
                    card->deleteLater();
                    // Asking for this event type delivers the deletion right here, so in both
                    // branches the card is destroyed before the header gets control back.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete card.data();
                }
            });
            if (twice)
            {
                QTest::mouseDClick(card->header(), Qt::LeftButton);
            }
            else
            {
                QTest::mouseClick(card->header()->findChild<QCheckBox*>("Expander"), Qt::LeftButton);
            }
            // Runs whatever was still queued when the card died, so that work posted during the
            // click gets its turn before the checks.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // One gesture gives one fold. A double click that folded and reopened the card, or an
            // emission after its deletion, would break this count.
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(card.isNull());
            // Does nothing when the card is already gone, and frees it if the expectation above
            // failed.
            delete card.data();
        }
    }
} // namespace
