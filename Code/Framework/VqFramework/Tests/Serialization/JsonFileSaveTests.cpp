/*
 * Checks two ways of saving a JSON file, from a reflected object and from a rapidjson document,
 * against files that cannot take the whole write. Saves() hands both out as callables that take a
 * path and return the outcome, so each test puts the same demands on both. The serialize context,
 * registration context and file IO must outlive every save, because the settings and the global
 * file IO instance hold plain pointers to these fixture members.
 */
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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
            // The global instance points at a fixture member, so TearDown clears it before
            // m_fileIO is destroyed.
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_context.Class<Marker>();
            m_store.m_serializeContext = &m_context;
            m_store.m_registrationContext = &m_registration;
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        struct Save
        {
            const char* name;
            std::function<WriteOutcome(const std::string&)> save;
        };
        //! Every way a JSON file is saved whole.
        std::vector<Save> Saves()
        {
            return {
                { "object file",
                  [this](const std::string& path)
                  { return SaveObjectToFileByType(&m_marker, VQ::VqTypeInfo<Marker>::Uuid(), path, nullptr, &m_store); } },
                { "document file",
                  [](const std::string& path)
                  {
                      rapidjson::Document document;
                      document.SetObject();
                      // This text alone is 36 characters, more than the bound of 16 used below, so
                      // the document cannot fit under it.
                      document.AddMember("Name", "a name long enough to pass the bound", document.GetAllocator());
                      return WriteJsonFile(document, path);
                  } },
            };
        }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonSerializerSettings m_store;
        Marker m_marker;
    };

    // A device that takes no bytes opens for writing and then refuses every write: a save that never reached the
    // file must not be reported as saved.
    TEST_F(JsonFileSaveTests, AWriteTheFileRefusesIsAFailure)
    {
        for (const Save& c : Saves())
        {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(c.save(m_temp.Path("saved.json")).IsSuccess()) << "the same save into a plain file works";
            const WriteOutcome full = c.save("/dev/full");
            EXPECT_FALSE(full.IsSuccess());
        }
    }

    // A save refused part-way (a full disk, a size limit) is reported and keeps the file saved before whole.
    TEST_F(JsonFileSaveTests, ASaveCutShortKeepsTheFileSavedBefore)
    {
        // 214 bytes: 11 before the run of k, 200 of them and 3 after. A file cut to 16 bytes, or
        // replaced by the new content, cannot compare equal to it.
        const std::string saved = "{ \"kept\": \"" + std::string(200, 'k') + "\" }";
        for (const Save& c : Saves())
        {
            SCOPED_TRACE(c.name);
            const std::string path = m_temp.Path(std::string(c.name) + ".json");
            // The unnamed stream closes at the end of this statement, so the old content is on
            // disk before the save starts.
            std::ofstream(path, std::ios::binary) << saved;
            const std::optional<bool> reported = VqTest::RunWithFileSizeBound(16, [&] { return !c.save(path).IsSuccess(); });
            // An empty optional carries no outcome at all, so the test stops here before
            // dereferencing it.
            ASSERT_TRUE(reported.has_value());
            EXPECT_TRUE(*reported) << "the save cut short is reported as a failure";
            std::ifstream onDisk(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(onDisk), {}), saved);
        }
        // One file name per kind of save makes two entries; a temporary file left by a refused
        // save would raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.Path()), std::filesystem::directory_iterator()), 2)
            << "nothing is left beside the files";
    }
} // namespace
