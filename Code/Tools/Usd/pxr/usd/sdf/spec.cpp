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

    SdfSpec::SdfSpec(const SdfSpec& other)
        : _fields(other._fields ? std::make_unique<std::map<TfToken, VtValue>>(*other._fields) : nullptr)
    {
    }

    SdfSpec& SdfSpec::operator=(const SdfSpec& other)
    {
        if (this != &other)
        {
            _fields = other._fields ? std::make_unique<std::map<TfToken, VtValue>>(*other._fields) : nullptr;
        }
        return *this;
    }

    const std::map<TfToken, VtValue>& SdfSpec::GetFields() const
    {
        static const std::map<TfToken, VtValue> none;
        return _fields ? *_fields : none;
    }

    const VtValue& SdfSpec::GetField(const TfToken& name) const
    {
        static const VtValue empty;
        if (!_fields)
        {
            return empty;
        }
        auto it = _fields->find(name);
        return it == _fields->end() ? empty : it->second;
    }

    void SdfSpec::SetField(const TfToken& name, const VtValue& value)
    {
        if (IsArcField(name))
        {
            Sdf_BumpCompositionRevision();
        }
        if (value.IsEmpty())
        {
            _EraseField(name);
            return;
        }
        if (!_fields)
        {
            _fields = std::make_unique<std::map<TfToken, VtValue>>();
        }
        (*_fields)[name] = value;
    }

    void SdfSpec::ClearField(const TfToken& name)
    {
        if (IsArcField(name))
        {
            Sdf_BumpCompositionRevision();
        }
        _EraseField(name);
    }

    void SdfSpec::_EraseField(const TfToken& name)
    {
        if (!_fields)
        {
            return;
        }
        _fields->erase(name);
        if (_fields->empty())
        {
            _fields.reset();
        }
    }
} // namespace pxr
