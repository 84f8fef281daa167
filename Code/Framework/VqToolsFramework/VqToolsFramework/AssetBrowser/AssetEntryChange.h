/*
 * Each kind of change is a small class that keeps its payload as a member, so the record can wait
 * in a queue after the database callback that supplied the row has returned. Additions carry a
 * whole row, removals just the key to look the entry up by. A queue can hold them all through the
 * base class and apply them without knowing the kind, while the RTTI declarations let it pick out
 * one kind by a cast.
 */
#pragma once
// One queued change of the asset browser's entry tree, made from a database
// row on the worker thread and applied to the root entry on the main thread.
// ApplyToTree answers true when the record is used up and false when it must
// stay queued and be tried again (its parent entry is not in the tree yet).

#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <memory>

namespace VqToolsFramework::AssetBrowser
{
    using SourceWithFileID = RootAssetBrowserEntry::SourceWithFileID;
    using ProductWithUuid = RootAssetBrowserEntry::ProductWithUuid;

    class AssetEntryChange
    {
    public:
        // The derived classes name this type as their base in their own VQ_RTTI line; a cast from
        // a base pointer to one kind, such as AddProductChange, relies on that.
        VQ_RTTI(AssetEntryChange, "{C8D33C55-1AB9-4599-B1DD-32403E117813}");
        VQ_CLASS_ALLOCATOR(AssetEntryChange, VQ::SystemAllocator);

        virtual ~AssetEntryChange() = default;
        virtual bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) = 0;
    };

    // Must be applied before the records of the files in the folder, which need it as their place
    // in the tree.
    class AddScanFolderChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(AddScanFolderChange, "{CA1C5AC8-127B-4422-9431-030209A07614}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(AddScanFolderChange, VQ::SystemAllocator);

        explicit AddScanFolderChange(const AssetDatabase::ScanFolderDatabaseEntry& scanFolder) : m_scanFolder(scanFolder) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        AssetDatabase::ScanFolderDatabaseEntry m_scanFolder;
    };

    class AddFileChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(AddFileChange, "{65D8CFBB-4CD9-4E4F-9A08-0F4D25CA1326}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(AddFileChange, VQ::SystemAllocator);

        explicit AddFileChange(const AssetDatabase::FileDatabaseEntry& file) : m_file(file) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        AssetDatabase::FileDatabaseEntry m_file;
    };

    class AddSourceChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(AddSourceChange, "{E9BE4E9B-85DE-4217-96F2-4098A88F1FDE}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(AddSourceChange, VQ::SystemAllocator);

        explicit AddSourceChange(const SourceWithFileID& source) : m_source(source) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        // The file id comes first and the source row second; the id ties the source to the file
        // entry added earlier.
        SourceWithFileID m_source;
    };

    class AddProductChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(AddProductChange, "{7127E694-4CD4-480F-A88E-B5C726B65DFE}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(AddProductChange, VQ::SystemAllocator);

        explicit AddProductChange(const ProductWithUuid& product) : m_product(product) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;
        //! The product's source guid with the row's sub id.
        VQ::Data::AssetId GetAssetId() const { return VQ::Data::AssetId(m_product.first, m_product.second.m_subID); }

        // The guid of the owning source comes first and the product row second. The guid travels
        // with the row because it is taken from the source, and both halves are needed to form the
        // asset id.
        ProductWithUuid m_product;
    };

    // The one removal that can answer false, and so be kept and tried again.
    class RemoveFileChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(RemoveFileChange, "{83758FA6-65F2-493E-8D27-C73D0AF0FB94}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(RemoveFileChange, VQ::SystemAllocator);

        explicit RemoveFileChange(VQ::s64 fileId) : m_fileId(fileId) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        VQ::s64 m_fileId;
    };

    class RemoveSourceChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(RemoveSourceChange, "{D87AB1B8-6F72-4E2F-B7C1-A01BD62D8F1D}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(RemoveSourceChange, VQ::SystemAllocator);

        explicit RemoveSourceChange(const VQ::Uuid& sourceUuid) : m_sourceUuid(sourceUuid) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        VQ::Uuid m_sourceUuid;
    };

    // Used up by the first attempt, even if the product is not in the tree.
    class RemoveProductChange : public AssetEntryChange
    {
    public:
        VQ_RTTI(RemoveProductChange, "{7DDC4900-8842-4221-8CB7-C167DEB82BE8}", AssetEntryChange);
        VQ_CLASS_ALLOCATOR(RemoveProductChange, VQ::SystemAllocator);

        explicit RemoveProductChange(const VQ::Data::AssetId& assetId) : m_assetId(assetId) {}
        bool ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root) override;

        VQ::Data::AssetId m_assetId;
    };
} // namespace VqToolsFramework::AssetBrowser
