/*
 * Checks that loading JSON into a SelectionComponent leaves the object alone, reports a skip and,
 * if the load's metadata holds a tracker, records the component's name as deprecated. The fixture
 * reflects the component into the contexts of one stub application, and its Load helper runs a
 * text through the JSON loader while gathering skip messages in m_skips. The tests compare the
 * result, the component, the messages and the metadata left in the settings. The last test loads a
 * whole entity instead, so the component is reached through the entity's map.
 */
#include <VqToolsFramework/ToolsComponents/SelectionComponent.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::SelectionComponent;

    class SelectionComponentTest : public ::testing::Test
    {
    protected:
        // Reflect runs once for each context, because the loader is handed both of them through
        // its settings and the class data looked up by type id comes from the serialize context.
        SelectionComponentTest()
        {
            VQ::Component::ReflectComponent(&m_app.Serialize());
            EditorComponentBase::Reflect(&m_app.Serialize());
            SelectionComponent::Reflect(&m_app.Serialize());
            SelectionComponent::Reflect(&m_app.Registration());
        }
        // In remove mode the same Reflect call takes back what the constructor registered. The
        // mode is switched off again so that later calls on the context would add. All this
        // happens in the destructor's body, while m_app and its contexts are still alive.
        ~SelectionComponentTest() override
        {
            m_app.Registration().EnableRemoveReflection();
            SelectionComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
            m_descriptor->ReleaseDescriptor();
        }

        //! Loads the text into the component and keeps every skip it reports on the way.
        ResultCode Load(SelectionComponent& component, const char* json, VQ::JsonDeserializerSettings& settings)
        {
            rapidjson::Document document;
            document.Parse(json);
            settings.m_serializeContext = &m_app.Serialize();
            settings.m_registrationContext = &m_app.Registration();
            // Keeps only issues with the outcome Unavailable and hands the result back unchanged,
            // so listening does not alter what the load returns. The callback stays in the
            // caller's settings and holds this, so the settings must not be used for a load once
            // the fixture is gone.
            settings.m_issueCallback = [this](VQStd::string_view message, ResultCode result, VQStd::string_view) {
                if (result.GetOutcome() == Outcomes::Unavailable)
                {
                    m_skips.emplace_back(message);
                }
                return result;
            };
            return VQ::JsonSerialization::Load(&component, SelectionComponent::RTTI_Type(), document, settings);
        }

        VqTest::ReflectionApplicationStub m_app;
        // Member initialisers run before the constructor's body, so the descriptor exists by the
        // time the component is reflected. It is a raw pointer that the destructor releases by
        // hand.
        VQ::ComponentDescriptor* m_descriptor = SelectionComponent::CreateDescriptor();
        std::vector<std::string> m_skips;
    };

    const char* const SkippedMessage =
        "The editor SelectionComponent is being skipped and will be removed from the .prefab file the next time it is saved.";

    TEST_F(SelectionComponentTest, ReadingIsSkippedAndRecordedAsDeprecatedWhenTheLoadTracksThat)
    {
        VQ::JsonDeserializerSettings settings;
        // The tracker is stored by value inside an any, under its own type id. The names the load
        // adds therefore have to be read back out of settings.
        settings.m_metadata.Add(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid(), VQStd::any(VQ::DeprecatedComponentMetadata()));
        SelectionComponent component;
        component.SetId(5);
        // The text says 99 and the component holds 5, so an id of 5 afterwards shows that the
        // field was not read into it.
        const ResultCode result = Load(component, R"({"Id": 99})", settings);
        EXPECT_EQ(result.GetTask(), Tasks::ReadField);
        EXPECT_EQ(result.GetOutcome(), Outcomes::Unavailable);
        EXPECT_EQ(component.GetId(), 5u) << "the output is not touched";
        EXPECT_EQ(m_skips, std::vector<std::string>{SkippedMessage});

        const auto* deprecated = settings.m_metadata.Find<VQ::DeprecatedComponentMetadata>(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid());
        ASSERT_NE(deprecated, nullptr);
        EXPECT_EQ(deprecated->GetComponentNames(), VQStd::vector<VQStd::string>{"SelectionComponent"});
    }

    TEST_F(SelectionComponentTest, WithoutTrackingTheComponentIsStillSkippedAndReported)
    {
        VQ::JsonDeserializerSettings settings;
        SelectionComponent component;
        component.SetId(6);
        EXPECT_EQ(Load(component, R"({"Id": 1})", settings).GetOutcome(), Outcomes::Unavailable);
        // An array is no object with fields, yet the outcome is the same as for the object above.
        // Both loads add to the same m_skips, which is why two messages are expected.
        EXPECT_EQ(Load(component, R"([])", settings).GetOutcome(), Outcomes::Unavailable) << "whatever the input is";
        EXPECT_EQ(component.GetId(), 6u);
        EXPECT_EQ(m_skips, (std::vector<std::string>{SkippedMessage, SkippedMessage}));
    }

    TEST_F(SelectionComponentTest, TheOlderTypeIdIsKnownAsDeprecated)
    {
        const VQ::Serialize::ClassData* older = m_app.Serialize().FindClassData(VQ::Uuid::CreateString("{73B724FC-43D1-4C75-ACF5-79AA8A3BF89D}"));
        ASSERT_NE(older, nullptr);
        EXPECT_TRUE(older->IsDeprecated());
        const VQ::Serialize::ClassData* current = m_app.Serialize().FindClassData(SelectionComponent::RTTI_Type());
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->m_version, 2u);
        EXPECT_STREQ(current->m_name, "SelectionComponent");
    }

    // As a prefab is read: the component sits in an entity's component map, behind a pointer.
    TEST_F(SelectionComponentTest, AnEntityReadFromAPrefabIsLeftWithoutTheComponent)
    {
        // Only this test needs Entity, so it is reflected here and taken out of the registration
        // context at the end of the test rather than in the fixture.
        VQ::Entity::Reflect(&m_app.Serialize());
        VQ::Entity::Reflect(&m_app.Registration());
        {
            // The inner scope destroys the entity, the settings and the document before Entity's
            // registration is removed below.
            rapidjson::Document document;
            document.Parse(R"({"Id": 7, "Name": "Old", "Components": {"Component_[5]": {"$type": "SelectionComponent", "Id": 5}}})");
            ASSERT_FALSE(document.HasParseError());
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_app.Serialize();
            settings.m_registrationContext = &m_app.Registration();
            settings.m_metadata.Add(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid(), VQStd::any(VQ::DeprecatedComponentMetadata()));
            VQ::Entity entity;
            VQ::JsonSerialization::Load(&entity, VQ::VqTypeInfo<VQ::Entity>::Uuid(), document, settings);
            EXPECT_EQ(entity.GetName(), "Old");
            EXPECT_TRUE(entity.GetComponents().empty()) << "the skipped component is not kept, so the next save leaves it out";
            const auto* deprecated = settings.m_metadata.Find<VQ::DeprecatedComponentMetadata>(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid());
            ASSERT_NE(deprecated, nullptr);
            EXPECT_EQ(deprecated->GetComponentNames(), VQStd::vector<VQStd::string>{"SelectionComponent"});
        }
        m_app.Registration().EnableRemoveReflection();
        VQ::Entity::Reflect(&m_app.Registration());
        m_app.Registration().DisableRemoveReflection();
    }
} // namespace
