#pragma once
// What the handler tests share: an editor stand-in that writes a widget's value
// into its node when the widget asks and counts finished edits, a hierarchy of
// reflected objects whose first-level field nodes a test picks by name, and
// attribute readers over plain values.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Editor/ShowWidget.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace VqTest
{
    //! Plays the reflected property editor that owns one widget.
    class HandlerOwningEditor : public VqToolsFramework::PropertyEditorGUIMessagesBus::Handler
    {
    public:
        HandlerOwningEditor(VqToolsFramework::PropertyHandlerBase& handler, QWidget* widget, VqToolsFramework::InstanceDataNode* node)
            : m_handler(handler)
            , m_widget(widget)
            , m_node(node)
        {
            BusConnect();
        }
        ~HandlerOwningEditor() override { BusDisconnect(); }
        void RequestWrite(QWidget* editorGUI) override
        {
            m_heardFromDestroyed += editorGUI && editorGUI == m_destroyed ? 1 : 0;
            if (editorGUI == m_widget)
            {
                ++m_writes;
                if (m_node)
                {
                    m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
                }
                if (m_destroyWhenWritten)
                {
                    // As an editor whose refresh after the write rebuilds its rows.
                    GiveUp(editorGUI);
                }
            }
        }
        void OnEditingFinished(QWidget* editorGUI) override
        {
            m_heardFromDestroyed += editorGUI && editorGUI == m_destroyed ? 1 : 0;
            if (editorGUI != m_widget)
            {
                return;
            }
            ++m_finished;
            if (m_destroyWhenFinished)
            {
                // As an editor that rebuilds its rows when an edit ends.
                GiveUp(editorGUI);
            }
        }

        //! The widget goes inside its own signal.
        void GiveUp(QWidget* editorGUI)
        {
            m_handler.DestroyGUI(editorGUI);
            m_destroyed = editorGUI;
            m_widget = nullptr;
            if (m_deletesDeliveredInside)
            {
                // As a rebuild in the event loop of a question the edit asked: deferred deletes posted there are
                // delivered there.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }

        VqToolsFramework::PropertyHandlerBase& m_handler;
        QWidget* m_widget;
        VqToolsFramework::InstanceDataNode* m_node;
        int m_writes = 0;
        int m_finished = 0;
        bool m_destroyWhenFinished = false;
        bool m_destroyWhenWritten = false;
        bool m_deletesDeliveredInside = false;
        QWidget* m_destroyed = nullptr; //!< compared only, never used
        int m_heardFromDestroyed = 0; //!< requests from the widget after it was destroyed
    };

    //! The handler's control for the node on `host`, `width` wide, its values read and the host shown active; null
    //! when the host could not be shown.
    inline QPointer<QWidget> ShownControl(VqToolsFramework::PropertyHandlerBase& handler, QWidget& host, VqToolsFramework::InstanceDataNode* node, int width)
    {
        host.resize(width, 24);
        QPointer<QWidget> control(handler.CreateGUI(&host));
        handler.ReadValuesIntoGUI_Internal(control, node);
        return ShowActive(host) ? control : QPointer<QWidget>();
    }

    //! What an editor that destroys its widget from one of its signals must see of a widget that goes only once the
    //! input that raised it is handled: nothing more heard from the widget, the widget hidden at once and deleted
    //! when deferred deletes run.
    template<class Widget>
    void ExpectGoneOnceTheInputIsHandled(const HandlerOwningEditor& editor, const QPointer<Widget>& widget)
    {
        EXPECT_EQ(editor.m_heardFromDestroyed, 0) << "a widget given up says nothing more";
        EXPECT_TRUE(widget.isNull() || widget->isHidden()) << "the widget is gone from sight at once";
        // A delete held for the end of the input is made from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(widget.isNull()) << "and deleted once deferred deletes run";
    }

    //! The same for an editor that destroys its widget as the edit ends: the edit ended once.
    template<class Widget>
    void ExpectGivenUpOnceTheInputIsHandled(const HandlerOwningEditor& editor, const QPointer<Widget>& widget)
    {
        EXPECT_EQ(editor.m_finished, 1);
        ExpectGoneOnceTheInputIsHandled(editor, widget);
    }

    //! Objects of one reflected type as one hierarchy; fields are found by their reflected name.
    class ObjectTree
    {
    public:
        template<class T>
        ObjectTree(VQ::SerializeContext& context, std::vector<T*> objects)
        {
            for (T* object : objects)
            {
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<T>::Uuid());
            }
            m_hierarchy.Build(&context, 0);
        }

        VqToolsFramework::InstanceDataNode* Field(const char* name)
        {
            for (auto& child : m_hierarchy.GetChildren())
            {
                if (child.GetElementMetadata() && std::strcmp(child.GetElementMetadata()->m_name, name) == 0)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        VqToolsFramework::InstanceDataHierarchy m_hierarchy;
    };

    //! An attribute holding a value, with a reader over it.
    template<class T>
    struct ValueAttribute
    {
        explicit ValueAttribute(T value)
            : m_attribute(std::move(value))
            , m_reader(nullptr, &m_attribute)
        {
        }
        VqToolsFramework::PropertyAttributeReader* operator->() { return &m_reader; }
        VqToolsFramework::PropertyAttributeReader* Reader() { return &m_reader; }

        VQ::AttributeData<T> m_attribute;
        VqToolsFramework::PropertyAttributeReader m_reader;
    };

    //! The asset processor as the handlers see it: known sources, safe folders and watched roots are set by the test.
    class AssetSystemStub : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        AssetSystemStub() { BusConnect(); }
        ~AssetSystemStub() override { BusDisconnect(); }

        bool GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) override
        {
            for (const auto& [source, folder] : m_sources)
            {
                if (source == sourcePath)
                {
                    assetInfo.m_relativePath = source;
                    watchFolder = folder;
                    return true;
                }
            }
            return false;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        bool GetAssetSafeFolders(VQStd::vector<VQStd::string>& folders) override
        {
            folders = m_safeFolders;
            return m_hasSafeFolders;
        }
        bool GenerateRelativeSourcePath(const VQStd::string& sourcePath, VQStd::string& relativePath, VQStd::string& rootFolder) override
        {
            for (const VQStd::string& root : m_roots)
            {
                if (sourcePath.rfind(root + "/", 0) == 0)
                {
                    relativePath = sourcePath.substr(root.size() + 1);
                    rootFolder = root;
                    return true;
                }
            }
            return false;
        }

        std::vector<std::pair<VQStd::string, VQStd::string>> m_sources; //!< relative source path, watch folder
        VQStd::vector<VQStd::string> m_safeFolders;
        bool m_hasSafeFolders = true;
        VQStd::vector<VQStd::string> m_roots;
    };
} // namespace VqTest
