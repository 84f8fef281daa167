#include <VqFramework/Asset/XmlSchemaAsset.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 VisibilityShow = 0xA43C82DD;
        constexpr VQ::u32 VisibilityHide = 0x32AB90F7;
    } // namespace

    void VersionSearchRule::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<VersionSearchRule>()->Version(1)->Field("RootNodeAttributeName", &VersionSearchRule::m_rootNodeAttributeName);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<VersionSearchRule>("Version Search Rule", "Rule for getting the attribute of the root node which specifies the version")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &VersionSearchRule::m_rootNodeAttributeName, "Root Node Attribute Name",
                        "Attribute name of the root node which specifies the version. Example: versionnumber");
            }
        }
    }

    void MatchingRule::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MatchingRule>()
                ->Version(1)
                ->Field("FilePathPattern", &MatchingRule::m_filePathPattern)
                ->Field("ExcludedFilePathPattern", &MatchingRule::m_excludedFilePathPattern)
                ->Field("VersionConstraints", &MatchingRule::m_versionConstraints);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<MatchingRule>("Matching Rules", "Rules for matchup")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &MatchingRule::m_filePathPattern, "File Path Pattern", "Pattern of the file path. Example: *Fonts/*.xml")
                    ->DataElement(0, &MatchingRule::m_excludedFilePathPattern, "Excluded File Path Pattern",
                        "Pattern of the excluded file path. Example: *Fonts/*.xml")
                    ->DataElement(0, &MatchingRule::m_versionConstraints, "Version Constraints",
                        "Data file versions these rules adapt to. These constraints follow the rules of Semantic Versioning. Example: >=1.2.3, "
                        "~>1.2.3");
            }
        }
    }

    VQ::Crc32 XmlSchemaAttribute::GetVisibilityProperty() const
    {
        return VQ::Crc32(m_type == AttributeType::RelativePath ? VisibilityShow : VisibilityHide);
    }

    void XmlSchemaAttribute::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<XmlSchemaAttribute>()
                ->Version(6)
                ->Field("Name", &XmlSchemaAttribute::m_name)
                ->Field("ExpectedExtension", &XmlSchemaAttribute::m_expectedExtension)
                ->Field("MatchPattern", &XmlSchemaAttribute::m_matchPattern)
                ->Field("FindPattern", &XmlSchemaAttribute::m_findPattern)
                ->Field("ReplacePattern", &XmlSchemaAttribute::m_replacePattern)
                ->Field("Type", &XmlSchemaAttribute::m_type)
                ->Field("PathDependencyType", &XmlSchemaAttribute::m_pathDependencyType)
                ->Field("RelativeToSourceAssetFolder", &XmlSchemaAttribute::m_relativeToSourceAssetFolder)
                ->Field("Optional", &XmlSchemaAttribute::m_optional)
                ->Field("CacheRelativePath", &XmlSchemaAttribute::m_cacheRelativePath);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<XmlSchemaAttribute>("XmlSchemaAttribute", "XML Schema attribute")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &XmlSchemaAttribute::m_name, "Name", "Name of the attribute")
                    ->DataElement(0, &XmlSchemaAttribute::m_expectedExtension, "Expected Extension", "Expected extension for the file name.")
                    ->DataElement(0, &XmlSchemaAttribute::m_matchPattern, "Match Pattern",
                        "(Optional) Values that don't match this regex pattern will be rejected.  Case-insensitive.")
                    ->DataElement(0, &XmlSchemaAttribute::m_findPattern, "Find Pattern",
                        "(Optional) Regex pattern to use to match against the value for replacing.  Case-insensitive.")
                    ->DataElement(0, &XmlSchemaAttribute::m_replacePattern, "Replace Pattern", "(Optional) Regex pattern to use to replace the value.")
                    ->DataElement(VQ::Crc32("ComboBox"), &XmlSchemaAttribute::m_type, "Type", "Type of the attribute. Select from RelativePath, AssetId, etc.")
                    ->EnumAttribute(AttributeType::RelativePath, "RelativePath")
                    ->EnumAttribute(AttributeType::Asset, "Asset")
                    ->DataElement(VQ::Crc32("ComboBox"), &XmlSchemaAttribute::m_pathDependencyType, "Path Dependency Type",
                        "Path dependency type of the attribute. Select from SourceFile and ProductFile")
                    ->EnumAttribute(AttributePathDependencyType::SourceFile, "SourceFile")
                    ->EnumAttribute(AttributePathDependencyType::ProductFile, "ProductFile")
                    ->Attribute(VQ::Crc32("Visibility"), &XmlSchemaAttribute::GetVisibilityProperty)
                    ->DataElement(0, &XmlSchemaAttribute::m_relativeToSourceAssetFolder, "RelativeToSourceAssetFolder",
                        "Whether the file path is relative to the source asset folder")
                    ->DataElement(0, &XmlSchemaAttribute::m_optional, "Optional", "Whether the attribute is optional")
                    ->DataElement(0, &XmlSchemaAttribute::m_cacheRelativePath, "CacheRelativePath",
                        "CacheRelative allows dependent assets to be from other scan folders.");
            }
        }
    }

    bool XmlSchemaElement::Valid() const
    {
        if (m_name.empty())
        {
            return false;
        }
        for (const XmlSchemaElement& child : m_childElements)
        {
            if (!child.Valid())
            {
                return false;
            }
        }
        return true;
    }

    void XmlSchemaElement::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<XmlSchemaElement>()
                ->Version(2)
                ->Field("Name", &XmlSchemaElement::m_name)
                ->Field("ChildElements", &XmlSchemaElement::m_childElements)
                ->Field("Attributes", &XmlSchemaElement::m_attributes)
                ->Field("Optional", &XmlSchemaElement::m_optional);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<XmlSchemaElement>("XmlSchemaElement", "XML Schema Element")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &XmlSchemaElement::m_name, "Name", "Name of the element")
                    ->DataElement(0, &XmlSchemaElement::m_childElements, "Child Elements", "Children of the element")
                    ->DataElement(0, &XmlSchemaElement::m_attributes, "Attributes", "Attributes of the element")
                    ->DataElement(0, &XmlSchemaElement::m_optional, "Optional", "Whether the element is optional");
            }
        }
    }

    void SearchRuleDefinition::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SearchRuleDefinition>()
                ->Version(1)
                ->Field("SearchRuleStructure", &SearchRuleDefinition::m_searchRuleStructure)
                ->Field("RelativeToXmlRoot", &SearchRuleDefinition::m_relativeToXmlRoot);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<SearchRuleDefinition>("SearchRuleDefinition", "Definition for the dependency search rule")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &SearchRuleDefinition::m_searchRuleStructure, "Search Rule Structure",
                        "Search rule structure which contain element and attribute nodes")
                    ->DataElement(0, &SearchRuleDefinition::m_relativeToXmlRoot, "Relative to XML Root", "Whether the element is relative to XML root");
            }
        }
    }

    bool DependencySearchRule::Valid() const
    {
        for (const SearchRuleDefinition& definition : m_searchRuleDefinitions)
        {
            if (!definition.m_searchRuleStructure.Valid())
            {
                return false;
            }
        }
        return true;
    }

    void DependencySearchRule::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DependencySearchRule>()
                ->Version(2)
                ->Field("SearchRuleDefinitions", &DependencySearchRule::m_searchRuleDefinitions)
                ->Field("VersionConstraints", &DependencySearchRule::m_versionConstraints);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<DependencySearchRule>("DependencySearchRule", "Dependency search rules")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &DependencySearchRule::m_searchRuleDefinitions, "Search Rule Definitions",
                        "A list of Definitions for dependency search rules")
                    ->DataElement(0, &DependencySearchRule::m_versionConstraints, "Version Constraints",
                        "Data file versions these rules adapt to. These constraints follow the rules of Semantic Versioning. Example: >=1.2.3: "
                        "Minimum: 1.2.3 Maximum: None");
            }
        }
    }

    void XmlSchemaAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No base class: the stream holds the schema, not the asset's load state.
            serialize->Class<XmlSchemaAsset>()
                ->Version(3)
                ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor), true)
                ->Field("VersionSearchRule", &XmlSchemaAsset::m_versionSearchRule)
                ->Field("MatchingRules", &XmlSchemaAsset::m_matchingRules)
                ->Field("DependencySearchRules", &XmlSchemaAsset::m_dependencySearchRules)
                ->Field("useVQSerialization", &XmlSchemaAsset::m_useVQSerialization);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<XmlSchemaAsset>("Definition", "Definition of the schema asset")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &XmlSchemaAsset::m_versionSearchRule, "Version Search Rule", "VersionSearchRule")
                    ->DataElement(0, &XmlSchemaAsset::m_matchingRules, "Matching Rules", "A list of matching rules defined by the current schema")
                    ->DataElement(0, &XmlSchemaAsset::m_useVQSerialization, "Use VQ Serialization for dependencies",
                        "Use VQ serialization to extract dependencies from matching files")
                    ->DataElement(0, &XmlSchemaAsset::m_dependencySearchRules, "Dependency Search Rules",
                        "A list of dependency search rules defined by the current schema");
            }
        }
    }
} // namespace VqFramework
