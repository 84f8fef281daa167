/*
 * Keeps one JSON document behind a recursive mutex and reads, writes and walks it by key path,
 * with a notification for each value written or erased. A write parses and checks its path first,
 * changes the document inside a locked scope, and calls SignalNotifier after that scope has
 * closed. SignalNotifier queues the change, and whichever call finds nobody delivering drains the
 * queue for everyone. Walks and object loads raise a visit depth, which writes test under the
 * mutex and refuse when it is above zero. The notifier list has its own mutex and is moved out to
 * the delivering call while handlers run.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/Settings/Internal/SettingsKeyAliases.h>

#include <atomic>
#include <charconv>
#include <limits>

namespace VQ
{
    namespace
    {
        // Stands in as the merge file path of a notification queued while the merge path stack is
        // empty, so handlers can tell a direct write from one made by a file merge.
        constexpr const char* InMemoryMergePath = "<in-memory>";

        //! Counts a visit for its whole length, also when a visitor or serializer run inside it throws: a count
        //! left behind would refuse every later write as one made from inside a visit.
        class VisitDepthScope
        {
        public:
            // Holds a reference to the counter, which must therefore outlive the scope. The scopes
            // nest: each level of a recursive walk adds one, and the depth returns to zero when
            // the outermost scope ends.
            explicit VisitDepthScope(std::atomic<s32>& depth)
                : m_depth(depth)
            {
                ++m_depth;
            }
            ~VisitDepthScope() { --m_depth; }
            // A copy would lower the count a second time without having raised it, leaving it
            // below zero.
            VisitDepthScope(const VisitDepthScope&) = delete;
            VisitDepthScope& operator=(const VisitDepthScope&) = delete;

        private:
            std::atomic<s32>& m_depth;
        };
    } // namespace

    // Visitor defaults

    auto SettingsRegistryInterface::Visitor::Traverse(const VisitArgs&, VisitAction) -> VisitResponse
    {
        // Continuing by default lets a visitor that overrides just the Visit overloads descend
        // into every object and array and receive their values.
        return VisitResponse::Continue;
    }
    void SettingsRegistryInterface::Visitor::Visit(const VisitArgs&, bool) {}
    void SettingsRegistryInterface::Visitor::Visit(const VisitArgs&, s64) {}
    void SettingsRegistryInterface::Visitor::Visit(const VisitArgs&, u64) {}
    void SettingsRegistryInterface::Visitor::Visit(const VisitArgs&, double) {}
    void SettingsRegistryInterface::Visitor::Visit(const VisitArgs&, VQStd::string_view) {}

    // Construction

    SettingsRegistryImpl::SettingsRegistryImpl()
        : SettingsRegistryImpl(false)
    {
    }

    // The root begins as an empty object instead of null, so a fresh registry already has a
    // container for keys to be created in and a walk of the root meets an object without members.
    SettingsRegistryImpl::SettingsRegistryImpl(bool useFileIo)
        : m_settings(rapidjson::kObjectType)
        , m_useFileIo(useFileIo)
    {
    }

    SettingsRegistryImpl::~SettingsRegistryImpl()
    {
        // The pointer is set while a SignalNotifier call is delivering and leads to a local
        // variable of that call. That variable outlives this object, so the call can still read it
        // once the handler that destroyed the registry returns.
        if (m_destroyedWhileDelivering)
        {
            *m_destroyedWhileDelivering = true;
        }
        m_mergeFilePathStack.clear();
        m_pendingSignals.clear();
    }

    // The lock is returned even when the assertion reports a visit in progress, so it refuses
    // nothing by itself. A caller that changes the document must test m_visitDepth after locking,
    // as SetValue, SetObject and Remove do.
    auto SettingsRegistryImpl::LockForWriting() const -> ScopedLock
    {
        // A walk holds the lock throughout: once it is held here, a visit depth above 0 is a
        // visitor of this very thread writing, never another thread that only has to wait.
        ScopedLock lock(m_settingsMutex);
        VQ_Assert(m_visitDepth == 0,
            "Attempt to mutate the Settings Registry while visiting, this may invalidate visitor iterators and cause crashes.  Visit depth is %i",
            m_visitDepth.load());
        return lock;
    }



    // Readers exclude each other too, because the mutex has no shared mode. It is recursive, so a
    // visitor may call Get or GetType on the thread that is already walking the document.
    auto SettingsRegistryImpl::LockForReading() const -> ScopedLock
    {
        return ScopedLock(m_settingsMutex);
    }

    // Types

    auto SettingsRegistryImpl::GetTypeOf(const rapidjson::Value& value) const -> SettingsType
    {
        // Signedness is filled in for integers alone; for other kinds it keeps the value a
        // default-built SettingsType has.
        SettingsType type;
        switch (value.GetType())
        {
        case rapidjson::kNullType:
            type.m_type = Type::Null;
            break;
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            type.m_type = Type::Boolean;
            break;
        case rapidjson::kObjectType:
            type.m_type = Type::Object;
            break;
        case rapidjson::kArrayType:
            type.m_type = Type::Array;
            break;
        case rapidjson::kStringType:
            type.m_type = Type::String;
            break;
        case rapidjson::kNumberType:
            // The stored form decides, not whether the value is whole: 3 is an Integer and 3.0 a
            // FloatingPoint. An integer too large for 64 bits is parsed by RapidJSON as a double
            // and so counts as FloatingPoint.
            type.m_type = value.IsDouble() ? Type::FloatingPoint : Type::Integer;
            break;
        }
        // Signed is tried first because a small positive number satisfies both tests. So 5 and -5
        // are Signed, and Unsigned is left for values above the signed maximum, such as
        // 9223372036854775808.
        if (value.IsInt64())
        {
            type.m_signedness = Signedness::Signed;
        }
        else if (value.IsUint64())
        {
            type.m_signedness = Signedness::Unsigned;
        }
        return type;
    }

    // Takes no lock. The caller must hold the settings mutex for the call and for as long as it
    // uses the returned pointer, since a later write may move or replace the value.
    const rapidjson::Value* SettingsRegistryImpl::FindValue(VQStd::string_view path) const
    {
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer))
        {
            return nullptr;
        }
        return pointer.Get(m_settings);
    }

    // A path that does not parse and a path with no value give the same default-built type.
    auto SettingsRegistryImpl::GetType(VQStd::string_view path) const -> SettingsType
    {
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer))
        {
            return {};
        }
        // Parsing uses nothing of the registry, so the mutex is taken just for the lookup and for
        // reading the type.
        ScopedLock lock = LockForReading();
        const rapidjson::Value* value = pointer.Get(m_settings);
        return value ? GetTypeOf(*value) : SettingsType{};
    }

    auto SettingsRegistryImpl::GetTypeNoLock(VQStd::string_view path) const -> SettingsType
    {
        const rapidjson::Value* value = FindValue(path);
        return value ? GetTypeOf(*value) : SettingsType{};
    }

    // Reads

    template<class T, class IsKind, class Read>
    bool SettingsRegistryImpl::GetValue(T& result, VQStd::string_view path, IsKind isKind, Read read) const
    {
        // Lookup, kind test and read share one lock, so another thread cannot replace the value
        // between the test and the read. On failure the result is left as the caller passed it.
        ScopedLock lock = LockForReading();
        const rapidjson::Value* value = FindValue(path);
        if (!value || !isKind(*value))
        {
            return false;
        }
        read(*value, result);
        return true;
    }

    bool SettingsRegistryImpl::Get(bool& result, VQStd::string_view path) const
    {
        return GetValue(result, path, [](const rapidjson::Value& v) { return v.IsBool(); },
            [](const rapidjson::Value& v, bool& out) { out = v.GetBool(); });
    }

    // Kinds are tested, not converted. An integer is read when it fits the requested type, so a
    // stored 5 reads as s64 and as u64, while -1 fails as u64 and 9223372036854775808 fails as
    // s64.
    bool SettingsRegistryImpl::Get(s64& result, VQStd::string_view path) const
    {
        return GetValue(result, path, [](const rapidjson::Value& v) { return v.IsInt64(); },
            [](const rapidjson::Value& v, s64& out) { out = v.GetInt64(); });
    }

    bool SettingsRegistryImpl::Get(u64& result, VQStd::string_view path) const
    {
        return GetValue(result, path, [](const rapidjson::Value& v) { return v.IsUint64(); },
            [](const rapidjson::Value& v, u64& out) { out = v.GetUint64(); });
    }

    // Reads just numbers stored as doubles: 2.5 and 2.0 succeed, while a stored integer 2 returns
    // false and leaves the result alone.
    bool SettingsRegistryImpl::Get(double& result, VQStd::string_view path) const
    {
        return GetValue(result, path, [](const rapidjson::Value& v) { return v.IsDouble(); },
            [](const rapidjson::Value& v, double& out) { out = v.GetDouble(); });
    }

    bool SettingsRegistryImpl::Get(VQStd::string& result, VQStd::string_view path) const
    {
        // Appends: callers that want the value alone pass an empty string.
        return GetValue(result, path, [](const rapidjson::Value& v) { return v.IsString(); },
            [](const rapidjson::Value& v, VQStd::string& out) { out.append(v.GetString(), v.GetStringLength()); });
    }

    bool SettingsRegistryImpl::Get(FixedValueString& result, VQStd::string_view path) const
    {
        // Inserting at the end gives the fixed string's single capacity report. A value that does not fit
        // is not read: the caller would otherwise take what the string held before for it.
        bool fits = true;
        // The kind test and the capacity test report separately: found says that a string is
        // stored, fits that the whole of it had room.
        const bool found = GetValue(result, path, [](const rapidjson::Value& v) { return v.IsString(); },
            [&fits](const rapidjson::Value& v, FixedValueString& out)
            {
                // Measured before the insert, against the room left after what the string already
                // holds. With a capacity of 10 and 4 characters present, 6 remain: a value of 6 is
                // read, a value of 7 makes the call return false.
                fits = v.GetStringLength() <= out.max_size() - out.size();
                out.insert(out.size(), v.GetString(), v.GetStringLength());
            });
        return found && fits;
    }

    bool SettingsRegistryImpl::GetObject(void* result, Uuid resultTypeId, VQStd::string_view path) const
    {
        ScopedLock lock = LockForReading();
        const rapidjson::Value* value = FindValue(path);
        if (!value)
        {
            return false;
        }
        // The load reads the stored value in place and runs serializers and event handlers meanwhile: it counts as a
        // visit, so that their writes are refused instead of moving the members being read.
        const VisitDepthScope visiting(m_visitDepth);
        const JsonSerializationResult::ResultCode loaded = JsonSerialization::Load(result, resultTypeId, *value, m_deserializerSettings);
        // Any outcome other than Halted counts as read, so true does not promise that every field
        // of the object came from the stored value.
        return loaded.GetProcessing() != JsonSerializationResult::Processing::Halted;
    }

    void SettingsRegistryImpl::SetContext(SerializeContext* context)
    {
        ScopedLock lock = LockForWriting();
        // GetObject and SetObject use the contexts under this same mutex, so another thread cannot
        // swap one in the middle of a load or store.
        m_deserializerSettings.m_serializeContext = context;
    }

    void SettingsRegistryImpl::SetContext(JsonRegistrationContext* context)
    {
        ScopedLock lock = LockForWriting();
        m_deserializerSettings.m_registrationContext = context;
    }

    // Writes

    template<class T>
    bool SettingsRegistryImpl::SetValue(VQStd::string_view path, const T& value, SettingsType type)
    {
        // Everything that can be checked without the document is checked before locking, so a
        // malformed path costs other threads no waiting and leaves the document unchanged.
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer) || !SettingsInternal::IsKeyPathWithinNesting(pointer))
        {
            return false;
        }
        if constexpr (std::is_same_v<T, VQStd::string_view>)
        {
            // A stored string counts its length in 32 bits; cut to them, a longer value would be stored short.
            if (value.size() > std::numeric_limits<rapidjson::SizeType>::max())
            {
                VQ_Error("SettingsRegistry", false, "A string of %zu bytes is longer than a setting holds (%u bytes); nothing is written",
                    value.size(), std::numeric_limits<rapidjson::SizeType>::max());
                return false;
            }
        }
        {
            ScopedLock lock = LockForWriting();
            // Held here, a visit depth above 0 is this thread's own visitor writing.
            if (m_visitDepth != 0)
            {
                return false;
            }
            // Has to run before Create, which fills an array with nulls up to the index asked for.
            // Writing to index 3 of an empty array makes four elements, so a huge index in a short
            // path would allocate a huge array.
            if (!SettingsInternal::IsKeyPathWithinArrayPadding(m_settings, pointer))
            {
                return false;
            }
            // Create builds the missing parents on the way and returns the existing value if there
            // is one. A parent that is a plain value is replaced by a container: with 5 stored at
            // /a, writing /a/b turns /a into an object and the 5 is lost.
            rapidjson::Value& target = pointer.Create(m_settings, m_settings.GetAllocator());
            if constexpr (std::is_same_v<T, VQStd::string_view>)
            {
                // Passing the allocator makes RapidJSON copy the characters, so the caller's
                // buffer may go away after the call. Without it the document would keep a pointer
                // into that buffer.
                target.SetString(value.data(), static_cast<rapidjson::SizeType>(value.size()), m_settings.GetAllocator());
            }
            else if constexpr (std::is_same_v<T, bool>)
            {
                target.SetBool(value);
            }
            else if constexpr (std::is_same_v<T, s64>)
            {
                target.SetInt64(value);
            }
            else if constexpr (std::is_same_v<T, u64>)
            {
                target.SetUint64(value);
            }
            else
            {
                target.SetDouble(value);
            }
        }
        // Runs after the locked scope has closed. The type comes from the calling Set overload,
        // which has to pass the one that matches T.
        SignalNotifier(path, type);
        return true;
    }

    bool SettingsRegistryImpl::Set(VQStd::string_view path, bool value)
    {
        return SetValue(path, value, {Type::Boolean, Signedness::None});
    }

    bool SettingsRegistryImpl::Set(VQStd::string_view path, s64 value)
    {
        return SetValue(path, value, {Type::Integer, Signedness::Signed});
    }

    bool SettingsRegistryImpl::Set(VQStd::string_view path, u64 value)
    {
        return SetValue(path, value, {Type::Integer, Signedness::Unsigned});
    }

    bool SettingsRegistryImpl::Set(VQStd::string_view path, double value)
    {
        return SetValue(path, value, {Type::FloatingPoint, Signedness::None});
    }

    bool SettingsRegistryImpl::Set(VQStd::string_view path, VQStd::string_view value)
    {
        return SetValue(path, value, {Type::String, Signedness::None});
    }

    // Without this overload a string literal would choose the bool one, since a pointer converts
    // to bool by a standard conversion and to a string view only by a user-defined one. A null
    // pointer writes an empty string and does not remove the key.
    bool SettingsRegistryImpl::Set(VQStd::string_view path, const char* value)
    {
        return Set(path, value ? VQStd::string_view(value) : VQStd::string_view{});
    }

    bool SettingsRegistryImpl::SetObject(VQStd::string_view path, const void* value, Uuid valueTypeId)
    {
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer) || !SettingsInternal::IsKeyPathWithinNesting(pointer))
        {
            return false;
        }
        SettingsType storedType;
        {
            ScopedLock lock = LockForWriting();
            // Held here, a visit depth above 0 is this thread's own visitor writing.
            if (m_visitDepth != 0 || !SettingsInternal::IsKeyPathWithinArrayPadding(m_settings, pointer))
            {
                return false;
            }
            JsonSerializerSettings settings;
            settings.m_serializeContext = m_deserializerSettings.m_serializeContext;
            settings.m_registrationContext = m_deserializerSettings.m_registrationContext;
            // Defaults are kept so that the stored value reads back whole, whatever the reader's defaults.
            settings.m_keepDefaults = true;
            // The object is serialized into a separate value first, so a halted store returns
            // before Create has touched the path and any earlier value there survives.
            rapidjson::Value stored;
            const JsonSerializationResult::ResultCode result =
                JsonSerialization::Store(stored, m_settings.GetAllocator(), value, nullptr, valueTypeId, settings);
            if (result.GetProcessing() == JsonSerializationResult::Processing::Halted)
            {
                return false;
            }
            rapidjson::Value& target = pointer.Create(m_settings, m_settings.GetAllocator());
            // The move hands over the stored tree without copying it. That is valid because Store
            // built it with the document's own allocator; a tree from another allocator would not
            // live as long as the document.
            target = std::move(stored);
            // An object may store as any kind of value (a number, an array, a string), and
            // the notification tells the handlers which one it became.
            storedType = GetTypeOf(target);
        }
        SignalNotifier(path, storedType);
        return true;
    }

    bool SettingsRegistryImpl::Remove(VQStd::string_view path)
    {
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer))
        {
            return false;
        }
        bool erased = false;
        {
            ScopedLock lock = LockForWriting();
            // Held here, a visit depth above 0 is this thread's own visitor writing.
            if (m_visitDepth != 0)
            {
                return false;
            }
            // Erasing the root is not a thing a pointer can do: it has no parent.
            erased = pointer.GetTokenCount() > 0 && pointer.Erase(m_settings);
        }
        // Nothing changed when nothing was erased; telling listeners otherwise lets one that removes
        // what it hears about keep the queue fed for ever.
        if (erased)
        {
            // A removal carries a default-built type, the same answer GetType gives for a path
            // with no value.
            SignalNotifier(path, {});
        }
        return erased;
    }

    // Visiting

    auto SettingsRegistryImpl::VisitValue(Visitor& visitor, const rapidjson::Value& value, VQStd::string& keyPath,
                                          VQStd::string_view fieldName) const -> VisitResponse
    {
        // Each level of the recursion adds one, so a value two levels below the start is visited
        // at depth 3. Writes test only for zero, so the exact number does not matter to them.
        const VisitDepthScope visiting(m_visitDepth);
        const SettingsType type = GetTypeOf(value);
        const VisitArgs args{keyPath, fieldName, type, *this};
        VisitResponse result = VisitResponse::Continue;
        switch (value.GetType())
        {
        case rapidjson::kNullType:
            result = visitor.Traverse(args, VisitAction::Value);
            break;
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            result = visitor.Traverse(args, VisitAction::Value);
            // Any answer but Continue suppresses the typed Visit call. The answer is also returned
            // to the parent level, where Done alone ends the walk and other answers move on to the
            // next sibling.
            if (result == VisitResponse::Continue)
            {
                if (value.IsBool())
                {
                    visitor.Visit(args, value.GetBool());
                }
                else if (value.IsString())
                {
                    visitor.Visit(args, VQStd::string_view(value.GetString(), value.GetStringLength()));
                }
                else if (value.IsDouble())
                {
                    visitor.Visit(args, value.GetDouble());
                }
                else if (value.IsInt64())
                {
                    visitor.Visit(args, static_cast<s64>(value.GetInt64()));
                }
                else
                {
                    // Reached just by integers above the signed maximum. A visitor interested in
                    // unsigned settings must handle the s64 overload as well, because a stored 5
                    // arrives there.
                    visitor.Visit(args, static_cast<u64>(value.GetUint64()));
                }
            }
            break;
        case rapidjson::kObjectType:
        case rapidjson::kArrayType:
        {
            result = visitor.Traverse(args, VisitAction::Begin);
            // A container that is not entered gets no End call. Done passes up and stops the walk;
            // any other answer skips the contents and goes on with the next sibling.
            if (result != VisitResponse::Continue)
            {
                break;
            }
            const std::size_t parentLength = keyPath.size();
            const auto visitChild = [&](const rapidjson::Value& child, VQStd::string_view name)
            {
                SettingsInternal::AppendJsonPointerToken(keyPath, name);
                // The child's field name must outlive the key path's growth: keep a copy.
                const VQStd::string childName(name);
                const VisitResponse childResult = VisitValue(visitor, child, keyPath, childName);
                // One string serves the whole walk, so it is cut back after each child. For the
                // array [7, 8] at /a it reads /a/0, then /a, then /a/1, then /a again. Without
                // this, siblings would pile up in the path.
                keyPath.resize(parentLength);
                return childResult;
            };
            bool done = false;
            if (value.IsObject())
            {
                for (auto member = value.MemberBegin(); member != value.MemberEnd() && !done; ++member)
                {
                    done = visitChild(member->value, VQStd::string_view(member->name.GetString(), member->name.GetStringLength())) ==
                        VisitResponse::Done;
                }
            }
            else
            {
                // The index of an element serves as its field name. Even a 64-bit index has at
                // most 20 digits, so the conversion fits and its error code needs no check.
                char digits[24];
                for (rapidjson::SizeType index = 0; index < value.Size() && !done; ++index)
                {
                    const auto converted = std::to_chars(digits, digits + sizeof(digits), index);
                    done = visitChild(value[index], VQStd::string_view(digits, static_cast<std::size_t>(converted.ptr - digits))) ==
                        VisitResponse::Done;
                }
            }
            if (done)
            {
                // Leaves before the End call, here and at each level above. If the visitor answers
                // Done at x in an object holding x and y, y is not visited and the object gets no
                // End.
                result = VisitResponse::Done;
                break;
            }
            // Built anew because visiting children may have grown the key path and moved its
            // buffer, and a view taken before that would point at freed memory.
            const VisitArgs endArgs{keyPath, fieldName, type, *this};
            // Once the contents have been walked there is nothing left to skip, so every answer
            // but Done is turned into Continue.
            result = visitor.Traverse(endArgs, VisitAction::End) == VisitResponse::Done ? VisitResponse::Done : VisitResponse::Continue;
            break;
        }
        }
        return result;
    }

    bool SettingsRegistryImpl::Visit(Visitor& visitor, VQStd::string_view path) const
    {
        rapidjson::Pointer pointer;
        if (!SettingsInternal::ParseKeyPath(path, pointer))
        {
            return false;
        }
        // Held for the whole walk, so another thread's write waits until the visitor has finished.
        // A slow visitor therefore delays every other user of the document.
        ScopedLock lock = LockForReading();
        const rapidjson::Value* value = pointer.Get(m_settings);
        if (!value)
        {
            return false;
        }
        VQStd::string keyPath(path);
        const std::size_t tokenCount = pointer.GetTokenCount();
        // The name comes from the last parsed token, not from the path text, so escapes are
        // already decoded: for a last token written a~1b it is a/b. The root has no tokens and
        // gets an empty name.
        const VQStd::string fieldName = tokenCount == 0
            ? VQStd::string{}
            : VQStd::string(pointer.GetTokens()[tokenCount - 1].name, pointer.GetTokens()[tokenCount - 1].length);
        VisitValue(visitor, *value, keyPath, fieldName);
        // True says that the path held a value, also when the visitor ended the walk early.
        return true;
    }

    bool SettingsRegistryImpl::Visit(const VisitorCallback& callback, VQStd::string_view path) const
    {
        // Overrides Traverse alone, so the typed Visit calls end in the empty defaults. A callback
        // that wants a value can read it through the registry passed in the arguments.
        struct CallbackVisitor : Visitor
        {
            explicit CallbackVisitor(const VisitorCallback& callback)
                : m_callback(callback)
            {
            }
            VisitResponse Traverse(const VisitArgs& args, VisitAction action) override { return m_callback(args, action); }
            // Kept by reference, which is enough because the visitor lives no longer than the
            // Visit call that was given the callback.
            const VisitorCallback& m_callback;
        };
        if (!callback)
        {
            return false;
        }
        CallbackVisitor visitor(callback);
        return Visit(visitor, path);
    }

    // Notifiers and merge events

    auto SettingsRegistryImpl::RegisterNotifier(NotifyCallback callback) -> NotifyEventHandler
    {
        NotifyEventHandler handler(std::move(callback));
        RegisterNotifier(handler);
        return handler;
    }

    void SettingsRegistryImpl::RegisterNotifier(NotifyEventHandler& handler)
    {
        std::scoped_lock lock(m_notifierMutex);
        // During a delivery m_notifiers is the emptied event, so a handler connected then waits
        // there. It starts to receive changes once the delivering call has put the handler list
        // back together.
        handler.Connect(m_notifiers);
    }

    void SettingsRegistryImpl::ClearNotifiers()
    {
        std::scoped_lock lock(m_notifierMutex);
        m_notifiers.DisconnectAllHandlers();
        // The handlers of a delivery in progress are out of the registry: they are cleared as well, or they would
        // come back once it ends.
        if (m_deliveringNotifiers != nullptr)
        {
            // The delivering thread uses its event without holding the mutex, so only that thread
            // may change it. A handler that clears the notifiers is on that thread and takes
            // effect at once; another thread can only leave the flag.
            if (m_deliveringThread == std::this_thread::get_id())
            {
                m_deliveringNotifiers->DisconnectAllHandlers();
            }
            else
            {
                m_clearWhileDelivering = true;
            }
        }
    }

    // The caller holds m_notifierMutex, because ClearNotifiers compares both fields under it. They
    // change together: a null event goes with an empty thread id.
    void SettingsRegistryImpl::SetDeliveringNotifiers(NotifyEvent* notifiers)
    {
        m_deliveringNotifiers = notifiers;
        m_deliveringThread = notifiers != nullptr ? std::this_thread::get_id() : std::thread::id();
    }

    // Called after each Signal, so a clear from another thread takes effect between two signals:
    // the one in progress still runs to its end, and later ones find no handlers.
    void SettingsRegistryImpl::ApplyClearFromAnotherThread(NotifyEvent& notifiers)
    {
        std::scoped_lock lock(m_notifierMutex);
        if (m_clearWhileDelivering)
        {
            m_clearWhileDelivering = false;
            notifiers.DisconnectAllHandlers();
        }
    }

    auto SettingsRegistryImpl::RegisterPreMergeEvent(MergeEventCallback callback) -> PreMergeEventHandler
    {
        PreMergeEventHandler handler(std::move(callback));
        RegisterPreMergeEvent(handler);
        return handler;
    }

    void SettingsRegistryImpl::RegisterPreMergeEvent(PreMergeEventHandler& handler)
    {
        // The merge events are guarded by the settings mutex, unlike the notifiers. Registering
        // here waits for another thread's walk to end, while registering a notifier does not.
        ScopedLock lock = LockForWriting();
        handler.Connect(m_preMergeEvent);
    }

    auto SettingsRegistryImpl::RegisterPostMergeEvent(MergeEventCallback callback) -> PostMergeEventHandler
    {
        PostMergeEventHandler handler(std::move(callback));
        RegisterPostMergeEvent(handler);
        return handler;
    }

    void SettingsRegistryImpl::RegisterPostMergeEvent(PostMergeEventHandler& handler)
    {
        ScopedLock lock = LockForWriting();
        handler.Connect(m_postMergeEvent);
    }

    void SettingsRegistryImpl::ClearMergeEvents()
    {
        ScopedLock lock = LockForWriting();
        m_preMergeEvent.DisconnectAllHandlers();
        m_postMergeEvent.DisconnectAllHandlers();
    }

    // Runs with no mutex held, on an event and a queue that are locals of SignalNotifier. The
    // destroyed flag is a local there as well, which is why it can be read after the registry is
    // gone; members may be touched only once it has been checked.
    void SettingsRegistryImpl::DeliverSignals(NotifyEvent& notifier, std::deque<PendingSignal>& pending, const bool& destroyed)
    {
        for (const PendingSignal& signal : pending)
        {
            const VQStd::string_view key = signal.m_jsonPath;
            notifier.Signal(NotifyEventArgs{key, signal.m_type, signal.m_mergeFilePath});
            if (destroyed)
            {
                return;
            }
            ApplyClearFromAnotherThread(notifier);
            for (const SettingsInternal::KeyAlias& alias : SettingsInternal::KeyAliases)
            {
                // A change under a renamed prefix is announced a second time under its legacy
                // name. If /New/ were stored for the legacy /Old/, a change of /New/x would signal
                // /New/x and then /Old/x. Only the first matching alias is used.
                if (key.starts_with(alias.m_storedPrefix))
                {
                    VQStd::string legacyKey(alias.m_legacyPrefix);
                    legacyKey.append(key.substr(alias.m_storedPrefix.size()));
                    notifier.Signal(NotifyEventArgs{legacyKey, signal.m_type, signal.m_mergeFilePath});
                    if (destroyed)
                    {
                        return;
                    }
                    ApplyClearFromAnotherThread(notifier);
                    break;
                }
            }
        }
    }

    void SettingsRegistryImpl::SignalNotifier(VQStd::string_view jsonPath, SettingsType type)
    {
        PendingSignal signal;
        signal.m_type = type;
        {
            ScopedLock lock = LockForReading();
            // Copied when the change is queued, not when it is delivered: by then the merge may
            // have ended and popped its path. The back of the stack is the innermost merge.
            signal.m_mergeFilePath = m_mergeFilePathStack.empty() ? IO::FixedMaxPath(InMemoryMergePath) : m_mergeFilePathStack.back();
        }
        // The key is copied because the entry may be delivered by another thread after this call
        // has returned and the caller's text is gone.
        signal.m_jsonPath.assign(jsonPath.data(), jsonPath.size());

        {
            std::scoped_lock lock(m_signalMutex);
            m_pendingSignals.push_back(std::move(signal));
            // The first caller raises the count from 0 to 1 and delivers. A second raises it to 2,
            // sees that 1 was there, lowers it again and leaves. The push comes first under the
            // same mutex, so the deliverer cannot stop without seeing the entry.
            if (m_signalCount.fetch_add(1) != 0)
            {
                // Another call is delivering; it delivers this entry too.
                m_signalCount.fetch_sub(1);
                return;
            }
        }

        // Only the delivering call takes the handlers out of the registry, and it
        // puts them back before it gives up delivering: a call that takes over
        // afterwards always finds them there.
        NotifyEvent localNotifier;
        {
            std::scoped_lock lock(m_notifierMutex);
            localNotifier = std::move(m_notifiers);
            // Publishes the local event so that ClearNotifiers can reach handlers that are no
            // longer in m_notifiers.
            SetDeliveringNotifiers(&localNotifier);
        }
        // A handler that destroys the registry (its owner shutting down on a setting) ends the delivery: nothing of
        // the registry is touched after that, and the handlers taken out go with this call.
        bool destroyed = false;
        m_destroyedWhileDelivering = &destroyed;
        std::deque<PendingSignal> delivering;
        for (;;)
        {
            {
                std::scoped_lock lock(m_signalMutex);
                // Takes the whole batch in one step, so handlers run without the signal mutex. A
                // handler for /a that sets /b adds /b to the emptied queue; the next round
                // delivers it after the current batch.
                delivering.swap(m_pendingSignals);
            }
            if (!delivering.empty())
            {
                DeliverSignals(localNotifier, delivering, destroyed);
                if (destroyed)
                {
                    return;
                }
                delivering.clear();
                continue;
            }
            {
                std::scoped_lock lock(m_notifierMutex);
                // Catches a clear that arrived after the last check in DeliverSignals. Missed
                // here, the cleared handlers would go back into the registry and the flag would
                // wrongly hit a later delivery.
                if (m_clearWhileDelivering)
                {
                    m_clearWhileDelivering = false;
                    localNotifier.DisconnectAllHandlers();
                }
                SetDeliveringNotifiers(nullptr);
                // Handlers that connected during the delivery join after the ones that were there.
                NotifyEvent joinedMeanwhile = std::move(m_notifiers);
                m_notifiers = std::move(localNotifier);
                m_notifiers.ClaimHandlers(joinedMeanwhile);
            }
            {
                std::scoped_lock lock(m_signalMutex);
                // Entries may have been queued since the last swap. Testing for empty and lowering
                // the count under one mutex leaves no gap: a change is either seen here or finds
                // the count at 0 and starts its own delivery.
                if (m_pendingSignals.empty())
                {
                    // Reset before the count is lowered, since the next deliverer may set its own
                    // pointer as soon as the count is 0. Left set, it would lead to a local that
                    // ends with this call.
                    m_destroyedWhileDelivering = nullptr;
                    m_signalCount.fetch_sub(1);
                    return;
                }
            }
            std::scoped_lock lock(m_notifierMutex);
            // Something was queued in between and the count is still held, so this call stays the
            // deliverer and takes the handlers out again, now with those that joined meanwhile.
            localNotifier = std::move(m_notifiers);
            SetDeliveringNotifiers(&localNotifier);
        }
    }
} // namespace VQ
