/*
 * Gives tool bars their style classes and icon size, and answers the style's questions about item
 * spacing. The setters change a class and then send a style change, so the bar reacts at once.
 * Later, itemSpacing reads the same classes back to choose among the three configured values.
 */
#include <VqQtComponents/Components/Widgets/ToolBar.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QApplication>
#include <QEvent>
#include <QToolBar>
#include <QToolButton>

namespace VqQtComponents
{
    namespace
    {
        const QString MainToolBarClass = QStringLiteral("MainToolBar");
        const QString DefaultSpacingClass = QStringLiteral("DefaultSpacing");
        const QString IconNormalClass = QStringLiteral("IconNormal");
        const QString IconLargeClass = QStringLiteral("IconLarge");

        // The event is delivered before sendEvent returns, which is why it can live on the stack.
        void sendStyleChange(QToolBar* toolBar)
        {
            QEvent event(QEvent::StyleChange);
            QApplication::sendEvent(toolBar, &event);
        }
    } // namespace

    void ToolBar::addMainToolBarStyle(QToolBar* toolBar)
    {
        // As for the expansion button: a bar that is not there has nothing to style.
        if (!toolBar)
        {
            return;
        }
        Style::addClass(toolBar, MainToolBarClass);
        sendStyleChange(toolBar);
    }

    void ToolBar::setToolBarIconSize(QToolBar* toolBar, ToolBarIconSize size)
    {
        if (!toolBar)
        {
            return;
        }
        // Both classes come off first, so going from large to normal does not leave the bar with
        // two sizes.
        Style::removeClass(toolBar, IconNormalClass);
        Style::removeClass(toolBar, IconLargeClass);
        const bool normal = size == ToolBarIconSize::IconNormal;
        toolBar->setProperty("Ui10IconSize", normal ? 20 : 32);
        // An invalid size withdraws any size set explicitly on the bar, which leaves the choice to
        // the style.
        toolBar->setIconSize(QSize(-1, -1));
        Style::addClass(toolBar, normal ? IconNormalClass : IconLargeClass);
        sendStyleChange(toolBar);
        // The style sheet selects on the class just set.
        toolBar->setStyleSheet(toolBar->styleSheet());
    }

    QToolButton* ToolBar::getToolBarExpansionButton(QToolBar* toolBar)
    {
        if (!toolBar)
        {
            return nullptr;
        }
        // This is the object name Qt gives the button. Looking at direct children only keeps out
        // the button of a tool bar nested deeper inside.
        return toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    }

    ToolBar::Config ToolBar::defaultConfig()
    {
        return Config{ 12, 12, 4 };
    }

    ToolBar::Config ToolBar::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("Primary"));
        readConfigValue(settings, QStringLiteral("ItemSpacing"), config.primaryItemSpacing);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Secondary"));
        readConfigValue(settings, QStringLiteral("ItemSpacing"), config.secondaryItemSpacing);
        settings.endGroup();
        // This key is read after both groups are closed, so it lies at the top level of the
        // settings.
        readConfigValue(settings, QStringLiteral("DefaultSpacing"), config.defaultSpacing);
        return config;
    }

    bool ToolBar::polish(QStyle* style, QWidget* widget, const Config&)
    {
        if (!qobject_cast<QToolBar*>(widget))
        {
            return false;
        }
        Style::repolishOnSettingsChange(style, widget);
        return true;
    }

    int ToolBar::itemSpacing(const QStyle*, const QStyleOption*, const QWidget* widget, const Config& config)
    {
        if (!qobject_cast<const QToolBar*>(widget))
        {
            return -1;
        }
        // The main class is tested first and wins when a bar has both. With the defaults, a main
        // bar gets 12, a "DefaultSpacing" bar 4 and a bar with neither class 12.
        if (Style::hasClass(widget, MainToolBarClass))
        {
            return config.primaryItemSpacing;
        }
        if (Style::hasClass(widget, DefaultSpacingClass))
        {
            return config.defaultSpacing;
        }
        return config.secondaryItemSpacing;
    }
} // namespace VqQtComponents
