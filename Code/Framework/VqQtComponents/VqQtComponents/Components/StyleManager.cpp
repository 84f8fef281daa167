#include <VqQtComponents/Components/StyleManager.h>

#include <VqQtComponents/Components/Application/AutoCustomWindowDecorations.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleConfigLoading.h>
#include <VqQtComponents/Components/StyleSheetCache.h>
#include <VqQtComponents/Components/StylesheetPreprocessor.h>

#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

// The fonts are compiled into this static library from the system's font package; a resource
// of a static library is registered only when asked for by name, outside any namespace.
static void registerFontResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(VqQtFonts);
        return true;
    }();
    (void)registered;
}

namespace VqQtComponents
{
    StyleManager* StyleManager::s_instance = nullptr;

    namespace
    {
        const char* const Window = "StyleManager";
        const char* const BaseStyleSheet = "BaseStyleSheet.qss";

        QString fromPath(VQ::IO::PathView path)
        {
            const VQStd::string_view text = path.Native();
            return QString::fromUtf8(text.data(), int(text.size()));
        }

        // Qt puts its style-sheet style over the application style while the application has a sheet.
        bool isStyleSheetStyle(const QStyle* style)
        {
            return style && style->inherits("QStyleSheetStyle");
        }

        QString withExtension(QString name)
        {
            if (!name.endsWith(StyleSheetCache::styleSheetExtension()))
            {
                name += StyleSheetCache::styleSheetExtension();
            }
            return name;
        }
    } // namespace

    StyleManager::StyleManager(QObject* parent)
        : QObject(parent)
        , m_stylesheetPreprocessor(new StylesheetPreprocessor(this))
        , m_styleSheetCache(new StyleSheetCache(this))
    {
        if (s_instance)
        {
            qFatal("A StyleManager already exists");
        }
    }

    StyleManager::~StyleManager()
    {
        delete m_stylesheetPreprocessor;
        m_stylesheetPreprocessor = nullptr;
        if (s_instance == this)
        {
            s_instance = nullptr;
        }
        if (m_style)
        {
            // The application must not keep drawing with a style that is about to go. While the
            // application has a sheet, Qt's style-sheet style wraps the proxy and has taken it as
            // its child; replacing the application style then disposes of both.
            const QStyle* application = qApp ? QApplication::style() : nullptr;
            if (application && (application == m_style.data() || m_style->parent() == application))
            {
                cleanupStyles();
            }
            delete m_style.data();
        }
        m_baseStyle = nullptr;
        // A palette another owner set since stays; the manager's own goes with it.
        if (m_paletteSet && qApp && QApplication::palette() == editorPalette())
        {
            QApplication::setPalette(m_replacedPalette);
        }
    }

    StyleManager* StyleManager::instance()
    {
        return s_instance;
    }

    void StyleManager::initialize(QApplication* application, VQ::IO::PathView engineRootFolder)
    {
        if (s_instance)
        {
            qFatal("StyleManager::Initialize called more than once");
        }
        s_instance = this;
        m_ownsStyleSheetStyle = true;
        connect(application, &QCoreApplication::aboutToQuit, this, &StyleManager::cleanupStyles);

        initializeSearchPaths(application, engineRootFolder);
        initializeFonts();

        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);

        m_titleBarOverdrawHandler = TitleBarOverdrawHandler::createHandler(application, this);
        m_autoCustomWindowDecorations = new AutoCustomWindowDecorations(this);
        m_autoCustomWindowDecorations->setMode(2);

        m_baseStyle = QStyleFactory::create(QStringLiteral("Fusion"));
        m_style = new Style(m_baseStyle);
        QApplication::setStyle(m_style.data());
        m_style->setParent(this);

        // After the style: setting a style replaces an application palette nobody set with the
        // style's own light one, over which the widgets' light text would be unreadable.
        m_replacedPalette = QApplication::palette();
        QApplication::setPalette(editorPalette());
        m_paletteSet = true;

        refresh();
        connect(m_styleSheetCache, &StyleSheetCache::styleSheetsChanged, this, [this]() { refresh(); });
    }

    void StyleManager::initializeSearchPaths(QApplication*, VQ::IO::PathView engineRootFolder)
    {
        const QString root = fromPath(engineRootFolder);
        if (root.isEmpty())
        {
            return;
        }
        const QDir rootDir(root);
        m_styleSheetCache->setFallbackSearchPaths(
            QLatin1String(WidgetConfigPrefix),
            rootDir.absoluteFilePath(QStringLiteral("Code/Framework/VqQtComponents/VqQtComponents/Components/Widgets")),
            QStringLiteral(":VqQtComponents/Widgets"));
        QDir::addSearchPath(QStringLiteral("STYLESHEETIMAGES"), rootDir.filePath(QStringLiteral("Assets/Editor/Styles/StyleSheetImages")));
        QDir::addSearchPath(QStringLiteral("UI"), rootDir.filePath(QStringLiteral("Assets/Editor/UI")));
        QDir::addSearchPath(QStringLiteral("EDITOR"), rootDir.filePath(QStringLiteral("Assets/Editor")));
    }

    void StyleManager::initializeFonts()
    {
        const char* const fonts[] = {
            "OpenSans-Bold.ttf",     "OpenSans-BoldItalic.ttf",  "OpenSans-ExtraBold.ttf", "OpenSans-ExtraBoldItalic.ttf",
            "OpenSans-Italic.ttf",   "OpenSans-Light.ttf",       "OpenSans-LightItalic.ttf", "OpenSans-Regular.ttf",
            "OpenSans-Semibold.ttf", "OpenSans-SemiboldItalic.ttf",
        };
        registerFontResources();
        for (const char* font : fonts)
        {
            // A font that is not there leaves Qt's substitute in place.
            QFontDatabase::addApplicationFont(QStringLiteral(":/VqQtFonts/Fonts/Open_Sans/%1").arg(QLatin1String(font)));
        }
        // Open Sans has no CJK glyphs, and the interface's Chinese texts would show as empty boxes
        // on a system without a CJK font: the library carries one and names it as Open Sans's stand-in.
        // It is large, so it is read once for the program however often a manager starts.
        static const QStringList cjkFamilies =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QStringLiteral(":/VqQtFonts/Fonts/Cjk/Cjk.ttc")));
        if (!cjkFamilies.isEmpty() && !QFont::substitutes(QStringLiteral("Open Sans")).contains(cjkFamilies.first()))
        {
            QFont::insertSubstitution(QStringLiteral("Open Sans"), cjkFamilies.first());
        }
    }

    void StyleManager::refresh()
    {
        // A widget reacting to its new sheet may also destroy this manager (the editor's style closed
        // from there): the refresh then ends with it.
        const QPointer<StyleManager> self(this);
        qApp->setStyleSheet(m_styleSheetCache->loadStyleSheet(QLatin1String(BaseStyleSheet)));
        if (!self)
        {
            return;
        }
        // A widget reacting to its new sheet may register, re-register or destroy tracked widgets:
        // the walk goes over the widgets tracked when it began, each only while it still is.
        const QList<QWidget*> widgets = m_widgetToStyleSheetMap.keys();
        for (QWidget* widget : widgets)
        {
            if (!self)
            {
                return;
            }
            const auto tracked = m_widgetToStyleSheetMap.constFind(widget);
            if (tracked != m_widgetToStyleSheetMap.constEnd())
            {
                widget->setStyleSheet(m_styleSheetCache->loadStyleSheet(tracked.value()));
            }
        }
        QFont titleFont(QStringLiteral("Open Sans"));
        titleFont.setPixelSize(18);
        QApplication::setFont(titleFont, "QMdiSubWindowTitleBar");
    }

    bool StyleManager::setStyleSheet(QWidget* widget, QString styleFileName)
    {
        if (!s_instance)
        {
            qFatal("StyleManager::setStyleSheet called before instance was created");
        }
        if (!widget)
        {
            qFatal("StyleManager::setStyleSheet called with null widget pointer");
        }
        styleFileName = withExtension(styleFileName);
        const QString sheet = s_instance->m_styleSheetCache->loadStyleSheet(styleFileName);
        if (sheet.isEmpty())
        {
            return false;
        }
        s_instance->m_widgetToStyleSheetMap.insert(widget, styleFileName);
        connect(widget, &QObject::destroyed, s_instance, &StyleManager::stopTrackingWidget, Qt::UniqueConnection);
        widget->setStyleSheet(sheet);
        return true;
    }

    QStyle* StyleManager::styleSheetStyle(const QWidget*)
    {
        if (!s_instance)
        {
            VQ_Warning(Window, false, "StyleManager::styleSheetStyle called before instance was created");
            return nullptr;
        }
        s_instance->requireOwnStyleSheetStyle();
        QStyle* application = QApplication::style();
        return isStyleSheetStyle(application) ? application : nullptr;
    }

    QStyle* StyleManager::baseStyle(const QWidget*)
    {
        if (!s_instance)
        {
            VQ_Warning(Window, false, "StyleManager::styleSheetStyle called before instance was created");
            return nullptr;
        }
        s_instance->requireOwnStyleSheetStyle();
        return s_instance->m_style ? s_instance->m_style->baseStyle() : nullptr;
    }

    void StyleManager::repolishStyleSheet(QWidget* widget)
    {
        if (!s_instance)
        {
            VQ_Warning(Window, false, "StyleManager::styleSheetStyle called before instance was created");
            return;
        }
        s_instance->requireOwnStyleSheetStyle();
        QStyle* style = widget->style();
        style->unpolish(widget);
        style->polish(widget);
    }

    void StyleManager::requireOwnStyleSheetStyle() const
    {
        if (!m_ownsStyleSheetStyle)
        {
            qFatal("StyleManager::styleSheetStyle has not been implemented for automatically created QStyleSheetStyles");
        }
    }

    void StyleManager::addSearchPaths(const QString& searchPrefix, const QString& pathOnDisk, const QString& qrcPrefix,
                                      VQ::IO::PathView engineRootPath)
    {
        if (!s_instance)
        {
            qFatal("StyleManager::addSearchPaths called before instance was created");
        }
        s_instance->m_styleSheetCache->addSearchPaths(searchPrefix, pathOnDisk, qrcPrefix, engineRootPath);
    }

    QPalette StyleManager::editorPalette()
    {
        struct Role
        {
            QPalette::ColorRole role;
            const char* active;
            const char* disabled;
        };
        // Text on its background stays at a contrast of 4.5:1 or more in every pair the widgets
        // show (text on window, base, button, highlight, tool tip).
        static const Role roles[] = {
            { QPalette::Window, "#333333", "#333333" },
            { QPalette::WindowText, "#DDDDDD", "#808080" },
            { QPalette::Base, "#262626", "#2B2B2B" },
            { QPalette::AlternateBase, "#2D2D2D", "#2D2D2D" },
            { QPalette::ToolTipBase, "#222222", "#222222" },
            { QPalette::ToolTipText, "#DDDDDD", "#808080" },
            { QPalette::PlaceholderText, "#999999", "#666666" },
            { QPalette::Text, "#DDDDDD", "#808080" },
            { QPalette::Button, "#444444", "#3A3A3A" },
            { QPalette::ButtonText, "#DDDDDD", "#808080" },
            { QPalette::BrightText, "#FFFFFF", "#FFFFFF" },
            { QPalette::Light, "#5A5A5A", "#4A4A4A" },
            { QPalette::Midlight, "#4A4A4A", "#404040" },
            { QPalette::Mid, "#2A2A2A", "#2A2A2A" },
            { QPalette::Dark, "#1E1E1E", "#1E1E1E" },
            { QPalette::Shadow, "#111111", "#111111" },
            { QPalette::Highlight, "#1E70EB", "#3A3A3A" },
            { QPalette::HighlightedText, "#FFFFFF", "#808080" },
            { QPalette::Link, "#94D2FF", "#6A8CA8" },
            { QPalette::LinkVisited, "#C0A6FF", "#7F73A3" },
        };
        QPalette palette;
        for (const Role& role : roles)
        {
            palette.setColor(QPalette::Active, role.role, QColor(QLatin1String(role.active)));
            palette.setColor(QPalette::Inactive, role.role, QColor(QLatin1String(role.active)));
            palette.setColor(QPalette::Disabled, role.role, QColor(QLatin1String(role.disabled)));
        }
        return palette;
    }

    const QColor& StyleManager::getColorByName(const QString& name)
    {
        return m_stylesheetPreprocessor->GetColorByName(name);
    }

    void StyleManager::cleanupStyles()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void StyleManager::stopTrackingWidget(QObject* object)
    {
        if (sender() == object)
        {
            // The widget is being destroyed: only its address may be used now, and a dangling
            // entry would be dereferenced by the next refresh.
            m_widgetToStyleSheetMap.remove(static_cast<QWidget*>(object));
            return;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget)
        {
            return;
        }
        m_widgetToStyleSheetMap.remove(widget);
        widget->setStyleSheet(QString());
    }
} // namespace VqQtComponents
