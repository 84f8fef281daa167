#pragma once
// SdfPrimSpec: one prim's opinions in one layer: specifier, type name,
// metadata, properties and child prims, both kept in authored order.

#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/namedSpecs.h>
#include <pxr/usd/sdf/relationshipSpec.h>

#include <memory>
#include <string>
#include <vector>

namespace pxr
{
    class SdfLayer;
    class SdfPrimSpec;
    using SdfPrimSpecHandle = std::shared_ptr<SdfPrimSpec>;

    class SdfPrimSpec : public SdfSpec
    {
    public:
        SdfPrimSpec(SdfLayer* layer, const SdfPath& path, SdfSpecifier specifier, const TfToken& typeName)
            : _layer(layer)
            , _path(path)
            , _name(path.GetNameToken())
            , _specifier(specifier)
            , _typeName(typeName)
        {
        }
        SdfPrimSpec(const SdfPrimSpec&) = delete;
        SdfPrimSpec& operator=(const SdfPrimSpec&) = delete;
        ~SdfPrimSpec();

        // Creates a child prim, or returns null when the name is not a valid
        // prim name or a child of that name exists.
        static SdfPrimSpecHandle New(const SdfPrimSpecHandle& parent, const std::string& name, SdfSpecifier specifier,
                                     const std::string& typeName = std::string());

        // The layer that holds the spec; null once that layer is gone.
        std::shared_ptr<SdfLayer> GetLayer() const;
        const SdfPath& GetPath() const { return _path; }
        std::string GetName() const { return _name.GetString(); }
        const TfToken& GetNameToken() const { return _name; }
        bool IsPseudoRoot() const { return _path.IsAbsoluteRootPath(); }

        SdfSpecifier GetSpecifier() const { return _specifier; }
        void SetSpecifier(SdfSpecifier s) { _specifier = s; }
        const TfToken& GetTypeName() const { return _typeName; }
        void SetTypeName(const std::string& t) { _typeName = TfToken(t); }

        const std::vector<SdfPrimSpecHandle>& GetNameChildren() const { return _children.Items(); }
        SdfPrimSpecHandle GetChild(const TfToken& name) const;
        bool RemoveNameChild(const TfToken& name);

        const std::vector<SdfPropertySpecHandle>& GetProperties() const { return _properties.Items(); }
        SdfPropertySpecHandle GetProperty(const TfToken& name) const;
        SdfAttributeSpecHandle GetAttribute(const TfToken& name) const;
        SdfRelationshipSpecHandle GetRelationship(const TfToken& name) const;
        bool RemoveProperty(const TfToken& name);

        // Used by the spec constructors; false when the name is taken.
        bool _AddChild(const SdfPrimSpecHandle& child);
        bool _AddProperty(const SdfPropertySpecHandle& property);

    private:
        friend class SdfPropertySpec;

        SdfLayer* _layer;
        SdfPath _path;
        TfToken _name;
        SdfSpecifier _specifier;
        TfToken _typeName;
        Sdf_NamedSpecs<SdfPrimSpecHandle> _children;
        Sdf_NamedSpecs<SdfPropertySpecHandle> _properties;
    };
} // namespace pxr
