#pragma once
// One node of the asset browser's tree: scan folders and their sub-folders,
// source files, and under each source the products compiled from it.
//
// An entry owns its children and keeps its own row among its parent's, so
// rows and index lookups are constant time. Entries are destroyed only through
// their parent's RemoveChild (or an ancestor's destruction), which announces
// the removal to the model first. Main thread only.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <QCollator>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <limits>

class QMimeData;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry : public QObject
    {
        Q_OBJECT
    public:
        VQ_RTTI(AssetBrowserEntry, "{67679F9E-055D-43BE-A2D0-FB4720E5302A}");

        enum class AssetEntryType : VQ::u32
        {
            Root = 0,
            Folder = 1,
            Source = 2,
            Product = 3,
        };

        enum class AssetEntrySortMode : VQ::u32
        {
            Name = 0,
            FileType = 1,
            LastModified = 2,
            Size = 3,
            Vertices = 4,
            Dimensions = 5,
        };

        enum class Column : int
        {
            Name,
            Path,
            SourceID,
            Fingerprint,
            Guid,
            ScanFolderID,
            ProductID,
            JobID,
            SubID,
            AssetType,
            ClassID,
            DisplayName,
            Type,
            DiskSize,
            Vertices,
            ApproxSize,
            SourceControlStatus,
            Count
        };
        static const char* m_columnNames[];

        AssetBrowserEntry();
        ~AssetBrowserEntry() override;

        static QString GetMimeType();
        //! Decodes the entries carried by drag or clipboard data; false when there are none.
        static bool FromMimeData(const QMimeData* mimeData, VQStd::vector<const AssetBrowserEntry*>& entries);
        static QString AssetEntryTypeToString(AssetEntryType type);
        //! The type text of a file extension (with its dot); unknown extensions give themselves without the dot.
        static VQStd::string ExtensionToType(VQStd::string_view extension);

        virtual QVariant data(int column) const;
        virtual AssetEntryType GetEntryType() const = 0;

        const VQStd::string& GetName() const { return m_name; }
        const QString& GetDisplayName() const { return m_displayName; }
        const QString& GetDisplayPath() const { return m_displayPath; }
        const VQ::IO::Path& GetRelativePath() const { return m_relativePath; }
        const VQ::IO::Path& GetVisiblePath() const { return m_visiblePath; }
        const VQ::IO::Path& GetFullPath() const { return m_fullPath; }
        VQ::IO::Path GetIconPath() const { return m_iconPath; }
        const QString& GetGroupName() const { return m_groupName; }
        VQ::Crc32 GetGroupNameCrc() const { return m_groupNameCrc; }
        const QString& GetEntryTypeAsString() const { return m_entryTypeString; }
        VQ::u64 GetModificationTime() const { return m_modificationTime; }
        VQ::u64 GetDiskSize() const { return m_diskSize; }
        const VQ::Vector3& GetDimension() const { return m_dimension; }
        VQ::u32 GetNumVertices() const { return m_numVertices; }

        AssetBrowserEntry* GetParent() const { return m_parentAssetEntry; }
        //! For code that announces this entry: a listener may remove it, and with it everything below.
        VQ::DestroyedWhileCalling WatchForDestruction() { return VQ::DestroyedWhileCalling(m_destroyedWhileAnnounced); }
        int GetChildCount() const { return static_cast<int>(m_children.size()); }
        AssetBrowserEntry* GetChild(int index);
        const AssetBrowserEntry* GetChild(int index) const;
        int row() const { return m_row; }

        //! Attaches the child (this entry then owns it) and announces it to the model. Ignored for null, for an
        //! entry that already has a parent, and for this entry or one of its ancestors.
        virtual void AddChild(AssetBrowserEntry* child);
        //! Detaches and destroys the child with its own children; ignored unless it is this entry's child at its row,
        //! and while the child's removal is being announced. Asked while an addition is announced, or while an entry
        //! below the child is being removed, it runs once that announcement is done.
        void RemoveChild(AssetBrowserEntry* child);
        void RemoveChildren();
        //! Appends, in row order, the children whose full paths lead to the path (their parts are its
        //! leading parts), without looking at the others.
        void ChildrenLeadingTo(VQ::IO::PathView path, VQStd::vector<AssetBrowserEntry*>& children) const;
        //! The child folder of that name (byte-wise) with the lowest row; null when there is none.
        AssetBrowserEntry* GetChildFolder(VQStd::string_view name) const;

        //! Stores the path with aliases resolved when a file IO exists, and sets the type text.
        void SetFullPath(const VQ::IO::Path& fullPath);
        void SetDisplayName(const QString& displayName) { m_displayName = displayName; }
        void SetIconPath(const VQ::IO::Path& iconPath) { m_iconPath = iconPath; }

        using EntryVisitor = VQStd::function<bool(const AssetBrowserEntry*)>;
        //! This entry and its ancestors below the root, until the visitor answers false.
        void VisitUp(const EntryVisitor& visitor) const;
        //! Pre-order; a false answer skips the entry's subtree.
        void VisitDown(const EntryVisitor& visitor) const;

        //! Folders come first in every mode; the caller decides the direction.
        bool lessThan(const AssetBrowserEntry* other, AssetEntrySortMode sortMode, const QCollator& collator) const;

        virtual Thumbnailer::SharedThumbnailKey GetThumbnailKey() const { return m_thumbnailKey; }
        void SetThumbnailKey(Thumbnailer::SharedThumbnailKey thumbnailKey);
        //! Queues the entry for repainting at the model's next tick.
        virtual void SetThumbnailDirty();

        template<class T>
        void GetChildren(VQStd::vector<const T*>& entries) const
        {
            entries.reserve(entries.size() + m_children.size());
            for (const AssetBrowserEntry* child : m_children)
            {
                if (const T* entry = VQ::RttiCast<const T>(child))
                {
                    entries.push_back(entry);
                }
            }
        }

        template<class T>
        void GetChildrenRecursively(VQStd::vector<const T*>& entries) const
        {
            if (const T* entry = VQ::RttiCast<const T>(this))
            {
                entries.push_back(entry);
            }
            for (const AssetBrowserEntry* child : m_children)
            {
                child->GetChildrenRecursively<T>(entries);
            }
        }

        template<class T>
        static void ForEachEntryInMimeData(const QMimeData* mimeData, const VQStd::function<void(const T*)>& callback)
        {
            if (!mimeData || !callback)
            {
                return;
            }
            VQStd::vector<const AssetBrowserEntry*> entries;
            if (!FromMimeData(mimeData, entries))
            {
                return;
            }
            // The callback may change the tree (a drop handler's reaction): an entry it removes is not handed out.
            VQStd::vector<QPointer<const AssetBrowserEntry>> decoded(entries.begin(), entries.end());
            for (const QPointer<const AssetBrowserEntry>& entry : decoded)
            {
                if (!entry)
                {
                    continue;
                }
                VQStd::vector<const T*> found;
                entry->template GetChildrenRecursively<T>(found);
                VQStd::vector<QPointer<const AssetBrowserEntry>> guarded(found.begin(), found.end());
                for (const QPointer<const AssetBrowserEntry>& each : guarded)
                {
                    if (each)
                    {
                        callback(static_cast<const T*>(each.data()));
                    }
                }
            }
        }

    protected:
        virtual Thumbnailer::SharedThumbnailKey CreateThumbnailKey() = 0;
        //! Sets the child's paths by this entry's kind, then lets the child rebuild what depends on them.
        virtual void UpdateChildPaths(AssetBrowserEntry* child) const;
        virtual void PathsUpdated();
        //! Keep the lookups of ChildrenLeadingTo and GetChildFolder in step with the children.
        void FileChild(AssetBrowserEntry* child);
        void UnfileChild(AssetBrowserEntry* child);

        VQStd::string m_name;
        VQ::Crc32 m_groupNameCrc = VQ::Crc32(0u);
        QString m_groupName;
        QString m_displayName;
        QString m_displayPath;
        QString m_entryTypeString;
        VQ::IO::Path m_relativePath{ '/' };
        VQ::IO::Path m_visiblePath{ '/' };
        VQ::IO::Path m_fullPath{ '/' };
        VQ::IO::Path m_iconPath{ '/' };
        VQ::u64 m_modificationTime = 0;
        VQ::u64 m_diskSize = 0;
        VQ::Vector3 m_dimension{ std::numeric_limits<float>::quiet_NaN() };
        VQ::u32 m_numVertices = 0;
        VQStd::vector<AssetBrowserEntry*> m_children;
        //! The children by their normal full paths, kept by AddChild, RemoveChild and SetFullPath.
        VQStd::unordered_multimap<VQStd::string, AssetBrowserEntry*> m_childrenByFullPath;
        //! The child folders by name (a folder keeps its name once attached), kept by AddChild and RemoveChild.
        VQStd::unordered_multimap<VQStd::string, AssetBrowserEntry*> m_childFoldersByName;
        AssetBrowserEntry* m_parentAssetEntry = nullptr;
        Thumbnailer::SharedThumbnailKey m_thumbnailKey;
        int m_row = 0;
        bool* m_destroyedWhileAnnounced = nullptr;

        friend class RootAssetBrowserEntry;
        friend class FolderAssetBrowserEntry;
    };
} // namespace VqToolsFramework::AssetBrowser

Q_DECLARE_METATYPE(const VqToolsFramework::AssetBrowser::AssetBrowserEntry*)
