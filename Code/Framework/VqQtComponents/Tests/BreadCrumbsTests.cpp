/*
 * Drives breadcrumb widgets through their public calls and through simulated clicks and keys, then
 * checks the signals, the label's HTML and the list of hidden segments. A pushed path enters the
 * history, is laid out as links in one label, and loses its leading segments to a menu button when
 * the width is too small. Many cases build that state in different orders, since path, width,
 * font, icons and editability may each change before or after the widget is shown. Others have a
 * signal handler or an open popup navigate or delete the widget while it is still handling input.
 */
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/HostileNames.h>
#include <Editor/ShowWidget.h>
#include <Tests/Support/CallbackMatrix.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
    using VqQtComponents::BreadCrumbs;

    class BreadCrumbsTest : public VqTest::EditorTest
    {
    protected:
        // Finds the label by its object name. The result is null if no child has that name, and
        // the helpers below use it unchecked.
        static QLabel* label(BreadCrumbs& crumbs) { return crumbs.findChild<QLabel*>("BreadCrumbLabel"); }

        // The label holds HTML with links and entities, so names are compared with the text taken
        // from it and not with the markup.
        static QString shownText(BreadCrumbs& crumbs) { return VqTest::ShownText(label(crumbs)->text()); }

        //! A width at which only the last segment, "last", fits beside the menu button.
        static int widthForLastOnly(BreadCrumbs& crumbs)
        {
            const auto* button = crumbs.findChild<QToolButton*>("MenuButton");
            // Adds up margin, button, spacing and text, with 2 pixels to spare. With a button of
            // 20, a spacing of 6 and "last" 22 wide, the result is 5 + 20 + 6 + 22 + 2 = 55. The
            // path must end in "last", and the label must already have its final font.
            return 5 + button->sizeHint().width() + crumbs.layout()->spacing() + QFontMetrics(label(crumbs)->font()).horizontalAdvance("last") + 2;
        }

        //! Clicks along the middle of the label, left to right, until a click lands on a link;
        //! the links it led to (none when no click hit one).
        static QStringList clickFirstLink(BreadCrumbs& crumbs)
        {
            // The spy lives only for this call, so links followed earlier by the same crumbs are
            // not in the list.
            QSignalSpy clicked(&crumbs, &BreadCrumbs::linkClicked);
            VqTest::ClickFirstLink(*label(crumbs));
            QStringList links;
            for (const QList<QVariant>& signal : clicked)
            {
                links.push_back(signal.at(0).toString());
            }
            return links;
        }
    };

    TEST_F(BreadCrumbsTest, HistoryMovesBackAndForward)
    {
        BreadCrumbs crumbs;
        QSignalSpy changed(&crumbs, &BreadCrumbs::pathChanged);
        QSignalSpy backState(&crumbs, &BreadCrumbs::backAvailabilityChanged);
        QSignalSpy forwardState(&crumbs, &BreadCrumbs::forwardAvailabilityChanged);
        crumbs.pushPath("a");
        // The first path has nothing before it, so going back stays impossible.
        EXPECT_FALSE(crumbs.isBackAvailable());
        // Backslashes are turned into forward slashes, so both spellings give the same path.
        crumbs.pushPath("a\\b");
        EXPECT_EQ(crumbs.currentPath(), "a/b");
        // One signal after two pushes: the first push left the availability false and therefore
        // announced nothing.
        ASSERT_EQ(backState.count(), 1);
        EXPECT_TRUE(backState.last().at(0).toBool());
        // Pushing the path already shown is no change. It emits no signal and adds no history
        // entry, as the count of 2 and the single step back below confirm.
        crumbs.pushPath("a/b");
        EXPECT_EQ(changed.count(), 2);
        EXPECT_TRUE(crumbs.isUpAvailable());

        EXPECT_TRUE(crumbs.back());
        EXPECT_EQ(crumbs.currentPath(), "a");
        EXPECT_FALSE(backState.last().at(0).toBool());
        EXPECT_TRUE(forwardState.last().at(0).toBool());
        // At the oldest entry back() returns false and leaves the path alone, which the forward
        // step after it relies on.
        EXPECT_FALSE(crumbs.back());
        EXPECT_TRUE(crumbs.forward());
        EXPECT_EQ(crumbs.currentPath(), "a/b");
        EXPECT_FALSE(crumbs.isForwardAvailable());
        EXPECT_FALSE(crumbs.forward());

        crumbs.back();
        // After stepping back to "a", the entry "a/b" lies ahead. Pushing a new path from there
        // discards it.
        crumbs.pushPath("c");
        EXPECT_FALSE(crumbs.isForwardAvailable());
        // The six changes are the pushes of "a" and "a/b", back, forward, back, and the push of
        // "c". The repeated push and the refused back() and forward() add none.
        EXPECT_EQ(changed.count(), 6);
    }

    TEST_F(BreadCrumbsTest, SegmentsAreLinksToTheirPathsAndTheLastIsPlain)
    {
        BreadCrumbs crumbs;
        crumbs.resize(600, 30);
        crumbs.show();
        crumbs.pushPath("/home/user/x");
        const QString html = label(crumbs)->text();
        // The leading slash is dropped from the link targets, and each link carries the whole path
        // up to its segment, not just the segment's name.
        EXPECT_TRUE(html.contains("<a href=\"home/user\" style=\"color: white\">user</a>")) << html.toStdString();
        EXPECT_TRUE(html.contains("<a href=\"home\" style=\"color: white\">home</a>"));
        EXPECT_TRUE(html.endsWith("x"));
        EXPECT_FALSE(html.startsWith("&nbsp;"));
        EXPECT_TRUE(crumbs.truncatedPaths().isEmpty());

        QSignalSpy clicked(&crumbs, &BreadCrumbs::linkClicked);
        // Emitting the label's own signal stands in for a mouse click, so this step does not
        // depend on where the link is drawn.
        Q_EMIT label(crumbs)->linkActivated("home/user");
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toString(), "home/user");
        // Segments are counted from zero: home is 0, user is 1 and x is 2.
        EXPECT_EQ(clicked.at(0).at(1).toInt(), 1);
        // No setting was changed here, so following a link also moves the crumbs to its path by
        // default.
        EXPECT_EQ(crumbs.currentPath(), "home/user");

        // The link colour is written into the HTML, so disabling the widget has to rebuild the
        // label's text and not merely repaint it.
        crumbs.setEnabled(false);
        EXPECT_TRUE(label(crumbs)->text().contains("color: #999999"));
    }

    TEST_F(BreadCrumbsTest, FolderNamesShowAsTheyAreAndTheirLinksLeadToThatFolder)
    {
        // Two no-break spaces, a single right-pointing angle mark and two no-break spaces, as the
        // shown text has them between segments.
        const QString separator = QString::fromUtf8("\u00A0\u00A0\u203A\u00A0\u00A0");
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString name = QString::fromUtf8(hostile);
            SCOPED_TRACE(hostile);
            BreadCrumbs crumbs;
            crumbs.resize(600, 30);
            crumbs.show();
            // Here the name is a link, so it has to survive both as visible text and as the link's
            // target. The second push below puts it last, where it is plain text.
            crumbs.pushPath("/" + name + "/x");
            EXPECT_EQ(shownText(crumbs).toStdString(), (name + separator + "x").toStdString());
            // Joining the links makes a missed click show up as an empty string, and more than one
            // link as extra lines.
            EXPECT_EQ(clickFirstLink(crumbs).join('\n').toStdString(), name.toStdString());
            EXPECT_EQ(crumbs.currentPath().toStdString(), name.toStdString());

            crumbs.pushPath("/proj/" + name);
            EXPECT_EQ(shownText(crumbs).toStdString(), ("proj" + separator + name).toStdString()) << "the last segment is plain text";
        }
    }

    TEST_F(BreadCrumbsTest, TheMenuOfHiddenSegmentsNamesThemAsTheyAre)
    {
        for (const char* hostile : { "R&D", "&&", "a<b" })
        {
            const QString name = QString::fromUtf8(hostile);
            SCOPED_TRACE(hostile);
            BreadCrumbs crumbs;
            crumbs.pushPath(name + "/last");
            // The path is pushed before the width is worked out, and the width leaves the name
            // under test as the one hidden segment.
            crumbs.resize(widthForLastOnly(crumbs), 30);
            crumbs.show();
            ASSERT_EQ(crumbs.truncatedPaths(), QStringList{ name });
            QStringList shown;
            // Registered before the click, because the popup has been answered by the time
            // mouseClick returns.
            VqTest::AnswerNextPopup(
                [&shown](QWidget* popup)
                {
                    for (QAction* action : popup->actions())
                    {
                        // A single & in an action's text marks a mnemonic and is stripped here.
                        // "R&D" comes back whole only if the menu was given "R&&D"; unescaped it
                        // would read "RD".
                        shown.push_back(action->iconText()); // the text without its mnemonic marks
                    }
                    popup->close();
                });
            QTest::mouseClick(crumbs.findChild<QToolButton*>("MenuButton"), Qt::LeftButton);
            EXPECT_EQ(shown.join('\n').toStdString(), name.toStdString());
        }
    }

    TEST_F(BreadCrumbsTest, AMenuItemLeadsToTheFolderItNamesWhenThePathChangedWhileTheMenuWasOpen)
    {
        BreadCrumbs crumbs;
        crumbs.pushPath("alpha/beta/last");
        crumbs.resize(widthForLastOnly(crumbs), 30);
        crumbs.show();
        ASSERT_EQ(crumbs.truncatedPaths(), QStringList({ "alpha", "beta" }));
        QSignalSpy clicked(&crumbs, &BreadCrumbs::linkClicked);
        QStringList items;
        VqTest::AnswerNextPopup(
            [&crumbs, &items](QWidget* popup)
            {
                for (QAction* action : popup->actions())
                {
                    items.push_back(action->iconText());
                }
                // The browser moved on meanwhile (a scan finished, another panel navigated).
                crumbs.pushPath("other/place/elsewhere/last");
                // The first Down reaches "alpha" and the second "beta", which Return then chooses.
                // The menu still holds the items it was opened with.
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            });
        QTest::mouseClick(crumbs.findChild<QToolButton*>("MenuButton"), Qt::LeftButton);
        ASSERT_EQ(items, QStringList({ "alpha", "beta" }));
        ASSERT_EQ(clicked.count(), 1);
        // Item 1 looked up in the new path would give "other/place". The expected link shows that
        // an item keeps the path it had when the menu was built.
        EXPECT_EQ(clicked.at(0).at(0).toString().toStdString(), "alpha/beta");
        EXPECT_EQ(clicked.at(0).at(1).toInt(), 1);
    }

    TEST_F(BreadCrumbsTest, NarrowWidgetsHideLeadingSegmentsBehindTheMenu)
    {
        BreadCrumbs crumbs;
        crumbs.pushPath("first/second/third/last");
        crumbs.resize(600, 30);
        crumbs.show();
        QFontMetrics metrics(label(crumbs)->font());
        // The text width of "last" plus 45 pixels for the margin and the menu button.
        const int lastOnly = metrics.horizontalAdvance("last") + 5 + 40;
        // Half the width of "third" is too little for that segment, so it is hidden along with
        // those before it.
        crumbs.resize(lastOnly + metrics.horizontalAdvance("third") / 2, 30);
        EXPECT_TRUE(crumbs.findChild<QToolButton*>("MenuButton")->isVisible());
        EXPECT_EQ(crumbs.truncatedPaths(), QStringList({ "first", "second", "third" }));
        // The label begins with a separator when segments are hidden, so the first one shown does
        // not look like the top of the path.
        EXPECT_TRUE(label(crumbs)->text().startsWith("&nbsp;&nbsp;&#8250;"));

        // At 35 pixels not even the last segment fits. It then joins the hidden ones, which makes
        // four, and the label is left empty.
        crumbs.resize(10 + 25, 30);
        EXPECT_TRUE(label(crumbs)->text().isEmpty());
        EXPECT_EQ(crumbs.truncatedPaths().size(), 4);
    }

    TEST_F(BreadCrumbsTest, TheMenuButtonFollowsAPathThatNoLongerFitsOrFitsAgain)
    {
        struct Case
        {
            const char* name;
            const char* before;
            const char* after;
            // Whether segments are hidden after the change. Each case must start in the opposite
            // state.
            bool hidden;
        };
        const Case cases[] = {
            { "longer path", "a/last", "first/second/third/fourth/fifth/last", true },
            { "shorter path", "first/second/third/fourth/fifth/last", "a/last", false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            BreadCrumbs crumbs;
            crumbs.pushPath(c.before);
            crumbs.resize(120, 30);
            crumbs.show();
            auto* menuButton = crumbs.findChild<QToolButton*>("MenuButton");
            // Without this starting state the check after the push could pass although the button
            // never changed.
            ASSERT_EQ(menuButton->isVisible(), !c.hidden);
            // Same width, new path: the browser navigated, the panel did not move.
            crumbs.pushPath(c.after);
            EXPECT_EQ(!crumbs.truncatedPaths().isEmpty(), c.hidden);
            EXPECT_EQ(menuButton->isVisible(), c.hidden) << "hidden segments: " << crumbs.truncatedPaths().join('/').toStdString();
            if (!c.hidden)
            {
                EXPECT_EQ(shownText(crumbs).toStdString(), "a\u00A0\u00A0\u203A\u00A0\u00A0last");
            }
        }
    }

    TEST_F(BreadCrumbsTest, CrumbsFilledBeforeTheyAreShownLeaveRoomForTheMenuButton)
    {
        // The browser gives the crumbs their path and width before its panel opens. The segments shown must
        // fit beside the menu button the crumbs show with them, as they do for a path given once shown.
        const QString path = QStringLiteral("first/second/third/fourth/last");
        BreadCrumbs plain;
        plain.pushPath(path);
        // Two thirds of the room the whole path asks for, so some segments must be hidden whatever
        // the font.
        const int width = plain.sizeHint().width() * 2 / 3;

        // The two widgets differ only in order: this one gets path and width before it is shown,
        // the other gets its path afterwards and serves as the reference.
        BreadCrumbs early;
        early.pushPath(path);
        early.resize(width, 30);
        ASSERT_TRUE(VqTest::ShowExposed(early));
        BreadCrumbs late;
        late.resize(width, 30);
        ASSERT_TRUE(VqTest::ShowExposed(late));
        late.pushPath(path);

        // The reference must really hide segments, or two untruncated labels would match and prove
        // nothing.
        ASSERT_TRUE(late.findChild<QToolButton*>("MenuButton")->isVisible());
        EXPECT_TRUE(early.findChild<QToolButton*>("MenuButton")->isVisible());
        EXPECT_EQ(label(early)->text().toStdString(), label(late)->text().toStdString());
        EXPECT_EQ(early.truncatedPaths(), late.truncatedPaths());
        // What is shown fits the room the label got, or the current folder's name is cut off at the right.
        EXPECT_LE(label(early)->sizeHint().width(), label(early)->width()) << label(early)->text().toStdString();
    }

    TEST_F(BreadCrumbsTest, ARestyledFontFillsTheCrumbsAgain)
    {
        struct Case
        {
            const char* before;
            const char* after;
            bool hiddenAfter;
        };
        const Case cases[] = {
            { "QLabel { font-size: 10px }", "QLabel { font-size: 30px }", true },
            { "QLabel { font-size: 30px }", "QLabel { font-size: 10px }", false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.after);
            BreadCrumbs crumbs;
            // The width is measured with the small font in both cases, even in the one that starts
            // with the large font.
            crumbs.setStyleSheet(QString::fromLatin1("QLabel { font-size: 10px }"));
            crumbs.pushPath("first/second/last");
            crumbs.show();
            crumbs.resize(crumbs.sizeHint().width() + 40, 30);
            crumbs.setStyleSheet(QString::fromLatin1(c.before));
            // One more pixel causes a resize, so the crumbs are filled anew for the starting font.
            // The starting state thus does not depend on the reaction to a style change, which is
            // what is tested next.
            crumbs.resize(crumbs.width() + 1, 30);
            ASSERT_EQ(!crumbs.truncatedPaths().isEmpty(), !c.hiddenAfter) << "the width fits the small font only";
            // Only the font changes here. No resize or new path follows that could refill the
            // crumbs for another reason.
            crumbs.setStyleSheet(QString::fromLatin1(c.after));
            EXPECT_EQ(!crumbs.truncatedPaths().isEmpty(), c.hiddenAfter) << crumbs.truncatedPaths().join('/').toStdString();
            EXPECT_EQ(crumbs.findChild<QToolButton*>("MenuButton")->isVisible(), c.hiddenAfter);
        }
    }

    TEST_F(BreadCrumbsTest, EditingEmitsTheTypedPathOnReturn)
    {
        BreadCrumbs crumbs;
        // The first argument is the full path and the second the path shown as crumbs. They are
        // kept apart, as currentPath() at the end confirms.
        crumbs.pushFullPath("root/a/b", "a/b");
        EXPECT_EQ(crumbs.fullPath(), "root/a/b");
        crumbs.show();
        // Starting an edit does nothing until the crumbs have been made editable.
        crumbs.startEditing();
        EXPECT_FALSE(crumbs.isEditing());
        crumbs.setEditable(true);
        crumbs.startEditing();
        ASSERT_TRUE(crumbs.isEditing());
        auto* edit = crumbs.findChild<QLineEdit*>();
        // The field opens with the full path and not with the shorter one in the crumbs.
        EXPECT_EQ(edit->text(), "root/a/b");
        QSignalSpy edited(&crumbs, &BreadCrumbs::pathEdited);
        edit->setText("c/d");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(edited.count(), 1);
        EXPECT_EQ(edited.at(0).at(0).toString(), "c/d");
        EXPECT_FALSE(crumbs.isEditing());
        // Return only reports the typed path. The crumbs stay where they are, and going there is
        // left to whoever hears the signal.
        EXPECT_EQ(crumbs.currentPath(), "a/b");
    }

    TEST_F(BreadCrumbsTest, WhoeverHearsATypedPathMayCloseTheCrumbsUnderTheReturn)
    {
        // The owner answers a typed path by opening it, which may close the panel the crumbs are in: on the spot, or
        // in a question's event loop where the deferred delete is delivered, while the field still handles Return.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            // A QPointer turns null when its object is destroyed, so the test can tell afterwards
            // whether the crumbs are gone without touching them.
            QPointer<BreadCrumbs> crumbs = new BreadCrumbs;
            crumbs->pushPath("a/b");
            crumbs->setEditable(true);
            ASSERT_TRUE(VqTest::ShowActive(*crumbs));
            crumbs->startEditing();
            auto* edit = crumbs->findChild<QLineEdit*>();
            edit->setText("c/d");
            int heard = 0;
            QObject::connect(crumbs, &BreadCrumbs::pathEdited, [&] {
                ++heard;
                if (deferred)
                {
                    crumbs->deleteLater();
                    // deleteLater() would normally wait for the event loop. Delivering the event
                    // here destroys the crumbs, and the field with them, while the key press is
                    // still being handled.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete crumbs.data();
                }
            });
            QTest::keyClick(edit, Qt::Key_Return);
            // Delivers whatever the key press left posted, then remaining deferred deletes, so
            // that late work on the destroyed crumbs would happen inside the test.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(crumbs.isNull());
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the path field outlived the crumbs";
            // Does nothing when the crumbs are already gone, since the pointer is null then. It
            // frees them if the expectation above failed.
            delete crumbs.data();
        }
    }

    TEST_F(BreadCrumbsTest, APathSetWhileTheUserTypesLeavesTheTypedPath)
    {
        BreadCrumbs crumbs;
        crumbs.setEditable(true);
        crumbs.pushPath("a/b");
        ASSERT_TRUE(VqTest::ShowExposed(crumbs));
        crumbs.startEditing();
        ASSERT_TRUE(crumbs.isEditing());
        auto* edit = crumbs.findChild<QLineEdit*>();
        // The keys replace the path the field opened with: the text is "c/d" afterwards, with no
        // trace of "a/b".
        QTest::keyClicks(edit, "c/d");
        QSignalSpy edited(&crumbs, &BreadCrumbs::pathEdited);
        // The browser moved on meanwhile (a scan finished, another panel navigated).
        crumbs.pushPath("x/y");
        EXPECT_EQ(edit->text().toStdString(), "c/d");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(edited.count(), 1);
        EXPECT_EQ(edited.at(0).at(0).toString().toStdString(), "c/d");
        EXPECT_EQ(edit->text().toStdString(), "x/y") << "an ended edit shows the current path";
    }

    TEST_F(BreadCrumbsTest, EditingTurnedOffWhileTheUserTypesEndsTheEdit)
    {
        BreadCrumbs crumbs;
        crumbs.setEditable(true);
        crumbs.pushPath("a/b");
        ASSERT_TRUE(VqTest::ShowExposed(crumbs));
        crumbs.startEditing();
        auto* edit = crumbs.findChild<QLineEdit*>();
        QTest::keyClicks(edit, "c/d");
        QSignalSpy edited(&crumbs, &BreadCrumbs::pathEdited);
        // Ends the edit without reporting the typed text and puts the current path back into the
        // field. The Return sent next must go unheard as well.
        crumbs.setEditable(false);
        EXPECT_FALSE(crumbs.isEditing());
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edited.count(), 0) << "a path was typed into crumbs that may not be edited";
        EXPECT_EQ(edit->text().toStdString(), "a/b");
    }

    TEST_F(BreadCrumbsTest, AnIconOrEditabilityGivenWhileShownFillsTheCrumbsAsIfGivenBefore)
    {
        // Both change what fits: an icon takes room before each segment, an editable path keeps room for its
        // edit button. The crumbs that got the change while shown must look like crumbs that had it all along.
        struct Case
        {
            const char* name;
            // True only where editing is turned off, because that change would otherwise have no
            // effect.
            bool editableBefore;
            std::function<void(BreadCrumbs&)> change;
        };
        const Case cases[] = {
            { "default icon given", false, [](BreadCrumbs& c) { c.setDefaultIcon(":/icon.svg"); } },
            { "editing turned on", false, [](BreadCrumbs& c) { c.setEditable(true); } },
            { "editing turned off", true, [](BreadCrumbs& c) { c.setEditable(false); } },
        };
        const QString path = QStringLiteral("first/second/third/last");
        BreadCrumbs plain;
        plain.pushPath(path);
        // Just wide enough for the whole path without icons or edit room: either one hides segments.
        const int width = plain.sizeHint().width() + 2;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            BreadCrumbs changed;
            changed.setEditable(c.editableBefore);
            changed.pushPath(path);
            changed.resize(width, 30);
            ASSERT_TRUE(VqTest::ShowExposed(changed));
            c.change(changed);

            // Receives the same change as the other widget, but before its size, its showing and
            // its path, so nothing has to be refilled.
            BreadCrumbs expected;
            expected.setEditable(c.editableBefore);
            c.change(expected);
            expected.resize(width, 30);
            ASSERT_TRUE(VqTest::ShowExposed(expected));
            expected.pushPath(path);

            EXPECT_EQ(label(changed)->text().toStdString(), label(expected)->text().toStdString());
            EXPECT_EQ(changed.truncatedPaths(), expected.truncatedPaths());
            EXPECT_EQ(changed.findChild<QToolButton*>("MenuButton")->isVisible(), expected.findChild<QToolButton*>("MenuButton")->isVisible());
            // The size hint is compared too, since it has to count the room for icons and the edit
            // button even when the same segments are shown.
            EXPECT_EQ(changed.sizeHint(), expected.sizeHint());
        }
    }

    TEST_F(BreadCrumbsTest, IconsAndConfiguration)
    {
        BreadCrumbs crumbs;
        crumbs.pushPath("a/b");
        const QSize plain = crumbs.sizeHint();
        crumbs.setDefaultIcon(":/icon.svg");
        const QFontMetrics metrics(crumbs.findChild<QLabel*>()->font());
        // Each of the two segments gains a 16 pixel icon and two no-break spaces. With a space 4
        // pixels wide, that adds 2 * (16 + 8) = 48.
        EXPECT_EQ(crumbs.sizeHint().width(), plain.width() + 2 * (16 + metrics.horizontalAdvance(QString::fromUtf8("\u00A0\u00A0"))));
        // The path has only segments 0 and 1, so this index matches none and must do no harm. The
        // next call sets the icon that is looked for at the end.
        crumbs.setIconAt(5, ":/other.svg");
        crumbs.setIconAt(1, ":/other.svg");

        const BreadCrumbs::Config defaults = BreadCrumbs::defaultConfig();
        EXPECT_EQ(defaults.linkColor, "white");
        EXPECT_EQ(defaults.disabledLinkColor, "#999999");
        BreadCrumbs::Config red = defaults;
        red.linkColor = "red";
        crumbs.resize(400, 30);
        QWidget other;
        // Returns false for a widget that is not a BreadCrumbs, so the caller can tell that the
        // configuration was not applied.
        EXPECT_FALSE(BreadCrumbs::polish(nullptr, &other, red));
        ASSERT_TRUE(BreadCrumbs::polish(nullptr, &crumbs, red));
        // The colour is part of the label's HTML, so the new configuration shows only once the
        // text has been rebuilt.
        EXPECT_TRUE(crumbs.findChild<QLabel*>()->text().contains("color: red"));
        EXPECT_TRUE(crumbs.findChild<QLabel*>()->text().contains(":/other.svg"));
    }

    TEST_F(BreadCrumbsTest, HandlersOfAPathChangeOrAChosenLinkMayNavigateAskOrDeleteTheCrumbs)
    {
        // A path change comes from code (pushPath, back, forward), a chosen link from the menu of hidden
        // segments; a handler may navigate again, ask, clear the history or close the panel the crumbs are in.
        using Calls = VqTest::CallbackCalls<BreadCrumbs>;
        // Makes a subscribe function for the given signal. The connection is bound to a context
        // object owned by the returned token, so letting go of the token disconnects the handler.
        const auto connectTo = [](auto signal)
        {
            return [signal](BreadCrumbs& crumbs, std::function<void()> callback) -> Calls::Token
            {
                auto* context = new QObject;
                QObject::connect(&crumbs, signal, context, [callback] { callback(); });
                return std::shared_ptr<QObject>(context);
            };
        };
        // Numbers the paths so that every trigger pushes a new one, since pushing the current path
        // again emits nothing. The counter is shared because the lambdas are copied from one set
        // of calls to the next.
        auto pushes = std::make_shared<int>(0);
        Calls pathChanged;
        pathChanged.make = [] { return std::make_unique<BreadCrumbs>(); };
        pathChanged.subscribe = connectTo(&BreadCrumbs::pathChanged);
        pathChanged.trigger = [pushes](BreadCrumbs& crumbs) { crumbs.pushPath(QStringLiteral("root/%1").arg(++*pushes)); };
        pathChanged.ask = [](BreadCrumbs& crumbs) { (void)crumbs.truncatedPaths(); };
        // Steps back until back() returns false, which leaves the crumbs at their oldest path.
        pathChanged.clear = [](BreadCrumbs& crumbs) { while (crumbs.back()) {} };
        {
            SCOPED_TRACE("a path change");
            VqTest::RunCallbackMatrix(pathChanged);
        }

        // The full path is taken after the change is told: a handler that destroyed the crumbs or navigated on
        // leaves nothing for it to do.
        Calls fullPathPushed = pathChanged;
        fullPathPushed.trigger = [pushes](BreadCrumbs& crumbs)
        {
            // Raised once and then used twice, so that the full path and the shown path carry the
            // same number.
            ++*pushes;
            crumbs.pushFullPath(QStringLiteral("D:\\full\\%1").arg(*pushes), QStringLiteral("root/%1").arg(*pushes));
        };
        {
            SCOPED_TRACE("a full path pushed");
            VqTest::RunCallbackMatrix(fullPathPushed);
        }
        {
            BreadCrumbs crumbs;
            bool navigated = false;
            QObject::connect(&crumbs, &BreadCrumbs::pathChanged, &crumbs,
                [&crumbs, &navigated]
                {
                    // Lets the handler navigate only once. Pushing "a" calls it, it pushes "b",
                    // and the nested signal finds the flag set and returns. The outer push then
                    // resumes and must not put "D:/first/a" over the newer full path.
                    if (!std::exchange(navigated, true))
                    {
                        crumbs.pushFullPath("D:/elsewhere/b", "b");
                    }
                });
            crumbs.pushFullPath("D:/first/a", "a");
            EXPECT_EQ(crumbs.currentPath(), "b");
            EXPECT_EQ(crumbs.fullPath(), "D:/elsewhere/b") << "the full path belongs to the path shown";
        }

        // Copies the earlier set and replaces how the crumbs are made, heard and triggered. The
        // ask and clear steps stay the same.
        Calls linkChosen = pathChanged;
        linkChosen.make = []
        {
            auto crumbs = std::make_unique<BreadCrumbs>();
            crumbs->setPushPathOnLinkActivation(true);
            // Too narrow for both segments of the pushed path, so the first one goes into the
            // menu, where the trigger can choose it.
            crumbs->resize(40, 30);
            crumbs->show();
            return crumbs;
        };
        linkChosen.subscribe = connectTo(&BreadCrumbs::linkClicked);
        linkChosen.trigger = [pushes](BreadCrumbs& crumbs)
        {
            // This push emits pathChanged, which has no handler here. The handlers hear
            // linkClicked, so they run when the menu item is chosen.
            crumbs.pushPath(QStringLiteral("hidden%1/last").arg(++*pushes));
            VqTest::AnswerNextPopup(
                [](QWidget* popup)
                {
                    QTest::keyClick(popup, Qt::Key_Down);
                    QTest::keyClick(popup, Qt::Key_Return);
                });
            QTest::mouseClick(crumbs.findChild<QToolButton*>("MenuButton"), Qt::LeftButton);
        };
        {
            SCOPED_TRACE("a link chosen from the menu");
            VqTest::RunCallbackMatrix(linkChosen);
        }

        Calls linkClicked = linkChosen;
        linkClicked.make = []
        {
            auto crumbs = std::make_unique<BreadCrumbs>();
            // Wide enough for the whole path, so its first segment is a link in the label and no
            // menu is involved.
            crumbs->resize(600, 30);
            crumbs->show();
            return crumbs;
        };
        linkClicked.trigger = [pushes](BreadCrumbs& crumbs)
        {
            crumbs.pushPath(QStringLiteral("top%1/middle/last").arg(++*pushes));
            // Makes sure that a link was really hit. A missed click would leave the handlers
            // uncalled.
            ASSERT_TRUE(VqTest::ClickFirstLink(*label(crumbs)));
        };
        {
            SCOPED_TRACE("a link clicked in the crumbs");
            VqTest::RunCallbackMatrix(linkClicked);
        }

        Calls backPressed = pathChanged;
        backPressed.make = []
        {
            auto crumbs = std::make_unique<BreadCrumbs>();
            // The name lets the trigger find the tool bar again, because it is given nothing but
            // the crumbs.
            crumbs->createBackForwardToolBar()->setObjectName("Navigation");
            crumbs->resize(600, 30);
            crumbs->show();
            return crumbs;
        };
        backPressed.trigger = [pushes](BreadCrumbs& crumbs)
        {
            // The history is made unheard, so that the press of Back is the one change the handlers hear.
            QToolButton* back = crumbs.findChild<QWidget*>("Navigation")->findChildren<QToolButton*>().at(0);
            {
                const QSignalBlocker quiet(crumbs);
                crumbs.pushPath(QStringLiteral("before%1").arg(++*pushes));
                crumbs.pushPath(QStringLiteral("after%1").arg(*pushes));
            }
            // The blocker also silenced the signal that tells of Back becoming available, so the
            // button is enabled by hand. A click on a disabled button would do nothing.
            back->setEnabled(true);
            QTest::mouseClick(back, Qt::LeftButton);
        };
        {
            SCOPED_TRACE("back pressed on the crumbs' tool bar");
            VqTest::RunCallbackMatrix(backPressed);
        }
    }

    TEST_F(BreadCrumbsTest, TheCrumbsMayCloseWhileThePathBoxsContextMenuIsOpen)
    {
        QPointer<BreadCrumbs> crumbs = new BreadCrumbs;
        crumbs->setEditable(true);
        crumbs->pushPath("a/b");
        crumbs->show();
        crumbs->startEditing();
        auto* edit = crumbs->findChild<QLineEdit*>();
        bool opened = false;
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                opened = true;
                // Destroys the crumbs and the field inside them while the field is still handling
                // the event that opened the menu.
                delete crumbs;
            });
        // Carries the position in the field and the same point on the screen. sendEvent() does not
        // take ownership, so the event can live on the stack.
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &request);
        // Shows that the menu really appeared and that the crumbs were deleted from within it.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(crumbs.isNull());
    }
} // namespace
