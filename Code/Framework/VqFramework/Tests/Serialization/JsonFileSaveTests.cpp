#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using namespace VQ::JsonSerializationUtils;

    struct Marker
    {
        VQ_TYPE_INFO(Marker, "{5B1E8F0A-3C47-4D2B-9E61-7A0C2F4D8B93}")
    };

    class JsonFileSaveTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_context.Class<Marker>();
            m_store.m_serializeContext = &m_context;
            m_store.m_registrationContext = &m_registration;
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonSerializerSettings m_store;
    };

    // A device that takes no bytes opens for writing and then refuses every write: a save that never reached the
    // file must not be reported as saved.
    TEST_F(JsonFileSaveTests, AWriteTheFileRefusesIsAFailure)
    {
        const Marker marker;
        const struct
        {
            const char* name;
            std::function<WriteOutcome(const std::string&)> save;
        } cases[] = {
            { "object file",
              [&](const std::string& path) { return SaveObjectToFileByType(&marker, VQ::VqTypeInfo<Marker>::Uuid(), path, nullptr, &m_store); } },
            { "document file",
              [](const std::string& path)
              {
                  rapidjson::Document document;
                  document.SetObject();
                  return WriteJsonFile(document, path);
              } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(c.save(m_temp.Path("saved.json")).IsSuccess()) << "the same save into a plain file works";
            const WriteOutcome full = c.save("/dev/full");
            EXPECT_FALSE(full.IsSuccess());
        }
    }
} // namespace
