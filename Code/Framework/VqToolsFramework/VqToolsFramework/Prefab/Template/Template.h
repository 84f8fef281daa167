#pragma once
// The in-memory master copy of one prefab file: its whole document, the file
// path it belongs to, and the ids of the links whose target it is (one for
// each nested instance under "Instances"). The prefab system component owns
// every template; a template does nothing by itself to live instances.
//
// Copies are deep (a new document with its own pool) and are never dirty;
// copy assignment keeps the target's dirty flag. A cached procedural answer
// goes with the document it was computed for.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VqToolsFramework::Prefab
{
    class Template
    {
    public:
        VQ_CLASS_ALLOCATOR(Template, VQ::SystemAllocator);
        VQ_RTTI(Template, "{F6B7DC7B-386A-42DD-BA8B-919A4D024D7C}");

        Template(const VQ::IO::Path& filePath, PrefabDom prefabDom);
        Template(const Template& other);
        Template& operator=(const Template& other);
        Template(Template&& other) noexcept;
        Template& operator=(Template&& other) noexcept;
        virtual ~Template() = default;

        //! The document is an object with a "Source" member and the path is not empty.
        bool IsValid() const;

        bool IsLoadedWithErrors() const { return m_isLoadedWithErrors; }
        void MarkAsLoadedWithErrors(bool loadedWithErrors) { m_isLoadedWithErrors = loadedWithErrors; }
        bool IsDirty() const { return m_isDirty; }
        void MarkAsDirty(bool dirty) { m_isDirty = dirty; }

        //! Refuses (with an error) an invalid id or one already held.
        bool AddLink(LinkId linkId);
        bool HasLink(LinkId linkId) const;
        //! True when the id was held.
        bool RemoveLink(LinkId linkId);
        const VQStd::unordered_set<LinkId>& GetLinks() const { return m_links; }

        PrefabDom& GetPrefabDom() { return m_prefabDom; }
        const PrefabDom& GetPrefabDom() const { return m_prefabDom; }

        //! The "Instances" object of a valid template; empty otherwise.
        PrefabDomValueReference GetInstancesValue();
        PrefabDomValueConstReference GetInstancesValue() const;

        //! Whether "Source" names a ".procprefab" file. The answer is cached once
        //! "Source" was a string; later changes to "Source" do not change it.
        bool IsProcedural() const;

        const VQ::IO::Path& GetFilePath() const { return m_filePath; }
        //! Leaves "Source" alone: keeping the two in step is the caller's job.
        void SetFilePath(const VQ::IO::PathView& path);

        //! Copies the document into a fresh pool (constant strings included) and
        //! frees the old one, returning what earlier edits left unreachable.
        void GarbageCollect();

    private:
        VQStd::unordered_set<LinkId> m_links;
        PrefabDom m_prefabDom;
        VQ::IO::Path m_filePath;
        bool m_isLoadedWithErrors = false;
        bool m_isDirty = false;
        mutable std::optional<bool> m_isProcedural;
    };
} // namespace VqToolsFramework::Prefab
