#pragma once
// The one object per editor application that gives every window the library's
// look. initialize() installs the library's proxy style (Style) over Qt's "Fusion"
// style as the application style, the dark application palette that the widgets'
// own colours are chosen for, the application font, the search prefixes of the
// widget configuration files and of style-sheet images, and the base sheet
// "BaseStyleSheet.qss". The manager's destructor gives the application back the
// palette it had, while nothing else has replaced the manager's. Widgets ask it by name for a sheet (setStyleSheet); it
// remembers which widget got which sheet and applies every sheet again when a
// sheet file changes on disk.
//
// The base sheet is the application's style sheet, so Qt's style-sheet style wraps
// the installed proxy style; styleSheetStyle() is that wrapping style (null while
// no sheet applies) and baseStyle() the "Fusion" style under the proxy.
//
// Misuse (a second manager, a second initialize, setStyleSheet before initialize
// or with no widget) stops the process with a fatal message. GUI thread only; the
// batch importer never creates one.

#include <VqCore/IO/Path/Path.h>

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QApplication;
class QStyle;
class QWidget;

namespace VqQtComponents
{
    class Style;
    class TitleBarOverdrawHandler;
    class AutoCustomWindowDecorations;
    class StyleSheetCache;
    class StylesheetPreprocessor;

    class StyleManager : public QObject
    {
        Q_OBJECT
    public:
        explicit StyleManager(QObject* parent);
        ~StyleManager() override;

        //! Installs the style, fonts, prefixes and base sheet; an empty engine root registers
        //! no prefixes (every widget then runs on its default configuration).
        void initialize(QApplication* application, VQ::IO::PathView engineRootFolder);

        //! Loads the sheet (".qss" appended when missing) and sets it on the widget; false, with
        //! the widget left as it was, when the sheet loads empty.
        static bool setStyleSheet(QWidget* widget, QString styleFileName);
        //! Qt's style-sheet style over the installed proxy style, or null.
        static QStyle* styleSheetStyle(const QWidget* widget);
        //! The style the proxy style draws with when no hook applies.
        static QStyle* baseStyle(const QWidget* widget);
        //! Makes the widget pick up the current sheets again.
        static void repolishStyleSheet(QWidget* widget);
        //! Registers a prefix under which this application's sheets are found (disk folder first).
        static void addSearchPaths(const QString& searchPrefix, const QString& pathOnDisk, const QString& qrcPrefix,
                                   VQ::IO::PathView engineRootPath);

        const QColor& getColorByName(const QString& name);

        //! Applies the base sheet and every tracked widget's sheet again, from freshly loaded text.
        void refresh();

        //! The installed manager, or null.
        static StyleManager* instance();

        //! The dark palette initialize() sets on the application: light text on dark greys,
        //! the greys and text colours the widgets draw with in their own code.
        static QPalette editorPalette();

    private Q_SLOTS:
        void cleanupStyles();
        void stopTrackingWidget(QObject* object);

    private:
        void initializeSearchPaths(QApplication* application, VQ::IO::PathView engineRootFolder);
        void initializeFonts();

        //! Checked by the style-sheet queries before they touch the style stack.
        void requireOwnStyleSheetStyle() const;

        static StyleManager* s_instance;

        StylesheetPreprocessor* m_stylesheetPreprocessor = nullptr;
        StyleSheetCache* m_styleSheetCache = nullptr;
        QHash<QWidget*, QString> m_widgetToStyleSheetMap;
        QStyle* m_baseStyle = nullptr;
        QPointer<Style> m_style;
        TitleBarOverdrawHandler* m_titleBarOverdrawHandler = nullptr;
        AutoCustomWindowDecorations* m_autoCustomWindowDecorations = nullptr;
        //! The application palette before initialize, given back by the destructor.
        QPalette m_replacedPalette;
        bool m_paletteSet = false;
        // Debian's Qt has no application attribute saying that the application builds its own
        // style-sheet style; initialize sets this in its place.
        bool m_ownsStyleSheetStyle = false;
    };
} // namespace VqQtComponents
