/*
 * Turns one mesh into a series of level-of-detail meshes on the same stage. SegmentMesh must run
 * first: it fills the component list and two flag lists parallel to it, which the writing and
 * merging methods read by index. The writers gather pointers to the components that are not
 * removed and pass them to WriteComponents, which joins them into a single triangle mesh. The
 * simplified levels draw on the simplifiers loaded by PrepareSimplifiers, while the hull methods
 * overwrite components in place, so whatever needs the segmented shapes has to be done before
 * them.
 */
#include <Common/MeshProcess/LodMeshContext.h>

#include <Common/MeshProcess/ConvexHullBuilder.h>
#include <Common/StageProcess.h>

#include <VqCore/Debug/Report.h>

#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace UsdImport
{
    using namespace pxr;

    void LodMeshContext::SegmentMesh(const StageProcessOptions& options)
    {
        normalAngleDegrees = 30.0;
        weldTolerance = 1e-5;

        // Integer division ignores an incomplete last triangle: 7 indices give 2.
        const std::size_t triangleCount = indices.size() / 3;
        std::size_t dropped = 0;
        if (indices.size() >= 3)
        {
            // Records are appended, so the list has to be empty on entry.
            triangles.reserve(triangleCount);
            for (std::size_t t = 0; t < triangleCount; ++t)
            {
                MeshProcess::TriangleRecord record;
                record.materialIndex = t < faceMaterialIndices.size() ? faceMaterialIndices[t] : 0;
                bool pointsExist = true;
                for (std::size_t k = 0; k < 3; ++k)
                {
                    const uint32_t pointIndex = indices[3 * t + k];
                    pointsExist = pointsExist && pointIndex < points.size();
                    if (pointsExist)
                    {
                        const GfVec3f& p = points[pointIndex];
                        record.corners[k] = { p[0], p[1], p[2] };
                    }
                    // UVs are stored per triangle corner, not per point: corner 1 of triangle 2
                    // reads uvs[7]. A corner past the end of the list gets (0, 0).
                    const bool hasUv = 3 * t + k < uvs.size();
                    record.uvs[k] = { hasUv ? uvs[3 * t + k].GetX() : 0.0, hasUv ? uvs[3 * t + k].GetY() : 0.0 };
                }
                // From the first bad index on, the corners of the record are left unset, so it
                // must not reach the segmenter.
                if (!pointsExist)
                {
                    ++dropped;
                    continue;
                }
                triangles.push_back(record);
            }
        }
        VQ_Warning("Warning", dropped == 0, "Mesh %s: %zu triangles name points that do not exist and are left out",
                   mesh.GetPath().GetString().c_str(), dropped);

        segmenter.Segment(triangles, normalAngleDegrees, weldTolerance, components);

        smallFlags.assign(components.size(), false);
        // A component with exactly the limit counts as large: with a limit of 100, 300 indices are
        // large and 297 are small.
        for (std::size_t k = 0; k < components.size(); ++k)
        {
            // Triangles against the limit: three times a limit past 2^64 / 3 would wrap.
            smallFlags[k] = components[k].indices.size() / 3 < options.lodMinTriangleCount;
        }
        removedFlags.assign(components.size(), false);
    }

    void LodMeshContext::WriteLodMesh(const std::string& suffix, bool doubleSided)
    {
        // The pointers lead into components, which must not be resized until WriteComponents
        // returns.
        std::vector<const MeshProcess::MeshComponent*> live;
        for (std::size_t k = 0; k < components.size(); ++k)
        {
            if (!removedFlags[k])
            {
                live.push_back(&components[k]);
            }
        }
        WriteComponents(suffix, doubleSided, live);
    }

    void LodMeshContext::PrepareSimplifiers()
    {
        // Clearing before resizing gives fresh slots, so those skipped below stay uninitialised
        // and their index still matches the component's.
        simplifiers.clear();
        simplifiers.resize(components.size());
        for (std::size_t k = 0; k < components.size(); ++k)
        {
            if (!smallFlags[k] && !removedFlags[k])
            {
                simplifiers[k].Initialize(components[k].points, components[k].indices, components[k].uvs);
            }
        }
    }

    void LodMeshContext::WriteSimplifiedLodMesh(const std::string& suffix, bool doubleSided, double keptFraction)
    {
        // Sized up front because live keeps pointers to its elements; growing it in the loop would
        // leave them dangling.
        std::vector<MeshProcess::MeshComponent> simplified(components.size());
        std::vector<const MeshProcess::MeshComponent*> live;
        for (std::size_t k = 0; k < components.size(); ++k)
        {
            if (removedFlags[k])
            {
                continue;
            }
            // Small components, and all of them if PrepareSimplifiers has not run, are written as
            // they stand.
            if (k < simplifiers.size() && simplifiers[k].IsInitialized())
            {
                // The fraction applies to the component's own triangle count, not to the previous
                // level's: 101 triangles at 0.25 give 25.25, rounded up to 26. The simplifier
                // carries on from its last state, so the fractions have to fall from call to call
                // to have an effect.
                const std::size_t target = static_cast<std::size_t>(std::ceil(static_cast<double>(components[k].indices.size() / 3) * keptFraction));
                simplifiers[k].Simplify(std::max<std::size_t>(target, 1));
                simplified[k] = simplifiers[k].Extract();
                live.push_back(&simplified[k]);
            }
            else
            {
                live.push_back(&components[k]);
            }
        }
        WriteComponents(suffix, doubleSided, live);
    }

    void LodMeshContext::WriteComponents(const std::string& suffix, bool doubleSided,
                                         const std::vector<const MeshProcess::MeshComponent*>& live) const
    {
        std::size_t pointCount = 0;
        std::size_t indexCount = 0;
        for (const MeshProcess::MeshComponent* component : live)
        {
            pointCount += component->points.size();
            indexCount += component->indices.size();
        }
        VtVec3fArray levelPoints;
        VtIntArray levelIndices;
        VtVec2fArray levelUvs;
        levelPoints.reserve(pointCount);
        levelIndices.reserve(indexCount);
        levelUvs.reserve(indexCount);
        for (const MeshProcess::MeshComponent* component : live)
        {
            // Indices start at zero in each component, so they are shifted by the points already
            // written: after a first component of 8 points, index 2 of the second becomes 10.
            const int32_t offset = static_cast<int32_t>(levelPoints.size());
            for (const auto& p : component->points)
            {
                levelPoints.push_back(GfVec3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
            }
            for (uint64_t index : component->indices)
            {
                levelIndices.push_back(static_cast<int32_t>(index) + offset);
            }
            for (const auto& uv : component->uvs)
            {
                levelUvs.push_back(GfVec2f(static_cast<float>(uv[0]), static_cast<float>(uv[1])));
            }
        }

        const UsdPrim source = mesh.GetPrim();
        // The level becomes a sibling of its source: /World/Chair with the suffix _lod1 is defined
        // at /World/Chair_lod1.
        const SdfPath path = source.GetParent().GetPath().AppendChild(TfToken(source.GetName().GetString() + suffix));
        UsdGeomMesh level = UsdGeomMesh::Define(source.GetStage(), path);
        if (!level.GetPrim().IsValid())
        {
            throw std::runtime_error("Failed to crate UsdGeomMesh.");
        }
        level.CreatePointsAttr().Set(levelPoints);
        level.CreateFaceVertexIndicesAttr().Set(levelIndices);
        level.CreateFaceVertexCountsAttr().Set(VtIntArray(levelIndices.size() / 3, 3));

        // Missing UVs arrive as zeros, so a level whose UVs all lie within about 1e-6 of the
        // origin gets no st primvar. The values run parallel to the face-vertex indices, as
        // faceVarying requires.
        const bool hasUvs = std::any_of(levelUvs.begin(), levelUvs.end(), [](const GfVec2f& uv) { return uv * uv > 1e-12f; });
        if (hasUvs)
        {
            UsdGeomPrimvarsAPI(level.GetPrim())
                .CreatePrimvar(TfToken("st"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->faceVarying)
                .Set(levelUvs);
        }
        // Only the first material of the list is bound, and to the whole level.
        if (!materials.empty())
        {
            const UsdShadeMaterial material(materials.front().material);
            if (material)
            {
                UsdShadeMaterialBindingAPI::Apply(level.GetPrim()).Bind(material);
            }
        }
        // Without this, USD's fallback scheme, catmullClark, would have the triangles smoothed.
        level.CreateSubdivisionSchemeAttr().Set(UsdGeomTokens->none);
        if (doubleSided)
        {
            level.CreateDoubleSidedAttr().Set(true);
        }
    }

    void LodMeshContext::ReplaceWithConvexHull(MeshProcess::MeshComponent& component)
    {
        MeshProcess::ConvexHullBuilder builder;
        const MeshProcess::ConvexHullMesh hull = builder.GetConvexHull(component.points.data(), component.points.size(), true,
                                                                       false, MeshProcess::kConvexHullDefaultEpsilon);
        component.indices = hull.indices;
        component.points = hull.vertices;

        std::vector<std::array<double, 2>> vertexUvs;
        if (!component.points.empty())
        {
            // Spherical mapping around the mean of the hull's vertices: u is the angle about the y
            // axis, v the height. A vertex straight along +x gets u = atan2(1, 0) / 2 pi + 0.5 =
            // 0.75 and v = 0.5.
            MeshProcess::Vec3 centre{ 0.0, 0.0, 0.0 };
            for (const MeshProcess::Vec3& p : component.points)
            {
                centre = MeshProcess::Add(centre, p);
            }
            centre = MeshProcess::Scale(centre, 1.0 / static_cast<double>(component.points.size()));
            vertexUvs.reserve(component.points.size());
            for (const MeshProcess::Vec3& p : component.points)
            {
                const MeshProcess::Vec3 d = MeshProcess::Sub(p, centre);
                // The floor avoids a division by zero for a vertex lying on the centre, which gets
                // (0.5, 0.5).
                const double length = std::max(MeshProcess::Length(d), 1e-10);
                vertexUvs.push_back({ std::atan2(d[0] / length, d[2] / length) / 6.2831852 + 0.5, (d[1] / length) * 0.5 + 0.5 });
            }
        }
        component.uvs.clear();
        component.uvs.reserve(component.indices.size());
        for (uint64_t index : component.indices)
        {
            // Expands the UVs from one per vertex to one per corner, the layout WriteComponents
            // expects; at() throws if an index names no hull vertex.
            component.uvs.push_back(vertexUvs.at(index));
        }
    }

    void LodMeshContext::MergeIntoConvexHull()
    {
        if (components.empty())
        {
            return;
        }
        // Collected apart because the first component is itself one of the sources.
        std::vector<MeshProcess::Vec3> merged;
        for (std::size_t k = 0; k < components.size(); ++k)
        {
            if (!removedFlags[k])
            {
                merged.insert(merged.end(), components[k].points.begin(), components[k].points.end());
            }
        }
        // The early return makes begin() + 1 valid. The other components drop out of any level
        // written from here on.
        std::fill(removedFlags.begin() + 1, removedFlags.end(), true);
        components.front().points = std::move(merged);
        ReplaceWithConvexHull(components.front());
    }
} // namespace UsdImport
