// The looks that only the shipped base style sheet draws, with the style manager
// installed over an engine root that holds no widget folder (so the sheet comes
// from the library's resources).
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/CheckBox.h>
#include <VqQtComponents/Components/Widgets/TagSelector.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/InstalledStyleManager.h>
#include <Editor/ShowWidget.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using namespace VqQtComponents;

    //! How many pixels of the picture have this colour, give or take a few steps.
    int CountOf(const QImage& picture, const QColor& colour)
    {
        // Format_RGB32 ignores alpha, so the comparison below rests on red, green and blue alone.
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor pixel = image.pixelColor(x, y);
                // Each channel is judged by itself. For #1E70EB (30, 112, 235), a red of 24 to 36
                // counts and 37 does not, however close green and blue are.
                count += qAbs(pixel.red() - colour.red()) <= 6 && qAbs(pixel.green() - colour.green()) <= 6 &&
                        qAbs(pixel.blue() - colour.blue()) <= 6
                    ? 1
                    : 0;
            }
        }
        return count;
    }

    QImage Shown(QWidget& widget)
    {
        // A fatal ASSERT cannot be used in a function that returns a value, so a window that fails
        // to appear is reported here and the picture is still taken.
        EXPECT_TRUE(VqTest::ShowExposed(widget));
        return widget.grab().toImage();
    }

    class BaseStyleSheetTest : public VqTest::EditorTest
    {
    protected:
        BaseStyleSheetTest()
            : m_styles(m_root.Path().string())
        {
        }
        // Declared before m_styles because members are built in this order: the folder's path goes
        // into the style manager's constructor, and the folder is destroyed after the manager.
        VqTest::TempFolder m_root;
        VqTest::InstalledStyleManager m_styles;
    };

    TEST_F(BaseStyleSheetTest, SwitchesAndExpandersDrawTheirStatesPictures)
    {
        const QColor selection("#1E70EB");
        const QColor arrow("#CCCCCC");
        struct Case
        {
            const char* name;
            std::function<void(QCheckBox*)> apply;
            // The colour that more than ten pixels must have once the box is checked.
            QColor checkedInk;
            int checkedWidth;
        };
        const Case cases[] = {
            { "toggle switch", &CheckBox::applyToggleSwitchStyle, selection, 32 },
            { "expander", &CheckBox::applyExpanderStyle, arrow, 16 },
        };
        for (const Case& c : cases)
        {
            QCheckBox box;
            c.apply(&box);
            // The style is applied before the size hint is read, so the box gets the size of the
            // styled control rather than that of an ordinary check box.
            box.resize(box.sizeHint());
            const QImage off = Shown(box);
            box.setChecked(true);
            const QImage on = box.grab().toImage();
            EXPECT_NE(off, on) << c.name;
            EXPECT_GT(CountOf(on, c.checkedInk), 10) << c.name;
            EXPECT_GE(box.sizeHint().width(), c.checkedWidth) << c.name;
        }
    }

    TEST_F(BaseStyleSheetTest, ASelectedCardIsFramedInTheSelectionColour)
    {
        Card card;
        card.resize(200, 80);
        const QImage plain = Shown(card);
        card.setSelected(true);
        QCoreApplication::processEvents();
        const QImage selected = card.grab().toImage();
        // With no such pixel before the selection, those counted afterwards must come from the
        // selection.
        EXPECT_EQ(CountOf(plain, QColor("#1E70EB")), 0);
        // The top and bottom edges of a card 200 pixels wide give at least 400 pixels, even with
        // nothing counted for the sides.
        EXPECT_GE(CountOf(selected, QColor("#1E70EB")), 2 * 200) << "a frame around the card";
    }

    TEST_F(BaseStyleSheetTest, TagsAndTheCardMenuButtonDrawTheirButtons)
    {
        TagWidget tag(QStringLiteral("robot"));
        tag.resize(tag.sizeHint());
        EXPECT_GT(CountOf(Shown(tag), QColor("#444444")), 50) << "the tag's rounded background";

        CardHeader header;
        header.setHasContextMenu(true);
        header.resize(240, 28);
        // The picture is not needed, but the header must be on screen: isVisible() is false for a
        // child whose parent is not shown.
        Shown(header);
        auto* menu = header.findChild<QPushButton*>(QStringLiteral("ContextMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->size(), QSize(16, 16));
        EXPECT_GT(CountOf(menu->grab().toImage(), QColor("#CCCCCC")), 6) << "the menu button's three dots";
    }
} // namespace
