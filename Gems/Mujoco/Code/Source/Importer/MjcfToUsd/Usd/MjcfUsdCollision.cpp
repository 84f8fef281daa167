/*
 * Writes a geom's MJCF parameters onto its prim as custom attributes and, separately, gives a prim
 * its physics collision schemas. addCollisionGeomParse sends its values through Write: first those
 * that are set for every geom, then those that depend on its type or on what the model gave. For a
 * mesh or height field it looks up the source file and has CopiedFilePath turn that into the path
 * of the copy. applyCollisionApis reads only the geom's type and does not depend on the
 * attributes, so the two can be called in either order.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdCollision.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>

#include <VqCore/Debug/ITrace.h>

#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdPhysics/collisionAPI.h>
#include <pxr/usd/usdPhysics/meshCollisionAPI.h>
#include <pxr/usd/usdPhysics/tokens.h>

#include <array>
#include <map>

namespace mujoco
{
    namespace
    {
        // Shared by all the attribute writes below, so that they reach the prim in one way, as
        // custom attributes with an explicit value type.
        void Write(const pxr::UsdPrim& prim, const char* name, const pxr::SdfValueTypeName& type, const pxr::VtValue& value)
        {
            setCustomAttribute(prim, name, type, value);
        }

        // Reads three floats in a row from v, which must point at no fewer. Taking a pointer lets
        // the caller start in the middle of a longer array, as is done for the second point of
        // fromto.
        pxr::GfVec3f Vec3f(const float* v) { return pxr::GfVec3f(v[0], v[1], v[2]); }

        //! The path of the mesh or height-field copy relative to the folder of the
        //! main stage file: /<model>/meshes/<file name>. A stage held in memory has
        //! no file to take <model> from; it is then the model's name, which a saved
        //! stage would be named after.
        std::string CopiedFilePath(const pxr::UsdPrim& prim, const std::string& sourcePath, bool isSplitStage, const std::string& modelName)
        {
            // The name keeps its leading slash, so the parts can be joined at the end without
            // separators; sourcePath must therefore contain a slash. "/data/arm.stl" gives
            // "/arm.stl".
            std::string fileName = sourcePath.substr(sourcePath.rfind('/'));
            // The copy of a height-field image is renamed so that the asset
            // processor does not take it for a texture.
            if (fileName.find(".png") != std::string::npos)
            {
                fileName += ".mj";
            }
            // The stage's root layer decides the folder, so the same geom gets its path from
            // whichever stage the prim lives in.
            const std::string& identifier = prim.GetStage()->GetRootLayer()->GetIdentifier();
            std::string modelPart;
            if (isSplitStage)
            {
                // Two cuts are needed here: the first drops the file name, the second keeps the
                // last folder. "/out/robot/arm.usda" becomes "/out/robot" and then "/robot".
                const std::string folder = identifier.substr(0, identifier.rfind('/'));
                modelPart = folder.substr(folder.rfind('/'));
            }
            else if (identifier.find('/') == std::string::npos)
            {
                // An identifier with no slash names no folder, so cutting it up as below would
                // have no starting point.
                modelPart = "/" + modelName;
            }
            else
            {
                // The folder of the copies is named as the stage less its extension:
                // "robot.v2.usda" keeps its copies in robot.v2, not in robot.
                const std::size_t slash = identifier.rfind('/');
                const std::size_t dot = identifier.rfind('.');
                // A dot at or before the last slash belongs to a folder and not to an extension,
                // so the whole tail is kept: "/a.b/robot" has its dot at 2 and its slash at 4 and
                // gives "/robot".
                modelPart = identifier.substr(slash, dot == std::string::npos || dot <= slash ? std::string::npos : dot - slash);
            }
            return validUtf8FileName(modelPart) + "/meshes" + fileName;
        }
    } // namespace

    // The table and the empty string are both static because a reference is returned: it has to
    // stay valid after the call, also for a type that is not found.
    const std::string& geomTypeName(std::int32_t type)
    {
        static const std::map<std::int32_t, std::string> names = {
            { GeomCapsule, "capsule" }, { GeomSphere, "sphere" }, { GeomEllipsoid, "ellipsoid" }, { GeomCylinder, "cylinder" },
            { GeomBox, "box" },         { GeomMesh, "mesh" },     { GeomPlane, "plane" },         { GeomHField, "hfield" },
            { GeomUnsupported, "other" },
        };
        static const std::string none;
        const auto found = names.find(type);
        return found == names.end() ? none : found->second;
    }

    // A reader of the stage must expect some attributes to be absent: from, to, mass, the asset
    // names and files and the height-field data are written only under their conditions. hasFromto
    // and hasMass are written in either case and tell whether the matching values exist.
    pxr::UsdPrim addCollisionGeomParse(const pxr::UsdPrim& prim, const MJCFGeom& geom, const ImportConfig& config,
                                       const AssetFileMap& assetFiles, const HFieldMap& hfields, bool isSplitStage)
    {
        const auto& types = pxr::SdfValueTypeNames;
        Write(prim, "density", types->Float, pxr::VtValue(geom.density));
        Write(prim, "conaffinity", types->Int, pxr::VtValue(geom.conaffinity));
        Write(prim, "condim", types->Int, pxr::VtValue(geom.condim));
        Write(prim, "contype", types->Int, pxr::VtValue(geom.contype));
        Write(prim, "margin", types->Float, pxr::VtValue(geom.margin));
        Write(prim, "friction", types->Float3, pxr::VtValue(Vec3f(geom.friction.data())));
        Write(prim, "material", types->String, pxr::VtValue(geom.material));
        Write(prim, "rgba", types->Float4, pxr::VtValue(pxr::GfVec4f(geom.rgba[0], geom.rgba[1], geom.rgba[2], geom.rgba[3])));
        Write(prim, "solimp", types->Float3, pxr::VtValue(Vec3f(geom.solimp.data())));
        Write(prim, "solref", types->Float2, pxr::VtValue(pxr::GfVec2f(geom.solref[0], geom.solref[1])));
        Write(prim, "priority", types->Int, pxr::VtValue(geom.priority));
        // Sizes and positions go out as the geom holds them; units_per_meter is not applied to
        // them here, unlike the joint positions.
        Write(prim, "geomSize", types->Float3, pxr::VtValue(Vec3f(geom.size.data())));
        Write(prim, "name", types->String, pxr::VtValue(geom.name));
        Write(prim, "pos", types->Float3, pxr::VtValue(Vec3f(geom.pos.data())));
        Write(prim, "quat", types->Quatf, pxr::VtValue(toUsdQuat<pxr::GfQuatf>(geom.quat)));
        Write(prim, "axisangle", types->Float4,
              pxr::VtValue(pxr::GfVec4f(geom.axisangle[0], geom.axisangle[1], geom.axisangle[2], geom.axisangle[3])));
        Write(prim, "zaxis", types->Float3, pxr::VtValue(Vec3f(geom.zaxis.data())));
        Write(prim, "mjcfGeom", types->Bool, pxr::VtValue(true));
        Write(prim, "group", types->Int, pxr::VtValue(geom.group));
        Write(prim, "hasFromto", types->Bool, pxr::VtValue(geom.hasFromto));
        Write(prim, "hasMass", types->Bool, pxr::VtValue(geom.hasMass));
        if (geom.hasFromto)
        {
            // fromto holds two points in six floats: { 0, 0, 0, 0, 0, 1 } gives from (0, 0, 0) and
            // to (0, 0, 1).
            Write(prim, "from", types->Float3, pxr::VtValue(Vec3f(geom.fromto.data())));
            Write(prim, "to", types->Float3, pxr::VtValue(Vec3f(geom.fromto.data() + 3)));
        }

        const bool isHField = geom.type == GeomHField;
        // An asset name counts only when the type agrees: a box geom that also names a mesh writes
        // neither the name nor a file.
        if ((!geom.mesh.empty() || !geom.hfield.empty()) && (isHField || geom.type == GeomMesh))
        {
            // One file map serves both kinds of asset. A mesh is looked up by its plain name, a
            // height field by the key that hfieldFileKey makes of its name.
            const std::string& key = isHField ? geom.hfield : geom.mesh;
            Write(prim, isHField ? "hfield" : "mesh", types->String, pxr::VtValue(key));
            // A height field given by its elevation data has no file, nor does a
            // mesh that has no geometry to write: the prim keeps what it has, and
            // nothing is wrong with the model.
            if (const auto file = assetFiles.find(isHField ? hfieldFileKey(key) : key); file != assetFiles.end())
            {
                Write(prim, isHField ? "hfieldFile" : "meshFile", types->String,
                      pxr::VtValue(CopiedFilePath(prim, file->second, isSplitStage, config.model_name)));
            }
        }

        if (isHField)
        {
            const auto found = hfields.find(geom.hfield);
            if (found != hfields.end())
            {
                const MJCFHField& hfield = found->second;
                Write(prim, "hfieldSize", types->Float4,
                      pxr::VtValue(pxr::GfVec4f(hfield.size[0], hfield.size[1], hfield.size[2], hfield.size[3])));
                // Grid size and samples are stored on the prim only when no file holds them. The
                // four size numbers above are needed in both cases.
                if (hfield.file.empty())
                {
                    Write(prim, "nrow", types->Int, pxr::VtValue(hfield.nrow));
                    Write(prim, "ncol", types->Int, pxr::VtValue(hfield.ncol));
                    pxr::VtFloatArray elevation;
                    elevation.reserve(hfield.elevation.size());
                    for (const float value : hfield.elevation)
                    {
                        elevation.push_back(value);
                    }
                    Write(prim, "elevation", types->FloatArray, pxr::VtValue(elevation));
                }
                if (!hfield.content_type.empty())
                {
                    Write(prim, "contentType", types->String, pxr::VtValue(hfield.content_type));
                }
            }
        }

        if (geom.hasMass)
        {
            Write(prim, "mass", types->Float, pxr::VtValue(geom.mass));
        }
        // A type value outside the table still writes the attribute, with an empty text.
        Write(prim, "type", types->String, pxr::VtValue(geomTypeName(geom.type)));
        return prim;
    }

    void applyCollisionApis(const pxr::UsdPrim& prim, const MJCFGeom& geom)
    {
        // The check comes before any schema is applied, so a plane gets neither a collider nor the
        // guide purpose from this call.
        if (geom.type == GeomPlane)
        {
            return;
        }
        pxr::UsdPhysicsCollisionAPI::Apply(prim);
        const pxr::UsdPhysicsMeshCollisionAPI meshCollision = pxr::UsdPhysicsMeshCollisionAPI::Apply(prim);
        // Capsules, ellipsoids, cylinders, meshes and height fields all fall through to the convex
        // hull; only spheres and boxes have a bounding shape of their own kind.
        const pxr::TfToken& approximation = geom.type == GeomSphere ? pxr::UsdPhysicsTokens->boundingSphere
                                            : geom.type == GeomBox  ? pxr::UsdPhysicsTokens->boundingCube
                                                                    : pxr::UsdPhysicsTokens->convexHull;
        meshCollision.CreateApproximationAttr().Set(approximation);
        // USD leaves guide prims out of ordinary rendering, so the collider does not cover the
        // visual shape.
        pxr::UsdGeomImageable(prim).CreatePurposeAttr().Set(pxr::UsdGeomTokens->guide);
    }
} // namespace mujoco
