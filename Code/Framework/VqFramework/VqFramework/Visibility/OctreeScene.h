#pragma once
// The octree behind a visibility scene. An entry lives in the deepest node
// that contains its box; entries straddling a split plane stay in the parent.
// A leaf splits when an insert finds it holding bg_octreeNodeMaxEntries, and
// after a removal the subtree under the parent merges back once it holds
// bg_octreeNodeMinEntries or fewer. Nodes live in pages of 8192 that never
// move, handed out as blocks of siblings (8, or 4 for a quadtree) that are
// recycled last in, first out, so node pointers stay valid for the scene's
// life. Broken preconditions are asserted and the operation carries on.
//
// Two choices of this scene: the child count is read once, when the scene is
// built, so that changing bg_octreeUseQuadtree never mixes block sizes; and a
// quadtree's four children span their parent's full height. Splitting stops
// at nodes smaller than MinSplitExtent, and at nodes whose halves float
// resolution cannot make smaller than the node, so that many entries with the
// same small box cannot split without end anywhere in the world.

#include <VqFramework/Visibility/IVisibilityScene.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

VQ_CVAR_EXTERNED(bool, bg_octreeUseQuadtree);
VQ_CVAR_EXTERNED(float, bg_octreeMaxWorldExtents);
VQ_CVAR_EXTERNED(VQ::u32, bg_octreeNodeMaxEntries);
VQ_CVAR_EXTERNED(VQ::u32, bg_octreeNodeMinEntries);

namespace VqFramework
{
    class OctreeScene;

    inline constexpr VQ::u32 InvalidNodeIndex = 0xFFFFFFFF;
    //! (page << 16) | offset; both must be below 65536.
    VQ::u32 CreateNodeIndex(VQ::u32 page, VQ::u32 offset);

    class OctreeNode : public VisibilityNode
    {
    public:
        OctreeNode() = default;
        explicit OctreeNode(const VQ::Aabb& bounds);
        //! Moves box, links and entries; the moved entries point at the new node.
        OctreeNode(OctreeNode&& rhs);
        OctreeNode& operator=(OctreeNode&& rhs);
        OctreeNode(const OctreeNode&) = delete;
        OctreeNode& operator=(const OctreeNode&) = delete;

        void Insert(OctreeScene& octreeScene, VisibilityEntry* entry);
        void Update(OctreeScene& octreeScene, VisibilityEntry* entry);
        void Remove(OctreeScene& octreeScene, VisibilityEntry* entry);

        //! False, leaving the node a leaf, when the scene has no room left for its children.
        bool Split(OctreeScene& octreeScene);
        void TryMerge(OctreeScene& octreeScene);
        void Merge(OctreeScene& octreeScene);

        bool IsLeaf() const { return m_children == nullptr; }
        const VQStd::vector<VisibilityEntry*>& GetEntries() const { return m_entries; }
        OctreeNode* GetChildren() const { return m_children; }
        OctreeNode* GetParent() const { return m_parent; }
        const VQ::Aabb& GetBounds() const { return m_bounds; }

        // Each tests this node first, then walks the overlapping subtree.
        void Enumerate(const VQ::Aabb& aabb, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Enumerate(const VQ::Sphere& sphere, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Enumerate(const VQ::Hemisphere& hemisphere, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Enumerate(const VQ::Capsule& capsule, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Enumerate(const VQ::Frustum& frustum, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Enumerate(const VQ::Frustum& includeFrustum, const VQ::Frustum& excludeFrustum,
            const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void EnumerateNoCull(const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;

    private:
        friend class OctreeScene;

        template<class Shape>
        void EnumerateHelper(const Shape& shape, const IVisibilityScene::EnumerateCallback& callback, VQ::u32 childCount) const;
        void Append(VisibilityEntry* entry);
        //! Where the node is halved on each axis.
        VQ::Vector3 Middle() const;
        //! The lower half on the axes whose bit of the index is clear, the upper half on the others.
        VQ::Aabb ChildBounds(VQ::u32 index, VQ::u32 childCount) const;
        //! Whether halving gives children strictly smaller than this node on every split axis.
        bool CanSplit(VQ::u32 childCount) const;
        //! A released node is still reachable through its parent pointer, but
        //! its parent no longer lists it among its children.
        bool IsLinked(VQ::u32 childCount) const;

        VQ::u32 m_childBlockIndex = InvalidNodeIndex;
        VQ::Aabb m_bounds = VQ::Aabb::CreateNull();
        OctreeNode* m_parent = nullptr;
        OctreeNode* m_children = nullptr;
        VQStd::vector<VisibilityEntry*> m_entries;
    };

    class OctreeScene : public IVisibilityScene
    {
    public:
        VQ_RTTI(OctreeScene, "{A88E4D86-11F1-4E3F-A91A-66DE99502B93}")

        static constexpr VQ::u32 NodesPerPage = 8192;
        //! Below this extent on x or y a node no longer splits.
        static constexpr float MinSplitExtent = 1.0f / 1024.0f;

        explicit OctreeScene(const VQ::Name& sceneName);
        ~OctreeScene() override;

        const VQ::Name& GetName() const override { return m_name; }
        void InsertOrUpdateEntry(VisibilityEntry& entry) override;
        void RemoveEntry(VisibilityEntry& entry) override;
        void Enumerate(const VQ::Aabb& aabb, const EnumerateCallback& callback) const override;
        void Enumerate(const VQ::Sphere& sphere, const EnumerateCallback& callback) const override;
        void Enumerate(const VQ::Hemisphere& hemisphere, const EnumerateCallback& callback) const override;
        void Enumerate(const VQ::Capsule& capsule, const EnumerateCallback& callback) const override;
        void Enumerate(const VQ::Frustum& frustum, const EnumerateCallback& callback) const override;
        void Enumerate(const VQ::Frustum& includeFrustum, const VQ::Frustum& excludeFrustum, const EnumerateCallback& callback) const override;
        void EnumerateNoCull(const EnumerateCallback& callback) const override;
        VQ::u32 GetEntryCount() const override { return m_entryCount; }

        VQ::u32 GetNodeCount() const { return m_nodeCount; }
        VQ::u32 GetFreeNodeCount() const { return VQ::u32(m_freeChildBlocks.size()) * m_childCount; }
        VQ::u32 GetChildNodeCount() const { return m_childCount; }
        VQ::u32 GetPageCount() const { return VQ::u32(m_pages.size()); }
        const OctreeNode& GetRoot() const { return m_root; }

        VQ::u32 AllocateChildNodes();
        void ReleaseChildNodes(VQ::u32 nodeIndex);
        OctreeNode* GetChildNodesAtIndex(VQ::u32 nodeIndex) const;

        //! Five lines on the "Console" window, at trace log level 3 or more.
        void DumpStats();

    private:
        class ReadLock;
        class WriteLock;

        //! The entry is held by a node of this scene; reported when another scene holds it.
        bool IsBoundHere(const VisibilityEntry& entry) const;

        mutable std::atomic<VQ::u32> m_lock{ 0 };
        //! The reads held by threads waiting to write from inside their own enumeration; every one of them is
        //! counted in m_lock too.
        std::atomic<VQ::u32> m_readsWaitingToWrite{ 0 };
        VQ::Name m_name;
        VQ::u32 m_childCount;
        OctreeNode m_root;
        VQ::u32 m_entryCount = 0;
        VQ::u32 m_nodeCount = 1;
        std::vector<std::unique_ptr<std::vector<OctreeNode>>> m_pages;
        std::deque<VQ::u32> m_freeChildBlocks;
    };
} // namespace VqFramework
