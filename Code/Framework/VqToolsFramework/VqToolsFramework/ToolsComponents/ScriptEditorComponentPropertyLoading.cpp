// The script editor component's reading of a Lua script's property table.
//
// Running the script leaves its result on the Lua stack; its "Properties"
// entry holds the property table. Each string-keyed entry of that table is a
// plain value (a property with that default), a table with "default" and
// attribute keys, a table {asset = "..."} (an asset property), the deprecated
// {entity = ...} form of an entity reference, another named table (a group,
// read recursively) or an unnamed table (an array property). A property that
// already exists with a value of the same type keeps its value; properties no
// entry registers are dropped at the end of the load. Every problem is
// reported and the walk goes on with the next entry.

#include <VqToolsFramework/ToolsComponents/ScriptEditorComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/AttributeDynamicScriptValue.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <strings.h>

namespace VqToolsFramework::Components
{
    using VqFramework::ScriptPropertyGroup;

    namespace
    {
        // The same value ElementInfo::m_order starts with, so a property whose script gives no
        // order compares equal to this. SortProperties tests for it exactly, so the two must stay
        // the same.
        constexpr float Unordered = std::numeric_limits<float>::max();

        //! Groups below the root read at most this deep; a script may build its tables without end.
        constexpr std::size_t MaxGroupDepth = 32;

        //! The identity of the Lua table a data context inspects.
        const void* TableOf(const VQ::ScriptDataContext& table)
        {
            // Two contexts that inspect the same Lua table yield the same pointer, whatever stack
            // index each one uses. That lets the recursive load recognise a table it is already
            // inside. The pointer is only compared, never read through.
            return lua_topointer(table.GetNativeContext(), table.GetStartIndex());
        }

        // A format string with exactly one %s, filled with the entity's name by LoadScript. Any
        // change to the text must keep that single argument.
        constexpr const char* RepairWarning =
            "While loading a Lua Script Component, some properties (from the Properties section in the assigned lua script file) were\n"
            "missing or incorrect in the saved file.  (Entity:  %s)\n"
            "This has automatically been repaired.\n"
            "Please save the level, to apply it permanently.\n"
            "If the problem was inside a prefab inside the level, the fix has been applied as an override.  If you want to apply it to\n"
            "every instance of the prefab, push these overrides to the prefab file itself by left clicking the Script component's icon in\n"
            "the component inspector for this entity.";

        //! The property group as JSON text, to tell whether a load changed it.
        VQStd::string Snapshot(const ScriptPropertyGroup& group)
        {
            // LoadProperties takes one snapshot before the load and one after the sort, and a
            // plain text comparison tells whether anything changed. A new order of the same
            // properties can therefore count as a change too, not just a new or missing property.
            VQStd::string text;
            text.reserve(1024);
            VQ::IO::BasicByteContainerStream<VQStd::string> stream(&text);
            VQ::JsonSerializerSettings settings;
            VQ::ComponentApplicationBus::BroadcastResult(settings.m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ::ComponentApplicationBus::BroadcastResult(settings.m_registrationContext, &VQ::ComponentApplicationRequests::GetJsonRegistrationContext);
            VQ::JsonSerializationUtils::SaveObjectToStreamByType(&group, VQ::VqTypeInfo<ScriptPropertyGroup>::Uuid(), stream, nullptr, &settings);
            return text;
        }

        //! Removes the property from the group's list and deletes it.
        void DeleteProperty(ScriptPropertyGroup& group, VQ::ScriptProperty* property)
        {
            // The property must be in this group's list: a find that fails would hand end() to
            // erase, which is undefined. The caller's pointer dangles afterwards, so it has to be
            // cleared or replaced.
            group.m_properties.erase(std::find(group.m_properties.begin(), group.m_properties.end(), property));
            delete property;
        }

        //! The enumeration-value warning: the value kind, the blanks the text has always carried, the example.
        void WarnMalformedEnumValue(const char* kind, int blanks, const char* example)
        {
            // The %*s takes the width from blanks and prints an empty string padded to it, so
            // blanks = 28 puts 28 spaces between "or" and "a table".
            VQ_Warning("Script", false,
                       "Attribute enumValues can be table containing either be a %s (default description is used) or%*sa table (value is at index 1 and "
                       "description is at index 2). Example: EnumValues = %s\n",
                       kind, blanks, "", example);
        }

        // Reads a value only when the Lua type fits, so a caller can set a default first and
        // ignore the result: a string description that is really a table leaves the default text
        // standing. Strings go through the first branch, the number types through the second.
        template<class T>
        bool ReadAs(VQ::ScriptDataContext& context, int index, T& value)
        {
            if constexpr (std::is_same_v<T, VQStd::string>)
            {
                const char* text = nullptr;
                if (!context.IsString(index) || !context.ReadValue(index, text) || !text)
                {
                    return false;
                }
                // Copies the characters, so the result no longer depends on memory that Lua owns
                // and may collect.
                value = text;
                return true;
            }
            else
            {
                return context.IsNumber(index) && context.ReadValue(index, value);
            }
        }

        //! One EnumValue attribute per accepted entry: a plain value, or a table {value, description}.
        template<class T>
        bool LoadEnumValues(VQ::ScriptDataContext& context, int valueIndex, VQ::Edit::ElementData& elementData, const char* kind, int blanks,
                            const char* example)
        {
            // Worked example for numbers: { { 1, 'My value 1' }, 2 } yields two attributes, (1,
            // "My value 1") and (2, "Enum Value"). The result is true when at least one entry was
            // accepted; an empty table, or one with nothing but malformed entries, gives false.
            VQ::ScriptDataContext values;
            if (!context.IsTable(valueIndex) || !context.InspectTable(valueIndex, values))
            {
                return false;
            }
            bool added = false;
            int index = 0;
            const char* name = nullptr;
            int position = 0;
            while (values.InspectNextElement(index, name, position))
            {
                T value{};
                // Stays in place for a plain value, for a table with no second item and for a
                // second item that is not a string.
                VQStd::string description = "Enum Value";
                bool hasValue = false;
                if (values.IsTable(index))
                {
                    VQ::ScriptDataContext pair;
                    if (values.InspectTable(index, pair))
                    {
                        int pairIndex = 0;
                        const char* pairName = nullptr;
                        int pairPosition = 0;
                        while (pair.InspectNextElement(pairIndex, pairName, pairPosition))
                        {
                            // Inside a pair just the positions count, so named keys are passed
                            // over. A pair such as { value = 1 } has nothing at position 1 and
                            // ends in the warning below.
                            if (pairName)
                            {
                                continue;
                            }
                            if (pairPosition == 1)
                            {
                                hasValue = ReadAs(pair, pairIndex, value);
                            }
                            else if (pairPosition == 2)
                            {
                                ReadAs(pair, pairIndex, description);
                            }
                        }
                        pair.Reset();
                    }
                }
                else
                {
                    hasValue = ReadAs(values, index, value);
                }
                // One bad entry costs only itself: it is reported and the walk goes on, so the
                // good values around it still reach the drop-down data.
                if (!hasValue)
                {
                    WarnMalformedEnumValue(kind, blanks, example);
                    continue;
                }
                // The raw attribute now belongs to elementData. It is released either by
                // ClearAttributes in RegisterProperty, when the property cannot be registered, or
                // later with the value-keyed entry of m_elementInfos.
                elementData.m_attributes.emplace_back(VQ::Crc32("EnumValue"),
                                                      new VQ::AttributeData<VQStd::pair<T, VQStd::string>>(VQStd::pair<T, VQStd::string>(value, description)));
                added = true;
            }
            values.Reset();
            return added;
        }
    } // namespace

    void ScriptEditorComponent::LoadScript()
    {
        // The context may be null, in which case the debug hook and the stack restore are both
        // skipped. From here to the end there is a single way out; an early return added in
        // between could leave the debug hook disconnected, the Lua stack raised or an undo batch
        // open.
        VQ::ScriptContext* context = m_runtimeComponent.GetScriptContext();
        VQ::ScriptContextDebug* debug = context ? context->GetDebugContext() : nullptr;
        if (debug)
        {
            debug->DisconnectHook();
        }
        // Whatever the load leaves on the stack goes when it is done.
        const int stackTop = context ? lua_gettop(context->NativeContext()) : 0;

        // Both flags outlive the block below because the batch is closed only after the stack, the
        // hook and the display have been dealt with.
        bool batchBegun = false;
        bool batchHasParent = false;
        // The order matters: the properties are read only after the script was loaded into the
        // context. If either step reports false, no undo batch is opened and the entity is not
        // marked dirty, so a load that changes nothing leaves no undo step from here.
        if (m_runtimeComponent.LoadInContext() && LoadProperties())
        {
            UndoSystem::URSequencePoint* batch = nullptr;
            ToolsApplicationRequestBus::BroadcastResult(batch, &ToolsApplicationRequests::BeginUndoBatch, "Update Script Properties");
            batchBegun = true;
            // A parent means this batch is nested in a larger operation that was already open. It
            // is noted now, while the batch exists, since the warning is decided after the batch
            // has ended.
            batchHasParent = batch && batch->GetParent();
            // Has to fall between the begin and the end of the batch, so that the entity's change
            // is recorded in this undo step.
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, GetEntityId());
        }
        if (context)
        {
            lua_settop(context->NativeContext(), stackTop);
        }
        if (debug)
        {
            debug->ConnectHook();
        }
        // Asked for on every load, even a failed one, because LoadProperties may already have
        // thrown away the edit data the display was built on.
        InvalidatePropertyDisplay(RefreshEntireTree);
        if (batchBegun)
        {
            bool ended = false;
            ToolsApplicationRequestBus::BroadcastResult(ended, &ToolsApplicationRequests::EndUndoBatch);
            // The repair text is meant for a load that altered saved data by itself. It is held
            // back when the user caused the change, when an enclosing batch is in progress, or
            // when the end of the batch was not confirmed (ended starts out false).
            if (!batchHasParent && ended && !m_changedByUser)
            {
                VQ_Warning("ScriptComponent", false, RepairWarning, GetEntity() ? GetEntity()->GetName().c_str() : "");
            }
        }
        // The flag covers one load only. Without this reset, a later load that repairs the
        // properties on its own would pass as a change by the user and give no warning.
        m_changedByUser = false;
    }

    bool ScriptEditorComponent::LoadProperties()
    {
        // Must come first. RegisterProperty refuses an address that is already in m_elementInfos,
        // and RemovedOldProperties takes presence in that map as proof that the script still
        // declares the property, so entries of an earlier load would spoil both.
        ClearDataElements();
        ScriptPropertyGroup& root = m_runtimeComponent.GetProperties();
        const VQStd::string before = Snapshot(root);

        VQ::ScriptContext* context = m_runtimeComponent.GetScriptContext();
        // Without a context the saved properties stay as they are, and false tells LoadScript that
        // there is nothing to record. The same holds for a failed load below: a script with a
        // syntax error does not cost the entity its saved values.
        if (!context)
        {
            return false;
        }
        lua_State* l = context->NativeContext();
        const int stackTop = lua_gettop(l);
        bool loaded = false;
        VQ::ScriptSystemRequestBus::BroadcastResult(loaded, &VQ::ScriptSystemRequests::Load, m_runtimeComponent.GetScript(), "bt",
                                                    m_runtimeComponent.m_contextId);
        if (!loaded)
        {
            return false;
        }

        VQ::ScriptDataContext stack;
        // A stack no higher than before means the script returned nothing. The read is then
        // skipped and the load goes on with no declared properties.
        if (lua_gettop(l) > stackTop && context->ReadStack(stack))
        {
            // The result is held through a cached reference, so its stack slot can be popped right
            // away. The reference must be given back with ReleaseCached once the tables read from
            // it are done with.
            const int result = stack.CacheValue(-1);
            lua_pop(l, 1);
            VQ::ScriptDataContext baseTable;
            if (context->InspectTableCached(result, baseTable))
            {
                int propertiesIndex = 0;
                VQ::ScriptDataContext properties;
                // The key looked up in the script's table is the name of the root group, so that
                // name decides which table is read. The checks run in order: propertiesIndex means
                // something only after the push succeeded.
                if (baseTable.PushTableElement(root.m_name.c_str(), &propertiesIndex) && baseTable.IsTable(propertiesIndex) &&
                    baseTable.InspectTable(propertiesIndex, properties))
                {
                    LoadProperties(properties, root);
                    properties.Reset();
                }
                baseTable.Reset();
            }
            context->ReleaseCached(result);
        }
        // Brings the stack back to its height at entry, whatever the walk above left on it.
        lua_settop(l, stackTop);

        // Registration during the walk decides what survives here. A script that loads but returns
        // no property table registers nothing, so every saved property is removed. The removal
        // also has to precede the sort, which expects edit data for each property it compares.
        RemovedOldProperties(root);
        SortProperties(root);
        if (Snapshot(root) != before)
        {
            InvalidatePropertyDisplay(RefreshEntireTree);
            return true;
        }
        return false;
    }

    void ScriptEditorComponent::LoadProperties(VQ::ScriptDataContext& table, ScriptPropertyGroup& group)
    {
        struct OpenTable
        {
            VQStd::vector<const void*>& m_tables;
            ~OpenTable() { m_tables.pop_back(); }
        };
        // The table is pushed before its entries are read, so that an entry referring back to it
        // is recognised. The guard below pops it again however this call is left, which keeps the
        // list equal to the chain of groups now open.
        m_tablesBeingLoaded.push_back(TableOf(table));
        const OpenTable open{m_tablesBeingLoaded};

        int valueIndex = 0;
        const char* name = nullptr;
        int position = 0;
        while (table.InspectNextElement(valueIndex, name, position))
        {
            // Entries without a string key, such as list items in the property table, cannot name
            // a property and are passed over in silence.
            if (!name)
            {
                continue;
            }
            ElementInfo info;
            // The edit data keeps the bare pointer and outlives this walk, so it gets the pool's
            // copy and not the text Lua handed out.
            info.m_elementData.m_name = CacheString(name);
            info.m_elementData.m_description = "";

            if (!table.IsTable(valueIndex))
            {
                // A property that exists already is left alone, so the entity's saved value wins
                // over the script's default.
                if (!group.GetProperty(name))
                {
                    VQ::ScriptProperty* property = table.ConstructScriptProperty(valueIndex, name, true);
                    if (!property)
                    {
                        VQ_Warning("Script", false, "We support only boolean, number, string and registered classes as properties %s!", name);
                        continue;
                    }
                    group.m_properties.push_back(property);
                }
                RegisterProperty(group, name, info);
                continue;
            }

            VQ::ScriptDataContext entry;
            if (!table.InspectTable(valueIndex, entry))
            {
                continue;
            }
            if (entry.CheckTableElement("default"))
            {
                int defaultIndex = 0;
                entry.PushTableElement("default", &defaultIndex);
                VQ::ScriptProperty* existing = group.GetProperty(name);
                // With a saved number and a script that now says default = "abc", the types
                // differ: the old property is deleted and a string property with the new default
                // takes its place. If they match, the saved value stays.
                if (existing && !existing->DoesTypeMatch(entry, defaultIndex))
                {
                    DeleteProperty(group, existing);
                    // Clears the dangling pointer and at the same time sends the code into the
                    // branch that builds a new property.
                    existing = nullptr;
                }
                if (!existing)
                {
                    VQ::ScriptProperty* property = entry.ConstructScriptProperty(defaultIndex, name, true);
                    if (!property)
                    {
                        VQ_Warning("Script", false, "We support only boolean, number, string and registered classes as properties. Check '%s'!", name);
                        entry.Reset();
                        continue;
                    }
                    group.m_properties.push_back(property);
                }
                else if (auto* array = VQ::RttiCast<VQ::ScriptPropertyGenericClassArray>(existing); array && array->GetElementTypeUuid().IsNull())
                {
                    // Older data kept no element type; the script's default tells it.
                    VQ::ScriptProperty* temporary = entry.ConstructScriptProperty(defaultIndex, name, true);
                    if (auto* defaultArray = VQ::RttiCast<VQ::ScriptPropertyGenericClassArray>(temporary))
                    {
                        // Only the element type is taken over; the elements saved in the array are
                        // not touched.
                        array->m_elementType = defaultArray->GetElementTypeUuid();
                    }
                    delete temporary;
                }

                // Walk the entry again, now for its attributes.
                entry.Reset();
                // The second walk reads the edit data that goes with the property settled above.
                // The property has to be in the group by now, since LoadAttribute needs its type
                // to read enumeration values.
                table.InspectTable(valueIndex, entry);
                int attributeIndex = 0;
                const char* key = nullptr;
                int keyPosition = 0;
                while (entry.InspectNextElement(attributeIndex, key, keyPosition))
                {
                    if (!key)
                    {
                        VQ_Warning("Script", false, "LUA Script Error - Malformed Entry in Property Table: %s", name);
                        break;
                    }
                    if (std::strcmp(key, "default") == 0)
                    {
                        // Already handled above; left to the last branch, the default would be
                        // stored as an attribute as well.
                        continue;
                    }
                    if (std::strcmp(key, "description") == 0)
                    {
                        VQStd::string description;
                        if (ReadAs(entry, attributeIndex, description))
                        {
                            info.m_elementData.m_description = CacheString(description.c_str());
                        }
                    }
                    else if (std::strcmp(key, "ui") == 0)
                    {
                        VQStd::string handler;
                        VQ::u64 handlerId = 0;
                        // A number is taken as a finished handler id and cut to 32 bits, while a
                        // string is hashed into one. A value of any other type leaves the element
                        // id at its initial state.
                        if (entry.IsNumber(attributeIndex) && entry.ReadValue(attributeIndex, handlerId))
                        {
                            info.m_elementData.m_elementId = VQ::Crc32(static_cast<VQ::u32>(handlerId));
                        }
                        else if (ReadAs(entry, attributeIndex, handler))
                        {
                            info.m_elementData.m_elementId = handler.empty() ? VQ::Crc32() : VQ::Crc32(std::string_view(handler.c_str(), handler.size()));
                        }
                    }
                    else if (std::strcmp(key, "order") == 0)
                    {
                        // The order sorts the properties: a value that is not a number compares false both ways and
                        // would leave the sort without an order, so it counts as none; one beyond a float's range is
                        // kept at its end rather than converted past it.
                        double order = 0.0;
                        if (ReadAs(entry, attributeIndex, order) && !std::isnan(order))
                        {
                            constexpr double largest = std::numeric_limits<float>::max();
                            // The upper end of the range equals Unordered: order = 1e300 is
                            // clamped to the largest float, so the property sorts by name among
                            // those with no order. At the other end, -1e300 becomes the lowest
                            // float and sorts to the front.
                            info.m_order = static_cast<float>(std::clamp(order, -largest, largest));
                        }
                    }
                    else
                    {
                        // The property of this name: a saved one that is kept need not be the last of the list,
                        // and the last one's type would decide how this one's attributes are read.
                        VQ::ScriptProperty* property = group.GetProperty(name);
                        VQ_Assert(property, "VQStd::vector<>::back - container is empty!");
                        if (property)
                        {
                            // The result is not needed here: an attribute that cannot be read is
                            // left out, and the property and its other attributes go on.
                            LoadAttribute(entry, attributeIndex, key, info.m_elementData, property);
                        }
                    }
                }
                entry.Reset();
                // A malformed entry ends the attributes (it is reported above), not the property: left unregistered,
                // the property would be removed below, and with it the value every entity saved for it.
                RegisterProperty(group, name, info);
                continue;
            }

            // From here the table has no "default". One named entry is enough to rule out an
            // array: { 1, 2 } goes on as an array, { 1, x = 2 } as an asset, an entity reference
            // or a group. An empty table has no named entry and takes the array path.
            bool hasNamedEntry = false;
            {
                int index = 0;
                const char* entryName = nullptr;
                int entryPosition = 0;
                while (!hasNamedEntry && entry.InspectNextElement(index, entryName, entryPosition))
                {
                    hasNamedEntry = entryName != nullptr;
                }
            }
            entry.Reset();
            if (!hasNamedEntry)
            {
                VQ::ScriptProperty* property = table.ConstructScriptProperty(valueIndex, name, true);
                if (!property)
                {
                    VQ_Warning("Script", false, "We support only boolean, number, string and registered classes as properties %s!", name);
                    continue;
                }
                // Appended even when a saved property of this name exists. RegisterProperty then
                // picks the first of the name, the saved one, and the new one stays unregistered
                // until RemovedOldProperties deletes it. The saved array thus survives.
                group.m_properties.push_back(property);
                RegisterProperty(group, name, info);
                continue;
            }
            // The asset form is tried first, and the entity form only if that fails. A helper that
            // returns true has claimed the entry, so it is never read as a group as well; when
            // both return false the table is a group.
            if (LoadDefaultAsset(table, valueIndex, name, group, info) || LoadDefaultEntityRef(table, valueIndex, name, group, info))
            {
                RegisterProperty(group, name, info);
                continue;
            }
            if (!table.InspectTable(valueIndex, entry))
            {
                continue;
            }
            // A group whose table is one of those being read would be read again without end, and
            // so would tables nested without end; both are cut, and nothing is made of them.
            if (std::find(m_tablesBeingLoaded.begin(), m_tablesBeingLoaded.end(), TableOf(entry)) != m_tablesBeingLoaded.end())
            {
                VQ_Warning("Script", false, "LUA Script Error - Property group %s holds a table that contains it and is skipped", name);
                entry.Reset();
                continue;
            }
            // The root is in the list too, so a direct child of the root is checked at size 1 and
            // a group 32 levels down at size 32, which still passes. The 33rd level finds size 33
            // and is cut.
            if (m_tablesBeingLoaded.size() > MaxGroupDepth)
            {
                VQ_Warning("Script", false, "LUA Script Error - Property group %s nests deeper than %zu groups and is skipped", name, MaxGroupDepth);
                entry.Reset();
                continue;
            }
            // A saved group is reused so that the properties inside it keep their values. The
            // recursion adds to the subgroup's own lists and not to this group's, so the pointer
            // stays good until the call returns.
            ScriptPropertyGroup* subGroup = group.GetGroup(name);
            if (!subGroup)
            {
                group.m_groups.emplace_back();
                subGroup = &group.m_groups.back();
                subGroup->m_name = name;
            }
            LoadProperties(entry, *subGroup);
            entry.Reset();
        }
    }

    void ScriptEditorComponent::RegisterProperty(ScriptPropertyGroup& group, const char* name, ElementInfo& info)
    {
        // Looked up by name and not passed in, because the callers may have appended a second
        // property of the same name; the first one must get the edit data.
        VQ::ScriptProperty* property = group.GetProperty(name);
        if (!property)
        {
            // Nobody else will own the attributes collected so far, so they are deleted here. The
            // same applies below when the address is already taken.
            info.m_elementData.ClearAttributes();
            return;
        }
        // A shallow copy: info, valueInfo and objectInfo end up sharing the same attribute
        // pointers. Once the value-keyed entry is stored it alone owns them, so info must not be
        // cleared on the successful path.
        ElementInfo valueInfo = info;
        valueInfo.m_typeId = property->GetDataTypeUuid();
        valueInfo.m_ownsAttributes = true;
        if (!m_elementInfos.emplace(property->GetDataAddress(), valueInfo).second)
        {
            info.m_elementData.ClearAttributes();
            return;
        }
        // The property is entered a second time, under its own address and class type, so that a
        // lookup by the object finds the same data as one by its value. SortProperties uses this
        // entry. Without ownership switched off the attributes would be deleted twice.
        ElementInfo objectInfo = valueInfo;
        objectInfo.m_typeId = property->RTTI_GetType();
        objectInfo.m_ownsAttributes = false;
        m_elementInfos.emplace(property, objectInfo);
    }

    bool ScriptEditorComponent::LoadDefaultAsset(VQ::ScriptDataContext& context, int valueIndex, const char* name, ScriptPropertyGroup& group,
                                                 ElementInfo& /*info*/)
    {
        VQ::ScriptDataContext table;
        if (!context.InspectTable(valueIndex, table))
        {
            return false;
        }
        int entries = 0;
        bool isAsset = false;
        int index = 0;
        const char* key = nullptr;
        int position = 0;
        while (table.InspectNextElement(index, key, position))
        {
            ++entries;
            // Overwritten by each entry, so it speaks for the last one only. That is enough, since
            // the result counts only when there was exactly one entry.
            isAsset = key && std::strcmp(key, "asset") == 0 && table.IsString(index);
        }
        table.Reset();
        // { asset = "a" } is an asset property, but { asset = "a", description = "b" } has two
        // entries and is refused here; it goes on to be read as a group with two string
        // properties.
        if (entries != 1 || !isAsset)
        {
            return false;
        }
        // Added without a look for a saved property of the name. The caller registers the first
        // one, so a saved asset keeps its place and this one is dropped at the end of the load.
        group.m_properties.push_back(new VQ::ScriptPropertyAsset(name));
        return true;
    }

    bool ScriptEditorComponent::LoadDefaultEntityRef(VQ::ScriptDataContext& context, int valueIndex, const char* name, ScriptPropertyGroup& group,
                                                     ElementInfo& info)
    {
        VQ::ScriptDataContext table;
        if (!context.InspectTable(valueIndex, table))
        {
            return false;
        }
        constexpr const char* EntityKey = "entity";
        constexpr const char* DescriptionKey = "description";
        bool isEntityRef = false;
        int index = 0;
        const char* key = nullptr;
        int position = 0;
        while (table.InspectNextElement(index, key, position))
        {
            if (!key)
            {
                continue;
            }
            // Compares only the first six characters, case included: "entity" and "entityId" both
            // match, "Entity" does not. The description key is also matched by its beginning, but
            // in any case.
            if (std::strncmp(key, EntityKey, std::strlen(EntityKey)) == 0)
            {
                isEntityRef = true;
            }
            else if (std::string_view keyText(key); keyText.size() >= std::strlen(DescriptionKey) &&
                     VQ::StringFunc::Ascii::EqualFolded(keyText.substr(0, std::strlen(DescriptionKey)), DescriptionKey))
            {
                VQStd::string description;
                if (ReadAs(table, index, description))
                {
                    // Written before it is certain that this is an entity reference. That does no
                    // harm, because when the function returns false the caller reads the table as
                    // a group and does not register this info.
                    info.m_elementData.m_description = CacheString(description.c_str());
                }
            }
        }
        table.Reset();
        if (!isEntityRef)
        {
            return false;
        }

        VQ::Data::AssetInfo assetInfo;
        // The catalog is asked for the script's relative path just to let the warning name the
        // file to be changed.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(assetInfo, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, m_scriptAssetRef.GetId());
        VQ_Warning("Script Component", false,
                   "%s: The syntax \"%s = { entity = [value], ... }\" for declaring entity references has been deprecated, please use \"%s = { "
                   "default = EntityId(), ... }\" instead.",
                   assetInfo.m_relativePath.c_str(), name, name);

        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        const VQ::Serialize::ClassData* classData =
            serializeContext ? serializeContext->FindClassData(VQ::VqTypeInfo<VQ::EntityId>::Uuid()) : nullptr;
        if (!classData || !classData->m_factory)
        {
            VQ_Assert(false, "VQ::EntityId is missing ClassData or factory in the SerializeContext");
            // True although nothing was added: the entry has been recognised as an entity
            // reference and must not be read as a group. RegisterProperty then uses a saved
            // property of the name, or clears the info if there is none.
            return true;
        }
        VQ::DynamicSerializableField entityId;
        entityId.m_data = classData->m_factory->Create(name);
        entityId.m_typeId = VQ::VqTypeInfo<VQ::EntityId>::Uuid();
        group.m_properties.push_back(new VQ::ScriptPropertyGenericClass(name, entityId));
        // The field here serves only to hand a default entity id to the property's constructor. It
        // is destroyed through the same serialize context whose class data created it, and not
        // with a plain delete.
        entityId.DestroyData(serializeContext);
        return true;
    }

    bool ScriptEditorComponent::LoadAttribute(VQ::ScriptDataContext& context, int valueIndex, const char* key, VQ::Edit::ElementData& elementData,
                                              VQ::ScriptProperty* property)
    {
        // The key is matched in any case, so EnumValues and enumvalues both work. The property's
        // type picks the reader, because the listed values must have the same type as the value
        // they are offered for.
        if (strcasecmp(key, "enumValues") == 0)
        {
            if (VQ::RttiCast<VQ::ScriptPropertyString>(property))
            {
                return LoadEnumValuesString(context, valueIndex, elementData);
            }
            if (VQ::RttiCast<VQ::ScriptPropertyNumber>(property))
            {
                return LoadEnumValuesDouble(context, valueIndex, elementData);
            }
            VQ_Warning("Script", false, "enumValues must have the same type as the default value! Currently we support numbers and strings!");
            return false;
        }

        const VQ::Crc32 attributeId{std::string_view(key)};
        VQ::Attribute* attribute = nullptr;
        // The order of the tests matters: Lua's own string test also accepts numbers, so numbers
        // are asked for before strings.
        if (context.IsNumber(valueIndex))
        {
            double value = 0.0;
            context.ReadValue(valueIndex, value);
            attribute = new VQ::AttributeData<double>(value);
        }
        else if (context.IsBoolean(valueIndex))
        {
            bool value = false;
            context.ReadValue(valueIndex, value);
            attribute = new VQ::AttributeData<bool>(value);
        }
        else if (context.IsString(valueIndex))
        {
            const char* value = nullptr;
            context.ReadValue(valueIndex, value);
            // The attribute stores the bare pointer, so the text is interned first; Lua may
            // collect its own string long before the property editor asks for this attribute.
            attribute = new VQ::AttributeData<const char*>(CacheString(value ? value : ""));
        }
        else if (context.IsRegisteredClass(valueIndex))
        {
            // The property is just a carrier for reading the object out of Lua. It belongs to this
            // function and is deleted once its field was passed to the attribute. This branch adds
            // its attribute itself, which is why it returns before the shared append below.
            VQ::ScriptProperty* read = VQ::ScriptPropertyGenericClass::TryCreateProperty(context, valueIndex, key);
            if (auto* object = VQ::RttiCast<VQ::ScriptPropertyGenericClass>(read))
            {
                elementData.m_attributes.emplace_back(attributeId, new VQ::Edit::AttributeDynamicScriptValue(object->GetSerializableField()));
            }
            delete read;
            return true;
        }
        else if (context.IsFunction(valueIndex))
        {
            VQ_Assert(false, "Function as property attribute is not implemented yet!");
            return true;
        }
        else
        {
            // Reached for nil, plain tables and other values with no matching attribute type. No
            // attribute has been created at this point, so there is nothing to release.
            return false;
        }
        elementData.m_attributes.emplace_back(attributeId, attribute);
        return true;
    }

    bool ScriptEditorComponent::LoadEnumValuesString(VQ::ScriptDataContext& context, int valueIndex, VQ::Edit::ElementData& elementData)
    {
        return LoadEnumValues<VQStd::string>(context, valueIndex, elementData, "string", 28, "{ { 'String', 'My string value'}, 'String2' }");
    }

    bool ScriptEditorComponent::LoadEnumValuesDouble(VQ::ScriptDataContext& context, int valueIndex, VQ::Edit::ElementData& elementData)
    {
        return LoadEnumValues<double>(context, valueIndex, elementData, "number", 227, "{ { 1, 'My value 1'}, 2 }");
    }

    void ScriptEditorComponent::RemovedOldProperties(ScriptPropertyGroup& group)
    {
        for (auto it = group.m_properties.begin(); it != group.m_properties.end();)
        {
            // Tested by the address of the value, the key RegisterProperty stores first. Of two
            // properties with the same name only the first is registered, so this test also
            // removes the spare copies appended during the walk.
            if (m_elementInfos.count((*it)->GetDataAddress()) != 0)
            {
                ++it;
                continue;
            }
            delete *it;
            it = group.m_properties.erase(it);
        }
        for (auto it = group.m_groups.begin(); it != group.m_groups.end();)
        {
            // The children are cleaned before the group itself is judged. A group that held
            // nothing but a group with outdated properties is thus seen as empty and goes in the
            // same pass.
            RemovedOldProperties(*it);
            if (it->m_properties.empty() && it->m_groups.empty())
            {
                it = group.m_groups.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    void ScriptEditorComponent::SortProperties(ScriptPropertyGroup& group)
    {
        auto orderOf = [this](const VQ::ScriptProperty* property) {
            // Looks up the entry keyed by the property object, not the one keyed by its value;
            // both carry the same order.
            const auto found = m_elementInfos.find(property);
            VQ_Assert(found != m_elementInfos.end(), "We have script properties that have do not have dataElements, this should not be possible!");
            return found != m_elementInfos.end() ? found->second.m_order : Unordered;
        };
        std::sort(group.m_properties.begin(), group.m_properties.end(), [&orderOf](const VQ::ScriptProperty* a, const VQ::ScriptProperty* b) {
            const float aOrder = orderOf(a);
            const float bOrder = orderOf(b);
            // With orders c = 1, b = 2 and none for a and d, the result is c, b, a, d: any real
            // order is below Unordered, and the last two fall back to their names. Properties with
            // the same order are neither before nor after each other, and std::sort promises no
            // particular sequence for them.
            if (aOrder != Unordered || bOrder != Unordered)
            {
                return aOrder < bOrder;
            }
            return a->m_name < b->m_name;
        });
        // Groups are sorted inside but keep their own places in the list; an order applies only
        // among the properties of one group.
        for (ScriptPropertyGroup& subGroup : group.m_groups)
        {
            SortProperties(subGroup);
        }
    }
} // namespace VqToolsFramework::Components
