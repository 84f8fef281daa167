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

#include <memory>
#include <utility>
#include <vector>

namespace pxr
{
    // A spec's fields in the order of their names' texts.
    using SdfFieldList = std::vector<std::pair<TfToken, VtValue>>;

    class SdfSpec
    {
    public:

        bool HasField(const TfToken& name) const;
        // The empty value when the field is not authored.
        const VtValue& GetField(const TfToken& name) const;
        void SetField(const TfToken& name, const VtValue& value);
        void ClearField(const TfToken& name);
        const SdfFieldList& GetFields() const;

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
        const VtValue* _Find(const TfToken& name) const;
        void _EraseField(const TfToken& name);

        // Most specs of a large stage (attributes above all) author no field,
        // and the others a few: the list is made with the first one.
        std::unique_ptr<SdfFieldList> _fields;
    };
} // namespace pxr
