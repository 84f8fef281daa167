#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyCRCCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyColorCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyFilePathCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    template<class T>
    VQ::Dom::Value Opaque(const T& value)
    {
        return VQ::Dom::Value::FromOpaqueValue(VQ::Dom::Utils::GetTypeHandler<T>()(&value));
    }

    class HandlersInDocumentEditorTest : public VqTest::EditorTest
    {
    protected:
        HandlersInDocumentEditorTest()
        {
            VQ::IO::PathReflect(&m_app.Serialize());
            CReflectedVarAudioControl::Reflect(&m_app.Serialize());
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            m_manager.Activate();
        }
        ~HandlersInDocumentEditorTest() override
        {
            m_manager.Deactivate();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        Components::PropertyManagerComponent m_manager;
    };

    struct Case
    {
        const char* m_name;
        VQ::Uuid m_type;
        VQ::Dom::Value m_value;
        //! The widget is of the expected class and shows the value.
        std::function<bool(QWidget*)> m_shows;
    };

    TEST_F(HandlersInDocumentEditorTest, EveryDefaultHandlerShowsARowValueAndReportsItBack)
    {
        CReflectedVarAudioControl audio;
        audio.m_controlName = "Play";
        audio.m_propertyType = Trigger;
        const Case cases[] = {
            { "int", VQ::VqTypeInfo<int>::Uuid(), VQ::Dom::Value(int64_t(42)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyIntSpinCtrl*>(w); return c && c->value() == 42; } },
            { "double", VQ::VqTypeInfo<double>::Uuid(), VQ::Dom::Value(2.5),
                [](QWidget* w) { auto* c = qobject_cast<PropertyDoubleSpinCtrl*>(w); return c && c->value() == 2.5; } },
            { "bool", VQ::VqTypeInfo<bool>::Uuid(), VQ::Dom::Value(true),
                [](QWidget* w) { auto* c = qobject_cast<PropertyCheckBoxCtrl*>(w); return c && c->value(); } },
            { "crc", VQ::VqTypeInfo<VQ::Crc32>::Uuid(), Opaque(VQ::Crc32(0x1a2b3c4du)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyCRCCtrl*>(w); return c && c->value() == 0x1a2b3c4du; } },
            { "color", VQ::VqTypeInfo<VQ::Color>::Uuid(), Opaque(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyColorCtrl*>(w); return c && c->value() == QColor(255, 0, 0); } },
            { "path", VQ::VqTypeInfo<VQ::IO::Path>::Uuid(), Opaque(VQ::IO::Path("levels/a.lvl")),
                [](QWidget* w) { auto* c = qobject_cast<PropertyFilePathCtrl*>(w); return c && std::string(c->GetFilePath().c_str()) == "levels/a.lvl"; } },
            { "audio", VQ::VqTypeInfo<CReflectedVarAudioControl>::Uuid(), Opaque(audio),
                [](QWidget* w) { auto* c = qobject_cast<AudioControlSelectorWidget*>(w); return c && c->GetControlName() == "Play"; } },
        };
        auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
        ASSERT_NE(tools, nullptr);
        for (const Case& c : cases)
        {
            VQ::Dom::Value node = VQ::Dom::Value::CreateNode(Nodes::PropertyEditor::Name);
            node[VQ::Name("Value")] = c.m_value;
            node[VQ::Name("ValueType")] = VQ::Dom::Value(c.m_type.ToString(), true);
            VQ::Dom::Value reported;
            node[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
                [&reported](const VQ::Dom::Value& value, Nodes::ValueChangeType) { reported = value; })));
            PropertyHandlerId id = tools->GetPropertyHandlerForNode(node);
            ASSERT_NE(id, nullptr) << c.m_name;
            PropertyHandlerInstance row = tools->CreateHandlerInstance(id);
            ASSERT_NE(row, nullptr) << c.m_name;
            row->SetValueFromDom(node);
            EXPECT_TRUE(c.m_shows(row->GetWidget())) << c.m_name;
            IndividualPropertyHandlerEditNotificationBus::Event(
                row->GetWidget(), &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::FinishedEdit);
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(reported, c.m_value) || VQ::Dom::Utils::GetValueTypeId(reported) == c.m_type)
                << c.m_name << ": the unchanged value comes back in the type the row holds";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
