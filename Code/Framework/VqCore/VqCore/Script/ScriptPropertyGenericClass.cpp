/*
 * Moves reflected C++ objects between Lua and script properties, one at a time or as arrays, and
 * tells watchers when a held object changes. Objects read from Lua are copied by the application's
 * serialize context, so each property owns its copies and destroys them through that same context.
 * A single-object property can also cache a Lua userdata for its object and listen at the object's
 * address for method calls. Both must be let go before the object is replaced, and listening
 * resumes after the watchers have been told. Since a watcher may destroy the property it hears
 * from, the telling reports whether the property survived.
 */
#include <VqCore/Script/ScriptProperty.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptPropertyWatcherBus.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        constexpr const char* GenericClassWindow = "ScriptPropertyGenericClass";

        // Starts from null, so callers get null when the broadcast brings no context.
        SerializeContext* ApplicationSerializeContext()
        {
            SerializeContext* context = nullptr;
            ComponentApplicationBus::BroadcastResult(context, &ComponentApplicationRequests::GetSerializeContext);
            return context;
        }

        //! The object record of the script userdata at a data-context index, or null for any other value.
        Internal::LuaUserData* ReadScriptObject(const ScriptDataContext& context, int valueIndex)
        {
            // The data context counts from its own start index; adding that gives the index on the
            // native Lua stack. With a start index of 3, value 2 is read at stack index 5.
            return Internal::LuaScriptUserData(context.GetNativeContext(), context.GetStartIndex() + valueIndex);
        }

        //! The properties watched for their destruction on this thread; the innermost is first, the ones it interrupted follow.
        thread_local void* t_innermostWatch = nullptr;

        //! A copy of the object in a field. The copy is made by the serialize context, the
        //! same one that destroys the objects of these fields, so that allocation and release match.
        DynamicSerializableField CopyOf(void* address, const Uuid& typeId)
        {
            DynamicSerializableField field;
            field.m_typeId = typeId;
            SerializeContext* context = ApplicationSerializeContext();
            // Without an address or a serialize context the field still carries the type id, but
            // holds no object.
            field.m_data = address && context ? context->CloneObject(address, typeId) : nullptr;
            return field;
        }

        //! The copy of a script object for a property or an array element; reports and answers false when there is none to make.
        bool CopyScriptObject(const Internal::LuaUserData& object, const char* name, const char* suffix, DynamicSerializableField& out)
        {
            // The object is tested before its class, so a record lacking both gives the warning
            // and not the error. In either case `out` is left untouched.
            if (!object.m_value)
            {
                VQ_Warning("Script", false, "Failed to read registered class %s%s", name, suffix);
                return false;
            }
            if (!object.m_behaviorClass)
            {
                VQ_Error("Script", false, "Failed to locate behavior class for field %s.%s", name, suffix);
                return false;
            }
            out = CopyOf(object.m_value, object.m_behaviorClass->m_typeId);
            return true;
        }

        void ReportMismatch(const char* window)
        {
            VQ_Error(window, false, "Invalid call to CloneData. Types must match before clone attempt is made.\n");
        }
    } // namespace

    // Functional properties

    void FunctionalScriptProperty::AddWatcher(ScriptPropertyWatcher* watcher)
    {
        // Adding a watcher twice calls the hook once. The watcher is already in the set when the
        // hook runs, which the generic class relies on: it starts listening only if the set is not
        // empty.
        if (m_watchers.insert(watcher).second)
        {
            OnWatcherAdded(watcher);
        }
    }

    void FunctionalScriptProperty::RemoveWatcher(ScriptPropertyWatcher* watcher)
    {
        // The watcher is erased before the hook runs, so the hook can tell from an empty set that
        // the last one has left. Removing an unknown watcher does nothing.
        if (m_watchers.erase(watcher) > 0)
        {
            OnWatcherRemoved(watcher);
        }
    }

    FunctionalScriptProperty::DestructionWatch::DestructionWatch(const FunctionalScriptProperty& property)
        : m_property(&property)
        , m_outer(static_cast<DestructionWatch*>(t_innermostWatch))
    {
        // The watches form a linked list through the stack frames of this thread, newest first.
        // This works because each one is a local that dies in reverse order of creation.
        t_innermostWatch = this;
    }

    FunctionalScriptProperty::DestructionWatch::~DestructionWatch() { t_innermostWatch = m_outer; }

    FunctionalScriptProperty::~FunctionalScriptProperty()
    {
        // A watcher destroying the property ends the walk that told it.
        for (auto* watch = static_cast<DestructionWatch*>(t_innermostWatch); watch; watch = watch->m_outer)
        {
            // The search goes on after a match, because one property can be watched several times:
            // if a watcher's reaction changes the property again, an inner and an outer walk are
            // both under way, and both must learn that it is gone.
            if (watch->m_property == this)
            {
                watch->m_propertyGone = true;
            }
        }
        m_watchers.clear();
    }

    void FunctionalScriptProperty::SignalPropertyChanged()
    {
        (void)TellWatchers();
    }

    // Works on a snapshot and checks it against the live set. With watchers A, B and C, if A
    // removes B and adds D, then B fails the count test, C is told, and D is not in the snapshot
    // and waits for the next change.
    bool FunctionalScriptProperty::TellWatchers()
    {
        // The set itself cannot be walked: a watcher removing itself frees the node the walk stands on.
        const VQStd::vector<ScriptPropertyWatcher*> watchers(m_watchers.begin(), m_watchers.end());
        // Lives in this stack frame and not in the property, so it can still be read after a
        // watcher has destroyed the property.
        const DestructionWatch watch(*this);
        for (ScriptPropertyWatcher* watcher : watchers)
        {
            // Must come before the lookup below: once the property is gone, m_watchers is gone
            // with it.
            if (watch.PropertyGone())
            {
                break;
            }
            if (m_watchers.count(watcher) != 0)
            {
                ScriptPropertyWatcherBus::Event(watcher, &ScriptPropertyWatcherInterface::OnWatchedPropertyChanged);
            }
        }
        return !watch.PropertyGone();
    }

    // Objects

    ScriptProperty* ScriptPropertyGenericClass::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        // Gives null for a value that is no script object, or one without an object or behavior
        // class, so the caller can try another kind.
        Internal::LuaUserData* object = ReadScriptObject(context, valueIndex);
        DynamicSerializableField copy;
        if (!object || !CopyScriptObject(*object, name ? name : "", "", copy))
        {
            return nullptr;
        }
        // Built empty and then filled, so that the copy just made is moved in; the constructor
        // taking a field would clone the object a second time.
        auto* property = new ScriptPropertyGenericClass();
        property->m_id = IdFromName(name);
        property->m_name = name ? name : "";
        property->m_value = std::move(copy);
        return property;
    }

    ScriptPropertyGenericClass::ScriptPropertyGenericClass(const char* name, const DynamicSerializableField& value)
        : FunctionalScriptProperty(name)
    {
        m_value.m_typeId = value.m_typeId;
        m_value.m_data = value.CloneData(ApplicationSerializeContext());
    }

    ScriptPropertyGenericClass::~ScriptPropertyGenericClass()
    {
        // Done here, while m_value and the cache fields still exist; the base destructor then
        // flags the walks in progress.
        DropValue();
    }

    void ScriptPropertyGenericClass::DisconnectSignals()
    {
        if (BehaviorObjectSignals::Handler::BusIsConnected())
        {
            BehaviorObjectSignals::Handler::BusDisconnect();
        }
    }

    void ScriptPropertyGenericClass::DropValue()
    {
        // The order matters: the signals are connected at the object's address and the cached
        // userdata stands for the object, so both go before the object is destroyed.
        DisconnectSignals();
        ReleaseCache();
        m_value.DestroyData(ApplicationSerializeContext());
    }

    bool ScriptPropertyGenericClass::DoesTypeMatch(ScriptDataContext& context, int valueIndex) const
    {
        // An object of any class matches, not just one of the class held now, because TryRead
        // replaces the type id together with the object.
        return ReadScriptObject(context, valueIndex) != nullptr;
    }

    // The clone owns its own copy of the object and starts without watchers, cache or in-place
    // controls.
    ScriptProperty* ScriptPropertyGenericClass::Clone(const char* name) const { return new ScriptPropertyGenericClass(CloneName(name), m_value); }

    bool ScriptPropertyGenericClass::Write(ScriptContext& context)
    {
        lua_State* l = context.NativeContext();
        if (m_inPlace)
        {
            // The cache is made on the first write, not when in-place controls are enabled. Later
            // writes to the same context push the same userdata, so scripts keep seeing one
            // object.
            CacheObject(context);
            // CacheObject returns nothing, so its outcome is read from the fields: -2 means no
            // reference is held, and a different context means the object is already cached
            // elsewhere. Either way the error is reported and the object is pushed by the uncached
            // path below.
            if (m_cacheReference != -2 && m_cacheContext == &context)
            {
                lua_rawgeti(l, LUA_REGISTRYINDEX, m_cacheReference);
                return true;
            }
            VQ_Error(GenericClassWindow, false, "Failed to create cache of Generic Class Object.");
        }
        Internal::RegisteredObjectToLua(l, m_value.m_data, m_value.m_typeId, ObjectToLua::ByReference, AcquisitionOnPush::NoChange);
        return true;
    }

    bool ScriptPropertyGenericClass::TryRead(ScriptDataContext& context, int valueIndex)
    {
        Internal::LuaUserData* object = ReadScriptObject(context, valueIndex);
        // A failed read leaves the held object, its cache and its listening as they were, and
        // tells no one.
        if (!object || !object->m_value || !object->m_behaviorClass)
        {
            return false;
        }
        // Copied before the old object is dropped: with in-place controls the value on the stack
        // may be this property's own object, which DropValue destroys.
        DynamicSerializableField copy = CopyOf(object->m_value, object->m_behaviorClass->m_typeId);
        DropValue();
        m_value = std::move(copy);
        // A watcher may have destroyed the property: then there is nothing left to watch.
        if (TellWatchers())
        {
            // DropValue stopped the listening; this resumes it at the new object's address.
            MonitorBehaviorSignals(true);
        }
        // Touches no member, as the property may no longer exist here.
        return true;
    }

    void ScriptPropertyGenericClass::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(RTTI_Type()))
        {
            ReportMismatch(GenericClassWindow);
            return;
        }
        // Copying from itself changes nothing, so the cache stays and the watchers are not told.
        if (other == this)
        {
            return;
        }
        // Cache and connection belong to the object held so far, so they go before its data is
        // replaced.
        DisconnectSignals();
        ReleaseCache();
        m_value.CopyDataFrom(static_cast<const ScriptPropertyGenericClass*>(other)->m_value, ApplicationSerializeContext());
        // A watcher may have destroyed the property: then there is nothing left to watch.
        if (TellWatchers())
        {
            MonitorBehaviorSignals(true);
        }
    }

    void ScriptPropertyGenericClass::Set(const DynamicSerializableField& value)
    {
        // Copied before the held object goes: the value may be this property's own field, handed out by
        // GetSerializableField.
        DynamicSerializableField copy;
        copy.m_typeId = value.m_typeId;
        copy.m_data = value.CloneData(ApplicationSerializeContext());
        DropValue();
        m_value = std::move(copy);
        // A watcher may have destroyed the property: then there is nothing left to watch.
        if (TellWatchers())
        {
            MonitorBehaviorSignals(true);
        }
    }

    bool ScriptPropertyGenericClass::CacheContextOpen() const
    {
        // Comparing context addresses would not do, since a new context can sit where the old one
        // was. The remembered name must still lead to the remembered state.
        return m_cacheContext && m_cacheState && Internal::FindQueueTarget(m_cacheTarget) == m_cacheState;
    }

    // Caches at most once per context: a repeated call with the same open context changes nothing,
    // and a call with a second context is refused while the first is open.
    void ScriptPropertyGenericClass::CacheObject(ScriptContext& context)
    {
        if (m_cacheContext && !CacheContextOpen())
        {
            // Its context is gone, and the cached object with it: there is nothing left to release.
            m_cacheContext = nullptr;
            // The state and target can stay stale here, because the null context makes the last
            // block of this method run and overwrite them.
            m_cacheReference = -2;
        }
        if (m_cacheContext && m_cacheContext != &context)
        {
            VQ_Error(GenericClassWindow, false, "ScriptProperty(%s) is trying to cache to two different Script Context's at once.", m_name.c_str());
            return;
        }
        if (!m_cacheContext)
        {
            m_cacheContext = &context;
            m_cacheState = context.NativeContext();
            m_cacheTarget = context.GetImplementation() ? context.GetImplementation()->m_queueTarget : 0;
            m_cacheReference = Internal::LuaCacheRegisteredClass(m_cacheState, m_value.m_data, m_value.m_typeId);
        }
    }

    void ScriptPropertyGenericClass::ReleaseCache()
    {
        if (!m_cacheContext)
        {
            return;
        }
        // The reference is given back only while its state is open; a closed state has taken its
        // registry with it, and luaL_unref must not be called on it.
        if (m_cacheReference != -1 && m_cacheReference != -2 && CacheContextOpen())
        {
            luaL_unref(m_cacheState, LUA_REGISTRYINDEX, m_cacheReference);
        }
        // All four fields are reset together, so the next CacheObject starts afresh, in any
        // context.
        m_cacheContext = nullptr;
        m_cacheState = nullptr;
        m_cacheTarget = 0;
        m_cacheReference = -2;
    }

    void ScriptPropertyGenericClass::DisableInPlaceControls()
    {
        if (m_inPlace)
        {
            // Later writes push the object by reference without a cache, until in-place controls
            // are enabled again.
            ReleaseCache();
            m_inPlace = false;
        }
    }

    void ScriptPropertyGenericClass::MonitorBehaviorSignals(bool enable)
    {
        // Asking to listen without watchers falls through to the disconnect, so a property nobody
        // watches is not connected.
        if (enable && !m_watchers.empty())
        {
            // A watcher told of a change may itself have set a new value or added a watcher, and
            // so have connected already. An existing connection is kept, whatever its address,
            // which is why it must be cut before the object is replaced.
            if (!BehaviorObjectSignals::Handler::BusIsConnected())
            {
                BehaviorObjectSignals::Handler::BusConnect(m_value.m_data);
            }
            return;
        }
        DisconnectSignals();
    }

    void ScriptPropertyGenericClass::OnWatcherRemoved(ScriptPropertyWatcher*)
    {
        if (m_watchers.empty())
        {
            DisconnectSignals();
        }
    }

    void ScriptPropertyGenericClass::OnMemberMethodCalled(const BehaviorMethod* method)
    {
        // A const method cannot count as a change, so it is ignored, as is a null method.
        if (method && !method->m_isConst)
        {
            // Comes last because a watcher may destroy this property during the call.
            SignalPropertyChanged();
        }
    }

    // Object arrays

    bool ScriptPropertyGenericClassArray::IsGenericClassArray(ScriptDataContext& context, int valueIndex)
    {
        return Internal::FirstIndexedElementIs(
            context, valueIndex, [](const ScriptDataContext& table, int index) { return ReadScriptObject(table, index) != nullptr; });
    }

    // From a table holding an object, the number 5, an object under the key "x" and another
    // object, two copies are appended: the number is reported, and the string-keyed entry is
    // skipped silently.
    void ScriptPropertyGenericClassArray::ParseGenericClassArray(ScriptDataContext& table, VQStd::vector<DynamicSerializableField>& values)
    {
        int elementIndex = 0;
        const char* name = nullptr;
        int key = 0;
        while (table.InspectNextElement(elementIndex, name, key))
        {
            if (name)
            {
                continue;
            }
            Internal::LuaUserData* object = ReadScriptObject(table, elementIndex);
            if (!object)
            {
                VQ_Warning("Script", false,
                    "All types inside the array must the same type or have a common class! Element[%d] is different from the elemenent before it!",
                    key);
                continue;
            }
            DynamicSerializableField copy;
            // The suffix completes the report made for an object that cannot be copied; the
            // remaining elements are still read.
            if (CopyScriptObject(*object, "", " Ignoring element.", copy))
            {
                values.push_back(std::move(copy));
            }
        }
    }

    ScriptProperty* ScriptPropertyGenericClassArray::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        if (!IsGenericClassArray(context, valueIndex))
        {
            return nullptr;
        }
        auto* property = new ScriptPropertyGenericClassArray(name);
        ScriptDataContext table;
        if (context.InspectTable(valueIndex, table))
        {
            ParseGenericClassArray(table, property->m_values);
            table.Reset();
        }
        // The first copied element gives the element type. If no element could be copied, the
        // property is still returned, empty and with its element type unset.
        if (!property->m_values.empty())
        {
            property->m_elementType = property->m_values.front().m_typeId;
        }
        return property;
    }

    ScriptPropertyGenericClassArray::~ScriptPropertyGenericClassArray() { DestroyValues(); }

    void ScriptPropertyGenericClassArray::DestroyValues()
    {
        SerializeContext* context = ApplicationSerializeContext();
        for (DynamicSerializableField& value : m_values)
        {
            // Each object is destroyed explicitly through the serialize context that cloned it,
            // before the fields are cleared.
            value.DestroyData(context);
        }
        m_values.clear();
    }

    Uuid ScriptPropertyGenericClassArray::GetDataTypeUuid() const { return VqTypeInfo<VQStd::vector<DynamicSerializableField>>::Uuid(); }

    ScriptProperty* ScriptPropertyGenericClassArray::Clone(const char* name) const
    {
        auto* property = new ScriptPropertyGenericClassArray(CloneName(name));
        property->m_values = m_values; // each element copies its object
        property->m_elementType = m_elementType;
        return property;
    }

    bool ScriptPropertyGenericClassArray::Write(ScriptContext& context)
    {
        // An empty array pushes nothing and answers false, as the contract of Write demands.
        if (m_values.empty())
        {
            return false;
        }
        lua_State* l = context.NativeContext();
        lua_createtable(l, static_cast<int>(m_values.size()), 0);
        for (std::size_t i = 0; i < m_values.size(); ++i)
        {
            Internal::RegisteredObjectToLua(l, m_values[i].m_data, m_values[i].m_typeId, ObjectToLua::ByReference, AcquisitionOnPush::NoChange);
            // The pushed object is on top and the table just below it, at -2; the call pops the
            // object, so the table alone remains at the end. Lua arrays start at 1, so m_values[0]
            // goes to key 1.
            lua_rawseti(l, -2, static_cast<lua_Integer>(i + 1));
        }
        return true;
    }

    void ScriptPropertyGenericClassArray::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(RTTI_Type()))
        {
            ReportMismatch("ScriptPropertyGenericClassArray");
            return;
        }
        // Needed because DestroyValues would empty the source before it is copied.
        if (other == this)
        {
            return;
        }
        const auto* source = static_cast<const ScriptPropertyGenericClassArray*>(other);
        DestroyValues();
        m_values = source->m_values;
        m_elementType = source->m_elementType;
    }

    // Asset references

    Uuid ScriptPropertyAsset::GetDataTypeUuid() const { return VqTypeInfo<Data::Asset<Data::AssetData>>::Uuid(); }

    bool ScriptPropertyAsset::DoesTypeMatch(ScriptDataContext& context, int valueIndex) const
    {
        // Tests only that the value is a script object, not that it is an asset.
        return ReadScriptObject(context, valueIndex) != nullptr;
    }

    ScriptProperty* ScriptPropertyAsset::Clone(const char* name) const
    {
        auto* property = new ScriptPropertyAsset(CloneName(name));
        property->m_value = m_value;
        return property;
    }

    void ScriptPropertyAsset::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(RTTI_Type()))
        {
            ReportMismatch("ScriptPropertyAsset");
            return;
        }
        // On a mismatch the method has already returned, so the old reference is kept.
        m_value = static_cast<const ScriptPropertyAsset*>(other)->m_value;
    }
} // namespace VQ
