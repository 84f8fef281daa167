/*
 * Answers lookups of classes, methods and overload groups in a behavior context, and builds
 * identifier-safe names for overloads. The Internal lookups work on a context handed to them; most
 * public ones first fetch the application's context over a bus and pass it on. Overload naming is
 * a chain: OverloadsToVector gathers the candidates, GetOverloadVariance finds the argument
 * positions where their types differ, and GetOverloadName appends the cleaned type names of those
 * positions to a base name. The index of an overload in the gathered vector must keep its meaning
 * through all three steps. The context is only read here.
 */
#include <VqCore/RTTI/BehaviorContextUtilities.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <cctype>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::ScopeFlags>)
    {
        // Parsed from text once, on the first call; the language guarantees a single
        // initialization even when first calls run concurrently.
        static const Uuid s_id = Uuid::CreateString("{8E8B2E6B-4C19-4A3D-B0F5-6D1C9A7E3B52}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::ScopeFlags>)
    {
        return TypeNameString("VQ::Script::Attributes::ScopeFlags");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::ExcludeFlags>)
    {
        static const Uuid s_id = Uuid::CreateString("{5A2D8C41-7B3E-4F69-9D12-3C8E6B1A4F70}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::ExcludeFlags>)
    {
        return TypeNameString("VQ::Script::Attributes::ExcludeFlags");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<AttributeIsValid>)
    {
        static const Uuid s_id = Uuid::CreateString("{B1E4D7C2-6A39-4E85-9F20-7C3D5A8B1E64}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<AttributeIsValid>)
    {
        return TypeNameString("VQ::AttributeIsValid");
    }

    namespace BehaviorContextUtilitiesCPP
    {
        namespace
        {
            // TypeHasher and TypeEqual must share this mask: a bit that is hashed but not compared
            // would put equal parameters in different buckets, and a set would then keep both.
            constexpr u32 ShapeTraits = BehaviorParameter::Pointer | BehaviorParameter::Const | BehaviorParameter::Reference;
        }

        // Hashes what the pointer refers to, not its address, so two overloads' separate records
        // of the same type count as one key.
        std::size_t TypeHasher::operator()(const BehaviorParameter* parameter) const
        {
            if (!parameter)
            {
                // Null is a legal key: it stands for an overload that has no parameter at a
                // position.
                return 0;
            }
            const u64 seed = parameter->m_typeId.GetHash();
            const u64 bits = parameter->m_traits & ShapeTraits;
            // Collisions do no harm, since TypeEqual has the last word.
            return static_cast<std::size_t>(seed ^ ((seed << 6) + 0x9e3779b9 + (seed >> 2) + bits));
        }

        // Parameter names and traits outside the mask are ignored, so two parameters called
        // differently but typed alike are equal.
        bool TypeEqual::operator()(const BehaviorParameter* a, const BehaviorParameter* b) const
        {
            if (!a || !b)
            {
                // Two nulls are equal and a null never equals a real parameter, so having no
                // argument counts as one more distinct type.
                return a == b;
            }
            return a->m_typeId == b->m_typeId && (a->m_traits & ShapeTraits) == (b->m_traits & ShapeTraits);
        }
    } // namespace BehaviorContextUtilitiesCPP

    BehaviorContext* GetDefaultBehaviorContext()
    {
        // The application's context is announced on its request bus, which the
        // component application provides; without it there is none.
        BehaviorContext* context = nullptr;
        ComponentApplicationBus::BroadcastResult(context, &ComponentApplicationRequests::GetBehaviorContext);
        // Where the assertion does not stop the program, null goes back to the caller; the
        // Internal lookups test for it and report it.
        VQ_Assert(context, "BehaviorContext is required");
        return context;
    }

    namespace Internal
    {
        // An unknown name is only a warning here, while GetClassTypeByName raises an error for the
        // same case.
        BehaviorClass* GetClassByName(const BehaviorContext* context, const VQStd::string& name)
        {
            if (!context)
            {
                VQ_Error("Behavior Context", false, "A behavior context is required!");
                return nullptr;
            }
            auto it = context->m_classesByName.find(name);
            if (it == context->m_classesByName.end())
            {
                VQ_Warning("Behavior Context", false, "No class by name of %s in the behavior context!", name.c_str());
                return nullptr;
            }
            VQ_Assert(it->second, "BehaviorContext Class entry %s has no class pointer", name.c_str());
            return it->second;
        }

        // Every failure yields a default-constructed id, so the causes can be told apart only by
        // their reports.
        Uuid GetClassTypeByName(const BehaviorContext* context, const VQStd::string& name)
        {
            if (!context)
            {
                VQ_Error("Behavior Context", false, "A behavior context is required!");
                return Uuid();
            }
            auto it = context->m_classesByName.find(name);
            if (it == context->m_classesByName.end())
            {
                VQ_Error("Behavior Context", false, "No class by name of %s in the behavior context!", name.c_str());
                return Uuid();
            }
            if (!it->second)
            {
                VQ_Assert(false, "BehaviorContext Class entry %s has no class pointer", name.c_str());
                return Uuid();
            }
            return it->second->m_typeId;
        }

        // The context is returned beside the class only on success, so both halves are null after
        // a failed lookup.
        VQStd::pair<BehaviorClass*, BehaviorContext*> GetClassAndContext(BehaviorContext* context, const Uuid& typeId)
        {
            if (!context)
            {
                VQ_Error("Behavior Context", false, "A behavior context is required!");
                return { nullptr, nullptr };
            }
            auto it = context->m_classesByTypeId.find(typeId);
            if (it == context->m_classesByTypeId.end())
            {
                // An unknown type id is not reported, which lets callers probe for a type without
                // noise.
                return { nullptr, nullptr };
            }
            VQ_Assert(it->second, "BehaviorContext class by typeID %s is nullptr in the behavior context!", typeId.ToFixedString().c_str());
            return { it->second, context };
        }

        // The info is both the search key and the fallback: when the context has no such group it
        // comes back as it was given.
        ExplicitOverloadInfo GetExplicitOverloads(const BehaviorContext* context, ExplicitOverloadInfo info)
        {
            if (!context)
            {
                VQ_Warning("BehaviorContext", false, "BehaviorContext is required!");
                return info;
            }
            // Groups compare by name alone, so a key holding just a name finds the full record.
            auto it = context->m_explicitOverloads.find(info);
            if (it != context->m_explicitOverloads.end())
            {
                // Copies the whole stored group, replacing the caller's category path and
                // overloads too.
                info = *it;
            }
            return info;
        }

        // Every requested bit must be allowed. An item marked Launcher (1) fails a request for
        // Common (3), because 3 & 1 is 1 and not 3; an item marked Common passes a request for
        // Launcher, because 1 & 3 is 1. A request with no bits always passes.
        bool IsInScope(const VQStd::vector<VQStd::pair<Crc32, Attribute*>>& attributes, Script::Attributes::ScopeFlags scope)
        {
            // An item with no readable scope attribute counts as Launcher only, so automation code
            // does not see it unless it is marked.
            u64 flags = static_cast<u64>(Script::Attributes::ScopeFlags::Launcher);
            Script::Attributes::ScopeFlags read{};
            if (ReadBehaviorAttribute(FindBehaviorAttribute(attributes, Script::Attributes::Scope), read))
            {
                flags = static_cast<u64>(read);
            }
            const u64 requested = static_cast<u64>(scope);
            return (requested & flags) == requested;
        }

        Uuid GetUnderlyingTypeId(const IRttiHelper& rttiHelper)
        {
            const u64 traits = rttiHelper.GetTypeTraits();
            // Types that are not enumerations, and enumerations with no recorded signedness,
            // answer with their own id.
            if ((traits & TypeTraits_IsEnum) == 0 || (traits & (TypeTraits_IsSigned | TypeTraits_IsUnsigned)) == 0)
            {
                return rttiHelper.GetTypeId();
            }
            const std::size_t size = rttiHelper.GetTypeSize();
            // Signed is tested first, so the switch on unsigned sizes below is reached only when
            // the signed bit is clear.
            if ((traits & TypeTraits_IsSigned) != 0)
            {
                // Only size and signedness are known, so the result is a representative type: a
                // signed 4-byte enumeration gives int, and an 8-byte one gives long long even if
                // it was declared over long.
                switch (size)
                {
                case 1: return VqTypeInfo<signed char>::Uuid();
                case 2: return VqTypeInfo<short>::Uuid();
                case 4: return VqTypeInfo<int>::Uuid();
                case 8: return VqTypeInfo<long long>::Uuid();
                default:
                    VQ_Warning("BehaviorContext", false,
                        "Type indicates that it is signed which is reserved for fundamental types, yet the size of the type %zu does not match the size of a fundamental type(int8_t, int16_t, int32_t, int64_t)",
                        size);
                    return rttiHelper.GetTypeId();
                }
            }
            switch (size)
            {
            case 1: return VqTypeInfo<unsigned char>::Uuid();
            case 2: return VqTypeInfo<unsigned short>::Uuid();
            case 4: return VqTypeInfo<unsigned int>::Uuid();
            case 8: return VqTypeInfo<unsigned long long>::Uuid();
            default:
                VQ_Warning("BehaviorContext", false,
                    "Type indicates that it is unsigned which is reserved for fundamental types, yet the size of the type %zu does not match the size of a fundamental type(uint8_t, uint16_t, uint32_t, uint64_t)",
                    size);
                return rttiHelper.GetTypeId();
            }
        }
    } // namespace Internal

    // A null context simply gives false, without the error that the Internal lookups raise.
    bool BehaviorContextHelper::IsBehaviorClass(const BehaviorContext* context, const Uuid& typeId)
    {
        return context && context->m_classesByTypeId.find(typeId) != context->m_classesByTypeId.end();
    }

    BehaviorClass* BehaviorContextHelper::GetClass(const BehaviorContext* context, const Uuid& typeId)
    {
        return context ? context->FindClassByTypeId(typeId) : nullptr;
    }

    BehaviorClass* BehaviorContextHelper::GetClass(const VQStd::string& name)
    {
        return Internal::GetClassByName(GetDefaultBehaviorContext(), name);
    }

    // Stays silent for an unknown id, whereas the lookup by name above warns.
    BehaviorClass* BehaviorContextHelper::GetClass(const Uuid& typeId)
    {
        return GetClassAndContext(typeId).first;
    }

    VQStd::pair<BehaviorClass*, BehaviorContext*> BehaviorContextHelper::GetClassAndContext(const Uuid& typeId)
    {
        return Internal::GetClassAndContext(GetDefaultBehaviorContext(), typeId);
    }

    Uuid BehaviorContextHelper::GetClassType(const VQStd::string& name)
    {
        return Internal::GetClassTypeByName(GetDefaultBehaviorContext(), name);
    }

    bool BehaviorContextHelper::IsStringParameter(const BehaviorParameter& parameter)
    {
        return (parameter.m_traits & BehaviorParameter::String) != 0;
    }

    // When no group has this name, the result still carries the name but its overload list is
    // empty; test the list, not the name, to see whether a group was found.
    ExplicitOverloadInfo GetExplicitOverloads(const VQStd::string& name)
    {
        return Internal::GetExplicitOverloads(GetDefaultBehaviorContext(), ExplicitOverloadInfo(name));
    }

    ExplicitOverloadInfo GetExplicitOverloads(const BehaviorMethod& method)
    {
        ExplicitOverloadInfo info;
        // The attribute supplies the group's name; the context's record, when found, then supplies
        // the overloads.
        Internal::ReadBehaviorAttribute(Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::ExplicitOverload), info);
        return Internal::GetExplicitOverloads(GetDefaultBehaviorContext(), std::move(info));
    }

    // An explicit group takes precedence over the chain of overloads. Its pairs carry their own
    // classes, so behaviorClass is used only for the chain. The result is never empty, since the
    // chain holds at least the method itself.
    VQStd::vector<BehaviorMethodClassPair> OverloadsToVector(const BehaviorMethod& method, BehaviorClass* behaviorClass)
    {
        ExplicitOverloadInfo group = GetExplicitOverloads(method);
        if (!group.m_overloads.empty())
        {
            return group.m_overloads;
        }
        VQStd::vector<BehaviorMethodClassPair> overloads;
        // The walk goes forward only: starting from a method in the middle of a chain leaves out
        // the overloads before it.
        for (const BehaviorMethod* overload = &method; overload; overload = overload->m_nextOverload)
        {
            overloads.emplace_back(const_cast<BehaviorMethod*>(overload), behaviorClass);
        }
        return overloads;
    }

    namespace
    {
        using ParameterSet =
            VQStd::unordered_set<const BehaviorParameter*, BehaviorContextUtilitiesCPP::TypeHasher, BehaviorContextUtilitiesCPP::TypeEqual>;

        // A method counts as taking its object first either through the trait on its first
        // parameter or through an attribute on the method, which covers free functions exposed as
        // members.
        bool TakesObjectFirst(const BehaviorMethod& overload, const BehaviorParameter* first)
        {
            if (first && (first->m_traits & BehaviorParameter::ThisPointer) != 0)
            {
                return true;
            }
            return Internal::FindBehaviorAttribute(overload.m_attributes, Script::Attributes::TreatAsMemberFunction) != nullptr;
        }
    } // namespace

    // Compares the overloads column by column, one argument position at a time. Each stored column
    // has one entry per overload in the order of the input vector, so an overload's index there
    // also selects its parameter here.
    OverloadVariance GetOverloadVariance(
        const BehaviorMethod& method, const VQStd::vector<BehaviorMethodClassPair>& overloads, VariantOnThis variantOnThis)
    {
        OverloadVariance variance;
        // An overload may take more arguments than the method heading the chain; a position only
        // it has still tells it apart.
        std::size_t numArguments = method.GetNumArguments();
        for (const BehaviorMethodClassPair& overload : overloads)
        {
            numArguments = std::max(numArguments, overload.first->GetNumArguments());
        }
        for (std::size_t position = 0; position < numArguments; ++position)
        {
            VQStd::vector<const BehaviorParameter*> collected;
            ParameterSet distinct;
            bool anyTakesObjectFirst = false;
            for (const BehaviorMethodClassPair& overload : overloads)
            {
                // The position can lie past the arguments of a shorter overload, so GetArgument
                // must tolerate such an index.
                const BehaviorParameter* parameter = overload.first->GetArgument(position);
                collected.push_back(parameter);
                distinct.insert(parameter);
                anyTakesObjectFirst = anyTakesObjectFirst || (position == 0 && TakesObjectFirst(*overload.first, parameter));
            }
            // As many types as overloads means this argument alone identifies the overload. For
            // (int), (float) and (int, int), position 0 has two types among three overloads, so it
            // varies but does not decide.
            if (distinct.size() == overloads.size())
            {
                variance.m_unambiguousInput.insert(position);
            }
            // Position 0 is left out when it holds the object for any overload and the caller did
            // not ask for variance on it. This filter does not apply to m_unambiguousInput.
            if (distinct.size() > 1 && (position != 0 || variantOnThis == VariantOnThis::Yes || !anyTakesObjectFirst))
            {
                variance.m_input.emplace(position, std::move(collected));
            }
        }
        if (!overloads.empty() && overloads.front().first->HasResult())
        {
            VQStd::vector<const BehaviorParameter*> collected;
            ParameterSet distinct;
            for (const BehaviorMethodClassPair& overload : overloads)
            {
                const BehaviorParameter* result = overload.first->GetResult();
                collected.push_back(result);
                distinct.insert(result);
            }
            // The output stays empty when all results have the same type, so an empty vector means
            // no variance.
            if (distinct.size() > 1)
            {
                variance.m_output = std::move(collected);
            }
        }
        return variance;
    }

    // With base name Set and overloads taking int and float at position 0, the names become Setint
    // and Setfloat. Positions where the overloads agree add nothing.
    VQStd::string GetOverloadName(const BehaviorMethod& method, std::size_t overloadIndex, const OverloadVariance& variance, VQStd::string baseName)
    {
        VQStd::string name = baseName.empty() ? method.m_name : std::move(baseName);
        std::size_t numArguments = method.GetNumArguments();
        for (const auto& entry : variance.m_input)
        {
            // The method may have fewer arguments than its longest overload, so the bound is
            // raised to the highest varying position; the keys are zero-based, hence the added
            // one.
            numArguments = std::max(numArguments, entry.first + 1);
        }
        // Counts positions upward instead of walking m_input, whose unordered iteration would put
        // the name parts in an arbitrary order.
        for (std::size_t position = 0; position < numArguments; ++position)
        {
            auto it = variance.m_input.find(position);
            if (it == variance.m_input.end() || overloadIndex >= it->second.size())
            {
                continue;
            }
            // An overload without an argument here adds no part, which itself sets it apart from
            // the longer ones.
            if (const BehaviorParameter* parameter = it->second[overloadIndex])
            {
                name += ReplaceCppArtifacts(parameter->m_name ? parameter->m_name : "");
            }
        }
        // With no base name given, an unchanged name means nothing was appended. That is reported,
        // but the name is still returned.
        VQ_Warning("BehaviorConvext", name != method.m_name, "overload naming failure");
        return name;
    }

    VQStd::vector<VQStd::string> GetOverloadNames(const BehaviorMethod& method, VQStd::string baseName)
    {
        // Naming reads only the methods of the pairs, so no class is needed.
        const VQStd::vector<BehaviorMethodClassPair> overloads = OverloadsToVector(method, nullptr);
        const OverloadVariance variance = GetOverloadVariance(method, overloads, VariantOnThis::Yes);
        VQStd::vector<VQStd::string> names;
        for (std::size_t i = 0; i < overloads.size(); ++i)
        {
            // The base name is copied for each overload because the next round needs it again.
            names.push_back(GetOverloadName(method, i, variance, baseName));
        }
        return names;
    }

    // Builds the names of all overloads to return one; callers that need several should use
    // GetOverloadNames. An index past the end gives back the base name, which may be empty.
    VQStd::string GetOverloadName(const BehaviorMethod& method, std::size_t overloadIndex, VQStd::string baseName)
    {
        VQStd::vector<VQStd::string> names = GetOverloadNames(method, baseName);
        return overloadIndex < names.size() ? names[overloadIndex] : baseName;
    }

    // The order of replacements matters: the namespace prefix must go before the remaining double
    // colons become underscores. For example, VQStd::vector<int*, allocator> turns into
    // vector_intPtr, with the blank dropped and the trailing underscore trimmed.
    VQStd::string ReplaceCppArtifacts(std::string_view sourceText)
    {
        VQStd::string text(sourceText);
        StringFunc::Replace(text, "VQStd::", "", true);
        StringFunc::Replace(text, "allocator", "", true);
        StringFunc::Replace(text, "*", "Ptr", true);
        StringFunc::Replace(text, "&", "Ref", true);
        StringFunc::Replace(text, "<", "_", true);
        StringFunc::Replace(text, ">", "", true);
        StringFunc::Replace(text, ",", "_", true);
        StringFunc::Replace(text, "::", "_", true);
        VQStd::string cleaned;
        for (char c : text)
        {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (c == '_' || std::isalnum(static_cast<unsigned char>(c)))
            {
                cleaned.push_back(c);
            }
        }
        // Only a text that was changed is trimmed, so a name that was already clean, such as
        // value_, keeps its own trailing underscore.
        if (std::string_view(cleaned.data(), cleaned.size()) != sourceText)
        {
            while (!cleaned.empty() && cleaned.back() == '_')
            {
                cleaned.pop_back();
            }
        }
        return cleaned;
    }

    namespace
    {
        void RemoveAccessorSuffix(VQStd::string& name, const char* suffix)
        {
            // Both suffixes passed in are eight characters long; a suffix of another length would
            // never match.
            constexpr std::size_t SuffixLength = 8;
            // The size test comes first so that the subtraction cannot wrap for short names.
            if (name.size() >= SuffixLength && std::string_view(name.data() + name.size() - SuffixLength, SuffixLength) == suffix)
            {
                StringFunc::Replace(name, suffix, "", false);
            }
        }
    } // namespace

    void RemovePropertyGetterNameArtifacts(VQStd::string& name)
    {
        RemoveAccessorSuffix(name, "::Getter");
    }

    void RemovePropertySetterNameArtifacts(VQStd::string& name)
    {
        RemoveAccessorSuffix(name, "::Setter");
    }

    void RemovePropertyNameArtifacts(VQStd::string& name)
    {
        // The getter suffix goes first, so a name ending in ::Setter::Getter loses both, while one
        // ending in ::Getter::Setter loses only the last.
        RemovePropertyGetterNameArtifacts(name);
        RemovePropertySetterNameArtifacts(name);
    }

    void StripQualifiers(VQStd::string& name)
    {
        // References and pointers become blanks rather than vanishing, so that a const before them
        // is still followed by the blank the third step looks for: int const& becomes int. The
        // last step also joins names of several words, so unsigned int becomes unsignedint.
        StringFunc::Replace(name, "&", " ", true);
        StringFunc::Replace(name, "*", " ", true);
        StringFunc::Replace(name, "const ", "", true);
        StringFunc::Replace(name, " ", "", true);
    }

    // Looser than TypeEqual for strings: two parameters with the string trait match whatever their
    // type ids, pointers or constness, while all others need the same shape and the same id.
    bool TypeCompare(const BehaviorParameter& a, const BehaviorParameter& b)
    {
        if ((a.m_traits & BehaviorParameter::String) != 0 && (b.m_traits & BehaviorParameter::String) != 0)
        {
            return true;
        }
        constexpr u32 ShapeTraits = BehaviorParameter::Pointer | BehaviorParameter::Const | BehaviorParameter::Reference;
        if ((a.m_traits & ShapeTraits) != (b.m_traits & ShapeTraits))
        {
            return false;
        }
        return a.m_typeId == b.m_typeId;
    }
} // namespace VQ
