#pragma once
// The top of the entry tree and the only place where entries are made from
// asset-database records. The changeset calls these operations on the main
// thread, one record at a time; each addition is announced to the model
// through the entry's AddChild.
//
// Orders the operations rely on: a file's scan folder before the file (or the
// file is dropped), a source after its file and a product after its source
// (else they answer false and the changeset tries again later).

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework::AssetBrowser
{
    class FolderAssetBrowserEntry;

    class RootAssetBrowserEntry : public AssetBrowserEntry
    {
    public:
        VQ_RTTI(RootAssetBrowserEntry, "{A35CA80E-E1EB-420B-8BFE-B7792E3CCEDB}");

        using SourceWithFileID = VQStd::pair<VQ::s64, AssetDatabase::SourceDatabaseEntry>;
        using ProductWithUuid = VQStd::pair<VQ::Uuid, AssetDatabase::ProductDatabaseEntry>;

        //! Creates the entry cache and the favourites manager.
        RootAssetBrowserEntry();
        ~RootAssetBrowserEntry() override;

        AssetEntryType GetEntryType() const override { return AssetEntryType::Root; }

        //! Takes the engine and project folders and the gems' source folders; the children stay.
        void Update(const char* enginePath);
        //! Removes every entry (announced) and empties the cache.
        void PrepareForReset();

        bool IsInitialUpdate() const { return m_isInitialUpdate; }
        void SetInitialUpdate(bool newValue) { m_isInitialUpdate = newValue; }

        void AddScanFolder(const AssetDatabase::ScanFolderDatabaseEntry& scanFolderDatabaseEntry);
        void AddFile(const AssetDatabase::FileDatabaseEntry& fileDatabaseEntry);
        //! False (with a warning) while the file is not in the tree.
        bool AddSource(const SourceWithFileID& sourceWithFileIdEntry) const;
        //! False while the source is not in the tree.
        bool AddProduct(const ProductWithUuid& productWithUuidDatabaseEntry);
        bool RemoveFile(const VQ::s64& fileId) const;
        void RemoveSource(const VQ::Uuid& sourceUuid) const;
        void RemoveProduct(const VQ::Data::AssetId& assetId) const;

        //! The deepest folder for the path below the start entry, made as needed; null when a listener of a new
        //! folder removed the folders it was made in.
        FolderAssetBrowserEntry* CreateFolders(VQStd::string_view absolutePath, AssetBrowserEntry* parent, bool isScanFolder);
        //! The child folder of that name, made when missing; null when a listener of the new one removed it.
        FolderAssetBrowserEntry* CreateFolder(VQStd::string_view folderName, AssetBrowserEntry* parent, bool isScanFolder);
        //! The deepest entry below the given one whose full path leads to the path; null when none.
        AssetBrowserEntry* GetNearestAncestor(
            VQ::IO::PathView absolutePathView, AssetBrowserEntry* parent, VQStd::unordered_set<AssetBrowserEntry*>& visitedSet);

        const VQ::IO::Path& GetEnginePath() const { return m_enginePath; }
        const VQ::IO::Path& GetProjectPath() const { return m_projectPath; }

    protected:
        Thumbnailer::SharedThumbnailKey CreateThumbnailKey() override;
        void UpdateChildPaths(AssetBrowserEntry* child) const override;

    private:
        //! Reads the optional dimension and vertex count of a source file's metadata under the cache root.
        static void ReadMetadata(const VQStd::string& relativeFileName, AssetBrowserEntry& entry);

        VQ::IO::Path m_enginePath{ '/' };
        VQ::IO::Path m_projectPath{ '/' };
        VQStd::unordered_set<VQ::IO::Path> m_gemSourcePaths;
        bool m_isInitialUpdate = false;
    };
} // namespace VqToolsFramework::AssetBrowser
