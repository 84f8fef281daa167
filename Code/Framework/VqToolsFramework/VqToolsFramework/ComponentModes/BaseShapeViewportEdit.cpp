/*
 * Gives a shape edit access to its shape through installable functions and brackets its changes in
 * undo batches. A getter without a function reports an error and returns a neutral value, so
 * callers still get a usable result. InstallBaseShapeViewportEditFunctions connects the getters
 * and the offset setter to the buses of one entity and component pair. Entities must be added
 * before a batch is begun, because without any BeginUndoBatch does nothing. Batches begun here are
 * remembered until EndUndoBatch or the destructor deals with them.
 */
#include <VqToolsFramework/ComponentModes/BaseShapeViewportEdit.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentModes/ShapeComponentModeBus.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float MinScale = 0.0001f;

        //! Each missing function is reported once per process.
        void ReportMissing(bool& reported, const char* message)
        {
            // The flag belongs to the calling function, so reporting one missing function does not
            // silence the reports of others.
            if (!reported)
            {
                reported = true;
                VQ_Error("BaseShapeViewportEdit", false, "%s", message);
            }
        }
    } // namespace

    // As with the other install functions, a later call replaces the earlier function, and an
    // empty one brings back the behaviour of having none.
    void BaseShapeViewportEdit::InstallGetManipulatorSpace(VQStd::function<VQ::Transform()> function)
    {
        m_getManipulatorSpace = std::move(function);
    }

    void BaseShapeViewportEdit::InstallGetNonUniformScale(VQStd::function<VQ::Vector3()> function)
    {
        m_getNonUniformScale = std::move(function);
    }

    void BaseShapeViewportEdit::InstallGetTranslationOffset(VQStd::function<VQ::Vector3()> function)
    {
        m_getTranslationOffset = std::move(function);
    }

    void BaseShapeViewportEdit::InstallGetRotationOffset(VQStd::function<VQ::Quaternion()> function)
    {
        m_getRotationOffset = std::move(function);
    }

    void BaseShapeViewportEdit::InstallSetTranslationOffset(VQStd::function<void(const VQ::Vector3&)> function)
    {
        m_setTranslationOffset = std::move(function);
    }

    void BaseShapeViewportEdit::InstallBeginEditing(VQStd::function<void()> function)
    {
        m_beginEditing = std::move(function);
    }

    void BaseShapeViewportEdit::InstallEndEditing(VQStd::function<void()> function)
    {
        m_endEditing = std::move(function);
    }

    VQ::Transform BaseShapeViewportEdit::GetManipulatorSpace() const
    {
        // Each installed function runs from a copy: it may install another in its place while it runs.
        if (const auto function = m_getManipulatorSpace)
        {
            return function();
        }
        static bool reported = false;
        ReportMissing(reported, "No implementation provided for GetManipulatorSpace");
        return VQ::Transform::CreateIdentity();
    }

    VQ::Vector3 BaseShapeViewportEdit::GetNonUniformScale() const
    {
        if (const auto function = m_getNonUniformScale)
        {
            const VQ::Vector3 scale = function();
            // Raises each axis to at least MinScale, so the result is positive on every axis: a
            // scale of (0, 2, -1) becomes (0.0001, 2, 0.0001).
            return VQ::Vector3(std::max(scale.GetX(), MinScale), std::max(scale.GetY(), MinScale), std::max(scale.GetZ(), MinScale));
        }
        static bool reported = false;
        ReportMissing(reported, "No implementation provided for GetNonUniformScale");
        return VQ::Vector3::CreateOne();
    }

    VQ::Vector3 BaseShapeViewportEdit::GetTranslationOffset() const
    {
        if (const auto function = m_getTranslationOffset)
        {
            return function();
        }
        static bool reported = false;
        ReportMissing(reported, "No implementation provided for GetTranslationOffset");
        return VQ::Vector3::CreateZero();
    }

    VQ::Quaternion BaseShapeViewportEdit::GetRotationOffset() const
    {
        if (const auto function = m_getRotationOffset)
        {
            return function();
        }
        static bool reported = false;
        ReportMissing(reported, "No implementation provided for GetRotationOffset");
        return VQ::Quaternion::CreateIdentity();
    }

    // Without an installed function the new offset is dropped after the report; nothing is stored
    // in the edit.
    void BaseShapeViewportEdit::SetTranslationOffset(const VQ::Vector3& translationOffset)
    {
        if (const auto function = m_setTranslationOffset)
        {
            function(translationOffset);
            return;
        }
        static bool reported = false;
        ReportMissing(reported, "No implementation provided for SetTranslationOffset");
    }

    VQ::Transform BaseShapeViewportEdit::GetLocalTransform() const
    {
        // Built from the two getters on each call, so it follows changes to the shape. With
        // neither function installed it is the identity.
        return VQ::Transform::CreateFromQuaternionAndTranslation(GetRotationOffset(), GetTranslationOffset());
    }

    // Having no function is a normal case for this hook and the one below, so unlike the getters
    // they report nothing.
    void BaseShapeViewportEdit::BeginEditing()
    {
        if (const auto function = m_beginEditing)
        {
            function();
        }
    }

    void BaseShapeViewportEdit::EndEditing()
    {
        // The end of editing may also destroy this edit (its mode ends at the release): the copy outlives it.
        if (const auto function = m_endEditing)
        {
            function();
        }
    }

    void BaseShapeViewportEdit::AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        // Kept here for BeginUndoBatch, which marks entities rather than components as dirty; the
        // derived edit receives the whole pair.
        m_entityIds.insert(entityComponentIdPair.GetEntityId());
        AddEntityComponentIdPairImpl(entityComponentIdPair);
    }

    BaseShapeViewportEdit::~BaseShapeViewportEdit()
    {
        // An edit can be destroyed between the begin and the end of a change. Each call removes
        // one entry, whether or not the host is asked to end a batch, so the loop finishes.
        while (!m_openUndoBatches.empty())
        {
            EndUndoBatch();
        }
    }

    void BaseShapeViewportEdit::BeginUndoBatch(const char* label)
    {
        // With no entity there is nothing to record, so the host is not asked for a batch.
        if (m_entityIds.empty())
        {
            return;
        }
        // Stays null when nobody answers the request; the entities are marked dirty even then.
        UndoSystem::URSequencePoint* batch = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(batch, &ToolsApplicationRequests::BeginUndoBatch, label);
        // Each one kept, not just the last: the host nests a batch begun inside another, and each needs its own end.
        if (batch)
        {
            m_undoBatch = batch;
            m_openUndoBatches.push_back(batch);
        }
        // Follows the begin request so that the marks fall inside the new batch.
        for (const VQ::EntityId& entityId : m_entityIds)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
        }
    }

    void BaseShapeViewportEdit::EndUndoBatch()
    {
        // Makes the call harmless after a begin that opened nothing, as happens without entities.
        if (m_openUndoBatches.empty())
        {
            return;
        }
        // The newest batch ends first, matching the nesting. The pointer is only compared below,
        // never dereferenced, because the batch may already be gone.
        UndoSystem::URSequencePoint* const batch = m_openUndoBatches.back();
        m_openUndoBatches.pop_back();
        // Another caller may have ended this batch already: ending one now would close a batch someone else
        // opened since, or the one around it. Still open, it lies on the way from the host's current batch to the
        // root. A host that names no current batch cannot tell, and is trusted to hold the batch still.
        UndoSystem::URSequencePoint* current = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(current, &ToolsApplicationRequests::GetCurrentUndoBatch);
        bool open = current == nullptr;
        // Climbs from the current batch through its parents. If the current batch is C inside B
        // and B is ours, the second step finds it. If the chain runs out first, no end request is
        // sent, though our entry has been removed.
        for (const UndoSystem::URSequencePoint* point = current; point != nullptr && !open; point = point->GetParent())
        {
            open = point == batch;
        }
        if (open)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
        if (m_openUndoBatches.empty())
        {
            m_undoBatch = nullptr;
        }
        else
        {
            // An outer batch of this edit remains, so m_undoBatch is taken from the host's current
            // batch after the end.
            ToolsApplicationRequestBus::BroadcastResult(m_undoBatch, &ToolsApplicationRequests::GetCurrentUndoBatch);
        }
    }

    void BaseShapeViewportEdit::ResetValues()
    {
        // The batch opens before the values change, so the entities are marked dirty ahead of the
        // reset.
        BeginUndoBatch("ViewportEdit Reset");
        BeginEditing();
        ResetValuesImpl();
        // Sent after the new values are in place, so that property displays refresh from them.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
        EndEditing();
        EndUndoBatch();
    }

    // The edit must not be null. Each lambda holds its own copy of the pair, so the functions do
    // not depend on the caller's argument. The begin and end editing hooks are left as they were.
    void InstallBaseShapeViewportEditFunctions(BaseShapeViewportEdit* baseShapeViewportEdit, const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        baseShapeViewportEdit->InstallGetManipulatorSpace(
            [entityComponentIdPair]()
            {
                // The starting value is what the getter returns when no handler answers at the
                // pair; the getters below work the same way.
                VQ::Transform space = VQ::Transform::CreateIdentity();
                ShapeManipulatorRequestBus::EventResult(space, entityComponentIdPair, &ShapeManipulatorRequests::GetManipulatorSpace);
                return space;
            });
        baseShapeViewportEdit->InstallGetNonUniformScale(
            [entityComponentIdPair]()
            {
                VQ::Vector3 scale = VQ::Vector3::CreateOne();
                // Addressed by entity id, not by the pair. An entity with no handler for
                // non-uniform scale yields one on every axis.
                VQ::NonUniformScaleRequestBus::EventResult(scale, entityComponentIdPair.GetEntityId(), &VQ::NonUniformScaleRequests::GetScale);
                return scale;
            });
        baseShapeViewportEdit->InstallGetTranslationOffset(
            [entityComponentIdPair]()
            {
                VQ::Vector3 offset = VQ::Vector3::CreateZero();
                ShapeManipulatorRequestBus::EventResult(offset, entityComponentIdPair, &ShapeManipulatorRequests::GetTranslationOffset);
                return offset;
            });
        baseShapeViewportEdit->InstallGetRotationOffset(
            [entityComponentIdPair]()
            {
                VQ::Quaternion rotation = VQ::Quaternion::CreateIdentity();
                ShapeManipulatorRequestBus::EventResult(rotation, entityComponentIdPair, &ShapeManipulatorRequests::GetRotationOffset);
                return rotation;
            });
        // Only forwards the new offset; opening an undo batch and updating the manipulators are
        // left to the caller.
        baseShapeViewportEdit->InstallSetTranslationOffset(
            [entityComponentIdPair](const VQ::Vector3& offset)
            { ShapeManipulatorRequestBus::Event(entityComponentIdPair, &ShapeManipulatorRequests::SetTranslationOffset, offset); });
    }
} // namespace VqToolsFramework
