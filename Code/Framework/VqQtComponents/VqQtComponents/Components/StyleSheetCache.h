#pragma once
// Turns a style-sheet name ("BaseStyleSheet.qss", "outliner:EntityOutliner") into
// the text Qt applies: finds the file (next to the sheet that imports it, under
// the registered search prefixes, or under the fallback prefix), reads it from
// disk or from the resources, expands "@import" statements recursively and caches
// the result by name.
//
// A sheet is read from disk only when the resources hold a sheet at the matching
// place (registered by addSearchPaths / setFallbackSearchPaths): an edited disk
// copy of a shipped sheet takes effect, a stray file on disk is refused. Sheets read
// from disk are watched; when one changes, the cache is emptied and
// styleSheetsChanged() is emitted so that the owner applies every sheet again,
// from the event loop once the watcher has delivered the change, so that a
// listener may destroy the cache.
//
// Failures give an empty text: a sheet that is not found is not cached; a path
// found but unreadable is cached as empty; an import met again while it is being
// expanded stays unexpanded (the chain is written to the debug output).
//
// GUI thread only.

#include <VqCore/IO/Path/Path.h>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

class QFileSystemWatcher;

namespace VqQtComponents
{
    class StyleSheetCache : public QObject
    {
        Q_OBJECT
    public:
        explicit StyleSheetCache(QObject* parent = nullptr);

        //! Registers `prefix` with the disk folder first (relative folders are taken under
        //! `engineRootFolder`) and the resource prefix second; a prefix registered before is
        //! ignored with a warning.
        void addSearchPaths(const QString& prefix, const QString& folderOnDisk, const QString& resourcePrefix,
                            VQ::IO::PathView engineRootFolder);
        //! The prefix searched when nothing else finds a sheet; it replaces the previous one.
        void setFallbackSearchPaths(const QString& prefix, const QString& folderOnDisk, const QString& resourcePrefix);

        //! The processed text of the sheet (".qss" is appended when missing), or empty.
        QString loadStyleSheet(QString styleFileName);

        static const QString& styleSheetExtension();

    Q_SIGNALS:
        void styleSheetsChanged();

    public Q_SLOTS:
        //! Empties the processed sheets; prefixes, mapped disk files and watches stay.
        void clearCache();

    private Q_SLOTS:
        void fileOnDiskChanged(const QString& filePath);

    private:
        void registerPathsFoundOnDisk(const QString& pathOnDisk, const QString& resourcePrefix);
        QString findStyleSheetPath(const QString& styleFileName);
        QString preprocess(QString styleFileName, const QString& path, QString loadedStyleSheet);

        //! By the path a sheet was found at: an import is looked up beside its importer, so one
        //! name can stand for a different sheet in each place.
        QHash<QString, QString> m_processedStyleSheets;
        //! The paths of the sheets being expanded.
        QSet<QString> m_styleSheetsInProgress;
        QVector<QString> m_processingStack;
        QFileSystemWatcher* m_fileWatcher = nullptr;
        QSet<QString> m_registeredPrefixes;
        QMap<QString, QString> m_diskToResource;
        QString m_fallbackPrefix;
    };
} // namespace VqQtComponents
