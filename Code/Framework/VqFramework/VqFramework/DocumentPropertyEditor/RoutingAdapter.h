#pragma once
// An adapter that mounts other adapters at routes of its own document: what a
// mounted adapter reports (a patch or a reset) is re-rooted under its route and
// reported as a change of this document. Routing adapters nest: one that has a
// router hands its routes to it, so the whole route tree lives in the top-most.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/DOM/DomPrefixTree.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::DocumentPropertyEditor
{
    class RoutingAdapter : public DocumentAdapter
    {
    public:
        ~RoutingAdapter() override;

        void AddRoute(const Dom::Path& route, DocumentAdapterPtr adapter);
        //! Unmounts the adapter at the route and every adapter mounted below it.
        void RemoveRoute(const Dom::Path& route);
        void ClearRoutes();

        //! A router that hands its routes back to this adapter, itself included, is refused: routes would go round.
        void SetRouter(RoutingAdapter* router, const Dom::Path& route) override;

        //! The route followed by the path, a path inside the mounted adapter's Adapter node.
        static Dom::Path MapPathToRoute(const Dom::Path& path, const Dom::Path& route);
        static Dom::Patch MapPatchToRoute(const Dom::Patch& patch, const Dom::Path& route);

        //! Whether the adapter is the target or shows it, at any depth: through the routes of a router, the source
        //! of a meta adapter or the sources of an aggregate. Reports run the other way, so an adapter that shows its own listener re-reports without end.
        static bool RoutesReach(const DocumentAdapter& adapter, const DocumentAdapter& target);

    private:
        struct RouteEntry
        {
            Dom::Path m_route;
            DocumentAdapterPtr m_adapter;
            Dom::Value m_cachedContents;
            ResetEvent::Handler m_resetHandler;
            ChangedEvent::Handler m_changedHandler;
        };

        Dom::DomPrefixTree<std::unique_ptr<RouteEntry>> m_routes;
        RoutingAdapter* m_router = nullptr;
        Dom::Path m_routeInRouter;
        //! The adapters that hand their routes to this one: told when it goes, so that none holds it then.
        VQStd::vector<RoutingAdapter*> m_handingRoutesHere;
    };
} // namespace VQ::DocumentPropertyEditor
