/*
 * Checks that a spawnable keeps its entities, metadata and entity aliases when it passes through
 * an object stream. Streams travel as std::string, so a test can produce one with Save, write it
 * by hand or cut it short before giving it to Load. Both helpers go through the fixture's
 * serialize context, which SetUp has to fill first, because reading and writing depend on the
 * reflected types. The round trip shows that writer and reader agree with each other, while the
 * literal XML holds the reader to one fixed layout, which a matching change to both sides would
 * otherwise slip past.
 */
#include <VqFramework/Spawnable/Spawnable.h>

#include <Common/RecordingTrace.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using VqFramework::Spawnable;
    using VqFramework::SpawnableMetaData;
    using Type = Spawnable::EntityAliasType;

    // GoogleTest builds a new fixture for each test, so the reflected types and the recorded
    // messages of one test do not reach the next.
    class SpawnableStreamTest : public ::testing::Test
    {
    protected:
        // The types a spawnable is made of are reflected before the spawnable itself: its
        // asset-data base, the entities it owns and its metadata.
        void SetUp() override
        {
            VQ::Data::AssetData::Reflect(&m_context);
            VQ::Entity::Reflect(&m_context);
            SpawnableMetaData::Reflect(&m_context);
            Spawnable::Reflect(&m_context);
        }

        // Writes into a local byte vector and copies it into a string by its iterators, not as a C
        // string, so zero bytes in the binary format are kept. A failed save is recorded as a test
        // failure, but the bytes written so far are still returned.
        std::string Save(const Spawnable& spawnable, VQ::DataStream::StreamType type)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &spawnable, VQ::VqTypeInfo<Spawnable>::Uuid(), &m_context));
            return std::string(bytes.begin(), bytes.end());
        }

        // Takes no format argument: the same call reads XML and binary, so the format has to be
        // found from the bytes. The caller owns the result, and a stream that cannot be loaded
        // gives null, so tests check the pointer before using it.
        std::unique_ptr<Spawnable> Load(const std::string& text)
        {
            VQStd::vector<VQ::u8> bytes(text.begin(), text.end());
            VQ::IO::ByteContainerStream stream(&bytes);
            return std::unique_ptr<Spawnable>(VQ::Utils::LoadObjectFromStream<Spawnable>(stream, &m_context));
        }

        // Declared before the context, so it is constructed first and destroyed last.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    TEST_F(SpawnableStreamTest, EntitiesMetadataAndAliasesSurviveARoundTrip)
    {
        const VQ::Data::AssetId targetId(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 3);
        // The whole trip runs once for each format, with the same content and the same
        // expectations.
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            // Outlives the block below, so the source spawnable is already destroyed when the
            // bytes are loaded and the result cannot lean on it.
            std::string saved;
            {
                Spawnable spawnable;
                spawnable.GetMetaData() =
                    SpawnableMetaData(SpawnableMetaData::Table{ { SpawnableMetaData::GetKeyHash("Level"), VQ::s64{ 2 } } });
                spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(11), "Crate"));
                spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(12), "Lid"));
                {
                    // The block ends the writer's life before Save runs, so no visitor is open on
                    // the aliases while they are written.
                    Spawnable::EntityAliasVisitor writer = spawnable.TryGetAliases();
                    // Source index 1 and target index 4 differ from each other and from zero, so
                    // swapped or dropped fields show up. The queue-load flag is true here, and
                    // false in the handwritten stream.
                    writer.AddAlias(VQ::Data::Asset<Spawnable>(targetId, VQ::VqTypeInfo<Spawnable>::Uuid(), "props/lid.spawnable"),
                        VQ::Crc32(77u), 1, 4, Type::Replace, true);
                }
                saved = Save(spawnable, type);
            }
            std::unique_ptr<Spawnable> loaded = Load(saved);
            ASSERT_TRUE(loaded);
            ASSERT_EQ(loaded->GetEntities().size(), 2u);
            // Looks at the second entity, so this also fails if the order of the entities changes.
            EXPECT_EQ(loaded->GetEntities()[1]->GetId(), VQ::EntityId(12));
            EXPECT_EQ(loaded->GetEntities()[1]->GetName(), "Lid");
            VQ::s64 level = 0;
            EXPECT_TRUE(loaded->GetMetaData().Get("Level", level) && level == 2);
            // Read before the reader below is created, so the value is what loading alone left
            // behind.
            EXPECT_EQ(loaded->GetShareState(), 0);

            Spawnable::EntityAliasConstVisitor reader = loaded->TryGetAliasesConst();
            // Has to be an assertion that ends the test: the next line dereferences begin(), which
            // is invalid for an empty range.
            ASSERT_EQ(std::distance(reader.begin(), reader.end()), 1);
            const Spawnable::EntityAlias& alias = *reader.begin();
            EXPECT_EQ(alias.m_spawnable.GetId(), targetId);
            EXPECT_EQ(alias.m_spawnable.GetHint(), "props/lid.spawnable");
            EXPECT_EQ(alias.m_tag, VQ::Crc32(77u));
            EXPECT_EQ(alias.m_sourceIndex, 1u);
            EXPECT_EQ(alias.m_targetIndex, 4u);
            EXPECT_EQ(alias.m_aliasType, Type::Replace);
            EXPECT_TRUE(alias.m_queueLoad);
        }
        // The trace is not cleared between the formats, so these two checks cover both passes.
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Only the reader is exercised: the text is given to Load as it stands. The expected values
    // below are those in the XML, such as entity id 42 and target index 3.
    TEST_F(SpawnableStreamTest, AHandWrittenStreamInThePersistedLayoutLoads)
    {
        // Version 2 spawnable over its asset-data base; version 1 alias with the type as a u8.
        const std::string stream = R"(<ObjectStream version="3">
<Class name="VqFramework::Spawnable" version="2" type="{855E3021-D305-4845-B284-20C3F7FDF16B}">
 <Class name="AssetData" field="BaseClass1" version="1" type="{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}"/>
 <Class name="VqFramework::SpawnableMetaData" field="Meta data" version="1" type="{3832FA08-B10B-49AF-A81E-8E2FC1FF98B1}"/>
 <Class name="aliases" field="Entity aliases" type="{A6D8B7B4-23B9-5A38-86FA-BC65F04384EE}">
  <Class name="VqFramework::Spawnable::EntityAlias" field="element" version="1" type="{C8D0C5BC-1F0B-4572-98C1-73B2CA8C9356}">
   <Class name="Asset" field="Spawnable" value="id={AAAAAAAA-2222-3333-4444-555555555555}:0,type={855E3021-D305-4845-B284-20C3F7FDF16B},hint={door.spawnable},loadBehavior=1" version="3" type="{3F4ED2DD-8234-53F3-A63E-7D8E2FFB9763}"/>
   <Class name="Crc32" field="Tag" type="{9F4E062E-06A0-46D4-85DF-E0DA96467D3A}">
    <Class name="unsigned int" field="Value" value="5" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
   </Class>
   <Class name="unsigned int" field="Source Index" value="0" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
   <Class name="unsigned int" field="Target Index" value="3" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
   <Class name="unsigned char" field="Alias Type" value="1" type="{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}"/>
   <Class name="bool" field="Queue Load" value="false" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
  </Class>
 </Class>
 <Class name="entities" field="Entities" type="{7001ACD2-EE85-5823-B1DA-0C2FCE77ECBD}">
  <Class name="VQStd::unique_ptr&lt;Entity&gt;" field="element" type="{C3269B98-C3F7-5EA5-BC3C-09FC091C049A}">
   <Class name="Entity" field="element" version="2" type="{75651658-8663-478D-9090-2432DFCAFA44}">
    <Class name="EntityId" field="Id" version="1" type="{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}">
     <Class name="unsigned long" field="id" value="42" type="{5EC2D6F7-6859-400F-9215-C106F5B10E53}"/>
    </Class>
    <Class name="VQStd::string" field="Name" value="Door" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
   </Class>
  </Class>
 </Class>
</Class>
</ObjectStream>
)";
        std::unique_ptr<Spawnable> loaded = Load(stream);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetEntities().size(), 1u);
        EXPECT_EQ(loaded->GetEntities()[0]->GetId(), VQ::EntityId(42));
        EXPECT_EQ(loaded->GetEntities()[0]->GetName(), "Door");
        Spawnable::EntityAliasConstVisitor reader = loaded->TryGetAliasesConst();
        ASSERT_EQ(std::distance(reader.begin(), reader.end()), 1);
        // The stream stores the alias type as the number 1, so this ties that number to Disable;
        // renumbering the enumeration would change the meaning of saved streams.
        EXPECT_EQ(reader.begin()->m_aliasType, Type::Disable);
        EXPECT_EQ(reader.begin()->m_tag, VQ::Crc32(5u));
        EXPECT_EQ(reader.begin()->m_targetIndex, 3u);
        EXPECT_EQ(reader.begin()->m_spawnable.GetHint(), "door.spawnable");
        EXPECT_EQ(VQ::VqTypeInfo<Spawnable>::Uuid(), loaded->RTTI_GetType());
        EXPECT_STREQ(Spawnable::FileExtension, "spawnable");
    }

    // A stream that stops halfway must give null and not a spawnable holding only the part that
    // was read.
    TEST_F(SpawnableStreamTest, ACutStreamLoadsNothing)
    {
        Spawnable spawnable;
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(11), "Crate"));
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            const std::string saved = Save(spawnable, type);
            // The division rounds down: of 401 bytes, the first 200 are kept. The recorded errors
            // are not checked here, since only the null result matters.
            EXPECT_EQ(Load(saved.substr(0, saved.size() / 2)), nullptr);
        }
    }
} // namespace
