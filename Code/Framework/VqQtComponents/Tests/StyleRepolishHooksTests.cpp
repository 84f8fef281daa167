/*
 * Runs the polish hooks of TabWidget, ToolBar and ToolButton directly, without showing a widget,
 * and reads the repolish set in Style's data to see what was registered. A table pairs a factory
 * with a polish call for each kind of widget, and one loop puts every pair through a plain proxy
 * style, the real Style and a widget of the wrong kind. The fixture's Style serves all the cases
 * of a run, so its set carries over from one pass to the next.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleData.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>
#include <VqQtComponents/Components/Widgets/ToolBar.h>
#include <VqQtComponents/Components/Widgets/ToolButton.h>

#include <Editor/EditorTestHost.h>

#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using namespace VqQtComponents;

    class StyleRepolishHooksTest : public VqTest::EditorTest
    {
    protected:
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
    };

    // A widget whose look comes from the configuration must follow a reload of the files.
    TEST_F(StyleRepolishHooksTest, PolishedTabWidgetsToolBarsAndToolButtonsRepolishOnEveryReload)
    {
        struct Case
        {
            const char* m_what;
            std::function<std::unique_ptr<QWidget>()> m_make;
            // The result tells whether the hook took the widget as its own kind, whichever style
            // was passed in.
            std::function<bool(QStyle*, QWidget*)> m_polish;
        };
        const Case cases[] = {
            { "tab widget", [] { return std::make_unique<TabWidget>(static_cast<QWidget*>(nullptr)); },
                [](QStyle* s, QWidget* w) { return TabWidget::polish(s, w, TabWidget::defaultConfig()); } },
            { "tool bar", [] { return std::make_unique<QToolBar>(); },
                [](QStyle* s, QWidget* w) { return ToolBar::polish(s, w, ToolBar::defaultConfig()); } },
            { "tool button", [] { return std::make_unique<QToolButton>(); },
                [](QStyle* s, QWidget* w) { return ToolButton::polish(s, w, ToolButton::defaultConfig()); } },
        };
        for (const Case& c : cases)
        {
            std::unique_ptr<QWidget> widget = c.m_make();
            QProxyStyle standIn(QStringLiteral("Fusion"));
            EXPECT_TRUE(c.m_polish(&standIn, widget.get())) << c.m_what;
            EXPECT_FALSE(style.data().repolishSet.contains(widget.get())) << c.m_what << ": a stand-in style registers nothing";

            EXPECT_TRUE(c.m_polish(&style, widget.get())) << c.m_what;
            EXPECT_TRUE(style.data().repolishSet.contains(widget.get())) << c.m_what;

            // A bare QWidget is none of the three kinds, so the hook must turn it down and leave
            // it out of the set, even with the real Style.
            QWidget other;
            EXPECT_FALSE(c.m_polish(&style, &other)) << c.m_what;
            EXPECT_FALSE(style.data().repolishSet.contains(&other)) << c.m_what;
        }
    }
} // namespace
