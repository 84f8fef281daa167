/*
 * Builds and starts the commands that show a path in the desktop's file browser, and forwards a
 * few small widget services. ShowFileOnDesktop queries the disk, DesktopCommandForPath turns the
 * answers into a program and its arguments without checking that anything exists, and
 * StartDetachedWithoutInput launches the result.
 */
#include <VqQtComponents/Components/Application/DesktopUtilities.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Utilities/ToolTipText.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QTextDocument>
#include <QWidget>

namespace VqQtComponents
{
    namespace
    {
        const char* const XdgOpen = "/usr/bin/xdg-open";
        const char* const FileBrowser = "/usr/bin/nautilus";
    } // namespace

    namespace Internal
    {
        DesktopCommand DesktopCommandForPath(const QString& path, bool isFolder, bool fileBrowserExists)
        {
            // Given whole, a relative name that starts with '-' would be read by the program as an option.
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (isFolder)
            {
                return { QString::fromLatin1(XdgOpen), { absolute } };
            }
            if (fileBrowserExists)
            {
                return { QString::fromLatin1(FileBrowser), { QStringLiteral("--select"), absolute } };
            }
            return { QString::fromLatin1(XdgOpen), { QFileInfo(path).absolutePath() } };
        }

        void MakeToolTipRichText(QWidget* widget)
        {
            FixToolTipText(widget);
        }

        void ReadCursorSetting(QSettings& settings, const QString& key, QCursor& cursor)
        {
            QPixmap pixmap;
            readConfigValue(settings, key, pixmap);
            // The pixmap starts out null, so it is still null here when no image was loaded.
            if (!pixmap.isNull())
            {
                cursor = QCursor(pixmap);
            }
        }
    } // namespace Internal

    void ShowFileOnDesktop(const QString& path)
    {
        // A path that does not exist is not a directory either, so it is handled as a file.
        const bool fileBrowserExists = QFileInfo::exists(QString::fromLatin1(FileBrowser));
        const Internal::DesktopCommand command = Internal::DesktopCommandForPath(path, QFileInfo(path).isDir(), fileBrowserExists);
        StartDetachedWithoutInput(command.program, command.arguments);
    }

    bool StartDetachedWithoutInput(const QString& program, const QStringList& arguments)
    {
        // The static startDetached cannot redirect the input, hence the object; the started
        // program outlives it.
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    }

    QString fileBrowserActionName()
    {
        return QObject::tr("Open in file browser");
    }

    void PreparePlatformFloatingWindow(QWidget*)
    {
    }

    bool PlatformWantsMinimizeButton()
    {
        return false;
    }
} // namespace VqQtComponents
