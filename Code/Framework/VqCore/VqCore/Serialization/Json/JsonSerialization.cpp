/*
 * Loads, stores, compares, patches and diffs rapidjson values, and resolves or restores imports in
 * them. Most calls prepare the caller's settings, then pass the work to the deserializer,
 * serializer, merger or import resolver. Preparation means working on a local settings object
 * whose issue callback falls back to a default reporter writing into a buffer on the stack, so
 * that callback must not outlive the call. Load and store calls also look up missing contexts
 * first and hand the gathered metadata back afterwards. Comparison is done here in full: one
 * recursive routine gives all JSON values a single order and reports nesting beyond the limit as
 * an error.
 */
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonImportResolver.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/StackedString.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Comparison recurses over both values; a depth limit keeps hostile documents from exhausting the stack.
        JsonSerializerCompareResult CompareAt(const rapidjson::Value& lhs, const rapidjson::Value& rhs, size_t depth);

        // Gives each JSON type its place in the overall order, used when two values differ in
        // type. False and true are separate rapidjson types, so false sorts before true through
        // their ranks 1 and 2 without a boolean comparison. The numbers decide sorted output, so
        // changing one reorders mixed data.
        int TypeRank(const rapidjson::Value& value)
        {
            switch (value.GetType())
            {
            case rapidjson::kNullType: return 0;
            case rapidjson::kFalseType: return 1;
            case rapidjson::kTrueType: return 2;
            case rapidjson::kObjectType: return 3;
            case rapidjson::kArrayType: return 4;
            case rapidjson::kStringType: return 5;
            case rapidjson::kNumberType: return 6;
            // A negative rank marks a type outside the order, which CompareAt turns into Error.
            default: return -1;
            }
        }

        // Orders by raw bytes, then by length, with no regard to locale or character boundaries.
        // Lengths are passed in, so a null character inside a string is compared like any other
        // byte. "ab" against "abc" shares two equal bytes, and the shorter one is Less.
        JsonSerializerCompareResult CompareBytes(const char* lhs, size_t lhsLength, const char* rhs, size_t rhsLength)
        {
            const size_t shared = lhsLength < rhsLength ? lhsLength : rhsLength;
            // With nothing to compare, memcmp is skipped, so the pointer of an empty string is not
            // handed to it.
            const int bytes = shared == 0 ? 0 : memcmp(lhs, rhs, shared);
            if (bytes != 0)
            {
                return bytes < 0 ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
            }
            if (lhsLength == rhsLength)
            {
                return JsonSerializerCompareResult::Equal;
            }
            return lhsLength < rhsLength ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
        }

        // Names are compared by the same byte order as string values, so sorting members and
        // matching them up agree.
        JsonSerializerCompareResult CompareName(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
        {
            return CompareBytes(lhs.GetString(), lhs.GetStringLength(), rhs.GetString(), rhs.GetStringLength());
        }

        // Compares objects without regard to member order: the count decides first, then the
        // sorted names, then the values. {"a":1,"b":2} equals {"b":2,"a":1}. Compare has matched
        // the types before it gets here, so the type check matters for direct calls through
        // CompareObject.
        JsonSerializerCompareResult CompareObjectAt(const rapidjson::Value& lhs, const rapidjson::Value& rhs, size_t depth)
        {
            if (!lhs.IsObject() || !rhs.IsObject())
            {
                VQ_Assert(false, "CompareObject can only compare values of type \"object\".");
                return JsonSerializerCompareResult::Error;
            }
            // Besides deciding early, equal counts are what let the loops below index both sorted
            // lists with one index.
            if (lhs.MemberCount() != rhs.MemberCount())
            {
                return lhs.MemberCount() < rhs.MemberCount() ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
            }
            using Member = const rapidjson::Value::Member*;
            // Sorts pointers to the members, leaving the const objects untouched and copying no
            // values. The pointers stay good because neither object is modified during the
            // comparison.
            const auto sorted = [](const rapidjson::Value& object)
            {
                std::vector<Member> members;
                members.reserve(object.MemberCount());
                for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
                {
                    members.push_back(&*it);
                }
                // A stable sort keeps members with the same name in document order, so duplicates
                // have a defined pairing: {"a":1,"a":2} against {"a":2,"a":1} compares 1 with 2
                // first and is Less.
                std::stable_sort(members.begin(), members.end(), [](Member a, Member b)
                                 { return CompareName(a->name, b->name) == JsonSerializerCompareResult::Less; });
                return members;
            };
            const std::vector<Member> left = sorted(lhs);
            const std::vector<Member> right = sorted(rhs);
            // All names are settled before any value is looked at. {"a":9,"c":0} against
            // {"a":1,"d":0} is Less because "c" precedes "d", even though 9 is greater than 1.
            for (size_t i = 0; i < left.size(); ++i)
            {
                const JsonSerializerCompareResult names = CompareName(left[i]->name, right[i]->name);
                if (names != JsonSerializerCompareResult::Equal)
                {
                    return names;
                }
            }
            for (size_t i = 0; i < left.size(); ++i)
            {
                // Members sit one level deeper, which is what makes the depth limit in CompareAt
                // take effect. An Error from below is not Equal, so it is returned through every
                // level like a difference.
                const JsonSerializerCompareResult values = CompareAt(left[i]->value, right[i]->value, depth + 1);
                if (values != JsonSerializerCompareResult::Equal)
                {
                    return values;
                }
            }
            return JsonSerializerCompareResult::Equal;
        }

        // The size decides before the contents, so [9] is Less than [1,1]. Arrays of equal size
        // are ordered by their first differing element, and element order matters, unlike member
        // order in objects.
        JsonSerializerCompareResult CompareArrayAt(const rapidjson::Value& lhs, const rapidjson::Value& rhs, size_t depth)
        {
            if (!lhs.IsArray() || !rhs.IsArray())
            {
                VQ_Assert(false, "CompareArray can only compare values of type \"array\".");
                return JsonSerializerCompareResult::Error;
            }
            if (lhs.Size() != rhs.Size())
            {
                return lhs.Size() < rhs.Size() ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
            }
            for (rapidjson::SizeType i = 0; i < lhs.Size(); ++i)
            {
                // Stops at the first element that is not Equal, so an Error from a later, too
                // deeply nested element does not show if an earlier one already differs.
                const JsonSerializerCompareResult result = CompareAt(lhs[i], rhs[i], depth + 1);
                if (result != JsonSerializerCompareResult::Equal)
                {
                    return result;
                }
            }
            return JsonSerializerCompareResult::Equal;
        }

        template<class T>
        JsonSerializerCompareResult Order(T a, T b)
        {
            // Used here with integers, which are totally ordered. An unordered pair, such as one
            // with a NaN, would fall through to Greater, so floating-point callers need their own
            // NaN check.
            return a < b ? JsonSerializerCompareResult::Less : a == b ? JsonSerializerCompareResult::Equal : JsonSerializerCompareResult::Greater;
        }

        // Turns the result of comparing (b, a) into that of (a, b). Equal and Error read the same
        // from both sides and pass through unchanged.
        JsonSerializerCompareResult Mirrored(JsonSerializerCompareResult result)
        {
            return result == JsonSerializerCompareResult::Less      ? JsonSerializerCompareResult::Greater
                : result == JsonSerializerCompareResult::Greater ? JsonSerializerCompareResult::Less
                                                                 : result;
        }

        // An integer against a double that is not a NaN, without rounding either.
        JsonSerializerCompareResult CompareIntegerWithDouble(const rapidjson::Value& integer, double d)
        {
            // Both bounds are powers of two and therefore exact as doubles. The largest int64_t is
            // not: it would round up to 2^63, which is why the upper limits are tested with >=
            // against the first value out of range.
            constexpr double TwoTo63 = 9223372036854775808.0;
            constexpr double TwoTo64 = 18446744073709551616.0;
            // Rounding down, not towards zero, makes the fraction rule hold for negative numbers
            // too. For d = -7.25 the whole part is -8, so -7 is Greater; for d = 7.25 it is 7, and
            // 7 is Less because a fraction remains.
            const double whole = std::floor(d);
            const bool fraction = whole != d;
            // rapidjson also answers true for non-negative integers that fit the signed range, so
            // what passes this branch is at least 2^63.
            if (integer.IsInt64())
            {
                // This also settles positive infinity. The range tests must come before the cast
                // below, since converting an out-of-range double to an integer is undefined.
                if (d >= TwoTo63)
                {
                    return JsonSerializerCompareResult::Less;
                }
                // Negative infinity ends here. Exactly -2^63 passes on, since it still fits
                // int64_t.
                if (whole < -TwoTo63)
                {
                    return JsonSerializerCompareResult::Greater;
                }
                const int64_t i = integer.GetInt64();
                const int64_t w = static_cast<int64_t>(whole);
                // Comparing as integers keeps every digit: 9007199254740993 against
                // 9007199254740992.0 is Greater, while converting the integer to a double would
                // make them equal. When the whole parts match, a remaining fraction puts the
                // double above the integer.
                return i != w ? Order(i, w) : fraction ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Equal;
            }
            // Above the signed range, so never below a negative double.
            if (d < 0.0)
            {
                return JsonSerializerCompareResult::Greater;
            }
            if (d >= TwoTo64)
            {
                return JsonSerializerCompareResult::Less;
            }
            const uint64_t u = integer.GetUint64();
            const uint64_t w = static_cast<uint64_t>(whole);
            // Same rule as in the signed branch; here the whole part is known to lie from 0 up to,
            // but not including, 2^64, so the cast is defined.
            return u != w ? Order(u, w) : fraction ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Equal;
        }

        // Two numbers of which at least one is an integer.
        JsonSerializerCompareResult CompareExactly(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
        {
            if (lhs.IsDouble())
            {
                // The helper takes the integer first, so the operands are swapped and the answer
                // is turned back. For 2.5 against 2 it compares 2 with 2.5, gets Less, and returns
                // Greater.
                return Mirrored(CompareIntegerWithDouble(rhs, lhs.GetDouble()));
            }
            if (rhs.IsDouble())
            {
                return CompareIntegerWithDouble(lhs, rhs.GetDouble());
            }
            if (lhs.IsInt64() && rhs.IsInt64())
            {
                return Order(lhs.GetInt64(), rhs.GetInt64());
            }
            // Reached when at least one side does not fit the signed range. A pair such as 5 and
            // 2^63 is handled here, because rapidjson reports a non-negative integer as unsigned
            // as well.
            if (lhs.IsUint64() && rhs.IsUint64())
            {
                return Order(lhs.GetUint64(), rhs.GetUint64());
            }
            // One is negative, the other above the signed range.
            return lhs.IsInt64() ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
        }

        // The recursive heart of the comparison: depth check, then type rank, then a comparison
        // within the type. Object and array helpers call back into it with the depth raised by
        // one.
        JsonSerializerCompareResult CompareAt(const rapidjson::Value& lhs, const rapidjson::Value& rhs, size_t depth)
        {
            // The root has depth 0, so values at depth MaxNestingDepth are still compared and the
            // next level down gives Error. Callers that sort or group by this result have to
            // expect Error besides the three orderings.
            if (depth > JsonMerger::MaxNestingDepth)
            {
                return JsonSerializerCompareResult::Error;
            }
            const int left = TypeRank(lhs);
            const int right = TypeRank(rhs);
            if (left < 0 || right < 0)
            {
                return JsonSerializerCompareResult::Error;
            }
            // Values of different types never look at their contents: the string "5" is Less than
            // the number 1 because strings rank before numbers. Integers and doubles share one
            // rapidjson type, so 1 and 1.0 go on to the numeric comparison and are Equal.
            if (left != right)
            {
                return left < right ? JsonSerializerCompareResult::Less : JsonSerializerCompareResult::Greater;
            }
            switch (lhs.GetType())
            {
            case rapidjson::kObjectType: return CompareObjectAt(lhs, rhs, depth);
            case rapidjson::kArrayType: return CompareArrayAt(lhs, rhs, depth);
            case rapidjson::kStringType: return JsonSerialization::CompareString(lhs, rhs);
            case rapidjson::kNumberType:
            {
                if (!lhs.IsDouble() || !rhs.IsDouble())
                {
                    // An integer is compared exactly, with another integer or with a double: read as doubles,
                    // distinct keys above 2^53 compare equal, and a multimap's grouping merges them under one
                    // key. Exact on every pair, the order also stays one order for sorting.
                    if (lhs.IsDouble() && std::isnan(lhs.GetDouble()))
                    {
                        return JsonSerializerCompareResult::Greater;
                    }
                    if (rhs.IsDouble() && std::isnan(rhs.GetDouble()))
                    {
                        return JsonSerializerCompareResult::Less;
                    }
                    // Both NaN checks have to come before this call. A NaN would fail every range
                    // test in CompareIntegerWithDouble and reach a cast to integer that has no
                    // defined result.
                    return CompareExactly(lhs, rhs);
                }
                const double a = lhs.GetDouble();
                const double b = rhs.GetDouble();
                // A NaN compares with nothing, and answering "greater" from both sides gave it no place: sorted
                // output then depended on the order it came in (a sort may even run past its range). It sorts
                // after every number here and equals another NaN.
                if (std::isnan(a) || std::isnan(b))
                {
                    return std::isnan(a) == std::isnan(b) ? JsonSerializerCompareResult::Equal
                        : std::isnan(a)                   ? JsonSerializerCompareResult::Greater
                                                          : JsonSerializerCompareResult::Less;
                }
                if (a < b)
                {
                    return JsonSerializerCompareResult::Less;
                }
                // Neither side is a NaN at this point, so what is neither smaller nor equal is
                // truly greater. Infinities need no special handling, and 0.0 equals -0.0.
                return a == b ? JsonSerializerCompareResult::Equal : JsonSerializerCompareResult::Greater;
            }
            // Null, false and true carry no content beyond their type, and the types already
            // match.
            default: return JsonSerializerCompareResult::Equal;
            }
        }

        // Wraps the caller's settings so a missing callback reports through the default reporter for this call only.
        template<class Settings>
        JsonIssueCallback WithDefaultReporter(const Settings& settings, VQStd::string& scratch)
        {
            // A callback supplied by the caller wins and the scratch buffer stays unused. This
            // also lets settings that were already prepared pass through nested calls without
            // being wrapped a second time.
            if (settings.m_issueCallback)
            {
                return settings.m_issueCallback;
            }
            // The buffer is captured by reference, so it must outlive the returned callback.
            // Callers therefore keep both as locals of the same call and do not store the callback
            // in the caller's settings.
            return [&scratch](VQStd::string_view message, ResultCode result, VQStd::string_view path)
            { return JsonSerialization::DefaultIssueReporter(scratch, message, result, path); };
        }

        // Keeps a context that is already set and otherwise asks the application over the bus for
        // one. If the pointer is still null after that, the result becomes Catastrophic and the
        // problem is reported.
        template<class Context>
        ResultCode FindContext(Context*& context, Context* (ComponentApplicationRequests::*request)(), const JsonIssueCallback& callerCallback,
                               const char* callbackMessage, const char* warning)
        {
            ResultCode result(Tasks::RetrieveInfo, Outcomes::Success);
            if (!context)
            {
                ComponentApplicationBus::BroadcastResult(context, request);
            }
            if (context)
            {
                return result;
            }
            result.Combine(ResultCode(Tasks::RetrieveInfo, Outcomes::Catastrophic));
            // Takes the caller's own callback, which may be empty, since contexts are looked up
            // before the default reporter is put in place. What the callback returns is ignored:
            // it can't turn a missing context into a success.
            if (callerCallback)
            {
                callerCallback(callbackMessage, result, "");
            }
            else
            {
                VQ_Warning("JSON Serialization", false, "%s", warning);
            }
            return result;
        }

        template<class Settings>
        ResultCode FindSerializeContext(const Settings& settings, SerializeContext*& context)
        {
            // The output may be the settings' own field, as in GetContexts, where this assigns the
            // pointer to itself. With a separate output, the settings stay unchanged.
            context = settings.m_serializeContext;
            return FindContext(context, &ComponentApplicationRequests::GetSerializeContext, settings.m_issueCallback,
                               "Unable to retrieve context information.", "Failed to retrieve serialize context for json serialization.");
        }

        template<class Settings>
        ResultCode FindRegistrationContext(const Settings& settings, JsonRegistrationContext*& context)
        {
            context = settings.m_registrationContext;
            return FindContext(context, &ComponentApplicationRequests::GetJsonRegistrationContext, settings.m_issueCallback,
                               "Failed to retrieve json registration context for json serialization.",
                               "Failed to retrieve json registration context for json serialization.");
        }

        template<class Settings>
        ResultCode GetContexts(Settings& settings)
        {
            // Passing the field itself as the output stores a context found over the bus in the
            // settings, so a later call with the same settings object finds it already set. A
            // failure here ends the lookup before the registration context is tried, so one
            // problem gives one report.
            ResultCode result = FindSerializeContext(settings, settings.m_serializeContext);
            if (result.GetOutcome() != Outcomes::Success)
            {
                return result;
            }
            return FindRegistrationContext(settings, settings.m_registrationContext);
        }

        // The common steps of the entry points: contexts from the settings, then the operation on a copy of the
        // settings whose callback falls back to the default reporter for this call only; the metadata goes back.
        template<class Settings, class Run>
        ResultCode WithContexts(Settings& settings, Run&& run)
        {
            // Declared ahead of the local settings, so it is destroyed after the callback that
            // refers to it.
            VQStd::string scratch;
            const ResultCode contexts = GetContexts(settings);
            if (contexts.GetOutcome() != Outcomes::Success)
            {
                return contexts;
            }
            // The copy is taken after the lookup, so it carries the contexts just found. The
            // default reporter goes into the copy alone; in the caller's settings it would be left
            // pointing at a destroyed buffer.
            Settings local = settings;
            local.m_issueCallback = WithDefaultReporter(settings, scratch);
            const ResultCode result = run(local);
            // Serializers file what they gather (the tracked assets, for one) in the metadata: the caller reads it there.
            settings.m_metadata = std::move(local.m_metadata);
            return result;
        }
    } // namespace

    // The GetContext overloads take const settings, so a context found over the bus reaches the
    // caller through the output parameter and is not remembered in the settings.
    ResultCode JsonSerializationInternal::GetContext(const JsonDeserializerSettings& settings, SerializeContext*& serializeContext)
    {
        return FindSerializeContext(settings, serializeContext);
    }

    ResultCode JsonSerializationInternal::GetContext(const JsonSerializerSettings& settings, SerializeContext*& serializeContext)
    {
        return FindSerializeContext(settings, serializeContext);
    }

    ResultCode JsonSerializationInternal::GetContext(const JsonDeserializerSettings& settings, JsonRegistrationContext*& registrationContext)
    {
        return FindRegistrationContext(settings, registrationContext);
    }

    ResultCode JsonSerializationInternal::GetContext(const JsonSerializerSettings& settings, JsonRegistrationContext*& registrationContext)
    {
        return FindRegistrationContext(settings, registrationContext);
    }

    ResultCode JsonSerialization::Load(void* object, const Uuid& objectType, const rapidjson::Value& root, JsonDeserializerSettings& settings)
    {
        return WithContexts(settings,
                            [&](JsonDeserializerSettings& local)
                            {
                                JsonDeserializerContext context(local);
                                return JsonDeserializer::Load(object, objectType, root, false, JsonDeserializer::UseTypeDeserializer::Yes, context);
                            });
    }

    // Works on a copy, so contexts found and metadata gathered during the call are dropped with
    // it. Callers that need the metadata must use the overload with modifiable settings.
    ResultCode JsonSerialization::Load(void* object, const Uuid& objectType, const rapidjson::Value& root, const JsonDeserializerSettings& settings)
    {
        JsonDeserializerSettings copy = settings;
        // The copy must stay non-const: that is what selects the other overload. A const copy
        // would make this function call itself without end. The same holds for the other const
        // overloads below.
        return Load(object, objectType, root, copy);
    }

    ResultCode JsonSerialization::LoadTypeId(Uuid& typeId, const rapidjson::Value& input, const Uuid* baseClassTypeId, VQStd::string_view elementPath,
                                             JsonDeserializerSettings& settings)
    {
        return WithContexts(settings,
                            [&](JsonDeserializerSettings& local) -> ResultCode
                            {
                                JsonDeserializerContext context(local);
                                // No element path names no element: the path stays that of the whole value.
                                std::optional<ScopedContextPath> path;
                                if (!elementPath.empty())
                                {
                                    // The optional is declared after the context it refers to, so
                                    // it is destroyed first, and it stays alive until the type id
                                    // has been loaded.
                                    path.emplace(context, elementPath);
                                }
                                return JsonDeserializer::LoadTypeId(typeId, input, context, baseClassTypeId);
                            });
    }

    ResultCode JsonSerialization::LoadTypeId(Uuid& typeId, const rapidjson::Value& input, const Uuid* baseClassTypeId, VQStd::string_view elementPath,
                                             const JsonDeserializerSettings& settings)
    {
        JsonDeserializerSettings copy = settings;
        return LoadTypeId(typeId, input, baseClassTypeId, elementPath, copy);
    }

    ResultCode JsonSerialization::Store(rapidjson::Value& output, Allocator& allocator, const void* object, const void* defaultObject,
                                        const Uuid& objectType, JsonSerializerSettings& settings)
    {
        return WithContexts(settings,
                            [&](JsonSerializerSettings& local)
                            {
                                // A default object to compare against switches off keeping
                                // defaults. The serializer context is built from the local copy,
                                // so that one must change for this call; the caller's settings
                                // change too and stay changed afterwards. Without the contexts,
                                // this step isn't reached and the caller's flag keeps its value.
                                if (defaultObject)
                                {
                                    settings.m_keepDefaults = false;
                                    local.m_keepDefaults = false;
                                }
                                JsonSerializerContext context(local, allocator);
                                return JsonSerializer::Store(output, object, defaultObject, objectType, JsonSerializer::UseTypeSerializer::Yes, context);
                            });
    }

    ResultCode JsonSerialization::Store(rapidjson::Value& output, Allocator& allocator, const void* object, const void* defaultObject,
                                        const Uuid& objectType, const JsonSerializerSettings& settings)
    {
        JsonSerializerSettings copy = settings;
        return Store(output, allocator, object, defaultObject, objectType, copy);
    }

    ResultCode JsonSerialization::StoreTypeId(rapidjson::Value& output, Allocator& allocator, const Uuid& typeId, VQStd::string_view elementPath,
                                              JsonSerializerSettings& settings)
    {
        return WithContexts(settings,
                            [&](JsonSerializerSettings& local) -> ResultCode
                            {
                                JsonSerializerContext context(local, allocator);
                                const ScopedContextPath path(context, elementPath);
                                return JsonSerializer::StoreTypeName(output, typeId, context);
                            });
    }

    ResultCode JsonSerialization::StoreTypeId(rapidjson::Value& output, Allocator& allocator, const Uuid& typeId, VQStd::string_view elementPath,
                                              const JsonSerializerSettings& settings)
    {
        JsonSerializerSettings copy = settings;
        return StoreTypeId(output, allocator, typeId, elementPath, copy);
    }

    // Checks just the contexts given in the settings and doesn't ask the application for missing
    // ones, so with both pointers null the answer is None. A registered serializer takes
    // precedence over reflected class data when a type has both.
    JsonTypeSupport JsonSerialization::IsTypeSerializable(const Uuid& typeId, JsonSerializerSettings settings)
    {
        if (settings.m_registrationContext && settings.m_registrationContext->GetSerializerForType(typeId))
        {
            return JsonTypeSupport::Serializer;
        }
        if (settings.m_serializeContext && settings.m_serializeContext->FindClassData(typeId))
        {
            return JsonTypeSupport::ClassData;
        }
        return JsonTypeSupport::None;
    }

    ResultCode JsonSerialization::ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonMergeApproach approach,
                                             JsonApplyPatchSettings& settings)
    {
        VQStd::string scratch;
        JsonApplyPatchSettings local{WithDefaultReporter(settings, scratch)};
        // A patch that is the target, or a part of it, would change under its own application: an entry inserted
        // ahead of the one applied is met again without end, and a merge copies over the very members it reads.
        if (JsonMerger::Holds(target, patch))
        {
            rapidjson::Document copy;
            JsonDeepCopy(copy, patch, copy.GetAllocator());
            // The copy lives in its own document, outside the target, so the nested call goes
            // straight on to the chosen approach. It receives the prepared settings, whose
            // callback still refers to this call's buffer, and it finishes before the copy is
            // destroyed.
            return ApplyPatch(target, allocator, copy, approach, local);
        }
        switch (approach)
        {
        case JsonMergeApproach::JsonPatch:
            return JsonMerger::ApplyPatch(target, allocator, patch, local);
        case JsonMergeApproach::JsonMergePatch:
            return JsonMerger::ApplyMergePatch(target, allocator, patch, local);
        default:
            VQ_Assert(false, "Unsupported JsonMergeApproach (%i).", static_cast<int>(approach));
            return Result(local.m_issueCallback, "Unsupported JsonMergeApproach.", Tasks::Merge, Outcomes::Catastrophic, "");
        }
    }

    ResultCode JsonSerialization::ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonMergeApproach approach,
                                             const JsonApplyPatchSettings& settings)
    {
        JsonApplyPatchSettings copy = settings;
        return ApplyPatch(target, allocator, patch, approach, copy);
    }

    ResultCode JsonSerialization::ApplyPatch(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                             const rapidjson::Value& patch, JsonMergeApproach approach, JsonApplyPatchSettings& settings)
    {
        VQStd::string scratch;
        JsonApplyPatchSettings local{WithDefaultReporter(settings, scratch)};
        // Checked before the deep copy is made. On failure the output becomes an empty object
        // instead of keeping its earlier content, matching what a halted patch leaves behind.
        if (!JsonMerger::IsNestingWithin(source, JsonMerger::MaxNestingDepth))
        {
            output.SetObject();
            return Result(local.m_issueCallback, "The JSON value is nested too deeply to be patched.", Tasks::Merge, Outcomes::Invalid, "");
        }
        // The patched copy is built aside and replaces the output last: an output that is the
        // source or the patch itself would otherwise be cleared before it was read.
        rapidjson::Value patched;
        // Copied with the allocator that also serves the output, so the memory stays valid when
        // the result is moved there.
        JsonDeepCopy(patched, source, allocator);
        const ResultCode result = ApplyPatch(patched, allocator, patch, approach, local);
        // Results other than Halted keep the patched data, even when parts of it were skipped or
        // altered, so callers should look at the returned code and not just at the output.
        if (result.GetProcessing() == Processing::Halted)
        {
            // A failed patch must never leave half-patched data behind.
            patched.SetObject();
        }
        output = std::move(patched);
        return result;
    }

    ResultCode JsonSerialization::ApplyPatch(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                             const rapidjson::Value& patch, JsonMergeApproach approach, const JsonApplyPatchSettings& settings)
    {
        JsonApplyPatchSettings copy = settings;
        return ApplyPatch(output, allocator, source, patch, approach, copy);
    }

    ResultCode JsonSerialization::CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                              const rapidjson::Value& target, JsonMergeApproach approach, JsonCreatePatchSettings& settings)
    {
        VQStd::string scratch;
        JsonCreatePatchSettings local{WithDefaultReporter(settings, scratch)};
        switch (approach)
        {
        case JsonMergeApproach::JsonPatch:
        {
            // Built aside and moved in last: the patch starts as an empty array, so a patch output
            // that is the source or the target itself would be cleared before it was compared.
            rapidjson::Value created;
            const ResultCode result = JsonMerger::CreatePatch(created, allocator, source, target, local);
            // Moved in whatever the result, so after a failure the output holds what had been
            // built up to then, not its earlier content.
            patch = std::move(created);
            return result;
        }
        case JsonMergeApproach::JsonMergePatch:
            return JsonMerger::CreateMergePatch(patch, allocator, source, target, local);
        default:
            VQ_Assert(false, "Unsupported JsonMergeApproach (%i).", static_cast<int>(approach));
            return ResultCode(Tasks::CreatePatch, Outcomes::Catastrophic);
        }
    }

    ResultCode JsonSerialization::CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                              const rapidjson::Value& target, JsonMergeApproach approach, const JsonCreatePatchSettings& settings)
    {
        JsonCreatePatchSettings copy = settings;
        return CreatePatch(patch, allocator, source, target, approach, copy);
    }

    ResultCode JsonSerialization::ResolveImports(rapidjson::Value& value, Allocator& allocator, JsonImportSettings& settings)
    {
        // Checked before anything else, so a call without an importer changes neither the value
        // nor the settings.
        if (!settings.m_jsonImporter)
        {
            VQ_Assert(false, "Importer object needs to be provided");
            return ResultCode(Tasks::Import, Outcomes::Catastrophic);
        }
        VQStd::string scratch;
        JsonImportSettings local = settings;
        local.m_issueCallback = WithDefaultReporter(settings, scratch);
        // The path stack begins with the file the value came from, and the element path begins at
        // the document root.
        JsonImportResolver::ImportPathStack importPathStack{settings.m_sourceFilePath};
        StackedString element(StackedString::Format::JsonPointer);
        return JsonImportResolver::ResolveImports(value, allocator, importPathStack, local, element);
    }

    ResultCode JsonSerialization::RestoreImports(rapidjson::Value& value, Allocator& allocator, JsonImportSettings& settings)
    {
        if (!settings.m_jsonImporter)
        {
            VQ_Assert(false, "Importer object needs to be provided");
            return ResultCode(Tasks::Import, Outcomes::Catastrophic);
        }
        // Written to the caller's settings before the copy is made, so the local settings have
        // tracking off as well, and it stays off for the caller after the call. A call rejected
        // for a missing importer leaves the flags alone.
        settings.m_trackingFlags = JsonImportTracking::None;
        VQStd::string scratch;
        JsonImportSettings local = settings;
        local.m_issueCallback = WithDefaultReporter(settings, scratch);
        return JsonImportResolver::RestoreImports(value, allocator, local);
    }

    // Returns Less, Equal or Greater for two values of whatever type, or Error when the comparison
    // reaches nesting beyond the limit.
    JsonSerializerCompareResult JsonSerialization::Compare(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
    {
        return CompareAt(lhs, rhs, 0);
    }

    JsonSerializerCompareResult JsonSerialization::CompareObject(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
    {
        // Starts at depth 0 like Compare, so both allow the same nesting. Unlike Compare, it
        // answers Error when either value is not an object, where Compare would order them by
        // type.
        return CompareObjectAt(lhs, rhs, 0);
    }

    JsonSerializerCompareResult JsonSerialization::CompareArray(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
    {
        return CompareArrayAt(lhs, rhs, 0);
    }

    // Both values must be strings, since no type check is made here; CompareAt calls it after
    // matching the types.
    JsonSerializerCompareResult JsonSerialization::CompareString(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
    {
        return CompareBytes(lhs.GetString(), lhs.GetStringLength(), rhs.GetString(), rhs.GetStringLength());
    }

    ResultCode JsonSerialization::DefaultIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message, ResultCode result,
                                                       VQStd::string_view path)
    {
        // The processing state sits in bits 8 to 15 of the raw code, so a raw value of 0x0300
        // gives 3. Zero and Completed return without a warning; the remaining states are reported.
        const u32 processing = (result.GetRaw() >> 8) & 0xFFu;
        if (processing == 0 || processing == static_cast<u32>(Processing::Completed))
        {
            return result;
        }
        // Text is appended to whatever the buffer already holds, so it is expected to be empty on
        // entry.
        scratchBuffer.append(message.data(), message.size());
        scratchBuffer.append("\n    Reason: ");
        result.AppendToString(scratchBuffer, path);
        scratchBuffer.append(".");
        VQ_Warning("JSON Serialization", false, "%s", scratchBuffer.c_str());
        // Emptied for the next issue, since one buffer serves all reports of a call; otherwise
        // each warning would repeat the earlier ones.
        scratchBuffer.clear();
        // The code is handed back unchanged: this reporter logs issues but does not alter how
        // processing goes on.
        return result;
    }
} // namespace VQ
