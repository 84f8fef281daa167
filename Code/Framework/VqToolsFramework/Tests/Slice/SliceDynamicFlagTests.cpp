#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/Slice/SliceDynamicFlag.h>
#include <VqToolsFramework/Slice/SliceRequestComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Settings/SettingsTempFolder.h>
#include <Support/ReadBesideFifo.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Slice/SliceComponent.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace
{
    using namespace VqToolsFramework::SliceUtilities;

    const VQ::Data::AssetId SliceId(VQ::Uuid::CreateName("door.slice"), 0);

    class SliceDynamicFlagTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            // Saving and loading the slice as an object stream depends on both types being known
            // to the serialize context, so they are reflected before a test writes a file.
            VQ::Entity::Reflect(&m_app.Serialize());
            VQ::SliceComponent::Reflect(&m_app.Serialize());
            m_path = m_temp.Path("door.slice");
            // The relative name is the link between the two maps: the id leads to "door.slice"
            // here, and the next line ties the same text to the full path. If the spellings
            // differ, the lookup breaks halfway.
            m_catalog.m_ids["door.slice"] = SliceId;
            m_assets.m_relativePaths[m_path] = "door.slice";
        }
        // The global instance points at a member of the fixture, so it is cleared before that
        // member is destroyed.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Replaces the file at m_path with an XML entity whose slice component carries the flag. A
        // failed save leaves this helper but does not stop the calling test, which then goes on
        // with whatever is on disk.
        void WriteSlice(bool dynamic)
        {
            VQ::Entity root("door");
            auto* component = new VQ::SliceComponent();
            component->SetIsDynamic(dynamic);
            root.AddComponent(component);
            ASSERT_TRUE(VQ::Utils::SaveObjectToFile(
                m_path.c_str(), VQ::DataStream::StreamXml, &root, VQ::VqTypeInfo<VQ::Entity>::Uuid(), &m_app.Serialize()));
        }
        // Gives the file's text for comparing before and after. A missing file and an empty one
        // both give an empty string.
        std::string Contents() const
        {
            std::ifstream in(m_path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqSliceTest::AssetProcessorStandIn m_assets;
        VqSliceTest::CatalogStandIn m_catalog;
        VqSliceTest::SourceControlStandIn m_sourceControl;
        std::string m_path;
    };

    TEST_F(SliceDynamicFlagTest, TheFlagIsReadFromTheSourceFile)
    {
        // Both values are needed, since a function with a fixed answer would pass with one. The
        // second round overwrites the same file, so an answer remembered from the first would show
        // as well.
        for (bool dynamic : { true, false })
        {
            WriteSlice(dynamic);
            EXPECT_EQ(IsDynamic(SliceId), dynamic);
        }
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(SliceDynamicFlagTest, UnreadableSlicesAnswerFalseWithTheirWarning)
    {
        // The file on disk says true, so a false answer below cannot come from its content.
        WriteSlice(true);
        const VQ::Data::AssetId unknown(VQ::Uuid::CreateName("unknown"), 0);
        const VQ::Data::AssetId noSource(VQ::Uuid::CreateName("nosource"), 0);
        // This id has a relative path but no entry in m_relativePaths, so it fails one hop later
        // than the unknown id does.
        m_catalog.m_ids["nosource.slice"] = noSource;
        struct Case
        {
            VQ::Data::AssetId id;
            std::string firstWarning;
        };
        const Case cases[] = {
            { VQ::Data::AssetId(), "Slice: AssetId is invalid for asset " },
            { unknown, "Slice: No relative path found for asset " },
            { noSource, "Slice: Could not find full path for asset " },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_FALSE(IsDynamic(c.id));
            const auto warnings = m_trace.Warnings();
            // Two warnings are expected per id, first the reason and then the general one. The
            // check is fatal because the next lines index both entries.
            ASSERT_EQ(warnings.size(), 2u) << c.firstWarning;
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means "begins with".
            EXPECT_EQ(warnings[0].rfind(c.firstWarning, 0), 0u) << warnings[0];
            EXPECT_EQ(warnings[1], "Slice: Asset " + std::string(c.id.ToString().c_str()) + " does not contain a slice component");
        }
    }

    TEST_F(SliceDynamicFlagTest, AFileWithoutASliceComponentIsNotDynamic)
    {
        // This file loads properly and lacks just the component, so the general warning stands
        // alone, without a reason before it.
        VQ::Entity plain("plain");
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(
            m_path.c_str(), VQ::DataStream::StreamXml, &plain, VQ::VqTypeInfo<VQ::Entity>::Uuid(), &m_app.Serialize()));
        EXPECT_FALSE(IsDynamic(SliceId));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Slice: Asset " + std::string(SliceId.ToString().c_str()) +
                                                                " does not contain a slice component" });
    }

    TEST_F(SliceDynamicFlagTest, AnUnreadableFileIsNotDynamicAndIsNotRewritten)
    {
        // Three kinds of damage: text that is no XML, XML cut off inside a tag, and an empty file.
        for (const std::string& bytes : { std::string("not a slice"), std::string("<ObjectStream version=\"3\"><Class name=\"Entity\""),
                 std::string() })
        {
            std::ofstream(m_path, std::ios::binary) << bytes;
            m_trace.Clear();
            EXPECT_FALSE(IsDynamic(SliceId));
            // The setter has to give up before it asks for a checkout. Going on would replace
            // content it could not read.
            SetIsDynamic(SliceId, true);
            EXPECT_EQ(Contents(), bytes);
            EXPECT_TRUE(m_sourceControl.m_editRequests.empty());
            EXPECT_FALSE(m_trace.Warnings().empty());
        }
    }

    TEST_F(SliceDynamicFlagTest, SettingTheFlagRewritesTheFileThroughACheckout)
    {
        WriteSlice(false);
        SetIsDynamic(SliceId, true);
        EXPECT_TRUE(IsDynamic(SliceId));
        // The same value again still goes through the temporary file and the checkout.
        const auto before = std::filesystem::last_write_time(m_path);
        // Moving the time back an hour makes the second rewrite visible even if both writes fall
        // within one tick of the file clock.
        std::filesystem::last_write_time(m_path, before - std::chrono::hours(1));
        SetIsDynamic(SliceId, true);
        EXPECT_GT(std::filesystem::last_write_time(m_path), before - std::chrono::hours(1));
        // One entry for each of the two calls, including the one that changed nothing.
        EXPECT_EQ(m_sourceControl.m_editRequests, (std::vector<std::string>{ m_path + " multi", m_path + " multi" }));
        EXPECT_TRUE(IsDynamic(SliceId));
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            EXPECT_EQ(entry.path().filename(), "door.slice");
        }
    }

    TEST_F(SliceDynamicFlagTest, TheMoveWaitsForSourceControlsAnswer)
    {
        WriteSlice(false);
        m_sourceControl.m_hold = true;
        SetIsDynamic(SliceId, true);
        EXPECT_FALSE(IsDynamic(SliceId));
        m_sourceControl.ReleaseHeld();
        EXPECT_TRUE(IsDynamic(SliceId));
    }

    TEST_F(SliceDynamicFlagTest, ASliceThatCannotBeMadeWritableStaysUnchanged)
    {
        WriteSlice(false);
        const std::string before = Contents();
        m_sourceControl.m_writable = false;
        std::string box;
        // The answer is queued first because the box is modal and opens inside SetIsDynamic. That
        // is also why capturing box by reference works: the handler runs while this scope is
        // alive.
        VqTest::AnswerNextModal(
            [&box](QWidget* window)
            {
                auto* message = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(message, nullptr);
                box = message->windowTitle().toStdString() + " | " + message->text().toStdString();
                message->button(QMessageBox::Ok)->click();
            });
        SetIsDynamic(SliceId, true);
        EXPECT_EQ(box, "Unable to Modify Slice | File is not writable.");
        EXPECT_EQ(Contents(), before);
        // The text that could not take the slice's place is not left beside it.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(files, std::vector<std::string>{ "door.slice" });
    }

    TEST_F(SliceDynamicFlagTest, ACheckoutThatEndsUnansweredLeavesOnlyTheSliceBehind)
    {
        // A provider may go away with its queued requests and let their callbacks go unanswered. The text written
        // for the rewrite is named like a slice, so left behind it would be one more slice to the asset processor.
        struct Case
        {
            const char* name;
            std::function<void(VqSliceTest::SourceControlStandIn&)> end;
            bool dynamicAfter;
        };
        const Case cases[] = {
            { "answered", [](VqSliceTest::SourceControlStandIn& sc) { sc.ReleaseHeld(); }, true },
            { "dropped unanswered", [](VqSliceTest::SourceControlStandIn& sc) { sc.m_held.clear(); }, false },
            { "answered after a drop of an earlier one",
                [](VqSliceTest::SourceControlStandIn& sc)
                {
                    sc.m_held.clear();
                    sc.m_hold = false;
                    SetIsDynamic(SliceId, true);
                },
                true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Each row starts from false again, so a true at the end comes from its own request.
            WriteSlice(false);
            m_sourceControl.m_hold = true;
            SetIsDynamic(SliceId, true);
            c.end(m_sourceControl);
            m_sourceControl.m_hold = false;
            EXPECT_EQ(IsDynamic(SliceId), c.dynamicAfter);
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
            {
                files.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(files, std::vector<std::string>{ "door.slice" });
        }
    }

    TEST_F(SliceDynamicFlagTest, TheRequestBusReadsAndSetsTheFlagWhileItsComponentIsActive)
    {
        using VqToolsFramework::SliceRequestBus;
        using VqToolsFramework::SliceRequests;
        WriteSlice(false);
        VqToolsFramework::SliceRequestComponent component;
        component.Activate();
        // Starts as true because a broadcast that reaches no handler would leave it untouched, and
        // the check below would then fail.
        bool dynamic = true;
        SliceRequestBus::BroadcastResult(dynamic, &SliceRequests::IsSliceDynamic, SliceId);
        EXPECT_FALSE(dynamic);
        SliceRequestBus::Broadcast(&SliceRequests::SetSliceDynamic, SliceId, true);
        EXPECT_TRUE(IsDynamic(SliceId));
        EXPECT_EQ(m_sourceControl.m_editRequests.size(), 1u);

        component.Deactivate();
        EXPECT_FALSE(SliceRequestBus::HasHandlers());
        // With no handler left, the request changes nothing: the flag stays true and the count of
        // edit requests stays at one.
        SliceRequestBus::Broadcast(&SliceRequests::SetSliceDynamic, SliceId, false);
        EXPECT_TRUE(IsDynamic(SliceId));
        EXPECT_EQ(m_sourceControl.m_editRequests.size(), 1u);
    }

    TEST_F(SliceDynamicFlagTest, ASliceThatIsNoRegularFileIsRefusedWithoutWaitingOnIt)
    {
        // Opening a FIFO waits for a writer that never comes: it is refused as an unreadable slice.
        const bool dynamic = VqTest::ReadBesideFifo(m_path, [] { return IsDynamic(SliceId); });
        EXPECT_FALSE(dynamic);
        // The same pair as for other unreadable slices, a reason followed by the general warning.
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
        m_trace.Clear();
        std::filesystem::remove(m_path);
        // SetIsDynamic returns nothing, so the lambda supplies a true that shows the call came
        // back instead of waiting on the FIFO.
        const bool set = VqTest::ReadBesideFifo(m_path, [] { SetIsDynamic(SliceId, true); return true; });
        EXPECT_TRUE(set);
        EXPECT_TRUE(m_sourceControl.m_editRequests.empty());
        EXPECT_FALSE(m_trace.Warnings().empty());
    }

} // namespace
