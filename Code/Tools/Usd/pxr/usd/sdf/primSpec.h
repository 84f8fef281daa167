#pragma once
// SdfPrimSpec: one prim's opinions in one layer: specifier, type name,
// metadata, properties and child prims, both kept in authored order.

#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/relationshipSpec.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pxr
{
    class SdfLayer;
    class SdfPrimSpec;
    using SdfPrimSpecHandle = std::shared_ptr<SdfPrimSpec>;

    class SdfPrimSpec : public SdfSpec, public std::enable_shared_from_this<SdfPrimSpec>
    {
    public:
        SdfPrimSpec(SdfLayer* layer, const SdfPath& path, SdfSpecifier specifier, const TfToken& typeName)
            : _layer(layer)
            , _path(path)
            , _specifier(specifier)
            , _typeName(typeName)
        {
        }

        // Creates a child prim, or returns null when the name is not a valid
        // prim name or a child of that name exists.
        static SdfPrimSpecHandle New(const SdfPrimSpecHandle& parent, const std::string& name, SdfSpecifier specifier,
                                     const std::string& typeName = std::string());

        // The layer that holds the spec; null once that layer is gone.
        std::shared_ptr<SdfLayer> GetLayer() const;
        const SdfPath& GetPath() const { return _path; }
        std::string GetName() const { return _path.GetName(); }
        TfToken GetNameToken() const { return _path.GetNameToken(); }
        bool IsPseudoRoot() const { return _path.IsAbsoluteRootPath(); }

        SdfSpecifier GetSpecifier() const { return _specifier; }
        void SetSpecifier(SdfSpecifier s) { _specifier = s; }
        const TfToken& GetTypeName() const { return _typeName; }
        void SetTypeName(const std::string& t) { _typeName = TfToken(t); }

        const std::vector<SdfPrimSpecHandle>& GetNameChildren() const { return _children; }
        SdfPrimSpecHandle GetChild(const TfToken& name) const;
        bool RemoveNameChild(const TfToken& name);

        const std::vector<SdfPropertySpecHandle>& GetProperties() const { return _properties; }
        SdfPropertySpecHandle GetProperty(const TfToken& name) const;
        SdfAttributeSpecHandle GetAttribute(const TfToken& name) const;
        SdfRelationshipSpecHandle GetRelationship(const TfToken& name) const;
        bool RemoveProperty(const TfToken& name);

        // Used by the spec constructors; false when the name is taken.
        bool _AddChild(const SdfPrimSpecHandle& child);
        bool _AddProperty(const SdfPropertySpecHandle& property);

    private:
        SdfLayer* _layer;
        SdfPath _path;
        SdfSpecifier _specifier;
        TfToken _typeName;
        std::vector<SdfPrimSpecHandle> _children;
        std::unordered_map<TfToken, std::size_t, TfToken::HashFunctor> _childIndex;
        std::vector<SdfPropertySpecHandle> _properties;
        std::unordered_map<TfToken, std::size_t, TfToken::HashFunctor> _propertyIndex;
    };
} // namespace pxr
