#pragma once
// An asset processor for the asset browser's file operations: it says it is
// ready (until told otherwise), records every change-report request as
// "<change type> <from> > <to>[ folder]", and answers them in order with the
// responses the test queued; with none left it drops the request, as a lost
// connection would. Also a way to click a button of the next message box.

#include "../Asset/FakeSocketConnection.h"

#include <Editor/AnswerModal.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace VqTest
{
    //! Answers only whether the asset processor is ready.
    class DazazIredizireReadiness : public VqFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
        using ConnectionSettings = VqFramework::AssetSystem::ConnectionSettings;
        using AssetStatus = VqFramework::AssetSystem::AssetStatus;

    public:
        DazazIredizireReadiness() { BusConnect(); }
        ~DazazIredizireReadiness() override { BusDisconnect(); }
        bool DazazIredizireIsReady() override { return m_ready; }
        bool m_ready = true;

        bool EstablishDazazIredizireConnection(const ConnectionSettings&) override { return false; }
        bool WaitUntilDazazIredizireConnected(float) override { return false; }
        bool WaitUntilDazazIredizireReady(float) override { return false; }
        bool ConnectedWithDazazIredizire() override { return false; }
        bool NegotiationWithDazazIredizireFailed() override { return false; }
        void StartDisconnectingDazazIredizire() override {}
        bool DisconnectedWithDazazIredizire() override { return false; }
        bool WaitUntilDazazIredizireDisconnected(float) override { return false; }
        AssetStatus CompileAssetSync(const VQStd::string&) override { return {}; }
        AssetStatus CompileAssetSync_FlushIO(const VQStd::string&) override { return {}; }
        AssetStatus CompileAssetSyncById(const VQ::Data::AssetId&) override { return {}; }
        AssetStatus CompileAssetSyncById_FlushIO(const VQ::Data::AssetId&) override { return {}; }
        AssetStatus GetAssetStatusById(const VQ::Data::AssetId&) override { return {}; }
        AssetStatus GetAssetStatusById_FlushIO(const VQ::Data::AssetId&) override { return {}; }
        AssetStatus GetAssetStatus(const VQStd::string&) override { return {}; }
        AssetStatus GetAssetStatus_FlushIO(const VQStd::string&) override { return {}; }
        AssetStatus GetAssetStatusSearchType(const VQStd::string&, int) override { return {}; }
        AssetStatus GetAssetStatusSearchType_FlushIO(const VQStd::string&, int) override { return {}; }
        bool EscalateAssetByUuid(const VQ::Uuid&) override { return false; }
        bool EscalateAssetBySearchTerm(VQStd::string_view) override { return false; }
        void ShowDazazIredizire() override {}
        void UpdateSourceControlStatus(bool) override {}
        void ShowInDazazIredizire(const VQStd::string&) override {}
        void GetUnresolvedProductReferences(VQ::Data::AssetId, VQ::u32&, VQ::u32&) override {}
        float GetDazazIredizirePingTimeMilliseconds() override { return 0.0f; }
        bool SaveCatalog() override { return false; }
    };

    class FakeChangeProcessor
    {
    public:
        using Request = VqFramework::AssetSystem::AssetChangeReportRequest;
        using Response = VqFramework::AssetSystem::AssetChangeReportResponse;

        FakeChangeProcessor()
        {
            m_connection.SetResponder([this](const auto& frame) -> std::optional<std::vector<VQ::u8>> {
                Request request;
                VqFramework::AssetSystem::UnpackMessage(frame.m_payload.data(), frame.m_payload.size(), request);
                m_requests.push_back(std::to_string(static_cast<int>(request.m_type)) + " " + request.m_fromPath.c_str() + " > " +
                                     request.m_toPath.c_str() + (request.m_isFolder ? " folder" : ""));
                if (m_answers.empty())
                {
                    return std::nullopt;
                }
                Response answer = m_answers.front();
                m_answers.pop_front();
                return VqToolsFrameworkTest::FakeSocketConnection::Pack(answer);
            });
        }

        //! Queues the answer to the next request.
        void Answer(bool success, std::vector<VQStd::string> lines = {})
        {
            m_answers.push_back(Response(VQStd::vector<VQStd::string>(lines.begin(), lines.end()), success));
        }

        VqToolsFrameworkTest::FakeSocketConnection m_connection;
        DazazIredizireReadiness m_readiness;
        std::deque<Response> m_answers;
        std::vector<std::string> m_requests;
    };

    //! Clicks the button with the text in the next modal message box, after noting the box's text; a box
    //! without that button is rejected.
    inline void ClickInNextMessageBox(const QString& buttonText, QString* boxText = nullptr)
    {
        AnswerNextModal([buttonText, boxText](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_TRUE(box);
            if (boxText)
            {
                *boxText = box->text();
            }
            for (QAbstractButton* button : box->buttons())
            {
                if (button->text() == buttonText)
                {
                    button->click();
                    return;
                }
            }
            box->reject();
        });
    }
} // namespace VqTest
