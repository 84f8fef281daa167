#pragma once
// The container layer's containers: the standard containers with their
// elements allocated through VQStd::allocator, which reaches the system
// allocator. function, unique_ptr, optional and variant hold no allocator and
// stay the standard ones, and so does any (its small values live inside it, larger
// ones on the standard heap); shared objects made with make_shared allocate
// through the container layer as well.

#include <VqCore/std/allocator_adapter.h>

#include <any>
#include <array>
#include <bitset>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace VQStd
{
    template<class T, class Allocator = allocator_adapter<T>>
    using vector = std::vector<T, Allocator>;
    template<class T, class Allocator = allocator_adapter<T>>
    using list = std::list<T, Allocator>;
    template<class K, class V, class H = std::hash<K>, class E = std::equal_to<K>, class Allocator = allocator_adapter<std::pair<const K, V>>>
    using unordered_map = std::unordered_map<K, V, H, E, Allocator>;
    template<class K, class V, class H = std::hash<K>, class E = std::equal_to<K>, class Allocator = allocator_adapter<std::pair<const K, V>>>
    using unordered_multimap = std::unordered_multimap<K, V, H, E, Allocator>;
    template<class K, class H = std::hash<K>, class E = std::equal_to<K>, class Allocator = allocator_adapter<K>>
    using unordered_set = std::unordered_set<K, H, E, Allocator>;
    template<class K, class V, class C = std::less<K>, class Allocator = allocator_adapter<std::pair<const K, V>>>
    using map = std::map<K, V, C, Allocator>;
    template<class K, class C = std::less<K>, class Allocator = allocator_adapter<K>>
    using set = std::set<K, C, Allocator>;
    template<class T, std::size_t N>
    using array = std::array<T, N>;
    template<std::size_t N>
    using bitset = std::bitset<N>;
    template<class Signature>
    using function = std::function<Signature>;
    template<class T>
    using shared_ptr = std::shared_ptr<T>;
    template<class T>
    using weak_ptr = std::weak_ptr<T>;
    template<class T, class Deleter = std::default_delete<T>>
    using unique_ptr = std::unique_ptr<T, Deleter>;
    template<class T>
    using optional = std::optional<T>;
    template<class... T>
    using variant = std::variant<T...>;
    using any = std::any;
    using std::any_cast;
    using std::make_any;
    using std::make_unique;
    using std::pair;

    template<class T, class... Args>
    shared_ptr<T> make_shared(Args&&... args)
    {
        return std::allocate_shared<T>(allocator_adapter<T>(), std::forward<Args>(args)...);
    }
} // namespace VQStd
