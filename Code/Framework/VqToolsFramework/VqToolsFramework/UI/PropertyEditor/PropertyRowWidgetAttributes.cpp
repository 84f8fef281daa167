// The edit attributes a property row understands itself, and the change-notify,
// change-validate and editing-complete functions it records and fires.

#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyChangeNotification.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Outcome/Outcome.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <string_view>

namespace VqToolsFramework
{
    namespace
    {
        namespace Ids
        {
            constexpr VQ::u32 DescriptionOverride = 0x608b64a8;
            constexpr VQ::u32 NameLabelOverride = 0x9ff79cab;
            constexpr VQ::u32 ForbidExpansion = 0x966ad11a;
            constexpr VQ::u32 ForceAutoExpand = 0x1a5c79d2;
            constexpr VQ::u32 AutoExpand = 0x306ff5c0;
            constexpr VQ::u32 RowAppearance = 0xe503b236;
            constexpr VQ::u32 ValueText = 0x251534d1;
            constexpr VQ::u32 ReadOnly = 0x3c5ecbf8;
            constexpr VQ::u32 ContainerElementsReorderable = 0x3e9e4d13;
            constexpr VQ::u32 ContainerCanBeModified = 0xd9948f69;
            constexpr VQ::u32 EditingCompleteNotify = 0x139e5fa9;
            constexpr VQ::u32 ChangeNotify = 0xf793bc19;
            constexpr VQ::u32 Handler = 0x939715cd;
            constexpr VQ::u32 ChangeValidate = 0xc65d7180;
        } // namespace Ids

        using ValidationOutcome = VQ::Outcome<void, VQStd::string>;
        using MemberValidator = VQ::AttributeFunction<ValidationOutcome(void*, const VQ::Uuid&)>;
        using FreeValidator = VQ::AttributeInvocable<ValidationOutcome(void*, const VQ::Uuid&)>;

        // Answers null both for a null attribute and for one that is not a T, so callers can try
        // one function type after another and branch on the result.
        template<class T>
        T* As(VQ::Attribute* attribute)
        {
            return attribute ? static_cast<T*>(attribute->RTTI_AddressOf(T::TYPEINFO_Uuid())) : nullptr;
        }

        // Null for a null node as well as for a node without instances, so GetParent() can be
        // passed in unchecked. With several instances behind a node, only the first one is used to
        // read attributes.
        void* FirstInstance(const InstanceDataNode* node)
        {
            return node && node->GetNumInstances() ? node->GetInstance(0) : nullptr;
        }

        // GUI thread only, as the rows are.
        int s_notificationDepth = 0;

        // The context is a QPointer because it may be destroyed while the call waits in the list;
        // the pointer then reads as null.
        struct HeldBackCall
        {
            QPointer<QObject> m_context;
            VQStd::function<void()> m_call;
        };

        // Calls stay in the order they were held back, and are queued in that order.
        VQStd::vector<HeldBackCall>& HeldBackCalls()
        {
            static VQStd::vector<HeldBackCall> calls;
            return calls;
        }

        // Drops the call when its context is already gone. Passing the context to singleShot
        // covers the time after that: Qt cancels the timer if the context dies before it fires.
        // The zero delay means the call runs from the event loop, not inside this function.
        void Queue(HeldBackCall held)
        {
            if (held.m_context)
            {
                QTimer::singleShot(0, held.m_context.data(), std::move(held.m_call));
            }
        }
    } // namespace

    // Scopes nest. DoPropertyNotify opens one per row as it climbs, so a row with two ancestor
    // rows takes the depth to 3.
    PropertyRowWidget::NotificationScope::NotificationScope()
    {
        ++s_notificationDepth;
    }

    //! The last scope to end queues what was held back.
    PropertyRowWidget::NotificationScope::~NotificationScope()
    {
        // Only the step to 0 releases the calls. In a climb of three rows the depth falls 3, 2, 1,
        // 0, and the inner scopes leave the list alone because a notification further out is still
        // using its rows and nodes.
        if (--s_notificationDepth == 0)
        {
            // The list is moved out and then cleared because a moved-from vector has no guaranteed
            // content; the next notification must start with an empty one.
            VQStd::vector<HeldBackCall> calls = std::move(HeldBackCalls());
            HeldBackCalls().clear();
            for (HeldBackCall& held : calls)
            {
                Queue(std::move(held));
            }
        }
    }

    bool PropertyRowWidget::NotificationsRunning()
    {
        return s_notificationDepth > 0;
    }

    void PropertyRowWidget::AfterNotifications(QObject* context, VQStd::function<void()> call)
    {
        // From here on the context is held weakly, so holding a call back does not require the
        // caller to outlive the notification.
        HeldBackCall held{ context, std::move(call) };
        if (s_notificationDepth > 0)
        {
            HeldBackCalls().push_back(std::move(held));
        }
        else
        {
            Queue(std::move(held));
        }
    }

    // Sources are read in a fixed order: ancestors without a row of their own, the container
    // around the node, the element's serialize attributes, its edit attributes, then the edit data
    // of its class. For a setting that is simply overwritten, such as the name label, the last
    // source to give it wins. The description follows its own rule, kept by descriptionSet. A
    // later refresh passes false for initial, which skips whatever may be recorded only once.
    void PropertyRowWidget::RefreshAttributesFromNode(bool initial)
    {
        InstanceDataNode* node = m_sourceNode;
        if (!node)
        {
            return;
        }

        // A pass-through ancestor shows no row of its own, so its notifications ride on its children's rows.
        if (initial)
        {
            // Climbs from the parent while each ancestor either shows only its children or starts
            // at the same address as its own parent, as a base class or a first member can. The
            // first ancestor that is neither ends the walk.
            InstanceDataNode* current = node->GetParent();
            while (current)
            {
                InstanceDataNode* parent = current->GetParent();
                if (ResolveVisibilityAttribute(*current) == Visibility::ShowChildrenOnly)
                {
                    if (const VQ::Edit::ElementData* edit = current->GetElementEditMetadata())
                    {
                        if (VQ::Attribute* notify = edit->FindAttribute(VQ::AttributeId(Ids::ChangeNotify)))
                        {
                            PropertyAttributeReader reader(FirstInstance(current), notify);
                            HandleChangeNotifyAttribute(reader, current, m_changeNotifiers);
                        }
                    }
                    current = parent;
                }
                else if (parent && FirstInstance(parent) && FirstInstance(parent) == FirstInstance(current))
                {
                    current = parent;
                }
                else
                {
                    break;
                }
            }
        }

        // What a container says about its elements applies to each element row.
        if (InstanceDataNode* parent = node->GetParent(); parent && parent->GetClassMetadata() && parent->GetClassMetadata()->m_container)
        {
            // Steps out of nested containers to the object that holds the outermost one. For an
            // int inside a vector of vectors, parent is the inner vector, the loop skips the outer
            // one, and owner is the node above it.
            InstanceDataNode* owner = parent->GetParent();
            while (owner && owner->GetClassMetadata() && owner->GetClassMetadata()->m_container)
            {
                owner = owner->GetParent();
            }
            if (owner && parent->GetElementEditMetadata())
            {
                for (const VQ::AttributePair& attribute : parent->GetElementEditMetadata()->m_attributes)
                {
                    if (attribute.second && attribute.second->DescribesChildren())
                    {
                        // An attribute owned by the child's class is read on the element itself,
                        // the others on the object that holds the container.
                        void* instance = attribute.second->IsChildClassOwned() ? FirstInstance(node) : FirstInstance(owner);
                        PropertyAttributeReader reader(instance, attribute.second);
                        // No description is passed, so a description override meant for the
                        // container's children is ignored here, while a name label override does
                        // reach each element row.
                        ConsumeAttribute(attribute.first, reader, initial);
                    }
                }
            }
        }

        QString description;
        bool descriptionSet = false;
        if (const VQ::Serialize::ClassElement* element = node->GetElementMetadata())
        {
            // A member's attributes are read on the object that holds the member, hence the
            // parent's instance. It is null for a root node.
            void* holder = FirstInstance(node->GetParent());
            for (const VQ::AttributeSharedPair& attribute : element->m_attributes)
            {
                // Attributes that describe children are left to the element rows, which pick them
                // up from their parent in the block above.
                if (attribute.second && !attribute.second->DescribesChildren())
                {
                    PropertyAttributeReader reader(holder, attribute.second.get());
                    ConsumeAttribute(attribute.first, reader, initial, &description, &descriptionSet);
                }
            }
            if (const VQ::Edit::ElementData* edit = node->GetElementEditMetadata())
            {
                for (const VQ::AttributePair& attribute : edit->m_attributes)
                {
                    if (attribute.second && !attribute.second->DescribesChildren())
                    {
                        PropertyAttributeReader reader(holder, attribute.second);
                        ConsumeAttribute(attribute.first, reader, initial, &description, &descriptionSet);
                    }
                }
                // The plain edit description counts only when no override was read. An empty one
                // does not set the flag, so the class description still gets its chance.
                if (!descriptionSet && edit->m_description && *edit->m_description)
                {
                    description = QString::fromUtf8(edit->m_description);
                    descriptionSet = true;
                }
            }
        }

        UpdateDefaultLabel(node);

        if (const VQ::Serialize::ClassData* classData = node->GetClassMetadata(); classData && classData->m_editData)
        {
            for (const VQ::Edit::ElementData& element : classData->m_editData->m_elements)
            {
                // Only the element with this id carries attributes for the class as a whole; the
                // others describe its members.
                if (element.m_elementId != VQ::Crc32(InstanceDataHierarchy::ClassEditDataId))
                {
                    continue;
                }
                for (const VQ::AttributePair& attribute : element.m_attributes)
                {
                    if (attribute.second && !attribute.second->DescribesChildren())
                    {
                        PropertyAttributeReader reader(FirstInstance(node), attribute.second);
                        // A description found on the member must not be replaced by one from its
                        // class, so it is withheld from the call while the other attributes still
                        // apply. Between two overrides in the class data the first one wins, since
                        // reading it sets the flag.
                        if (descriptionSet)
                        {
                            ConsumeAttribute(attribute.first, reader, initial);
                        }
                        else
                        {
                            ConsumeAttribute(attribute.first, reader, initial, &description, &descriptionSet);
                        }
                    }
                }
            }
            // The class's own description is the last resort, used when neither the member nor a
            // class attribute gave one.
            if (!descriptionSet && classData->m_editData->m_description && *classData->m_editData->m_description)
            {
                description = QString::fromUtf8(classData->m_editData->m_description);
            }
            descriptionSet = true;
        }

        // Asked after the attributes, so that the attribute half handed over is the current one.
        // The two reasons for being read-only are kept apart, and refreshing one does not erase
        // the other.
        if (m_readOnlyQueryFunction)
        {
            ApplyReadOnly(m_readOnlyDueToAttribute, m_readOnlyQueryFunction(node));
        }

        // The handler is called before the comparison note is appended, so that note appears only
        // in the row's own description.
        if (!initial && m_childWidget && m_handler)
        {
            m_handler->ModifyTooltip(m_childWidget, description);
        }

        // At most one note is added, and a difference takes precedence: "Speed" becomes "Speed
        // (differs from source)".
        if (node->IsDifferentVersusComparison())
        {
            description += tr(" (differs from source)");
        }
        else if (node->IsNewVersusComparison())
        {
            description += tr(" (new versus source)");
        }
        SetDescription(description);
    }

    // Applies one attribute to the row; ids it does not know are ignored. It may run several times
    // for the same id in one refresh, once per source that carries it. Without a description
    // pointer, a description override has no effect.
    void PropertyRowWidget::ConsumeAttribute(
        VQ::u32 attributeId, PropertyAttributeReader& reader, bool initial, QString* description, bool* descriptionSet)
    {
        VQStd::string text;
        bool flag = false;
        switch (attributeId)
        {
        case Ids::DescriptionOverride:
            if (reader.ReadText(text) && description)
            {
                *description = QString::fromUtf8(text.c_str());
                if (descriptionSet)
                {
                    *descriptionSet = true;
                }
            }
            break;
        case Ids::NameLabelOverride:
            if (reader.ReadText(text))
            {
                SetNameLabel(text.c_str());
            }
            break;
        // The presence of the attribute is enough: its value is not read.
        case Ids::ForbidExpansion:
            m_forbidExpansion = true;
            break;
        // This flag and AutoExpand start from opposite defaults. Forcing needs a value read as
        // true, while plain auto-expansion holds unless the read turns it off.
        case Ids::ForceAutoExpand:
            m_forceAutoExpand = false;
            reader.Read(m_forceAutoExpand);
            break;
        case Ids::AutoExpand:
            m_autoExpand = true;
            reader.Read(m_autoExpand);
            break;
        case Ids::RowAppearance:
            // The text must match exactly; any other appearance leaves the row's look as it is.
            if (reader.ReadText(text) && text == "display divider")
            {
                m_dividerLook = true;
                setContentsMargins(8, 0, 4, 0);
                setStyleSheet(QStringLiteral("QFrame {background-color: #333333; margin-top: 5px; border-top-right-radius: 2px; "
                                             "border-top-left-radius: 2px;}"));
            }
            break;
        case Ids::ValueText:
            // Cleared first, so that a failed read leaves an empty text, which hides the label
            // below, and not the text of the previous refresh.
            m_valueText.clear();
            reader.ReadText(m_valueText);
            // On the first pass the text is only stored. Later the label is updated directly, but
            // only in a row without a handler, where no editing widget shows the value.
            if (!initial && !m_handler)
            {
                m_defaultLabel->setText(QString::fromUtf8(m_valueText.c_str()));
                m_defaultLabel->setVisible(!m_valueText.empty());
            }
            break;
        case Ids::ReadOnly:
            if (reader.Read(flag))
            {
                // Replaces the attribute half only; the result of the read-only query is passed
                // back unchanged.
                ApplyReadOnly(flag, m_readOnlyDueToFunction);
            }
            else
            {
                // The flag is static, so the warning appears once for all rows together and not on
                // each refresh.
                static bool warned = false;
                VQ_Warning("Property Editor", warned, "Failed to read 'ReadOnly' attribute from property");
                warned = true;
            }
            break;
        case Ids::ContainerElementsReorderable:
            // The test for an editable container comes first, so for any other row the attribute
            // is not even read and the flag keeps its value.
            if (m_containerEditable && reader.Read(flag))
            {
                m_reorderAllowed = flag;
            }
            break;
        case Ids::ContainerCanBeModified:
            // Taken only on the first pass and only for a node whose class is a container; later
            // refreshes do not change whether the container can be edited.
            if (initial && m_sourceNode && m_sourceNode->GetClassMetadata() && m_sourceNode->GetClassMetadata()->m_container && reader.Read(flag))
            {
                m_containerEditable = flag;
            }
            break;
        case Ids::EditingCompleteNotify:
            // The notification and validation lists only grow while attributes are consumed, so
            // they are filled on the first pass alone. Recording again on a refresh would make one
            // edit fire the same function twice. The search for a target starts at the parent, the
            // object holding the property, or at null for a root.
            if (initial)
            {
                HandleChangeNotifyAttribute(reader, m_sourceNode ? m_sourceNode->GetParent() : nullptr, m_editingCompleteNotifiers);
            }
            break;
        case Ids::ChangeNotify:
            if (initial)
            {
                HandleChangeNotifyAttribute(reader, m_sourceNode ? m_sourceNode->GetParent() : nullptr, m_changeNotifiers);
            }
            break;
        case Ids::Handler:
            if (initial)
            {
                // Read once, so a change of the attribute's value does not reach a row that is
                // already set up.
                reader.Read(m_handlerName);
            }
            break;
        case Ids::ChangeValidate:
            if (initial)
            {
                HandleChangeValidateAttribute(reader, m_sourceNode ? m_sourceNode->GetParent() : nullptr);
            }
            break;
        default:
            break;
        }
    }

    // Pairs the function with the node found for its owning class and appends the pair, so
    // functions fire in the order their attributes were read. When no target is found, nothing is
    // recorded and the function will not run for this row. Both change and editing-complete
    // functions come through here, each with its own list.
    void PropertyRowWidget::HandleChangeNotifyAttribute(
        PropertyAttributeReader& reader, InstanceDataNode* node, VQStd::vector<ChangeNotification>& notifiers)
    {
        if (InstanceDataNode* target = FindNotificationTarget(node, ChangeNotifyOwningClass(reader.GetAttribute())))
        {
            notifiers.push_back({ target, reader.GetAttribute() });
        }
    }

    void PropertyRowWidget::HandleChangeValidateAttribute(PropertyAttributeReader& reader, InstanceDataNode* node)
    {
        // A member validator names the class it must be called on. Any other attribute gives a
        // null type, which leaves the choice of target to the starting node.
        const MemberValidator* member = As<MemberValidator>(reader.GetAttribute());
        if (InstanceDataNode* target = FindNotificationTarget(node, member ? member->GetInstanceType() : VQ::Uuid()))
        {
            m_changeValidators.push_back({ target, reader.GetAttribute() });
        }
    }

    PropertyModificationRefreshLevel PropertyRowWidget::DoPropertyNotify(std::size_t optionalIndex)
    {
        // The scope touches only the shared counter and list, not the row, so it can end correctly
        // even after a notification has deleted this row.
        const NotificationScope scope;
        // A notification may close the editor, and this row and its nodes go with it: the walk stops there.
        const QPointer<PropertyRowWidget> alive(this);
        PropertyModificationRefreshLevel level = RefreshNone;
        // A group row without a node fires nothing itself but still passes the call on to its
        // parent.
        if (m_sourceNode)
        {
            // The order of the tests matters: once the row is gone, neither its list nor its nodes
            // may be read, so alive is checked before each access. Two notifications on nodes with
            // three instances each make six calls, and the loops end early if one of them closes
            // the editor.
            for (std::size_t n = 0; alive && n < m_changeNotifiers.size(); ++n)
            {
                const ChangeNotification& notification = m_changeNotifiers[n];
                InstanceDataNode* node = NotificationInstanceNode(notification.m_node);
                for (std::size_t i = 0; alive && node && i < node->GetNumInstances(); ++i)
                {
                    // Keeps the larger of the two levels, so a later function that needs no
                    // refresh cannot cancel an earlier request. The level is a local and can still
                    // be returned when the row is gone.
                    level = std::max(level, InvokeChangeNotification(notification.m_attribute, node->GetInstance(i), optionalIndex, *node));
                }
            }
        }
        if (alive && m_parentRow)
        {
            level = std::max(level, m_parentRow->DoPropertyNotify(optionalIndex));
        }
        return level;
    }

    // Unlike DoPropertyNotify, this does not climb to the ancestor rows and reports no refresh
    // level.
    void PropertyRowWidget::DoEditingCompleteNotify()
    {
        if (!m_sourceNode)
        {
            return;
        }
        const NotificationScope scope;
        const QPointer<PropertyRowWidget> alive(this);
        for (std::size_t n = 0; alive && n < m_editingCompleteNotifiers.size(); ++n)
        {
            const ChangeNotification& notification = m_editingCompleteNotifiers[n];
            InstanceDataNode* node = NotificationInstanceNode(notification.m_node);
            for (std::size_t i = 0; alive && node && i < node->GetNumInstances(); ++i)
            {
                // Only a function that takes no arguments and returns nothing is accepted. Any
                // other kind is skipped with a warning, given once for all rows.
                if (auto* function = As<VQ::AttributeFunction<void()>>(notification.m_attribute))
                {
                    function->Invoke(node->GetInstance(i));
                }
                else
                {
                    static bool warned = false;
                    const std::string_view name = NotificationNodeName(*node);
                    // A string_view need not end in a null character, so the length is passed
                    // along with the pointer.
                    VQ_Warning("Property Editor", warned, "Unable to invoke editing complete notification handler for %.*s. Handler must return void",
                        int(name.size()), name.data());
                    warned = true;
                }
            }
        }
    }

    bool PropertyRowWidget::ValidatePropertyChange(void* valueToValidate, const VQ::Uuid& valueType) const
    {
        // A check may ask the user, and the question's event loop runs queued work: a rebuild then would pool this
        // row and free the nodes that the checks after it, and the write that follows, go on with. It waits as it
        // does for a notification.
        const NotificationScope scope;
        if (m_sourceNode)
        {
            for (const ChangeNotification& validation : m_changeValidators)
            {
                InstanceDataNode* node = NotificationInstanceNode(validation.m_node);
                if (!node || !validation.m_attribute)
                {
                    continue;
                }
                // Fetched once per validation and owned by this local, so it stays valid while the
                // loop calls it for each instance.
                VQ::AttributeUniquePtr invocable = validation.m_attribute->GetInstanceInvocable();
                for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
                {
                    // Stays empty when the attribute is neither kind of validator, and an empty
                    // verdict refuses nothing.
                    std::optional<ValidationOutcome> verdict;
                    if (auto* member = As<MemberValidator>(invocable.get()))
                    {
                        verdict = member->Invoke(node->GetInstance(i), valueToValidate, valueType);
                    }
                    else if (auto* callable = As<FreeValidator>(invocable.get()))
                    {
                        // A free validator receives no instance, so for a node with three
                        // instances it is asked three times with the same arguments.
                        verdict = (*callable)(valueToValidate, valueType);
                    }
                    if (verdict && !verdict->IsSuccess())
                    {
                        // The message belongs to the window the user is working in; the main
                        // window is asked for only when no window is active.
                        QWidget* parent = QApplication::activeWindow();
                        if (!parent)
                        {
                            EditorRequestBus::BroadcastResult(parent, &EditorRequests::GetMainWindow);
                        }
                        VqQtComponents::ShowPlainMessage(
                            QMessageBox::Warning, parent, QStringLiteral("Invalid Assignment"), QString::fromUtf8(verdict->GetError().c_str()));
                        // The first refusal ends the whole check, so the user sees one message and
                        // the ancestor rows are not asked.
                        return false;
                    }
                }
            }
        }
        // Ancestors are asked only after this row's own checks have passed. A row without a node
        // goes straight here, and the topmost row accepts.
        return m_parentRow ? m_parentRow->ValidatePropertyChange(valueToValidate, valueType) : true;
    }
} // namespace VqToolsFramework
