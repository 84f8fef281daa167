/*
 * Builds and tears down the entity inspector panel and decides which kind of component editor it
 * uses. The constructor prepares images and the label handler, then the form, palette and overlay,
 * joins the buses, and fills the panel once its actions exist. The destructor first ends a running
 * edit, then cuts the event and bus connections, and deletes the form last. A console variable
 * chooses the editor kind, and a change to it discards the pooled editors and rebuilds them.
 * Editor services are looked up through small static getters instead of being stored.
 */
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorOverlay.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqQtComponents/Components/Widgets/ComboBox.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

// The variable's name has to stay equal to DocumentPropertyEditorVariable below: the value is
// read, and a change to it recognised, by that string.
VQ_CVAR(bool, ed_enableDPEInspector, true, nullptr, static_cast<VQ::ConsoleFunctorFlags>(0x101),
    "If set, enables experimental Document Property Editor support for the Entity Inspector");

// The panel's images live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitEntityInspectorResources()
{
    // A linker may leave out resource objects of a static library that nothing refers to, and
    // paths beginning with ":/" would then find no image.
    Q_INIT_RESOURCE(EntityInspectorImages);
    Q_INIT_RESOURCE(OverrideImages);
}

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* EntityPropertyEditorActionContext = "zeno.context.editor.entitypropertyeditor";
        constexpr std::string_view DocumentPropertyEditorVariable = "ed_enableDPEInspector";

        // Registered whatever the override switch says now: it may be turned on while the editor runs, and the
        // component editors made after that label every row with an override label, which would show nothing
        // without its handler. One handler serves every panel, so it is registered only once.
        void RegisterPrefabOverrideLabelHandler()
        {
            auto* propertyEditorTools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            // A missing interface is an error only while override management is on; with it off,
            // the function just returns without registering.
            VQ_Assert(propertyEditorTools || !Prefab::IsInspectorOverrideManagementEnabled(),
                "EntityPropertyEditor - PropertyEditorToolsSystemInterface is not available for registering prefab override label handler.");
            if (!propertyEditorTools)
            {
                return;
            }
            // A throwaway node of the label's type serves as the question to the registry. The
            // first panel gets no handler back and registers one; a second panel finds that
            // handler and stops.
            VQ::Dom::Value label = VQ::Dom::Value::CreateNode(VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Name);
            label[VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Type.GetName()] = VQ::Dom::Value(Prefab::PrefabOverrideLabel::Name, false);
            if (propertyEditorTools->GetPropertyHandlerForNode(label))
            {
                return;
            }
            propertyEditorTools->RegisterHandler(PropertyEditorToolsSystemInterface::HandlerData{ Prefab::PrefabOverrideLabel::Name,
                []() -> PropertyHandlerInstance { return PropertyHandlerInstance(new Prefab::PrefabOverrideLabelHandler()); },
                [](const VQ::Uuid&) { return true; }, false });
        }
    } // namespace

    bool EntityPropertyEditor::IsDocumentPropertyEditorEnabled()
    {
        // Without a console, or when the variable cannot be read, the answer stays true, which
        // matches the variable's own default.
        bool enabled = true;
        if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
        {
            bool value = true;
            if (console->GetValueAs(DocumentPropertyEditorVariable, value) == VQ::GetValueResult::Success)
            {
                enabled = value;
            }
        }
        return enabled;
    }

    // The filter set here is only a starting value: m_isComponentFilterOverridden stays false, so
    // a refresh may replace it according to the selection.
    EntityPropertyEditor::EntityPropertyEditor(QWidget* parent, Qt::WindowFlags windowFlags, bool isLevelEntityEditor)
        : QWidget(parent, windowFlags)
        , m_isLevelEntityEditor(isLevelEntityEditor)
        , m_componentFilter(&AppearsInGameComponentMenu)
    {
        // Switching the editor kind rebuilds every card with the new value.
        m_consoleCommandExecutedHandler = VQ::ConsoleCommandInvokedEvent::Handler(
            [this](VQStd::string_view command, const VQ::ConsoleCommandContainer&, VQ::ConsoleFunctorFlags, VQ::ConsoleInvokedFrom)
            {
                // The event reports other console commands too, and those must not throw the
                // editors away.
                if (command != DocumentPropertyEditorVariable)
                {
                    return;
                }
                // The order matters: the shown state is dropped while the editors still exist,
                // deleteLater keeps each one alive until control is back in the event loop, and
                // emptying the pool at once stops UpdateContents from reusing an editor that is
                // about to be deleted.
                ClearInstances(true);
                for (ComponentEditor* editor : m_componentEditors)
                {
                    editor->deleteLater();
                }
                m_componentEditors.clear();
                UpdateContents();
            });
        if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
        {
            m_consoleCommandExecutedHandler.Connect(console->GetConsoleCommandInvokedEvent());
        }

InitToolsFrameworkResources();
        // Has to run before an image is loaded by resource path, as the drag icon is further down.
        InitEntityInspectorResources();

        RegisterPrefabOverrideLabelHandler();

        // These checks cover the moment of construction only. No pointer is kept, so a service
        // that goes away later shows up as null from its getter.
        VQ_Assert(PrefabPublic(), "EntityPropertyEditor requires a PrefabPublicInterface instance on Initialize.");
        VQ_Assert(InstanceUpdateExecutor(), "EntityPropertyEditor - Could not retrieve instance of InstanceUpdateExecutorInterface");
        VQ_Assert(ReadOnlyEntities(), "EntityPropertyEditor requires a ReadOnlyEntityPublicInterface instance on Initialize.");
        VQ_Assert(FocusMode(), "EntityPropertyEditor requires a FocusModeInterface instance on Initialize.");

        setObjectName(QStringLiteral("EntityPropertyEditor"));
        setAcceptDrops(true);

        m_gui = new EntityPropertyEditorUI();
        m_gui->setupUi(this);
        m_gui->m_entityNameEditor->setReadOnly(false);
        m_gui->m_entityDetailsLabel->setObjectName(QStringLiteral("LabelEntityDetails"));
        m_gui->m_entitySearchBox->setReadOnly(false);
        // With this policy Qt emits customContextMenuRequested instead of opening the line edit's
        // standard menu; the signal is connected to OnSearchContextMenu below.
        m_gui->m_entitySearchBox->setContextMenuPolicy(Qt::CustomContextMenu);
        m_gui->m_entitySearchBox->setClearButtonEnabled(true);
        VqQtComponents::LineEdit::applySearchStyle(m_gui->m_entitySearchBox);

        // Row numbers are not StatusType values: "Editor only" is row 1 while StatusEditorOnly is
        // 2. A row must therefore be converted, never cast, and the order of the names matters to
        // that conversion.
        m_itemNames = QStringList{ QStringLiteral("Universal"), QStringLiteral("Editor only") };
        // Owned by the combo box: setModel takes no ownership.
        auto* statusModel = new QStandardItemModel(static_cast<int>(m_itemNames.size()), 1, m_gui->m_statusComboBox);
        for (int row = 0; row < m_itemNames.size(); ++row)
        {
            auto* item = new QStandardItem(m_itemNames[row]);
            item->setCheckable(true);
            // A borrowed pointer: setItem hands the item to the model, so the entries of
            // m_comboItems are valid only as long as the model lives.
            m_comboItems.push_back(item);
            statusModel->setItem(row, 0, item);
        }
        // Setting a model can change the current index. The index signal is connected only near
        // the end of the constructor, so this does not reach OnStatusChanged as if the user had
        // chosen a status.
        m_gui->m_statusComboBox->setModel(statusModel);
        VqQtComponents::ComboBox::addCustomCheckStateStyle(m_gui->m_statusComboBox);

        m_gui->m_entityNameEditor->setReadOnly(false);
        m_gui->m_statusComboBox->setEnabled(true);
        m_gui->m_addComponentButton->setVisible(true);
        m_gui->m_componentListContents->setEnabled(true);
        // Cuts a long text at its start, so the end of a path, with the file name, stays readable.
        m_gui->m_prefabContainerText->setElideMode(Qt::ElideLeft);

        connect(m_gui->m_entityIcon, &QPushButton::clicked, this, &EntityPropertyEditor::BuildEntityIconMenu);
        connect(m_gui->m_addComponentButton, &QPushButton::clicked, this, &EntityPropertyEditor::OnAddComponent);
        connect(m_gui->m_entitySearchBox, &QLineEdit::textChanged, this, &EntityPropertyEditor::OnSearchTextChanged);
        connect(m_gui->m_entitySearchBox, &QWidget::customContextMenuRequested, this, &EntityPropertyEditor::OnSearchContextMenu);
        connect(m_gui->m_pinButton, &QToolButton::clicked, this, &EntityPropertyEditor::OpenPinnedInspector);

        m_componentPalette = new ComponentPaletteWidget(this, true);
        connect(m_componentPalette, &ComponentPaletteWidget::OnAddComponentEnd, this,
                [this]()
                {
                    // The rebuild is only queued here and runs on a later turn of the event loop,
                    // so the flag set on the next line is in place before it.
                    QueuePropertyRefresh();
                    m_shouldScrollToNewComponents = true;
                });
        HideComponentPalette();

        m_overlay = new EntityPropertyEditorOverlay(this, m_gui->m_componentListContents);
        UpdateOverlay();

        ToolsApplicationEventBus::Handler::BusConnect();
        VQ::EntitySystemBus::Handler::BusConnect();
        EntityPropertyEditorNotificationBus::Handler::BusConnect();
        EntityPropertyEditorRequestBus::Handler::BusConnect();
        EditorWindowUIRequestBus::Handler::BusConnect();
        // The notification bus is addressed by context id, so the id has to be fetched before
        // connecting. If nobody answers, the null id is used as the address.
        VqFramework::EntityContextId editorContextId = VqFramework::EntityContextId::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(editorContextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        ReadOnlyEntityPublicNotificationBus::Handler::BusConnect(editorContextId);

        m_spacer = nullptr;
        m_dragIcon = QIcon(QStringLiteral(":/Cursors/Grabbing.svg"));
        // The hot spot lies 10 pixels to the right of and 5 below the top left corner of the 16 by
        // 16 image.
        m_dragCursor = QCursor(m_dragIcon.pixmap(16, 16, QIcon::Normal, QIcon::Off), 10, 5);

        // The pointer is null until this request is answered, which is what the assert after it
        // detects. The panel only borrows the context and does not delete it.
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(m_serializeContext, "Failed to acquire application serialize context.");

        m_isBuildingProperties = false;
        setTabOrder(m_gui->m_entityNameEditor, m_gui->m_statusComboBox);
        setTabOrder(m_gui->m_statusComboBox, m_gui->m_addComponentButton);
        // OnEntityNameChanged is overloaded: this slot takes nothing, while the bus handler takes
        // an id and a name, so a bare member pointer would be ambiguous. String-based connections
        // are checked only at run time, so renaming a slot or signal here still compiles but no
        // longer connects.
        connect(m_gui->m_entityNameEditor, SIGNAL(editingFinished()), this, SLOT(OnEntityNameChanged()));
        connect(m_gui->m_statusComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnStatusChanged(int)));

        // The action pointers are null until this call, so it comes before the first fill of the
        // panel.
        CreateActions();
        UpdateContents();

        EditorEntityContextNotificationBus::Handler::BusConnect();
        // Clicks anywhere in the panel's list select component editors, whichever child receives them.
        qApp->installEventFilter(this);
        const VqFramework::EntityContextId entityContextId = GetEntityContextId();
        ComponentModeFramework::EditorComponentModeNotificationBus::Handler::BusConnect(entityContextId);
        ViewportEditorModeNotificationsBus::Handler::BusConnect(entityContextId);

        // Paired with the removal in the destructor, which must name the same context.
        AssignWidgetToActionContextHelper(EntityPropertyEditorActionContext, this);
    }

    // Like the getters after it, returns null while the service is not registered, so the result
    // should be checked and not kept across events. The container service is the one the
    // constructor does not assert.
    Prefab::PrefabPublicInterface* EntityPropertyEditor::PrefabPublic()
    {
        return VQ::Interface<Prefab::PrefabPublicInterface>::Get();
    }

    ReadOnlyEntityPublicInterface* EntityPropertyEditor::ReadOnlyEntities()
    {
        return VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
    }

    Prefab::InstanceUpdateExecutorInterface* EntityPropertyEditor::InstanceUpdateExecutor()
    {
        return VQ::Interface<Prefab::InstanceUpdateExecutorInterface>::Get();
    }

    FocusModeInterface* EntityPropertyEditor::FocusMode()
    {
        return VQ::Interface<FocusModeInterface>::Get();
    }

    ContainerEntityInterface* EntityPropertyEditor::ContainerEntities()
    {
        return VQ::Interface<ContainerEntityInterface>::Get();
    }

    EntityPropertyEditor::~EntityPropertyEditor()
    {
        // An edit in progress finishes while the panel is whole, as when the focus leaves it: QWidget's
        // destructor would take the focus away only after this part is gone, and the finished edit's
        // change handlers would reach a panel that no longer is one.
        if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
        {
            // Has to stay the first step, because handlers set off by the finished edit may still
            // need the form and the buses that are taken away below.
            focused->clearFocus();
        }
        RemoveWidgetFromActionContextHelper(EntityPropertyEditorActionContext, this);
        // The filter sits on the application and so sees events of objects outside the panel too,
        // including those caused by the deletions below.
        qApp->removeEventFilter(this);

        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        ComponentModeFramework::EditorComponentModeNotificationBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        ReadOnlyEntityPublicNotificationBus::Handler::BusDisconnect();
        EditorWindowUIRequestBus::Handler::BusDisconnect();
        EntityPropertyEditorRequestBus::Handler::BusDisconnect();
        EntityPropertyEditorNotificationBus::Handler::BusDisconnect();
        VQ::EntitySystemBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        // The constructor does not join this bus; the call covers a panel that was connected to it
        // later.
        VQ::TickBus::Handler::BusDisconnect();

        // This set holds the pinned entities only. A panel that follows the selection has its
        // connections dropped by the calls after the loop.
        for (const VQ::EntityId& entityId : m_overrideSelectedEntityIds)
        {
            DisconnectFromEntityBuses(entityId);
        }
        // What the per-entity connections of a followed selection left connected.
        FocusModeNotificationBus::Handler::BusDisconnect();
        // Given no id, the call leaves whichever addresses are still connected, so the entities
        // need not be known here.
        PropertyEditorEntityChangeNotificationBus::MultiHandler::BusDisconnect();
        EditorInspectorComponentNotificationBus::MultiHandler::BusDisconnect();

        // A drag not yet deleted must not report its end to a panel that is going away.
        for (QDrag* drag : findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly))
        {
            // Deleting a QObject emits destroyed, so the connections to this panel are cut first.
            // Left to QObject's own child clean-up, the drag would die only after the panel's
            // members are gone. Deleting inside the loop does not disturb it, since findChildren
            // returned a separate list.
            drag->disconnect(this);
            delete drag;
        }
        // Comes last because the steps above can still lead to code that uses the form.
        delete m_gui;
        m_gui = nullptr;
    }

    void EntityPropertyEditor::SetAddComponentMenuFilter(ComponentFilter componentFilter)
    {
        // No function is no filter of the caller's: every refresh, copy and paste calls the filter, so the panel
        // goes back to choosing one by the kind of selection, as it does before any filter is set.
        if (!componentFilter)
        {
            // Filter and flag change together, which restores the state the constructor set up:
            // with the flag false, the next refresh chooses by the kind of selection again.
            m_componentFilter = &AppearsInGameComponentMenu;
            m_isComponentFilterOverridden = false;
            return;
        }
        // The emptiness test has to come before this move, which may leave the parameter empty. No
        // refresh is queued in either branch, so what is already shown stays until the next one.
        m_componentFilter = std::move(componentFilter);
        m_isComponentFilterOverridden = true;
    }
} // namespace VqToolsFramework
