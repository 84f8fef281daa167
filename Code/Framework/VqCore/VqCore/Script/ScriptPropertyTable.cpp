/*
 * Keeps a Lua table as owned script properties, in separate maps for integer, text and object
 * keys, and hands it back to Lua in one of two forms. Without in-place controls Write pushes a
 * plain copy; with them it pushes a proxy, whose metamethods find the table through an upvalue and
 * read or change the properties directly. Each access goes through ReadKey, which sorts the key
 * into its map. Changes signal watchers, who may alter or destroy the table, so code that runs
 * after a signal checks a DestructionWatch or touches nothing more.
 */
#include <VqCore/Script/ScriptPropertyTable.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>
#include <cmath>
#include <cstring>

namespace VQ
{
    namespace
    {
        constexpr const char* TableWindow = "ScriptPropertyTable";
        // The largest fractional part with which a number key still counts as whole. A key of 2.5
        // leaves 0.5 and is a fraction, while 3.0 leaves 0 and is the index 3.
        constexpr double IntegralTolerance = 2.220446049250313e-16;

        // Compares the exact type, and gives false for null: callers that treat "no property" like
        // nil have to test for null themselves.
        bool IsNilKind(const ScriptProperty* property) { return property && property->RTTI_GetType() == ScriptPropertyNil::RTTI_Type(); }

        //! As deep as Lua nests calls into native code: deeper tables are left out, as values no kind takes.
        constexpr std::size_t MaxTableDepth = 200;

        //! The Lua tables being built into properties on this thread, outermost first: a table that holds
        //! itself, directly or further down, would otherwise be built without end.
        thread_local VQStd::vector<const void*> s_tablesBeingBuilt;

        // Scope guard for the list above: the table is on the list just as long as its elements
        // are being read, whichever way the function is left. Copying is deleted because a second
        // guard would pop an entry that it never pushed.
        struct TableBeingBuilt
        {
            explicit TableBeingBuilt(const void* table) { s_tablesBeingBuilt.push_back(table); }
            ~TableBeingBuilt() { s_tablesBeingBuilt.pop_back(); }
            TableBeingBuilt(const TableBeingBuilt&) = delete;
            TableBeingBuilt& operator=(const TableBeingBuilt&) = delete;
        };

        //! With in-place controls a functional property edits in place and tells the watcher; otherwise it stops.
        void Attach(ScriptProperty* property, ScriptPropertyWatcher* watcher, bool inPlace)
        {
            // Null and plain value properties are let through without effect, so callers can pass
            // whatever they have just made or found.
            if (!property || !property->RTTI_IsTypeOf(FunctionalScriptProperty::RTTI_Type()))
            {
                return;
            }
            auto* functional = static_cast<FunctionalScriptProperty*>(property);
            if (inPlace)
            {
                functional->EnableInPlaceControls();
                functional->AddWatcher(watcher);
            }
            else
            {
                functional->DisableInPlaceControls();
                functional->RemoveWatcher(watcher);
            }
        }

        //! The value property a Lua value gives in a table, or null for none (a nil value, or no kind accepting it).
        ScriptProperty* MakeEntryProperty(ScriptDataContext& context, int valueIndex, const char* name)
        {
            // The caller owns the result. A nil property is deleted here and reported as null,
            // which lets the callers treat an assignment of nil as the removal of the entry.
            ScriptProperty* made = context.ConstructScriptProperty(valueIndex, name, false);
            if (IsNilKind(made))
            {
                delete made;
                return nullptr;
            }
            return made;
        }

        //! The entry of a text key: the whole key with A to Z lowered. Keys that differ only in case are one
        //! entry; keys that merely share a checksum are not.
        VQStd::string NamedKey(const char* key)
        {
            // "Speed" and "SPEED" both give "speed". The spelling the script used is not lost: it
            // stays in the entry's m_name, from which WritePlainTable takes the key.
            VQStd::string lowered(key ? key : "");
            for (char& c : lowered)
            {
                c = VQ::StringFunc::Ascii::ToLower(c);
            }
            return lowered;
        }
    } // namespace

    // The map of entity-id keys

    template<class Key>
    class ScriptPropertyGenericClassMapImpl : public ScriptPropertyGenericClassMap
    {
    public:
        ScriptPropertyGenericClassMapImpl()
        {
            // KeyOf and CloneFrom compare against this id before they cast, so it has to be the id
            // of Key itself.
            m_keyType = VqTypeInfo<Key>::Uuid();
            // Lets a bucket hold four entries on average before the map grows, which costs a
            // little lookup time and saves buckets.
            m_pairs.max_load_factor(4.0f);
        }

        ~ScriptPropertyGenericClassMapImpl() override
        {
            *m_alive = false;
            for (auto& entry : m_pairs)
            {
                delete entry.second.m_keyProperty;
                delete entry.second.m_valueProperty;
            }
        }

        // Tries the cheapest change first. An existing property reads the new value itself and
        // keeps its address; if it does not take the value, it is replaced by a property of a
        // fitting kind; if no property can be made, as for nil, the pair is removed. An unknown
        // key gets a new pair only when a value was made.
        void UpdateTableValue(const ScriptPropertyGenericClass* key, ScriptDataContext& context, int valueIndex) override
        {
            Key id;
            if (!KeyOf(key, id))
            {
                VQ_Assert(false, "Passed in invalid GenericClass Type to ScriptPropertyMap implementaiton.");
                return;
            }
            auto found = m_pairs.find(id);
            if (found != m_pairs.end())
            {
                if (found->second.m_valueProperty->TryRead(context, valueIndex))
                {
                    return;
                }
                delete found->second.m_valueProperty;
                found->second.m_valueProperty = MakeEntryProperty(context, valueIndex, "mv");
                if (!found->second.m_valueProperty)
                {
                    // The pair owns its key property as well, so both halves have to be deleted
                    // before the erase drops the last pointers to them.
                    delete found->second.m_keyProperty;
                    m_pairs.erase(found);
                    return;
                }
                Attach(found->second.m_valueProperty, m_watcher, m_watcher != nullptr);
                return;
            }
            if (ScriptProperty* value = MakeEntryProperty(context, valueIndex, "mv"))
            {
                Attach(value, m_watcher, m_watcher != nullptr);
                // The key is cloned because the caller keeps its own. The table passes
                // m_objectKey, which the next ReadKey overwrites.
                m_pairs[id] = MapValuePair{ static_cast<ScriptPropertyGenericClass*>(key->Clone()), value };
            }
        }

        // Neither argument is taken over: the key and the value are cloned when they have to be
        // stored. A null or nil value removes the pair.
        void SetTableValue(const ScriptPropertyGenericClass* key, const ScriptProperty* value) override
        {
            Key id;
            if (!KeyOf(key, id))
            {
                VQ_Assert(false, "Passing wrong GenericClass Type to ScriptPropertyMap implementation");
                return;
            }
            auto found = m_pairs.find(id);
            // With equal types the stored property copies the data and stays the same object, so
            // pointers to it and its watchers remain valid. Replacing it is left for a change of
            // type.
            if (found != m_pairs.end() && value && found->second.m_valueProperty->RTTI_GetType() == value->RTTI_GetType())
            {
                found->second.m_valueProperty->CloneDataFrom(value);
                return;
            }
            if (!value || IsNilKind(value))
            {
                if (found != m_pairs.end())
                {
                    delete found->second.m_keyProperty;
                    delete found->second.m_valueProperty;
                    m_pairs.erase(found);
                }
                return;
            }
            ScriptProperty* copy = value->Clone();
            Attach(copy, m_watcher, m_watcher != nullptr);
            if (found != m_pairs.end())
            {
                // The key property already describes this id and is kept; only the value half is
                // exchanged.
                delete found->second.m_valueProperty;
                found->second.m_valueProperty = copy;
                return;
            }
            m_pairs[id] = MapValuePair{ static_cast<ScriptPropertyGenericClass*>(key->Clone()), copy };
        }

        // The map still owns the returned property. The pointer holds until the pair is replaced
        // or removed, so it should not be kept across an update.
        ScriptProperty* FindTableValue(const ScriptPropertyGenericClass* key) const override
        {
            Key id;
            if (!KeyOf(key, id))
            {
                VQ_Assert(false, "Given the wrong generic key type.");
                return nullptr;
            }
            auto found = m_pairs.find(id);
            return found != m_pairs.end() ? found->second.m_valueProperty : nullptr;
        }

        void SetWatcher(ScriptPropertyWatcher* watcher) override
        {
            // One watcher at a time: setting the same one again is accepted and attaches the
            // values afresh, while a different one is reported and the first stays.
            if (watcher && m_watcher && watcher != m_watcher)
            {
                VQ_Error(TableWindow, false, "Trying to add two script property watchers to a Generic Keyed Script Property Map");
                return;
            }
            m_watcher = watcher;
            for (auto& entry : m_pairs)
            {
                Attach(entry.second.m_valueProperty, m_watcher, m_watcher != nullptr);
            }
        }

        // The copy gets the pairs but not the watcher, so whoever takes it has to call SetWatcher,
        // as the table's CloneDataFrom does.
        ScriptPropertyGenericClassMap* Clone() const override
        {
            auto* copy = new ScriptPropertyGenericClassMapImpl<Key>();
            copy->CloneFrom(this);
            return copy;
        }

        void CloneFrom(const ScriptPropertyGenericClassMap* other) override
        {
            // The key type comparison is what permits the cast below, since maps of other key
            // types are other classes.
            if (!other || other == this || other->GetKeyType() != m_keyType)
            {
                return;
            }
            const auto* source = static_cast<const ScriptPropertyGenericClassMapImpl<Key>*>(other);
            // Each value copied tells the watchers, who may change either map or destroy either: the source's keys
            // are walked from a list taken first and each is looked up afresh, and the copy ends when a map went.
            const std::shared_ptr<const bool> mine = m_alive;
            const std::shared_ptr<const bool> theirs = source->m_alive;
            std::vector<Key> keys;
            keys.reserve(source->m_pairs.size());
            for (const auto& entry : source->m_pairs)
            {
                keys.push_back(entry.first);
            }
            for (const Key& key : keys)
            {
                const auto entry = source->m_pairs.find(key);
                if (entry == source->m_pairs.end())
                {
                    continue;
                }
                SetTableValue(entry->second.m_keyProperty, entry->second.m_valueProperty);
                if (!*mine || !*theirs)
                {
                    return;
                }
            }
            // Drops the pairs the source does not have, after the others were copied. With A and B
            // here and B and C in the source, the loop above updates B and adds C, and this one
            // removes A.
            for (auto it = m_pairs.begin(); it != m_pairs.end();)
            {
                if (source->m_pairs.count(it->first) == 0)
                {
                    delete it->second.m_keyProperty;
                    delete it->second.m_valueProperty;
                    it = m_pairs.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }

        // The pairs are walked directly, so the visitor must not add or remove any; doing so could
        // invalidate the iterator. Writing them to Lua, as WritePlainTable does, leaves the map
        // alone.
        void ForEachPair(const VQStd::function<void(const MapValuePair&)>& visit) const override
        {
            for (const auto& entry : m_pairs)
            {
                visit(entry.second);
            }
        }

    private:
        // Gives true only for a key of this map's type that holds an object, and assigns id only
        // then. The key is copied by value, so id does not depend on the property afterwards.
        bool KeyOf(const ScriptPropertyGenericClass* key, Key& id) const
        {
            if (!key || key->GetDataTypeUuid() != m_keyType || !key->GetDataAddress())
            {
                return false;
            }
            id = *static_cast<const Key*>(key->GetDataAddress());
            return true;
        }

        // Owns both properties of each pair. The map key is a separate copy of the id inside
        // m_keyProperty, and the two have to stay equal.
        std::unordered_map<Key, MapValuePair> m_pairs;
        //! Cleared by the destructor, for a copy under way to see that the map went.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // The table

    ScriptProperty* ScriptPropertyTable::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        if (!context.IsTable(valueIndex))
        {
            return nullptr;
        }
        // The address identifies the Lua table itself, so the same table is recognised however it
        // was reached. The index is relative to the context's window and needs the start index
        // added to become a stack index.
        const void* identity = lua_topointer(context.GetNativeContext(), context.GetStartIndex() + valueIndex);
        // Only tables that enclose this one are on the list. With t.self = t the inner visit finds
        // t there and gives null, while a table held under two keys side by side is built twice,
        // as two separate properties.
        if (s_tablesBeingBuilt.size() >= MaxTableDepth ||
            std::find(s_tablesBeingBuilt.begin(), s_tablesBeingBuilt.end(), identity) != s_tablesBeingBuilt.end())
        {
            return nullptr;
        }
        ScriptDataContext table;
        if (!context.InspectTable(valueIndex, table))
        {
            return nullptr;
        }
        // Has to stand before the loop, because ConstructScriptProperty can come back to this
        // function for a nested table, and that call must see this one on the list.
        const TableBeingBuilt building(identity);
        auto* property = new ScriptPropertyTable(name);
        int elementIndex = 0;
        const char* key = nullptr;
        int index = 0;
        // A non-null key marks a text key; otherwise the element belongs to index.
        while (table.InspectNextElement(elementIndex, key, index))
        {
            // The result may be null, for instance for a table nested too deeply. It is stored all
            // the same, which is why the code that reads the two maps tests the entry's pointer as
            // well as its presence.
            ScriptProperty* element = table.ConstructScriptProperty(elementIndex, key ? key : "mapValue", false);
            if (key)
            {
                // emplace keeps the entry that came first. If a table has both "Hp" and "hp", they
                // share the key "hp": the one visited second is reported and deleted, and which
                // one that is follows Lua's unspecified walking order.
                if (!property->m_named.emplace(NamedKey(key), element).second)
                {
                    VQ_Error(TableWindow, false, "Found collision on string %s when constructing table %s\n", key, property->m_name.c_str());
                    delete element;
                }
            }
            else if (!property->m_indexed.emplace(index, element).second)
            {
                VQ_Error(TableWindow, false, "Hit Collision on index %i when constructing table %s\n", index, property->m_name.c_str());
                delete element;
            }
        }
        table.Reset();
        return property;
    }

    // The three key properties are scratch space that ReadKey fills again on each access, so that
    // no property is allocated per lookup. Their content lasts only until the next ReadKey on this
    // table.
    ScriptPropertyTable::ScriptPropertyTable(const char* name)
        : FunctionalScriptProperty(name)
        , m_numberKey(new ScriptPropertyNumber())
        , m_stringKey(new ScriptPropertyString())
        , m_objectKey(new ScriptPropertyGenericClass())
    {
        m_indexed.max_load_factor(4.0f);
        m_named.max_load_factor(4.0f);
        m_genericMaps.max_load_factor(4.0f);
        // Entity ids are the object keys a new table supports. FindMap gives null for a type
        // without a map here, and the access is then reported and dropped.
        m_genericMaps.emplace(VqTypeInfo<EntityId>::Uuid(), new ScriptPropertyGenericClassMapImpl<EntityId>());
    }

    namespace
    {
        //! Points the functions of a proxy (or of its metatable) at no table: their first upvalue names the table.
        void UnbindProxyFunctions(lua_State* l, int tableIndex, std::initializer_list<const char*> names)
        {
            // tableIndex has to be absolute, since each push below would shift a relative one.
            for (const char* name : names)
            {
                lua_pushstring(l, name);
                // A raw read, since an ordinary one could run the proxy's __index and so enter the
                // table that is being let go.
                lua_rawget(l, tableIndex);
                if (lua_iscfunction(l, -1))
                {
                    lua_pushlightuserdata(l, nullptr);
                    // lua_setupvalue pops the value only when it succeeds. When the function has
                    // no such upvalue it returns null and leaves the pointer on the stack, so the
                    // line below removes it.
                    if (!lua_setupvalue(l, -2, 1))
                    {
                        lua_pop(l, 1);
                    }
                }
                lua_pop(l, 1);
            }
        }

        //! Lets the proxy go. A script may still hold it: its functions must no longer lead to the table.
        void ReleaseProxy(lua_State* l, int& reference)
        {
            lua_rawgeti(l, LUA_REGISTRYINDEX, reference);
            if (lua_istable(l, -1))
            {
                UnbindProxyFunctions(l, lua_gettop(l), { "pairs", "ipairs", "length" });
                if (lua_getmetatable(l, -1))
                {
                    UnbindProxyFunctions(l, lua_gettop(l), { "__newindex", "__index", "__pairs", "__ipairs", "__length", "__len" });
                    lua_pop(l, 1);
                }
            }
            lua_pop(l, 1);
            luaL_unref(l, LUA_REGISTRYINDEX, reference);
            // -2 is Lua's LUA_NOREF, used here to mean that there is no proxy. It keeps a second
            // call site from releasing the same registry slot again, when it may already belong to
            // something else.
            reference = -2;
        }
    } // namespace

    ScriptPropertyTable::~ScriptPropertyTable()
    {
        delete m_numberKey;
        delete m_stringKey;
        delete m_objectKey;
        for (auto& entry : m_indexed)
        {
            delete entry.second;
        }
        for (auto& entry : m_named)
        {
            delete entry.second;
        }
        // The context is used here, so it has to outlive a table whose proxy has not been released
        // yet. Unbinding sets the upvalue to null, and a proxy that a script still holds then
        // finds no table in ServedTable.
        if (m_cacheReference != -2 && m_cacheContext)
        {
            ReleaseProxy(m_cacheContext->NativeContext(), m_cacheReference);
        }
        for (auto& entry : m_genericMaps)
        {
            delete entry.second;
        }
        ScriptPropertyWatcherBus::Handler::BusDisconnect();
    }

    ScriptPropertyGenericClassMap* ScriptPropertyTable::FindMap(const Uuid& keyType) const
    {
        auto found = m_genericMaps.find(keyType);
        return found != m_genericMaps.end() ? found->second : nullptr;
    }

    ScriptPropertyTable::KeyKind ScriptPropertyTable::ReadKey(ScriptDataContext& context, int keyIndex, int& integer, VQStd::string& named)
    {
        // Numbers are tried before text and objects last. The result goes to integer or named,
        // while the object and the original spelling of a text key stay in m_objectKey and
        // m_stringKey for the caller.
        if (m_numberKey->TryRead(context, keyIndex))
        {
            double whole = 0.0;
            // An infinity has a fractional part of 0 and a NaN makes the comparison false, so both
            // pass this test and are caught by the range check below.
            if (std::fabs(std::modf(m_numberKey->m_value, &whole)) > IntegralTolerance)
            {
                return KeyKind::Fraction;
            }
            // Entries are kept by 32-bit index: a whole number beyond it (or an infinity, or NaN) names none,
            // rather than the entry its cut bits would name.
            const double value = m_numberKey->m_value;
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // turned away too. 3000000000 is whole but above 2147483647, and gives Unsupported.
            if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
            {
                return KeyKind::Unsupported;
            }
            integer = static_cast<int>(value);
            return KeyKind::Integer;
        }
        if (m_stringKey->TryRead(context, keyIndex))
        {
            named = NamedKey(m_stringKey->m_value.c_str());
            return KeyKind::String;
        }
        if (m_objectKey->TryRead(context, keyIndex) && m_objectKey->GetDataAddress())
        {
            return KeyKind::Object;
        }
        return KeyKind::Unsupported;
    }

    // The table keeps ownership of the result. Fractions and unsupported keys give null just like
    // absent ones, so a script reads nil for them.
    ScriptProperty* ScriptPropertyTable::FindTableValue(ScriptDataContext& context, int keyIndex)
    {
        int integer = 0;
        VQStd::string named;
        switch (ReadKey(context, keyIndex, integer, named))
        {
        case KeyKind::Integer:
        {
            auto found = m_indexed.find(integer);
            return found != m_indexed.end() ? found->second : nullptr;
        }
        case KeyKind::String:
        {
            auto found = m_named.find(named);
            return found != m_named.end() ? found->second : nullptr;
        }
        case KeyKind::Object:
            return FindTableValue(m_objectKey);
        default:
            return nullptr;
        }
    }

    ScriptProperty* ScriptPropertyTable::FindTableValue(const ScriptPropertyGenericClass* key) const
    {
        ScriptPropertyGenericClassMap* map = FindMap(key->GetDataTypeUuid());
        if (!map)
        {
            VQ_Error(TableWindow, false, "Trying to use unsupported generic type(%s) in ScriptPropertyTable",
                     key->GetDataTypeUuid().ToFixedString().c_str());
            return nullptr;
        }
        return map->FindTableValue(key);
    }

    template<class Map>
    void ScriptPropertyTable::UpdateEntry(Map& entries, typename Map::key_type key, const char* newName, ScriptDataContext& context, int valueIndex)
    {
        // The same ladder for indexed and named entries: read in place, else replace, else add or
        // remove. The watch has to be set up before TryRead, because that call may end in this
        // table's destruction.
        const DestructionWatch watch(*this);
        auto found = entries.find(key);
        if (found != entries.end() && found->second)
        {
            // An entry read in place tells its watchers, this table among them and through it the table's own: they
            // may change the entries or destroy the table.
            const bool readInPlace = found->second->TryRead(context, valueIndex);
            if (watch.PropertyGone())
            {
                return;
            }
            if (readInPlace)
            {
                SignalPropertyChanged();
                return;
            }
            // The earlier iterator may no longer be valid, since watchers were free to change the
            // map during TryRead.
            found = entries.find(key);
        }
        if (found != entries.end())
        {
            ScriptProperty* old = found->second;
            // Copied before the delete, because the name may come from the old property. A text
            // key passes the spelling just used, so writing "SPEED" over "Speed" renames the entry
            // when it is replaced; an index keeps its old name.
            const VQStd::string name = newName ? VQStd::string(newName) : (old ? old->m_name : VQStd::string("ip"));
            delete old;
            // Keeps the map from holding a deleted pointer while the new property is being made.
            found->second = nullptr;
            if (ScriptProperty* made = MakeEntryProperty(context, valueIndex, name.c_str()))
            {
                found->second = made;
                Attach(made, this, m_inPlace);
            }
            else
            {
                // No property came of the value, as with t[3] = nil, so the entry goes and a later
                // lookup of 3 gives null.
                entries.erase(found);
            }
        }
        else if (ScriptProperty* made = MakeEntryProperty(context, valueIndex, newName ? newName : "ip"))
        {
            entries.emplace(key, made);
            Attach(made, this, m_inPlace);
        }
        // Stands last because a watcher may destroy the table during the signal, after which no
        // member may be touched.
        SignalPropertyChanged();
    }

    void ScriptPropertyTable::UpdateTableValue(ScriptDataContext& context, int keyIndex, int valueIndex)
    {
        int integer = 0;
        VQStd::string named;
        switch (ReadKey(context, keyIndex, integer, named))
        {
        case KeyKind::Integer:
            UpdateEntry(m_indexed, integer, nullptr, context, valueIndex);
            break;
        // An assignment such as t[2.5] = 1 changes nothing and is not reported, unlike the
        // unsupported keys below.
        case KeyKind::Fraction:
            break;
        case KeyKind::String:
        {
            // A copy, since m_stringKey is scratch space: a watcher that reaches back into this
            // table during UpdateEntry could make ReadKey overwrite it while the name is still in
            // use.
            const VQStd::string name = m_stringKey->m_value;
            UpdateEntry(m_named, std::move(named), name.c_str(), context, valueIndex);
            break;
        }
        case KeyKind::Object:
            UpdateTableValue(m_objectKey, context, valueIndex);
            break;
        default:
            VQ_Error(TableWindow, false, "Trying to use unsupported key type in ScriptPropertyTable");
            break;
        }
    }

    void ScriptPropertyTable::UpdateTableValue(const ScriptPropertyGenericClass* key, ScriptDataContext& context, int valueIndex)
    {
        ScriptPropertyGenericClassMap* map = FindMap(key->GetDataTypeUuid());
        if (!map)
        {
            VQ_Error(TableWindow, false, "Trying to use unsupported generic type(%s) in ScriptPropertyTable",
                     key->GetDataTypeUuid().ToFixedString().c_str());
            return;
        }
        // As for the other keys: an entry read in place tells its watchers, who may destroy this table.
        const DestructionWatch watch(*this);
        map->UpdateTableValue(key, context, valueIndex);
        if (!watch.PropertyGone())
        {
            SignalPropertyChanged();
        }
    }

    // Pushes one new table on success and nothing on failure. It is a snapshot: what a script
    // later sets in it does not reach the properties, except through nested tables that wrote
    // themselves as proxies.
    bool ScriptPropertyTable::WritePlainTable(ScriptContext& context)
    {
        lua_State* l = context.NativeContext();
        // The table, a key and a value, and the few values that writing a value pushes on its way (an array's
        // element, an object's metatable); nested tables grow the stack further themselves.
        if (!lua_checkstack(l, 8))
        {
            VQ_Error(TableWindow, false, "No stack space to write table %s.\n", m_name.c_str());
            return false;
        }
        // The counts only tell Lua how much room to reserve, so entries that turn out not to be
        // written do no harm.
        lua_createtable(l, static_cast<int>(m_indexed.size()), static_cast<int>(m_named.size()));
        const int table = lua_gettop(l);
        // Relies on Write pushing one value when it returns true and none when it returns false.
        // The raw set then consumes key and value, or the pop removes the key alone, and either
        // way the new table is on top again.
        const auto setFrom = [&](ScriptProperty* value) {
            // The key is on the stack; an entry that writes nothing is left out.
            if (value && value->Write(context))
            {
                lua_rawset(l, table);
            }
            else
            {
                lua_pop(l, 1);
            }
        };
        for (auto& entry : m_indexed)
        {
            lua_pushinteger(l, entry.first);
            setFrom(entry.second);
        }
        for (auto& entry : m_named)
        {
            if (entry.second)
            {
                // Uses the name and not the map key, so an entry stored under "speed" goes back to
                // the script as "Speed".
                lua_pushstring(l, entry.second->m_name.c_str());
                setFrom(entry.second);
            }
        }
        if (ScriptPropertyGenericClassMap* entities = FindMap(VqTypeInfo<EntityId>::Uuid()))
        {
            entities->ForEachPair([&](const ScriptPropertyGenericClassMap::MapValuePair& pair) {
                // A key that wrote nothing left nothing on the stack, so setFrom must not run: its
                // pop would take the new table away.
                if (pair.m_keyProperty->Write(context))
                {
                    setFrom(pair.m_valueProperty);
                }
            });
        }
        return true;
    }

    // Leaves one value on the context's stack when it returns true and nothing when it returns
    // false. In-place tables push their proxy, so that script edits come back here; the rest, and
    // those without a usable proxy, push a plain copy.
    bool ScriptPropertyTable::Write(ScriptContext& context)
    {
        if (m_inPlace)
        {
            CreateCachedTable(context);
            // -1 and -2 are LUA_REFNIL and LUA_NOREF, neither of which names a proxy in the
            // registry.
            if (m_cacheReference != -1 && m_cacheReference != -2)
            {
                // A registry reference means something only in the state that issued it. In
                // another one the same number could name an unrelated value.
                if (&context != m_cacheContext)
                {
                    VQ_Error(TableWindow, false, "Trying to use a ScriptPropertyTable in multiple lua contextes then it was cached in.\n");
                    return false;
                }
                lua_rawgeti(context.NativeContext(), LUA_REGISTRYINDEX, m_cacheReference);
                VQ_Assert(lua_istable(context.NativeContext(), -1), "Table cache does not point to a valid Table Object for ScriptPropertyTable(%s)\n",
                          m_name.c_str());
                return true;
            }
        }
        return WritePlainTable(context);
    }

    void ScriptPropertyTable::CreateCachedTable(ScriptContext& context)
    {
        // The first context to arrive becomes the table's own, and the proxy is built in this
        // branch alone. Later calls only check that the context is the same.
        if (!m_cacheContext)
        {
            m_cacheContext = &context;
            lua_State* l = context.NativeContext();
            // Stored in the closures as a bare pointer that Lua neither owns nor tracks, which is
            // why ReleaseProxy has to clear it before the table goes.
            void* self = this;
            // The entries are never copied into the proxy. Lua consults __index and __newindex
            // only for keys that are absent from the table itself, so keeping them out is what
            // sends each access to the properties.
            lua_createtable(l, 0, 1);
            const int proxy = lua_gettop(l);
            // Binds two upvalues: the table first, where ServedTable and UnbindProxyFunctions
            // expect it, and the step function second, which OpenIteration returns to the loop.
            const auto pushIterator = [l, self](lua_CFunction opener, lua_CFunction step) {
                lua_pushlightuserdata(l, self);
                lua_pushcfunction(l, step);
                lua_pushcclosure(l, opener, 2);
            };
            const auto pushBound = [l, self](lua_CFunction function) {
                lua_pushlightuserdata(l, self);
                lua_pushcclosure(l, function, 1);
            };
            pushIterator(&Internal::ScriptPropertyTable__Pairs, &Internal::ScriptPropertyTable__Next);
            lua_setfield(l, proxy, "pairs"); // a raw set: the proxy has no metatable yet
            pushIterator(&Internal::ScriptPropertyTable__IPairs, &Internal::ScriptPropertyTable__INext);
            lua_setfield(l, proxy, "ipairs");
            pushBound(&Internal::ScriptPropertyTable__Length);
            lua_setfield(l, proxy, "length");

            lua_createtable(l, 0, 5);
            pushBound(&Internal::ScriptPropertyTable__NewIndex);
            lua_setfield(l, -2, "__newindex");
            pushBound(&Internal::ScriptPropertyTable__Index);
            lua_setfield(l, -2, "__index");
            pushIterator(&Internal::ScriptPropertyTable__Pairs, &Internal::ScriptPropertyTable__Next);
            lua_setfield(l, -2, "__pairs");
            pushIterator(&Internal::ScriptPropertyTable__IPairs, &Internal::ScriptPropertyTable__INext);
            lua_setfield(l, -2, "__ipairs");
            // Needs no upvalue, since it walks the plain table passed as its argument. That is
            // also why ReleaseProxy does not list "__next".
            lua_pushcfunction(l, &Internal::ScriptPropertyTable__Next);
            lua_setfield(l, -2, "__next");
            pushBound(&Internal::ScriptPropertyTable__Length);
            lua_setfield(l, -2, "__length");
            // Lua's length operator looks for "__len".
            pushBound(&Internal::ScriptPropertyTable__Length);
            lua_setfield(l, -2, "__len");
            lua_setmetatable(l, proxy);
            // luaL_ref pops the proxy, so the stack ends as it began, and the registry entry keeps
            // the proxy from being collected while no script holds it.
            m_cacheReference = luaL_ref(l, LUA_REGISTRYINDEX);
            if (m_cacheReference == -1 || m_cacheReference == -2)
            {
                VQ_Error(TableWindow, false, "Could not create cached table for metatable control on table (%s)\n", m_name.c_str());
            }
        }
        if (&context != m_cacheContext)
        {
            VQ_Error(TableWindow, false, "Trying to use a ScriptPropertyTable in multiple lua contextes then it was cached in.\n");
        }
    }

    void ScriptPropertyTable::EnableInPlaceControls()
    {
        // Makes repeated calls harmless, so the table connects to the bus once per switch.
        if (m_inPlace)
        {
            return;
        }
        ScriptPropertyWatcherBus::Handler::BusConnect(static_cast<ScriptPropertyWatcher*>(this));
        // Set before the entries are attached, because the methods that add entries read this flag
        // to decide whether a new one is attached too.
        m_inPlace = true;
        for (auto& entry : m_indexed)
        {
            Attach(entry.second, this, true);
        }
        for (auto& entry : m_named)
        {
            Attach(entry.second, this, true);
        }
        for (auto& entry : m_genericMaps)
        {
            entry.second->SetWatcher(this);
        }
    }

    void ScriptPropertyTable::DisableInPlaceControls()
    {
        if (!m_inPlace)
        {
            return;
        }
        m_inPlace = false;
        // From here on a proxy still held by a script leads nowhere: reading a key through it
        // gives nil, and its length is 0.
        if (m_cacheReference != -2 && m_cacheContext)
        {
            ReleaseProxy(m_cacheContext->NativeContext(), m_cacheReference);
        }
        ScriptPropertyWatcherBus::Handler::BusDisconnect();
    }

    template<class Map>
    void ScriptPropertyTable::SetEntryFrom(Map& entries, typename Map::key_type key, const ScriptProperty* source)
    {
        // Brings one entry in line with a source that stays with its owner. An equal type is
        // copied into the existing property, which keeps its address; another type replaces it by
        // a clone; a null or nil source removes it.
        auto found = entries.find(key);
        if (found != entries.end() && found->second && source && found->second->RTTI_GetType() == source->RTTI_GetType())
        {
            // Returns without a signal of its own, as the entry that took the data is the one that
            // tells its watchers.
            found->second->CloneDataFrom(source);
            return;
        }
        if (found != entries.end())
        {
            delete found->second;
            found->second = nullptr;
        }
        if (source && !IsNilKind(source))
        {
            ScriptProperty* copy = source->Clone();
            entries[key] = copy;
            Attach(copy, this, m_inPlace);
        }
        else
        {
            // Also removes the null left above after the delete, so that no empty entry stays
            // behind. For a key that was never there it does nothing.
            entries.erase(key);
        }
        SignalPropertyChanged();
    }

    void ScriptPropertyTable::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(RTTI_Type()))
        {
            VQ_Error(TableWindow, false, "Invalid call to CloneData. Types must match before clone attempt is made.\n");
            return;
        }
        const auto* source = static_cast<const ScriptPropertyTable*>(other);
        // Without this, the table would serve as source and target of the same walk.
        if (source == this)
        {
            return;
        }
        // Every entry copied tells the watchers, who may change either table or destroy either: the source's keys
        // are walked from a list taken first and each is looked up afresh, and the copy ends when a table went.
        const DestructionWatch self(*this);
        const DestructionWatch from(*source);
        // Serves both maps and returns false as soon as either table is gone, at which point
        // neither mine nor theirs may be touched. On the way to true it makes the keys of mine
        // match those of theirs.
        const auto copyEntries = [this, &self, &from](auto& mine, const auto& theirs) {
            using Key = typename std::decay_t<decltype(theirs)>::key_type;
            VQStd::vector<Key> keys;
            keys.reserve(theirs.size());
            for (const auto& entry : theirs)
            {
                keys.push_back(entry.first);
            }
            for (const Key& key : keys)
            {
                const auto entry = theirs.find(key);
                // A watcher removed this key from the source in the meantime. Nothing is copied
                // for it, and the loop below drops it from this table as well.
                if (entry == theirs.end())
                {
                    continue;
                }
                SetEntryFrom(mine, key, entry->second);
                if (self.PropertyGone() || from.PropertyGone())
                {
                    return false;
                }
            }
            // With 1 and 2 here and 2 and 3 in the source, the copying has updated 2 and added 3,
            // and this pass deletes 1. erase returns the next iterator, so only the branch that
            // keeps an entry advances.
            for (auto it = mine.begin(); it != mine.end();)
            {
                if (theirs.count(it->first) == 0)
                {
                    delete it->second;
                    it = mine.erase(it);
                }
                else
                {
                    ++it;
                }
            }
            return true;
        };
        // The || stops at the first false, so the named entries are not reached through a table
        // that went during the indexed ones.
        if (!copyEntries(m_indexed, source->m_indexed) || !copyEntries(m_named, source->m_named))
        {
            return;
        }
        VQStd::vector<Uuid> keyTypes;
        keyTypes.reserve(source->m_genericMaps.size());
        for (const auto& entry : source->m_genericMaps)
        {
            keyTypes.push_back(entry.first);
        }
        for (const Uuid& keyType : keyTypes)
        {
            const auto entry = source->m_genericMaps.find(keyType);
            if (entry == source->m_genericMaps.end())
            {
                continue;
            }
            // An existing map is updated and keeps its watcher. A key type new to this table gets
            // a clone of the whole map, which has no watcher yet and is given one only when this
            // table edits in place.
            if (ScriptPropertyGenericClassMap* mine = FindMap(entry->first))
            {
                mine->CloneFrom(entry->second);
                if (self.PropertyGone() || from.PropertyGone())
                {
                    return;
                }
            }
            else
            {
                ScriptPropertyGenericClassMap* copy = entry->second->Clone();
                m_genericMaps.emplace(entry->first, copy);
                if (m_inPlace)
                {
                    copy->SetWatcher(this);
                }
            }
        }
    }

    ScriptProperty* ScriptPropertyTable::Clone(const char* name) const
    {
        auto* copy = new ScriptPropertyTable(CloneName(name));
        copy->CloneDataFrom(this);
        // Done after the copy, so a single pass attaches all the entries.
        if (m_inPlace)
        {
            copy->EnableInPlaceControls();
        }
        // For an in-place copy this Write builds the proxy ahead of its first use and ties the
        // copy to the same context. The pushed value itself is not needed, and popping it keeps
        // the stack level.
        if (m_cacheContext && copy->Write(*m_cacheContext))
        {
            lua_pop(m_cacheContext->NativeContext(), 1);
        }
        return copy;
    }

    // The proxy's functions

    namespace
    {
        //! The table the proxy function serves, when it may serve this Lua state; null after a report.
        ScriptPropertyTable* ServedTable(lua_State* l, bool quietWithoutTable)
        {
            // Null once the proxy has been released. The flag decides whether that is asserted:
            // iteration and length stay quiet and give an empty answer, while indexing and
            // assigning do not.
            auto* table = static_cast<ScriptPropertyTable*>(lua_touserdata(l, lua_upvalueindex(1)));
            if (!table)
            {
                VQ_Assert(quietWithoutTable, "Using a ScriptPropertyTable metamethod, without it being given a ScriptPropertyTable to work worth.\n");
                return nullptr;
            }
            if (!table->GetCacheContext())
            {
                VQ_Error(TableWindow, false, "Trying to use a ScriptPropertyTable(%s) without giving it a ScriptContext to work in.\n",
                         table->m_name.c_str());
                return nullptr;
            }
            // A coroutine of the context's state is served as its main thread is; another state is not.
            if (table->GetCacheContext()->NativeContext() != Internal::LuaMainThread(l))
            {
                VQ_Error(TableWindow, false, "Trying to use a ScriptPropertyTable(%s) in the wrong lua context\n.", table->m_name.c_str());
                return nullptr;
            }
            return table;
        }

        //! What a table wrote on the context's own stack goes to the thread that asked, a coroutine's included.
        void MoveWrittenValue(ScriptContext& context, lua_State* l)
        {
            if (context.NativeContext() != l)
            {
                // Takes the top value of the context's main stack, so nothing may be pushed there
                // between the write and this move.
                lua_xmove(context.NativeContext(), l, 1);
            }
        }

        int OpenIteration(lua_State* l, bool indexed)
        {
            ScriptPropertyTable* table = ServedTable(l, true);
            if (!table)
            {
                return 0;
            }
            // Pushes the three values of Lua's generic for in order: the step function, the table
            // to walk and the starting control value. The walk runs over a plain copy, so the
            // script may add or remove entries of the real table inside the loop.
            lua_pushvalue(l, lua_upvalueindex(2));
            if (table->WritePlainTable(*table->GetCacheContext()))
            {
                MoveWrittenValue(*table->GetCacheContext(), l);
            }
            else
            {
                // An empty table takes the place of the one that could not be written, so the loop
                // still gets something to walk and ends at once.
                lua_newtable(l);
            }
            if (indexed)
            {
                // The step adds 1 before it reads, so 0 makes the walk begin at index 1. The other
                // walk starts from nil, which lua_next takes as "before the first key".
                lua_pushinteger(l, 0);
            }
            else
            {
                lua_pushnil(l);
            }
            return 3;
        }
    } // namespace

    int Internal::ScriptPropertyTable__Index(lua_State* l)
    {
        ScriptPropertyTable* table = ServedTable(l, false);
        ScriptDataContext dc;
        if (table && lua_gettop(l) > 0)
        {
            dc.SetWindow(l, 0, ScriptDataContext::Mode::ReadStack);
            // Lua calls __index with the proxy at 1 and the key at 2, so the top is the key. The
            // window starts at 0, which makes its indices equal to stack indices.
            ScriptProperty* value = table->FindTableValue(dc, lua_gettop(l));
            if (value && value->Write(*table->GetCacheContext()))
            {
                MoveWrittenValue(*table->GetCacheContext(), l);
                return 1;
            }
        }
        lua_pushnil(l);
        return 1;
    }

    int Internal::ScriptPropertyTable__NewIndex(lua_State* l)
    {
        ScriptPropertyTable* table = ServedTable(l, false);
        ScriptDataContext dc;
        if (table && lua_gettop(l) > 0)
        {
            dc.SetWindow(l, 0, ScriptDataContext::Mode::ReadStack);
            const int top = lua_gettop(l);
            // The stack holds proxy, key and value, so with a top of 3 the key is at 2 and the
            // value at 3. The update may destroy the table, and nothing uses it afterwards.
            table->UpdateTableValue(dc, top - 1, top);
        }
        return 0;
    }

    int Internal::ScriptPropertyTable__Pairs(lua_State* l) { return OpenIteration(l, false); }

    int Internal::ScriptPropertyTable__IPairs(lua_State* l) { return OpenIteration(l, true); }

    int Internal::ScriptPropertyTable__Length(lua_State* l)
    {
        int count = 0;
        if (ScriptPropertyTable* table = ServedTable(l, true))
        {
            // Counts upwards from 1 to the first gap: with entries 1, 2 and 4 the length is 2. A
            // released proxy gives 0.
            while (table->HasIndex(count + 1))
            {
                ++count;
            }
        }
        lua_pushinteger(l, count);
        return 1;
    }

    int Internal::ScriptPropertyTable__Next(lua_State* l)
    {
        luaL_checktype(l, 1, LUA_TTABLE);
        // Fills a missing key with nil, which starts the walk, and drops extra arguments so that
        // lua_next finds the key on top.
        lua_settop(l, 2);
        // Replaces the key by the next key and its value. At the end it pushes nothing, and the
        // single nil returned below stops the for loop.
        if (lua_next(l, 1))
        {
            return 2;
        }
        lua_pushnil(l);
        return 1;
    }

    int Internal::ScriptPropertyTable__INext(lua_State* l)
    {
        luaL_checktype(l, 1, LUA_TTABLE);
        lua_settop(l, 2);
        // The control value comes from the script: a number with no integer value (NaN, infinite) ends the walk.
        const NumberConversion::Checked<lua_Integer> previous = NumberConversion::ToInteger<lua_Integer>(lua_tonumber(l, 2));
        // The largest integer is stopped here because adding 1 to it would overflow, which is
        // undefined for signed integers.
        if (!previous || previous.GetValue() == LUA_MAXINTEGER)
        {
            return 0;
        }
        const lua_Integer i = previous.GetValue() + 1;
        // Pushed twice: the first stays as the returned index, and lua_gettable consumes the
        // second and puts the value in its place.
        lua_pushinteger(l, i);
        lua_pushinteger(l, i);
        lua_gettable(l, 1);
        // For {10, 20} the calls with 0 and 1 return 1, 10 and 2, 20; the call with 2 finds nil at
        // 3 and returns nothing, which ends the loop.
        return lua_isnil(l, -1) ? 0 : 2;
    }

    // Compiles all members of the map for EntityId, the key type the table's constructor
    // registers. A further key type needs its own entry in that constructor.
    template class ScriptPropertyGenericClassMapImpl<EntityId>;
} // namespace VQ
