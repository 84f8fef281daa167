#pragma once
// Paths joined in unbounded storage and handed over as fixed paths only when
// they fit: a fixed path cuts what does not fit, and the cut path names
// another file or folder.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    //! The path as a fixed path, or nothing when it is longer than a fixed path holds.
    VQStd::optional<FixedMaxPath> ToFixedMaxPath(const Path& path);
} // namespace VQ::IO
