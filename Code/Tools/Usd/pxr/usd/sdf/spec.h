#pragma once
// SdfSpec: the metadata fields that layers, prims and properties carry
// (doc, kind, apiSchemas, references, interpolation, customData, ...).
// Which fields exist, their value types and their written order are the
// table in fieldTable.cpp.

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>

#include <map>

namespace pxr
{
    class SdfSpec
    {
    public:
        virtual ~SdfSpec() = default;

        bool HasField(const TfToken& name) const { return _fields.count(name) != 0; }
        // The empty value when the field is not authored.
        const VtValue& GetField(const TfToken& name) const;
        void SetField(const TfToken& name, const VtValue& value);
        void ClearField(const TfToken& name);
        const std::map<TfToken, VtValue>& GetFields() const { return _fields; }

        template <class T>
        T GetFieldAs(const TfToken& name, const T& fallback = T()) const
        {
            return GetField(name).GetWithDefault<T>(fallback);
        }

    private:
        std::map<TfToken, VtValue> _fields;
    };
} // namespace pxr
