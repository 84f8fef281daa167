/*
 * Keeps the tables that describe reflected types to the serializer and answers lookups by id, by
 * name CRC and by cast. Builders fill in a class description during reflection, and the matching
 * calls made while reflection is being removed take the entries out again, so the tables keyed by
 * id and by name have to change together. A repeated class or enum description is refused and
 * counted, and removals use up those refusals before they touch the type. Generic class infos
 * belong to a module registry that several contexts can share; registry and context each hold a
 * set naming the other, so either may be destroyed first.
 */
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/VQStdAnyContainer.h>
#include <VqCore/Serialization/DataOverlay.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/Internal/BaseWalk.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>
#include <VqCore/Serialization/PrimitiveSerializers.h>

#include <algorithm>
#include <cstring>

namespace VQ
{
    namespace
    {
        const char* NameOrUnknown(const char* name, const char* unknown)
        {
            return name ? name : unknown;
        }
    } // namespace

    // A context made without the built-in types starts with empty tables, and fields of even the
    // basic types then have no class data until someone registers it.
    SerializeContext::SerializeContext(bool registerBuiltInTypes, bool createEditContext)
    {
        if (registerBuiltInTypes)
        {
            Serialize::ReflectBuiltInTypes(*this);
            MathReflect(this);
            Class<DataOverlayToken>()->Field("Uri", &DataOverlayToken::m_dataUri);
            Class<DataOverlayInfo>()->Field("ProviderId", &DataOverlayInfo::m_providerId)->Field("DataToken", &DataOverlayInfo::m_dataToken);
            Class<DynamicSerializableField>()->Field("TypeId", &DynamicSerializableField::m_typeId);
            Class<std::monostate>();
            Class<VQStd::unexpect_t>();
        }
        if (createEditContext)
        {
            CreateEditContext();
        }
        // After the edit context: the edit entry of any is made only when there is one by now.
        if (registerBuiltInTypes)
        {
            Serialize::ReflectAny(*this);
        }
    }

    SerializeContext::~SerializeContext()
    {
        delete m_editContext;
        // The edit context goes first because its records point into the class data freed further
        // down. The pointer is cleared since RemoveGenericClassInfo below reaches RemoveClassData,
        // which must see no edit context rather than a deleted one.
        m_editContext = nullptr;
        // Iterates over a copy, because the loop erases from m_perModuleSet and that would
        // invalidate the iterator of a loop over the set itself.
        auto modules = m_perModuleSet;
        for (Serialize::GlobalGenericClassInfo* module : modules)
        {
            // Both sides of the link go, so that a later Cleanup of the module does not call into
            // this context after it is gone. The infos themselves stay alive: the module owns them
            // and other contexts may hold them.
            module->m_serializeContextSet.erase(this);
            m_perModuleSet.erase(module);
            for (auto& [typeId, info] : module->m_moduleLocalGenericClassInfos)
            {
                RemoveGenericClassInfo(info);
            }
        }
        m_perModuleSet.clear();
        m_dataContainers.clear();
        m_enumTypeIdToUnderlyingTypeIdMap.clear();
        m_uuidAnyCreationMap.clear();
        m_legacySpecializeTypeIdToTypeIdMap.clear();
        m_uuidGenericMap.clear();
        m_deprecatedNameToUuid.clear();
        m_classNameToUuid.clear();
        m_uuidMap.clear();
    }

    // Goes through every fallback of FindClassData, so it is also true for the id of a generic
    // type, for a legacy specialized id and for an enum seen only as a field whose underlying type
    // is registered.
    bool SerializeContext::IsTypeReflected(Uuid typeId) const
    {
        return FindClassData(typeId) != nullptr;
    }

    // Several types can share a name CRC, so only the pairs that name this type id are erased and
    // the others stay. Taking the iterator that erase returns keeps the loop valid after a
    // removal.
    void SerializeContext::EraseNameIndexEntry(NameIndex& index, u32 nameCrc, const Uuid& typeId)
    {
        auto range = index.equal_range(nameCrc);
        for (auto entry = range.first; entry != range.second;)
        {
            entry = entry->second == typeId ? index.erase(entry) : std::next(entry);
        }
    }

    namespace
    {
        //! A class that a walk of this thread is inside keeps its data: the walk goes on reading its elements
        //! (and the edit context's) after the callback that asked for the removal returns.
        bool RefusedWhileWalked(const SerializeContext* context, const Uuid& typeId, const char* name)
        {
            if (!Serialize::IsClassBeingWalked(context, typeId))
            {
                return false;
            }
            VQ_Assert(false, "Class %s cannot be removed while an instance walk is inside it; it stays reflected.", name ? name : "");
            return true;
        }
    } // namespace

    // Drops only the edit side; erasing the class data is left to the caller. It has to run before
    // that erase, while the address the edit records refer to is still that of a live class.
    void SerializeContext::RemoveClassData(ClassData* classData)
    {
        if (m_editContext)
        {
            m_editContext->RemoveClassData(classData);
        }
    }

    // Calling it again returns the existing edit context with its contents. The context owns it
    // until DestroyEditContext or the destructor deletes it.
    EditContext* SerializeContext::CreateEditContext()
    {
        if (!m_editContext)
        {
            m_editContext = new EditContext(*this);
        }
        return m_editContext;
    }

    void SerializeContext::DestroyEditContext()
    {
        // A visitor or callback of a walk over the edit context would have the walk go on in freed records.
        if (m_editContext && m_editContext->IsBeingWalked())
        {
            VQ_Assert(false, "The edit context cannot be destroyed while a walk over its classes is in progress; it stays.");
            return;
        }
        delete m_editContext;
        m_editContext = nullptr;
    }

    SerializeContext::ClassBuilder SerializeContext::ReflectClassInternal(const char* name, const Uuid& typeId, IObjectFactory* factory,
        const DeprecatedNameVisitor& deprecatedNameVisitor, const IRttiHelper* rttiHelper, AnyCreator anyCreator)
    {
        auto [entry, inserted] = m_uuidMap.try_emplace(typeId);
        if (!inserted)
        {
            // The class is described once: a second description that added its fields to the first
            // would write and read every field twice. It is refused whole, and its builder changes nothing.
            VQ_Assert(false, "This class type %s could not be registered with duplicated Uuid: %s.", NameOrUnknown(name, ""),
                typeId.ToFixedString().c_str());
            // The count decides how many removals to swallow. Three reflections of one id leave it
            // at 2: the first two calls to UnreflectClassInternal bring it to 1 and then to 0, and
            // the third removes the class.
            ++m_refusedReflections[typeId];
            return ClassBuilder(this, nullptr);
        }
        TablesChanged();
        entry->second = ClassData::CreateImpl(name, typeId, factory, nullptr, nullptr, rttiHelper);
        // Former names go to an index of their own, which FindClassId searches after the current
        // names, so data stored under an old name still leads to this type.
        deprecatedNameVisitor([this, &typeId](std::string_view formerName)
            { m_deprecatedNameToUuid.emplace(static_cast<u32>(Crc32(formerName.data(), formerName.size(), true)), typeId); });
        m_classNameToUuid.emplace(Serialize::NameCrc(name), typeId);
        m_uuidAnyCreationMap.emplace(typeId, std::move(anyCreator));
        // The builder holds a pointer to the map's value for the whole chain of calls, during
        // which reflecting a field's template type may add more types. The map must therefore keep
        // its values in place when it grows.
        return ClassBuilder(this, &entry->second);
    }

    // Undoes one ReflectClassInternal. The builder it returns has no class data on every path, so
    // the chain of field and attribute calls that follows in the reflection code changes nothing.
    SerializeContext::ClassBuilder SerializeContext::UnreflectClassInternal(
        const char* name, const Uuid& typeId, const DeprecatedNameVisitor& deprecatedNameVisitor)
    {
        if (TakeRefusedReflection(typeId))
        {
            return ClassBuilder(this, nullptr);
        }
        auto entry = m_uuidMap.find(typeId);
        if (entry != m_uuidMap.end() && !RefusedWhileWalked(this, typeId, entry->second.m_name))
        {
            // The order matters: the edit records and name entries go while the class data still
            // exists, and the map entry is erased last. A class that a walk is inside skips the
            // whole block and keeps all its entries, not just some of them.
            RemoveClassData(&entry->second);
            deprecatedNameVisitor([this, &typeId](std::string_view formerName)
                { EraseNameIndexEntry(m_deprecatedNameToUuid, static_cast<u32>(Crc32(formerName.data(), formerName.size(), true)), typeId); });
            EraseNameIndexEntry(m_classNameToUuid, Serialize::NameCrc(name), typeId);
            m_uuidAnyCreationMap.erase(typeId);
            m_uuidMap.erase(entry);
            TablesChanged();
        }
        return ClassBuilder(this, nullptr);
    }

    // True means the removal was spent on a refused description and the caller must leave the type
    // alone. An entry is erased when it reaches zero, so one that is present counts at least 1 and
    // the decrement cannot wrap.
    bool SerializeContext::TakeRefusedReflection(const Uuid& typeId)
    {
        // A removal pass cannot tell whose description it undoes; the refused ones go first, so that the
        // type stays for as long as any description of it has not been removed.
        const auto refused = m_refusedReflections.find(typeId);
        if (refused == m_refusedReflections.end())
        {
            return false;
        }
        if (--refused->second == 0)
        {
            m_refusedReflections.erase(refused);
        }
        return true;
    }

    // Describes a base as an unnamed part of the class: the name comes from its position, so index
    // 0 becomes "BaseClass1", and index 3 or above is ignored without a report. The flag and the
    // offset are what CanDowncast and DownCast use to get from the class to its base. Null class
    // data, as from a refused reflection, adds nothing.
    void SerializeContext::AddBaseClassElement(ClassData* classData, std::size_t baseIndex, const Uuid& baseTypeId, std::size_t dataSize,
        std::size_t offset, const IRttiHelper* rttiHelper)
    {
        static const char* const s_baseClassNames[] = { "BaseClass1", "BaseClass2", "BaseClass3" };
        if (!classData || baseIndex >= 3)
        {
            return;
        }
        ClassElement& element = classData->m_elements.emplace_back();
        element.m_name = s_baseClassNames[baseIndex];
        element.m_nameCrc = Serialize::NameCrc(element.m_name);
        element.m_flags = ClassElement::FLG_BASE_CLASS;
        element.m_dataSize = dataSize;
        element.m_offset = offset;
        element.m_typeId = baseTypeId;
        element.m_azRtti = rttiHelper;
    }

    // Registers ready-made class data instead of building it step by step. A repeat is not counted
    // in m_refusedReflections as ReflectClassInternal does, so a single UnregisterType takes the
    // type away however often it was registered.
    SerializeContext::ClassBuilder SerializeContext::RegisterType(const Uuid& typeId, ClassData&& classData, AnyCreator anyCreator)
    {
        auto [entry, inserted] = m_uuidMap.try_emplace(typeId, std::move(classData));
        // Emplace keeps a creator that is already there, so registering a taken id does not
        // replace the way its any is made.
        m_uuidAnyCreationMap.emplace(typeId, std::move(anyCreator));
        if (!inserted)
        {
            // An id already registered keeps its data and its name entry (listed twice, it would be ambiguous).
            // The builder changes nothing: the fields, version and serializer meant for the dropped data would
            // otherwise be added to the registered class, which would then store its fields twice.
            return ClassBuilder(this, nullptr);
        }
        TablesChanged();
        m_classNameToUuid.emplace(Serialize::NameCrc(entry->second.m_name), typeId);
        return ClassBuilder(this, &entry->second);
    }

    // Returns false, with nothing changed, when the id is unknown or a walk is inside the class. A
    // class found only through a generic info or an enum mapping counts as unknown here, since
    // only m_uuidMap is searched.
    bool SerializeContext::UnregisterType(const Uuid& typeId)
    {
        auto entry = m_uuidMap.find(typeId);
        if (entry == m_uuidMap.end() || RefusedWhileWalked(this, typeId, entry->second.m_name))
        {
            return false;
        }
        RemoveClassData(&entry->second);
        // The name is read from the stored class data, so this has to come before the entry is
        // erased.
        EraseNameIndexEntry(m_classNameToUuid, Serialize::NameCrc(entry->second.m_name), typeId);
        // The former names are known only from the index: left there, they would name a removed id, and the
        // type registered again would be listed twice under each.
        for (auto former = m_deprecatedNameToUuid.begin(); former != m_deprecatedNameToUuid.end();)
        {
            former = former->second == typeId ? m_deprecatedNameToUuid.erase(former) : std::next(former);
        }
        m_uuidAnyCreationMap.erase(typeId);
        m_uuidMap.erase(entry);
        // The type goes whatever its number of refusals. A count left behind would swallow the
        // first removals of a type registered later under the same id.
        m_refusedReflections.erase(typeId);
        TablesChanged();
        return true;
    }

    // Serves both directions. While reflection is being removed it takes the deprecated entry out;
    // otherwise it leaves a stub under the id, with no factory, serializer, container or event
    // handler, marked by the reserved version number and carrying only the converter that may
    // handle old data.
    void SerializeContext::ClassDeprecate(const char* name, const Uuid& typeId, VersionConverter converter)
    {
        TablesChanged();
        if (IsRemovingReflection())
        {
            if (TakeRefusedReflection(typeId))
            {
                return;
            }
            // The name goes with the class: left behind, it would make every later class of that name (this
            // deprecation again included) ambiguous to loads by name.
            auto entry = m_uuidMap.find(typeId);
            if (entry != m_uuidMap.end() && !RefusedWhileWalked(this, typeId, name))
            {
                // Edit records point into the class data: left behind, they would write into it once freed.
                RemoveClassData(&entry->second);
                m_uuidMap.erase(entry);
                m_refusedReflections.erase(typeId);
                EraseNameIndexEntry(m_classNameToUuid, Serialize::NameCrc(name), typeId);
            }
            return;
        }
        auto [entry, inserted] = m_uuidMap.try_emplace(typeId);
        // The assert reports a taken id in both cases, but only a class still in use stops here.
        // An id that was already deprecated goes on, and its name and converter are replaced by
        // the new ones.
        VQ_Assert(inserted, "This class type %s has already been registered", NameOrUnknown(name, ""));
        if (!inserted && !entry->second.IsDeprecated())
        {
            // A class still described under the id would lose its factory and serializer to the deprecation,
            // and the deprecation's removal would take it away: the class stays as it is.
            ++m_refusedReflections[typeId];
            return;
        }
        ClassData& classData = entry->second;
        classData.m_name = name;
        classData.m_typeId = typeId;
        classData.m_version = ClassData::VersionClassDeprecated;
        classData.m_converter = converter;
        classData.m_serializer.reset();
        classData.m_factory = nullptr;
        classData.m_eventHandler = nullptr;
        classData.m_container = nullptr;
        classData.m_azRtti = nullptr;
        // Deprecated again, the class data is the earlier deprecation's: its edit records go with the link,
        // or they would stay pointing into the class data and write there after it is erased.
        RemoveClassData(&classData);
        classData.m_editData = nullptr;
        // A class deprecated again under its name has that entry already: a second one would list the id twice.
        const u32 nameCrc = Serialize::NameCrc(name);
        const auto named = m_classNameToUuid.equal_range(nameCrc);
        if (std::none_of(named.first, named.second, [&typeId](const auto& indexEntry) { return indexEntry.second == typeId; }))
        {
            m_classNameToUuid.emplace(nameCrc, typeId);
        }
    }

    // Lists current names before former ones and is empty when neither index knows the CRC. More
    // than one id means the name is ambiguous. An id indexed both as a current and as a former
    // name under the same CRC appears twice.
    VQStd::vector<Uuid> SerializeContext::FindClassId(u32 classNameCrc) const
    {
        VQStd::vector<Uuid> typeIds;
        auto current = m_classNameToUuid.equal_range(classNameCrc);
        for (auto entry = current.first; entry != current.second; ++entry)
        {
            typeIds.push_back(entry->second);
        }
        auto former = m_deprecatedNameToUuid.equal_range(classNameCrc);
        for (auto entry = former.first; entry != former.second; ++entry)
        {
            typeIds.push_back(entry->second);
            if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Serialize", "Found TypeId using deprecated class name CRC value of %u", classNameCrc);
            }
        }
        return typeIds;
    }

    // Adds the info to the list kept for its type; the first one also brings the any creator, the
    // name entry and the legacy id. The typeId passed must be the info's own specialized type id,
    // because RemoveGenericClassInfo finds the list by that id alone. While reflection is being
    // removed the call is turned into that removal.
    void SerializeContext::RegisterGenericClassInfo(const Uuid& typeId, GenericClassInfo* genericClassInfo, const AnyCreator& anyCreator)
    {
        if (!genericClassInfo)
        {
            return;
        }
        if (IsRemovingReflection())
        {
            RemoveGenericClassInfo(genericClassInfo);
            return;
        }
        // Links this context with the module registry, so that whichever of the two goes first can
        // withdraw the infos from the other. Both sides are sets, so doing it for each info leaves
        // a single link.
        GetGlobalSerializeContextModule().RegisterSerializeContext(this);

        // Creates an empty list for a new type, which the push below fills in the same call. As
        // the removal erases a list once it runs empty, no empty list stays in the table.
        auto& infos = m_uuidGenericMap[typeId];
        if (std::find(infos.begin(), infos.end(), genericClassInfo) != infos.end())
        {
            return;
        }
        infos.push_back(genericClassInfo);
        TablesChanged();
        if (infos.size() > 1)
        {
            // The type's entries came with its first info and go with its last: listed again, the type
            // would be ambiguous to loads by name.
            return;
        }
        m_uuidAnyCreationMap.emplace(typeId, anyCreator);
        const ClassData* classData = genericClassInfo->GetClassData();
        m_classNameToUuid.emplace(Serialize::NameCrc(classData ? classData->m_name : nullptr), typeId);
        m_legacySpecializeTypeIdToTypeIdMap.emplace(genericClassInfo->GetLegacySpecializedTypeId(), typeId);
    }

    // Does nothing for an info this context does not hold, so the destructor and the module
    // cleanup can call it for the module's entire list. The info must still be alive, since its
    // type id, class data and legacy id are read from it.
    void SerializeContext::RemoveGenericClassInfo(GenericClassInfo* genericClassInfo)
    {
        if (!genericClassInfo)
        {
            return;
        }
        const Uuid typeId = genericClassInfo->GetSpecializedTypeId();
        ClassData* classData = genericClassInfo->GetClassData();

        auto entry = m_uuidGenericMap.find(typeId);
        if (entry == m_uuidGenericMap.end())
        {
            return;
        }
        auto& infos = entry->second;
        auto found = std::find(infos.begin(), infos.end(), genericClassInfo);
        if (found == infos.end())
        {
            return;
        }
        // Infos are shared by every context of the process: the edit record of one this context does not hold
        // is another context's. Unlinked here, that context's record would keep pointing into the info's class
        // data and write there when it goes, after the info may be gone.
        RemoveClassData(classData);
        infos.erase(found);
        TablesChanged();
        if (!infos.empty())
        {
            return; // another info of the type still needs its entries
        }
        // This ends the list that infos refers to, so neither infos nor found may be used from
        // here on. The type id was copied at the top and stays usable.
        m_uuidGenericMap.erase(entry);
        m_uuidAnyCreationMap.erase(typeId);
        EraseNameIndexEntry(m_classNameToUuid, Serialize::NameCrc(classData ? classData->m_name : nullptr), typeId);
        auto legacy = m_legacySpecializeTypeIdToTypeIdMap.equal_range(genericClassInfo->GetLegacySpecializedTypeId());
        for (auto entry = legacy.first; entry != legacy.second; ++entry)
        {
            // Types can share a legacy id, so only the pair that names this type is erased. The
            // break is needed as well: the erase invalidates the iterator that the loop would
            // advance next.
            if (entry->second == typeId)
            {
                m_legacySpecializeTypeIdToTypeIdMap.erase(entry);
                break;
            }
        }
    }

    GenericClassInfo* SerializeContext::FindGenericClassInfo(const Uuid& typeId) const
    {
        // Every element a reader loads asks this, and most types are not generic: one probe of
        // the table, and the legacy table only for an id the table does not hold.
        auto found = m_uuidGenericMap.find(typeId);
        if (found == m_uuidGenericMap.end())
        {
            auto legacy = m_legacySpecializeTypeIdToTypeIdMap.find(typeId);
            if (legacy == m_legacySpecializeTypeIdToTypeIdMap.end())
            {
                return nullptr;
            }
            found = m_uuidGenericMap.find(legacy->second);
        }
        // The front is the earliest registered info that is still held. With A registered before B
        // for one type, lookups give A, and after A is removed they give B without any other table
        // changing.
        return found != m_uuidGenericMap.end() && !found->second.empty() ? found->second.front() : nullptr;
    }

    // The context takes ownership and keeps the container until its own destructor runs. Class
    // data refers to containers by plain pointer, so a class set up with this one must not be used
    // after that.
    void SerializeContext::RegisterDataContainer(VQStd::unique_ptr<IDataContainer> dataContainer)
    {
        m_dataContainers.push_back(std::move(dataContainer));
    }

    // Copies the object held by an any through the context that made it. False means the
    // destination was not touched, and the caller must not treat it as holding an object.
    bool Internal::CloneAnyHeldObject(SerializeContext* context, const Uuid& typeId, const char* typeName, void* destination, const void* source)
    {
        // The context may have unreflected the class since it made the any; a copy then stays empty.
        if (!context || !context->FindClassData(typeId))
        {
            VQ_Assert(false, "Type %s stored in any must be registered with the serialize context", NameOrUnknown(typeName, ""));
            return false;
        }
        context->CloneObjectInplace(destination, source, typeId);
        return true;
    }

    // An unknown id and a creator that was registered empty both give an empty any. The creator
    // receives this context because later copies of the held object go through it.
    VQStd::any SerializeContext::CreateAny(const Uuid& typeId)
    {
        auto found = m_uuidAnyCreationMap.find(typeId);
        return found != m_uuidAnyCreationMap.end() && found->second ? found->second(this) : VQStd::any();
    }

    // Tries the sources in a fixed order: the type registered under the id itself, then the
    // parent's element, then the generic infos, then the underlying type of an enum. A registered
    // class therefore wins over anything the parent says, and null comes back only when all of
    // them fail.
    const SerializeContext::ClassData* SerializeContext::FindClassData(const Uuid& typeId, const ClassData* parent, u32 elementNameCrc) const
    {
        auto found = m_uuidMap.find(typeId);
        if (found != m_uuidMap.end())
        {
            return &found->second;
        }
        if (parent)
        {
            const ClassElement* element = nullptr;
            // A container describes its elements through its own interface, while a plain class
            // lists them. For a plain class a CRC of 0 means that no element name was given, so no
            // search is made.
            if (parent->m_container)
            {
                element = parent->m_container->GetElementByNameCrc(elementNameCrc);
            }
            else if (elementNameCrc != 0)
            {
                for (const ClassElement& candidate : parent->m_elements)
                {
                    if (candidate.m_nameCrc == elementNameCrc)
                    {
                        element = &candidate;
                        break;
                    }
                }
            }
            // The element's generic info may accept ids other than its own, which is why it is
            // asked before the general table. The stored data is then described by the type the
            // field has in the parent.
            if (element && element->m_genericClassInfo && element->m_genericClassInfo->CanStoreType(typeId))
            {
                return element->m_genericClassInfo->GetClassData();
            }
        }
        if (GenericClassInfo* genericInfo = FindGenericClassInfo(typeId))
        {
            return genericInfo->GetClassData();
        }
        // Last resort for an enum known only as the type of a field, since FieldImpl records its
        // underlying type. An enum over int without a reflection of its own gets the class data of
        // int; one that was reflected has already been found at the top.
        auto enumEntry = m_enumTypeIdToUnderlyingTypeIdMap.find(typeId);
        if (enumEntry != m_enumTypeIdToUnderlyingTypeIdMap.end())
        {
            auto underlying = m_uuidMap.find(enumEntry->second);
            if (underlying != m_uuidMap.end())
            {
                return &underlying->second;
            }
        }
        return nullptr;
    }

    // An id without a mapping comes back unchanged, so callers can pass types that are not enums
    // and compare the result directly.
    Uuid SerializeContext::GetUnderlyingTypeId(const Uuid& enumTypeId) const
    {
        auto found = m_enumTypeIdToUnderlyingTypeIdMap.find(enumTypeId);
        return found != m_enumTypeIdToUnderlyingTypeIdMap.end() ? found->second : enumTypeId;
    }

    // Among the reflected elements only the direct bases are checked. A base further up is
    // recognized through the RTTI helpers, and only if both are given. The enum rule works one
    // way: an enum can be taken as its underlying type, but not the reverse.
    bool SerializeContext::CanDowncast(
        const Uuid& fromClassId, const Uuid& toClassId, const IRttiHelper* fromClassHelper, const IRttiHelper* toClassHelper) const
    {
        if (fromClassId == toClassId || GetUnderlyingTypeId(fromClassId) == toClassId)
        {
            return true;
        }
        if (const ClassData* fromClass = FindClassData(fromClassId))
        {
            for (const ClassElement& element : fromClass->m_elements)
            {
                if ((element.m_flags & ClassElement::FLG_BASE_CLASS) && element.m_typeId == toClassId)
                {
                    return true;
                }
            }
        }
        return fromClassHelper && toClassHelper && fromClassHelper->IsTypeOf(toClassHelper->GetTypeId());
    }

    namespace
    {
        using Serialize::BaseWalkStep;

        //! The cast through the reflected base elements alone. Classes whose type ids are declared crosswise can
        //! make the bases found by id lead back to a class on the way: that way ends there, with nothing.
        void* DownCastAlongBases(
            const SerializeContext& context, void* instance, const Uuid& fromClassId, const Uuid& toClassId, const BaseWalkStep* below)
        {
            if (fromClassId == toClassId || context.GetUnderlyingTypeId(fromClassId) == toClassId)
            {
                return instance;
            }
            // The ids already visited form a chain through the callers' stack frames. Meeting one
            // again ends this branch with null, so the recursion stops, and the caller goes on
            // with its next base.
            if (Serialize::IsOnTheWay(below, fromClassId))
            {
                return nullptr;
            }
            const SerializeContext::ClassData* fromClass = context.FindClassData(fromClassId);
            if (!fromClass)
            {
                return nullptr;
            }
            // All direct bases are compared before any is entered, so a direct match wins over one
            // that could be reached through another base.
            for (const SerializeContext::ClassElement& element : fromClass->m_elements)
            {
                if ((element.m_flags & SerializeContext::ClassElement::FLG_BASE_CLASS) && element.m_typeId == toClassId)
                {
                    return static_cast<char*>(instance) + element.m_offset;
                }
            }
            // A base further up is reached through the direct base that derives from it.
            const BaseWalkStep here{ fromClassId, below };
            for (const SerializeContext::ClassElement& element : fromClass->m_elements)
            {
                if ((element.m_flags & SerializeContext::ClassElement::FLG_BASE_CLASS) && element.m_typeId != fromClassId)
                {
                    // Offsets add up along the way. If D has base B at offset 16 and B has base A
                    // at offset 8, casting D to A enters B with instance + 16 and returns instance
                    // + 24. A null result only rules out this base, so the loop continues.
                    if (void* cast = DownCastAlongBases(context, static_cast<char*>(instance) + element.m_offset, element.m_typeId, toClassId, &here))
                    {
                        return cast;
                    }
                }
            }
            return nullptr;
        }
    } // namespace

    void* SerializeContext::DownCast(void* instance, const Uuid& fromClassId, const Uuid& toClassId, const IRttiHelper* fromClassHelper,
        const IRttiHelper* toClassHelper) const
    {
        // No object is no object in any of its types: a base's offset added to null would make an address of nothing.
        if (!instance)
        {
            return nullptr;
        }
        if (void* cast = DownCastAlongBases(*this, instance, fromClassId, toClassId, nullptr))
        {
            return cast;
        }
        // Reached only when the reflected bases give no way, for example because the class was
        // reflected without naming its base. Both helpers are needed: one does the cast, the other
        // supplies the target id.
        if (fromClassHelper && toClassHelper)
        {
            return fromClassHelper->Cast(instance, toClassHelper->GetTypeId());
        }
        return nullptr;
    }

    // Withdraws the infos of this module from this context only. They stay in the module's list
    // and are not deleted, so other contexts that hold them are unaffected.
    void SerializeContext::CleanupModuleGenericClassInfo()
    {
        Serialize::GlobalGenericClassInfo& module = GetGlobalSerializeContextModule();
        module.m_serializeContextSet.erase(this);
        m_perModuleSet.erase(&module);
        for (auto& [typeId, info] : module.m_moduleLocalGenericClassInfos)
        {
            RemoveGenericClassInfo(info);
        }
    }

    // Takes ownership of enumSerializer on both paths. The enum gets class data of its own, so
    // FindClassData finds it directly and needs no mapping to the underlying type.
    SerializeContext::EnumBuilder SerializeContext::ReflectEnumInternal(const char* name, const Uuid& typeId, const Uuid& underlyingTypeId,
        IObjectFactory* factory, IDataSerializer* enumSerializer, AnyCreator anyCreator)
    {
        VQ_Assert(!typeId.IsNull(), "Enum Type has invalid VQ::TypeId. Has it been specialized with VQ_TYPE_INFO_INTERNAL_SPECIALIZE macro?");
        VQ_Assert(!underlyingTypeId.IsNull(),
            "Underlying Type of enum has invalid VQ::TypeId. Has it been specialized with VQ_TYPE_INFO_INTERNAL_SPECIALIZE macro?");
        auto existing = m_uuidMap.find(typeId);
        if (existing != m_uuidMap.end())
        {
            VQ_Error("Serialization", false,
                "Type '%s' with TypeId %s is already registered with SerializeContext. Enum type '%s' could not be registered due to a duplicate typeid.",
                NameOrUnknown(existing->second.m_name, ""), typeId.ToFixedString().c_str(), NameOrUnknown(name, ""));
            // The refused serializer has no class data to own it, so it is deleted here. The count
            // makes the matching UnreflectEnumInternal spare the type that is already registered.
            delete enumSerializer;
            ++m_refusedReflections[typeId];
            return EnumBuilder(this, nullptr);
        }
        auto entry = m_uuidMap.emplace(typeId, ClassData::CreateImpl(name, typeId, factory, nullptr, nullptr, nullptr)).first;
        TablesChanged();
        ClassData& classData = entry->second;
        classData.m_serializer = IDataSerializerPtr(enumSerializer, IDataSerializer::CreateDefaultDeleteDeleter());
        m_classNameToUuid.emplace(Serialize::NameCrc(name), typeId);
        m_uuidAnyCreationMap.emplace(typeId, std::move(anyCreator));
        // The underlying type is kept as an attribute of the enum's class data.
        // m_enumTypeIdToUnderlyingTypeIdMap is not touched here; FieldImpl adds to it when a class
        // has a field of the enum type.
        classData.m_attributes.emplace_back(
            AttributeId(Serialize::EnumUnderlyingTypeAttributeId), VQStd::shared_ptr<::VQ::Attribute>(Internal::CreateAttribute(underlyingTypeId)));
        return EnumBuilder(this, &classData);
    }

    // Follows the steps of UnreflectClassInternal, without the former names, since reflecting an
    // enum registers none.
    SerializeContext::EnumBuilder SerializeContext::UnreflectEnumInternal(const char* name, const Uuid& typeId)
    {
        if (TakeRefusedReflection(typeId))
        {
            return EnumBuilder(this, nullptr);
        }
        auto entry = m_uuidMap.find(typeId);
        if (entry != m_uuidMap.end() && !RefusedWhileWalked(this, typeId, entry->second.m_name))
        {
            RemoveClassData(&entry->second);
            EraseNameIndexEntry(m_classNameToUuid, Serialize::NameCrc(name), typeId);
            m_uuidAnyCreationMap.erase(typeId);
            m_uuidMap.erase(entry);
            TablesChanged();
        }
        return EnumBuilder(this, nullptr);
    }

    // Builders

    SerializeContext::BuilderBase::BuilderBase(SerializeContext* context, ClassData* classData)
        : m_context(context)
        , m_classData(classData)
        , m_currentAttributes(classData && !context->IsRemovingReflection() ? &classData->m_attributes : nullptr)
    {
    }

    // The source loses its class data, which makes it inactive. The check in the ClassBuilder
    // destructor is then made by the builder that took over and not by the one left behind.
    SerializeContext::BuilderBase::BuilderBase(BuilderBase&& other) noexcept
        : m_context(other.m_context)
        , m_classData(other.m_classData)
        , m_currentAttributes(other.m_currentAttributes)
    {
        other.m_classData = nullptr;
        other.m_currentAttributes = nullptr;
    }

    void SerializeContext::BuilderBase::SetVersion(unsigned int version, VersionConverter converter)
    {
        if (!IsActive())
        {
            return;
        }
        // ClassDeprecate marks its stubs with this number, so a class in use must not carry it.
        VQ_Assert(version != ClassData::VersionClassDeprecated, "You cannot use %u as the version, it is reserved by the system!", version);
        m_classData->m_version = version;
        m_classData->m_converter = converter;
    }

    // A serializer and described elements exclude each other. This check catches a serializer set
    // after the elements, which include base class elements; FieldImpl catches the opposite order,
    // and the ClassBuilder destructor looks at the final state.
    void SerializeContext::BuilderBase::SetSerializer(IDataSerializerPtr serializer, bool isEnum)
    {
        if (!IsActive())
        {
            return;
        }
        if (!m_classData->m_elements.empty())
        {
            if (isEnum)
            {
                VQ_Assert(false, "Enum %s has a custom serializer and can not have additional fields. Enum can either have a custom serializer or values.",
                    NameOrUnknown(m_classData->m_name, ""));
            }
            else
            {
                VQ_Assert(false,
                    "Class %s has a custom serializer, and can not have additional fields. Classes can either have a custom serializer or child fields.",
                    NameOrUnknown(m_classData->m_name, ""));
            }
        }
        m_classData->m_serializer = std::move(serializer);
    }

    // Only the pointer is stored, so the handler has to live as long as the class data that uses
    // it.
    void SerializeContext::BuilderBase::SetEventHandler(IEventHandler* eventHandler)
    {
        if (IsActive())
        {
            m_classData->m_eventHandler = eventHandler;
        }
    }

    // Stores the pointer without taking ownership. A container that should live as long as the
    // context is handed to RegisterDataContainer.
    void SerializeContext::BuilderBase::SetDataContainer(IDataContainer* dataContainer)
    {
        if (IsActive())
        {
            m_classData->m_container = dataContainer;
        }
    }

    void SerializeContext::BuilderBase::SetPersistentId(Serialize::PersistentIdFunction persistentId)
    {
        if (IsActive())
        {
            m_classData->m_persistentId = persistentId;
        }
    }

    // Takes ownership of the attribute, and deletes it when there is nothing to attach it to.
    // m_currentAttributes starts at the class or enum and moves to each field as FieldImpl adds
    // it, so an attribute call applies to whatever was described just before it. An inactive
    // builder has no target and would assert here, so callers test IsActive first.
    void SerializeContext::BuilderBase::AppendAttribute(AttributeId attributeId, ::VQ::Attribute* attribute)
    {
        if (!m_currentAttributes)
        {
            VQ_Assert(false, "Current data type doesn't support attributes!");
            delete attribute;
            return;
        }
        m_currentAttributes->emplace_back(attributeId, VQStd::shared_ptr<::VQ::Attribute>(attribute));
    }

    // Runs when the reflection chain ends and so sees the finished class, whatever the order of
    // its calls. Refused and moved-from builders hold no class data and check nothing.
    SerializeContext::ClassBuilder::~ClassBuilder()
    {
        if (m_classData && m_classData->m_serializer && !m_classData->m_elements.empty())
        {
            VQ_Assert(false,
                "Reflection error for class %s.\nClasses with custom serializers are not permitted to also declare serialized elements.\n"
                "This is often caused by calling SerializeWithNoData() or specifying a custom serializer on a class which \n"
                "is derived from a base class that has serialized elements.",
                NameOrUnknown(m_classData->m_name, "<Unknown Class>"));
        }
    }

    // Appends one field to the class and makes it the target of the attribute calls that follow.
    // The attributes arrive as plain pointers that this method owns from the start: an active
    // builder puts them into shared pointers, and an inactive one deletes them, or they would leak
    // during every removal pass.
    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::FieldImpl(std::initializer_list<AttributePair> attributes,
        const char* className, const Uuid& classTypeId, const char* name, const Uuid& typeId, std::size_t offset, std::size_t dataSize,
        bool isPointer, bool isEnum, const Uuid& underlyingTypeId, const IRttiHelper* rttiHelper, GenericClassInfo* genericClassInfo,
        AnyCreator anyCreator)
    {
        if (!IsActive())
        {
            for (const AttributePair& attribute : attributes)
            {
                delete attribute.second;
            }
            return this;
        }
        VQ_Assert(!m_classData->m_serializer,
            "Class %s has a custom serializer, and can not have additional fields. Classes can either have a custom serializer or child fields.",
            NameOrUnknown(m_classData->m_name, ""));
        VQ_Assert(classTypeId == m_classData->m_typeId,
            "Field %s is serialized with class %s, but belongs to class %s. If you are trying to expose base class field use FieldFromBase",
            NameOrUnknown(name, ""), NameOrUnknown(m_classData->m_name, ""), NameOrUnknown(className, ""));

        ClassElement& element = m_classData->m_elements.emplace_back();
        element.m_name = name;
        element.m_nameCrc = Serialize::NameCrc(name);
        element.m_dataSize = dataSize;
        element.m_offset = offset;
        element.m_flags = isPointer ? static_cast<u32>(ClassElement::FLG_POINTER) : 0u;
        element.m_azRtti = rttiHelper;
        element.m_genericClassInfo = genericClassInfo;
        element.m_editData = nullptr;
        element.m_attributeOwnership = ClassElement::AttributeOwnership_None;
        // A null id means the type has none of its own, so the field is described by its
        // underlying type and no enum mapping is made. An enum over int without an id is then
        // stored as int, and the enum attribute added at the end also carries the id of int.
        if (typeId.IsNull())
        {
            element.m_typeId = underlyingTypeId;
        }
        else
        {
            element.m_typeId = typeId;
            if (isEnum)
            {
                // Lets FindClassData and GetUnderlyingTypeId resolve the enum even if it is never
                // reflected itself. A class further on with a field of the same enum leaves the
                // first entry in place.
                m_context->m_enumTypeIdToUnderlyingTypeIdMap.emplace(typeId, underlyingTypeId);
                m_context->TablesChanged();
                m_context->m_uuidAnyCreationMap.emplace(typeId, std::move(anyCreator));
            }
        }
        VQ_Assert(!element.m_typeId.IsNull(), "You must provide a valid class id for field %s", NameOrUnknown(name, ""));
        for (const AttributePair& attribute : attributes)
        {
            element.m_attributes.emplace_back(attribute.first, VQStd::shared_ptr<::VQ::Attribute>(attribute.second));
        }
        // Reflecting the template type may not touch this class's elements, but take the
        // address afterwards anyway: the element vector is this class's alone.
        if (genericClassInfo)
        {
            genericClassInfo->Reflect(m_context);
        }
        ClassElement& added = m_classData->m_elements.back();
        // Taken anew for every field, because the vector may move its elements when it grows and a
        // pointer kept from an earlier field would then dangle.
        m_currentAttributes = &added.m_attributes;
        if (isEnum && !added.m_typeId.IsNull())
        {
            added.m_attributes.emplace_back(AttributeId(Serialize::EnumTypeAttributeId),
                VQStd::shared_ptr<::VQ::Attribute>(Internal::CreateAttribute(Uuid(added.m_typeId))));
        }
        return this;
    }

    // A plain pointer is wrapped with a deleter that does nothing, so the caller keeps ownership
    // and the serializer must outlive the class data. To hand ownership over, pass an
    // IDataSerializerPtr with a deleting deleter.
    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::Serializer(IDataSerializer* serializer)
    {
        return Serializer(IDataSerializerPtr(serializer, IDataSerializer::CreateNoDeleteDeleter()));
    }

    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::SerializeWithNoData()
    {
        if (!IsActive())
        {
            return this;
        }
        // Only the destructor reports a class whose base classes bring fields.
        m_classData->m_serializer = IDataSerializerPtr(&Serialize::EmptySerializer::GetInstance(), IDataSerializer::CreateNoDeleteDeleter());
        return this;
    }

    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::SerializerDoSave(Serialize::SerializerDoSaveFunction doSave)
    {
        if (IsActive())
        {
            m_classData->m_doSave = doSave;
        }
        return this;
    }

    // Records that a field was renamed between two versions. It needs at least one element on the
    // class, so it has to come after a field in the chain, and it does not apply to a class that
    // reads its data through a custom serializer.
    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::NameChange(
        unsigned int fromVersion, unsigned int toVersion, std::string_view oldFieldName, std::string_view newFieldName)
    {
        if (!IsActive())
        {
            return this;
        }
        if (m_classData->m_serializer)
        {
            VQ_Assert(false, "Class has a custom serializer, and can not have per-node version upgrades.");
            return this;
        }
        if (m_classData->m_elements.empty())
        {
            VQ_Assert(false, "Class has no defined elements to add per-node version upgrades to.");
            return this;
        }
        m_classData->m_dataPatchUpgrader.AddFieldUpgrade(new DataPatchNameUpgrade(fromVersion, toVersion, oldFieldName, newFieldName));
        return this;
    }

    // Each value becomes one attribute under a shared key on the enum's class data, so the values
    // stay in the order of the calls and none replaces another, even if two have the same number.
    // The builder is tested before the constant is made, because AppendAttribute asserts when it
    // has no target.
    SerializeContext::EnumBuilder* SerializeContext::EnumBuilder::ValueImpl(
        const char* name, u64 value, const Uuid& enumTypeId, const char* enumTypeName)
    {
        if (!IsActive())
        {
            return this;
        }
        VQ_Assert(m_classData->m_typeId == enumTypeId, "Enum Value '%s' must be a member of enum type %s. The supplied type is %s",
            NameOrUnknown(name, ""), NameOrUnknown(m_classData->m_name, ""), NameOrUnknown(enumTypeName, ""));
        Serialize::EnumConstant constant;
        constant.m_value = value;
        // A null name becomes an empty description, as a string must not be built from a null
        // pointer.
        constant.m_description = name ? name : "";
        AppendAttribute(AttributeId(Serialize::EnumValueKeyAttributeId), Internal::CreateAttribute(std::move(constant)));
        return this;
    }

    // Module registry of generic class infos

    namespace Serialize
    {
        GlobalGenericClassInfo::~GlobalGenericClassInfo()
        {
            Cleanup();
        }

        // The registry deletes the infos in its list when it is cleaned up, so an info added here
        // must come from new and must not be deleted elsewhere while it is listed.
        void GlobalGenericClassInfo::AddGenericClassInfo(GenericClassInfo* genericClassInfo)
        {
            if (!genericClassInfo)
            {
                VQ_Error("SerializeContext", false,
                    "The supplied generic class info object is nullptr. It cannot be added to the SerializeContext module structure");
                return;
            }
            m_moduleLocalGenericClassInfos.emplace(genericClassInfo->GetSpecializedTypeId(), genericClassInfo);
        }

        // Only forgets the pointer. The info is not deleted and is not withdrawn from the
        // contexts, and Cleanup will no longer delete it, so its lifetime is the caller's concern
        // from here on.
        void GlobalGenericClassInfo::RemoveGenericClassInfo(const Uuid& genericTypeId)
        {
            if (genericTypeId.IsNull())
            {
                VQ_Error("SerializeContext", false,
                    "The supplied generic typeidis invalid. It is not stored the SerializeContext module structure ");
                return;
            }
            m_moduleLocalGenericClassInfos.erase(genericTypeId);
        }

        GenericClassInfo* GlobalGenericClassInfo::FindGenericClassInfo(const Uuid& genericTypeId) const
        {
            auto found = m_moduleLocalGenericClassInfos.find(genericTypeId);
            return found != m_moduleLocalGenericClassInfos.end() ? found->second : nullptr;
        }

        // Records the link on both sides; UnregisterSerializeContext, Cleanup and the context's
        // destructor rely on the two sets agreeing.
        void GlobalGenericClassInfo::RegisterSerializeContext(SerializeContext* context)
        {
            m_serializeContextSet.insert(context);
            context->m_perModuleSet.insert(this);
        }

        // Ends the link first and then withdraws each info from the context. The infos remain in
        // this registry for the other contexts.
        void GlobalGenericClassInfo::UnregisterSerializeContext(SerializeContext* context)
        {
            m_serializeContextSet.erase(context);
            context->m_perModuleSet.erase(this);
            for (auto& [typeId, info] : m_moduleLocalGenericClassInfos)
            {
                context->RemoveGenericClassInfo(info);
            }
        }

        void GlobalGenericClassInfo::Cleanup()
        {
            // The lists are moved to locals first, so a call that comes back into this registry
            // during the cleanup finds it empty and cannot disturb the loops below. The clear
            // calls make that certain, since a moved-from container is not guaranteed to be empty.
            // A second Cleanup then has nothing to do.
            auto infos = std::move(m_moduleLocalGenericClassInfos);
            auto contexts = std::move(m_serializeContextSet);
            m_moduleLocalGenericClassInfos.clear();
            m_serializeContextSet.clear();
            // Every context lets go of all infos before the first one is deleted.
            // RemoveGenericClassInfo reads the info, and edit records may point into its class
            // data, so deleting inside this loop would leave the next context with freed memory.
            for (SerializeContext* context : contexts)
            {
                for (auto& [typeId, info] : infos)
                {
                    context->RemoveGenericClassInfo(info);
                }
                context->m_perModuleSet.erase(this);
            }
            for (auto& [typeId, info] : infos)
            {
                delete info;
            }
        }
    } // namespace Serialize

    // Created on the first call and destroyed with the other static objects, when its destructor
    // runs Cleanup and withdraws the infos from the contexts that still exist.
    Serialize::GlobalGenericClassInfo& GetGlobalSerializeContextModule()
    {
        static Serialize::GlobalGenericClassInfo s_module;
        return s_module;
    }
} // namespace VQ
