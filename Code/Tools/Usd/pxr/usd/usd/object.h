#pragma once
// UsdObject: what prims and properties share: the stage they live on and
// their path. Handles are cheap to copy and do not keep the stage alive.

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>

namespace pxr
{
    class UsdObject
    {
    public:
        UsdObject() = default;
        UsdObject(const UsdStageWeakPtr& stage, const SdfPath& path)
            : _stage(stage)
            , _path(path)
        {
        }

        UsdStageRefPtr GetStage() const { return _stage.lock(); }
        const SdfPath& GetPath() const { return _path; }
        TfToken GetName() const { return _path.GetNameToken(); }

        friend bool operator==(const UsdObject& a, const UsdObject& b)
        {
            return a._path == b._path && a._stage.lock() == b._stage.lock();
        }
        friend bool operator!=(const UsdObject& a, const UsdObject& b) { return !(a == b); }

    protected:
        UsdStageWeakPtr _stage;
        SdfPath _path;
    };
} // namespace pxr
