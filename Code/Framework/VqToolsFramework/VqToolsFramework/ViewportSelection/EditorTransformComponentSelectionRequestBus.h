#pragma once
// What the editor (and scripts) ask of the viewport's entity selection:
// switch the transform mode, refresh or override the manipulators, and copy,
// reset or snap the selected entities' transforms. The transform-component
// selection answers, addressed by the editor entity context id. The numbers
// of the enumerations are relied on by undo records and script constants.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    namespace ComponentModeFramework
    {
        class ComponentModeSwitcher;
    }

    class EditorTransformComponentSelectionRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;

        enum class Mode
        {
            Rotation = 0,
            Translation = 1,
            Scale = 2,
        };
        enum class RefreshType
        {
            Translation = 0,
            Orientation = 1,
            All = 2,
        };
        enum class Pivot
        {
            Object = 0, //!< the manipulator sits at the entities' origins
            Center = 1, //!< at the centres of their bounds
        };

        virtual void SetTransformMode(Mode mode) = 0;
        virtual Mode GetTransformMode() = 0;
        //! The manipulators' local transform; empty without manipulators.
        virtual std::optional<VQ::Transform> GetManipulatorTransform() = 0;
        virtual void RefreshManipulators(RefreshType refreshType) = 0;
        virtual void OverrideManipulatorOrientation(const VQ::Quaternion& orientation) = 0;
        virtual void OverrideManipulatorTranslation(const VQ::Vector3& translation) = 0;
        virtual void CopyTranslationToSelectedEntitiesIndividual(const VQ::Vector3& translation) = 0;
        virtual void CopyTranslationToSelectedEntitiesGroup(const VQ::Vector3& translation) = 0;
        virtual void ResetTranslationForSelectedEntitiesLocal() = 0;
        virtual void CopyOrientationToSelectedEntitiesIndividual(const VQ::Quaternion& orientation) = 0;
        virtual void CopyOrientationToSelectedEntitiesGroup(const VQ::Quaternion& orientation) = 0;
        virtual void ResetOrientationForSelectedEntitiesLocal() = 0;
        //! The two scale copies refuse a scale of zero or one that is not a number: nothing changes, no undo step, a warning.
        virtual void CopyScaleToSelectedEntitiesIndividualLocal(float scale) = 0;
        virtual void CopyScaleToSelectedEntitiesIndividualWorld(float scale) = 0;
        //! A grid size that is not a positive number moves nothing, opens no undo step and warns.
        virtual void SnapSelectedEntitiesToWorldGrid(float gridSize) = 0;
        virtual void OverrideComponentModeSwitcher(VQStd::shared_ptr<ComponentModeFramework::ComponentModeSwitcher> componentModeSwitcher) = 0;
        virtual void DeselectEntities() = 0;

        virtual ~EditorTransformComponentSelectionRequests() = default;

        //! The script constants of the enumerations and the requests scripts may raise; behavior contexts only.
        static void Reflect(VQ::ReflectContext* context);
    };
    using EditorTransformComponentSelectionRequestBus = VQ::EBus<EditorTransformComponentSelectionRequests>;

    //! Scripts see the enumerations as their integer values.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorTransformComponentSelectionRequests::Mode>) { return VQ::VqTypeInfo<int>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorTransformComponentSelectionRequests::Mode>) { return VQ::TypeNameString("Mode"); }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorTransformComponentSelectionRequests::RefreshType>) { return VQ::VqTypeInfo<int>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorTransformComponentSelectionRequests::RefreshType>) { return VQ::TypeNameString("RefreshType"); }
} // namespace VqToolsFramework
