#include <Lumora/RPI.Public/ViewportContextManager.h>

#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        std::string Text(const VQ::Name& name)
        {
            return std::string(name.GetStringView());
        }

        bool Same(const VqFramework::WindowSize& a, const VqFramework::WindowSize& b)
        {
            return a == b;
        }

        //! By their bits: a scaling factor that is not a number is still the one that was told.
        bool Same(float a, float b)
        {
            return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
        }

        //! Tells the value until it stands still. A listener that changes it from inside has the change told by the
        //! context meanwhile, to all, before this telling reaches the listeners after it: without telling again they
        //! would be left with the value it replaced.
        template<class Current, class Tell>
        void TellUntilSettled(const char* what, Current&& current, Tell&& tell)
        {
            // Listeners that answer every value with another would keep this going for ever: past a bound it stops.
            constexpr std::size_t MaxTellings = 1024;
            auto told = current();
            for (std::size_t tellings = 0;; ++tellings)
            {
                if (tellings == MaxTellings)
                {
                    VQ_Error("ViewportContextManager", false,
                        "The listeners of viewport contexts still change the %s after %zu tellings; the rest are told no more", what, MaxTellings);
                    return;
                }
                if (!tell(told))
                {
                    return;
                }
                const auto now = current();
                if (Same(now, told))
                {
                    return;
                }
                told = now;
            }
        }
    } // namespace

    ViewportContextManager::ViewportContextManager()
    {
        VQ::Interface<ViewportContextRequestsInterface>::Register(this);
        m_defaultViewportContextName = VQ::Name("Default ViewportContext");
    }

    ViewportContextManager::~ViewportContextManager()
    {
        LetGoOfKept(true);
        DetachContexts();
        // A manager that is not the published one (made while another held the interface, or withdrawn by other
        // code) says so at its end: silent, two managers alive at once would go unnoticed.
        const auto unregistered = VQ::Interface<ViewportContextRequestsInterface>::Unregister(this);
        if (!unregistered.IsSuccess())
        {
            VQ_Error("ViewportContextManager", false, "%s", unregistered.GetError().c_str());
        }
    }

    void ViewportContextManager::Shutdown()
    {
        LetGoOfKept(true);
        DetachContexts();
        std::erase_if(m_contextsLetGo, [](const auto& letGo) { return letGo.second.expired(); });
        for (const auto& [id, entry] : m_viewportContexts)
        {
            if (!entry.m_context.expired())
            {
                m_contextsLetGo[id] = entry.m_context;
            }
        }
        m_viewportContexts.clear();
        m_viewportViews.clear();
    }

    bool ViewportContextManager::IdHeld(VqFramework::ViewportId id)
    {
        const auto entry = m_viewportContexts.find(id);
        if (entry != m_viewportContexts.end() && !entry->second.m_context.expired())
        {
            return true;
        }
        const auto letGo = m_contextsLetGo.find(id);
        if (letGo == m_contextsLetGo.end())
        {
            return false;
        }
        if (letGo->second.expired())
        {
            m_contextsLetGo.erase(letGo);
            return false;
        }
        return true;
    }

    void ViewportContextManager::DetachContexts()
    {
        // Contexts are shared with their users and may end after the manager forgot them, or after it is gone:
        // their end must then not come back to it.
        for (const auto& [id, entry] : m_viewportContexts)
        {
            const ViewportContextPtr context = entry.m_context.lock();
            if (context && context->m_manager == this)
            {
                context->m_manager = nullptr;
            }
        }
    }

    ViewportContextPtr ViewportContextManager::GetDefaultViewportContext() const
    {
        return GetViewportContextByName(m_defaultViewportContextName);
    }

    ViewportContextPtr ViewportContextManager::CreateViewportContext(const VQ::Name& contextName, const CreationParameters& params)
    {
        LetGoOfKept();
        VqFramework::ViewportId id = params.m_id;
        if (id == VqFramework::InvalidViewportId)
        {
            // An id whose context has expired is free again.
            for (;;)
            {
                id = m_currentViewportId.fetch_add(1);
                std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
                if (!IdHeld(id))
                {
                    break;
                }
            }
        }
        else
        {
            bool held = false;
            {
                std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
                held = IdHeld(id);
            }
            // Reported with the mutex released, as every call out of the manager is.
            if (held)
            {
                VQ_Assert(false, "Attempted to register multiple ViewportContexts to ID %i", id);
                return nullptr;
            }
        }

        VQ::Name name = contextName;
        if (name.IsEmpty())
        {
            name = VQ::Name("ViewportContext" + std::to_string(id));
        }
        if (!params.m_device)
        {
            // A context cannot be made without a device to make its window's swap chains on.
            VQ_Assert(false, "Invalid device provided to CreateViewportContext");
            return nullptr;
        }

        auto viewportContext =
            std::make_shared<ViewportContext>(this, id, name, *params.m_device, params.m_windowHandle, params.m_renderScene);
        viewportContext->GetWindowContext()->RegisterAssociatedViewportContext(viewportContext);
        RegisterViewportContext(name, viewportContext);
        return viewportContext;
    }

    void ViewportContextManager::RegisterViewportContext(const VQ::Name& contextName, ViewportContextPtr viewportContext)
    {
        if (!viewportContext)
        {
            VQ_Assert(false, "Attempted to register a null ViewportContext \"%s\"", Text(contextName).c_str());
            return;
        }
        // Everything that reaches outside (the context's signals, the buses, the assertion) runs with the mutex
        // released: a listener calling back in from another thread, or under its bus's lock, would otherwise take
        // the two locks in the other order.
        const VqFramework::ViewportId id = viewportContext->GetId();
        bool taken = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            ViewportContextData& entry = m_viewportContexts[id];
            taken = !entry.m_context.expired();
            if (!taken)
            {
                // Taken back, it is the manager's again, and so is its end: let go of, it no longer reports its end
                // here, and would stay listed, and announced as added, after it is gone.
                m_contextsLetGo.erase(id);
                if (!viewportContext->m_manager)
                {
                    viewportContext->m_manager = this;
                }
                entry.m_context = viewportContext;
                entry.m_thread = std::this_thread::get_id();
                viewportContext->SetName(contextName);

                entry.m_sizeChangedHandler = ViewportContext::SizeChangedEvent::Handler(
                    [this, id](VqFramework::WindowSize size) { OnContextSizeChanged(id, size); });
                entry.m_dpiScalingChangedHandler = ViewportContext::ScalarChangedEvent::Handler(
                    [this, id](float dpiScalingFactor) { OnContextDpiScalingChanged(id, dpiScalingFactor); });
                viewportContext->ConnectSizeChangedHandler(entry.m_sizeChangedHandler);
                viewportContext->ConnectDpiScalingFactorChangedHandler(entry.m_dpiScalingChangedHandler);
            }
        }
        if (taken)
        {
            VQ_Assert(false,
                "Attempted multiple registration for ViewportContext \"%s\" detected, please ensure you call "
                "IViewportContextManager::UnregisterViewportContext",
                Text(contextName).c_str());
            return;
        }
        const auto stillRegistered = [this, id, &viewportContext] { return GetViewportContextById(id) == viewportContext; };
        // The context is for one thread at a time: the top is handed to it by the thread handing its name's top over.
        // A registration while another thread does leaves it to that one; the context gets the top from it.
        enum class Claim
        {
            Taken,
            AlreadyOurs,
            LeftToAnother,
        };
        Claim claim = Claim::Taken;
        {
            const std::thread::id self = std::this_thread::get_id();
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            ViewHandOver& handOver = m_viewHandOvers[contextName];
            if (handOver.m_thread == self)
            {
                claim = Claim::AlreadyOurs;
            }
            else if (handOver.m_thread != std::thread::id())
            {
                claim = Claim::LeftToAnother;
                handOver.m_joining.emplace_back(id, viewportContext);
                handOver.m_changedMeanwhile = true;
            }
            else
            {
                handOver.m_thread = self;
                handOver.m_changedMeanwhile = false;
            }
        }
        if (claim != Claim::LeftToAnother)
        {
            HandTopUntilSettled(viewportContext);
        }
        if (claim == Claim::Taken)
        {
            FinishHandOver(contextName);
        }
        // Listeners learn the size the context starts with.
        TellUntilSettled("size", [&viewportContext] { return viewportContext->GetViewportSize(); },
            [&](VqFramework::WindowSize size)
            {
                OnContextSizeChanged(id, size);
                return stillRegistered();
            });
        // One of them may have taken the context out again: its removal is told, its addition no more.
        if (!stillRegistered())
        {
            return;
        }
        Announce({ viewportContext, VqFramework::InvalidViewportId });
    }

    void ViewportContextManager::UnregisterViewportContext(VqFramework::ViewportId viewportId)
    {
        if (viewportId == VqFramework::InvalidViewportId)
        {
            VQ_Assert(false, "Attempted to unregister an invalid viewport");
            return;
        }
        // Declared before the lock, so let go of after it: when another thread drops its last reference meanwhile,
        // this one is the context's end, which signals its listeners.
        ViewportContextPtr context;
        bool found = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            const auto entry = m_viewportContexts.find(viewportId);
            found = entry != m_viewportContexts.end();
            if (found)
            {
                // A context taken out while it lives no longer belongs to this manager: its end, which may come after
                // the manager's, asks nothing of it.
                context = entry->second.m_context.lock();
                if (context && context->m_manager == this)
                {
                    context->m_manager = nullptr;
                }
                if (context)
                {
                    m_contextsLetGo[viewportId] = context;
                }
                m_viewportContexts.erase(entry);
            }
        }
        if (!found)
        {
            VQ_Assert(false, "Attempted to unregister a ViewportContext \"%i\" when none is registered", viewportId);
            return;
        }
        Announce({ nullptr, viewportId });
    }

    void ViewportContextManager::Announce(Announcement announcement)
    {
        const std::thread::id self = std::this_thread::get_id();
        bool owner = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            if (m_announcingThread == self)
            {
                m_announcementsMeanwhile.push_back(std::move(announcement));
                return;
            }
            // Another thread's broadcast is its own affair: this one is told at once, as it always was.
            if (m_announcingThread == std::thread::id())
            {
                m_announcingThread = self;
                owner = true;
            }
        }
        const auto tell = [](const Announcement& told)
        {
            if (told.m_added)
            {
                ViewportContextManagerNotificationsBus::Broadcast(&ViewportContextManagerNotifications::OnViewportContextAdded, told.m_added);
            }
            else
            {
                ViewportContextManagerNotificationsBus::Broadcast(&ViewportContextManagerNotifications::OnViewportContextRemoved, told.m_removed);
            }
        };
        tell(announcement);
        if (!owner)
        {
            return;
        }
        // Listeners that answer every change with another would keep this going for ever: past a bound it stops.
        constexpr std::size_t MaxAnnouncementsMeanwhile = 1024;
        for (std::size_t told = 0;; ++told)
        {
            Announcement next;
            bool dropped = false;
            {
                std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
                if (m_announcementsMeanwhile.empty() || told == MaxAnnouncementsMeanwhile)
                {
                    dropped = !m_announcementsMeanwhile.empty();
                    m_announcementsMeanwhile.clear();
                    m_announcingThread = std::thread::id();
                    if (!dropped)
                    {
                        return;
                    }
                }
                else
                {
                    next = std::move(m_announcementsMeanwhile.front());
                    m_announcementsMeanwhile.pop_front();
                }
            }
            if (dropped)
            {
                VQ_Error("ViewportContextManager", false,
                    "The listeners of viewport contexts still add or remove contexts after %zu announcements; the rest are made no more",
                    MaxAnnouncementsMeanwhile);
                return;
            }
            tell(next);
        }
    }

    VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>> ViewportContextManager::LiveContexts() const
    {
        VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>> contexts;
        contexts.reserve(m_viewportContexts.size());
        for (const auto& [id, entry] : m_viewportContexts)
        {
            contexts.emplace_back(id, entry.m_context.lock());
        }
        return contexts;
    }

    void ViewportContextManager::LetGo(HeldContexts& held) const
    {
        const std::thread::id self = std::this_thread::get_id();
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            for (const auto& [id, context] : held)
            {
                const auto entry = m_viewportContexts.find(id);
                if (context && entry != m_viewportContexts.end() && entry->second.m_thread != self)
                {
                    m_keptForTheirThread[id] = { entry->second.m_thread, context };
                }
            }
        }
        held.clear();
    }

    void ViewportContextManager::LetGoOfKept(bool every) const
    {
        const std::thread::id self = std::this_thread::get_id();
        // Declared before the lock, so let go of after it: the last reference ends its context, which calls out.
        VQStd::vector<ViewportContextPtr> ending;
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        for (auto kept = m_keptForTheirThread.begin(); kept != m_keptForTheirThread.end();)
        {
            if (every || kept->second.first == self)
            {
                ending.push_back(std::move(kept->second.second));
                kept = m_keptForTheirThread.erase(kept);
            }
            else
            {
                ++kept;
            }
        }
    }

    ViewportContextPtr ViewportContextManager::GetViewportContextById(VqFramework::ViewportId id) const
    {
        LetGoOfKept();
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        const auto found = m_viewportContexts.find(id);
        return found != m_viewportContexts.end() ? found->second.m_context.lock() : nullptr;
    }

    ViewportContextPtr ViewportContextManager::LiveContextNamed(
        const VQ::Name& contextName, VQStd::vector<std::pair<VqFramework::ViewportId, ViewportContextPtr>>& held) const
    {
        held = LiveContexts();
        for (const auto& [id, context] : held)
        {
            if (context && context->GetName() == contextName)
            {
                return context;
            }
        }
        return nullptr;
    }

    VqFramework::ViewportId ViewportContextManager::GetViewportIdFromName(const VQ::Name& contextName) const
    {
        LetGoOfKept();
        // The references outlive the lock: the last of a context let go of here ends it, and its end calls out.
        HeldContexts held;
        const LetGoAtScopeEnd letGo{ *this, held };
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        const ViewportContextPtr context = LiveContextNamed(contextName, held);
        return context ? context->GetId() : VqFramework::InvalidViewportId;
    }

    ViewportContextPtr ViewportContextManager::GetViewportContextByName(const VQ::Name& contextName) const
    {
        LetGoOfKept();
        HeldContexts held;
        const LetGoAtScopeEnd letGo{ *this, held };
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        return LiveContextNamed(contextName, held);
    }

    ViewportContextPtr ViewportContextManager::GetViewportContextByScene(const Scene* scene) const
    {
        LetGoOfKept();
        HeldContexts contexts;
        const LetGoAtScopeEnd letGo{ *this, contexts };
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        contexts = LiveContexts();
        for (const auto& [id, context] : contexts)
        {
            if (context && context->GetRenderScene().get() == scene)
            {
                return context;
            }
        }
        return nullptr;
    }

    void ViewportContextManager::EnumerateViewportContexts(VQStd::function<void(ViewportContextPtr)> visitor)
    {
        LetGoOfKept();
        // The visitor is outside code: it runs with the mutex released.
        HeldContexts contexts = [this]
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            return LiveContexts();
        }();
        const LetGoAtScopeEnd letGo{ *this, contexts };
        for (const auto& [id, context] : contexts)
        {
            visitor(context);
        }
    }

    ViewportContextManager::ViewStack& ViewportContextManager::GetOrCreateViewStackForContext(const VQ::Name& contextName)
    {
        ViewStack& stack = m_viewportViews[contextName];
        if (stack.empty())
        {
            auto root = std::make_shared<ViewGroup>();
            root->Init(ViewGroup::Descriptor());
            const VQ::Name viewName(Text(contextName) + " (Root Camera)");
            root->CreateMainView(viewName);
            root->CreateStereoscopicViews(viewName);
            stack.push_back(std::move(root));
        }
        return stack;
    }

    void ViewportContextManager::PushViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup)
    {
        if (!viewGroup)
        {
            // A null group would become the current camera of every later lookup.
            VQ_Assert(false, "Attempted to push a null view to context \"%s\"", Text(contextName).c_str());
            return;
        }
        LetGoOfKept();
        bool hasView = false;
        for (uint32_t slot = 0; slot < viewGroup->GetNumViews(); ++slot)
        {
            hasView = hasView || viewGroup->GetView(static_cast<ViewType>(slot)) != nullptr;
        }
        VQ_Assert(hasView, "Attempted to push a null view to context \"%s\"", Text(contextName).c_str());
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            ViewStack& stack = GetOrCreateViewStackForContext(contextName);
            // The root stays at the bottom even when it is pushed: moving it up would make the group above it the
            // bottom, which no pop could take away again.
            stack.erase(std::remove(stack.begin() + 1, stack.end(), viewGroup), stack.end());
            stack.push_back(viewGroup);
        }
        UpdateViewForContext(contextName);
    }

    bool ViewportContextManager::PopViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup)
    {
        enum class Outcome
        {
            Popped,
            NotThere,
            NoStack,
            Root,
        };
        LetGoOfKept();
        Outcome outcome = Outcome::NotThere;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            const auto found = m_viewportViews.find(contextName);
            if (found != m_viewportViews.end() && found->second.empty())
            {
                outcome = Outcome::NoStack;
            }
            else if (found != m_viewportViews.end())
            {
                ViewStack& stack = found->second;
                // Only a pushed copy of the root can be popped; the bottom one stays.
                const auto removed = std::remove(stack.begin() + 1, stack.end(), viewGroup);
                if (removed != stack.end())
                {
                    stack.erase(removed, stack.end());
                    outcome = Outcome::Popped;
                }
                else if (stack.front() == viewGroup)
                {
                    outcome = Outcome::Root;
                }
            }
        }
        // Reported with the mutex released, as every call out of the manager is.
        switch (outcome)
        {
        case Outcome::Popped:
            UpdateViewForContext(contextName);
            return true;
        case Outcome::NoStack:
            VQ_Assert(false, "There are no associated views for context %s", Text(contextName).c_str());
            return false;
        case Outcome::Root:
            VQ_Error("ViewportContextManager", false, "Attempted to pop the root view for context \"%s\"", Text(contextName).c_str());
            return false;
        case Outcome::NotThere:
            break;
        }
        return false;
    }

    ViewGroupPtr ViewportContextManager::GetCurrentViewGroup(const VQ::Name& contextName)
    {
        LetGoOfKept();
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        const auto found = m_viewportViews.find(contextName);
        return found != m_viewportViews.end() && !found->second.empty() ? found->second.back() : nullptr;
    }

    ViewPtr ViewportContextManager::GetCurrentView(const VQ::Name& contextName) const
    {
        return GetCurrentStereoscopicView(contextName, ViewType::Default);
    }

    ViewPtr ViewportContextManager::GetCurrentStereoscopicView(const VQ::Name& contextName, ViewType viewType) const
    {
        LetGoOfKept();
        std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
        const auto found = m_viewportViews.find(contextName);
        if (found == m_viewportViews.end() || found->second.empty())
        {
            return nullptr;
        }
        const ViewGroupPtr& top = found->second.back();
        return static_cast<uint32_t>(viewType) < top->GetNumViews() ? top->GetView(viewType) : nullptr;
    }

    void ViewportContextManager::UpdateViewForContext(const VQ::Name& contextName)
    {
        // Pushes and pops come from any thread, and the context they hand the top to is made for one at a time. The
        // thread handing the name's top over goes on until the stack stands still; another that changes the stack
        // meanwhile leaves its change to it. On its own thread a listener's change is handed over at once, as before.
        // The lock is never held while listeners are told: they run under the bus's own lock, and one that pushes
        // again takes this lock under it.
        const std::thread::id self = std::this_thread::get_id();
        bool insideOwnHandOver = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            ViewHandOver& handOver = m_viewHandOvers[contextName];
            if (handOver.m_thread == self)
            {
                insideOwnHandOver = true;
            }
            else if (handOver.m_thread != std::thread::id())
            {
                handOver.m_changedMeanwhile = true;
                return;
            }
            else
            {
                handOver.m_thread = self;
                handOver.m_changedMeanwhile = false;
            }
        }
        HandOverCurrentView(contextName);
        if (!insideOwnHandOver)
        {
            FinishHandOver(contextName);
        }
    }

    void ViewportContextManager::FinishHandOver(const VQ::Name& contextName)
    {
        for (;;)
        {
            VQStd::vector<std::pair<VqFramework::ViewportId, std::weak_ptr<ViewportContext>>> joining;
            {
                std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
                ViewHandOver& handOver = m_viewHandOvers[contextName];
                if (!handOver.m_changedMeanwhile)
                {
                    m_viewHandOvers.erase(contextName);
                    return;
                }
                handOver.m_changedMeanwhile = false;
                joining = std::move(handOver.m_joining);
            }
            HandOverCurrentView(contextName);
            HeldContexts held;
            const LetGoAtScopeEnd letGo{ *this, held };
            for (const auto& [id, joined] : joining)
            {
                held.emplace_back(id, joined.lock());
                if (held.back().second)
                {
                    HandTopUntilSettled(held.back().second);
                }
            }
        }
    }

    void ViewportContextManager::HandTopUntilSettled(const ViewportContextPtr& viewportContext)
    {
        // The top is handed over unlocked, so a push meanwhile (from a listener of the hand-over) may have handed the
        // context its own group first: the context ends with the top there is once the stack stands still.
        for (ViewGroupPtr top;;)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
                ViewGroupPtr current = GetOrCreateViewStackForContext(viewportContext->GetName()).back();
                if (current == top)
                {
                    break;
                }
                top = std::move(current);
            }
            viewportContext->SetViewGroup(top);
            if (GetViewportContextById(viewportContext->GetId()) != viewportContext)
            {
                break;
            }
        }
    }

    void ViewportContextManager::HandOverCurrentView(const VQ::Name& contextName)
    {
        ViewGroupPtr top;
        // Held to the end: a context is the hand-over's to let go of only on the thread that made it.
        HeldContexts held;
        const LetGoAtScopeEnd letGo{ *this, held };
        ViewportContext* context = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            // A name without a stack (a rename of a context whose stack went elsewhere) gets a root group.
            top = GetOrCreateViewStackForContext(contextName).back();
            context = LiveContextNamed(contextName, held).get();
        }
        const ViewPtr view = top->GetView(ViewType::Default);
        // A listener may push or pop a group of the name from inside: the call it made announced what is current
        // then to every listener, and this one, now behind, says no more, not even to the listeners after it.
        const auto stillCurrent = [this, &contextName, &top]
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            const auto found = m_viewportViews.find(contextName);
            return found != m_viewportViews.end() && !found->second.empty() && found->second.back() == top;
        };
        const auto tellWhileCurrent = [&stillCurrent, &view](ViewportContextNotifications* handler)
        {
            if (stillCurrent())
            {
                handler->OnViewportDefaultViewChanged(view);
            }
        };
        if (context)
        {
            context->SetViewGroup(top);
            if (!stillCurrent())
            {
                return;
            }
            ViewportContextIdNotificationBus::Event(context->GetId(), tellWhileCurrent);
            if (!stillCurrent())
            {
                return;
            }
        }
        ViewportContextNotificationBus::Event(contextName, tellWhileCurrent);
    }

    void ViewportContextManager::RenameViewportContext(ViewportContextPtr viewportContext, const VQ::Name& newContextName)
    {
        if (!viewportContext)
        {
            return;
        }
        const VQ::Name currentName = viewportContext->GetName();
        if (GetViewportContextByName(newContextName))
        {
            VQ_Assert(false, "Attempted to rename ViewportContext \"%s\" to \"%s\", but \"%s\" is already assigned to another ViewportContext",
                Text(currentName).c_str(), Text(newContextName).c_str(), Text(newContextName).c_str());
            return;
        }
        // The references outlive the lock: the last of a context let go of here ends it, and its end calls out.
        HeldContexts held;
        const LetGoAtScopeEnd letGo{ *this, held };
        {
            std::lock_guard<std::recursive_mutex> lock(m_containerMutex);
            // Another context of the same name follows the stack too: it stays with the name, and the renamed
            // context takes the new name's own (made when the name has none). Moved along, the stack would leave
            // the other context rendering with this one's camera while its own name had none.
            held = LiveContexts();
            const bool nameStillUsed = std::any_of(held.begin(), held.end(), [&](const auto& entry)
                { return entry.second && entry.second != viewportContext && entry.second->GetName() == currentName; });
            const auto moved = nameStillUsed ? m_viewportViews.end() : m_viewportViews.find(currentName);
            if (moved != m_viewportViews.end())
            {
                // A stack the new name already has stays; the moved one is dropped.
                if (!m_viewportViews.contains(newContextName))
                {
                    ViewStack stack = std::move(moved->second);
                    m_viewportViews.erase(moved);
                    m_viewportViews.emplace(newContextName, std::move(stack));
                }
                else
                {
                    m_viewportViews.erase(moved);
                }
            }
        }
        viewportContext->SetName(newContextName);
        UpdateViewForContext(newContextName);
        TellUntilSettled("size", [&viewportContext] { return viewportContext->GetViewportSize(); },
            [&newContextName](VqFramework::WindowSize size)
            {
                ViewportContextNotificationBus::Event(newContextName, &ViewportContextNotifications::OnViewportSizeChanged, size);
                return true;
            });
        TellUntilSettled("scaling factor", [&viewportContext] { return viewportContext->GetDpiScalingFactor(); },
            [&newContextName](float dpiScalingFactor)
            {
                ViewportContextNotificationBus::Event(newContextName, &ViewportContextNotifications::OnViewportDpiScalingChanged, dpiScalingFactor);
                return true;
            });
    }

    void ViewportContextManager::OnContextSizeChanged(VqFramework::ViewportId viewportId, VqFramework::WindowSize size)
    {
        const ViewportContextPtr context = GetViewportContextById(viewportId);
        if (context)
        {
            ViewportContextNotificationBus::Event(context->GetName(), &ViewportContextNotifications::OnViewportSizeChanged, size);
        }
        ViewportContextIdNotificationBus::Event(viewportId, &ViewportContextNotifications::OnViewportSizeChanged, size);
    }

    void ViewportContextManager::OnContextDpiScalingChanged(VqFramework::ViewportId viewportId, float dpiScalingFactor)
    {
        const ViewportContextPtr context = GetViewportContextById(viewportId);
        if (context)
        {
            ViewportContextNotificationBus::Event(
                context->GetName(), &ViewportContextNotifications::OnViewportDpiScalingChanged, dpiScalingFactor);
        }
        ViewportContextIdNotificationBus::Event(viewportId, &ViewportContextNotifications::OnViewportDpiScalingChanged, dpiScalingFactor);
    }
} // namespace VQ::RPI
