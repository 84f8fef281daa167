/*
 * Registers the framework's property handlers and reflects what their editors store. RegisterAll
 * calls one registration function per family of handlers in a fixed order, and Register passes a
 * single handler over a message bus to whoever listens there. Reflect is separate from both and
 * only describes data to a context.
 */
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/LabelHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/ExeSelectPropertyCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/MultiLineTextEditHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyButtonCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolRadioButtonsCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyCRCCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyColorCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEnumComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyFilePathCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEntityIdCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/VectorPropertyHandler.h>

namespace VqToolsFramework::BuiltInPropertyHandlers
{
    // Ownership leaves the caller in both branches, so the pointer must come from new and must not
    // be used or deleted after the call.
    void Register(PropertyHandlerBase* handler)
    {
        // A broadcast with no listener does nothing, so without this test the handler would be
        // left with no owner and leak.
        if (!PropertyTypeRegistrationMessageBus::HasHandlers())
        {
            delete handler;
            return;
        }
        PropertyTypeRegistrationMessageBus::Broadcast(&PropertyTypeRegistrationMessages::RegisterPropertyType, handler);
    }

    // Keeps no record of having run: a second call makes every registration call again.
    void RegisterAll()
    {
        // The generic combo box handler is the one with a fixed place, at the end; a new built-in
        // handler goes above it.
        RegisterCrcHandler();
        RegisterIntSpinBoxHandlers();
        RegisterIntSliderHandlers();
        RegisterFilePathHandler();
        RegisterDoubleSpinBoxHandlers();
        RegisterDoubleSliderHandlers();
        RegisterColorPropertyHandlers();
        RegisterStringLineEditHandler();
        RegisterBoolComboBoxHandler();
        RegisterCheckBoxHandlers();
        RegisterBoolRadioButtonsHandler();
        RegisterEnumComboBoxHandler();
        RegisterStringComboBoxHandler();
        RegisterAssetPropertyHandler();
        RegisterAudioPropertyHandler();
        RegisterEntityIdPropertyHandler();
        RegisterVectorHandlers();
        RegisterButtonPropertyHandlers();
        RegisterMultiLineEditHandler();
        RegisterExeSelectPropertyHandler();
        RegisterLabelHandler();
        // Last of the built-in handlers.
        RegisterGenericComboBoxHandler<VQ::Crc32>();
    }

    void Reflect(VQ::ReflectContext* context)
    {
        // The audio control is the one class reflected here; another editor that stores a class of
        // its own in the settings would need its Reflect call added beside it.
        CReflectedVarAudioControl::Reflect(context);
    }
} // namespace VqToolsFramework::BuiltInPropertyHandlers
