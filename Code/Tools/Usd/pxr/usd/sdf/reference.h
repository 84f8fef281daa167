/*
 * Holds one reference arc as a plain value: asset path, prim path, layer offset and custom data.
 * The setters store their argument unchecked, and whether the arc stays within its own layer stack
 * is read from the asset path alone.
 */
#pragma once
// SdfReference: a reference arc to a prim of another layer (asset path set)
// or of the same layer stack (asset path empty). An empty prim path targets
// the referenced layer's default prim.

#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/sdf/path.h>

#include <string>
#include <vector>

namespace pxr
{
    class SdfReference
    {
    public:
        // The defaults describe an internal reference: SdfReference() has an empty asset path, so
        // IsInternal() returns true for it.
        SdfReference(const std::string& assetPath = std::string(), const SdfPath& primPath = SdfPath(),
                     const SdfLayerOffset& layerOffset = SdfLayerOffset(), const VtDictionary& customData = VtDictionary())
            : _assetPath(assetPath)
            , _primPath(primPath)
            , _layerOffset(layerOffset)
            , _customData(customData)
        {
        }

        const std::string& GetAssetPath() const { return _assetPath; }
        void SetAssetPath(const std::string& p) { _assetPath = p; }
        const SdfPath& GetPrimPath() const { return _primPath; }
        void SetPrimPath(const SdfPath& p) { _primPath = p; }
        const SdfLayerOffset& GetLayerOffset() const { return _layerOffset; }
        void SetLayerOffset(const SdfLayerOffset& o) { _layerOffset = o; }
        const VtDictionary& GetCustomData() const { return _customData; }
        void SetCustomData(const VtDictionary& d) { _customData = d; }
        // Worked out on each call instead of stored, so SetAssetPath can turn an internal
        // reference into an external one and back.
        bool IsInternal() const { return _assetPath.empty(); }

        // Custom data counts too, so two references to the same prim with different custom data
        // are unequal.
        friend bool operator==(const SdfReference& a, const SdfReference& b)
        {
            return a._assetPath == b._assetPath && a._primPath == b._primPath && a._layerOffset == b._layerOffset &&
                   a._customData == b._customData;
        }
        friend bool operator!=(const SdfReference& a, const SdfReference& b) { return !(a == b); }

    private:
        std::string _assetPath;
        SdfPath _primPath;
        SdfLayerOffset _layerOffset;
        VtDictionary _customData;
    };

    using SdfReferenceVector = std::vector<SdfReference>;
} // namespace pxr
