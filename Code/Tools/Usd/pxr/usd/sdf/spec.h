#pragma once
// SdfSpec: the metadata fields that layers, prims and properties carry
// (doc, kind, apiSchemas, references, interpolation, customData, ...).
// Which fields exist, their value types and their written order are the
// table in fieldTable.cpp.
//
// Only prim and property specs are made, each destroyed as its own class
// (see propertySpec.h): the destructor here is protected and not virtual.

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>

#include <map>
#include <memory>

namespace pxr
{
    class SdfSpec
    {
    public:

        bool HasField(const TfToken& name) const { return _fields && _fields->count(name) != 0; }
        // The empty value when the field is not authored.
        const VtValue& GetField(const TfToken& name) const;
        void SetField(const TfToken& name, const VtValue& value);
        void ClearField(const TfToken& name);
        const std::map<TfToken, VtValue>& GetFields() const;

        template <class T>
        T GetFieldAs(const TfToken& name, const T& fallback = T()) const
        {
            return GetField(name).GetWithDefault<T>(fallback);
        }

    protected:
        SdfSpec() = default;
        SdfSpec(const SdfSpec& other);
        SdfSpec& operator=(const SdfSpec& other);
        ~SdfSpec() = default;

    private:
        void _EraseField(const TfToken& name);

        // Most specs of a large stage (attributes above all) author no field:
        // the table is made with the first one.
        std::unique_ptr<std::map<TfToken, VtValue>> _fields;
    };
} // namespace pxr
