#pragma once
// The radius handle of a sphere-shaped component's component mode: one small
// billboard on the sphere's surface, dragged to change the radius. The handle
// follows the camera so that it lies on the sphere's outline, on the great
// circle perpendicular to the shape's local Z axis. The component mode
// installs the functions that read and write the radius; a missing one is
// reported once per process and answered with the default radius 0.5 (reads)
// or ignored (writes). Setup again replaces the handle, unregistering the
// one before. Main thread only.

#include <VqToolsFramework/ComponentModes/BaseShapeViewportEdit.h>
#include <VqToolsFramework/Manipulators/LinearManipulator.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class SphereViewportEdit : public BaseShapeViewportEdit
    {
    public:
        //! Unregisters the handle when Teardown was not called.
        ~SphereViewportEdit() override;

        void InstallGetSphereRadius(VQStd::function<float()> getSphereRadius);
        void InstallSetSphereRadius(VQStd::function<void(float)> setSphereRadius);
        float GetSphereRadius() const;
        void SetSphereRadius(float radius);

        // BaseShapeViewportEdit
        void Setup(const ManipulatorManagerId& manipulatorManagerId) override;
        void Teardown() override;
        void UpdateManipulators() override;
        void OnCameraStateChanged(const VqFramework::CameraState& cameraState) override;
        void ResetValuesImpl() override;
        void AddEntityComponentIdPairImpl(const VQ::EntityComponentIdPair& entityComponentIdPair) override;

        void SetupRadiusManipulator(const ManipulatorManagerId& manipulatorManagerId, const VQ::Transform& manipulatorSpace,
            const VQ::Transform& localTransform, const VQ::Vector3& nonUniformScale);
        void OnRadiusManipulatorMoved(const LinearManipulator::Action& action);

        //! The handle; null before Setup.
        const VQStd::shared_ptr<LinearManipulator>& RadiusManipulator() const { return m_radiusManipulator; }

    private:
        VQStd::shared_ptr<LinearManipulator> m_radiusManipulator;
        VQStd::function<float()> m_getSphereRadius;
        VQStd::function<void(float)> m_setSphereRadius;
        //! A press of the handle began editing that no release has ended yet.
        bool m_editingOpen = false;
    };
} // namespace VqToolsFramework
