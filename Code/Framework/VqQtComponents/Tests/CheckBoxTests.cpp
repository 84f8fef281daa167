/*
 * Pins down that the named looks of a check box, and the visibility mode of a list view, are kept
 * as names in the widget's "class" property, and that Style leaves the size and painting of a
 * check box to the style it wraps.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <Editor/EditorTestHost.h>

#include <QCheckBox>
#include <QListView>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::CheckBox;
    using VqQtComponents::Style;

    class CheckBoxTest : public VqTest::EditorTest
    {
    };

    TEST_F(CheckBoxTest, LooksAreStyleClasses)
    {
        QCheckBox toggle;
        CheckBox::applyToggleSwitchStyle(&toggle);
        EXPECT_EQ(toggle.property("class").toString(), QStringLiteral("ToggleSwitch"));
        QCheckBox expander;
        CheckBox::applyExpanderStyle(&expander);
        EXPECT_EQ(expander.property("class").toString(), QStringLiteral("Expander"));

        QListView view;
        CheckBox::setVisibilityMode(&view, true);
        CheckBox::setVisibilityMode(&view, true);
        EXPECT_EQ(view.property("class").toString(), QStringLiteral("VisibilityMode VisibilityMode"));
        // Switching on twice leaves the name in the list twice, so one switch off has to take out
        // both copies.
        CheckBox::setVisibilityMode(&view, false);
        EXPECT_FALSE(Style::hasClass(&view, QStringLiteral("VisibilityMode")));
    }

    TEST_F(CheckBoxTest, TheStyleDrawsAndSizesCheckBoxesAsItsBaseDoes)
    {
        Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        QCheckBox styled(QStringLiteral("Option"));
        QCheckBox plain(QStringLiteral("Option"));
        styled.setStyle(&style);
        // Both boxes end in the same Fusion object, so a difference in size or pixels comes from
        // Style itself.
        plain.setStyle(style.baseStyle());
        EXPECT_EQ(styled.sizeHint(), plain.sizeHint());
        styled.setChecked(true);
        plain.setChecked(true);
        styled.resize(plain.sizeHint());
        plain.resize(plain.sizeHint());
        EXPECT_EQ(styled.grab().toImage(), plain.grab().toImage());
        // setStyle takes no ownership, so both widgets let go of the local style first.
        styled.setStyle(nullptr);
        plain.setStyle(nullptr);
    }
} // namespace
