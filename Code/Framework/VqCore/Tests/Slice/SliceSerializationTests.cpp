/*
 * Checks how a slice component is read from and written to object streams, using hand-built XML as
 * the source of truth. Small string builders nest into one another: entity and id elements go into
 * a reference, and references go into a whole slice, which the fixture's loader turns into a
 * component. One shared checker then compares the result with the numbers written in that text, so
 * the builders and the checker must change together. A bus listener records load notifications,
 * and hears only loads that happen while it is alive. The tests cover a round trip per stream
 * format, a direct load, an empty slice and the conversion of a version 1 reference.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Slice/SliceBus.h>

#include <memory>

namespace SliceSerializationTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using VqSliceTest::Bytes;
    using StreamType = VQ::DataStream::StreamType;

    // Both ids repeat literals embedded in ReferenceXml: this one is the "Id" of its only
    // instance, the next is the guid part of its asset value. Changing either side alone makes
    // ExpectTheTestSlice fail.
    const VQ::Uuid InstanceId = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
    const VQ::Uuid SliceGuid = VQ::Uuid::CreateString("{A0A0A0A0-B1B1-C2C2-D3D3-E4E4E4E4E4E4}");

    // Builds an address of a single element, so FieldAddress(5) is the counterpart of the text
    // "5/" in the XML. The two null pointers leave the element without class information; only the
    // key identifies the field.
    VQ::DataPatch::AddressType FieldAddress(VQ::u64 key)
    {
        VQ::DataPatch::AddressType address;
        address.emplace_back(key, nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        return address;
    }

    // Connected for exactly its own lifetime, so it has to be constructed before the load it
    // should observe. It stores component pointers without owning them; they are good for
    // comparison only while the loaded component is alive.
    struct LoadRecorder : VQ::SliceAssetSerializationNotificationBus::Handler
    {
        LoadRecorder() { BusConnect(); }
        ~LoadRecorder() override { BusDisconnect(); }
        void OnSliceComponentLoaded(SliceComponent& component) override { m_components.push_back(&component); }
        void OnSliceEntitiesLoaded(const VQStd::vector<VQ::Entity*>& entities) override { m_entityCounts.push_back(entities.size()); }
        std::vector<SliceComponent*> m_components;
        std::vector<std::size_t> m_entityCounts;
    };

    //! The element of one entity in an object stream, as the entity reflection writes it.
    std::string EntityXml(const char* field, VQ::u64 id, const char* name)
    {
        // The id is nested two deep: an EntityId element wraps the plain number. The name is
        // inserted unescaped, so it must not contain XML special characters.
        return std::string("<Class name=\"Entity\" field=\"") + field + "\" version=\"2\" type=\"{75651658-8663-478D-9090-2432DFCAFA44}\">"
            "<Class name=\"EntityId\" field=\"Id\" version=\"1\" type=\"{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}\">"
            "<Class name=\"unsigned long\" field=\"id\" value=\"" + std::to_string(id) + "\" type=\"{5EC2D6F7-6859-400F-9215-C106F5B10E53}\"/></Class>"
            "<Class name=\"VQStd::string\" field=\"Name\" value=\"" + name + "\" type=\"{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}\"/></Class>";
    }

    // The field name is a parameter because the ids are used as the "value1" and "value2" halves
    // of map pairs.
    std::string EntityIdXml(const char* field, VQ::u64 id)
    {
        return std::string("<Class name=\"EntityId\" field=\"") + field + "\" version=\"1\" type=\"{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}\">"
            "<Class name=\"unsigned long\" field=\"id\" value=\"" + std::to_string(id) + "\" type=\"{5EC2D6F7-6859-400F-9215-C106F5B10E53}\"/></Class>";
    }

    //! One slice reference of the given version whose instances sit in an element of the given container type.
    std::string ReferenceXml(unsigned version, const std::string& instancesTypeId, bool withInstances = true)
    {
        // The version decides whether the loader runs the converter: version 2 text is read as it
        // stands, while version 1 text has to be converted first.
        std::string xml = "<Class name=\"SliceReference\" field=\"element\" version=\"" + std::to_string(version) +
            "\" type=\"{F181B80D-44F0-4093-BB0D-C638A9A734BE}\">";
        // Leaving the instances out drops the whole element rather than writing an empty
        // container, which is the case the converter refuses. The asset is still written.
        if (withInstances)
        {
            // The container's type id comes from the caller because it goes with the version: a
            // set for version 2, a vector for version 1. The content is the same for both: one
            // instance mapping 7 to 42, with flags 3 for entity 42 at address "5/".
            xml += "<Class name=\"Instances\" field=\"Instances\" type=\"" + instancesTypeId + "\">"
                "<Class name=\"SliceInstance\" field=\"element\" version=\"3\" type=\"{E6F11FB3-E9BF-43BA-BD78-2A19F51D0ED3}\">"
                "<Class name=\"VQ::Uuid\" field=\"Id\" value=\"{11111111-2222-3333-4444-555555555555}\" type=\"{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}\"/>"
                "<Class name=\"EntityIdMap\" field=\"EntityIdMap\" type=\"{E0795214-9F46-584E-B55D-1AAC8FDBE4B1}\">"
                "<Class name=\"pair\" field=\"element\" type=\"{9286C5D7-4297-5031-9009-4DDC630D265C}\">" +
                EntityIdXml("value1", 7) + EntityIdXml("value2", 42) +
                "</Class></Class>"
                "<Class name=\"DataFlagsPerEntity\" field=\"DataFlags\" version=\"1\" type=\"{57FE7B9E-B2AF-4F6F-9F8D-87F671E91C99}\">"
                "<Class name=\"flags\" field=\"EntityToDataFlags\" type=\"{43EB2B94-AA26-57E7-976B-E741CE89DEF5}\">"
                "<Class name=\"pair\" field=\"element\" type=\"{ED7851B8-0910-5C87-B260-E64586C8E69B}\">" +
                EntityIdXml("value1", 42) +
                "<Class name=\"map\" field=\"value2\" type=\"{C027926A-DA11-5F46-99AC-1427DAA20F12}\">"
                "<Class name=\"pair\" field=\"element\" type=\"{C4F0382E-9DE3-56F4-A30A-2AC12B17B8A3}\">"
                "<Class name=\"AddressType\" field=\"value1\" value=\"5/\" version=\"1\" type=\"{90752F2D-CBD3-4EE9-9CDD-447E797C8408}\"/>"
                "<Class name=\"unsigned char\" field=\"value2\" value=\"3\" type=\"{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}\"/>"
                "</Class></Class></Class></Class></Class>"
                "</Class></Class>";
        }
        // The ":2" after the guid is the sub id, which the checker expects as AssetId(SliceGuid,
        // 2).
        xml += "<Class name=\"Asset&lt;SliceAsset&gt;\" field=\"Asset\" value=\"id={A0A0A0A0-B1B1-C2C2-D3D3-E4E4E4E4E4E4}:2,"
               "type={C62C7A87-9C09-4148-A985-12F2C99C0A45},hint={nested.slice},loadBehavior=1\" version=\"3\" "
               "type=\"{30C4B578-3D9F-5357-944B-0BF91907D00B}\"/></Class>";
        return xml;
    }

    // Wraps the references in a complete stream. Entity 100 is the slice's own, entity 900 is the
    // metadata entity in a field of its own, and the flags for new entities hold value 1 for
    // entity 100 at "8/".
    std::string SliceXml(const std::string& references)
    {
        return "<ObjectStream version=\"3\">"
               "<Class name=\"SliceComponent\" version=\"3\" type=\"{AFD304E4-1773-47C8-855A-8B622398934F}\">"
               "<Class name=\"Entities\" field=\"Entities\" type=\"{21786AF0-2606-5B9A-86EB-0892E2820E6C}\">" +
            EntityXml("element", 100, "cube") +
            "</Class>"
            "<Class name=\"Prefabs\" field=\"Prefabs\" type=\"{B59A4E83-F62F-5668-8EFF-7006D6F7C68F}\">" +
            references +
            "</Class>"
            "<Class name=\"bool\" field=\"IsDynamic\" value=\"true\" type=\"{A0CA880C-AFE4-43CB-926C-59AC48496112}\"/>" +
            EntityXml("MetadataEntity", 900, "meta") +
            "<Class name=\"DataFlagsPerEntity\" field=\"DataFlagsForNewEntities\" version=\"1\" type=\"{57FE7B9E-B2AF-4F6F-9F8D-87F671E91C99}\">"
            "<Class name=\"flags\" field=\"EntityToDataFlags\" type=\"{43EB2B94-AA26-57E7-976B-E741CE89DEF5}\">"
            "<Class name=\"pair\" field=\"element\" type=\"{ED7851B8-0910-5C87-B260-E64586C8E69B}\">" +
            EntityIdXml("value1", 100) +
            "<Class name=\"map\" field=\"value2\" type=\"{C027926A-DA11-5F46-99AC-1427DAA20F12}\">"
            "<Class name=\"pair\" field=\"element\" type=\"{C4F0382E-9DE3-56F4-A30A-2AC12B17B8A3}\">"
            "<Class name=\"AddressType\" field=\"value1\" value=\"8/\" version=\"1\" type=\"{90752F2D-CBD3-4EE9-9CDD-447E797C8408}\"/>"
            "<Class name=\"unsigned char\" field=\"value2\" value=\"1\" type=\"{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}\"/>"
            "</Class></Class></Class></Class></Class>"
            "</Class></ObjectStream>";
    }

    // Type id of the set container that version 2 references keep their instances in.
    const std::string InstanceSetTypeId = "{4FAAE4FD-E2DC-5E73-94A7-9644D32F0DCF}";

    //! What every test slice holds: one own entity, one reference with one instance and flags.
    void ExpectTheTestSlice(const SliceComponent& component)
    {
        // The ASSERT lines guard the element accesses after them. In a void helper a fatal failure
        // leaves only the helper, so the calling test still runs its remaining lines.
        ASSERT_EQ(component.GetNewEntities().size(), 1u);
        EXPECT_EQ(component.GetNewEntities()[0]->GetId(), EntityId(100));
        EXPECT_EQ(component.GetNewEntities()[0]->GetName(), "cube");
        EXPECT_TRUE(component.IsDynamic());
        EXPECT_EQ(const_cast<SliceComponent&>(component).GetMetadataEntity()->GetId(), EntityId(900));
        ASSERT_EQ(component.GetSlices().size(), 1u);
        const SliceComponent::SliceReference& reference = component.GetSlices().front();
        EXPECT_EQ(reference.GetSliceAsset().GetId(), VQ::Data::AssetId(SliceGuid, 2));
        EXPECT_EQ(reference.GetSliceAsset().GetType(), VQ::SliceAsset::RTTI_Type());
        // Loading alone instantiates nothing: the reference and its instance carry ids, maps and
        // flags, but no entities yet. That is also why GetInstantiated is expected to be null
        // below.
        EXPECT_FALSE(reference.IsInstantiated());
        ASSERT_EQ(reference.GetInstances().size(), 1u);
        const SliceComponent::SliceInstance& instance = *reference.GetInstances().begin();
        EXPECT_EQ(instance.GetId(), InstanceId);
        // The map runs from base id to new id, here 7 to 42.
        EXPECT_EQ(instance.GetEntityIdMap(), (SliceComponent::EntityIdToEntityIdMap{ { EntityId(7), EntityId(42) } }));
        // Flags are keyed by the new id, 42, and not by the base id 7.
        EXPECT_EQ(instance.GetDataFlags().GetEntityDataFlagsAtAddress(EntityId(42), FieldAddress(5)), 3);
        EXPECT_EQ(instance.GetInstantiated(), nullptr);
        EXPECT_EQ(component.GetDataFlagsForNewEntities().GetEntityDataFlagsAtAddress(EntityId(100), FieldAddress(8)), VQ::DataPatch::ForceStoreSet);
    }

    class SliceSerializationTest
        : public VqSliceTest::SliceTest
        , public ::testing::WithParamInterface<StreamType>
    {
    };

    TEST_P(SliceSerializationTest, ASliceLoadsBackWithItsEntitiesReferencesInstancesAndFlags)
    {
        // This load comes before the recorder exists, so its notification is not counted.
        std::unique_ptr<SliceComponent> original(Load<SliceComponent>(FromText(SliceXml(ReferenceXml(2, InstanceSetTypeId)))));
        ASSERT_NE(original, nullptr);

        // From here on only the second load can be heard, which lets the test expect exactly one
        // component and identify it as the loaded one.
        LoadRecorder recorder;
        const Bytes saved = Save(*original, GetParam());
        std::unique_ptr<SliceComponent> loaded(Load<SliceComponent>(saved));
        ASSERT_NE(loaded, nullptr) << ToText(saved);
        ExpectTheTestSlice(*loaded);
        EXPECT_EQ(recorder.m_components, std::vector<SliceComponent*>{ loaded.get() }) << "listeners hear of every loaded component";
        // One notification with one entity: "cube" is counted, the metadata entity is not.
        EXPECT_EQ(recorder.m_entityCounts, std::vector<std::size_t>{ 1u });
        // The streamed front() is evaluated only when the expectation fails, that is, when the
        // list has an element to show.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // The source text is XML in each run; the parameter only selects the format that the component
    // is saved to and loaded back from.
    INSTANTIATE_TEST_SUITE_P(Streams, SliceSerializationTest,
        ::testing::Values(VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary, VQ::DataStream::StreamJson));

    class SliceFileTest : public VqSliceTest::SliceTest
    {
    };

    TEST_F(SliceFileTest, AHandWrittenSliceFileLoads)
    {
        LoadRecorder recorder;
        std::unique_ptr<SliceComponent> loaded(Load<SliceComponent>(FromText(SliceXml(ReferenceXml(2, InstanceSetTypeId)))));
        ASSERT_NE(loaded, nullptr) << m_trace.Errors().size();
        ExpectTheTestSlice(*loaded);
        EXPECT_EQ(recorder.m_components.size(), 1u);
    }

    TEST_F(SliceFileTest, AnEmptySliceTellsListenersOfTheComponentButNotOfEntities)
    {
        // The component element has no children here, so there are no entities to report. The
        // entity notification is left out altogether instead of arriving with a count of 0.
        LoadRecorder recorder;
        std::unique_ptr<SliceComponent> loaded(Load<SliceComponent>(FromText(
            "<ObjectStream version=\"3\"><Class name=\"SliceComponent\" version=\"3\" type=\"{AFD304E4-1773-47C8-855A-8B622398934F}\"/>"
            "</ObjectStream>")));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(recorder.m_components.size(), 1u);
        EXPECT_TRUE(recorder.m_entityCounts.empty());
    }

    TEST_F(SliceFileTest, AnOlderReferenceMovesItsInstancesIntoTheSetOrFailsWithoutThem)
    {
        using InstanceList = VQStd::vector<SliceComponent::SliceInstance>;
        // The vector form of the container is registered with the fixture's context before the
        // load, so that its type id can be resolved when the version 1 text names it.
        VQ::SerializeGenericTypeInfo<InstanceList>::GetGenericInfo()->Reflect(&m_context);
        const std::string listTypeId = VQ::SerializeGenericTypeInfo<InstanceList>::GetClassTypeId().ToString<std::string>();

        std::unique_ptr<SliceComponent> converted(Load<SliceComponent>(FromText(SliceXml(ReferenceXml(1, listTypeId)))));
        ASSERT_NE(converted, nullptr);
        // The same checks as for version 2 text, so the conversion has to keep the instance's id,
        // entity map and flags, not just its presence.
        ExpectTheTestSlice(*converted);

        std::unique_ptr<SliceComponent> refused(Load<SliceComponent>(FromText(SliceXml(ReferenceXml(1, listTypeId, false)))));
        // A failed conversion costs only the reference: the component still loads, and its own
        // entity is kept.
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(refused->GetSlices().empty()) << "a reference whose instances are missing does not convert and is dropped";
        EXPECT_EQ(refused->GetNewEntities().size(), 1u);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Only a part of the message is matched, so text before or after it does not matter.
        EXPECT_NE(m_trace.Errors()[0].find("Version converter failed for element 'element'(0x41405e39) of class 'SliceReference'"), std::string::npos);
    }
} // namespace SliceSerializationTests
