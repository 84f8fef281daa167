/*
 * Lists the composition arcs of a prim by filtering the nodes of its prim index. The query keeps
 * the prim and a filter, and GetCompositionArcs asks the stage for the index on each call. A node
 * must pass the arc type, dependency, introduction and spec tests together, and those that do are
 * wrapped as arcs in index order.
 */
#include <pxr/usd/usd/primCompositionQuery.h>

#include <pxr/usd/usd/stage.h>

#include <algorithm>

namespace pxr
{
    PcpArcType UsdPrimCompositionQueryArc::GetArcType() const
    {
        switch (_node.arcType)
        {
        case Usd_ArcType::Reference:
            return PcpArcTypeReference;
        case Usd_ArcType::Payload:
            return PcpArcTypePayload;
        case Usd_ArcType::Root:
            // Leaves the switch for the shared return below, which also gives every path a value.
            break;
        }
        return PcpArcTypeRoot;
    }

    UsdPrimCompositionQuery::UsdPrimCompositionQuery(const UsdPrim& prim)
        : _prim(prim)
    {
    }

    UsdPrimCompositionQuery::UsdPrimCompositionQuery(const UsdPrim& prim, const Filter& filter)
        : _prim(prim)
        , _filter(filter)
    {
    }

    std::vector<UsdPrimCompositionQueryArc> UsdPrimCompositionQuery::GetCompositionArcs() const
    {
        std::vector<UsdPrimCompositionQueryArc> arcs;
        UsdStageRefPtr stage = _prim.GetStage();
        // A lost stage or an invalid prim yields an empty list, the same result as a filter that
        // nothing passes.
        if (!stage || !_prim.IsValid())
        {
            return arcs;
        }
        const Usd_PrimIndexPtr index = stage->_ComputePrimIndex(_prim.GetPath());
        for (const Usd_PrimIndexNode& node : index->nodes)
        {
            const bool reference = node.arcType == Usd_ArcType::Reference;
            const bool payload = node.arcType == Usd_ArcType::Payload;
            // Inside this switch, continue moves on to the next node, while break only leaves the
            // switch and lets the remaining tests run.
            switch (_filter.arcTypeFilter)
            {
            case ArcTypeFilter::Reference:
                if (!reference)
                {
                    continue;
                }
                break;
            case ArcTypeFilter::Payload:
                if (!payload)
                {
                    continue;
                }
                break;
            case ArcTypeFilter::ReferenceOrPayload:
                if (!reference && !payload)
                {
                    continue;
                }
                break;
            case ArcTypeFilter::All:
                break;
            }
            // With Direct, a node marked ancestral is skipped; with Ancestral, one not so marked
            // is. Another setting lets both through.
            if ((_filter.dependencyTypeFilter == DependencyTypeFilter::Direct && node.ancestral) ||
                (_filter.dependencyTypeFilter == DependencyTypeFilter::Ancestral && !node.ancestral))
            {
                continue;
            }
            // Root nodes pass without a layer lookup. Other arcs must be introduced by a layer of
            // the stage's own stack, so a reference authored inside a referenced asset's layer
            // outside that stack is dropped.
            if (_filter.arcIntroducedFilter == ArcIntroducedFilter::IntroducedInRootLayerStack &&
                node.arcType != Usd_ArcType::Root)
            {
                const auto& layers = stage->GetLayerStack();
                if (std::find(layers.begin(), layers.end(), node.introducingLayer) == layers.end())
                {
                    continue;
                }
            }
            if ((_filter.hasSpecsFilter == HasSpecsFilter::HasSpecs && !node.hasSpecs) ||
                (_filter.hasSpecsFilter == HasSpecsFilter::HasNoSpecs && node.hasSpecs))
            {
                continue;
            }
            arcs.emplace_back(node);
        }
        return arcs;
    }
} // namespace pxr
