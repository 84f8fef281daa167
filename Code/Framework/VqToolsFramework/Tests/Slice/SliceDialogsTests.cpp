/*
 * Checks three pieces of the slice editor's UI: a menu row for one level of a slice hierarchy, a
 * confirmation for moving entities between slices, and the warning about invalid slice references.
 * The tests reach into the widgets by label or button text, so those texts are part of what they
 * fix. Where a dialog is run, it blocks until answered; the answer is therefore arranged before
 * the dialog opens and given inside its event loop. Slice names must be displayed unchanged,
 * whatever characters they contain.
 */
#include <VqToolsFramework/Slice/DetachMenuActionWidget.h>
#include <VqToolsFramework/Slice/InvalidSliceReferencesWarning.h>
#include <VqToolsFramework/Slice/MoveToSliceLevelConfirmation.h>
#include <VqToolsFramework/Slice/SliceItemStyle.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqCore/Debug/Report.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using namespace VqToolsFramework::SliceUtilities;

    class SliceDialogsTest : public VqTest::EditorTest
    {
    };

    // Compares the stored text, markup and trailing blank included, and also finds labels that are
    // hidden. A null result therefore means that no such label exists, not that it can't be seen.
    QLabel* LabelWithText(QWidget& widget, const QString& text)
    {
        for (QLabel* label : widget.findChildren<QLabel*>())
        {
            if (label->text() == text)
            {
                return label;
            }
        }
        return nullptr;
    }

    // Whether some pixel of the label's rendering is clearly blue: the hover colour #4285F4.
    bool ShowsBlueText(QLabel& label)
    {
        // Renders the widget itself, so the check sees the colour that style sheets really produce
        // and not just the style sheet's text.
        const QImage image = label.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                // For #4285F4, which is 66, 133, 244: 244 is above 180, 244 - 66 = 178 is above
                // 100, and 133 is below 184. White fails on the second test, the dark background
                // #202020 on the first.
                if (c.blue() > 180 && c.blue() - c.red() > 100 && c.green() < c.blue() - 60)
                {
                    return true;
                }
            }
        }
        return false;
    }

    void Hover(QWidget& widget, bool entering)
    {
        // Delivered at once and without moving the real pointer: sendEvent returns after the
        // widget has handled the event.
        QEvent event(entering ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(&widget, &event);
    }

    TEST_F(SliceDialogsTest, RowsAreIndentedByTheirLevel)
    {
        struct Case
        {
            int m_level;
            int m_labels; // [indent, l-shape,] slice icon, name, hint
            int m_indentWidth;
        };
        // The indent grows by the row layout's own margins plus the l-shape's width per level.
        QWidget probeParent;
        // The probe is a child widget like the rows, because a style may give windows and child
        // widgets different default margins.
        QWidget probe(&probeParent);
        QHBoxLayout probeLayout(&probe);
        const QMargins margins = probeLayout.contentsMargins();
        ASSERT_GT(margins.left() + margins.right(), 0);
        // Level 0 has no indent, so its -1 is not read. Level 1 has the base width 5, and each
        // further level adds both margins plus 12: with margins of 9 and 9, level 3 gives (18 +
        // 12) * 2 + 5 = 65.
        const Case cases[] = {
            { 0, 3, -1 },
            { 1, 5, 5 },
            { 3, 5, (margins.left() + margins.right() + 12) * 2 + 5 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_level);
            QWidget parent;
            DetachMenuActionWidget row(&parent, c.m_level, "Tree", false);
            EXPECT_EQ(row.objectName(), "SliceHierarchyMenuItem");
            const QList<QLabel*> labels = row.findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), c.m_labels);
            EXPECT_TRUE(parent.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
            QLayout* layout = row.layout();
            EXPECT_EQ(layout->contentsMargins(), margins);
            ASSERT_EQ(layout->count(), c.m_labels);
            int index = 0;
            if (c.m_level > 0)
            {
                QWidget* indent = layout->itemAt(0)->widget();
                // Equal minimum and maximum fix the size, so the layout can't stretch the indent.
                EXPECT_EQ(indent->minimumSize(), QSize(c.m_indentWidth, 16));
                EXPECT_EQ(indent->maximumSize(), QSize(c.m_indentWidth, 16));
                EXPECT_EQ(layout->itemAt(1)->widget()->maximumSize(), GetLShapeIconSize());
                index = 2;
            }
            EXPECT_EQ(layout->itemAt(index)->widget()->maximumSize(), QSize(20, 16));
            EXPECT_NE(LabelWithText(row, "Tree "), nullptr);
        }
    }

    TEST_F(SliceDialogsTest, ARowShowsTheSlicesNameAsItIs)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const QString name = QString::fromUtf8(hostile);
            DetachMenuActionWidget row(nullptr, 0, name, false);
            QLabel* label = LabelWithText(row, name + " ");
            ASSERT_NE(label, nullptr);
            // The label's stored text was matched above; this checks what it displays, which
            // differs when a name is taken for rich text.
            EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), (name + " ").toStdString());
        }
    }

    TEST_F(SliceDialogsTest, SourceRowIsDisabledAndNeverShowsTheToHint)
    {
        DetachMenuActionWidget row(nullptr, 1, "Level", true);
        // isVisible is true only once the parents are shown as well, so the row has to be shown
        // before the hint is checked.
        row.show();
        EXPECT_FALSE(row.isEnabled());
        EXPECT_EQ(LabelWithText(row, "<i>To</i>"), nullptr);
        QLabel* from = LabelWithText(row, "<i>From</i>");
        ASSERT_NE(from, nullptr);
        EXPECT_TRUE(from->isVisible());
        EXPECT_EQ(from->objectName(), "ContextLabelEnabled");
        // A disabled row gets the enter event too here, and must still not create the hint.
        Hover(row, true);
        EXPECT_EQ(LabelWithText(row, "<i>To</i>"), nullptr);
    }

    TEST_F(SliceDialogsTest, HoverShowsTheToHintAndTurnsTheNameBlue)
    {
        QWidget window;
        window.setStyleSheet("background-color: #202020;");
        QVBoxLayout layout(&window);
        DetachMenuActionWidget* row = new DetachMenuActionWidget(&window, 0, "Forest", false);
        layout.addWidget(row);
        window.show();
        QLabel* to = LabelWithText(*row, "<i>To</i>");
        QLabel* name = LabelWithText(*row, "Forest ");
        ASSERT_NE(to, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(to->objectName(), "ContextLabelEnabled");
        // The hint exists from the start and is merely hidden, so the pointer stays valid through
        // the hover changes.
        EXPECT_FALSE(to->isVisible());
        EXPECT_FALSE(ShowsBlueText(*name));

        Hover(*row, true);
        EXPECT_TRUE(to->isVisible());
        EXPECT_EQ(name->styleSheet(), "QLabel{color : #4285F4;}");
        EXPECT_TRUE(ShowsBlueText(*name));

        Hover(*row, false);
        EXPECT_FALSE(to->isVisible());
        EXPECT_EQ(name->styleSheet(), "QLabel{color : #ffffff;}");
        EXPECT_FALSE(ShowsBlueText(*name));
    }

    TEST_F(SliceDialogsTest, MoveConfirmationNamesBothSlicesAndAnswersWithItsButtons)
    {
        for (const bool ok : { true, false })
        {
            MoveToSliceLevelConfirmation dialog(nullptr, "Village", "World");
            EXPECT_NE(LabelWithText(dialog, "Village"), nullptr);
            EXPECT_NE(LabelWithText(dialog, "World"), nullptr);
            // The alignment also carries vertical flags, so just the horizontal part is compared.
            EXPECT_EQ(LabelWithText(dialog, "From: ")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_EQ(LabelWithText(dialog, "To: ")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_EQ(LabelWithText(dialog, "World")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            QLabel* message =
                LabelWithText(dialog, "You are about to reassign entities. This operation cannot be undone. Do you want to continue?");
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->wordWrap());
            EXPECT_EQ(message->minimumWidth(), 300);
            QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // exec blocks, so the click is queued first and runs once the dialog's event loop
            // starts. The captured button box lives as long as the dialog of this round.
            QTimer::singleShot(0, [buttons, ok]()
                {
                    QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
                });
            EXPECT_EQ(dialog.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
        }
    }

    TEST_F(SliceDialogsTest, MoveConfirmationShowsBothSliceNamesAsTheyAre)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const QString name = QString::fromUtf8(hostile);
            // The second name gets a suffix so that the two labels can be told apart; with equal
            // names the first label would be found twice.
            MoveToSliceLevelConfirmation dialog(nullptr, name, name + "2");
            for (const QString& shown : { name, name + "2" })
            {
                QLabel* label = LabelWithText(dialog, shown);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), shown.toStdString());
            }
        }
    }

    // Answers the invalid-references box that opens next with the given action.
    InvalidSliceReferencesWarningResult Answer(bool details, std::function<void(QMessageBox&)> action, QStringList* buttonTexts = nullptr,
        QString* text = nullptr)
    {
        // Has to be set up before the warning opens, because the call that shows it returns only
        // after the box has been answered.
        VqTest::AnswerNextModal([=](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->objectName(), "SliceUtilities.warningMessageBox");
                EXPECT_EQ(box->windowTitle(), "Remove invalid references");
                // Texts are read before the action, which may close the box.
                if (buttonTexts)
                {
                    for (QAbstractButton* button : box->buttons())
                    {
                        buttonTexts->append(button->text());
                    }
                }
                if (text)
                {
                    *text = box->text();
                }
                action(*box);
            });
        // Two different numbers, 2 files and 7 references, so that a mix-up shows in the message.
        return DisplayInvalidSliceReferencesWarning(nullptr, 2, 7, details);
    }

    std::function<void(QMessageBox&)> Click(const QString& buttonText)
    {
        // Captures the text by value, because the returned function is called after the argument
        // may be gone.
        return [buttonText](QMessageBox& box)
        {
            for (QAbstractButton* button : box.buttons())
            {
                if (button->text() == buttonText)
                {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "no button " << buttonText.toStdString();
            // Closes the box after the failure; otherwise its event loop would wait for ever.
            box.reject();
        };
    }

    TEST_F(SliceDialogsTest, InvalidReferencesWarningReturnsTheButtonClicked)
    {
        QStringList buttons;
        QString text;
        EXPECT_EQ(Answer(true, Click("More details"), &buttons, &text), InvalidSliceReferencesWarningResult::Details);
        EXPECT_EQ(text, "This change will remove 7 invalid reference(s) from 2 slice file(s). You can't undo this change.");
        EXPECT_EQ(buttons.size(), 3);
        EXPECT_TRUE(buttons.contains("More details"));
        EXPECT_EQ(Answer(true, Click("Confirm")), InvalidSliceReferencesWarningResult::Confirm);
        EXPECT_EQ(Answer(false, Click("Cancel")), InvalidSliceReferencesWarningResult::Cancel);
    }

    TEST_F(SliceDialogsTest, InvalidReferencesWarningWithoutDetailsHasConfirmAndCancelOnly)
    {
        QStringList buttons;
        EXPECT_EQ(Answer(false, Click("Confirm"), &buttons), InvalidSliceReferencesWarningResult::Confirm);
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({ "Cancel", "Confirm" }));
    }

    TEST_F(SliceDialogsTest, ClosingTheWarningCountsAsCancel)
    {
        VqTest::RecordingTrace trace;
        // Closing the box without a click is an expected way out, so it must cancel without
        // leaving a warning.
        EXPECT_EQ(Answer(true, [](QMessageBox& box) { box.close(); }), InvalidSliceReferencesWarningResult::Cancel);
        EXPECT_TRUE(trace.Warnings().empty());
    }

    TEST_F(SliceDialogsTest, AnUnexpectedResultIsReportedAndCountsAsCancel)
    {
        VqTest::RecordingTrace trace;
        // done ends the dialog with a code that stands for none of its buttons. The result falls
        // back to Cancel, and the code 42 shows up in the warning.
        EXPECT_EQ(Answer(true, [](QMessageBox& box) { box.done(42); }), InvalidSliceReferencesWarningResult::Cancel);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0],
            "InvalidSliceReferencesPopup: Invalid slice references warning popup dismissed with result 42. This result will be treated as "
            "cancel, try again if you did not wish to cancel.");
    }
    TEST_F(SliceDialogsTest, TheWindowMayCloseWhileTheInvalidReferencesWarningIsOpen)
    {
        VqTest::RecordingTrace trace;
        auto window = std::make_unique<QWidget>();
        window->show();
        // Becomes null when the window is destroyed, which shows below that it really went.
        QPointer<QWidget> watched = window.get();
        bool answered = false;
        // The box is the window's child; the window closing takes it along before it is answered.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                // Deletes the box as well while its exec is still running further down the stack,
                // so the warning must not touch the box once exec returns.
                window.reset();
            });
        EXPECT_EQ(DisplayInvalidSliceReferencesWarning(watched.data(), 2, 7, true), InvalidSliceReferencesWarningResult::Cancel);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
        EXPECT_TRUE(trace.Warnings().empty()) << "a box gone with its window is a cancel, not an unexpected result";
    }

} // namespace
