#pragma once
// Desktop glue of the widget library: showing a file or folder in the
// desktop's file browser, the label of that action, rich-text tooltips (so long
// ones wrap), the platform hooks of floating dock widgets, and the cursor
// setting reader of widget configurations.
//
// The file browser is started as a detached program with the path as a
// separate argument, never through a shell, so no path can change the command.
//
// GUI thread only.

#include <QCursor>
#include <QSettings>
#include <QString>
#include <QStringList>

class QWidget;

namespace VqQtComponents
{
    //! Opens a folder itself, or the file's folder with the file selected where the
    //! file browser supports it. Nothing is reported; a program that cannot start is ignored.
    void ShowFileOnDesktop(const QString& path);
    //! Starts a program detached, with the arguments as they are (no shell) and an empty standard input,
    //! so that it never waits on the editor's own. False when it could not be started.
    bool StartDetachedWithoutInput(const QString& program, const QStringList& arguments);
    //! "Open in file browser", translated.
    QString fileBrowserActionName();

    //! Nothing to prepare on this platform.
    void PreparePlatformFloatingWindow(QWidget* window);
    //! Whether floating dock title bars also offer minimizing; not on this platform.
    bool PlatformWantsMinimizeButton();

    namespace Internal
    {
        struct DesktopCommand
        {
            QString program;
            QStringList arguments;
        };
        //! The program ShowFileOnDesktop starts for the path.
        DesktopCommand DesktopCommandForPath(const QString& path, bool isFolder, bool fileBrowserExists);

        //! A plain, non-empty tooltip becomes "<b></b>" + the escaped text with line feeds as
        //! "<br/>" (the style's own rewrite, FixToolTipText).
        void MakeToolTipRichText(QWidget* widget);

        //! Replaces the cursor with one made from the image at the path under the key
        //! (hot spot in its centre); an image that does not load leaves the cursor.
        void ReadCursorSetting(QSettings& settings, const QString& key, QCursor& cursor);
    } // namespace Internal
} // namespace VqQtComponents
