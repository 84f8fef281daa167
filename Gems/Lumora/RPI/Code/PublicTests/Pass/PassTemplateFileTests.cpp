/*
 * These tests write a pass template to disk through the pass system and check both outcomes. The
 * fixture reflects the needed types into its own application stub and installs a local file IO as
 * the global instance, which has to happen before a test body runs. The first test reads the file
 * back with plain streams and deserializes the text using the stub's contexts, so the writer is
 * checked against an independent read. The second makes the target path unusable and expects a
 * reported error.
 */
#include "PassSystemTestFixture.h"

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace RpiTest
{
    namespace
    {
        class PassTemplateFileTest : public PassSystemTest
        {
        protected:
            PassTemplateFileTest()
            {
                VQ::SerializeContext* context = &m_application.Serialize();
                VQ::Name::Reflect(context);
                VQ::Name::Reflect(&m_application.Registration());
                VQ::Data::AssetId::Reflect(context);
                VQ::Data::AssetData::Reflect(context);
                VQ::RHI::ReflectSystemComponent::Reflect(context);
                AssetReference::Reflect(context);
                PassSystem::Reflect(context);
                // The previous instance has to be read before it is replaced, since the destructor
                // puts it back.
                m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
                VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            }
            ~PassTemplateFileTest() override
            {
                // While removal is enabled, the same Reflect call takes the registration out
                // instead of adding it, so it must stand between the enable and disable calls.
                m_application.Registration().EnableRemoveReflection();
                VQ::Name::Reflect(&m_application.Registration());
                m_application.Registration().DisableRemoveReflection();
                // The destructor body runs before the members are destroyed, so the global pointer
                // stops referring to m_fileIO while that object still exists.
                VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            }

            VqTest::ReflectionApplicationStub m_application;
            VQ::IO::LocalFileIO m_fileIO;
            VQ::IO::FileIOBase* m_previousFileIO = nullptr;
            // Each test its own folder: ctest runs the tests of this fixture side by side.
            VqTest::TempFolder m_temp{ "PassTemplateFileTest-" };
            // Initialized from m_temp, so it must stay declared after it: members are initialized
            // in declaration order.
            const std::filesystem::path m_folder = m_temp.Path();
        };
    } // namespace

    TEST_F(PassTemplateFileTest, ATemplateWrittenToFileReadsBackAsAPassAsset)
    {
        std::filesystem::create_directories(m_folder);
        const std::string path = (m_folder / "Written.pass").string();
        auto passTemplate = MakeTemplate("WrittenT", "ParentPass");
        passTemplate->m_slots = { MakeSlot("In", PassSlotType::Input) };
        passTemplate->m_passRequests = { MakeRequest("Child", "ChildT") };
        m_passSystem.WriteTemplateToFile(*passTemplate, path);
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);

        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        PassAsset readBack;
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_application.Serialize();
        settings.m_registrationContext = &m_application.Registration();
        const auto loaded = VQ::JsonSerializationUtils::LoadObjectFromStringByType(&readBack, VQ::VqTypeInfo<PassAsset>::Uuid(), text.str(), &settings);
        // Fatal, because the checks below read the loaded asset; the file's text is printed to
        // show what failed to parse.
        ASSERT_TRUE(loaded.IsSuccess()) << text.str();
        ASSERT_NE(readBack.GetPassTemplate(), nullptr);
        EXPECT_EQ(readBack.GetPassTemplate()->m_name, VQ::Name("WrittenT"));
        // The size is asserted before element 0 is read, so a lost slot ends the test instead of
        // indexing an empty list.
        ASSERT_EQ(readBack.GetPassTemplate()->m_slots.size(), 1u);
        EXPECT_EQ(readBack.GetPassTemplate()->m_slots[0].m_slotType, PassSlotType::Input);
        ASSERT_EQ(readBack.GetPassTemplate()->m_passRequests.size(), 1u);
        EXPECT_EQ(readBack.GetPassTemplate()->m_passRequests[0].m_templateName, VQ::Name("ChildT"));
    }

    TEST_F(PassTemplateFileTest, AFailedWriteIsReported)
    {
        // A folder where the file should go: the file cannot be opened.
        const std::filesystem::path path = m_folder / "Taken.pass";
        // Creates the missing parent folders too, so m_folder needs no call of its own here.
        std::filesystem::create_directories(path);
        m_passSystem.WriteTemplateToFile(*MakeTemplate("T", "ParentPass"), path.string());
        EXPECT_EQ(CountErrors("PassSystem::WriteTemplateToFile: could not write pass template [T]"), 1u);
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
} // namespace RpiTest
