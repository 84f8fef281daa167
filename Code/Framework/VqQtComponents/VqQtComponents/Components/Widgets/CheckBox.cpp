/*
 * Selects check-box looks by adding style classes to widgets, and supplies the hooks a Style uses
 * for check boxes. Of the drawing hooks only drawIndicator paints; the others return false without
 * drawing. No state is kept, and the configuration is empty.
 */
#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <VqQtComponents/Components/Style.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QPainter>
#include <QPen>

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

    // The class goes on the view itself, not on its items, so it affects the whole view.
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

    // The settings are not read, so the result equals defaultConfig.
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
        // The qualified call is not virtual: it runs QProxyStyle's version directly and bypasses
        // an override in Style, which could otherwise lead back here.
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

    // Returns true once the box is painted, and false, with nothing drawn, when the option or
    // painter is null.
    bool CheckBox::drawIndicator(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                 const Config&)
    {
        if (!option || !painter)
        {
            return false;
        }
        style->QProxyStyle::drawPrimitive(QStyle::PE_IndicatorCheckBox, option, painter, widget);
        // A checked or partly checked box is finished here; only an empty one gets the extra
        // outline.
        if (option->state & (QStyle::State_On | QStyle::State_NoChange))
        {
            return true;
        }
        // The base style outlines the box in a shade of the window colour, about 1.2 : 1 on the editor's dark pages
        // and less in a menu: an empty box must stand out 3 : 1 to be seen at all. The text colour, softened, does.
        QColor outline = option->palette.color(QPalette::WindowText);
        outline.setAlphaF(0.7);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(outline, 1.0));
        painter->setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the given width and height. A
        // 16 by 16 box is therefore drawn as 15 by 15, which fills pixels 0 to 15 and stays inside
        // the rectangle.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return true;
    }
} // namespace VqQtComponents
