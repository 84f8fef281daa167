/*
 * Drives a real, shown component header and checks what it paints, emits and reports. Filter
 * highlighting is judged by counting pixels of the highlight colour in a grabbed title label,
 * signals by sending Qt events and spying on the outcome, and the remaining state through the
 * header's accessors. The fixture builds a new header for each test, so title, filter and
 * expansion do not carry over.
 */
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Editor/EditorTestHost.h>

#include <QContextMenuEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::ComponentEditorHeader;

    // The eliding label paints a filter match on this colour.
    int HighlightPixels(QWidget* label)
    {
        // Grabbing renders the label at once, so no paint event has to be waited for between a
        // change and the count.
        const QImage image = label->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                count += image.pixelColor(x, y) == QColor(QStringLiteral("#707070")) ? 1 : 0;
            }
        }
        return count;
    }

    class ComponentEditorHeaderTest : public VqTest::EditorTest
    {
    protected:
        ComponentEditorHeaderTest()
        {
            m_header.resize(300, 28);
            m_header.show();
        }
        ComponentEditorHeader m_header;
    };

    TEST_F(ComponentEditorHeaderTest, TheFilterIsHighlightedOnlyOnceTheTitleIsDrawnAgain)
    {
        m_header.SetTitle(QStringLiteral("Mesh Collider"));
        EXPECT_TRUE(m_header.TitleMatchesFilter()) << "an empty filter matches";
        // Anti-aliased text may hit the colour on a few pixels; a highlight fills a rectangle.
        const int plain = HighlightPixels(m_header.titleLabel());

        m_header.SetFilterString("Collider");
        EXPECT_EQ(HighlightPixels(m_header.titleLabel()), plain) << "stored, not yet shown";
        EXPECT_TRUE(m_header.TitleMatchesFilter()) << "the label still has the empty filter";

        m_header.RefreshTitle();
        EXPECT_GT(HighlightPixels(m_header.titleLabel()), plain + 50);
        EXPECT_TRUE(m_header.TitleMatchesFilter());
        EXPECT_EQ(m_header.titleLabel()->text(), QStringLiteral("Mesh Collider"));

        // Here SetTitle does the redraw: it brings the stored filter to the label just as
        // RefreshTitle did above, and "Light" does not occur in "Mesh Collider".
        m_header.SetFilterString("Light");
        m_header.SetTitle(QStringLiteral("Mesh Collider"));
        EXPECT_FALSE(m_header.TitleMatchesFilter());
        EXPECT_LE(HighlightPixels(m_header.titleLabel()), plain);
    }

    TEST_F(ComponentEditorHeaderTest, RepublishesTheContextMenuAndExpanderSignals)
    {
        QSignalSpy menus(&m_header, &ComponentEditorHeader::OnContextMenuClicked);
        QSignalSpy expanders(&m_header, &ComponentEditorHeader::OnExpanderChanged);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), m_header.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&m_header, &menu);
        ASSERT_EQ(menus.count(), 1);
        EXPECT_EQ(menus[0][0].toPoint(), m_header.mapToGlobal(QPoint(4, 4)));

        // Setting the state up may itself emit the spied signal, so the spy is emptied before the
        // double click that has to collapse the header.
        m_header.SetExpandable(true);
        m_header.SetExpanded(true);
        expanders.clear();
        QTest::mouseDClick(&m_header, Qt::LeftButton, Qt::NoModifier, QPoint(m_header.width() / 2, 10));
        ASSERT_GE(expanders.count(), 1);
        EXPECT_FALSE(expanders.last()[0].toBool());
        EXPECT_FALSE(m_header.IsExpanded());
    }

    TEST_F(ComponentEditorHeaderTest, StatesAndHelpForwardToTheCardHeader)
    {
        m_header.SetWarning(true);
        m_header.SetReadOnly(true);
        EXPECT_TRUE(m_header.IsWarning());
        EXPECT_TRUE(m_header.IsReadOnly());
        // The explicit length keeps the NUL inside the string: 25 characters of address, the NUL
        // and "tail" make 30, and the header hands back the first 25.
        m_header.SetHelpURL(VQStd::string("https://help.example/mesh\0tail", 30));
        EXPECT_EQ(m_header.helpURL(), QStringLiteral("https://help.example/mesh")) << "up to the first NUL";
        m_header.ClearHelpURL();
        EXPECT_TRUE(m_header.helpURL().isEmpty());
        m_header.setTitleProperty("IsOverridden", true);
        EXPECT_TRUE(m_header.titleLabel()->property("IsOverridden").toBool());
    }
} // namespace
