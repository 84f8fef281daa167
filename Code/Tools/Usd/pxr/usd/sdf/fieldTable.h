#pragma once
// The metadata fields of the text format: name, owner and value kind, in the
// order the writer puts them. The reader accepts exactly these fields.

#include <pxr/usd/sdf/valueTypeName.h>

#include <string>
#include <vector>

namespace pxr
{
    enum class Sdf_FieldKind
    {
        Value,           // a value of the entry's value type
        Dictionary,      // VtDictionary
        TokenListOp,     // SdfTokenListOp
        PathListOp,      // SdfPathListOp
        ReferenceListOp, // SdfReferenceListOp
        PayloadListOp,   // SdfPayloadListOp
    };

    enum Sdf_FieldOwner
    {
        Sdf_OwnerLayer = 1,
        Sdf_OwnerPrim = 2,
        Sdf_OwnerProperty = 4,
    };

    struct Sdf_FieldInfo
    {
        TfToken name;
        Sdf_FieldKind kind = Sdf_FieldKind::Value;
        SdfValueTypeName valueType;
        int owners = 0;
    };

    const std::vector<Sdf_FieldInfo>& Sdf_GetFieldTable();
    const Sdf_FieldInfo* Sdf_FindField(const std::string& name, int owner);
} // namespace pxr
