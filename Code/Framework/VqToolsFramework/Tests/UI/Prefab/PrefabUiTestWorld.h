#pragma once
// The world of the prefab UI tests: a live prefab system with the street of
// three prefab levels (Street > Car > Lamp) loaded from files in a temporary
// project, a Qt application, local file IO, a user-settings provider and
// stand-ins for the asset processor and the asset catalog.

#include "Prefab/PrefabHierarchyFixture.h"
#include "Slice/SliceToolingStandIns.h"
#include "PrefabUiStandIns.h"

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqToolsFramework/API/EditorRequestBus.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <string>
#include <vector>

namespace VqPrefabUiTest
{
    class PrefabUiTestWorld : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            VqTest::EditorApplication();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_assets.m_safeFolders = { m_project.Path().string().c_str() };
            VqTest::PrefabHierarchyFixture::SetUp();
        }
        void TearDown() override
        {
            VqTest::PrefabHierarchyFixture::TearDown();
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        std::string ProjectPath(const std::string& relative) const { return (m_project.Path() / relative).string(); }

        //! Answers the next message box with the button and records "title | text".
        void AnswerMessageBox(QMessageBox::StandardButton button, std::function<void()> then = {})
        {
            VqTest::AnswerNextModal(
                [this, button, then](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    m_boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                    if (then)
                    {
                        then();
                    }
                    box->button(button)->click();
                });
        }

        VQ::IO::LocalFileIO m_fileIO;
        VqSliceTest::LocalUserSettings m_userSettings;
        VqSliceTest::AssetProcessorStandIn m_assets;
        VqSliceTest::CatalogStandIn m_catalog;
        //! Runs the call and fails if it opened a modal window.
        template<class Fn>
        void ExpectNoModal(Fn&& call)
        {
            EXPECT_FALSE(VqTest::OpensModal(std::forward<Fn>(call)));
        }

        std::vector<std::string> m_boxes;
    };
} // namespace VqPrefabUiTest
