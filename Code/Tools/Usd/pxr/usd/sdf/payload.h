/*
 * Carries the three parts of one payload arc as a plain value: the asset path, the prim path
 * inside it and the time offset. The setters store what they are given without checking it, and
 * equality compares all three parts.
 */
#pragma once
// SdfPayload: a deferred reference, composed only when the stage loads it.

#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/sdf/path.h>

#include <string>
#include <vector>

namespace pxr
{
    class SdfPayload
    {
    public:
        // Every part has a default, so SdfPayload() holds an empty asset path and an empty prim
        // path.
        SdfPayload(const std::string& assetPath = std::string(), const SdfPath& primPath = SdfPath(),
                   const SdfLayerOffset& layerOffset = SdfLayerOffset())
            : _assetPath(assetPath)
            , _primPath(primPath)
            , _layerOffset(layerOffset)
        {
        }

        const std::string& GetAssetPath() const { return _assetPath; }
        void SetAssetPath(const std::string& p) { _assetPath = p; }
        const SdfPath& GetPrimPath() const { return _primPath; }
        void SetPrimPath(const SdfPath& p) { _primPath = p; }
        const SdfLayerOffset& GetLayerOffset() const { return _layerOffset; }
        void SetLayerOffset(const SdfLayerOffset& o) { _layerOffset = o; }

        // Asset paths compare as text, so two spellings of one file make unequal payloads.
        friend bool operator==(const SdfPayload& a, const SdfPayload& b)
        {
            return a._assetPath == b._assetPath && a._primPath == b._primPath && a._layerOffset == b._layerOffset;
        }
        friend bool operator!=(const SdfPayload& a, const SdfPayload& b) { return !(a == b); }

    private:
        std::string _assetPath;
        SdfPath _primPath;
        SdfLayerOffset _layerOffset;
    };

    using SdfPayloadVector = std::vector<SdfPayload>;
} // namespace pxr
