/*
 * Composes prims from a root layer and the layers it reaches through sublayers, references and
 * payloads, then reads, edits and flattens the result. A query asks _ComputePrimIndex for the
 * index of a path; it comes from the cache or from _BuildPrimIndex, which extends the parent's
 * index and lets _AddNode follow arcs recursively. Nodes and specs are stored strongest first, and
 * the readers rely on that order. Prim edits go to the root layer, and global counters tell the
 * next query which cached indexes are stale. _mutex guards the caches and is released before
 * layers are opened or indexes built.
 */
#include <pxr/usd/usd/stage.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/compositionRevision.h>
#include <pxr/usd/sdf/valueTypeNames.h>

#include <algorithm>
#include <string>

namespace pxr
{
    UsdStage::UsdStage(const SdfLayerHandle& rootLayer, InitialLoadSet load)
        : _rootLayer(rootLayer)
        , _loadSet(load)
    {
        // Composed at once because GetDefaultPrim and the cache update read _layerStack directly.
        // The same stack also lands in _layerStacks, where _BuildPrimIndex finds it again.
        _layerStack = _GetLayerStack(rootLayer)->layers;
    }

    Usd_LayerStackPtr UsdStage::_GetLayerStack(const SdfLayerHandle& root) const
    {
        {
            std::lock_guard lock(_mutex);
            auto it = _layerStacks.find(root.get());
            if (it != _layerStacks.end())
            {
                return it->second;
            }
        }
        // Computed without the lock, so two threads may both get here for the same root. emplace
        // keeps whichever stack was inserted first and returns that one to both, so callers share
        // a single stack per root layer.
        Usd_LayerStackPtr stack = Usd_ComputeLayerStack(root);
        std::lock_guard lock(_mutex);
        // The stage keeps the stacks, and so the layers, it composed from.
        return _layerStacks.emplace(root.get(), stack).first->second;
    }

    // The full message text is the key, so the same problem met again in a later recomposition
    // stays quiet for the life of the stage. The error is posted after the lock is released, so
    // whatever handles it does not run with the mutex held.
    void UsdStage::_ReportOnce(const std::string& message) const
    {
        {
            std::lock_guard lock(_mutex);
            if (!_reported.insert(message).second)
            {
                return;
            }
        }
        TfPostError(message);
    }

    // Load rules are not layer edits and do not move the composition counters, so a change to them
    // has to empty the cache by hand. The all-ones revision stands for "no revision", which makes
    // the next query take the clearing path in _UpdatePrimIndexesLocked.
    void UsdStage::_DropPrimIndexes()
    {
        std::lock_guard lock(_mutex);
        _primIndexes.Clear();
        _primIndexesUseArcs = false;
        _primIndexRevision = ~std::uint64_t(0);
    }

    // The new rule replaces the rules at and below the path in both sets, so the whole subtree
    // follows it. After Unload(/A/B), Load(/A) erases the rule on /A/B and leaves only the one on
    // /A, so IsLoaded(/A/B) climbs to /A and returns true.
    void UsdStage::Load(const SdfPath& path)
    {
        _DropPrimIndexes();
        for (auto it = _unloadRules.begin(); it != _unloadRules.end();)
        {
            // erase returns the iterator after the removed element, so the walk goes on without
            // touching the invalidated one.
            it = it->HasPrefix(path) ? _unloadRules.erase(it) : std::next(it);
        }
        for (auto it = _loadRules.begin(); it != _loadRules.end();)
        {
            it = it->HasPrefix(path) ? _loadRules.erase(it) : std::next(it);
        }
        // Recorded even when the initial load set already says the same, because an ancestor may
        // have an unload rule: after Unload(/A) and Load(/A/B), /A/B is loaded while /A/C is not.
        _loadRules.insert(path);
    }

    void UsdStage::Unload(const SdfPath& path)
    {
        _DropPrimIndexes();
        // The load rule on this very path must go too: IsLoaded looks at the load rules first at
        // each level, so one left behind would win over the new unload rule. Rules on ancestors
        // stay, so after Load(/A) and Unload(/A/B) a sibling /A/C is still loaded.
        for (auto it = _loadRules.begin(); it != _loadRules.end();)
        {
            it = it->HasPrefix(path) ? _loadRules.erase(it) : std::next(it);
        }
        for (auto it = _unloadRules.begin(); it != _unloadRules.end();)
        {
            it = it->HasPrefix(path) ? _unloadRules.erase(it) : std::next(it);
        }
        _unloadRules.insert(path);
    }

    bool UsdStage::IsLoaded(const SdfPath& path) const
    {
        // The deepest rule on the path decides; without one, the initial load set.
        for (SdfPath p = path; !p.IsEmpty(); p = p.GetParentPath())
        {
            if (_loadRules.count(p))
            {
                return true;
            }
            if (_unloadRules.count(p))
            {
                return false;
            }
        }
        return _loadSet == LoadAll;
    }

    namespace
    {
        // The composed items of a list-edited arc field over a node's specs,
        // each with the layer whose opinion brought it in.
        template <class T>
        std::vector<std::pair<T, SdfLayerHandle>> ComposeArcs(const std::vector<SdfPrimSpecHandle>& specs,
                                                              const std::vector<SdfLayerHandle>& layers, const TfToken& key)
        {
            // The specs come strongest first, so this loop runs backwards and lets each stronger
            // list op edit the result of the weaker ones. If the weaker spec prepends [A] and the
            // stronger prepends [B], the result is [B, A]; if the stronger one sets [B]
            // explicitly, only [B] remains. The test before the decrement ends the unsigned index
            // cleanly, also when there are no specs.
            std::vector<T> items;
            for (std::size_t i = specs.size(); i-- > 0;)
            {
                const VtValue& v = specs[i]->GetField(key);
                if (v.IsHolding<SdfListOp<T>>())
                {
                    items = v.Get<SdfListOp<T>>().ApplyOperations(items);
                }
            }
            std::vector<std::pair<T, SdfLayerHandle>> out;
            for (const T& item : items)
            {
                // An asset path is relative to the layer that wrote it, so the strongest spec that
                // brings the item in is looked up. Deleted and reordered items do not count, as
                // those lists add nothing. Reading front() needs at least one layer, which holds
                // because an item can only come from a spec.
                SdfLayerHandle from = layers.front();
                for (std::size_t i = 0; i < specs.size(); ++i)
                {
                    const SdfListOp<T> op = specs[i]->GetFieldAs<SdfListOp<T>>(key);
                    auto has = [&](const std::vector<T>& v) { return std::find(v.begin(), v.end(), item) != v.end(); };
                    if (has(op.GetExplicitItems()) || has(op.GetPrependedItems()) || has(op.GetAppendedItems()) ||
                        has(op.GetAddedItems()))
                    {
                        from = layers[i];
                        break;
                    }
                }
                out.emplace_back(item, from);
            }
            return out;
        }
    } // namespace

    namespace
    {
        //! Arcs followed one inside the other for one prim: each level recurses, and a chain of
        //! distinct prims, each referencing the next, has no cycle to stop it.
        constexpr std::size_t MaxArcDepth = 256;
        //! Arcs followed for one prim in all: a prim that references another twice, over some
        //! levels, multiplies the arcs without any cycle or depth.
        constexpr std::size_t MaxArcsPerPrim = 8192;
    } // namespace

    // Appends the node, then its specs, then the nodes its arcs lead to, depth first, which gives
    // the strength order. With a parent index the specs are the children of the parent node's
    // specs, which carries arcs authored on ancestors down the namespace; without one, node.path
    // is looked up in each layer of the node's stack. The node is taken by value because
    // index.nodes grows during the recursion, and a reference into it could dangle.
    void UsdStage::_AddNode(Usd_PrimIndex& index, Usd_PrimIndexNode node, const SdfPath& stagePath,
                            const Usd_PrimIndex* parent, std::size_t parentNode) const
    {
        std::vector<SdfPrimSpecHandle> specs;
        std::vector<SdfLayerHandle> specLayers;
        if (parent)
        {
            // The node continues a node of the parent prim: its specs are the
            // children of that node's specs, layer by layer.
            const TfToken name = node.path.GetNameToken();
            for (std::size_t i = 0; i < parent->specs.size(); ++i)
            {
                // The parent's specs of all nodes lie in one list, each with the index of its
                // node. Those of other nodes are left for the calls _BuildPrimIndex makes for
                // them.
                if (parent->specs[i].second != parentNode)
                {
                    continue;
                }
                if (SdfPrimSpecHandle spec = parent->specs[i].first->GetChild(name))
                {
                    specs.push_back(std::move(spec));
                    specLayers.push_back(parent->specLayers[i]);
                }
            }
        }
        else
        {
            for (const SdfLayerHandle& layer : node.layerStack->layers)
            {
                if (SdfPrimSpecHandle spec = layer->GetPrimAtPath(node.path))
                {
                    specs.push_back(spec);
                    specLayers.push_back(layer);
                }
            }
        }
        // Set before the node is copied into the index, because both addArc and _BuildPrimIndex
        // read the stored copy. Specs refer to their node by position, which stays right while
        // nodes are only appended.
        node.hasSpecs = !specs.empty();
        const std::size_t nodeIndex = index.nodes.size();
        index.nodes.push_back(node);
        // Stored before any arc is followed, so the node's own opinions come ahead of, and are
        // stronger than, those of its arc targets.
        for (std::size_t i = 0; i < specs.size(); ++i)
        {
            index.specs.emplace_back(specs[i], nodeIndex);
            index.specLayers.push_back(specLayers[i]);
        }
        // The node stays in the index even when empty: addArc recognises an unresolved target by
        // it. Without specs there are no arcs to read.
        if (specs.empty())
        {
            return;
        }
        // Counts the arcs passed on the way here: 0 for the prim's own node, 1 for the target of
        // its first arc. Children copy the list of sites from their parent's node, so arcs on
        // ancestors count as well. At depth 256 the node keeps its specs, but its arcs are not
        // followed.
        const std::size_t depth = node.arcSites ? node.arcSites->depth : 0;
        if (depth >= MaxArcDepth)
        {
            _ReportOnce("The composition arcs of " + stagePath.GetString() + " nest deeper than " + std::to_string(MaxArcDepth) +
                        " levels at @" + node.layerStack->root->GetIdentifier() + "@<" + node.path.GetString() + ">");
            return;
        }
        // The arcs of this node are followed with this node's site as the nearest of their
        // sites; made at the first arc, as most nodes author none.
        std::shared_ptr<Usd_ArcSite> sites;
        // Resolves one arc into a node; false when its target cannot be found.
        auto addArc = [&](const std::string& assetPath, const SdfPath& primPath, const SdfLayerHandle& from,
                          Usd_ArcType type) {
            // Every node but the prim's own came in through an arc.
            if (index.nodes.size() > MaxArcsPerPrim)
            {
                // Reached at 8193 nodes, the prim's own and 8192 more. The nodes already added
                // stay in the index.
                _ReportOnce("The composition arcs of " + stagePath.GetString() + " are more than " +
                            std::to_string(MaxArcsPerPrim) + "; those past that are not followed");
                return;
            }
            // An arc without an asset path is internal: its target lies in the layer stack of this
            // node, which inside a referenced file is that file's stack and not the stage's.
            Usd_LayerStackPtr targetStack = node.layerStack;
            if (!assetPath.empty())
            {
                // Anchored to the layer that authored the arc, which may be a sublayer and not the
                // root of the stack.
                const std::string resolved = Usd_AnchorAssetPath(from, assetPath);
                {
                    std::lock_guard lock(_mutex);
                    // A layer that failed once is not tried again by this stage, so later queries
                    // of prims under the arc do not repeat the failing open.
                    if (_failedLayers.count(resolved))
                    {
                        return;
                    }
                }
                SdfLayerHandle layer;
                std::string reason;
                {
                    // The layer's own error becomes part of the composition error.
                    TfErrorMark mark;
                    layer = SdfLayer::FindOrOpen(resolved);
                    // Joined so that the text can follow the arc's message directly: errors "a"
                    // and "b" become ": a; b". Clearing the mark afterwards keeps them from also
                    // being reported on their own.
                    for (const std::string& e : mark.GetErrors())
                    {
                        reason += (reason.empty() ? ": " : "; ") + e;
                    }
                    mark.Clear();
                }
                if (!layer)
                {
                    {
                        std::lock_guard lock(_mutex);
                        _failedLayers.insert(resolved);
                    }
                    _ReportOnce("Could not open layer @" + assetPath + "@ of the arc on " + stagePath.GetString() + reason);
                    return;
                }
                targetStack = _GetLayerStack(layer);
            }
            SdfPath target = primPath;
            if (target.IsEmpty())
            {
                // Only the root layer of the target stack is asked for its default prim. A missing
                // one leaves the target empty, and the arc is reported and dropped.
                const TfToken defaultPrim = targetStack->root->GetDefaultPrim();
                target = defaultPrim.IsEmpty() ? SdfPath() : SdfPath::AbsoluteRootPath().AppendChild(defaultPrim);
                if (target.IsEmpty())
                {
                    _ReportOnce("The arc on " + stagePath.GetString() + " names no prim and @" +
                                targetStack->root->GetIdentifier() + "@ has no default prim");
                    return;
                }
            }
            // All arcs of this node share one site. Its next pointer continues with the sites
            // passed earlier, so the list runs from the nearest arc back to the first. The stage
            // path is kept beside the site's own path because children of this prim carry the same
            // list further down, where PathAt is asked about a deeper path.
            if (!sites)
            {
                sites = std::make_shared<Usd_ArcSite>();
                sites->layerStackRoot = node.layerStack->root.get();
                sites->path = node.path;
                sites->prim = stagePath;
                sites->depth = depth + 1;
                sites->next = node.arcSites;
            }
            // An arc whose target is, or is an ancestor of, the site of this node or of any node
            // whose arcs led here (through this prim or through its ancestors) would bring that
            // site in again inside itself: the composition, or the namespace under the prim,
            // would nest without end. Such an arc closes a cycle; it alone is not followed.
            for (const Usd_ArcSite* led = sites.get(); led; led = led->next.get())
            {
                const SdfPath site = led->PathAt(stagePath);
                // Paths are compared only within the same layer stack, as equal paths in different
                // files are different prims. If /A references /B and /B references /A, building /A
                // follows the first arc; at /B the list holds /B and then /A, so the arc back to
                // /A is cut. A prim /A/C that references /A is cut at once, because its site /A/C
                // lies under the target.
                if (led->layerStackRoot == targetStack->root.get() && site.HasPrefix(target))
                {
                    const bool authoredPath = !primPath.IsEmpty();
                    _ReportOnce("Cycle: the " + std::string(type == Usd_ArcType::Payload ? "payload " : "reference ") +
                                (assetPath.empty() ? "" : "@" + assetPath + "@") +
                                (authoredPath ? "<" + primPath.GetString() + ">" : "") + " on <" + node.path.GetString() +
                                ">, composed into <" + stagePath.GetString() + ">, leads back into <" + target.GetString() +
                                "> of @" + targetStack->root->GetIdentifier() + "@, which holds <" + site.GetString() +
                                "> already; the arc (authored in @" + from->GetIdentifier() + "@) is not followed");
                    return;
                }
            }
            Usd_PrimIndexNode child;
            child.layerStack = targetStack;
            child.path = target;
            child.arcType = type;
            child.introducingLayer = from;
            child.introducingPath = node.path;
            // The pair ties the target's namespace to the prim that has the arc. _BuildPrimIndex
            // copies it unchanged into the nodes of descendants, so it keeps naming the place of
            // the arc while path moves down.
            child.mapSource = target;
            child.mapTarget = stagePath;
            child.arcSites = sites;
            // _AddNode appends the child first and its nested nodes behind it, so this position is
            // the child's even after the recursion. A position is used because the vector may have
            // moved.
            const std::size_t before = index.nodes.size();
            _AddNode(index, child, stagePath);
            if (before < index.nodes.size() && !index.nodes[before].hasSpecs)
            {
                _ReportOnce("Unresolved target <" + target.GetString() + "> in @" + targetStack->root->GetIdentifier() +
                            "@ of the arc on " + stagePath.GetString());
            }
        };

        // Every prim of every query passes here: the field names are made once,
        // and the load rules are only looked up for a prim that has payloads.
        static const TfToken referencesField("references");
        static const TfToken payloadField("payload");
        for (const auto& [ref, from] : ComposeArcs<SdfReference>(specs, specLayers, referencesField))
        {
            addArc(ref.GetAssetPath(), ref.GetPrimPath(), from, Usd_ArcType::Reference);
        }
        // Payloads are added after the references, which makes them weaker. The load rules are
        // asked about the stage path and not node.path, so a payload deep inside a referenced file
        // follows the rule of the prim it ends up on. An unloaded payload leaves no node.
        const auto payloads = ComposeArcs<SdfPayload>(specs, specLayers, payloadField);
        if (!payloads.empty() && IsLoaded(stagePath))
        {
            for (const auto& [payload, from] : payloads)
            {
                addArc(payload.GetAssetPath(), payload.GetPrimPath(), from, Usd_ArcType::Payload);
            }
        }
    }

    // Brings the cache in line with the two counters; the caller must hold _mutex. If neither
    // counter moved, nothing happens. If only prim specs were added and no cached index uses arcs,
    // just the affected paths are erased. In all other cases the cache is emptied.
    void UsdStage::_UpdatePrimIndexesLocked(std::uint64_t revision, std::uint64_t additions) const
    {
        if (_primIndexRevision == revision && _primIndexAdditions == additions)
        {
            return;
        }
        std::vector<Sdf_PrimSpecAddition> added;
        // The additions are fetched only when the first two conditions hold, and a false result
        // also leads to a full clear. With an unchanged revision and a count going from 10 to 12,
        // for example, only the paths of the new specs need to be looked at.
        const bool followed = _primIndexRevision == revision && !_primIndexesUseArcs &&
                              Sdf_GetPrimSpecAdditions(_primIndexAdditions, additions, added);
        if (!followed)
        {
            _primIndexes.Clear();
            _primIndexesUseArcs = false;
        }
        else
        {
            // Without arcs a composition is the root layer stack's specs at
            // the prim's own path, so a spec added to one of those layers
            // changes the composition at its path only.
            for (const Sdf_PrimSpecAddition& a : added)
            {
                // A spec added to a layer outside the root stack cannot appear in an index without
                // arcs, so it erases nothing.
                for (const SdfLayerHandle& layer : _layerStack)
                {
                    if (layer.get() == a.layer)
                    {
                        _primIndexes.Erase(a.path);
                        break;
                    }
                }
            }
        }
        _primIndexRevision = revision;
        _primIndexAdditions = additions;
    }

    Usd_PrimIndexPtr UsdStage::_ComputePrimIndex(const SdfPath& path) const
    {
        // Read before the build, so that an edit made during it shows as a difference afterwards.
        // The caller gets the index in either case; the counters only decide whether it is cached.
        const std::uint64_t revision = Sdf_GetCompositionRevision();
        const std::uint64_t additions = Sdf_GetPrimSpecAdditionCount();
        {
            std::lock_guard lock(_mutex);
            _UpdatePrimIndexesLocked(revision, additions);
            if (Usd_PrimIndexPtr kept = _primIndexes.Find(path))
            {
                return kept;
            }
        }
        // Built with the lock released, because the build calls this method again for the parent
        // path and takes the mutex itself for layer stacks and failed layers.
        Usd_PrimIndexPtr index = _BuildPrimIndex(path);
        std::lock_guard lock(_mutex);
        // Kept only when no edit came in between (opening a referenced layer is one).
        if (_primIndexRevision == revision && _primIndexAdditions == additions &&
            Sdf_GetCompositionRevision() == revision && Sdf_GetPrimSpecAdditionCount() == additions)
        {
            for (const Usd_PrimIndexNode& node : index->nodes)
            {
                if (node.arcType != Usd_ArcType::Root || node.path != path)
                {
                    // A single index with arcs is enough to give up erasing by path until the next
                    // clear: a spec added in a referenced layer can show up on the stage under
                    // quite different paths.
                    _primIndexesUseArcs = true;
                    break;
                }
            }
            _primIndexes.Insert(path, index);
        }
        return index;
    }

    // The absolute root starts from the root layer stack, and other prims grow from their parent's
    // index. A query for /A/B therefore asks for /A, which asks for /, and the ancestors may be
    // cached on the way.
    Usd_PrimIndexPtr UsdStage::_BuildPrimIndex(const SdfPath& path) const
    {
        auto index = std::make_shared<Usd_PrimIndex>();
        if (path.IsAbsoluteRootPath())
        {
            Usd_PrimIndexNode root;
            root.layerStack = _GetLayerStack(_rootLayer);
            root.path = path;
            _AddNode(*index, root, path);
            return index;
        }
        if (!path.IsAbsolutePath() || !path.IsPrimPath())
        {
            // An empty index and not null, so callers can loop over its specs without a check.
            return index;
        }
        // Held through a shared pointer, so the parent's nodes and specs stay alive even if
        // another thread empties the cache meanwhile.
        const Usd_PrimIndexPtr parent = _ComputePrimIndex(path.GetParentPath());
        const TfToken name = path.GetNameToken();
        for (std::size_t n = 0; n < parent->nodes.size(); ++n)
        {
            const Usd_PrimIndexNode& p = parent->nodes[n];
            // Layers that have no spec for the parent at this node cannot have one for its child.
            if (!p.hasSpecs)
            {
                continue;
            }
            // The copy keeps the arc type, the sites and the mapping of the parent's node; only
            // the path moves down by one name. The ancestral flag tells an arc inherited from
            // above from one authored on this prim. Going through the parent's nodes in order
            // keeps their relative strength.
            Usd_PrimIndexNode child = p;
            child.path = p.path.AppendChild(name);
            child.ancestral = p.arcType != Usd_ArcType::Root;
            _AddNode(*index, child, path, parent.get(), n);
        }
        return index;
    }

    UsdStageRefPtr UsdStage::CreateNew(const std::string& identifier, InitialLoadSet load)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateNew(identifier);
        if (!layer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(layer, load));
    }

    UsdStageRefPtr UsdStage::CreateInMemory(const std::string& identifier, InitialLoadSet load)
    {
        return UsdStageRefPtr(new UsdStage(SdfLayer::CreateAnonymous(identifier), load));
    }

    UsdStageRefPtr UsdStage::Open(const std::string& filePath, InitialLoadSet load)
    {
        SdfLayerRefPtr layer = SdfLayer::FindOrOpen(filePath);
        if (!layer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(layer, load));
    }

    UsdStageRefPtr UsdStage::Open(const SdfLayerHandle& rootLayer, InitialLoadSet load)
    {
        // Checked first because the constructor composes the layer stack of the root layer right
        // away.
        if (!rootLayer)
        {
            return nullptr;
        }
        return UsdStageRefPtr(new UsdStage(rootLayer, load));
    }

    std::vector<SdfPrimSpecHandle> UsdStage::_GetPrimSpecs(const SdfPath& path) const
    {
        std::vector<SdfPrimSpecHandle> specs;
        const Usd_PrimIndexPtr index = _ComputePrimIndex(path);
        specs.reserve(index->specs.size());
        for (const auto& [spec, node] : index->specs)
        {
            specs.push_back(spec);
        }
        return specs;
    }

    // Looks the property up on each spec of its prim, strongest first. Specs that lack it are
    // skipped, so the result is empty when nothing authors the property.
    std::vector<SdfPropertySpecHandle> UsdStage::_GetPropertySpecs(const SdfPath& path) const
    {
        std::vector<SdfPropertySpecHandle> specs;
        const Usd_PrimIndexPtr index = _ComputePrimIndex(path.GetPrimPath());
        const TfToken name = path.GetNameToken();
        for (const auto& [prim, node] : index->specs)
        {
            if (SdfPropertySpecHandle p = prim->GetProperty(name))
            {
                specs.push_back(std::move(p));
            }
        }
        return specs;
    }

    // Walks like _GetPropertySpecs but pairs each opinion with a copy of its node, which tells
    // through which arc and path mapping it came. The copies stay usable after the cached index is
    // gone.
    std::vector<std::pair<SdfPropertySpecHandle, Usd_PrimIndexNode>> UsdStage::_GetPropertyOpinions(const SdfPath& path) const
    {
        std::vector<std::pair<SdfPropertySpecHandle, Usd_PrimIndexNode>> out;
        const Usd_PrimIndexPtr index = _ComputePrimIndex(path.GetPrimPath());
        const TfToken name = path.GetNameToken();
        for (const auto& [prim, node] : index->specs)
        {
            if (SdfPropertySpecHandle p = prim->GetProperty(name))
            {
                out.emplace_back(p, index->nodes[node]);
            }
        }
        return out;
    }

    SdfPrimSpecHandle UsdStage::_GetOrCreateEditSpec(const SdfPath& path) const
    {
        if (path.IsAbsoluteRootPath())
        {
            return _rootLayer->GetPseudoRoot();
        }
        // Most edits go to a prim the root layer has: its spec leads the
        // composition's root node, which the stage already holds.
        const Usd_PrimIndexPtr index = _ComputePrimIndex(path);
        // The strongest spec alone is not enough: when the root layer says nothing about the prim,
        // the first spec may come from a sublayer or an arc, and an edit there would change the
        // wrong layer.
        if (!index->specs.empty() && index->specs.front().second == 0 && index->nodes.front().arcType == Usd_ArcType::Root &&
            index->specs.front().first->GetLayer() == _rootLayer)
        {
            return index->specs.front().first;
        }
        return SdfCreatePrimInLayer(_rootLayer, path);
    }

    UsdPrim UsdStage::GetPseudoRoot() const
    {
        // Prims hold a non-const stage pointer, so the const of this method is cast away.
        // shared_from_this needs the stage to be owned by a shared pointer, as the factory
        // functions above arrange.
        return UsdPrim(std::const_pointer_cast<UsdStage>(shared_from_this()), SdfPath::AbsoluteRootPath());
    }

    UsdPrim UsdStage::GetPrimAtPath(const SdfPath& path) const
    {
        UsdPrim prim(std::const_pointer_cast<UsdStage>(shared_from_this()), path);
        return prim.IsValid() ? prim : UsdPrim();
    }

    UsdPrim UsdStage::DefinePrim(const SdfPath& path, const TfToken& typeName)
    {
        if (!path.IsAbsolutePath() || !path.IsPrimPath())
        {
            TfPostError("Cannot define a prim at '" + path.GetString() + "': not an absolute prim path");
            return UsdPrim();
        }
        // The prim and any ancestor that no layer defines become defs; the
        // ancestors stay typeless. Walking down from the root, every prefix
        // before this one is defined once its turn is over, so a prefix is
        // defined exactly when its own composed specifier is not an over.
        SdfPrimSpecHandle spec = _rootLayer->GetPseudoRoot();
        // With /A defined in a sublayer and /A/B nowhere, defining /A/B leaves an over for /A and
        // a def for /A/B in the root layer.
        for (const SdfPath& prefix : path.GetPrefixes())
        {
            const UsdPrim prim(shared_from_this(), prefix);
            const bool defined = prim.IsValid() && prim.GetSpecifier() != SdfSpecifierOver;
            const TfToken name = prefix.GetNameToken();
            SdfPrimSpecHandle child = spec->GetChild(name);
            if (!child)
            {
                // Starts as an over, which adds no definition of its own where another layer
                // already defines the prim. It becomes a def below only when nothing else does.
                child = SdfPrimSpec::New(spec, name.GetString(), SdfSpecifierOver);
                if (!child)
                {
                    return UsdPrim();
                }
            }
            spec = std::move(child);
            if (!defined)
            {
                spec->SetSpecifier(SdfSpecifierDef);
            }
        }
        // An empty type name leaves a type that is already authored as it is.
        if (!typeName.IsEmpty())
        {
            spec->SetTypeName(typeName.GetString());
        }
        return UsdPrim(shared_from_this(), path);
    }

    UsdPrim UsdStage::OverridePrim(const SdfPath& path)
    {
        // The last condition does the work: it finds or creates the root layer's spec, and runs
        // only once the path has passed the first two tests. An existing def keeps its specifier.
        if (!path.IsAbsolutePath() || !path.IsPrimPath() || !_GetOrCreateEditSpec(path))
        {
            return UsdPrim();
        }
        return UsdPrim(shared_from_this(), path);
    }

    bool UsdStage::RemovePrim(const SdfPath& path)
    {
        // Only the root layer's opinion is removed. The prim stays on the stage if a sublayer or
        // an arc still has a spec for it.
        SdfPrimSpecHandle spec = _rootLayer->GetPrimAtPath(path);
        if (!spec)
        {
            return false;
        }
        SdfPrimSpecHandle parent = _rootLayer->GetPrimAtPath(path.GetParentPath());
        return parent && parent->RemoveNameChild(path.GetNameToken());
    }

    UsdPrim UsdStage::GetDefaultPrim() const
    {
        for (const SdfLayerHandle& layer : _layerStack)
        {
            const TfToken name = layer->GetDefaultPrim();
            // The strongest layer that names a default prim decides. If that name leads to no
            // prim, the result is invalid and weaker layers are not tried.
            if (!name.IsEmpty())
            {
                const SdfPath path = SdfPath::AbsoluteRootPath().AppendChild(name);
                return path.IsEmpty() ? UsdPrim() : GetPrimAtPath(path);
            }
        }
        return UsdPrim();
    }

    void UsdStage::SetDefaultPrim(const UsdPrim& prim)
    {
        // Only a direct child of the root can be named: /A stores "A", while /A/B stores an empty
        // name and so removes the earlier choice.
        _rootLayer->SetDefaultPrim(prim.GetPath().IsRootPrimPath() ? prim.GetName() : TfToken());
    }

    bool UsdStage::HasDefaultPrim() const { return !_rootLayer->GetDefaultPrim().IsEmpty(); }

    void UsdStage::ClearDefaultPrim() { _rootLayer->SetDefaultPrim(TfToken()); }

    bool UsdStage::GetMetadata(const TfToken& key, VtValue* value) const
    {
        // Stage metadata comes from the root layer only.
        if (!_rootLayer->HasField(key))
        {
            // The caller's value is left untouched when the field is not authored.
            return false;
        }
        *value = _rootLayer->GetField(key);
        return true;
    }

    bool UsdStage::SetMetadata(const TfToken& key, const VtValue& value) const
    {
        _rootLayer->SetField(key, value);
        return true;
    }

    bool UsdStage::HasAuthoredMetadata(const TfToken& key) const { return _rootLayer->HasField(key); }

    UsdPrimRange UsdStage::Traverse() const { return UsdPrimRange::Stage(std::const_pointer_cast<UsdStage>(shared_from_this())); }

    UsdPrimRange UsdStage::TraverseAll() const { return UsdPrimRange::AllPrims(GetPseudoRoot()); }

    bool UsdStage::Save() const
    {
        // Edits through the stage go to the root layer only, so that is the
        // one layer to write; sublayers and referenced files stay as they are.
        return _rootLayer->Save();
    }

    namespace
    {
        void FlattenPrim(const UsdPrim& prim, const SdfPrimSpecHandle& parentSpec);

        void FlattenProperties(const UsdPrim& prim, const SdfPrimSpecHandle& spec)
        {
            for (const UsdAttribute& attr : prim.GetAttributes())
            {
                SdfAttributeSpecHandle out =
                    SdfAttributeSpec::New(spec, attr.GetName().GetString(), attr.GetTypeName(), attr.GetVariability(),
                                          attr.IsCustom());
                if (!out)
                {
                    continue;
                }
                std::vector<SdfPropertySpecHandle> specs = prim.GetStage()->_GetPropertySpecs(attr.GetPath());
                // Metadata: strongest opinion per field.
                for (auto it = specs.rbegin(); it != specs.rend(); ++it)
                {
                    // Goes from the weakest spec to the strongest, so later writes win: a weak {x:
                    // 1, y: 2} and a strong {x: 3} give x 3 and y 2.
                    for (const auto& [key, value] : (*it)->GetFields())
                    {
                        out->SetField(key, value);
                    }
                }
                // Here the order is strongest first, and the first spec that has a value fills it.
                // The default and the time samples are chosen separately, so they may come from
                // different layers.
                for (const SdfPropertySpecHandle& s : specs)
                {
                    const auto& a = static_cast<const SdfAttributeSpec&>(*s);
                    // Another layer may hold a relationship of the same name, which has no values
                    // to copy.
                    if (!a.IsAttribute())
                    {
                        continue;
                    }
                    if (!out->HasDefaultValue() && a.HasDefaultValue())
                    {
                        out->SetDefaultValue(a.GetDefaultValue());
                    }
                    // Tested once per spec, so the samples of one spec are taken together and
                    // never mixed with those of a weaker one.
                    if (out->GetTimeSampleMap().empty())
                    {
                        for (const auto& [t, v] : a.GetTimeSampleMap())
                        {
                            out->SetTimeSample(t, v);
                        }
                    }
                }
                SdfPathVector sources;
                if (attr.GetConnections(&sources) && !sources.empty())
                {
                    // Written as an explicit list, because the connections are already composed
                    // and no weaker layer is meant to add to them.
                    out->GetConnectionPathList().SetExplicitItems(sources);
                }
            }
            for (const UsdRelationship& rel : prim.GetRelationships())
            {
                SdfRelationshipSpecHandle out = SdfRelationshipSpec::New(spec, rel.GetName().GetString(), rel.IsCustom());
                if (!out)
                {
                    continue;
                }
                std::vector<SdfPropertySpecHandle> specs = prim.GetStage()->_GetPropertySpecs(rel.GetPath());
                for (auto it = specs.rbegin(); it != specs.rend(); ++it)
                {
                    for (const auto& [key, value] : (*it)->GetFields())
                    {
                        out->SetField(key, value);
                    }
                    // The last pass handles the strongest spec, so its variability is the one that
                    // stays.
                    out->SetVariability((*it)->GetVariability());
                }
                SdfPathVector targets;
                // Asking for authored targets first tells an authored list from none at all; there
                // is no test for an empty list here, unlike for connections.
                if (rel.HasAuthoredTargets() && rel.GetTargets(&targets))
                {
                    out->GetTargetPathList().SetExplicitItems(targets);
                }
            }
        }

        void FlattenPrim(const UsdPrim& prim, const SdfPrimSpecHandle& parentSpec)
        {
            SdfPrimSpecHandle spec =
                SdfPrimSpec::New(parentSpec, prim.GetName().GetString(), prim.GetSpecifier(), prim.GetTypeName().GetString());
            if (!spec)
            {
                return;
            }
            const std::vector<SdfPrimSpecHandle> stack = prim.GetPrimStack();
            // Weakest first again, so the strongest opinion of each field is written last. Fields
            // holding list ops are overwritten and not combined, which is why the composed ones
            // are dealt with separately below.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            {
                for (const auto& [key, value] : (*it)->GetFields())
                {
                    spec->SetField(key, value);
                }
            }
            // The flattened layer holds the composed arcs' results, not the arcs.
            spec->ClearField(TfToken("references"));
            spec->ClearField(TfToken("payload"));
            spec->ClearField(TfToken("inherits"));
            spec->ClearField(TfToken("specializes"));
            // The copied field holds only the strongest list op. If a weak spec prepends [A] and a
            // strong one [B], the copy would know only B, so the composed list replaces it.
            // Without applied schemas an empty value is set, not an empty list op.
            const TfTokenVector schemas = prim.GetAppliedSchemas();
            spec->SetField(TfToken("apiSchemas"),
                           schemas.empty() ? VtValue() : VtValue(SdfTokenListOp::Create(schemas)));
            FlattenProperties(prim, spec);
            // The parent's spec has to exist first, as the children are created inside it.
            for (const UsdPrim& child : prim.GetAllChildren())
            {
                FlattenPrim(child, spec);
            }
        }
    } // namespace

    SdfLayerRefPtr UsdStage::Flatten(bool addSourceFileComment) const
    {
        SdfLayerRefPtr out = SdfLayer::CreateAnonymous("flattened.usda");
        SdfPrimSpecHandle root = out->GetPseudoRoot();
        // Layer metadata is taken from the root layer alone, in line with GetMetadata.
        for (const auto& [key, value] : _rootLayer->GetPseudoRoot()->GetFields())
        {
            root->SetField(key, value);
        }
        if (addSourceFileComment)
        {
            // Done after the fields are copied, since the copy would otherwise overwrite the note.
            // Existing documentation is kept, with the note on a new line below it.
            const std::string doc = _rootLayer->GetDocumentation();
            const std::string note = "Generated from Composed Stage of root layer " + _rootLayer->GetIdentifier();
            out->SetDocumentation(doc.empty() ? note : doc + "\n" + note);
        }
        // Starts at the children because the new layer already has its own pseudo-root.
        for (const UsdPrim& child : GetPseudoRoot().GetAllChildren())
        {
            FlattenPrim(child, root);
        }
        return out;
    }

    bool UsdStage::Export(const std::string& filename, bool addSourceFileComment) const
    {
        // Writes a temporary flattened layer, so the stage's own layers are neither changed nor
        // saved.
        return Flatten(addSourceFileComment)->Export(filename);
    }

    bool UsdStage::ExportToString(std::string* result, bool addSourceFileComment) const
    {
        return Flatten(addSourceFileComment)->ExportToString(result);
    }
} // namespace pxr
