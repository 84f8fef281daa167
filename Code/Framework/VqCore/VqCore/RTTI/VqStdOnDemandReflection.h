/*
 * Turns standard containers, outcomes, tuples and optionals into script classes. Each Reflect
 * first resolves the behavior context and leaves if there is none, then opens a class and
 * registers static functions of a matching helper struct, chaining attributes directly after the
 * method they describe. At run time a script call enters those functions, and the ones that read
 * by a script-given index or key test it before touching the container. Display names recurse
 * through the element types, so nested containers show nested names. Walking a vector, map or set
 * goes through a separate iterator class registered beside it.
 */
#pragma once
// The script interface of the standard containers, reflected on demand into
// a behavior context: the dynamic array, the hash map and the hash set (each
// with an iterator class a script walks it with), the fixed-size array and
// outcomes. Display names are built from the element types when a class is
// reflected; checked operations name the method that guards them. The
// methods hold no state: each works on the container it is given.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/VqStdOnDemandReflectionFwd.h>

#include <cmath>
#include <cstdio>

namespace VQ
{
    //! Two positions in a container: the current one and the end.
    template<class C>
    struct Iterator_VM
    {
        // Both are plain iterators into a container this struct neither owns nor keeps alive. An
        // operation that invalidates the container's iterators, such as a push_back that
        // reallocates a vector, leaves the pair unusable, and m_end is not refreshed during the
        // walk.
        typename C::iterator m_current;
        typename C::iterator m_end;
    };

    namespace Internal
    {
        Uuid IteratorVmTemplateId();
    }

    // Derives the id from the container's: with a single argument the fold leaves id(C) alone, and
    // the template id is then combined after it, giving id(C) + id(Iterator_VM). That order is
    // part of the id rule and must stay. The static is filled once per C, on the first call.
    template<class C>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Iterator_VM<C>>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::IteratorVmTemplateId(), { VqTypeInfo<C>::Uuid() });
        return s_id;
    }

    // Builds the text anew on each call. The name of C comes from VqTypeInfo::Name, which keeps
    // one lasting copy per type, so its pointer needs no storage here.
    template<class C>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Iterator_VM<C>>)
    {
        TypeNameString name("VQ::Iterator_VM<");
        name += VqTypeInfo<C>::Name();
        name += ">";
        return name;
    }

    namespace Internal
    {
        //! The script binding's name for a type id, given the context being filled.
        VQStd::string ScriptTypeDisplayName(BehaviorContext& context, const Uuid& typeId);
        //! The display name cut before its first "<"; the whole name without one.
        VQStd::string ContainerCategory(const VQStd::string& displayName);
        //! The text with each %s replaced, in order, by the names.
        VQStd::string FormatContainerName(const char* format, std::initializer_list<VQStd::string> names);
        //! The context the reflect function fills, or null for any other context.
        BehaviorContext* ContainerBehaviorContext(ReflectContext* context);
        void ReportOutOfRange(const char* message);
        bool ReturnFalse();

        inline constexpr u32 ContainerAttribute_A41E4CB0 = 0xa41e4cb0;
        inline constexpr u32 ContainerAttribute_FE49A138 = 0xfe49a138;
        inline constexpr u32 ContainerAttribute_0034F5BB = 0x0034f5bb;
        inline constexpr u32 ContainerAttribute_4817D9FB = 0x4817d9fb;
        inline constexpr u32 ContainerAttribute_50020C16 = 0x50020c16;
        inline constexpr u32 ContainerAttribute_557E7ED1 = 0x557e7ed1;
        inline constexpr u32 ContainerAttribute_36A77490 = 0x36a77490;

        // Says which element types show their own DisplayName inside another's. The default is
        // false and each member of the family adds a specialisation. Outcome and std::optional
        // have none here, so as elements they are named through ScriptTypeDisplayName instead.
        template<class T>
        inline constexpr bool IsScriptContainer = false;
        template<class T, class A>
        inline constexpr bool IsScriptContainer<std::vector<T, A>> = true;
        template<class K, class V, class H, class E, class A>
        inline constexpr bool IsScriptContainer<std::unordered_map<K, V, H, E, A>> = true;
        template<class K, class H, class E, class A>
        inline constexpr bool IsScriptContainer<std::unordered_set<K, H, E, A>> = true;
        template<class T, std::size_t N>
        inline constexpr bool IsScriptContainer<std::array<T, N>> = true;
        template<class... T>
        inline constexpr bool IsScriptContainer<std::tuple<T...>> = true;

        //! Containers of this family show their own display names, so names nest.
        template<class T>
        VQStd::string ElementDisplayName(BehaviorContext& context)
        {
            // Strings are tested first and get a fixed name, a listed container with its own
            // reflection recurses, and the rest are looked up in the context by type id. For a
            // vector of vectors of strings the outer format receives "Array<String>" and yields
            // "Array<Array<String>>".
            if constexpr (std::is_same_v<T, VQStd::string>)
            {
                return "String";
            }
            else if constexpr (IsScriptContainer<T> && HasOnDemandReflection<T>)
            {
                return OnDemandReflection<T>::DisplayName(context);
            }
            else
            {
                return ScriptTypeDisplayName(context, VqTypeInfo<T>::Uuid());
            }
        }

        // Keeps the slot of a parameter that gets no name or tool tip, so the named ones after it
        // stay at their own position in the array.
        inline BehaviorParameterOverrides Unnamed()
        {
            return {};
        }
        inline BehaviorParameterOverrides Named(const char* name, const char* toolTip, u32 addTraits = 0)
        {
            return BehaviorParameterOverrides(name, toolTip, {}, addTraits);
        }
        // Packs the overrides into an array whose length is the number of arguments, in parameter
        // order. AddClearMethod and AddEraseMethod fix that length at one and two, so a miscounted
        // call to them fails to compile.
        template<class... Overrides>
        VQStd::array<BehaviorParameterOverrides, sizeof...(Overrides)> Arguments(Overrides... overrides)
        {
            return { overrides... };
        }

        inline ExplicitOverloadInfo ContainerOverload(const char* name)
        {
            return ExplicitOverloadInfo(name, "Containers");
        }
        // The check is the name of another method of the same class, such as "Has Key" or
        // "NotEmpty", and must match its registered text. The erase passes true for
        // callInBothCases, which works because it merely returns the container even after a failed
        // check; the reads pass false.
        inline CheckedOperationInfo ContainerCheck(const char* check, const char* failure, bool callInBothCases)
        {
            return CheckedOperationInfo(check, InputRestriction{ 1, {} }, "Out", failure, callInBothCases);
        }
        inline BranchOnResultInfo ContainerBranch(const char* trueToolTip, const char* falseToolTip)
        {
            BranchOnResultInfo info;
            info.m_trueToolTip = trueToolTip;
            info.m_falseToolTip = falseToolTip;
            info.m_returnResultInBranches = true;
            return info;
        }
        //! The container group for the container and empty groups for the rest.
        inline OverloadArgumentGroupInfo ContainerGroups(std::size_t otherParameters)
        {
            // The first slot is the container's, and resize appends an empty name for each further
            // parameter: for otherParameters = 2 the list is "ContainerGroup", "", "". Zero leaves
            // the container's slot alone.
            VQStd::vector<VQStd::string> parameters{ "ContainerGroup" };
            parameters.resize(otherParameters + 1);
            return OverloadArgumentGroupInfo(parameters, { "ContainerGroup" });
        }

        //! The attributes every container class starts with.
        inline void ContainerClassAttributes(ClassBuilderBase* builder, Script::Attributes::ExcludeFlags exclude, const VQStd::string& displayName,
            const char* toolTip)
        {
            // The display name serves twice, whole as the shown name and cut at its bracket as the
            // category. "Map<String, String>" is filed under "Map", so all instances of one
            // template share a category.
            builder->Attribute(Script::Attributes::ExcludeFrom, exclude)
                ->Attribute(Script::Attributes::NameOverride, displayName)
                ->Attribute(Script::Attributes::ToolTip, VQStd::string(toolTip))
                ->Attribute(Script::Attributes::Category, ContainerCategory(displayName))
                ->Attribute(Script::Attributes::Storage, Script::Attributes::StorageType::ScriptOwn);
        }

        // Method groups that several containers register with the same attributes.
        template<class Function>
        ClassBuilderBase* AddClearMethod(ClassBuilderBase* builder, Function function, const VQStd::array<BehaviorParameterOverrides, 1>& names)
        {
            // The builder is handed back so that a caller can go on chaining methods, as the
            // vector's Reflect does after AddGetSizeMethod and AddEmptyMethod. The array size of
            // one in the signature matches the single container parameter of Clear.
            return builder->Method("Clear", function, nullptr, names)
                ->Attribute(Script::Attributes::TreatAsMemberFunction, AttributeIsValid::IfPresent)
                ->Attribute(Script::Attributes::ExplicitOverload, ContainerOverload("Clear All Elements"))
                ->Attribute(Script::Attributes::OverloadArgumentGroup, ContainerGroups(0));
        }
        template<class Function>
        ClassBuilderBase* AddEmptyMethod(ClassBuilderBase* builder, Function function)
        {
            // ContainerBranch takes the text for a true result first, then the one for false. Here
            // true means empty; the vector's NotEmpty passes its texts the other way round.
            return builder->Method("Empty", function, nullptr, Arguments(Named("Container", "The container to check if it is empty")))
                ->Attribute(Script::Attributes::ExplicitOverload, ContainerOverload("Is Empty"))
                ->Attribute(Script::Attributes::BranchOnResult, ContainerBranch("The container is empty", "The container is not empty"));
        }
        template<class Function, std::size_t N>
        ClassBuilderBase* AddGetSizeMethod(ClassBuilderBase* builder, Function function, const VQStd::array<BehaviorParameterOverrides, N>& names)
        {
            return builder->Method("GetSize", function, nullptr, names)
                ->Attribute(Script::Attributes::ExplicitOverload, ContainerOverload("Get Size"))
                ->Attribute(Script::Attributes::TreatAsMemberFunction, AttributeIsValid::IfPresent);
        }
        //! The erase that only returns the container, checked by the one that removes.
        template<class Function>
        ClassBuilderBase* AddEraseMethod(ClassBuilderBase* builder, const char* name, Function function,
            const VQStd::array<BehaviorParameterOverrides, 2>& names)
        {
            // The text "EraseCheck_VM" ties this method to the one AddEraseCheckMethod registers,
            // so both must change together. The vector, map and set each call both helpers; the
            // set registers the check first, the other two the erase.
            return builder->Method(name, function, nullptr, names)
                ->Attribute(Script::Attributes::TreatAsMemberFunction, AttributeIsValid::IfPresent)
                ->Attribute(Script::Attributes::ExplicitOverload, ContainerOverload("Erase"))
                ->Attribute(Script::Attributes::CheckedOperation, ContainerCheck("EraseCheck_VM", "Key Not Found", true))
                ->Attribute(Script::Attributes::OverloadArgumentGroup, ContainerGroups(1));
        }
        template<class Function>
        ClassBuilderBase* AddEraseCheckMethod(ClassBuilderBase* builder, Function function)
        {
            return builder->Method("EraseCheck_VM", function)
                ->Attribute(Script::Attributes::TreatAsMemberFunction, AttributeIsValid::IfPresent)
                ->Attribute(Script::Attributes::ExcludeFrom, Script::Attributes::ExcludeFlags::ListAndDocumentation);
        }
        template<class Function, std::size_t N>
        ClassBuilderBase* AddContainsMethod(ClassBuilderBase* builder, const char* name, Function function,
            const VQStd::array<BehaviorParameterOverrides, N>& names)
        {
            // The name passed in must equal the text in the CheckedOperation of the guarded read:
            // the vector uses "Has Key" on both sides and the map "contains". Renaming one side
            // alone breaks the link.
            return builder->Method(name, function, nullptr, names)
                ->Attribute(Script::Attributes::ExplicitOverload, ContainerOverload("Has Key"))
                ->Attribute(Script::Attributes::TreatAsMemberFunction, AttributeIsValid::IfPresent);
        }

        //! The value a reference result refers to after a refused access.
        template<class T>
        T& OutOfRangeValue()
        {
            static thread_local T s_value{};
            s_value = T{};
            return s_value;
        }

        template<class C>
        struct IteratorScript
        {
            using Iterator = Iterator_VM<C>;

            // Takes begin and end together at the start of the walk. For an empty container they
            // are equal, so IsNotAtEnd is false at once. The walk then repeats IsNotAtEnd, a read
            // through GetKey or ModValue, and Next.
            static Iterator Iterate(C& container) { return Iterator{ container.begin(), container.end() }; }
            static bool IsNotAtEnd(Iterator* iterator) { return iterator->m_current != iterator->m_end; }
            static void Next(Iterator* iterator)
            {
                // Incrementing a standard iterator past the end is undefined, so an extra Next
                // after the last element does nothing.
                if (iterator->m_current != iterator->m_end)
                {
                    ++iterator->m_current;
                }
            }
            static decltype(auto) ModValue(Iterator* iterator)
            {
                // The element is inspected for a member named second, not the container for its
                // type: a map entry yields its value, a plain element such as an int yields
                // itself. The parentheses in (current->second) make the lambda's decltype(auto) an
                // lvalue reference. Without them it would return a copy, and a script's write
                // would not reach the map.
                if constexpr (requires { iterator->m_current->second; })
                {
                    return Element(iterator, [](auto& current) -> decltype(auto) { return (current->second); });
                }
                else
                {
                    return Element(iterator, [](auto& current) -> decltype(auto) { return *current; });
                }
            }
            static decltype(auto) GetKey(Iterator* iterator)
            {
                // The same choice on first: a map entry gives its key, and an element without that
                // member, such as a string in a set, is its own key. Keys of a map or set come out
                // as const references, since changing a key in place would break the hashing.
                if constexpr (requires { iterator->m_current->first; })
                {
                    return Element(iterator, [](auto& current) -> decltype(auto) { return (current->first); });
                }
                else
                {
                    return Element(iterator, [](auto& current) -> decltype(auto) { return *current; });
                }
            }

        private:
            //! The end of a hashed container is no node, and the end of an array lies past its last
            //! element: a script that reads there gets a stand-in instead.
            template<class Read>
            static decltype(auto) Element(Iterator* iterator, Read read)
            {
                using Reference = decltype(read(iterator->m_current));
                // The lambda runs only after this test, as dereferencing the end iterator is
                // undefined. Reference is the exact type the lambda returns, const included, and
                // the casts give both returns that same type, which a deduced return type
                // requires.
                if (iterator->m_current == iterator->m_end)
                {
                    ReportOutOfRange("VQStd::Iterator_VM - the iterator is at the end");
                    return static_cast<Reference>(OutOfRangeValue<std::remove_cvref_t<Reference>>());
                }
                return static_cast<Reference>(read(iterator->m_current));
            }
        };

        template<class C>
        struct VectorScript
        {
            using T = typename C::value_type;

            //! A script may hand over any number: an index at or past the largest count a vector can hold
            //! (one below zero arrives as the largest size, whose index + 1 wraps to 0) reaches no element.
            static bool Reachable(const C& c, std::size_t index) { return index < c.max_size(); }

            static T& AssignAt(C& c, std::size_t index, const T& value)
            {
                if (!Reachable(c, index))
                {
                    ReportOutOfRange("VQStd::vector<>::at - position is out of range");
                    return OutOfRangeValue<T>();
                }
                if (index >= c.size())
                {
                    // The sum cannot wrap to 0, because Reachable has already held the index below
                    // max_size.
                    c.resize(index + 1);
                }
                c[index] = value;
                return c[index];
            }
            // Ignores the index, since the removal belongs to EraseCheck. Erasing here too would
            // take out a second element.
            static C& EraseVM(C& c, std::size_t) { return c; }
            static bool EraseCheck(C& c, std::size_t index)
            {
                // An index past the last element is an ordinary failed check, so it is not
                // reported. Otherwise the later elements move down by one: erasing index 1 of
                // three makes the old index 2 the new index 1.
                if (index >= c.size())
                {
                    return false;
                }
                c.erase(c.begin() + static_cast<std::ptrdiff_t>(index));
                return true;
            }
            static void PushBack(C& c, const T& value) { c.push_back(value); }
            // The same append as PushBack, but the container comes back by reference, so a script
            // can pass it on to the next call.
            static C& PushBackVM(C& c, const T& value)
            {
                c.push_back(value);
                return c;
            }
            static void PopBack(C& c)
            {
                // pop_back on an empty vector is undefined, so the request is reported and the
                // vector stays empty.
                if (c.empty())
                {
                    ReportOutOfRange("VQStd::vector<>::pop_back - no element to pop!");
                    return;
                }
                c.pop_back();
            }
            // Reading does not grow the vector as AssignAt does: an index equal to the size is
            // already refused. The result refers into the vector's storage and is valid until a
            // change that reallocates it or removes the element.
            static T& At(C& c, std::size_t index)
            {
                if (index >= c.size())
                {
                    ReportOutOfRange("VQStd::vector<>::at - position is out of range");
                    return OutOfRangeValue<T>();
                }
                return c[index];
            }
            static std::size_t Size(C& c) { return c.size(); }
            //! The script's length operator takes an int.
            static int Count(C& c) { return static_cast<int>(c.size()); }
            // Registered as "clear"; the version that returns the container is registered as
            // "Clear".
            static void ClearNoResult(C& c) { c.clear(); }
            static std::size_t Capacity(C& c) { return c.capacity(); }
            static C& Clear(C& c)
            {
                c.clear();
                return c;
            }
            static bool Empty(C& c) { return c.empty(); }
            static bool NotEmpty(C& c) { return !c.empty(); }
            static T& Back(C& c)
            {
                if (c.empty())
                {
                    ReportOutOfRange("VQStd::vector<>::back - container is empty!");
                    return OutOfRangeValue<T>();
                }
                return c.back();
            }
            static T& Front(C& c)
            {
                if (c.empty())
                {
                    ReportOutOfRange("VQStd::vector<>::front - container is empty!");
                    return OutOfRangeValue<T>();
                }
                return c.front();
            }
            // Guards the checked read: it is true for exactly the indices At accepts, so the two
            // tests must stay alike.
            static bool HasKey(C& c, std::size_t index) { return index < c.size(); }
            static C& Insert(C& c, std::size_t index, const T& value)
            {
                // There are three cases. An unreachable index is reported and the container comes
                // back unchanged. Below the size, the value goes in front of the element there: x
                // at 1 in [a, b] gives [a, x, b]. At or past the size, AssignAt grows the vector:
                // x at 4 in the same [a, b] gives five elements, with 2 and 3 value-initialised.
                if (!Reachable(c, index))
                {
                    ReportOutOfRange("VQStd::vector<>::at - position is out of range");
                }
                else if (index < c.size())
                {
                    c.insert(c.begin() + static_cast<std::ptrdiff_t>(index), value);
                }
                else
                {
                    AssignAt(c, index, value);
                }
                return c;
            }
            static void Reserve(C& c, std::size_t count)
            {
                // A larger count would make std::vector throw std::length_error, so it is reported
                // and ignored. A count the capacity already covers changes nothing, so this cannot
                // shrink the storage.
                if (count > c.max_size())
                {
                    ReportOutOfRange("VQStd::vector<>::reserve - count is out of range");
                    return;
                }
                if (c.capacity() < count)
                {
                    c.reserve(count);
                }
            }
            static void Resize(C& c, std::size_t count)
            {
                // The limit itself is accepted, unlike in Reachable: a count may equal max_size
                // while an index must stay below it. A smaller count than the size drops the
                // elements past it, and a larger one appends value-initialised elements.
                if (count > c.max_size())
                {
                    ReportOutOfRange("VQStd::vector<>::resize - count is out of range");
                    return;
                }
                c.resize(count);
            }
            static void Swap(C& c, C& other) { c.swap(other); }
        };

        //! The members the hash map and the hash set share.
        template<class C>
        struct HashedScript
        {
            using K = typename C::key_type;

            static std::size_t BucketCount(C& c) { return c.bucket_count(); }
            static bool Empty(C& c) { return c.empty(); }
            static C& Erase(C& c, const K&) { return c; }
            // Erasing by key returns how many elements went, 0 or 1 here because keys are unique.
            // An absent key gives false without a report.
            static bool EraseCheck(C& c, const K& key) { return c.erase(key) != 0; }
            static VQStd::vector<K> GetKeys(C& c)
            {
                // Copies the keys in the container's own iteration order, which hashing leaves
                // unspecified. Being a copy, the array stays valid when the container changes
                // later. An empty container gives an empty array.
                VQStd::vector<K> keys;
                keys.reserve(c.size());
                for (const auto& entry : c)
                {
                    keys.push_back(KeyOf(entry));
                }
                return keys;
            }
            static bool Contains(C& c, const K& key) { return c.find(key) != c.end(); }
            static void Reserve(C& c, std::size_t count)
            {
                // A script may hand over any count: in a float, one near the largest size has no integer
                // value, and one past what the container can hold asks for buckets no allocator gives.
                if (count > c.max_size())
                {
                    ReportOutOfRange("VQStd::unordered container reserve - count is out of range");
                    return;
                }
                c.reserve(count);
            }
            static std::size_t Size(C& c) { return c.size(); }
            static int Count(C& c) { return static_cast<int>(c.size()); }
            static void Swap(C& c, C& other)
            {
                // Swapping a container with itself would change nothing, so that call is left out.
                if (&c != &other)
                {
                    c.swap(other);
                }
            }
            static C& Clear(C& c)
            {
                c.clear();
                return c;
            }

        private:
            template<class Entry>
            static const K& KeyOf(const Entry& entry)
            {
                // An entry with a member named first, as in a map, gives that member; another
                // entry, as in a set, is the key itself. The result refers into the container, and
                // GetKeys copies it at once.
                if constexpr (requires { entry.first; })
                {
                    return entry.first;
                }
                else
                {
                    return entry;
                }
            }
        };

        template<class C>
        struct MapScript : HashedScript<C>
        {
            using K = typename C::key_type;
            using V = typename C::mapped_type;

            // Returns a copy, so changing the result does not change the map. The lookup uses find
            // because operator[] would add a missing key. Such a key is reported and gives V{},
            // which needs V to be default constructible. The registration names "contains" as the
            // check for this read.
            static V At(C& c, const K& key)
            {
                auto found = c.find(key);
                if (found == c.end())
                {
                    ReportOutOfRange("unchecked map access, key not in map");
                    return V{};
                }
                return found->second;
            }
            static C& Insert(C& c, const K& key, const V& value)
            {
                // emplace keeps the entry of a key already present: inserting k with 2 into a map
                // where k holds 1 leaves 1, with no report. Replacing a value takes an erase
                // first, or a write through the iterator's ModValue.
                c.emplace(key, value);
                return c;
            }
        };

        template<class C>
        struct SetScript : HashedScript<C>
        {
            using K = typename C::key_type;

            static C& Insert(C& c, const K& value)
            {
                // A value already in the set is left as it is. The container comes back either
                // way, so the result does not tell whether it grew.
                c.insert(value);
                return c;
            }
        };

        template<class C>
        struct ArrayScript
        {
            using T = typename C::value_type;
            // Taken from the type, so the bounds tests below compare against a constant. It may be
            // 0, a case Back and Front handle apart.
            static constexpr std::size_t N = std::tuple_size_v<C>;

            static T& AtUnchecked(C& c, std::size_t index)
            {
                if (index >= N)
                {
                    ReportOutOfRange("VQStd::array<>::at - position is out of range");
                    return OutOfRangeValue<T>();
                }
                return c[index];
            }
            static std::size_t Size(C&) { return N; }
            static int Count(C&) { return static_cast<int>(N); }
            static Outcome<T, VQStd::string> At(C& c, std::size_t index)
            {
                // The bad index goes back to the script as a failure with a text, without a
                // report: index 5 in an array of 3 gives "Index out of bounds: 5 (size: 3)". With
                // two 20-digit numbers the text needs 70 characters and the terminator, so 96
                // bytes hold it.
                if (index >= N)
                {
                    char text[96];
                    std::snprintf(text, sizeof(text), "Index out of bounds: %zu (size: %zu)", index, N);
                    return Outcome<T, VQStd::string>::Failure(VQStd::string(text));
                }
                return Outcome<T, VQStd::string>::Success(c[index]);
            }
            //! An array of no elements has no first or last one: a script reading one gets a stand-in.
            static T& Back(C& c)
            {
                // The test is made at compile time, so for N = 0 the other branch is dropped; its
                // N - 1 would wrap to the largest size.
                if constexpr (N == 0)
                {
                    ReportOutOfRange("VQStd::array<>::back - container is empty!");
                    return OutOfRangeValue<T>();
                }
                else
                {
                    return c[N - 1];
                }
            }
            static void Fill(C& c, const T& value) { c.fill(value); }
            static T& Front(C& c)
            {
                if constexpr (N == 0)
                {
                    ReportOutOfRange("VQStd::array<>::front - container is empty!");
                    return OutOfRangeValue<T>();
                }
                else
                {
                    return c[0];
                }
            }
            static Outcome<void, void> Replace(C& c, std::size_t index, const T& value)
            {
                // There is no report here: the failure outcome itself tells the script that the
                // index was outside the array, which stays unchanged. For N = 0 every index fails.
                if (index >= N)
                {
                    return Outcome<void, void>::Failure();
                }
                c[index] = value;
                return Outcome<void, void>::Success();
            }
            // A std::array has no separate storage to exchange, so the elements are swapped one by
            // one, in time linear in N.
            static void Swap(C& c, C& other) { c.swap(other); }
        };

        //! Registers the iterator class of a container.
        template<class C>
        void ReflectIteratorClass(BehaviorContext& context, bool withA41E4CB0)
        {
            using Walker = IteratorScript<C>;
            // The vector, map and set call this whether or not they were given a class of their
            // own, so the context is asked for the iterator class on both paths. If it gives none,
            // there is nothing to attach to.
            auto builder = context.Class<Iterator_VM<C>>();
            if (!builder.m_class)
            {
                return;
            }
            builder->Attribute(Script::Attributes::ExcludeFrom, Script::Attributes::ExcludeFlags::All)
                ->Attribute(Script::Attributes::Storage, Script::Attributes::StorageType::ScriptOwn);
            // True just for a vector whose own class was opened. The map, the set and the
            // early-return paths pass false.
            if (withA41E4CB0)
            {
                builder->Attribute(ContainerAttribute_A41E4CB0, &ReturnFalse);
            }
            // Containers with a key_type, here the map and the set, get a key getter, while a
            // vector walk has just values. In a set of strings both getters read the same element.
            if constexpr (requires { typename C::key_type; })
            {
                builder->Method("GetKeyUnchecked", &Walker::GetKey)
                    ->Method("ModValueUnchecked", &Walker::ModValue)
                    ->Method("IsNotAtEnd", &Walker::IsNotAtEnd);
            }
            else
            {
                builder->Method("IsNotAtEnd", &Walker::IsNotAtEnd)->Method("ModValueUnchecked", &Walker::ModValue);
            }
            builder->Method("Next", &Walker::Next);
        }
    } // namespace Internal
    template<class T, class A>
        requires Internal::ScriptContainerElement<T>
    VQStd::string OnDemandReflection<std::vector<T, A>>::DisplayName(BehaviorContext& context)
    {
        return Internal::FormatContainerName("Array<%s>", { Internal::ElementDisplayName<T>(context) });
    }

    template<class T, class A>
        requires Internal::ScriptContainerElement<T>
    void OnDemandReflection<std::vector<T, A>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using C = std::vector<T, A>;
        using S = VectorScript<C>;
        // Reflect may be handed another kind of reflect context. The pointer is then null and
        // nothing is registered.
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        constexpr u32 IndexTrait = BehaviorParameter::Index;
        const AttributeIsValid member = AttributeIsValid::IfPresent;
        auto builder = context->Class<C>();
        // With no class to fill, the method registrations are skipped, but the iterator class is
        // still asked for, so the context sees both types either way.
        if (!builder.m_class)
        {
            ReflectIteratorClass<C>(*context, false);
            return;
        }
        {
            // The name is worked out now, while the context is at hand, and stored as finished
            // text. DisplayName may recurse into nested element types here.
            ContainerClassAttributes(&builder, Attr::ExcludeFlags::All, DisplayName(*context), "A dynamically sized container of elements.");
            builder->Attribute(ContainerAttribute_A41E4CB0, &ReturnFalse);
        }
        // AssignAt backs the script's index write operator, so writing past the end grows the
        // array instead of failing. The overrides follow the C++ parameters in order: container,
        // index, value.
        builder
            ->Method("AssignAt", &S::AssignAt, nullptr,
                Arguments(Unnamed(), Named("Index", "The index at which to assign the element to, resizes the container if necessary", IndexTrait),
                    Unnamed()))
            ->Attribute(Attr::Operator, Attr::OperatorType::IndexWrite);
        AddEraseMethod(&builder, "Erase_VM", &S::EraseVM,
            Arguments(Named("Container", "The container from which to delete"), Named("Key", "The key to delete")));
        // Three names lead to the same bounds-checked S::At: "at" for the index operator,
        // "AtUnchecked" for the overload guarded by "Has Key", and "At" further down. The test
        // inside S::At has to stay, since "at" and "At" are registered without a guard.
        AddEraseCheckMethod(&builder, &S::EraseCheck)
            ->Method("push_back", &S::PushBack)
            ->Attribute(ContainerAttribute_FE49A138, true)
            ->Method("PushBack_VM", &S::PushBackVM, nullptr,
                Arguments(Named("Container", "The container into which to add an element to"), Named("Value", "The value to be added")))
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Add Element at End"))
            ->Attribute(Attr::OverloadArgumentGroup, ContainerGroups(1))
            ->Method("pop_back", &S::PopBack)
            ->Attribute(ContainerAttribute_FE49A138, true)
            ->Method("at", &S::At, nullptr, Arguments(Unnamed(), Named("Index", "The index to read from", IndexTrait)))
            ->Attribute(Attr::Operator, Attr::OperatorType::IndexRead)
            ->Attribute(ContainerAttribute_FE49A138, true)
            ->Method("AtUnchecked", &S::At, nullptr,
                Arguments(Named("Container", "The container to get element from"), Named("Index", "The index to read from")))
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Get Element"))
            ->Attribute(Attr::CheckedOperation, ContainerCheck("Has Key", "Key Not Found", false))
            ->Method("size", &S::Count)
            ->Attribute(Attr::Operator, Attr::OperatorType::Length);
        // The three size methods differ in type: "size" goes through Count and returns an int for
        // the length operator, while "GetSize" and "Size" return the full std::size_t.
        AddGetSizeMethod(&builder, &S::Size, Arguments(Named("Container", "The container to get the size of")))
            ->Method("clear", &S::ClearNoResult)
            ->Method("At", &S::At, nullptr, Arguments(Unnamed(), Named("Index", "The index to read from", IndexTrait)))
            ->Method("Capacity", &S::Capacity);
        AddClearMethod(&builder, &S::Clear, Arguments(Named("Container", "The container to clear")));
        // "NotEmpty" is the guard of both "Back" and "Front", which name it in their
        // CheckedOperation, so renaming it means changing all three places.
        AddEmptyMethod(&builder, &S::Empty)
            ->Method("NotEmpty", &S::NotEmpty, nullptr, Arguments(Named("Container", "The container to check if it is not empty")))
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Has Elements"))
            ->Attribute(Attr::BranchOnResult, ContainerBranch("The container has elements", "The container has no elements"))
            ->Method("Back", &S::Back, nullptr, Arguments(Named("Container", "The container to get the last element from")))
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Get Last Element"))
            ->Attribute(Attr::CheckedOperation, ContainerCheck("NotEmpty", "Empty", false))
            ->Method("Front", &S::Front, nullptr, Arguments(Named("Container", "The container to get the first element from")))
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Get First Element"))
            ->Attribute(Attr::CheckedOperation, ContainerCheck("NotEmpty", "Empty", false));
        // This is the guard "AtUnchecked" refers to. In the Insert chained after it,
        // ContainerGroups(2) leaves empty groups for the index and the value that follow the
        // container.
        AddContainsMethod(&builder, "Has Key", &S::HasKey,
            Arguments(Named("Container", "The container into which to check if the given key exists"), Named("Key", "The key to check for")))
            ->Method("Insert", &S::Insert, nullptr,
                Arguments(Named("Container", "The container into which to insert the value"),
                    Named("Index", "The index at which to insert the value"), Named("Value", "The value that is to be inserted")))
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Insert"))
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Attribute(Attr::OverloadArgumentGroup, ContainerGroups(2))
            ->Method("PushBack", &S::PushBack)
            ->Method("Reserve", &S::Reserve)
            ->Method("Resize", &S::Resize)
            ->Method("Size", &S::Size)
            ->Method("Swap", &S::Swap)
            ->Method("Iterate_VM", &IteratorScript<C>::Iterate);
        // Iterate_VM hands scripts an Iterator_VM<C>, so that type needs a class of its own in the
        // same context.
        ReflectIteratorClass<C>(*context, true);
    }

    template<class K, class V, class H, class E, class A>
        requires Internal::ScriptContainerElement<K> && Internal::ScriptContainerElement<V>
    VQStd::string OnDemandReflection<std::unordered_map<K, V, H, E, A>>::DisplayName(BehaviorContext& context)
    {
        // Both parts go through ElementDisplayName, key first: strings mapped to vectors of
        // strings show as "Map<String, Array<String>>".
        return Internal::FormatContainerName("Map<%s, %s>", { Internal::ElementDisplayName<K>(context), Internal::ElementDisplayName<V>(context) });
    }

    template<class K, class V, class H, class E, class A>
        requires Internal::ScriptContainerElement<K> && Internal::ScriptContainerElement<V>
    void OnDemandReflection<std::unordered_map<K, V, H, E, A>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using C = std::unordered_map<K, V, H, E, A>;
        using S = MapScript<C>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        const AttributeIsValid member = AttributeIsValid::IfPresent;
        auto builder = context->Class<C>();
        if (!builder.m_class)
        {
            ReflectIteratorClass<C>(*context, false);
            return;
        }
        {
            ContainerClassAttributes(&builder, Attr::ExcludeFlags::All, DisplayName(*context),
                "A collection of Key/Value pairs, where each Key value must be unique.");
        }
        // The guard named here is the method AddContainsMethod registers further down, so the two
        // texts must stay equal. The index operator of the vector has no counterpart here; a
        // script reads by key through this method.
        builder->Method("At", &S::At)
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::CheckedOperation, ContainerCheck("contains", "Key Not Found", false))
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Get Element"))
            ->Method("BucketCount", &S::BucketCount);
        AddEmptyMethod(&builder, &S::Empty);
        AddEraseMethod(&builder, "Erase", &S::Erase, Arguments(Unnamed(), Unnamed()));
        // GetKeys gives a script an independent copy of the keys to walk while it changes the map.
        // An iterator into the map can be invalidated by an insert that rehashes.
        AddEraseCheckMethod(&builder, &S::EraseCheck)
            ->Method("GetKeys", &S::GetKeys)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation);
        // "Size" is bound to Count and so returns an int for the length operator, while "GetSize"
        // below is bound to Size and returns std::size_t.
        AddContainsMethod(&builder, "contains", &S::Contains, Arguments(Unnamed(), Named("Key", "The key to check for")))
            ->Method("Insert", &S::Insert, nullptr, Arguments(Unnamed(), Named("Index", "The index at which to insert the value"), Unnamed()))
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Insert"))
            ->Attribute(Attr::OverloadArgumentGroup, ContainerGroups(2))
            ->Method("Reserve", &S::Reserve)
            ->Method("Size", &S::Count)
            ->Attribute(Attr::Operator, Attr::OperatorType::Length)
            ->Attribute(Attr::TreatAsMemberFunction, member);
        AddGetSizeMethod(&builder, &S::Size, Arguments(Unnamed()))
            ->Method("Swap", &S::Swap);
        AddClearMethod(&builder, &S::Clear, Arguments(Unnamed()))
            ->Method("Iterate_VM", &IteratorScript<C>::Iterate);
        ReflectIteratorClass<C>(*context, false);
    }

    template<class K, class H, class E, class A>
        requires Internal::ScriptContainerElement<K>
    VQStd::string OnDemandReflection<std::unordered_set<K, H, E, A>>::DisplayName(BehaviorContext& context)
    {
        return Internal::FormatContainerName("Set<%s>", { Internal::ElementDisplayName<K>(context) });
    }

    template<class K, class H, class E, class A>
        requires Internal::ScriptContainerElement<K>
    void OnDemandReflection<std::unordered_set<K, H, E, A>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using C = std::unordered_set<K, H, E, A>;
        using S = SetScript<C>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        const AttributeIsValid member = AttributeIsValid::IfPresent;
        auto builder = context->Class<C>();
        if (!builder.m_class)
        {
            ReflectIteratorClass<C>(*context, false);
            return;
        }
        {
            ContainerClassAttributes(&builder, Attr::ExcludeFlags::All, DisplayName(*context), "A dynamically sized container, where each element is unique.");
        }
        // A set registers no At: once "contains" has found a key, there is nothing further to read
        // for it.
        builder->Method("BucketCount", &S::BucketCount);
        AddEmptyMethod(&builder, &S::Empty);
        AddEraseCheckMethod(&builder, &S::EraseCheck);
        AddEraseMethod(&builder, "Erase", &S::Erase, Arguments(Unnamed(), Unnamed()));
        AddContainsMethod(&builder, "contains", &S::Contains, Arguments(Unnamed(), Unnamed()))
            ->Method("Insert", &S::Insert)
            ->Attribute(Attr::TreatAsMemberFunction, member)
            ->Attribute(Attr::ExplicitOverload, ContainerOverload("Insert"))
            ->Attribute(Attr::OverloadArgumentGroup, ContainerGroups(2))
            ->Method("Size", &S::Count)
            ->Attribute(Attr::Operator, Attr::OperatorType::Length)
            ->Method("GetKeys", &S::GetKeys)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation);
        AddGetSizeMethod(&builder, &S::Size, Arguments(Unnamed()))
            ->Method("Reserve", &S::Reserve)
            ->Method("Swap", &S::Swap);
        AddClearMethod(&builder, &S::Clear, Arguments(Unnamed()))
            ->Method("Iterate_VM", &IteratorScript<C>::Iterate);
        ReflectIteratorClass<C>(*context, false);
    }

    template<class T, std::size_t N>
        requires Internal::ScriptContainerElement<T>
    VQStd::string OnDemandReflection<std::array<T, N>>::DisplayName(BehaviorContext& context)
    {
        char count[32];
        // The count is a value, not a type, so it is turned into text and passed as the second
        // name: three strings give "Fixed Size Array<String, 3>". A 64-bit size has at most 20
        // decimal digits, so 32 bytes are enough.
        std::snprintf(count, sizeof(count), "%zu", N);
        return Internal::FormatContainerName("Fixed Size Array<%s, %s>", { Internal::ElementDisplayName<T>(context), VQStd::string(count) });
    }

    template<class T, std::size_t N>
        requires Internal::ScriptContainerElement<T>
    void OnDemandReflection<std::array<T, N>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using C = std::array<T, N>;
        using S = ArrayScript<C>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        constexpr u32 IndexTrait = BehaviorParameter::Index;
        auto builder = context->Class<C>();
        // There is no iterator class to look after on this path, unlike for the vector: the array
        // registers no Iterate_VM and is read by index.
        if (!builder.m_class)
        {
            return;
        }
        {
            ContainerClassAttributes(&builder, Attr::ExcludeFlags::ListAndDocumentation, DisplayName(*context), "A fixed-sized container of elements.");
        }
        builder->Method("at", &S::AtUnchecked, nullptr, Arguments(Unnamed(), Named("Index", "The index to read from", IndexTrait)))
            ->Attribute(ContainerAttribute_FE49A138, true)
            ->Attribute(Attr::Operator, Attr::OperatorType::IndexRead)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Method("size", &S::Count)
            ->Attribute(Attr::Operator, Attr::OperatorType::Length)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Attribute(ContainerAttribute_FE49A138, true)
            ->Method("At", &S::At, nullptr, Arguments(Unnamed(), Named("Index", "The index to read from", IndexTrait)))
            ->Method("Size", &S::Count)
            ->Attribute(Attr::Operator, Attr::OperatorType::Length)
            ->Method("Back", &S::Back)
            ->Method("Fill", &S::Fill)
            ->Method("Front", &S::Front)
            ->Method("Replace", &S::Replace, nullptr, Arguments(Unnamed(), Named("Index", "The index to replace", IndexTrait), Unnamed()))
            ->Method("Swap", &S::Swap);
    }

    namespace Internal
    {
        //! The texts an outcome class shows, computed when it is reflected.
        template<class V, class E>
        struct OutcomeTexts
        {
            // One string per outcome type for the whole process. Reflect assigns it before it
            // registers GetName and GetCategory, which read it later; until then both texts are
            // empty. Reflecting the same type into a second context overwrites it.
            static VQStd::string& Name()
            {
                static VQStd::string s_name;
                return s_name;
            }
            static VQStd::string GetName() { return Name(); }
            static VQStd::string GetToolTip()
            {
                return "An outcome is a combination of a Success/Failure state along with a resulting result type.";
            }
            static VQStd::string GetCategory() { return ContainerCategory(Name()); }
        };

        template<class T>
        VQStd::string OutcomePartName(BehaviorContext& context)
        {
            // A void part is shown as "void", so an outcome with no value and a string error
            // becomes "Outcome<void, String>".
            if constexpr (std::is_void_v<T>)
            {
                return ScriptTypeDisplayName(context, VqTypeInfo<void>::Uuid());
            }
            else
            {
                return ElementDisplayName<T>(context);
            }
        }
    } // namespace Internal

    template<class V, class E>
    VQStd::string OnDemandReflection<Outcome<V, E>>::DisplayName(BehaviorContext& context)
    {
        return Internal::FormatContainerName("Outcome<%s, %s>", { Internal::OutcomePartName<V>(context), Internal::OutcomePartName<E>(context) });
    }

    namespace Internal
    {
        //! A script may ask a failure for its value or a success for its error; the outcome holds
        //! no such part, so the script gets a value-initialised stand-in after the report.
        template<class O>
        struct OutcomeScript
        {
            static auto GetValue(const O* outcome)
            {
                using Part = std::remove_cvref_t<decltype(outcome->GetValue())>;
                if constexpr (std::is_default_constructible_v<Part>)
                {
                    if (!outcome->IsSuccess())
                    {
                        ReportOutOfRange("Outcome::GetValue - the outcome is a failure");
                        return Part{};
                    }
                }
                return Part(outcome->GetValue());
            }
            static auto GetError(const O* outcome)
            {
                using Part = std::remove_cvref_t<decltype(outcome->GetError())>;
                // Mirrors GetValue with the state test reversed, because the error exists in a
                // failure and not in a success.
                if constexpr (std::is_default_constructible_v<Part>)
                {
                    if (outcome->IsSuccess())
                    {
                        ReportOutOfRange("Outcome::GetError - the outcome is a success");
                        return Part{};
                    }
                }
                return Part(outcome->GetError());
            }
        };
    } // namespace Internal

    template<class V, class E>
    void OnDemandReflection<Outcome<V, E>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using O = Outcome<V, E>;
        using Texts = OutcomeTexts<V, E>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        const AttributeIsValid valid = AttributeIsValid::IfPresent;
        auto builder = context->Class<O>();
        if (!builder.m_class)
        {
            return;
        }
        // O::Success() has no value to start from, so this is limited to a void or default
        // constructible V; for other types m_defaultConstructor stays as the builder set it. The
        // placement new constructs in storage the caller provides, which must be large enough and
        // aligned for O.
        if constexpr (std::is_void_v<V> || std::is_default_constructible_v<V>)
        {
            // An outcome has no default state; storage the binding prepares for
            // a result must hold a constructed one before it is assigned.
            builder.m_class->m_defaultConstructor = [](void* address, void*) { ::new (address) O(O::Success()); };
        }
        {
            // Must be assigned before the texts are asked for: GetName and GetCategory read this
            // string, and they are registered as functions, not as finished text.
            Texts::Name() = DisplayName(*context);
            builder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
                ->Attribute(Attr::NameOverride, &Texts::GetName)
                ->Attribute(Attr::ToolTip, &Texts::GetToolTip)
                ->Attribute(Attr::Category, &Texts::GetCategory)
                ->Attribute(ContainerAttribute_4817D9FB, valid)
                ->Attribute(ContainerAttribute_0034F5BB, valid);
        }
        // A void part cannot be a parameter, so Failure takes no argument when E is void and takes
        // the error otherwise; Success is split the same way on V. The unary plus turns a lambda
        // into a plain function pointer, the kind of argument the other registrations pass.
        if constexpr (std::is_void_v<E>)
        {
            builder->Method("Failure", +[]() { return O::Failure(); });
        }
        else
        {
            builder->Method("Failure", +[](const E& error) { return O::Failure(error); });
        }
        // GetValue is registered only with a non-void value, and GetError below only with a
        // non-void error. IsSuccess is registered in each case, as the state is all an
        // Outcome<void, void> has to tell.
        if constexpr (std::is_void_v<V>)
        {
            builder->Method("Success", +[]() { return O::Success(); });
        }
        else
        {
            builder->Method("Success", +[](const V& value) { return O::Success(value); })
                ->Method("GetValue", &OutcomeScript<O>::GetValue)
                ->Attribute(ContainerAttribute_50020C16, u64(0));
        }
        if constexpr (!std::is_void_v<E>)
        {
            builder->Method("GetError", &OutcomeScript<O>::GetError)->Attribute(ContainerAttribute_50020C16, u64(1));
        }
        builder->Method("IsSuccess", +[](const O* outcome) { return outcome->IsSuccess(); });
    }

    namespace Internal
    {
        template<class Tuple>
        struct TupleScript
        {
            // The index is a template argument, so each element gets its own instantiation and a
            // bad index fails to compile; no run-time test is needed. Get serves the script
            // method, while GetElement and SetElement take a pointer and form the read and write
            // halves of a property.
            template<std::size_t I>
            static std::tuple_element_t<I, Tuple> Get(const Tuple& tuple)
            {
                return std::get<I>(tuple);
            }
            template<std::size_t I>
            static std::tuple_element_t<I, Tuple> GetElement(const Tuple* tuple)
            {
                return std::get<I>(*tuple);
            }
            template<std::size_t I>
            static void SetElement(Tuple* tuple, const std::tuple_element_t<I, Tuple>& value)
            {
                std::get<I>(*tuple) = value;
            }
            static std::size_t GetSize(const Tuple&) { return std::tuple_size_v<Tuple>; }
            // Turns the tuple's size into the index pack 0, 1 and so on that ElementTypeIdsOf
            // expands, so the ids come out in element order. An empty tuple gives an empty list.
            static VQStd::vector<Uuid> ElementTypeIds()
            {
                return ElementTypeIdsOf(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
            }
            // The elements are value-initialised, so numbers start at zero. The caller gets a raw
            // pointer and with it the ownership.
            static void* Create() { return new Tuple(); }

            template<std::size_t... I>
            static VQStd::vector<Uuid> ElementTypeIdsOf(std::index_sequence<I...>)
            {
                return { VqTypeInfo<std::tuple_element_t<I, Tuple>>::Uuid()... };
            }

            //! "Get<i>" and "element_<i>_<name>" for each element in turn.
            template<std::size_t... I>
            static void AddElements(BehaviorContext& context, ClassBuilderBase* builder, std::index_sequence<I...>)
            {
                (AddElement<I>(context, builder), ...);
            }
            template<std::size_t I>
            static void AddElement(BehaviorContext& context, ClassBuilderBase* builder)
            {
                // For element 2 of type string the getter is "Get2"; getter + 3 skips "Get" and
                // leaves "2", and the property becomes "element_2_String". Three letters, at most
                // 20 digits and the terminator fit in 32 bytes. remove_cvref_t names a reference
                // element by the type it refers to.
                char getter[32];
                std::snprintf(getter, sizeof(getter), "Get%zu", I);
                const VQStd::string property = FormatContainerName("element_%s_%s",
                    { VQStd::string(getter + 3), ElementDisplayName<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>(context) });
                // The same element is offered twice, as a getter that returns a copy and as a
                // property that can also be written. AddElements expands its pack from left to
                // right, so element 0 is registered first.
                builder->Method(getter, &Get<I>)
                    ->Attribute(Script::Attributes::ExcludeFrom, Script::Attributes::ExcludeFlags::List)
                    ->Attribute(ContainerAttribute_50020C16, static_cast<u64>(I))
                    ->Property(property.c_str(), &GetElement<I>, &SetElement<I>);
            }
        };

        template<class T>
        struct OptionalScript
        {
            using O = std::optional<T>;

            // Registered both as "has_value" and as "__bool__", the name Python looks for in a
            // truth test. An optional that holds false or 0 therefore still counts as true.
            static bool HasValue(const O* optional) { return optional->has_value(); }
            static T Value(const O* optional)
            {
                // Dereferencing an empty std::optional is undefined, so an empty one is reported
                // and gives T{}. In **optional the first star follows the pointer and the second
                // reads the held value, which is returned as a copy.
                if (!optional->has_value())
                {
                    ReportOutOfRange("optional<T>::value - the optional holds no value");
                    return T{};
                }
                return **optional;
            }
            // An empty optional gives the second argument here without a report, which is the
            // difference from Value.
            static T ValueOr(const O* optional, const T& otherwise) { return optional->value_or(otherwise); }
            static VQStd::string ElementName(BehaviorContext& context) { return ElementDisplayName<T>(context); }
            static VQStd::string GetName(BehaviorContext& context)
            {
                // An empty element name would leave "optional<>", so "T" takes its place; a string
                // gives "optional<String>". GetToolTip has the same fallback.
                const VQStd::string element = ElementName(context);
                return FormatContainerName("optional<%s>", { element.empty() ? VQStd::string("T") : element });
            }
            static VQStd::string GetToolTip(BehaviorContext& context)
            {
                const VQStd::string element = ElementName(context);
                return FormatContainerName("Wraps an optional around type %s", { element.empty() ? VQStd::string("T") : element });
            }
            static VQStd::string GetCategory(BehaviorContext&) { return "VQStd"; }
        };
    } // namespace Internal

    template<class... T>
        requires(Internal::ScriptContainerElement<T> && ...)
    VQStd::string OnDemandReflection<std::tuple<T...>>::DisplayName(BehaviorContext& context)
    {
        // The fold below runs from left to right and puts a separator in front of each name but
        // the first, which finds this text still empty. A string and a vector of strings give
        // "Tuple<String, Array<String>>", and a tuple without elements gives "Tuple<>".
        VQStd::string names;
        ((names += (names.empty() ? "" : ", "), names += Internal::ElementDisplayName<T>(context)), ...);
        return Internal::FormatContainerName("Tuple<%s>", { names });
    }

    template<class... T>
        requires(Internal::ScriptContainerElement<T> && ...)
    void OnDemandReflection<std::tuple<T...>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using C = std::tuple<T...>;
        using S = TupleScript<C>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        auto builder = context->Class<C>();
        if (!builder.m_class)
        {
            return;
        }
        // The storage is Value here, where the vector, map, set and array use ScriptOwn.
        // ConstructorWithClass takes one argument type per element, in order, and the template
        // keyword is needed because the builder's type depends on C.
        builder->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::Module, VQStd::string("std"))
            ->Attribute(ContainerAttribute_0034F5BB, AttributeIsValid::IfPresent)
            ->Attribute(Attr::Storage, Attr::StorageType::Value)
            ->Attribute(Attr::NameOverride, DisplayName(*context))
            ->Attribute(ContainerAttribute_557E7ED1, &S::ElementTypeIds)
            ->Attribute(ContainerAttribute_36A77490, &S::Create)
            ->template ConstructorWithClass<C, T...>();
        // Each element adds one getter and one property, so the class grows with the tuple: three
        // elements make "Get0" to "Get2". GetSize below gives a script the same count.
        S::AddElements(*context, &builder, std::index_sequence_for<T...>{});
        builder->Method("GetSize", &S::GetSize)->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::List);
    }

    template<class T>
        requires Internal::ScriptContainerElement<T>
    VQStd::string OnDemandReflection<std::optional<T>>::DisplayName(BehaviorContext& context)
    {
        return Internal::OptionalScript<T>::GetName(context);
    }

    template<class T>
        requires Internal::ScriptContainerElement<T>
    void OnDemandReflection<std::optional<T>>::Reflect(ReflectContext* reflectContext)
    {
        using namespace Internal;
        namespace Attr = Script::Attributes;
        using S = OptionalScript<T>;
        BehaviorContext* context = ContainerBehaviorContext(reflectContext);
        if (!context)
        {
            return;
        }
        auto builder = context->Class<std::optional<T>>();
        if (!builder.m_class)
        {
            return;
        }
        const AttributeIsValid valid = AttributeIsValid::IfPresent;
        // The registered constructor takes a T, so an optional built through it holds a value. The
        // name and tool tip are passed as functions of the context and worked out from T when
        // called, where the vector stores its name as finished text.
        builder->template ConstructorWithClass<std::optional<T>, const T&>()
            ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
            ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
            ->Attribute(Attr::NameOverride, &S::GetName)
            ->Attribute(Attr::ToolTip, &S::GetToolTip)
            ->Attribute(Attr::Category, &S::GetCategory)
            ->Attribute(ContainerAttribute_4817D9FB, valid)
            ->Attribute(ContainerAttribute_0034F5BB, valid)
            ->Method("has_value", &S::HasValue)
            ->Method("__bool__", &S::HasValue)
            ->Method("value", &S::Value)
            ->Method("value_or", &S::ValueOr);
    }
} // namespace VQ
