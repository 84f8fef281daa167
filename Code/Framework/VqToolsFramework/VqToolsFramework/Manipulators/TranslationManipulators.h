#pragma once
// The translation gizmo: arrows along the axes, squares for the planes
// between them and, in three dimensions, a ball that snaps to the scene. The
// two-dimensional form has two arrows and one square. It computes no
// movement: each member reports its own drag to the owner's callbacks. Build
// order: construct, SetLineBoundWidth, SetAxes, the view configuration (which
// reads the members' axes), callbacks, Register.

#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>
#include <VqToolsFramework/Manipulators/PlanarManipulator.h>
#include <VqToolsFramework/Manipulators/SurfaceManipulator.h>

namespace VqToolsFramework
{
    //! The look of a translation gizmo.
    struct TranslationManipulatorsViewCreateInfo
    {
        float m_linearAxisLength = 0.0f;
        float m_linearConeLength = 0.0f;
        float m_linearConeRadius = 0.0f;
        float m_planarAxisLength = 0.0f;
        float m_surfaceRadius = 0.0f;
        VQ::Color m_axis1Color = VQ::Color(1.0f);
        VQ::Color m_axis2Color = VQ::Color(1.0f);
        VQ::Color m_axis3Color = VQ::Color(1.0f);
        VQ::Color m_surfaceColor = VQ::Color(1.0f);
    };

    class TranslationManipulators : public Manipulators
    {
    public:
        VQ_RTTI(TranslationManipulators, "{D5E49EA2-30E0-42BC-A51D-6A7F87818260}")
        VQ_CLASS_ALLOCATOR(TranslationManipulators, VQ::SystemAllocator)

        enum class Dimensions
        {
            Two = 0,
            Three = 1,
        };

        //! An unknown dimension is asserted and leaves a gizmo without members.
        TranslationManipulators(Dimensions dimensions, const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale);
        ~TranslationManipulators() override;

        void InstallLinearManipulatorMouseDownCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallLinearManipulatorMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallLinearManipulatorMouseUpCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallPlanarManipulatorMouseDownCallback(const PlanarManipulator::MouseActionCallback& callback);
        void InstallPlanarManipulatorMouseMoveCallback(const PlanarManipulator::MouseActionCallback& callback);
        void InstallPlanarManipulatorMouseUpCallback(const PlanarManipulator::MouseActionCallback& callback);
        //! The surface operations do nothing on a two-dimensional gizmo.
        void InstallSurfaceManipulatorMouseDownCallback(const SurfaceManipulator::MouseActionCallback& callback);
        void InstallSurfaceManipulatorMouseMoveCallback(const SurfaceManipulator::MouseActionCallback& callback);
        void InstallSurfaceManipulatorMouseUpCallback(const SurfaceManipulator::MouseActionCallback& callback);
        void InstallSurfaceManipulatorEntityIdsToIgnoreFn(SurfaceManipulator::EntityIdsToIgnoreFn entityIdsToIgnoreFn);

        //! Arrow i along axis i; square k spans axes k and k + 1 (mod 3).
        void SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3);
        void ConfigureView2d(const TranslationManipulatorsViewCreateInfo& info);
        void ConfigureView3d(const TranslationManipulatorsViewCreateInfo& info);
        void ConfigureLinearView(float axisLength, float coneLength, float coneRadius, const VQ::Color& axis1Color, const VQ::Color& axis2Color,
            const VQ::Color& axis3Color);
        //! Each square takes the colour of the axis outside its plane.
        void ConfigurePlanarView(float planarAxisLength, float linearAxisLength, float linearConeLength, const VQ::Color& axis1Color,
            const VQ::Color& axis2Color, const VQ::Color& axis3Color);
        void ConfigureSurfaceView(float radius, const VQ::Color& color);
        //! Taken by the next ConfigureLinearView.
        void SetLineBoundWidth(float lineBoundWidth) { m_lineBoundWidth = lineBoundWidth; }

        const VQStd::vector<VQStd::shared_ptr<LinearManipulator>>& LinearManipulators() const { return m_linearManipulators; }
        const VQStd::vector<VQStd::shared_ptr<PlanarManipulator>>& PlanarManipulators() const { return m_planarManipulators; }
        SurfaceManipulator* GetSurfaceManipulator() const { return m_surfaceManipulator.get(); }

    protected:
        void ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn) override;
        void SetSpaceImpl(const VQ::Transform& worldFromLocal) override;
        void SetLocalTransformImpl(const VQ::Transform& localTransform) override;
        void SetLocalPositionImpl(const VQ::Vector3& localPosition) override;
        void SetLocalOrientationImpl(const VQ::Quaternion& localOrientation) override;
        void SetNonUniformScaleImpl(const VQ::Vector3& nonUniformScale) override;

    private:
        VQStd::vector<VQStd::shared_ptr<LinearManipulator>> m_linearManipulators;
        VQStd::vector<VQStd::shared_ptr<PlanarManipulator>> m_planarManipulators;
        VQStd::shared_ptr<SurfaceManipulator> m_surfaceManipulator;
        float m_lineBoundWidth = 0.01f;
    };

    //! The square of a plane handle, centred at half the arrow's shaft along both of its axes.
    VQStd::shared_ptr<ManipulatorView> CreateManipulatorViewQuadForPlanarTranslationManipulator(const VQ::Vector3& axis1,
        const VQ::Vector3& axis2, const VQ::Color& axis1Color, const VQ::Color& axis2Color, float linearAxisLength, float linearConeLength,
        float planarAxisLength);

    //! The editor's standard look: unit axes, the editor's sizes and axis colours.
    void ConfigureTranslationManipulatorAppearance3d(TranslationManipulators* translationManipulators);
    void ConfigureTranslationManipulatorAppearance2d(TranslationManipulators* translationManipulators);
} // namespace VqToolsFramework
