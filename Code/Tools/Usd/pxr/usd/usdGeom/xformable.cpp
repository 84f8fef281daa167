/*
 * Manages a prim's transform as a list of op attributes plus xformOpOrder, the token array that
 * names them in sequence. AddXformOp is the one path that adds an op: it builds the name, refuses
 * duplicates, creates the attribute and then appends the name to the order. The typed Add methods
 * only choose the op type. GetOrderedXformOps goes the other way, from the listed names to
 * attributes, and the UsdGeomXformOp constructor recovers each type from the name.
 */
#include <pxr/usd/usdGeom/xformable.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usdGeom/schemaTypes.h>

#include <algorithm>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomXformable, "Xformable", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomXformable, XformOpOrder, "xformOpOrder", TokenArray, SdfVariabilityUniform)

    namespace
    {
        struct OpInfo
        {
            UsdGeomXformOp::Type type;
            const char* name;
        };
        // Serves both directions, type to name in GetOpTypeToken and name to type in the
        // constructor. A new op type needs a row here and a case in ValueTypeOf.
        const OpInfo kOps[] = {
            { UsdGeomXformOp::TypeTranslate, "translate" }, { UsdGeomXformOp::TypeScale, "scale" },
            { UsdGeomXformOp::TypeRotateX, "rotateX" },     { UsdGeomXformOp::TypeRotateY, "rotateY" },
            { UsdGeomXformOp::TypeRotateZ, "rotateZ" },     { UsdGeomXformOp::TypeRotateXYZ, "rotateXYZ" },
            { UsdGeomXformOp::TypeOrient, "orient" },       { UsdGeomXformOp::TypeTransform, "transform" },
        };

        SdfValueTypeName ValueTypeOf(UsdGeomXformOp::Type type, UsdGeomXformOp::Precision p)
        {
            const bool d = p == UsdGeomXformOp::PrecisionDouble;
            switch (type)
            {
            case UsdGeomXformOp::TypeTranslate:
            case UsdGeomXformOp::TypeScale:
            case UsdGeomXformOp::TypeRotateXYZ:
                // Three components, one per axis; a rotation about a single axis needs just one
                // number.
                return d ? SdfValueTypeNames->Double3 : SdfValueTypeNames->Float3;
            case UsdGeomXformOp::TypeRotateX:
            case UsdGeomXformOp::TypeRotateY:
            case UsdGeomXformOp::TypeRotateZ:
                return d ? SdfValueTypeNames->Double : SdfValueTypeNames->Float;
            case UsdGeomXformOp::TypeOrient:
                return d ? SdfValueTypeNames->Quatd : SdfValueTypeNames->Quatf;
            case UsdGeomXformOp::TypeTransform:
                // The precision is ignored here: a transform is a double matrix even when
                // PrecisionFloat is asked for.
                return SdfValueTypeNames->Matrix4d;
            // Listed instead of a default label, so compilers can warn when a new enumerator has
            // no case.
            case UsdGeomXformOp::TypeInvalid:
                break;
            }
            return SdfValueTypeName();
        }
    } // namespace

    const TfToken& UsdGeomXformOp::GetOpTypeToken(Type type)
    {
        static const TfToken invalid;
        // Built once in the order of kOps, so the index found in the table also selects the token.
        // Being static, the tokens can be returned by reference.
        static const std::vector<TfToken> tokens = [] {
            std::vector<TfToken> t;
            for (const OpInfo& op : kOps)
            {
                t.emplace_back(op.name);
            }
            return t;
        }();
        for (std::size_t i = 0; i < std::size(kOps); ++i)
        {
            if (kOps[i].type == type)
            {
                return tokens[i];
            }
        }
        return invalid;
    }

    TfToken UsdGeomXformOp::GetOpName(Type type, const TfToken& suffix)
    {
        // TypeTranslate with the suffix "pivot" gives "xformOp:translate:pivot"; without a suffix
        // the name ends after the type.
        std::string name = "xformOp:" + GetOpTypeToken(type).GetString();
        if (!suffix.IsEmpty())
        {
            name += ":" + suffix.GetString();
        }
        return TfToken(name);
    }

    UsdGeomXformOp::UsdGeomXformOp(const UsdAttribute& attr)
        : _attr(attr)
    {
        const std::string name = attr.GetName().GetString();
        if (name.rfind("xformOp:", 0) != 0)
        {
            return;
        }
        const std::string rest = name.substr(8);
        // For "xformOp:rotateX:tilt" the rest is "rotateX:tilt" and the type name "rotateX".
        // Without a suffix find returns npos and substr keeps the whole rest. The whole type name
        // is compared, so "rotateXYZ" is not taken for "rotateX".
        const std::string typeName = rest.substr(0, rest.find(':'));
        for (const OpInfo& op : kOps)
        {
            if (typeName == op.name)
            {
                _type = op.type;
            }
        }
    }

    UsdGeomXformOp UsdGeomXformable::AddXformOp(UsdGeomXformOp::Type type, UsdGeomXformOp::Precision precision,
                                                const TfToken& suffix) const
    {
        const TfToken name = UsdGeomXformOp::GetOpName(type, suffix);
        VtTokenArray order;
        GetXformOpOrderAttr().Get(&order);
        // Checked before anything is created, since a repeated name would list the same attribute
        // twice. A second op of the same type therefore needs its own suffix.
        if (std::find(order.begin(), order.end(), name) != order.end())
        {
            TfPostError("Cannot add xform op '" + name.GetString() + "' to " + GetPath().GetString() +
                        ": it is in xformOpOrder already");
            return UsdGeomXformOp();
        }
        UsdAttribute attr = _prim.CreateAttribute(name, ValueTypeOf(type, precision), false);
        if (!attr)
        {
            return UsdGeomXformOp();
        }
        // The new op goes last, and the order is written only once the attribute exists, so a
        // failed creation leaves the order unchanged.
        order.push_back(name);
        CreateXformOpOrderAttr().Set(order);
        return UsdGeomXformOp(attr);
    }

    UsdGeomXformOp UsdGeomXformable::AddTranslateOp(UsdGeomXformOp::Precision p, const TfToken& s) const
    {
        return AddXformOp(UsdGeomXformOp::TypeTranslate, p, s);
    }

    UsdGeomXformOp UsdGeomXformable::AddScaleOp(UsdGeomXformOp::Precision p, const TfToken& s) const
    {
        return AddXformOp(UsdGeomXformOp::TypeScale, p, s);
    }

    UsdGeomXformOp UsdGeomXformable::AddRotateXYZOp(UsdGeomXformOp::Precision p, const TfToken& s) const
    {
        return AddXformOp(UsdGeomXformOp::TypeRotateXYZ, p, s);
    }

    UsdGeomXformOp UsdGeomXformable::AddOrientOp(UsdGeomXformOp::Precision p, const TfToken& s) const
    {
        return AddXformOp(UsdGeomXformOp::TypeOrient, p, s);
    }

    UsdGeomXformOp UsdGeomXformable::AddTransformOp(UsdGeomXformOp::Precision p, const TfToken& s) const
    {
        return AddXformOp(UsdGeomXformOp::TypeTransform, p, s);
    }

    bool UsdGeomXformable::ClearXformOpOrder() const
    {
        // Authors an empty order rather than removing the opinion, so an order from a weaker layer
        // does not show through. The op attributes stay on the prim but are no longer listed, and
        // their names can be added again.
        UsdAttribute order = CreateXformOpOrderAttr();
        return order && order.Set(VtTokenArray());
    }

    UsdGeomXformOpVector UsdGeomXformable::GetOrderedXformOps() const
    {
        UsdGeomXformOpVector ops;
        VtTokenArray order;
        GetXformOpOrderAttr().Get(&order);
        for (const TfToken& name : order)
        {
            // One op is returned per entry, in order and without filtering. An entry that does not
            // resolve to a known op still takes its place as an undefined op, so callers should
            // test each one.
            ops.emplace_back(_prim.GetAttribute(name));
        }
        return ops;
    }
} // namespace pxr
