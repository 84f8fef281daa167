#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QRegularExpression>

namespace VqQtComponents
{
    bool FileDialog::IsValidFileName(const QString& fileName)
    {
        static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9_\\-./]*$"));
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
        const QString extension = patterns.first().mid(1);
        const QString name = QFileInfo(fileName).fileName();
        for (const QString& pattern : patterns)
        {
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
            {
                return false;
            }
        }
        fileName.append(extension);
        return true;
    }

    QString FileDialog::GetSaveFileName(
        QWidget* parent, const QString& caption, const QString& dir, const QString& filter, QString* selectedFilter,
        QFileDialog::Options options)
    {
        QString result;
        while (true)
        {
            QString chosenFilter;
            result = QFileDialog::getSaveFileName(parent, caption, result.isEmpty() ? dir : result, filter, &chosenFilter, options);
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
                QMessageBox::warning(
                    parent, QObject::tr("Invalid filename"),
                    QObject::tr("Morva assets are restricted to alphanumeric characters, hyphens (-), underscores (_), and dots (.)\n\n%1").arg(name),
                    QMessageBox::Ok);
                continue;
            }
            if (ApplyMissingExtension(chosenFilter, result) && QFileInfo::exists(result))
            {
                const QMessageBox::StandardButton answer = QMessageBox::question(
                    parent, QObject::tr("File exists"),
                    QObject::tr("%1 exists. Do you want to overwrite the existing file?").arg(QFileInfo(result).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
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
