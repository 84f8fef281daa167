#pragma once
// The serialized enumerations of a transform's settings (the parent activation
// mode and the interpolation mode), shared by the runtime and the editor
// transform components. Either may be reflected first into a context, or both
// into one, so the enumerations are entered when absent and removed when
// present.

namespace VQ
{
    class SerializeContext;

    void ReflectTransformConfigEnums(SerializeContext& context);
} // namespace VQ
