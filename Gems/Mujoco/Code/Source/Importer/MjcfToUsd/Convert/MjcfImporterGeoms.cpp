/*
 * Turns one MJCF geom into a USD prim. The visual and the collision entry method each choose a
 * prim path and then share createPrimitiveGeom, which defines the prim, writes the shape for the
 * geom's type, adds the geom's attributes and last sets the placement. Meshes and height fields
 * take a longer road: their points are written once, remembered in the importer's conversion
 * state, and picked up by later geoms through a reference or payload. For such a later geom the
 * order matters: first the reference or payload, then the blocks over the first geom's opinions,
 * then its own attributes.
 */
#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshPrims.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdCollision.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdMeshPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Common/PrimLayerUtil.h>

#include <VqCore/Debug/ITrace.h>

#include <pxr/base/gf/matrix.h>
#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/cylinder.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace mujoco
{
    namespace
    {
        const char* Bool(bool value) { return value ? "true" : "false"; }

        std::string ScaleText(const Vec3& scale)
        {
            return "(" + formatGeneral(static_cast<double>(scale[0])) + ", " + formatGeneral(static_cast<double>(scale[1])) + ", " +
                formatGeneral(static_cast<double>(scale[2])) + ")";
        }

        void DebugLine(const std::string& text) { std::cout << "[MeshScale Debug] " << text << std::endl; }

        //! The text before the last ch; a text without one is a broken stage identifier.
        std::string CutAtLast(const std::string& text, char ch)
        {
            // With '/a/robot.usda', cutting at '.' gives '/a/robot', the folder for files beside
            // the stage; cutting that at '/' gives '/a', the folder the stage lies in.
            const std::size_t at = text.rfind(ch);
            if (at == std::string::npos)
            {
                throw MJCFError(std::string(), 0, "stage identifier '" + text + "' has no '" + std::string(1, ch) + "'");
            }
            return text.substr(0, at);
        }

        std::string RelativeTo(const std::string& path, const std::string& folder)
        {
            // Purely textual, so neither path has to exist: '/a/robot/arm.usda' against '/a' gives
            // 'robot/arm.usda'. The generic form keeps forward slashes on Windows too, as USD
            // asset paths expect. The result is empty when one path is absolute and the other is
            // not.
            return std::filesystem::path(path).lexically_relative(folder).generic_string();
        }

        Segment<double> FromTo(const MJCFGeom& geom)
        {
            return Segment<double>::FromTo(geom.fromto);
        }

        //! The translation and rotation of the geom's prim, lengths in model units.
        void Placement(const MJCFGeom& geom, Vec3d& translation, QuatD& rotation)
        {
            // The geom's own pos and quat are the starting values and stay for types without a
            // branch below, such as spheres, planes, meshes and height fields. With fromto, the
            // branches for capsule, box, ellipsoid and cylinder replace both values.
            translation = Vec3d{ geom.pos[0], geom.pos[1], geom.pos[2] };
            rotation = { geom.quat.x, geom.quat.y, geom.quat.z, geom.quat.w };
            if (geom.type == GeomCapsule)
            {
                // The constant below is a turn of -90 degrees about Y (0.70710677 is the sine and
                // cosine of 45 degrees), which takes the X axis to +Z. It belongs to the X axis
                // chosen for the capsule in createPrimitiveGeom; changing one without the other
                // lays capsules on their side.
                if (!geom.hasFromto)
                {
                    // The capsule's axis is X; MJCF's is the geom's local Z.
                    rotation = QuatMultiply(rotation, QuatD{ 0.0, -0.70710677, 0.0, 0.70710677 });
                    return;
                }
                const Segment<double> segment = FromTo(geom);
                translation = segment.Midpoint();
                const Vec3d direction = segment.Direction();
                // Shortest turn from the capsule's X axis to the segment: the cross product gives
                // the axis, the dot product the angle. For a segment along +Z the axis is (0, -1,
                // 0), the angle 90 degrees and the quaternion (0, -0.7071, 0, 0.7071), the same
                // turn as the constant above.
                Vec3d axis = Cross(Vec3d{ 1.0, 0.0, 0.0 }, direction);
                const double axisLength = Length(axis);
                // The length of the cross product is the sine of the angle, so it vanishes when
                // the segment runs along +X or -X and can't be divided by. Y then serves for both:
                // along +X the angle is 0 and nothing turns, along -X it is a half turn about Y.
                if (axisLength < 1e-05)
                {
                    axis = Vec3d{ 0.0, 1.0, 0.0 };
                }
                else
                {
                    const double inverse = 1.0 / axisLength;
                    axis = Vec3d{ axis[0] * inverse, axis[1] * inverse, axis[2] * inverse };
                }
                // The X component is the dot product with the X axis. Rounding can push it just
                // past 1, where acos would return NaN and spoil the whole transform, hence the
                // clamp.
                const double dot = std::max(-1.0, std::min(1.0, direction[0]));
                const double half = std::acos(dot) * 0.5;
                rotation = { axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half), std::cos(half) };
                return;
            }
            if (geom.hasFromto && (geom.type == GeomBox || geom.type == GeomEllipsoid))
            {
                // The midpoint is worked out in single precision here and then widened. The extent
                // along the segment comes from HalfSizes, which reads the same fromto, so
                // placement and size have to be changed together.
                const Segment<float> segment = Segment<float>::FromTo(geom.fromto);
                const Vec3 middle = segment.Midpoint();
                translation = Vec3d{ middle[0], middle[1], middle[2] };
                const Quat turn = segmentShapeTurn(segment.from, segment.to);
                rotation = { turn.x, turn.y, turn.z, turn.w };
                return;
            }
            if (geom.hasFromto && geom.type == GeomCylinder)
            {
                const Segment<double> segment = FromTo(geom);
                translation = segment.Midpoint();
                const Vec3d d = segment.Direction();
                const double dot = d[2];
                // A USD cylinder is written along Z, so Z is the axis to turn here, not X as for
                // capsules. Above 0.999999 the segment is within about 0.08 degrees of +Z and the
                // default quaternion replaces the one read from quat.
                if (dot > 0.999999)
                {
                    rotation = {};
                }
                else if (dot < -0.999999)
                {
                    // A half turn about Y, taking +Z to -Z; the last term is a rounded zero. The
                    // general formula below can't serve here, since its divisor s goes to 0 as the
                    // dot product nears -1.
                    rotation = { 0.0, -1.0, 0.0, -4.371139e-08 };
                }
                else
                {
                    // s is twice the cosine of half the angle, so dividing the cross product by s
                    // leaves the sine of the half angle, with no call to acos. For a segment along
                    // +X: dot 0, s 1.4142, cross product (0, 1, 0), quaternion (0, 0.7071, 0,
                    // 0.7071), a quarter turn that takes Z to X.
                    const double s = std::sqrt(2.0 * (1.0 + dot));
                    const Vec3d axis = Cross(Vec3d{ 0.0, 0.0, 1.0 }, d);
                    rotation = QuatNormalized(QuatD{ axis[0] / s, axis[1] / s, axis[2] / s, s / 2.0 });
                }
            }
        }

        //! Height and radius of a capsule or cylinder.
        void CapsuleSize(const MJCFGeom& geom, double scale, double& height, double& radius)
        {
            // MJCF gives the half length in size[1], so it is doubled; with fromto the segment's
            // length is used and size[1] is not read. Size 0.05 0.2 at scale 100 gives height 40
            // and radius 5. For a capsule the height leaves out the round caps, in MJCF as in USD.
            height = (geom.hasFromto ? FromTo(geom).Length() : 2.0 * geom.size[1]) * scale;
            radius = static_cast<double>(geom.size[0]) * scale;
        }

        //! Half sizes of a box, radii of an ellipsoid.
        Vec3 HalfSizes(const MJCFGeom& geom, float scale)
        {
            if (geom.hasFromto)
            {
                // With fromto, size[0] is the half width on both X and Y, and half the segment's
                // length goes on Z. A segment of length 1 with size[0] 0.1 gives (0.1, 0.1, 0.5)
                // before scaling.
                const auto half = static_cast<float>(FromTo(geom).Length() * 0.5);
                return { geom.size[0] * scale, geom.size[0] * scale, half * scale };
            }
            return { geom.size[0] * scale, geom.size[1] * scale, geom.size[2] * scale };
        }

        void WritePlane(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const MJCFGeom& geom, float scale)
        {
            const pxr::UsdGeomMesh mesh = pxr::UsdGeomMesh::Define(stage, path);
            // A plane size of 0 means an unbounded plane in MuJoCo; a mesh needs finite corners,
            // so 100 model units stand for it. Each axis is decided alone: size 0 2 at scale 1
            // gives a quad 200 wide and 4 deep.
            const float hx = (geom.size[0] == 0.0f ? 100.0f : geom.size[0]) * scale;
            const float hy = (geom.size[1] == 0.0f ? 100.0f : geom.size[1]) * scale;
            pxr::VtVec3fArray color;
            color.push_back(pxr::GfVec3f(0.5f, 0.5f, 0.5f));
            mesh.CreateDisplayColorAttr(pxr::VtValue(color));
            pxr::VtIntArray counts;
            counts.push_back(4);
            mesh.CreateFaceVertexCountsAttr(pxr::VtValue(counts));
            pxr::VtIntArray indices;
            for (int i = 0; i < 4; ++i)
            {
                indices.push_back(i);
            }
            mesh.CreateFaceVertexIndicesAttr(pxr::VtValue(indices));
            // One normal for each of the four corners, so the count has to follow the number of
            // points below.
            pxr::VtVec3fArray normals(4, pxr::GfVec3f(0.0f, 0.0f, 1.0f));
            mesh.CreateNormalsAttr(pxr::VtValue(normals));
            pxr::VtVec3fArray points;
            points.push_back(pxr::GfVec3f(-hx, -hy, 0.0f));
            points.push_back(pxr::GfVec3f(-hx, hy, 0.0f));
            points.push_back(pxr::GfVec3f(hx, hy, 0.0f));
            points.push_back(pxr::GfVec3f(hx, -hy, 0.0f));
            mesh.CreatePointsAttr(pxr::VtValue(points));
            mesh.CreateDoubleSidedAttr(pxr::VtValue(true));
        }

        //! Within float rounding of 1 on every axis: no scale operation is written.
        bool IsCloseToOne(const Vec3& scale)
        {
            const float dx = scale[0] - 1.0f;
            const float dy = scale[1] - 1.0f;
            const float dz = scale[2] - 1.0f;
            // The limit is 1e-6 squared, compared with the squared distance from (1, 1, 1), which
            // saves a square root. A scale of 1.00001 on one axis gives 1e-10 and still counts as
            // a scale; a mirroring -1 gives 4.
            return dx * dx + dy * dy + dz * dz <= 9.999999949504854e-13f;
        }

        void AddScaleOp(const pxr::UsdGeomXformable& xformable, const Vec3& scale)
        {
            // The op goes to the end of the prim's op order, and USD applies the last op to the
            // points first. So it must be added after the placement, or the placement's
            // translation would be scaled as well.
            xformable.AddScaleOp(pxr::UsdGeomXformOp::PrecisionFloat).Set(pxr::GfVec3f(scale[0], scale[1], scale[2]));
        }

        void SetMeshScale(const pxr::UsdPrim& prim, const Vec3& scale)
        {
            // This records the scale as data; USD does not transform anything by it. The visible
            // scaling comes from the scale op added in createPrimitiveGeom.
            setCustomAttribute(prim, "meshScale", pxr::SdfValueTypeNames->Vector3f, pxr::VtValue(pxr::GfVec3f(scale[0], scale[1], scale[2])));
        }

        //! Writes a mesh or height-field mesh at the path of the stage.
        using MeshWriter = std::function<void(const pxr::UsdStageRefPtr&, const pxr::SdfPath&)>;

        //! What the geom writers share: the model, what the conversion keeps,
        //! the geom and its prim.
        struct GeomContext
        {
            // The members are references to the caller's objects and locals, so a context is good
            // for the duration of one call and must not be stored.
            const MJCFModel& model;
            MJCFConversionState& conversion;
            const pxr::UsdStageRefPtr& stage;
            const pxr::UsdPrim& prim;
            const MJCFGeom& geom;
            const AssetFileMap& files;
            const ImportConfig& config;
            //! Binds the geom's look to a prim of the stage given (a mesh's stage of its own).
            const std::function<void(const pxr::UsdStageRefPtr&, const pxr::UsdPrim&)>& addLook;

            // The target is passed in because it is not always the geom's prim: with split_usd the
            // first geom's attributes go onto the mesh prim inside the separate stage file.
            void WriteAttributes(const pxr::UsdPrim& target, bool isSplitStage) const
            {
                addCollisionGeomParse(target, geom, config, files, model.hfields, isSplitStage);
            }
        };

        using WrittenMesh = MJCFConversionState::WrittenMesh;

        //! A geom that shares the mesh data another geom wrote (a reference to
        //! that geom's prim, or a payload of its stage file) takes the mesh data
        //! alone: the first geom's schemas, purpose, collision parameters and
        //! material binding are blocked on the sharing geom's own spec, where
        //! what it writes of its own afterwards replaces the blocks.
        void BlockFirstGeomsOpinions(const pxr::UsdPrim& prim)
        {
            // Properties a sharing geom keeps from the first one. If a mesh writer starts to write
            // another property that belongs to the shared data, it has to be listed here too, or
            // sharing geoms will have it blocked.
            static const pxr::TfToken meshData[] = { pxr::TfToken("points"), pxr::TfToken("faceVertexCounts"),
                                                     pxr::TfToken("faceVertexIndices"), pxr::TfToken("normals"),
                                                     pxr::TfToken("primvars:st"), pxr::TfToken("doubleSided") };
            static const pxr::TfToken apiSchemas("apiSchemas");
            // The stack holds the specs that contribute to the prim, including those reached
            // through references and loaded payloads. The reference or payload must therefore be
            // in place before this method runs; otherwise there is nothing of the first geom to
            // find.
            const std::vector<pxr::SdfPrimSpecHandle> stack = prim.GetPrimStack();
            const pxr::SdfPrimSpecHandle own = prim.GetStage()->GetRootLayer()->GetPrimAtPath(prim.GetPath());
            if (!own)
            {
                return;
            }
            // This is a copy of the spec's list edit, changed in memory and put back by SetField
            // at the end. Applying it to nothing yields the schemas this geom applies by itself,
            // which must survive the removals.
            pxr::SdfTokenListOp ownSchemas = own->GetFieldAs<pxr::SdfTokenListOp>(apiSchemas);
            const pxr::TfTokenVector kept = ownSchemas.ApplyOperations();
            for (const pxr::SdfPrimSpecHandle& spec : stack)
            {
                // Compared by spec and not by layer: without split_usd the first geom's spec lies
                // in the same root layer as this one, under another path.
                if (spec == own)
                {
                    continue;
                }
                for (const pxr::TfToken& schema : spec->GetFieldAs<pxr::SdfTokenListOp>(apiSchemas).ApplyOperations())
                {
                    if (std::find(kept.begin(), kept.end(), schema) == kept.end())
                    {
                        ownSchemas.RemoveItem(schema);
                    }
                }
                for (const pxr::SdfPropertySpecHandle& property : spec->GetProperties())
                {
                    const pxr::TfToken& name = property->GetNameToken();
                    // A property this geom already has on its own spec is left alone, since
                    // blocking it would wipe the geom's own value.
                    if (std::find(std::begin(meshData), std::end(meshData), name) != std::end(meshData) || own->GetProperty(name))
                    {
                        continue;
                    }
                    if (property->IsAttribute())
                    {
                        const auto& attribute = static_cast<const pxr::SdfAttributeSpec&>(*property);
                        // The block is stronger than the value arriving through the reference or
                        // payload, so the attribute reads as if nobody had set it. It is created
                        // with the first geom's type, custom flag and variability so that the two
                        // specs agree.
                        prim.CreateAttribute(name, attribute.GetTypeName(), property->IsCustom(), property->GetVariability()).Block();
                    }
                    else
                    {
                        // Relationships have no value block. An explicit empty target list does
                        // the same job: it overrides the first geom's targets instead of letting
                        // them through.
                        prim.CreateRelationship(name, property->IsCustom()).SetTargets(pxr::SdfPathVector());
                    }
                }
            }
            own->SetField(apiSchemas, pxr::VtValue(ownSchemas));
        }

        //! The geom's own stage file holding the mesh, loaded by the geom prim as a
        //! payload. The file is named after the geom, through the prim name rule,
        //! so that it stays inside the model's folder whatever the model says.
        void WriteSplitStage(const GeomContext& context, const std::string& cutIdentifier, WrittenMesh& entry, const MeshWriter& writeMesh)
        {
            // The name serves as both file name and root prim name. For a stage '/a/robot.usda'
            // and a short valid name 'arm', the file is '/a/robot/arm.usda' and holds the prim
            // '/arm'.
            const std::string name = makeValidUsdName(context.geom.name);
            const std::string filePath = cutIdentifier + "/" + fileNameWithin(name, MaxMadeFileNameBytes) + ".usda";
            std::error_code ignored;
            // A failure here is not reported at once: without the folder the stage file can't be
            // created or saved, and that ends in the MJCFError below.
            std::filesystem::create_directories(cutIdentifier, ignored);
            // A payload that is not written would leave the geom without its mesh.
            const pxr::TfErrorMark mark;
            // The mark is set just before this call, so the errors it collects are those raised
            // while this file is being made, not older ones.
            const pxr::UsdStageRefPtr splitStage = pxr::UsdStage::CreateNew(filePath, pxr::UsdStage::LoadAll);
            if (splitStage)
            {
                const pxr::SdfPath meshPath("/" + name);
                writeMesh(splitStage, meshPath);
                const pxr::UsdPrim meshPrim = splitStage->GetPrimAtPath(meshPath);
                pxr::UsdGeomSetStageUpAxis(splitStage, pxr::UsdGeomTokens->z);
                pxr::UsdGeomSetStageMetersPerUnit(splitStage, 1.0);
                // The payload added below names the file alone, with no prim path, so USD loads
                // the file's default prim. Without this the payload would find nothing.
                splitStage->SetDefaultPrim(meshPrim);
                // Attributes and look are written into the mesh's file and not onto the geom's
                // prim, which gets them back through the payload. That is also why later users of
                // the file need BlockFirstGeomsOpinions.
                context.WriteAttributes(meshPrim, true);
                context.addLook(splitStage, meshPrim);
            }
            if (!splitStage || !splitStage->GetRootLayer()->Save())
            {
                // USD's first message usually tells the cause; the plain text is for a failure
                // that raised no error.
                const std::vector<std::string> errors = mark.GetErrors();
                throw MJCFError(std::string(), 0, errors.empty() ? "cannot write " + filePath : errors.front());
            }
            // The path is relative to the folder of the main stage, for example 'robot/arm.usda',
            // so stage and folder can be moved together.
            context.prim.GetPayloads().AddPayload(RelativeTo(filePath, CutAtLast(cutIdentifier, '/')));
            // Set last, after a successful save: if writing throws, the entry stays empty and no
            // later geom is pointed at a missing file.
            entry.usdFilePath = filePath;
        }

        //! Mesh data written once per model: into a stage file of its own with
        //! split_usd, else into the first geom's prim, which later geoms reference.
        //! meshScale is null for height fields, which print and record no scale.
        void AddSharedGeometry(const GeomContext& context, WrittenMesh& entry, const MeshWriter& writeMesh, const Vec3* meshScale)
        {
            const std::string& identifier = context.stage->GetRootLayer()->GetIdentifier();
            if (context.config.split_usd)
            {
                if (meshScale)
                {
                    DebugLine("splitUsd branch - geom name: '" + context.geom.name + "'");
                }
                // The payloads' folder is the import's to name, as the folder of
                // the copies beside it is: the stage's UTF-8 text must hold it.
                const std::string cut = withValidUtf8FileName(CutAtLast(identifier, '.')).string();
                // A filled path means an earlier geom has already saved this mesh, so the geom
                // loads that file instead of writing its own.
                if (!entry.usdFilePath.empty())
                {
                    if (meshScale)
                    {
                        DebugLine("geomFilePath not empty: '" + entry.usdFilePath + "'");
                        DebugLine("Creating meshScale attribute with value: " + ScaleText(*meshScale));
                    }
                    context.prim.GetPayloads().AddPayload(RelativeTo(entry.usdFilePath, CutAtLast(cut, '/')));
                    // Must stand between the payload and WriteAttributes. Earlier, the first
                    // geom's specs would not be in the prim stack; later, they would already be
                    // mixed with attributes of this geom that are meant to win.
                    BlockFirstGeomsOpinions(context.prim);
                    context.WriteAttributes(context.prim, false);
                    if (meshScale)
                    {
                        SetMeshScale(context.prim, *meshScale);
                        DebugLine("meshScale attribute created successfully");
                    }
                    return;
                }
                if (meshScale)
                {
                    DebugLine("geomFilePath is empty, using alternate path");
                    DebugLine("Creating meshScale attribute in alternate branch with value: " + ScaleText(*meshScale));
                }
                WriteSplitStage(context, cut, entry, writeMesh);
                if (meshScale)
                {
                    // The scale is set on the geom's prim in the main stage, outside the shared
                    // file. WriteAttributes is not called here, because WriteSplitStage has
                    // already written the attributes into that file.
                    SetMeshScale(context.prim, *meshScale);
                    DebugLine("meshScale attribute created in alternate branch");
                }
                return;
            }

            const std::size_t slash = identifier.rfind('/');
            // The reference names the stage's own file, relative to itself: '/a/robot.usda'
            // becomes './robot.usda'. Combined with the first geom's path, it leads to the mesh
            // data within the same file.
            const std::string stageFile = "./" + (slash == std::string::npos ? identifier : identifier.substr(slash + 1));
            if (entry.prim.IsValid())
            {
                // createPrimitiveGeom defined the prim without a type; defining it again gives its
                // own spec the type Mesh before the reference is added.
                context.stage->DefinePrim(context.prim.GetPath(), pxr::TfToken("Mesh"))
                    .GetReferences()
                    .AddReference(stageFile, entry.prim.GetPath());
                BlockFirstGeomsOpinions(context.prim);
            }
            else
            {
                writeMesh(context.stage, context.prim.GetPath());
                // From now on this prim is the source for geoms that use the same mesh or height
                // field, so its path must stay as it is.
                entry.prim = context.prim;
            }
            context.WriteAttributes(context.prim, false);
            if (meshScale)
            {
                SetMeshScale(context.prim, *meshScale);
            }
        }

        //! The copy of the mesh's USD file with what it references, made once per
        //! source file: into the meshes folder beside the stage, or, for a further
        //! source of a file name already copied, into a folder of its own named
        //! after its numbered name (meshes/part_1/part.usda).
        std::filesystem::path CopyUsdMesh(MJCFConversionState& conversion, const Mesh& mesh, const std::filesystem::path& stageFile)
        {
            const std::string source = mesh.usdPath.string();
            // Keyed by source path, so two geoms or two meshes naming the same file share one
            // copy.
            if (const auto done = conversion.usdMeshCopies.find(source); done != conversion.usdMeshCopies.end())
            {
                return done->second;
            }
            const std::string fileName = mesh.usdPath.filename().string();
            const std::string copyName = conversion.usdMeshCopyNames.nameFor(source, fileName);
            // For a stage '/a/robot.usda' this is '/a/robot/meshes'. A changed name from nameFor
            // means another source already holds this file name, and the extra folder keeps the
            // two files, and what they bring along, from overwriting each other.
            std::filesystem::path folder = stageFile.parent_path() / stageFile.stem() / "meshes";
            if (copyName != fileName)
            {
                folder /= std::filesystem::path(copyName).stem();
            }
            const std::filesystem::path copy = UsdImport::CopyUsdWithDependencies(source, folder);
            // An empty result is remembered as well: a copy that failed is not tried again, and
            // each geom that uses it reports its own error in AddUsdMesh.
            conversion.usdMeshCopies.emplace(source, copy.string());
            return copy;
        }

        //! A mesh that is a USD file of its own: copied with what it references into
        //! the stage's meshes folder and loaded below the geom prim as a payload.
        void AddUsdMesh(const GeomContext& context, const Mesh& mesh, const Vec3& scale)
        {
            // Payload and scale go on a child prim, which leaves the geom's own prim free for its
            // placement. The scale then acts below the placement and does not stretch the
            // translation.
            const pxr::UsdGeomXform mount = pxr::UsdGeomXform::Define(context.stage, context.prim.GetPath().AppendChild(pxr::TfToken("mount")));
            const std::filesystem::path stageFile = context.stage->GetRootLayer()->GetRealPath();
            // A stage that is no file has no folder to copy into.
            const std::filesystem::path copy = stageFile.empty() ? std::filesystem::path() : CopyUsdMesh(context.conversion, mesh, stageFile);
            if (copy.empty())
            {
                // Reported but not fatal: the mount stays without content and the import goes on.
                VQ::Debug::ITrace::Instance().Error(__FILE__, __LINE__, VQ_FUNCTION_SIGNATURE, "Mujoco Importer",
                                                    "cannot copy the USD mesh %s of geom %s", mesh.usdPath.string().c_str(),
                                                    context.geom.name.c_str());
            }
            else
            {
                mount.GetPrim().GetPayloads().AddPayload(RelativeTo(copy.string(), stageFile.parent_path().string()));
            }

            DebugLine("IsUsd branch - Checking scale: " + ScaleText(scale));
            const bool closeToOne = IsCloseToOne(scale);
            DebugLine(std::string("Is close to 1.0: ") + Bool(closeToOne));
            if (closeToOne)
            {
                DebugLine("Scale is 1.0, skipping ScaleOp");
                return;
            }
            DebugLine("Applying ScaleOp with value: " + ScaleText(scale));
            // The scale is applied here on the mount, so AddMeshGeom returns no scale for USD
            // meshes; returning it would scale the mesh twice.
            AddScaleOp(mount, scale);
            DebugLine("ScaleOp applied successfully");
        }

        //! Returns the scale the geom prim itself must apply to the points it
        //! shows: the mesh's, for a mesh whose points are written as its file has them.
        std::optional<Vec3> AddMeshGeom(const GeomContext& context)
        {
            const auto found = context.model.meshes.find(context.geom.mesh);
            // Covers both a name that is not in the model and an entry whose mesh pointer is null.
            // The prim still gets its attributes, and the geom is placed like any other.
            if (found == context.model.meshes.end() || !found->second.mesh)
            {
                // Validation refuses models naming undefined meshes; a mesh file that
                // could not be read leaves the geom without a shape.
                VQ::Debug::ITrace::Instance().Error(__FILE__, __LINE__, VQ_FUNCTION_SIGNATURE, "Mujoco Importer",
                                                    "geom %s uses mesh %s, which has no geometry", context.geom.name.c_str(),
                                                    context.geom.mesh.c_str());
                context.WriteAttributes(context.prim, false);
                return std::nullopt;
            }
            const MeshInfo& entry = found->second;
            // The writer lambda below captures this pointer by value, so the mesh stays alive for
            // as long as the writer exists.
            const std::shared_ptr<Mesh> mesh = entry.mesh;
            const bool isUsd = !mesh->usdPath.empty();
            DebugLine("Processing mesh: '" + context.geom.mesh + "'");
            DebugLine("Mesh scale value: " + ScaleText(entry.scale));
            DebugLine(std::string("IsUsd: ") + Bool(isUsd) + ", splitUsd: " + Bool(context.config.split_usd));
            if (isUsd)
            {
                AddUsdMesh(context, *mesh, entry.scale);
                return std::nullopt;
            }
            const float unitsPerMeter = context.config.units_per_meter;
            const Vec3 scale = entry.scale;
            // Indexing the map creates an empty entry the first time a mesh name is seen, and that
            // emptiness tells AddSharedGeometry to write the data. The writer receives the unit
            // factor but not the mesh's scale, so the returned scale has to be applied on the
            // prim.
            AddSharedGeometry(
                context, context.conversion.writtenMeshes[context.geom.mesh],
                [mesh, unitsPerMeter](const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path) { CreateMeshPrim(stage, path, *mesh, unitsPerMeter); },
                &scale);
            return scale;
        }

        void AddHfieldGeom(const GeomContext& context)
        {
            const auto found = context.model.hfields.find(context.geom.hfield);
            if (found == context.model.hfields.end())
            {
                // A geom naming an unknown height field keeps its attributes and placement but
                // gets no points.
                context.WriteAttributes(context.prim, false);
                return;
            }
            const MJCFHField& hfield = found->second;
            const ImportConfig& config = context.config;
            AddSharedGeometry(
                context, context.conversion.writtenHeightFields[context.geom.hfield],
                [&hfield, &config](const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path) {
                    // Mind the argument order: the row count comes before the four sizes, the
                    // column count after them. The captured references are good because the writer
                    // runs before AddSharedGeometry returns.
                    CreateHfieldMeshPrim(stage, path, config, hfield.elevation, hfield.nrow, hfield.size[0], hfield.size[1], hfield.size[2],
                                         hfield.size[3], hfield.ncol);
                },
                nullptr);
        }
        //! The geom itself, or, when it has no name (world geoms), a copy in
        //! storage with the name an empty name gives its prim and files.
        const MJCFGeom& WithName(const MJCFGeom& geom, std::optional<MJCFGeom>& storage)
        {
            if (!geom.name.empty())
            {
                return geom;
            }
            // The returned reference may point into storage, so the caller has to keep its
            // optional alive for as long as it uses the geom. Copying is limited to unnamed geoms.
            storage.emplace(geom);
            storage->name = makeValidUsdName("");
            return *storage;
        }
    } // namespace

    pxr::UsdPrim MJCFImporter::createVisualGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                                                const ImportConfig& importConfig, const std::string& primName)
    {
        std::optional<MJCFGeom> renamed;
        const MJCFGeom& named = WithName(geom, renamed);
        // The path maker gets the name as the model has it, possibly empty, along with the valid
        // USD form. The suffix keeps the visual prim apart from a collision prim of the same geom
        // under the same parent.
        const pxr::SdfPath path = m_conversion.geomNames.MakeSuffixed(usdStage, parentPath, geom.name, makeValidUsdName(named.name), "_vis");
        return createPrimitiveGeom(usdStage, path.GetString(), named, m_conversion.assetCopies, importConfig, primName, true);
    }

    pxr::UsdPrim MJCFImporter::createCollisionGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                                                   const ImportConfig& importConfig, const std::string& primName)
    {
        std::optional<MJCFGeom> renamed;
        const MJCFGeom& named = WithName(geom, renamed);
        const pxr::SdfPath path = m_conversion.geomNames.MakeSuffixed(usdStage, parentPath, geom.name, makeValidUsdName(named.name), "_col");
        const pxr::UsdPrim prim = createPrimitiveGeom(usdStage, path.GetString(), named, m_conversion.assetCopies, importConfig, primName, false);
        // createPrimitiveGeom returns an invalid prim when the stage is gone; applying APIs to it
        // or recording its path would then make no sense.
        if (prim.IsValid())
        {
            applyCollisionApis(prim, named);
            // The value is the path of the parent, not of the collision prim itself. The key is
            // the name after WithName, so it is the substitute name for a geom without one.
            m_conversion.collisionPrimPaths[named.name] = parentPath;
        }
        return prim;
    }

    pxr::UsdPrim MJCFImporter::createPrimitiveGeom(const pxr::UsdStageWeakPtr& usdStage, const std::string& primPath, const MJCFGeom& geom,
                                                   const AssetFileMap& files, const ImportConfig& importConfig,
                                                   [[maybe_unused]] const std::string& primName, [[maybe_unused]] bool isVisual)
    {
        // The strong reference keeps the stage alive until the method returns. If the stage has
        // already expired, the caller gets an invalid prim.
        const pxr::UsdStageRefPtr stageRef = usdStage.lock();
        if (!stageRef)
        {
            return pxr::UsdPrim();
        }
        const pxr::SdfPath path(primPath);
        // Defined without a type; the schema calls below, or AddSharedGeometry, set the type on
        // the same path. A geom whose mesh is a USD file stays typeless and acts as parent of the
        // mount.
        const pxr::UsdPrim prim = stageRef->DefinePrim(path, pxr::TfToken());
        const float scale = importConfig.units_per_meter;
        std::optional<Vec3> meshScale;
        // Needed for a mesh in a stage file of its own, where the look has to be bound inside that
        // stage. The geom is captured by reference, so the function must not be kept beyond this
        // call.
        const std::function<void(const pxr::UsdStageRefPtr&, const pxr::UsdPrim&)> addLook =
            [this, &geom](const pxr::UsdStageRefPtr& meshStage, const pxr::UsdPrim& meshPrim) { addGeomMaterial(meshStage, meshPrim, geom); };

        switch (geom.type)
        {
        case GeomCapsule:
        {
            double height = 0.0;
            double radius = 0.0;
            CapsuleSize(geom, scale, height, radius);
            const pxr::UsdGeomCapsule capsule = pxr::UsdGeomCapsule::Define(stageRef, path);
            capsule.CreateRadiusAttr(pxr::VtValue(radius));
            capsule.CreateHeightAttr(pxr::VtValue(height));
            // X has to match the capsule branch of Placement, which turns X onto the geom's axis.
            // The extent below uses the same axis: height 0.4 and radius 0.05 reach 0.25 along X
            // and 0.05 on Y and Z.
            capsule.CreateAxisAttr(pxr::VtValue(pxr::UsdGeomTokens->x));
            pxr::VtVec3fArray extent;
            pxr::UsdGeomCapsule::ComputeExtent(height, radius, pxr::UsdGeomTokens->x, &extent);
            capsule.CreateExtentAttr(pxr::VtValue(extent));
            break;
        }
        case GeomSphere:
        {
            const pxr::UsdGeomSphere sphere = pxr::UsdGeomSphere::Define(stageRef, path);
            const double radius = static_cast<double>(geom.size[0]) * scale;
            sphere.CreateRadiusAttr(pxr::VtValue(radius));
            pxr::VtVec3fArray extent;
            pxr::UsdGeomSphere::ComputeExtent(radius, &extent);
            sphere.CreateExtentAttr(pxr::VtValue(extent));
            break;
        }
        case GeomCylinder:
        {
            double height = 0.0;
            double radius = 0.0;
            CapsuleSize(geom, scale, height, radius);
            const pxr::UsdGeomCylinder cylinder = pxr::UsdGeomCylinder::Define(stageRef, path);
            // Z is already the MJCF axis, so Placement adds no correcting turn when there is no
            // fromto.
            cylinder.CreateAxisAttr(pxr::VtValue(pxr::UsdGeomTokens->z));
            pxr::VtVec3fArray extent;
            pxr::UsdGeomCylinder::ComputeExtent(height, radius, pxr::UsdGeomTokens->z, &extent);
            cylinder.CreateExtentAttr(pxr::VtValue(extent));
            cylinder.CreateHeightAttr(pxr::VtValue(height));
            cylinder.CreateRadiusAttr(pxr::VtValue(radius));
            break;
        }
        case GeomBox:
        {
            const Vec3 half = HalfSizes(geom, scale);
            WriteBoxMesh(pxr::UsdGeomMesh::Define(stageRef, path), half[0], half[1], half[2]);
            break;
        }
        case GeomEllipsoid:
        {
            const Vec3 radii = HalfSizes(geom, scale);
            WriteEllipsoidMesh(pxr::UsdGeomMesh::Define(stageRef, path), 30, 30, radii[0], radii[1], radii[2]);
            break;
        }
        case GeomPlane:
            WritePlane(stageRef, path, geom, scale);
            break;
        case GeomMesh:
            meshScale = AddMeshGeom(GeomContext{ model(), m_conversion, stageRef, prim, geom, files, importConfig, addLook });
            break;
        case GeomHField:
            AddHfieldGeom(GeomContext{ model(), m_conversion, stageRef, prim, geom, files, importConfig, addLook });
            break;
        // A type without a case leaves a prim with no shape, which still receives its attributes
        // and placement below.
        default:
            break;
        }
        // Meshes and height fields are left out because AddMeshGeom and AddHfieldGeom deal with
        // attributes themselves: with split_usd they may belong in the separate file, and a
        // sharing geom must write them after its blocks.
        if (geom.type != GeomMesh && geom.type != GeomHField)
        {
            addCollisionGeomParse(prim, geom, importConfig, files, model().hfields, false);
        }

        if (prim.IsValid())
        {
            Vec3d translation;
            QuatD rotation;
            Placement(geom, translation, rotation);
            pxr::GfMatrix4d matrix;
            // The matrix starts uninitialised, and the two calls below set just their own parts,
            // so the identity has to come first. Lengths turn into stage units here: pos 0 0 0.5
            // with 100 units per metre gives a translation of 50, while the rotation is not
            // scaled.
            matrix.SetIdentity();
            matrix.SetTranslateOnly(pxr::GfVec3d(translation[0], translation[1], translation[2]) * static_cast<double>(scale));
            matrix.SetRotateOnly(toUsdQuat<pxr::GfQuatd>(rotation));
            setTransformOp(pxr::UsdGeomXformable(prim), matrix, true);
            // The points are the mesh file's, shared by every geom of the mesh;
            // a scale after the placement scales them in the geom's own frame,
            // as MuJoCo scales the vertices, a negative axis mirroring them.
            if (meshScale && !IsCloseToOne(*meshScale))
            {
                // With mesh scale (0.1, 1, 1), a point written at (10, 0, 0) moves to (1, 0, 0)
                // and is then rotated and translated. USD meshes and height fields leave meshScale
                // empty and don't get here.
                AddScaleOp(pxr::UsdGeomXformable(prim), *meshScale);
            }
        }
        return prim;
    }
} // namespace mujoco
