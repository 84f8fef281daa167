#pragma once
// Usd_PrimIndex: where a stage prim's opinions come from, strongest first:
// the root layer stack at the prim's path, then each reference and (when
// loaded) payload arc in authored order with the arcs nested in them, and
// the arcs of ancestors mapped down to the prim. Each node is one layer
// stack (a layer and its sublayers) at one path.

#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>

#include <memory>
#include <string>
#include <vector>

namespace pxr
{
    class UsdStage;

    enum class Usd_ArcType
    {
        Root,
        Reference,
        Payload,
    };

    struct Usd_LayerStack
    {
        SdfLayerHandle root;
        std::vector<SdfLayerHandle> layers; // root first, then sublayers depth-first
    };
    using Usd_LayerStackPtr = std::shared_ptr<const Usd_LayerStack>;

    // The site (layer stack and path) of a node whose arc led to another node, as a list from
    // the nearest such node to the root node. Nodes continued into child prims share it: the
    // site at a descendant prim is the path with the descendant's part below `prim` appended.
    struct Usd_ArcSite
    {
        SdfLayer* layerStackRoot = nullptr;
        SdfPath path;
        SdfPath prim;          // the stage prim the node belonged to
        std::size_t depth = 0; // sites in the list from here to its end
        std::shared_ptr<const Usd_ArcSite> next;

        SdfPath PathAt(const SdfPath& stagePrim) const { return stagePrim.ReplacePrefix(prim, path); }
    };

    struct Usd_PrimIndexNode
    {
        Usd_LayerStackPtr layerStack;
        SdfPath path;                 // the prim's path in that layer stack
        Usd_ArcType arcType = Usd_ArcType::Root;
        SdfLayerHandle introducingLayer;
        SdfPath introducingPath;      // the prim (here or an ancestor) that authors the arc
        bool ancestral = false;       // brought in by an arc of an ancestor
        bool hasSpecs = false;
        // The sites whose arcs led to this node, its own prim's ancestors' arcs included.
        std::shared_ptr<const Usd_ArcSite> arcSites;
        // Paths of the node's namespace under mapSource appear on the stage
        // under mapTarget (the prim that introduces the arc).
        SdfPath mapSource = SdfPath::AbsoluteRootPath();
        SdfPath mapTarget = SdfPath::AbsoluteRootPath();

        // Maps a path authored in this node (relative ones resolved against
        // the node's prim) to the stage's namespace.
        SdfPath MapToStage(const SdfPath& authored) const
        {
            const SdfPath abs = authored.MakeAbsolutePath(path);
            return abs.HasPrefix(mapSource) ? abs.ReplacePrefix(mapSource, mapTarget) : abs;
        }
    };

    // The composed paths of a list-edited path field over opinions
    // (strongest first), each opinion's paths mapped to the stage.
    template <class Opinions, class GetOp>
    SdfPathVector Usd_ComposePaths(const Opinions& opinions, GetOp&& getOp)
    {
        SdfPathVector out;
        for (auto it = opinions.rbegin(); it != opinions.rend(); ++it)
        {
            const SdfPathListOp* op = getOp(*it->first);
            if (!op)
            {
                continue;
            }
            const Usd_PrimIndexNode& node = it->second;
            auto mapped = [&](SdfListOpType type) {
                SdfPathVector v = op->GetItems(type);
                for (SdfPath& p : v)
                {
                    p = node.MapToStage(p);
                }
                return v;
            };
            SdfPathListOp m;
            if (op->IsExplicit())
            {
                m.SetExplicitItems(mapped(SdfListOpType::Explicit));
            }
            else
            {
                for (SdfListOpType t : { SdfListOpType::Added, SdfListOpType::Prepended, SdfListOpType::Appended,
                                         SdfListOpType::Deleted, SdfListOpType::Ordered })
                {
                    if (!op->GetItems(t).empty())
                    {
                        m.SetItems(t, mapped(t));
                    }
                }
            }
            out = m.ApplyOperations(out);
        }
        return out;
    }

    struct Usd_PrimIndex
    {
        std::vector<Usd_PrimIndexNode> nodes;
        // Specs of all nodes, strongest first, each with the index of its node.
        std::vector<std::pair<SdfPrimSpecHandle, std::size_t>> specs;
        // The layer of each spec, in the same order.
        std::vector<SdfLayerHandle> specLayers;
    };
    using Usd_PrimIndexPtr = std::shared_ptr<const Usd_PrimIndex>;

    // The layer stack of a layer; sublayers that cannot be opened are
    // reported and skipped, cycles are cut.
    Usd_LayerStackPtr Usd_ComputeLayerStack(const SdfLayerHandle& root);
    // Resolves an asset path written in the layer against the layer's folder.
    std::string Usd_AnchorAssetPath(const SdfLayerHandle& anchor, const std::string& assetPath);
} // namespace pxr
