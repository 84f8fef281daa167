#pragma once
// A link ties one nested instance inside a target template to the source
// template it was made from. The target's document holds, under "Instances"
// and the instance name, a copy of the source's document with the link's
// overrides applied and the link's id added. The overrides are JSON Patch
// operations, each in a document of its own, kept in a prefix tree by the
// path they touch, so the overrides at or below any path can be queried, taken
// out and put back. Links can be moved but not copied.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomPrefixTree.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <rapidjson/pointer.h>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponentInterface;

    class Link
    {
    public:
        VQ_CLASS_ALLOCATOR(Link, VQ::SystemAllocator);
        VQ_RTTI(Link, "{49230756-7BAA-4456-8DFE-0E18CB887DB5}");

        //! One override patch and the order in which it entered the tree.
        class PrefabOverrideMetadata
        {
        public:
            VQ_RTTI(PrefabOverrideMetadata, "{03A2996F-8E93-4D78-B13B-A30AE5E778A4}");
            PrefabOverrideMetadata(PrefabDom&& patch, std::uint32_t patchIndex)
                : m_patch(std::move(patch))
                , m_patchIndex(patchIndex)
            {
            }
            PrefabOverrideMetadata(PrefabOverrideMetadata&&) noexcept = default;
            PrefabOverrideMetadata& operator=(PrefabOverrideMetadata&&) noexcept = default;
            virtual ~PrefabOverrideMetadata() = default;

            PrefabDom m_patch;
            std::uint32_t m_patchIndex;
        };
        using OverrideTree = VQ::Dom::DomPrefixTree<PrefabOverrideMetadata>;

        Link();
        explicit Link(LinkId linkId);
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
        Link(Link&& other) noexcept;
        Link& operator=(Link&& other) noexcept;
        virtual ~Link() = default;

        void SetSourceTemplateId(TemplateId id) { m_sourceTemplateId = id; }
        void SetTargetTemplateId(TemplateId id) { m_targetTemplateId = id; }
        void SetInstanceName(const char* instanceName) { m_instanceName = instanceName; }
        TemplateId GetSourceTemplateId() const { return m_sourceTemplateId; }
        TemplateId GetTargetTemplateId() const { return m_targetTemplateId; }
        LinkId GetId() const { return m_id; }
        const VQStd::string& GetInstanceName() const { return m_instanceName; }
        //! Both template ids are set and the instance name is not empty.
        bool IsValid() const;

        //! Empties the tree and, when the link DOM has "Patches", rebuilds it from them.
        void SetLinkDom(const PrefabDomValue& linkDom);
        void SetLinkPatches(const PrefabDom& patches);
        void RebuildLinkPatchesTree(const PrefabDomValue& patches);
        //! Adds patches without emptying the tree; their indexes follow the ones held.
        void AddOverrides(const PrefabDomValue& patches);

        //! {"Source": source path, "Patches": [...]}; "Patches" only when there are any.
        void GetLinkDom(PrefabDomValue& linkDom, PrefabDomAllocator& allocator) const;
        //! Every patch below the root, in the order they entered the tree.
        void GetLinkPatches(PrefabDomValue& patches, PrefabDomAllocator& allocator) const;

        bool AreOverridesPresent(const VQ::Dom::Path& path, VQ::Dom::PrefixTreeTraversalFlags flags) const;
        PrefabDomValueConstReference GetOverridePatchAtExactPath(const VQ::Dom::Path& path) const;
        //! The node at the path with everything below it, taken out of the tree.
        OverrideTree RemoveOverrides(const VQ::Dom::Path& path);
        //! Puts a taken-out subtree back at the path; its patch indexes stay.
        void AddOverrides(const VQ::Dom::Path& path, OverrideTree&& subTree);

        //! Rebuilds the nested instance in the target from the source and the
        //! patches. False, with nothing written, when the nested instance is not
        //! in the target, or when the patches could not all be processed.
        bool UpdateTarget();
        PrefabDomValue& GetLinkedInstanceDom();
        rapidjson::Pointer GetInstancePath() const;
        void AddLinkIdToInstanceDom(PrefabDomValue& instanceDomValue, PrefabDomAllocator& allocator);
        void AddLinkIdToInstanceDom(PrefabDomValue& instanceDomValue);

    private:
        void AddLinkPatchesToTree(const PrefabDomValue& patches);
        //! The nested instance in the target's document, or null.
        PrefabDomValue* FindLinkedInstanceDom();

        OverrideTree m_linkPatchesTree;
        TemplateId m_targetTemplateId = InvalidTemplateId;
        TemplateId m_sourceTemplateId = InvalidTemplateId;
        VQStd::string m_instanceName;
        LinkId m_id = InvalidLinkId;
        std::uint32_t m_nextPatchIndex = 0;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        //! Handed out by GetLinkedInstanceDom when there is no nested instance.
        PrefabDomValue m_missingInstance;
    };
} // namespace VqToolsFramework::Prefab
