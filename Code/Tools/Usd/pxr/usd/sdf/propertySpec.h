#pragma once
// SdfPropertySpec: what attributes and relationships share: a namespaced
// name, custom flag, variability and metadata fields.
//
// A property keeps its name and the prim spec that owns it, not a path of
// its own: a large stage holds hundreds of thousands of properties, and the
// path is the owner's path with the name appended. A property that outlives
// its owner's ownership (removed from the prim, or its prim spec gone while
// the property is still held) keeps the prim path and layer it had.
//
// Specs are held by shared pointers made for their own class, and are
// destroyed as such: the classes have no virtual functions, which would
// cost every one of those properties a table pointer.

#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/sdf/spec.h>
#include <pxr/usd/sdf/types.h>

#include <memory>

namespace pxr
{
    class SdfLayer;
    class SdfPrimSpec;

    class SdfPropertySpec : public SdfSpec
    {
    public:
        SdfPropertySpec(const SdfPropertySpec&) = delete;
        SdfPropertySpec& operator=(const SdfPropertySpec&) = delete;

        bool IsAttribute() const { return _isAttribute; }

        // The layer that holds the spec; null once that layer is gone.
        std::shared_ptr<SdfLayer> GetLayer() const;

        // The owner's path with the name appended (made on each call).
        SdfPath GetPath() const;
        // Whether GetPath() would equal the path, without making it.
        bool IsAtPath(const SdfPath& path) const;
        std::string GetName() const { return _name.GetString(); }
        const TfToken& GetNameToken() const { return _name; }
        bool IsCustom() const { return _custom; }
        void SetCustom(bool custom) { _custom = custom; }
        SdfVariability GetVariability() const { return _variability; }
        void SetVariability(SdfVariability v) { _variability = v; }

        // Called by the owner when it lets go of the spec or goes while the
        // spec is still held elsewhere: the spec keeps its prim path and layer.
        void _Detach();

    protected:
        SdfPropertySpec(const SdfPrimSpec* owner, const TfToken& name, bool custom, SdfVariability variability,
                        bool isAttribute)
            : _owner(owner)
            , _name(name)
            , _custom(custom)
            , _isAttribute(isAttribute)
            , _variability(variability)
        {
        }
        ~SdfPropertySpec();

        // What few properties have, made when first written: the prim path
        // and layer of a detached property, an attribute's time samples and
        // connections.
        struct Rare
        {
            bool detached = false;
            SdfPath primPath;
            SdfLayer* layer = nullptr;
            SdfTimeSampleMap samples;
            SdfPathListOp connections;
        };
        const Rare& _Rare() const;
        Rare& _RareForWriting();
        bool _HasRare() const { return _rare != nullptr; }

    private:
        const SdfPath& _PrimPath() const;
        SdfLayer* _Layer() const;

        const SdfPrimSpec* _owner;
        std::unique_ptr<Rare> _rare;
        TfToken _name;
        bool _custom;
        bool _isAttribute;
        SdfVariability _variability;
    };

    using SdfPropertySpecHandle = std::shared_ptr<SdfPropertySpec>;
} // namespace pxr
