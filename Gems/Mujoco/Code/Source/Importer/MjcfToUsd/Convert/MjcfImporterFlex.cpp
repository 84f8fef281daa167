#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshPrims.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdMeshPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Debug/Report.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>

#include <filesystem>
#include <iostream>

namespace mujoco
{
    namespace
    {
        void SetText(const pxr::UsdPrim& prim, const char* name, const std::string& value)
        {
            setCustomAttribute(prim, name, pxr::SdfValueTypeNames->String, pxr::VtValue(value));
        }

        //! Half the extent of the component's lattice along each axis.
        std::array<float, 3> FlexHalfSizes(const MJCFFlexComp& flex)
        {
            std::array<float, 3> half{};
            for (std::size_t i = 0; i < half.size(); ++i)
            {
                // Counts are taken as signed: a count of 0 gives a negative size, never a huge one.
                const auto count = static_cast<std::int32_t>(flex.count[i]);
                half[i] = static_cast<float>(count - 1) * flex.spacing[i] * 0.5f;
            }
            return half;
        }

        //! What the conversion makes of a component's type.
        enum FlexShape : std::int32_t
        {
            FlexLattice, //!< grid and box: a plane in two dimensions, a box in three
            FlexCylinder,
            FlexEllipsoid,
            FlexCircle, //!< not written
            FlexMesh, //!< the component's mesh file
            FlexNoSurface,
        };
        constexpr NamedCode FlexTypes[] = {
            { "grid", FlexLattice },        { "box", FlexLattice },   { "cylinder", FlexCylinder },
            { "ellipsoid", FlexEllipsoid }, { "circle", FlexCircle }, { "mesh", FlexMesh },
        };

        //! The procedural surface of the component's shape; nothing for a shape without one.
        void WriteFlexSurface(const pxr::UsdGeomMesh& mesh, const MJCFFlexComp& flex, std::int32_t shape)
        {
            const auto [hx, hy, hz] = FlexHalfSizes(flex);
            switch (shape)
            {
            case FlexLattice:
                if (flex.dim == 2)
                {
                    WritePlaneMesh(mesh, hx, hy);
                }
                else if (flex.dim == 3)
                {
                    WriteBoxMesh(mesh, hx, hy, hz);
                }
                break;
            case FlexCylinder:
                WriteCylinderMesh(mesh, 12, 12, hx * 0.5f, hy * 0.5f, hz);
                break;
            case FlexEllipsoid:
                WriteEllipsoidMesh(mesh, 12, 12, hx * 0.5f, hy * 0.5f, hz * 0.5f);
                break;
            default:
                break;
            }
        }

        //! A prim qualifies as the connector when it is a collision geom of that
        //! mesh whose name marks it as a connector.
        bool IsSphConnectorGeom(const pxr::UsdPrim& prim, const std::string& mesh)
        {
            const pxr::UsdAttribute geomMark = prim.GetAttribute(pxr::TfToken("mjcfGeom"));
            bool isGeom = false;
            if (!geomMark.IsValid() || !geomMark.Get(&isGeom) || !isGeom)
            {
                return false;
            }
            std::string geomMesh;
            if (const pxr::UsdAttribute meshAttribute = prim.GetAttribute(pxr::TfToken("mesh")); meshAttribute.IsValid())
            {
                meshAttribute.Get(&geomMesh);
            }
            return geomMesh == mesh && prim.GetName().GetString().find("sph_connector") != std::string::npos;
        }
    } // namespace

    void MJCFImporter::addFlexComps(const pxr::UsdStageRefPtr& usdStage, const pxr::UsdPrim& bodyPrim, const MJCFBody& body,
                                    const ImportConfig& importConfig)
    {
        if (!bodyPrim.IsValid())
        {
            return;
        }
        // The body's sites come first; defined over a site of that name the
        // container would turn the site into an Xform. An Xform there already is
        // the container of an earlier call.
        const pxr::SdfPath plainPath(bodyPrim.GetPath().GetString() + "/flexComps");
        const pxr::UsdPrim existing = usdStage->GetPrimAtPath(plainPath);
        const std::string containerPath = !existing.IsValid() || existing.GetTypeName() == pxr::TfToken("Xform")
            ? plainPath.GetString()
            : m_conversion.uniquePrimPaths.Make(usdStage, plainPath).GetString();
        pxr::UsdGeomXform::Define(usdStage, pxr::SdfPath(containerPath));

        for (const MJCFFlexComp& flex : body.flexcomps)
        {
            // The reader leaves these out, counted; a mesh prim without a surface would stand for nothing.
            if (!flexCompHasSurface(flex))
            {
                continue;
            }
            const pxr::UsdGeomMesh mesh = pxr::UsdGeomMesh::Define(usdStage, pxr::SdfPath(containerPath + "/" + makeValidUsdName(flex.name)));
            const pxr::UsdPrim prim = mesh.GetPrim();
            SetText(prim, "mujoco:type", "flexcomp");
            SetText(prim, "mujoco:xml", flex.xml);

            const std::int32_t shape = codeByName(FlexTypes, flex.type, FlexNoSurface);
            WriteFlexSurface(mesh, flex, shape);
            if (shape == FlexMesh)
            {
                const auto found = model().meshes.find("flex:" + flex.file);
                if (found != model().meshes.end() && found->second.mesh)
                {
                    CreateMeshPrim(usdStage, prim.GetPath(), *found->second.mesh, importConfig.units_per_meter);
                }
                // The copy's name: a file of the same name from another folder is copied under another.
                const auto copy = m_conversion.assetCopies.find("flex:" + flex.file);
                const std::filesystem::path file = std::filesystem::path(validUtf8FileName(importConfig.model_name)) / "meshes" /
                    (copy == m_conversion.assetCopies.end() ? flex.meshPath.filename() : std::filesystem::path(copy->second).filename());
                SetText(prim, "mujoco:file", file.lexically_normal().generic_string());
            }

            setTransformOp(mesh, poseMatrix(flex.pos, toUsdQuat<pxr::GfQuatd>(flexRotation(flex, model().compiler))), false);

            // Only a material of the model gives a look; the component's colour does not.
            if (const auto found = model().materials.find(flex.material); !flex.material.empty() && found != model().materials.end())
            {
                addMaterial(usdStage, prim, &found->second, nullptr, false);
            }
        }
    }

    void MJCFImporter::addSphConnectors()
    {
        for (const MJCFSphConnector& connector : model().sphConnectors)
        {
            const auto body = m_conversion.bodyPrims.find(connector.body);
            if (body == m_conversion.bodyPrims.end())
            {
                std::cerr << "[SPH Connector] Warning: Body '" << connector.body << "' not found for SPH connector" << std::endl;
                continue;
            }
            bool marked = false;
            for (const pxr::UsdPrim& prim : pxr::UsdPrimRange(body->second))
            {
                if (!IsSphConnectorGeom(prim, connector.mesh))
                {
                    continue;
                }
                setCustomAttribute(prim, "mjcfSphConnector", pxr::SdfValueTypeNames->Bool, pxr::VtValue(true));
                setCustomAttribute(prim, "tetrahedronRadius", pxr::SdfValueTypeNames->Float, pxr::VtValue(connector.radius));
                std::cout << "[SPH Connector] Added marker attributes to existing geom '" << prim.GetName().GetString() << "' in body '"
                          << connector.body << "', mesh='" << connector.mesh << "', radius=" << formatGeneral(static_cast<double>(connector.radius))
                          << std::endl;
                marked = true;
                break;
            }
            if (!marked)
            {
                std::cerr << "[SPH Connector] Warning: Could not find SPH connector geom for body '" << connector.body << "', mesh='"
                          << connector.mesh << "'" << std::endl;
            }
        }
    }
} // namespace mujoco
