#pragma once
// The editor's save-file dialog: names with characters asset files may not
// contain are refused and the dialog asks again, the selected filter's
// extension is appended when none was typed, and only then is overwriting an
// existing file confirmed. GUI thread only.

#include <QFileDialog>
#include <QString>

namespace VqQtComponents
{
    class FileDialog
    {
    public:
        //! Letters a-z and A-Z, digits, underscore, hyphen, dot and slash only; empty is valid.
        static bool IsValidFileName(const QString& fileName);
        //! Appends the filter's first extension when the file name matches none of its
        //! patterns; true when it appended.
        static bool ApplyMissingExtension(const QString& filter, QString& fileName);
        //! The chosen path; empty when the user cancels.
        static QString GetSaveFileName(
            QWidget* parent = nullptr, const QString& caption = QString(), const QString& dir = QString(), const QString& filter = QString(),
            QString* selectedFilter = nullptr, QFileDialog::Options options = QFileDialog::Options());
        static QString GetSaveFileName_(
            QWidget* parent = nullptr, const QString& caption = QString(), const QString& dir = QString(), const QString& filter = QString(),
            QString* selectedFilter = nullptr, QFileDialog::Options options = QFileDialog::Options());
    };
} // namespace VqQtComponents
