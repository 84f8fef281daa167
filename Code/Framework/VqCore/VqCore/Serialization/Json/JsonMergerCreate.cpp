/*
 * Compares a source value with a target value and builds the patch that leads from one to the
 * other, either as a JSON Patch array of add, remove and replace operations or as a JSON Merge
 * Patch. Both entry points refuse values nested too deeply and then recurse over the two values
 * side by side, sharing one path that scopes extend and shorten again. SameValue decides whether
 * two values differ. The DefaultsUsed outcome stands for "no difference", and the merge patch
 * relies on it to leave members out.
 */
#include <VqCore/Serialization/Json/JsonMerger.h>

#include <VqCore/Serialization/Json/JsonDeepCopy.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        ResultCode Report(JsonCreatePatchSettings& settings, VQStd::string_view message, Outcomes outcome, VQStd::string_view path)
        {
            return Result(settings.m_issueCallback, message, Tasks::CreatePatch, outcome, path);
        }

        // Passes on a code that already exists, where the overload above makes one from an
        // outcome. Merge patches use it to report a member with the code its own comparison gave.
        ResultCode Report(JsonCreatePatchSettings& settings, VQStd::string_view message, ResultCode code, VQStd::string_view path)
        {
            return Result(settings.m_issueCallback, message, code, path);
        }

        // The text is copied into the allocator because the shared path changes as soon as the
        // current scope closes.
        rapidjson::Value PathValue(JsonMerger::Allocator& allocator, StackedString& path)
        {
            const VQStd::string_view text = path;
            return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
        }

        // The operation name and the member names are referenced, not copied, so the name passed
        // in must outlive the patch; the callers here pass literals. The path must already point
        // at the place concerned.
        rapidjson::Value Operation(JsonMerger::Allocator& allocator, const char* op, StackedString& path)
        {
            rapidjson::Value operation(rapidjson::kObjectType);
            operation.AddMember(rapidjson::StringRef("op"), rapidjson::StringRef(op), allocator);
            operation.AddMember(rapidjson::StringRef("path"), PathValue(allocator, path), allocator);
            return operation;
        }

        // Tells whether a member's patch has something in it to keep. A member without any
        // difference comes back as DefaultsUsed and does not pass.
        bool IsUsableMergeOutcome(ResultCode code)
        {
            return code.GetOutcome() == Outcomes::Success || code.GetOutcome() == Outcomes::PartialDefaults;
        }

        // Takes the processing part from the second byte of the raw code and compares it as a
        // number, so it depends on that layout and on worse states having higher values than
        // Altered.
        bool IsAlteredOrWorse(ResultCode code)
        {
            return ((code.GetRaw() >> 8) & 0xFFu) >= static_cast<u32>(Processing::Altered);
        }

        // Runs before the comparison because the recursion, SameValue and the deep copies go down
        // both values.
        bool TooDeep(const rapidjson::Value& source, const rapidjson::Value& target)
        {
            return !JsonMerger::IsNestingWithin(source, JsonMerger::MaxNestingDepth) || !JsonMerger::IsNestingWithin(target, JsonMerger::MaxNestingDepth);
        }

        //! Whether an integer and a double hold the same number. Both are first brought to the double's side only
        //! when the double is a whole number within the integer's range, so no rounding can make two values meet.
        bool SameNumber(const rapidjson::Value& integer, double number)
        {
            // Fractions cannot equal an integer, and NaN fails as well, being unequal to itself.
            // Infinity passes this test but is stopped by the range checks below.
            if (!(number == std::trunc(number)))
            {
                return false;
            }
            // 2^63 and 2^64 are exact as doubles; every whole double below them fits the integer type.
            if (integer.IsInt64())
            {
                // The range is tested before the cast, which is undefined for a double the integer
                // type cannot hold. For 9007199254740993 and 9007199254740992.0 the cast gives
                // 9007199254740992 exactly, and the integers differ.
                return number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
                    static_cast<s64>(number) == integer.GetInt64();
            }
            // Only integers above the signed 64-bit range get here.
            return number >= 0.0 && number < 18446744073709551616.0 && static_cast<u64>(number) == integer.GetUint64();
        }

        //! Value equality as RapidJSON's, but numbers compare by the number they hold: its own comparison casts
        //! integers to one 64-bit type (so 18446744073709551615 equals -1) and mixes integers with doubles as
        //! doubles (so 9007199254740993 equals 9007199254740992.0), and a patch left out for such a pair would not
        //! turn the source into the target.
        VQStd::string_view NameOf(const rapidjson::Value& name) { return VQStd::string_view(name.GetString(), name.GetStringLength()); }

        // Sorting brings equal names next to each other, so one pass over neighbours finds a
        // repeat: b, a, b becomes a, b, b. The views point into the object's names, which must
        // stay in place meanwhile.
        bool HasRepeatedName(const rapidjson::Value& object)
        {
            std::vector<VQStd::string_view> names;
            names.reserve(object.MemberCount());
            for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
            {
                names.push_back(NameOf(it->name));
            }
            std::sort(names.begin(), names.end());
            return std::adjacent_find(names.begin(), names.end()) != names.end();
        }

        // Declared ahead because SameMembersInOrder and SameValue call each other.
        bool SameValue(const rapidjson::Value& left, const rapidjson::Value& right);

        // Looking each name up finds only its first member, so with a name given twice two different objects
        // could pass for one: such objects are the same only member by member, in their order.
        bool SameMembersInOrder(const rapidjson::Value& left, const rapidjson::Value& right)
        {
            // Only the left end is tested, so both objects must have the same number of members;
            // SameValue checks that before calling.
            for (auto l = left.MemberBegin(), r = right.MemberBegin(); l != left.MemberEnd(); ++l, ++r)
            {
                if (NameOf(l->name) != NameOf(r->name) || !SameValue(l->value, r->value))
                {
                    return false;
                }
            }
            return true;
        }

        bool SameValue(const rapidjson::Value& left, const rapidjson::Value& right)
        {
            if (left.IsNumber() && right.IsNumber())
            {
                if (left.IsDouble() && right.IsDouble())
                {
                    return left.GetDouble() == right.GetDouble();
                }
                if (left.IsDouble() || right.IsDouble())
                {
                    return left.IsDouble() ? SameNumber(right, left.GetDouble()) : SameNumber(left, right.GetDouble());
                }
                // If both fit the signed type they compare there, otherwise both must fit the
                // unsigned one. For 18446744073709551615 and -1 neither holds: the first is too
                // large for signed and the second is negative, so they differ.
                if (left.IsInt64() && right.IsInt64())
                {
                    return left.GetInt64() == right.GetInt64();
                }
                return left.IsUint64() && right.IsUint64() && left.GetUint64() == right.GetUint64();
            }
            if (left.GetType() != right.GetType())
            {
                return false;
            }
            if (left.IsObject())
            {
                if (left.MemberCount() != right.MemberCount())
                {
                    return false;
                }
                // A repeat on one side is enough to switch to the ordered comparison.
                if (HasRepeatedName(left) || HasRepeatedName(right))
                {
                    return SameMembersInOrder(left, right);
                }
                // With equal counts and no repeated names, finding each left member on the right
                // proves that neither side has an extra one. Member order does not matter here,
                // while array elements below must match by position.
                for (auto it = left.MemberBegin(); it != left.MemberEnd(); ++it)
                {
                    const auto found = right.FindMember(it->name);
                    if (found == right.MemberEnd() || !SameValue(it->value, found->value))
                    {
                        return false;
                    }
                }
                return true;
            }
            if (left.IsArray())
            {
                if (left.Size() != right.Size())
                {
                    return false;
                }
                for (rapidjson::SizeType i = 0; i < left.Size(); ++i)
                {
                    if (!SameValue(left[i], right[i]))
                    {
                        return false;
                    }
                }
                return true;
            }
            // Strings, booleans and nulls are left, for which RapidJSON's own comparison is exact.
            return left == right;
        }

        constexpr const char* TooDeepMessage = "The JSON value is nested too deeply to create a patch.";
    } // namespace

    // The value is copied into the patch's allocator, so the patch does not depend on the target
    // staying alive.
    rapidjson::Value JsonMerger::CreatePatchInternal_Add(Allocator& allocator, StackedString& path, const rapidjson::Value& value)
    {
        rapidjson::Value operation = Operation(allocator, "add", path);
        operation.AddMember(rapidjson::StringRef("value"), JsonDeepCopy(value, allocator), allocator);
        return operation;
    }

    rapidjson::Value JsonMerger::CreatePatchInternal_Remove(Allocator& allocator, StackedString& path)
    {
        return Operation(allocator, "remove", path);
    }

    rapidjson::Value JsonMerger::CreatePatchInternal_Replace(Allocator& allocator, StackedString& path, const rapidjson::Value& value)
    {
        rapidjson::Value operation = Operation(allocator, "replace", path);
        operation.AddMember(rapidjson::StringRef("value"), JsonDeepCopy(value, allocator), allocator);
        return operation;
    }

    // The patch is emptied before the comparison, so neither source nor target may be kept inside
    // it. After a refusal, or for equal values, it is an empty array.
    ResultCode JsonMerger::CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                       JsonCreatePatchSettings& settings)
    {
        patch.SetArray();
        StackedString path(StackedString::Format::JsonPointer);
        if (TooDeep(source, target))
        {
            return Report(settings, TooDeepMessage, Outcomes::Invalid, path);
        }
        return CreatePatchInternal(patch, allocator, source, target, path, settings);
    }

    // Appends operations in the order they must be applied. From {"a":1,"b":[1,2,3]} to
    // {"a":2,"b":[1,5],"c":0} it writes: replace /a with 2, replace /b/1 with 5, remove /b/2, add
    // /c with 0. If it halts, the operations appended so far stay in the patch.
    ResultCode JsonMerger::CreatePatchInternal(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                               const rapidjson::Value& target, StackedString& path, JsonCreatePatchSettings& settings)
    {
        if (source.IsArray() && target.IsArray())
        {
            ResultCode result(Tasks::CreatePatch);
            // Arrays are matched by index, without looking for moved elements: from [1,2] to
            // [0,1,2] both elements are replaced and a third is added.
            const rapidjson::SizeType shared = source.Size() < target.Size() ? source.Size() : target.Size();
            for (rapidjson::SizeType i = 0; i < shared; ++i)
            {
                ScopedStackedString scope(path, static_cast<size_t>(i));
                result.Combine(CreatePatchInternal(patch, allocator, source[i], target[i], path, settings));
                if (result.GetProcessing() == Processing::Halted)
                {
                    return result;
                }
            }
            // Goes upwards, so that each index equals the array's size at the time the operation
            // is applied, which ApplyPatch_AddValue takes as an append.
            for (rapidjson::SizeType i = shared; i < target.Size(); ++i)
            {
                ScopedStackedString scope(path, static_cast<size_t>(i));
                patch.PushBack(CreatePatchInternal_Add(allocator, path, target[i]), allocator);
                result.Combine(Report(settings, "Added entry to array in JSON Patch.", Outcomes::Success, path));
            }
            // Removing from the end keeps the earlier indices valid while the patch is applied.
            for (rapidjson::SizeType i = source.Size(); i > shared; --i)
            {
                // The loop counter stays one above the index, because the type is unsigned and
                // shared may be 0. With five source elements and three shared, /4 is removed and
                // then /3.
                ScopedStackedString scope(path, static_cast<size_t>(i - 1));
                patch.PushBack(CreatePatchInternal_Remove(allocator, path), allocator);
                result.Combine(Report(settings, "Removed member from array in JSON Patch.", Outcomes::Success, path));
            }
            return result;
        }
        // A path reaches only the first member of a repeated name, so member-wise operations could neither touch the
        // others nor add or drop a repeat; such objects fall through to the whole-value comparison and replace below.
        if (source.IsObject() && target.IsObject() && !HasRepeatedName(source) && !HasRepeatedName(target))
        {
            ResultCode result(Tasks::CreatePatch);
            for (auto it = target.MemberBegin(); it != target.MemberEnd(); ++it)
            {
                ScopedStackedString scope(path, VQStd::string_view(it->name.GetString(), it->name.GetStringLength()));
                auto found = source.FindMember(it->name);
                if (found == source.MemberEnd())
                {
                    patch.PushBack(CreatePatchInternal_Add(allocator, path, it->value), allocator);
                    result.Combine(Report(settings, "Successfully completed add operation for new member value in JSON Patch.", Outcomes::Success, path));
                }
                else
                {
                    result.Combine(CreatePatchInternal(patch, allocator, found->value, it->value, path, settings));
                    // Checked after each nested comparison, so a halt deep in the values ends the
                    // levels above it too.
                    if (result.GetProcessing() == Processing::Halted)
                    {
                        return result;
                    }
                }
            }
            // The second pass finds what the first cannot see: members that only the source has.
            for (auto it = source.MemberBegin(); it != source.MemberEnd(); ++it)
            {
                if (!target.HasMember(it->name))
                {
                    ScopedStackedString scope(path, VQStd::string_view(it->name.GetString(), it->name.GetStringLength()));
                    patch.PushBack(CreatePatchInternal_Remove(allocator, path), allocator);
                    result.Combine(Report(settings, "Removed member from object in JSON Patch.", Outcomes::Success, path));
                }
            }
            return result;
        }
        // Gets simple values, pairs of different types and objects with repeated names. They are
        // not split further: a difference replaces the whole value at this path.
        if (SameValue(source, target))
        {
            return Report(settings, "Values are identical so no operation was not added to JSON Patch.", Outcomes::DefaultsUsed, path);
        }
        patch.PushBack(CreatePatchInternal_Replace(allocator, path, target), allocator);
        return Report(settings, "Successfully completed replace operation for value to JSON Patch.", Outcomes::Success, path);
    }

    // The patch is not cleared first. After a refusal, or when a target that is not an object
    // equals the source, it keeps what it held before.
    ResultCode JsonMerger::CreateMergePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                            JsonCreatePatchSettings& settings)
    {
        StackedString path(StackedString::Format::JsonPointer);
        if (TooDeep(source, target))
        {
            return Report(settings, TooDeepMessage, Outcomes::Invalid, path);
        }
        return CreateMergePatchInternal(patch, allocator, source, target, path, settings);
    }

    // Objects are compared member by member and other values are taken whole. From {"a":1,"b":2}
    // to {"a":1,"c":3} the patch is {"c":3,"b":null}: a is equal and left out, and null asks for
    // the removal of b.
    ResultCode JsonMerger::CreateMergePatchInternal(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                                    const rapidjson::Value& target, StackedString& path, JsonCreatePatchSettings& settings)
    {
        if (!target.IsObject())
        {
            // Tested before the null check, so a null that was already in the source is no
            // obstacle. A null that would have to be written is refused, since a merge patch reads
            // null as removal.
            if (SameValue(source, target))
            {
                return Report(settings, "Values are identical so value was not added to JSON Merge Patch.", Outcomes::DefaultsUsed, path);
            }
            if (target.IsNull())
            {
                return Report(settings, "JSON Merge Patch can't be used to write nulls.", Outcomes::Unsupported, path);
            }
            // Copied aside first: the patch may be the target itself, which clearing it for the copy would empty.
            patch = JsonDeepCopy(target, allocator);
            return Report(settings, "Value successfully added to JSON Merge Patch.", Outcomes::Success, path);
        }

        ResultCode result(Tasks::CreatePatch);
        // Members gather here and reach the patch only at the end, so a run that stops early
        // leaves the patch unchanged.
        rapidjson::Value merged(rapidjson::kObjectType);
        const rapidjson::Value null;
        // Returns false when the member's code stops the whole run.
        const auto takeMember = [&](const rapidjson::Value::Member& member, const rapidjson::Value& memberSource, ResultCode& stop)
        {
            rapidjson::Value memberPatch;
            const ResultCode code = CreateMergePatchInternal(memberPatch, allocator, memberSource, member.value, path, settings);
            if (IsUsableMergeOutcome(code))
            {
                // The name is copied because it belongs to the target; the member's patch was
                // already built in this allocator and is moved in.
                merged.AddMember(JsonDeepCopy(member.name, allocator), memberPatch, allocator);
                result.Combine(Report(settings, "Added new member to object in JSON Merge Patch.", code, path));
                return true;
            }
            if (IsAlteredOrWorse(code))
            {
                stop = code;
                return false;
            }
            // The member is left out of the patch, but its code still counts towards the result
            // for the whole object.
            result.Combine(code);
            return true;
        };

        // Holds a meaningful code only after takeMember has returned false.
        ResultCode stop(Tasks::CreatePatch);
        if (source.IsObject())
        {
            for (auto it = target.MemberBegin(); it != target.MemberEnd(); ++it)
            {
                ScopedStackedString scope(path, VQStd::string_view(it->name.GetString(), it->name.GetStringLength()));
                // A member new to the target is compared with null, which sends a nested object
                // through the branch for sources that are not objects. For source {} and target
                // {"a":{"b":1}} this gives {"a":{"b":1}}.
                auto found = source.FindMember(it->name);
                if (!takeMember(*it, found == source.MemberEnd() ? null : found->value, stop))
                {
                    return stop;
                }
            }
            for (auto it = source.MemberBegin(); it != source.MemberEnd(); ++it)
            {
                if (!target.HasMember(it->name))
                {
                    ScopedStackedString scope(path, VQStd::string_view(it->name.GetString(), it->name.GetStringLength()));
                    // The default value is null, which ApplyMergePatchInternal takes as the order
                    // to remove the member.
                    merged.AddMember(JsonDeepCopy(it->name, allocator), rapidjson::Value(), allocator);
                    result.Combine(Report(settings, "Removed member from object in JSON Merge Patch.", Outcomes::Success, path));
                }
            }
        }
        else
        {
            for (auto it = target.MemberBegin(); it != target.MemberEnd(); ++it)
            {
                ScopedStackedString scope(path, VQStd::string_view(it->name.GetString(), it->name.GetStringLength()));
                // Has to be tested here, because takeMember is given null as the source and would
                // find the two nulls identical and drop the member without a word.
                if (it->value.IsNull())
                {
                    return Report(settings, "JSON Merge Patch can't be used to write nulls.", Outcomes::Unsupported, path);
                }
                if (!takeMember(*it, null, stop))
                {
                    return stop;
                }
            }
            // Without members nothing has been reported yet. The Success makes the level above
            // keep the empty object, so going from {"a":5} to {"a":{}} gives {"a":{}}, and
            // applying that turns 5 into an empty object.
            if (target.MemberCount() == 0)
            {
                result.Combine(Report(settings, "Added empty object to JSON Merge Patch.", Outcomes::Success, path));
            }
        }
        patch = std::move(merged);
        return result;
    }
} // namespace VQ
