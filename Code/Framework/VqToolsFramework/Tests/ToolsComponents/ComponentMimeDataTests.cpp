/*
 * Exercises copy and paste of components: instances are serialized into mime data together with a
 * list of their classes, then read back as newly allocated objects that the caller must delete. A
 * small component with one reflected value and a live-instance counter stands in for real ones, so
 * the tests can check both what was copied and what was freed. Payloads that cannot be read, a
 * missing serialize context, and clipboard content of another kind are covered as well.
 */
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QDataStream>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ClassDataContainer;
    using VqToolsFramework::ComponentMimeData;
    using VqToolsFramework::ComponentTypeMimeData;

    class Lamp : public VQ::Component
    {
    public:
        VQ_COMPONENT(Lamp, "{6A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        Lamp() { ++s_live; }
        ~Lamp() override { --s_live; }
        int m_brightness = 0;
        // Raised by the default constructor and lowered by the destructor. Lamps on a test's stack
        // count too, so compare it with an earlier reading rather than with zero.
        static inline int s_live = 0;
    };

    class ComponentMimeDataTest : public VqTest::EditorTest
    {
    protected:
        ComponentMimeDataTest()
        {
            VQ::SerializeContext& serialize = m_application->Serialize();
            VQ::Component::ReflectComponent(&serialize);
            // Lamp names VQ::Component as its base, so the base is reflected on the line before.
            // Only the field listed here travels in the payload; a new member would need its own
            // Field call to survive a paste.
            serialize.Class<Lamp, VQ::Component>()->Version(1)->Field("Brightness", &Lamp::m_brightness);
            ComponentMimeData::Reflect(&serialize);
            m_lampClass = serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid());
        }
        static std::vector<int> Brightness(const ComponentMimeData::ComponentDataContainer& components)
        {
            std::vector<int> values;
            for (VQ::Component* component : components)
            {
                // The cast is unchecked, so pass only lists whose entries are all Lamps.
                values.push_back(static_cast<Lamp*>(component)->m_brightness);
            }
            return values;
        }
        VqTest::RecordingTrace m_trace;
        // Held by pointer so that a test can destroy the application, and its serialize context
        // with it, before the fixture goes away. Class records such as m_lampClass must not be
        // used after that.
        std::unique_ptr<VqTest::ReflectionApplicationStub> m_application = std::make_unique<VqTest::ReflectionApplicationStub>();
        const VQ::Serialize::ClassData* m_lampClass = nullptr;
    };

    TEST_F(ComponentMimeDataTest, CopiedComponentsPasteAsNewIndependentSetsAndCarryTheirTypes)
    {
        Lamp dim;
        dim.m_brightness = 3;
        Lamp bright;
        bright.m_brightness = 9;
        // The null sits between two valid entries, so the test shows that copying carries on past
        // it: one assert is recorded, and both the 3 and the 9 still arrive.
        VQ::Component* const copied[] = { &dim, nullptr, &bright };
        VQStd::unique_ptr<QMimeData> mime = ComponentMimeData::Create(copied);
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "null component provided as input to ComponentMimeData::Create" });
        ClassDataContainer types;
        ASSERT_TRUE(ComponentTypeMimeData::Get(mime.get(), types));
        // Both lamps share one class and the class is listed twice: the type list has an entry per
        // component, without merging duplicates.
        EXPECT_EQ(types, (ClassDataContainer{ m_lampClass, m_lampClass }));

        ComponentMimeData::ComponentDataContainer first;
        ComponentMimeData::ComponentDataContainer second;
        // Reading twice from the same mime data must build a separate set each time, which the
        // pointer comparisons below confirm.
        ComponentMimeData::GetComponentDataFromMimeData(mime.get(), first);
        ComponentMimeData::GetComponentDataFromMimeData(mime.get(), second);
        // The object stream writes no element for the null entry, so none comes back.
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(Brightness(first), (std::vector<int>{ 3, 9 }));
        EXPECT_EQ(Brightness(second), (std::vector<int>{ 3, 9 }));
        EXPECT_NE(first[0], second[0]);
        EXPECT_NE(first[0], static_cast<VQ::Component*>(&dim));
        // The pasted components belong to the caller. Deleting through the base pointer works
        // because the destructor is virtual.
        for (VQ::Component* component : first)
        {
            delete component;
        }
        for (VQ::Component* component : second)
        {
            delete component;
        }
    }

    TEST_F(ComponentMimeDataTest, UnreadablePayloadsLeaveTheListUntouched)
    {
        QMimeData damaged;
        // The format name is right but the XML stops inside a tag, so the failure comes from
        // parsing and not from a missing format.
        damaged.setData(ComponentMimeData::GetMimeType(), QByteArray("<ObjectStream version=\"3\"><Class name="));
        QMimeData typesOnly;
        typesOnly.setData(ComponentTypeMimeData::GetMimeType(), QByteArray(8, '\0'));
        Lamp kept;
        for (const QMimeData* mime : std::vector<const QMimeData*>{ nullptr, &damaged, &typesOnly })
        {
            // The list starts with one entry, so either clearing it or appending to it on failure
            // would show. The entry points to a stack object and must not be deleted.
            ComponentMimeData::ComponentDataContainer components{ &kept };
            ComponentMimeData::GetComponentDataFromMimeData(mime, components);
            EXPECT_EQ(components, ComponentMimeData::ComponentDataContainer{ &kept });
        }
    }

    TEST_F(ComponentMimeDataTest, ComponentsGoOnTheClipboardAndOnlyComponentDataComesBack)
    {
        Lamp lamp;
        VQ::Component* const copied[] = { &lamp };
        // Ownership of the mime data moves into the call; the pointer fetched next is only
        // borrowed, and is not used again once the clipboard content is replaced.
        ComponentMimeData::PutComponentMimeDataOnClipboard(ComponentMimeData::Create(copied));
        const QMimeData* onClipboard = ComponentMimeData::GetComponentMimeDataFromClipboard();
        ASSERT_NE(onClipboard, nullptr);
        EXPECT_TRUE(onClipboard->hasFormat(ComponentTypeMimeData::GetMimeType()));

        auto text = std::make_unique<QMimeData>();
        text->setText("not components");
        ComponentMimeData::PutComponentMimeDataOnClipboard(std::move(text));
        // The clipboard does hold data at this point, but without the component format the result
        // is null.
        EXPECT_EQ(ComponentMimeData::GetComponentMimeDataFromClipboard(), nullptr);
    }

    TEST_F(ComponentMimeDataTest, WithoutASerializeContextNothingIsCreated)
    {
        // Takes the serialize context away before Create runs, which must then assert and return
        // null.
        m_application.reset();
        Lamp lamp;
        VQ::Component* const copied[] = { &lamp };
        EXPECT_EQ(ComponentMimeData::Create(copied), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "No serialize context" });
    }

    TEST_F(ComponentMimeDataTest, CopiesThatAPayloadMakesButDoesNotHandOutAreFreed)
    {
        Lamp lamp;
        VQ::Component* const copied[] = { &lamp };
        const QByteArray xml = ComponentMimeData::Create(copied)->data(ComponentMimeData::GetMimeType());
        const int root = xml.indexOf("<Class");
        const int end = xml.lastIndexOf("</ObjectStream>");
        ASSERT_GE(root, 0);
        ASSERT_GT(end, root);
        // Everything from the first class tag up to the closing stream tag, that is, the complete
        // root element. With root at 40 and end at 400 it is the 360 characters from 40 on.
        // Inserting it again at end yields a stream with two roots.
        const QByteArray rootElement = xml.mid(root, end - root);
        struct Case
        {
            const char* m_what;
            QByteArray m_payload;
        };
        // Another program may put anything on the clipboard.
        const Case cases[] = {
            { "a second root after the first", xml.left(end) + rootElement + xml.mid(end) },
            { "a root of an unknown class after it", xml.left(end) + "<Class name=\"Gone\" type=\"{0F0F0F0F-0000-4000-8000-000000000001}\"/>" + xml.mid(end) },
        };
        for (const Case& c : cases)
        {
            // Already includes the lamp above, so only the change matters. If one copy is handed
            // out, the count may rise by exactly one; if the payload is refused and the list stays
            // empty, it may not rise at all. A copy that was built and then forgotten makes the
            // difference larger than the list.
            const int before = Lamp::s_live;
            QMimeData mime;
            mime.setData(ComponentMimeData::GetMimeType(), c.m_payload);
            ComponentMimeData::ComponentDataContainer pasted;
            ComponentMimeData::GetComponentDataFromMimeData(&mime, pasted);
            EXPECT_EQ(Lamp::s_live - before, static_cast<int>(pasted.size())) << c.m_what << ": only the handed-out copies live";
            // Freed inside the loop so that the next case starts from the same count.
            for (VQ::Component* component : pasted)
            {
                delete component;
            }
        }
        // Discards whatever was recorded while loading the odd payloads, since this test makes no
        // claim about those messages.
        m_trace.Clear();
    }
} // namespace
