// The write side of the reflected property editor: values typed into handler
// widgets, and the container operations rows offer. Every operation ends by
// queueing a refresh instead of touching rows, since a rebuild replaces them.

#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorImpl.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DynamicSerializableField.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <cstring>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 AddNotifyId = 0x16F00B95;
        constexpr VQ::u32 RemoveNotifyId = 0x16EC95F5;
        constexpr VQ::u32 KeyTypeId = 0x15BC5303;

        bool HasContainer(const InstanceDataNode* node)
        {
            return node && node->GetClassMetadata() && node->GetClassMetadata()->m_container;
        }

        bool IsAssociative(const InstanceDataNode* node)
        {
            return HasContainer(node) && node->GetClassMetadata()->m_container->GetAssociativeContainerInterface();
        }

        //! Fixed-size containers other than smart pointers cannot grow or shrink.
        bool IsStatic(const InstanceDataNode* node)
        {
            const VQ::Serialize::IDataContainer* container = node->GetClassMetadata()->m_container;
            return container->IsFixedSize() && !container->IsSmartPointer();
        }

        const char* NodeName(const InstanceDataNode* node)
        {
            if (node->GetElementMetadata() && node->GetElementMetadata()->m_name)
            {
                return node->GetElementMetadata()->m_name;
            }
            return node->GetClassMetadata() && node->GetClassMetadata()->m_name ? node->GetClassMetadata()->m_name : "";
        }

        VQStd::string TypeText(const InstanceDataNode* node)
        {
            return node->GetClassMetadata() ? node->GetClassMetadata()->m_typeId.ToString<VQStd::string>() : VQStd::string();
        }

        //! The element directly below the container, and the container, for a node inside one; a key/value pair
        //! counts as the element of its map.
        std::pair<InstanceDataNode*, InstanceDataNode*> ElementAndContainer(InstanceDataNode* node)
        {
            InstanceDataNode* element = node;
            InstanceDataNode* container = node ? node->GetParent() : nullptr;
            while (container && !HasContainer(container))
            {
                element = container;
                container = container->GetParent();
            }
            if (container && IsAssociative(container->GetParent()) && IsPairInstance(*container))
            {
                element = container;
                container = container->GetParent();
            }
            return { container ? element : nullptr, container };
        }

        //! The element's position in the container's first instance, and its address in every instance.
        int ElementIndex(InstanceDataNode* element, InstanceDataNode* container, VQStd::vector<void*>* addresses = nullptr)
        {
            VQStd::vector<void*> found;
            if (!element->ReadAttribute(VQ::AttributeId(InstanceDataHierarchy::PairInstanceAddressesId), found))
            {
                found.clear();
                const bool pointer =
                    element->GetElementMetadata() && (element->GetElementMetadata()->m_flags & VQ::Serialize::ClassElement::FLG_POINTER);
                for (std::size_t i = 0; i < element->GetNumInstances(); ++i)
                {
                    found.push_back(pointer ? static_cast<void*>(element->GetInstanceAddress(i)) : element->GetInstance(i));
                }
            }
            int index = 0;
            if (!found.empty() && container->GetNumInstances())
            {
                bool matched = false;
                container->GetClassMetadata()->m_container->EnumElements(container->GetInstance(0),
                    [&](void* address, const VQ::Uuid&, const VQ::Serialize::ClassData*, const VQ::Serialize::ClassElement*)
                    {
                        if (address == found.front())
                        {
                            matched = true;
                            return false;
                        }
                        ++index;
                        return true;
                    });
                (void)matched;
            }
            if (addresses)
            {
                *addresses = std::move(found);
            }
            return index;
        }

        //! False when a notification closed the editor, whose nodes then are gone: the walk stops there.
        bool InvokeOnParentInstances(InstanceDataNode* container, VQ::u32 attributeId, const QPointer<ReflectedPropertyEditor>& alive,
            const VQStd::function<void(VQ::Attribute*, void*)>& invoke)
        {
            const VQ::Edit::ElementData* edit = container->GetElementEditMetadata();
            InstanceDataNode* parent = container->GetParent();
            if (!edit || !parent)
            {
                return true;
            }
            for (const VQ::AttributePair& attribute : edit->m_attributes)
            {
                if (attribute.first != VQ::AttributeId(attributeId) || !attribute.second)
                {
                    continue;
                }
                for (std::size_t i = 0; i < parent->GetNumInstances(); ++i)
                {
                    invoke(attribute.second, parent->GetInstance(i));
                    if (!alive)
                    {
                        return false;
                    }
                }
            }
            return true;
        }

        //! Tells the owner that the change was made and seals its undo step. False when the owner closed the editor
        //! on hearing of it: nothing of the editor may be used then.
        bool AnnounceChangeMade(IPropertyEditorNotify* notify, InstanceDataNode* node, const QPointer<ReflectedPropertyEditor>& alive)
        {
            if (!notify)
            {
                return true;
            }
            notify->AfterPropertyModified(node);
            if (!alive)
            {
                return false;
            }
            notify->SealUndoStack();
            return !alive.isNull();
        }

        template<class Signature>
        VQ::AttributeFunction<Signature>* AsFunction(VQ::Attribute* attribute)
        {
            return static_cast<VQ::AttributeFunction<Signature>*>(attribute->RTTI_AddressOf(VQ::AttributeFunction<Signature>::TYPEINFO_Uuid()));
        }

        //! Keys of these types start at zero rather than whatever their storage held.
        bool ZeroIfNumeric(void* value, const VQ::Uuid& type)
        {
            const VQ::Uuid pointerOffset = VQ::Uuid::CreateString("{2590807F-5748-4CD0-A475-83EF5FD216CF}");
            const std::pair<VQ::Uuid, std::size_t> kinds[] = {
                { VQ::VqTypeInfo<double>::Uuid(), sizeof(double) },
                { VQ::VqTypeInfo<float>::Uuid(), sizeof(float) },
                { VQ::VqTypeInfo<unsigned char>::Uuid(), sizeof(unsigned char) },
                { VQ::VqTypeInfo<char>::Uuid(), sizeof(char) },
                { VQ::VqTypeInfo<unsigned short>::Uuid(), sizeof(unsigned short) },
                { VQ::VqTypeInfo<short>::Uuid(), sizeof(short) },
                { VQ::VqTypeInfo<unsigned int>::Uuid(), sizeof(unsigned int) },
                { VQ::VqTypeInfo<int>::Uuid(), sizeof(int) },
                { VQ::VqTypeInfo<unsigned long long>::Uuid(), sizeof(unsigned long long) },
                { VQ::VqTypeInfo<long long>::Uuid(), sizeof(long long) },
                { VQ::VqTypeInfo<bool>::Uuid(), sizeof(bool) },
            };
            for (const auto& [id, size] : kinds)
            {
                if (type == id || type == id + pointerOffset)
                {
                    std::memset(value, 0, size);
                    return true;
                }
            }
            return false;
        }

        void BroadcastInvalidation(PropertyModificationRefreshLevel level)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, level);
        }
    } // namespace

    void ReflectedPropertyEditor::Impl::RefreshComparisonAfterWrite(PropertyRowWidget* row)
    {
        for (InstanceDataHierarchy& hierarchy : m_instances)
        {
            const bool same = hierarchy.RefreshComparisonData(0, m_dynamicEditDataProvider);
            row->OnValuesUpdated();
            if (m_componentEditor)
            {
                m_componentEditor->SetComponentOverridden(!same);
            }
        }
    }

    void ReflectedPropertyEditor::Impl::RequestWrite(QWidget* editorGUI)
    {
        const auto found = m_userWidgetsToData.find(editorGUI);
        if (found == m_userWidgetsToData.end())
        {
            return;
        }
        InstanceDataNode* node = found->second;
        PropertyRowWidget* row = m_editor->GetWidgetFromNode(node);
        if (!row)
        {
            const auto toggle = m_toggleGroupWidgets.find(node);
            row = toggle == m_toggleGroupWidgets.end() ? nullptr : toggle->second;
        }
        PropertyHandlerBase* handler = row ? row->GetHandler() : nullptr;
        if (!handler)
        {
            return;
        }

        if (row->ShouldPreValidatePropertyChange() && node->GetClassMetadata() && m_context)
        {
            const VQ::Uuid type = node->GetClassMetadata()->m_typeId;
            VQStd::any temporary = m_context->CreateAny(type);
            void* address = VQ::Serialize::GetAnyValueAddress(temporary);
            handler->WriteGUIValuesIntoTempProperty_Internal(editorGUI, address, type, m_context);
            // A refusal is told in a modal box, whose event loop may close the editor (and this with it): then
            // there is no widget left to show the old value again.
            const QPointer<ReflectedPropertyEditor> editor = m_editor;
            if (!row->ValidatePropertyChange(address, type))
            {
                if (editor)
                {
                    editor->QueueInvalidation(RefreshValues);
                }
                return;
            }
        }

        // The owner's Before may let queued work run (a dialog asking whether the objects may change): a rebuild
        // meanwhile would free the node and pool the row the write goes on with, so it waits until the write is done.
        const PropertyRowWidget::NotificationScope holdRebuilds;
        // The owner may also close the editor while it hears of the change, and the row's notifications may: its
        // node, its row and this go with it, and the write stops there.
        const QPointer<ReflectedPropertyEditor> alive(m_editor);
        if (m_notify)
        {
            m_notify->BeforePropertyModified(node);
        }
        if (!alive)
        {
            return;
        }
        handler->WriteGUIValuesIntoProperty_Internal(editorGUI, node);
        const int index = HasContainer(node->GetParent()) ? ElementIndex(node, node->GetParent()) : 0;
        const PropertyModificationRefreshLevel level = row->DoPropertyNotify(static_cast<std::size_t>(index));
        if (!alive)
        {
            return;
        }
        if (m_notify)
        {
            m_notify->AfterPropertyModified(node);
        }
        if (!alive)
        {
            return;
        }
        if (level == RefreshNone)
        {
            RefreshComparisonAfterWrite(row);
        }
        else
        {
            m_editor->QueueInvalidationForAllMatchingReflectedPropertyEditors(level);
        }
    }

    void ReflectedPropertyEditor::Impl::RequestRefresh(PropertyModificationRefreshLevel level)
    {
        m_editor->QueueInvalidation(level);
    }

    void ReflectedPropertyEditor::Impl::RequestPropertyNotify(QWidget* editorGUI)
    {
        const auto found = m_userWidgetsToData.find(editorGUI);
        PropertyRowWidget* row = found == m_userWidgetsToData.end() ? nullptr : m_editor->GetWidgetFromNode(found->second);
        if (!row)
        {
            return;
        }
        // The row's notifications may close the editor, this with it.
        const QPointer<ReflectedPropertyEditor> alive(m_editor);
        const PropertyModificationRefreshLevel level = row->DoPropertyNotify(0);
        if (!alive)
        {
            return;
        }
        if (level == RefreshNone)
        {
            for (InstanceDataHierarchy& hierarchy : m_instances)
            {
                hierarchy.RefreshComparisonData(0, m_dynamicEditDataProvider);
                row->OnValuesUpdated();
            }
        }
        m_editor->QueueInvalidation(level);
    }

    void ReflectedPropertyEditor::Impl::OnEditingFinished(QWidget* editorGUI)
    {
        const auto found = m_userWidgetsToData.find(editorGUI);
        PropertyRowWidget* row = found == m_userWidgetsToData.end() ? nullptr : m_editor->GetWidgetFromNode(found->second);
        if (!row)
        {
            return;
        }
        InstanceDataNode* node = found->second;
        const QPointer<ReflectedPropertyEditor> alive(m_editor);
        row->DoEditingCompleteNotify();
        // Closed by the notification, the editor has no owner left to tell.
        if (alive && row->GetHandler() && m_notify)
        {
            m_notify->SetPropertyEditingComplete(node);
        }
    }

    void ReflectedPropertyEditor::Impl::AddElementsToParentContainer(QWidget* editorGUI, std::size_t numElements, const FillDataClassCallback& fill)
    {
        if (!editorGUI || numElements == 0)
        {
            return;
        }
        const auto found = m_userWidgetsToData.find(editorGUI);
        if (found == m_userWidgetsToData.end() || !m_editor->GetWidgetFromNode(found->second) || !HasContainer(found->second->GetParent()))
        {
            return;
        }
        InstanceDataNode* container = found->second->GetParent();
        const auto choose = [this](const VQ::Uuid& elementType, const VQ::Uuid& baseType, VQ::SerializeContext* context)
        { return ChooseClass(elementType, baseType, context); };
        // The class choice and the fill may run the event loop, where a rebuild frees the container node and the
        // editor may even close: the add then stops with the elements it has made.
        const QPointer<ReflectedPropertyEditor> alive(m_editor);
        bool released = false;
        const QMetaObject::Connection release =
            QObject::connect(m_editor, &ReflectedPropertyEditor::releasePrompt, [&released]() { released = true; });
        for (std::size_t i = 0; i < numElements && !released; ++i)
        {
            container->CreateContainerElement(choose, fill);
        }
        if (!alive)
        {
            return;
        }
        QObject::disconnect(release);
        m_editor->QueueInvalidation(RefreshEntireTree);
    }

    const VQ::Serialize::ClassData* ReflectedPropertyEditor::Impl::ChooseClass(
        const VQ::Uuid& /*elementType*/, const VQ::Uuid& baseType, VQ::SerializeContext* context)
    {
        const auto displayName = [](const VQ::Serialize::ClassData* classData)
        {
            if (!classData)
            {
                return QStringLiteral("<unknown>");
            }
            return QString::fromUtf8(classData->m_editData && classData->m_editData->m_name ? classData->m_editData->m_name : classData->m_name);
        };
        VQStd::vector<const VQ::Serialize::ClassData*> derived;
        if (context)
        {
            context->EnumerateDerived(
                [&derived](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
                {
                    if (classData)
                    {
                        derived.push_back(classData);
                    }
                    return true;
                },
                baseType, baseType);
        }
        if (derived.empty())
        {
            // A box on the heap: the editor may close with its window while it waits, and takes the box along.
            VqQtComponents::ShowPlainMessage(QMessageBox::Information, m_editor, QObject::tr("Select Class"),
                QObject::tr("No classes could be found that derive from \"%1\".").arg(displayName(context ? context->FindClassData(baseType) : nullptr)));
            return nullptr;
        }
        QStringList names;
        for (const VQ::Serialize::ClassData* classData : derived)
        {
            names.append(displayName(classData));
        }
        // The question runs the event loop. A rebuild or the end of the editor meanwhile destroys the nodes the add
        // works on, and releasePrompt, which both send first, ends the question as cancelled, like the key prompt.
        bool released = false;
        QPointer<QInputDialog> dialog = new QInputDialog(m_editor);
        dialog->setWindowTitle(QObject::tr("Class to create"));
        dialog->setLabelText(QObject::tr("Classes"));
        dialog->setComboBoxItems(names);
        dialog->setComboBoxEditable(false);
        dialog->setTextValue(names.front());
        QObject::connect(m_editor, &ReflectedPropertyEditor::releasePrompt, dialog.data(),
            [&released, dialog]()
            {
                released = true;
                dialog->reject();
            });
        const int answer = dialog->exec();
        const QString chosen = dialog ? dialog->textValue() : QString();
        delete dialog.data();
        if (released || answer != QDialog::Accepted)
        {
            return nullptr;
        }
        for (const VQ::Serialize::ClassData* classData : derived)
        {
            if (displayName(classData) == chosen)
            {
                return classData;
            }
        }
        return nullptr;
    }

    bool ReflectedPropertyEditor::Impl::PromptForValue(void* value, const VQ::Uuid& typeId, const char* label)
    {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* nested = new ReflectedPropertyEditor(&dialog);
        nested->Setup(m_context, nullptr, false, 200);
        if (label && *label)
        {
            auto name = std::make_shared<VQ::Edit::ElementData>();
            auto text = std::make_shared<VQStd::string>(label);
            name->m_name = text->c_str();
            name->m_description = "";
            auto asked = std::make_shared<bool>(false);
            nested->SetDynamicEditDataProvider(
                [name, text, asked, value](const void* address, const VQ::Serialize::ClassData*) -> const VQ::Edit::ElementData*
                {
                    if (!*asked && address == value)
                    {
                        *asked = true;
                        return name.get();
                    }
                    return nullptr;
                });
        }
        nested->SetVisibilityCallback(
            [](InstanceDataNode* node, NodeDisplayVisibility& visibility, bool& show)
            {
                if (!node->GetParent())
                {
                    // The value itself gets no row; its members (or the value, for plain types) do.
                    visibility = NodeDisplayVisibility::NotVisible;
                    show = true;
                }
                else if (!node->GetParent()->GetParent())
                {
                    visibility = NodeDisplayVisibility::Visible;
                }
            });
        nested->AddInstance(value, typeId);
        nested->InvalidateAll(nullptr);
        nested->ExpandAll(true);
        nested->setFixedHeight(nested->GetContentHeight() + 2);
        layout->addWidget(nested);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);

        int result = -1;
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&result, &dialog]() { result = 1; dialog.accept(); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&result, &dialog]() { result = 0; dialog.reject(); });
        QObject::connect(&dialog, &QDialog::rejected, &dialog, [&result]() { result = result < 0 ? 0 : result; });
        const QMetaObject::Connection release =
            QObject::connect(m_editor, &ReflectedPropertyEditor::releasePrompt, &dialog, [&result, &dialog]() { result = 0; dialog.reject(); });
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        dialog.show();
        dialog.adjustSize();
        while (result < 0)
        {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        }
        QObject::disconnect(release);
        return result == 1;
    }

    InstanceDataNode* ReflectedPropertyEditor::FindContainerNodeForNode(InstanceDataNode* node) const
    {
        return ElementAndContainer(node).second;
    }

    int ReflectedPropertyEditor::GetNodeIndexInContainer(InstanceDataNode* node)
    {
        const auto [element, container] = ElementAndContainer(node);
        return container ? ElementIndex(element, container) : -1;
    }

    void ReflectedPropertyEditor::OnPropertyRowRequestContainerAddItem(PropertyRowWidget* widget, InstanceDataNode* node)
    {
        emit releasePrompt();
        if (widget)
        {
            OnPropertyRowExpandedOrContracted(widget, nullptr, true, true);
        }
        InstanceDataNode* container = node;
        while (container && !HasContainer(container))
        {
            container = container->GetParent();
        }
        if (!container)
        {
            VQ_Assert(false, "Failed to locate container node for element \"%s\" of type %s.", node ? NodeName(node) : "",
                node ? TypeText(node).c_str() : "");
            return;
        }
        VQ::Serialize::IDataContainer* data = container->GetClassMetadata()->m_container;
        if (data->IsFixedCapacity() && !data->IsSmartPointer())
        {
            bool full = true;
            for (std::size_t i = 0; i < container->GetNumInstances(); ++i)
            {
                full = full && data->Size(container->GetInstance(i)) == data->Capacity(container->GetInstance(i));
            }
            if (full)
            {
                return;
            }
        }
        // The owner may close this editor while it hears of the add, and so may every prompt and notification
        // below: the add stops there, since the container node went with the editor.
        const QPointer<ReflectedPropertyEditor> alive(this);
        {
            // As for a write: a rebuild that the owner's Before lets run would free the container node the add goes
            // on with. Held only through the Before: one still queued at a prompt ends the prompt as cancelled.
            const PropertyRowWidget::NotificationScope holdRebuilds;
            if (m_impl->m_notify)
            {
                m_impl->m_notify->BeforePropertyModified(container);
            }
        }
        if (!alive)
        {
            return;
        }
        VQ_Assert(!IsStatic(container), "We can't add elements to static containers");

        VQ::Serialize::IDataContainer::IAssociativeDataContainer* associative = data->GetAssociativeContainerInterface();
        // The prompts run the event loop, in which this editor may be destroyed or rebuilt (freeing the container
        // node) and the objects may change by other routes (a second inspector adding to the same list). So the
        // user is asked before any object takes its new element: asked with the element already reserved, a
        // released prompt would take back an element whose storage may have moved since, leaving the cancelled
        // element in the object, and an accepted one would have been edited where it no longer is.
        const auto refuse = [this, &alive]()
        {
            // Nothing changed, so no After announces a change, but the step the Before opened is sealed, or the
            // owner's undo batch would stay open until some later edit.
            if (alive && m_impl->m_notify)
            {
                m_impl->m_notify->SealUndoStack();
            }
        };
        const VQ::Serialize::ClassElement* newElement = data->GetElementByNameCrc(InstanceDataNode::DefaultElementNameId);
        bool labelled = false;
        if (!container->ReadAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), labelled, true))
        {
            labelled = false;
        }
        // Pointer elements are chosen by class and never filled; the script array makes its own elements.
        const bool asks = labelled && newElement && !(newElement->m_flags & VQ::Serialize::ClassElement::FLG_POINTER)
            && newElement->m_typeId != VQ::VqTypeInfo<VQ::DynamicSerializableField>::Uuid();
        VQStd::shared_ptr<void> sharedKey;
        VQStd::vector<VQStd::any> answers;
        if (asks && associative)
        {
            VQ::Uuid keyType;
            VQ::Attribute* keyAttribute = newElement->FindAttribute(VQ::AttributeId(KeyTypeId));
            if (!keyAttribute || !VQ::ReadAttributeValue(keyAttribute, nullptr, keyType) || keyType.IsNull())
            {
                VQ_Assert(false, "KeyType must be defined for keyed containers");
                refuse();
                return;
            }
            sharedKey = associative->CreateKey();
            ZeroIfNumeric(sharedKey.get(), keyType);
            if (!m_impl->PromptForValue(sharedKey.get(), keyType, "New Key"))
            {
                refuse();
                return;
            }
        }
        else if (asks)
        {
            // One value per edited object, each asked in turn; the container node stays valid between answers,
            // since a rebuild would have ended the prompt as cancelled.
            VQ::SerializeContext* context = container->GetSerializeContext();
            const std::size_t count = container->GetNumInstances();
            answers.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                answers.push_back(context ? context->CreateAny(newElement->m_typeId) : VQStd::any());
                void* value = VQ::Serialize::GetAnyValueAddress(answers.back());
                if (!value || !m_impl->PromptForValue(value, newElement->m_typeId, nullptr))
                {
                    refuse();
                    return;
                }
            }
        }
        std::size_t answered = 0;
        const auto fill = [associative, &sharedKey, &answers, &answered](
                              void* element, const VQ::Serialize::ClassElement* classElement, bool noDefaultData, VQ::SerializeContext* context) -> bool
        {
            if (!noDefaultData)
            {
                if (classElement)
                {
                    ZeroIfNumeric(element, classElement->m_typeId);
                }
                return true;
            }
            if (associative)
            {
                if (!sharedKey)
                {
                    return false;
                }
                associative->SetElementKey(element, sharedKey.get());
                return true;
            }
            if (answered >= answers.size() || !classElement || !context)
            {
                return false;
            }
            context->CloneObjectInplace(element, VQ::Serialize::GetAnyValueAddress(answers[answered++]), classElement->m_typeId);
            return true;
        };
        const auto choose = [this](const VQ::Uuid& elementType, const VQ::Uuid& baseType, VQ::SerializeContext* context)
        { return m_impl->ChooseClass(elementType, baseType, context); };
        if (!container->CreateContainerElement(choose, fill))
        {
            refuse();
            return;
        }
        // The owner's notifications may let the event loop run (a dialog): a rebuild meanwhile would free the
        // container node and pool the row that the rest of the add still uses, so it waits until the add is done.
        const PropertyRowWidget::NotificationScope holdRebuilds;
        const bool outlived = InvokeOnParentInstances(container, AddNotifyId, alive,
            [](VQ::Attribute* attribute, void* instance)
            {
                if (auto* function = AsFunction<void()>(attribute))
                {
                    function->Invoke(instance);
                }
            });
        if (!outlived)
        {
            return;
        }
        if (widget)
        {
            widget->DoPropertyNotify(0);
        }
        if (!alive || !AnnounceChangeMade(m_impl->m_notify, container, alive))
        {
            return;
        }
        QueueInvalidation(RefreshEntireTree);
        BroadcastInvalidation(RefreshEntireTree);
    }

    void ReflectedPropertyEditor::OnPropertyRowRequestContainerRemoveItem(PropertyRowWidget* widget, InstanceDataNode* node)
    {
        const auto [element, container] = ElementAndContainer(node);
        if (!container)
        {
            VQ_Assert(false, "Failed to locate parent container for element \"%s\" of type %s.", node ? NodeName(node) : "",
                node ? TypeText(node).c_str() : "");
            return;
        }
        // The owner's Before and the notifications that follow may let the event loop run; a rebuild waits until
        // they are done with the container node and the row.
        const PropertyRowWidget::NotificationScope holdRebuilds;
        // The owner may close this editor while it hears of the removal, and so may the notifications below: the
        // removal stops there, since the container node went with the editor.
        const QPointer<ReflectedPropertyEditor> alive(this);
        if (m_impl->m_notify)
        {
            m_impl->m_notify->BeforePropertyModified(container);
        }
        if (!alive)
        {
            return;
        }
        VQ_Assert(!IsStatic(container), "We can't remove elements from a fixed size container!");
        VQStd::vector<void*> addresses;
        const int index = ElementIndex(element, container, &addresses);
        VQ::Serialize::IDataContainer* data = container->GetClassMetadata()->m_container;
        for (std::size_t i = 0; i < container->GetNumInstances(); ++i)
        {
            const bool removed = i < addresses.size() && data->RemoveElement(container->GetInstance(i), addresses[i], container->GetSerializeContext());
            VQ_Assert(removed, "Failed to remove element \"%s\" of type %s from instance %d.", NodeName(element), TypeText(element).c_str(), int(i));
        }
        if (!AnnounceChangeMade(m_impl->m_notify, container, alive))
        {
            return;
        }
        const bool outlived = InvokeOnParentInstances(container, RemoveNotifyId, alive,
            [index](VQ::Attribute* attribute, void* instance)
            {
                if (auto* plain = AsFunction<void()>(attribute))
                {
                    plain->Invoke(instance);
                }
                else if (auto* indexed = AsFunction<void(std::size_t)>(attribute))
                {
                    indexed->Invoke(instance, static_cast<std::size_t>(index));
                }
            });
        if (!outlived)
        {
            return;
        }
        if (widget)
        {
            widget->DoPropertyNotify(0);
        }
        if (!alive)
        {
            return;
        }
        QueueInvalidation(RefreshEntireTree);
        BroadcastInvalidation(RefreshEntireTree);
    }

    void ReflectedPropertyEditor::OnPropertyRowRequestClear(PropertyRowWidget* widget, InstanceDataNode* node)
    {
        if (!HasContainer(node))
        {
            return;
        }
        VQ::Serialize::IDataContainer* data = node->GetClassMetadata()->m_container;
        VQ_Assert(!IsStatic(node), "Attempted to clear elements in a static container");
        for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
        {
            if (data->Size(node->GetInstance(i)) == 0)
            {
                return;
            }
        }
        // The question runs the event loop: a rebuild meanwhile frees the node, and the editor may close with its
        // window. Both send releasePrompt first, which ends the question as a No; a box on the heap goes with the
        // editor instead of being freed twice.
        bool released = false;
        const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Clear container?"),
            QStringLiteral("Are you sure you want to remove all elements from this container?"), QMessageBox::Yes | QMessageBox::No, this);
        const QMetaObject::Connection release = connect(this, &ReflectedPropertyEditor::releasePrompt, box.data(),
            [&released, box]()
            {
                released = true;
                box->reject();
            });
        const int answer = box->exec();
        if (!box)
        {
            return;
        }
        disconnect(release);
        delete box.data();
        if (released || answer != QMessageBox::Yes)
        {
            return;
        }
        const PropertyRowWidget::NotificationScope holdRebuilds; // as for a removal, from the Before on
        const QPointer<ReflectedPropertyEditor> alive(this); // and, as there, the owner may close the editor
        if (m_impl->m_notify)
        {
            m_impl->m_notify->BeforePropertyModified(node);
        }
        if (!alive)
        {
            return;
        }
        VQStd::vector<std::size_t> sizes;
        for (std::size_t i = 0; i < node->GetNumInstances(); ++i)
        {
            sizes.push_back(data->Size(node->GetInstance(i)));
            data->ClearElements(node->GetInstance(i), node->GetSerializeContext());
        }
        if (!AnnounceChangeMade(m_impl->m_notify, node, alive))
        {
            return;
        }
        const VQ::Edit::ElementData* edit = node->GetElementEditMetadata();
        InstanceDataNode* parent = node->GetParent();
        if (edit && parent)
        {
            for (const VQ::AttributePair& attribute : edit->m_attributes)
            {
                if (attribute.first != VQ::AttributeId(RemoveNotifyId) || !attribute.second)
                {
                    continue;
                }
                for (std::size_t i = 0; i < parent->GetNumInstances(); ++i)
                {
                    const std::size_t count = i < sizes.size() ? sizes[i] : 0;
                    if (auto* plain = AsFunction<void()>(attribute.second))
                    {
                        for (std::size_t n = 0; n < count && alive; ++n)
                        {
                            plain->Invoke(parent->GetInstance(i));
                        }
                    }
                    else if (auto* indexed = AsFunction<void(std::size_t)>(attribute.second))
                    {
                        for (std::size_t n = count; alive && n-- > 0;)
                        {
                            indexed->Invoke(parent->GetInstance(i), n);
                        }
                    }
                    if (!alive)
                    {
                        return;
                    }
                }
            }
        }
        if (widget)
        {
            widget->DoPropertyNotify(0);
        }
        if (!alive)
        {
            return;
        }
        QueueInvalidation(RefreshEntireTree);
        BroadcastInvalidation(RefreshEntireTree);
    }

    void ReflectedPropertyEditor::ChangeNodeIndex(InstanceDataNode* containerNode, InstanceDataNode* node, int fromIndex, int toIndex)
    {
        if (!containerNode || !node || !containerNode->GetElementMetadata() || fromIndex == toIndex || !HasContainer(containerNode)
            || IsAssociative(containerNode) || !containerNode->GetNumInstances() || !node->GetClassMetadata())
        {
            return;
        }
        VQ::Serialize::IDataContainer* data = containerNode->GetClassMetadata()->m_container;
        void* instance = containerNode->GetInstance(0);
        const int size = static_cast<int>(data->Size(instance));
        if (fromIndex < 0 || toIndex < 0 || fromIndex >= size || toIndex >= size)
        {
            return;
        }
        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        const VQ::Serialize::ClassElement* element = data->GetElementByNameCrc(InstanceDataNode::DefaultElementNameId);
        if (!context || !element)
        {
            return;
        }
        const VQ::Uuid type = node->GetClassMetadata()->m_typeId;
        const auto at = [&](int index) { return data->GetElementByIndex(instance, element, static_cast<std::size_t>(index)); };

        const PropertyRowWidget::NotificationScope holdRebuilds; // as for a removal
        const QPointer<ReflectedPropertyEditor> alive(this); // the owner may close the editor, as at a removal
        if (m_impl->m_notify)
        {
            m_impl->m_notify->BeforePropertyModified(containerNode);
        }
        if (!alive)
        {
            return;
        }
        if (element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER)
        {
            // The slots hold pointers, not objects of the type: the pointers move, the objects stay where they are.
            void* const moved = *static_cast<void**>(at(fromIndex));
            const int step = toIndex > fromIndex ? 1 : -1;
            for (int i = fromIndex; i != toIndex; i += step)
            {
                *static_cast<void**>(at(i)) = *static_cast<void**>(at(i + step));
            }
            *static_cast<void**>(at(toIndex)) = moved;
        }
        else if (VQStd::any moving = context->CreateAny(type); void* temporary = VQ::Serialize::GetAnyValueAddress(moving))
        {
            context->CloneObjectInplace(temporary, at(fromIndex), type);
            const int step = toIndex > fromIndex ? 1 : -1;
            for (int i = fromIndex; i != toIndex; i += step)
            {
                context->CloneObjectInplace(at(i), at(i + step), type);
            }
            context->CloneObjectInplace(at(toIndex), temporary, type);
        }
        if (!AnnounceChangeMade(m_impl->m_notify, containerNode, alive))
        {
            return;
        }
        // A move is a whole edit, begun and finished here: the owner's Before may have paused work that waits for
        // edits to complete (prefab propagation), and no widget will finish this one. The values-only refresh
        // below would not resume it either.
        if (m_impl->m_notify)
        {
            m_impl->m_notify->SetPropertyEditingComplete(containerNode);
            if (!alive)
            {
                return;
            }
        }
        QueueInvalidation(RefreshValues);
        BroadcastInvalidation(RefreshValues);
    }

    void ReflectedPropertyEditor::MoveNodeToIndex(InstanceDataNode* node, int index)
    {
        const auto [element, container] = ElementAndContainer(node);
        if (container)
        {
            ChangeNodeIndex(container, element, ElementIndex(element, container), index);
        }
    }

    void ReflectedPropertyEditor::MoveNodeBefore(InstanceDataNode* node, InstanceDataNode* target)
    {
        const auto [element, container] = ElementAndContainer(node);
        const auto [targetElement, targetContainer] = ElementAndContainer(target);
        if (node == target || !container || container != targetContainer)
        {
            return;
        }
        const int from = ElementIndex(element, container);
        const int to = ElementIndex(targetElement, container);
        ChangeNodeIndex(container, element, from, from < to ? to - 1 : to);
    }

    void ReflectedPropertyEditor::MoveNodeAfter(InstanceDataNode* node, InstanceDataNode* target)
    {
        const auto [element, container] = ElementAndContainer(node);
        const auto [targetElement, targetContainer] = ElementAndContainer(target);
        if (node == target || !container || container != targetContainer)
        {
            return;
        }
        const int from = ElementIndex(element, container);
        const int to = ElementIndex(targetElement, container);
        ChangeNodeIndex(container, element, from, to < from ? to + 1 : to);
    }
} // namespace VqToolsFramework
