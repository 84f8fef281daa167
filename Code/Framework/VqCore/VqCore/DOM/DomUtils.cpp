/*
 * Moves documents between text, visitor calls and values, and compares two values by content.
 * Reading runs from the backend into a visitor; when a value is wanted, that visitor is a
 * ValueWriter set up by WriteToValue. Writing goes the other way, with the value replaying itself
 * into the visitor the backend supplies. Visitor errors leave the Outcome functions as message
 * strings. Comparison is recursive: DeepCompareIsEqual picks the rule by type, and the two
 * container helpers call it again for each pair they try.
 */
#include <VqCore/DOM/DomUtils.h>

#include <VqCore/DOM/DomNode.h>
#include <VqCore/DOM/DomValueWriter.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace VQ::Dom::Utils
{
    Visitor::Result ReadFromString(Backend& backend, VQStd::string_view string, Lifetime lifetime, Visitor& visitor)
    {
        // The length goes along because a string_view need not end in a NUL.
        return backend.ReadFromBuffer(string.data(), string.size(), lifetime, visitor);
    }

    // There is no Lifetime to pass here: since results may view into the string, the caller has to
    // keep it alive and unchanged while they are in use.
    Visitor::Result ReadFromStringInPlace(Backend& backend, VQStd::string& string, Visitor& visitor)
    {
        return backend.ReadFromBufferInPlace(string.data(), string.size(), visitor);
    }

    // The writer fills a local value, which is handed out only on success; after a failure the
    // caller gets the message and no half-built value.
    VQ::Outcome<Value, VQStd::string> WriteToValue(const WriteCallback& writeCallback)
    {
        Value value;
        ValueWriter writer(value);
        Visitor::Result result = InvokeWriteCallback(writeCallback, writer);
        // Asked only after a success, so an error from the callback keeps its own message. A
        // callback that begins an object and reports success without ending it is turned into a
        // failure here.
        if (result.IsSuccess() && writer.HasOpenContainer())
        {
            // The open container's members wait in the writer's buffers: the value holds an empty shell of it.
            result = UnclosedWriteFailure();
        }
        if (!result.IsSuccess())
        {
            return VQ::Outcome<Value, VQStd::string>::Failure(result.GetError().FormatVisitorErrorMessage());
        }
        return VQ::Outcome<Value, VQStd::string>::Success(std::move(value));
    }

    VQ::Outcome<Value, VQStd::string> SerializedStringToValue(Backend& backend, VQStd::string_view string, Lifetime lifetime)
    {
        // The lambda captures by reference, which holds because WriteToValue uses it before
        // returning.
        return WriteToValue(
            [&](Visitor& visitor)
            {
                return ReadFromString(backend, string, lifetime, visitor);
            });
    }

    // The buffer is handed on as it came: nothing here clears it before the write or after a
    // failure.
    VQ::Outcome<void, VQStd::string> ValueToSerializedString(Backend& backend, Value value, VQStd::string& buffer)
    {
        Visitor::Result result = backend.WriteToBuffer(
            buffer,
            [&value](Visitor& visitor)
            {
                // Strings need not be copied for the visitor, because the value parameter lives
                // until the write has ended.
                return value.Accept(visitor, false);
            });
        if (!result.IsSuccess())
        {
            return VQ::Outcome<void, VQStd::string>::Failure(result.GetError().FormatVisitorErrorMessage());
        }
        return VQ::Outcome<void, VQStd::string>::Success();
    }

    // Replays the source as visitor calls into a ValueWriter. With copyStrings false the source's
    // text has to outlive the copy.
    Value DeepCopy(const Value& value, bool copyStrings)
    {
        Value copy;
        ValueWriter writer(copy);
        value.Accept(writer, copyStrings);
        return copy;
    }

    namespace
    {
        // Pairs the members one to one regardless of order. With lhs {a:1, a:2} and rhs {a:2,
        // a:1}, a:1 passes over index 0 and takes index 1, then a:2 takes index 0: equal. With lhs
        // {a:1, a:1} and rhs {a:1, a:2}, the second a:1 finds index 0 taken and index 1 different:
        // not equal.
        bool MembersEqual(const ObjectContainer& lhs, const ObjectContainer& rhs, const ComparisonParameters& parameters)
        {
            // Equal sizes make one direction enough: once each lhs member has taken its own rhs
            // member, none of rhs is left over.
            if (lhs.size() != rhs.size())
            {
                return false;
            }
            // The members of rhs by key hash (their order kept among equal keys), so that each member of lhs finds
            // its key by a search instead of a walk over all of rhs: that walk made comparing two large objects
            // quadratic in their size.
            std::vector<std::size_t> byKey(rhs.size());
            // Indexes are sorted instead of members, since rhs is const. Key hashes 7, 3, 7 give
            // byKey 1, 0, 2.
            std::iota(byKey.begin(), byKey.end(), std::size_t(0));
            auto keyOf = [&rhs](std::size_t index) { return rhs[index].first.GetHash(); };
            std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
            // Each member of lhs takes its own member of rhs with that key and an equal value: with a key
            // given twice (JSON text may do so), the first member of that key would not do for both.
            std::vector<bool> taken(rhs.size(), false);
            for (const auto& [name, value] : lhs)
            {
                const auto hash = name.GetHash();
                // Finds the start of the run with this hash, or the place where it would be; for
                // hash 7 in that example, position 1.
                auto candidate = std::lower_bound(byKey.begin(), byKey.end(), hash,
                    [&](std::size_t index, decltype(hash) wanted) { return keyOf(index) < wanted; });
                bool matched = false;
                for (; candidate != byKey.end() && keyOf(*candidate) == hash && !matched; ++candidate)
                {
                    const std::size_t index = *candidate;
                    // Different names may share a hash, so the name is compared too. The recursive
                    // comparison comes last because it can cost the most.
                    if (!taken[index] && rhs[index].first == name && DeepCompareIsEqual(value, rhs[index].second, parameters))
                    {
                        taken[index] = true;
                        matched = true;
                    }
                }
                if (!matched)
                {
                    return false;
                }
            }
            return true;
        }

        // Unlike members, elements are compared position by position, so the same elements in
        // another order are not equal.
        bool ElementsEqual(const ArrayContainer& lhs, const ArrayContainer& rhs, const ComparisonParameters& parameters)
        {
            if (lhs.size() != rhs.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < lhs.size(); ++i)
            {
                if (!DeepCompareIsEqual(lhs[i], rhs[i], parameters))
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    bool DeepCompareIsEqual(const Value& lhs, const Value& rhs, const ComparisonParameters& parameters)
    {
        const Value::ValueType& left = lhs.GetInternalValue();
        const Value::ValueType& right = rhs.GetInternalValue();
        // Strings are settled before the switch because they can be stored in different ways: a
        // shared string and one stored otherwise are equal when their text is. The shared handles
        // are compared first to spare reading the text.
        if (lhs.IsString() && rhs.IsString())
        {
            const auto* leftShared = std::get_if<SharedStringType>(&left);
            const auto* rightShared = std::get_if<SharedStringType>(&right);
            if (leftShared && rightShared && *leftShared == *rightShared)
            {
                return true;
            }
            return lhs.GetString() == rhs.GetString();
        }
        // The type of lhs picks the rule, so each container case checks rhs before std::get, which
        // throws when the variant holds another alternative.
        switch (lhs.GetType())
        {
        case Type::Object:
            if (!rhs.IsObject())
            {
                return false;
            }
            // Two values holding the same container are equal without a walk through it.
            if (std::get<std::shared_ptr<Object>>(left) == std::get<std::shared_ptr<Object>>(right))
            {
                return true;
            }
            return MembersEqual(lhs.GetObject(), rhs.GetObject(), parameters);
        case Type::Array:
            if (!rhs.IsArray())
            {
                return false;
            }
            if (std::get<std::shared_ptr<Array>>(left) == std::get<std::shared_ptr<Array>>(right))
            {
                return true;
            }
            return ElementsEqual(lhs.GetArray(), rhs.GetArray(), parameters);
        case Type::Node:
            if (!rhs.IsNode())
            {
                return false;
            }
            if (std::get<std::shared_ptr<Node>>(left) == std::get<std::shared_ptr<Node>>(right))
            {
                return true;
            }
            // Properties may match in any order, while children must match in sequence.
            return MembersEqual(lhs.GetNode().GetProperties(), rhs.GetNode().GetProperties(), parameters) &&
                ElementsEqual(lhs.GetNode().GetChildren(), rhs.GetNode().GetChildren(), parameters);
        case Type::Opaque:
            if (!rhs.IsOpaqueValue())
            {
                return false;
            }
            // With this flag only the held types count, so opaque ints 1 and 2 compare equal.
            if (parameters.m_treatOpaqueValuesOfSameTypeAsEqual)
            {
                return lhs.GetOpaqueValue().type() == rhs.GetOpaqueValue().type();
            }
            return lhs == rhs;
        // Takes the remaining types, and also a string on the left with something else on the
        // right; Value's own operator decides.
        default:
            return lhs == rhs;
        }
    }
} // namespace VQ::Dom::Utils
