/*
 * Turns style-sheet names into finished text: a name is resolved to a path, the file is read, its
 * imports are expanded in place, and the result is cached under that path. Prefixes are registered
 * first, which also records the disk sheets that have a compiled-in twin; loading refuses a disk
 * sheet without one. Loading and import expansion call each other, and a stack of the names in
 * progress lets each import be looked up relative to its importer. A change to a watched file
 * drops the cached text and signals listeners, who load again.
 */
#include <VqQtComponents/Components/StyleSheetCache.h>

#include <VqCore/Debug/Report.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QQueue>
#include <QRegularExpression>
#include <QSet>

namespace VqQtComponents
{
    namespace
    {
        const char* const Window = "StyleSheetCache";

        // Tells a drive path from a search prefix by the place of the colon: "C:/a.qss" has it at
        // index 1, "UI:a.qss" at 2. A one-letter prefix would therefore be taken for a drive.
        bool hasDriveLetter(const QString& path)
        {
            const int colon = path.indexOf(QLatin1Char(':'));
            return colon == 1;
        }
    } // namespace

    StyleSheetCache::StyleSheetCache(QObject* parent)
        : QObject(parent)
        , m_fileWatcher(new QFileSystemWatcher(this))
    {
        // Heard from the event loop once the watcher has delivered what it read: whoever hears of the change may
        // destroy this cache, and the watcher with it, which the watcher would not survive in mid-delivery.
        connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &StyleSheetCache::fileOnDiskChanged, Qt::QueuedConnection);
    }

    // Returns a reference, so the string is a static that outlives the call.
    const QString& StyleSheetCache::styleSheetExtension()
    {
        static const QString extension = QStringLiteral(".qss");
        return extension;
    }

    // The disk folder is added before the resource folder, and Qt tries them in that order, so a
    // sheet on disk wins over its compiled-in twin. A prefix registered earlier keeps its first
    // folders.
    void StyleSheetCache::addSearchPaths(const QString& prefix, const QString& folderOnDisk, const QString& resourcePrefix,
                                         VQ::IO::PathView engineRootFolder)
    {
        if (m_registeredPrefixes.contains(prefix))
        {
            VQ_Warning(Window, false, "Style prefix \"%s\" was already registered, ignoring...", qUtf8Printable(prefix));
            return;
        }
        QString folder = folderOnDisk;
        // A relative folder is taken from the engine root, not the working directory: "Styles"
        // under root "/eng" becomes "/eng/Styles".
        if (QFileInfo(folder).isRelative())
        {
            const VQStd::string_view root = engineRootFolder.Native();
            folder = QDir(QString::fromUtf8(root.data(), int(root.size()))).absoluteFilePath(folder);
        }
        registerPathsFoundOnDisk(folder, resourcePrefix);
        m_registeredPrefixes.insert(prefix);
        QDir::addSearchPath(prefix, folder);
        QDir::addSearchPath(prefix, resourcePrefix);
    }

    // There is one fallback prefix at a time, tried after the registered ones. Passing the current
    // prefix again changes nothing, even with other folders; an empty prefix switches the fallback
    // off.
    void StyleSheetCache::setFallbackSearchPaths(const QString& prefix, const QString& folderOnDisk,
                                                 const QString& resourcePrefix)
    {
        if (prefix == m_fallbackPrefix)
        {
            return;
        }
        if (!m_fallbackPrefix.isEmpty())
        {
            // An empty list makes Qt forget the old prefix, so names using it no longer resolve.
            QDir::setSearchPaths(m_fallbackPrefix, {});
        }
        m_fallbackPrefix = prefix;
        if (prefix.isEmpty())
        {
            return;
        }
        registerPathsFoundOnDisk(folderOnDisk, resourcePrefix);
        QDir::setSearchPaths(prefix, { folderOnDisk, resourcePrefix });
    }

    // Walks the folder breadth first and maps each sheet's absolute path to its resource path. The
    // map is filled at registration, so a sheet created on disk later is refused by loadStyleSheet
    // until its folder is registered.
    void StyleSheetCache::registerPathsFoundOnDisk(const QString& pathOnDisk, const QString& resourcePrefix)
    {
        const QDir base(pathOnDisk);
        QQueue<QFileInfo> queue;
        // The root is queued directly and so escapes the name filter below; a missing root just
        // yields no entries.
        queue.enqueue(QFileInfo(pathOnDisk));
        // A link back to a folder of the tree would be entered without end; each real folder is entered once.
        QSet<QString> enteredFolders;
        while (!queue.isEmpty())
        {
            const QFileInfo entry = queue.dequeue();
            if (!entry.exists())
            {
                continue;
            }
            if (entry.isDir())
            {
                const QString folder = entry.canonicalFilePath();
                if (enteredFolders.contains(folder))
                {
                    continue;
                }
                enteredFolders.insert(folder);
                // The filter applies to sub-folder names too: only folders named "*.qss" are entered.
                const QFileInfoList children = QDir(entry.absoluteFilePath())
                                                   .entryInfoList({ QStringLiteral("*.qss") },
                                                                  QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
                for (const QFileInfo& child : children)
                {
                    queue.enqueue(child);
                }
                continue;
            }
            // The path below the root is kept: "/w/A.qss" under root "/w" with prefix ":R" is
            // expected at ":R/A.qss".
            const QString resourcePath =
                QStringLiteral("%1/%2").arg(resourcePrefix, base.relativeFilePath(entry.absoluteFilePath()));
            if (QFile::exists(resourcePath))
            {
                m_diskToResource.insert(entry.absoluteFilePath(), resourcePath);
            }
            else
            {
                VQ_Warning(Window, false,
                           "No QRC entry found for style sheet found on disk. Disk path: \"%s\" Expected QRC path: \"%s\"",
                           qUtf8Printable(entry.absoluteFilePath()), qUtf8Printable(resourcePath));
            }
        }
    }

    // Search order: the name as given, beside the importer, the registered prefixes, the fallback.
    // Empty comes back only when nothing matched and no fallback is set.
    QString StyleSheetCache::findStyleSheetPath(const QString& styleFileName)
    {
        if (styleFileName.contains(QLatin1Char(':')) || QFile::exists(styleFileName))
        {
            return styleFileName;
        }
        if (!m_processingStack.isEmpty())
        {
            // Imports are looked up beside the importing sheet first; that sheet is found the
            // way its own importer found it.
            const QString importer = m_processingStack.takeLast();
            // The importer is off the stack during this call, so it is resolved against its own
            // importer. With A importing B importing C, looking up C resolves B against A, then A
            // against an empty stack, which ends the recursion. The name must go back afterwards,
            // because preprocess pops it when done.
            const QString importerPath = findStyleSheetPath(importer);
            m_processingStack.push_back(importer);
            if (QFile::exists(importerPath))
            {
                QString candidate;
                if (!importerPath.contains(QLatin1Char(':')) || hasDriveLetter(importerPath))
                {
                    candidate = QFileInfo(importerPath).absoluteDir().filePath(styleFileName);
                }
                else
                {
                    // Keeping the prefix lets Qt try both of its folders: a sheet imported as
                    // "b.qss" from "UI:a.qss" is sought as "UI:b.qss".
                    candidate = QStringLiteral("%1:%2").arg(importerPath.left(importerPath.indexOf(QLatin1Char(':'))),
                                                            styleFileName);
                }
                if (QFile::exists(candidate))
                {
                    return candidate;
                }
            }
        }
        for (const QString& prefix : m_registeredPrefixes)
        {
            const QString candidate = QStringLiteral("%1:%2").arg(prefix, styleFileName);
            if (QFile::exists(candidate))
            {
                return candidate;
            }
        }
        if (m_fallbackPrefix.isEmpty())
        {
            return QString();
        }
        // Existence is not checked here; a missing file later loads as empty text.
        return QStringLiteral("%1:%2").arg(m_fallbackPrefix, styleFileName);
    }

    QString StyleSheetCache::loadStyleSheet(QString styleFileName)
    {
        if (!styleFileName.endsWith(styleSheetExtension()))
        {
            styleFileName += styleSheetExtension();
        }
        const QString path = findStyleSheetPath(styleFileName);
        if (path.isEmpty())
        {
            return QString();
        }
        // The key is the resolved path, so different names leading to the same path string share
        // an entry.
        const auto cached = m_processedStyleSheets.constFind(path);
        if (cached != m_processedStyleSheets.constEnd())
        {
            return cached.value();
        }
        const QFileInfo info(path);
        // Compiled-in sheets skip this block: they cannot change on disk and need no twin.
        if (info.exists() && info.isNativePath())
        {
            // The watcher needs the file itself, not a prefixed name.
            m_fileWatcher->addPath(info.absoluteFilePath());
            if (!m_diskToResource.contains(info.absoluteFilePath()))
            {
                VQ_Error(Window, false, "No QRC entry was found for style-sheet loaded from disk, loading has been disabled: %s",
                         qUtf8Printable(info.absoluteFilePath()));
                // Returns before anything is cached, so the next request repeats the check.
                return QString();
            }
        }
        QString text;
        QFile file(path);
        if (file.exists() && file.open(QIODevice::ReadOnly))
        {
            text = QString::fromUtf8(file.readAll());
        }
        const QString processed = preprocess(styleFileName, path, text);
        // Stored only after the imports are expanded, as the text includes theirs.
        m_processedStyleSheets.insert(path, processed);
        return processed;
    }

    QString StyleSheetCache::preprocess(QString styleFileName, const QString& path, QString loadedStyleSheet)
    {
        // When A imports B and B imports A, the inner A ends here with its raw text, which stops
        // the loop.
        if (m_styleSheetsInProgress.contains(path))
        {
            qDebug() << "Recursion found while processing styleSheets in the following order:";
            for (const QString& name : m_processingStack)
            {
                qDebug() << name;
            }
            return loadedStyleSheet;
        }
        // The stack holds names for looking up imports, the set holds paths for spotting
        // recursion. Both entries are removed at the end, in step with the nested loads.
        m_processingStack.push_back(styleFileName);
        m_styleSheetsInProgress.insert(path);

        static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r]"));
        static const QRegularExpression importStatement(QStringLiteral("@import\\s+\"?([^\"]+)\"?\\s*;"));
        QString output;
        const QStringList lines = loadedStyleSheet.split(lineBreaks, Qt::SkipEmptyParts);
        for (const QString& line : lines)
        {
            bool inComment = false;
            QChar previous;
            for (int i = 0; i < line.size(); ++i)
            {
                const QChar c = line[i];
                if (inComment)
                {
                    output += c;
                    if (c == QLatin1Char('/') && previous == QLatin1Char('*'))
                    {
                        inComment = false;
                    }
                    previous = c;
                    continue;
                }
                if (c == QLatin1Char('@'))
                {
                    // Only a statement that starts at this '@' is an import. Any other '@' is the sheet's
                    // own text (an image named for a pixel density, "arrow@2x.png"), and an import later on
                    // the line is expanded where it stands when the scan reaches it.
                    const QRegularExpressionMatch match =
                        importStatement.match(line, i, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
                    if (match.hasMatch())
                    {
                        output += loadStyleSheet(match.captured(1));
                        // The loop's own increment supplies the last step: a 16-character
                        // statement starting at 0 sets i to 15, and scanning resumes at 16.
                        i += match.capturedLength(0) - 1;
                        // Without the reset, a '/' before the import and a '*' after it would read
                        // as the start of a comment.
                        previous = QChar();
                        continue;
                    }
                }
                if (c == QLatin1Char('*') && previous == QLatin1Char('/'))
                {
                    inComment = true;
                }
                output += c;
                previous = c;
            }
            output += QLatin1Char('\n');
        }

        m_processingStack.pop_back();
        m_styleSheetsInProgress.remove(path);
        return output;
    }

    // Everything goes, because cached text embeds imported sheets and no record says which ones.
    // Prefixes and the disk-to-resource map stay.
    void StyleSheetCache::clearCache()
    {
        m_processedStyleSheets.clear();
    }

    void StyleSheetCache::fileOnDiskChanged(const QString& filePath)
    {
        qDebug() << "All styleSheets reloading, triggered by " << filePath << " changing on disk.";
        clearCache();
        // Emitted after clearing, since StyleManager reloads its sheets in response and would
        // otherwise get the old text. It also stays last because a listener may destroy this
        // cache.
        Q_EMIT styleSheetsChanged();
    }
} // namespace VqQtComponents
