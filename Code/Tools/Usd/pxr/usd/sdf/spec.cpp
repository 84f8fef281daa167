#include <pxr/usd/sdf/spec.h>

namespace pxr
{
    const VtValue& SdfSpec::GetField(const TfToken& name) const
    {
        static const VtValue empty;
        auto it = _fields.find(name);
        return it == _fields.end() ? empty : it->second;
    }

    void SdfSpec::SetField(const TfToken& name, const VtValue& value)
    {
        if (value.IsEmpty())
        {
            _fields.erase(name);
            return;
        }
        _fields[name] = value;
    }
} // namespace pxr
