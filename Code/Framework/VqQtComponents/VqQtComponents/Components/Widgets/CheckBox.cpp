#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <VqQtComponents/Components/Style.h>

#include <QAbstractItemView>
#include <QCheckBox>

namespace VqQtComponents
{
    const char* const CheckBox::ToggleSwitchClass = "ToggleSwitch";
    const char* const CheckBox::ExpanderClass = "Expander";
    const char* const CheckBox::VisibilityModeClass = "VisibilityMode";

    void CheckBox::applyToggleSwitchStyle(QCheckBox* checkBox)
    {
        Style::addClass(checkBox, QLatin1String(ToggleSwitchClass));
    }

    void CheckBox::applyExpanderStyle(QCheckBox* checkBox)
    {
        Style::addClass(checkBox, QLatin1String(ExpanderClass));
    }

    void CheckBox::setVisibilityMode(QAbstractItemView* view, bool enabled)
    {
        if (enabled)
        {
            Style::addClass(view, QLatin1String(VisibilityModeClass));
        }
        else
        {
            Style::removeClass(view, QLatin1String(VisibilityModeClass));
        }
    }

    CheckBox::Config CheckBox::loadConfig(QSettings&)
    {
        return Config();
    }

    CheckBox::Config CheckBox::defaultConfig()
    {
        return Config();
    }

    bool CheckBox::polish(Style*, QWidget*, const Config&)
    {
        return false;
    }

    QSize CheckBox::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget, const Config&)
    {
        return style->QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    bool CheckBox::drawCheckBox(const Style*, const QStyleOption*, QPainter*, const QWidget*, const Config&)
    {
        return false;
    }

    bool CheckBox::drawCheckBoxLabel(const Style*, const QStyleOption*, QPainter*, const QWidget*, const Config&)
    {
        return false;
    }
} // namespace VqQtComponents
