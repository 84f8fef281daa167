/*
 * Exercises the error button of PropertyAssetCtrl, which reports trouble with the chosen asset,
 * and the thumbnail, edit button and asset creation notices beside it. Each stub connects to its
 * bus in its constructor and leaves it in its destructor, so it answers exactly as long as it is
 * in scope. A test fills a stub's public list, then selects an asset, refreshes the display or
 * sends a notice, and reads the outcome off the control. The list has to be changed before that
 * trigger, because the control sees the new answer only when it asks again.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/AssetEditor/AssetEditorValidationBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemJobRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemNotificationBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using AssetSystem::JobInfo;
    using AssetSystem::JobInfoContainer;
    using AssetSystem::JobStatus;
    using VQ::Data::AssetId;

    // The sub id matters: one test builds a second product of the same source by keeping this guid
    // and using 4 instead of 3.
    const AssetId Crate(VQ::Uuid::CreateString("{24242424-3535-4646-5757-686868686868}"), 3);

    //! The asset processor's answers about jobs.
    class JobsStub : public AssetSystem::AssetSystemJobRequestBus::Handler
    {
    public:
        // From here until the destructor the control's job queries are answered, so declaring the
        // stub in a test is enough.
        JobsStub() { BusConnect(); }
        ~JobsStub() override { BusDisconnect(); }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfo(const VQStd::string&, bool) override { return VQ::Outcome<JobInfoContainer, void>::Failure(); }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByAssetID(const AssetId&, bool, bool) override
        {
            // The id is ignored, so every asset gets the same list and a test that switches assets
            // must change the list itself. An empty list is still a success, which the control
            // treats as an answer and not as silence.
            return VQ::Outcome<JobInfoContainer, void>::Success(m_jobs);
        }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByJobKey(const VQStd::string&, bool) override
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        VQ::Outcome<JobStatus, void> GetAssetJobsStatusByJobKey(const VQStd::string&, bool) override { return VQ::Outcome<JobStatus, void>::Failure(); }
        VQ::Outcome<VQStd::string, void> GetJobLog(VQ::u64 key) override
        {
            // The key becomes part of the text, so job 7 yields "log of job 7". The temporary
            // string lives until the end of the full expression, long enough to be appended.
            return VQ::Outcome<VQStd::string, void>::Success(VQStd::string("log of job ") + std::to_string(key).c_str());
        }
        // Read at each query. Assigning a new list changes nothing on screen until a selection, a
        // refresh or a notice makes the control ask again.
        JobInfoContainer m_jobs;
    };

    // Only status and key vary between jobs. The source path is the same for each, and it is the
    // hint that the first test expects to find in the control.
    JobInfo Job(JobStatus status, VQ::u64 key)
    {
        JobInfo job;
        job.m_status = status;
        job.m_jobRunKey = key;
        job.m_sourceFile = "props/crate.fbx";
        return job;
    }

    class AssetProblemTest : public VqTest::EditorTest
    {
    protected:
        AssetProblemTest() { m_control = std::make_unique<PropertyAssetCtrl>(); }

        // Gives the button's index in the control's layout, or -1 when there is no button.
        // QLayout::indexOf also returns -1 for a widget it does not hold, so a button outside the
        // layout fails the position check too.
        int ErrorButtonPosition() const
        {
            return m_control->GetErrorButton() ? m_control->layout()->indexOf(m_control->GetErrorButton()) : -1;
        }

        // Declared before the control, so it is destroyed after it and is still in place while the
        // control is torn down.
        VqTest::RecordingTrace m_trace;
        std::unique_ptr<PropertyAssetCtrl> m_control;
    };

    TEST_F(AssetProblemTest, AFailedJobShowsAnErrorButtonThatOpensItsLog)
    {
        JobsStub jobs;
        // The failed job stands behind a completed one, so the report must come from looking
        // through the list and not from its first entry alone.
        jobs.m_jobs = { Job(JobStatus::Completed, 1), Job(JobStatus::Failed, 7) };
        m_control->SetShowProductAssetName(false);
        m_control->SetSelectedAssetID(Crate);
        EXPECT_EQ(ErrorButtonPosition(), 1) << "between the thumbnail and the field";
        // The test sets no hint itself: the path is the one carried by the jobs. The field then
        // drops folder and extension, turning "props/crate.fbx" into "crate".
        EXPECT_EQ(m_control->GetCurrentAssetHint(), "props/crate.fbx");
        EXPECT_EQ(m_control->GetBrowseEdit()->text(), "crate");

        m_control->show();
        // The press alone has to open the log. The release is held back until the dialog is
        // closed, and then sent so that the button is not left held down.
        QTest::mousePress(m_control->GetErrorButton(), Qt::LeftButton);
        QDialog* log = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            // The control does not hand out the dialog, so it is searched for among the top-level
            // windows by object name. The visibility check skips a dialog that is closed but not
            // yet deleted.
            if (widget->objectName() == "Asset Errors" && widget->isVisible())
            {
                log = static_cast<QDialog*>(widget);
            }
        }
        // Fatal on purpose, since the next line uses the pointer.
        ASSERT_NE(log, nullptr);
        log->reject();
        QTest::mouseRelease(m_control->GetErrorButton(), Qt::LeftButton);

        jobs.m_jobs = { Job(JobStatus::Completed, 1) };
        m_control->UpdateAssetDisplay();
        EXPECT_EQ(m_control->GetErrorButton(), nullptr) << "completed jobs clear the report";
        // Objects given to deleteLater wait for an event loop to destroy them. Sending those
        // events by hand finishes the deletions inside the test, while the fixture still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(AssetProblemTest, ARemovedOrMissingAssetIsExplainedInAMessage)
    {
        {
            // Its list stays empty, and a successful answer without jobs is what leads to the
            // "removed" message. The stub ends with this block, so the second half of the test
            // runs without it.
            JobsStub jobs;
            // The message quotes the hint, so it is set before the report is made.
            m_control->SetCurrentAssetHint("props/crate.azmodel");
            m_control->SetSelectedAssetID(Crate);
            ASSERT_NE(m_control->GetErrorButton(), nullptr);
            QString shown;
            // Must be prepared before the click: the message box runs its own event loop, and
            // mouseClick returns only once the box has been answered. The text is copied out while
            // the box still exists.
            VqTest::AnswerNextModal([&shown](QWidget* window)
                {
                    if (auto* box = qobject_cast<QMessageBox*>(window))
                    {
                        shown = box->text();
                        box->accept();
                    }
                });
            QTest::mouseClick(m_control->GetErrorButton(), Qt::LeftButton);
            EXPECT_EQ(shown, QString("Asset has been removed.\n\nID: %1\nHint:props/crate.azmodel").arg(QString::fromUtf8(Crate.ToString().c_str())));
        }
        // Without an asset processor the asset manager decides; without one the asset counts as missing.
        m_control->ClearErrorButton();
        // The old button was cleared first, so one found now was made by this refresh and is not
        // left over from the first half.
        m_control->UpdateAssetDisplay();
        ASSERT_NE(m_control->GetErrorButton(), nullptr);
        m_control->OnClearButtonClicked();
        EXPECT_EQ(m_control->GetErrorButton(), nullptr) << "clearing the field clears the report";
    }

    TEST_F(AssetProblemTest, AnAssetWhoseJobsAreStillRunningShowsNoReportOfAnother)
    {
        // A job in progress leaves the report of the asset's own earlier failure standing; the report of the asset
        // chosen before is no report on this one, and its log is not offered for it.
        const AssetId barrel(VQ::Uuid::CreateString("{13131313-2424-3535-4646-575757575757}"), 1);
        JobsStub jobs;
        struct Case
        {
            const char* m_what;
            AssetId m_next;
            bool m_reportStays;
        };
        // Both rounds begin with Crate failing in job 7. Then job 8 is running and m_next is
        // selected: for Crate the button must survive, for the barrel it must go.
        for (const Case& c : { Case{ "the same asset", Crate, true }, Case{ "another asset", barrel, false } })
        {
            SCOPED_TRACE(c.m_what);
            // Going back to no selection makes choosing Crate a real change in the second round
            // too, whatever the first round left behind.
            m_control->SetSelectedAssetID(AssetId());
            jobs.m_jobs = { Job(JobStatus::Failed, 7) };
            m_control->SetSelectedAssetID(Crate);
            ASSERT_NE(m_control->GetErrorButton(), nullptr);
            jobs.m_jobs = { Job(JobStatus::InProgress, 8) };
            m_control->SetSelectedAssetID(c.m_next);
            // A further look at the same running job must not alter the outcome for either asset.
            m_control->UpdateAssetDisplay();
            EXPECT_EQ(m_control->GetErrorButton() != nullptr, c.m_reportStays);
        }
    }

    TEST_F(AssetProblemTest, TheControlMayGoWhileItsMessageIsShown)
    {
        // A rebuild of the property editor may destroy the row while the user reads the message.
        VqTest::ScopedFreedMemoryPoison poison;
        JobsStub jobs;
        // The holder owns the control as its Qt parent, so resetting it deletes the control too.
        // That is why the control is a raw pointer here and the fixture's own m_control is not
        // used.
        auto holder = std::make_unique<QWidget>();
        auto* control = new PropertyAssetCtrl(holder.get());
        control->SetSelectedAssetID(Crate);
        ASSERT_NE(control->GetErrorButton(), nullptr);
        bool answered = false;
        VqTest::AnswerNextModal([&holder, &answered](QWidget* window)
            {
                // Destroys the control while its click handler is still on the stack, waiting in
                // the box's event loop. The accept below ends that loop, and the handler must then
                // return without touching the control. The window is used after the reset, so the
                // box must not die with the control either.
                holder.reset();
                answered = true;
                static_cast<QDialog*>(window)->accept();
            });
        QTest::mouseClick(control->GetErrorButton(), Qt::LeftButton);
        // Proves that a message did appear; otherwise the test could pass without the control ever
        // being destroyed during a click.
        EXPECT_TRUE(answered);
        EXPECT_EQ(holder, nullptr);
    }

    TEST_F(AssetProblemTest, ReportsThatChangeWhileItsMessageIsShownLeaveOneButtonWithTheNewProblem)
    {
        // The message box waits in its own event loop, where the asset system's notices arrive: one clears the
        // button whose click is under way, another replaces its handler.
        VqTest::ScopedFreedMemoryPoison poison;
        JobsStub jobs;
        m_control->show();
        for (const bool clear : { true, false })
        {
            SCOPED_TRACE(clear ? "a changed source clears the button" : "a failed job replaces its handler");
            // With no jobs listed, each round starts from the report of a removed asset, whose
            // button opens a message box and not a log.
            jobs.m_jobs.clear();
            // The first round ends with the button cleared while Crate is still selected.
            // Deselecting and selecting again brings a fresh report for the second.
            m_control->SetSelectedAssetID(AssetId());
            m_control->SetSelectedAssetID(Crate);
            ASSERT_NE(m_control->GetErrorButton(), nullptr);
            bool answered = false;
            // Runs inside mouseClick below, so capturing the loop's locals by reference is fine:
            // they outlive the call.
            VqTest::AnswerNextModal([&](QWidget* window)
                {
                    answered = true;
                    if (clear)
                    {
                        // File name and folder are left empty, so the control has only the guid to
                        // recognise its asset by.
                        AssetSystem::AssetSystemNotificationBus::Broadcast(
                            &AssetSystem::AssetSystemNotifications::SourceFileChanged, VQStd::string(), VQStd::string(), Crate.m_guid);
                    }
                    else
                    {
                        // The list is changed before the notice goes out, because the notice is
                        // what makes the control ask for jobs again.
                        jobs.m_jobs = { Job(JobStatus::Failed, 9) };
                        AssetSystem::AssetSystemNotificationBus::Broadcast(
                            &AssetSystem::AssetSystemNotifications::SourceFileFailed, VQStd::string(), VQStd::string(), Crate.m_guid);
                    }
                    static_cast<QDialog*>(window)->accept();
                });
            QTest::mouseClick(m_control->GetErrorButton(), Qt::LeftButton);
            ASSERT_TRUE(answered);
            // A button waiting for its deferred deletion would still be a child of the control, so
            // the deletions are carried out before the children are counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto buttons = m_control->findChildren<QPushButton*>();
            // Counted by tool tip among all child buttons, since GetErrorButton names one button
            // at most and would not reveal a second one left in the control.
            const auto errorButtons = std::count_if(buttons.begin(), buttons.end(), [](QPushButton* button) { return button->toolTip() == "Show Errors"; });
            EXPECT_EQ(errorButtons, clear ? 0 : 1);
            EXPECT_EQ(m_control->GetErrorButton() != nullptr, !clear);
            if (!clear)
            {
                // The replaced handler opens the job's log, and no message box any more.
                bool boxShown = false;
                // Prepared although no box is expected: if the old handler still ran, its box
                // would be answered and noted here instead of blocking the test in its event loop.
                VqTest::AnswerNextModal([&](QWidget* window)
                    {
                        boxShown = true;
                        static_cast<QDialog*>(window)->accept();
                    });
                QTest::mousePress(m_control->GetErrorButton(), Qt::LeftButton);
                QTest::mouseRelease(m_control->GetErrorButton(), Qt::LeftButton);
                int logs = 0;
                for (QWidget* widget : QApplication::topLevelWidgets())
                {
                    if (widget->objectName() == "Asset Errors" && widget->isVisible())
                    {
                        ++logs;
                        // Closing a dialog does not disturb the loop, which walks a list of
                        // widgets returned by value.
                        static_cast<QDialog*>(widget)->reject();
                    }
                }
                EXPECT_EQ(logs, 1);
                // Gives a message box that was only queued the chance to appear before its absence
                // is checked.
                QCoreApplication::processEvents();
                EXPECT_FALSE(boxShown);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

    //! The asset system knows the assets listed, for any type.
    class KnownAssets : public AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        KnownAssets() { BusConnect(); }
        ~KnownAssets() override { BusDisconnect(); }
        // Only the return value tells whether the asset is known; the id is filled in either way.
        // Type and platform play no part in the answer.
        bool GetAssetInfoById(const AssetId& id, const VQ::Data::AssetType&, const VQStd::string&, VQ::Data::AssetInfo& info, VQStd::string&) override
        {
            info.m_assetId = id;
            return std::find(m_known.begin(), m_known.end(), id) != m_known.end();
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        std::vector<AssetId> m_known;
    };

    TEST_F(AssetProblemTest, AThumbnailShowsOnlyWhenEnabledForAnAssetTheAssetSystemKnows)
    {
        KnownAssets assets;
        assets.m_known = { Crate };
        const AssetId unknown(VQ::Uuid::CreateString("{13131313-3535-4646-5757-686868686868}"), 0);
        // Qt reports a child of a hidden widget as not visible, so without this the visibility
        // checks below could not succeed.
        m_control->show();
        // The thumbnail widget can be visible and still have nothing to show, in which case its
        // empty placeholder is on view. A real thumbnail therefore needs the widget visible and
        // the placeholder hidden.
        auto shows = [this]() { return m_control->GetThumbnail()->isVisible() && !m_control->GetThumbnail()->GetEmptyThumbnail()->isVisible(); };
        struct Case
        {
            const char* what;
            bool enabled;
            AssetId selected;
            AssetId fallback;
            bool thumbnail;
        };
        const Case cases[] = {
            { "off", false, Crate, {}, false },
            { "a known asset", true, Crate, {}, true },
            { "an unknown asset", true, unknown, {}, false },
            { "the default asset stands in", true, {}, Crate, true },
            { "nothing", true, {}, {}, false },
        };
        // One control goes through all rows, so each also checks that nothing lingers from the row
        // before: the unknown asset follows a known one and must drop its thumbnail. All three
        // settings are written every time for the same reason.
        for (const Case& c : cases)
        {
            m_control->SetShowThumbnail(c.enabled);
            m_control->SetDefaultAssetID(c.fallback);
            m_control->SetSelectedAssetID(c.selected);
            m_control->UpdateAssetDisplay();
            EXPECT_EQ(m_control->GetThumbnail()->isVisible(), c.enabled) << c.what;
            EXPECT_EQ(shows(), c.thumbnail) << c.what;
        }
        // Continues from the last row, with the thumbnail enabled and no asset chosen, so the
        // extra width does not depend on an asset.
        m_control->SetShowThumbnailDropDownButton(true);
        m_control->UpdateAssetDisplay();
        EXPECT_EQ(m_control->GetThumbnail()->width(), 40) << "room for the drop-down arrow";
    }

    //! The catalog's asset types.
    class TypedCatalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        TypedCatalog() { BusConnect(); }
        ~TypedCatalog() override { BusDisconnect(); }
        // An id that is not listed yields a default AssetInfo, without the id or type. The loop
        // does not stop at a match, so the last entry would win if an id were listed twice.
        VQ::Data::AssetInfo GetAssetInfoById(const AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            for (const auto& [known, type] : m_types)
            {
                if (known == id)
                {
                    info.m_assetId = id;
                    info.m_assetType = type;
                }
            }
            return info;
        }
        std::vector<std::pair<AssetId, VQ::Data::AssetType>> m_types;
    };

    TEST_F(AssetProblemTest, AnAssetCreatedForTheControlBecomesItsValueWhenItIsOfItsType)
    {
        const VQ::Data::AssetType material = VQ::Uuid::CreateString("{A0A0A0A0-0000-4000-8000-000000000001}");
        const VQ::Data::AssetType script = VQ::Uuid::CreateString("{A0A0A0A0-0000-4000-8000-000000000002}");
        const AssetId created(VQ::Uuid::CreateString("{A0A0A0A0-1111-4000-8000-000000000001}"), 0);
        const AssetId other(VQ::Uuid::CreateString("{A0A0A0A0-1111-4000-8000-000000000002}"), 0);
        TypedCatalog catalog;
        catalog.m_types = { { created, material }, { other, script } };
        const VQ::Uuid first = VQ::Uuid::CreateRandom();
        const VQ::Uuid second = VQ::Uuid::CreateRandom();
        m_control->SetCurrentAssetType(material);
        auto created_at = [](const VQ::Uuid& address, const AssetId& id)
        {
            // Event reaches only the handlers connected at the given address, unlike Broadcast, so
            // the test can tell which component id the control listens to.
            AssetEditor::AssetEditorNotificationsBus::Event(address, &AssetEditor::AssetEditorNotifications::OnAssetCreated, id);
        };

        created_at(first, created);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid()) << "not listening before a component id is given";
        m_control->SetComponentId(first);
        // The address is right and the type is wrong, so only the type check can be what turns
        // this asset away.
        created_at(first, other);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid()) << "an asset of another type is ignored";
        m_control->SetComponentId(second);
        // This asset has the right type, so the silence must come from the address: taking the
        // second id has to disconnect the control from the first.
        created_at(first, created);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid()) << "the old address is left";
        created_at(second, created);
        EXPECT_EQ(m_control->GetSelectedAssetID(), created);
    }
    TEST_F(AssetProblemTest, CatalogEventsFollowTheWholeIdAndSourceEventsOnlyItsGuid)
    {
        JobsStub jobs;
        jobs.m_jobs = { Job(JobStatus::Completed, 1) };
        m_control->SetSelectedAssetID(Crate);
        ASSERT_EQ(m_control->GetErrorButton(), nullptr);

        // The job fails meanwhile; only news about exactly this asset makes the control look again.
        jobs.m_jobs = { Job(JobStatus::Failed, 7) };
        // Each of the two ids differs from Crate in one half: this one has another guid with the
        // same sub id 3, the next one the same guid with sub id 4. Comparing only half of the id
        // would let one of them through.
        const AssetId otherAsset(VQ::Uuid::CreateString("{13131313-2424-3535-4646-575757575757}"), 3);
        const AssetId otherProduct(Crate.m_guid, 4);
        for (const AssetId& id : { otherAsset, otherProduct })
        {
            // A broadcast reaches the control wherever it is connected, so any filtering has to
            // happen before the button could appear.
            VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetChanged, id);
            EXPECT_EQ(m_control->GetErrorButton(), nullptr) << id.ToString().c_str();
        }
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetChanged, Crate);
        ASSERT_NE(m_control->GetErrorButton(), nullptr);

        using AssetSystem::AssetSystemNotificationBus;
        using AssetSystem::AssetSystemNotifications;
        AssetSystemNotificationBus::Broadcast(&AssetSystemNotifications::SourceFileChanged, "props/other.fbx", "/project", otherAsset.m_guid);
        EXPECT_NE(m_control->GetErrorButton(), nullptr) << "another source's change leaves the report";
        // Job 7 is still listed as failed, so the button goes because of the notice itself and not
        // because a new query found nothing wrong.
        AssetSystemNotificationBus::Broadcast(&AssetSystemNotifications::SourceFileChanged, "props/crate.fbx", "/project", Crate.m_guid);
        EXPECT_EQ(m_control->GetErrorButton(), nullptr) << "a changed source clears its report";
        // The list has not changed since; this notice makes the control look again, and it finds
        // the same failed job.
        AssetSystemNotificationBus::Broadcast(&AssetSystemNotifications::SourceFileFailed, "props/crate.fbx", "/project", Crate.m_guid);
        EXPECT_NE(m_control->GetErrorButton(), nullptr) << "a failed source shows its report again";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(AssetProblemTest, TheEditButtonFollowsTheSelectionOnlyWhileAskedTo)
    {
        m_control->SetEditButtonVisible(true);
        m_control->SetDefaultAssetID(Crate);
        EXPECT_TRUE(m_control->GetEditButton()->isEnabled()) << "the rule is off by default";
        // The rule takes effect at once, without waiting for the next change of selection.
        m_control->SetDisableEditButtonWhenNoAssetSelected(true);
        EXPECT_FALSE(m_control->GetEditButton()->isEnabled()) << "a default asset is not a selection";

        m_control->SetSelectedAssetID(Crate);
        EXPECT_TRUE(m_control->GetEditButton()->isEnabled());
        m_control->SetSelectedAssetID(AssetId());
        EXPECT_FALSE(m_control->GetEditButton()->isEnabled());

        m_control->SetDisableEditButtonWhenNoAssetSelected(false);
        EXPECT_FALSE(m_control->GetEditButton()->isEnabled()) << "switching the rule off leaves the state it gave";
        m_control->SetSelectedAssetID(Crate);
        m_control->SetSelectedAssetID(AssetId());
        EXPECT_FALSE(m_control->GetEditButton()->isEnabled()) << "without the rule the selection no longer decides";
        // With the rule off, the explicit call is what brings the button back.
        m_control->SetEditButtonEnabled(true);
        EXPECT_TRUE(m_control->GetEditButton()->isEnabled());
    }
} // namespace
