/*
 * Drives a BrowseEdit, a line edit with an attached button, through its setters and through
 * synthetic mouse, key and help events, and checks its signals, properties, style classes and
 * painted frame. Most tests use one fixture that has already shown the edit under the editor
 * style, so their bodies only change state and look at the outcome. Signal order is checked by
 * letting listeners append to one string list and comparing the whole list or its last entry.
 * Tests that destroy the edit create their own on the heap, because the fixture's edit is a member
 * that no listener may delete.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QHelpEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using VqQtComponents::BrowseEdit;
    using VqQtComponents::Style;

    class BrowseEditTest : public VqTest::EditorTest
    {
    protected:
        // An ASSERT cannot leave a constructor, so a window that fails to show is only recorded
        // here and the test body still runs.
        BrowseEditTest()
        {
            edit.setStyle(&style);
            edit.resize(200, 26);
            EXPECT_TRUE(VqTest::ShowExposed(edit));
        }
        // QWidget::setStyle takes no ownership, so the edit is put back on the application's style
        // while both members are still whole.
        ~BrowseEditTest() override { edit.setStyle(nullptr); }
        // Looks the button up by object name on each call; the result is null if no child has that
        // name.
        QPushButton* button() { return edit.findChild<QPushButton*>(QStringLiteral("attached-button")); }

        // Declared before the edit so that it is destroyed after it: the widget must not outlive
        // the style it uses.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        BrowseEdit edit;
    };

    TEST_F(BrowseEditTest, TheAttachedButtonShowsWhileItHasAnIcon)
    {
        ASSERT_NE(button(), nullptr);
        EXPECT_TRUE(button()->isVisible());
        // A null icon is what hides the button; any icon with a pixmap brings it back, so the
        // small red square below is enough.
        edit.setAttachedButtonIcon(QIcon());
        EXPECT_FALSE(button()->isVisible());
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        edit.setAttachedButtonIcon(QIcon(pixmap));
        EXPECT_TRUE(button()->isVisible());

        QSignalSpy triggered(&edit, &BrowseEdit::attachedButtonTriggered);
        QTest::mouseClick(button(), Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_FALSE(Style::hasStyle(edit.lineEdit())) << "the inner field is drawn by the base style";
    }

    TEST_F(BrowseEditTest, AnEditGoingAwayWithTheFocusFinishesNoEdit)
    {
        // Its line edit loses the focus only in QWidget's destructor, when the edit's own part is gone.
        auto focused = std::make_unique<BrowseEdit>();
        ASSERT_TRUE(VqTest::ShowActive(*focused));
        focused->lineEdit()->setFocus();
        // Focus may arrive only after events are processed. Without this wait the edit could be
        // destroyed unfocused, and the count of zero would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused->lineEdit()->hasFocus(); }));
        int finished = 0;
        QObject::connect(focused.get(), &BrowseEdit::editingFinished, [&finished] { ++finished; });
        focused.reset();
        EXPECT_EQ(finished, 0);
    }

    TEST_F(BrowseEditTest, AcceptableInputIsSignalledBeforeTheText)
    {
        QIntValidator validator(0, 100);
        QStringList order;
        QObject::connect(&edit, &BrowseEdit::hasAcceptableInputChanged, &edit,
                [&order](bool acceptable) { order << QStringLiteral("acceptable %1").arg(acceptable); });
        QObject::connect(&edit, &BrowseEdit::textChanged, &edit, [&order](const QString& text) { order << text; });

        edit.setText(QStringLiteral("50"));
        // The range accepts "50", so nothing is signalled here. The empty text is only an
        // intermediate value to QIntValidator, which gives "acceptable 0" and then the text; "5"
        // gives "acceptable 1" and then "5".
        edit.setValidator(&validator);
        EXPECT_TRUE(edit.hasAcceptableInput());
        edit.setText(QString());
        edit.setText(QStringLiteral("5"));
        EXPECT_EQ(order, QStringList({ QStringLiteral("50"), QStringLiteral("acceptable 0"), QString(),
                                       QStringLiteral("acceptable 1"), QStringLiteral("5") }));

        // A validator that refuses the current text is heard of at once: a listener that enables what needs
        // acceptable input would otherwise stay enabled through every further refused text.
        order.clear();
        // The field still holds "5", which is below 10, so setting the validator alone signals
        // "acceptable 0". "7" is refused too and adds only its text; going back to 0..100 accepts
        // it and adds only "acceptable 1".
        QIntValidator strict(10, 20);
        edit.setValidator(&strict);
        EXPECT_FALSE(edit.hasAcceptableInput());
        edit.setText(QStringLiteral("7"));
        edit.setValidator(&validator);
        EXPECT_EQ(order, QStringList({ QStringLiteral("acceptable 0"), QStringLiteral("7"), QStringLiteral("acceptable 1") }));
    }

    TEST_F(BrowseEditTest, DoubleClickingAReadOnlyFieldBrowses)
    {
        QSignalSpy triggered(&edit, &BrowseEdit::attachedButtonTriggered);
        QTest::mouseDClick(edit.lineEdit(), Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 0);
        edit.setLineEditReadOnly(true);
        // QTest sends the presses and releases of a double click as well, and the whole sequence
        // must count as one trigger.
        QTest::mouseDClick(edit.lineEdit(), Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
        edit.setEnabled(false);
        QTest::mouseDClick(edit.lineEdit(), Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
    }

    TEST_F(BrowseEditTest, TheToolTipExplainsAnError)
    {
        edit.setToolTip(QStringLiteral("Pick a file"));
        edit.setErrorToolTip(QStringLiteral("No such file"));
        EXPECT_EQ(edit.lineEdit()->property("_errorMessage").toString(), QStringLiteral("No such file"));
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&edit, &help);
        // An error text has been set but the input is acceptable, so the ordinary tool tip wins.
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Pick a file"));
        QIntValidator validator(0, 9);
        edit.setValidator(&validator);
        edit.setText(QStringLiteral("x"));
        // Both "x" and the empty text are refused by 0..9, so the edit is in error when the same
        // help event is sent again.
        edit.setText(QString());
        QCoreApplication::sendEvent(&edit, &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("No such file"));
        // The tool tip belongs to the whole application and would otherwise stay up into the next
        // test.
        QToolTip::hideText();
    }

    TEST_F(BrowseEditTest, DropTargetClassesReplaceEachOther)
    {
        BrowseEdit::applyDropTargetStyle(&edit, true);
        BrowseEdit::applyDropTargetStyle(&edit, false);
        EXPECT_TRUE(Style::hasClass(&edit, QStringLiteral("InvalidDropTarget")));
        EXPECT_FALSE(Style::hasClass(&edit, QStringLiteral("ValidDropTarget")));
        // The edit's own class has to survive the swap: only the two drop target classes exclude
        // each other.
        EXPECT_TRUE(Style::hasClass(&edit, QStringLiteral("VqQtComponentsBrowseEdit")));
        BrowseEdit::removeDropTargetStyle(&edit);
        EXPECT_FALSE(Style::hasClass(&edit, QStringLiteral("InvalidDropTarget")));
    }

    TEST_F(BrowseEditTest, TheFrameFollowsErrorAndFocus)
    {
        QStyleOptionFrame option;
        option.initFrom(&edit);
        option.rect = edit.rect();
        // Paints the frame straight into an image and reads the pixel at x 1, halfway down, which
        // lies in the left border. The black fill makes a border that was never painted stand out.
        const auto frameColour = [&](QStyle::State state) {
            QImage image(edit.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            // Replaces the state taken from the real widget, so the colour depends on the flag
            // passed in and not on where the focus happens to be.
            option.state = state | QStyle::State_Enabled;
            EXPECT_TRUE(BrowseEdit::drawFrame(&style, &option, &painter, &edit, BrowseEdit::defaultConfig()));
            painter.end();
            return image.pixelColor(1, edit.height() / 2);
        };
        EXPECT_EQ(frameColour(QStyle::State_HasFocus), QColor(QStringLiteral("#94D2FF")));
        QIntValidator validator(0, 9);
        edit.setValidator(&validator);
        edit.setText(QStringLiteral("x"));
        // No focus flag is passed: the error colour comes from the edit's own refused text.
        EXPECT_EQ(frameColour(QStyle::State_None), QColor(QStringLiteral("#E25243")));

        QWidget other;
        // This painter has no device, so drawFrame has to turn down a widget that is no BrowseEdit
        // before it paints anything.
        QPainter painter;
        EXPECT_FALSE(BrowseEdit::drawFrame(&style, &option, &painter, &other, BrowseEdit::defaultConfig()));
    }

    // The edit tells of its field's text, Return and end of an edit from inside the field's own key press or click,
    // and whoever hears it may close the dialog or row the edit sits in.
    TEST_F(BrowseEditTest, WhoeverHearsTheFieldMayCloseTheEditInsideTheInput)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // One way to be deleted: m_listen ties a callback without arguments to a signal, m_input
        // provokes that signal, and m_what names the case in a failure.
        struct Case
        {
            const char* m_what;
            std::function<QMetaObject::Connection(BrowseEdit&, std::function<void()>)> m_listen;
            std::function<void(BrowseEdit&)> m_input;
        };
        const auto typing = [](BrowseEdit& browse) { QTest::keyClick(browse.lineEdit(), Qt::Key_5); };
        const auto returnKey = [](BrowseEdit& browse)
        {
            // The field ends an edit only on text its validator accepts.
            QTest::keyClick(browse.lineEdit(), Qt::Key_7);
            QTest::keyClick(browse.lineEdit(), Qt::Key_Return);
        };
        const Case cases[] = {
            { "the text", [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::textChanged, f); }, typing },
            { "the edited text", [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::textEdited, f); },
                typing },
            { "acceptable input",
                [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::hasAcceptableInputChanged, f); },
                typing },
            { "Return", [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::returnPressed, f); },
                returnKey },
            { "the end of an edit",
                [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::editingFinished, f); }, returnKey },
            { "a double click on a read-only field",
                [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::attachedButtonTriggered, f); },
                [](BrowseEdit& browse)
                {
                    browse.setLineEditReadOnly(true);
                    QTest::mouseDClick(browse.lineEdit(), Qt::LeftButton);
                } },
            { "a validator that accepts the refused text",
                [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::hasAcceptableInputChanged, f); },
                [](BrowseEdit& browse) { browse.setValidator(nullptr); } },
            { "a click on the button",
                [](BrowseEdit& b, std::function<void()> f) { return QObject::connect(&b, &BrowseEdit::attachedButtonTriggered, f); },
                [](BrowseEdit& browse) { QTest::mouseClick(browse.findChild<QPushButton*>(QStringLiteral("attached-button")), Qt::LeftButton); } },
        };
        // Outlives every edit of the loop, none of which owns it.
        QIntValidator validator(0, 100);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            QWidget window;
            window.resize(200, 26);
            QPointer<BrowseEdit> browse = new BrowseEdit(&window);
            browse->resize(200, 26);
            // Starts each case with refused text, so typing a digit or removing the validator also
            // flips the acceptability.
            browse->setText(QStringLiteral("x"));
            browse->setValidator(&validator);
            ASSERT_TRUE(VqTest::ShowActive(window));
            browse->lineEdit()->setFocus();
            // With "x" selected, a typed 5 replaces it and gives "5". Without the selection the
            // result would still contain the "x", and the validator would reject the key.
            browse->lineEdit()->selectAll();
            int heard = 0;
            // Deletes the edit while its signal is still being delivered; the QPointer then turns
            // null, so the window does not delete it a second time.
            c.m_listen(*browse, [&] { ++heard; delete browse.data(); });
            c.m_input(*browse);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(browse.isNull());
            // No event loop runs here, so objects waiting on deleteLater() go only when these
            // events are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A field taken out of the dying edit has no parent and would count as a window of its
            // own.
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the field outlived the edit";
        }
    }
} // namespace

namespace
{
    TEST_F(BrowseEditTest, AListenerThatCorrectsTheTextFromTheAcceptabilitySignalIsHeardLast)
    {
        // A listener puts refused text right at once: what the others last hear is the text the field holds.
        QIntValidator validator(0, 100);
        edit.setText(QStringLiteral("50"));
        edit.setValidator(&validator);
        QStringList heard;
        QObject::connect(&edit, &BrowseEdit::hasAcceptableInputChanged, &edit,
            [&](bool acceptable)
            {
                heard << QStringLiteral("acceptable %1").arg(acceptable);
                if (!acceptable)
                {
                    // Nested inside the outer setText: "0" is accepted, so a second acceptability
                    // signal and the text "0" are heard before the outer call goes on. The outer
                    // call must not announce its outdated empty text after that.
                    edit.setText(QStringLiteral("0"));
                }
            });
        QObject::connect(&edit, &BrowseEdit::textChanged, &edit, [&heard](const QString& text) { heard << text; });
        edit.setText(QString());
        EXPECT_EQ(edit.text(), QStringLiteral("0"));
        EXPECT_TRUE(edit.hasAcceptableInput());
        // last() must not be called on an empty list.
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_EQ(heard.last(), QStringLiteral("0")) << heard.join(QStringLiteral(" | ")).toStdString();
    }
} // namespace
