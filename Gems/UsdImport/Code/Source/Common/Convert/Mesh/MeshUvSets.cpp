/*
 * Turns the UV primvars of a mesh into plain UV arrays, laid out per corner or per point as the
 * caller asks. Candidates come from GetUvPrimvars, have their indices applied, and are then
 * copied, expanded or zero-filled depending on their interpolation. The outer functions build on
 * this: one guarantees that at least one set exists, and the next relies on that to take the
 * first.
 */
#include <Common/Convert/Mesh/MeshConvertUtil.h>

#include <VqCore/Debug/Report.h>

#include <pxr/usd/usdGeom/tokens.h>

namespace UsdImport
{
    using namespace pxr;

    namespace
    {
        // The primvar's values with its indices applied. An index outside the
        // values leaves (0, 0) at its position, after the primvar's own report.
        VtVec2fArray FlattenedValues(const UsdGeomPrimvar& primvar)
        {
            VtVec2fArray values;
            // Success ends here, and so does failure without indices, as there is nothing to
            // repair. Only an indexed primvar that failed to flatten goes on to the tolerant copy
            // below.
            if (primvar.ComputeFlattened(&values) || !primvar.IsIndexed())
            {
                return values;
            }
            VtVec2fArray authored;
            VtIntArray indices;
            primvar.GetAttr().Get(&authored);
            primvar.GetIndices(&indices);
            if (authored.empty())
            {
                return values;
            }
            // Sized by the indices, so positions stay aligned with the mesh. With 3 values,
            // indices {0, 7, 2} give value 0, (0, 0), value 2.
            values.assign(indices.size(), GfVec2f(0.0f, 0.0f));
            for (std::size_t i = 0; i < indices.size(); ++i)
            {
                if (indices[i] >= 0 && static_cast<std::size_t>(indices[i]) < authored.size())
                {
                    values[i] = authored[static_cast<std::size_t>(indices[i])];
                }
            }
            return values;
        }

        std::size_t OutputLength(const UsdGeomMesh& mesh, bool faceVarying)
        {
            return faceVarying ? GetFaceVertexIndices(mesh).size() : GetPoints(mesh).size();
        }
    } // namespace

    void GetUvs(VQStd::vector<UvSet>& sets, const UsdGeomMesh& mesh, const bool faceVarying, bool flipV)
    {
        const VtVec3fArray points = GetPoints(mesh);
        const VtIntArray faceVertexIndices = GetFaceVertexIndices(mesh);

        std::vector<UsdGeomPrimvar> candidates;
        GetUvPrimvars(mesh, candidates);
        std::vector<UvPrimvarData> records;
        records.reserve(candidates.size());
        for (const UsdGeomPrimvar& primvar : candidates)
        {
            records.push_back({ FlattenedValues(primvar), primvar.GetInterpolation(), primvar.GetAttr().GetBaseName() });
        }

        sets.reserve(sets.size() + records.size());
        for (const UvPrimvarData& record : records)
        {
            UvSet set;
            // The base name is the last part of the attribute name, so "primvars:st" becomes the
            // set "st".
            set.name = record.name.GetString().c_str();
            // Flipping mirrors V within the unit range: 0.25 becomes 0.75. U is never changed.
            auto append = [&](const GfVec2f& uv) { set.uvs.emplace_back(uv[0], flipV ? 1.0f - uv[1] : uv[1]); };
            const bool perPoint = record.interpolation == UsdGeomTokens->vertex || record.interpolation == UsdGeomTokens->varying;
            if (record.values.empty())
            {
                // Reached when an indexed primvar has indices but no values. The zeros keep the
                // set as long as the layout asked for, so it can still be indexed.
                set.uvs.assign(faceVarying ? faceVertexIndices.size() : points.size(), VQ::Vector2(0.0f, 0.0f));
            }
            else if (faceVarying && record.interpolation == UsdGeomTokens->faceVarying)
            {
                set.uvs.reserve(record.values.size());
                for (const GfVec2f& uv : record.values)
                {
                    append(uv);
                }
            }
            else if (faceVarying && perPoint)
            {
                // Per-point values expand to one per corner; a corner naming a
                // point without a value gets (0, 0).
                set.uvs.reserve(faceVertexIndices.size());
                // For indices {0, 1, 2, 2, 1, 3}, four point values become six, with those of
                // points 1 and 2 repeated.
                for (int index : faceVertexIndices)
                {
                    const bool valid = index >= 0 && static_cast<std::size_t>(index) < record.values.size();
                    append(valid ? record.values[static_cast<std::size_t>(index)] : GfVec2f(0.0f, 0.0f));
                }
            }
            else if (!faceVarying && perPoint)
            {
                set.uvs.reserve(record.values.size());
                for (const GfVec2f& uv : record.values)
                {
                    append(uv);
                }
            }
            else
            {
                // Given the filter in GetUvPrimvars, this is reached only by a faceVarying primvar
                // when per-point output is asked for: a point may have several corner values, and
                // none is chosen. The set is appended with its name and no UVs.
                VQ_Error("Error", false, "InterpolationError. UV's interpolation is %s, which is not support",
                         record.interpolation.GetText());
            }
            sets.push_back(std::move(set));
        }
    }

    void GetUvSets(VQStd::vector<UvSet>& sets, const UsdGeomMesh& mesh, const bool faceVarying, bool flipV)
    {
        GetUvs(sets, mesh, faceVarying, flipV);
        // Tests the whole list, so sets the caller already had also suppress the fallback, as does
        // a set that was appended without UVs.
        if (sets.empty())
        {
            UvSet set;
            set.name = "st";
            set.uvs.assign(OutputLength(mesh, faceVarying), VQ::Vector2(0.0f, 0.0f));
            sets.push_back(std::move(set));
        }
    }

    void GetFirstUvSet(const UsdGeomMesh& mesh, bool faceVarying, bool flipV, VQStd::vector<VQ::Vector2>& result)
    {
        VQStd::vector<UvSet> sets;
        GetUvSets(sets, mesh, faceVarying, flipV);
        // front() relies on GetUvSets leaving at least one set. The local list is discarded
        // afterwards, so its storage can be moved out.
        result = std::move(sets.front().uvs);
    }
} // namespace UsdImport
