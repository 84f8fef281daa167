/*
 * Keeps edit records for reflected classes and enums: names, descriptions and attributes, bound to
 * the fields that the serialize context describes. ClassInternal creates a record and hands out a
 * ClassBuilder that fills it, while EnumerateAll and EnumerateInstance visit the records or walk
 * an object by them. Records and class data point at each other, and class data may be shared
 * between contexts, so RecordLinks keeps a process-wide table, under a mutex, of who holds a
 * record for what. A record must be unlinked there before its elements are cleared and before the
 * class data is freed. While a walk is running, removed records are only unlinked, and the
 * outermost WalkScope erases them.
 */
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>

#include <algorithm>
#include <mutex>

namespace VQ
{
    namespace
    {
        constexpr u32 EnumValueId = 0xE4F32EED;
        constexpr u32 EnumValuesId = 0xC551A2E0;

        //! The class data of a generic info is shared by every serialize context of the process, and with it the one
        //! link to an edit record (and each field's link to an edit element), while every context's edit context keeps
        //! records of its own. The link goes to the newest living record of any context; a context that lets go of its
        //! record hands the link back to the one before it, and leaves alone a link it does not own.
        class RecordLinks
        {
        public:
            static RecordLinks& Get()
            {
                // Edit contexts of static serialize contexts go at exit, in no order known to this table.
                static RecordLinks* links = new RecordLinks;
                return *links;
            }

            // The record's class data must already be set, as it is the key here. The table keeps
            // the record's address, so the record must stay where it is until Unlink.
            void Link(const EditContext* owner, Edit::ClassData& record)
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                // Appending keeps the entries in order of age, which is why back() and the reverse
                // search below give the newest record.
                m_records[record.m_classData].push_back({ &record, owner });
                record.m_classData->m_editData = &record;
            }

            bool HoldsAny(const EditContext* owner, const Serialize::ClassData* classData)
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                const auto found = m_records.find(classData);
                return found != m_records.end() &&
                    std::any_of(found->second.begin(), found->second.end(), [owner](const Entry& entry) { return entry.m_owner == owner; });
            }

            //! Takes the record off its class data: the links that go to it go to the newest record left, or nowhere.
            void Unlink(Edit::ClassData& record)
            {
                Serialize::ClassData* classData = record.m_classData;
                // A record that was unlinked earlier, for instance during a walk, has nothing left
                // to undo, so a second call does no harm.
                if (!classData)
                {
                    return;
                }
                const std::lock_guard<std::mutex> lock(m_mutex);
                const auto found = m_records.find(classData);
                VQStd::vector<Entry>* left = nullptr;
                if (found != m_records.end())
                {
                    left = &found->second;
                    // The record leaves the table before a successor is looked for; otherwise
                    // back() or NewestElementOf could hand the links back to the record that is
                    // going.
                    left->erase(std::remove_if(left->begin(), left->end(), [&record](const Entry& entry) { return entry.m_record == &record; }),
                        left->end());
                }
                // If context A links a record and then B does, the class data points at B's.
                // Unlinking A leaves that link alone, while unlinking B hands it back to A.
                if (classData->m_editData == &record)
                {
                    classData->m_editData = left && !left->empty() ? left->back().m_record : nullptr;
                }
                // Field links are settled one by one, since the newest remaining record need not
                // have an element for the same field; an older record may supply it, and failing
                // that the link becomes null.
                for (Edit::ElementData& element : record.m_elements)
                {
                    Serialize::ClassElement* field = element.m_serializeClassElement;
                    if (field && field->m_editData == &element)
                    {
                        field->m_editData = left ? NewestElementOf(*left, field) : nullptr;
                    }
                    element.m_serializeClassElement = nullptr;
                }
                // This comes last because left points into the entry that is erased. Dropping the
                // empty entry also keeps the table from holding on to the address of class data
                // that may be freed next.
                if (left && left->empty())
                {
                    m_records.erase(found);
                }
                // A null class data marks the record as removed; the walks and the clean-up in
                // WalkScope go by this mark.
                record.m_classData = nullptr;
            }

        private:
            // Both pointers are borrowed: the record belongs to its edit context, and the owner
            // serves only for comparison in HoldsAny.
            struct Entry
            {
                Edit::ClassData* m_record;
                const EditContext* m_owner;
            };

            // Searches from the newest record back, and goes on to older ones when a record has no
            // element for the field.
            static Edit::ElementData* NewestElementOf(VQStd::vector<Entry>& records, const Serialize::ClassElement* field)
            {
                for (auto entry = records.rbegin(); entry != records.rend(); ++entry)
                {
                    for (Edit::ElementData& element : entry->m_record->m_elements)
                    {
                        if (element.m_serializeClassElement == field)
                        {
                            return &element;
                        }
                    }
                }
                return nullptr;
            }

            // Guards the table together with the link changes made in Link and Unlink, as contexts
            // used on different threads can share class data.
            std::mutex m_mutex;
            VQStd::unordered_map<const Serialize::ClassData*, VQStd::vector<Entry>> m_records;
        };
    } // namespace

    namespace Edit
    {
        // The element owns the attributes that AttributeInternal put on it. The list is emptied
        // after the deletes, so that calling this again cannot delete them twice.
        void ElementData::ClearAttributes()
        {
            for (AttributePair& pair : m_attributes)
            {
                delete pair.second;
            }
            m_attributes.clear();
        }

        // When an id was attached more than once, the earliest attachment is the one returned.
        Attribute* ElementData::FindAttribute(AttributeId attributeId) const
        {
            for (const AttributePair& pair : m_attributes)
            {
                if (pair.first == attributeId)
                {
                    return pair.second;
                }
            }
            return nullptr;
        }

        // Elements made by UIElement share one id, so a search for that id yields just the first
        // of them.
        const ElementData* ClassData::FindElementData(AttributeId elementId) const
        {
            for (const ElementData& element : m_elements)
            {
                if (element.m_elementId == elementId)
                {
                    return &element;
                }
            }
            return nullptr;
        }

        // Cuts the links in both directions and does not look for a successor. After
        // RecordLinks::Unlink the elements no longer name a field, and this loop finds nothing to
        // do.
        void ClassData::UnlinkElements()
        {
            for (ElementData& element : m_elements)
            {
                if (element.m_serializeClassElement)
                {
                    // A field of shared class data may be bound to another context's element by now.
                    if (element.m_serializeClassElement->m_editData == &element)
                    {
                        element.m_serializeClassElement->m_editData = nullptr;
                    }
                    element.m_serializeClassElement = nullptr;
                }
            }
        }

        void ClassData::ClearElements()
        {
            // Unlinking has to come first: a field still bound to one of these elements would be
            // left pointing at erased memory.
            UnlinkElements();
            for (ElementData& element : m_elements)
            {
                element.ClearAttributes();
            }
            m_elements.clear();
        }
    } // namespace Edit

    namespace Edit
    {
        // A class without the tag attribute gets the caller's default, and one with the attribute
        // but no required tags gets false. Otherwise one shared tag is enough: tags {a, b} against
        // required {b, c} give true through b.
        bool SystemComponentTagsMatchesAtLeastOneTag(
            const Serialize::ClassData* classData, const VQStd::vector<Crc32>& requiredTags, bool defaultValue)
        {
            constexpr u32 SystemComponentTagsId = 0x2D8BEBC9;
            Attribute* attribute = nullptr;
            for (const auto& pair : classData->m_attributes)
            {
                if (pair.first == SystemComponentTagsId)
                {
                    attribute = pair.second.get();
                    break;
                }
            }
            if (!attribute)
            {
                return defaultValue;
            }
            if (requiredTags.empty())
            {
                return false;
            }
            VQStd::vector<Crc32> tags;
            // The attribute may hold one tag or a list. A single tag is put into a list of its
            // own, so that one search serves both forms; an attribute of another type leaves the
            // list empty, and the answer is false.
            if (auto* one = RttiCast<AttributeData<Crc32>>(attribute))
            {
                tags.push_back(one->Get(nullptr));
            }
            else if (auto* many = RttiCast<AttributeData<VQStd::vector<Crc32>>>(attribute))
            {
                tags = many->Get(nullptr);
            }
            else
            {
                VQ_Assert(false, "Attribute \"VQ::Edit::Attributes::SystemComponentTags\" must be of type VQ::Crc32 or VQStd::vector<VQ::Crc32>");
            }
            for (const Crc32& required : requiredTags)
            {
                if (std::find(tags.begin(), tags.end(), required) != tags.end())
                {
                    return true;
                }
            }
            return false;
        }

        // The output set is cleared first, so ids from an earlier call do not survive. Classes
        // that carry no tag attribute are left out, because the default passed below is false.
        void GetComponentUuidsWithSystemComponentTag(
            const SerializeContext* context, const VQStd::vector<Crc32>& requiredTags, VQStd::unordered_set<Uuid>& componentUuids)
        {
            componentUuids.clear();
            context->EnumerateAll([&](const Serialize::ClassData* classData, const Uuid&) {
                if (classData && SystemComponentTagsMatchesAtLeastOneTag(classData, requiredTags, false))
                {
                    componentUuids.insert(classData->m_typeId);
                }
                return true;
            });
        }
    } // namespace Edit

    EditContext::EditContext(SerializeContext& serializeContext)
        : m_serializeContext(serializeContext)
    {
        // Without a console the commands are simply not created. The functors are bound to this
        // context, and the destructor drops them along with the records they read.
        if (IConsole* console = Interface<IConsole>::Get())
        {
            const auto flags = static_cast<ConsoleFunctorFlags>(1);
            m_consoleCommands.push_back(VQStd::make_unique<ConsoleFunctor<EditContext, false>>(*console,
                "ed_logReflectedAssociativeContainerFields",
                "Logs all associative container fields (map, set, unordered_map, unordered_set) that have been reflected to the Edit Context.\n"
                "The name of the field is output along with the name of the class where the field is reflected.\n"
                "Also output are the names of the types that were reflected.",
                flags, Uuid(), *this, &EditContext::LogAssociativeContainerFields));
            m_consoleCommands.push_back(VQStd::make_unique<ConsoleFunctor<EditContext, false>>(*console,
                "ed_logReflectedSequenceContainerFields",
                "Logs all sequence container fields (array, vector, fixed_vector, list, forward_list) that have been reflected to the Edit Context.\n"
                "The name of the field is output along with the name of the class where the field is reflected.\n"
                "Also output are the names of the types that were reflected.\n"
                "NOTE: The deque container is not supported for reflection in the SerializeContext at this time.",
                flags, Uuid(), *this, &EditContext::LogSequenceContainerFields));
        }
    }

    void EditContext::LogReflectedContainerFields(bool associative) const
    {
        VQStd::string text = associative ? "\nParent Reflected Class, Associative Element Name, Associative Type\n"
                                         : "\nParent Reflected Class, Sequence Element Name, Sequence Type\n";
        for (const Edit::ClassData& editClass : m_classData)
        {
            for (const Edit::ElementData& element : editClass.m_elements)
            {
                // Elements that stand for no field, such as those made by ClassElement and
                // UIElement, have no container type to print.
                const Serialize::ClassElement* field = element.m_serializeClassElement;
                if (!field)
                {
                    continue;
                }
                // A generic field brings its own class data along; other fields are looked up by
                // type id. A type the context does not know leaves fieldClass null, and the field
                // is skipped.
                const Serialize::ClassData* fieldClass =
                    field->m_genericClassInfo ? field->m_genericClassInfo->GetClassData() : m_serializeContext.FindClassData(field->m_typeId);
                const Serialize::IDataContainer* container = fieldClass ? fieldClass->m_container : nullptr;
                // The two listings use different tests: a container counts as associative if it
                // offers the associative interface, and as a sequence if it says so itself.
                if (!container || (associative ? container->GetAssociativeContainerInterface() == nullptr : !container->IsSequenceContainer()))
                {
                    continue;
                }
                // Appended piece by piece: names are the reflecting code's text, of any length, and a line cut to a
                // buffer would lose its end and run into the next one.
                text.append("\"").append(editClass.m_name ? editClass.m_name : "");
                // A missing name prints as empty quotes, so a line keeps its three columns. Class
                // Bag with field Items of type vector gives "Bag", "Items", "vector".
                text.append("\", \"").append(element.m_name ? element.m_name : "");
                text.append("\", \"").append(fieldClass->m_name ? fieldClass->m_name : "").append("\"\n");
            }
        }
        Debug::ITrace::Instance().Output("EditContext", text.c_str());
    }

    EditContext::~EditContext()
    {
        for (Edit::ClassData& classData : m_classData)
        {
            // Unlink goes before ClearElements because it needs the elements to hand their fields
            // on to another context's record. It also writes into the class data, which must
            // therefore still exist when this context is destroyed.
            RecordLinks::Get().Unlink(classData);
            classData.ClearElements();
        }
        // Enum elements are kept outside the class records, so their attributes have to be deleted
        // separately.
        for (auto& [typeId, element] : m_enumData)
        {
            element.ClearAttributes();
        }
        m_enumData.clear();
        m_consoleCommands.clear();
        m_classData.clear();
    }

    EditContext::ClassBuilder EditContext::ClassInternal(
        const char* typeName, Serialize::ClassData* classData, const char* name, const char* description)
    {
        // While reflection is being removed, the caller gets a builder without a context.
        // ClassElement, UIElement, DataElementInternal and CanAttach test for that and do nothing,
        // so the same chain of calls can run without adding records.
        if (m_serializeContext.IsRemovingReflection())
        {
            return ClassBuilder(nullptr, nullptr, nullptr);
        }
        if (!classData)
        {
            VQ_Assert(false, "Class %s is not reflected in the serializer yet! Edit context can be set after the class is reflected!",
                typeName ? typeName : "");
            return ClassBuilder(nullptr, nullptr, nullptr);
        }
        // A class reflected twice gets a second record, and its class data then points at the
        // newer one. The builder and RecordLinks keep the record's address, which stays valid
        // because the records live in a list.
        Edit::ClassData& editClass = m_classData.emplace_back();
        editClass.m_name = name;
        editClass.m_description = description;
        // This must be set before Link, which files the record under it.
        editClass.m_classData = classData;
        RecordLinks::Get().Link(this, editClass);
        return ClassBuilder(this, classData, &editClass);
    }

    void EditContext::RemoveClassData(Serialize::ClassData* classData)
    {
        // Asked by what this context holds, not by the class data's link: the link of shared class data may go to
        // another context's record, or nowhere, while this context's records still point into the class data.
        if (!classData || !RecordLinks::Get().HoldsAny(this, classData))
        {
            return;
        }
        // Every record of the class goes, not only the newest one the class data points at: an older record of a
        // class reflected twice kept pointers into the class data and its elements, which the serialize context
        // frees next, and wrote through them when it was cleared later.
        if (m_classWalks > 0)
        {
            // A visitor may stand on one of these records: they lose their links to the class data, which
            // goes next, and are erased when the walk ends.
            for (Edit::ClassData& entry : m_classData)
            {
                if (entry.m_classData == classData)
                {
                    RecordLinks::Get().Unlink(entry);
                    // Tells the outermost WalkScope that there are records to erase; without it
                    // the unlinked records would stay in the list.
                    m_removedDuringWalk = true;
                }
            }
            return;
        }
        // With no walk in progress nobody can be standing on a record, so each match is unlinked,
        // cleared and erased at once.
        m_classData.remove_if(
            [classData](Edit::ClassData& entry)
            {
                if (entry.m_classData != classData)
                {
                    return false;
                }
                RecordLinks::Get().Unlink(entry);
                entry.ClearElements();
                return true;
            });
    }

    // Scopes nest, and the count says how many walks are still running. If a visitor called by
    // EnumerateAll starts EnumerateInstance, the count goes from 1 to 2 and back to 1.
    EditContext::WalkScope::WalkScope(const EditContext& context)
        : m_context(context)
    {
        ++m_context.m_classWalks;
    }

    EditContext::WalkScope::~WalkScope()
    {
        // The count is lowered in every case, as it is the first operand. Only the scope that
        // brings it to zero goes on, and only if something was removed meanwhile, so an inner walk
        // cannot erase a record that an outer one still stands on.
        if (--m_context.m_classWalks != 0 || !m_context.m_removedDuringWalk)
        {
            return;
        }
        m_context.m_removedDuringWalk = false;
        // Walks are const, but the removal they postponed has to change the list, hence the cast.
        auto& classes = const_cast<VQStd::list<Edit::ClassData>&>(m_context.m_classData);
        classes.remove_if(
            [](Edit::ClassData& entry)
            {
                // Null can serve as the mark of a removed record because ClassInternal refuses to
                // create one without class data.
                if (entry.m_classData != nullptr)
                {
                    return false;
                }
                entry.ClearElements();
                return true;
            });
    }

    bool EditContext::IsBeingWalked() const
    {
        // A walk of the serialize context counts as well, even if no scope of this context is
        // open.
        return m_classWalks > 0 || Serialize::IsContextBeingWalked(&m_serializeContext);
    }

    const Edit::ElementData* EditContext::GetEnumElementData(const Uuid& enumTypeId) const
    {
        auto found = m_enumData.find(enumTypeId);
        return found == m_enumData.end() ? nullptr : &found->second;
    }

    void EditContext::EnumerateAll(const Edit::TypeVisitor& visitor, u32 flags) const
    {
        if ((flags & Edit::VisitClasses) && visitor.m_classVisitor)
        {
            // Keeps the record being visited in the list even if the visitor removes its class, so
            // that the loop can still step on from it.
            const WalkScope walk(*this);
            for (const Edit::ClassData& classData : m_classData)
            {
                if (classData.m_classData == nullptr && m_removedDuringWalk)
                {
                    continue; // removed by an earlier visit
                }
                // A visitor that answers false ends the visit of classes only; the enums below are
                // still visited if the flags ask for them.
                if (!visitor.m_classVisitor(classData))
                {
                    break;
                }
            }
        }
        if ((flags & Edit::VisitEnums) && visitor.m_enumVisitor)
        {
            for (const auto& [typeId, element] : m_enumData)
            {
                if (!visitor.m_enumVisitor(typeId, element))
                {
                    break;
                }
            }
        }
    }

    EditContext::EnumerateInstanceCallContext::EnumerateInstanceCallContext(const SerializeContext::BeginElemEnumCB& beginElemCB,
        const SerializeContext::EndElemEnumCB& endElemCB, const EditContext* context, unsigned int accessFlags,
        Serialize::ErrorHandler* errorHandler)
        : m_beginElemCB(beginElemCB)
        , m_endElemCB(endElemCB)
        , m_accessFlags(accessFlags)
        , m_errorHandler(errorHandler ? errorHandler : &m_defaultErrorHandler)
    {
        // Container elements come back into EnumerateInstance through this callback. It captures
        // this, so the call context must stay at its address and outlive the walk, and so must the
        // edit context.
        m_elementCallback = [this, context](void* element, const Uuid& typeId, const Serialize::ClassData* classData,
                                const Serialize::ClassElement* classElement) {
            return context->EnumerateInstance(this, element, typeId, classData, classElement);
        };
    }

    // The const is cast away only to share the walk below. Asking for write access through this
    // entry breaks its contract, which the assert states.
    bool EditContext::EnumerateInstanceConst(EnumerateInstanceCallContext* callContext, const void* instance, const Uuid& typeId,
        const Serialize::ClassData* classData, const Serialize::ClassElement* classElement) const
    {
        VQ_Assert((callContext->m_accessFlags & SerializeContext::ENUM_ACCESS_FOR_WRITE) == 0,
            "You are asking the serializer to lock the data for write but you only have a const pointer!");
        return EnumerateInstance(callContext, const_cast<void*>(instance), typeId, classData, classElement);
    }

    // Walks one object depth first: it follows a pointer to the real object, calls the begin
    // callback, descends into container elements, edit elements or plain fields, and calls the end
    // callback. False makes the parent stop going through its remaining fields. The early exits
    // return true, so an object that is skipped does not keep its siblings from being visited.
    bool EditContext::EnumerateInstance(EnumerateInstanceCallContext* callContext, void* instance, Uuid typeId,
        const Serialize::ClassData* classData, const Serialize::ClassElement* classElement) const
    {
        if (classElement && (classElement->m_flags & Serialize::ClassElement::FLG_POINTER))
        {
            // For a pointer field the instance passed in is the address of the pointer, not of the
            // object. A null pointer is skipped without a begin or end callback.
            instance = *static_cast<void**>(instance);
            if (!instance)
            {
                return true;
            }
            if (classElement->m_azRtti)
            {
                // The object may be of a type derived from the declared one. If a Shape pointer
                // holds a Circle that the context knows, typeId and classData become those of
                // Circle and its own fields are walked too; if the context does not know Circle,
                // the walk goes on as Shape.
                const Uuid actualTypeId = classElement->m_azRtti->GetInstanceTypeId(instance);
                if (actualTypeId != typeId)
                {
                    const Serialize::ClassData* actual = m_serializeContext.FindClassData(actualTypeId);
                    if (actual && actual->m_azRtti)
                    {
                        // The cast may change the address, since with multiple inheritance a base
                        // need not lie at the start of the whole object. The field offsets used
                        // below count from the adjusted address.
                        void* cast = classElement->m_azRtti->Cast(instance, actualTypeId);
                        if (!cast)
                        {
                            VQ_Assert(false, "Potential Data Loss: VQ_RTTI Cast to type %s Failed on element: %s",
                                actual->m_name ? actual->m_name : "", classElement->m_name ? classElement->m_name : "");
                            return true;
                        }
                        instance = cast;
                        typeId = actualTypeId;
                        classData = actual;
                    }
                }
            }
        }
        if (!classData)
        {
            // The caller may pass null and leave the lookup to this point; a type the context does
            // not know is passed over.
            classData = m_serializeContext.FindClassData(typeId);
            if (!classData)
            {
                return true;
            }
        }

        // A pointer ring (a points to b, b back to a) would be walked round until the stack runs out; the
        // pointer back into an object this walk is inside is reported and not followed, as the serialize
        // context's walk does.
        if (classElement && (classElement->m_flags & Serialize::ClassElement::FLG_POINTER) &&
            Serialize::IsBeingWalked(callContext, instance, typeId))
        {
            // The check comes after the cast above, so address and type are in the form under
            // which WalkedObject recorded the outer objects.
            Serialize::ReportPointerCycle(*callContext->m_errorHandler, *classElement, classData);
            return true;
        }
        // Bases found by id can lead back along the object's bases (type ids declared crosswise): walked again, that
        // class would be walked round and round. Reported and not walked, as the serialize context's walk does.
        const bool viaBase = classElement && (classElement->m_flags & Serialize::ClassElement::FLG_BASE_CLASS);
        if (viaBase && Serialize::IsBaseOnTheWay(callContext, typeId))
        {
            Serialize::ReportBaseCycle(*callContext->m_errorHandler, *classElement, classData);
            return true;
        }
        // Recorded only after both checks, or the object would be taken for a repetition of
        // itself. The entry lasts for this call, so the same object reached again later by a
        // separate path is walked again.
        const Serialize::WalkedObject walked(callContext, &m_serializeContext, instance, typeId, viaBase);
        // A callback may remove the edit record walked here: it is erased only once the walk has left it.
        const WalkScope walk(*this);

        const bool forWrite = (callContext->m_accessFlags & SerializeContext::ENUM_ACCESS_FOR_WRITE) != 0;
        if (classData->m_eventHandler)
        {
            // The event handler is told before the begin callback sees the object and again after
            // the end callback, so the callbacks run between the two events.
            forWrite ? classData->m_eventHandler->OnWriteBegin(instance) : classData->m_eventHandler->OnReadBegin(instance);
        }

        bool answer = true;
        // A begin callback that answers false keeps the walk out of the children only; the end
        // callback and the closing event below still follow.
        if (!callContext->m_beginElemCB || callContext->m_beginElemCB(instance, classData, classElement))
        {
            auto visitField = [&](const Serialize::ClassElement& field) {
                // Generic fields carry their class data with them. For the others the lookup is
                // also given the owning class and the field's name CRC, besides the type id.
                const Serialize::ClassData* fieldClass = field.m_genericClassInfo
                    ? field.m_genericClassInfo->GetClassData()
                    : m_serializeContext.FindClassData(field.m_typeId, classData, field.m_nameCrc);
                // The field's address is the object's plus the field offset: an object at 0x1000
                // with a field at offset 16 gives 0x1010. For a pointer field that is the address
                // of the pointer, as the start of this method expects.
                return EnumerateInstance(callContext, static_cast<char*>(instance) + field.m_offset, field.m_typeId, fieldClass, &field);
            };
            if (classData->m_container)
            {
                classData->m_container->EnumElements(instance, callContext->m_elementCallback);
            }
            else if (const Edit::ClassData* record = classData->m_editData)
            {
                // With an edit record the walk follows the record's elements in their order, so a
                // serialized field without an edit element is not visited.
                for (const Edit::ElementData& element : record->m_elements)
                {
                    if (record->m_classData == nullptr)
                    {
                        break; // removed by a callback: its elements no longer name the fields
                    }
                    if (element.m_serializeClassElement)
                    {
                        if (!visitField(*element.m_serializeClassElement))
                        {
                            answer = false;
                            break;
                        }
                    }
                    else
                    {
                        // A UI element (a group and the like) is announced between its neighbours.
                        Serialize::ClassElement uiElement;
                        uiElement.m_name = "";
                        uiElement.m_nameCrc = 0;
                        uiElement.m_editData = const_cast<Edit::ElementData*>(&element);
                        if (callContext->m_beginElemCB)
                        {
                            callContext->m_beginElemCB(instance, classData, &uiElement);
                        }
                        if (callContext->m_endElemCB)
                        {
                            callContext->m_endElemCB();
                        }
                    }
                }
            }
            else
            {
                // A class without an edit record is walked through its serialize fields instead,
                // so objects nested in it are still reached.
                for (const Serialize::ClassElement& field : classData->m_elements)
                {
                    if (!visitField(field))
                    {
                        answer = false;
                        break;
                    }
                }
            }
        }
        if (callContext->m_endElemCB)
        {
            // The end callback has the last word. If a child answered false, the loop above stops,
            // but when the end callback then returns true the parent goes on with its next field.
            answer = callContext->m_endElemCB();
        }
        // Under ENUM_ACCESS_HOLD the closing event is left out, and the begin event sent above
        // stays open when the walk returns.
        if (classData->m_eventHandler && (callContext->m_accessFlags & SerializeContext::ENUM_ACCESS_HOLD) == 0)
        {
            forWrite ? classData->m_eventHandler->OnWriteEnd(instance) : classData->m_eventHandler->OnReadEnd(instance);
        }
        return answer;
    }

    EditContext::ClassBuilder* EditContext::ClassBuilder::ClassElement(Crc32 elementId, const char* description)
    {
        if (!m_context)
        {
            return this;
        }
        // This element is not bound to a serialize field, so EnumerateInstance announces it to the
        // callbacks and does not descend.
        Edit::ElementData& element = m_editClassData->m_elements.emplace_back();
        element.m_elementId = elementId;
        element.m_description = description;
        m_editElement = &element;
        return this;
    }

    EditContext::ClassBuilder* EditContext::ClassBuilder::UIElement(Crc32 uiId, const char* name, const char* description)
    {
        if (!m_context)
        {
            return this;
        }
        Edit::ElementData& element = m_editClassData->m_elements.emplace_back();
        element.m_elementId = Crc32(0x4FB5A8E3u); // "UIElement"
        element.m_name = name;
        element.m_description = description;
        m_editElement = &element;
        // The handler id is not a member of the element but an attribute of it, which is why
        // m_editElement has to be set before this call.
        return Attribute(AttributeId(0x939715CDu), static_cast<u32>(uiId)); // "Handler"
    }

    EditContext::ClassBuilder* EditContext::ClassBuilder::DataElementInternal(Crc32 uiId, const Uuid& memberClassTypeId, std::size_t offset,
        const char* name, const char* description, const char* deprecatedName)
    {
        if (!m_context)
        {
            return this;
        }
        // Fields are matched by offset alone, and an offset taken from another class could fall on
        // an unrelated field, so the member's class must be exactly the one being reflected.
        VQ_Assert(memberClassTypeId == m_classData->m_typeId, "Data element (%s) belongs to a different class!", name ? name : "");
        auto classElement = std::find_if(m_classData->m_elements.begin(), m_classData->m_elements.end(),
            [offset](const Serialize::ClassElement& element) { return element.m_offset == offset; });
        if (classElement == m_classData->m_elements.end())
        {
            VQ_Assert(false,
                "Class element for editor data element reflection '%s' was NOT found in the serialize context! This member MUST be serializable to be editable!",
                name ? name : "");
            return this;
        }
        Edit::ElementData& element = m_editClassData->m_elements.emplace_back();
        element.m_elementId = uiId;
        element.m_description = description;
        element.m_name = name;
        element.m_deprecatedName = deprecatedName;
        // The element and the field are bound both ways. The field's link moves to the newest
        // element, while an older element keeps its own pointer and can get the link back from
        // RecordLinks. Both addresses are stored, so neither list may move its entries.
        element.m_serializeClassElement = &*classElement;
        classElement->m_editData = &element;
        m_editElement = &element;
        return this;
    }

    bool EditContext::ClassBuilder::CanAttach(const char* noElementMessage, AttributeId attributeId) const
    {
        if (!m_context)
        {
            return false;
        }
        // The message comes from the caller, so that it can name the kind of call made before
        // there was an element.
        if (!m_editElement)
        {
            VQ_Assert(false, "%s", noElementMessage);
            return false;
        }
        const Serialize::ClassElement* classElement = m_editElement->m_serializeClassElement;
        // An element whose id equals the CRC of the 16 bytes of its field's type id is taken for a
        // globally reflected enum.
        const bool globalEnum = classElement &&
            m_editElement->m_elementId == Crc32(classElement->m_typeId.m_data, 16, false);
        // Only the two enum value attributes are refused here; other attributes may still be
        // attached to such a field.
        if (globalEnum && (attributeId == EnumValueId || attributeId == EnumValuesId))
        {
            VQ_Error("EditContext", false, "You cannot add enum values to an enum which is globally reflected");
            return false;
        }
        return true;
    }

    void EditContext::ClassBuilder::RefuseChangeValidate()
    {
        VQ_Assert(false, "Change Validate attribute can only be used with a function/functor which accepts a (void*, Uuid)");
    }

    // The provider goes to the class record and not to the current element, so it applies to the
    // class as a whole. Other attribute ids pass through without effect, and the static keeps the
    // name from being hashed on each call.
    void EditContext::ClassBuilder::NoteEditDataProvider(AttributeId attributeId, Edit::EditDataProvider provider)
    {
        static const Crc32 dynamicEditDataProviderId("DynamicEditDataProvider");
        if (attributeId == dynamicEditDataProviderId && m_editClassData)
        {
            m_editClassData->m_editDataProvider = provider;
        }
    }

    // Applies the same test for a global enum as CanAttach, but without looking at an attribute
    // id, because here the attribute is known to be an enum value.
    bool EditContext::ClassBuilder::CanAttachEnumValue() const
    {
        if (!m_context)
        {
            return false;
        }
        if (!m_editElement)
        {
            VQ_Assert(false, "You can attach attributes only to UiElements!");
            return false;
        }
        const Serialize::ClassElement* classElement = m_editElement->m_serializeClassElement;
        if (classElement && m_editElement->m_elementId == Crc32(classElement->m_typeId.m_data, 16, false))
        {
            // The lookup serves the message alone; an enum whose class data is missing or has no
            // name is reported with an empty name.
            const Serialize::ClassData* enumClass = m_context->m_serializeContext.FindClassData(classElement->m_typeId);
            VQ_Error("EditContext", false, "You cannot add enum values to an enum which is globally reflected (while reflecting %s %s)",
                enumClass && enumClass->m_name ? enumClass->m_name : "", m_editElement->m_name ? m_editElement->m_name : "");
            return false;
        }
        return true;
    }

    // Takes the attribute over in both outcomes: it ends up on the element or is deleted. There
    // must be a current element, which CanAttach and CanAttachEnumValue check for.
    EditContext::ClassBuilder* EditContext::ClassBuilder::AttributeInternal(AttributeId attributeId, ::VQ::Attribute* attribute, bool describesChildren)
    {
        if (attribute)
        {
            const Uuid instanceType = attribute->GetDataInstanceType();
            // An attribute tied to no class fits anywhere. One tied to a class must belong to this
            // class or to one that its RTTI counts it as: a member of Base is accepted on Derived,
            // but without RTTI only the exact class passes.
            if (!instanceType.IsNull() && instanceType != m_classData->m_typeId &&
                !(m_classData->m_azRtti && m_classData->m_azRtti->IsTypeOf(instanceType)))
            {
                VQ_Assert(false, "Attribute (0x%08x) doesn't belong to '%s' class! You can't reference other classes!",
                    static_cast<u32>(attributeId), m_classData->m_name ? m_classData->m_name : "");
                delete attribute;
                return this;
            }
            attribute->SetDescribesChildren(describesChildren);
            m_editElement->m_attributes.emplace_back(attributeId, attribute);
        }
        return this;
    }
} // namespace VQ
