#pragma once
// The views created on one resource, by the 64-bit hash (seed 0) of their
// descriptor, so that asking twice for one descriptor gives one view. A hash
// only finds the candidates: a listed view is handed out only for a descriptor
// equal to its own, so two descriptors whose hashes collide get a view each. The
// cache does not own its views: a view unlists itself when it shuts down, under
// the cache's mutex, before it is deleted. The mutex is not held while a view
// is made, since the back end's initialisation may ask the resource for views:
// two views made at once for one descriptor end with the first listed shared
// and the other let go. A lookup takes a reference only while the listed view's
// count is above 0: its last release takes the count from 1 to -1 at once, and
// a view at -1 is being destroyed and is replaced.
//
// Views are created by ResourceViewCacheHelper<Descriptor>::CreateView(resource,
// descriptor) and compared by ResourceViewCacheHelper<Descriptor>::Matches(view,
// descriptor), specialised beside each view class for its descriptor.

#include <Lumora/RHI/Object.h>

#include <VqCore/Utils/TypeHash.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::RHI
{
    template<class DescriptorT>
    struct ResourceViewCacheHelper;

    template<class ViewT>
    class ResourceViewCache
    {
    public:
        template<class ResourceT, class DescriptorT>
        Ptr<ViewT> GetResourceView(const ResourceT& resource, const DescriptorT& descriptor)
        {
            const HashValue64 hash = descriptor.GetHash(HashValue64{ 0 });
            if (Ptr<ViewT> listed = TakeListed(hash, descriptor))
            {
                return listed;
            }
            // Made without the mutex: the back end's initialisation of the view may ask this resource for views
            // itself. A view listed for the descriptor meanwhile (by it, or by another thread) is the one shared;
            // the one made here is then let go, after the mutex is released, since its shut-down unlists under it.
            Ptr<ViewT> created = ResourceViewCacheHelper<DescriptorT>::CreateView(resource, descriptor);
            if (!created)
            {
                return created;
            }
            std::lock_guard lock(m_viewsMutex);
            if (Ptr<ViewT> listed = TakeListedLocked(hash, descriptor))
            {
                return listed;
            }
            m_views.emplace(hash, created.get());
            return created;
        }

        //! Unlists the view; a view that is not listed leaves the cache unchanged.
        void EraseResourceView(const ViewT* view)
        {
            std::lock_guard lock(m_viewsMutex);
            for (auto entry = m_views.begin(); entry != m_views.end(); ++entry)
            {
                if (entry->second == view)
                {
                    m_views.erase(entry);
                    return;
                }
            }
        }

        template<class DescriptorT>
        bool IsInResourceCache(const DescriptorT& descriptor) const
        {
            const HashValue64 hash = descriptor.GetHash(HashValue64{ 0 });
            std::lock_guard lock(m_viewsMutex);
            return FindListed(hash, descriptor) != m_views.end();
        }

        //! Forgets every view and returns a reference to each one still alive, to be told outside the mutex that
        //! its resource is going; a view being destroyed meanwhile is left to its own shut-down.
        VQStd::vector<Ptr<ViewT>> TakeAll()
        {
            VQStd::vector<Ptr<ViewT>> views;
            std::lock_guard lock(m_viewsMutex);
            for (const auto& [hash, view] : m_views)
            {
                if (view->try_add_ref())
                {
                    views.push_back(Ptr<ViewT>(view, false));
                }
            }
            m_views.clear();
            return views;
        }

        //! Forgets every view; the views live on in their holders.
        void Clear()
        {
            std::lock_guard lock(m_viewsMutex);
            m_views.clear();
        }

    private:
        using Views = VQStd::unordered_multimap<HashValue64, ViewT*>;

        template<class DescriptorT>
        Ptr<ViewT> TakeListed(HashValue64 hash, const DescriptorT& descriptor)
        {
            std::lock_guard lock(m_viewsMutex);
            return TakeListedLocked(hash, descriptor);
        }

        //! A counted reference to the live listed view of the descriptor, or null; called under the mutex.
        template<class DescriptorT>
        Ptr<ViewT> TakeListedLocked(HashValue64 hash, const DescriptorT& descriptor)
        {
            if (const auto found = FindListed(hash, descriptor); found != m_views.end())
            {
                ViewT* view = found->second;
                // The reference taken while the count is above 0 goes to the Ptr as it is.
                if (view->try_add_ref())
                {
                    return Ptr<ViewT>(view, false);
                }
                // The view is being destroyed; its shut-down will find no entry.
                m_views.erase(found);
            }
            return {};
        }

        //! The listed view of the descriptor itself among those of its hash; called under the mutex.
        template<class DescriptorT>
        typename Views::iterator FindListed(HashValue64 hash, const DescriptorT& descriptor) const
        {
            auto [entry, last] = m_views.equal_range(hash);
            for (; entry != last; ++entry)
            {
                if (ResourceViewCacheHelper<DescriptorT>::Matches(*entry->second, descriptor))
                {
                    return entry;
                }
            }
            return m_views.end();
        }

        mutable Views m_views;
        mutable std::mutex m_viewsMutex;
    };
} // namespace VQ::RHI
