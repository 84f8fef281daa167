#pragma once
// The component mode of the non-uniform scale: while the editor is in it, the
// user drags the three axes of the entity's scale separately or all together.
// A drag starts from the scale the entity had at mouse down; an axis drag adds
// the signed offset to each axis in proportion to its starting value, and a
// uniform drag scales all three by one factor, keeping their proportions. Both
// keep every axis within [0.0001, 1000000000]. The scale manipulators sit in
// the entity's world transform without its uniform scale, taken once when the
// mode starts; their mouse-down and drag callbacks run the steps below.

#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>

#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

#include <memory>

namespace VqToolsFramework::Components
{
    class NonUniformScaleComponentMode : public ComponentModeFramework::EditorBaseComponentMode
    {
    public:
        VQ_RTTI(NonUniformScaleComponentMode, "{E7D16788-DE62-4D13-8899-28A7C5DCA039}", ComponentModeFramework::EditorBaseComponentMode)
        VQ_CLASS_ALLOCATOR(NonUniformScaleComponentMode, VQ::SystemAllocator)

        //! Puts scale manipulators in the entity's placement on the main manipulator manager.
        NonUniformScaleComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType);
        //! Takes the manipulators off their manager.
        ~NonUniformScaleComponentMode() override;

        static void Reflect(VQ::ReflectContext* context);

        //! The tools keep the space they were created in.
        void Refresh() override {}
        VQStd::string GetComponentModeName() const override { return "Non Uniform Scale Edit Mode"; }
        VQ::Uuid GetComponentModeType() const override { return RTTI_Type(); }

        //! Remembers the entity's scale ((1, 1, 1) when nothing answers) and sets it again, so the drag starts from it.
        void OnMouseDown();
        //! A drag of one or more axes: startSign is +1 or -1, offset the drag's local scale offset.
        void OnAxisDrag(float startSign, const VQ::Vector3& offset);
        void OnUniformDrag(float startSign, const VQ::Vector3& offset);

        const VQ::Transform& GetManipulatorSpace() const { return m_manipulators->GetSpace(); }
        ScaleManipulators& GetManipulators() { return *m_manipulators; }

    private:
        std::unique_ptr<ScaleManipulators> m_manipulators;
        VQ::Vector3 m_initialScale = VQ::Vector3::CreateOne();
    };
} // namespace VqToolsFramework::Components
