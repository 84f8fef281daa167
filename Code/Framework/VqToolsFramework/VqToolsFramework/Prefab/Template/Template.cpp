/*
 * Holds a prefab document together with its path, its link ids and a few flags, and defines how
 * these are copied, exchanged and checked. Document and allocator belong together: values live in
 * the pool of their own document, so whole documents are swapped where one replaces another. The
 * accessors for instances and the procedural check rely on the validity test before they look into
 * the document. References into the document last only until it is replaced, which assignment and
 * garbage collection both do.
 */
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Debug/Report.h>

#include <utility>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // A deep copy that owns every string, constant ones included, so the
        // result refers to nothing outside its allocator's pool.
        PrefabDomValue CopyOwningAllStrings(const PrefabDomValue& source, PrefabDomAllocator& allocator)
        {
            // Built from pointer, length and allocator, which makes RapidJSON copy the characters.
            // The plain copy at the end of this function would keep a constant string as a mere
            // reference.
            if (source.IsString())
            {
                return PrefabDomValue(source.GetString(), source.GetStringLength(), allocator);
            }
            if (source.IsObject())
            {
                PrefabDomValue object(rapidjson::kObjectType);
                for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
                {
                    // Names are copied the same way as values, since they are strings that may
                    // refer to outside memory too. Member order is kept.
                    object.AddMember(CopyOwningAllStrings(member->name, allocator), CopyOwningAllStrings(member->value, allocator), allocator);
                }
                return object;
            }
            if (source.IsArray())
            {
                PrefabDomValue array(rapidjson::kArrayType);
                // Reserving the final size up front avoids regrowth, which could leave outgrown
                // blocks behind in the new pool.
                array.Reserve(source.Size(), allocator);
                for (const PrefabDomValue& element : source.GetArray())
                {
                    array.PushBack(CopyOwningAllStrings(element, allocator), allocator);
                }
                return array;
            }
            // Only null, booleans and numbers get this far, and they hold no strings.
            return PrefabDomValue(source, allocator);
        }
    } // namespace

    // Accepts any document and path without checking them; whether the pair is usable is found out
    // through IsValid.
    Template::Template(const VQ::IO::Path& filePath, PrefabDom prefabDom)
        : m_prefabDom(std::move(prefabDom))
        , m_filePath(filePath)
    {
    }

    Template::Template(const Template& other)
        : m_links(other.m_links)
        , m_filePath(other.m_filePath)
        , m_isLoadedWithErrors(other.m_isLoadedWithErrors)
    {
        // Copied into this document's own allocator, so the two templates can be edited and
        // destroyed independently.
        m_prefabDom.CopyFrom(other.m_prefabDom, m_prefabDom.GetAllocator());
    }

    Template& Template::operator=(const Template& other)
    {
        if (this != &other)
        {
            m_links = other.m_links;
            // A fresh document, so the old pool goes with the old content.
            PrefabDom copy;
            copy.CopyFrom(other.m_prefabDom, copy.GetAllocator());
            // The local document takes over the old content and frees it at the end of this block.
            m_prefabDom.Swap(copy);
            m_filePath = other.m_filePath;
            m_isLoadedWithErrors = other.m_isLoadedWithErrors;
            // The answer belongs to the document: one cached for the replaced document would outlive it.
            m_isProcedural = other.m_isProcedural;
        }
        return *this;
    }

    Template::Template(Template&& other) noexcept
        : m_links(std::move(other.m_links))
        , m_filePath(std::move(other.m_filePath))
        , m_isLoadedWithErrors(other.m_isLoadedWithErrors)
    {
        // A moved document keeps no allocator, and the source could not be filled again: the source
        // gets this fresh empty one in exchange.
        m_prefabDom.Swap(other.m_prefabDom);
    }

    Template& Template::operator=(Template&& other) noexcept
    {
        if (this != &other)
        {
            m_links = std::move(other.m_links);
            // The source ends up with this template's former document, which lives on until the
            // source is destroyed or given another.
            m_prefabDom.Swap(other.m_prefabDom);
            // The documents are exchanged, and each cached answer goes with its own.
            std::swap(m_isProcedural, other.m_isProcedural);
            m_filePath = std::move(other.m_filePath);
            m_isLoadedWithErrors = other.m_isLoadedWithErrors;
        }
        return *this;
    }

    bool Template::IsValid() const
    {
        // The order matters: RapidJSON allows a member lookup on objects only, so the type is
        // tested first.
        return m_prefabDom.IsObject() && !m_filePath.empty() && m_prefabDom.HasMember(PrefabDomUtils::SourceName);
    }

    bool Template::AddLink(LinkId linkId)
    {
        if (linkId == InvalidLinkId)
        {
            VQ_Error("Prefab", false, "Template::AddLink - Attempted to add a link with an invalid id");
            return false;
        }
        // Inserting and testing for a duplicate are one step; a repeated id leaves the set
        // unchanged.
        if (!m_links.emplace(linkId).second)
        {
            VQ_Error("Prefab", false, "Template::AddLink - Link with id %llu is already stored in this Template.",
                IdForPrint(linkId));
            return false;
        }
        return true;
    }

    bool Template::HasLink(LinkId linkId) const
    {
        return m_links.count(linkId) != 0;
    }

    bool Template::RemoveLink(LinkId linkId)
    {
        return m_links.erase(linkId) != 0;
    }

    PrefabDomValueReference Template::GetInstancesValue()
    {
        // Shares the checks of the const overload. Casting const away afterwards is legitimate
        // because this overload runs on a non-const template, whose document is not const either.
        PrefabDomValueConstReference instances = static_cast<const Template&>(*this).GetInstancesValue();
        if (!instances)
        {
            return std::nullopt;
        }
        return const_cast<PrefabDomValue&>(instances->get());
    }

    PrefabDomValueConstReference Template::GetInstancesValue() const
    {
        if (!IsValid())
        {
            return std::nullopt;
        }
        PrefabDomValueConstReference instances = PrefabDomUtils::FindPrefabDomValue(m_prefabDom, PrefabDomUtils::InstancesName);
        // A member of another type, such as null or an array, is treated like a missing one, so
        // callers can iterate over members without testing the type.
        if (!instances || !instances->get().IsObject())
        {
            return std::nullopt;
        }
        return instances;
    }

    bool Template::IsProcedural() const
    {
        // A cached answer is returned before the validity test, so it holds even if the document
        // has since become invalid.
        if (m_isProcedural)
        {
            return *m_isProcedural;
        }
        if (!IsValid())
        {
            return false;
        }
        const PrefabDomValue& source = m_prefabDom[PrefabDomUtils::SourceName];
        if (!source.IsString())
        {
            // Returned without caching, as above for an invalid template, so that a string set
            // later is still examined.
            return false;
        }
        // The separator is given explicitly, so the path is split the same way on each platform. A
        // source of "a/b.procprefab" gives true and "a/b.prefab" gives false.
        const VQ::IO::PathView sourcePath(VQStd::string_view(source.GetString(), source.GetStringLength()), '/');
        m_isProcedural = sourcePath.Extension() == VQ::IO::PathView(".procprefab");
        return *m_isProcedural;
    }

    void Template::SetFilePath(const VQ::IO::PathView& path)
    {
        m_filePath = VQ::IO::Path(path);
    }

    // Any reference or iterator into the document, including a result of GetInstancesValue,
    // dangles afterwards and must be fetched again. The content stays the same, so the cached
    // procedural answer still fits.
    void Template::GarbageCollect()
    {
        PrefabDom compacted;
        // Assigning through the value base sets only the root and leaves the new document's
        // allocator in place, which is the one the copied values live in.
        static_cast<PrefabDomValue&>(compacted) = CopyOwningAllStrings(m_prefabDom, compacted.GetAllocator());
        // After the swap the local holds the old document, and its pool is released on return.
        m_prefabDom.Swap(compacted);
    }
} // namespace VqToolsFramework::Prefab
