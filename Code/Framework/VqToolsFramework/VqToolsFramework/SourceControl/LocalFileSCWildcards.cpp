// Wildcard paths of the local-file provider's bulk requests: listing the files a
// pattern names, level by level, and where a bulk rename moves each of them.

#include <VqToolsFramework/SourceControl/LocalFileSCComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QDir>
#include <QDirIterator>

#include <regex>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "LocalFileSCComponent";

        VQStd::string ToUtf8(const QString& text) { return VQStd::string(text.toUtf8().constData()); }
    } // namespace

    bool LocalFileSCComponent::SplitWildcardPath(const QString& path, QString& folder, QString& level, QString& remainder)
    {
        int wildcard = path.indexOf('*');
        if (wildcard < 0)
        {
            wildcard = path.indexOf("...");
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

    bool LocalFileSCComponent::ResolveOneWildcardLevel(const QString& path, QStringList& results)
    {
        QString folder, level, remainder;
        if (!SplitWildcardPath(path, folder, level, remainder))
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
            results.append(remainder.isEmpty() ? folder + name : folder + name + '/' + remainder);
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

    QStringList LocalFileSCComponent::GetFiles(const QString& path)
    {
        VQStd::string text = ToUtf8(path);
        VQ::StringFunc::Replace(text, '\\', '/');
        QStringList levels;
        if (!ResolveOneWildcardLevel(QString::fromUtf8(text.c_str()), levels))
        {
            return levels;
        }
        QStringList files;
        for (const QString& next : levels)
        {
            files.append(GetFiles(next));
        }
        return files;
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
        const std::regex pattern(expression, std::regex::ECMAScript | std::regex::icase);
        const std::string file(filePath);
        std::smatch match;
        if (!std::regex_search(file, match, pattern))
        {
            return destinationPattern;
        }
        for (std::size_t group = 1; group < match.size(); ++group)
        {
            const std::string text = match[group].matched ? match[group].str() : std::string();
            if (text.find('/') != std::string::npos && group + 1 < match.size())
            {
                VQ_Error(Window, false,
                    "Wildcard cannot match across directory levels.  Please simplify your search or put a wildcard at the end of the search to "
                    "match across directories.");
                return {};
            }
            const VQStd::string::size_type star = destinationPattern.find('*');
            if (star == VQStd::string::npos)
            {
                break; // no wildcard left in the destination for the later groups
            }
            destinationPattern.replace(star, 1, text.c_str());
        }
        return destinationPattern;
    }
} // namespace VqToolsFramework
