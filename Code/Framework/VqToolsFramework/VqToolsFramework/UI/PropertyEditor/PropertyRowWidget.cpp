/*
 * Builds and runs one line of the property tree: an indented name on the left, and on the right a
 * handler's widget or a default text, with container buttons. Rows are reusable: Initialize fills
 * one from a node and resolves its handler, ConsumeChildWidget embeds the widget, and Clear
 * restores the blank state Initialize requires. A parent must be initialized before its children,
 * whose buttons and reordering depend on its container flags. User actions leave as signals
 * carrying the source node; listeners may destroy the row, so code that still needs it afterwards
 * checks a QPointer.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/ButtonInClick.h>
#include <VqQtComponents/Components/Widgets/CheckBox.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QEvent>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The row's icons live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitPropertyRowImages()
{
    // A linker may drop a static library's resource initializer that nothing refers to, and the
    // icon paths would then find no image.
    Q_INIT_RESOURCE(PropertyRowImages);
}

namespace VqToolsFramework
{
    namespace
    {
        // A row starts from the first name unless its edit data gives another; the second replaces
        // it for values marked with an enum type, and the third is what a toggle group asks for.
        constexpr VQ::u32 DefaultHandlerName = 0xe35e00df;
        constexpr VQ::u32 ComboBoxHandlerName = 0x858d0ae9;
        constexpr VQ::u32 CheckBoxHandlerName = 0x1e7b08ed;

        struct RowIcons
        {
            QIcon m_delete;
            QIcon m_add;
        };

        //! Shared by every row; made on first use, once per process.
        const RowIcons& Icons()
        {
            // The language runs a local static's initializer once, even with several callers. The
            // resources are registered inside it, ahead of the icons that are loaded from them.
            static const RowIcons icons = []
            {
                VqQtComponents::Style::initializeResources();
                InitPropertyRowImages();
                return RowIcons{ QIcon(QStringLiteral(":/stylesheet/img/UI20/delete-16.svg")),
                    QIcon(QStringLiteral(":/stylesheet/img/UI20/add-16.svg")) };
            }();
            return icons;
        }

        QCursor GrabCursor()
        {
            // Resources are initialized here too, because a row that gets its remove button asks
            // for this cursor before it asks for the icons.
            VqQtComponents::Style::initializeResources();
            return QCursor(QIcon(QStringLiteral(":/Cursors/Grab_release.svg")).pixmap(16, 16, QIcon::Normal, QIcon::Off), 5, 2);
        }

        //! CRC-32 of the text with ASCII letters lower-cased; 0 for an empty text.
        VQ::u32 NameIdentifier(const QByteArray& text)
        {
            return text.isEmpty() ? 0 : VQ::u32(VQ::Crc32(text.constData(), static_cast<std::size_t>(text.size()), true));
        }
    } // namespace

    PropertyRowWidget::PropertyRowWidget(QWidget* parent)
        : QFrame(parent)
    {
        // With the vertical policy Maximum a row does not grow past its size hint, so spare height
        // in the editor does not stretch it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

        m_mainLayout = new QHBoxLayout();
        m_mainLayout->setSpacing(0);
        m_mainLayout->setContentsMargins(0, 1, 0, 1);

        m_leftAreaContainer = new QWidget(this);
        // The value area is as narrow as its fields allow (no fixed minimum): in a narrow dock the
        // label elides first, and a row whose fields cannot fit makes the editor scroll.
        m_middleAreaContainer = new QWidget(this);

        m_leftHandSideLayout = new QVBoxLayout(m_leftAreaContainer);
        m_leftHandSideLayout->setSpacing(0);
        m_leftHandSideLayout->setContentsMargins(0, 0, 0, 0);

        m_middleLayout = new QHBoxLayout();
        m_middleLayout->setSpacing(0);
        m_middleLayout->setContentsMargins(0, 0, 0, 0);
        m_leftHandSideLayout->addLayout(m_middleLayout);

        m_rightHandSideLayout = new QHBoxLayout(m_middleAreaContainer);
        m_rightHandSideLayout->setSpacing(0);
        m_rightHandSideLayout->setContentsMargins(0, 0, 0, 0);

        m_buttonLayout = new QHBoxLayout();
        m_buttonLayout->setSpacing(4);
        m_buttonLayout->setContentsMargins(0, 0, 0, 0);

        m_indicatorButton = new QToolButton(this);
        m_indicatorButton->setObjectName(QStringLiteral("Indicator"));
        m_indicatorButton->setFixedSize(16, 16);
        m_indicatorButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

        m_nameLabel = new VqQtComponents::ElidingLabel(QString(), this);
        m_nameLabel->setObjectName(QStringLiteral("Name"));
        // A value that differs from the slice the object comes from is named in bold, as an overridden
        // property is in the document property editor; the rule reads the row's own mark, so it holds
        // under whatever sheet the application installs.
        m_nameLabel->setStyleSheet(QStringLiteral("VqToolsFramework--PropertyRowWidget[IsOverridden=\"true\"] #Name { font-weight: bold }"));

        m_defaultLabel = new QLabel(this);
        m_defaultLabel->setObjectName(QStringLiteral("DefaultLabel"));
        m_defaultLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

        // The spacer belongs to m_middleLayout once it is added below; the pointer is kept because
        // the indentation is changed by resizing this item.
        m_indent = new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);

        // The stretch factors share the width 2 to 3: of 500 pixels the name gets about 200 and
        // the value 300. SetNameLabel changes them when the name is empty.
        m_mainLayout->addWidget(m_leftAreaContainer, 2, Qt::AlignLeft);
        m_mainLayout->addWidget(m_middleAreaContainer, 3);
        m_rightHandSideLayout->addStretch();
        m_rightHandSideLayout->addLayout(m_buttonLayout);
        // These positions matter: indicator 0, indent 1, name 2. UpdateDropDownArrow later inserts
        // the expander at index 2, which places it between the indent and the name.
        m_middleLayout->addWidget(m_indicatorButton);
        m_middleLayout->addSpacerItem(m_indent);
        m_middleLayout->addWidget(m_nameLabel);
        // Index 0 puts the text ahead of the stretch that pushes the buttons to the right edge.
        // The handler's widget is inserted at the same place later.
        m_rightHandSideLayout->insertWidget(0, m_defaultLabel, 1);
        m_defaultLabel->hide();
        m_indicatorButton->hide();

        setLayout(m_mainLayout);
    }

    PropertyRowWidget::~PropertyRowWidget()
    {
        // A listener of a button's click may destroy this row while that click is still being
        // delivered, so the button in question is settled with ButtonInClick before the child
        // widgets go.
        VqQtComponents::ButtonInClick::releaseWithOwner(m_buttonInClick, this);
    }

    // Used in place of a plain delete because the row may be cleared or set up again from within
    // the button's own click. The pointer is nulled at once, so the code that makes buttons sees
    // none and can create a new one.
    void PropertyRowWidget::ReleaseContainerButton(QPointer<QToolButton>& button)
    {
        VqQtComponents::ButtonInClick::release(m_buttonInClick, button.data());
        button = nullptr;
    }

    // Sets up a blank or cleared row for a node. m_isContainer and m_expanded are not reset here,
    // so a reused row depends on Clear having run. A null node gives a row without name, handler
    // or container state, which the group overload builds on.
    void PropertyRowWidget::Initialize(PropertyRowWidget* parent, InstanceDataNode* node, int depth, int labelWidth)
    {
        // Painting stays off until the end, so the row is not drawn half set up.
        setUpdatesEnabled(false);
        VQ_Assert(!m_initialized, "Cannot re-initialize a Property row without uninitializing it.");
        m_initialized = true;
        m_hasChildRows = false;
        m_selected = false;
        m_selectionEnabled = false;
        m_parentRow = parent;
        m_changeNotifiers.clear();
        m_changeValidators.clear();
        m_editingCompleteNotifiers.clear();
        m_containerSize = 0;
        m_valueText.clear();
        m_leftAreaContainer->show();
        m_sourceNode = node;
        m_depth = depth;
        m_labelWidth = labelWidth;
        // A reused row may still carry the grab cursor from its time as a container or an element;
        // the button code below sets it again where it applies.
        unsetCursor();

        const VQStd::string name = node ? GetNodeDisplayName(*node) : VQStd::string();
        SetNameLabel(name.c_str());
        setToolTip(QString());
        m_nameLabel->setDescription(QString());
        m_forbidExpansion = false;
        m_containerEditable = false;
        m_isMultiSizeContainer = false;
        m_isFixedSizeOrSmartPtrContainer = false;
        m_containerSize = 0;

        if (node)
        {
            const VQ::Serialize::ClassData* classData = node->GetClassMetadata();
            if (classData && classData->m_container)
            {
                VQ::Serialize::IDataContainer* container = classData->m_container;
                m_isContainer = true;
                // The two flags together choose the buttons. A growable container is editable and
                // gets add and clear; a fixed array is not editable and gets neither; a smart
                // pointer is editable, so its element can be handled as such, but its buttons are
                // hidden by the second flag.
                m_containerEditable = !container->IsFixedSize() || container->IsSmartPointer();
                m_isFixedSizeOrSmartPtrContainer = container->IsFixedSize() || container->IsSmartPointer();
                if (node->GetNumInstances() > 0)
                {
                    m_containerSize = static_cast<int>(container->Size(node->GetInstance(0)));
                    // A node can stand for several selected objects. Sizes 3, 3 and 5 stop the
                    // loop at the third: the elements cannot be matched up, so the row may not be
                    // expanded. With no instances the size stays 0.
                    for (std::size_t i = 1; i < node->GetNumInstances(); ++i)
                    {
                        if (static_cast<int>(container->Size(node->GetInstance(i))) != m_containerSize)
                        {
                            m_forbidExpansion = true;
                            m_isMultiSizeContainer = true;
                            break;
                        }
                    }
                }
            }

            m_handlerName = DefaultHandlerName;
            if (const VQ::Edit::ElementData* edit = node->GetElementEditMetadata())
            {
                m_handlerName = edit->m_elementId;
            }
            // The combo box is chosen just where no particular handler was asked for; an enum
            // whose edit data names another handler keeps that one.
            if ((m_handlerName == 0 || m_handlerName == DefaultHandlerName) && node->GetElementMetadata()
                && node->GetElementMetadata()->FindAttribute(VQ::AttributeId(InstanceDataHierarchy::EnumTypeId)))
            {
                m_handlerName = ComboBoxHandlerName;
            }

            // A child of a divider row takes over its look and moves one level to the left, so
            // depth 3 becomes 2 while depth 0 stays.
            if (m_parentRow && m_parentRow->m_dividerLook)
            {
                m_dividerLook = true;
                setStyleSheet(QStringLiteral("QFrame {background-color: #555555; color: white;}"));
                setContentsMargins(0, 0, 8, 0);
                if (m_depth > 0)
                {
                    --m_depth;
                }
            }

            RefreshAttributesFromNode(true);

            m_handler = nullptr;
            PropertyTypeRegistrationMessageBus::BroadcastResult(m_handler, &PropertyTypeRegistrationMessages::ResolvePropertyHandler,
                m_handlerName, classData ? classData->m_typeId : VQ::Uuid());
            if (m_handler)
            {
                QString rewritten = m_nameLabel->text();
                // After Clear there is no child widget yet, so the handler is asked with a null
                // one. ConsumeChildWidget asks again once the widget exists.
                if (m_handler->ModifyRowLabel(m_childWidget, rewritten))
                {
                    SetNameLabel(rewritten.toUtf8().constData());
                }
            }

            // This also withdraws editing, so a container with differing sizes shows no add or
            // clear button and its rows cannot be reordered.
            if (m_forbidExpansion)
            {
                m_expanded = false;
                m_containerEditable = false;
            }
        }

        UpdateDefaultLabel(node);

        if (m_containerEditable)
        {
            createContainerButtons();
            m_clearButton->setVisible(!m_isFixedSizeOrSmartPtrContainer);
            m_addButton->setVisible(!m_isMultiSizeContainer && !m_isFixedSizeOrSmartPtrContainer);
            // Set here as well because createContainerButtons returns early when the buttons
            // already exist. Clearing needs at least one element.
            m_clearButton->setEnabled(!m_readOnly && m_containerSize > 0);
        }
        else
        {
            ReleaseContainerButton(m_clearButton);
            ReleaseContainerButton(m_addButton);
        }

        // The remove button depends on the parent's flags, not on this row's, since this row is
        // the element. The parent's flags must therefore be settled by now.
        if (m_parentRow && m_parentRow->m_isContainer && m_parentRow->m_containerEditable)
        {
            if (!m_removeElementButton)
            {
                setCursor(GrabCursor());
                m_removeElementButton = new QToolButton(this);
                m_removeElementButton->setAutoRaise(true);
                m_removeElementButton->setIcon(Icons().m_delete);
                m_removeElementButton->setToolTip(tr("Remove this element"));
                m_removeElementButton->setEnabled(!m_readOnly);
                m_buttonLayout->addWidget(m_removeElementButton);
                connect(m_removeElementButton, &QToolButton::clicked, this, &PropertyRowWidget::OnClickedRemoveElementButton);
            }
            m_removeElementButton->setVisible(!m_parentRow->m_isFixedSizeOrSmartPtrContainer);
        }
        else
        {
            ReleaseContainerButton(m_removeElementButton);
        }

        // This comes after the handler has been resolved, because a row without one is treated as
        // not overridden.
        OnValuesUpdated();
        setUpdatesEnabled(true);
    }

    void PropertyRowWidget::Initialize(const char* groupName, PropertyRowWidget* parent, int depth, int labelWidth)
    {
        Initialize(parent, nullptr, depth, labelWidth);
        // Initialize was given no node and so left the name empty; the group's name, and the
        // identifier made from it, are set afterwards.
        SetNameLabel(groupName);
    }

    void PropertyRowWidget::InitializeToggleGroup(
        const char* groupName, PropertyRowWidget* parent, int depth, InstanceDataNode* node, int labelWidth)
    {
        // The node is attached after the plain group setup, so the container and handler steps of
        // Initialize are passed over. The row then takes its attributes from the node and a check
        // box as its widget.
        Initialize(groupName, parent, depth, labelWidth);
        ChangeSourceNode(node);
        RefreshAttributesFromNode(true);
        CreateGroupToggleSwitch();
    }

    void PropertyRowWidget::CreateGroupToggleSwitch()
    {
        if (m_toggleSwitch)
        {
            return;
        }
        m_handlerName = CheckBoxHandlerName;
        m_handler = nullptr;
        // The handler is resolved for the type bool, whatever the type of the group's node. It
        // stays in m_handler, which Clear needs to destroy the switch.
        PropertyTypeRegistrationMessageBus::BroadcastResult(
            m_handler, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, m_handlerName, VQ::VqTypeInfo<bool>::Uuid());
        if (!m_handler)
        {
            return;
        }
        m_toggleSwitch = m_handler->CreateGUI(this);
        if (m_toggleSwitch)
        {
            m_rightHandSideLayout->insertWidget(0, m_toggleSwitch, 1);
            // The bool handler's widget announces its state as valueChanged(bool).
            if (m_toggleSwitch->metaObject()->indexOfSignal("valueChanged(bool)") >= 0)
            {
                connect(m_toggleSwitch, SIGNAL(valueChanged(bool)), this, SLOT(OnClickedToggleButton(bool)));
            }
        }
    }

    // Returns the row to the blank state in which Initialize may be called again. The widgets are
    // destroyed first, while m_handler still points to the handler that made them; it is nulled
    // further down.
    void PropertyRowWidget::Clear()
    {
        hide();
        m_depth = 0;
        delete m_expander;
        if (m_toggleSwitch)
        {
            if (m_handler)
            {
                m_handler->DestroyGUI(m_toggleSwitch);
            }
            else
            {
                delete m_toggleSwitch;
            }
            m_toggleSwitch = nullptr;
        }
        if (m_childWidget)
        {
            if (m_handler)
            {
                m_handler->DestroyGUI(m_childWidget);
            }
            else
            {
                delete m_childWidget;
            }
            m_childWidget = nullptr;
        }
        m_parentRow = nullptr;
        // The child rows are forgotten here, not deleted.
        m_childRows.clear();
        VQ_Assert(m_initialized, "Cannot clear a property row unless it is initialized");
        m_sourceNode = nullptr;
        m_identifier = 0;
        m_containerSize = 0;
        m_forbidExpansion = false;
        m_forceAutoExpand = false;
        m_autoExpand = false;
        m_expanded = false;
        m_containerEditable = false;
        m_isContainer = false;
        m_initialized = false;
        m_isMultiSizeContainer = false;
        m_isFixedSizeOrSmartPtrContainer = false;
        m_reorderAllowed = false;
        m_hasChildRows = false;
        m_handler = nullptr;
        // SetSelected asserts that selection is enabled, so it is called under that condition
        // alone.
        if (m_selectionEnabled)
        {
            SetSelected(false);
        }
        m_readOnly = false;
        m_readOnlyDueToAttribute = false;
        m_readOnlyDueToFunction = false;
        m_valueText.clear();
        m_changeNotifiers.clear();
        m_changeValidators.clear();
        m_editingCompleteNotifiers.clear();
        ReleaseContainerButton(m_clearButton);
        ReleaseContainerButton(m_addButton);
        ReleaseContainerButton(m_removeElementButton);
        setToolTip(QString());
        m_indicatorButton->hide();
    }

    VQ::u32 PropertyRowWidget::GetIdentifier() const
    {
        VQ_Assert(m_initialized, "You may not call GetIdentifier on uninitialized rows.");
        return m_identifier;
    }

    bool PropertyRowWidget::IsForbidExpansion() const
    {
        VQ_Assert(m_initialized, "You may not call IsForbidExpansion on uninitialized rows.");
        return m_forbidExpansion;
    }

    bool PropertyRowWidget::ForceAutoExpand() const
    {
        VQ_Assert(m_initialized, "You may not call ForceAutoExpand on uninitialized rows.");
        return m_forceAutoExpand;
    }

    PropertyHandlerBase* PropertyRowWidget::GetHandler() const
    {
        VQ_Assert(m_initialized, "You may not call GetHandler on uninitialized rows.");
        return m_handler;
    }

    // Sets the shown name and everything derived from it. Null counts as empty, and an empty name
    // hides the label and drops both stretch factors to 0, so that no share of the width is
    // reserved for it.
    void PropertyRowWidget::SetNameLabel(const char* text)
    {
        const QString name = QString::fromUtf8(text ? text : "");
        m_nameLabel->setText(name);
        m_nameLabel->setOpenExternalLinks(true);
        m_nameLabel->setVisible(!name.isEmpty());
        m_mainLayout->setStretch(0, name.isEmpty() ? 0 : 2);
        m_mainLayout->setStretch(1, name.isEmpty() ? 0 : 3);
        // Computed from the text as shown, so a handler that rewrites the label changes the
        // identifier too. Case is ignored: "Radius" and "radius" give the same number.
        m_identifier = NameIdentifier(name.toUtf8());
    }

    void PropertyRowWidget::SetDescription(const QString& text)
    {
        setToolTip(text);
        m_nameLabel->setDescription(text);
    }

    QString PropertyRowWidget::label() const
    {
        return m_nameLabel->text();
    }

    // Chooses the text shown where no handler supplies a widget. The first match wins: with a
    // handler nothing is shown, then comes an explicit value text, nothing for a plain value, the
    // notice of differing sizes, the pointee's name for a smart pointer, and last the element
    // count.
    void PropertyRowWidget::UpdateDefaultLabel(InstanceDataNode* node)
    {
        if (m_handler)
        {
            m_defaultLabel->hide();
            return;
        }
        if (!m_valueText.empty())
        {
            m_defaultLabel->setText(QString::fromUtf8(m_valueText.c_str()));
            m_defaultLabel->show();
            return;
        }
        if (!m_isContainer)
        {
            m_defaultLabel->hide();
            return;
        }
        if (m_isMultiSizeContainer)
        {
            m_defaultLabel->setText(tr("(DIFFERING SIZES)"));
            m_defaultLabel->show();
            return;
        }
        const VQ::Serialize::ClassData* classData = node ? node->GetClassMetadata() : nullptr;
        VQ::Serialize::IDataContainer* container = classData ? classData->m_container : nullptr;
        if (container && container->IsSmartPointer())
        {
            const VQ::Serialize::ClassElement* element = nullptr;
            container->EnumTypes(
                [&element](const VQ::Uuid&, const VQ::Serialize::ClassElement* candidate)
                {
                    element = candidate;
                    // Returning false ends the enumeration, so the first element type is the one
                    // used.
                    return false;
                });
            // The pointer's own template arguments name the pointee.
            VQ::GenericClassInfo* info = node->GetSerializeContext() ? node->GetSerializeContext()->FindGenericClassInfo(classData->m_typeId) : nullptr;
            if (info && info->GetNumTemplatedArguments() == 1)
            {
                const VQ::Uuid pointee = info->GetTemplatedTypeId(0);
                const VQ::Serialize::ClassData* pointeeClass =
                    node->GetSerializeContext() ? node->GetSerializeContext()->FindClassData(pointee) : nullptr;
                QString text;
                if (pointeeClass)
                {
                    // The name from the edit data is preferred and the class's own name is the
                    // fallback.
                    text = QString::fromUtf8(
                        pointeeClass->m_editData && pointeeClass->m_editData->m_name ? pointeeClass->m_editData->m_name : pointeeClass->m_name);
                }
                else
                {
                    VQ_Assert(false, "No class data found for type %s", pointee.ToString<VQStd::string>().c_str());
                }
                // A pointer container answers with the pointer's slot; the slot holding null is the empty case.
                void* slot = node->GetNumInstances() ? container->GetElementByIndex(node->GetInstance(0), element, 0) : nullptr;
                const bool pointerSlot = element && (element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER);
                // Two cases count as empty: the container gives no slot, or the slot exists but
                // the pointer in it is null. For a pointee named Shape the text then reads "Shape
                // (empty)".
                if (!slot || (pointerSlot && !*static_cast<void**>(slot)))
                {
                    text += QStringLiteral(" (empty)");
                }
                m_defaultLabel->setText(text);
                m_defaultLabel->show();
                return;
            }
        }
        m_defaultLabel->setText(tr("%1 element%2").arg(m_containerSize).arg(m_containerSize >= 2 ? QStringLiteral("s") : QString()));
        m_defaultLabel->show();
    }

    void PropertyRowWidget::AppendDefaultLabelToName(bool doAppend)
    {
        if (!doAppend || !m_sourceNode || !m_isContainer)
        {
            return;
        }
        m_defaultLabel->hide();
        const QString name = QString::fromUtf8(GetNodeDisplayName(*m_sourceNode).c_str());
        // Built from the node's own name and not from the label's current text, so a second call
        // does not append the count twice. The label is set directly, which leaves the identifier
        // as it was made from the name without the count.
        m_nameLabel->setText(QStringLiteral("%1 (%2)").arg(name, tr("%1 elements").arg(m_containerSize)));
        m_defaultLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_middleAreaContainer->setMinimumWidth(0);
        // With the count moved into the name, the value area gives up its stretch and the name
        // takes the free width.
        m_mainLayout->setStretch(0, 1);
        m_mainLayout->setStretch(1, 0);
    }

    void PropertyRowWidget::UpdateIndicator(const char* imagePath)
    {
        // A path that is null, empty or names no existing file hides the indicator instead of
        // showing an empty button.
        if (imagePath && *imagePath && QFileInfo::exists(QString::fromUtf8(imagePath)))
        {
            m_indicatorButton->setIcon(QIcon(QString::fromUtf8(imagePath)));
            m_indicatorButton->show();
        }
        else
        {
            m_indicatorButton->hide();
        }
    }

    void PropertyRowWidget::SetFilterString(const VQStd::string& text)
    {
        m_currentFilterString = QString::fromUtf8(text.c_str());
        m_nameLabel->setFilter(m_currentFilterString);
    }

    void PropertyRowWidget::createContainerButtons()
    {
        const RowIcons& icons = Icons();
        // Both buttons are made together and released together, so testing one is enough.
        if (m_clearButton)
        {
            return;
        }
        setCursor(GrabCursor());
        m_clearButton = new QToolButton(this);
        m_clearButton->setAutoRaise(true);
        m_clearButton->setIcon(icons.m_delete);
        m_clearButton->setToolTip(tr("Remove all elements"));
        m_addButton = new QToolButton(this);
        m_addButton->setAutoRaise(true);
        m_addButton->setIcon(icons.m_add);
        m_addButton->setToolTip(tr("Add new child element"));
        // The fixed positions put add to the left of clear, and both before anything already in
        // the button layout.
        m_buttonLayout->insertWidget(0, m_addButton);
        m_buttonLayout->insertWidget(1, m_clearButton);
        // New buttons start enabled, so the row's read-only state and element count are applied to
        // them here.
        UpdateEnabledState();
        connect(m_clearButton, &QToolButton::clicked, this, &PropertyRowWidget::OnClickedClearContainerButton);
        connect(m_addButton, &QToolButton::clicked, this, &PropertyRowWidget::OnClickedAddElementButton);
    }

    void PropertyRowWidget::OnClickedClearContainerButton()
    {
        if (m_isContainer && m_containerEditable)
        {
            // A listener may rebuild the rows and release this very button during its click.
            // Running the signal through ButtonInClick with m_buttonInClick ties it to
            // ReleaseContainerButton and the destructor, which pass the same variable. The other
            // two click handlers do likewise.
            VqQtComponents::ButtonInClick::run(m_buttonInClick, m_clearButton, this, [this] { emit onRequestedContainerClear(m_sourceNode); });
        }
    }

    void PropertyRowWidget::OnClickedAddElementButton()
    {
        if (m_isContainer && m_containerEditable && !m_isMultiSizeContainer)
        {
            VqQtComponents::ButtonInClick::run(m_buttonInClick, m_addButton, this, [this] { emit onRequestedContainerAdd(m_sourceNode); });
        }
    }

    void PropertyRowWidget::OnClickedRemoveElementButton()
    {
        // The checks look at the parent because the container is the parent and this row's node is
        // the element to remove.
        if (m_parentRow && m_parentRow->m_isContainer && m_parentRow->m_containerEditable)
        {
            VqQtComponents::ButtonInClick::run(
                m_buttonInClick, m_removeElementButton, this, [this] { emit onRequestedContainerElementRemove(m_sourceNode); });
        }
    }

    void PropertyRowWidget::UpdateDropDownArrow()
    {
        if (!m_hasChildRows || m_forbidExpansion || m_forceAutoExpand)
        {
            if (m_expander)
            {
                m_expander->hide();
            }
            // A row without an arrow gets m_leafIndentation in its place, so names at one depth
            // line up. If a level were 14 wide and the leaf part 16, a leaf at depth 2 would be
            // indented by 44, and an expandable row by 28 with the arrow following.
            m_indent->changeSize(m_treeIndentation * m_depth + m_leafIndentation, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        else
        {
            if (!m_expander)
            {
                m_expander = new QCheckBox(this);
                VqQtComponents::CheckBox::applyExpanderStyle(m_expander);
                m_middleLayout->insertWidget(2, m_expander);
                connect(m_expander, &QCheckBox::clicked, this, &PropertyRowWidget::OnClickedExpansionButton);
            }
            m_expander->show();
            m_indent->changeSize(m_treeIndentation * m_depth, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);
            // setChecked does not emit clicked, the signal connected above, so updating the arrow
            // from code does not set off another expansion.
            m_expander->setChecked(m_expanded);
        }
        // Changing a spacer's size has no effect until its layout is invalidated; activating it
        // then applies the new indent at once.
        m_middleLayout->invalidate();
        m_middleLayout->update();
        m_middleLayout->activate();
    }

    void PropertyRowWidget::SetIndentSize(int width)
    {
        // This width lasts until the next UpdateDropDownArrow, which computes the indent from the
        // depth again.
        m_indent->changeSize(width, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_middleLayout->invalidate();
        m_middleLayout->update();
        m_middleLayout->activate();
    }

    int PropertyRowWidget::GetIndentationWidth() const
    {
        return m_indent->sizeHint().width();
    }

    void PropertyRowWidget::SetExpanded(bool expanded)
    {
        m_expanded = expanded;
        UpdateDropDownArrow();
    }

    bool PropertyRowWidget::IsExpanded() const
    {
        return m_expanded;
    }

    void PropertyRowWidget::AddedChild(PropertyRowWidget* child)
    {
        // The order of these calls is the order of the siblings that GetIndexInParent, CanMoveUp
        // and CanMoveDown go by. The arrow does not appear here but at the next
        // UpdateDropDownArrow.
        m_childRows.push_back(child);
        m_hasChildRows = true;
    }

    void PropertyRowWidget::OnClickedExpansionButton()
    {
        if (!m_forbidExpansion && m_expander && m_expander->isVisible())
        {
            // The new state comes from m_expanded and not from the check box, which Qt has already
            // toggled when clicked arrives; SetExpanded then brings the box into line. Holding
            // Ctrl includes all descendants.
            DoExpandOrContract(!IsExpanded(), (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
        }
    }

    void PropertyRowWidget::mouseDoubleClickEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton && !m_forbidExpansion && m_expander && m_expander->isVisible())
        {
            const QPointer<PropertyRowWidget> self(this);
            DoExpandOrContract(!IsExpanded(), (event->modifiers() & Qt::ControlModifier) != 0);
            // Expanding can end in this row's destruction, after which the base class must not be
            // called on it.
            if (!self)
            {
                return;
            }
        }
        QFrame::mouseDoubleClickEvent(event);
    }

    void PropertyRowWidget::OnClickedToggleButton(bool checked)
    {
        // The switch states the wanted expansion directly, so a report that matches the current
        // state is ignored.
        if (checked != m_expanded)
        {
            DoExpandOrContract(checked, (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
        }
    }

    void PropertyRowWidget::DoExpandOrContract(bool expand, bool includeDescendants)
    {
        // Each report reaches the editor and, through it, its owner, which may close the editor and all its rows.
        const QPointer<PropertyRowWidget> self(this);
        setUpdatesEnabled(false);
        // An explicit stack of guarded pointers replaces recursion, since a listener may delete
        // rows that are still waiting. Entries are taken from the back: for children A, B and C, C
        // and its descendants come before B.
        VQStd::vector<QPointer<PropertyRowWidget>> pending{ this };
        while (!pending.empty())
        {
            const QPointer<PropertyRowWidget> row = pending.back();
            pending.pop_back();
            if (!row)
            {
                continue;
            }
            // The state changes before the report, so a listener that asks the row sees the new
            // one.
            row->SetExpanded(expand);
            emit row->onUserExpandedOrContracted(row->m_sourceNode, row->IsExpanded());
            if (!self)
            {
                return;
            }
            if (row && includeDescendants)
            {
                // The children are read after the report, so rows that a listener adds while
                // handling it are included.
                pending.insert(pending.end(), row->m_childRows.begin(), row->m_childRows.end());
            }
        }
        setUpdatesEnabled(true);
    }

    // Takes in the widget made for this row, which must already be initialized. The widget goes to
    // the front of the value area and is kept in m_childWidget until Clear has the handler destroy
    // it.
    void PropertyRowWidget::ConsumeChildWidget(QWidget* widget)
    {
        VQ_Assert(m_initialized, "You must initialize a container before you can embed a child widget");
        m_childWidget = widget;
        m_rightHandSideLayout->insertWidget(0, widget, 1);
        widget->show();
        // The read-only state may have been settled before the widget arrived, when
        // UpdateEnabledState had no widget to disable.
        if (m_readOnly)
        {
            widget->setEnabled(false);
        }
        if (!m_handler)
        {
            return;
        }
        // Tab goes from the arrow into the widget's first field; without a visible arrow there is
        // nothing to link.
        if (QWidget* first = m_handler->GetFirstInTabOrder_Internal(widget); first && m_expander && m_expander->isVisible())
        {
            setTabOrder(m_expander, first);
        }
        QString rewritten = m_nameLabel->text();
        if (m_handler->ModifyRowLabel(widget, rewritten))
        {
            SetNameLabel(rewritten.toUtf8().constData());
        }
        QString tooltip = toolTip();
        if (m_handler->ModifyTooltip(widget, tooltip))
        {
            SetDescription(tooltip);
        }
    }

    QWidget* PropertyRowWidget::GetFirstTabWidget()
    {
        if (m_expander && m_expander->isVisible())
        {
            return m_expander;
        }
        if (m_handler && m_childWidget)
        {
            QWidget* first = m_handler->GetFirstInTabOrder_Internal(m_childWidget);
            // A widget that takes no focus is reported as null, so it does not become a stop in
            // the tab chain.
            return first && first->focusPolicy() != Qt::NoFocus ? first : nullptr;
        }
        return nullptr;
    }

    // The mirror image of GetFirstTabWidget: the arrow comes before the fields, so here the fields
    // are tried first and the arrow is the answer for a row without a handler widget.
    QWidget* PropertyRowWidget::GetLastTabWidget()
    {
        if (m_handler && m_childWidget)
        {
            QWidget* last = m_handler->GetLastInTabOrder_Internal(m_childWidget);
            return last && last->focusPolicy() != Qt::NoFocus ? last : nullptr;
        }
        if (m_expander && m_expander->isVisible())
        {
            return m_expander;
        }
        return nullptr;
    }

    void PropertyRowWidget::UpdateWidgetInternalTabbing()
    {
        if (m_handler && m_childWidget)
        {
            m_handler->UpdateWidgetInternalTabbing_Internal(m_childWidget);
        }
    }

    PropertyRowWidget* PropertyRowWidget::GetChildRowByIndex(VQ::u32 index) const
    {
        return index < m_childRows.size() ? m_childRows[index] : nullptr;
    }

    int PropertyRowWidget::GetLevel() const
    {
        int level = 0;
        for (const PropertyRowWidget* row = m_parentRow; row; row = row->m_parentRow)
        {
            ++level;
        }
        return level;
    }

    // Top level is judged by visible names and not by depth: a named row under two nameless
    // parents still counts, although GetLevel gives 2 for it. A row without a visible name does
    // not.
    bool PropertyRowWidget::IsTopLevel() const
    {
        const auto showsName = [](const PropertyRowWidget* row)
        { return !row->m_nameLabel->isHidden() && !row->m_nameLabel->text().isEmpty(); };
        for (const PropertyRowWidget* row = m_parentRow; row; row = row->m_parentRow)
        {
            if (showsName(row))
            {
                return false;
            }
        }
        return showsName(this);
    }

    int PropertyRowWidget::GetIndexInParent() const
    {
        if (!m_parentRow)
        {
            return -1;
        }
        const auto& siblings = m_parentRow->m_childRows;
        const auto found = std::find(siblings.begin(), siblings.end(), this);
        // A row that has a parent but was not passed to the parent's AddedChild is not found and
        // also gives -1.
        return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
    }

    bool PropertyRowWidget::CanBeReordered() const
    {
        // Reordering is a property of the container, so the parent's flags decide, and a row
        // without a parent cannot be moved.
        return m_parentRow && m_parentRow->m_reorderAllowed && m_parentRow->m_containerEditable;
    }

    bool PropertyRowWidget::CanMoveUp() const
    {
        // Of the siblings A, B and C, A cannot move up and C cannot move down; an only child can
        // do neither.
        return CanBeReordered() && !m_parentRow->m_childRows.empty() && m_parentRow->m_childRows.front() != this;
    }

    bool PropertyRowWidget::CanMoveDown() const
    {
        return CanBeReordered() && !m_parentRow->m_childRows.empty() && m_parentRow->m_childRows.back() != this;
    }

    // Walks from the node towards the root to the nearest one of the given type. A null type means
    // the node itself, and null is returned when no ancestor matches.
    InstanceDataNode* PropertyRowWidget::ResolveToNodeByType(InstanceDataNode* node, const VQ::Uuid& typeId) const
    {
        if (typeId.IsNull())
        {
            return node;
        }
        for (InstanceDataNode* current = node; current; current = current->GetParent())
        {
            const VQ::Serialize::ClassData* classData = current->GetClassMetadata();
            // With runtime type information a derived class matches its base; without it the ids
            // must be equal.
            if (classData && (classData->m_azRtti ? classData->m_azRtti->IsTypeOf(typeId) : classData->m_typeId == typeId))
            {
                return current;
            }
        }
        return nullptr;
    }

    bool PropertyRowWidget::IsHidden(InstanceDataNode* node) const
    {
        return node && ResolveVisibilityAttribute(*node) == Visibility::ShowChildrenOnly;
    }

    void PropertyRowWidget::HideContent()
    {
        // Expanding comes first because it can create and show the arrow, which the loop below
        // then hides. The row stays expanded so that its children remain reachable without it.
        SetExpanded(true);
        m_leftAreaContainer->hide();
        for (QWidget* widget : { static_cast<QWidget*>(m_expander.data()), static_cast<QWidget*>(m_clearButton.data()),
                 static_cast<QWidget*>(m_addButton.data()), static_cast<QWidget*>(m_removeElementButton.data()),
                 static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_defaultLabel) })
        {
            if (widget)
            {
                widget->hide();
            }
        }
    }

    void PropertyRowWidget::ApplyReadOnly(bool byAttribute, bool byQuery)
    {
        m_readOnlyDueToAttribute = byAttribute;
        m_readOnlyDueToFunction = byQuery;
        const bool readOnly = m_readOnlyDueToAttribute || m_readOnlyDueToFunction;
        // Two independent reasons make a row read-only, and the widgets are updated when the
        // combined result changes. Going from the attribute alone to the query alone leaves the
        // row read-only and touches no widget.
        if (readOnly != m_readOnly)
        {
            m_readOnly = readOnly;
            UpdateEnabledState();
        }
    }

    void PropertyRowWidget::UpdateReadOnlyState()
    {
        ApplyReadOnly(m_readOnlyDueToAttribute, m_readOnlyDueToFunction);
    }

    void PropertyRowWidget::UpdateEnabledState()
    {
        if (m_clearButton)
        {
            // Clear has conditions of its own, an editable container with something in it, so it
            // cannot share the loop below.
            m_clearButton->setEnabled(!m_readOnly && m_containerEditable && m_containerSize > 0);
        }
        for (QWidget* widget : { static_cast<QWidget*>(m_addButton.data()), static_cast<QWidget*>(m_removeElementButton.data()), m_childWidget })
        {
            if (widget)
            {
                widget->setEnabled(!m_readOnly);
            }
        }
    }

    void PropertyRowWidget::SetSelectionEnabled(bool selectionEnabled)
    {
        m_selectionEnabled = selectionEnabled;
        if (selectionEnabled)
        {
            // The row filters its own events, which lets eventFilter see a press or release before
            // the row's normal handling.
            installEventFilter(this);
        }
        else
        {
            removeEventFilter(this);
            if (m_selected)
            {
                // Reset by hand because SetSelected would assert now that selection is off.
                m_selected = false;
                m_nameLabel->setProperty("selected", false);
            }
        }
    }

    void PropertyRowWidget::SetSelected(bool selected)
    {
        VQ_Assert(m_selectionEnabled, "Property is not selectable");
        m_selected = selected;
        m_nameLabel->setProperty("selected", selected);
    }

    bool PropertyRowWidget::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
            {
                const QPoint position(static_cast<int>(std::lround(mouse->localPos().x())), static_cast<int>(std::lround(mouse->localPos().y())));
                if (event->type() == QEvent::MouseButtonPress)
                {
                    m_clickPosition = position;
                    // A press stores its place and starts the clock; the release that follows is
                    // measured against both.
                    m_clickTimer.start();
                }
                else if (m_clickTimer.isValid() && m_clickTimer.elapsed() < QApplication::doubleClickInterval() / 2
                    && (position - m_clickPosition).manhattanLength() <= 1)
                {
                    // The editor's owner may close the editor on a selection: a row gone with it leaves its own
                    // event to nobody, so Qt must not hand it on.
                    const QPointer<PropertyRowWidget> self(this);
                    emit onRequestedSelection(m_sourceNode);
                    if (!self)
                    {
                        return true;
                    }
                }
            }
        }
        // The event is passed on even after a selection, so the row still handles its presses and
        // double clicks as usual.
        return QFrame::eventFilter(watched, event);
    }

    void PropertyRowWidget::contextMenuEvent(QContextMenuEvent* event)
    {
        emit onRequestedContextMenu(m_sourceNode, event->globalPos());
        // Accepting the event keeps Qt from offering it to the parent widget, which could open a
        // second menu.
        event->accept();
    }

    void PropertyRowWidget::OnContextMenuRequested(const QPoint& point)
    {
        emit onRequestedContextMenu(m_sourceNode, mapToGlobal(point));
    }

    void PropertyRowWidget::OnValuesUpdated()
    {
        VQ_PROFILE_SCOPE(VqFramework, "PropertyRowWidget::OnValuesUpdated");
        bool overridden = false;
        if (m_sourceNode && m_handler)
        {
            VQStd::vector<InstanceDataNode*> pending;
            pending.reserve(m_sourceNode->GetChildren().size() + 1);
            pending.push_back(m_sourceNode);
            // Searches the node and all nodes below it with an explicit stack and stops at the
            // first difference, so one changed value deep inside marks the whole row as
            // overridden.
            while (!pending.empty() && !overridden)
            {
                InstanceDataNode* node = pending.back();
                pending.pop_back();
                overridden = node->IsNewVersusComparison() || node->IsDifferentVersusComparison();
                for (InstanceDataNode& child : node->GetChildren())
                {
                    pending.push_back(&child);
                }
            }
        }
        SetOverridden(overridden);
    }

    void PropertyRowWidget::SetOverridden(bool overridden)
    {
        // Polishing a style is costly, so an unchanged state ends here. On a new row the property
        // is unset and reads as false, so a first report of false does no work either.
        if (property("IsOverridden").toBool() == overridden)
        {
            return;
        }
        setProperty("IsOverridden", overridden);
        RefreshStyle();
    }

    void PropertyRowWidget::RefreshStyle()
    {
        // Qt does not apply property selectors again when a property changes, so the row is
        // unpolished and polished by hand. The name label has a style sheet of its own that
        // depends on the row's property, so it is refreshed as well.
        style()->unpolish(this);
        style()->polish(this);
        update();
        VqQtComponents::StyleManager::repolishStyleSheet(m_nameLabel);
    }

    bool PropertyRowWidget::event(QEvent* event)
    {
        const bool handled = QFrame::event(event);
        // These events mark a change in the row's width or in the space its contents need. The
        // base class has handled them by then, so the placement is worked out from the new state.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        {
            UpdateValuePlacement();
        }
        return handled;
    }

    void PropertyRowWidget::UpdateValuePlacement()
    {
        // A name cut to its ellipsis says nothing: three vectors side by side in a narrow dock would all read "…".
        // The name keeps room for its first letters, or for all of it when it is shorter; where the value's
        // fields leave less, the value goes on a line of its own under the name, which then has the whole width.
        const QString name = m_nameLabel->text();
        const QFontMetrics metrics = m_nameLabel->fontMetrics();
        // For "Transform" this is the room for its first three letters and an ellipsis, for "X"
        // the room for "X" alone. A row without a visible name needs none and is not stacked.
        const int nameRoom = name.isEmpty() || m_nameLabel->isHidden()
            ? 0
            : std::min(metrics.horizontalAdvance(name), metrics.horizontalAdvance(name.left(3) + QChar(0x2026)));
        const QMargins margins = m_mainLayout->contentsMargins();
        // The width needed side by side. With margins of 0, a left part of 30, 40 for the name and
        // 180 for the fields it is 250: a row 240 wide stacks the two, one 260 wide keeps them
        // side by side.
        const int beside = margins.left() + m_leftAreaContainer->minimumSizeHint().width() + nameRoom
            + m_middleAreaContainer->minimumSizeHint().width() + margins.right();
        const QBoxLayout::Direction direction =
            nameRoom > 0 && m_middleAreaContainer->isVisibleTo(this) && beside > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // Acting on a change alone matters, because activating the layout and updating the
        // geometry can bring further layout requests back to this method.
        if (m_mainLayout->direction() != direction)
        {
            // Placed at once, within this resize: a row drawn between the two placements shows neither.
            m_mainLayout->setDirection(direction);
            m_mainLayout->activate();
            updateGeometry();
        }
    }

    void PropertyRowWidget::paintEvent(QPaintEvent* event)
    {
        // The line separates elements that can be dragged, so other rows draw nothing here. It
        // starts at the row's own indentation.
        if (!CanBeReordered())
        {
            return;
        }
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x3B, 0x3E, 0x3F)));
        const QRect area = event->rect();
        painter.drawLine(area.left() + m_treeIndentation * m_depth, area.top(), area.right(), area.top());
    }

    int PropertyRowWidget::CalculateLabelWidth() const
    {
        if (m_defaultLabel->isHidden() && m_nameLabel->isHidden())
        {
            // With name and default text both hidden there is no label to measure, and just the
            // indentation of a leaf remains.
            return m_treeIndentation * m_depth + m_leafIndentation;
        }
        return m_labelWidth;
    }

    QSize PropertyRowWidget::LabelSizeHint() const
    {
        return m_middleLayout->sizeHint();
    }

    int PropertyRowWidget::GetContainingEditorFrameWidth()
    {
        // The search starts at the parent because the row is itself a QFrame. The result is the
        // width of the widget around the nearest frame, or 0 when there is none.
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        {
            if (qobject_cast<QFrame*>(ancestor))
            {
                return ancestor->parentWidget() ? ancestor->parentWidget()->width() : 0;
            }
        }
        return 0;
    }

    int PropertyRowWidget::GetHeightOfRowAndVisibleChildren()
    {
        int height = this->height();
        // Collapsed children are left out. An expanded row of height 20 with two collapsed
        // children of 20 gives 60.
        if (m_hasChildRows && m_expanded)
        {
            for (PropertyRowWidget* child : m_childRows)
            {
                height += child->GetHeightOfRowAndVisibleChildren();
            }
        }
        return height;
    }

    int PropertyRowWidget::DrawDragImageAndVisibleChildrenInto(QPainter& painter, int x, int y)
    {
        render(&painter, QPoint(x, y), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        int drawn = height();
        if (m_hasChildRows && m_expanded)
        {
            for (PropertyRowWidget* child : m_childRows)
            {
                // The offset grows with what has been drawn: for rows of height 20 the children
                // start at y + 20 and y + 40. The walk matches GetHeightOfRowAndVisibleChildren,
                // so the drawing fits the height computed there.
                drawn += child->DrawDragImageAndVisibleChildrenInto(painter, x, y + drawn);
            }
        }
        return drawn;
    }

    QPixmap PropertyRowWidget::createDragImage(const QColor& backgroundColor, const QColor& borderColor, float alpha, DragImageType imageType)
    {
        // Without an enclosing frame this is 0 - 4 = -4, which the size check below catches before
        // any painting starts.
        const int width = GetContainingEditorFrameWidth() - 4;
        const int height = imageType == DragImageType::RowWithVisibleChildren ? GetHeightOfRowAndVisibleChildren() : this->height();
        const qreal ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels while the painting below uses logical ones: 300 by
        // 20 at a ratio of 2 makes 600 by 40.
        QPixmap pixmap(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        if (width <= 0 || height <= 0)
        {
            return pixmap;
        }

        QPainter painter(&pixmap);
        const QRect area(QPoint(0, 0), QPoint(width - 1, height - 1));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The opacity applies to the background fill alone and is set back to 1 before the rows
        // are drawn, so they stay fully legible.
        painter.setOpacity(alpha);
        painter.fillRect(area, backgroundColor);
        painter.setOpacity(1.0);

        // Centers the row in the image, one pixel to the right: an image 396 wide and a row 380
        // wide give 16 / 2 + 1 = 9.
        const int x = (width - this->width()) / 2 + 1;
        if (imageType == DragImageType::RowWithVisibleChildren)
        {
            DrawDragImageAndVisibleChildrenInto(painter, x, 0);
        }
        else
        {
            render(&painter, QPoint(x, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        painter.setPen(borderColor);
        // drawRect with a thin pen covers one pixel more than the rectangle's size. For a width of
        // 396 the rectangle is 395 wide and its right edge falls on column 395, the last one.
        painter.drawRect(QRect(QPoint(0, 0), QPoint(width - 2, height - 2)));
        return pixmap;
    }
} // namespace VqToolsFramework
