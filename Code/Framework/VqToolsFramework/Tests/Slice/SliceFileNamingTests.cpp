/*
 * Checks how the path for a new slice is suggested, asked for in a save dialog and judged against
 * the asset system's safe folders. Dialogs and message boxes are modal, so a test queues its
 * answer before the call that opens the window, and queues the next answer from inside the handler
 * of the one before. The handlers record start paths and box texts in the fixture, and the tests
 * compare these with the returned path and the stored settings. The last two tests need no window
 * and cover the settings' serialization and the file constants.
 */
#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/Slice/SliceFileNaming.h>
#include <VqToolsFramework/Slice/SliceUserSettings.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Settings/SettingsTempFolder.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::SliceUtilities;

    // Differs from SliceUserSettingsId on purpose of the lookup: the save location is kept under
    // the caller's id, while automatic numbering is set under the shared one.
    constexpr VQ::u32 CallerSettingsId = 0x1234;

    class SliceFileNamingTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            // Project is the one safe folder unless a test replaces the list. Tests use its
            // sibling Elsewhere as a place outside it.
            m_assets.m_safeFolders = { m_temp.Path("Project") };
            std::filesystem::create_directories(m_temp.Path("Project"));
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Only the file's existence matters. The stream is a temporary, so the file is written and
        // closed when the statement ends.
        void Touch(const std::string& path) { std::ofstream(path) << "x"; }

        // Changes the settings object under the shared id, creating it if needed. The value stays
        // until it is set again, so a test that depends on numbering sets it first.
        void SetAutoNumber(bool on)
        {
            VQ::UserSettings::CreateFind<SliceUserSettings>(SliceUserSettingsId, SliceUserSettingsCategory)->m_autoNumber = on;
        }

        //! Answers the next save dialog with the path (cancels it when empty) and records where it started.
        void AnswerSaveDialog(const std::string& path)
        {
            VqTest::AnswerNextModal(
                [this, path](QWidget* window)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    ASSERT_NE(dialog, nullptr);
                    // Read before selectFile changes the selection. With nothing selected,
                    // value(0) gives an empty string instead of failing on the index.
                    m_dialogStarts.push_back(dialog->selectedFiles().value(0).toStdString());
                    if (path.empty())
                    {
                        dialog->reject();
                        return;
                    }
                    // Without this option Qt would put its own question about replacing an
                    // existing file in front, and the refusal under test would not be reached.
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(QString::fromStdString(path));
                    // accept is protected in QFileDialog but public in QDialog. The call through
                    // the base is virtual, so the file dialog's own version still runs.
                    static_cast<QDialog*>(dialog)->accept();
                });
        }

        //! Answers the next message box with the button and records its title and text.
        void AnswerMessageBox(QMessageBox::StandardButton button, std::function<void()> then = {})
        {
            VqTest::AnswerNextModal(
                [this, button, then](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    m_boxes.push_back(box->windowTitle().toStdString() + " | " + VqTest::MessageBoxShows(*box).toStdString());
                    // Runs before the click because the click lets the calling code go on, and it
                    // may open its next window at once. An answer queued here is ready for that
                    // window.
                    if (then)
                    {
                        then();
                    }
                    box->button(button)->click();
                });
        }

        // Asks for a name without a parent window and leaves the result in m_name and m_path. A
        // null directory stands for the Project folder, whereas an empty string is passed on as it
        // is. Any temporary behind c_str() lasts until the full expression ends, so the pointer
        // holds for the whole call.
        bool Query(const char* initialDirectory = nullptr)
        {
            return QueryUserForSliceFilename("New Slice", initialDirectory ? initialDirectory : m_temp.Path("Project").c_str(),
                CallerSettingsId, nullptr, m_name, m_path);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqSliceTest::LocalUserSettings m_settings;
        VqSliceTest::AssetProcessorStandIn m_assets;
        VqSliceTest::CatalogStandIn m_catalog;
        std::vector<std::string> m_dialogStarts;
        std::vector<std::string> m_boxes;
        VQStd::string m_name;
        VQStd::string m_path;
    };

    TEST_F(SliceFileNamingTest, SuggestedPathsUnderscoreSpacesAndNumberPastExistingFiles)
    {
        const std::string folder = m_temp.Path("Project");
        Touch(folder + "/my_slice_001.slice");
        struct Case
        {
            bool autoNumber;
            std::string directory;
            std::string expected;
        };
        // With my_slice_001 on disk, numbering moves on to 002, and a trailing slash on the folder
        // is not doubled. Without numbering the plain name is used, and an empty folder gives the
        // bare file name with no leading slash.
        const Case cases[] = {
            { true, folder, folder + "/my_slice_002.slice" },
            { true, folder + "/", folder + "/my_slice_002.slice" },
            { false, folder, folder + "/my_slice.slice" },
            { false, "", "my_slice.slice" },
        };
        for (const Case& c : cases)
        {
            SetAutoNumber(c.autoNumber);
            VQStd::string suggested;
            Internal::GenerateSuggestedSlicePath("my slice", c.directory.c_str(), suggested);
            EXPECT_EQ(suggested.c_str(), c.expected) << c.directory << " numbered " << c.autoNumber;
        }
        // A name longer than any fixed buffer is still numbered and keeps its extension.
        SetAutoNumber(true);
        // The expected file name has 4100 + 4 + 6 = 4110 characters: the name, "_001" and
        // ".slice". Cutting it anywhere would lose the number or the extension.
        const std::string longName(4100, 'n');
        VQStd::string suggested;
        Internal::GenerateSuggestedSlicePath(longName.c_str(), folder.c_str(), suggested);
        EXPECT_EQ(suggested.c_str(), folder + "/" + longName + "_001.slice");
    }

    TEST_F(SliceFileNamingTest, EveryNumberTakenSuggestsTheFolderAlone)
    {
        const std::string folder = m_temp.Path("Project");
        // Takes s_001 to s_999, which is every value the three-digit suffix can hold from 1
        // upwards.
        for (int n = 1; n <= 999; ++n)
        {
            char name[64];
            std::snprintf(name, sizeof(name), "/s_%03d.slice", n);
            Touch(folder + name);
        }
        SetAutoNumber(true);
        VQStd::string suggested;
        Internal::GenerateSuggestedSlicePath("s", folder.c_str(), suggested);
        // With no free number the suggestion keeps the folder and its slash but no file name, so
        // it does not point at an existing slice.
        EXPECT_EQ(suggested.c_str(), folder + "/");
    }

    TEST_F(SliceFileNamingTest, ChosenPathInsideASafeFolderIsTakenAndItsFolderRemembered)
    {
        // Sub is not in the list of safe folders itself. It is accepted because it lies below
        // Project.
        const std::string chosen = m_temp.Path("Project/Sub/door.slice");
        std::filesystem::create_directories(m_temp.Path("Project/Sub"));
        AnswerSaveDialog(chosen);
        ASSERT_TRUE(Query());
        EXPECT_EQ(m_name, "door");
        EXPECT_EQ(m_path.c_str(), chosen);
        ASSERT_EQ(m_dialogStarts.size(), 1u);
        // The dialog starts at the suggested name with its space turned into an underscore. No
        // number follows, as this test does not switch numbering on.
        EXPECT_EQ(m_dialogStarts[0], m_temp.Path("Project/New_Slice.slice"));
        auto settings = VQ::UserSettings::Find<SliceUserSettings>(CallerSettingsId, SliceUserSettingsCategory);
        ASSERT_TRUE(settings);
        // The remembered folder is that of the chosen file, not the one the dialog started in.
        EXPECT_EQ(settings->m_saveLocation.c_str(), m_temp.Path("Project/Sub"));
    }

    TEST_F(SliceFileNamingTest, RememberedEmptyLocationOverridesTheInitialDirectory)
    {
        // An empty location that is stored counts as a choice, unlike having no settings at all.
        // The Project folder passed by Query must therefore not appear in the dialog's start path.
        VQ::UserSettings::CreateFind<SliceUserSettings>(CallerSettingsId, SliceUserSettingsCategory)->m_saveLocation = "";
        AnswerSaveDialog("");
        EXPECT_FALSE(Query());
        ASSERT_EQ(m_dialogStarts.size(), 1u);
        EXPECT_EQ(m_dialogStarts[0].find(m_temp.Path("Project")), std::string::npos) << m_dialogStarts[0];
        EXPECT_NE(m_dialogStarts[0].find("New_Slice.slice"), std::string::npos);
    }

    TEST_F(SliceFileNamingTest, RetryAfterAnUnsafeFolderReopensAtTheFirstSafeFolder)
    {
        std::filesystem::create_directories(m_temp.Path("Elsewhere"));
        // Three windows follow each other: this dialog picks a file outside the safe folder, the
        // box is answered with Retry, and the reopened dialog is cancelled, which makes the query
        // return false.
        VqTest::AnswerNextModal(
            [this](QWidget* window)
            {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                AnswerMessageBox(QMessageBox::Retry, [this]() { AnswerSaveDialog(""); });
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                dialog->selectFile(QString::fromStdString(m_temp.Path("Elsewhere/lamp.slice")));
                static_cast<QDialog*>(dialog)->accept();
            });
        EXPECT_FALSE(Query());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Invalid save location | You can save slices only", 0), 0u) << m_boxes[0];
        // The first handler records nothing, so the single entry belongs to the reopened dialog.
        // It keeps the chosen file name and moves it to the safe folder: Elsewhere/lamp.slice
        // becomes Project/lamp.slice.
        ASSERT_EQ(m_dialogStarts.size(), 1u);
        EXPECT_EQ(m_dialogStarts[0], m_temp.Path("Project/lamp.slice"));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }

    TEST_F(SliceFileNamingTest, TheWindowMayCloseWhileTheInvalidLocationBoxIsOpen)
    {
        std::filesystem::create_directories(m_temp.Path("Elsewhere"));
        auto window = std::make_unique<QWidget>();
        window->show();
        // Becomes null by itself when the widget is destroyed, which lets the test confirm that
        // the window really went away during the call.
        QPointer<QWidget> watched = window.get();
        bool answered = false;
        // The box is the window's child; the window closing takes it along before it is answered.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                // Destroys the box inside its own modal loop. Code that runs after the loop must
                // not touch the box or its parent through a plain pointer, and a box gone without
                // an answer has to count as Cancel.
                window.reset();
            });
        VQStd::string retry = "unchanged";
        EXPECT_EQ(Internal::IsSlicePathValidForAssets(watched.data(), QString::fromStdString(m_temp.Path("Elsewhere/a.slice")), retry),
            SliceSaveResult::Cancel);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
    }

    TEST_F(SliceFileNamingTest, UnsafeFolderCancelledEndsTheQuery)
    {
        VQStd::string retry = "unchanged";
        AnswerMessageBox(QMessageBox::Cancel);
        EXPECT_EQ(Internal::IsSlicePathValidForAssets(nullptr, QString::fromStdString(m_temp.Path("Elsewhere/a.slice")), retry),
            SliceSaveResult::Cancel);
        // On Cancel the retry path stays as the caller passed it, since there is no dialog to
        // reopen.
        EXPECT_EQ(retry, "unchanged");
    }

    TEST_F(SliceFileNamingTest, SafeFoldersAreComparedAsTheFoldersTheyName)
    {
        // The asset system's folders come as it keeps them: empty, relative or not in their normal form.
        struct Case
        {
            std::vector<std::string> safeFolders;
            std::string chosen;
            bool accepted;
        };
        const std::string project = m_temp.Path("Project");
        // An empty entry must match nothing; taken as a text prefix it would match every path.
        // "Project/./Levels/.." and "Project/" both name Project, so files in it pass. The last
        // two rows begin with Project's text yet lie elsewhere: one climbs out through "..", the
        // other is in a sibling folder whose name merely starts the same.
        const std::vector<Case> cases = {
            { { "" }, m_temp.Path("Elsewhere/a.slice"), false },
            { { "", project }, m_temp.Path("Elsewhere/a.slice"), false },
            { { project + "/./Levels/.." }, project + "/a.slice", true },
            { { project + "/" }, project + "/a.slice", true },
            { { project }, project + "/../Elsewhere/a.slice", false },
            { { project }, project + "Evil/a.slice", false },
        };
        for (const Case& c : cases)
        {
            m_assets.m_safeFolders.assign(c.safeFolders.begin(), c.safeFolders.end());
            m_boxes.clear();
            // An answer is queued only where a box is due. An accepted path opens none, so a
            // queued answer would be left over.
            if (!c.accepted)
            {
                AnswerMessageBox(QMessageBox::Cancel);
            }
            VQStd::string retry = "unchanged";
            const SliceSaveResult verdict = Internal::IsSlicePathValidForAssets(nullptr, QString::fromStdString(c.chosen), retry);
            EXPECT_EQ(verdict, c.accepted ? SliceSaveResult::Continue : SliceSaveResult::Cancel) << c.chosen;
            EXPECT_EQ(m_boxes.size(), c.accepted ? 0u : 1u) << c.chosen;
        }
    }

    TEST_F(SliceFileNamingTest, APathLongerThanTheFixedPathLimitIsJudgedByAllOfIt)
    {
        // Paths the dialog hands back are not bounded by the fixed path length: the parts past it decide where the
        // file lands and must decide the verdict too.
        const std::string project = m_temp.Path("Project");
        // Each "d/../" cancels itself out, so 250 of them add 1250 characters without leaving
        // Project. The closing "../Elsewhere" does leave it, but lies beyond the first 1024
        // characters, and a shortened copy would still look safe.
        std::string wanders = project + "/";
        for (int i = 0; i < 250; ++i)
        {
            wanders += "d/../";
        }
        // Twelve folder names of 100 letters, from a to l, add 12 * 101 = 1212 characters with
        // their slashes. The path stays below Project, so length alone must not get it refused.
        std::string deep = project;
        for (int i = 0; i < 12; ++i)
        {
            deep += "/" + std::string(100, 'a' + static_cast<char>(i));
        }
        struct Case
        {
            std::string chosen;
            bool accepted;
        };
        const std::vector<Case> cases = {
            { wanders + "../Elsewhere/a.slice", false },
            { deep + "/a.slice", true },
        };
        for (const Case& c : cases)
        {
            // Keeps the rows meaningful: if one fell within 1024 characters it would pass without
            // testing the limit.
            ASSERT_GT(c.chosen.size(), 1024u);
            m_boxes.clear();
            // Answered either way: a refusal the row does not expect must fail the row, not hang it.
            AnswerMessageBox(QMessageBox::Cancel);
            VQStd::string retry = "unchanged";
            const SliceSaveResult verdict = Internal::IsSlicePathValidForAssets(nullptr, QString::fromStdString(c.chosen), retry);
            EXPECT_EQ(verdict, c.accepted ? SliceSaveResult::Continue : SliceSaveResult::Cancel) << c.chosen.size();
            EXPECT_EQ(m_boxes.size(), c.accepted ? 0u : 1u) << c.chosen.size();
        }
    }

    TEST_F(SliceFileNamingTest, UnansweredSafeFolderRequestLetsThePathThroughWithAWarning)
    {
        // No answer is different from an answer without a usable folder. Here the path goes
        // through with a warning and no box, while a list holding just an empty entry refuses it.
        m_assets.m_answerSafeFolders = false;
        VQStd::string retry;
        EXPECT_EQ(Internal::IsSlicePathValidForAssets(nullptr, "/anywhere/a.slice", retry), SliceSaveResult::Continue);
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Slice: Unable to verify that the slice file to create is in a valid path." });
    }

    TEST_F(SliceFileNamingTest, ExistingFilesAndKnownAssetsAreNeverOverwritten)
    {
        const std::string onDisk = m_temp.Path("Project/old.slice");
        Touch(onDisk);
        const std::string marked = m_temp.Path("Project/<i>a<b>c & R&amp;D.slice"); // a name that reads as mark-up
        Touch(marked);
        // Nothing is written at this path. The slice exists only as a catalog entry, so a check of
        // the disk alone would miss it.
        const std::string known = m_temp.Path("Project/known.slice");
        m_assets.m_relativePaths[known] = "known.slice";
        m_catalog.m_ids["known.slice"] = VQ::Data::AssetId(VQ::Uuid::CreateName("known"), 0);

        struct Case
        {
            std::string path;
            std::string box;
        };
        // The second row expects its path to be shown character by character. If the box took it
        // as rich text, the tags would vanish and "&amp;" would turn into "&".
        const Case cases[] = {
            { onDisk, "Unable to Overwrite Slice | You are attempting to overwrite an existing slice: \"" + onDisk + "\"." },
            { marked, "Unable to Overwrite Slice | You are attempting to overwrite an existing slice: \"" + marked + "\"." },
            { known, "Unable to Overwrite Slice | A slice with the relative path \"known.slice\" already exists" },
        };
        for (const Case& c : cases)
        {
            m_boxes.clear();
            VqTest::AnswerNextModal(
                [this, path = c.path](QWidget* window)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    ASSERT_NE(dialog, nullptr);
                    // Queued from inside the dialog's handler because the box opens after the
                    // dialog is accepted.
                    AnswerMessageBox(QMessageBox::Ok);
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(QString::fromStdString(path));
                    static_cast<QDialog*>(dialog)->accept();
                });
            EXPECT_FALSE(Query()) << c.path;
            ASSERT_EQ(m_boxes.size(), 1u) << c.path;
            EXPECT_EQ(m_boxes[0].rfind(c.box, 0), 0u) << m_boxes[0];
        }
        // A refused choice must not create settings for the caller, or the next query would start
        // from a folder that was never used.
        EXPECT_FALSE(VQ::UserSettings::Find<SliceUserSettings>(CallerSettingsId, SliceUserSettingsCategory));
    }

    TEST_F(SliceFileNamingTest, NonAsciiNameIsRefusedOnceWithoutReopeningTheDialog)
    {
        VqTest::AnswerNextModal(
            [this](QWidget* window)
            {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                // Any text would do here, as the test looks at the count and not at the path.
                m_dialogStarts.push_back("shown");
                AnswerMessageBox(QMessageBox::Ok);
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                // The bytes C3 BC are the UTF-8 form of one letter outside ASCII. The folder is
                // safe and no such file exists, so the name itself is the one ground for refusal.
                dialog->selectFile(QString::fromStdString(m_temp.Path("Project/")) + QString::fromUtf8("t\xC3\xBCr.slice"));
                static_cast<QDialog*>(dialog)->accept();
            });
        EXPECT_FALSE(Query());
        EXPECT_EQ(m_dialogStarts.size(), 1u);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Slice Creation Failed. | Unicode file name is not supported.", 0), 0u) << m_boxes[0];
    }

    //! The window that asked for a name may close while the save dialog is open: what is said afterwards still comes up.
    TEST_F(SliceFileNamingTest, TheAskingWindowMayCloseWhileTheSaveDialogIsOpen)
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        const QPointer<QWidget> watched = window.get();
        VqTest::AnswerNextModal(
            [&](QWidget* shown)
            {
                auto* dialog = qobject_cast<QFileDialog*>(shown);
                ASSERT_NE(dialog, nullptr);
                // The handler goes on using the dialog after this, so the dialog has to outlive
                // the window that asked for it. The non-ASCII name below then forces a message
                // box, which must come up without that window as its parent.
                window.reset();
                AnswerMessageBox(QMessageBox::Ok);
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                dialog->selectFile(QString::fromStdString(m_temp.Path("Project/")) + QString::fromUtf8("t\xC3\xBCr.slice"));
                static_cast<QDialog*>(dialog)->accept();
            });
        EXPECT_FALSE(QueryUserForSliceFilename("New Slice", m_temp.Path("Project").c_str(), CallerSettingsId, watched.data(), m_name, m_path));
        EXPECT_TRUE(watched.isNull());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Slice Creation Failed. | Unicode file name is not supported.", 0), 0u) << m_boxes[0];
    }

    TEST(SliceUserSettingsReflection, TheSettingsSurviveASaveAndLoad)
    {
        // A context of its own, filled by the two Reflect calls, keeps this test independent of
        // the fixture.
        VQ::SerializeContext context;
        VQ::UserSettings::Reflect(&context);
        VqToolsFramework::SliceUtilities::Reflect(&context);
        SliceUserSettings settings;
        settings.m_saveLocation = "/project/Slices";
        settings.m_autoNumber = true;
        VQStd::vector<char> bytes;
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &settings, SliceUserSettings::RTTI_Type(), &context));
        const std::string text(bytes.begin(), bytes.end());
        // The class name can be found in the bytes, so the stream is readable text that names its
        // type.
        EXPECT_NE(text.find("SliceUserSettings"), std::string::npos);
        // A second stream over the same bytes starts reading at the beginning, while the first one
        // stands where writing ended.
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> in(&bytes);
        const VQ::Uuid type = SliceUserSettings::RTTI_Type();
        // The loader hands back a newly made object without a static type. The requested type id
        // is what makes the cast valid, and the smart pointer takes over the deletion.
        std::unique_ptr<SliceUserSettings> loaded(static_cast<SliceUserSettings*>(VQ::Utils::LoadObjectFromStream(in, &context, &type)));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->m_saveLocation, "/project/Slices");
        EXPECT_TRUE(loaded->m_autoNumber);
    }

    TEST(SliceFileConstants, ExtensionAndStreamFormat)
    {
        // The extension includes its dot, so it can be put straight after a name, as in
        // "New_Slice.slice".
        EXPECT_STREQ(GetSliceFileExtension(), ".slice");
        EXPECT_EQ(GetSliceStreamFormat(), VQ::DataStream::StreamXml);
    }
} // namespace
