#pragma once
// XML schema assets ("xmlschema"): which XML source files a schema applies to
// (file path patterns and, through a version read from the root node, data
// versions) and where inside such a file other files are named, so that the
// asset processor can report them as dependencies. The framework only holds,
// reflects and checks these records; applying them to files is the asset
// processor's work. Accessors return copies.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class VersionSearchRule
    {
    public:
        VQ_TYPE_INFO(VersionSearchRule, "{0AC0D453-7F3E-4BA2-9D28-B39052361B0F}");

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string GetRootNodeAttributeName() const { return m_rootNodeAttributeName; }

        VQStd::string m_rootNodeAttributeName;
    };

    class MatchingRule
    {
    public:
        VQ_TYPE_INFO(MatchingRule, "{0052598D-594B-44C7-8B0F-F268FBBA6E4F}");

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string GetFilePathPattern() const { return m_filePathPattern; }
        VQStd::string GetExcludedFilePathPattern() const { return m_excludedFilePathPattern; }
        VQStd::vector<VQStd::string> GetVersionConstraints() const { return m_versionConstraints; }
        //! A rule needs a file path pattern; nothing else is checked.
        bool Valid() const { return !m_filePathPattern.empty(); }

        VQStd::string m_filePathPattern;
        VQStd::string m_excludedFilePathPattern;
        VQStd::vector<VQStd::string> m_versionConstraints;
    };

    class XmlSchemaAttribute
    {
    public:
        VQ_TYPE_INFO(XmlSchemaAttribute, "{EE322552-0565-4D54-B022-9A9F134BF447}");

        enum class AttributeType : VQ::u32
        {
            RelativePath = 0,
            Asset = 1,
        };
        enum class AttributePathDependencyType : VQ::u32
        {
            SourceFile = 0,
            ProductFile = 1,
        };

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string GetName() const { return m_name; }
        VQStd::string GetExpectedExtension() const { return m_expectedExtension; }
        VQStd::string GetMatchPattern() const { return m_matchPattern; }
        VQStd::string GetFindPattern() const { return m_findPattern; }
        VQStd::string GetReplacePattern() const { return m_replacePattern; }
        AttributeType GetType() const { return m_type; }
        AttributePathDependencyType GetPathDependencyType() const { return m_pathDependencyType; }
        bool IsRelativeToSourceAssetFolder() const { return m_relativeToSourceAssetFolder; }
        bool IsOptional() const { return m_optional; }
        bool CacheRelativePath() const { return m_cacheRelativePath; }
        //! The path dependency type is shown only for path attributes.
        VQ::Crc32 GetVisibilityProperty() const;

        VQStd::string m_name;
        VQStd::string m_expectedExtension;
        VQStd::string m_matchPattern;
        VQStd::string m_findPattern;
        VQStd::string m_replacePattern;
        AttributeType m_type = AttributeType::RelativePath;
        AttributePathDependencyType m_pathDependencyType = AttributePathDependencyType::SourceFile;
        bool m_relativeToSourceAssetFolder = false;
        bool m_optional = false;
        bool m_cacheRelativePath = false;
    };

    // The enumerations are stored as the unsigned 32-bit integers they are.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<XmlSchemaAttribute::AttributeType>) { return VQ::VqTypeInfo<VQ::u32>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<XmlSchemaAttribute::AttributeType>)
    {
        return VQ::TypeNameString("AttributeType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<XmlSchemaAttribute::AttributePathDependencyType>)
    {
        return VQ::VqTypeInfo<VQ::u32>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<XmlSchemaAttribute::AttributePathDependencyType>)
    {
        return VQ::TypeNameString("AttributePathDependencyType");
    }

    class XmlSchemaElement
    {
    public:
        VQ_TYPE_INFO(XmlSchemaElement, "{DB03558D-9533-4426-B50F-3DB16F7AA686}");

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string GetName() const { return m_name; }
        VQStd::vector<XmlSchemaElement> GetChildElements() const { return m_childElements; }
        VQStd::vector<XmlSchemaAttribute> GetAttributes() const { return m_attributes; }
        bool IsOptional() const { return m_optional; }
        //! Named, and every child below it valid; attributes are not checked.
        bool Valid() const;

        VQStd::vector<XmlSchemaElement> m_childElements;
        VQStd::vector<XmlSchemaAttribute> m_attributes;
        VQStd::string m_name;
        bool m_optional = false;
    };

    class SearchRuleDefinition
    {
    public:
        VQ_TYPE_INFO(SearchRuleDefinition, "{DA29525E-3032-4919-97B2-3FECCDFF06A6}");

        static void Reflect(VQ::ReflectContext* context);

        XmlSchemaElement GetSearchRuleStructure() const { return m_searchRuleStructure; }
        bool IsRelativeToXmlRoot() const { return m_relativeToXmlRoot; }

        XmlSchemaElement m_searchRuleStructure;
        bool m_relativeToXmlRoot = false;
    };

    class DependencySearchRule
    {
    public:
        VQ_TYPE_INFO(DependencySearchRule, "{5A6EB7DE-A2EC-47F3-A2AB-91F0560C2E66}");

        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<SearchRuleDefinition> GetSearchRules() const { return m_searchRuleDefinitions; }
        VQStd::vector<VQStd::string> GetVersionConstraints() const { return m_versionConstraints; }
        //! Every definition's structure valid; version constraints are not checked.
        bool Valid() const;

        VQStd::vector<SearchRuleDefinition> m_searchRuleDefinitions;
        VQStd::vector<VQStd::string> m_versionConstraints;
    };

    class XmlSchemaAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(XmlSchemaAsset, "{2DF35909-AF12-40A8-BED2-A033478D864D}", VQ::Data::AssetData);

        static void Reflect(VQ::ReflectContext* context);

        VersionSearchRule GetVersionSearchRule() const { return m_versionSearchRule; }
        VQStd::vector<MatchingRule> GetMatchingRules() const { return m_matchingRules; }
        VQStd::vector<DependencySearchRule> GetDependencySearchRules() const { return m_dependencySearchRules; }

        VersionSearchRule m_versionSearchRule;
        VQStd::vector<MatchingRule> m_matchingRules;
        VQStd::vector<DependencySearchRule> m_dependencySearchRules;
        //! Reached through reflection only.
        bool m_useVQSerialization = false;
    };
} // namespace VqFramework
