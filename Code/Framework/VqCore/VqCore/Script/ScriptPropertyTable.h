#pragma once
// The script property kind for a Lua table that is not read as an array:
// each element is a script property of its own, keyed by the element's key
// (integral numbers by value, strings by the lowered text,
// entity ids through a map of their own). With in-place controls the table
// hands Lua a proxy whose metamethods read and write these entries directly,
// and every change reaches the table's watchers.

#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptPropertyWatcherBus.h>

#include <unordered_map>

struct lua_State;

namespace VQ
{
    //! One map of a table's elements whose keys are objects of one reflected class.
    class ScriptPropertyGenericClassMap
    {
    public:
        //! An owned copy of the key's property and the owned value property.
        struct MapValuePair
        {
            ScriptPropertyGenericClass* m_keyProperty = nullptr;
            ScriptProperty* m_valueProperty = nullptr;
        };

        virtual ~ScriptPropertyGenericClassMap() = default;

        virtual void UpdateTableValue(const ScriptPropertyGenericClass* key, ScriptDataContext& context, int valueIndex) = 0;
        virtual void SetTableValue(const ScriptPropertyGenericClass* key, const ScriptProperty* value) = 0;
        virtual ScriptProperty* FindTableValue(const ScriptPropertyGenericClass* key) const = 0;
        virtual void SetWatcher(ScriptPropertyWatcher* watcher) = 0;
        virtual ScriptPropertyGenericClassMap* Clone() const = 0;
        virtual void CloneFrom(const ScriptPropertyGenericClassMap* other) = 0;
        //! Each pair in the map's order, for writing the table out.
        virtual void ForEachPair(const VQStd::function<void(const MapValuePair&)>& visit) const = 0;

        Uuid GetKeyType() const { return m_keyType; }

    protected:
        Uuid m_keyType;
        ScriptPropertyWatcher* m_watcher = nullptr;
    };

    template<class Key>
    class ScriptPropertyGenericClassMapImpl;

    class ScriptPropertyTable
        : public FunctionalScriptProperty
        , public ScriptPropertyWatcher
        , public ScriptPropertyWatcherBus::Handler
    {
    public:
        VQ_RTTI(ScriptPropertyTable, "{0EB069C0-F6C6-4871-9BDB-CC1BBF0B5315}", FunctionalScriptProperty)

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);

        explicit ScriptPropertyTable(const char* name = nullptr);
        ~ScriptPropertyTable() override;
        ScriptPropertyTable(const ScriptPropertyTable&) = delete;
        ScriptPropertyTable& operator=(const ScriptPropertyTable&) = delete;

        const void* GetDataAddress() const override { return nullptr; }
        Uuid GetDataTypeUuid() const override { return Uuid(); }
        ScriptProperty* Clone(const char* name = nullptr) const override;
        bool Write(ScriptContext& context) override;
        void CloneDataFrom(const ScriptProperty* other) override;
        void EnableInPlaceControls() override;
        void DisableInPlaceControls() override;

        // ScriptPropertyWatcherBus: a change below reaches this table's own watchers.
        void OnWatchedPropertyChanged() override { SignalPropertyChanged(); }

        //! The entry for the key at the data-context index, or null.
        ScriptProperty* FindTableValue(ScriptDataContext& context, int keyIndex);
        ScriptProperty* FindTableValue(const ScriptPropertyGenericClass* key) const;
        //! Assigns the Lua value to the key; nil removes the entry.
        void UpdateTableValue(ScriptDataContext& context, int keyIndex, int valueIndex);
        void UpdateTableValue(const ScriptPropertyGenericClass* key, ScriptDataContext& context, int valueIndex);
        //! Makes the proxy table in the context, once.
        void CreateCachedTable(ScriptContext& context);

        //! Pushes a plain Lua table with the entries' values; false, with nothing pushed, when the stack cannot grow.
        bool WritePlainTable(ScriptContext& context);
        std::size_t GetIndexedCount() const { return m_indexed.size(); }
        std::size_t GetNamedCount() const { return m_named.size(); }
        ScriptContext* GetCacheContext() const { return m_cacheContext; }
        bool HasIndex(int index) const { return m_indexed.count(index) != 0; }

    private:
        enum class KeyKind
        {
            Integer,
            Fraction,
            String,
            Object,
            Unsupported,
        };
        //! Reads the key into the key readers and tells where it belongs.
        KeyKind ReadKey(ScriptDataContext& context, int keyIndex, int& integer, VQStd::string& named);
        //! Puts the Lua value into an entry of one of the two maps, keeping the entry's name.
        template<class Map>
        void UpdateEntry(Map& entries, typename Map::key_type key, const char* newName, ScriptDataContext& context, int valueIndex);
        template<class Map>
        void SetEntryFrom(Map& entries, typename Map::key_type key, const ScriptProperty* source);
        ScriptPropertyGenericClassMap* FindMap(const Uuid& keyType) const;

        bool m_inPlace = false;
        ScriptContext* m_cacheContext = nullptr;
        int m_cacheReference = -2;
        std::unordered_map<int, ScriptProperty*> m_indexed;
        //! By the key with A to Z lowered.
        std::unordered_map<VQStd::string, ScriptProperty*> m_named;
        std::unordered_map<Uuid, ScriptPropertyGenericClassMap*> m_genericMaps;
        ScriptPropertyNumber* m_numberKey = nullptr;
        ScriptPropertyString* m_stringKey = nullptr;
        ScriptPropertyGenericClass* m_objectKey = nullptr;
    };

    namespace Internal
    {
        int ScriptPropertyTable__Index(lua_State* l);
        int ScriptPropertyTable__NewIndex(lua_State* l);
        int ScriptPropertyTable__Pairs(lua_State* l);
        int ScriptPropertyTable__IPairs(lua_State* l);
        int ScriptPropertyTable__Length(lua_State* l);
        int ScriptPropertyTable__Next(lua_State* l);
        int ScriptPropertyTable__INext(lua_State* l);
    } // namespace Internal
} // namespace VQ
