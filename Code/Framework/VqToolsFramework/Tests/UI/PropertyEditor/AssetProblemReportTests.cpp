#include "HandlerTestSupport.h"

#include <VqToolsFramework/AssetSystem/AssetSystemJobRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework;
    using AssetSystem::JobInfo;
    using AssetSystem::JobInfoContainer;
    using AssetSystem::JobStatus;
    using VQ::Data::AssetId;

    const AssetId Crate(VQ::Uuid::CreateString("{24242424-3535-4646-5757-686868686868}"), 3);

    //! The asset processor's answers about jobs.
    class JobsStub : public AssetSystem::AssetSystemJobRequestBus::Handler
    {
    public:
        JobsStub() { BusConnect(); }
        ~JobsStub() override { BusDisconnect(); }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfo(const VQStd::string&, bool) override { return VQ::Outcome<JobInfoContainer, void>::Failure(); }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByAssetID(const AssetId&, bool, bool) override
        {
            return VQ::Outcome<JobInfoContainer, void>::Success(m_jobs);
        }
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByJobKey(const VQStd::string&, bool) override
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        VQ::Outcome<JobStatus, void> GetAssetJobsStatusByJobKey(const VQStd::string&, bool) override { return VQ::Outcome<JobStatus, void>::Failure(); }
        VQ::Outcome<VQStd::string, void> GetJobLog(VQ::u64 key) override
        {
            return VQ::Outcome<VQStd::string, void>::Success(VQStd::string("log of job ") + std::to_string(key).c_str());
        }
        JobInfoContainer m_jobs;
    };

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

        int ErrorButtonPosition() const
        {
            return m_control->GetErrorButton() ? m_control->layout()->indexOf(m_control->GetErrorButton()) : -1;
        }

        VqTest::RecordingTrace m_trace;
        std::unique_ptr<PropertyAssetCtrl> m_control;
    };

    TEST_F(AssetProblemTest, AFailedJobShowsAnErrorButtonThatOpensItsLog)
    {
        JobsStub jobs;
        jobs.m_jobs = { Job(JobStatus::Completed, 1), Job(JobStatus::Failed, 7) };
        m_control->SetShowProductAssetName(false);
        m_control->SetSelectedAssetID(Crate);
        EXPECT_EQ(ErrorButtonPosition(), 1) << "between the thumbnail and the field";
        EXPECT_EQ(m_control->GetCurrentAssetHint(), "props/crate.fbx");
        EXPECT_EQ(m_control->GetBrowseEdit()->text(), "crate");

        m_control->show();
        QTest::mousePress(m_control->GetErrorButton(), Qt::LeftButton);
        QDialog* log = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (widget->objectName() == "Asset Errors" && widget->isVisible())
            {
                log = static_cast<QDialog*>(widget);
            }
        }
        ASSERT_NE(log, nullptr);
        log->reject();
        QTest::mouseRelease(m_control->GetErrorButton(), Qt::LeftButton);

        jobs.m_jobs = { Job(JobStatus::Completed, 1) };
        m_control->UpdateAssetDisplay();
        EXPECT_EQ(m_control->GetErrorButton(), nullptr) << "completed jobs clear the report";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(AssetProblemTest, ARemovedOrMissingAssetIsExplainedInAMessage)
    {
        {
            JobsStub jobs;
            m_control->SetCurrentAssetHint("props/crate.azmodel");
            m_control->SetSelectedAssetID(Crate);
            ASSERT_NE(m_control->GetErrorButton(), nullptr);
            QString shown;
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
        m_control->UpdateAssetDisplay();
        ASSERT_NE(m_control->GetErrorButton(), nullptr);
        m_control->OnClearButtonClicked();
        EXPECT_EQ(m_control->GetErrorButton(), nullptr) << "clearing the field clears the report";
    }
} // namespace
