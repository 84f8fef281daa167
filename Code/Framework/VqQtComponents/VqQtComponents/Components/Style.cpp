#include <VqQtComponents/Components/Style.h>

#include <QPixmapCache>
#include <QStyle>
#include <QVariant>
#include <QWidget>

// Resources compiled into a static library are registered only when asked for by name,
// and Q_INIT_RESOURCE must stand outside any namespace.
static void registerComponentResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(VqQtComponents);
        return true;
    }();
    (void)registered;
}

namespace VqQtComponents
{
    namespace
    {
        const char* const ClassProperty = "class";

        void repolish(QWidget* widget)
        {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    } // namespace

    void Style::initializeResources()
    {
        registerComponentResources();
    }

    QPixmap Style::cachedPixmap(const QString& path)
    {
        registerComponentResources();
        QPixmap pixmap;
        if (!QPixmapCache::find(path, &pixmap))
        {
            if (pixmap.load(path))
            {
                QPixmapCache::insert(path, pixmap);
            }
        }
        return pixmap;
    }

    void Style::addClass(QWidget* widget, const QString& className)
    {
        const QVariant current = widget->property(ClassProperty);
        QString classes = current.isValid() ? current.toString() : QString();
        classes = classes.isEmpty() ? className : classes + QLatin1Char(' ') + className;
        widget->setProperty(ClassProperty, classes);
        repolish(widget);
    }

    bool Style::hasClass(const QWidget* widget, const QString& className)
    {
        const QVariant current = widget->property(ClassProperty);
        if (!current.isValid())
        {
            return false;
        }
        return current.toString().split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts).contains(className);
    }

    void Style::removeClass(QWidget* widget, const QString& className)
    {
        QStringList classes =
            widget->property(ClassProperty).toString().split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        classes.removeAll(className);
        widget->setProperty(ClassProperty, classes.join(QLatin1Char(' ')));
        repolish(widget);
    }
} // namespace VqQtComponents
