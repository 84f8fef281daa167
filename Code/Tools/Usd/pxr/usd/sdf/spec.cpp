/*
 * Stores a spec's metadata as a small list of name and value pairs, sorted by name and allocated
 * with the first field. Reads go through one linear search, and a missing list reads as an empty
 * one. Writes of a field that shapes composition first bump the composition revision, then insert,
 * replace or erase, and the list is freed again when its last field goes.
 */
#include <pxr/usd/sdf/spec.h>

#include <pxr/usd/sdf/compositionRevision.h>

#include <algorithm>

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
        : _fields(other._fields ? std::make_unique<SdfFieldList>(*other._fields) : nullptr)
    {
    }

    SdfSpec& SdfSpec::operator=(const SdfSpec& other)
    {
        if (this != &other)
        {
            _fields = other._fields ? std::make_unique<SdfFieldList>(*other._fields) : nullptr;
        }
        return *this;
    }

    const SdfFieldList& SdfSpec::GetFields() const
    {
        static const SdfFieldList none;
        return _fields ? *_fields : none;
    }

    bool SdfSpec::HasField(const TfToken& name) const { return _Find(name) != nullptr; }

    // The reference points into the field list or at the shared empty value; setting or clearing
    // fields on this spec can invalidate it.
    const VtValue& SdfSpec::GetField(const TfToken& name) const
    {
        static const VtValue empty;
        const VtValue* value = _Find(name);
        return value ? *value : empty;
    }

    const VtValue* SdfSpec::_Find(const TfToken& name) const
    {
        if (_fields)
        {
            for (const auto& [key, value] : *_fields)
            {
                if (key == name)
                {
                    return &value;
                }
            }
        }
        return nullptr;
    }

    void SdfSpec::SetField(const TfToken& name, const VtValue& value)
    {
        if (IsArcField(name))
        {
            // Bumped before the value is looked at, so even writing an equal value counts as a
            // change.
            Sdf_BumpCompositionRevision();
        }
        // An empty value means not authored: it erases the field, and HasField then returns false.
        if (value.IsEmpty())
        {
            _EraseField(name);
            return;
        }
        if (!_fields)
        {
            _fields = std::make_unique<SdfFieldList>();
        }
        // Finds the place that keeps the names sorted: with doc and kind present, customData goes
        // in front of doc.
        auto at = std::lower_bound(_fields->begin(), _fields->end(), name,
                                   [](const auto& field, const TfToken& key) { return field.first < key; });
        if (at != _fields->end() && at->first == name)
        {
            at->second = value;
            return;
        }
        _fields->emplace(at, name, value);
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
        _fields->erase(std::remove_if(_fields->begin(), _fields->end(),
                                      [&](const auto& field) { return field.first == name; }),
                       _fields->end());
        // Brings a spec without fields back to the cost of a null pointer.
        if (_fields->empty())
        {
            _fields.reset();
        }
    }
} // namespace pxr
