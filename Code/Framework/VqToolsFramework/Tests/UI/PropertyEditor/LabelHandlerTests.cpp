/*
 * Drives a label property handler directly, without a property editor around it, and checks the
 * text it puts into a QLabel. The fixture reflects a small struct whose fields take their text
 * from member functions, and the tests pass the matching tree nodes to the handler. Consuming the
 * attributes is what fills the label, so a changed object shows up only after they are consumed
 * again.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/LabelHandler.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework;

    struct Status
    {
        VQ_TYPE_INFO(Status, "{9E3B5D71-4C6A-4F89-8B12-3D4E5F6A7B81}")
        int m_count = 2;
        // Paired below with NotText, which returns an int where the label wants text, so reading
        // its attribute fails.
        float m_broken = 0.0f;
        const char* Describe() const { return m_count == 1 ? "one item" : "several items"; }
        int NotText() const { return 5; }
    };

    class LabelHandlerTest : public VqTest::EditorTest
    {
    protected:
        LabelHandlerTest()
        {
            // "count" and "broken" are the names the tests look nodes up by, while the warning
            // text quotes the display name "Broken".
            m_app.Serialize().Class<Status>()->Field("count", &Status::m_count)->Field("broken", &Status::m_broken);
            m_app.Serialize().CreateEditContext()->Class<Status>("Status", "")
                ->DataElement(LabelHandler().GetHandlerName(), &Status::m_count, "Count", "")
                ->Attribute(VQ::AttributeId(LabelHandler::ValueTextId), &Status::Describe)
                ->DataElement(LabelHandler().GetHandlerName(), &Status::m_broken, "Broken", "")
                ->Attribute(VQ::AttributeId(LabelHandler::ValueTextId), &Status::NotText);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        LabelHandler m_handler;
    };

    TEST_F(LabelHandlerTest, ShowsTheComputedTextOfTheFirstObjectAndNeverTheValue)
    {
        Status first;
        Status second;
        // The two objects now give different texts, "one item" here and "several items" for the
        // first with its count of 2, so the label shows which one was asked.
        second.m_count = 1;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Status*>{ &first, &second });
        InstanceDataNode* count = tree.Field("count");
        // Created without a parent, so no Qt object owns the label and the unique_ptr must delete
        // it.
        std::unique_ptr<QLabel> label(static_cast<QLabel*>(m_handler.CreateGUI(nullptr)));
        EXPECT_TRUE(label->wordWrap());
        EXPECT_TRUE(label->openExternalLinks());
        m_handler.ConsumeAttributes_Internal(label.get(), count);
        m_handler.ReadValuesIntoGUI_Internal(label.get(), count);
        EXPECT_EQ(label->text(), "several items");
        // The object changes behind the label's back; consuming the attributes again is enough to
        // update it, with no second read of the values.
        first.m_count = 1;
        m_handler.ConsumeAttributes_Internal(label.get(), count);
        EXPECT_EQ(label->text(), "one item") << "a refresh evaluates the function again";
        m_handler.WriteGUIValuesIntoProperty_Internal(label.get(), count);
        EXPECT_EQ(first.m_count, 1);
        EXPECT_EQ(second.m_count, 1);
        EXPECT_TRUE(m_handler.ResetGUIToDefaults_Internal(label.get()));
        EXPECT_EQ(label->text(), "");
        EXPECT_TRUE(m_handler.HandlesType(VQ::VqTypeInfo<int>::Uuid()));
    }

    TEST_F(LabelHandlerTest, AnUnreadableTextWarnsOncePerProcess)
    {
        Status status;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Status*>{ &status });
        std::unique_ptr<QLabel> label(static_cast<QLabel*>(m_handler.CreateGUI(nullptr)));
        // Text set beforehand shows that a failed read leaves the label as it was, neither cleared
        // nor filled with 5.
        label->setText("kept");
        m_handler.ConsumeAttributes_Internal(label.get(), tree.Field("broken"));
        m_handler.ConsumeAttributes_Internal(label.get(), tree.Field("broken"));
        EXPECT_EQ(label->text(), "kept");
        // Comparing the whole list also rules out a second warning from the repeated call, or an
        // unrelated one.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "VqToolsFramework: Failed to read 'ValueText' attribute from property 'Broken' into label field." }));
    }
} // namespace
