/*
 * Turns a site into a USD shape in two steps: createSiteShape defines and places the geometry, and
 * addSiteAttributes records the source values on the resulting prim. The shape's dimensions are
 * scaled as it is defined and the translation just before it is written, so the transform matrix
 * itself carries no scale. A site given by a segment takes its length from the two end points, and
 * for types other than the sphere its position and turn as well. The recorded attributes stay in
 * model units, whatever the stage uses.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdSite.h>

#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshPrims.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/cylinder.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <cmath>
#include <vector>

namespace mujoco
{
    namespace
    {
        // Sine and cosine of 45 degrees, the half angle that a quaternion for a 90 degree turn
        // needs.
        constexpr float HalfSqrt2 = 0.70710677f;

        // The result means something only when hasFromto is set; callers check that flag before
        // they use it.
        Segment<float> SiteSegment(const MJCFSite& site)
        {
            return Segment<float>::FromTo(site.fromto);
        }

        //! The capsule's and cylinder's height: the segment's length, or twice the half length.
        double SiteHeight(const MJCFSite& site)
        {
            return site.hasFromto ? SiteSegment(site).Length() : 2.0 * site.size[1];
        }

        // The extent is in the shape's own space, before its transform, so it has to agree with
        // the radius, height and axis but not with the placement.
        void SetExtent(const pxr::UsdGeomBoundable& shape, const pxr::VtVec3fArray& extent)
        {
            shape.CreateExtentAttr().Set(extent);
        }

        //! The turn that lays the capsule's X axis onto the segment.
        Quat CapsuleFromX(const Segment<float>& segment)
        {
            // Works as axis and angle: the axis is the cross product of X and the segment's
            // direction, the angle is the arc cosine of the direction's x. A segment along +Z has
            // the direction (0, 0, 1), the axis (0, -1, 0) and an angle of 90 degrees, which gives
            // the quaternion (0, -0.707, 0, 0.707).
            const float length = segment.Length();
            // Written as a negated comparison so that a NaN length also ends here instead of
            // reaching the divisions.
            if (!(length > 0.0f))
            {
                // Coinciding points give no direction.
                return Quat{};
            }
            const Vec3 delta = segment.Delta();
            const Vec3 d{ delta[0] / length, delta[1] / length, delta[2] / length };
            Vec3 axis{ 0.0f, -d[2], d[1] };
            float axisLength = std::sqrt(axis[1] * axis[1] + axis[2] * axis[2]);
            // The cross product vanishes when the segment runs along X in either direction. Y is
            // perpendicular to X and serves for both: the angle is then about 0 for +X, which
            // leaves the capsule as it is, and about 180 degrees for -X, which turns it round.
            if (axisLength < 1e-5f)
            {
                axis = Vec3{ 0.0f, 1.0f, 0.0f };
                axisLength = 1.0f;
            }
            axis = Vec3{ axis[0] / axisLength, axis[1] / axisLength, axis[2] / axisLength };
            // Rounding can push a unit vector's component slightly past 1, where acos would return
            // NaN; hence the clamp.
            const float angle = std::acos(d[0] > 1.0f ? 1.0f : (d[0] < -1.0f ? -1.0f : d[0]));
            const float s = std::sin(angle / 2.0f);
            return Quat{ axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2.0f) };
        }

        // Defines the geometry about the origin only; createSiteShape moves it afterwards.
        void DefineShape(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const MJCFSite& site, double scale)
        {
            const double radius = site.size[0] * scale;
            const double height = SiteHeight(site) * scale;
            pxr::VtVec3fArray extent;
            switch (site.type)
            {
            case GeomCapsule:
            {
                const pxr::UsdGeomCapsule capsule = pxr::UsdGeomCapsule::Define(stage, path);
                capsule.CreateRadiusAttr().Set(radius);
                capsule.CreateHeightAttr().Set(height);
                // The axis chosen here is tied to the turns in createSiteShape, CapsuleFromX and
                // the 90 degree product, which both start from X. Changing one without the other
                // lays capsules the wrong way.
                capsule.CreateAxisAttr().Set(pxr::UsdGeomTokens->x);
                pxr::UsdGeomCapsule::ComputeExtent(height, radius, pxr::UsdGeomTokens->x, &extent);
                SetExtent(capsule, extent);
                break;
            }
            case GeomSphere:
            case GeomEllipsoid:
            {
                // Ellipsoid sites are drawn as spheres of their first radius.
                const pxr::UsdGeomSphere sphere = pxr::UsdGeomSphere::Define(stage, path);
                sphere.CreateRadiusAttr().Set(radius);
                pxr::UsdGeomSphere::ComputeExtent(radius, &extent);
                SetExtent(sphere, extent);
                break;
            }
            case GeomCylinder:
            {
                const pxr::UsdGeomCylinder cylinder = pxr::UsdGeomCylinder::Define(stage, path);
                // Z is the axis that rotationFromZ starts from, and also the site's own, so a
                // cylinder without a segment needs no extra turn.
                cylinder.CreateAxisAttr().Set(pxr::UsdGeomTokens->z);
                pxr::UsdGeomCylinder::ComputeExtent(height, radius, pxr::UsdGeomTokens->z, &extent);
                SetExtent(cylinder, extent);
                cylinder.CreateHeightAttr().Set(height);
                cylinder.CreateRadiusAttr().Set(radius);
                break;
            }
            case GeomBox:
            {
                // Along a segment the box is square across it, half the segment long.
                const float y = site.hasFromto ? site.size[0] : site.size[1];
                // height is already scaled, so the scale is taken out here before the call below
                // applies it to all three sizes. A segment of 0.6 at scale 100 has the height 60,
                // gives z = 0.3 and is passed on as 30.
                const float z = site.hasFromto ? static_cast<float>(height / scale / 2.0) : site.size[2];
                WriteBoxMesh(pxr::UsdGeomMesh::Define(stage, path), static_cast<float>(site.size[0] * scale), static_cast<float>(y * scale),
                             static_cast<float>(z * scale));
                break;
            }
            // Nothing is defined for other types; createSiteShape notices by looking the path up.
            default:
                break;
            }
        }

        void SetFloat3(const pxr::UsdPrim& prim, const char* name, const Vec3& value)
        {
            setCustomAttribute(prim, name, pxr::SdfValueTypeNames->Float3, pxr::VtValue(pxr::GfVec3f(value[0], value[1], value[2])));
        }
    } // namespace

    const std::string& siteTypeName(std::int32_t type)
    {
        // Built once, thread-safely, and only read afterwards.
        static const std::vector<std::string> names{ "capsule", "sphere", "ellipsoid", "cylinder", "box" };
        static const std::string none;
        // The type value is the position in the list, so 0 is "capsule" and both -1 and 5 give the
        // empty string. The sign is tested before the cast, since a negative number would become a
        // huge index. Both results are static, so the reference stays valid after the call.
        return type >= 0 && static_cast<std::size_t>(type) < names.size() ? names[static_cast<std::size_t>(type)] : none;
    }

    pxr::UsdPrim createSiteShape(const pxr::UsdStageRefPtr& stage, const std::string& path, const MJCFSite& site, const ImportConfig& config)
    {
        const pxr::SdfPath primPath(path);
        const double scale = config.units_per_meter;
        // Must come before the lookup, which is how an unsupported type shows itself as an invalid
        // prim.
        DefineShape(stage, primPath, site, scale);
        const pxr::UsdPrim prim = stage->GetPrimAtPath(primPath);
        if (!prim.IsValid())
        {
            return prim;
        }

        // Defaults for sites without a segment, and for spheres even with one, since no branch
        // below covers them. Both values stay in model units until the scaling at the end.
        Vec3 translation = site.pos;
        Quat rotation = site.quat;
        const Segment<float> segment = SiteSegment(site);
        if (site.type == GeomCapsule && site.hasFromto)
        {
            rotation = CapsuleFromX(segment);
            // The shapes are centred on their origin, so the middle of the segment is where that
            // origin belongs.
            translation = segment.Midpoint();
        }
        else if (site.type == GeomCapsule)
        {
            // The site's Z axis is the capsule's: a turn of -90 degrees about Y after the site's own.
            const Quat& q = site.quat;
            // The product of the site's quaternion and (0, -HalfSqrt2, 0, HalfSqrt2), multiplied
            // out. An unturned site yields that second factor itself, which carries X to +Z. The
            // order matters: swapped factors would turn about the parent's Y axis instead of the
            // site's.
            rotation = Quat{ HalfSqrt2 * (q.x + q.z), HalfSqrt2 * (q.y - q.w), HalfSqrt2 * (q.z - q.x), HalfSqrt2 * (q.w + q.y) };
        }
        else if (site.type == GeomCylinder && site.hasFromto)
        {
            translation = segment.Midpoint();
            // Coinciding end points have no direction to turn to, so the cylinder stays upright.
            rotation = segment.Length() > 0.0f ? rotationFromZ(segment.Delta()) : Quat{};
        }
        else if ((site.type == GeomBox || site.type == GeomEllipsoid) && site.hasFromto)
        {
            translation = segment.Midpoint();
            rotation = segmentShapeTurn(segment.from, segment.to);
        }
        const Vec3 scaled{ static_cast<float>(translation[0] * scale), static_cast<float>(translation[1] * scale),
                           static_cast<float>(translation[2] * scale) };
        setTransformOp(pxr::UsdGeomXformable(prim), poseMatrix(scaled, toUsdQuat<pxr::GfQuatd>(rotation)), true);
        return prim;
    }

    // An invalid prim is handed back untouched, so the result of createSiteShape can be passed in
    // directly.
    pxr::UsdPrim addSiteAttributes(const pxr::UsdPrim& prim, const MJCFSite& site)
    {
        if (!prim.IsValid())
        {
            return prim;
        }
        const auto& names = pxr::SdfValueTypeNames;
        setCustomAttribute(prim, "group", names->Int, pxr::VtValue(static_cast<int>(site.group)));
        setCustomAttribute(prim, "name", names->String, pxr::VtValue(site.name));
        // The position as stored in the site, not the midpoint at which a segment's shape was
        // placed.
        SetFloat3(prim, "pos", site.pos);
        setCustomAttribute(prim, "quat", names->Quatf, pxr::VtValue(toUsdQuat<pxr::GfQuatf>(site.quat)));
        SetFloat3(prim, "siteSize", site.size);
        setCustomAttribute(prim, "hasFromto", names->Bool, pxr::VtValue(site.hasFromto));
        setCustomAttribute(prim, "material", names->String, pxr::VtValue(site.material));
        const auto& c = site.rgba;
        setCustomAttribute(prim, "rgba", names->Float4, pxr::VtValue(pxr::GfVec4f(c[0], c[1], c[2], c[3])));
        // A constant marker by which a reader of the stage can tell these prims from other shapes.
        setCustomAttribute(prim, "mjcfSite", names->Bool, pxr::VtValue(true));
        // Without a segment the two attributes are absent rather than zero, so readers should look
        // at hasFromto first.
        if (site.hasFromto)
        {
            const Segment<float> segment = SiteSegment(site);
            SetFloat3(prim, "from", segment.from);
            SetFloat3(prim, "to", segment.to);
        }
        setCustomAttribute(prim, "type", names->String, pxr::VtValue(siteTypeName(site.type)));
        return prim;
    }
} // namespace mujoco
