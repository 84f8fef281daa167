/*
 * Holds the table of metadata fields that may appear on layers, prims and properties, and looks
 * entries up by name and owner. The table is built once, on first use, and then shared by all
 * callers. An entry's kind says how its value is stored; the value type is filled in only for
 * plain values and stays default for dictionaries and list ops.
 */
#include <pxr/usd/sdf/fieldTable.h>

#include <pxr/usd/sdf/valueTypeNames.h>

namespace pxr
{
    const std::vector<Sdf_FieldInfo>& Sdf_GetFieldTable()
    {
        // Initialization of a function-level static runs once even when threads race to it. The
        // vector is never freed, so pointers handed out by Sdf_FindField stay valid until the
        // process ends.
        static const std::vector<Sdf_FieldInfo>* table = [] {
            const auto& t = *SdfValueTypeNames;
            constexpr int L = Sdf_OwnerLayer;
            constexpr int P = Sdf_OwnerPrim;
            constexpr int R = Sdf_OwnerProperty;
            using K = Sdf_FieldKind;
            auto* v = new std::vector<Sdf_FieldInfo>{
                // Comments and documentation first, then by name.
                { TfToken("comment"), K::Value, t.String, L | P | R },
                { TfToken("doc"), K::Value, t.String, L | P | R },
                { TfToken("active"), K::Value, t.Bool, P },
                { TfToken("apiSchemas"), K::TokenListOp, {}, P },
                { TfToken("assetInfo"), K::Dictionary, {}, P },
                { TfToken("bindMaterialAs"), K::Value, t.Token, R },
                { TfToken("colorSpace"), K::Value, t.Token, R },
                { TfToken("customData"), K::Dictionary, {}, P | R },
                { TfToken("customLayerData"), K::Dictionary, {}, L },
                { TfToken("defaultPrim"), K::Value, t.Token, L },
                { TfToken("displayGroup"), K::Value, t.String, R },
                { TfToken("displayName"), K::Value, t.String, P | R },
                { TfToken("elementSize"), K::Value, t.Int, R },
                { TfToken("endTimeCode"), K::Value, t.Double, L },
                { TfToken("framesPerSecond"), K::Value, t.Double, L },
                { TfToken("hidden"), K::Value, t.Bool, P | R },
                { TfToken("inherits"), K::PathListOp, {}, P },
                { TfToken("instanceable"), K::Value, t.Bool, P },
                { TfToken("interpolation"), K::Value, t.Token, R },
                { TfToken("kilogramsPerUnit"), K::Value, t.Double, L },
                { TfToken("kind"), K::Value, t.Token, P },
                { TfToken("metersPerUnit"), K::Value, t.Double, L },
                { TfToken("payload"), K::PayloadListOp, {}, P },
                { TfToken("references"), K::ReferenceListOp, {}, P },
                { TfToken("renderType"), K::Value, t.Token, R },
                { TfToken("specializes"), K::PathListOp, {}, P },
                { TfToken("startTimeCode"), K::Value, t.Double, L },
                { TfToken("timeCodesPerSecond"), K::Value, t.Double, L },
                { TfToken("upAxis"), K::Value, t.Token, L },
            };
            return v;
        }();
        return *table;
    }

    const Sdf_FieldInfo* Sdf_FindField(const std::string& name, int owner)
    {
        for (const Sdf_FieldInfo& f : Sdf_GetFieldTable())
        {
            // The owners are bit flags, so "doc" holds 1 | 2 | 4 = 7 and matches each owner, while
            // "kind" holds 2 and a search for a layer field gives 2 & 1 = 0. A known name on the
            // wrong owner therefore returns null, just like an unknown name.
            if ((f.owners & owner) && f.name == name)
            {
                return &f;
            }
        }
        return nullptr;
    }
} // namespace pxr
