#pragma once
// UsdStage: the composed scene over a root layer and its sublayers. Edits go
// to the root layer; Save writes it, Export writes the composed stage as one
// flattened layer.

#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primIndex.h>
#include <pxr/usd/usd/primIndexCache.h>
#include <pxr/usd/usd/primRange.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pxr
{
    class UsdStage : public std::enable_shared_from_this<UsdStage>
    {
    public:
        enum InitialLoadSet
        {
            LoadAll,
            LoadNone,
        };

        // A stage over a new root layer; null when the layer cannot be created
        // (for example when a layer of that file is open).
        static UsdStageRefPtr CreateNew(const std::string& identifier, InitialLoadSet load = LoadAll);
        static UsdStageRefPtr CreateInMemory(const std::string& identifier = "tmp.usda", InitialLoadSet load = LoadAll);
        // Null (with an error naming the file) when the root layer cannot be read.
        static UsdStageRefPtr Open(const std::string& filePath, InitialLoadSet load = LoadAll);
        static UsdStageRefPtr Open(const SdfLayerHandle& rootLayer, InitialLoadSet load = LoadAll);

        SdfLayerHandle GetRootLayer() const { return _rootLayer; }
        // The root layer and its sublayers, strongest first.
        const std::vector<SdfLayerHandle>& GetLayerStack() const { return _layerStack; }
        InitialLoadSet GetInitialLoadSet() const { return _loadSet; }

        UsdPrim GetPseudoRoot() const;
        UsdPrim GetPrimAtPath(const SdfPath& path) const;
        // Defines the prim (and "over"s for missing ancestors turned into
        // typeless defs), setting the type when one is given. An invalid prim
        // for a path that is not an absolute prim path.
        UsdPrim DefinePrim(const SdfPath& path, const TfToken& typeName = TfToken());
        UsdPrim OverridePrim(const SdfPath& path);
        bool RemovePrim(const SdfPath& path);

        UsdPrim GetDefaultPrim() const;
        void SetDefaultPrim(const UsdPrim& prim);
        bool HasDefaultPrim() const;
        void ClearDefaultPrim();

        // Stage metadata, held by the root layer.
        bool GetMetadata(const TfToken& key, VtValue* value) const;
        bool SetMetadata(const TfToken& key, const VtValue& value) const;
        bool HasAuthoredMetadata(const TfToken& key) const;

        // Payloads below the path are composed (Load) or not (Unload).
        void Load(const SdfPath& path = SdfPath::AbsoluteRootPath());
        void Unload(const SdfPath& path = SdfPath::AbsoluteRootPath());
        bool IsLoaded(const SdfPath& path) const;

        UsdPrimRange Traverse() const;
        UsdPrimRange TraverseAll() const;

        // Writes the root layer, the one layer stage edits go to, to its file.
        bool Save() const;
        bool Export(const std::string& filename, bool addSourceFileComment = true) const;
        bool ExportToString(std::string* result, bool addSourceFileComment = true) const;
        // The composed stage as one layer, every prim and property resolved.
        SdfLayerRefPtr Flatten(bool addSourceFileComment = true) const;

        // The composition of the prim at the path (empty for a path that is
        // not an absolute prim path). Kept until an edit in any layer could
        // change a composition (see compositionRevision.h) or the load rules
        // change, so that queries between such edits share it.
        Usd_PrimIndexPtr _ComputePrimIndex(const SdfPath& path) const;
        // The specs of the prim at the path, strongest first.
        std::vector<SdfPrimSpecHandle> _GetPrimSpecs(const SdfPath& path) const;
        std::vector<SdfPropertySpecHandle> _GetPropertySpecs(const SdfPath& path) const;
        // The same with the node each spec comes from, for mapping authored paths.
        std::vector<std::pair<SdfPropertySpecHandle, Usd_PrimIndexNode>> _GetPropertyOpinions(const SdfPath& path) const;
        // The root layer's spec of the prim, created as an "over" when missing.
        SdfPrimSpecHandle _GetOrCreateEditSpec(const SdfPath& path) const;

    private:
        UsdStage(const SdfLayerHandle& rootLayer, InitialLoadSet load);
        Usd_LayerStackPtr _GetLayerStack(const SdfLayerHandle& root) const;
        Usd_PrimIndexPtr _BuildPrimIndex(const SdfPath& path) const;
        void _DropPrimIndexes();
        // Brings the kept compositions up to the edits made since; the lock is held.
        void _UpdatePrimIndexesLocked(std::uint64_t revision, std::uint64_t additions) const;
        // Adds the node and the arcs its specs author. With a parent index,
        // the node continues that index's node parentNode one level down.
        void _AddNode(Usd_PrimIndex& index, Usd_PrimIndexNode node, const SdfPath& stagePath,
                      const Usd_PrimIndex* parent = nullptr, std::size_t parentNode = 0) const;
        // Posts a composition error once per stage.
        void _ReportOnce(const std::string& message) const;

        SdfLayerHandle _rootLayer;
        std::vector<SdfLayerHandle> _layerStack;
        InitialLoadSet _loadSet;
        std::set<SdfPath> _loadRules;   // paths explicitly loaded
        std::set<SdfPath> _unloadRules; // paths explicitly unloaded
        mutable std::mutex _mutex;
        mutable std::map<SdfLayer*, Usd_LayerStackPtr> _layerStacks;
        mutable std::set<std::string> _reported;
        mutable std::set<std::string> _failedLayers;
        // Computed compositions (the recently used ones), valid while the
        // composition revision is the one they were made at, less those the
        // prim specs added since then change (see compositionRevision.h).
        mutable Usd_PrimIndexCache _primIndexes;
        mutable std::uint64_t _primIndexRevision = ~std::uint64_t(0);
        mutable std::uint64_t _primIndexAdditions = 0;
        // Whether some kept composition has a node other than the root layer
        // stack at the prim's own path: an added spec may then change others.
        mutable bool _primIndexesUseArcs = false;
    };
} // namespace pxr
