#include <pxr/usd/sdf/spec.h>

#include <pxr/usd/sdf/compositionRevision.h>

namespace pxr
{
    namespace
    {
        // The fields whose opinions bring other prims into a composition,
        // and the default prim that an arc without a prim path targets.
        bool IsArcField(const TfToken& name)
        {
            static const TfToken references("references");
            static const TfToken payload("payload");
            static const TfToken defaultPrim("defaultPrim");
            return name == references || name == payload || name == defaultPrim;
        }
    } // namespace

    const VtValue& SdfSpec::GetField(const TfToken& name) const
    {
        static const VtValue empty;
        auto it = _fields.find(name);
        return it == _fields.end() ? empty : it->second;
    }

    void SdfSpec::SetField(const TfToken& name, const VtValue& value)
    {
        if (IsArcField(name))
        {
            Sdf_BumpCompositionRevision();
        }
        if (value.IsEmpty())
        {
            _fields.erase(name);
            return;
        }
        _fields[name] = value;
    }

    void SdfSpec::ClearField(const TfToken& name)
    {
        if (IsArcField(name))
        {
            Sdf_BumpCompositionRevision();
        }
        _fields.erase(name);
    }
} // namespace pxr
