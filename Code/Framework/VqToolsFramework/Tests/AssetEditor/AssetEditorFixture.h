#pragma once
// The world of the asset editor's tests: a reflected generic asset type with
// its handler ("Note", extension "note"), two more types (one offered without
// a handler, one not offered), an asset manager, local file IO, the widget
// pools and handler registry a document property editor needs, and a window
// inside a holder widget that stands for the host's pane. A catalog stand-in
// and a creation listener serve the tests of catalog following.

// The settings registry declares names that Qt defines as macros: it comes before any Qt header.
#include "Support/ScopedSettingsRegistry.h"

#include <VqToolsFramework/AssetEditor/AssetEditorTab.h>
#include <VqToolsFramework/AssetEditor/AssetEditorUserSettings.h>
#include <VqToolsFramework/AssetEditor/AssetEditorValidationBus.h>
#include <VqToolsFramework/AssetEditor/AssetEditorWidget.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>

#include "Common/ReflectionApplicationStub.h"
#include "Editor/EditorTestHost.h"

#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>

namespace VqAssetEditorTest
{
    using namespace VqToolsFramework::AssetEditor;

    class NoteAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(NoteAsset, "{5E8B1C2A-7D3F-4A61-9C0E-2B4D6F8A1C37}", VQ::Data::AssetData)
        VQStd::string m_text;
    };

    //! Offered for editing, but no handler: it qualifies with an empty display name.
    class NamelessAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(NamelessAsset, "{9A2C4E6F-1B3D-4F5A-8C7E-0D2F4A6C8E10}", VQ::Data::AssetData)
    };

    //! Not offered for editing.
    class HiddenAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(HiddenAsset, "{3F5A7C9E-2D4B-4C6E-8A0F-1B3D5F7A9C21}", VQ::Data::AssetData)
    };

    class AssetEditorWidgetTest : public VqTest::EditorTest
    {
    protected:
        AssetEditorWidgetTest()
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<NoteAsset>()
                ->Version(1)
                ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor), true)
                ->Field("text", &NoteAsset::m_text);
            serialize.Class<NamelessAsset>()->Version(1)->Attribute(
                VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor), true);
            serialize.Class<HiddenAsset>()->Version(1);
            AssetEditorWidgetUserSettings::Reflect(&serialize);
            m_registry->SetContext(&serialize);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_handler = std::make_unique<VqFramework::GenericAssetHandler<NoteAsset>>("Note", "Other", "note", VQ::Uuid(), &serialize);
            m_handler->Register();

            m_holder = std::make_unique<QWidget>();
            m_pane = new QWidget(m_holder.get());
            m_window = new AssetEditorWidget(m_pane);
            m_holder->show();
        }
        ~AssetEditorWidgetTest() override
        {
            m_holder.reset();
            m_ready.Release();
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_handler.get());
            m_handler.reset();
            VQ::Data::AssetManager::Destroy();
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        VqQtComponents::TabWidget& Tabs() { return *m_window->GetTabWidget(); }
        AssetEditorTab* TabAt(int i) { return qobject_cast<AssetEditorTab*>(Tabs().widget(i)); }
        //! Whichever property editor the tab shows.
        static QWidget* EditorOf(AssetEditorTab* tab)
        {
            return tab->findChild<QWidget*>(QStringLiteral("AssetEditorWidgetPropertyEditor"));
        }
        QAction* FileAction(const QString& text)
        {
            auto* bar = qobject_cast<QMenuBar*>(m_window->layout()->menuBar());
            for (QAction* menu : bar->actions())
            {
                for (QAction* action : menu->menu()->actions())
                {
                    if (action->text() == text)
                    {
                        return action;
                    }
                }
            }
            return nullptr;
        }
        //! A clean tab: the tab waits for the asset, and the asset manager then reports it ready.
        AssetEditorTab* OpenReadyNote(const char* text)
        {
            const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
            m_ready = VQ::Data::AssetManager::Instance().CreateAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
            static_cast<NoteAsset*>(m_ready.GetData())->m_text = text;
            AssetEditorTab* tab = m_window->MakeNewTab(QStringLiteral("ready"));
            tab->LoadAsset(id, VQ::VqTypeInfo<NoteAsset>::Uuid(), QStringLiteral("ready"));
            EXPECT_FALSE(EditorOf(tab)->isEnabled()) << "waiting for the asset";
            VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetReady, m_ready);
            EXPECT_TRUE(EditorOf(tab)->isEnabled());
            return tab;
        }

        VQ::IO::LocalFileIO m_fileIO;
        VqTest::ReflectionApplicationStub m_app;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        std::unique_ptr<VqFramework::GenericAssetHandler<NoteAsset>> m_handler;
        // Before the window: its tabs' editors give their widgets back to these pools.
        VQ::InstancePoolManager m_pools;
        VqToolsFramework::PropertyEditorToolsSystem m_handlerRegistry;
        std::unique_ptr<QWidget> m_holder;
        QWidget* m_pane = nullptr;
        AssetEditorWidget* m_window = nullptr;
        VQ::Data::Asset<VQ::Data::AssetData> m_ready;
    };

    class CatalogStub : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogStub() { BusConnect(); }
        ~CatalogStub() override { BusDisconnect(); }
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            return id == m_info.m_assetId ? m_info : VQ::Data::AssetInfo();
        }
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override
        {
            return id == m_info.m_assetId ? m_info.m_relativePath : VQStd::string();
        }
        VQ::Data::AssetInfo m_info;
    };

    class CreationListener : public AssetEditorNotificationsBus::Handler
    {
    public:
        explicit CreationListener(const VQ::Uuid& id) { BusConnect(id); }
        ~CreationListener() override { BusDisconnect(); }
        void OnAssetCreated(const VQ::Data::AssetId& assetId) override { m_created = assetId; }
        VQ::Data::AssetId m_created;
    };
} // namespace VqAssetEditorTest
