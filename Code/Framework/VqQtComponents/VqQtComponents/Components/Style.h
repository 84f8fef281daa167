#pragma once
// The proxy style through which every widget of this library gets its look.
//
// One Style per application sits over the base style the style manager prepared.
// It holds one configuration record per styled widget kind, read from the
// "<Widget>Config.ini" files under the search prefix "VqQtComponentWidgets" (or
// the kind's defaults when the file is absent), watches the files that exist and
// re-reads one when it changes on disk, emitting settingsReloaded(); widgets that
// registered through repolishOnSettingsChange() are then unpolished and polished.
// When Qt polishes a widget or asks for a drawing, metric or hint, the style hands
// the request to the widget hooks of the library in a fixed order (the tables in
// Style.cpp and StyleDrawing.cpp) and falls back to the base style when no hook
// takes it. A widget with the dynamic property "RemoveAllStyling" is left to the
// base style.
//
// The static half serves widgets without an instance: style classes (the
// white-space separated dynamic property "class" that hooks and style-sheet
// selectors test), the no-styling flag, toolbar icons, cached pixmaps and the
// frame paths of line edits.
//
// GUI thread only.

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QVariant>

#include <memory>

class QBrush;
class QFileSystemWatcher;
class QPainter;
class QPainterPath;
class QPen;
class QSettings;
class QWidget;

namespace VqQtComponents
{
    class Style : public QProxyStyle
    {
        Q_OBJECT
    public:
        struct Data;

        //! Makes the proxy over `style` and loads every widget kind's configuration.
        //! The negated widths of the menu's shadow band (Qt itself never asks for these).
        static constexpr PixelMetric PM_MenuHorizontalShadowMargin = PixelMetric(PM_CustomBase + 1);
        static constexpr PixelMetric PM_MenuVerticalShadowMargin = PixelMetric(PM_CustomBase + 2);

        explicit Style(QStyle* style);
        ~Style() override;

        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Offers the widget to the polish hooks (first taker wins), then the base polish.
        //! A widget already being polished returns at once, so a hook may ask for it safely.
        void polish(QWidget* widget) override;
        void unpolish(QWidget* widget) override;
        //! Makes the hyperlink colour of the text configuration the application's link colour.
        void polish(QApplication* application) override;
        void unpolish(QApplication* application) override;
        void polish(QPalette& palette) override;
        QPalette standardPalette() const override;

        void drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette, bool enabled,
                          const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
        //! The drag indicator of views that paint their own drag images, in the drag-and-drop look.
        void drawDragIndicator(const QStyleOption* option, QPainter* painter, const QWidget* widget = nullptr) const;
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget = nullptr) const override;
        void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget = nullptr) const override;
        QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
        void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                const QWidget* widget = nullptr) const override;
        QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                             const QWidget* widget) const override;
        int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                        const QWidget* widget = nullptr) const override;
        QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                               const QWidget* widget) const override;
        int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                      QStyleHintReturn* returnData = nullptr) const override;
        QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
        QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap,
                                    const QStyleOption* option) const override;

        //! Unpolishes and polishes the widget whenever any configuration file is re-read;
        //! registering twice makes one registration.
        void repolishOnSettingsChange(QWidget* widget);
        //! The same through a hook's style, which is the framework's style or a stand-in; a
        //! stand-in (or null) registers nothing.
        static void repolishOnSettingsChange(QStyle* style, QWidget* widget);

        //! The records the hooks are given; a reload overwrites them in place.
        const Data& data() const;

        //! Whether the style acts on the widget: true for null, false once it carries "RemoveAllStyling".
        static bool hasStyle(const QWidget* widget);
        static void flagToIgnore(QWidget* widget);
        static void removeFlagToIgnore(QWidget* widget);

        //! Whether the "class" property, split at runs of white space, holds the name (any case).
        static bool hasClass(const QWidget* widget, const QString& className);
        //! Appends the name (a name already there is appended again) and repolishes the widget.
        static void addClass(QWidget* widget, const QString& className);
        //! Removes every copy of the name (any case); repolishes only when one was removed.
        static void removeClass(QWidget* widget, const QString& className);

        //! The toolbar icon ":/stylesheet/img/UI20/toolbar/<name>.svg"; empty, with a warning, when absent.
        static QIcon icon(const QString& name);
        //! The image at the path, loaded once and then taken from QPixmapCache (a null one is cached too).
        static QPixmap cachedPixmap(const QString& path);
        //! Makes the library's own images readable under their resource paths (":/...").
        static void initializeResources();
        static QColor dropZoneColorOnHover();
        //! Every drawing entry calls this first; it leaves the painter as it was.
        static void prepPainter(QPainter* painter);
        //! Draws the path antialiased with the pen and brush, leaving the painter as it was.
        static void drawFrame(QPainter* painter, const QPainterPath& path, const QPen& pen, const QBrush& brush);
        //! Puts the proxy over `baseStyle` without taking the application style away from the application.
        static void fixProxyStyle(QProxyStyle* proxyStyle, QStyle* baseStyle);

        //! The outer edge of a line edit's border around its contents (radius -1: square corners).
        QPainterPath borderLineEditRect(const QRect& contentsRect, int borderWidth = 1, int borderRadius = 4) const;
        //! The line edit's field inside its border (radius -1: square corners).
        QPainterPath lineEditRect(const QRect& contentsRect, int borderWidth = 1, int borderRadius = 4) const;

        //! Makes the widget the style's drawn widget for the guard's lifetime (for icon pixmaps
        //! produced outside drawControl); restores the previous one after. Does nothing when the
        //! widget's style is no Style.
        class DrawWidgetSentinel
        {
        public:
            explicit DrawWidgetSentinel(const QWidget* widget);
            ~DrawWidgetSentinel();
            DrawWidgetSentinel(const DrawWidgetSentinel&) = delete;
            DrawWidgetSentinel& operator=(const DrawWidgetSentinel&) = delete;

        private:
            QPointer<Style> m_style;
            QPointer<const QWidget> m_previous;
        };

    Q_SIGNALS:
        void settingsReloaded();

    private Q_SLOTS:
        void repolishWidgetDestroyed(QObject* object);

    private:
        std::unique_ptr<Data> m_data;
        QVariant m_itemTextAlignmentOverride;
        mutable const QWidget* m_drawnWidget = nullptr;
    };

} // namespace VqQtComponents
