/*
 * Checks a busy label, which plays either a movie or a vector animation, and a search line edit
 * whose icon opens a menu and reports the chosen entry. The label tests switch between the two
 * modes, by hand or through a style, and look at icon, size, busy state and drawn pixels. The
 * search tests open the menu through its action or a click; the menu then runs its own event loop,
 * so the answer to it is always arranged beforehand. Several tests delete the widget, or replace
 * its menu, from a listener while the call or click that led there is still running.
 */
#include <VqQtComponents/Components/Search/SearchLineEdit.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/HelpButton.h>
#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <Editor/AnswerModal.h>
#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QEventLoop>
#include <QMenu>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyleFactory>
#include <QSvgWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    using namespace VqQtComponents;

    class BusyLabelTest : public VqTest::EditorTest
    {
    };

    TEST_F(BusyLabelTest, ANewLabelPlaysTheMovieOnlyWhileBusy)
    {
        StyledBusyLabel label;
        EXPECT_FALSE(label.GetIsBusy());
        EXPECT_EQ(label.GetBusyIconSize(), 32);
        EXPECT_EQ(label.sizeHint(), QSize(32, 32));
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/in_progress.gif");
        EXPECT_TRUE(label.movie()->isValid());

        label.SetIsBusy(true);
        EXPECT_TRUE(label.GetIsBusy());
        // Resized while the movie plays: both the running movie and the size hint have to follow.
        label.SetBusyIconSize(24);
        EXPECT_EQ(label.movie()->scaledSize(), QSize(24, 24));
        EXPECT_EQ(label.sizeHint(), QSize(24, 24));
        label.SetIsBusy(false);
        EXPECT_FALSE(label.GetIsBusy());
        label.SetText("Loading");
        EXPECT_EQ(label.GetText(), "Loading");
    }

    TEST_F(BusyLabelTest, ABusyLabelGivenANewMovieGoesOnPlayingIt)
    {
        // A busy label plays its movie; its icon set again (the default reloaded, a new icon of the
        // caller's) is played on, not left standing at a frame while the label says it is busy.
        const QString gif = QStringLiteral(":/stylesheet/img/in_progress.gif");
        const std::function<void(StyledBusyLabel&)> changes[] = {
            [](StyledBusyLabel& label) { label.loadDefaultIcon(); },
            [&gif](StyledBusyLabel& label) { label.SetBusyIcon(gif); },
        };
        for (const auto& change : changes)
        {
            StyledBusyLabel label;
            label.SetIsBusy(true);
            // Two frame changes are awaited below, so the movie must have enough frames to go on
            // changing.
            ASSERT_GT(label.movie()->frameCount(), 2);
            change(label);
            EXPECT_TRUE(label.GetIsBusy());
            // Attached after the change, since setting the icon may have given the label another
            // movie.
            QSignalSpy frames(label.movie(), &QMovie::frameChanged);
            // One change could be just the first frame of a restarted movie; the second shows that
            // it goes on playing. Each wait gives up after five seconds.
            EXPECT_TRUE(frames.wait(5000) && frames.wait(5000)) << "frames shown: " << frames.count();
        }
    }

    TEST_F(BusyLabelTest, PolishedLabelsShowTheVectorAnimationWhileBusy)
    {
        StyledBusyLabel label;
        QLabel other;
        // A plain QLabel is turned down, which tells the caller that nothing was done; no style is
        // needed for either answer.
        EXPECT_FALSE(StyledBusyLabel::polish(nullptr, &other));
        EXPECT_TRUE(StyledBusyLabel::polish(nullptr, &label));
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/loading.svg");
        EXPECT_TRUE(label.svgWidget()->renderer()->isValid());
        EXPECT_FALSE(label.GetIsBusy());
        // The animation stays hidden until the label is busy, although it has been loaded and is
        // valid.
        EXPECT_TRUE(label.svgWidget()->isHidden());
        label.SetIsBusy(true);
        EXPECT_TRUE(label.GetIsBusy());
        EXPECT_EQ(label.svgWidget()->size(), QSize(32, 32));

        // An icon of the caller's stays until the mode changes; the same mode changes nothing.
        label.SetBusyIcon(":/stylesheet/img/search.svg");
        // polish() has already chosen this mode, so the call must not reload the default over the
        // caller's icon. unpolish() below does change the mode and so brings back the movie's
        // default.
        label.SetUseNewWidget(true);
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/search.svg");
        EXPECT_TRUE(StyledBusyLabel::unpolish(nullptr, &label));
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/in_progress.gif");
        EXPECT_TRUE(label.GetIsBusy()) << "busy survives the switch";
    }

    TEST_F(BusyLabelTest, PixmapsHaveATransparentBackgroundInEitherMode)
    {
        StyledBusyLabel label;
        // Going to the vector mode and back also checks that the movie mode is fully restored
        // before its pixmap is taken.
        StyledBusyLabel::polish(nullptr, &label);
        StyledBusyLabel::unpolish(nullptr, &label);
        const QImage image = label.GetPixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(image.pixelColor(16, 16).alpha(), 0);
        EXPECT_EQ(image.size(), QSize(32, 32));

        StyledBusyLabel::polish(nullptr, &label);
        const QImage frame = label.GetPixmap(QSize(32, 32)).toImage();
        // The label was never set busy, yet the pixmap holds a drawn frame: GetPixmap does not
        // depend on the busy state.
        EXPECT_GT(frame.pixelColor(16, 4).alpha(), 0) << "the animation's first dot";
        EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0);
    }

    TEST_F(BusyLabelTest, IconSizesAndPixmapSizesAtTheirLimitsPaintNothingAndKeepTheLabelUsable)
    {
        for (const bool vector : { false, true })
        {
            SCOPED_TRACE(vector ? "vector animation" : "movie");
            StyledBusyLabel label;
            label.SetUseNewWidget(vector);
            label.SetIsBusy(true);
            // The ordinary size 16 comes last on purpose: it shows that the label still works
            // after the zero, negative and huge ones.
            for (const int size : { 0, -7, std::numeric_limits<int>::min(), 100000, std::numeric_limits<int>::max(), 16 })
            {
                SCOPED_TRACE(size);
                label.SetBusyIconSize(size);
                // The hint repeats the size as given, even a negative one; it is not clamped.
                EXPECT_EQ(label.sizeHint(), QSize(size, size));
                EXPECT_TRUE(label.GetIsBusy());
                QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
                target.fill(Qt::transparent);
                QPainter painter(&target);
                // No pixel is compared here: the call only has to return for each size, however
                // large, without trying to allocate or scale an image of that size.
                label.DrawTo(&painter, QRectF(0, 0, 8, 8));
            }
            // One side of zero is enough to make the pixmap null, as QSize(0, 16) shows.
            for (const QSize size : { QSize(0, 0), QSize(-1, -1), QSize(0, 16) })
            {
                EXPECT_TRUE(label.GetPixmap(size).isNull()) << size.width() << "x" << size.height();
            }
            // The icon size is 16 by now, so the result takes its size from the argument and not
            // from the label.
            EXPECT_EQ(label.GetPixmap(QSize(4, 4)).size(), QSize(4, 4));
        }
    }


    TEST_F(BusyLabelTest, AListenerOfTheRepaintMayDeleteTheLabelWhileItLoadsItsAnimation)
    {
        // Loading a vector animation asks for its first repaint at once: whoever hears it may close the panel, and
        // the label with it, inside the call that loads.
        const VqTest::ScopedFreedMemoryPoison poison;
        // One call that loads a vector animation, with the name a failure is reported under.
        struct Case
        {
            const char* m_name;
            std::function<void(StyledBusyLabel*)> m_call;
        };
        // The third case leaves the vector mode first, because asking for the current mode again
        // loads nothing. Both calls use the same pointer, so the listener must not be told before
        // the second one.
        const Case cases[] = {
            { "SetBusyIcon in vector mode", [](StyledBusyLabel* label) { label->SetBusyIcon(":/stylesheet/img/loading.svg"); } },
            { "loadDefaultIcon in vector mode", [](StyledBusyLabel* label) { label->loadDefaultIcon(); } },
            { "switching to vector mode", [](StyledBusyLabel* label) { label->SetUseNewWidget(false), label->SetUseNewWidget(true); } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            QPointer<StyledBusyLabel> label = new StyledBusyLabel(nullptr);
            // Done before the listener is connected, so the repaint of this first load cannot
            // delete the label too early.
            label->SetUseNewWidget(true);
            label->SetIsBusy(true);
            int heard = 0;
            // The label is both sender and context of the connection, and the listener deletes it
            // while it is emitting. After that the calling method may no longer touch its members.
            QObject::connect(label.data(), &StyledBusyLabel::repaintNeeded, label.data(), [&] {
                ++heard;
                delete label.data();
            });
            test.m_call(label.data());
            EXPECT_TRUE(label.isNull());
            EXPECT_EQ(heard, 1);
            // Does nothing when the listener has deleted the label; it frees the label if the
            // expectation above failed.
            delete label.data();
        }
    }
    TEST_F(BusyLabelTest, TheEditorStyleSwitchesTheAnimationAndBack)
    {
        Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        StyledBusyLabel label;
        label.setStyle(&style);
        // A widget is normally polished when first shown. This one never is, so the polish is
        // forced.
        label.ensurePolished();
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/loading.svg");
        // Dropping the style makes Qt unpolish the label with it, which must bring back the
        // movie's default icon.
        label.setStyle(nullptr);
        EXPECT_EQ(label.GetBusyIcon(), ":/stylesheet/img/in_progress.gif");
    }

    class SearchLineEditTest : public VqTest::EditorTest
    {
    };

    //! The tool button that shows the box's search action, the icon a user clicks for its menu.
    QToolButton* SearchIconOf(SearchLineEdit& edit)
    {
        // Stays null if no button carries the action, so callers check the result before clicking.
        QToolButton* icon = nullptr;
        for (QToolButton* button : edit.findChildren<QToolButton*>())
        {
            // QLineEdit makes a tool button for an action added to it, with that action as its
            // default; this tells the search icon from other buttons such as a clear button.
            icon = button->defaultAction() == edit.searchAction() ? button : icon;
        }
        return icon;
    }

    TEST_F(SearchLineEditTest, TheEditorStyleShowsTheErrorStateAsTheErrorBorder)
    {
        const QColor errorBorder(QStringLiteral("#E25243"));
        Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        SearchLineEdit edit;
        edit.setStyle(&style);
        edit.resize(160, 24);
        edit.show();
        // Each call renders the widget afresh through grab(), so no paint event has to be awaited.
        // The pixel at x 1 and half the height, 12 of 24, lies in the left border.
        const auto border = [&] { return edit.grab().toImage().pixelColor(1, edit.height() / 2); };
        EXPECT_NE(border(), errorBorder);
        edit.setErrorState(true);
        EXPECT_EQ(border(), errorBorder);
        edit.setErrorState(false);
        EXPECT_NE(border(), errorBorder);
        edit.setStyle(nullptr);
    }

    TEST_F(SearchLineEditTest, ErrorStateChangesAreReportedOnce)
    {
        SearchLineEdit edit;
        EXPECT_EQ(edit.property("class").toString(), "SearchLineEdit");
        // With no menu set there is nothing to open, so the icon is disabled.
        EXPECT_FALSE(edit.searchAction()->isEnabled());
        QSignalSpy changed(&edit, &SearchLineEdit::errorStateChanged);
        edit.setErrorState(false);
        EXPECT_EQ(changed.count(), 0);
        // Called by name and without an argument, which works only while the method is known to
        // the meta-object system and its parameter defaults to true.
        QMetaObject::invokeMethod(&edit, "setErrorState");
        EXPECT_TRUE(edit.errorState());
        EXPECT_TRUE(edit.property("HasExternalError").toBool());
        ASSERT_EQ(changed.count(), 1);
        EXPECT_TRUE(changed.at(0).at(0).toBool());
    }

    TEST_F(SearchLineEditTest, TheMenuOpensFromTheIconAndReportsTheChoice)
    {
        SearchLineEdit edit;
        QAction* magnifier = edit.searchAction();
        // Taking away a menu that was never set must leave the magnifier action as it is, not
        // build a new one.
        edit.setMenu(nullptr);
        EXPECT_EQ(edit.searchAction(), magnifier);

        QMenu menu;
        QAction* recent = menu.addAction("Recent");
        edit.setMenu(&menu);
        EXPECT_NE(edit.searchAction(), magnifier);
        EXPECT_TRUE(edit.searchAction()->isEnabled());
        edit.setIconToolTip("Options");
        EXPECT_EQ(edit.searchAction()->toolTip(), "Options");

        edit.show();
        // QSignalSpy can record the signal's argument only if its type is registered.
        qRegisterMetaType<QAction*>("QAction*");
        QSignalSpy clicked(&edit, &SearchLineEdit::menuEntryClicked);
        for (bool choose : { true, false })
        {
            // Arranged before the trigger, because trigger() returns only once the menu has
            // closed.
            VqTest::AnswerNextPopup([&](QWidget* window) {
                auto* popup = qobject_cast<QMenu*>(window);
                ASSERT_EQ(popup, &menu);
                if (choose)
                {
                    popup->setActiveAction(recent);
                    QTest::keyClick(popup, Qt::Key_Return);
                }
                else
                {
                    // Closing without a choice is reported as well, with a null action, so
                    // listeners must expect null.
                    popup->close();
                }
            });
            edit.searchAction()->trigger();
        }
        ASSERT_EQ(clicked.count(), 2);
        EXPECT_EQ(clicked.at(0).at(0).value<QAction*>(), recent);
        EXPECT_EQ(clicked.at(1).at(0).value<QAction*>(), nullptr);
    }

    TEST_F(SearchLineEditTest, AMenuItsOwnerDeletedIsNeverOpened)
    {
        // The menu is the caller's; once the caller deletes it, the icon opens nothing and reports nothing.
        SearchLineEdit edit;
        auto* menu = new QMenu;
        menu->addAction("Recent");
        edit.setMenu(menu);
        delete menu;
        edit.show();
        qRegisterMetaType<QAction*>("QAction*");
        QSignalSpy clicked(&edit, &SearchLineEdit::menuEntryClicked);
        // No answer is arranged here, so a menu that did open would have nobody to close it.
        edit.searchAction()->trigger();
        EXPECT_EQ(clicked.count(), 0);
    }

    TEST_F(SearchLineEditTest, ALineEditDeletedWhileItsMenuIsOpenReportsNothingAfterwards)
    {
        auto* edit = new SearchLineEdit;
        QMenu menu;
        menu.addAction("Recent");
        edit->setMenu(&menu);
        edit->resize(160, 24);
        edit->show();
        QToolButton* icon = SearchIconOf(*edit);
        ASSERT_NE(icon, nullptr);

        // Kept apart from the edit, so the connection's context outlives it and a late report
        // would still be counted.
        QObject listener;
        int reports = 0;
        QObject::connect(edit, &SearchLineEdit::menuEntryClicked, &listener, [&reports] { ++reports; });
        QPointer<SearchLineEdit> watched(edit);
        VqTest::AnswerNextPopup([&](QWidget* window) {
            ASSERT_EQ(window, &menu);
            // Runs inside the menu's event loop, itself inside the icon's click: edit and icon go
            // while both are still on the call stack. The menu belongs to the test and is closed
            // afterwards to let the click return.
            delete edit;
            menu.close();
        });
        QTest::mouseClick(icon, Qt::LeftButton);
        EXPECT_TRUE(watched.isNull());
        // Closing a menu without a choice normally reports null; with the edit gone, even that
        // must not be sent.
        EXPECT_EQ(reports, 0);
    }

    TEST_F(SearchLineEditTest, UserInputIsThePrefixBehindAnInlineCompletion)
    {
        SearchLineEdit edit;
        QStringListModel words({ "Material", "Mesh" });
        QCompleter completer(&words);
        completer.setCompletionMode(QCompleter::InlineCompletion);
        completer.setCaseSensitivity(Qt::CaseInsensitive);
        edit.setCompleter(&completer);
        edit.show();
        // The field needs the focus for its completer to work, and focus needs an active window.
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        // The completer fills in the rest of "Material" as a selection behind the typed text.
        // text() contains the completion, while userInputText() stops at "mat".
        QTest::keyClicks(&edit, "mat");
        EXPECT_EQ(edit.text().toLower(), "material");
        EXPECT_EQ(edit.userInputText(), "mat");
        edit.clear();
        EXPECT_EQ(edit.userInputText(), "");

        HelpButton help;
        EXPECT_EQ(help.property("class").toString(), "rounded");
        EXPECT_FALSE(help.icon().isNull());
    }

    // The owner of a search box may answer the choice by giving the box a menu rebuilt after it, or by closing
    // the box: the icon that opened the menu is still in its click then.
    TEST_F(SearchLineEditTest, AListenerMayReplaceTheMenuOrDeleteTheLineEditWhenTold)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        // Both answers are given from inside the signal: the first pass swaps the menu and keeps
        // the edit, the second deletes the edit.
        for (const bool replace : { true, false })
        {
            SCOPED_TRACE(replace ? "a new menu" : "the line edit deleted");
            auto* edit = new SearchLineEdit;
            const QPointer<SearchLineEdit> watched(edit);
            QMenu first;
            QAction* recent = first.addAction("Recent");
            QMenu second;
            second.addAction("Other");
            edit->setMenu(&first);
            edit->resize(160, 24);
            edit->show();
            QToolButton* icon = SearchIconOf(*edit);
            ASSERT_NE(icon, nullptr);
            QObject listener;
            int reports = 0;
            QObject::connect(edit, &SearchLineEdit::menuEntryClicked, &listener, [&](QAction* chosen) {
                ++reports;
                if (chosen == recent && replace)
                {
                    edit->setMenu(&second);
                }
                else if (chosen == recent)
                {
                    delete edit;
                }
            });
            VqTest::AnswerNextPopup([&](QWidget* window) {
                auto* popup = qobject_cast<QMenu*>(window);
                popup->setActiveAction(recent);
                QTest::keyClick(popup, Qt::Key_Return);
            });
            QTest::mouseClick(icon, Qt::LeftButton);
            // Outside an event loop deferred deletions are not carried out by themselves, so an
            // old icon released with deleteLater() would still be counted below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_EQ(reports, 1);
            EXPECT_EQ(watched.isNull(), !replace);
            if (replace)
            {
                int shownIcons = 0;
                for (QToolButton* button : edit->findChildren<QToolButton*>())
                {
                    // isVisibleTo() asks whether the button would show with its edit, whatever the
                    // state of the window.
                    shownIcons += button->isVisibleTo(edit) ? 1 : 0;
                }
                EXPECT_EQ(shownIcons, 1) << "the old icon is gone once its click is over";
                delete edit;
            }
        }
    }

    // As above, with a listener that asks the user something after giving the new menu: its question runs an event
    // loop of its own while the icon that opened the old menu is still in its click. The listener may also give a
    // second new menu, or close the box, while the question waits; or the new menu may come from the chosen action
    // itself, inside the menu's own event loop.
    TEST_F(SearchLineEditTest, AListenerThatReplacesTheMenuAndThenWaitsKeepsTheOldIconUntilItsClickIsOver)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        // What else happens around the listener's wait: nothing, a third menu, the box deleted, or
        // the second menu set from the chosen action instead of from the listener.
        enum class Then { Nothing, ReplaceAgain, DeleteTheBox, ReplacedFromTheMenu };
        for (const Then then : { Then::Nothing, Then::ReplaceAgain, Then::DeleteTheBox, Then::ReplacedFromTheMenu })
        {
            SCOPED_TRACE(static_cast<int>(then));
            auto* edit = new SearchLineEdit;
            const QPointer<SearchLineEdit> watched(edit);
            QMenu first;
            QAction* recent = first.addAction("Recent");
            QMenu second;
            second.addAction("Other");
            QMenu third;
            third.addAction("Third");
            edit->setMenu(&first);
            edit->resize(160, 24);
            edit->show();
            const QPointer<QToolButton> oldIcon = SearchIconOf(*edit);
            ASSERT_FALSE(oldIcon.isNull());
            QPointer<QToolButton> secondIcon;
            bool aliveAfterWaiting = false;
            QObject listener;
            // Also remembers the second menu's icon, so that the end of the test can tell whether
            // it was kept or removed.
            const auto replace = [&] {
                edit->setMenu(&second);
                secondIcon = SearchIconOf(*edit);
            };
            if (then == Then::ReplacedFromTheMenu)
            {
                // The action's triggered signal is sent before the menu's loop has ended, so the
                // menu is replaced earlier than menuEntryClicked is heard.
                QObject::connect(recent, &QAction::triggered, &listener, replace);
            }
            QObject::connect(edit, &SearchLineEdit::menuEntryClicked, &listener, [&](QAction* chosen) {
                if (chosen != recent)
                {
                    return;
                }
                if (then != Then::ReplacedFromTheMenu)
                {
                    replace();
                }
                // Stands in for a dialog: for 20 ms a nested loop handles events, and with them
                // any deletion of the old icon that was posted too early.
                QEventLoop question;
                QTimer::singleShot(20, &question, &QEventLoop::quit);
                question.exec();
                aliveAfterWaiting = !oldIcon.isNull();
                if (then == Then::ReplaceAgain)
                {
                    edit->setMenu(&third);
                }
                else if (then == Then::DeleteTheBox)
                {
                    delete edit;
                }
            });
            VqTest::AnswerNextPopup([&](QWidget* window) {
                auto* popup = qobject_cast<QMenu*>(window);
                ASSERT_EQ(popup, &first);
                popup->setActiveAction(recent);
                QTest::keyClick(popup, Qt::Key_Return);
            });
            // The click arrives from the editor's event loop, as a user's does.
            QEventLoop editor;
            // Qt lets the first loop that starts carry out a deleteLater() called while no loop
            // was running. Clicking from within a loop keeps the listener's nested loop from being
            // that first one.
            QTimer::singleShot(0, &editor, [&] {
                QTest::mouseClick(oldIcon, Qt::LeftButton);
                editor.quit();
            });
            editor.exec();
            // Starts out false, so this also fails if the listener was never reached.
            EXPECT_TRUE(aliveAfterWaiting) << "the old icon went while its click was still being handled";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_TRUE(oldIcon.isNull()) << "the old icon outlived its click";
            EXPECT_EQ(watched.isNull(), then == Then::DeleteTheBox);
            if (watched)
            {
                // Only the newest menu's icon is left, and it shows; the second one, never in a click, went at once.
                EXPECT_EQ(secondIcon.isNull(), then == Then::ReplaceAgain);
                // After a second replacement secondIcon is null while the third menu's icon is
                // found, so the two differ; in the remaining cases the second icon is still the
                // current one.
                EXPECT_EQ(SearchIconOf(*edit) == secondIcon.data(), then != Then::ReplaceAgain);
                int shownIcons = 0;
                for (QToolButton* button : edit->findChildren<QToolButton*>())
                {
                    shownIcons += button->isVisibleTo(edit) ? 1 : 0;
                }
                EXPECT_EQ(shownIcons, 1);
                // Deleted before the menus leave scope; in the case where the listener deleted the
                // box, this branch is not entered.
                delete edit;
            }
        }
    }
} // namespace
