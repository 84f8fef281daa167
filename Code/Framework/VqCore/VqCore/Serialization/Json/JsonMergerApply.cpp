/*
 * Applies patches to a rapidjson value in place, in two forms: a JSON Patch, which is an array of
 * operations, and a JSON Merge Patch, which is a tree of members laid over the target. ApplyPatch
 * checks each entry in order and hands it to the handler for its operation; move and copy first
 * resolve their source through ApplyPatch_GetFromValue, and add, move and copy write through
 * ApplyPatch_AddValue. ApplyMergePatch recurses over a private copy of its patch instead. Nesting
 * is measured before the recursive work starts, and result codes are combined along the way, with
 * a halted code ending an operation list early.
 */
#include <VqCore/Serialization/Json/JsonMerger.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        using Pointer = rapidjson::Pointer;

        // Files the outcome under the Merge task. Callers return or combine the code that comes
        // back, not the outcome they passed in.
        ResultCode Report(JsonApplyPatchSettings& settings, VQStd::string_view message, Outcomes outcome, VQStd::string_view path)
        {
            return Result(settings.m_issueCallback, message, Tasks::Merge, outcome, path);
        }

        // Turns the parsed pointer back into text, so that success reports and messages can name
        // the place in the target. The text is copied out because the buffer ends with this call.
        VQStd::string TargetText(const Pointer& path)
        {
            rapidjson::StringBuffer buffer;
            path.Stringify(buffer);
            return VQStd::string(buffer.GetString(), buffer.GetSize());
        }

        //! The entry's "value" member, or null after reporting it missing for the named operation.
        const rapidjson::Value* FindPatchValue(const rapidjson::Value& entry, const char* operation, StackedString& entryPath,
                                               JsonApplyPatchSettings& settings, ResultCode& missing)
        {
            auto value = entry.FindMember("value");
            if (value != entry.MemberEnd())
            {
                return &value->value;
            }
            // The scope lasts until the return, so the report names the field itself, such as
            // /3/value for the fourth entry. The code goes out through the missing parameter,
            // which is written in this case alone; callers read it only after a null return.
            ScopedStackedString member(entryPath, "value");
            const VQStd::string message = VQStd::string("The required field \"value\" for \"") + operation + "\" operation is missing.";
            missing = Report(settings, message, Outcomes::Missing, entryPath);
            return nullptr;
        }

        // Needs a path with at least one token: the count is unsigned, so subtracting from zero
        // would wrap. For /a/b the result is /a, and for /a it has no tokens and resolves to the
        // document itself. The result borrows the token array of the path it is given, so it must
        // not outlive that path.
        Pointer ParentOf(const Pointer& path)
        {
            return Pointer(path.GetTokens(), path.GetTokenCount() - 1);
        }

        // Has the same precondition as ParentOf: a path without tokens has no last one to refer
        // to. The reference points into the path.
        const Pointer::Token& LastToken(const Pointer& path)
        {
            return path.GetTokens()[path.GetTokenCount() - 1];
        }

        // The whole token names the member, zero bytes included, as resolving the pointer reads it: cut at the
        // first zero byte, "add" and "remove" at /a\u0000b changed the member a instead.
        VQStd::string_view TokenName(const Pointer::Token& token)
        {
            return VQStd::string_view(token.name, token.length);
        }

        // Compares length and bytes and stops at the first match, so of a repeated name only the
        // first member is found. The iterator is good until members are added to or removed from
        // the object; callers look the name up again after such a change.
        rapidjson::Value::MemberIterator FindMember(rapidjson::Value& object, VQStd::string_view name)
        {
            for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
            {
                if (VQStd::string_view(it->name.GetString(), it->name.GetStringLength()) == name)
                {
                    return it;
                }
            }
            return object.MemberEnd();
        }

        // The cast only lets the search above be shared. Nothing is written, and the result turns
        // back into a const iterator.
        rapidjson::Value::ConstMemberIterator FindMember(const rapidjson::Value& object, VQStd::string_view name)
        {
            return FindMember(const_cast<rapidjson::Value&>(object), name);
        }

        bool Halted(ResultCode code)
        {
            return code.GetProcessing() == Processing::Halted;
        }

        // The checks on whole documents leave out the path, since no single entry is at fault
        // there; the checks on one operation pass the path of its entry.
        ResultCode RefuseDeepNesting(JsonApplyPatchSettings& settings, VQStd::string_view path = "")
        {
            return Report(settings, "The JSON value is nested too deeply to be patched.", Outcomes::Invalid, path);
        }

        //! A value placed at the path keeps the document within the depth a patch is let in at: each step of a
        //! shallow patch may otherwise grow it (a copy of the document into its own deepest array doubles it),
        //! and the walks over the document that follow descend a call per level.
        bool LandsWithinNesting(const Pointer& path, const rapidjson::Value& value)
        {
            // Each token of the path stands for one level above the value, so a path of two tokens
            // leaves the value two levels fewer than MaxNestingDepth. The token count is tested
            // first because the subtraction is unsigned and would wrap for a longer path, which
            // would let any value through.
            const size_t tokens = path.GetTokenCount();
            return tokens <= JsonMerger::MaxNestingDepth && JsonMerger::IsNestingWithin(value, JsonMerger::MaxNestingDepth - tokens);
        }
    } // namespace

    // Looks for the value by address, not by content: an equal value elsewhere in the document
    // does not count, while the document itself does. Pending values sit in a vector instead of on
    // the call stack, so deep nesting costs memory rather than calls. A miss visits the whole
    // document.
    bool JsonMerger::Holds(const rapidjson::Value& document, const rapidjson::Value& value)
    {
        std::vector<const rapidjson::Value*> pending{&document};
        while (!pending.empty())
        {
            const rapidjson::Value* current = pending.back();
            pending.pop_back();
            if (current == &value)
            {
                return true;
            }
            if (current->IsObject())
            {
                for (auto it = current->MemberBegin(); it != current->MemberEnd(); ++it)
                {
                    pending.push_back(&it->value);
                }
            }
            else if (current->IsArray())
            {
                for (auto it = current->Begin(); it != current->End(); ++it)
                {
                    pending.push_back(&*it);
                }
            }
        }
        return false;
    }

    // The value itself is at depth 0 and each object or array adds one level for what it contains.
    // In [[1]] the number is at depth 2, so a limit of 2 accepts it and a limit of 1 does not; an
    // empty container adds nothing below itself. It must not recurse, because it is the check that
    // runs before the recursive walks.
    bool JsonMerger::IsNestingWithin(const rapidjson::Value& value, size_t maxDepth)
    {
        std::vector<std::pair<const rapidjson::Value*, size_t>> pending;
        pending.emplace_back(&value, 0);
        while (!pending.empty())
        {
            // The pair is copied out, not referenced, because the next line destroys the element
            // it came from and the pushes below may move the vector's storage.
            const auto [current, depth] = pending.back();
            pending.pop_back();
            if (depth > maxDepth)
            {
                return false;
            }
            if (current->IsObject())
            {
                for (auto it = current->MemberBegin(); it != current->MemberEnd(); ++it)
                {
                    pending.emplace_back(&it->value, depth + 1);
                }
            }
            else if (current->IsArray())
            {
                for (auto it = current->Begin(); it != current->End(); ++it)
                {
                    pending.emplace_back(&*it, depth + 1);
                }
            }
        }
        return true;
    }

    // Entries take effect one after another, directly on the target, and a later entry sees what
    // the earlier ones did. There is no rollback: when the list stops at entry 3, the changes of
    // entries 0 to 2 stay.
    ResultCode JsonMerger::ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonApplyPatchSettings& settings)
    {
        StackedString entryPath(StackedString::Format::JsonPointer);
        if (!patch.IsArray())
        {
            return Report(settings, "JSON Patch only supports arrays at the root.", Outcomes::TypeMismatch, entryPath);
        }
        // Both sides are measured before the first entry runs, as deep copies and comparisons
        // follow. The target is not measured again as a whole; LandsWithinNesting keeps it within
        // the limit with each value that is added or replaced.
        if (!IsNestingWithin(patch, MaxNestingDepth) || !IsNestingWithin(target, MaxNestingDepth))
        {
            return RefuseDeepNesting(settings);
        }

        ResultCode result(Tasks::Merge);
        for (rapidjson::SizeType i = 0; i < patch.Size(); ++i)
        {
            // Puts the entry's index on the path for this round of the loop, so a report about the
            // second entry carries /1, and /1/op once a member scope is added.
            ScopedStackedString entryScope(entryPath, static_cast<size_t>(i));
            const rapidjson::Value& entry = patch[i];
            if (!entry.IsObject())
            {
                return Report(settings, "Entry in JSON Patch is not an object.", Outcomes::TypeMismatch, entryPath);
            }

            auto op = FindMember(entry, "op");
            if (op == entry.MemberEnd())
            {
                ScopedStackedString member(entryPath, "op");
                return Report(settings, "The required field \"op\" is missing in entry of JSON Patch.", Outcomes::Missing, entryPath);
            }
            if (!op->value.IsString())
            {
                ScopedStackedString member(entryPath, "op");
                return Report(settings, "The value for \"op\" is not a string.", Outcomes::TypeMismatch, entryPath);
            }

            auto pathMember = FindMember(entry, "path");
            if (pathMember == entry.MemberEnd())
            {
                ScopedStackedString member(entryPath, "path");
                return Report(settings, "The required field \"path\" is missing in entry of JSON Patch.", Outcomes::Missing, entryPath);
            }
            if (!pathMember->value.IsString())
            {
                ScopedStackedString member(entryPath, "path");
                return Report(settings, "The value for \"path\" is not a string.", Outcomes::TypeMismatch, entryPath);
            }
            // The length is passed along so that a zero byte within the text does not cut the
            // pointer short.
            const Pointer path(pathMember->value.GetString(), pathMember->value.GetStringLength());
            if (!path.IsValid())
            {
                ScopedStackedString member(entryPath, "path");
                return Report(settings, "The value for \"path\" is not a valid JSON Pointer.", Outcomes::Invalid, entryPath);
            }

            // Operation names must match exactly, case included. The view points into the patch
            // entry and is not copied.
            const VQStd::string_view opText(op->value.GetString(), op->value.GetStringLength());
            ResultCode step(Tasks::Merge);
            if (opText == "add")
            {
                step = ApplyPatch_Add(target, allocator, entry, path, entryPath, settings);
            }
            else if (opText == "remove")
            {
                step = ApplyPatch_Remove(target, path, entryPath, settings);
            }
            else if (opText == "replace")
            {
                step = ApplyPatch_Replace(target, allocator, entry, path, entryPath, settings);
            }
            else if (opText == "move")
            {
                step = ApplyPatch_Move(target, allocator, entry, path, entryPath, settings);
            }
            else if (opText == "copy")
            {
                step = ApplyPatch_Copy(target, allocator, entry, path, entryPath, settings);
            }
            else if (opText == "test")
            {
                step = ApplyPatch_Test(target, entry, path, entryPath, settings);
            }
            else
            {
                // The precision argument bounds the read to the view's length, and snprintf cuts a
                // long operation name to fit the buffer, still ending it with a zero.
                char message[1024];
                snprintf(message, sizeof(message), "Unknown operation \"%.*s\".", static_cast<int>(opText.size()), opText.data());
                return Report(settings, message, Outcomes::Unknown, entryPath);
            }
            result.Combine(step);
            // A step that failed without being halted does not end the list; its code is kept in
            // the result and the next entry runs. Malformed entries are different: the checks
            // above return at once.
            if (Halted(result))
            {
                return result;
            }
        }
        return result.Combine(ResultCode(Tasks::Merge, Outcomes::Success));
    }

    // Shared last step of add, move and copy. Each refusal comes before the first write, so a
    // failure leaves the target as it was; ApplyPatch_Move counts on this when it puts a value
    // back. The value must already belong to the given allocator, because it is moved in and not
    // copied.
    ResultCode JsonMerger::ApplyPatch_AddValue(rapidjson::Value& target, Allocator& allocator, const Pointer& path, rapidjson::Value&& value,
                                               StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        if (!LandsWithinNesting(path, value))
        {
            return RefuseDeepNesting(settings, entryPath);
        }
        // A path without tokens names the whole document, which has no parent to look up, so it is
        // replaced outright.
        if (path.GetTokenCount() == 0)
        {
            target = std::move(value);
        }
        else
        {
            rapidjson::Value* parent = ParentOf(path).Get(target);
            if (!parent)
            {
                return Report(settings, "The target path for \"add\" operation does not exist.", Outcomes::Invalid, entryPath);
            }
            const Pointer::Token& last = LastToken(path);
            if (parent->IsArray())
            {
                // RapidJSON gives a token this index when it is not a plain array index, as with
                // "abc" or "01". Of these only "-" is accepted, meaning the place after the last
                // element.
                if (last.index == rapidjson::kPointerInvalidIndex)
                {
                    if (VQStd::string_view(last.name, last.length) != "-")
                    {
                        return Report(settings, "The target path for \"add\" operation is not an index value.", Outcomes::Invalid, entryPath);
                    }
                    parent->PushBack(std::move(value), allocator);
                }
                else if (last.index < parent->Size())
                {
                    // Opens a gap by growing the array with a null and shifting from the back.
                    // Adding 15 at index 1 of [10,20,30] gives [10,20,30,null], then 30 and 20
                    // each move up one place, and 15 lands in slot 1: [10,15,20,30]. Going from
                    // the front would overwrite elements not yet shifted.
                    parent->PushBack(rapidjson::Value(), allocator);
                    for (rapidjson::SizeType i = parent->Size() - 1; i > last.index; --i)
                    {
                        (*parent)[i] = std::move((*parent)[i - 1]);
                    }
                    (*parent)[last.index] = std::move(value);
                }
                else if (last.index == parent->Size())
                {
                    // An index equal to the size appends, so /3 is valid for three elements and /4
                    // is not.
                    parent->PushBack(std::move(value), allocator);
                }
                else
                {
                    return Report(settings, "The target path for \"add\" operation is not a valid index.", Outcomes::Invalid, entryPath);
                }
            }
            else if (parent->IsObject())
            {
                const VQStd::string_view name = TokenName(last);
                auto member = FindMember(*parent, name);
                // An existing member keeps its position and only its value changes; a new one goes
                // to the end of the object. The key is copied into the allocator because the name
                // points into the path, which ends before the target does.
                if (member == parent->MemberEnd())
                {
                    rapidjson::Value key(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator);
                    parent->AddMember(key, std::move(value), allocator);
                }
                else
                {
                    member->value = std::move(value);
                }
            }
            else
            {
                return Report(settings, "The target for \"add\" operation is not an object or array.", Outcomes::TypeMismatch, entryPath);
            }
        }
        // Success is reported with the changed place in the target, while the refusals above carry
        // the place in the patch.
        return Report(settings, "Successfully applied \"add\" operation.", Outcomes::Success, TargetText(path));
    }

    ResultCode JsonMerger::ApplyPatch_Add(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const Pointer& path,
                                          StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        ResultCode missing(Tasks::Merge);
        const rapidjson::Value* value = FindPatchValue(entry, "add", entryPath, settings, missing);
        if (!value)
        {
            return missing;
        }
        // The patch entry is const and stays usable, so what moves into the target is a copy made
        // in the target's allocator.
        rapidjson::Value copy = JsonDeepCopy(*value, allocator);
        return ApplyPatch_AddValue(target, allocator, path, std::move(copy), entryPath, settings);
    }

    ResultCode JsonMerger::ApplyPatch_Remove(rapidjson::Value& target, const Pointer& path, StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        // Has to come before ParentOf, which needs at least one token.
        if (path.GetTokenCount() == 0)
        {
            return Report(settings, "The target path for \"remove\" operation can't point at the root.", Outcomes::Invalid, entryPath);
        }
        rapidjson::Value* parent = ParentOf(path).Get(target);
        if (!parent)
        {
            return Report(settings, "The target path for \"remove\" operation does not exist.", Outcomes::Invalid, entryPath);
        }
        const Pointer::Token& last = LastToken(path);
        if (parent->IsArray())
        {
            // The "-" token has no index and is refused here, as there is no element after the
            // last one to remove. The index must be below the size, unlike in add, where it may
            // equal it.
            if (last.index == rapidjson::kPointerInvalidIndex || last.index >= parent->Size())
            {
                return Report(settings, "The target path for \"remove\" operation has an invalid index.", Outcomes::Invalid, entryPath);
            }
            parent->Erase(parent->Begin() + last.index);
        }
        else if (parent->IsObject())
        {
            const VQStd::string_view name = TokenName(last);
            auto member = FindMember(*parent, name);
            if (member == parent->MemberEnd())
            {
                const VQStd::string memberName(name);
                char message[1024];
                snprintf(message, sizeof(message), "The \"remove\" operation failed to remove member '%s' from object at path '%s'.", memberName.c_str(),
                         TargetText(path).c_str());
                return Report(settings, message, Outcomes::Invalid, entryPath);
            }
            // EraseMember closes the gap and keeps the order of the remaining members.
            parent->EraseMember(member);
        }
        else
        {
            return Report(settings, "The target for \"remove\" operation is not an object or array.", Outcomes::TypeMismatch, entryPath);
        }
        return Report(settings, "Successfully applied \"remove\" operation.", Outcomes::Success, TargetText(path));
    }

    ResultCode JsonMerger::ApplyPatch_Replace(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const Pointer& path,
                                              StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        ResultCode missing(Tasks::Merge);
        const rapidjson::Value* value = FindPatchValue(entry, "replace", entryPath, settings, missing);
        if (!value)
        {
            return missing;
        }
        // Unlike add, the place itself must exist, not only its parent, so "-" and an index equal
        // to the size fail here. A path without tokens resolves to the target, so the whole
        // document can be replaced.
        rapidjson::Value* found = path.Get(target);
        if (!found)
        {
            return Report(settings, "The target for \"replace\" operation doesn't exist.", Outcomes::Invalid, entryPath);
        }
        // Checked before the copy, so a refused replace leaves the old value in place.
        if (!LandsWithinNesting(path, *value))
        {
            return RefuseDeepNesting(settings, entryPath);
        }
        JsonDeepCopy(*found, *value, allocator);
        return Report(settings, "Successfully applied \"replace\" operation.", Outcomes::Success, TargetText(path));
    }

    // Resolves the "from" member for move and copy. Both output parameters are filled in only on
    // success; on failure the value pointer is null. That pointer leads into the target, so it
    // holds only until the target is next changed.
    ResultCode JsonMerger::ApplyPatch_GetFromValue(rapidjson::Value** fromValue, Pointer& fromPointer, rapidjson::Value& target,
                                                   const rapidjson::Value& entry, StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        *fromValue = nullptr;
        // Stays open for the whole method, so each report below names the "from" field of the
        // entry.
        ScopedStackedString member(entryPath, "from");
        auto from = FindMember(entry, "from");
        if (from == entry.MemberEnd())
        {
            return Report(settings, "The required field \"from\" is missing in entry of JSON Patch.", Outcomes::Missing, entryPath);
        }
        if (!from->value.IsString())
        {
            return Report(settings, "The value for \"from\" is not a string.", Outcomes::TypeMismatch, entryPath);
        }
        Pointer parsed(from->value.GetString(), from->value.GetStringLength());
        if (!parsed.IsValid())
        {
            return Report(settings, "The value for \"from\" is not a valid JSON Pointer.", Outcomes::Invalid, entryPath);
        }
        rapidjson::Value* found = parsed.Get(target);
        if (!found)
        {
            return Report(settings, "The path specified in \"from\" doesn't exist.", Outcomes::Invalid, entryPath);
        }
        fromPointer = std::move(parsed);
        *fromValue = found;
        // Success is returned without a report, since the operation itself has yet to run.
        return ResultCode(Tasks::Merge, Outcomes::Success);
    }

    // Takes the value out, removes its old place and adds it at the new one, so a completed move
    // reports a "remove" and an "add". The "move" message belongs to the case where both paths are
    // the same.
    ResultCode JsonMerger::ApplyPatch_Move(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const Pointer& path,
                                           StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        rapidjson::Value* fromValue = nullptr;
        Pointer fromPointer;
        ResultCode result = ApplyPatch_GetFromValue(&fromValue, fromPointer, target, entry, entryPath, settings);
        if (Halted(result))
        {
            return result;
        }
        if (!fromValue)
        {
            VQ_Assert(false, "The \"fromValue\" was retrieved but is still null.");
            return result;
        }
        // The paths are compared token by token, not as text: /a is a prefix of /a/b but not of
        // /ab. The count is tested first, because std::equal reads as many tokens from the path as
        // "from" has. A "from" that names the root is a prefix of any path, so it does not reach
        // the removal below.
        const bool fromPrefixesPath = path.GetTokenCount() >= fromPointer.GetTokenCount() &&
            std::equal(fromPointer.GetTokens(), fromPointer.GetTokens() + fromPointer.GetTokenCount(), path.GetTokens(),
                [](const Pointer::Token& a, const Pointer::Token& b) { return VQStd::string_view(a.name, a.length) == VQStd::string_view(b.name, b.length); });
        if (fromPrefixesPath && path.GetTokenCount() == fromPointer.GetTokenCount())
        {
            // A move of a location to itself changes nothing (the root included, which could not be removed).
            return result.Combine(Report(settings, "Successfully applied \"move\" operation.", Outcomes::Success, TargetText(path)));
        }
        if (fromPrefixesPath)
        {
            // A value cannot be moved into itself: after the removal the path would name whatever took its place.
            // The message is the one such a move has always reported, when its add found no target.
            return result.Combine(Report(settings, "The target path for \"add\" operation does not exist.", Outcomes::Invalid, entryPath));
        }
        // Moving out leaves a null in the old place, so the location still exists for
        // ApplyPatch_Remove to find. The pointer must not be used after the removal, which may
        // shift or drop what it points to.
        rapidjson::Value taken(std::move(*fromValue));
        // The destination is read after the removal (a move into the moved value itself, or to an index the
        // removal made too large, fails there), so a failed move puts the value back where it was: an
        // operation that is skipped must not lose the value.
        rapidjson::Value restore = JsonDeepCopy(taken, allocator);
        // The destination index counts in the array without the moved element. Moving /0 to /2 in
        // [1,2,3] leaves [2,3], where index 2 equals the size, and ends as [2,3,1]. Moving to /3
        // is refused, and 1 goes back in at /0.
        result.Combine(ApplyPatch_Remove(target, fromPointer, entryPath, settings));
        const ResultCode added = ApplyPatch_AddValue(target, allocator, path, std::move(taken), entryPath, settings);
        if (added.GetOutcome() != Outcomes::Success)
        {
            // Putting the value back is not an operation of the patch, so its report goes to a
            // callback that only hands the code back. An array element returns to its index; an
            // object member returns at the end of its object.
            JsonApplyPatchSettings quiet;
            quiet.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            ApplyPatch_AddValue(target, allocator, fromPointer, std::move(restore), entryPath, quiet);
        }
        result.Combine(added);
        return result;
    }

    ResultCode JsonMerger::ApplyPatch_Copy(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const Pointer& path,
                                           StackedString& entryPath, JsonApplyPatchSettings& settings)
    {
        rapidjson::Value* fromValue = nullptr;
        Pointer fromPointer;
        ResultCode result = ApplyPatch_GetFromValue(&fromValue, fromPointer, target, entry, entryPath, settings);
        if (Halted(result))
        {
            return result;
        }
        if (!fromValue)
        {
            VQ_Assert(false, "The \"fromValue\" was retrieved but is still null.");
            return result;
        }
        // The copy is complete before the target changes. Adding to an array can reallocate the
        // storage the source pointer leads into, and a copy of a parent into its own child must
        // not include itself.
        rapidjson::Value copy = JsonDeepCopy(*fromValue, allocator);
        return result.Combine(ApplyPatch_AddValue(target, allocator, path, std::move(copy), entryPath, settings));
    }

    // Reads the target without changing it. A missing value, a missing place and a difference are
    // told apart by their outcomes: Missing, Invalid and TestFailed. As with other steps, the list
    // stops only if the resulting code is halted.
    ResultCode JsonMerger::ApplyPatch_Test(rapidjson::Value& target, const rapidjson::Value& entry, const Pointer& path, StackedString& entryPath,
                                           JsonApplyPatchSettings& settings)
    {
        ResultCode missing(Tasks::Merge);
        const rapidjson::Value* value = FindPatchValue(entry, "test", entryPath, settings, missing);
        if (!value)
        {
            return missing;
        }
        const rapidjson::Value* found = path.Get(target);
        if (!found)
        {
            ScopedStackedString member(entryPath, "path");
            return Report(settings, "The path specified in \"path\" for the \"test\" operation doesn't exist.", Outcomes::Invalid, entryPath);
        }
        if (JsonSerialization::Compare(*found, *value) == JsonSerializerCompareResult::Equal)
        {
            return Report(settings, "Successfully applied \"test\" operation.", Outcomes::Success, entryPath);
        }
        return Report(settings, "The values for the \"test\" operation are not equal.", Outcomes::TestFailed, entryPath);
    }

    ResultCode JsonMerger::ApplyMergePatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonApplyPatchSettings& settings)
    {
        // Only the patch is measured, because the recursion goes down one call for each nested
        // object of the patch, whatever the depth of the target.
        if (!IsNestingWithin(patch, MaxNestingDepth))
        {
            return RefuseDeepNesting(settings);
        }
        StackedString path(StackedString::Format::JsonPointer);
        // The walk reads a copy of its own. A member is patched aside while its nested patch runs, so a patch that
        // is the target, or a part of it, would be read from the very place that was emptied; and the issue callback
        // is outside code that may change the patch it is told about: members added or removed under the walk's
        // iterators moved them off the member array (a crash), or had members the caller never gave applied.
        rapidjson::Document copy;
        // The copy lives in the document's own allocator and is freed on return. Whatever the walk
        // stores in the target therefore has to be copied again with the target's allocator, names
        // included.
        JsonDeepCopy(copy, patch, copy.GetAllocator());
        return ApplyMergePatchInternal(target, allocator, copy, settings, path);
    }

    // Null removes a member, an object is merged into it, and other values replace it. Patching
    // {"a":1,"b":2} with {"a":null,"b":3,"c":{"d":null}} drops a, sets b to 3 and adds c as an
    // empty object, since there is no d to remove: {"b":3,"c":{}}. No code ends this walk early;
    // each is only combined into the result.
    ResultCode JsonMerger::ApplyMergePatchInternal(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch,
                                                   JsonApplyPatchSettings& settings, StackedString& path)
    {
        ResultCode result(Tasks::Merge);
        // Reads the path at the moment of the call, so the scope for the member must already be
        // open. The format has to take a length and a text, in that order.
        const auto reportWithPath = [&](const char* format)
        {
            const VQStd::string_view current = path;
            char message[1024];
            snprintf(message, sizeof(message), format, static_cast<int>(current.size()), current.data());
            result.Combine(Report(settings, message, Outcomes::Success, current));
        };

        if (patch.IsObject())
        {
            // An object patch needs an object to work on, so a number, an array or a null is
            // discarded and the merge starts from an empty object.
            if (!target.IsObject())
            {
                target.SetObject();
            }
            for (auto it = patch.MemberBegin(); it != patch.MemberEnd(); ++it)
            {
                // The issue callback is outside code and may have changed the target since the last step.
                if (!target.IsObject())
                {
                    target.SetObject();
                }
                const VQStd::string_view name(it->name.GetString(), it->name.GetStringLength());
                auto member = FindMember(target, name);
                const bool present = member != target.MemberEnd();
                if (it->value.IsNull())
                {
                    // Removing a member that is not there does nothing and is not reported.
                    if (present)
                    {
                        ScopedStackedString scope(path, name);
                        // RemoveMember fills the gap with the last member, so the order of the
                        // target's members may change. The iterator is not used afterwards.
                        target.RemoveMember(member);
                        reportWithPath("Successfully removed member from \"%.*s\" using JSON Merge Patch");
                    }
                }
                else if (it->value.IsObject())
                {
                    ScopedStackedString scope(path, name);
                    if (present)
                    {
                        // Patched aside and put back by name: a member added to the target by the issue callback
                        // moves the target's members, and the rest of the nested patch went into the old place.
                        rapidjson::Value child(std::move(member->value));
                        // While this runs, the target holds a null under the member's name, as the
                        // value has been moved out.
                        result.Combine(ApplyMergePatchInternal(child, allocator, it->value, settings, path));
                        if (!target.IsObject())
                        {
                            target.SetObject();
                        }
                        auto again = FindMember(target, name);
                        if (again != target.MemberEnd())
                        {
                            again->value = std::move(child);
                        }
                        else
                        {
                            rapidjson::Value key = JsonDeepCopy(it->name, allocator);
                            target.AddMember(key, child, allocator);
                        }
                    }
                    else
                    {
                        // Starts as null and becomes an object in the recursion. Going through the
                        // recursion instead of copying the nested patch keeps its nulls, which
                        // mean removal, from being stored as values.
                        rapidjson::Value child;
                        result.Combine(ApplyMergePatchInternal(child, allocator, it->value, settings, path));
                        rapidjson::Value key = JsonDeepCopy(it->name, allocator);
                        target.AddMember(key, child, allocator);
                    }
                }
                else if (!present)
                {
                    rapidjson::Value key = JsonDeepCopy(it->name, allocator);
                    rapidjson::Value value = JsonDeepCopy(it->value, allocator);
                    target.AddMember(key, value, allocator);
                    ScopedStackedString scope(path, name);
                    reportWithPath("Successfully added JSON field \"%.*s\" using JSON Merge Patch");
                }
                else
                {
                    // Arrays arrive here too and are replaced whole; a merge patch does not reach
                    // into their elements.
                    JsonDeepCopy(member->value, it->value, allocator);
                    ScopedStackedString scope(path, name);
                    reportWithPath("Successfully updated JSON field \"%.*s\" using JSON Merge Patch");
                }
            }
        }
        else
        {
            JsonDeepCopy(target, patch, allocator);
        }
        // Nested calls end here as well, so this report is made once for each object merged, with
        // its path.
        return result.Combine(Report(settings, "Successfully applied patch to target using JSON Merge Patch.", Outcomes::Success, path));
    }
} // namespace VQ
