/*
 * Hands out an editing handle for one prim's payloads, which UsdPrim::GetPayloads builds afresh on
 * each call. The edit methods can be const because the handle's own member stays as it is.
 */
#pragma once
// UsdPayloads: authoring of a prim's payload arcs in the root layer.

#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/references.h>

namespace pxr
{
    class UsdPayloads
    {
    public:
        explicit UsdPayloads(const UsdPrim& prim)
            : _prim(prim)
        {
        }

        bool AddPayload(const SdfPayload& payload, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddPayload(const std::string& assetPath, const SdfPath& primPath,
                        UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddPayload(const std::string& assetPath, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddInternalPayload(const SdfPath& primPath, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool RemovePayload(const SdfPayload& payload) const;
        bool ClearPayloads() const;
        bool SetPayloads(const SdfPayloadVector& items) const;
        const UsdPrim& GetPrim() const { return _prim; }

    private:
        // Held by value, so the handle may outlive the UsdPrim variable it was made from; the copy
        // holds the stage only weakly.
        UsdPrim _prim;
    };
} // namespace pxr
