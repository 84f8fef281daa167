// Wildcard paths of the local-file provider's bulk requests: listing the files a
// pattern names, level by level, and where a bulk rename moves each of them.

#include <VqToolsFramework/SourceControl/LocalFileSCComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QVector>

#include <regex>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "LocalFileSCComponent";

        VQStd::string ToUtf8(const QString& text) { return VQStd::string(text.toUtf8().constData()); }
    } // namespace

    namespace
    {
        // The wildcard levels of a path are looked for from 'from' on: the text before it is a folder
        // that a listing has already found, and its name is taken as it stands, even when it holds '*',
        // "..." or a backslash (all three are legal in a file name).
        bool SplitFrom(const QString& path, int from, QString& folder, QString& level, QString& remainder)
        {
            int wildcard = path.indexOf('*', from);
            if (wildcard < 0)
            {
                wildcard = path.indexOf("...", from);
            }
            if (wildcard < 0)
            {
                return false;
            }
            const int slash = path.lastIndexOf('/', wildcard);
            folder = slash < 0 ? QString() : path.left(slash + 1);
            level = path.mid(folder.size());
            remainder.clear();
            const int levelEnd = level.indexOf('/');
            if (levelEnd >= 0)
            {
                remainder = level.mid(levelEnd + 1);
                level = level.left(levelEnd);
            }
            return true;
        }

        // One level of ResolveOneWildcardLevel; 'found' receives, for each result that still has levels
        // to resolve, where its found (literal) part ends.
        bool ResolveLevelFrom(const QString& path, int from, QStringList& results, QVector<int>* found)
        {
            QString folder, level, remainder;
            if (!SplitFrom(path, from, folder, level, remainder))
            {
                results = VQ::IO::SystemFile::Exists(path.toUtf8().constData()) ? QStringList{ path } : QStringList();
                return false;
            }

            const bool recursive = level.endsWith("...");
            level.replace("...", "*");
            // Only '*' and "..." are wildcards of these paths; QDir's name filters would also read '?' and
            // "[...]". Each of those is given as a set of itself, so the listing agrees with the
            // destinations worked out for it.
            QString filter;
            for (const QChar c : level)
            {
                filter += c == QLatin1Char('[') ? QStringLiteral("[[]")
                    : c == QLatin1Char(']')     ? QStringLiteral("[]]")
                    : c == QLatin1Char('?')     ? QStringLiteral("[?]")
                                                : QString(c);
            }
            const QDir directory(folder.isEmpty() ? QDir::currentPath() : folder);
            const QDir::Filters common = QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot;
            const QDir::Filters filters = common | (remainder.isEmpty() ? QDir::Files : QDir::Dirs);
            for (const QString& name : directory.entryList({ filter }, filters, QDir::NoSort))
            {
                if (remainder.isEmpty())
                {
                    results.append(folder + name);
                }
                else
                {
                    results.append(folder + name + '/' + remainder);
                    if (found)
                    {
                        found->append(static_cast<int>(folder.size() + name.size() + 1));
                    }
                }
            }

            if (recursive && remainder.isEmpty())
            {
                for (const QString& name : directory.entryList({ filter }, common | QDir::Dirs, QDir::NoSort))
                {
                    QDirIterator below(folder + name, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
                    while (below.hasNext())
                    {
                        results.append(below.next());
                    }
                }
            }
            return !remainder.isEmpty();
        }

        QStringList GetFilesFrom(const QString& path, int from)
        {
            QStringList levels;
            QVector<int> found;
            if (!ResolveLevelFrom(path, from, levels, &found))
            {
                return levels;
            }
            QStringList files;
            for (int i = 0; i < levels.size(); ++i)
            {
                files.append(GetFilesFrom(levels[i], found[i]));
            }
            return files;
        }
    } // namespace

    bool LocalFileSCComponent::SplitWildcardPath(const QString& path, QString& folder, QString& level, QString& remainder)
    {
        return SplitFrom(path, 0, folder, level, remainder);
    }

    bool LocalFileSCComponent::ResolveOneWildcardLevel(const QString& path, QStringList& results)
    {
        return ResolveLevelFrom(path, 0, results, nullptr);
    }

    QStringList LocalFileSCComponent::GetFiles(const QString& path)
    {
        // Backslashes of the pattern are separators; those of the names found below are not.
        VQStd::string text = ToUtf8(path);
        VQ::StringFunc::Replace(text, '\\', '/');
        return GetFilesFrom(QString::fromUtf8(text.c_str()), 0);
    }

    VQStd::string LocalFileSCComponent::ResolveWildcardDestination(
        VQStd::string_view filePath, VQStd::string_view sourcePattern, VQStd::string destinationPattern)
    {
        VQStd::string source(sourcePattern);
        VQ::StringFunc::Replace(source, '\\', '/');
        VQ::StringFunc::Replace(source, "...", "*", true);
        VQ::StringFunc::Replace(destinationPattern, '\\', '/');
        VQ::StringFunc::Replace(destinationPattern, "...", "*", true);

        // Every wildcard becomes one capture group; the rest of the pattern matches itself. '|' is escaped
        // as well, so that a folder name holding it cannot turn the pattern into an alternation.
        const std::string escaped = std::regex_replace(std::string(source.c_str()), std::regex(R"([\\.?^$+(){}[\]|-])"), R"(\$0)");
        const std::string expression = std::regex_replace(escaped, std::regex(R"(\*)"), "(.*)");
        // The files come from listings whose name filters ignore the case of every letter, not only of ASCII
        // ones; a search that folded ASCII alone would miss such a file and leave it the destination pattern,
        // '*' and all, as its new name. The expression is matched over the text's characters, not its bytes.
        const QRegularExpression pattern(QString::fromUtf8(expression.data(), static_cast<int>(expression.size())),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match =
            pattern.match(QString::fromUtf8(filePath.data(), static_cast<int>(filePath.size())));
        if (!match.hasMatch())
        {
            return destinationPattern;
        }
        VQStd::string::size_type searchFrom = 0;
        const int groups = pattern.captureCount();
        for (int group = 1; group <= groups; ++group)
        {
            const QByteArray captured = match.captured(group).toUtf8(); // an unmatched group is empty text
            const std::string text(captured.constData(), static_cast<std::size_t>(captured.size()));
            if (text.find('/') != std::string::npos && group < groups)
            {
                VQ_Error(Window, false,
                    "Wildcard cannot match across directory levels.  Please simplify your search or put a wildcard at the end of the search to "
                    "match across directories.");
                return {};
            }
            // The next wildcard is looked for after the text put in so far, which may hold '*' itself.
            const VQStd::string::size_type star = destinationPattern.find('*', searchFrom);
            if (star == VQStd::string::npos)
            {
                break; // no wildcard left in the destination for the later groups
            }
            destinationPattern.replace(star, 1, text.c_str());
            searchFrom = star + text.size();
        }
        return destinationPattern;
    }
} // namespace VqToolsFramework
