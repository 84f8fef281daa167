#pragma once
// Reading a slice file's root entity directly from disk, without the asset
// manager: for tools that instantiate slices from their relative paths.

namespace VQ
{
    class Entity;
    class SerializeContext;

    namespace EntityUtils
    {
        //! The root entity of the slice file at the path, owned by the caller; only slice assets it refers to may
        //! load. Null, with a warning, when the file holds no object stream or its root is not an entity.
        Entity* LoadRootEntityFromSlicePath(const char* filePath, SerializeContext* context);
    } // namespace EntityUtils
} // namespace VQ
