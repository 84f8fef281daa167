/*
 * Checks how the Qt style paints status bars and menus, and how the message box helpers ask,
 * remember and report answers. The drawing tests paint into an in-memory QImage and read single
 * pixels back, so those need no visible window. The message box calls block in a nested event
 * loop, so a test queues its answer first and then makes the call; the queued code runs once the
 * box is up. Remembered answers go through the default QSettings store, which outlives a test, so
 * the tests that touch it use their own keys and clear them.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>
#include <VqQtComponents/Components/Widgets/StatusBarAndMenu.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Menu;
    using VqQtComponents::StatusBar;
    using VqQtComponents::Style;
    using VqQtComponents::VqMessageBox;

    class StatusBarMenuTest : public VqTest::EditorTest
    {
    protected:
        // Fusion is named as the base so that base metrics and drawing do not vary with the
        // platform's default style. GoogleTest builds a new fixture for each test, so polishing
        // done in one test cannot reach another.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
    };

    TEST_F(StatusBarMenuTest, TheStatusBarIsFlatWithABorderLine)
    {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write("BorderWidth=3.0\nBorderColor=#FF0000\n");
        // Closing flushes the text to disk before QSettings reads the file by name. The
        // QTemporaryFile object has to stay in scope, because its destructor deletes the file.
        file.close();
        QSettings settings(file.fileName(), QSettings::IniFormat);
        const StatusBar::Config config = StatusBar::loadConfig(settings);
        // The file sets just the two border values, so this colour shows that a missing key falls
        // back to the built-in default.
        EXPECT_EQ(config.backgroundColor, QColor(QStringLiteral("#444444")));

        QStatusBar bar;
        QImage image(40, 10, QImage::Format_ARGB32);
        // White is neither the border nor the background colour, so a pixel that was not painted
        // fails the checks below.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        ASSERT_TRUE(StatusBar::drawPanelStatusBar(&style, &option, &painter, &bar, config));
        painter.end();
        // A 3-pixel line centred one pixel below the top edge covers rows 0 to 2.
        EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(20, 2), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(20, 6), QColor(QStringLiteral("#444444")));
        // A widget that is not a QStatusBar is declined with false. The painter has already ended
        // here, so the return value is all that is being tested.
        QWidget other;
        EXPECT_FALSE(StatusBar::drawPanelStatusBar(&style, &option, &painter, &other, config));
    }

    TEST_F(StatusBarMenuTest, MenusAreFramelessRoundedPanelsInAShadow)
    {
        QMenu menu;
        menu.addAction(QStringLiteral("First"));
        menu.addAction(QStringLiteral("Second"));
        menu.setStyle(&style);
        // Polishing normally waits until the widget is first shown; forcing it here applies the
        // window flags and attribute without opening the menu.
        menu.ensurePolished();
        const Qt::WindowFlags added = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
        EXPECT_EQ(menu.windowFlags() & added, added);
        EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
        const Qt::WindowFlags polished = menu.windowFlags();
        // Unpolish has to take back both hints, and a second polish has to restore the same flags
        // as the first. Comparing the full flag set also catches any other flag that the round
        // trip adds or drops.
        style.unpolish(&menu);
        EXPECT_EQ(menu.windowFlags() & added, Qt::WindowFlags());
        style.polish(&menu);
        EXPECT_EQ(menu.windowFlags(), polished) << "exactly the two hints, once";

        EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu), 5);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuVMargin, nullptr, &menu), 9);
        EXPECT_EQ(style.pixelMetric(Style::PM_MenuHorizontalShadowMargin, nullptr, &menu), -5);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, &menu), 0);
        // The zero overlap is meant for menus alone: a plain widget still gets whatever the base
        // style answers.
        QWidget plain;
        EXPECT_EQ(style.pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, &plain),
                  style.baseStyle()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, &plain));

        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency means that any alpha read back below was put there by
        // the panel drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        style.drawPrimitive(QStyle::PE_PanelMenu, &option, &painter, &menu);
        painter.end();
        EXPECT_EQ(image.pixelColor(30, 20), QColor(QStringLiteral("#222222")));
        EXPECT_LT(image.pixelColor(0, 0).alpha(), 40) << "the outer edge of the shadow is nearly clear";
        // Both pixels lie on the middle row, away from the corners, so the comparison follows the
        // shadow straight in from the left edge.
        EXPECT_GT(image.pixelColor(4, 20).alpha(), image.pixelColor(0, 20).alpha()) << "the shadow darkens inwards";
        // setStyle does not take ownership, so the menu is detached from the fixture's style and
        // returns to the application's.
        menu.setStyle(nullptr);
    }

    TEST_F(StatusBarMenuTest, AMessageBoxCanRememberItsAnswer)
    {
        const QString key = QStringLiteral("StatusBarMenuTest/RememberedWarning");
        QSettings().remove(key);
        // The tick is the input for one round; the other two fields are filled in by the queued
        // callback if a box appears.
        struct Answer
        {
            bool tick;
            QString seenCheckText;
            bool shown = false;
        };
        // Queues a click on Yes for the next event loop pass. The callback keeps a reference to
        // the Answer, so that object must outlive the timer.
        const auto answer = [](Answer& a) {
            QTimer::singleShot(0, [&a]() {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                {
                    return;
                }
                a.shown = true;
                a.seenCheckText = box->checkBox()->text();
                box->checkBox()->setChecked(a.tick);
                box->button(QMessageBox::Yes)->click();
            });
        };
        // Round one answers Yes without ticking the box, so nothing may be stored. The
        // default-constructed last argument selects the built-in check box text.
        Answer first{ false, {} };
        answer(first);
        EXPECT_EQ(VqMessageBox::warningIfNecessary(nullptr, key, QStringLiteral("Title"), QStringLiteral("Text"),
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QString()),
                  int(QMessageBox::Yes));
        EXPECT_TRUE(first.shown);
        EXPECT_EQ(first.seenCheckText, QStringLiteral("Do not show this message again"));

        // Round two must show the box again, and this time ticks it, which stores Yes under the
        // key.
        Answer second{ true, {} };
        answer(second);
        VqMessageBox::warningIfNecessary(nullptr, key, QStringLiteral("Title"), QStringLiteral("Text"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QStringLiteral("Remember"));
        EXPECT_TRUE(second.shown) << "an unticked answer is not remembered";
        EXPECT_EQ(second.seenCheckText, QStringLiteral("Remember"));

        Answer third{ false, {} };
        answer(third);
        // The default button is No, so a result of Yes without a box can only come from the stored
        // answer.
        EXPECT_EQ(VqMessageBox::warningIfNecessary(nullptr, key, QStringLiteral("Title"), QStringLiteral("Text"),
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QString()),
                  int(QMessageBox::Yes));
        EXPECT_FALSE(third.shown);
        // No box opened in round three, so its timer is still pending. It is run now, while the
        // Answer it refers to is alive; it finds no modal box and returns.
        QCoreApplication::processEvents();
        QSettings().remove(key);
    }

    TEST_F(StatusBarMenuTest, ARememberedAnswerThatIsNoneOfTheButtonsAsksAgain)
    {
        // The settings file may hold anything under the key: only one of the offered buttons counts as
        // a remembered answer; anything else shows the box again.
        const QString key = QStringLiteral("StatusBarMenuTest/DamagedAnswer");
        struct Case
        {
            QVariant stored;
            bool shown;
            int result;
        };
        // Yes is clicked whenever a box appears, while the default is No, so the result also tells
        // where the answer came from. The combined entry is 0x4000 | 0x10000 = 0x14000: both bits
        // are on offer, yet the value equals neither button, so a bit mask test would wrongly
        // accept it.
        const Case cases[] = {
            { QStringLiteral("garbage"), true, int(QMessageBox::Yes) },
            { int(QMessageBox::Ok), true, int(QMessageBox::Yes) },
            { int(QMessageBox::Yes | QMessageBox::No), true, int(QMessageBox::Yes) },
            { 0, true, int(QMessageBox::Yes) },
            { int(QMessageBox::No), false, int(QMessageBox::No) },
        };
        for (const Case& c : cases)
        {
            QSettings().setValue(key, c.stored);
            bool shown = false;
            QTimer::singleShot(0, [&shown]() {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                {
                    shown = true;
                    box->button(QMessageBox::Yes)->click();
                }
            });
            EXPECT_EQ(VqMessageBox::questionIfNecessary(nullptr, key, QStringLiteral("Title"), QStringLiteral("Text"),
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QString()),
                      c.result)
                << c.stored.toString().toStdString();
            EXPECT_EQ(shown, c.shown) << c.stored.toString().toStdString();
            // When the stored No is accepted, the timer has not fired yet; it must run before the
            // local flag it refers to goes out of scope.
            QCoreApplication::processEvents();
        }
        QSettings().remove(key);
    }

    TEST_F(StatusBarMenuTest, APlainMessageShowsItsTextAsItIs)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString text = QString::fromUtf8(hostile) + " could not be saved.\nSecond line";
            SCOPED_TRACE(hostile);
            QString shown;
            QString title;
            VqTest::AnswerNextModal(
                [&](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    // ASSERT_TRUE returns from this lambda only, not from the test.
                    ASSERT_TRUE(box);
                    shown = VqTest::MessageBoxShows(*box);
                    title = box->windowTitle();
                    // No differs from the default button, Yes, so the result must reflect the
                    // click.
                    box->button(QMessageBox::No)->click();
                });
            EXPECT_EQ(VqQtComponents::ShowPlainMessage(QMessageBox::Warning, nullptr, QStringLiteral("Title"), text,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
                QMessageBox::No);
            EXPECT_EQ(shown.toStdString(), text.toStdString());
            EXPECT_EQ(title, QStringLiteral("Title"));
        }
    }

    TEST_F(StatusBarMenuTest, AMessageBoxsWindowMayCloseWhileItIsOpen)
    {
        // The box is made under the caller's window; that window may be destroyed while the box waits
        // (a panel closed by a timer or by the host): the box goes with it and counts as unanswered.
        const QString key = QStringLiteral("StatusBarMenuTest/WindowGone");
        // An answer left from an earlier run would keep the second box from opening.
        QSettings().remove(key);
        struct Case
        {
            const char* name;
            // Both helpers are reduced to one int result so that the same loop can check them.
            std::function<int(QWidget*)> ask;
        };
        const Case cases[] = {
            { "a plain message",
                [](QWidget* parent)
                {
                    return int(VqQtComponents::ShowPlainMessage(QMessageBox::Warning, parent, QStringLiteral("Title"),
                        QStringLiteral("Text"), QMessageBox::Yes | QMessageBox::No));
                } },
            { "a box that can remember its answer",
                [&key](QWidget* parent)
                {
                    return VqMessageBox::questionIfNecessary(parent, key, QStringLiteral("Title"), QStringLiteral("Text"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QString());
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // QPointer turns null when the window is destroyed, which the last check in the loop
            // relies on.
            QPointer<QWidget> window = new QWidget;
            window->show();
            bool answered = false;
            VqTest::AnswerNextModal(
                [&](QWidget* box)
                {
                    // Of the two boxes, the one that can remember has a check box. Ticking it
                    // makes the final settings check meaningful: even a ticked box must store
                    // nothing if it is destroyed unanswered.
                    if (auto* messageBox = qobject_cast<QMessageBox*>(box); messageBox && messageBox->checkBox())
                    {
                        messageBox->checkBox()->setChecked(true);
                    }
                    answered = true;
                    // This destroys the box too, as a child of the window, while its call is still
                    // waiting; neither box pointer may be used afterwards.
                    delete window;
                });
            EXPECT_EQ(c.ask(window), int(QMessageBox::NoButton));
            EXPECT_TRUE(answered);
            EXPECT_TRUE(window.isNull());
        }
        EXPECT_FALSE(QSettings().contains(key)) << "an unanswered box remembers nothing";
    }

    TEST_F(StatusBarMenuTest, AFixedWidthMessageBoxIsAtLeastThatWide)
    {
        VqQtComponents::FixedWidthMessageBox box(500, QStringLiteral("T"), QStringLiteral("Short"), QString(), QString(),
                                                 QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
        box.show();
        EXPECT_GE(box.width(), 500);
        // Asking for less must not shrink the box: after 500 and then 300, the size hint still has
        // to be at least 500.
        box.SetWidth(300);
        EXPECT_GE(box.sizeHint().width(), 500);
        box.hide();
    }
} // namespace
