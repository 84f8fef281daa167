/*
 * Pairs a prim with a filter and hands back its composition arcs as a vector of small value
 * objects. An arc wraps its own copy of one prim index node, and the inline accessors read
 * straight from that copy. The copy shares ownership of the node's layer stack, so an arc stays
 * readable after the query that returned it is gone.
 */
#pragma once
// UsdPrimCompositionQuery: the composition arcs that contribute to a prim,
// strongest first, optionally filtered by arc type, by where they are
// introduced and by whether their target has specs.

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primIndex.h>

#include <vector>

namespace pxr
{
    enum PcpArcType
    {
        PcpArcTypeRoot,
        PcpArcTypeReference,
        PcpArcTypePayload,
    };

    class UsdPrimCompositionQueryArc
    {
    public:
        explicit UsdPrimCompositionQueryArc(const Usd_PrimIndexNode& node)
            : _node(node)
        {
        }

        PcpArcType GetArcType() const;
        // The root layer of the layer stack the arc brings in.
        SdfLayerHandle GetTargetLayer() const { return _node.layerStack->root; }
        // The path is in the target's namespace, not the stage's. If /World references /Model, the
        // arc seen from /World/Geo has target path /Model/Geo and introducing path /World, and
        // IsAncestral() is true.
        SdfPath GetTargetPrimPath() const { return _node.path; }
        SdfLayerHandle GetIntroducingLayer() const { return _node.introducingLayer; }
        SdfPath GetIntroducingPrimPath() const { return _node.introducingPath; }
        bool IsAncestral() const { return _node.ancestral; }
        bool HasSpecs() const { return _node.hasSpecs; }

    private:
        Usd_PrimIndexNode _node;
    };

    class UsdPrimCompositionQuery
    {
    public:
        enum class ArcTypeFilter
        {
            All,
            Reference,
            Payload,
            ReferenceOrPayload,
        };
        enum class ArcIntroducedFilter
        {
            All,
            IntroducedInRootLayerStack,
        };
        enum class HasSpecsFilter
        {
            All,
            HasSpecs,
            HasNoSpecs,
        };
        enum class DependencyTypeFilter
        {
            All,
            Direct,
            Ancestral,
        };
        struct Filter
        {
            ArcTypeFilter arcTypeFilter = ArcTypeFilter::All;
            DependencyTypeFilter dependencyTypeFilter = DependencyTypeFilter::All;
            ArcIntroducedFilter arcIntroducedFilter = ArcIntroducedFilter::All;
            HasSpecsFilter hasSpecsFilter = HasSpecsFilter::All;
        };

        explicit UsdPrimCompositionQuery(const UsdPrim& prim);
        UsdPrimCompositionQuery(const UsdPrim& prim, const Filter& filter);

        // Replaces all four criteria at once. To change one, copy GetFilter(), alter the copy and
        // pass it back; criteria left at their defaults exclude nothing.
        void SetFilter(const Filter& filter) { _filter = filter; }
        const Filter& GetFilter() const { return _filter; }
        std::vector<UsdPrimCompositionQueryArc> GetCompositionArcs() const;

    private:
        UsdPrim _prim;
        Filter _filter;
    };
} // namespace pxr
