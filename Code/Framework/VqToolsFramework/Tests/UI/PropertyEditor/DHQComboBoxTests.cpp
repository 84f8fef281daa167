/*
 * Checks how the combo box paints, shows its tool tip, sizes its popup and answers the wheel, by
 * grabbing it into images and sending it events directly. Painting is compared pixel by pixel with
 * a plain QComboBox built by the same helper, so both have the same items and size. A pure red
 * icon on the first item serves as a marker that can be searched for in the image.
 */
#include <VqToolsFramework/UI/PropertyEditor/DHQComboBox.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework;

    class DHQComboBoxTest : public VqTest::EditorTest
    {
    protected:
        //! A box with two items, the first carrying a pure red icon, laid out at a fixed size.
        static std::unique_ptr<QComboBox> Make(std::unique_ptr<QComboBox> box)
        {
            QPixmap red(16, 16);
            red.fill(Qt::red);
            box->addItem(QIcon(red), QStringLiteral("Apple"));
            box->addItem(QStringLiteral("Banana"));
            // Images are equal only if their sizes are, so the size must not depend on the kind of
            // box.
            box->setFixedSize(160, 24);
            return box;
        }
        // Make() returns the very object it was given, so the cast back to the derived type is
        // valid. Ownership passes through release() without a gap in which anything can throw.
        static std::unique_ptr<DHQComboBox> MakeBox()
        {
            auto box = Make(std::make_unique<DHQComboBox>());
            return std::unique_ptr<DHQComboBox>(static_cast<DHQComboBox*>(box.release()));
        }
        static bool HasRed(const QImage& image)
        {
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    // The limits leave room for slightly blended icon pixels, while white or grey
                    // fails on green and blue: (255, 0, 0) passes, (255, 255, 255) does not.
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    {
                        return true;
                    }
                }
            }
            return false;
        }
        // Sends one notch downwards, which asks for the next item. From index 0 an upward notch
        // could change nothing, and the check on the unfocused box would prove nothing.
        static void SendWheel(QWidget* widget)
        {
            QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Set beforehand, so that a cleared flag afterwards comes from the handling of the
            // event.
            wheel.setAccepted(true);
            QApplication::sendEvent(widget, &wheel);
            s_lastWheelAccepted = wheel.isAccepted();
        }
        // Holds the result of the latest SendWheel() only, so read it before sending another.
        static inline bool s_lastWheelAccepted = false;
    };

    TEST_F(DHQComboBoxTest, AHeaderOverrideIsPaintedWithoutIconWhateverItemIsCurrent)
    {
        auto box = MakeBox();
        // The reference for the whole test: compared with the plain box, with the override and
        // with the box after the override is cleared.
        const QImage plainFirst = box->grab().toImage();
        EXPECT_TRUE(HasRed(plainFirst)) << "without an override the current item's icon is shown";

        // Without an override the box paints exactly as a plain combo box does.
        auto plain = Make(std::make_unique<QComboBox>());
        EXPECT_EQ(plainFirst, plain->grab().toImage());

        box->SetHeaderOverride(QStringLiteral("- Multiple selected -"));
        const QImage overFirst = box->grab().toImage();
        // Moves from the item with the icon to the one without, so an icon or item text showing
        // through would make the two images differ.
        box->setCurrentIndex(1);
        const QImage overSecond = box->grab().toImage();
        EXPECT_FALSE(HasRed(overFirst)) << "the override shows no icon";
        EXPECT_EQ(overFirst, overSecond) << "the current item does not show through the override";
        EXPECT_NE(overFirst, plainFirst);

        // The override is drawn in italics: a plain box showing the same text as its item looks different.
        auto upright = std::make_unique<QComboBox>();
        upright->addItem(QStringLiteral("- Multiple selected -"));
        upright->setFixedSize(160, 24);
        EXPECT_NE(overFirst, upright->grab().toImage());

        box->SetHeaderOverride(QString());
        // The index was left at 1 above; "Apple" must be current again for the image to match the
        // first one.
        box->setCurrentIndex(0);
        EXPECT_EQ(box->grab().toImage(), plainFirst) << "clearing the override restores the plain look";
    }

    TEST_F(DHQComboBoxTest, TheToolTipSaysMultipleSelectedOnlyWhileOverridden)
    {
        auto box = MakeBox();
        box->setToolTip(QStringLiteral("own tip"));
        ASSERT_TRUE(VqTest::ShowExposed(*box));

        const QPoint local(10, 10);
        // A help event sent by hand stands in for the pointer resting on the box, so the test need
        // not wait for a hover delay.
        QHelpEvent plainTip(QEvent::ToolTip, local, box->mapToGlobal(local));
        QApplication::sendEvent(box.get(), &plainTip);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("own tip"));
        QToolTip::hideText();

        box->SetHeaderOverride(QStringLiteral("- Multiple selected -"));
        QHelpEvent overriddenTip(QEvent::ToolTip, local, box->mapToGlobal(local));
        EXPECT_TRUE(QApplication::sendEvent(box.get(), &overriddenTip));
        EXPECT_EQ(QToolTip::text(), QStringLiteral("<i>- Multiple selected -</i>"));
        QToolTip::hideText();
    }

    TEST_F(DHQComboBoxTest, ThePopupIsAsWideAsTheWidestItem)
    {
        auto box = MakeBox();
        const QString longest = QStringLiteral("A rather long item text that the narrow box could never show whole");
        box->addItem(longest);
        // Much narrower than the long text, so a popup that merely followed the width of the box
        // would fail.
        box->setFixedSize(60, 24);
        ASSERT_TRUE(VqTest::ShowExposed(*box));

        box->showPopup();
        QAbstractItemView* view = box->view();
        const QMargins margins = view->contentsMargins();
        // The text width plus the margins of the view is a lower bound, hence the comparisons with
        // "at least": a text of 400 pixels with margins of 1 on each side needs 402.
        const int needed = QFontMetrics(view->font()).boundingRect(longest).width() + margins.left() + margins.right();
        EXPECT_GE(view->minimumWidth(), needed);
        EXPECT_GE(view->width(), needed);
        EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
        box->hidePopup();
    }

    TEST_F(DHQComboBoxTest, TheWheelChangesTheItemOnlyWithTheFocus)
    {
        // As in a property grid: the box sits in a window where another field has the focus.
        QWidget window;
        auto* other = new QLineEdit(&window);
        // Released because the window takes ownership through setParent() and deletes both
        // children when it goes out of scope.
        DHQComboBox* box = MakeBox().release();
        box->setParent(&window);
        box->move(0, 40);
        window.resize(200, 80);
        ASSERT_TRUE(VqTest::ShowActive(window));
        other->setFocus();
        ASSERT_FALSE(box->hasFocus());

        SendWheel(box);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_FALSE(s_lastWheelAccepted) << "the unfocused box leaves the wheel to its parent";

        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        // The same notch as before, now with the focus, moves from index 0 to 1; the focus is the
        // only thing that changed.
        SendWheel(box);
        EXPECT_EQ(box->currentIndex(), 1);
    }
} // namespace
