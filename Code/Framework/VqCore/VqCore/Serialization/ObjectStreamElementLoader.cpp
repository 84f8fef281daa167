// Loading decoded elements into live objects: members, container entries,
// objects behind pointers and root objects; version converters, deprecated
// classes, dynamic fields, and what the filter flags make of bad elements.

#include <VqCore/Serialization/Internal/ObjectStreamImpl.h>

#include <VqCore/Asset/AssetSerializer.h>

namespace VQ
{
    namespace ObjectStreamInternal
    {
        namespace
        {
            bool IsAssetReferenceClass(SerializeContext& context, const Serialize::ClassData& classData)
            {
                const GenericClassInfo* info = context.FindGenericClassInfo(classData.m_typeId);
                return info && info->GetGenericTypeId() == GetAssetClassId();
            }
        } // namespace

        namespace
        {
            //! Pairs, tuples and variants describe each entry on its own (its name and type); their entries
            //! take the slot of their own description. Filled by count instead, an entry after one that was
            //! left out of the stream would land in a slot of another type.
            bool DescribesEachEntry(IDataContainer& container)
            {
                std::size_t descriptions = 0;
                container.EnumTypes(
                    [&descriptions](const Uuid&, const ClassElement*)
                    {
                        return ++descriptions < 2;
                    });
                return descriptions > 1;
            }
        } // namespace

        bool ObjectStreamImpl::LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth)
        {
            if (depth >= MaxElementDepth)
            {
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return false;
            }
            bool result = true;
            auto clearInStrict = [&]()
            {
                if (flags & FilterStrict)
                {
                    result = false;
                }
            };
            const bool convertedMode = node.m_classData != nullptr;
            StorageAddressElement request;
            std::size_t subIndex = 0;
            bool firstChild = true;

            for (;;)
            {
                if (m_aborted)
                {
                    result = false;
                    break;
                }
                DataElement streamElement;
                DataElementNode convertNode;
                DataElement* element = nullptr;
                const ClassData* classData = nullptr;
                DataElementNode* childSource = nullptr; // supplies the children when they are not read from the stream
                bool childrenPending = false; // binary children still unread in the stream

                if (convertedMode)
                {
                    if (subIndex >= node.m_subElements.size())
                    {
                        break;
                    }
                    DataElementNode& sub = node.m_subElements[subIndex++];
                    element = &sub.m_element;
                    classData = sub.m_classData;
                    childSource = &sub;
                }
                else
                {
                    if (!ReadElement(classData, streamElement, parentClassData, firstChild, parentClassData == nullptr))
                    {
                        break;
                    }
                    firstChild = false;
                    element = &streamElement;
                    childrenPending = true;
                }
                auto skip = [&]()
                {
                    if (childrenPending)
                    {
                        SkipElement();
                    }
                };

                // Deprecated classes
                if (!convertedMode && classData && classData->IsDeprecated())
                {
                    const ClassData* deprecated = classData;
                    convertNode.m_element = std::move(*element);
                    convertNode.m_classData = classData;
                    element = &convertNode.m_element;
                    const bool converted = ConvertOldVersion(convertNode, classData, depth);
                    childrenPending = false;
                    if (!converted || !convertNode.m_classData || convertNode.m_classData == deprecated)
                    {
                        if (deprecated->m_converter)
                        {
                            ReportError(Format("Converter failed for element '%s'(0x%x) with deprecated class ID '%s'.  File %s",
                                OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(), FileName()));
                            clearInStrict();
                        }
                        continue;
                    }
                    classData = convertNode.m_classData;
                    childSource = &convertNode;
                }

                // Unknown classes
                if (!classData)
                {
                    if ((flags & FilterIgnoreUnknownClasses) == 0)
                    {
                        ReportError(Format("Element '%s'(0x%x) with class ID '%s' found in '%s' is not registered with the serializer!\n"
                                           "If this class was removed, consider using serializeContext->ClassDeprecate(...) to register classes as having been deprecated to avoid this error.  File %s\n",
                            OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(),
                            parentClassData ? OrText(parentClassData->m_name, "") : "ROOT", FileName()));
                        clearInStrict();
                    }
                    skip();
                    continue;
                }
                if (convertedMode && classData->IsDeprecated())
                {
                    continue;
                }

                // The member or container entry the element belongs to
                const ClassElement* classElement = nullptr;
                ClassElement madeUpElement;
                if (parentClassData)
                {
                    if (parentClassData->m_container)
                    {
                        if (!parentClassData->m_container->GetElementFromDataElement(*element, madeUpElement))
                        {
                            VQ_Assert(false, "'%s'(0x%x) is not a valid element name for container type %s", OrText(element->m_name, "NULL"),
                                element->m_nameCrc, OrText(parentClassData->m_name, ""));
                            skip();
                            continue;
                        }
                        bool accepted = false;
                        if (madeUpElement.m_flags & ClassElement::FLG_POINTER)
                        {
                            accepted = m_sc->CanDowncast(element->m_id, madeUpElement.m_typeId, classData->m_azRtti, madeUpElement.m_azRtti);
                            if (!accepted)
                            {
                                const ClassData* entryClass = m_sc->FindClassData(madeUpElement.m_typeId, parentClassData, element->m_nameCrc);
                                accepted = entryClass && entryClass->CanConvertFromType(element->m_id, *m_sc);
                            }
                            if (!accepted)
                            {
                                ReportError(Format("Element of type %s cannot be added to container of pointers to type %s!  File %s",
                                    IdText(element->m_id).c_str(), IdText(madeUpElement.m_typeId).c_str(), FileName()));
                            }
                        }
                        else
                        {
                            accepted = element->m_id == madeUpElement.m_typeId;
                            if (!accepted)
                            {
                                const ClassData* entryClass = m_sc->FindClassData(madeUpElement.m_typeId, parentClassData, 0);
                                accepted = entryClass && entryClass->CanConvertFromType(element->m_id, *m_sc);
                            }
                            if (!accepted)
                            {
                                ReportError(Format("Element of type %s cannot be added to container of type %s!  File %s",
                                    IdText(element->m_id).c_str(), IdText(madeUpElement.m_typeId).c_str(), FileName()));
                            }
                        }
                        if (!accepted)
                        {
                            clearInStrict();
                            skip();
                            continue;
                        }
                        classElement = &madeUpElement;
                        request.m_container = parentClassData->m_container;
                    }
                    else if (parentClassData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid() &&
                        element->m_nameCrc == DynamicSerializableField::DataElementCrc)
                    {
                        // The held object; the field's earlier content was released when the field began to load.
                        if (parentPtr)
                        {
                            static_cast<DynamicSerializableField*>(parentPtr)->m_typeId = classData->m_typeId;
                        }
                        madeUpElement.m_name = element->m_name;
                        madeUpElement.m_nameCrc = DynamicSerializableField::DataElementCrc;
                        madeUpElement.m_typeId = classData->m_typeId;
                        madeUpElement.m_offset = 0;
                        madeUpElement.m_dataSize = sizeof(void*);
                        madeUpElement.m_flags = ClassElement::FLG_POINTER;
                        madeUpElement.m_azRtti = classData->m_azRtti;
                        madeUpElement.m_genericClassInfo = m_sc->FindGenericClassInfo(classData->m_typeId);
                        classElement = &madeUpElement;
                    }
                    else
                    {
                        for (const ClassElement& candidate : parentClassData->m_elements)
                        {
                            if (candidate.m_nameCrc == element->m_nameCrc)
                            {
                                classElement = &candidate;
                                break;
                            }
                        }
                        bool accepted = false;
                        if (classElement)
                        {
                            const ClassData* memberClass = m_sc->FindClassData(classElement->m_typeId, parentClassData, element->m_nameCrc);
                            if (classElement->m_flags & ClassElement::FLG_POINTER)
                            {
                                accepted = m_sc->CanDowncast(element->m_id, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti) ||
                                    (memberClass && memberClass->CanConvertFromType(element->m_id, *m_sc));
                                if (!accepted)
                                {
                                    ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s and cannot be downcasted to type %s.  File %s",
                                        OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(parentClassData->m_name, ""),
                                        IdText(element->m_id).c_str(), IdText(classElement->m_typeId).c_str(), FileName()));
                                    clearInStrict();
                                }
                            }
                            else
                            {
                                accepted = element->m_id == classElement->m_typeId ||
                                    (memberClass && memberClass->CanConvertFromType(element->m_id, *m_sc));
                                if (!accepted)
                                {
                                    ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s but needs to be type %s.  File %s",
                                        OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(parentClassData->m_name, ""),
                                        IdText(element->m_id).c_str(), IdText(classElement->m_typeId).c_str(), FileName()));
                                    clearInStrict();
                                }
                            }
                        }
                        if (!accepted)
                        {
                            const VQStd::string message =
                                Format("Element '%s'(0x%x) of type %s is not registered as part of class '%s'. Data will be discarded.  File %s",
                                    OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(),
                                    OrText(parentClassData->m_name, ""), FileName());
                            if (flags & FilterStrict)
                            {
                                ReportError(message);
                                result = false;
                            }
                            else
                            {
                                m_errorHandler.ReportWarning(message.c_str());
                            }
                            skip();
                            continue;
                        }
                    }
                }

                // Elements written by older versions of the class
                if (!convertedMode && childSource == nullptr && element->m_version < classData->m_version && !classData->m_serializer)
                {
                    const ClassData* original = classData;
                    convertNode.m_element = std::move(*element);
                    convertNode.m_classData = classData;
                    element = &convertNode.m_element;
                    const bool converted = ConvertOldVersion(convertNode, classData, depth);
                    childrenPending = false;
                    if (converted && convertNode.m_classData == original)
                    {
                        childSource = &convertNode;
                    }
                    else
                    {
                        if (converted)
                        {
                            ReportError(Format("Converter changed element from type %s to type %s. Version converters cannot change the base type. "
                                               "Instead use DeprecateClass for the old Uuid, provide a converter, and use that converter to designate a new type/uuid.  File %s",
                                IdText(original->m_typeId).c_str(),
                                convertNode.m_classData ? IdText(convertNode.m_classData->m_typeId).c_str() : IdText(Uuid()).c_str(), FileName()));
                        }
                        else
                        {
                            // Dropping converted data silently would turn a lost element into a successful load.
                            ReportError(Format("Version converter failed for element '%s'(0x%x) of class '%s'; the element is discarded.  File %s",
                                OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(original->m_name, ""), FileName()));
                        }
                        clearInStrict();
                        continue;
                    }
                }
                else if (element->m_version > classData->m_version && !classData->IsDeprecated())
                {
                    VQ_Warning("Serialization", false,
                        "Data element %s is version %u, but reflected field is version %u. Serializer will attempt to load, but forward-compatibility is not guaranteed.  File %s",
                        OrText(element->m_name, OrText(classData->m_name, "")), element->m_version, classData->m_version, FileName());
                }

                // Storage
                request.m_dataAddress = nullptr;
                request.m_slotAddress = nullptr;
                request.m_createdRoot = false;
                const StorageAddressResult storage =
                    GetElementStorageAddress(request, classElement, *element, classData, parentPtr, flags, result);
                if (storage != StorageAddressResult::Success)
                {
                    skip();
                    continue;
                }
                void* address = request.m_dataAddress;

                // Loading
                DbgStackEntry entry;
                entry.m_dataPtr = address;
                entry.m_uuid = element->m_id;
                entry.m_classData = classData;
                entry.m_elementName = element->m_name;
                entry.m_classElement = classElement;
                m_errorHandler.Push(entry);
                if (classData->m_eventHandler)
                {
                    classData->m_eventHandler->OnWriteBegin(address);
                }
                if (classData->m_serializer)
                {
                    bool loaded = false;
                    if (address)
                    {
                        IO::ByteContainerStream::Container converted;
                        IO::ByteContainerStream convertedStream(&converted);
                        IO::GenericStream* valueStream = &element->m_byteStream;
                        if (element->m_dataType == DataElement::DT_TEXT)
                        {
                            const VQStd::string text(element->m_buffer.begin(), element->m_buffer.end());
                            classData->m_serializer->TextToData(text.c_str(), element->m_version, convertedStream, false);
                            convertedStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                            valueStream = &convertedStream;
                        }
                        else
                        {
                            element->m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                        }
                        const bool bigEndian = element->m_dataType == DataElement::DT_BINARY_BE;
                        if (IsAssetReferenceClass(*m_sc, *classData))
                        {
                            // A reference is resolved as it is read, so that its owner is complete when the load returns.
                            loaded = AssetSerializer::s_serializer.LoadWithFilter(
                                address, *valueStream, element->m_version, m_filterDesc.m_assetCB, bigEndian);
                        }
                        else
                        {
                            loaded = classData->m_serializer->Load(address, *valueStream, element->m_version, bigEndian);
                        }
                    }
                    if (!loaded)
                    {
                        ReportError(Format("Serializer failed for %s '%s'(0x%x).  File %s", OrText(classData->m_name, ""),
                            OrText(element->m_name, "NULL"), element->m_nameCrc, FileName()));
                        clearInStrict();
                    }
                }
                if (classData->m_container && address)
                {
                    classData->m_container->ClearElements(address, m_sc);
                }
                if (address && classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
                {
                    static_cast<DynamicSerializableField*>(address)->DestroyData(m_sc);
                }
                DataElementNode streamChildren;
                const bool childResult =
                    LoadClass(childSource ? *childSource : streamChildren, classData, address, flags, depth + 1);
                result = childResult && result;
                childrenPending = false;

                if (request.m_container && parentPtr)
                {
                    request.m_container->StoreElement(parentPtr, request.m_slotAddress);
                }
                if (classData->m_eventHandler)
                {
                    classData->m_eventHandler->OnWriteEnd(address);
                    classData->m_eventHandler->OnLoaded(address);
                }
                // Last: the ready callback takes the root over and may destroy it at once.
                if (!parentPtr && !parentClassData && request.m_createdRoot && m_readyCB)
                {
                    m_readyCB(address, classData->m_typeId, m_sc);
                }
                m_errorHandler.Pop();
            }

            node.m_classData = nullptr;
            while (!node.m_subElements.empty())
            {
                node.m_subElements.pop_back();
            }
            return result && !m_aborted;
        }

        StorageAddressResult ObjectStreamImpl::GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
            const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result)
        {
            auto clearInStrict = [&]()
            {
                if (flags & FilterStrict)
                {
                    result = false;
                }
            };

            if (!classElement)
            {
                void* rootAddress = nullptr;
                if (m_inplaceCB)
                {
                    m_inplaceCB(&rootAddress, nullptr, element.m_id, m_sc);
                }
                if (rootAddress)
                {
                    request.m_dataAddress = rootAddress;
                    return StorageAddressResult::Success;
                }
                if (!m_readyCB)
                {
                    ReportError(Format("Root element address is nullptr and a ClassReadyCB was not provided to the LoadBlocking call. Loading of the root element of type %s will halt. "
                                       "This is due to being unable to give ownership of the loaded element to the caller.This could be caused by the InplaceLoadInfoCB not being able to store the supplied type or there not being ",
                        IdText(element.m_id).c_str()));
                    clearInStrict();
                    return StorageAddressResult::RootRefused;
                }
                if (!classData->m_factory)
                {
                    VQ_Assert(false, "We are attempting to create '%s', but no constructor is provided!", OrText(classData->m_name, ""));
                    return StorageAddressResult::Error;
                }
                void* object = classData->m_factory->Create(classData->m_name);
                if (!object)
                {
                    VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(classData->m_name, ""),
                        IdText(classData->m_typeId).c_str());
                    return StorageAddressResult::Error;
                }
                request.m_dataAddress = object;
                request.m_createdRoot = true;
                return StorageAddressResult::Success;
            }

            if (!parentPtr)
            {
                return StorageAddressResult::Error;
            }

            const bool direct = classData->m_typeId == classElement->m_typeId ||
                m_sc->CanDowncast(classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
            const ClassData* memberClass = nullptr;
            if (!direct)
            {
                memberClass = classElement->m_genericClassInfo ? classElement->m_genericClassInfo->GetClassData()
                                                               : m_sc->FindClassData(classElement->m_typeId);
                if (!memberClass || !memberClass->CanConvertFromType(element.m_id, *m_sc))
                {
                    ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                        IdText(classElement->m_typeId).c_str()));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
            }

            void* slot = nullptr;
            bool reserved = false;
            if (request.m_container)
            {
                IDataContainer* container = request.m_container;
                if (container->IsFixedSize() && container->Size(parentPtr) > request.m_storedCount && !DescribesEachEntry(*container))
                {
                    slot = container->GetElementByIndex(parentPtr, classElement, request.m_storedCount);
                }
                else
                {
                    slot = container->ReserveElement(parentPtr, classElement);
                    reserved = slot != nullptr;
                }
                if (!slot)
                {
                    ReportError(Format("Failed to reserve element in container. The container may be full. Element %u will not be added to container.",
                        static_cast<unsigned int>(request.m_storedCount)));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
                ++request.m_storedCount;
            }
            else
            {
                slot = static_cast<char*>(parentPtr) + classElement->m_offset;
            }
            request.m_slotAddress = slot;
            auto release = [&]()
            {
                if (reserved)
                {
                    request.m_container->FreeReservedElement(parentPtr, slot, m_sc);
                }
            };

            if (classElement->m_flags & ClassElement::FLG_POINTER)
            {
                const ClassData* createClass = direct ? classData : memberClass;
                if (!createClass->m_factory)
                {
                    VQ_Assert(false,
                        "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                        OrText(classData->m_name, ""), OrText(classElement->m_name, ""));
                    release();
                    return StorageAddressResult::Error;
                }
                void** pointer = static_cast<void**>(slot);
                if (!request.m_container && *pointer)
                {
                    // The held object may be of another class than the one about to be created: destroy it as what it is.
                    void* old = *pointer;
                    const ClassData* oldClass = m_sc->FindClassData(classElement->m_typeId);
                    if (classElement->m_azRtti)
                    {
                        const Uuid actual = classElement->m_azRtti->GetInstanceTypeId(old);
                        if (const ClassData* actualClass = m_sc->FindClassData(actual); actualClass && actualClass->m_azRtti)
                        {
                            if (void* cast = classElement->m_azRtti->Cast(old, actualClass->m_azRtti->GetTypeId()))
                            {
                                old = cast;
                                oldClass = actualClass;
                            }
                        }
                    }
                    if (oldClass && oldClass->m_factory)
                    {
                        oldClass->m_factory->Destroy(old);
                    }
                    *pointer = nullptr;
                }
                void* object = createClass->m_factory->Create(createClass->m_name);
                if (!object)
                {
                    VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(createClass->m_name, ""),
                        IdText(createClass->m_typeId).c_str());
                    release();
                    return StorageAddressResult::Error;
                }
                if (direct)
                {
                    void* cast = m_sc->DownCast(object, classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
                    if (!cast)
                    {
                        if (request.m_container)
                        {
                            VQ_Assert(false, "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                                OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                        }
                        else
                        {
                            VQ_Assert(false, "Can't cast %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                                OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                        }
                        createClass->m_factory->Destroy(object);
                        release();
                        return StorageAddressResult::Error;
                    }
                    *pointer = cast;
                    request.m_dataAddress = object;
                    return StorageAddressResult::Success;
                }
                *pointer = object;
                void* converted = object;
                if (memberClass->m_typeId != element.m_id && !memberClass->ConvertFromType(converted, element.m_id, object, *m_sc))
                {
                    ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                        IdText(classElement->m_typeId).c_str()));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
                request.m_dataAddress = converted;
                return StorageAddressResult::Success;
            }

            if (direct || memberClass->m_typeId == element.m_id)
            {
                request.m_dataAddress = slot;
                return StorageAddressResult::Success;
            }
            void* converted = nullptr;
            if (!memberClass->ConvertFromType(converted, element.m_id, slot, *m_sc) || !converted)
            {
                ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                    IdText(classElement->m_typeId).c_str()));
                clearInStrict();
                release();
                return StorageAddressResult::Error;
            }
            request.m_dataAddress = converted;
            return StorageAddressResult::Success;
        }

        bool ObjectStreamImpl::ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth)
        {
            VQ_Assert(classData->IsDeprecated() || node.m_element.m_version < classData->m_version,
                "Don't call this function if the element is not an old version element!");
            PreparseOldVersion(node, depth + 1);
            if (m_aborted)
            {
                return false;
            }
            if (classData->m_converter)
            {
                if (!classData->m_converter(*m_sc, node))
                {
                    return false;
                }
            }
            else
            {
                for (int i = node.GetNumSubElements() - 1; i >= 0; --i)
                {
                    DataElementNode& sub = node.m_subElements[static_cast<std::size_t>(i)];
                    bool keep = false;
                    if (sub.m_classData && node.m_classData)
                    {
                        for (const ClassElement& candidate : node.m_classData->m_elements)
                        {
                            if (candidate.m_nameCrc == sub.m_element.m_nameCrc &&
                                (m_sc->CanDowncast(sub.m_element.m_id, candidate.m_typeId, sub.m_classData->m_azRtti, candidate.m_azRtti) ||
                                    m_sc->GetUnderlyingTypeId(sub.m_element.m_id) == m_sc->GetUnderlyingTypeId(candidate.m_typeId)))
                            {
                                keep = true;
                                break;
                            }
                        }
                    }
                    if (!keep)
                    {
                        node.RemoveElement(i);
                    }
                }
            }
            if (!node.m_classData)
            {
                return false;
            }
            node.m_element.m_version = node.m_classData->m_version;
            return true;
        }

        void ObjectStreamImpl::PreparseOldVersion(DataElementNode& node, unsigned int depth)
        {
            if (depth >= MaxElementDepth)
            {
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return;
            }
            DbgStackEntry entry;
            entry.m_uuid = node.m_element.m_id;
            entry.m_classData = node.m_classData;
            entry.m_elementName = node.m_element.m_name;
            m_errorHandler.Push(entry);
            bool firstChild = true;
            for (;;)
            {
                DataElement child;
                const ClassData* childClass = nullptr;
                if (!ReadElement(childClass, child, node.m_classData, firstChild, false))
                {
                    break;
                }
                firstChild = false;
                node.m_subElements.emplace_back();
                DataElementNode& sub = node.m_subElements.back();
                sub.m_element = std::move(child);
                sub.m_classData = childClass;
                if (childClass && !childClass->IsDeprecated() && sub.m_element.m_version > childClass->m_version)
                {
                    VQ_Error("Error", false,
                        "The current class (%s) version is (%d). The field (%s) of class (%s) with version (%d) is a newer version than the code supports. "
                        "First, check if you've built latest, your C++ code could be out of date. It is possible that the class version has been reset. "
                        "Please check if the team provides a conversion tool. To resolve you'll either need to get the latest version of this class, "
                        "use any provided migration tools or re-sync to an early commit. ",
                        OrText(childClass->m_name, ""), static_cast<int>(childClass->m_version), OrText(sub.m_element.m_name, ""),
                        OrText(childClass->m_name, ""), static_cast<int>(sub.m_element.m_version));
                }
                if (childClass &&
                    (childClass->IsDeprecated() || (sub.m_element.m_version < childClass->m_version && !childClass->m_serializer)))
                {
                    if (!ConvertOldVersion(sub, childClass, depth + 1))
                    {
                        node.m_subElements.pop_back();
                    }
                }
                else
                {
                    PreparseOldVersion(sub, depth + 1);
                }
                if (m_aborted)
                {
                    break;
                }
            }
            m_errorHandler.Pop();
        }
    } // namespace ObjectStreamInternal
} // namespace VQ
