#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>

namespace VqQtComponents
{
    bool FileDialog::IsValidFileName(const QString& fileName)
    {
        // \z, not $: a $ also matches before a final line break, which would let "level\n" through.
        static const QRegularExpression allowed(QStringLiteral("\\A[a-zA-Z0-9_\\-./]*\\z"));
        return allowed.match(fileName).hasMatch();
    }

    bool FileDialog::ApplyMissingExtension(const QString& filter, QString& fileName)
    {
        if (filter.isEmpty())
        {
            return false;
        }
        static const QRegularExpression patternList(QStringLiteral(".*\\((?<filters>[^\\)]+)\\)"));
        const QRegularExpressionMatch match = patternList.match(filter);
        if (!match.hasMatch())
        {
            return false;
        }
        const QStringList patterns = match.captured(QStringLiteral("filters")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (patterns.isEmpty())
        {
            return false;
        }
        // Only a pattern of the form *.ext names an extension: cutting the first character off "Makefile" or
        // "*" would append "akefile" or nothing.
        const QString& first = patterns.first();
        const QString extension = first.mid(1);
        const bool namesAnExtension = first.startsWith(QLatin1String("*.")) && extension.size() > 1 &&
            !extension.contains(QLatin1Char('*')) && !extension.contains(QLatin1Char('?')) && !extension.contains(QLatin1Char('['));
        const QString name = QFileInfo(fileName).fileName();
        for (const QString& pattern : patterns)
        {
            // Users type extensions in either case: "shot.PNG" already is a PNG file, not one to call "shot.PNG.png".
            const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
            if (wildcard.match(name).hasMatch())
            {
                return false;
            }
        }
        if (!namesAnExtension)
        {
            return false;
        }
        fileName.append(extension);
        return true;
    }

    namespace
    {
        //! Qt's own getSaveFileName with the dialog on the heap: on the stack under the parent it would be
        //! deleted a second time when the parent is destroyed while it waits. Empty when cancelled or gone.
        QString AskForSaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
            QString& chosenFilter, QFileDialog::Options options)
        {
            const QPointer<QFileDialog> dialog = new QFileDialog(parent, caption, QString(), filter);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            dialog->setOptions(options);
            const QFileInfo startInfo(start);
            if (!start.isEmpty() && !startInfo.isDir())
            {
                dialog->setDirectory(startInfo.absolutePath());
                dialog->selectFile(startInfo.fileName());
            }
            else
            {
                dialog->setDirectory(start);
            }
            const bool accepted = dialog->exec() == QDialog::Accepted;
            if (!dialog)
            {
                return QString();
            }
            chosenFilter = dialog->selectedNameFilter();
            const QString chosen = accepted ? dialog->selectedFiles().value(0) : QString();
            delete dialog.data();
            return chosen;
        }
    } // namespace

    QString FileDialog::GetSaveFileName(
        QWidget* parent, const QString& caption, const QString& dir, const QString& filter, QString* selectedFilter,
        QFileDialog::Options options)
    {
        // Every question is asked under the caller's window, which may be destroyed while one waits; then
        // nothing is chosen and nothing more is asked.
        const QPointer<QWidget> window(parent);
        const bool hasWindow = parent != nullptr;
        const auto windowGone = [&window, hasWindow] { return hasWindow && !window; };
        QString result;
        while (true)
        {
            QString chosenFilter;
            result = AskForSaveFileName(window, caption, result.isEmpty() ? dir : result, filter, chosenFilter, options);
            if (windowGone())
            {
                return QString();
            }
            if (selectedFilter)
            {
                *selectedFilter = chosenFilter;
            }
            if (result.isEmpty())
            {
                break;
            }
            const QString name = QFileInfo(result).fileName();
            if (!IsValidFileName(name))
            {
                ShowPlainMessage(QMessageBox::Warning, window, QObject::tr("Invalid filename"),
                    QObject::tr("Morva assets are restricted to alphanumeric characters, hyphens (-), underscores (_), and dots (.)\n\n%1").arg(name),
                    QMessageBox::Ok);
                if (windowGone())
                {
                    return QString();
                }
                continue;
            }
            const bool completed = ApplyMissingExtension(chosenFilter, result);
            if (completed && QFileInfo(result).isDir())
            {
                // The completed name is a folder: nothing to overwrite, and no file to save. It is opened, as the
                // dialog itself opens a folder whose name is typed.
                continue;
            }
            if (completed && QFileInfo::exists(result))
            {
                const QMessageBox::StandardButton answer = ShowPlainMessage(QMessageBox::Question, window, QObject::tr("File exists"),
                    QObject::tr("%1 exists. Do you want to overwrite the existing file?").arg(QFileInfo(result).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
                if (windowGone())
                {
                    return QString();
                }
                if (answer == QMessageBox::No)
                {
                    continue;
                }
            }
            break;
        }
        return result;
    }

    QString FileDialog::GetSaveFileName_(
        QWidget* parent, const QString& caption, const QString& dir, const QString& filter, QString* selectedFilter,
        QFileDialog::Options options)
    {
        return GetSaveFileName(parent, caption, dir, filter, selectedFilter, options);
    }
} // namespace VqQtComponents
