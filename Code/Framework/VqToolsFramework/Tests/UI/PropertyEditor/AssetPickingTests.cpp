#include "HandlerTestSupport.h"

#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VQ::Data::AssetId;

    const AssetId Barrel(VQ::Uuid::CreateString("{31313131-4242-5353-6464-757575757575}"), 1);
    const AssetId Sound(VQ::Uuid::CreateString("{86868686-9797-0808-1919-202020202020}"), 0);
    const VQ::Data::AssetType ModelType = VQ::Uuid::CreateString("{C1C1C1C1-D2D2-E3E3-F4F4-050505050505}");
    const VQ::Data::AssetType AudioType = VQ::Uuid::CreateString("{C2C2C2C2-D2D2-E3E3-F4F4-050505050505}");

    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{6C8EA024-3B5D-4F79-9B12-7D8E9FA0B123}")
        std::vector<AssetId> m_edited;
        void Edit(const AssetId& id, const VQ::Data::AssetType&) { m_edited.push_back(id); }
    };

    QMimeData* AssetsData(std::vector<std::pair<AssetId, VQ::Data::AssetType>> assets)
    {
        auto* data = new QMimeData();
        EditorAssetMimeDataContainer container;
        for (const auto& [id, type] : assets)
        {
            container.AddEditorAsset(id, type);
        }
        container.AddToMimeData(data);
        return data;
    }

    //! Chooses the menu entry with the text once the context menu is open.
    void ChooseFromMenu(const QString& text, bool* enabled = nullptr)
    {
        VqTest::AnswerNextPopup([text, enabled](QWidget* window)
            {
                auto* menu = qobject_cast<QMenu*>(window);
                if (!menu)
                {
                    return;
                }
                for (QAction* action : menu->actions())
                {
                    if (action->text() == text)
                    {
                        if (enabled)
                        {
                            *enabled = action->isEnabled();
                        }
                        if (action->isEnabled())
                        {
                            menu->setActiveAction(action);
                            QTest::keyClick(menu, Qt::Key_Return);
                            return;
                        }
                    }
                }
                menu->close();
            });
    }

    class AssetPickingTest : public VqTest::EditorTest
    {
    protected:
        AssetPickingTest()
        {
            VQ::Data::AssetId::Reflect(&m_app.Serialize());
            EditorAssetMimeDataContainer::Reflect(&m_app.Serialize());
            m_control = std::make_unique<PropertyAssetCtrl>();
            m_control->SetCurrentAssetType(ModelType);
            m_control->resize(240, 24);
            m_control->show();
        }

        bool Drop(QMimeData* data)
        {
            const QPoint at(100, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &enter);
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &drop);
            return drop.isAccepted();
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        std::unique_ptr<PropertyAssetCtrl> m_control;
    };

    TEST_F(AssetPickingTest, ADropSelectsTheFirstAcceptableAsset)
    {
        std::unique_ptr<QMimeData> wrong(AssetsData({ { Sound, AudioType } }));
        EXPECT_FALSE(Drop(wrong.get()));
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
        std::unique_ptr<QMimeData> mixed(AssetsData({ { Sound, AudioType }, { Barrel, ModelType } }));
        EXPECT_TRUE(Drop(mixed.get()));
        EXPECT_EQ(m_control->GetSelectedAssetID(), Barrel);
        EXPECT_FALSE(m_control->CanAcceptAsset(AssetId(), ModelType));
        EXPECT_FALSE(m_control->CanAcceptAsset(Barrel, VQ::Uuid()));
    }

    TEST_F(AssetPickingTest, TheContextMenuCopiesAndPastesAssetReferences)
    {
        bool copyEnabled = true;
        ChooseFromMenu("Copy asset reference", &copyEnabled);
        m_control->ShowContextMenu(QPoint(5, 5));
        EXPECT_FALSE(copyEnabled) << "nothing to copy without an asset";

        m_control->SetSelectedAssetID(Barrel);
        ChooseFromMenu("Copy asset reference");
        m_control->ShowContextMenu(QPoint(5, 5));
        AssetId copied;
        ASSERT_TRUE(m_control->IsCorrectMimeData(QApplication::clipboard()->mimeData(), &copied));
        EXPECT_EQ(copied, Barrel);

        PropertyAssetCtrl other;
        other.SetCurrentAssetType(ModelType);
        ChooseFromMenu("Paste asset reference");
        other.ShowContextMenu(QPoint(5, 5));
        EXPECT_EQ(other.GetSelectedAssetID(), Barrel);
    }

    TEST_F(AssetPickingTest, TheEditButtonRunsItsCallbackOrExplainsThatNothingCanEdit)
    {
        Owner owner;
        VQ::AttributeMemberFunction<void (Owner::*)(const AssetId&, const VQ::Data::AssetType&)> edit(&Owner::Edit);
        m_control->SetSelectedAssetID(Barrel);
        m_control->SetEditButtonVisible(true);
        m_control->SetEditNotifyTarget(&owner);
        m_control->SetEditNotifyCallback(
            static_cast<PropertyAssetCtrl::EditCallbackType*>(edit.RTTI_AddressOf(PropertyAssetCtrl::EditCallbackType::TYPEINFO_Uuid())));
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(owner.m_edited, (std::vector<AssetId>{ Barrel }));

        m_control->SetEditNotifyCallback(nullptr);
        QString title;
        VqTest::AnswerNextModal([&title](QWidget* window)
            {
                if (auto* box = qobject_cast<QMessageBox*>(window))
                {
                    title = box->windowTitle();
                    box->accept();
                }
            });
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(title, "Unable to Edit Asset");

        m_control->SetThumbnailCallback(
            static_cast<PropertyAssetCtrl::EditCallbackType*>(edit.RTTI_AddressOf(PropertyAssetCtrl::EditCallbackType::TYPEINFO_Uuid())));
        emit m_control->GetThumbnail()->clicked();
        EXPECT_EQ(owner.m_edited.size(), 2u) << "a thumbnail click runs the thumbnail callback";
    }
} // namespace
