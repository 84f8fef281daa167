#pragma once
// A dialog that lives inside a window decoration wrapper, which gives it the
// library's title bar and frame; the wrapper is made under the given parent and
// takes the dialog as its guest. GUI thread only.

#include <QDialog>

namespace VqQtComponents
{
    class WindowDecorationWrapper;

    class StyledDialog : public QDialog
    {
        Q_OBJECT
    public:
        explicit StyledDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

        //! Has the wrapper keep the window geometry under the key in the default settings,
        //! without restoring it on show.
        void enableSaveRestoreGeometry(const QString& key);
        //! Restores the stored geometry now; false when nothing usable is stored.
        bool restoreGeometryFromSettings();

    private:
        WindowDecorationWrapper* wrapper() const;
    };
} // namespace VqQtComponents
