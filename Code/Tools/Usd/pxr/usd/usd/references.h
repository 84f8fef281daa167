/*
 * Declares the positions at which an arc can enter a list edit and a light handle that authors
 * references for one prim. The handle stores only the prim, so its methods are const although they
 * change layer data.
 */
#pragma once
// UsdReferences: authoring of a prim's reference arcs in the root layer.

#include <pxr/usd/sdf/reference.h>
#include <pxr/usd/usd/prim.h>

namespace pxr
{
    // In a prepend list holding A and B, a new item X gives X, A, B at the front and A, B, X at
    // the back. Prepended items end up stronger than those of weaker layers, appended ones weaker.
    enum UsdListPosition
    {
        UsdListPositionFrontOfPrependList,
        UsdListPositionBackOfPrependList,
        UsdListPositionFrontOfAppendList,
        UsdListPositionBackOfAppendList,
    };

    class UsdReferences
    {
    public:
        explicit UsdReferences(const UsdPrim& prim)
            : _prim(prim)
        {
        }

        bool AddReference(const SdfReference& ref, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddReference(const std::string& assetPath, const SdfPath& primPath,
                          UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddReference(const std::string& assetPath, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool AddInternalReference(const SdfPath& primPath, UsdListPosition position = UsdListPositionBackOfPrependList) const;
        bool RemoveReference(const SdfReference& ref) const;
        bool ClearReferences() const;
        bool SetReferences(const SdfReferenceVector& items) const;
        const UsdPrim& GetPrim() const { return _prim; }

    private:
        UsdPrim _prim;
    };
} // namespace pxr
