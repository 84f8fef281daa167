/*
 * Publishes the viewport selection and editor camera requests to scripts. Each Reflect acts only
 * on a behavior context and returns at once for other contexts. The selection's Reflect first
 * registers the enumeration values as constants, then the bus with its events; the camera's
 * registers a bus alone. Both pass their builders through one shared helper, so everything
 * published here has the same scope, category and module.
 */
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionRequestBus.h>

#include <VqToolsFramework/ViewportSelection/EditorCameraRequestBus.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqToolsFramework
{
    namespace
    {
        // Makes a separate plain function for each enumerator, so that its address can serve as a
        // property getter. The auto parameter lets one template take all three enumerations: both
        // Mode::Scale and RefreshType::All come out as 2.
        template<auto Value>
        int ConstantValue()
        {
            return static_cast<int>(Value);
        }

        // The forwarding reference accepts both the temporary that Property returns and the named
        // bus builder. Nothing is returned, so a chain of calls cannot continue through this
        // helper.
        template<class Builder>
        void EditorScriptAttributes(Builder&& builder)
        {
            namespace Attributes = VQ::Script::Attributes;
            builder->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"));
        }
    } // namespace

    void EditorTransformComponentSelectionRequests::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        using Requests = EditorTransformComponentSelectionRequests;
        // The null in the setter's place makes the constant read-only to scripts. The same holds
        // for those that follow.
        EditorScriptAttributes(behavior->Property("TransformMode_Rotation", &ConstantValue<Mode::Rotation>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformMode_Translation", &ConstantValue<Mode::Translation>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformMode_Scale", &ConstantValue<Mode::Scale>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformRefreshType_Translation", &ConstantValue<RefreshType::Translation>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformRefreshType_Orientation", &ConstantValue<RefreshType::Orientation>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformRefreshType_All", &ConstantValue<RefreshType::All>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformPivot_Object", &ConstantValue<Pivot::Object>, nullptr));
        EditorScriptAttributes(behavior->Property("TransformPivot_Center", &ConstantValue<Pivot::Center>, nullptr));

        // The event names are strings, so renaming a method leaves the script name as it was. Only
        // what is listed can be raised from scripts: grid snapping, deselection, the manipulator
        // transform query and the component mode switcher override are left out.
        auto bus = behavior->EBus<EditorTransformComponentSelectionRequestBus>("EditorTransformComponentSelectionRequestBus");
        EditorScriptAttributes(bus);
        bus->Event("SetTransformMode", &Requests::SetTransformMode)
            ->Event("GetTransformMode", &Requests::GetTransformMode)
            ->Event("RefreshManipulators", &Requests::RefreshManipulators)
            ->Event("OverrideManipulatorOrientation", &Requests::OverrideManipulatorOrientation)
            ->Event("OverrideManipulatorTranslation", &Requests::OverrideManipulatorTranslation)
            ->Event("CopyTranslationToSelectedEntitiesIndividual", &Requests::CopyTranslationToSelectedEntitiesIndividual)
            ->Event("CopyTranslationToSelectedEntitiesGroup", &Requests::CopyTranslationToSelectedEntitiesGroup)
            ->Event("ResetTranslationForSelectedEntitiesLocal", &Requests::ResetTranslationForSelectedEntitiesLocal)
            ->Event("CopyOrientationToSelectedEntitiesIndividual", &Requests::CopyOrientationToSelectedEntitiesIndividual)
            ->Event("CopyOrientationToSelectedEntitiesGroup", &Requests::CopyOrientationToSelectedEntitiesGroup)
            ->Event("ResetOrientationForSelectedEntitiesLocal", &Requests::ResetOrientationForSelectedEntitiesLocal)
            ->Event("CopyScaleToSelectedEntitiesIndividualLocal", &Requests::CopyScaleToSelectedEntitiesIndividualLocal)
            ->Event("CopyScaleToSelectedEntitiesIndividualWorld", &Requests::CopyScaleToSelectedEntitiesIndividualWorld);
    }

    void EditorCameraRequests::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        // The builder is kept in a variable because it is used twice, for the attributes and then
        // for the events.
        auto bus = behavior->EBus<EditorCameraRequestBus>("EditorCameraRequestBus");
        EditorScriptAttributes(bus);
        bus->Event("SetViewFromEntityPerspective", &EditorCameraRequests::SetViewFromEntityPerspective)
            ->Event("GetCurrentViewEntityId", &EditorCameraRequests::GetCurrentViewEntityId)
            ->Event("GetActiveCameraPosition", &EditorCameraRequests::GetActiveCameraPosition);
    }
} // namespace VqToolsFramework
