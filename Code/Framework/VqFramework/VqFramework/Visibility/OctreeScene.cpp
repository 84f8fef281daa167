#include <VqFramework/Visibility/OctreeScene.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/ShapeIntersection.h>

#include <algorithm>
#include <thread>

VQ_CVAR(bool, bg_octreeUseQuadtree, false, nullptr, VQ::ConsoleFunctorFlags::IsReadOnly,
    "If set to true, the visibility octrees will degenerate to a quadtree split along the X/Y plane");
VQ_CVAR(float, bg_octreeMaxWorldExtents, 16384.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Maximum supported world size by the world octreeSystemComponent");
VQ_CVAR(VQ::u32, bg_octreeNodeMaxEntries, 64, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Maximum number of entries to allow in any node before forcing a split");
VQ_CVAR(VQ::u32, bg_octreeNodeMinEntries, 32, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Minimum number of entries to allow in a node resulting from a merge operation");

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 WriterBit = 0x80000000;

        //! Backs off by 1, 2, 4 ... 32 yields, then one yield per attempt.
        struct Backoff
        {
            void Wait()
            {
                if (m_count > 32)
                {
                    std::this_thread::yield();
                    return;
                }
                for (VQ::u32 i = 0; i < m_count; ++i)
                {
                    std::this_thread::yield();
                }
                m_count *= 2;
            }
            VQ::u32 m_count = 1;
        };

        bool Contains(const VQ::Aabb& outer, const VQ::Aabb& inner)
        {
            const VQ::Vector3& oMin = outer.GetMin();
            const VQ::Vector3& oMax = outer.GetMax();
            const VQ::Vector3& iMin = inner.GetMin();
            const VQ::Vector3& iMax = inner.GetMax();
            // Written so that any NaN fails.
            return oMin.GetX() <= iMin.GetX() && oMin.GetY() <= iMin.GetY() && oMin.GetZ() <= iMin.GetZ() && iMax.GetX() <= oMax.GetX() &&
                iMax.GetY() <= oMax.GetY() && iMax.GetZ() <= oMax.GetZ();
        }

        VQ::Vector3 NearestPoint(const VQ::Aabb& box, const VQ::Vector3& point) { return point.GetClamp(box.GetMin(), box.GetMax()); }

        bool Overlaps(const VQ::Aabb& node, const VQ::Aabb& query) { return query.Overlaps(node); }

        bool Overlaps(const VQ::Aabb& node, const VQ::Sphere& sphere)
        {
            const float radius = sphere.GetRadius();
            return (NearestPoint(node, sphere.GetCenter()) - sphere.GetCenter()).GetLengthSq() <= radius * radius;
        }

        bool Overlaps(const VQ::Aabb& node, const VQ::Hemisphere& hemisphere)
        {
            const VQ::Vector3& centre = hemisphere.GetCenter();
            const float radius = hemisphere.GetRadius();
            if ((NearestPoint(node, centre) - centre).GetLengthSq() > radius * radius)
            {
                return false;
            }
            if (node.Contains(centre))
            {
                return true;
            }
            const VQ::Vector3& n = hemisphere.GetDirection();
            const VQ::Vector3 farthest(n.GetX() > 0.0f ? node.GetMax().GetX() : node.GetMin().GetX(),
                n.GetY() > 0.0f ? node.GetMax().GetY() : node.GetMin().GetY(), n.GetZ() > 0.0f ? node.GetMax().GetZ() : node.GetMin().GetZ());
            return (centre - farthest).Dot(n) <= 0.0f;
        }

        bool Overlaps(const VQ::Aabb& node, const VQ::Capsule& capsule) { return VQ::ShapeIntersection::Overlaps(node, capsule); }

        float Reach(const VQ::Plane& plane, const VQ::Vector3& halfExtents) { return plane.GetNormal().GetAbs().Dot(halfExtents); }

        bool Overlaps(const VQ::Aabb& node, const VQ::Frustum& frustum)
        {
            const VQ::Vector3 centre = node.GetCenter();
            const VQ::Vector3 halfExtents = node.GetExtents() * 0.5f;
            for (int plane = 0; plane < VQ::Frustum::PlaneCount; ++plane)
            {
                const VQ::Plane& p = frustum.GetPlane(VQ::Frustum::PlaneId(plane));
                if (!(p.GetPointDist(centre) + Reach(p, halfExtents) > 0.0f))
                {
                    return false;
                }
            }
            return true;
        }

        bool WhollyInside(const VQ::Aabb& node, const VQ::Frustum& frustum)
        {
            const VQ::Vector3 centre = node.GetCenter();
            const VQ::Vector3 halfExtents = node.GetExtents() * 0.5f;
            for (int plane = 0; plane < VQ::Frustum::PlaneCount; ++plane)
            {
                const VQ::Plane& p = frustum.GetPlane(VQ::Frustum::PlaneId(plane));
                if (!(p.GetPointDist(centre) - Reach(p, halfExtents) >= 0.0f))
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    VQ::u32 CreateNodeIndex(VQ::u32 page, VQ::u32 offset)
    {
        VQ_Assert(page < 0x10000 && offset < 0x10000, "Out of range values passed to CreateNodeIndex");
        return (page << 16) | (offset & 0xFFFF);
    }

    // Locks ------------------------------------------------------------------

    namespace
    {
        //! The read locks this thread holds, per scene. A callback of an enumeration runs under its thread's read
        //! lock: a write it makes to the same scene waits only for other threads' readers, not for its own thread,
        //! which would never let go.
        struct HeldReads
        {
            const void* m_scene;
            VQ::u32 m_count;
        };
        thread_local std::vector<HeldReads> t_heldReads;

        //! The enumerations under way on this thread, innermost first. A callback may destroy the scene it is
        //! enumerating: the walk then ends as soon as the callback returns, for the nodes it would visit next
        //! went with the scene.
        struct Walk
        {
            const void* m_scene;
            Walk* m_outer;
            bool m_sceneDestroyed = false;
        };
        thread_local Walk* t_walk = nullptr;

        bool WalkEnded() { return t_walk && t_walk->m_sceneDestroyed; }

        void ForgetHeldReads(const void* scene)
        {
            t_heldReads.erase(std::remove_if(t_heldReads.begin(), t_heldReads.end(), [scene](const HeldReads& held) { return held.m_scene == scene; }),
                t_heldReads.end());
        }

        VQ::u32 HeldReadsOf(const void* scene)
        {
            for (const HeldReads& held : t_heldReads)
            {
                if (held.m_scene == scene)
                {
                    return held.m_count;
                }
            }
            return 0;
        }

        void ChangeHeldReads(const void* scene, int change)
        {
            for (auto it = t_heldReads.begin(); it != t_heldReads.end(); ++it)
            {
                if (it->m_scene == scene)
                {
                    it->m_count = static_cast<VQ::u32>(static_cast<int>(it->m_count) + change);
                    if (it->m_count == 0)
                    {
                        t_heldReads.erase(it);
                    }
                    return;
                }
            }
            t_heldReads.push_back({ scene, static_cast<VQ::u32>(change) });
        }
    } // namespace

    class OctreeScene::ReadLock
    {
    public:
        ReadLock(std::atomic<VQ::u32>& lock, const OctreeScene* scene)
            : m_lock(lock)
            , m_walk{ scene, t_walk }
        {
            if (m_lock.fetch_add(1) & WriterBit)
            {
                Backoff backoff;
                while (m_lock.load() & WriterBit)
                {
                    backoff.Wait();
                }
            }
            ChangeHeldReads(scene, 1);
            t_walk = &m_walk;
        }
        ~ReadLock()
        {
            t_walk = m_walk.m_outer;
            // A scene destroyed under the walk took its lock word and this thread's count of reads with it.
            if (!m_walk.m_sceneDestroyed)
            {
                ChangeHeldReads(m_walk.m_scene, -1);
                m_lock.fetch_sub(1);
            }
        }

        //! Called by the scene's destructor: ends every walk of the scene on this thread.
        static void SceneDestroyed(const OctreeScene* scene)
        {
            for (Walk* walk = t_walk; walk; walk = walk->m_outer)
            {
                if (walk->m_scene == scene)
                {
                    walk->m_sceneDestroyed = true;
                }
            }
            // A scene made later at the same address starts without readers.
            ForgetHeldReads(scene);
        }

    private:
        std::atomic<VQ::u32>& m_lock;
        Walk m_walk;
    };

    class OctreeScene::WriteLock
    {
    public:
        //! Taken when no other thread reads or writes: the reads of this thread itself, if it writes from inside its
        //! own enumeration, stay counted in the word and are given back by their own release. Readers of other
        //! threads that wait to write from inside their own enumerations are not waited for either: they wait
        //! for this one in turn, and neither would ever get the lock. Their walks go on over the tree as it is
        //! after the write, as a walk does after its own callback's write.
        WriteLock(std::atomic<VQ::u32>& lock, std::atomic<VQ::u32>& readsWaitingToWrite, const OctreeScene* scene)
            : m_lock(lock)
        {
            const VQ::u32 own = HeldReadsOf(scene);
            if (own != 0)
            {
                readsWaitingToWrite.fetch_add(own);
            }
            Backoff backoff;
            for (;;)
            {
                // Every waiting read is in the word as well: the two are equal only when no other reader is in.
                VQ::u32 expected = own != 0 ? readsWaitingToWrite.load() : 0;
                if (m_lock.compare_exchange_weak(expected, expected | WriterBit))
                {
                    break;
                }
                backoff.Wait();
            }
            if (own != 0)
            {
                readsWaitingToWrite.fetch_sub(own);
            }
        }
        ~WriteLock() { m_lock.fetch_sub(WriterBit); }

    private:
        std::atomic<VQ::u32>& m_lock;
    };

    // OctreeNode ---------------------------------------------------------------

    OctreeNode::OctreeNode(const VQ::Aabb& bounds)
        : m_bounds(bounds)
    {
    }

    OctreeNode::OctreeNode(OctreeNode&& rhs) { *this = std::move(rhs); }

    OctreeNode& OctreeNode::operator=(OctreeNode&& rhs)
    {
        m_childBlockIndex = rhs.m_childBlockIndex;
        m_bounds = rhs.m_bounds;
        m_parent = rhs.m_parent;
        m_children = rhs.m_children;
        m_entries = std::move(rhs.m_entries);
        for (VisibilityEntry* entry : m_entries)
        {
            entry->m_node = this;
        }
        return *this;
    }

    void OctreeNode::Append(VisibilityEntry* entry)
    {
        m_entries.push_back(entry);
        entry->m_node = this;
        entry->m_indexInNode = VQ::u32(m_entries.size() - 1);
    }

    void OctreeNode::Insert(OctreeScene& octreeScene, VisibilityEntry* entry)
    {
        VQ_Assert(entry->m_node == nullptr, "Double-insertion: Insert invoked for an entry already bound to the OctreeScene");
        const VQ::u32 childCount = octreeScene.GetChildNodeCount();
        OctreeNode* node = this;
        while (true)
        {
            if (!node->IsLeaf())
            {
                OctreeNode* fitting = nullptr;
                for (VQ::u32 i = 0; i < childCount && !fitting; ++i)
                {
                    if (Contains(node->m_children[i].m_bounds, entry->m_boundingBox))
                    {
                        fitting = &node->m_children[i];
                    }
                }
                if (!fitting)
                {
                    node->Append(entry);
                    return;
                }
                node = fitting;
                continue;
            }
            if (node->m_entries.size() < bg_octreeNodeMaxEntries || !node->CanSplit(childCount) || !node->Split(octreeScene))
            {
                node->Append(entry);
                return;
            }
        }
    }

    void OctreeNode::Update(OctreeScene& octreeScene, VisibilityEntry* entry)
    {
        VQ_Assert(entry->m_node == this, "Update invoked for an entry bound to a different OctreeNode");
        if (IsLeaf() && Contains(m_bounds, entry->m_boundingBox))
        {
            return;
        }
        const VQ::u32 childCount = octreeScene.GetChildNodeCount();
        Remove(octreeScene, entry);
        // The removal may have merged this node away; climb to a node that is
        // still part of the tree and contains the box (or the root).
        OctreeNode* node = this;
        while (node->m_parent && (!node->IsLinked(childCount) || !Contains(node->m_bounds, entry->m_boundingBox)))
        {
            node = node->m_parent;
        }
        node->Insert(octreeScene, entry);
    }

    bool OctreeNode::IsLinked(VQ::u32 childCount) const
    {
        if (!m_parent)
        {
            return true;
        }
        const OctreeNode* siblings = m_parent->m_children;
        return siblings && this >= siblings && this < siblings + childCount && m_parent->IsLinked(childCount);
    }

    void OctreeNode::Remove(OctreeScene& octreeScene, VisibilityEntry* entry)
    {
        VQ_Assert(entry->m_node == this, "Remove invoked for an entry bound to a different OctreeNode");
        const VQ::u32 index = entry->m_indexInNode;
        const bool held = index < m_entries.size() && m_entries[index] == entry;
        VQ_Assert(held, "Visibility entry data is corrupt");
        entry->m_node = nullptr;
        entry->m_indexInNode = 0;
        if (!held)
        {
            return;
        }
        if (index + 1 != m_entries.size())
        {
            m_entries[index] = m_entries.back();
            m_entries[index]->m_indexInNode = index;
        }
        m_entries.pop_back();
        if (m_parent)
        {
            m_parent->TryMerge(octreeScene);
        }
    }

    bool OctreeNode::CanSplit(VQ::u32 childCount) const
    {
        const VQ::Vector3 extents = m_bounds.GetExtents();
        if (!(extents.GetX() >= OctreeScene::MinSplitExtent && extents.GetY() >= OctreeScene::MinSplitExtent))
        {
            return false;
        }
        // Far from the origin a node a few float steps wide has no middle strictly inside it: its children
        // would be as large as itself, or empty, and entries sharing one box would split without end.
        const VQ::Vector3& minimum = m_bounds.GetMin();
        const VQ::Vector3& maximum = m_bounds.GetMax();
        const VQ::Vector3 middle = Middle();
        const int splitAxes = childCount == 4 ? 2 : 3;
        for (int axis = 0; axis < splitAxes; ++axis)
        {
            if (!(minimum.GetElement(axis) < middle.GetElement(axis) && middle.GetElement(axis) < maximum.GetElement(axis)))
            {
                return false;
            }
        }
        return true;
    }

    VQ::Vector3 OctreeNode::Middle() const { return m_bounds.GetMin() + m_bounds.GetExtents() * 0.5f; }

    VQ::Aabb OctreeNode::ChildBounds(VQ::u32 index, VQ::u32 childCount) const
    {
        // The upper halves end at the node's own maximum, so that the children cover the node exactly.
        const VQ::Vector3& minimum = m_bounds.GetMin();
        const VQ::Vector3& maximum = m_bounds.GetMax();
        const VQ::Vector3 middle = Middle();
        VQ::Vector3 low;
        VQ::Vector3 high;
        for (int axis = 0; axis < 3; ++axis)
        {
            const bool upper = (index >> axis) & 1;
            low.SetElement(axis, upper ? middle.GetElement(axis) : minimum.GetElement(axis));
            high.SetElement(axis, upper ? maximum.GetElement(axis) : middle.GetElement(axis));
        }
        if (childCount == 4)
        {
            low.SetZ(minimum.GetZ());
            high.SetZ(maximum.GetZ());
        }
        return VQ::Aabb::CreateFromMinMax(low, high);
    }

    bool OctreeNode::Split(OctreeScene& octreeScene)
    {
        VQ_Assert(IsLeaf(), "Split invoked on an octreeScene node that has already been split");
        if (!IsLeaf())
        {
            return false;
        }
        const VQ::u32 childCount = octreeScene.GetChildNodeCount();
        const VQ::u32 childBlockIndex = octreeScene.AllocateChildNodes();
        if (childBlockIndex == InvalidNodeIndex)
        {
            return false;
        }
        m_childBlockIndex = childBlockIndex;
        m_children = octreeScene.GetChildNodesAtIndex(m_childBlockIndex);

        for (VQ::u32 i = 0; i < childCount; ++i)
        {
            OctreeNode& child = m_children[i];
            child.m_bounds = ChildBounds(i, childCount);
            child.m_parent = this;
        }

        VQStd::vector<VisibilityEntry*> entries = std::move(m_entries);
        m_entries.clear();
        for (VisibilityEntry* entry : entries)
        {
            entry->m_node = nullptr;
            entry->m_indexInNode = 0;
        }
        for (VisibilityEntry* entry : entries)
        {
            Insert(octreeScene, entry);
        }
        return true;
    }

    void OctreeNode::TryMerge(OctreeScene& octreeScene)
    {
        if (IsLeaf())
        {
            return;
        }
        const VQ::u32 childCount = octreeScene.GetChildNodeCount();
        std::size_t total = m_entries.size();
        for (VQ::u32 i = 0; i < childCount; ++i)
        {
            OctreeNode& child = m_children[i];
            child.TryMerge(octreeScene);
            if (!child.IsLeaf())
            {
                return;
            }
            total += child.m_entries.size();
        }
        if (total <= bg_octreeNodeMinEntries)
        {
            Merge(octreeScene);
        }
    }

    void OctreeNode::Merge(OctreeScene& octreeScene)
    {
        VQ_Assert(!IsLeaf(), "Merge invoked on an octreeScene node that does not have children");
        if (IsLeaf())
        {
            return;
        }
        const VQ::u32 childCount = octreeScene.GetChildNodeCount();
        for (VQ::u32 i = 0; i < childCount; ++i)
        {
            OctreeNode& child = m_children[i];
            for (VisibilityEntry* entry : child.m_entries)
            {
                Append(entry);
            }
            child.m_entries.clear();
        }
        octreeScene.ReleaseChildNodes(m_childBlockIndex);
        m_childBlockIndex = InvalidNodeIndex;
        m_children = nullptr;
    }

    template<class Shape>
    void OctreeNode::EnumerateHelper(const Shape& shape, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const
    {
        VQ_Assert(Overlaps(m_bounds, shape), "EnumerateHelper invoked on an octreeSystemComponent node that is not within the bounding volume");
        if (!m_entries.empty())
        {
            callback(IVisibilityScene::NodeData{ m_bounds, m_entries });
            if (WalkEnded())
            {
                return;
            }
        }
        // The block of children as it was before the callback: a callback may merge it away (the block stays in
        // its page, emptied) or split this leaf; the walk goes on with what it began with.
        if (const OctreeNode* children = m_children)
        {
            for (VQ::u32 i = 0; i < childCount; ++i)
            {
                if (Overlaps(children[i].m_bounds, shape))
                {
                    children[i].EnumerateHelper(shape, callback, childCount);
                    if (WalkEnded())
                    {
                        return;
                    }
                }
            }
        }
    }

#define VQ_OCTREE_NODE_ENUMERATE(Shape)                                                                                          \
    void OctreeNode::Enumerate(const Shape& shape, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const \
    {                                                                                                                          \
        if (Overlaps(m_bounds, shape))                                                                                         \
        {                                                                                                                      \
            EnumerateHelper(shape, callback, childCount);                                                                      \
        }                                                                                                                      \
    }
    VQ_OCTREE_NODE_ENUMERATE(VQ::Aabb)
    VQ_OCTREE_NODE_ENUMERATE(VQ::Sphere)
    VQ_OCTREE_NODE_ENUMERATE(VQ::Hemisphere)
    VQ_OCTREE_NODE_ENUMERATE(VQ::Capsule)
    VQ_OCTREE_NODE_ENUMERATE(VQ::Frustum)
#undef VQ_OCTREE_NODE_ENUMERATE

    void OctreeNode::Enumerate(const VQ::Frustum& includeFrustum, const VQ::Frustum& excludeFrustum,
        const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const
    {
        if (!Overlaps(m_bounds, includeFrustum) || WhollyInside(m_bounds, excludeFrustum))
        {
            return;
        }
        if (!m_entries.empty())
        {
            callback(IVisibilityScene::NodeData{ m_bounds, m_entries });
            if (WalkEnded())
            {
                return;
            }
        }
        if (const OctreeNode* children = m_children) // as it was before the callback, as in EnumerateHelper
        {
            for (VQ::u32 i = 0; i < childCount; ++i)
            {
                children[i].Enumerate(includeFrustum, excludeFrustum, callback, childCount);
                if (WalkEnded())
                {
                    return;
                }
            }
        }
    }

    void OctreeNode::EnumerateNoCull(const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const
    {
        if (!m_entries.empty())
        {
            callback(IVisibilityScene::NodeData{ m_bounds, m_entries });
            if (WalkEnded())
            {
                return;
            }
        }
        if (const OctreeNode* children = m_children) // as it was before the callback, as in EnumerateHelper
        {
            for (VQ::u32 i = 0; i < childCount; ++i)
            {
                children[i].EnumerateNoCull(callback, childCount);
                if (WalkEnded())
                {
                    return;
                }
            }
        }
    }

    // OctreeScene --------------------------------------------------------------

    OctreeScene::OctreeScene(const VQ::Name& sceneName)
        : m_name(sceneName)
        , m_childCount(bg_octreeUseQuadtree ? 4 : 8)
        , m_root(VQ::Aabb::CreateFromMinMax(VQ::Vector3(-bg_octreeMaxWorldExtents), VQ::Vector3(bg_octreeMaxWorldExtents)))
    {
        VQ_Assert(!m_name.IsEmpty(), "sceneName must be a valid string");
    }

    OctreeScene::~OctreeScene()
    {
        ReadLock::SceneDestroyed(this);
        // The entries are the registrants'. One still held when the scene goes would keep naming a freed
        // node: the next scene it is handed to would walk that node and refuse it. Every node is visited
        // through the pages, whatever child count its block was made with.
        const auto unbind = [](OctreeNode& node)
        {
            for (VisibilityEntry* entry : node.GetEntries())
            {
                entry->m_node = nullptr;
                entry->m_indexInNode = 0;
            }
        };
        unbind(m_root);
        for (const std::unique_ptr<std::vector<OctreeNode>>& page : m_pages)
        {
            for (OctreeNode& node : *page)
            {
                unbind(node);
            }
        }
    }

    bool OctreeScene::IsBoundHere(const VisibilityEntry& entry) const
    {
        // An entry of another scene would be moved or removed there with this scene's counts,
        // free list and lock: the counts would wrap and the other tree would break.
        const OctreeNode* node = entry.m_node;
        while (node->m_parent)
        {
            node = node->m_parent;
        }
        VQ_Assert(node == &m_root, "Entry is bound to another visibility scene");
        return node == &m_root;
    }

    void OctreeScene::InsertOrUpdateEntry(VisibilityEntry& entry)
    {
        WriteLock lock(m_lock, m_readsWaitingToWrite, this);
        if (entry.m_node)
        {
            if (IsBoundHere(entry))
            {
                entry.m_node->Update(*this, &entry);
            }
        }
        else
        {
            m_root.Insert(*this, &entry);
            ++m_entryCount;
        }
    }

    void OctreeScene::RemoveEntry(VisibilityEntry& entry)
    {
        WriteLock lock(m_lock, m_readsWaitingToWrite, this);
        if (entry.m_node && IsBoundHere(entry))
        {
            entry.m_node->Remove(*this, &entry);
            --m_entryCount;
        }
    }

#define VQ_OCTREE_SCENE_ENUMERATE(Shape)                                                                \
    void OctreeScene::Enumerate(const Shape& shape, const EnumerateCallback& callback) const           \
    {                                                                                                  \
        ReadLock lock(m_lock, this);                                                                         \
        m_root.Enumerate(shape, callback, m_childCount);                                               \
    }
    VQ_OCTREE_SCENE_ENUMERATE(VQ::Aabb)
    VQ_OCTREE_SCENE_ENUMERATE(VQ::Sphere)
    VQ_OCTREE_SCENE_ENUMERATE(VQ::Hemisphere)
    VQ_OCTREE_SCENE_ENUMERATE(VQ::Capsule)
    VQ_OCTREE_SCENE_ENUMERATE(VQ::Frustum)
#undef VQ_OCTREE_SCENE_ENUMERATE

    void OctreeScene::Enumerate(const VQ::Frustum& includeFrustum, const VQ::Frustum& excludeFrustum, const EnumerateCallback& callback) const
    {
        ReadLock lock(m_lock, this);
        m_root.Enumerate(includeFrustum, excludeFrustum, callback, m_childCount);
    }

    void OctreeScene::EnumerateNoCull(const EnumerateCallback& callback) const
    {
        ReadLock lock(m_lock, this);
        m_root.EnumerateNoCull(callback, m_childCount);
    }

    VQ::u32 OctreeScene::AllocateChildNodes()
    {
        m_nodeCount += m_childCount;
        if (m_pages.empty())
        {
            m_pages.push_back(std::make_unique<std::vector<OctreeNode>>());
            m_pages.back()->reserve(NodesPerPage);
        }
        if (!m_freeChildBlocks.empty())
        {
            const VQ::u32 index = m_freeChildBlocks.back();
            m_freeChildBlocks.pop_back();
            return index;
        }
        if (m_pages.back()->size() + m_childCount > NodesPerPage)
        {
            // A node index holds the page in 16 bits: past the last page the index would wrap onto the first
            // pages' nodes, so the split is refused and the node stays a leaf.
            if (m_pages.size() >= 0x10000)
            {
                m_nodeCount -= m_childCount;
                return InvalidNodeIndex;
            }
            m_pages.push_back(std::make_unique<std::vector<OctreeNode>>());
            m_pages.back()->reserve(NodesPerPage);
        }
        std::vector<OctreeNode>& page = *m_pages.back();
        const VQ::u32 offset = VQ::u32(page.size());
        // Reserved up front: growing within the capacity never moves the nodes.
        page.resize(page.size() + m_childCount);
        return CreateNodeIndex(VQ::u32(m_pages.size() - 1), offset);
    }

    void OctreeScene::ReleaseChildNodes(VQ::u32 nodeIndex)
    {
        m_nodeCount -= m_childCount;
        m_freeChildBlocks.push_back(nodeIndex);
    }

    OctreeNode* OctreeScene::GetChildNodesAtIndex(VQ::u32 nodeIndex) const
    {
        const VQ::u32 page = nodeIndex >> 16;
        const VQ::u32 offset = nodeIndex & 0xFFFF;
        return &m_pages.at(page)->at(offset);
    }

    void OctreeScene::DumpStats()
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() < 3)
        {
            return;
        }
        const char* name = m_name.GetCStr();
        VQ_Printf("Console", "OctreeScene[\"%s\"]::EntryCount = %u\n", name, m_entryCount);
        VQ_Printf("Console", "OctreeScene[\"%s\"]::NodeCount = %u\n", name, m_nodeCount);
        VQ_Printf("Console", "OctreeScene[\"%s\"]::FreeNodeCount = %u\n", name, GetFreeNodeCount());
        VQ_Printf("Console", "OctreeScene[\"%s\"]::PageCount = %u\n", name, GetPageCount());
        VQ_Printf("Console", "OctreeScene[\"%s\"]::ChildNodeCount = %u\n", name, m_childCount);
    }
} // namespace VqFramework
