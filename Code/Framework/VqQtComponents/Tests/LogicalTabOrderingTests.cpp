/*
 * Exercises how Tab and Backtab move the focus inside a container that orders its widgets by their
 * layout. Some tests press real keys in a shown window through press(); others call
 * LogicalTabOrderingInternal directly, where findTabKeyOrdering fills a list, createTabKeyMapping
 * turns it into next and previous links, and focusNextPrevChild follows those links. The fixture
 * supplies a window holding an empty container and one line edit outside it, and the tests fill
 * the container themselves. Widgets are identified by object name throughout. Tests that press
 * keys must show and activate the window and set a focus first.
 */
#include <VqQtComponents/Components/Widgets/LogicalTabOrderingWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    using Container = VqQtComponents::LogicalTabOrderingWidget<QWidget>;
    using VqQtComponents::LogicalTabOrderingInternal;

    // The edit is returned without a parent, so the caller has to put it into a layout that sits
    // on a widget; the layout then reparents it and Qt deletes it with that widget. The object
    // name is what press() and orderedNames() report.
    QLineEdit* edit(const QString& name)
    {
        auto* lineEdit = new QLineEdit;
        lineEdit->setObjectName(name);
        return lineEdit;
    }

    class LogicalTabOrderingTest : public VqTest::EditorTest
    {
    protected:
        // The container is left without a layout, because a widget takes just one: each test
        // installs the layout it wants to walk. Both pointers refer to children of m_window, which
        // owns and deletes them.
        void SetUp() override
        {
            m_window.resize(300, 300);
            m_container = new Container(&m_window);
            auto* layout = new QVBoxLayout(&m_window);
            layout->addWidget(m_container);
            layout->addWidget(m_outside = edit("outside"));
        }

        // The names of the widgets focus visits, pressing the key from the current focus.
        QStringList press(Qt::Key key, Qt::KeyboardModifiers modifiers, int times)
        {
            QStringList visited;
            for (int i = 0; i < times; ++i)
            {
                // The receiver is looked up again for each press, since the press before has moved
                // the focus. Some widget must have the focus when press() is called.
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                // The name is read after the key has acted, so the starting widget is not in the
                // result. "none" records a lost focus instead of dereferencing a null pointer.
                visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none"));
            }
            return visited;
        }

        // The names of the container's widgets in the order the tab ring is built from.
        QStringList orderedNames() const
        {
            QVector<QWidget*> list;
            // This asks for the order without any key press or focus, so a wrong order can be told
            // apart from a wrong focus step.
            LogicalTabOrderingInternal::findTabKeyOrdering(list, m_container);
            QStringList names;
            for (QWidget* widget : list)
            {
                names << widget->objectName();
            }
            return names;
        }

        QWidget m_window;
        Container* m_container = nullptr;
        QLineEdit* m_outside = nullptr;
    };

    TEST_F(LogicalTabOrderingTest, TabAndBacktabCycleThroughABoxLayout)
    {
        auto* layout = new QVBoxLayout(m_container);
        QLineEdit* first = edit("1");
        // Created in another order than laid out, so Qt's own chain would differ.
        QLineEdit* third = edit("3");
        QLineEdit* second = edit("2");
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(third);
        // Setting the focus in a window that is not active leaves QApplication::focusWidget()
        // unchanged, and press() depends on it, so activation comes before setFocus().
        ASSERT_TRUE(VqTest::ShowActive(m_window));
        first->setFocus();
        // Four presses on a ring of three show the wrap: from 1 the focus goes to 2, 3, back to 1,
        // and on to 2.
        EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 4), QStringList({ "2", "3", "1", "2" }));
        third->setFocus();
        // Backwards from 3 the focus goes to 2 and 1, then wraps to 3 and reaches 2 again.
        EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier, 4), QStringList({ "2", "1", "3", "2" }));
    }

    TEST_F(LogicalTabOrderingTest, GridsAreWalkedColumnByColumn)
    {
        auto* grid = new QGridLayout(m_container);
        // The cells are filled in the order D, B, C, A, so neither creation nor insertion order
        // can produce the expected result by chance.
        grid->addWidget(edit("D"), 1, 1);
        grid->addWidget(edit("B"), 0, 1);
        grid->addWidget(edit("C"), 1, 0);
        grid->addWidget(edit("A"), 0, 0);
        ASSERT_TRUE(VqTest::ShowActive(m_window));
        // Column 0 is read from top to bottom, A at (0,0) and C at (1,0), before column 1 with B
        // at (0,1) and D at (1,1). A walk by rows would give A, B, C, D.
        EXPECT_EQ(orderedNames(), QStringList({ "A", "C", "B", "D" }));
    }

    TEST_F(LogicalTabOrderingTest, WidgetsMetTwiceStayOnTheRingOnce)
    {
        // A widget spanning two columns is met in each of them, and a composite whose focus proxy is
        // also in its layout is met as itself and as the proxy: Tab must still reach every widget.
        auto* grid = new QGridLayout(m_container);
        grid->addWidget(edit("A"), 0, 0, 1, 2);
        grid->addWidget(edit("C"), 1, 0);
        grid->addWidget(edit("D"), 1, 1);
        auto* composite = new QWidget;
        // The composite accepts focus itself and passes it to P, so it is a candidate for the ring
        // in its own right besides the two edits in its layout.
        composite->setFocusPolicy(Qt::StrongFocus);
        auto* compositeLayout = new QVBoxLayout(composite);
        compositeLayout->addWidget(edit("E"));
        QLineEdit* proxy = edit("P");
        compositeLayout->addWidget(proxy);
        composite->setFocusProxy(proxy);
        grid->addWidget(composite, 2, 0);
        ASSERT_TRUE(VqTest::ShowActive(m_window));

        // Column 0 yields A, C and the composite, which is listed as its proxy P before its layout
        // is entered; that is why P precedes E although E was laid out first. Column 1 meets A
        // again, which is dropped, and then adds D.
        EXPECT_EQ(orderedNames(), QStringList({ "A", "C", "P", "E", "D" }));

        m_container->findChild<QWidget*>(QStringLiteral("A"))->setFocus();
        // Five presses on five widgets end where they began. A second entry for A or P would
        // overwrite its links and cut part of the ring off, which this full round would show.
        EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 5), QStringList({ "C", "P", "E", "D", "A" }));
        EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier, 5), QStringList({ "D", "E", "P", "C", "A" }));
    }

    TEST_F(LogicalTabOrderingTest, FocusFromOutsideEntersAtTheEnds)
    {
        auto* layout = new QVBoxLayout(m_container);
        layout->addWidget(edit("1"));
        layout->addWidget(edit("2"));
        ASSERT_TRUE(VqTest::ShowActive(m_window));
        struct Case
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString expected;
        };
        const Case cases[] = { { Qt::Key_Tab, Qt::NoModifier, "1" }, { Qt::Key_Backtab, Qt::ShiftModifier, "2" } };
        for (const Case& c : cases)
        {
            // The focus is put outside again for each case, since the case before left it on a
            // widget of the container.
            m_outside->setFocus();
            // The outside edit hands the key to the container's ring through its own focus step.
            QVector<QWidget*> list;
            LogicalTabOrderingInternal::findTabKeyOrdering(list, m_container);
            LogicalTabOrderingInternal::Mapping mapping;
            LogicalTabOrderingInternal::createTabKeyMapping(list, mapping);
            // The outside edit has no entry in the mapping, so the ends passed here decide:
            // forward enters at list.first(), "1", and backward at list.last(), "2". Both calls
            // need a list that is not empty.
            ASSERT_TRUE(LogicalTabOrderingInternal::focusNextPrevChild(c.key == Qt::Key_Tab, mapping, list.first(), list.last()));
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.expected);
        }
    }

    TEST_F(LogicalTabOrderingTest, HiddenDisabledAndProxiedWidgetsContributeAsSeen)
    {
        auto* layout = new QVBoxLayout(m_container);
        layout->addWidget(edit("1"));
        auto* hidden = new QWidget;
        (new QVBoxLayout(hidden))->addWidget(edit("hidden child"));
        layout->addWidget(hidden);
        auto* disabled = new QWidget;
        (new QVBoxLayout(disabled))->addWidget(edit("disabled child"));
        // Qt disables the children along with their parent, so the edit inside counts as disabled
        // without being touched itself.
        disabled->setEnabled(false);
        layout->addWidget(disabled);
        auto* composite = new QWidget;
        // The composite has a name of its own, so the list would reveal it if it were entered in
        // place of its proxy.
        composite->setObjectName("composite");
        composite->setFocusPolicy(Qt::StrongFocus);
        auto* inner = new QLineEdit(composite);
        inner->setObjectName("proxy");
        composite->setFocusProxy(inner);
        layout->addWidget(composite);
        layout->addWidget(edit("2"));
        ASSERT_TRUE(VqTest::ShowActive(m_window));
        // Only the parent is hidden. Its child was never hidden explicitly and has to be left out
        // because of its ancestor.
        hidden->hide();

        EXPECT_EQ(orderedNames(), QStringList({ "1", "proxy", "2" }));
    }

    TEST_F(LogicalTabOrderingTest, ADeletedWidgetLeavesTheRingAtTheNextTab)
    {
        auto* layout = new QVBoxLayout(m_container);
        QLineEdit* first = edit("1");
        layout->addWidget(first);
        QLineEdit* second = edit("2");
        layout->addWidget(second);
        layout->addWidget(edit("3"));
        ASSERT_TRUE(VqTest::ShowActive(m_window));
        first->setFocus();
        EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 1), QStringList({ "2" }));
        // The first Tab has already put this widget on the ring, and it holds the focus at this
        // moment. The focus is therefore set anew before the next press.
        delete second;
        first->setFocus();
        // With 2 gone, Tab leads from 1 to 3 and then wraps to 1, so the links on both sides of
        // the gap are checked.
        EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 2), QStringList({ "3", "1" }));
    }

    //! The ring is built once; a widget on it that is hidden or disabled afterwards cannot take the
    //! focus, so Tab passes over it instead of stopping there for good.
    TEST_F(LogicalTabOrderingTest, TabPassesOverRingWidgetsHiddenOrDisabledAfterTheRingWasBuilt)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(QWidget*)> m_change;
        };
        const std::vector<Case> cases = {
            { "hidden", [](QWidget* widget) { widget->hide(); } },
            { "disabled", [](QWidget* widget) { widget->setEnabled(false); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Each case gets its own window and container, so no ring is carried over from the
            // case before. press() follows the application's focus and works here as it does for
            // m_window.
            QWidget window;
            window.resize(300, 300);
            auto* container = new Container(&window);
            (new QVBoxLayout(&window))->addWidget(container);
            auto* layout = new QVBoxLayout(container);
            QLineEdit* first = edit("1");
            QLineEdit* second = edit("2");
            QLineEdit* third = edit("3");
            layout->addWidget(first);
            layout->addWidget(second);
            layout->addWidget(third);
            ASSERT_TRUE(VqTest::ShowActive(window));
            first->setFocus();
            ASSERT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 1), QStringList({ "2" })); // builds the ring
            // The focus leaves the second edit before the change, because hiding or disabling the
            // focused widget would make Qt move the focus by itself.
            first->setFocus();
            c.m_change(second);
            EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier, 3), QStringList({ "3", "1", "3" }));
            // The last Tab left the focus on 3; going back passes over 2 to reach 1 and then wraps
            // to 3.
            EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier, 2), QStringList({ "1", "3" }));
        }
    }

    TEST_F(LogicalTabOrderingTest, AWindowContainerCollectsNothing)
    {
        // Without a parent the container is a window itself, and nothing is collected although it
        // holds a visible edit that accepts focus.
        Container window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit("1"));
        QVector<QWidget*> list;
        window.show();
        LogicalTabOrderingInternal::findTabKeyOrdering(list, &window);
        EXPECT_TRUE(list.isEmpty());

        QVector<QWidget*> single{ m_outside };
        LogicalTabOrderingInternal::Mapping mapping;
        LogicalTabOrderingInternal::createTabKeyMapping(single, mapping);
        // A ring of one links the widget to itself in both directions, so the mapping has no null
        // neighbours even at its smallest size.
        EXPECT_EQ(mapping.value(m_outside).nextWidget, m_outside);
        EXPECT_EQ(mapping.value(m_outside).previousWidget, m_outside);
        // With an empty mapping and null ends there is nowhere to go, which is answered with false
        // rather than by dereferencing an end.
        EXPECT_FALSE(LogicalTabOrderingInternal::focusNextPrevChild(true, {}, nullptr, nullptr));
    }
} // namespace
