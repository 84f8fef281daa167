#pragma once
// The editor's style manager installed for the length of one test, the way an
// editor host starts it (StyleManager::initialize with the application and an
// engine root), and the shared test application given back as it was: every
// other widget test of the program draws on plain Fusion with Qt's palette and
// must not see the manager's style, sheet, palette, font, search prefixes or
// high-resolution pictures.
//
// Header only: the programs that include it link the widget library already.
// Construct it in a test (or fixture) after EditorApplication(); at most one at a time.

#include <VqQtComponents/Components/StyleManager.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QStyleFactory>

#include <memory>
#include <string>

namespace VqTest
{
    class InstalledStyleManager
    {
    public:
        //! An empty root registers no prefixes: the widgets then run on their built-in configuration.
        explicit InstalledStyleManager(const std::string& engineRoot)
            : m_font(QApplication::font())
            , m_palette(QApplication::palette())
            , m_highDpiPixmaps(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps))
        {
            // An editor host asks for pictures at the screen's ratio (VqQtApplication::InitializeDpiScaling).
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
            m_manager = std::make_unique<VqQtComponents::StyleManager>(nullptr);
            m_manager->initialize(qApp, VQ::IO::PathView(engineRoot.c_str()));
        }

        ~InstalledStyleManager()
        {
            m_manager.reset();
            qApp->setStyleSheet(QString());
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(m_palette);
            QApplication::setFont(m_font);
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, m_highDpiPixmaps);
            for (const char* prefix : { "VqQtComponentWidgets", "STYLESHEETIMAGES", "UI", "EDITOR" })
            {
                QDir::setSearchPaths(QLatin1String(prefix), {});
            }
        }

        InstalledStyleManager(const InstalledStyleManager&) = delete;
        InstalledStyleManager& operator=(const InstalledStyleManager&) = delete;

        VqQtComponents::StyleManager& Manager() { return *m_manager; }

    private:
        QFont m_font;
        QPalette m_palette;
        bool m_highDpiPixmaps;
        std::unique_ptr<VqQtComponents::StyleManager> m_manager;
    };
} // namespace VqTest
