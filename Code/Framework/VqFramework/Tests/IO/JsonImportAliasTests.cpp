/*
 * Checks that JSON "$import" paths beginning with a file IO alias are read from, and recorded
 * under, the folder the alias stands for. The fixture maps an alias to one temporary folder
 * holding the imported file and places the importing document in another, so a path joined without
 * replacing the alias would not find it. One test then takes the three ways through the import
 * code in turn: resolving in place, resolving in member order into a second document, and
 * recording imports without reading them.
 */
#include <VqFramework/IO/LocalFileIO.h>

#include <Settings/SettingsTempFolder.h>

#include <VqCore/Serialization/Json/JsonImportResolver.h>
#include <VqCore/Serialization/Json/JsonImporter.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <string>

namespace JsonImportAliasTests
{
    using VQ::JsonSerializationResult::Outcomes;
    using VQ::JsonSerializationResult::ResultCode;

    // The plain Writer adds no whitespace and keeps the member order, so the result can be
    // compared with a literal, order included.
    std::string ToText(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    // Import paths may start with an alias of the installed file IO; the alias is replaced before the path is joined.
    class JsonImportAliases : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The instance installed before the test is remembered and put back by TearDown,
            // rather than leaving none.
            m_previous = VQ::IO::FileIOBase::GetInstance();
            m_fileIO.SetAlias("@shared@", m_shared.Path().c_str());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_shared.Write("b.json", R"({"x": 1})");
            m_settings.m_jsonImporter = &m_importer;
            // Only the path is used: main.json is not written, as the documents are parsed from
            // literals in the test.
            m_settings.m_sourceFilePath = VQ::IO::FixedMaxPath(VQStd::string_view(m_project.Path("main.json").c_str()));
            // Hands each result code back unchanged, so a failure reaches the outcome the test
            // compares.
            m_settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(m_previous); }

        VqTest::SettingsTempFolder m_shared;
        VqTest::SettingsTempFolder m_project;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::FileIOBase* m_previous = nullptr;
        VQ::BaseJsonImporter m_importer;
        VQ::JsonImportSettings m_settings;
    };

    TEST_F(JsonImportAliases, AliasedImportsAreReadAndRecordedWithTheAliasReplaced)
    {
        rapidjson::Document document;
        document.Parse(R"({"a": {"$import": "@shared@/b.json"}})");
        ASSERT_EQ(Outcomes::Success, VQ::JsonSerialization::ResolveImports(document, document.GetAllocator(), m_settings).GetOutcome());
        // The object that held only the import is replaced by the content of b.json.
        EXPECT_EQ(R"({"a":{"x":1}})", ToText(document));
        ASSERT_EQ(1u, m_importer.GetImportDirectives().size());
        EXPECT_EQ(m_shared.Path("b.json"), std::string(m_importer.GetImportDirectives()[0].m_importPath.Native()));
        EXPECT_EQ(m_shared.Path("b.json"), std::string(m_importer.GetImportDirectives()[0].m_resolvedPath.Native()));

        // Field order and recording without reading replace it the same way.
        rapidjson::Document output;
        VQ::JsonImportResolver::ImportPathStack stack{m_settings.m_sourceFilePath};
        VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
        // The member "k" stands before the import and has to stay before the imported "x" in the
        // output.
        document.Parse(R"({"k": 0, "$import": "@shared@/b.json"})");
        ASSERT_EQ(Outcomes::Success,
                  VQ::JsonImportResolver::ResolveImportsInOrder(output, output.GetAllocator(), document, stack, m_settings, element).GetOutcome());
        EXPECT_EQ(R"({"k":0,"x":1})", ToText(output));

        // A new importer starts with no recorded files, so the count below covers this call alone.
        VQ::BaseJsonImporter recorder;
        m_settings.m_jsonImporter = &recorder;
        // No such file exists, and the call still succeeds because it only notes the path.
        document.Parse(R"({"$import": "@shared@/not-there.json"})");
        ASSERT_EQ(Outcomes::Success, VQ::JsonImportResolver::StoreImports(document, stack, m_settings, element).GetOutcome());
        ASSERT_EQ(1u, recorder.GetImportedFiles().size());
        EXPECT_EQ(m_shared.Path("not-there.json"), std::string(recorder.GetImportedFiles().begin()->Native()));
    }
} // namespace JsonImportAliasTests
