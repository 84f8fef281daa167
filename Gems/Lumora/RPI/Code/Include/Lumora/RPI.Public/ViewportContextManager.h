#pragma once
// The one registry of the renderer's viewport contexts, published in the
// interface registry as ViewportContextRequestsInterface from construction to
// destruction. It creates contexts (automatic ids count up from 1000), finds
// them by id, name and scene, renames them, and keeps per context name the
// stack of view groups whose top the context of that name renders with.
//
// Contexts are held weakly: an entry whose context has expired counts as
// free. A name's view stack outlives its context, so a context registered
// later under the name continues with the same top group; only Shutdown
// empties the stacks.
//
// Thread rules: both tables are used only under one recursive mutex, and
// nothing outside the manager (a bus, an event, a context's signalling
// setter, an enumeration visitor, an assertion, a context's end) is called
// while it is held, so listeners may call back from any thread or under
// their own bus's lock; automatic ids are taken by an interlocked increment
// outside it.
// Construction, Shutdown and destruction take no lock: the owner calls them
// while no other thread uses the manager. Failures are reported through
// assertions (the pop of a root group as an error) and leave the tables as
// they were.

#include <Lumora/RPI.Public/ViewportContext.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace VQ::RPI
{
    class ViewportContextManager final : public ViewportContextRequestsInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(ViewportContextManager, VQ::SystemAllocator);

        //! The first automatically assigned viewport id.
        static constexpr VqFramework::ViewportId FirstAutomaticId = 1000;

        ViewportContextManager();
        ~ViewportContextManager();
        ViewportContextManager(const ViewportContextManager&) = delete;
        ViewportContextManager& operator=(const ViewportContextManager&) = delete;

        //! Forgets every context and every view stack; the manager stays registered and usable.
        void Shutdown();

        // ViewportContextRequestsInterface
        VQ::Name GetDefaultViewportContextName() const override { return m_defaultViewportContextName; }
        ViewportContextPtr GetDefaultViewportContext() const override;
        ViewportContextPtr CreateViewportContext(const VQ::Name& contextName, const CreationParameters& params) override;
        ViewportContextPtr GetViewportContextByName(const VQ::Name& contextName) const override;
        ViewportContextPtr GetViewportContextById(VqFramework::ViewportId id) const override;
        ViewportContextPtr GetViewportContextByScene(const Scene* scene) const override;
        void RenameViewportContext(ViewportContextPtr viewportContext, const VQ::Name& newContextName) override;
        void EnumerateViewportContexts(VQStd::function<void(ViewportContextPtr)> visitor) override;
        void PushViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup) override;
        bool PopViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup) override;
        ViewGroupPtr GetCurrentViewGroup(const VQ::Name& contextName) override;

        //! Called by CreateViewportContext: takes the context under its id and name, hands it the top of the name's
        //! stack and announces it. A null context, or an id a live context holds, is reported and changes nothing.
        void RegisterViewportContext(const VQ::Name& contextName, ViewportContextPtr viewportContext);
        //! Called by a context's destructor with its own id. The name's view stack is kept.
        void UnregisterViewportContext(VqFramework::ViewportId viewportId);
        //! The id of the first live context of the name, or the invalid id.
        VqFramework::ViewportId GetViewportIdFromName(const VQ::Name& contextName) const;
        //! The default view of the top group of the name's stack, or null.
        ViewPtr GetCurrentView(const VQ::Name& contextName) const;
        //! That view of the top group, or null when the type is past the group's views or the name has no stack.
        ViewPtr GetCurrentStereoscopicView(const VQ::Name& contextName, ViewType viewType) const;

    private:
        using ViewStack = VQStd::vector<ViewGroupPtr>;

        //! Cuts the live contexts' way back to this manager, before it forgets them or ends.
        void DetachContexts();
        //! Whether a live context has the id: a registered one, or one the manager let go of that its host still holds.
        //! Called with the mutex held; forgets the contexts let go of that have ended.
        bool IdHeld(VqFramework::ViewportId id);

        struct ViewportContextData
        {
            std::weak_ptr<ViewportContext> m_context;
            ViewportContext::SizeChangedEvent::Handler m_sizeChangedHandler;
            ViewportContext::ScalarChangedEvent::Handler m_dpiScalingChangedHandler;
            //! The thread that registered the context: its buses and window are that thread's, and so is its end.
            std::thread::id m_thread;
        };
        using HeldContexts = VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>>;

        //! Lets go of references the manager took to contexts. One another thread made is kept for that thread, which
        //! lets go of it at its next call: let go of here, it could be the last, and the context's end would leave the
        //! buses and the window of its thread from this one while that thread uses them.
        void LetGo(HeldContexts& held) const;
        //! Lets go of the references kept for this thread (all of them when every is set), with the mutex released.
        void LetGoOfKept(bool every = false) const;
        //! Lets go of the held references when the scope it guards ends, after the mutex taken in that scope.
        struct LetGoAtScopeEnd
        {
            const ViewportContextManager& m_manager;
            HeldContexts& m_held;
            ~LetGoAtScopeEnd() { m_manager.LetGo(m_held); }
        };

        //! The live contexts in registry order with their ids; taken under the mutex. Holding the references until
        //! the caller is done keeps a context that expires meanwhile from unregistering itself mid-walk.
        VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>> LiveContexts() const;
        //! The first live context of the name; taken under the mutex. The references land in held, which the caller
        //! lets go of after the mutex: the last reference of a context ends it, and its end calls out of the manager.
        ViewportContextPtr LiveContextNamed(
            const VQ::Name& contextName, VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>>& held) const;
        //! Finds or makes the name's stack, with a root group when it is empty. Called with the mutex held.
        ViewStack& GetOrCreateViewStackForContext(const VQ::Name& contextName);
        //! Hands the top group of the name's stack to the first live context of the name and announces its default view.
        void UpdateViewForContext(const VQ::Name& contextName);
        //! One hand-over of the current top, as UpdateViewForContext describes.
        void HandOverCurrentView(const VQ::Name& contextName);
        //! For the thread handing the name's top over: hands it over again, to the name's context and to the contexts
        //! registered meanwhile, until no other thread changed the stack or registered under the name meanwhile.
        void FinishHandOver(const VQ::Name& contextName);
        //! Gives the context the top of its name's stack until the stack stands still, or the context is taken out.
        void HandTopUntilSettled(const ViewportContextPtr& viewportContext);
        void OnContextSizeChanged(VqFramework::ViewportId viewportId, VqFramework::WindowSize size);
        void OnContextDpiScalingChanged(VqFramework::ViewportId viewportId, float dpiScalingFactor);

        //! A context's addition (with the context) or removal (with its id), for the manager's listeners.
        struct Announcement
        {
            ViewportContextPtr m_added;
            VqFramework::ViewportId m_removed = VqFramework::InvalidViewportId;
        };
        //! Broadcasts the announcement. A listener that adds or removes a context from inside the broadcast would have
        //! the listeners after it hear its change before the one it answers, and be left believing the opposite of
        //! what is: on the broadcasting thread its announcement waits until the broadcast is over.
        void Announce(Announcement announcement);

        VQStd::unordered_map<VqFramework::ViewportId, ViewportContextData> m_viewportContexts;
        VQStd::unordered_map<VQ::Name, ViewStack, VQ::NameHash> m_viewportViews;
        //! Contexts forgotten by a shutdown or taken out while their hosts still held them. They go on answering the
        //! viewport requests of their id, so the id is not free until they end.
        VQStd::unordered_map<VqFramework::ViewportId, std::weak_ptr<ViewportContext>> m_contextsLetGo;
        //! References taken on one thread to contexts another made, each with that thread; under the mutex.
        mutable VQStd::unordered_map<VqFramework::ViewportId, std::pair<std::thread::id, ViewportContextPtr>> m_keptForTheirThread;
        mutable std::recursive_mutex m_containerMutex;
        //! The thread broadcasting an announcement, and those made meanwhile on it; under the mutex.
        std::thread::id m_announcingThread;
        std::deque<Announcement> m_announcementsMeanwhile;
        //! Per name, the thread handing the top of its stack over, and whether another thread changed the stack
        //! meanwhile; under the mutex. A context is not made for several threads at once.
        struct ViewHandOver
        {
            std::thread::id m_thread;
            bool m_changedMeanwhile = false;
            //! Contexts registered under the name by other threads meanwhile; the handing thread gives them the top.
            VQStd::vector<std::pair<VqFramework::ViewportId, std::weak_ptr<ViewportContext>>> m_joining;
        };
        VQStd::unordered_map<VQ::Name, ViewHandOver, VQ::NameHash> m_viewHandOvers;
        std::atomic<VqFramework::ViewportId> m_currentViewportId{ FirstAutomaticId };
        VQ::Name m_defaultViewportContextName;
    };
} // namespace VQ::RPI
