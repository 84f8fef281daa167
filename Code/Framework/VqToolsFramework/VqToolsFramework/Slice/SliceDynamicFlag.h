#pragma once
// Whether a slice is dynamic, read from and written to its source file on
// disk, not the loaded asset. A write goes to a temporary file next to the
// slice, asks source control to make the slice writable, and only then moves
// the temporary file over it and asks the asset processor to process it
// first. Failures are trace warnings under the window "Slice" (and a message
// box where the user must act); a failed read answers false, a failed write
// changes nothing.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        //! The slice component's dynamic flag in the slice's source file; false when it cannot be read.
        bool IsDynamic(const VQ::Data::AssetId& assetId);
        //! Rewrites the slice's source file with the flag set to `isDynamic`,
        //! also when it already has that value. The move over the slice file
        //! happens when source control answers, possibly after the return.
        void SetIsDynamic(const VQ::Data::AssetId& assetId, bool isDynamic);

        namespace Internal
        {
            //! The root entity stored in the slice's source file, loading no
            //! asset it refers to; empty (with a warning) on failure.
            VQStd::shared_ptr<VQ::Entity> GetSliceEntityForAssetId(const VQ::Data::AssetId& assetId);
        } // namespace Internal
    } // namespace SliceUtilities
} // namespace VqToolsFramework
