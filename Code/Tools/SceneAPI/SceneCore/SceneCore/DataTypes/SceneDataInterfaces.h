/*
 * Supplies a hierarchy of mostly empty interfaces, so that code can recognise the kind of a group,
 * rule or graph object by a type-id cast without including its implementation. Groups and rules
 * descend from the manifest entry base and can therefore be held in a scene manifest, while
 * animation and blend shape data descend from the graph object base. The node selection list
 * stands apart with no base. Among the types declared here, only the group base, the selection
 * list and the coordinate-system rule add operations of their own; the rest inherit theirs.
 */
#pragma once
// The abstract interfaces of the scene data types that the scene core module
// declares to a serialize context: groups, rules and graph data. Their
// concrete implementations live with the scene data types; the graph data
// interfaces have a header each.

#include <SceneCore/DataTypes/IBoneData.h>
#include <SceneCore/DataTypes/ICustomPropertyData.h>
#include <SceneCore/DataTypes/IGraphObject.h>
#include <SceneCore/DataTypes/IMaterialData.h>
#include <SceneCore/DataTypes/IMeshData.h>
#include <SceneCore/DataTypes/IMeshVertexBitangentData.h>
#include <SceneCore/DataTypes/IMeshVertexColorData.h>
#include <SceneCore/DataTypes/IMeshVertexTangentData.h>
#include <SceneCore/DataTypes/IMeshVertexUVData.h>
#include <SceneCore/DataTypes/IRule.h>
#include <SceneCore/DataTypes/ISkinWeightData.h>
#include <SceneCore/DataTypes/ITransform.h>

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::DataTypes
{
    class IGroup : public IManifestObject
    {
    public:
        // The base named here has to match the C++ base, because casts by type id learn the
        // hierarchy from this declaration.
        VQ_RTTI(IGroup, "{DE008E67-790D-4672-A73A-5CA0F31EDD2D}", IManifestObject);
        ~IGroup() override = default;
        // Returned by reference, so an implementation has to store the string somewhere that
        // outlives the call.
        virtual const VQStd::string& GetName() const = 0;
    };

    // Separates the mesh, skin and import groups, which pass a cast to this type, from the
    // skeleton and animation groups, which derive from IGroup directly. It stays abstract because
    // GetName is still unimplemented.
    class ISceneNodeGroup : public IGroup
    {
    public:
        VQ_RTTI(ISceneNodeGroup, "{1D20FA11-B184-429E-8C86-745852234845}", IGroup);
        ~ISceneNodeGroup() override = default;
    };

    class IMeshGroup : public ISceneNodeGroup
    {
    public:
        VQ_RTTI(IMeshGroup, "{74D45E45-81EE-4AD4-83B5-F37EB98D847C}", ISceneNodeGroup);
        ~IMeshGroup() override = default;
    };

    class ISkeletonGroup : public IGroup
    {
    public:
        VQ_RTTI(ISkeletonGroup, "{419ECE00-3CC5-4CAB-A451-453BF3FEA665}", IGroup);
        ~ISkeletonGroup() override = default;
    };

    // A sibling of the mesh group, not a kind of it: code that looks for IMeshGroup does not find
    // a skin group through this interface and has to test for both.
    class ISkinGroup : public ISceneNodeGroup
    {
    public:
        VQ_RTTI(ISkinGroup, "{D3FD3067-0291-4274-8C58-050B47095747}", ISceneNodeGroup);
        ~ISkinGroup() override = default;
    };

    class IAnimationGroup : public IGroup
    {
    public:
        VQ_RTTI(IAnimationGroup, "{B07FB380-6A1F-40BE-B3CE-41258985DF36}", IGroup);
        ~IAnimationGroup() override = default;
    };

    class IImportGroup : public ISceneNodeGroup
    {
    public:
        VQ_RTTI(IImportGroup, "{CF09F740-5A5A-4865-A9A7-FAD1A70C045E}", ISceneNodeGroup);
        ~IImportGroup() override = default;
    };

    // Like the other rules without members, it inherits a tooltip hook that returns false and
    // leaves the text alone until an implementation overrides it.
    class IBlendShapeRule : public IRule
    {
    public:
        VQ_RTTI(IBlendShapeRule, "{C801EEE7-934B-4F5E-A20B-C394BEC992E2}", IRule);
        ~IBlendShapeRule() override = default;
    };

    class ICommentRule : public IRule
    {
    public:
        VQ_RTTI(ICommentRule, "{7CF18D33-C7AB-47F0-8084-A90351154293}", IRule);
        ~ICommentRule() override = default;
    };

    class IMaterialRule : public IRule
    {
    public:
        VQ_RTTI(IMaterialRule, "{428C9752-6EDF-4FA2-9BDF-DBDFCEB4CC0F}", IRule);
        ~IMaterialRule() override = default;
    };

    class IMeshAdvancedRule : public IRule
    {
    public:
        VQ_RTTI(IMeshAdvancedRule, "{ADF04C44-5786-466A-AE69-63E5E3474D21}", IRule);
        ~IMeshAdvancedRule() override = default;
    };

    class ILodRule : public IRule
    {
    public:
        VQ_RTTI(ILodRule, "{D91C2CA1-B3F9-4819-8B58-AE2AEB98859A}", IRule);
        ~ILodRule() override = default;
    };

    class ISkeletonProxyRule : public IRule
    {
    public:
        VQ_RTTI(ISkeletonProxyRule, "{0F1D03FA-E6A8-4E9D-8EF8-3AB426360C45}", IRule);
        ~ISkeletonProxyRule() override = default;
    };

    class IScriptProcessorRule : public IRule
    {
    public:
        VQ_RTTI(IScriptProcessorRule, "{7D595C6C-55BD-44AC-84F9-7E3C74713D7D}", IRule);
        ~IScriptProcessorRule() override = default;
    };

    // Acts purely as a marker: no flag or check is declared, so the presence of the type is all a
    // reader can test.
    class IUnmodifiableRule : public IRule
    {
    public:
        VQ_RTTI(IUnmodifiableRule, "{071A7F4A-70A5-4D32-AC9C-1D49AFCB1480}", IRule);
        ~IUnmodifiableRule() override = default;
    };

    class ITagRule : public IRule
    {
    public:
        VQ_RTTI(ITagRule, "{B6754CB0-D6FE-4491-97B7-8BEE3DEF81A6}", IRule);
        ~ITagRule() override = default;
    };

    // Identifies the kind of content only; the data itself has to be reached through the concrete
    // type.
    class IAnimationData : public IGraphObject
    {
    public:
        VQ_RTTI(IAnimationData, "{62B0571C-6EFF-42FA-902A-85AC744E04F2}", IGraphObject);
        ~IAnimationData() override = default;
    };

    class IBlendShapeData : public IGraphObject
    {
    public:
        VQ_RTTI(IBlendShapeData, "{55E7384D-9333-4C51-BC91-E90CAC2C30E2}", IGraphObject);
        ~IBlendShapeData() override = default;
    };

    // A path sits on at most one side: adding "root.a" as selected and then as unselected leaves
    // it only among the unselected. Having no manifest base, the list cannot be a manifest entry
    // itself.
    class ISceneNodeSelectionList
    {
    public:
        VQ_RTTI(ISceneNodeSelectionList, "{DC3F9996-E550-4780-A03B-80B0DDA1DA45}");
        virtual ~ISceneNodeSelectionList() = default;

        //! Records the node path as selected (and no longer as unselected).
        virtual void AddSelectedNode(const VQStd::string& name) = 0;
        // For callers that give up their string; treat the argument as moved from afterwards.
        virtual void AddSelectedNode(VQStd::string&& name) = 0;
        //! Records the node path as unselected (and no longer as selected).
        virtual void AddUnselectedNode(const VQStd::string& name) = 0;
        // The two sides are cleared separately, so starting over takes this call and
        // ClearUnselectedNodes.
        virtual void ClearSelectedNodes() = 0;
        virtual void ClearUnselectedNodes() = 0;
        //! Calls the callback once per recorded path while it returns true.
        virtual void EnumerateSelectedNodes(const std::function<bool(const VQStd::string&)>& callback) const = 0;
        virtual void EnumerateUnselectedNodes(const std::function<bool(const VQStd::string&)>& callback) const = 0;
    };

    //! The manifest's coordinate-system rule: how a group's nodes are re-oriented on export.
    class ICoordinateSystemRule : public IRule
    {
    public:
        VQ_RTTI(ICoordinateSystemRule, "{78136748-AC4B-4FC6-B9D8-C5820D67D29F}", IRule);
        ~ICoordinateSystemRule() override = default;

        //! With the switch off, only the origin-less default conversion applies.
        virtual bool GetUseAdvancedData() const = 0;
        //! Full path of the node whose world transform becomes the origin; empty for none.
        virtual const VQStd::string& GetOriginNodeName() const = 0;
        // Rotation, translation and scale belong to the advanced data, so a consumer has to check
        // GetUseAdvancedData before applying them.
        virtual const VQ::Quaternion& GetRotation() const = 0;
        virtual const VQ::Vector3& GetTranslation() const = 0;
        // A single factor for all axes; non-uniform scaling cannot be expressed.
        virtual float GetScale() const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
