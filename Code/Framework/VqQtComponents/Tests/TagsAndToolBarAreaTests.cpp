/*
 * Drives the tag widgets and the tool bar area through sent mouse and key events and direct calls,
 * and checks what they show, hold and signal. The tag tests share two helpers: one reads the
 * laid-out rows back from the container's layouts, the other moves the pointer and then clicks
 * inside a tag. Signal spies are created after the setup steps, so their counts cover just the
 * actions under test, and they are running totals within a test. The last test feeds a plain row
 * layout to the tool bar area and follows its items into tool bar actions.
 */
#include <VqQtComponents/Components/Widgets/TagSelector.h>
#include <VqQtComponents/Components/Widgets/ToolBarArea.h>

#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QSpacerItem>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
    using VqQtComponents::TagSelector;
    using VqQtComponents::TagWidget;
    using VqQtComponents::TagWidgetContainer;

    class TagsTest : public VqTest::EditorTest
    {
    protected:
        // Rows of tag texts, top to bottom, and whether each row but the last ends with a spacer.
        static QList<QStringList> rows(TagWidgetContainer& container, bool& spacersOk)
        {
            QList<QStringList> result;
            spacersOk = true;
            // Children are listed in the order they are stored, so last() takes the newest direct
            // child widget rather than an older one that is still attached. The container needs at
            // least one such child, because last() must not be called on an empty list.
            QWidget* rowsWidget = container.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).last();
            QLayout* layout = rowsWidget->layout();
            for (int r = 0; r < layout->count(); ++r)
            {
                // Each item of the outer layout has to be a layout itself; for a widget or spacer
                // item layout() would give null and the next lines would dereference it.
                QLayout* row = layout->itemAt(r)->layout();
                QStringList texts;
                bool endsWithSpacer = false;
                for (int i = 0; i < row->count(); ++i)
                {
                    // For an item that is no widget this is null, which qobject_cast accepts and
                    // the check in the else branch guards against.
                    QWidget* w = row->itemAt(i)->widget();
                    if (auto* tag = qobject_cast<TagWidget*>(w))
                    {
                        texts << tag->text();
                        endsWithSpacer = false;
                    }
                    else
                    {
                        // Assigned anew for each item, so after the loop the flag speaks of the
                        // row's last item alone. A spacer counts here only if it is a widget whose
                        // horizontal policy is Ignored.
                        endsWithSpacer = w && w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
                    }
                }
                // The last row must not end with a spacer and the others must. With three rows the
                // wanted flags are true, true, false; with a single row just the last-row rule
                // applies. One failing row keeps the result false for good.
                spacersOk = spacersOk && (r == layout->count() - 1 ? !endsWithSpacer : endsWithSpacer);
                result << texts;
            }
            return result;
        }

        // Clicks at x in the tag's own coordinates, at half its height. The separate move comes
        // first so that the tag has seen the pointer at that point before the press and release
        // arrive there.
        static void clickAt(TagWidget* tag, int x)
        {
            const QPoint point(x, tag->height() / 2);
            QMouseEvent move(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(tag, &move);
            QTest::mouseClick(tag, Qt::LeftButton, {}, point);
        }
    };

    TEST_F(TagsTest, TagsWrapIntoRowsAtTheWidth)
    {
        TagWidgetContainer container;
        QVector<QString> tags;
        for (int i = 0; i < 10; ++i)
        {
            tags << QString("tag%1").arg(i);
        }
        container.Reinit(tags);
        // Measured on a throwaway tag with a text of the same length, to give the row check below
        // a unit width.
        const int tagWidth = TagWidget("tag0").minimumSizeHint().width();
        bool spacersOk = false;
        QList<QStringList> laidOut = rows(container, spacersOk);
        EXPECT_GT(laidOut.size(), 1);
        EXPECT_TRUE(spacersOk);
        int total = 0;
        for (const QStringList& row : laidOut)
        {
            // A row may pass 250 pixels by less than one more tag. If a tag were 60 wide, five
            // would pass (300 against 310) and six would fail (360).
            EXPECT_LE(row.size() * tagWidth, 250 + tagWidth);
            total += row.size();
        }
        // The sum over the rows shows that wrapping neither drops a tag nor lays one out twice.
        EXPECT_EQ(total, 10);

        // Five pixels are too narrow for two tags, so each lands in a row of its own. The rows are
        // read straight after the call, so the container must lay itself out again without waiting
        // for the event loop.
        container.SetWrapWidth(5);
        laidOut = rows(container, spacersOk);
        EXPECT_EQ(laidOut.size(), 10);
        EXPECT_TRUE(spacersOk);
    }

    TEST_F(TagsTest, TheCloseIconRemovesATagAndTheTextDoesNot)
    {
        TagWidgetContainer container;
        container.Reinit({ "alpha", "beta" });
        container.show();
        QSignalSpy changed(&container, &TagWidgetContainer::TagsChanged);
        TagWidget* alpha = nullptr;
        for (TagWidget* tag : container.findChildren<TagWidget*>())
        {
            // Matches by text and visibility, so a hidden tag widget that is still a child of the
            // container is not picked; of several matches the last one wins.
            alpha = tag->text() == "alpha" && tag->isVisible() ? tag : alpha;
        }
        ASSERT_NE(alpha, nullptr);
        // Two pixels from the left edge is outside the close icon, three pixels from the right
        // edge is on it. The same helper makes both clicks, so the position alone decides.
        clickAt(alpha, 2);
        EXPECT_EQ(changed.count(), 0);
        clickAt(alpha, alpha->width() - 3);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(container.GetTags(), QVector<QString>({ "beta" }));

        // Adding a tag that is already held is silent, whereas removing one that is not held still
        // signals; the count goes from 1 to 2 without a change to the list.
        container.AddTag("beta");
        EXPECT_EQ(changed.count(), 1);
        container.RemoveTag("missing");
        EXPECT_EQ(changed.count(), 2);
        // A batch gives one signal however many tags it brings, and the repeated "c" is stored
        // once, after the tags already there.
        container.AddTags({ "c", "c", "d" });
        EXPECT_EQ(changed.count(), 3);
        EXPECT_EQ(container.GetTags(), QVector<QString>({ "beta", "c", "d" }));
    }

    TEST_F(TagsTest, OnlyAPointerReleasedOnTheCloseIconRemovesATag)
    {
        // Two ways to make a button emit clicked without a mouse release. Neither may remove the
        // tag, even if the last pointer position seen was over the icon.
        const std::pair<const char*, std::function<void(TagWidget*)>> clicks[] = {
            { "space key", [](TagWidget* tag) { QTest::keyClick(tag, Qt::Key_Space); } },
            { "click from code", [](TagWidget* tag) { tag->click(); } },
        };
        for (const auto& [name, click] : clicks)
        {
            SCOPED_TRACE(name);
            TagWidgetContainer container;
            container.Reinit({ "alpha" });
            container.show();
            TagWidget* alpha = nullptr;
            for (TagWidget* tag : container.findChildren<TagWidget*>())
            {
                alpha = tag->isVisible() ? tag : alpha;
            }
            ASSERT_NE(alpha, nullptr);
            // The pointer crossed the close icon on its way elsewhere; the tag keeps the focus.
            QMouseEvent move(QEvent::MouseMove, QPoint(alpha->width() - 3, alpha->height() / 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(alpha, &move);
            alpha->setFocus();
            QSignalSpy changed(&container, &TagWidgetContainer::TagsChanged);
            QSignalSpy clicked(alpha, &QPushButton::clicked);
            click(alpha);
            // Proves that the button really was activated; otherwise the unchanged tag list below
            // would prove nothing.
            ASSERT_EQ(clicked.count(), 1);
            EXPECT_EQ(changed.count(), 0);
            EXPECT_EQ(container.GetTags(), QVector<QString>({ "alpha" }));
        }
    }

    // Tag names are outside text: an ampersand in one is a character to show, not the mark of a keyboard shortcut.
    TEST_F(TagsTest, AnAmpersandInATagIsShownAndTheTagStillGoesByItsName)
    {
        TagWidgetContainer container;
        container.Reinit({ "Research&Development", "x" });
        container.show();
        TagWidget* tag = nullptr;
        for (TagWidget* candidate : container.findChildren<TagWidget*>())
        {
            // Found as the visible tag that is not "x", so the search does not depend on how
            // text() spells the ampersand.
            tag = candidate->isVisible() && candidate->text() != "x" ? candidate : tag;
        }
        ASSERT_NE(tag, nullptr);
        // Qt buttons take a single ampersand as a shortcut mark and leave it out of the drawn
        // text. The tag is therefore wider than the same name without it only if the character is
        // really shown.
        EXPECT_GT(tag->minimumSizeHint().width(), TagWidget(QStringLiteral("ResearchDevelopment")).minimumSizeHint().width())
            << "the ampersand takes room";

        // Removal has to look up the name as it was given; if it used a spelling changed for
        // display, the tag would stay in the list.
        clickAt(tag, tag->width() - 3);
        EXPECT_EQ(container.GetTags(), QVector<QString>({ "x" }));
    }

    TEST_F(TagsTest, TheSelectorOffersOnlyAvailableUnselectedTags)
    {
        TagSelector selector({ "red", "green", "blue" });
        selector.show();
        auto* combo = selector.findChild<QComboBox*>();
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->lineEdit()->placeholderText(), "Enter tag name...");
        QSignalSpy changed(&selector, &TagSelector::TagsChanged);

        combo->setFocus();
        // An editable combo box by default inserts typed text as a new item on Return. The count
        // of 3 shows that an unknown name is not inserted, and the empty text shows that it is
        // cleared away.
        QTest::keyClicks(combo->lineEdit(), "purple");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_TRUE(combo->currentText().isEmpty());
        EXPECT_EQ(changed.count(), 0);

        QTest::keyClicks(combo->lineEdit(), "green");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(selector.IsTagSelected("green"));
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->findText("green"), -1);
        EXPECT_EQ(changed.count(), 1);

        // Replaces the selection instead of adding to it: "green" returns to the offer, "blue"
        // leaves it and the unknown name is dropped, so the combo box again holds 3 - 1 = 2
        // entries.
        selector.SelectTags({ "blue", "nope" });
        EXPECT_EQ(changed.count(), 2);
        QVector<QString> selected;
        selector.GetSelectedTagStrings(selected);
        EXPECT_EQ(selected, QVector<QString>({ "blue" }));
        EXPECT_EQ(combo->count(), 2);
    }

    // The combo box offers only tags not selected yet, also after a selected one is typed again.
    TEST_F(TagsTest, TypingASelectedTagAgainLeavesTheOfferUnchanged)
    {
        TagSelector selector({ "red", "green", "blue" });
        selector.show();
        auto* combo = selector.findChild<QComboBox*>();
        // Selected before the spy exists, so this signal is not in the count checked below.
        selector.SelectTag("green");
        ASSERT_EQ(combo->count(), 2);
        QSignalSpy changed(&selector, &TagSelector::TagsChanged);

        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), "green");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo->findText("green"), -1);
        EXPECT_EQ(combo->count(), 2);
        EXPECT_TRUE(combo->currentText().isEmpty());
        EXPECT_EQ(changed.count(), 0);
        QVector<QString> selected;
        selector.GetSelectedTagStrings(selected);
        EXPECT_EQ(selected, QVector<QString>({ "green" }));
    }

    // Whoever hears the new selection may close the selector on the spot, under the key press that chose the tag.
    TEST_F(TagsTest, AListenerMayDeleteTheSelectorWhenATagIsChosen)
    {
        // The QPointer turns null when the selector is destroyed, which lets the final check see
        // the deletion and makes a second delete from the listener harmless.
        QPointer<TagSelector> selector = new TagSelector({ "red", "green", "blue" });
        selector->show();
        auto* combo = selector->findChild<QComboBox*>();
        QObject::connect(selector, &TagSelector::TagsChanged, [&] { delete selector.data(); });
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), "green");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // Delivers any deferred deletes still queued by the key handling, so that they run inside
        // this test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(selector.isNull());
    }

    class ToolBarAreaTest : public VqTest::EditorTest
    {
    };

    TEST_F(ToolBarAreaTest, ARowOfWidgetsBecomesAToolBar)
    {
        QWidget panel;
        auto* areaWidget = new VqQtComponents::ToolBarArea(&panel);
        VqQtComponents::ToolBarArea& area = *areaWidget;
        // A main window would be a window of its own; this one is a child of the panel.
        EXPECT_FALSE(area.isWindow());
        EXPECT_TRUE(area.property("HasNoWindowDecorations").toBool());

        QWidget source;
        auto* row = new QHBoxLayout(&source);
        auto* button = new QToolButton;
        button->setObjectName("run");
        row->addWidget(button);
        // A spacing item, even one of size 0, is expected to come out as a separator; it is the
        // second of the four actions.
        row->addSpacing(0);
        auto* label = new QLabel("status");
        row->addWidget(label);
        // A stretching spacer as forms lay them out: 40 pixels wide.
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        QToolBar* bar = area.CreateToolBarFromWidget(&source, Qt::TopToolBarArea, "Tools");
        EXPECT_EQ(bar->windowTitle(), "Tools");
        EXPECT_EQ(area.toolBarArea(bar), Qt::TopToolBarArea);
        const QList<QAction*> actions = bar->actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(bar->widgetForAction(actions[0]), button);
        EXPECT_EQ(actions[0]->objectName(), "run");
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(bar->widgetForAction(actions[2]), label);
        EXPECT_EQ(bar->widgetForAction(actions[3])->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // The widgets are moved, not copied: the source's layout ends up empty and the source
        // itself is hidden.
        EXPECT_TRUE(source.isHidden());
        EXPECT_EQ(row->count(), 0);

        auto* first = new QLabel("first");
        auto* second = new QLabel("second");
        area.SetMainWidget(first);
        // The second call takes the first widget out of the layout but leaves it a child of the
        // central widget, so it stays alive and is deleted along with that parent.
        area.SetMainWidget(second);
        QLayout* centre = area.centralWidget()->layout();
        EXPECT_EQ(centre->count(), 1);
        EXPECT_EQ(centre->itemAt(0)->widget(), second);
        EXPECT_EQ(first->parentWidget(), area.centralWidget());
    }
} // namespace
