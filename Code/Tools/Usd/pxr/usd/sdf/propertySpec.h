#pragma once
// SdfPropertySpec: what attributes and relationships share: a namespaced
// name, custom flag, variability and metadata fields.

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/sdf/spec.h>
#include <pxr/usd/sdf/types.h>

#include <memory>

namespace pxr
{
    class SdfLayer;

    class SdfPropertySpec : public SdfSpec
    {
    public:
        SdfPropertySpec(const SdfPath& path, bool custom, SdfVariability variability)
            : _path(path)
            , _custom(custom)
            , _variability(variability)
        {
        }

        virtual bool IsAttribute() const = 0;

        // The layer that holds the spec; null once that layer is gone.
        std::shared_ptr<SdfLayer> GetLayer() const;
        // Set when the spec joins a prim spec.
        void _SetLayer(SdfLayer* layer) { _layer = layer; }

        const SdfPath& GetPath() const { return _path; }
        std::string GetName() const { return _path.GetName(); }
        TfToken GetNameToken() const { return _path.GetNameToken(); }
        bool IsCustom() const { return _custom; }
        void SetCustom(bool custom) { _custom = custom; }
        SdfVariability GetVariability() const { return _variability; }
        void SetVariability(SdfVariability v) { _variability = v; }

    private:
        SdfLayer* _layer = nullptr;
        SdfPath _path;
        bool _custom;
        SdfVariability _variability;
    };

    using SdfPropertySpecHandle = std::shared_ptr<SdfPropertySpec>;
} // namespace pxr
