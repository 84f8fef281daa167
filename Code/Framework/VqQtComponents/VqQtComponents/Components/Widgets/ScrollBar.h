#pragma once
// Scroll bars of the editor's scroll areas: shown always (Standard) or only while
// the mouse is over the area (ShowOnHover), in the light or the dark look. The
// work is done by one process-wide event filter (ScrollBarWatcher) that remembers
// every scroll area the style polished with its scroll bars, hides and shows them
// on hover and lets the area's corner square show a background while a scroll bar
// is hovered. The style creates and releases the watcher, counted; the hooks need
// it to exist. GUI thread only.

#include <QMetaType>
#include <QPointer>

class QAbstractScrollArea;
class QPainter;
class QSettings;
class QStyleOptionComplex;
class QWidget;

namespace VqQtComponents
{
    class ScrollBarWatcher;
    class Style;

    class ScrollBar
    {
    public:
        enum ScrollBarMode
        {
            Standard = 0,
            ShowOnHover = 1,
        };

        struct Config
        {
            ScrollBarMode defaultMode; //!< "DefaultMode"
        };

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        //! The mode the watcher reads at every hover event of the area; nothing for a null area.
        static void setDisplayMode(QAbstractScrollArea* area, ScrollBarMode mode);
        static void applyDarkStyle(QAbstractScrollArea* area);
        static void applyLightStyle(QAbstractScrollArea* area);

        static void initializeWatcher();
        static void uninitializeWatcher();

        static bool polish(Style* style, QWidget* widget, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const Config& config);
        //! Declines: the base style under the library's style draws scroll bars itself.
        static bool drawScrollBar(const Style* style, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::ScrollBar::ScrollBarMode)
