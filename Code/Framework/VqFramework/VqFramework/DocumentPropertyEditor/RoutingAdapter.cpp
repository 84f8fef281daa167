#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>
#include <VqFramework/DocumentPropertyEditor/AggregateAdapter.h>
#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>

#include <VqCore/Debug/Report.h>

#include <unordered_set>
#include <vector>

namespace VQ::DocumentPropertyEditor
{
    RoutingAdapter::~RoutingAdapter()
    {
        // Adapters that handed their routes here keep their own from now on, as top-most routers.
        for (RoutingAdapter* nested : m_handingRoutesHere)
        {
            nested->m_router = nullptr;
            nested->m_routeInRouter = Dom::Path();
        }
        RoutingAdapter::SetRouter(nullptr, Dom::Path());
    }

    void RoutingAdapter::AddRoute(const Dom::Path& route, DocumentAdapterPtr adapter)
    {
        if (m_router)
        {
            m_router->AddRoute(m_routeInRouter / route, std::move(adapter));
            return;
        }
        VQ_Assert(adapter, "Pointer is NULL, you can't dereference!");
        if (!adapter)
        {
            return;
        }
        // Mounted below itself, this router would re-report its own reports without end, and the entries would
        // keep each other's adapters alive.
        if (RoutesReach(*adapter, *this))
        {
            VQ_Assert(false, "A routing adapter cannot mount an adapter that routes back to it");
            return;
        }
        auto entry = std::make_unique<RouteEntry>();
        entry->m_route = route;
        entry->m_cachedContents = adapter->GetContents();
        RouteEntry* raw = entry.get();
        entry->m_changedHandler = ChangedEvent::Handler([this, raw](const Dom::Patch& patch)
            { NotifyContentsChanged(MapPatchToRoute(patch, raw->m_route)); });
        entry->m_resetHandler = ResetEvent::Handler([this, raw]()
            { NotifyContentsChanged(Dom::Patch{ Dom::PatchOperation::ReplaceOperation(raw->m_route, raw->m_adapter->GetContents()) }); });
        adapter->ConnectChangedHandler(entry->m_changedHandler);
        adapter->ConnectResetHandler(entry->m_resetHandler);
        entry->m_adapter = std::move(adapter);
        m_routes.SetValue(route, std::move(entry));
    }

    bool RoutingAdapter::RoutesReach(const DocumentAdapter& adapter, const DocumentAdapter& target)
    {
        std::vector<const DocumentAdapter*> pending{ &adapter };
        std::unordered_set<const DocumentAdapter*> seen;
        while (!pending.empty())
        {
            const DocumentAdapter* current = pending.back();
            pending.pop_back();
            if (!current || !seen.insert(current).second)
            {
                continue;
            }
            if (current == &target)
            {
                return true;
            }
            // A nested router keeps the entries it had before it was given a router, and they still report through it.
            if (const auto* router = dynamic_cast<const RoutingAdapter*>(current))
            {
                router->m_routes.VisitPath(Dom::Path(),
                    [&pending](const Dom::Path&, const std::unique_ptr<RouteEntry>& entry)
                    {
                        pending.push_back(entry->m_adapter.get());
                        return true;
                    },
                    Dom::PrefixTreeTraversalFlags::None);
            }
            // A meta adapter re-reports its source: a router mounted below one shows whatever that source shows.
            else if (const auto* meta = dynamic_cast<const MetaAdapter*>(current))
            {
                pending.push_back(meta->GetSourceAdapter().get());
            }
            // An aggregate re-reports each of its sources.
            else if (const auto* aggregate = dynamic_cast<const RowAggregateAdapter*>(current))
            {
                for (const DocumentAdapterPtr& source : aggregate->GetSourceAdapters())
                {
                    pending.push_back(source.get());
                }
            }
        }
        return false;
    }

    void RoutingAdapter::RemoveRoute(const Dom::Path& route)
    {
        if (m_router)
        {
            m_router->RemoveRoute(m_routeInRouter / route);
            return;
        }
        m_routes.EraseValue(route);
    }

    void RoutingAdapter::ClearRoutes()
    {
        if (m_router)
        {
            m_router->RemoveRoute(m_routeInRouter);
            return;
        }
        m_routes.Clear();
    }

    void RoutingAdapter::SetRouter(RoutingAdapter* router, const Dom::Path& route)
    {
        for (const RoutingAdapter* above = router; above; above = above->m_router)
        {
            if (above == this)
            {
                VQ_Assert(false, "A routing adapter cannot hand its routes to a router that hands them back to it");
                return;
            }
        }
        if (router != m_router)
        {
            if (m_router)
            {
                std::erase(m_router->m_handingRoutesHere, this);
            }
            if (router)
            {
                router->m_handingRoutesHere.push_back(this);
            }
        }
        m_router = router;
        m_routeInRouter = route;
    }

    Dom::Path RoutingAdapter::MapPathToRoute(const Dom::Path& path, const Dom::Path& route)
    {
        // A mounted adapter's paths start inside its Adapter node (its first entry is a row), and a reset puts
        // that node at the route: every entry is kept, or an edit of one row would land on another.
        Dom::Path mapped = route;
        for (std::size_t position = 0; position < path.Size(); ++position)
        {
            mapped.Push(path[position]);
        }
        return mapped;
    }

    Dom::Patch RoutingAdapter::MapPatchToRoute(const Dom::Patch& patch, const Dom::Path& route)
    {
        Dom::Patch mapped = patch;
        for (Dom::PatchOperation& operation : mapped)
        {
            operation.SetDestinationPath(MapPathToRoute(operation.GetDestinationPath(), route));
            if (operation.GetType() == Dom::PatchOperation::Type::Copy || operation.GetType() == Dom::PatchOperation::Type::Move)
            {
                operation.SetSourcePath(MapPathToRoute(operation.GetSourcePath(), route));
            }
        }
        return mapped;
    }
} // namespace VQ::DocumentPropertyEditor
