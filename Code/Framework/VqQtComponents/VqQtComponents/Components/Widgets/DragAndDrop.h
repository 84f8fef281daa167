#pragma once
// The one look of drop and drag indicators in item views: a rectangle around
// the target item, or a line with a small circle at each end between items,
// and a filled rounded rectangle as the drag indicator. The record comes from
// the group "DropIndicator" of "DragAndDropConfig.ini". GUI thread only.

#include <QColor>

class QPainter;
class QSettings;
class QStyleOption;
class QWidget;

namespace VqQtComponents
{
    class Style;

    class DragAndDrop
    {
    public:
        struct Config
        {
            int rectOutlineWidth;
            int lineSeparatorOutlineWidth;
            int ballDiameter;
            int ballOutlineWidth;
            QColor rectOutlineColor;
            QColor lineSeparatorColor;
            QColor ballFillColor;
            QColor ballOutlineColor;
            int rectBorderRadius;
            QColor rectFillColor;
        };

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        //! A line with end circles for a zero-height rectangle, else the rectangle's outline.
        static bool drawDropIndicator(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget, const Config& config);
        static bool drawDragIndicator(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents
