#pragma once
// What the widgets of this library ask of the editor's style: the process-wide
// cache of the images they draw (Qt resource paths such as
// ":/stylesheet/img/UI20/alpha-background.png") and the appearance classes, the
// blank-separated names in a widget's dynamic property "class" that style
// sheets select on.
//
// GUI thread only.

#include <QPixmap>
#include <QString>

class QWidget;

namespace VqQtComponents
{
    class Style
    {
    public:
        //! The image at the path, loaded on first use and then taken from QPixmapCache;
        //! a null pixmap when the path does not load.
        static QPixmap cachedPixmap(const QString& path);
        //! Makes the library's own images readable under their resource paths (":/...").
        static void initializeResources();

        //! Appends the name to the widget's "class" property (creating it when absent; a
        //! name already there is appended again) and repolishes the widget.
        static void addClass(QWidget* widget, const QString& className);
        //! Whether the "class" property, split on white space, holds the name.
        static bool hasClass(const QWidget* widget, const QString& className);
        //! Removes every occurrence of the name from the "class" property and repolishes.
        static void removeClass(QWidget* widget, const QString& className);
    };
} // namespace VqQtComponents
