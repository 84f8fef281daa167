/*
 * Gives an unshown eyedropper and colour picker a locally made style, forces the polish, and reads
 * back the size and margins it left on them.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorGrid.h>
#include <VqQtComponents/Components/Widgets/Eyedropper.h>

#include <Editor/EditorTestHost.h>

#include <QLabel>
#include <QLayout>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Style;

    class StyledWidgetsPolishTest : public VqTest::EditorTest
    {
    };

    // Without configuration files the style hands each kind its defaults when it polishes it.
    TEST_F(StyledWidgetsPolishTest, TheStylePolishesPickersAndEyedroppersFromTheirRecords)
    {
        Style style(QStyleFactory::create(QStringLiteral("Fusion")));

        VqQtComponents::Eyedropper eyedropper(nullptr, nullptr);
        eyedropper.setStyle(&style);
        // Polishing normally waits until a widget is first shown; these never are, so it has to be
        // forced before the size is read.
        eyedropper.ensurePolished();
        EXPECT_EQ(eyedropper.size(), QSize(248, 248));

        VqQtComponents::ColorPicker picker(VqQtComponents::ColorPicker::ConfigurationRGBA);
        picker.setStyle(&style);
        picker.ensurePolished();
        EXPECT_EQ(picker.layout()->contentsMargins(), QMargins(0, 16, 0, 16));


        // setStyle takes no ownership, so both widgets let go of the local style while it still
        // exists.
        eyedropper.setStyle(nullptr);
        picker.setStyle(nullptr);
    }
} // namespace
