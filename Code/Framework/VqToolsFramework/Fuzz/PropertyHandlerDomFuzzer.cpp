// libFuzzer entry point for the property handlers behind the document property
// editor's wrapper, offscreen: the first input byte picks the row's value type,
// the rest is JSON whose object members become the row's DOM node (its
// "Value", its "Type" naming a handler, and any attributes, each of any kind),
// so every handler is handed values and attribute lists of the wrong kind.
// A row the system finds a handler for is shown, shown again with its value
// swapped for the member "Again", edited, reset and destroyed. Nothing may
// crash, overflow or reach undefined behaviour; what a row reports back after
// an edit is a value the row can be shown again.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>

#include <QApplication>

#include <cstdint>

namespace
{
    using namespace VqToolsFramework;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    //! Made before the members that use names: the property system names its attributes when it is constructed.
    struct NameDictionaryFirst
    {
        NameDictionaryFirst()
        {
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
            }
        }
    };

    //! An offscreen application with the property manager's handlers, kept for the process's life.
    struct Handlers
    {
        Handlers()
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(QuietMessages);
            static int argc = 1;
            static char name[] = "PropertyHandlerDomFuzzer";
            static char* argv[] = { name, nullptr };
            new QApplication(argc, argv);
            VQ::IO::PathReflect(&m_app.Serialize());
            CReflectedVarAudioControl::Reflect(&m_app.Serialize());
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            m_manager.Activate();
        }
        NameDictionaryFirst m_names;
        VqTest::ReflectionApplicationStub m_app;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        Components::PropertyManagerComponent m_manager;
    };

    //! The value types rows are made for: those of the default handlers, and a few they do not take.
    VQ::Uuid ValueType(std::uint8_t selector)
    {
        switch (selector % 16)
        {
        case 0: return VQ::VqTypeInfo<int>::Uuid();
        case 1: return VQ::VqTypeInfo<unsigned int>::Uuid();
        case 2: return VQ::VqTypeInfo<VQ::s64>::Uuid();
        case 3: return VQ::VqTypeInfo<VQ::u64>::Uuid();
        case 4: return VQ::VqTypeInfo<float>::Uuid();
        case 5: return VQ::VqTypeInfo<double>::Uuid();
        case 6: return VQ::VqTypeInfo<bool>::Uuid();
        case 7: return VQ::VqTypeInfo<VQ::Crc32>::Uuid();
        case 8: return VQ::VqTypeInfo<VQ::Color>::Uuid();
        case 9: return VQ::VqTypeInfo<VQ::IO::Path>::Uuid();
        case 10: return VQ::VqTypeInfo<CReflectedVarAudioControl>::Uuid();
        case 11: return VQ::VqTypeInfo<VQStd::string>::Uuid();
        case 12: return VQ::VqTypeInfo<VQ::Vector3>::Uuid();
        case 13: return VQ::VqTypeInfo<VQ::u8>::Uuid();
        case 14: return VQ::VqTypeInfo<VQ::s16>::Uuid();
        default: return VQ::Uuid::CreateNull();
        }
    }

    void Edit(PropertyHandlerInstance& row)
    {
        for (auto change : { Nodes::ValueChangeType::InProgressEdit, Nodes::ValueChangeType::FinishedEdit })
        {
            IndividualPropertyHandlerEditNotificationBus::Event(row->GetWidget(), &IndividualPropertyHandlerEditNotifications::OnValueChanged, change);
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Handlers* handlers = new Handlers();
    (void)handlers;
    if (size < 2)
    {
        return 0;
    }
    VQ::Dom::JsonBackend<> backend;
    auto parsed = VQ::Dom::Utils::SerializedStringToValue(
        backend, VQStd::string_view(reinterpret_cast<const char*>(data + 1), size - 1), VQ::Dom::Lifetime::Temporary);
    if (!parsed.IsSuccess() || !parsed.GetValue().IsObject())
    {
        return 0;
    }
    const VQ::Dom::Value& members = parsed.GetValue();

    VQ::Dom::Value node = VQ::Dom::Value::CreateNode(Nodes::PropertyEditor::Name);
    node[VQ::Name("ValueType")] = VQ::Dom::Value(ValueType(data[0]).ToString<VQStd::string>(), true);
    VQ::Dom::Value again;
    bool hasAgain = false;
    for (auto it = members.MemberBegin(); it != members.MemberEnd(); ++it)
    {
        if (it->first == VQ::Name("Again"))
        {
            again = it->second;
            hasAgain = true;
            continue;
        }
        node[it->first] = it->second;
    }
    VQ::Dom::Value reported;
    bool wasReported = false;
    node[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
        [&](const VQ::Dom::Value& value, Nodes::ValueChangeType)
        {
            reported = value;
            wasReported = true;
        })));

    auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
    const PropertyHandlerId id = tools->GetPropertyHandlerForNode(node);
    if (id == nullptr)
    {
        return 0;
    }
    PropertyHandlerInstance row = tools->CreateHandlerInstance(id);
    if (!row)
    {
        return 0;
    }
    row->SetValueFromDom(node);
    Edit(row);
    if (hasAgain)
    {
        node[VQ::Name("Value")] = again;
        row->SetValueFromDom(node);
        Edit(row);
    }
    if (wasReported)
    {
        // What the row reported is shown again as its own value.
        node[VQ::Name("Value")] = reported;
        row->SetValueFromDom(node);
    }
    row->ResetToDefaults();
    row.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
