/*
 * Applies, inverts, compares and serializes edits to a document value, singly or as an ordered
 * patch. Each kind of edit first resolves its paths with LookupPath, which checks them against the
 * current target and yields a container and an entry in it; only then is the target written. A
 * patch runs its operations in order on one target, joins their errors into one outcome and calls
 * a strategy after each step to decide whether to go on. That strategy may change or even destroy
 * the running patch, so each run registers itself with the patch. Inverses must be computed from
 * the state before the edit.
 */
#include <VqCore/DOM/DomPatch.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::Dom
{
    namespace
    {
        using LookupOutcome = VQ::Outcome<PatchOperation::PathContext, VQStd::string>;

        PatchOutcome Failure(VQStd::string message)
        {
            return PatchOutcome::Failure(std::move(message));
        }

        // Adds no separator of its own, so the prefix has to end with the space or punctuation
        // wanted before the path.
        VQStd::string WithPath(const char* prefix, const Path& path)
        {
            VQStd::string message(prefix);
            path.AppendToString(message);
            return message;
        }

        // Both directions of serialization use these texts: GetDomRepresentation writes them and
        // CreateFromDomRepresentation searches them, so a new type needs an entry here and in that
        // function's list of types. A type outside the enumeration falls out of the switch and
        // gives null, which the writer checks for.
        const char* OpText(PatchOperation::Type type)
        {
            switch (type)
            {
            case PatchOperation::Type::Add:
                return "add";
            case PatchOperation::Type::Remove:
                return "remove";
            case PatchOperation::Type::Replace:
                return "replace";
            case PatchOperation::Type::Copy:
                return "copy";
            case PatchOperation::Type::Move:
                return "move";
            case PatchOperation::Type::Test:
                return "test";
            }
            return nullptr;
        }

        // The text is copied into the value because ToString's result is a temporary that is gone
        // when this function returns.
        Value PathValue(const Path& path)
        {
            Value value;
            value.CopyFromString(path.ToString());
            return value;
        }

        // The value at the context's entry; the entry has been checked to exist.
        Value ValueAt(PatchOperation::PathContext& context)
        {
            // Reading through a const reference selects the const accessors, so looking at a
            // member cannot create it. The result is returned by value and therefore stays usable
            // after RemoveAt has taken the element out, which ApplyMove relies on.
            const Value& container = context.m_container;
            if (context.m_entry.IsIndex())
            {
                return container.ArrayAt(static_cast<std::size_t>(context.m_entry.GetIndex()));
            }
            return container[context.m_entry.GetKey()];
        }

        // Relies on a lookup with PathMustExist: the entry is then an existing index or key, so
        // erasing needs no checks here. Erasing an index shifts the later elements down by one, so
        // indices behind it that were worked out earlier no longer name the same elements.
        void RemoveAt(PatchOperation::PathContext& context)
        {
            Value& container = context.m_container;
            if (context.m_entry.IsIndex())
            {
                container.ArrayErase(container.MutableArrayBegin() + static_cast<std::ptrdiff_t>(context.m_entry.GetIndex()));
            }
            else
            {
                container.EraseMember(context.m_entry.GetKey());
            }
        }

        //! Inserts before an index, appends at the count or end of array, sets a key.
        void InsertAt(PatchOperation::PathContext& context, Value value)
        {
            Value& container = context.m_container;
            const PathEntry& entry = context.m_entry;
            // The key test comes first and the end-of-array test precedes the comparison, so
            // GetIndex is asked only of an entry that is an index. With three elements, index 3
            // and the end-of-array entry both append, while index 1 inserts before the second
            // element.
            if (entry.IsKey())
            {
                container[entry.GetKey()] = std::move(value);
            }
            else if (entry.IsEndOfArray() || entry.GetIndex() == container.ArraySize())
            {
                container.ArrayPushBack(std::move(value));
            }
            else
            {
                container.ArrayInsert(container.MutableArrayBegin() + static_cast<std::ptrdiff_t>(entry.GetIndex()), std::move(value));
            }
        }

        //! The mutable child lookup, step by step; a step into a value of the wrong
        //! kind finds nothing instead of raising the containers' mismatch assertion,
        //! since patch paths often come from outside.
        template<class V>
        V* FindContainer(V& root, const Path& path)
        {
            // An empty path runs no step and gives the root itself. The constness of the root
            // decides the lookup: GetInverse and DenormalizePath pass a const root and only read,
            // while LookupPath passes a mutable one so that the found container can be edited.
            V* current = &root;
            for (const PathEntry& entry : path)
            {
                // A node accepts both kinds of entry, since it has named properties and indexed
                // children; an object takes keys only and an array takes indices only.
                const bool fits = entry.IsKey() ? (current->IsObject() || current->IsNode()) : (current->IsArray() || current->IsNode());
                if constexpr (std::is_const_v<V>)
                {
                    current = fits ? current->FindChild(entry) : nullptr;
                }
                else
                {
                    current = fits ? current->FindMutableChild(entry) : nullptr;
                }
                if (!current)
                {
                    return nullptr;
                }
            }
            return current;
        }

        // On failure the value is dropped and only the error is passed on, so callers of the
        // by-value functions never see a partly edited document.
        VQ::Outcome<Value, VQStd::string> ToValueOutcome(PatchOutcome&& outcome, Value&& value)
        {
            if (!outcome.IsSuccess())
            {
                return VQ::Outcome<Value, VQStd::string>::Failure(outcome.GetError());
            }
            return VQ::Outcome<Value, VQStd::string>::Success(std::move(value));
        }
    } // namespace

    // The constructors do not check that the type suits the payload. The accessors, the comparison
    // and the serialization expect a value with Add, Replace and Test, and a source path with Copy
    // and Move; the factories below keep that pairing.
    PatchOperation::PatchOperation(Path destinationPath, Type type, Value value)
        : m_valueOrSourcePath(std::move(value))
        , m_destinationPath(std::move(destinationPath))
        , m_type(type)
    {
    }

    PatchOperation::PatchOperation(Path destinationPath, Type type, Path sourcePath)
        : m_valueOrSourcePath(std::move(sourcePath))
        , m_destinationPath(std::move(destinationPath))
        , m_type(type)
    {
    }

    // Leaves the payload in its default state, which is right for Remove, since it needs nothing
    // but its path.
    PatchOperation::PatchOperation(Path destinationPath, Type type)
        : m_destinationPath(std::move(destinationPath))
        , m_type(type)
    {
    }

    PatchOperation PatchOperation::AddOperation(Path destinationPath, Value value)
    {
        return PatchOperation(std::move(destinationPath), Type::Add, std::move(value));
    }
    PatchOperation PatchOperation::RemoveOperation(Path pathToRemove)
    {
        return PatchOperation(std::move(pathToRemove), Type::Remove);
    }
    PatchOperation PatchOperation::ReplaceOperation(Path destinationPath, Value value)
    {
        return PatchOperation(std::move(destinationPath), Type::Replace, std::move(value));
    }
    // The destination comes first and the source second. Both are paths, so swapped arguments
    // compile without a complaint and reverse the direction of the copy or, in the next factory,
    // of the move.
    PatchOperation PatchOperation::CopyOperation(Path destinationPath, Path sourcePath)
    {
        return PatchOperation(std::move(destinationPath), Type::Copy, std::move(sourcePath));
    }
    PatchOperation PatchOperation::MoveOperation(Path destinationPath, Path sourcePath)
    {
        return PatchOperation(std::move(destinationPath), Type::Move, std::move(sourcePath));
    }
    PatchOperation PatchOperation::TestOperation(Path testPath, Value value)
    {
        return PatchOperation(std::move(testPath), Type::Test, std::move(value));
    }

    // On an operation without a value this asserts and returns a shared null. The fallback is
    // static because a reference is returned and must stay valid after the call; GetSourcePath
    // does the same with an empty path.
    const Value& PatchOperation::GetValue() const
    {
        static const Value s_null;
        const Value* value = std::get_if<Value>(&m_valueOrSourcePath);
        if (!value)
        {
            VQ_Assert(false, "PatchOperation::GetValue called on an operation without a value");
            return s_null;
        }
        return *value;
    }

    const Path& PatchOperation::GetSourcePath() const
    {
        static const Path s_empty;
        const Path* path = std::get_if<Path>(&m_valueOrSourcePath);
        if (!path)
        {
            VQ_Assert(false, "PatchOperation::GetSourcePath called on an operation without a source path");
            return s_empty;
        }
        return *path;
    }

    // Only the parts that matter for the type are compared: values by content, not by identity,
    // and for Remove just the path. An operation whose payload does not match its type equals
    // nothing, itself included, because both payload pointers must be set.
    bool PatchOperation::operator==(const PatchOperation& rhs) const
    {
        if (m_type != rhs.m_type)
        {
            return false;
        }
        switch (m_type)
        {
        case Type::Add:
        case Type::Replace:
        case Type::Test:
            {
                const Value* lhsValue = std::get_if<Value>(&m_valueOrSourcePath);
                const Value* rhsValue = std::get_if<Value>(&rhs.m_valueOrSourcePath);
                return m_destinationPath == rhs.m_destinationPath && lhsValue && rhsValue &&
                    Utils::DeepCompareIsEqual(*lhsValue, *rhsValue);
            }
        case Type::Remove:
            return m_destinationPath == rhs.m_destinationPath;
        case Type::Copy:
        case Type::Move:
            {
                const Path* lhsSource = std::get_if<Path>(&m_valueOrSourcePath);
                const Path* rhsSource = std::get_if<Path>(&rhs.m_valueOrSourcePath);
                return m_destinationPath == rhs.m_destinationPath && lhsSource && rhsSource && *lhsSource == *rhsSource;
            }
        }
        VQ_Assert(false, "PatchOperation::GetDomRepresentation: invalid patch type specified");
        return false;
    }

    // Turns a path into a container and the entry within it, without editing that container. The
    // flags state how strict the last entry is: it must exist, it may be the position one past the
    // end, or only its parent has to be there. Errors come back as text; they raise no assertion,
    // as a bad path is ordinary input.
    LookupOutcome PatchOperation::LookupPath(Value& rootElement, const Path& path, ExistenceCheckFlags flags)
    {
        // A working copy, because the last entry is split off below while the caller's path must
        // stay whole.
        Path target = path;
        if (target.IsEmpty())
        {
            // Edits through this context change the temporary array, never the root.
            auto owned = std::make_unique<Value>(Dom::Type::Array);
            owned->ArrayPushBack(rootElement);
            Value& container = *owned;
            // The root has no parent container, so it is wrapped as element 0 of a temporary array
            // and can be described like other elements. The context takes ownership of that array;
            // moving the pointer does not move the array, so the reference to it stays valid as
            // long as the context lives.
            return LookupOutcome::Success(PathContext{ container, PathEntry(u64(0)), std::move(owned) });
        }

        // With exactly AllowInsertPosition this check is skipped, and an end-of-array entry
        // further inside the path is dealt with below by the lookup on a copy.
        if (flags != AllowInsertPosition)
        {
            for (std::size_t i = 0; i < target.Size(); ++i)
            {
                // Even where inserting is allowed, an end-of-array entry is accepted only as the
                // last one: it names a place behind the last element, so there is nothing there to
                // step into.
                const bool allowed = (flags & AllowInsertPosition) != 0 && i + 1 == target.Size();
                if (target[i].IsEndOfArray() && !allowed)
                {
                    return LookupOutcome::Failure("Append to array index (\"-\") specified for path that must already exist");
                }
            }
        }

        // After the pop, target names the container and last names the place in it. The empty path
        // has already returned, so there is an entry to take.
        PathEntry last = target.Back();
        target.Pop();
        // The mutable lookup resolves an inner end-of-array entry by appending a
        // null element, on which the next step always fails; such a path is
        // resolved on a copy so that the failed edit leaves the target unchanged.
        Value probe;
        // Asked after the pop, so it concerns only the steps leading to the container; an
        // end-of-array entry in last position does not count.
        const bool innerEndOfArray = target.ContainsNormalizedEntries();
        if (innerEndOfArray)
        {
            probe = rootElement;
        }
        // The lookup is the mutable one even when the caller only wants a check, because the
        // context has to offer a container that can be edited.
        Value* container = FindContainer(innerEndOfArray ? probe : rootElement, target);
        if (!container)
        {
            return LookupOutcome::Failure(WithPath("Path not found: ", target));
        }

        if (last.IsIndex() || last.IsEndOfArray())
        {
            if (!container->IsArray() && !container->IsNode())
            {
                return LookupOutcome::Failure("Array index specified for a value that is not an array or node");
            }
            if (last.IsIndex())
            {
                const u64 index = last.GetIndex();
                const u64 count = container->ArraySize();
                // For an array of three elements, indices 0 to 2 pass with each flag. Index 3
                // passes only with AllowInsertPosition, where it means appending, and index 4 is
                // refused. An empty array therefore accepts index 0 for an insertion and nothing
                // else.
                if (!(index < count || ((flags & AllowInsertPosition) != 0 && index == count)))
                {
                    return LookupOutcome::Failure("Array index out of bounds");
                }
            }
        }
        else
        {
            if (!container->IsObject() && !container->IsNode())
            {
                return LookupOutcome::Failure("Key specified for a value that is not an object or node");
            }
            // Only PathMustExist asks for the key itself. An add or a copy may name a key that the
            // container lacks, and the write then creates the member.
            if ((flags & PathMustExist) != 0 && !container->HasMember(last.GetKey()))
            {
                return LookupOutcome::Failure("Key not found in container");
            }
        }
        // The container found here belongs to the local probe, so a context referring to it would
        // dangle after the return. Failing only now lets the checks above report their more
        // specific reasons first.
        if (innerEndOfArray)
        {
            return LookupOutcome::Failure(WithPath("Path not found: ", target));
        }
        // The container lies inside the caller's root, so no temporary is owned. The context holds
        // a reference and must be used before the root is changed by other means.
        return LookupOutcome::Success(PathContext{ *container, std::move(last), nullptr });
    }

    PatchOutcome PatchOperation::ApplyAdd(Value& rootElement) const
    {
        if (m_destinationPath.IsEmpty())
        {
            // An add at the root replaces the whole target, as in JSON Patch; the lookup's context would
            // only change a copy.
            rootElement = GetValue();
            return PatchOutcome::Success();
        }
        LookupOutcome context = LookupPath(rootElement, m_destinationPath, AllowInsertPosition);
        if (!context.IsSuccess())
        {
            return Failure(context.GetError());
        }
        // The context is a local, non-const object, so taking away the const that GetValue adds is
        // valid. The inserted value is a copy, which leaves the operation ready to be applied
        // again.
        InsertAt(const_cast<PathContext&>(context.GetValue()), GetValue());
        return PatchOutcome::Success();
    }

    PatchOutcome PatchOperation::ApplyRemove(Value& rootElement) const
    {
        LookupOutcome context = LookupPath(rootElement, m_destinationPath, PathMustExist);
        if (!context.IsSuccess())
        {
            return Failure(context.GetError());
        }
        RemoveAt(const_cast<PathContext&>(context.GetValue()));
        return PatchOutcome::Success();
    }

    PatchOutcome PatchOperation::ApplyReplace(Value& rootElement) const
    {
        LookupOutcome context = LookupPath(rootElement, m_destinationPath, PathMustExist);
        if (!context.IsSuccess())
        {
            return Failure(context.GetError());
        }
        // The lookup above serves only as a check. The write goes from the root along the path and
        // not through the context, which for an empty path holds just a temporary array around a
        // copy of the root.
        rootElement[m_destinationPath] = GetValue();
        return PatchOutcome::Success();
    }

    PatchOutcome PatchOperation::ApplyCopy(Value& rootElement) const
    {
        const Path& sourcePath = GetSourcePath();
        LookupOutcome source = LookupPath(rootElement, sourcePath, PathMustExist);
        if (!source.IsSuccess())
        {
            return Failure(source.GetError());
        }
        // Both paths are checked before anything is written, so a copy with a bad source or
        // destination leaves the document's content as it was.
        LookupOutcome destination = LookupPath(rootElement, m_destinationPath, ParentMustExist);
        if (!destination.IsSuccess())
        {
            return Failure(destination.GetError());
        }
        // The source is taken into a separate value before the destination is written. Copying
        // /a/b onto /a, for example, replaces the very container that holds the source, and the
        // separate value keeps it alive until the assignment is done.
        Value copy = static_cast<const Value&>(rootElement)[sourcePath];
        rootElement[m_destinationPath] = std::move(copy);
        return PatchOutcome::Success();
    }

    PatchOutcome PatchOperation::ApplyMove(Value& rootElement) const
    {
        // A copy shares the containers until the mutable lookups below detach the ones on the source's
        // path; it is what a failed move puts back, members in their order, which inserting the value
        // again at its key would not keep. Taken first, so that no context points into shared containers.
        Value before = rootElement;
        LookupOutcome source = LookupPath(rootElement, GetSourcePath(), PathMustExist);
        if (!source.IsSuccess())
        {
            return Failure(source.GetError());
        }
        const Path& sourcePath = GetSourcePath();
        // The source is a proper prefix of the destination, as in moving /a to /a/b. An empty
        // source with a longer destination is caught here too, because an empty range matches the
        // start of each path. Equal paths pass, since the destination has to be strictly longer.
        if (m_destinationPath.Size() > sourcePath.Size() && std::equal(sourcePath.begin(), sourcePath.end(), m_destinationPath.begin()))
        {
            // A value cannot be moved into itself; refused before anything is removed.
            Path parent = m_destinationPath;
            // The error names the destination's parent, which is the path that would no longer
            // resolve once the source had been taken out.
            parent.Pop();
            return Failure(WithPath("Path not found: ", parent));
        }
        PathContext& sourceContext = const_cast<PathContext&>(source.GetValue());
        // The value has to be fetched before RemoveAt, since the context's index or key no longer
        // names it afterwards.
        Value moved = ValueAt(sourceContext);
        RemoveAt(sourceContext);
        if (m_destinationPath.IsEmpty())
        {
            rootElement = std::move(moved); // the moved value becomes the whole target
            return PatchOutcome::Success();
        }

        // The destination is read after the removal, as in JSON Patch: the removal may have shifted indices.
        // When it does not resolve, the target goes back to what it was, so a failed move changes nothing.
        LookupOutcome destination = LookupPath(rootElement, m_destinationPath, AllowInsertPosition);
        // Take [a, b, c] and a move from /0 to /2: after the removal [b, c] is left, index 2
        // equals the count and the result is [b, c, a]. A move from /0 to /3 is refused, because 3
        // lies beyond the shortened array, and the saved value is put back.
        if (!destination.IsSuccess())
        {
            rootElement = std::move(before);
            return Failure(destination.GetError());
        }
        InsertAt(const_cast<PathContext&>(destination.GetValue()), std::move(moved));
        return PatchOutcome::Success();
    }

    // Changes no content of the document. A path that does not resolve and a value that differs
    // both fail, but with different messages, so the caller can tell them apart.
    PatchOutcome PatchOperation::ApplyTest(Value& rootElement) const
    {
        LookupOutcome context = LookupPath(rootElement, m_destinationPath, PathMustExist);
        if (!context.IsSuccess())
        {
            return Failure(context.GetError());
        }
        const Value& current = static_cast<const Value&>(rootElement)[m_destinationPath];
        if (!Utils::DeepCompareIsEqual(current, GetValue()))
        {
            return Failure("Test failed, values don't match");
        }
        return PatchOutcome::Success();
    }

    // Failures are returned, not thrown. The final return is reached only by a type value that
    // matches no case.
    PatchOutcome PatchOperation::ApplyInPlace(Value& rootElement) const
    {
        switch (m_type)
        {
        case Type::Add:
            return ApplyAdd(rootElement);
        case Type::Remove:
            return ApplyRemove(rootElement);
        case Type::Replace:
            return ApplyReplace(rootElement);
        case Type::Copy:
            return ApplyCopy(rootElement);
        case Type::Move:
            return ApplyMove(rootElement);
        case Type::Test:
            return ApplyTest(rootElement);
        }
        return Failure("Unsupported DOM patch operation specified");
    }

    // The document is taken by value, so the edits go to this function's own copy and the caller
    // gets either the edited document or an error.
    VQ::Outcome<Value, VQStd::string> PatchOperation::Apply(Value rootElement) const
    {
        PatchOutcome outcome = ApplyInPlace(rootElement);
        return ToValueOutcome(std::move(outcome), std::move(rootElement));
    }

    // Replaces an end-of-array entry in last position by the container's current element count:
    // with three elements in /list, the path /list/- becomes /list/3. Paths that end otherwise are
    // left alone and count as success, and on failure the path is unchanged because the work is
    // done on a separate copy.
    bool PatchOperation::DenormalizePath(Path& path, const Value& rootElement)
    {
        if (path.IsEmpty() || !path.Back().IsEndOfArray())
        {
            return true;
        }
        Path parent = path;
        parent.Pop();
        // The root is const here, so the read-only lookup is used and resolving the path cannot
        // change the document.
        const Value* container = FindContainer(rootElement, parent);
        if (!container || (!container->IsArray() && !container->IsNode()))
        {
            return false;
        }
        parent.Push(u64(container->ArraySize()));
        path = std::move(parent);
        return true;
    }

    // Rewrites the operation's own paths before applying it. The order matters: the index is the
    // count before the edit, so adding to the end of [a, b] becomes an add at index 2, exactly
    // where the new element lands. The rewritten paths stay in the operation even if the
    // application then fails.
    PatchOutcome PatchOperation::ApplyInPlaceAndDenormalize(Value& rootElement)
    {
        constexpr const char* DestinationFailure = "Failed to denormalize patch destination path, an invalid value or path has been specified";
        switch (m_type)
        {
        case Type::Add:
        case Type::Remove:
        case Type::Replace:
            if (!DenormalizePath(m_destinationPath, rootElement))
            {
                return Failure(DestinationFailure);
            }
            break;
        case Type::Copy:
        case Type::Move:
            if (!DenormalizePath(m_destinationPath, rootElement))
            {
                return Failure(DestinationFailure);
            }
            // The payload is asked for with get_if, so an operation without a source path skips
            // this step without raising the assertion in GetSourcePath.
            if (Path* source = std::get_if<Path>(&m_valueOrSourcePath); source && !DenormalizePath(*source, rootElement))
            {
                return Failure("Failed to denormalize patch source path, an invalid value or path has been specified");
            }
            break;
        // A Test keeps its path as written.
        default:
            break;
        }
        return ApplyInPlace(rootElement);
    }

    VQ::Outcome<Value, VQStd::string> PatchOperation::ApplyAndDenormalize(Value rootElement)
    {
        PatchOutcome outcome = ApplyInPlaceAndDenormalize(rootElement);
        return ToValueOutcome(std::move(outcome), std::move(rootElement));
    }

    // Covers the same types whose paths ApplyInPlaceAndDenormalize rewrites; a Test reports false
    // whatever its path holds. For Copy and Move either of the two paths is enough.
    bool PatchOperation::ContainsNormalizedEntries() const
    {
        switch (m_type)
        {
        case Type::Add:
        case Type::Remove:
        case Type::Replace:
            return m_destinationPath.ContainsNormalizedEntries();
        case Type::Copy:
        case Type::Move:
            return m_destinationPath.ContainsNormalizedEntries() || GetSourcePath().ContainsNormalizedEntries();
        default:
            return false;
        }
    }

    // Writes only the members that the type uses, which are the ones CreateFromDomRepresentation
    // asks for: from with Copy and Move, value with Add, Replace and Test. A type without a text
    // asserts and gives an empty object, which the reader refuses because it has no op.
    Value PatchOperation::GetDomRepresentation() const
    {
        Value result(Dom::Type::Object);
        const char* op = OpText(m_type);
        if (!op)
        {
            VQ_Assert(false, "PatchOperation::GetDomRepresentation: invalid patch type specified");
            return result;
        }
        // The text is a string literal from OpText and lives as long as the program, so it needs
        // no copy, unlike the path texts.
        result.AddMember("op", Value(VQStd::string_view(op), false));
        if (m_type == Type::Copy || m_type == Type::Move)
        {
            result.AddMember("from", PathValue(GetSourcePath()));
        }
        result.AddMember("path", PathValue(m_destinationPath));
        if (m_type == Type::Add || m_type == Type::Replace || m_type == Type::Test)
        {
            result.AddMember("value", GetValue());
        }
        return result;
    }

    // Checks op first, since it decides which further members are required. Members that the type
    // does not use are ignored, so a remove with a value still loads. Each missing or wrongly
    // typed member gives a failure that names it.
    VQ::Outcome<PatchOperation, VQStd::string> PatchOperation::CreateFromDomRepresentation(Value domValue)
    {
        using Result = VQ::Outcome<PatchOperation, VQStd::string>;
        if (!domValue.IsObject())
        {
            return Result::Failure("PatchOperation failed to load: PatchOperation must be specified as an Object");
        }

        VQStd::string error;
        // Gives a pointer into domValue, or null with the reason in error. The pointers stay
        // usable because domValue belongs to this function and is not changed while they are in
        // use.
        auto readMember = [&domValue, &error](const char* name, bool mustBeString) -> const Value*
        {
            auto member = domValue.FindMember(VQStd::string_view(name));
            if (member == domValue.MemberEnd())
            {
                error = VQStd::string::format("PatchOperation failed to load: no \"%s\" specified", name);
                return nullptr;
            }
            if (mustBeString && !member->second.IsString())
            {
                error = VQStd::string::format("PatchOperation failed to load: \"%s\" is invalid", name);
                return nullptr;
            }
            return &member->second;
        };

        const Value* op = readMember("op", true);
        if (!op)
        {
            return Result::Failure(error);
        }
        const VQStd::string_view opText = op->GetString();
        const Type types[] = { Type::Add, Type::Remove, Type::Replace, Type::Copy, Type::Move, Type::Test };
        // The comparison is exact, so Add or ADD is refused. All six listed types have a text, so
        // no null is ever compared.
        const Type* type = std::find_if(std::begin(types), std::end(types), [opText](Type t) { return opText == OpText(t); });
        if (type == std::end(types))
        {
            return Result::Failure("PatchOperation failed to create DOM representation: invalid \"op\" specified");
        }

        const Value* path = readMember("path", true);
        if (!path)
        {
            return Result::Failure(error);
        }
        Path destination(path->GetString());

        switch (*type)
        {
        case Type::Remove:
            return Result::Success(RemoveOperation(std::move(destination)));
        case Type::Copy:
        case Type::Move:
            {
                const Value* from = readMember("from", true);
                if (!from)
                {
                    return Result::Failure(error);
                }
                // Copy and Move differ only in their type, so one constructor call serves both
                // instead of the two factories.
                return Result::Success(PatchOperation(std::move(destination), *type, Path(from->GetString())));
            }
        // Reached by Add, Replace and Test. Their value may be of any kind, an explicit null
        // included; only its absence is an error.
        default:
            {
                const Value* value = readMember("value", false);
                if (!value)
                {
                    return Result::Failure(error);
                }
                return Result::Success(PatchOperation(std::move(destination), *type, *value));
            }
        }
    }

    // Builds the operations that undo this one, to be applied in list order. The state must be the
    // document just before this operation runs, because the old values are read from it; given a
    // later state, the inverse would bring back the wrong ones. Nothing is applied here, and a
    // path that cannot be found gives a failure where an old value is needed.
    VQ::Outcome<InverseOperationList, VQStd::string> PatchOperation::GetInverse(Value stateBeforeApplication) const
    {
        using Result = VQ::Outcome<InverseOperationList, VQStd::string>;
        const Value& state = stateBeforeApplication;
        const Value* atDestination = FindContainer(state, m_destinationPath);
        switch (m_type)
        {
        case Type::Add:
            // An add to an existing key overwrites it: with {"a": 1}, adding 2 at /a is undone by
            // putting 1 back. At an index the element found there is only pushed up, so [a, b]
            // with x added at /0 becomes [x, a, b], and removing /0 undoes it.
            if (atDestination && (m_destinationPath.IsEmpty() || m_destinationPath.Back().IsKey()))
            {
                return Result::Success({ ReplaceOperation(m_destinationPath, *atDestination) });
            }
            return Result::Success({ RemoveOperation(m_destinationPath) });
        case Type::Remove:
            if (!atDestination)
            {
                return Result::Failure(WithPath("Unable to invert DOM remove patch, source path not found: ", m_destinationPath));
            }
            // Adding at the same index inserts before whatever has moved there: [a, b, c] without
            // /1 is [a, c], and adding b at /1 gives [a, b, c] again. For the former last element
            // the index equals the count, which appends.
            return Result::Success({ AddOperation(m_destinationPath, *atDestination) });
        case Type::Replace:
            if (!atDestination)
            {
                return Result::Failure(WithPath("Unable to invert DOM replace patch, source path not found: ", m_destinationPath));
            }
            return Result::Success({ ReplaceOperation(m_destinationPath, *atDestination) });
        case Type::Copy:
            if (!atDestination)
            {
                // A copy to a key its container lacks makes that member; taking it away again undoes the copy.
                if (!m_destinationPath.IsEmpty() && m_destinationPath.Back().IsKey())
                {
                    Path parent = m_destinationPath;
                    parent.Pop();
                    const Value* container = FindContainer(state, parent);
                    if (container && (container->IsObject() || container->IsNode()))
                    {
                        return Result::Success({ RemoveOperation(m_destinationPath) });
                    }
                }
                return Result::Failure(WithPath("Unable to invert DOM copy patch, source path not found: ", m_destinationPath));
            }
            // A copy writes over what the destination held, so putting the old value back is
            // enough; the source was never changed.
            return Result::Success({ ReplaceOperation(m_destinationPath, *atDestination) });
        case Type::Move:
            {
                const Value* atSource = FindContainer(state, GetSourcePath());
                if (!atSource)
                {
                    return Result::Failure(WithPath("Unable to invert DOM copy patch, source path not found: ", m_destinationPath));
                }
                if (m_destinationPath.IsEmpty())
                {
                    return Result::Success({ ReplaceOperation(m_destinationPath, state) }); // the whole target was replaced
                }
                // Only a key is overwritten by the move: its old value is put back, and when the source lay
                // inside that value (a value moved up onto an ancestor) that alone restores the source too; the
                // value goes back to an unrelated source by an add. At an index, or at a key that did not exist,
                // the moved value was inserted, and moving it back undoes the move.
                if (atDestination && m_destinationPath.Back().IsKey())
                {
                    const Path& source = GetSourcePath();
                    // With {"a": {"b": 1}}, moving /a/b to /a leaves {"a": 1}. Replacing /a by its
                    // old object brings back b as well, so a further add for the source would be
                    // superfluous.
                    const bool sourceInside = source.Size() > m_destinationPath.Size() &&
                        std::equal(m_destinationPath.begin(), m_destinationPath.end(), source.begin());
                    if (sourceInside)
                    {
                        return Result::Success({ ReplaceOperation(m_destinationPath, *atDestination) });
                    }
                    // With {"a": 1, "b": 2}, moving /a to /b leaves {"b": 1}. The first operation
                    // sets b back to 2 and the second adds a with 1 again.
                    return Result::Success({ ReplaceOperation(m_destinationPath, *atDestination), AddOperation(source, *atSource) });
                }
                // A move back names the source as its destination, whose container must exist before the move
                // back removes anything. When both are keys it does; an index that was the last element of its
                // array is gone, and a value moved onto an ancestor's index replaced that container. The moved
                // value is then taken out and added at the source instead.
                if (!GetSourcePath().IsEmpty() && GetSourcePath().Back().IsKey() && m_destinationPath.Back().IsKey())
                {
                    // The destination key did not exist before the move, as the branch above
                    // returns otherwise. Moving /a to a new key /b is thus undone by a move from
                    // /b to /a; the factory takes the destination first.
                    return Result::Success({ MoveOperation(GetSourcePath(), m_destinationPath) });
                }
                // Moving /1 to /0 in [a, b] gives [b, a]. Removing /0 leaves [a], and adding b at
                // /1 appends it, since 1 equals the count. The removal has to come first so that
                // the source index is read against the same array as before.
                return Result::Success({ RemoveOperation(m_destinationPath), AddOperation(GetSourcePath(), *atSource) });
            }
        case Type::Test:
            // A Test changes nothing, so it is its own inverse and checks the same value when the
            // document has been taken back.
            return Result::Success({ *this });
        }
        return Result::Failure("Unable to invert DOM patch, unknown type specified");
    }

    // ---- Patch ----

    namespace PatchApplicationStrategy
    {
        // The outcome in the state gathers all steps so far, so this stops after the first failing
        // operation. Edits already made stay in the target, as no strategy rolls anything back.
        void HaltOnFailure(PatchApplicationState& state)
        {
            if (!state.m_outcome.IsSuccess())
            {
                state.m_shouldContinue = false;
            }
        }

        // Does nothing on purpose: the walk goes on by default. The failures are still collected,
        // so the patch as a whole reports failure even though its other operations took effect.
        void IgnoreFailureAndContinue(PatchApplicationState&)
        {
        }
    } // namespace PatchApplicationStrategy

    namespace
    {
        // An empty strategy is reported as the function wrapper of the container
        // layer reports it, and the application goes on as if it did nothing.
        void CallStrategy(const PatchStrategyFunction& strategy, PatchApplicationState& state)
        {
            if (!strategy)
            {
                VQ_Assert(false, "Bad function call!");
                return;
            }
            strategy(state);
        }
    } // namespace

    // Once an outcome has failed it stays failed: a later success changes nothing, and further
    // errors are added on lines of their own. Failures "x" and then "y" give "x", a line break and
    // "y", in the order of the operations.
    void CombinePatchOutcomes(PatchOutcome& existing, PatchOutcome&& next)
    {
        if (next.IsSuccess())
        {
            return;
        }
        if (existing.IsSuccess())
        {
            existing = PatchOutcome::Failure(next.GetError());
            return;
        }
        VQStd::string combined = existing.GetError();
        combined.push_back('\n');
        combined.append(next.GetError().data(), next.GetError().size());
        existing = PatchOutcome::Failure(std::move(combined));
    }

    Patch::Patch(std::initializer_list<PatchOperation> init)
        : m_operations(init.begin(), init.end())
    {
    }

    // The count of operations put in front is this object's own history, told to its own walks only: a copy
    // starts without any, and an assignment, which replaces the operations, leaves it as it is.
    Patch::Patch(const Patch& other)
        : m_operations(other.m_operations)
    {
    }

    // Only the operations move. Walks that run on the other patch stay registered there, because
    // each refers to the patch object and not to the operations it held.
    Patch::Patch(Patch&& other) noexcept(std::is_nothrow_move_constructible_v<OperationContainer>)
        : m_operations(std::move(other.m_operations))
    {
    }

    // Walks registered with this object stay registered as well: a strategy may assign a new list
    // during a run, and the walk then goes on at its next position in that list, checked against
    // the new size.
    Patch& Patch::operator=(const Patch& other)
    {
        m_operations = other.m_operations;
        return *this;
    }

    Patch& Patch::operator=(Patch&& other) noexcept(std::is_nothrow_move_assignable_v<OperationContainer>)
    {
        m_operations = std::move(other.m_operations);
        return *this;
    }

    Patch::~Patch()
    {
        // Each running walk lives in the stack frame of an apply call that is still active further
        // up. All of them are told, from the innermost outwards, since a strategy can start a
        // second run of the same patch inside the first.
        for (Walk* walk = m_walks; walk; walk = walk->m_outer)
        {
            walk->m_patchEnded = true;
        }
    }

    // Registers one walk with the patch for as long as it runs, unless the patch ended under it.
    class Patch::WalkScope
    {
    public:
        explicit WalkScope(const Patch& patch)
            : m_patch(patch)
        {
            // The walks form a linked list through their own stack objects, newest first, so
            // registering needs no allocation.
            m_walk.m_outer = patch.m_walks;
            patch.m_walks = &m_walk;
        }
        ~WalkScope()
        {
            // After the patch has ended, m_patch refers to a destroyed object and must not be
            // touched. Otherwise this walk is the head of the list, because nested runs finish
            // before the ones around them, and restoring the outer walk unlinks it.
            if (!m_walk.m_patchEnded)
            {
                m_patch.m_walks = m_walk.m_outer;
            }
        }
        // The patch stores the address of m_walk, which a copy would not share.
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

        bool PatchEnded() const { return m_walk.m_patchEnded; }

    private:
        const Patch& m_patch;
        Walk m_walk;
    };

    // The order counts: the same operations in a different sequence make a different patch.
    bool Patch::operator==(const Patch& rhs) const
    {
        return m_operations.size() == rhs.m_operations.size() && std::equal(m_operations.begin(), m_operations.end(), rhs.m_operations.begin());
    }

    void Patch::Pop()
    {
        if (m_operations.empty())
        {
            VQ_Assert(false, "VQStd::deque::pop_back - no element to pop!");
            return;
        }
        m_operations.pop_back();
    }

    const PatchOperation& Patch::At(std::size_t index) const
    {
        // A bad index asserts and gives a shared default operation, so the returned reference is
        // valid either way.
        if (index >= m_operations.size())
        {
            VQ_Assert(false, "Patch: operation index %zu is out of range", index);
            static const PatchOperation s_empty;
            return s_empty;
        }
        return m_operations[index];
    }

    const PatchOperation& Patch::operator[](std::size_t index) const
    {
        return At(index);
    }

    PatchOperation& Patch::operator[](std::size_t index)
    {
        if (index >= m_operations.size())
        {
            VQ_Assert(false, "Patch: operation index %zu is out of range", index);
            static PatchOperation s_discarded;
            // The fallback is reset on each bad access, so what one caller writes into it does not
            // show up for the next. Such writes never reach the patch.
            s_discarded = PatchOperation();
            return s_discarded;
        }
        return m_operations[index];
    }

    // Applies each operation to the target as the earlier ones left it, so paths have to be
    // written for that intermediate state. There is no rollback: after a failure the target keeps
    // the successful edits. The strategy is called after every operation, successful or not.
    PatchOutcome Patch::ApplyInPlace(Value& target, PatchStrategyFunction strategy) const
    {
        PatchApplicationState state;
        state.m_patch = this;
        state.m_target = &target;
        const WalkScope walk(*this);
        // Walked by position and checked against the size after every step: the strategy may change the patch (queue
        // a follow-up, drop the rest), which would leave an iterator into the operations pointing at freed storage.
        // Operations it puts in front lie behind the step already taken; the walk moves past them.
        for (std::size_t index = 0; index < m_operations.size(); ++index)
        {
            // This reference must not be used after the strategy has been called, since a change
            // to the list may move or free the operation.
            const PatchOperation& operation = m_operations[index];
            state.m_operation = &operation;
            CombinePatchOutcomes(state.m_outcome, operation.ApplyInPlace(target));
            // Taken just before the call, so that the difference afterwards counts only what the
            // strategy itself put in front during this step.
            const std::size_t frontInsertions = m_frontInsertions;
            CallStrategy(strategy, state);
            // This has to be the first check after the call: the loop condition, the index
            // correction and m_frontInsertions all read the patch, while the outcome lies in the
            // local state and is still there to return.
            if (walk.PatchEnded())
            {
                // The strategy ended the patch: what has been applied stays, and nothing of the patch is read again.
                return state.m_outcome;
            }
            if (!state.m_shouldContinue)
            {
                break;
            }
            // If the strategy puts X and Y in front while A of [A, B, C] is current at index 0,
            // the list is [X, Y, A, B, C]. Adding 2 brings the index back to A, and the loop's
            // increment goes on to B, so A is not applied twice.
            index += m_frontInsertions - frontInsertions;
        }
        return state.m_outcome;
    }

    // Runs like ApplyInPlace but rewrites the operations on the way, each against the target at
    // its turn: two adds to the end of a list with one element become adds at index 1 and index 2.
    // Afterwards the patch holds fixed positions that belong to this target.
    PatchOutcome Patch::ApplyInPlaceAndDenormalize(Value& target, PatchStrategyFunction strategy)
    {
        PatchApplicationState state;
        state.m_patch = this;
        state.m_target = &target;
        const WalkScope walk(*this);
        for (std::size_t index = 0; index < m_operations.size(); ++index)
        {
            PatchOperation& operation = m_operations[index];
            state.m_operation = &operation;
            CombinePatchOutcomes(state.m_outcome, operation.ApplyInPlaceAndDenormalize(target));
            const std::size_t frontInsertions = m_frontInsertions;
            CallStrategy(strategy, state);
            if (walk.PatchEnded())
            {
                // The strategy ended the patch: what has been applied stays, and nothing of the patch is read again.
                return state.m_outcome;
            }
            if (!state.m_shouldContinue)
            {
                break;
            }
            index += m_frontInsertions - frontInsertions;
        }
        return state.m_outcome;
    }

    // Works on its own copy of the document. One failed operation makes the whole result a
    // failure, even under a strategy that goes on; a caller who wants to keep the partial result
    // has to use ApplyInPlace.
    VQ::Outcome<Value, VQStd::string> Patch::Apply(Value source, PatchStrategyFunction strategy) const
    {
        PatchOutcome outcome = ApplyInPlace(source, std::move(strategy));
        return ToValueOutcome(std::move(outcome), std::move(source));
    }

    VQ::Outcome<Value, VQStd::string> Patch::ApplyAndDenormalize(Value source, PatchStrategyFunction strategy)
    {
        PatchOutcome outcome = ApplyInPlaceAndDenormalize(source, std::move(strategy));
        return ToValueOutcome(std::move(outcome), std::move(source));
    }

    bool Patch::ContainsNormalizedEntries() const
    {
        return std::any_of(m_operations.begin(), m_operations.end(), [](const PatchOperation& op) { return op.ContainsNormalizedEntries(); });
    }

    // An empty patch gives an empty array, and CreateFromDomRepresentation reads that back as an
    // empty patch.
    Value Patch::GetDomRepresentation() const
    {
        Value result(Dom::Type::Array);
        for (const PatchOperation& operation : m_operations)
        {
            result.ArrayPushBack(operation.GetDomRepresentation());
        }
        return result;
    }

    // All or nothing: the first element that does not load ends the reading with its error, and
    // the operations read before it are discarded. The error does not say which element it was.
    VQ::Outcome<Patch, VQStd::string> Patch::CreateFromDomRepresentation(Value domValue)
    {
        using Result = VQ::Outcome<Patch, VQStd::string>;
        if (!domValue.IsArray())
        {
            return Result::Failure("Patch must be an array");
        }
        Patch patch;
        for (const Value& element : domValue.GetArray())
        {
            auto operation = PatchOperation::CreateFromDomRepresentation(element);
            if (!operation.IsSuccess())
            {
                return Result::Failure(operation.GetError());
            }
            patch.PushBack(operation.GetValue());
        }
        return Result::Success(std::move(patch));
    }
} // namespace VQ::Dom
