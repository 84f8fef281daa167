/*
 * These tests drive plain QComboBox widgets through the Style under test and read back what it
 * adds: the HasError and HasPopupOpen properties, the error button, the popup's check marks and
 * the painted result. The fixture puts two boxes with the same three items into one window, and
 * most tests act on the first while the second takes the focus. Validators are handed over with
 * ComboBox::setValidator and remain owned by the test, so several cases check what happens when
 * one is replaced or deleted. Tests that look at visibility or focus show the window first,
 * because a child of a hidden window is never visible.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/ComboBox.h>
#include <VqQtComponents/Components/Widgets/ComboBoxWatcher.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using VqQtComponents::ComboBox;
    using VqQtComponents::Style;

    // Refuses index 2, which is "gamma" in the fixture's boxes, and accepts the other indexes.
    class RejectThird : public VqQtComponents::ComboBoxValidator
    {
    public:
        QValidator::State validateIndex(int index) const override { return index == 2 ? Invalid : Acceptable; }
    };

    // Counts how often the error state is worked out.
    class CountingValidator : public VqQtComponents::ComboBoxValidator
    {
    public:
        QValidator::State validateIndex(int) const override
        {
            ++calls;
            return Acceptable;
        }
        // Mutable because validateIndex is const and still has to count.
        mutable int calls = 0;
    };

    // Lets the test read the option the popup's delegate makes.
    class OpenDelegate : public VqQtComponents::ComboBoxItemDelegate
    {
    public:
        using ComboBoxItemDelegate::ComboBoxItemDelegate;
        using ComboBoxItemDelegate::initStyleOption;
    };

    // Holds one window with two styled combo boxes. The window owns the boxes through Qt's parent
    // links, so the raw pointers are never deleted here.
    class ComboBoxTest : public VqTest::EditorTest
    {
    protected:
        ComboBoxTest()
        {
            window.setStyle(&style);
            auto* layout = new QVBoxLayout(&window);
            combo = new QComboBox(&window);
            other = new QComboBox(&window);
            for (QComboBox* box : { combo, other })
            {
                // A style set on a widget doesn't reach its children, so each box needs it as well
                // as the window.
                box->setStyle(&style);
                box->addItems({ QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma") });
                box->setFixedWidth(160);
                layout->addWidget(box);
            }
        }
        // The box is a plain QComboBox with no accessor for the button, so it is found by object
        // name. The result is null if no such child exists.
        QToolButton* errorButton() { return combo->findChild<QToolButton*>(QStringLiteral("ErrorToolButton")); }

        // Declared before the window so that it is destroyed after it: the window and its boxes
        // use this style until they are gone.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        QWidget window;
        QComboBox* combo = nullptr;
        QComboBox* other = nullptr;
    };

    TEST_F(ComboBoxTest, AnIndexValidatorDrivesTheErrorState)
    {
        ASSERT_TRUE(VqTest::ShowActive(window));
        ASSERT_NE(errorButton(), nullptr);
        EXPECT_FALSE(errorButton()->isVisible());
        combo->setCurrentIndex(2);
        // The property isn't merely false here but was never set, so the variant is invalid even
        // with index 2 selected.
        EXPECT_FALSE(combo->property("HasError").isValid()) << "without a validator nothing is in error";

        RejectThird validator;
        ComboBox::setValidator(combo, &validator);
        // Moving away from index 2 and back gives the validator a real index change to judge,
        // since setting the current index again changes nothing.
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(2);
        EXPECT_TRUE(combo->property("HasError").toBool());
        QToolButton* button = errorButton();
        EXPECT_TRUE(button->isVisible());
        QStyleOptionComboBox option;
        // The arrow's width is asked from the style instead of being written as a number, so the
        // expected position below follows the style's metrics.
        option.subControls = QStyle::SC_ComboBoxArrow;
        option.rect = combo->rect();
        const int arrow = style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).width();
        // Counted from the right edge: 1 pixel, the arrow, the 16 pixel button and a gap of 4.
        // With the fixed width of 160 that is 139 minus the arrow's width.
        EXPECT_EQ(button->x(), combo->width() - 1 - arrow - 16 - 4);
        EXPECT_EQ(button->y(), (combo->height() - 16) / 2);

        combo->setCurrentIndex(1);
        EXPECT_FALSE(combo->property("HasError").toBool());
        EXPECT_FALSE(button->isVisible());
    }

    TEST_F(ComboBoxTest, RepolishingKeepsOneErrorUpdatePerChange)
    {
        // Every settings reload and style-sheet refresh polishes the combo box again.
        ASSERT_TRUE(VqTest::ShowActive(window));
        CountingValidator validator;
        ComboBox::setValidator(combo, &validator);
        for (int repolish = 0; repolish < 5; ++repolish)
        {
            // If polishing connected the box again without unpolish undoing it, each round would
            // add one more call per index change.
            style.unpolish(combo);
            style.polish(combo);
        }
        // Setting the validator and polishing may already have asked for a verdict, so the count
        // starts from zero just before the one change being measured.
        validator.calls = 0;
        combo->setCurrentIndex(1);
        EXPECT_EQ(validator.calls, 1) << "one index change is judged once, however often the box was polished";
    }

    TEST_F(ComboBoxTest, APlainValidatorJudgesTheText)
    {
        // The pattern has to match the whole text: "alpha" passes and "beta" doesn't. This
        // validator knows nothing of indexes, so the verdict can only come from the item's text.
        QRegularExpressionValidator validator(QRegularExpression(QStringLiteral("a.*")));
        ComboBox::setValidator(combo, &validator);
        ASSERT_TRUE(VqTest::ShowActive(window));
        EXPECT_FALSE(combo->property("HasError").toBool());
        combo->setCurrentIndex(1);
        EXPECT_TRUE(combo->property("HasError").toBool());
    }

    TEST_F(ComboBoxTest, AValidatorDeletedBeforeItsComboBoxCountsAsNone)
    {
        ASSERT_TRUE(VqTest::ShowActive(window));
        auto* validator = new RejectThird;
        ComboBox::setValidator(combo, validator);
        combo->setCurrentIndex(2);
        ASSERT_TRUE(combo->property("HasError").toBool());
        delete validator;
        // Another validator, most likely in the freed block, that nobody gave this combo box.
        const std::unique_ptr<RejectThird> unrelated = std::make_unique<RejectThird>();
        // Index 1 and then 2 forces a fresh verdict on the very item the deleted validator
        // refused; a stale pointer to it could still report an error here.
        combo->setCurrentIndex(1);
        combo->setCurrentIndex(2);
        EXPECT_FALSE(combo->property("HasError").toBool()) << "a deleted validator judges nothing";
        EXPECT_FALSE(errorButton()->isVisible());
    }

    TEST_F(ComboBoxTest, TheErrorStateFollowsAValidatorGivenOrTakenWhileShown)
    {
        // The current item stays put: no index change would tell the box that its judge changed.
        struct Step
        {
            const char* what;
            // Takes the pointer by reference because the steps share one validator: the first
            // creates it, the third hands it over again and the last destroys it.
            std::function<void(std::unique_ptr<RejectThird>&)> change;
            bool error;
        };
        // The steps depend on their order, as each starts from the state the previous one left.
        const Step steps[] = {
            { "given a validator refusing the current item",
              [this](std::unique_ptr<RejectThird>& validator)
              {
                  validator = std::make_unique<RejectThird>();
                  ComboBox::setValidator(combo, validator.get());
              },
              true },
            { "validator taken away", [this](std::unique_ptr<RejectThird>&) { ComboBox::setValidator(combo, nullptr); }, false },
            { "given it again", [this](std::unique_ptr<RejectThird>& validator) { ComboBox::setValidator(combo, validator.get()); }, true },
            { "validator deleted", [](std::unique_ptr<RejectThird>& validator) { validator.reset(); }, false },
        };
        // The refused item is selected before there is a validator, so each later change of state
        // comes from the validator alone.
        combo->setCurrentIndex(2);
        ASSERT_TRUE(VqTest::ShowActive(window));
        std::unique_ptr<RejectThird> validator;
        for (const Step& step : steps)
        {
            step.change(validator);
            EXPECT_EQ(combo->property("HasError").toBool(), step.error) << step.what;
            EXPECT_EQ(errorButton()->isVisible(), step.error) << step.what;
        }
    }

    TEST_F(ComboBoxTest, TheWheelOnlyTurnsAFocusedComboBox)
    {
        ASSERT_TRUE(VqTest::ShowActive(window));
        other->setFocus();
        // Sends one notch downwards, an angle delta of -120, straight to the box, so the real
        // pointer position plays no part.
        const auto wheel = [this]() {
            QWheelEvent event(QPointF(10, 10), combo->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(combo, &event);
        };
        wheel();
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_FALSE(combo->hasFocus()) << "wheeling never focuses";
        QTest::mouseClick(combo, Qt::LeftButton);
        // The click opens the popup, which has to be closed again before the box itself can take
        // the wheel.
        combo->hidePopup();
        combo->setFocus();
        wheel();
        EXPECT_EQ(combo->currentIndex(), 1);
    }

    TEST_F(ComboBoxTest, OpeningThePopupIsAProperty)
    {
        ASSERT_TRUE(VqTest::ShowActive(window));
        combo->showPopup();
        // The property may change only after showPopup returns, so the test runs events until it
        // does; closing is awaited in the same way.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return combo->property("HasPopupOpen").toBool(); }));
        combo->hidePopup();
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return !combo->property("HasPopupOpen").toBool(); }));
    }

    TEST_F(ComboBoxTest, TheCurrentItemOrTheModelsItemsAreChecked)
    {
        ASSERT_TRUE(VqTest::ShowActive(window));
        combo->setCurrentIndex(1);
        // A separate delegate on the same view and box, so its option can be read without painting
        // the popup.
        OpenDelegate delegate(combo->view(), combo);
        const auto checkState = [&](int row) {
            QStyleOptionViewItem option;
            delegate.initStyleOption(&option, combo->model()->index(row, 0));
            EXPECT_TRUE(option.features & QStyleOptionViewItem::HasCheckIndicator);
            return option.checkState;
        };
        EXPECT_EQ(checkState(0), Qt::Unchecked);
        EXPECT_EQ(checkState(1), Qt::Checked);

        // A QComboBox uses a QStandardItemModel unless given another model, so the cast is
        // expected to succeed.
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        ASSERT_NE(model, nullptr);
        model->item(0)->setData(Qt::PartiallyChecked, Qt::CheckStateRole);
        ComboBox::addCustomCheckStateStyle(combo);
        EXPECT_EQ(checkState(0), Qt::PartiallyChecked);
        // Row 1 is still the current item but has no check state of its own. Once the model's
        // states are used, being current no longer checks it.
        EXPECT_EQ(checkState(1), Qt::Unchecked);
    }

    TEST_F(ComboBoxTest, FramelessComboBoxesAndTheWiderPopup)
    {
        QComboBox framed;
        QComboBox frameless;
        for (QComboBox* box : { &framed, &frameless })
        {
            box->addItem(QStringLiteral("value"));
            box->setStyle(&style);
        }
        frameless.setFrame(false);
        QStyleOptionComboBox option;
        option.initFrom(&frameless);
        // initFrom copies only general widget state and leaves the frame flag at its default of
        // true, so it is cleared by hand to match the widget.
        option.frame = false;
        const QSize contents(50, 16);
        const int expectedGrowth = style.pixelMetric(QStyle::PM_IndicatorWidth, &option, &frameless) +
            3 * style.pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &frameless) + 6;
        // Measured against the base style, so the test holds whatever sizes that style uses; only
        // the added width is pinned.
        EXPECT_EQ(style.sizeFromContents(QStyle::CT_ComboBox, &option, contents, &frameless).width(),
                  style.baseStyle()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &frameless).width() + expectedGrowth);

        // No frame or background: only the text and the arrow, in white.
        frameless.resize(120, 24);
        QPalette palette = frameless.palette();
        // On a black background, whatever the box paints stands out in the pixel counts below.
        palette.setColor(QPalette::Window, Qt::black);
        frameless.setPalette(palette);
        frameless.setAutoFillBackground(true);
        const QImage image = frameless.grab().toImage();
        int white = 0;
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                white += c.lightness() > 200;
                // Counts coloured pixels that are neither black nor light. Grey ones, such as the
                // blended edges of the white text, have no saturation and are left out.
                other += c != QColor(Qt::black) && c.lightness() <= 200 && c.saturation() > 0;
            }
        }
        EXPECT_GT(white, 10);
        EXPECT_EQ(other, 0) << "no coloured frame or background";

        QStyleOptionComboBox popup;
        popup.initFrom(&framed);
        popup.rect = QRect(0, 0, 100, 24);
        const QRect base = style.baseStyle()->subControlRect(QStyle::CC_ComboBox, &popup, QStyle::SC_ComboBoxListBoxPopup, &framed);
        const QRect wider = style.subControlRect(QStyle::CC_ComboBox, &popup, QStyle::SC_ComboBoxListBoxPopup, &framed);
        // The popup grows by 26 pixels to the left only: a base rectangle from 0 to 99 would
        // become -26 to 99.
        EXPECT_EQ(wider.left(), base.left() - 26);
        EXPECT_EQ(wider.right(), base.right());
    }
} // namespace
