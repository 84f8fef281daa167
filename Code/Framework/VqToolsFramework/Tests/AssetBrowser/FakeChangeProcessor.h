#pragma once
// An asset processor for the asset browser's file operations: it says it is
// ready (until told otherwise), records every change-report request as
// "<change type> <from> > <to>[ folder]", and answers them in order with the
// responses the test queued; with none left it drops the request, as a lost
// connection would. Also a way to click a button of the next message box.

#include "../Asset/FakeSocketConnection.h"
#include "AssetProcessorReadiness.h"

#include <Editor/AnswerModal.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace VqTest
{
    using ChangeRequest = VqFramework::AssetSystem::AssetChangeReportRequest;
    using ChangeResponse = VqFramework::AssetSystem::AssetChangeReportResponse;

    //! Notes each change-report request in requests and answers it with the front of answers; with none
    //! left the request is dropped. Both containers must outlive the connection that uses the responder.
    inline VqToolsFrameworkTest::FakeSocketConnection::Responder RecordingChangeResponder(
        std::vector<std::string>& requests, std::deque<ChangeResponse>& answers)
    {
        return [&requests, &answers](const VqToolsFrameworkTest::FakeSocketConnection::Frame& frame) -> std::optional<std::vector<VQ::u8>>
        {
            ChangeRequest request;
            VqFramework::AssetSystem::UnpackMessage(frame.m_payload.data(), frame.m_payload.size(), request);
            requests.push_back(std::to_string(static_cast<int>(request.m_type)) + " " + request.m_fromPath.c_str() + " > " +
                               request.m_toPath.c_str() + (request.m_isFolder ? " folder" : ""));
            if (answers.empty())
            {
                return std::nullopt;
            }
            ChangeResponse answer = answers.front();
            answers.pop_front();
            return VqToolsFrameworkTest::FakeSocketConnection::Pack(answer);
        };
    }

    class FakeChangeProcessor
    {
    public:
        using Response = ChangeResponse;

        FakeChangeProcessor() { m_connection.SetResponder(RecordingChangeResponder(m_requests, m_answers)); }

        //! Queues the answer to the next request.
        void Answer(bool success, std::vector<VQStd::string> lines = {})
        {
            m_answers.push_back(Response(VQStd::vector<VQStd::string>(lines.begin(), lines.end()), success));
        }

        VqToolsFrameworkTest::FakeSocketConnection m_connection;
        AssetProcessorReadiness m_readiness;
        std::deque<Response> m_answers;
        std::vector<std::string> m_requests;
    };

    //! Clicks the button with the text in the next modal message box, after noting the box's text; a box
    //! without that button is rejected.
    //! With attempts 0 the answer only looks at the first chance, so a box that never opens leaves nothing pending.
    inline void ClickInNextMessageBox(const QString& buttonText, QString* boxText = nullptr, int attempts = 500)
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
        }, attempts);
    }
} // namespace VqTest
