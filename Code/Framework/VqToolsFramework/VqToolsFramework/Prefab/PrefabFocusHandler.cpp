/*
 * Keeps the editor's prefab focus as an alias path and looks the focused instance up by that path
 * whenever it is needed, so no instance pointer is held between calls. Requests turn an entity id,
 * a path index or the parent into an instance and end in MoveFocus, which closes the old
 * containers, swaps the path, refreshes dependent state, opens the new containers and queues
 * updates. User requests also record an undo step; moves caused by notifications do not. A second
 * path, made of template file names, is rebuilt from the first for display. Registration must come
 * before requests by entity id, because it fetches the entity mapper; InitializeEditorInterfaces
 * supplies the container, focus mode and read-only services.
 */
#include <VqToolsFramework/Prefab/PrefabFocusHandler.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusUndo.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <cstdio>
#include <deque>
#include <utility>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! Without a console or a readable variable, override management counts as on.
        bool IsOutlinerOverrideManagementEnabled()
        {
            bool enabled = true;
            if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
            {
                if (console->GetValueAs("ed_enableOutlinerOverrideManagement", enabled) != VQ::GetValueResult::Success)
                {
                    // The failed read was handed this variable to write to, so the default is put
                    // back rather than relying on it being untouched.
                    enabled = true;
                }
            }
            return enabled;
        }

        // Looked up at each call instead of being kept in a member, so the result can be null at
        // one call and set at the next. Callers check it each time.
        PrefabEditorEntityOwnershipInterface* OwnershipService()
        {
            return VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
        }
    } // namespace

    PrefabFocusHandler::~PrefabFocusHandler()
    {
        PrefabFocusPublicRequestBus::Handler::BusDisconnect();
        PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        // The buses are left before the registry entries are touched. After
        // UnregisterPrefabFocusInterface has run, the two checks below no longer find this handler
        // and do nothing.
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
        // Only this handler's own registrations: another one registered in the meantime stays.
        if (VQ::Interface<PrefabFocusPublicInterface>::Get() == this)
        {
            VQ::Interface<PrefabFocusPublicInterface>::Unregister(this);
        }
        if (VQ::Interface<PrefabFocusInterface>::Get() == this)
        {
            VQ::Interface<PrefabFocusInterface>::Unregister(this);
        }
    }

    void PrefabFocusHandler::RegisterPrefabFocusInterface()
    {
        // A handler the registry refuses must not answer the buses too: every focus request would then run twice,
        // once on a focus nobody else sees. Either interface may be served by another while this one serves the
        // other; the public request bus goes with the public interface.
        const bool focus = VQ::Interface<PrefabFocusInterface>::Register(this).IsSuccess();
        const bool focusPublic = VQ::Interface<PrefabFocusPublicInterface>::Register(this).IsSuccess();
        // With both registrations refused the handler stays inert: no bus is connected and the
        // three cached services below are not fetched.
        if (!focus && !focusPublic)
        {
            return;
        }

        // One accepted interface is enough for the notification buses. If only
        // PrefabFocusInterface was accepted, for example, these three are connected while the
        // public request bus is not.
        EditorEntityInfoNotificationBus::Handler::BusConnect();
        EditorEntityContextNotificationBus::Handler::BusConnect();
        PrefabPublicNotificationBus::Handler::BusConnect();
        if (focusPublic)
        {
            PrefabFocusPublicRequestBus::Handler::BusConnect();
        }

        // The three services are cached here until unregistration. The asserts report a missing
        // one, but the methods that use them test for null as well and then fail, return a neutral
        // answer or skip the step.
        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface,
            "Prefab - PrefabFocusHandler - Instance Entity Mapper Interface could not be found. Check that it is being correctly initialized.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface,
            "Prefab - PrefabFocusHandler - Instance To Template Interface could not be found. Check that it is being correctly initialized.");
        m_instanceUpdateExecutorInterface = VQ::Interface<InstanceUpdateExecutorInterface>::Get();
        VQ_Assert(m_instanceUpdateExecutorInterface,
            "Prefab - PrefabFocusHandler - Instance Update Executor Interface could not be found. Check that it is being correctly initialized.");
    }

    void PrefabFocusHandler::UnregisterPrefabFocusInterface()
    {
        m_instanceEntityMapperInterface = nullptr;
        m_instanceToTemplateInterface = nullptr;
        m_instanceUpdateExecutorInterface = nullptr;

        // Disconnecting comes before the registry calls and the path reset, so no event handler
        // runs against a focus that is half cleared.
        PrefabFocusPublicRequestBus::Handler::BusDisconnect();
        PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();

        VQ::Interface<PrefabFocusPublicInterface>::Unregister(this);
        VQ::Interface<PrefabFocusInterface>::Unregister(this);

        // Deaf from here on, the handler hears of no context reset and no instance that goes: a focus kept until it
        // is registered again could name a level that is gone.
        m_rootAliasFocusPath = VQ::IO::Path('/');
        m_instanceFocusPath = VQ::IO::Path('/');
        // With a length of zero, FocusOnPathIndex refuses every index and
        // FocusOnParentOfFocusedPrefab fails, until a successful focus move counts the components
        // again.
        m_rootAliasFocusPathLength = 0;
    }

    void PrefabFocusHandler::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for other kinds of reflection context, for which nothing is
        // reflected.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Scripts get a single event, addressed to the bus and not to this object, so it is
            // answered by whichever handler is connected to the request bus.
            behavior->EBus<PrefabFocusPublicRequestBus>("PrefabFocusPublicRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
                ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
                ->Event("FocusOnOwningPrefab", &PrefabFocusPublicInterface::FocusOnOwningPrefab);
        }
    }

    // Separate from registration, so focus moves can happen before it has run. MoveFocus then
    // still changes the path but skips the container, focus root and read-only steps.
    void PrefabFocusHandler::InitializeEditorInterfaces()
    {
        m_containerEntityInterface = VQ::Interface<ContainerEntityInterface>::Get();
        VQ_Assert(m_containerEntityInterface,
            "Prefab - PrefabFocusHandler - Container Entity Interface could not be found. Check that it is being correctly initialized.");
        m_focusModeInterface = VQ::Interface<FocusModeInterface>::Get();
        VQ_Assert(m_focusModeInterface,
            "Prefab - PrefabFocusHandler - Focus Mode Interface could not be found. Check that it is being correctly initialized.");
        m_readOnlyEntityPublicInterface = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
        VQ_Assert(m_readOnlyEntityPublicInterface,
            "Prefab - PrefabFocusHandler - ReadOnly Entity Public Interface could not be found. Check that it is being correctly initialized.");
        m_readOnlyEntityQueryInterface = VQ::Interface<ReadOnlyEntityQueryInterface>::Get();
        VQ_Assert(m_readOnlyEntityQueryInterface,
            "Prefab - PrefabFocusHandler - ReadOnly Entity Query Interface could not be found. Check that it is being correctly initialized.");

        if (IsOutlinerOverrideManagementEnabled())
        {
            // Only the starting value is set: no container is opened and no listener is told. With
            // override management off, the scope keeps the value it already had.
            m_prefabEditScope = PrefabEditScope::NestedContainersOpen;
        }
    }

    // Focus changes

    PrefabFocusOperationResult PrefabFocusHandler::FocusOnOwningPrefab(VQ::EntityId entityId)
    {
        // Checked before anything is recorded: a focus with no instance to go to is refused with the
        // user's selection and the undo stack as they were, not cleared and given a step that does nothing.
        InstanceOptionalReference target;
        // A valid id means the instance that owns the entity; an invalid id is a request for the
        // root prefab instance.
        if (entityId.IsValid())
        {
            // A missing mapper leaves the target empty, which ends in the same failure as an
            // entity without an owner.
            target = m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        }
        else if (PrefabEditorEntityOwnershipInterface* ownership = OwnershipService())
        {
            target = ownership->GetRootPrefabInstance();
        }
        if (!target)
        {
            return PrefabFocusOperationResult::Failure("Prefab Focus Handler: invalid instance to focus on.");
        }
        FocusOnOwningPrefabRecorded(entityId);
        return PrefabFocusOperationResult::Success();
    }

    // Both callers have already found an instance to go to, so the undo batch is opened only for a
    // request that has a target.
    void PrefabFocusHandler::FocusOnOwningPrefabRecorded(VQ::EntityId entityId)
    {
        // Clearing the selection and moving the focus share one batch, so they form a single undo
        // step.
        ScopedUndoBatch undoBatch("Edit Prefab");

        // Created while the old selection still stands; the broadcast below is what empties it.
        auto* selectionCommand = new SelectionCommand(EntityIdList(), "Clear Selection");
        // Whatever the call returns is held by this local until the function ends, so it outlives
        // the selection change and the focus move. Declared after undoBatch, it is also destroyed
        // before the batch closes.
        const auto unownedSelectionCommand = UndoSystem::AttachToBatch(selectionCommand, undoBatch.GetUndoBatch());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, EntityIdList());

        auto* focusUndo = new PrefabFocusUndo("Focus Prefab");
        // Capture must come before the move below, while the handler still reports the old focus.
        // Afterwards the place to return to could no longer be read from it.
        focusUndo->Capture(entityId);
        const auto unownedFocusUndo = UndoSystem::AttachToBatch(focusUndo, undoBatch.GetUndoBatch());

        FocusOnPrefabInstanceOwningEntityId(entityId);
    }

    PrefabFocusOperationResult PrefabFocusHandler::FocusOnParentOfFocusedPrefab(VQ::Uuid /*entityContextId*/)
    {
        // A length of 1 is the root alone and 0 means no focus has been set, so neither has a
        // parent to go to.
        if (m_rootAliasFocusPathLength <= 1)
        {
            return PrefabFocusOperationResult::Failure(
                "Prefab Focus Handler: Could not complete FocusOnParentOfFocusedPrefab operation while focusing on the root.");
        }
        // Dropping the last component names the parent. It is looked up before anything is
        // recorded, so a parent that cannot be found leaves selection and undo stack alone.
        InstanceOptionalReference parent = FindInstanceAtPath(VQ::IO::Path(m_rootAliasFocusPath.ParentPath()));
        if (!parent)
        {
            return PrefabFocusOperationResult::Failure(
                "Prefab Focus Handler: Could not retrieve parent of current focus in FocusOnParentOfFocusedPrefab.");
        }
        // Focus requests take entity ids, so the container entity stands for the parent instance
        // and is resolved back to it through the mapper.
        FocusOnOwningPrefabRecorded(parent->get().GetContainerEntityId());
        return PrefabFocusOperationResult::Success();
    }

    PrefabFocusOperationResult PrefabFocusHandler::FocusOnPathIndex(VQ::Uuid /*entityContextId*/, int index)
    {
        // Indexes start at 0 with the first path component, so a path of length 3 accepts 0, 1 and
        // 2.
        if (index < 0 || index >= m_rootAliasFocusPathLength)
        {
            return PrefabFocusOperationResult::Failure("Prefab Focus Handler: Invalid index on FocusOnPathIndex.");
        }
        VQ::IO::Path indexedPath{ '/' };
        // Rebuilds the path up to and including the index. For components a, b, c and index 1, a
        // is added at position 0 and b at position 1, then the loop stops before c.
        int position = 0;
        for (const auto& component : m_rootAliasFocusPath)
        {
            indexedPath /= component;
            if (position++ == index)
            {
                break;
            }
        }
        InstanceOptionalReference instance = FindInstanceAtPath(indexedPath);
        if (!instance)
        {
            char message[128];
            std::snprintf(message, sizeof(message), "Prefab Focus Handler: Could not retrieve instance at index %i.", index);
            return PrefabFocusOperationResult::Failure(message);
        }
        // Goes through the public request, so choosing a path component is recorded for undo like
        // any other user focus change.
        return FocusOnOwningPrefab(instance->get().GetContainerEntityId());
    }

    // The move without an undo step. The recorded variant calls it inside its batch, and the reset
    // and propagation notifications call it directly.
    PrefabFocusOperationResult PrefabFocusHandler::FocusOnPrefabInstanceOwningEntityId(VQ::EntityId entityId)
    {
        if (entityId.IsValid())
        {
            // An entity without an owner gives an empty reference, which MoveFocus turns into a
            // failure while the current focus stays.
            InstanceOptionalReference owningInstance =
                m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
            return FocusOnPrefabInstance(owningInstance);
        }
        PrefabEditorEntityOwnershipInterface* ownership = OwnershipService();
        if (!ownership)
        {
            return PrefabFocusOperationResult::Failure(
                "Could not focus on root prefab instance - internal error (PrefabEditorEntityOwnershipInterface unavailable).");
        }
        return FocusOnPrefabInstance(ownership->GetRootPrefabInstance());
    }

    PrefabFocusOperationResult PrefabFocusHandler::FocusOnPrefabInstance(InstanceOptionalReference focusedInstance)
    {
        // A listener reached while the focus moves (a container, the focus root, the change itself) may move it
        // again. Announced from inside, that move would reach listeners before the one it interrupted, which then
        // would tell them of a focus already left behind. Only the outermost move announces: when its own is made
        // and again before it returns, each move listeners were not yet told of, from where the last one left them.
        if (m_focusMovesUnderWay == 0)
        {
            // Remembers where listeners believe the focus is. Nested moves must not overwrite
            // this, or the outermost announcement would start from a place listeners never heard
            // of.
            m_announcedFocus = GetFocusedPrefabContainerEntityId(VQ::Uuid::CreateNull());
        }
        // Example: the focus goes from A to B, and a listener of SetFocusRoot moves it to C. That
        // inner call sees a count of 2 and stays silent; the outer one then announces a single
        // change, from A to C.
        ++m_focusMovesUnderWay;
        const PrefabFocusOperationResult result = MoveFocus(focusedInstance);
        if (m_focusMovesUnderWay == 1)
        {
            // Needed after a failed move too: MoveFocus can return early although a listener moved
            // the focus while the old containers closed. If nothing is left to tell, the loop ends
            // at once.
            AnnounceFocusMoves();
        }
        // Lowered only after announcing, so a move made by a listener during the announcement
        // counts as nested and is picked up by the loop.
        --m_focusMovesUnderWay;
        return result;
    }

    void PrefabFocusHandler::AnnounceFocusMoves()
    {
        // A listener may move the focus on: the loop tells of that move too once every listener heard this one.
        for (VQ::EntityId now = GetFocusedPrefabContainerEntityId(VQ::Uuid::CreateNull()); now != m_announcedFocus;
             now = GetFocusedPrefabContainerEntityId(VQ::Uuid::CreateNull()))
        {
            // Stored before the broadcast so that the loop compares with what was just told. If a
            // listener hearing A to B moves on to C, the next round sends B to C. Focusing the
            // same container again sends nothing.
            const VQ::EntityId previous = std::exchange(m_announcedFocus, now);
            PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnPrefabFocusChanged, previous, now);
        }
    }

    // To be entered through FocusOnPrefabInstance, which raises m_focusMovesUnderWay first; a
    // value of 1 is how this method knows it is the outermost move.
    PrefabFocusOperationResult PrefabFocusHandler::MoveFocus(InstanceOptionalReference focusedInstance)
    {
        if (!focusedInstance)
        {
            return PrefabFocusOperationResult::Failure("Prefab Focus Handler: invalid instance to focus on.");
        }
        // Container changes, the focus root and the read-only refresh reach listeners, which may remove
        // instances: the two instances are found again by their paths after the old focus closes, and
        // only ids are used after the later call-outs.
        const VQ::IO::Path newPath = focusedInstance->get().GetAbsoluteInstanceAliasPath();

        // Closes every container on the old path, including those shared with the new one, which
        // are opened again further down. Going from a/b to a/c closes a and b, then opens a and c.
        SetInstanceContainersOpenState(m_rootAliasFocusPath, false);
        if (IsOutlinerOverrideManagementEnabled())
        {
            SetInstanceContainersOpenStateOfAllDescendantContainers(GetFocusedPrefabInstance(VQ::Uuid::CreateNull()), false);
        }
        // Must be read before the path is swapped, since the lookup goes through
        // m_rootAliasFocusPath.
        InstanceOptionalReference previousInstance = GetFocusedPrefabInstance(VQ::Uuid::CreateNull());
        InstanceOptionalReference found = FindInstanceAtPath(newPath);
        if (!found)
        {
            // The instance went with the old focus's containers: that focus stays, open as it was.
            SetInstanceContainersOpenState(m_rootAliasFocusPath, true);
            if (IsOutlinerOverrideManagementEnabled())
            {
                SetInstanceContainersOpenStateOfAllDescendantContainers(GetFocusedPrefabInstance(VQ::Uuid::CreateNull()), true);
            }
            return PrefabFocusOperationResult::Failure("Prefab Focus Handler: invalid instance to focus on.");
        }
        // This reference is used only up to the SetFocusRoot call, whose arguments are worked out
        // before any listener can run.
        Instance& newInstance = found->get();

        m_rootAliasFocusPath = newPath;
        // Counted once per move; the index check, the parent check and the display path all rely
        // on this number matching m_rootAliasFocusPath.
        m_rootAliasFocusPathLength = static_cast<int>(std::distance(m_rootAliasFocusPath.begin(), m_rootAliasFocusPath.end()));

        // Caching is switched off on the old instance before it is switched on for the new one.
        // When both are the same instance, the reverse order would leave it without caching.
        if (previousInstance)
        {
            previousInstance->get().EnableDomCaching(false);
        }
        newInstance.EnableDomCaching(true);

        // Copies taken while the instances are known to exist. An empty previousPath later means
        // that there was no previous instance to queue.
        const VQ::IO::Path previousPath = previousInstance ? previousInstance->get().GetAbsoluteInstanceAliasPath() : VQ::IO::Path();
        const VQ::EntityId previousContainerEntityId = previousInstance ? previousInstance->get().GetContainerEntityId() : VQ::EntityId();
        const VQ::EntityId newContainerEntityId = newInstance.GetContainerEntityId();
        // Holds ids from both sides, as entities leaving the focus need a refresh as much as those
        // entering it. Focusing the same instance again lists its ids twice.
        EntityIdList readOnlyRefresh;
        if (m_readOnlyEntityQueryInterface)
        {
            auto appendEntities = [&readOnlyRefresh](const Instance& instance)
            {
                instance.GetConstEntities(
                    [&readOnlyRefresh](const VQ::Entity& entity)
                    {
                        readOnlyRefresh.push_back(entity.GetId());
                        return true;
                    });
            };
            if (previousInstance)
            {
                appendEntities(previousInstance->get());
                readOnlyRefresh.push_back(previousContainerEntityId);
            }
            readOnlyRefresh.push_back(newContainerEntityId);
            appendEntities(newInstance);
        }

        if (m_focusModeInterface)
        {
            // An instance without a parent passes an invalid id instead of its own container, so
            // the root prefab is not set as a focus root.
            m_focusModeInterface->SetFocusRoot(newInstance.HasParentInstance() ? newContainerEntityId : VQ::EntityId());
        }
        if (m_readOnlyEntityQueryInterface)
        {
            // Runs after the path swap, so code that asks this handler about the focus during the
            // refresh is answered for the new one.
            m_readOnlyEntityQueryInterface->RefreshReadOnlyState(readOnlyRefresh);
        }

        // Rebuilt before the containers open and the change is announced, so listeners that read
        // GetPrefabFocusPath get the names of the new focus.
        RefreshInstanceFocusPath();

        // Uses the member and not newPath: if a listener moved the focus in the meantime, the
        // containers of the latest focus are the ones opened.
        SetInstanceContainersOpenState(m_rootAliasFocusPath, true);
        if (IsOutlinerOverrideManagementEnabled())
        {
            SetInstanceContainersOpenStateOfAllDescendantContainers(FindInstanceAtPath(m_rootAliasFocusPath), true);
        }

        if (m_focusMovesUnderWay == 1)
        {
            AnnounceFocusMoves();
        }

        if (m_instanceUpdateExecutorInterface)
        {
            // Both instances are looked up again because the announcement may have removed either.
            // One that is gone is not queued.
            const InstanceOptionalReference previousNow = previousPath.empty() ? std::nullopt : FindInstanceAtPath(previousPath);
            const InstanceOptionalReference newNow = FindInstanceAtPath(m_rootAliasFocusPath);
            // A previous instance inside the new one is not queued by itself. Going from a child
            // up to its parent queues only the parent; going from the parent down to the child
            // queues both, the parent first.
            if (previousNow && !(newNow && PrefabInstanceUtils::IsDescendantInstance(previousNow->get(), newNow->get())))
            {
                m_instanceUpdateExecutorInterface->AddInstanceToQueue(previousNow);
            }
            if (newNow)
            {
                m_instanceUpdateExecutorInterface->AddInstanceToQueue(newNow);
            }
        }
        return PrefabFocusOperationResult::Success();
    }

    // Builds the path shown to users from template file names, next to the alias path used for
    // lookups. Without the ownership or prefab system service it stays at the bare separator.
    void PrefabFocusHandler::RefreshInstanceFocusPath()
    {
        m_instanceFocusPath = VQ::IO::Path('/');
        PrefabEditorEntityOwnershipInterface* ownership = OwnershipService();
        auto* prefabSystem = VQ::Interface<PrefabSystemComponentInterface>::Get();
        if (!ownership || !prefabSystem)
        {
            return;
        }
        int position = 0;
        ownership->GetInstancesInRootAliasPath(m_rootAliasFocusPath,
            [this, &position, prefabSystem](const InstanceOptionalReference instance)
            {
                if (instance)
                {
                    const VQ::IO::PathView fileName = instance->get().GetTemplateSourcePath().Filename();
                    // Only the last component keeps its extension. With a length of 3, positions 0
                    // and 1 give names such as Car, and position 2 gives Wheel.prefab.
                    const bool isLast = position + 1 == m_rootAliasFocusPathLength;
                    VQStd::string component(isLast ? fileName.Native() : instance->get().GetTemplateSourcePath().Stem().Native());
                    if (prefabSystem->IsTemplateDirty(instance->get().GetTemplateId()))
                    {
                        // Marks unsaved templates, after the extension where there is one: Car* in
                        // the middle of the path, Wheel.prefab* at its end.
                        component += "*";
                    }
                    m_instanceFocusPath /= component;
                }
                // Counted for an empty reference as well, so the position stays in step with the
                // path length and the last component is still recognised.
                ++position;
                // False keeps the walk going to the next instance, so the whole path is collected.
                return false;
            });
    }

    // Queries

    InstanceOptionalReference PrefabFocusHandler::FindInstanceAtPath(const VQ::IO::Path& rootAliasPath) const
    {
        // Empty both when the service is missing and when nothing lives at the path. Callers
        // should look up again after calling out, since listeners may remove the instance.
        PrefabEditorEntityOwnershipInterface* ownership = OwnershipService();
        return ownership ? ownership->GetInstanceReferenceFromRootAliasPath(rootAliasPath) : std::nullopt;
    }

    // The context id is ignored here as in the other queries: the handler keeps one focus for all
    // contexts.
    TemplateId PrefabFocusHandler::GetFocusedPrefabTemplateId(VQ::Uuid /*entityContextId*/) const
    {
        InstanceOptionalReference instance = FindInstanceAtPath(m_rootAliasFocusPath);
        return instance ? instance->get().GetTemplateId() : InvalidTemplateId;
    }

    InstanceOptionalReference PrefabFocusHandler::GetFocusedPrefabInstance(VQ::Uuid /*entityContextId*/) const
    {
        return FindInstanceAtPath(m_rootAliasFocusPath);
    }

    VQ::EntityId PrefabFocusHandler::GetFocusedPrefabContainerEntityId(VQ::Uuid /*entityContextId*/) const
    {
        InstanceOptionalReference instance = FindInstanceAtPath(m_rootAliasFocusPath);
        // The invalid id for a focus that cannot be found also takes part in the comparison in
        // AnnounceFocusMoves.
        return instance ? instance->get().GetContainerEntityId() : VQ::EntityId();
    }

    bool PrefabFocusHandler::IsFocusedPrefabInstanceReadOnly(VQ::Uuid /*entityContextId*/) const
    {
        InstanceOptionalReference instance = FindInstanceAtPath(m_rootAliasFocusPath);
        if (!instance || !m_readOnlyEntityPublicInterface)
        {
            // False covers "cannot be determined" too: no focused instance, or no read-only
            // service yet.
            return false;
        }
        return m_readOnlyEntityPublicInterface->IsReadOnly(instance->get().GetContainerEntityId());
    }

    bool PrefabFocusHandler::IsOwningPrefabBeingFocused(VQ::EntityId entityId) const
    {
        if (!entityId.IsValid() || !m_instanceEntityMapperInterface)
        {
            return false;
        }
        InstanceOptionalReference owner = m_instanceEntityMapperInterface->FindOwningInstance(entityId);
        // Compares the direct owner only. An entity in an instance nested inside the focused one
        // gives false here but true in IsOwningPrefabInFocusHierarchy.
        return owner && owner->get().GetAbsoluteInstanceAliasPath() == m_rootAliasFocusPath;
    }

    bool PrefabFocusHandler::IsOwningPrefabInFocusHierarchy(VQ::EntityId entityId) const
    {
        if (!entityId.IsValid() || !m_instanceEntityMapperInterface)
        {
            return false;
        }
        InstanceOptionalReference owner = m_instanceEntityMapperInterface->FindOwningInstance(entityId);
        // Climbs from the owner towards the root until a path equals the focus. With the focus on
        // a, an entity owned by a/b/c is checked as a/b/c, a/b, then a, and matches. An owner
        // above the focus runs out of parents and gives false.
        for (const Instance* instance = owner ? &owner->get() : nullptr; instance;)
        {
            if (instance->GetAbsoluteInstanceAliasPath() == m_rootAliasFocusPath)
            {
                return true;
            }
            InstanceOptionalConstReference parent = instance->GetParentInstance();
            instance = parent ? &parent->get() : nullptr;
        }
        return false;
    }

    const VQ::IO::Path& PrefabFocusHandler::GetPrefabFocusPath(VQ::Uuid /*entityContextId*/) const
    {
        // A reference to the member, so its content changes with the next refresh; a caller that
        // needs the old value must copy it.
        return m_instanceFocusPath;
    }

    int PrefabFocusHandler::GetPrefabFocusPathLength(VQ::Uuid /*entityContextId*/) const
    {
        // Counts the alias path and not the display path. The two can differ, as the display path
        // stays bare when a service is missing.
        return m_rootAliasFocusPathLength;
    }

    InstanceClimbUpResult PrefabFocusHandler::ClimbUpToFocusedOrRootInstanceFromEntity(VQ::EntityId entityId) const
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner)
        {
            VQ_Assert(false, "PrefabFocusHandler::ClimbUpToFocusedOrRootInstanceFromEntity - The owning instance of the given entity id is null.");
            // An entity without an owner yields a default-built result after the assert.
            return {};
        }
        InstanceOptionalReference focused = FindInstanceAtPath(m_rootAliasFocusPath);
        VQ_Assert(focused, "PrefabFocusHandler::ClimbUpToFocusedOrRootInstanceFromEntity - The focused instance is null.");
        // When the focus cannot be found, a null target is passed on to the climb.
        return PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owner->get(), focused ? &focused->get() : nullptr);
    }

    // Containers and scope

    PrefabFocusOperationResult PrefabFocusHandler::SetOwningPrefabInstanceOpenState(VQ::EntityId entityId, bool openState)
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner)
        {
            return PrefabFocusOperationResult::Failure("Prefab Focus Handler: Could not find owning instance of entity");
        }
        // Copied before the container changes, because a listener of that change may remove the
        // owner.
        const VQ::EntityId containerEntityId = owner->get().GetContainerEntityId();
        if (m_containerEntityInterface)
        {
            m_containerEntityInterface->SetContainerOpen(containerEntityId, openState);
        }
        // Only opening is announced; closing a container through this method sends no focus
        // notification.
        if (openState)
        {
            PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnContainerOpened, containerEntityId);
        }
        return PrefabFocusOperationResult::Success();
    }

    void PrefabFocusHandler::SetPrefabEditScope(VQ::Uuid /*entityContextId*/, PrefabEditScope editScope)
    {
        // Must be stored first, since SwitchToEditScope reads the member to decide whether to open
        // or close.
        m_prefabEditScope = editScope;
        SwitchToEditScope();
    }

    void PrefabFocusHandler::SwitchToEditScope() const
    {
        // Affects only the containers nested below the focused instance; those on the path down to
        // it stay as they are.
        SetInstanceContainersOpenStateOfAllDescendantContainers(
            FindInstanceAtPath(m_rootAliasFocusPath), m_prefabEditScope == PrefabEditScope::NestedContainersOpen);
        // Carries no value and is sent each time the scope is applied, so listeners can receive it
        // with the scope unchanged, for instance after propagation.
        PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnPrefabEditScopeChanged);
    }

    // Changes the containers along the given path only, not those nested beside or below it.
    // Without the container or ownership service it does nothing.
    void PrefabFocusHandler::SetInstanceContainersOpenState(const VQ::IO::Path& rootAliasPath, bool openState) const
    {
        PrefabEditorEntityOwnershipInterface* ownership = OwnershipService();
        if (!m_containerEntityInterface || !ownership)
        {
            return;
        }
        ownership->GetInstancesInRootAliasPath(rootAliasPath,
            [this, openState](const InstanceOptionalReference instance)
            {
                if (instance)
                {
                    m_containerEntityInterface->SetContainerOpen(instance->get().GetContainerEntityId(), openState);
                }
                return false;
            });
    }

    // Leaves the container of the given instance itself alone. An empty reference, such as a focus
    // that cannot be found, is accepted and changes nothing.
    void PrefabFocusHandler::SetInstanceContainersOpenStateOfAllDescendantContainers(InstanceOptionalReference instance, bool openState) const
    {
        if (!m_containerEntityInterface || !instance)
        {
            return;
        }
        // The containers are listed, breadth first, before any is changed: listeners of a change may
        // remove instances of the walk, which must not be reached through them afterwards.
        std::vector<VQ::EntityId> containers;
        // These raw pointers are used only during the walk, which changes no container; once
        // changes start, only the ids are used.
        std::deque<Instance*> queue;
        auto enqueueNested = [&queue](Instance& parent)
        {
            parent.GetNestedInstances([&queue](std::unique_ptr<Instance>& nested) { queue.push_back(nested.get()); });
        };
        enqueueNested(instance->get());
        while (!queue.empty())
        {
            Instance* current = queue.front();
            queue.pop_front();
            // If the instance holds b and c, and b holds d, the list becomes b, c, d, so outer
            // containers are changed before those inside them.
            containers.push_back(current->GetContainerEntityId());
            enqueueNested(*current);
        }
        for (const VQ::EntityId& container : containers)
        {
            m_containerEntityInterface->SetContainerOpen(container, openState);
        }
    }

    // Patches

    LinkId PrefabFocusHandler::PrependPathFromFocusedInstanceToPatchPaths(PrefabDom& patches, VQ::EntityId entityId) const
    {
        VQ_Assert(patches.IsArray(),
            "PrefabFocusHandler::PrependPathFromFocusedInstanceToPatchPaths - The provided patches should an array of patches to update.");
        // Nothing is prefixed in what is no array: a link named for it would have the caller store it there as patches.
        if (!patches.IsArray())
        {
            return InvalidLinkId;
        }
        const InstanceClimbUpResult climb = ClimbUpToFocusedOrRootInstanceFromEntity(entityId);
        // Covers entities outside the focused instance, for example one owned by its parent. The
        // patches are left as they were.
        if (!climb.m_isTargetInstanceReached)
        {
            VQ_Error("Prefab", false,
                "PrefabFocusHandler::PrependPathFromFocusedInstanceToPatchPaths - Entity id is not owned by a descendant of the focused prefab instance.");
            return InvalidLinkId;
        }
        if (!m_instanceToTemplateInterface)
        {
            return InvalidLinkId;
        }
        // Nothing was climbed, so the focused instance owns the entity itself. The patches are
        // still prefixed although the returned link is invalid, so an invalid link does not by
        // itself mean that the patches are unchanged.
        if (climb.m_climbedInstances.empty())
        {
            m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patches, entityId, "");
            return InvalidLinkId;
        }
        const VQStd::string instancePath = PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, true);
        m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patches, entityId, instancePath);
        // The climb starts at the owner and goes upwards, so the last entry is the instance
        // directly below the focus. For an entity in B, inside A, inside the focused instance, the
        // link is that of A.
        return climb.m_climbedInstances.back()->GetLinkId();
    }

    // Notifications

    void PrefabFocusHandler::OnPrepareForContextReset()
    {
        // Moves to the root instance before the context is reset, without an undo step, since the
        // user did not ask for it.
        FocusOnPrefabInstanceOwningEntityId(VQ::EntityId());
    }

    // Runs the predicate over the instances on the focus path, and its true answer is what the
    // walk returns. Empty references count as no match, and without the ownership service the
    // answer is false.
    bool PrefabFocusHandler::IsOnFocusPath(const std::function<bool(const Instance&)>& predicate) const
    {
        PrefabEditorEntityOwnershipInterface* ownership = OwnershipService();
        if (!ownership)
        {
            return false;
        }
        return ownership->GetInstancesInRootAliasPath(m_rootAliasFocusPath,
            [&predicate](const InstanceOptionalReference instance) { return instance && predicate(instance->get()); });
    }

    void PrefabFocusHandler::OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string& /*name*/)
    {
        // Only container entities of instances on the focus path matter here; renaming any other
        // entity sends nothing.
        if (IsOnFocusPath([entityId](const Instance& instance) { return instance.GetContainerEntityId() == entityId; }))
        {
            RefreshInstanceFocusPath();
            PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnPrefabFocusRefreshed);
        }
    }

    // The new flag value is not needed, because the rebuild asks the prefab system about each
    // template. One rebuild also covers a template that occurs more than once on the path.
    void PrefabFocusHandler::OnPrefabTemplateDirtyFlagUpdated(TemplateId templateId, bool /*status*/)
    {
        if (IsOnFocusPath([templateId](const Instance& instance) { return instance.GetTemplateId() == templateId; }))
        {
            RefreshInstanceFocusPath();
            PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnPrefabFocusRefreshed);
        }
    }

    void PrefabFocusHandler::OnPrefabInstancePropagationEnd()
    {
        // The focus is held by path, so an instance found under the same path after propagation
        // remains focused, and listeners get a refresh instead of a focus change.
        if (FindInstanceAtPath(m_rootAliasFocusPath))
        {
            RefreshInstanceFocusPath();
            PrefabFocusNotificationBus::Broadcast(&PrefabFocusNotifications::OnPrefabFocusRefreshed);
            if (IsOutlinerOverrideManagementEnabled())
            {
                // Applies the current scope again to the nested containers found after
                // propagation, as these may not be the ones it was last applied to.
                SwitchToEditScope();
            }
            return;
        }
        // Nothing is left at the focused path, so the focus falls back to the root instance. As
        // this is no user action, neither the selection nor the undo stack is touched here.
        FocusOnPrefabInstanceOwningEntityId(VQ::EntityId());
    }
} // namespace VqToolsFramework::Prefab
