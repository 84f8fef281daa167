/*
 * Turns a settings group into a Config record and paints item-view drop and drag indicators from
 * it. The class keeps no state: loadConfig starts from defaultConfig, and the caller hands the
 * resulting record to each draw call. Both draw functions take only the geometry from the style
 * option, leave the painter as they found it and return true.
 */
#include <VqQtComponents/Components/Widgets/DragAndDrop.h>

#include <VqQtComponents/Components/ConfigReaders.h>

#include <QPainter>
#include <QSettings>
#include <QStyleOption>

namespace VqQtComponents
{
    DragAndDrop::Config DragAndDrop::defaultConfig()
    {
        // Values are matched to fields by position, so the order must follow the struct's
        // declaration; two swapped integers or colours would still compile.
        return Config{ 1, 1, 5, 1, QColor("#94D2FF"), QColor("#94D2FF"), QColor("#444444"), QColor("#94D2FF"), 2, QColor("#888888") };
    }

    DragAndDrop::Config DragAndDrop::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        // The settings object belongs to the caller, so this group must be closed again below, or
        // later reads would look up their keys inside it.
        settings.beginGroup(QStringLiteral("DropIndicator"));
        readConfigValue<int>(settings, QStringLiteral("rectOutlineWidth"), config.rectOutlineWidth);
        readConfigValue<int>(settings, QStringLiteral("lineSeparatorOutlineWidth"), config.lineSeparatorOutlineWidth);
        readConfigValue<int>(settings, QStringLiteral("ballDiameter"), config.ballDiameter);
        readConfigValue<int>(settings, QStringLiteral("ballOutlineWidth"), config.ballOutlineWidth);
        readConfigValue<QColor>(settings, QStringLiteral("rectOutlineColor"), config.rectOutlineColor);
        readConfigValue<QColor>(settings, QStringLiteral("lineSeparatorColor"), config.lineSeparatorColor);
        readConfigValue<QColor>(settings, QStringLiteral("ballFillColor"), config.ballFillColor);
        readConfigValue<QColor>(settings, QStringLiteral("ballOutlineColor"), config.ballOutlineColor);
        readConfigValue<int>(settings, QStringLiteral("rectBorderRadius"), config.rectBorderRadius);
        readConfigValue<QColor>(settings, QStringLiteral("rectFillColor"), config.rectFillColor);
        settings.endGroup();
        return config;
    }

    bool DragAndDrop::drawDropIndicator(const Style*, const QStyleOption* option, QPainter* painter, const QWidget*, const Config& config)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect& rect = option->rect;
        // QRect's bottom is top + height - 1, so this is true exactly for height 0: top 40 gives
        // bottom 39.
        if (rect.bottom() == rect.top() - 1)
        {
            const int d = config.ballDiameter;
            const int w = config.ballOutlineWidth;
            // With diameter 5 and outline 1, r is 3 and h is 3: the left circle's rectangle runs
            // from left to left + 5, and the line starts at left + 6, so it does not cross the
            // circle.
            const int r = d - 2 * w;
            const int h = (d + w) / 2;
            const int y = rect.top();
            const int left = rect.left();
            const int right = rect.right();
            painter->setPen(QPen(config.ballOutlineColor, w));
            painter->drawEllipse(QRect(QPoint(left + h - r, y - r), QPoint(left + h + r - 1, y + r - 1)));
            painter->drawEllipse(QRect(QPoint(right - h - r, y - r), QPoint(right - h + r - 1, y + r - 1)));
            painter->setPen(QPen(config.lineSeparatorColor, config.lineSeparatorOutlineWidth));
            painter->drawLine(QPoint(left + d + w, y), QPoint(right - d - w, y));
        }
        else
        {
            painter->setPen(QPen(config.rectOutlineColor, config.rectOutlineWidth));
            painter->drawRects(&rect, 1);
        }
        painter->restore();
        return true;
    }

    bool DragAndDrop::drawDragIndicator(const Style*, const QStyleOption* option, QPainter* painter, const QWidget*, const Config& config)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The outline has the fill's colour, so the shape looks solid and reaches half a pixel
        // beyond the option's rectangle.
        painter->setPen(QPen(QBrush(config.rectFillColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(config.rectFillColor);
        painter->drawRoundedRect(QRectF(option->rect), config.rectBorderRadius, config.rectBorderRadius);
        painter->restore();
        return true;
    }
} // namespace VqQtComponents
