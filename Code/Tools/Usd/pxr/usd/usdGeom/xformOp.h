/*
 * Wraps an attribute as a typed transform operation. The type is not stored on the stage: the
 * constructor works it out from the attribute's name, and GetOpName builds such names from a type
 * and suffix. UsdGeomXformable creates the attributes and keeps their order.
 */
#pragma once
// UsdGeomXformOp: one transform operation, the attribute "xformOp:<type>"
// (with an optional ":<suffix>") that a prim's xformOpOrder lists.

#include <pxr/usd/usd/attribute.h>

namespace pxr
{
    class UsdGeomXformOp
    {
    public:
        enum Type
        {
            TypeInvalid,
            TypeTranslate,
            TypeScale,
            TypeRotateX,
            TypeRotateY,
            TypeRotateZ,
            TypeRotateXYZ,
            TypeOrient,
            TypeTransform,
        };
        // Selects the value type when AddXformOp creates the attribute. TypeTransform uses a
        // double matrix for either precision.
        enum Precision
        {
            PrecisionDouble,
            PrecisionFloat,
        };

        UsdGeomXformOp() = default;
        // A name without the "xformOp:" prefix or with an unknown type leaves the op undefined,
        // while GetAttr still returns the attribute.
        explicit UsdGeomXformOp(const UsdAttribute& attr);

        // "xformOp:translate", "xformOp:transform:suffix", ...
        static TfToken GetOpName(Type type, const TfToken& suffix = TfToken());
        static const TfToken& GetOpTypeToken(Type type);

        // Both tests are needed, because a valid attribute may have a name that is not a known op.
        bool IsDefined() const { return _attr.IsValid() && _type != TypeInvalid; }
        explicit operator bool() const { return IsDefined(); }
        const UsdAttribute& GetAttr() const { return _attr; }
        TfToken GetOpName() const { return _attr.GetName(); }
        Type GetOpType() const { return _type; }

        template <class T>
        bool Set(const T& value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Set(value, time);
        }
        template <class T>
        bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Get(value, time);
        }

    private:
        UsdAttribute _attr;
        // Stays TypeInvalid unless the constructor recognises the name.
        Type _type = TypeInvalid;
    };

    using UsdGeomXformOpVector = std::vector<UsdGeomXformOp>;
} // namespace pxr
