#pragma once
// A script property is a typed, serializable copy of one Lua value with a
// name: made from a value on a Lua stack, stored as reflected data, and
// written back into Lua as a fresh value. One class per kind of value; the
// id is the CRC-32 of the name with capitals lowered, so "Speed" and
// "speed" are the same property.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/BehaviorContextBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <set>

struct lua_State;

namespace VQ
{
    class ReflectContext;
    class ScriptContext;
    class ScriptDataContext;
    class ScriptPropertyWatcher;

    class ScriptProperty
    {
    public:
        VQ_RTTI(ScriptProperty, "{D227D737-F1ED-4FB3-A1FB-38E4985D2E7A}")

        static void Reflect(ReflectContext* context);
        //! The id of a property name; 0 for a missing or empty name.
        static u64 IdFromName(const char* name);

        ScriptProperty() = default;
        explicit ScriptProperty(const char* name);
        virtual ~ScriptProperty() = default;

        virtual const void* GetDataAddress() const = 0;
        virtual Uuid GetDataTypeUuid() const = 0;
        virtual bool DoesTypeMatch(ScriptDataContext&, int) const { return false; }
        //! A new property of the same kind holding a copy, named by the argument or by this one's name.
        virtual ScriptProperty* Clone(const char* name = nullptr) const = 0;
        //! Pushes exactly one value and answers true, or pushes nothing and answers false.
        virtual bool Write(ScriptContext& context) = 0;
        virtual bool TryRead(ScriptDataContext&, int) { return false; }
        virtual void CloneDataFrom(const ScriptProperty* other) = 0;

        u64 m_id = 0;
        VQStd::string m_name;

    protected:
        const char* CloneName(const char* name) const { return name ? name : m_name.c_str(); }
    };

    class ScriptPropertyNil : public ScriptProperty
    {
    public:
        VQ_RTTI(ScriptPropertyNil, "{ACAD23F6-5E75-460E-BD77-1B477750264F}", ScriptProperty)

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);

        using ScriptProperty::ScriptProperty;
        const void* GetDataAddress() const override { return nullptr; }
        Uuid GetDataTypeUuid() const override;
        ScriptProperty* Clone(const char* name = nullptr) const override;
        bool Write(ScriptContext& context) override;
        bool TryRead(ScriptDataContext& context, int valueIndex) override;
        void CloneDataFrom(const ScriptProperty*) override {}
    };

    //! The boolean, number and string kinds: one value of one Lua type.
    template<class T, class Self>
    class ScriptPropertyValue : public ScriptProperty
    {
    public:
        ScriptPropertyValue() = default;
        ScriptPropertyValue(const char* name, T value)
            : ScriptProperty(name)
            , m_value(std::move(value))
        {
        }

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);

        const void* GetDataAddress() const override { return &m_value; }
        Uuid GetDataTypeUuid() const override { return VqTypeInfo<T>::Uuid(); }
        bool DoesTypeMatch(ScriptDataContext& context, int valueIndex) const override;
        ScriptProperty* Clone(const char* name = nullptr) const override { return new Self(CloneName(name), m_value); }
        bool Write(ScriptContext& context) override;
        bool TryRead(ScriptDataContext& context, int valueIndex) override;
        void CloneDataFrom(const ScriptProperty* other) override;

        T m_value{};
    };

    class ScriptPropertyBoolean : public ScriptPropertyValue<bool, ScriptPropertyBoolean>
    {
    public:
        VQ_RTTI(ScriptPropertyBoolean, "{EA7335F8-5B9F-4744-B805-FEF9240451BD}", ScriptProperty)
        using ScriptPropertyValue::ScriptPropertyValue;
    };

    class ScriptPropertyNumber : public ScriptPropertyValue<double, ScriptPropertyNumber>
    {
    public:
        VQ_RTTI(ScriptPropertyNumber, "{5BCDFDEB-A75D-4E83-BB74-C45299CB9826}", ScriptProperty)
        using ScriptPropertyValue::ScriptPropertyValue;
    };

    class ScriptPropertyString : public ScriptPropertyValue<VQStd::string, ScriptPropertyString>
    {
    public:
        VQ_RTTI(ScriptPropertyString, "{A0229C6D-B010-47E7-8985-EE220FC7BFAF}", ScriptProperty)
        using ScriptPropertyValue::ScriptPropertyValue;
    };

    //! The arrays of simple values: Lua tables whose first integer-keyed element decides the kind.
    template<class T, class Self>
    class ScriptPropertyValueArray : public ScriptProperty
    {
    public:
        ScriptPropertyValueArray() = default;
        ScriptPropertyValueArray(const char* name, VQStd::vector<T> values)
            : ScriptProperty(name)
            , m_values(std::move(values))
        {
        }

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);
        static bool IsArray(ScriptDataContext& context, int valueIndex);
        //! Appends the table's elements of the element type; others are reported and skipped.
        static void ParseArray(ScriptDataContext& table, VQStd::vector<T>& values);

        const void* GetDataAddress() const override { return &m_values; }
        Uuid GetDataTypeUuid() const override { return VqTypeInfo<VQStd::vector<T>>::Uuid(); }
        bool DoesTypeMatch(ScriptDataContext& context, int valueIndex) const override { return IsArray(context, valueIndex); }
        ScriptProperty* Clone(const char* name = nullptr) const override { return new Self(CloneName(name), m_values); }
        bool Write(ScriptContext& context) override;
        void CloneDataFrom(const ScriptProperty* other) override;

        VQStd::vector<T> m_values;
    };

    class ScriptPropertyBooleanArray : public ScriptPropertyValueArray<bool, ScriptPropertyBooleanArray>
    {
    public:
        VQ_RTTI(ScriptPropertyBooleanArray, "{3A83958C-26C7-4A59-B6D7-A7805B0EC756}", ScriptProperty)
        using ScriptPropertyValueArray::ScriptPropertyValueArray;

        static bool IsBooleanArray(ScriptDataContext& context, int valueIndex) { return IsArray(context, valueIndex); }
        static void ParseBooleanArray(ScriptDataContext& table, VQStd::vector<bool>& values) { ParseArray(table, values); }
    };

    class ScriptPropertyNumberArray : public ScriptPropertyValueArray<double, ScriptPropertyNumberArray>
    {
    public:
        VQ_RTTI(ScriptPropertyNumberArray, "{76609A01-46CA-442E-8BA6-251D529886AF}", ScriptProperty)
        using ScriptPropertyValueArray::ScriptPropertyValueArray;

        static bool IsNumberArray(ScriptDataContext& context, int valueIndex) { return IsArray(context, valueIndex); }
        static void ParseNumberArray(ScriptDataContext& table, VQStd::vector<double>& values) { ParseArray(table, values); }
    };

    class ScriptPropertyStringArray : public ScriptPropertyValueArray<VQStd::string, ScriptPropertyStringArray>
    {
    public:
        VQ_RTTI(ScriptPropertyStringArray, "{899993A5-D717-41BB-B89B-04A27952CA6D}", ScriptProperty)
        using ScriptPropertyValueArray::ScriptPropertyValueArray;

        static bool IsStringArray(ScriptDataContext& context, int valueIndex) { return IsArray(context, valueIndex); }
        static void ParseStringArray(ScriptDataContext& table, VQStd::vector<VQStd::string>& values) { ParseArray(table, values); }
    };

    //! A property that can watch the Lua side while a script runs: the object and table kinds.
    class FunctionalScriptProperty : public ScriptProperty
    {
    public:
        VQ_RTTI(FunctionalScriptProperty, "{57D7418D-6B14-4A02-B50E-2E409D23CFC6}", ScriptProperty)

        using ScriptProperty::ScriptProperty;
        ~FunctionalScriptProperty() override;

        virtual void EnableInPlaceControls() = 0;
        virtual void DisableInPlaceControls() = 0;
        virtual void OnWatcherAdded(ScriptPropertyWatcher*) {}
        virtual void OnWatcherRemoved(ScriptPropertyWatcher*) {}

        void AddWatcher(ScriptPropertyWatcher* watcher);
        void RemoveWatcher(ScriptPropertyWatcher* watcher);
        //! Tells each watcher, in pointer order, that the value changed. A watcher may add or remove
        //! watchers, itself included, or destroy the property: one that left before its turn is not
        //! told, one that joined is told from the next change on, and a destroyed property tells no one more.
        void SignalPropertyChanged();

    protected:
        //! While it lives, notes whether the property was destroyed: for a walk over the property's own
        //! contents that tells watchers on its way, any of whom may destroy the property.
        class DestructionWatch
        {
        public:
            explicit DestructionWatch(const FunctionalScriptProperty& property);
            ~DestructionWatch();
            DestructionWatch(const DestructionWatch&) = delete;
            DestructionWatch& operator=(const DestructionWatch&) = delete;
            bool PropertyGone() const { return m_propertyGone; }

        private:
            friend class FunctionalScriptProperty;
            const FunctionalScriptProperty* m_property;
            bool m_propertyGone = false;
            DestructionWatch* m_outer;
        };

        //! Tells the watchers as SignalPropertyChanged does; false when one of them destroyed the property.
        [[nodiscard]] bool TellWatchers();

        std::set<ScriptPropertyWatcher*> m_watchers;
    };

    //! An object of any reflected class, owned as a copy. With in-place controls
    //! the object is handed to Lua as one cached userdata, and a non-const method
    //! called on it from Lua tells the watchers.
    class ScriptPropertyGenericClass
        : public FunctionalScriptProperty
        , public BehaviorObjectSignals::Handler
    {
    public:
        VQ_RTTI(ScriptPropertyGenericClass, "{80618224-814C-44D4-A7B8-14B5A36F96ED}", FunctionalScriptProperty)

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);

        ScriptPropertyGenericClass() = default;
        //! Holds a copy of the value's object.
        ScriptPropertyGenericClass(const char* name, const DynamicSerializableField& value);
        ~ScriptPropertyGenericClass() override;
        ScriptPropertyGenericClass(const ScriptPropertyGenericClass&) = delete;
        ScriptPropertyGenericClass& operator=(const ScriptPropertyGenericClass&) = delete;

        const void* GetDataAddress() const override { return m_value.m_data; }
        Uuid GetDataTypeUuid() const override { return m_value.m_typeId; }
        bool DoesTypeMatch(ScriptDataContext& context, int valueIndex) const override;
        ScriptProperty* Clone(const char* name = nullptr) const override;
        bool Write(ScriptContext& context) override;
        bool TryRead(ScriptDataContext& context, int valueIndex) override;
        void CloneDataFrom(const ScriptProperty* other) override;

        void EnableInPlaceControls() override { m_inPlace = true; }
        void DisableInPlaceControls() override;
        void OnWatcherAdded(ScriptPropertyWatcher*) override { MonitorBehaviorSignals(true); }
        void OnWatcherRemoved(ScriptPropertyWatcher*) override;

        // BehaviorObjectSignals
        void OnMemberMethodCalled(const BehaviorMethod* method) override;

        const DynamicSerializableField& GetSerializableField() const { return m_value; }
        //! Replaces the object by a copy of the field's object.
        void Set(const DynamicSerializableField& value);
        void CacheObject(ScriptContext& context);
        void ReleaseCache();
        //! Listens at the object's address while enabled and watched.
        void MonitorBehaviorSignals(bool enable);

        DynamicSerializableField m_value;

    private:
        //! Stops listening, drops the cache and destroys the object.
        void DropValue();
        void DisconnectSignals();
        //! Whether the context the object is cached in still exists.
        bool CacheContextOpen() const;

        ScriptContext* m_cacheContext = nullptr;
        bool m_inPlace = false;
        int m_cacheReference = -2;
        //! The cache context's state and its process-wide name, which outlives it: a context may go before the
        //! property, and a new one may take its address.
        lua_State* m_cacheState = nullptr;
        std::uint64_t m_cacheTarget = 0;
    };

    //! An array of objects of reflected classes, each owned as a copy.
    class ScriptPropertyGenericClassArray : public ScriptProperty
    {
    public:
        VQ_RTTI(ScriptPropertyGenericClassArray, "{28E986DD-CF7C-404D-9BEE-EEE067180CD1}", ScriptProperty)

        static ScriptProperty* TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name);
        static bool IsGenericClassArray(ScriptDataContext& context, int valueIndex);
        //! Appends a copy of each object element; other elements are reported and skipped.
        static void ParseGenericClassArray(ScriptDataContext& table, VQStd::vector<DynamicSerializableField>& values);

        using ScriptProperty::ScriptProperty;
        ScriptPropertyGenericClassArray() = default;
        ~ScriptPropertyGenericClassArray() override;
        ScriptPropertyGenericClassArray(const ScriptPropertyGenericClassArray&) = delete;
        ScriptPropertyGenericClassArray& operator=(const ScriptPropertyGenericClassArray&) = delete;

        const void* GetDataAddress() const override { return &m_values; }
        Uuid GetDataTypeUuid() const override;
        bool DoesTypeMatch(ScriptDataContext& context, int valueIndex) const override { return IsGenericClassArray(context, valueIndex); }
        ScriptProperty* Clone(const char* name = nullptr) const override;
        bool Write(ScriptContext& context) override;
        void CloneDataFrom(const ScriptProperty* other) override;

        Uuid GetElementTypeUuid() const { return m_elementType; }
        void SetElementTypeUuid(const Uuid& typeId) { m_elementType = typeId; }

        VQStd::vector<DynamicSerializableField> m_values;
        Uuid m_elementType;

    private:
        void DestroyValues();
    };

    //! A reference to an asset; it is stored, never written into Lua.
    class ScriptPropertyAsset : public ScriptProperty
    {
    public:
        VQ_RTTI(ScriptPropertyAsset, "{4D4B7176-A6E1-4BB9-A7B0-5977EC724CCB}", ScriptProperty)

        using ScriptProperty::ScriptProperty;
        ScriptPropertyAsset() = default;

        const void* GetDataAddress() const override { return &m_value; }
        Uuid GetDataTypeUuid() const override;
        bool DoesTypeMatch(ScriptDataContext& context, int valueIndex) const override;
        ScriptProperty* Clone(const char* name = nullptr) const override;
        bool Write(ScriptContext&) override { return false; }
        void CloneDataFrom(const ScriptProperty* other) override;

        Data::Asset<Data::AssetData> m_value;
    };

    namespace Internal
    {
        //! Whether the value is a table whose first element under a non-string key passes the test: what makes an array kind.
        bool FirstIndexedElementIs(ScriptDataContext& context, int valueIndex, bool (*isElementKind)(const ScriptDataContext&, int));
    } // namespace Internal

    namespace ScriptProperties
    {
        //! Reflects the base and every reflected kind with a serialize context.
        void Reflect(ReflectContext* context);
    } // namespace ScriptProperties
} // namespace VQ
