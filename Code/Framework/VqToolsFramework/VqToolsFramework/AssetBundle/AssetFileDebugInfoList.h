#pragma once
// Why each product is in a platform's dependency result: for every product, the
// assets that pull it in, up to the seeds, and the text that shows it. Saved as
// an object stream file carrying only the text.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class AssetFileDebugInfo
    {
    public:
        VQ_TYPE_INFO(AssetFileDebugInfo, "{1F7C8B0E-4403-49CA-A11F-ACBA05BEBF6A}");
        static void Reflect(VQ::ReflectContext* context);

        VQ::Data::AssetId m_assetId;
        VQStd::string m_assetRelativePath;
        VQ::u64 m_fileSize = 0;
        VQStd::set<VQ::Data::AssetId> m_filesThatReferenceMe;
    };

    //! A node of the tree of referencing assets, built only while the text is written.
    struct DependencyNode
    {
        VQ::Data::AssetId m_assetId;
        DependencyNode* m_parent = nullptr;
        VQStd::map<VQ::Data::AssetId, std::unique_ptr<DependencyNode>> m_children;
        //! The asset already occurs on the path from the root down to the parent.
        bool m_cyclical = false;
        //! The text breaks off here, this deep: the asset's referencers are written in its own entry further down.
        bool m_listedBelow = false;
    };

    class AssetFileDebugInfoList
    {
    public:
        VQ_TYPE_INFO(AssetFileDebugInfoList, "{FD66D05D-B4F4-4F48-A4E8-FFE231BCC128}");
        static void Reflect(VQ::ReflectContext* context);

        using DependencyOutcome = VQ::Outcome<VQStd::vector<VQ::Data::ProductDependency>, VQStd::string>;

        //! Depth first: each dependency followed by its own. Records who references what in the debug list.
        static DependencyOutcome GetAllProductDependenciesDebug(const VQ::Data::AssetId& assetId, VQ::PlatformDefaults::PlatformId platformId,
            AssetFileDebugInfoList& debugList, VQStd::unordered_set<VQ::Data::AssetId>* assetSet,
            const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList);

        static const char* GetAssetListDebugFileExtension() { return "assetlistdebug"; }

        void BuildHumanReadableString();
        void BuildNodeTree(const VQ::Data::AssetId& assetId, DependencyNode& node);

        VQStd::map<VQ::Data::AssetId, AssetFileDebugInfo> m_fileDebugInfoList;
        VQStd::string m_humanReadableString;

    private:
        void AppendNodeText(const VQStd::string& indent, const DependencyNode& node);
    };
} // namespace VqToolsFramework
