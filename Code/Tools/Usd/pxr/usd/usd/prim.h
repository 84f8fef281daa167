#pragma once
// UsdPrim: a prim of a stage: its composed type, metadata, properties and
// children over every layer that has opinions about it. Edits go to the
// stage's root layer.

#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/object.h>
#include <pxr/usd/usd/primIndex.h>
#include <pxr/usd/usd/relationship.h>

#include <vector>

namespace pxr
{
    class UsdPrim;
    class UsdReferences;
    class UsdPayloads;
    using UsdPrimSiblingRange = std::vector<UsdPrim>;

    class UsdPrim : public UsdObject
    {
    public:
        using UsdObject::UsdObject;

        bool IsValid() const;
        explicit operator bool() const { return IsValid(); }
        bool IsPseudoRoot() const { return GetPath().IsAbsoluteRootPath(); }

        TfToken GetTypeName() const;
        bool SetTypeName(const TfToken& typeName) const;
        SdfSpecifier GetSpecifier() const;
        bool SetSpecifier(SdfSpecifier s) const;
        // Defined: the strongest specifier is def or class (not only overs).
        bool IsDefined() const;
        bool IsAbstract() const { return GetSpecifier() == SdfSpecifierClass; }
        bool IsActive() const;
        bool SetActive(bool active) const;

        // True when the prim's type is the schema type or derives from it.
        bool IsA(const TfToken& schemaType) const;
        template <class T>
        bool IsA() const
        {
            return IsA(T::GetSchemaTypeName());
        }

        UsdPrim GetParent() const;
        UsdPrim GetChild(const TfToken& name) const;
        // Defined, active children in composed order.
        UsdPrimSiblingRange GetChildren() const;
        // Every child, including overs, inactive and abstract ones.
        UsdPrimSiblingRange GetAllChildren() const;
        TfTokenVector GetChildrenNames() const;

        UsdAttribute CreateAttribute(const TfToken& name, const SdfValueTypeName& typeName, bool custom = true,
                                     SdfVariability variability = SdfVariabilityVarying) const;
        UsdAttribute GetAttribute(const TfToken& name) const;
        bool HasAttribute(const TfToken& name) const;
        std::vector<UsdAttribute> GetAttributes() const;
        UsdRelationship CreateRelationship(const TfToken& name, bool custom = true) const;
        UsdRelationship GetRelationship(const TfToken& name) const;
        bool HasRelationship(const TfToken& name) const;
        std::vector<UsdRelationship> GetRelationships() const;
        // Property names in composed order (authored order of the strongest layer first).
        TfTokenVector GetPropertyNames() const;
        bool RemoveProperty(const TfToken& name) const;

        // Metadata of the strongest spec with an opinion; edits in the root layer.
        bool GetMetadata(const TfToken& key, VtValue* value) const;
        bool SetMetadata(const TfToken& key, const VtValue& value) const;
        bool HasAuthoredMetadata(const TfToken& key) const;
        bool ClearMetadata(const TfToken& key) const;

        // Applied API schemas ("PhysicsRigidBodyAPI", "PhysicsDriveAPI:angular").
        TfTokenVector GetAppliedSchemas() const;
        bool HasAPI(const TfToken& schemaName) const;
        bool ApplyAPI(const TfToken& schemaName) const;
        bool RemoveAPI(const TfToken& schemaName) const;

        UsdReferences GetReferences() const;
        UsdPayloads GetPayloads() const;
        bool HasAuthoredReferences() const;
        bool HasAuthoredPayloads() const;

        // The prim's specs, strongest first.
        std::vector<SdfPrimSpecHandle> GetPrimStack() const;

    private:
        SdfPrimSpecHandle _EditSpec() const;
        // The prim's composition, shared with the stage; empty without a stage.
        Usd_PrimIndexPtr _GetIndex() const;
        friend class UsdReferences;
        friend class UsdPayloads;
    };
} // namespace pxr
