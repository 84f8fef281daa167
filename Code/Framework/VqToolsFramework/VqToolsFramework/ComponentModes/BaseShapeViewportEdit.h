#pragma once
// The base of the viewport edits of shape component modes: each edit owns the
// manipulators of one editing task (a shape's dimensions, its translation
// offset, a sphere's radius). It reads and writes the shape through installed
// functions, so an edit works the same for any shape that installs them; a
// function not installed is reported once per process and answered with a
// neutral value. It also keeps the edited entities and wraps its edits into
// undo batches. Main thread only.

#include <VqToolsFramework/Manipulators/ManipulatorBus.h>

#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    namespace UndoSystem
    {
        class URSequencePoint;
    }

    class BaseShapeViewportEdit
    {
    public:
        //! Closes the undo batches still open: a mode may end while a drag holds one.
        virtual ~BaseShapeViewportEdit();

        //! Creates the manipulators and registers them with the manager.
        virtual void Setup(const ManipulatorManagerId& manipulatorManagerId) = 0;
        //! Unregisters and destroys the manipulators.
        virtual void Teardown() = 0;
        //! Reads the shape again and places the manipulators.
        virtual void UpdateManipulators() = 0;
        virtual void OnCameraStateChanged(const VqFramework::CameraState& /*cameraState*/) {}
        //! Puts the edited values back to their defaults.
        virtual void ResetValuesImpl() = 0;
        //! Starts editing the pair.
        virtual void AddEntityComponentIdPairImpl(const VQ::EntityComponentIdPair& entityComponentIdPair) = 0;

        void InstallGetManipulatorSpace(VQStd::function<VQ::Transform()> function);
        void InstallGetNonUniformScale(VQStd::function<VQ::Vector3()> function);
        void InstallGetTranslationOffset(VQStd::function<VQ::Vector3()> function);
        void InstallGetRotationOffset(VQStd::function<VQ::Quaternion()> function);
        void InstallSetTranslationOffset(VQStd::function<void(const VQ::Vector3&)> function);
        void InstallBeginEditing(VQStd::function<void()> function);
        void InstallEndEditing(VQStd::function<void()> function);

        //! Identity without an installed function.
        VQ::Transform GetManipulatorSpace() const;
        //! Every component at least 0.0001; (1, 1, 1) without an installed function.
        VQ::Vector3 GetNonUniformScale() const;
        //! Zero without an installed function.
        VQ::Vector3 GetTranslationOffset() const;
        //! Identity without an installed function.
        VQ::Quaternion GetRotationOffset() const;
        void SetTranslationOffset(const VQ::Vector3& translationOffset);
        //! Rotation offset, translation offset and a uniform scale of 1.
        VQ::Transform GetLocalTransform() const;
        void BeginEditing();
        void EndEditing();

        void AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair);
        //! Opens an undo batch with every edited entity marked dirty; nothing without entities. Batches nest: a
        //! reset during a drag opens one inside the drag's.
        void BeginUndoBatch(const char* label);
        //! Closes the innermost batch this edit opened; nothing when none is open, or when another caller has
        //! ended that batch already.
        void EndUndoBatch();
        //! Resets the values inside an undo batch "ViewportEdit Reset" and tells the property editors.
        void ResetValues();

    protected:
        VQStd::function<VQ::Transform()> m_getManipulatorSpace;
        VQStd::function<VQ::Vector3()> m_getNonUniformScale;
        VQStd::function<VQ::Vector3()> m_getTranslationOffset;
        VQStd::function<VQ::Quaternion()> m_getRotationOffset;
        VQStd::function<void(const VQ::Vector3&)> m_setTranslationOffset;
        VQStd::function<void()> m_beginEditing;
        VQStd::function<void()> m_endEditing;
        VQStd::unordered_set<VQ::EntityId> m_entityIds;
        UndoSystem::URSequencePoint* m_undoBatch = nullptr;

    private:
        //! The batches this edit opened and has not closed yet, innermost last.
        VQStd::vector<UndoSystem::URSequencePoint*> m_openUndoBatches;
    };

    //! Installs the functions that read and write the shape of the pair over the shape and non-uniform scale buses
    //! (no begin- or end-editing function).
    void InstallBaseShapeViewportEditFunctions(BaseShapeViewportEdit* baseShapeViewportEdit, const VQ::EntityComponentIdPair& entityComponentIdPair);
} // namespace VqToolsFramework
